/*
 * Handles saving for the commands and parses the --area option. SaveDatabaseFile picks a writer by
 * the target's last four characters, compared in lower case. Unsupported combinations are reported
 * through the database's prompter in the editor's wording. An ".abs" target is either written in
 * place when it exists, or first copied from an ".abs" source; the copy is deleted if writing into
 * it fails.
 */
#include "DatabaseFileIo.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "ChannelDatabase.h"
#include "DatabaseFiles.h"
#include "FileUtil.h"
#include "Prompter.h"

namespace cf {

namespace {

// Last four characters as given, as the editor's export messages show them.
std::string Tail4(const std::string& path) {
    // A path shorter than four characters is returned whole; for example, "ab" stays "ab".
    return path.size() >= 4 ? path.substr(path.size() - 4) : path;
}

// The same in lower case, for comparing (".udf", ".abs", ...).
std::string LowerTail4(const std::string& path) {
    std::string tail = Tail4(path);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail;
}

// Fills up to two %s slots into a 512-byte buffer. snprintf cuts a longer result short instead of
// overrunning the buffer. The format may therefore hold only %s conversions.
std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
    char text[512];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
    return text;
}

bool SaveIntoImage(ChannelDatabase& db, const Profile& profile, const std::string& path,
                   ImageArea area) {
    return area == ImageArea::User ? SaveUserIntoImage(db, path)
                                   : SaveDefaultIntoImage(db, profile, path);
}

// A missing ".abs" target starts as a copy of the source image; it is removed
// again when the database cannot be written into it.
bool SaveIntoCopiedImage(ChannelDatabase& db, const Profile& profile, const std::string& source,
                         const std::string& target, ImageArea area) {
    std::error_code ec;
    // copy_file with default options fails rather than overwrite an existing file.
    // SaveDatabaseFile calls this only after FileExists has found no target.
    if (!std::filesystem::copy_file(source, target, ec)) {
        db.prompter().message(std::string(kMsgCannotWrite) + "\"" + target + "\"");
        return false;
    }
    if (SaveIntoImage(db, profile, target, area)) return true;
    // The error_code overload keeps a failed removal from throwing, and the false result is
    // returned either way.
    std::filesystem::remove(target, ec);
    return false;
}

}  // namespace

bool ParseImageArea(const std::optional<std::string>& value, ImageArea& area, std::string& error) {
    area = ImageArea::Default;
    if (!value || *value == "default") return true;
    if (*value == "user") {
        area = ImageArea::User;
        return true;
    }
    error = "--area takes user or default, not '" + *value + "'";
    return false;
}

bool SaveDatabaseFile(ChannelDatabase& db, const Profile& profile, const std::string& source,
                      const std::string& target, ImageArea area) {
    const std::string ext = LowerTail4(target);
    if (ext == ".udf") return SaveUserFile(db, target);
    if (ext == ".ddf" || ext == ".ddd") return SaveDefaultFile(db, profile, target, ext == ".ddd");
    if (ext != ".abs") {
        db.prompter().message(Format("Not Support Save as \"%s\" File", Tail4(target)));
        return false;
    }
    // An existing ".abs" target is written in place whatever the source's extension is.
    if (FileExists(target)) return SaveIntoImage(db, profile, target, area);
    if (LowerTail4(source) == ".abs") return SaveIntoCopiedImage(db, profile, source, target, area);
    db.prompter().message(Format("Not Support Save \"%s\" As \"%s\" File", Tail4(source), Tail4(target)));
    return false;
}

}  // namespace cf
