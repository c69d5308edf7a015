/*
 * Holds the transfer commands of the main window. A single instance lives as the frame's child,
 * and Of() finds or creates it; Run dispatches a command id to its handler. Transfer commands do
 * nothing while a TransferDialog exists, then run a modal upload or download dialog with
 * m_settings, which is loaded from the profile at construction. Backup settings are read from the
 * profile at each use. FrameFileUi lets core code choose files and prompt the user before any
 * progress dialog exists, and CancelRunningTransfer stops a transfer that is still running.
 */
#include "TransferMenu.h"

#include "AbsDownloadSettingsDialog.h"
#include "BackupSettings.h"
#include "BackupSettingsDialog.h"
#include "CMainFrame.h"
#include "CFileExportDialog.h"
#include "FrameDialogs.h"
#include "Profile.h"
#include "SerialPortDialog.h"
#include "TransferCommands.h"
#include "TransferDialogs.h"

#include <filesystem>

namespace {

// The file dialog and messages of a command that runs before any transfer
// dialog exists, on the user-interface thread.
class FrameFileUi : public cf::TransferUi {
public:
    explicit FrameFileUi(CMainFrame& frame) : m_frame(frame) {}
    void message(const std::string& text) override { m_frame.GetPrompter().message(text); }
    cf::Answer ask(const std::string& text, cf::Buttons buttons) override {
        return m_frame.GetPrompter().ask(text, buttons);
    }
    // No progress dialog exists yet, so step, bar and caption updates are dropped.
    void ShowStep(cf::TransferStep, const std::string&) override {}
    void ShowBar(cf::TransferBar) override {}
    void SetProgress(cf::TransferBar, int) override {}
    void SetCaption(const std::string&) override {}
    bool ChooseFile(const cf::FileRequest& request, std::string& path) override {
        FileRequest dialogRequest;
        dialogRequest.open = !request.save;
        dialogRequest.filterText = request.filter;
        dialogRequest.flags = CFileExportDialog::kHideReadOnly;
        dialogRequest.initialDir = request.folder;
        // A folder the command names (the backup folder) is not the user's own.
        dialogRequest.rememberFolder = request.folder.empty();
        path = m_frame.Dialogs().ChooseFile(&m_frame, dialogRequest);
        return !path.empty();
    }

private:
    CMainFrame& m_frame;
};

}  // namespace

TransferMenu::TransferMenu(CMainFrame& frame)
    : QObject(&frame), m_frame(frame), m_settings(cf::LoadLinkSettings(frame.GetProfile())) {
    setObjectName(QStringLiteral("transferMenu"));
}

TransferMenu& TransferMenu::Of(CMainFrame& frame) {
    // The first call creates the menu with the frame as its parent, so the frame owns it and later
    // calls find that same child.
    if (auto* menu = frame.findChild<TransferMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return *menu;
    return *new TransferMenu(frame);
}

void TransferMenu::Run(int id) {
    switch (id) {
    case cmd::kUpload: Upload(); break;
    case cmd::kDownload: DownloadOpenFile(); break;
    case cmd::kDownloadFile: DownloadFile(); break;
    case cmd::kSerialPort: SerialPortSettings(); break;
    case cmd::kDownloadAbsSettings: AbsDownloadSettings(); break;
    case cmd::kRestoreBackup: RestoreBackup(); break;
    case cmd::kBackupSettings: BackupSettings(); break;
    default: break;
    }
}

void TransferMenu::Upload() {
    // Running() stays non-null until the active dialog is destroyed, so a second command during a
    // transfer is ignored.
    if (TransferDialog::Running()) return;
    // The open list stays until a file has been received; opening it offers to save.
    UploadDialog dialog(m_frame, m_settings, m_timing);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string path = dialog.OutputPath();
    // The file is opened only when the dialog was accepted and a path was kept.
    if (!path.empty()) m_frame.OpenFile(path);
}

void TransferMenu::DownloadOpenFile() {
    if (TransferDialog::Running()) return;
    std::string path;
    const bool ready = cf::PrepareOpenFileDownload(m_frame.Doc(), m_frame.GetPrompter(), path);
    m_frame.UpdateCommandStates();
    if (ready) RunDownload(path);
}

void TransferMenu::DownloadFile() {
    if (TransferDialog::Running()) return;
    FrameFileUi ui(m_frame);
    std::string path;
    if (cf::ChooseDownloadFile(ui, path)) RunDownload(path);
}

void TransferMenu::RestoreBackup() {
    if (TransferDialog::Running()) return;
    const std::string folder = cf::LoadBackupSettings(m_frame.GetProfile()).Folder();
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing.
    if (!std::filesystem::is_directory(folder, ec)) {
        m_frame.GetPrompter().message("No backup has been kept yet: the folder " + folder +
                                      " does not exist.");
        return;
    }
    FrameFileUi ui(m_frame);
    std::string path;
    if (!cf::ChooseDownloadFile(ui, path, folder)) return;
    // A double click in the file dialog must not send at once: asked once more.
    const cf::AbsChoice choice{m_settings.downloadDefault, m_settings.downloadUser};
    if (cf::ConfirmRestoreBackup(m_frame.GetPrompter(), path, choice,
                                 cf::LoadBackupSettings(m_frame.GetProfile())))
        RunDownload(path);
}

void TransferMenu::RunDownload(const std::string& path) {
    // Backup settings are read fresh for each download, so a change made through Backup Settings
    // applies to the next transfer.
    DownloadDialog dialog(m_frame, m_settings, m_timing, path,
                          cf::LoadBackupSettings(m_frame.GetProfile()));
    // The dialog is destroyed on return, which clears TransferDialog::Running().
    dialog.exec();
}

void TransferMenu::SerialPortSettings() {
    SerialPortDialog dialog(m_settings, &m_frame);
    if (dialog.exec() != QDialog::Accepted) return;
    // Nothing changes unless the dialog was accepted; the choice is then applied to m_settings
    // with the profile passed along.
    cf::ApplySerialPortChoice(m_settings, dialog.Choice(), m_frame.GetProfile());
}

void TransferMenu::AbsDownloadSettings() {
    AbsDownloadSettingsDialog dialog(m_settings, &m_frame);
    // Apply is given only m_settings, with no profile.
    if (dialog.exec() == QDialog::Accepted) dialog.Apply(m_settings);
}

void TransferMenu::BackupSettings() {
    // Settings are read from the profile and written back only when the dialog is accepted.
    BackupSettingsDialog dialog(cf::LoadBackupSettings(m_frame.GetProfile()), &m_frame);
    if (dialog.exec() == QDialog::Accepted)
        cf::StoreBackupSettings(m_frame.GetProfile(), dialog.Settings());
}

void TransferMenu::CancelRunningTransfer() {
    // This blocks until the worker has stopped, then ends the dialog as cancelled.
    if (TransferDialog* dialog = TransferDialog::Running()) dialog->CancelAndWait();
}
