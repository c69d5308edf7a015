#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cf {

class NavItem;
class NavigatorModel;
class ProgramListModel;
struct NavNode;

// What an undo or redo brings back besides the database: the navigator's
// selected item, the node the program list shows and the list's selected rows.
// Items are named by their path (child rows from the top level), since a
// rebuilt tree has new items.
struct EditViewState {
    std::vector<int> selectedItem;  // empty: nothing selected
    std::vector<int> listNode;      // empty: the list shows no node
    std::vector<int> selectedRows;  // list rows, ascending
    int currentRow = -1;
    bool operator==(const EditViewState&) const = default;
};

// The side of the stack that knows the tree and the list.
class EditViewHooks {
public:
    virtual ~EditViewHooks() = default;
    // The present selection, list node and rows.
    virtual EditViewState Capture() const = 0;
    // The database was written back: rebuild the tree when treeChanged (a
    // satellite, TP or favourite group changed), then select, list and mark
    // rows as state says. Items and rows that no longer exist are skipped.
    virtual void Restore(const EditViewState& state, bool treeChanged) = 0;
};

// Path of item: its row, its parent's row, ... from the top level down.
std::vector<int> ItemPath(const NavItem* item);
// The item at path, or null.
NavItem* ItemAtPath(const NavigatorModel& navigator, const std::vector<int>& path);
// The item whose node is node, or null.
NavItem* ItemOfNode(const NavigatorModel& navigator, const NavNode* node);

// What a tree item stands for, in terms that survive a rebuild of the tree
// from the database (a path does not: a merge or a reorder moves items).
struct NavItemKey {
    uint32_t kind = 0;
    uint32_t id = 0;     // satellites and TPs: sat_id
    uint32_t tpId = 0;   // TPs: tp_id
    uint32_t group = 0;  // favourite groups: 1..G
    bool operator==(const NavItemKey&) const = default;
};
NavItemKey KeyOfItem(const NavItem& item);
// The item that stands for key, or null.
NavItem* ItemOfKey(const NavigatorModel& navigator, const NavItemKey& key);

// The look of the tree that a rebuild keeps: the opened items and the selected one.
struct NavTreeView {
    std::vector<NavItemKey> expanded;
    std::optional<NavItemKey> selected;
};
// After a rebuild: the items of view.expanded that still exist, and the item
// to select: the one selected before, or "All Services" when it is gone or
// none was selected.
struct NavTreeRestore {
    std::vector<NavItem*> expanded;
    NavItem* select = nullptr;
};
NavTreeRestore ResolveTreeView(const NavigatorModel& navigator, const NavTreeView& view);

// The hooks over the Qt-free models (the tests and the command-line tool):
// the rows are kept here, since the list model has no selection of its own.
class ModelViewHooks : public EditViewHooks {
public:
    // list may be null (no list).
    ModelViewHooks(NavigatorModel& navigator, ProgramListModel* list);

    EditViewState Capture() const override;
    void Restore(const EditViewState& state, bool treeChanged) override;

    void SetSelectedRows(std::vector<int> rows, int current = -1);
    const std::vector<int>& SelectedRows() const { return m_rows; }
    int CurrentRow() const { return m_current; }

private:
    NavigatorModel& m_navigator;
    ProgramListModel* m_list;
    std::vector<int> m_rows;
    int m_current = -1;
};

// The model part of a restore, shared by every front end: rebuilds the tree
// when treeChanged (the list is cleared first: its rows name the old nodes),
// selects the item of state.selectedItem, recomputes the list node's programs
// and refills the list (when one is given). Returns the list's node.
NavNode* RestoreModels(NavigatorModel& navigator, ProgramListModel* list,
                       const EditViewState& state, bool treeChanged);

}  // namespace cf
