#pragma once

#include <string>
#include <string_view>

#include "OpenDatabaseFile.h"

namespace cf {

class ChannelDatabase;
class NavigatorModel;
class Profile;
class Prompter;

// What the file commands need from the window around them.
class DocumentHooks {
public:
    virtual ~DocumentHooks() = default;
    virtual void SetTitle(const std::string& title) = 0;
    // The "Select Data Base" choice for saving into an ".abs" image.
    virtual DatabaseArea SelectDataBase() = 0;
    // The navigator model was rebuilt or cleared: the tree widget mirrors it.
    virtual void TreeChanged() = 0;
    // The program list must forget its rows (the file was closed).
    virtual void ClearList() = 0;
};

inline constexpr const char* kAppTitle = "ChanForge";
inline constexpr const char* kUntitledTitle = "Untitled - ChanForge";
inline constexpr const char* kMsgSaveAsUnsupported = "Not Support Save as \"%s\" File";
inline constexpr const char* kMsgSaveKindAsUnsupported = "Not Support Save \"%s\" As \"%s\" File";
inline constexpr const char* kAskSaveModified =
    "Current file was modified, do you want to save it?";

// The open file and its commands: open and save by extension, export, the
// modified prompt and close. Messages and questions go through the prompter;
// the loaders and savers show their own failures.
class Document {
public:
    Document(ChannelDatabase& db, NavigatorModel& navigator, Profile& profile, Prompter& prompter,
             DocumentHooks& hooks);

    bool IsOpen() const { return !m_path.empty(); }
    const std::string& CurrentPath() const { return m_path; }
    // The last three characters of the path as typed ("udf", "UDF", ...).
    const std::string& CurrentExtension() const { return m_extension; }

    bool ModifiedFlag() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }

    // Enable rules: Save for "abs", "ddf", "udf", "ddd" in any case; DownLoad
    // for exactly "abs", "ddf" or "udf" (case significant).
    bool CanSave() const;
    bool CanDownload() const;

    // Loads path by its extension. On success the tree is rebuilt, the title
    // names the path and ModifiedFlag is clear. On failure no file is open and
    // the title stays; the loader (or this function) has shown the message.
    bool OpenFile(const std::string& path, const OpenChoices& choices);
    // What the last OpenFile's import took in and left out (not an import: empty).
    const ImportSummary& LastImport() const { return m_import; }

    // Takes a database that another reader loaded (a recovery copy) as the
    // file at path, with unsaved edits: the tree is rebuilt from it and the
    // title names path, so that Save writes path.
    void TakeLoaded(const std::string& path);

    // Saves the database to path by its extension ("abs" asks for the area).
    // True and ModifiedFlag cleared on success; false, flag kept, on failure or
    // for a path with another extension.
    bool SaveFile(const std::string& path);

    // Saves the open file in place; false when none is open or the save failed.
    bool Save();

    // The name Export offers: the current path with ".ddf" for its extension.
    std::string ExportInitialName() const;
    // Saves a copy to target by its extension (Export after the dialog); the
    // open file stays the current one. False, with a message, for a target
    // kind that cannot be written from the open file.
    bool ExportTo(const std::string& target);

    // The modified prompt. True when there is nothing to save, on No, and on
    // Yes when the save succeeded; false on Cancel or when the save failed.
    bool SaveIfModified();

    // Offers to save, writes the favourite-group names to the profile, clears
    // the tree, the list and the database. False when the user cancelled or the
    // save failed (nothing is closed then).
    bool CloseCurrentFile();

private:
    bool SaveByKind(FileKind kind, const std::string& path);
    bool CopyImage(const std::string& source, const std::string& target);
    void ForgetFile();
    void WriteFavoriteNamesToProfile();

    ChannelDatabase& m_db;
    NavigatorModel& m_navigator;
    Profile& m_profile;
    Prompter& m_prompter;
    DocumentHooks& m_hooks;
    std::string m_path;
    std::string m_extension;
    bool m_modified = false;
    ImportSummary m_import;
};

}  // namespace cf
