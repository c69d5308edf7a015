/*
 * Keeps the recent-files list from the main window's profile and mirrors it into a submenu. Each
 * document change that leaves a file open puts its path on the list and rebuilds the menu. Each
 * menu entry opens its file through the main window. The object is a direct child of the window,
 * and Of finds it there again, so Of creates it only on the first request.
 */
#include "RecentFilesMenu.h"

#include <QAction>
#include <QMenu>

#include "CMainFrame.h"
#include "Document.h"

RecentFilesMenu::RecentFilesMenu(CMainFrame& frame)
    : QObject(&frame),
      m_frame(frame),
      m_list(frame.GetProfile()),
      m_menu(new QMenu(QStringLiteral("Recent Files"), &frame)) {
    setObjectName(QStringLiteral("recentFilesMenu"));
    m_menu->setObjectName(QStringLiteral("recentFiles"));
    m_menu->menuAction()->setData(cmd::kFileRecentFiles);
    m_menu->menuAction()->setStatusTip(QStringLiteral("Open one of the files opened last"));
    connect(&frame, &CMainFrame::documentChanged, this, &RecentFilesMenu::DocumentChanged);
    Rebuild();
}

RecentFilesMenu& RecentFilesMenu::Of(CMainFrame& frame) {
    // Only direct children are searched, which is where the constructor puts the menu (QObject
    // parent is the frame).
    if (auto* menu = frame.findChild<RecentFilesMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return *menu;
    return *new RecentFilesMenu(frame);
}

void RecentFilesMenu::OpenEntry(int index) {
    const std::optional<std::string> path =
        index < 0 ? std::nullopt : m_list.TakeForOpening(size_t(index), m_frame.GetPrompter());
    if (!path) {
        Rebuild();
        return;
    }
    // The list is not changed here; the path is added when documentChanged reports the file open.
    m_frame.OpenFile(*path);
}

void RecentFilesMenu::DocumentChanged() {
    // Opened, closed or failed: only a file that is open now was opened.
    if (!m_frame.Doc().IsOpen()) return;
    // The path is added again on every change that finds a file open.
    m_list.Add(m_frame.CurrentPath());
    Rebuild();
}

void RecentFilesMenu::Rebuild() {
    m_menu->clear();
    const std::vector<std::string>& files = m_list.Files();
    for (size_t i = 0; i < files.size(); ++i) {
        QString path = QString::fromStdString(files[i]);
        // The number is the entry's key; an "&" in a path is shown, not a key.
        QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(
            QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QAction* action = m_menu->addAction(text);
        // Command ids count up from kFileRecentFirst, one per entry in list order.
        action->setData(cmd::kFileRecentFirst + int(i));
        action->setStatusTip(path);
        const int index = int(i);
        // The index is captured by value, so each action opens the entry it was built for.
        connect(action, &QAction::triggered, this, [this, index] { OpenEntry(index); });
    }
    m_menu->menuAction()->setEnabled(!files.empty());
}
