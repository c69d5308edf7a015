/*
 * Saves and brings back the navigator selection, the program list's node and its selected rows
 * around an undo or redo, and keeps tree items findable after a rebuild. Items are stored as row
 * paths (ItemPath, ItemAtPath) or, where a rebuild may move them, as keys of kind and ids
 * (KeyOfItem, ItemOfKey). Both are found by a depth-first walk over the navigator's top-level
 * items. RestoreModels rebuilds the tree first when asked, then selects and refills the list.
 * ModelViewHooks wraps that for the Qt-free models and keeps the row selection itself, checking it
 * against the refilled list.
 */
#include "EditViewState.h"

#include <algorithm>

#include "NavigatorModel.h"
#include "ProgramListModel.h"

namespace cf {

namespace {

// The first item in depth order below (and including) item that matches.
template <class Match>
NavItem* FindBelow(NavItem* item, const Match& match) {
    // Pre-order search: the item itself is tested before its children, and the first match ends
    // the whole walk.
    if (!item) return nullptr;
    if (match(*item)) return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (NavItem* found = FindBelow(item->child(i), match)) return found;
    return nullptr;
}

template <class Match>
NavItem* FindItem(const NavigatorModel& navigator, const Match& match) {
    for (int i = 0; i < navigator.topLevelCount(); ++i)
        if (NavItem* found = FindBelow(navigator.topLevel(i), match)) return found;
    return nullptr;
}

}  // namespace

std::vector<int> ItemPath(const NavItem* item) {
    std::vector<int> path;
    // Walks up through the parents, so the rows come out deepest first and are then reversed. An
    // item at row 2 under top-level row 0 gives {0, 2}; a null item gives an empty path.
    for (const NavItem* p = item; p; p = p->parent()) path.push_back(p->row());
    std::reverse(path.begin(), path.end());
    return path;
}

NavItem* ItemAtPath(const NavigatorModel& navigator, const std::vector<int>& path) {
    if (path.empty()) return nullptr;
    NavItem* item = navigator.topLevel(path.front());
    // Stops early once a step finds no child, so a path that no longer leads anywhere gives null.
    for (size_t i = 1; item && i < path.size(); ++i) item = item->child(path[i]);
    return item;
}

NavItem* ItemOfNode(const NavigatorModel& navigator, const NavNode* node) {
    if (!node) return nullptr;
    return FindItem(navigator, [node](const NavItem& item) { return item.node() == node; });
}

NavItemKey KeyOfItem(const NavItem& item) {
    NavItemKey key;
    const NavNode* node = item.node();
    if (!node) return key;
    key.kind = node->kind;
    // Only the fields that identify the kind are set, and the rest keep their defaults so ==
    // compares like with like. Kinds outside the switch are keyed by kind alone, so ItemOfKey
    // finds the first item of that kind.
    switch (node->kind) {
        case kNavSatellite:
            key.id = node->id;
            break;
        case kNavTransponder:
            key.id = node->id;
            key.tpId = node->tpId;
            break;
        case kNavFavoriteGroup:
            key.group = node->slotOrGroup;
            break;
        default:
            break;
    }
    return key;
}

NavItem* ItemOfKey(const NavigatorModel& navigator, const NavItemKey& key) {
    // Computes the key of every item it visits until one equals key, so each call is a full tree
    // walk at worst.
    return FindItem(navigator, [&key](const NavItem& item) { return KeyOfItem(item) == key; });
}

NavTreeRestore ResolveTreeView(const NavigatorModel& navigator, const NavTreeView& view) {
    NavTreeRestore restore;
    for (const NavItemKey& key : view.expanded)
        if (NavItem* item = ItemOfKey(navigator, key)) restore.expanded.push_back(item);
    if (view.selected) restore.select = ItemOfKey(navigator, *view.selected);
    if (!restore.select) restore.select = navigator.AllServicesItem();
    return restore;
}

NavNode* RestoreModels(NavigatorModel& navigator, ProgramListModel* list,
                       const EditViewState& state, bool treeChanged) {
    if (treeChanged) {
        if (list) list->ClearList();
        navigator.BuildNavigatorTree();
    }
    // A path that no longer resolves hands null to SelectItem.
    NavNode* selected = navigator.SelectItem(ItemAtPath(navigator, state.selectedItem));
    NavItem* listItem = ItemAtPath(navigator, state.listNode);
    NavNode* node = listItem ? listItem->node() : nullptr;
    // The recompute is skipped when the list node is the node just selected.
    if (node && node != selected) navigator.RebuildNodeList(*node);
    if (list) list->FillProgramList(node);
    return node;
}

// ---- the models' own hooks ----------------------------------------------------------

ModelViewHooks::ModelViewHooks(NavigatorModel& navigator, ProgramListModel* list)
    : m_navigator(navigator), m_list(list) {}

EditViewState ModelViewHooks::Capture() const {
    EditViewState state;
    state.selectedItem = ItemPath(m_navigator.SelectedItem());
    // The list's node is searched for in the tree to get its path; a node with no item gives an
    // empty path.
    if (m_list) state.listNode = ItemPath(ItemOfNode(m_navigator, m_list->CurrentNode()));
    state.selectedRows = m_rows;
    state.currentRow = m_current;
    return state;
}

void ModelViewHooks::Restore(const EditViewState& state, bool treeChanged) {
    RestoreModels(m_navigator, m_list, state, treeChanged);
    // Saved rows are checked against the refilled list: with 10 rows, {3, 12} comes back as {3}.
    const int count = m_list ? m_list->RowCount() : 0;
    m_rows.clear();
    for (int row : state.selectedRows)
        if (row >= 0 && row < count) m_rows.push_back(row);
    // The current row becomes -1 when it lies past the new last row.
    m_current = state.currentRow < count ? state.currentRow : -1;
}

void ModelViewHooks::SetSelectedRows(std::vector<int> rows, int current) {
    // Sorting and then removing neighbours keeps m_rows ascending without duplicates: {5, 2, 5}
    // becomes {2, 5}. The current row is stored unchecked.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    m_rows = std::move(rows);
    m_current = current;
}

}  // namespace cf
