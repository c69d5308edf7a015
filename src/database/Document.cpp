/*
 * Holds the open file's state: its path, its last three characters as extension, and whether it
 * was modified. It routes opening, saving, exporting and closing to the database file functions,
 * chosen by file kind. The hooks tell the user interface about tree, title and list changes, and
 * the prompter asks questions and shows messages. A save clears the modified flag only when it
 * succeeds. Closing first settles unsaved edits, then writes the favourite names to the profile
 * before the database and tree are reset.
 */
#include "Document.h"

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "ChannelDatabase.h"
#include "DatabaseFiles.h"
#include "FileUtil.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "Prompter.h"

namespace cf {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The last n characters of text, or all of it when shorter.
std::string_view Tail(std::string_view text, size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

// Fills the "%s" markers of format in turn; no length limit, no varargs.
std::string Format(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
            arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

Document::Document(ChannelDatabase& db, NavigatorModel& navigator, Profile& profile,
                   Prompter& prompter, DocumentHooks& hooks)
    : m_db(db), m_navigator(navigator), m_profile(profile), m_prompter(prompter), m_hooks(hooks) {}

bool Document::CanSave() const {
    const FileKind kind = FileKindOf(m_extension);
    return IsOpen() && (kind == FileKind::Abs || kind == FileKind::Ddf || kind == FileKind::Udf ||
                        kind == FileKind::Ddd);
}

bool Document::CanDownload() const {
    // Unlike CanSave, the extension is compared exactly as stored, and ddd is not among the
    // accepted ones.
    return IsOpen() && (m_extension == "abs" || m_extension == "ddf" || m_extension == "udf");
}

bool Document::OpenFile(const std::string& path, const OpenChoices& choices) {
    m_path = path;
    // The last three characters without the dot: "x.abs" gives "abs".
    m_extension = std::string(Tail(path, 3));
    const bool opened = OpenDatabaseFile(m_db, m_navigator, m_profile, path, choices, &m_import);
    // The tree hook runs whether or not opening succeeded, since the loader may have changed the
    // tree either way.
    m_hooks.TreeChanged();
    if (!opened) {
        ForgetFile();
        return false;
    }
    m_hooks.SetTitle(std::string(kAppTitle) + " - " + path);
    m_modified = false;
    return true;
}

// Takes a database already loaded elsewhere and marks it modified, so closing asks to save it
// under path.
void Document::TakeLoaded(const std::string& path) {
    m_path = path;
    m_extension = std::string(Tail(path, 3));
    m_navigator.BuildNavigatorTree();
    m_hooks.TreeChanged();
    m_hooks.SetTitle(std::string(kAppTitle) + " - " + path);
    m_modified = true;
}

bool Document::SaveFile(const std::string& path) {
    // A path shorter than 4 cannot hold a dot and a three-letter extension; it is refused without
    // a message.
    if (path.size() < 4) return false;
    const FileKind kind = FileKindOf(path);
    if (kind != FileKind::Abs && kind != FileKind::Udf && kind != FileKind::Ddf &&
        kind != FileKind::Ddd)
        return false;
    if (!SaveByKind(kind, path)) return false;  // the saver has shown why; edits stay unsaved
    m_modified = false;
    return true;
}

bool Document::SaveByKind(FileKind kind, const std::string& path) {
    switch (kind) {
        case FileKind::Abs:
            // For an image, the hook picks which database area is written.
            return m_hooks.SelectDataBase() == DatabaseArea::User
                       ? SaveUserIntoImage(m_db, path)
                       : SaveDefaultIntoImage(m_db, m_profile, path);
        case FileKind::Udf:
            return SaveUserFile(m_db, path);
        case FileKind::Ddf:
            return SaveDefaultFile(m_db, m_profile, path, false);
        case FileKind::Ddd:
            return SaveDefaultFile(m_db, m_profile, path, true);
        default:
            return false;
    }
}

bool Document::Save() {
    if (!IsOpen() || m_extension.empty()) return false;
    return SaveFile(m_path);
}

std::string Document::ExportInitialName() const {
    if (m_path.size() < 4) return ".ddf";
    // Replaces the last four characters: "a/b.abs" gives "a/b.ddf".
    return m_path.substr(0, m_path.size() - 4) + ".ddf";
}

bool Document::ExportTo(const std::string& target) {
    if (!IsOpen()) return false;
    // Extensions are compared case-insensitively. A new ".abs" can only be made from an open
    // ".abs", because it starts as a copy of that image.
    const std::string targetExt(Tail(target, 4));
    const std::string sourceExt(Tail(m_path, 4));
    const std::string lowerTarget = Lower(targetExt);
    if (lowerTarget == ".ddf" || lowerTarget == ".udf" || lowerTarget == ".ddd")
        return SaveFile(target);
    if (lowerTarget != ".abs") {
        m_prompter.message(Format(kMsgSaveAsUnsupported, {targetExt}));
        return false;
    }
    if (FileExists(target)) return SaveFile(target);  // writes into the existing image
    if (Lower(sourceExt) != ".abs") {
        m_prompter.message(Format(kMsgSaveKindAsUnsupported, {sourceExt, targetExt}));
        return false;
    }
    // A new image starts as a copy of the open one; its database area is then
    // replaced. The copy is written whole or not at all.
    if (!CopyImage(m_path, target)) return false;
    return SaveFile(target);
}

bool Document::CopyImage(const std::string& source, const std::string& target) {
    std::vector<uint8_t> bytes;
    // An existing target is refused, so the copy never overwrites a file. Every failure shows the
    // same message.
    if (FileExists(target) || !ReadWholeFile(source, bytes) ||
        !WriteFileAtomically(target, bytes)) {
        m_prompter.message(Format("Can not copy \"%s\" to \"%s\"", {source, target}));
        return false;
    }
    return true;
}

// True means the caller may go on. Cancel, or a save that fails, gives false; No gives true and
// drops the edits.
bool Document::SaveIfModified() {
    if (!IsOpen() || !m_modified) return true;
    switch (m_prompter.ask(kAskSaveModified, Buttons::YesNoCancel)) {
        case Answer::Cancel:
            return false;
        case Answer::Yes:
            if (!CanSave()) {
                // An imported list cannot be written back in its own format; say so
                // instead of dropping the edits, so the user can Export or answer No.
                m_prompter.message(Format(kMsgSaveAsUnsupported, {Tail(m_path, 4)}));
                return false;
            }
            return SaveFile(m_path);
        default:
            return true;
    }
}

bool Document::CloseCurrentFile() {
    if (!IsOpen()) return true;
    // Unsaved edits are settled first, so a Cancel leaves the file, tree and database as they
    // were.
    if (!SaveIfModified()) return false;
    WriteFavoriteNamesToProfile();
    ForgetFile();
    m_navigator.ClearNavigatorTree();
    m_hooks.TreeChanged();
    m_hooks.ClearList();
    m_db.Reset();
    m_modified = false;
    m_hooks.SetTitle(kAppTitle);
    return true;
}

void Document::ForgetFile() {
    m_path.clear();
    m_extension.clear();
}

void Document::WriteFavoriteNamesToProfile() {
    const auto& groups = m_db.FavoriteGroups();
    if (!groups || groups->names.empty()) return;
    for (size_t i = 0; i < groups->names.size(); ++i) {
        char entry[32];
        // Entries are numbered from 0 through kFavorGroupEntryFormat, one per name.
        std::snprintf(entry, sizeof entry, kFavorGroupEntryFormat, static_cast<int>(i));
        m_profile.set(kFavorGroupSection, entry, groups->Name(i));
    }
}

}  // namespace cf
