#pragma once

#include <QObject>

class CChanForgeView;
class CMainFrame;
class CRightPane;
class QMenu;
class QToolBar;

// The Edit menu: undo and redo, the block moves and the sort of the program
// list, and finding programs by name. One lives with the main window, as its
// child; its actions are the window's commands (CommandAction finds them).
class EditMenu : public QObject {
    Q_OBJECT

public:
    static EditMenu& Of(CMainFrame& frame);

    // The menu "Edit(&E)" with this menu's actions, owned by parent.
    QMenu* CreateMenu(QWidget* parent);
    // Puts Undo and Redo on the toolbar.
    void AddToToolBar(QToolBar& toolBar);
    // Re-evaluates the enable rules and the Undo/Redo texts.
    void UpdateStates();

    // Ctrl+F, F3, Shift+F3 on the program list's pane.
    void OpenFind();
    void FindNext(bool forward);

private:
    explicit EditMenu(CMainFrame& frame);
    void CreateActions();
    void MoveSelection(bool top);
    CRightPane* Pane() const;
    CChanForgeView* List() const;

    CMainFrame& m_frame;
    QMenu* m_sortMenu = nullptr;
};
