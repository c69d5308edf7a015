#pragma once

#include "Document.h"
#include "Prompter.h"

#include <mutex>
#include <string>

namespace cf {

// The labels of the two transfer dialogs. Each step shows one label; they
// start hidden and appear as the transfer advances.
enum class TransferStep {
    UploadTestPort,         // 1003 "Test serial port status"
    UploadPortTested,       // 1004 "Finished"
    UploadStart,            // 1005 "Start uploading"
    UploadFinished,         // 1006 "Finished"
    DownloadTestPort,       // 1011 "Test serial port status"
    DownloadPortTested,     // 1004 "Finished"
    DownloadCollectInfo,    // 1012 "Collect STB information"
    DownloadInfoCollected,  // 1013 "Finished"
    DownloadBackup,         // 1021 "Backing up the receiver's databases"
    DownloadBackupFinished, // 1022 "Finished"
    DownloadToSdram,        // 1015 "Download to sdram" (or naming the database being sent)
    DownloadSdramFinished,  // 1006 "Finished"
    DownloadBurning,        // 1017 "Burning to flash"
    DownloadBurnFinished,   // 1014 "Finished"
    DownloadVerifying,      // 1025 "Verifying"
    DownloadVerified,       // 1026 "Finished"
};

struct StepLabel {
    int controlId;
    const char* text;
};
// The dialog control that shows a step and its usual text.
StepLabel LabelOf(TransferStep step);

// The progress bars, 0 to 100, each with a percentage label beside it.
enum class TransferBar {
    Upload,  // bar 1010, label 1007
    Sdram,   // bar 1019, label 1016
    Burn,    // bar 1020, label 1018
    Backup,  // bar 1023, label 1024
    Verify,  // bar 1027, label 1028
};

struct BarControls {
    int barId;
    int labelId;
};
BarControls ControlsOf(TransferBar bar);

// The text of a percentage label: "%d" followed by "%".
std::string PercentText(int percent);

// A request for the program's file dialog.
struct FileRequest {
    bool save = false;   // a save dialog (overwrite prompt), else an open dialog
    std::string filter;  // "Description(*.ext)|..." entries
    std::string folder;  // where the dialog starts; empty: where it last was
};

// What a transfer needs from the front end that drives it: the dialog of the
// editor or chanforge-cli. Messages and questions come through the Prompter
// part. Every call is made on the thread that runs the workflow.
class TransferUi : public Prompter {
public:
    // Shows a step's label with `text` (LabelOf(step).text unless a step varies it).
    virtual void ShowStep(TransferStep step, const std::string& text) = 0;
    // Shows a progress bar at 0 with its label at "0%".
    virtual void ShowBar(TransferBar bar) = 0;
    // Sets a bar to `percent` (0 to 100) and its label to PercentText(percent).
    virtual void SetProgress(TransferBar bar, int percent) = 0;
    // Replaces the dialog's caption.
    virtual void SetCaption(const std::string& caption) = 0;
    // The program's file dialog; false when the user cancels.
    virtual bool ChooseFile(const FileRequest& request, std::string& path) = 0;
    // The "Select Data Base" choice for opening a received ".abs" image.
    virtual DatabaseArea SelectDataBase() { return DatabaseArea::Default; }
    // A message box with the caption "Warning" and an exclamation icon.
    virtual void warning(const std::string& text) { message(text); }
    // Polled between packets: true when the front end wants the transfer to stop
    // without holding a lock (chanforge-cli's Ctrl+C). Dialogs use Cancel() instead.
    virtual bool CancelRequested() { return false; }
    // How this front end downloads without a backup; ends a failed backup's message.
    virtual std::string BackupOffHint() const;
    // How this front end sends the backup at `path` back ("restore it with ..."),
    // for the message of a download whose burn did not verify.
    virtual std::string RestoreHint(const std::string& path) const;
};

// The cancel flag of one transfer: set by the front end's thread, read by the
// workflow's thread between packets, always under its lock.
class CancelFlag {
public:
    void Set();
    void Clear();
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    bool m_set = false;
};

}  // namespace cf
