/*
 * Registers the Edit commands on the main frame (undo, redo, the block moves, find and find
 * next/previous) and builds the Edit menu and toolbar entries from them. One EditMenu per frame
 * lives as the frame's direct child; Of finds it or creates it, and the constructor registers the
 * actions CreateMenu and AddToToolBar later look up. UpdateStates rewrites the undo and redo texts
 * from the edit stack and enables the other commands from the list's selection and the document.
 * Each action forwards to EditSession, the program list or the right pane, looked up when it
 * fires.
 */
#include "EditMenu.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

#include "CChanForgeView.h"
#include "CMainFrame.h"
#include "CRightPane.h"
#include "Document.h"
#include "EditSession.h"
#include "EditStack.h"
#include "SortMenu.h"

namespace {

// "&Undo Delete 3 Channels\tCtrl+Z"; without a step, "&Undo\tCtrl+Z".
QString StepText(const char* verb, const std::string& step, const char* keys) {
    QString text = QString::fromLatin1(verb);
    if (!step.empty()) text += QLatin1Char(' ') + QString::fromStdString(step);
    return text + QLatin1Char('\t') + QString::fromLatin1(keys);
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QStyle& style) {
    // The desktop theme's icon is used by name, and the style's standard pixmap where the theme
    // has none.
    return QIcon::fromTheme(QString::fromLatin1(name), style.standardIcon(fallback));
}

}  // namespace

EditMenu::EditMenu(CMainFrame& frame) : QObject(&frame), m_frame(frame) {
    setObjectName(QStringLiteral("editMenu"));
    CreateActions();
}

EditMenu& EditMenu::Of(CMainFrame& frame) {
    // Reusing the existing child keeps a second EditMenu from being created and its commands from
    // being registered again.
    if (auto* menu = frame.findChild<EditMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return *menu;
    // The new object is parented to the frame, which owns and deletes it.
    return *new EditMenu(frame);
}

// Looked up on each use, so it can be null; every caller checks for that.
CRightPane* EditMenu::Pane() const { return m_frame.findChild<CRightPane*>(); }

CChanForgeView* EditMenu::List() const { return m_frame.GetProgramList(); }

void EditMenu::CreateActions() {
    // The text starts with no step name; UpdateStates adds the one the edit stack reports.
    auto* undo = m_frame.AddCommand(cmd::kEditUndo, StepText("&Undo", {}, "Ctrl+Z"),
                                    QStringLiteral("Take back the last edit"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setIcon(ThemeIcon("edit-undo", QStyle::SP_ArrowBack, *m_frame.style()));
    connect(undo, &QAction::triggered, this, [this] { EditSession::Of(m_frame).Undo(); });
    auto* redo = m_frame.AddCommand(cmd::kEditRedo, StepText("&Redo", {}, "Ctrl+Shift+Z"),
                                    QStringLiteral("Do the edit taken back again"));
    // Redo answers to both Ctrl+Shift+Z and Ctrl+Y, though its text names only the first.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                        QKeySequence(Qt::CTRL | Qt::Key_Y)});
    redo->setIcon(ThemeIcon("edit-redo", QStyle::SP_ArrowForward, *m_frame.style()));
    connect(redo, &QAction::triggered, this, [this] { EditSession::Of(m_frame).Redo(); });

    // The block moves act on the list's selection; their keys work in the list.
    auto* top = m_frame.AddCommand(cmd::kMoveToTop, QStringLiteral("Move to &Top\tAlt+Home"),
                                   QStringLiteral("Move the selected programs to the top"));
    connect(top, &QAction::triggered, this, [this] { MoveSelection(true); });
    auto* bottom =
        m_frame.AddCommand(cmd::kMoveToBottom, QStringLiteral("Move to &Bottom\tAlt+End"),
                           QStringLiteral("Move the selected programs to the bottom"));
    connect(bottom, &QAction::triggered, this, [this] { MoveSelection(false); });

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
    menu->addAction(m_frame.CommandAction(cmd::kEditUndo));
    menu->addAction(m_frame.CommandAction(cmd::kEditRedo));
    menu->addSeparator();
    menu->addAction(m_frame.CommandAction(cmd::kMoveToTop));
    menu->addAction(m_frame.CommandAction(cmd::kMoveToBottom));
    // The sort submenu is kept so that UpdateStates can enable it; its callback sorts whichever
    // list is current when an order is picked.
    m_sortMenu = SortMenu::Add(*menu, [this](const cf::SortOrder& order) {
        if (CChanForgeView* list = List()) list->Sort(order);
    });
    menu->addSeparator();
    menu->addAction(m_frame.CommandAction(cmd::kEditFind));
    menu->addAction(m_frame.CommandAction(cmd::kEditFindNext));
    menu->addAction(m_frame.CommandAction(cmd::kEditFindPrevious));
    // Command states are refreshed each time the menu opens.
    connect(menu, &QMenu::aboutToShow, &m_frame, &CMainFrame::UpdateCommandStates);
    return menu;
}

void EditMenu::AddToToolBar(QToolBar& toolBar) {
    toolBar.addAction(m_frame.CommandAction(cmd::kEditUndo));
    toolBar.addAction(m_frame.CommandAction(cmd::kEditRedo));
}

void EditMenu::UpdateStates() {
    const cf::EditStack& stack = EditSession::Of(m_frame).Stack();
    QAction* undo = m_frame.CommandAction(cmd::kEditUndo);
    undo->setEnabled(stack.CanUndo());
    undo->setText(StepText("&Undo", stack.UndoText(), "Ctrl+Z"));
    // The tooltip is the text before the tab with the ampersands removed: "&Undo Delete 3
    // Channels\tCtrl+Z" becomes "Undo Delete 3 Channels".
    undo->setToolTip(undo->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
    QAction* redo = m_frame.CommandAction(cmd::kEditRedo);
    redo->setEnabled(stack.CanRedo());
    redo->setText(StepText("&Redo", stack.RedoText(), "Ctrl+Shift+Z"));
    redo->setToolTip(redo->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));

    CChanForgeView* list = List();
    // The block moves are enabled only when a list exists and GetSelectedRow is not negative.
    const bool selected = list && list->GetSelectedRow() >= 0;
    m_frame.CommandAction(cmd::kMoveToTop)->setEnabled(selected);
    m_frame.CommandAction(cmd::kMoveToBottom)->setEnabled(selected);
    // Sorting fewer than two rows changes nothing, so the submenu is disabled then.
    if (m_sortMenu) m_sortMenu->setEnabled(list && list->model()->rowCount() > 1);
    const bool open = m_frame.Doc().IsOpen();
    // Finding needs an open document, wherever the focus is.
    for (int id : {cmd::kEditFind, cmd::kEditFindNext, cmd::kEditFindPrevious})
        m_frame.CommandAction(id)->setEnabled(open);
}

void EditMenu::MoveSelection(bool top) {
    if (CChanForgeView* list = List()) list->MoveSelectionToEnd(top);
}

void EditMenu::OpenFind() {
    if (CRightPane* pane = Pane()) pane->OpenFind();
}

void EditMenu::FindNext(bool forward) {
    if (CRightPane* pane = Pane()) pane->FindNext(forward);
}
