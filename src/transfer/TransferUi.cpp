/*
 * Maps each transfer step and progress bar to the dialog control ids and default texts it uses.
 * Also supplies TransferUi's default hint texts and implements the mutex-guarded CancelFlag, which
 * the front end's thread and the workflow's thread share.
 */
#include "TransferUi.h"

namespace cf {

// Some steps share a control. UploadPortTested and DownloadPortTested both use 1004, and
// UploadFinished and DownloadSdramFinished both use 1006.
StepLabel LabelOf(TransferStep step) {
    switch (step) {
        case TransferStep::UploadTestPort: return {1003, "Test serial port status"};
        case TransferStep::UploadPortTested: return {1004, "Finished"};
        case TransferStep::UploadStart: return {1005, "Start uploading"};
        case TransferStep::UploadFinished: return {1006, "Finished"};
        case TransferStep::DownloadTestPort: return {1011, "Test serial port status"};
        case TransferStep::DownloadPortTested: return {1004, "Finished"};
        case TransferStep::DownloadCollectInfo: return {1012, "Collect STB information"};
        case TransferStep::DownloadInfoCollected: return {1013, "Finished"};
        case TransferStep::DownloadBackup:
            return {1021, "Backing up the receiver's databases"};
        case TransferStep::DownloadBackupFinished: return {1022, "Finished"};
        case TransferStep::DownloadToSdram: return {1015, "Download to sdram"};
        case TransferStep::DownloadSdramFinished: return {1006, "Finished"};
        case TransferStep::DownloadBurning: return {1017, "Burning to flash"};
        case TransferStep::DownloadBurnFinished: return {1014, "Finished"};
        case TransferStep::DownloadVerifying: return {1025, "Verifying"};
        case TransferStep::DownloadVerified: return {1026, "Finished"};
    }
    // A value outside the listed steps gets control 0 and an empty text.
    return {0, ""};
}

BarControls ControlsOf(TransferBar bar) {
    switch (bar) {
        case TransferBar::Upload: return {1010, 1007};
        case TransferBar::Sdram: return {1019, 1016};
        case TransferBar::Burn: return {1020, 1018};
        case TransferBar::Backup: return {1023, 1024};
        case TransferBar::Verify: return {1027, 1028};
    }
    // A value outside the listed bars gets ids 0 for both the bar and its label.
    return {0, 0};
}

std::string TransferUi::BackupOffHint() const {
    return "To download without a backup, turn backups off in Setting > Backups\u2026";
}

// The path is ignored; every backup gets the same restore hint.
std::string TransferUi::RestoreHint(const std::string&) const {
    return "restore it with Process > Restore Backup\u2026";
}

// Nothing is clamped, so 150 gives "150%" and -1 gives "-1%".
std::string PercentText(int percent) { return std::to_string(percent) + "%"; }

void CancelFlag::Set() {
    // Every access takes the lock, so a Set on the front end's thread is seen by the next IsSet on
    // the workflow's thread.
    std::lock_guard lock(m_mutex);
    m_set = true;
}

void CancelFlag::Clear() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool CancelFlag::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

}  // namespace cf
