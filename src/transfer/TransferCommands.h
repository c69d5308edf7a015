#pragma once

#include "BackupSettings.h"
#include "DownloadData.h"
#include "LinkSettings.h"

#include <string>

namespace cf {

class Document;
class Prompter;
class TransferUi;
class UploadWorkflow;

inline constexpr const char* kMsgNoFileOpened = "No File opened";
inline constexpr const char* kMsgInvalidFileSelected = "Invalid File Selected!";
inline constexpr const char* kDownloadFileTypes = "DDF File(*.ddf)|UDF File(*.udf)|ABS File(*.abs)";

// The Process menu's transfer commands without their dialogs.

// Upload: runs the upload, asks ui.SelectDataBase() for a received ".abs",
// then closes the open file (offering to save it) and opens the received one
// by its extension. Until the file is received and the prompt settled, the
// open file stays as it was: false when the upload failed, the user cancelled
// or that save failed. True when the file was received and opened.
bool RunUploadCommand(Document& document, UploadWorkflow& upload, TransferUi& ui);

// DownLoad of the open file: "No File opened" without one; then the modified
// prompt. True, with the path to download, when the download may start.
bool PrepareOpenFileDownload(Document& document, Prompter& prompter, std::string& path);

// DownLoad File: asks for a ".ddf", ".udf" or ".abs" file, starting in `folder`
// when one is given; any other ending (last three characters, case-sensitive)
// gets "Invalid File Selected!". True, with the path, when the download may start.
bool ChooseDownloadFile(TransferUi& ui, std::string& path, const std::string& folder = {});

// Restore Backup asks once, before anything is sent, naming the backup, the
// receiver's database it replaces and whether the receiver's current one is
// backed up first. True on Yes.
std::string RestoreBackupQuestion(const std::string& path, const AbsChoice& choice,
                                  const BackupSettings& backup);
bool ConfirmRestoreBackup(Prompter& prompter, const std::string& path, const AbsChoice& choice,
                          const BackupSettings& backup);

// The "DownLoad abs Settings" dialog's two boxes, "1-Default Database" and
// "2-User Database": at least one of them stays checked.
class AbsDownloadSettings {
public:
    // The boxes start as the settings' flags (the default one when both are clear).
    explicit AbsDownloadSettings(const LinkSettings& settings);

    bool DefaultChecked() const { return m_default; }
    bool UserChecked() const { return m_user; }
    // Checks or clears a box; clearing it while the other is clear leaves it checked.
    void SetDefault(bool checked);
    void SetUser(bool checked);
    // OK: both boxes into the settings' flags.
    void Apply(LinkSettings& settings) const;

private:
    bool m_default;
    bool m_user;
};

}  // namespace cf
