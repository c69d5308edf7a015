#pragma once

#include <QTreeWidget>
#include <memory>
#include <unordered_map>

#include "NavigatorModel.h"

class CMainFrame;
class QMenu;

namespace cf {
class NavigatorCommands;
}

// The tree in the left pane: a widget that mirrors the navigator model item by
// item. Selecting an item lists its programs; the context menu and the keys
// run the model's satellite and TP commands.
class CNavigator : public QTreeWidget, public cf::NavigatorObserver {
    Q_OBJECT

public:
    CNavigator(CMainFrame& frame, cf::NavigatorModel& model, QWidget* parent = nullptr);
    ~CNavigator() override;

    cf::NavigatorModel& Model() { return m_model; }
    // The selected item and its node, or null.
    cf::NavItem* SelectedNavItem() const;
    cf::NavNode* SelectedNode() const;
    QTreeWidgetItem* WidgetItem(const cf::NavItem* item) const;
    cf::NavItem* NavItemOf(const QTreeWidgetItem* item) const;

    // Selects item as a click would (null clears the selection): the model
    // recomputes its node's programs and the program list shows them.
    void SelectNavItem(cf::NavItem* item);
    // Shows "All Services" and "Satellite Information" opened, so that the
    // satellites are in sight after a file was opened.
    void ExpandToSatellites();
    // The widget's current item becomes the model's selected one, in sight,
    // without listing its programs again (undo and redo did).
    void ShowModelSelection();
    // The favourite-group item rows dragged from the program list would join
    // at pos (viewport coordinates); null where a drop does nothing.
    cf::NavItem* GroupItemAt(const QPoint& pos) const;

    // Each favourite group's program count, in the column beside its name.
    void RefreshGroupCounts();
    // Context-menu ids of a favourite group's own commands.
    static constexpr int kRenameGroupId = 33010;
    static constexpr int kEmptyGroupId = 33011;
    // "Remove Programs From Group" on the selected group: after a Yes, every
    // program of the group leaves it (and stays in the database).
    void RemoveProgramsFromGroup();

    // Runs a tree command on the selected item, as its menu entry does.
    void RunCommand(cf::NavCommand command);
    // Context menu 137 for item with its enable rules applied; null when the
    // item offers none. Its actions run the commands and carry their ids.
    std::unique_ptr<QMenu> CreateContextMenu(cf::NavItem* item);

    // NavigatorObserver
    void ItemInserted(cf::NavItem& item) override;
    void ItemRemoving(cf::NavItem& item) override;
    void ItemTextChanged(cf::NavItem& item) override;
    void TreeCleared() override;

Q_SIGNALS:
    // A node was selected (null: none); the program list shows its programs.
    void nodeSelected(cf::NavNode* node);
    // Rows of the program list were dropped on a favourite group's item.
    void rowsDroppedOnGroup(const std::vector<int>& rows, cf::NavNode* group);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    bool OnItemLabel(QTreeWidgetItem* item, const QPoint& pos) const;
    void ApplyEditResult(const cf::NavEditResult& result);
    void Edit(cf::NavItem& item);
    void AddInformation(cf::NavItem& item);
    void RenameGroup();
    std::unique_ptr<QMenu> CreateGroupMenu();
    void Forget(QTreeWidgetItem* item);
    void ForgetListedNodes(const cf::NavItem& item);
    cf::NavigatorCommands& Commands();

    CMainFrame& m_frame;
    cf::NavigatorModel& m_model;
    std::unordered_map<const cf::NavItem*, QTreeWidgetItem*> m_widgetItems;
    std::unordered_map<const QTreeWidgetItem*, cf::NavItem*> m_navItems;
    // Set while the widget follows the model, so that the selection changes
    // Qt reports meanwhile are not taken for the user's.
    bool m_following = false;
    // The group item a drag of rows is over, outlined; null when none.
    QTreeWidgetItem* m_dropItem = nullptr;
};

// The key a key event stands for in the tree and the program list: Enter,
// Insert, Delete, "-" from either block, "+" from the keypad or the "=" key.
std::optional<cf::NavKey> NavKeyOf(const QKeyEvent& event);
