#include "OpenDatabaseFile.h"

#include <cctype>

#include "ChannelDatabase.h"
#include "DatabaseFiles.h"
#include "Enigma2Import.h"
#include "NavigatorModel.h"
#include "Prompter.h"
#include "SatCodexImport.h"
#include "SettingsFolder.h"
#include "TextFileImport.h"

namespace cf {

namespace {

// The Enigma2 import tells its own, fuller summary; the common one gets its
// programs and the services left out for want of PIDs.
bool ReadEnigma2(ChannelDatabase& db, const Profile& profile, const std::string& path,
                 const OpenChoices& choices, ImportSummary* summary) {
    Enigma2ImportSummary read;
    if (!Enigma2Import(db, profile, path, choices.audioChannel, choices.withoutPids, &read))
        return false;
    if (summary) {
        summary->import = true;
        summary->programs = read.programs;
        summary->withoutPids = read.withoutPids;
        summary->explained = read.LeftOutAny();  // its summary box said it all
    }
    return true;
}

bool LoadByKind(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                FileKind kind, const std::string& path, const OpenChoices& choices,
                ImportSummary* summary) {
    switch (kind) {
        case FileKind::Abs:
            return choices.area == DatabaseArea::User ? LoadUserFromImage(db, path)
                                                      : LoadDefaultFromImage(db, path);
        case FileKind::Ddf:
            return LoadDefaultFile(db, path, false);
        case FileKind::Udf:
            return LoadUserFile(db, profile, path);
        case FileKind::Ddd:
            return LoadDefaultFile(db, path, true);
        case FileKind::Sdx:
            // A file that could not be read is a failed open, not an empty
            // database shown under the file's name.
            return SatCodexImport(db, navigator, profile, path, choices.audioChannel,
                                  choices.withoutPids, summary) != 0;
        case FileKind::Txt:
            return ImportTextFile(db, navigator, profile, path, summary);
        case FileKind::Enigma2:
            return ReadEnigma2(db, profile, path, choices, summary);
        case FileKind::Unknown:
            break;
    }
    db.prompter().message(kMsgOpenUnsupported);
    return false;
}

}  // namespace

FileKind FileKindOf(std::string_view path) {
    std::string ext(path.substr(path.size() < 3 ? 0 : path.size() - 3));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "udf") return FileKind::Udf;
    if (ext == "ddf") return FileKind::Ddf;
    if (ext == "ddd") return FileKind::Ddd;
    if (ext == "abs") return FileKind::Abs;
    if (ext == "txt") return FileKind::Txt;
    if (ext == "sdx") return FileKind::Sdx;
    if (e2::SourceKindOf(std::string(path)) != e2::SourceKind::None) return FileKind::Enigma2;
    return FileKind::Unknown;
}

bool OpenDatabaseFile(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                      const std::string& path, const OpenChoices& choices, ImportSummary* summary) {
    if (summary) *summary = ImportSummary{};
    const FileKind kind = FileKindOf(path);
    if (!LoadByKind(db, navigator, profile, kind, path, choices, summary)) {
        // The imports fill the tree as they go; a failed open shows none of it.
        navigator.ClearNavigatorTree();
        db.Reset();
        return false;
    }
    if (kind != FileKind::Sdx && kind != FileKind::Txt) navigator.BuildNavigatorTree();
    return true;
}

}  // namespace cf
