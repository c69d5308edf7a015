/*
 * Holds the Process menu's transfer commands as functions over the document, the prompter and the
 * transfer UI, so the commands can run without their dialogs. The upload command runs an
 * UploadWorkflow and hands the received path to the document. The two download preparers each give
 * back a path, or show their own message and return false. RestoreBackupQuestion builds the
 * confirmation text that ConfirmRestoreBackup puts to the prompter. AbsDownloadSettings keeps the
 * abs download dialog's two checkbox flags so that one always stays set, and writes them back on
 * Apply.
 */
#include "TransferCommands.h"

#include "Document.h"
#include "Prompter.h"
#include "ReceiverBackup.h"
#include "TransferUi.h"
#include "UploadWorkflow.h"

namespace cf {

namespace {

std::string LastThree(const std::string& path) {
    // A path shorter than three characters gives an empty ending, which matches no accepted
    // extension. For example, "ab" gives "" and "x.abs" gives "abs".
    return path.size() < 3 ? std::string() : path.substr(path.size() - 3);
}

}  // namespace

bool RunUploadCommand(Document& document, UploadWorkflow& upload, TransferUi& ui) {
    // A failed or cancelled upload returns before the document is touched.
    if (!upload.Run()) return false;
    const std::string& path = upload.OutputPath();
    OpenChoices choices;
    // Only a received .abs image asks which database area to open; every other kind keeps the
    // default OpenChoices.
    if (FileKindOf(path) == FileKind::Abs) choices.area = ui.SelectDataBase();
    return document.ReplaceWith(path, choices);
}

bool PrepareOpenFileDownload(Document& document, Prompter& prompter, std::string& path) {
    if (!document.IsOpen()) {
        prompter.message(kMsgNoFileOpened);
        return false;
    }
    // A failed or refused save stops here and leaves path unchanged.
    if (!document.SaveIfModified()) return false;
    path = document.CurrentPath();
    return true;
}

bool ChooseDownloadFile(TransferUi& ui, std::string& path, const std::string& folder) {
    FileRequest request;
    request.filter = kDownloadFileTypes;
    request.folder = folder;
    if (!ui.ChooseFile(request, path)) return false;
    const std::string ending = LastThree(path);
    // The comparison is case-sensitive, so "FILE.ABS" ends in "ABS" and is rejected.
    if (ending == "ddf" || ending == "udf" || ending == "abs") return true;
    ui.message(kMsgInvalidFileSelected);
    return false;
}

std::string RestoreBackupQuestion(const std::string& path, const AbsChoice& choice,
                                  const BackupSettings& backup) {
    std::string databases;
    // Joins the overwritten areas with " and ", in the order AreasOverwrittenBy gives them. User
    // then Default reads "user database and default database".
    for (DatabaseArea area : AreasOverwrittenBy(path, choice)) {
        if (!databases.empty()) databases += " and ";
        databases += area == DatabaseArea::User ? "user database" : "default database";
    }
    // When no area is named, the sentences still read, with the plain word "databases".
    if (databases.empty()) databases = "databases";
    // Only '/' counts as a separator here. The name is what follows the last one, or the whole
    // path when there is none.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string text = "Send the backup \"" + name + "\" to the receiver?\n" +
                       "It replaces the receiver's " + databases + ".\n";
    if (backup.enabled)
        text += "The receiver's current " + databases + " will be backed up first.";
    else
        text += "Backups are off: the receiver's current " + databases + " will not be kept.";
    return text;
}

bool ConfirmRestoreBackup(Prompter& prompter, const std::string& path, const AbsChoice& choice,
                          const BackupSettings& backup) {
    return prompter.ask(RestoreBackupQuestion(path, choice, backup), Buttons::YesNo) ==
           Answer::Yes;
}

// When both flags are clear, the default box starts checked, so the one-box-checked rule holds
// from construction.
AbsDownloadSettings::AbsDownloadSettings(const LinkSettings& settings)
    : m_default(settings.downloadDefault || !settings.downloadUser),
      m_user(settings.downloadUser) {}

// Clearing a box while the other is clear keeps it checked. With m_user false, SetDefault(false)
// leaves m_default true.
void AbsDownloadSettings::SetDefault(bool checked) { m_default = checked || !m_user; }

void AbsDownloadSettings::SetUser(bool checked) { m_user = checked || !m_default; }

void AbsDownloadSettings::Apply(LinkSettings& settings) const {
    settings.downloadDefault = m_default;
    settings.downloadUser = m_user;
}

}  // namespace cf
