#pragma once

#include <QObject>

#include "RecentFileList.h"

class CMainFrame;
class QMenu;

// "File" > "Recent Files": the files opened last, newest first, kept in the
// main window's profile. One lives with the main window, as its child; every
// file the window opens goes on top of the list.
class RecentFilesMenu : public QObject {
    Q_OBJECT

public:
    // The main window's list; created from its profile the first time it is asked for.
    static RecentFilesMenu& Of(CMainFrame& frame);

    // The submenu to place in the File menu; disabled while the list is empty.
    QMenu* Menu() const { return m_menu; }
    const cf::RecentFileList& List() const { return m_list; }

    // Opens entry index as File > Open would: the open file is closed first
    // (with the offer to save it). A file that no longer exists is taken off
    // the list with a message, and the open file stays open.
    void OpenEntry(int index);

private:
    explicit RecentFilesMenu(CMainFrame& frame);
    void DocumentChanged();
    void Rebuild();

    CMainFrame& m_frame;
    cf::RecentFileList m_list;
    QMenu* m_menu;
};
