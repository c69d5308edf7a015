#pragma once

#include <QObject>

#include "LinkSettings.h"
#include "TransferSession.h"

class CMainFrame;

// The Process and Setting menus' transfer commands and the serial-link
// settings they use. One lives with the main window, as its child.
class TransferMenu : public QObject {
    Q_OBJECT

public:
    // The main window's transfer commands; created with the settings remembered
    // in its profile the first time it is asked for.
    static TransferMenu& Of(CMainFrame& frame);

    // Runs command 32774, 32775, 32776, 32777, 32799, 32850 or 32851.
    void Run(int id);

    // "&UpLoad": closes the open file (offering to save it), runs the upload
    // dialog and opens the received file after OK.
    void Upload();
    // "&DownLoad": the open file ("No File opened" without one), after the offer
    // to save its edits (Cancel or a failed save stops here).
    void DownloadOpenFile();
    // "DownLoad &File": a ".ddf", ".udf" or ".abs" chosen in the open dialog.
    void DownloadFile();
    // "Restore Backup…": DownLoad File starting in the backup folder; a backup
    // goes back like any file. Says so when no backup was kept yet.
    void RestoreBackup();
    // "Serial &Port" and "DownLoad abs Settings": OK stores the choice.
    void SerialPortSettings();
    void AbsDownloadSettings();
    // "Backups…": OK stores the backup settings in the profile.
    void BackupSettings();

    // Ends a running transfer before the main window closes: cancels it, waits
    // for the worker to stop and closes its dialog. No effect when none runs.
    void CancelRunningTransfer();

    cf::LinkSettings& Settings() { return m_settings; }
    // The link's time-outs and the workflows' pauses (tests shorten them).
    void SetTiming(const cf::TransferTiming& timing) { m_timing = timing; }

private:
    explicit TransferMenu(CMainFrame& frame);
    void RunDownload(const std::string& path);

    CMainFrame& m_frame;
    cf::LinkSettings m_settings;
    cf::TransferTiming m_timing;
};
