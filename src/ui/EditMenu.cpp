#include "EditMenu.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "CMainFrame.h"
#include "CRightPane.h"
#include "Document.h"

EditMenu::EditMenu(CMainFrame& frame) : QObject(&frame), m_frame(frame) {
    setObjectName(QStringLiteral("editMenu"));
    CreateActions();
}

EditMenu& EditMenu::Of(CMainFrame& frame) {
    if (auto* menu = frame.findChild<EditMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return *menu;
    return *new EditMenu(frame);
}

CRightPane* EditMenu::Pane() const { return m_frame.findChild<CRightPane*>(); }

void EditMenu::CreateActions() {
    // Finding works wherever the focus is in the window: it is about the list.
    auto* find = m_frame.AddCommand(cmd::kEditFind, QStringLiteral("&Find...\tCtrl+F"),
                                    QStringLiteral("Show only the programs whose name contains a text"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, &EditMenu::OpenFind);
    auto* next = m_frame.AddCommand(cmd::kEditFindNext, QStringLiteral("Find &Next\tF3"),
                                    QStringLiteral("Select the next program whose name contains the text"));
    next->setShortcut(QKeySequence(Qt::Key_F3));
    connect(next, &QAction::triggered, this, [this] { FindNext(true); });
    auto* previous = m_frame.AddCommand(
        cmd::kEditFindPrevious, QStringLiteral("Find Pre&vious\tShift+F3"),
        QStringLiteral("Select the previous program whose name contains the text"));
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(previous, &QAction::triggered, this, [this] { FindNext(false); });
}

QMenu* EditMenu::CreateMenu(QWidget* parent) {
    auto* menu = new QMenu(QStringLiteral("Edit(&E)"), parent);
    menu->addAction(m_frame.CommandAction(cmd::kEditFind));
    menu->addAction(m_frame.CommandAction(cmd::kEditFindNext));
    menu->addAction(m_frame.CommandAction(cmd::kEditFindPrevious));
    connect(menu, &QMenu::aboutToShow, &m_frame, &CMainFrame::UpdateCommandStates);
    return menu;
}

void EditMenu::AddToToolBar(QToolBar&) {}

void EditMenu::UpdateStates() {
    const bool open = m_frame.Doc().IsOpen();
    for (int id : {cmd::kEditFind, cmd::kEditFindNext, cmd::kEditFindPrevious})
        m_frame.CommandAction(id)->setEnabled(open);
}

void EditMenu::OpenFind() {
    if (CRightPane* pane = Pane()) pane->OpenFind();
}

void EditMenu::FindNext(bool forward) {
    if (CRightPane* pane = Pane()) pane->FindNext(forward);
}
