#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "BackupSettings.h"
#include "LinkSettings.h"
#include "TransferSession.h"
#include "TransferUi.h"

class CMainFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// The modal progress dialog of a transfer. Its worker thread runs a core
// workflow; every call the workflow makes into the dialog (steps, bars,
// caption, messages, file dialogs) runs on the user-interface thread while the
// worker waits. Cancel sets the workflow's cancel flag; the dialog ends only
// after the worker stopped: with OK after a success (the user presses OK), as
// cancelled half a second after a failure.
class TransferDialog : public QDialog, private cf::TransferUi {
    Q_OBJECT

public:
    ~TransferDialog() override;

    // The controls, by their dialog ids (labels, bars, 1 = OK, 2 = Cancel); null
    // for an id the dialog does not have.
    QWidget* Control(int id) const;
    QProgressBar* Bar(cf::TransferBar bar) const;
    // True while the worker thread runs.
    bool WorkerRunning() const;
    // Cancels the transfer, waits (serving the worker's calls) until the worker
    // stopped and ends the dialog as cancelled at once. Used when the editor closes.
    void CancelAndWait();

    // The dialog that runs now, or null.
    static TransferDialog* Running();

protected:
    TransferDialog(CMainFrame& frame, const QString& caption, QWidget* parent);
    void AddLabel(int id, const QString& text);
    void AddBar(cf::TransferBar bar);
    void AddButtons();
    // Runs the workflow on the worker thread; true on success.
    virtual bool Work() = 0;
    // Asks the workflow to stop at its next check.
    virtual void CancelWork() = 0;
    cf::TransferUi& Ui() { return *this; }
    // Stops a worker that still runs and waits for it; derived destructors call
    // it before the workflow they own goes.
    void StopWorker();
    CMainFrame& Frame() { return m_frame; }

    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // TransferUi, called on the worker thread.
    void message(const std::string& text) override;
    cf::Answer ask(const std::string& text, cf::Buttons buttons) override;
    void warning(const std::string& text) override;
    void ShowStep(cf::TransferStep step, const std::string& text) override;
    void ShowBar(cf::TransferBar bar) override;
    void SetProgress(cf::TransferBar bar, int percent) override;
    void SetCaption(const std::string& caption) override;
    bool ChooseFile(const cf::FileRequest& request, std::string& path) override;

    // Runs f on the dialog's thread; from the worker it waits until f returned.
    void OnUiThread(const std::function<void()>& f);
    void StartWorker();
    void WorkerFinished();
    void OnCancel();

    CMainFrame& m_frame;
    std::map<int, QWidget*> m_controls;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QThread* m_worker = nullptr;
    bool m_started = false;
    bool m_succeeded = false;
    bool m_closing = false;
};

// "Upload (STB --> PC)": reads the receiver's flash or one of its databases
// into a file the user names. OutputPath() is that file after OK.
class UploadDialog : public TransferDialog {
    Q_OBJECT

public:
    UploadDialog(CMainFrame& frame, const cf::LinkSettings& settings,
                 const cf::TransferTiming& timing, QWidget* parent = nullptr);
    ~UploadDialog() override;
    std::string OutputPath() const;

protected:
    bool Work() override;
    void CancelWork() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// "Download (PC --> STB)": writes a ".ddf", ".udf" or the chosen databases of
// an ".abs" image into the receiver's flash, after backing up the databases it
// overwrites when `backup` is on, and reads back what it burned when
// `backup.verify` is on.
class DownloadDialog : public TransferDialog {
    Q_OBJECT

public:
    DownloadDialog(CMainFrame& frame, const cf::LinkSettings& settings,
                   const cf::TransferTiming& timing, std::string path,
                   const cf::BackupSettings& backup, QWidget* parent = nullptr);
    ~DownloadDialog() override;

protected:
    bool Work() override;
    void CancelWork() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
