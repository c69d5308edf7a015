/*
 * Block moves of list rows and adding rows to a favourite group, each starting from ValidRows.
 * Move Up and Move Down build a row permutation with StepOrder and apply it through PermuteRows;
 * only the listed rows' slots change, and only the rewritten rows are reported. MoveRowsTo and its
 * top, bottom and drop wrappers rebuild the whole program view with MoveSlotsNextTo around an
 * anchor slot, then refill the list.
 */
#include "RowMoves.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "ChannelDatabase.h"
#include "RowEdits.h"

namespace cf {

namespace {

constexpr const char* kFavoriteGroupField = "Favorite Group";
constexpr uint32_t kMaxGroupNumber = 32;

// The full-view move of a block: the block's slots leave the view and come
// back next to anchor (before it when up, after it otherwise).
void MoveSlotsNextTo(std::vector<uint32_t>& view, const std::vector<uint32_t>& block,
                     uint32_t anchor, bool before) {
    std::vector<uint32_t> moved;
    moved.reserve(block.size());
    // block holds slot indices and moved the view entries at those slots, in block order.
    for (uint32_t s : block) moved.push_back(view[s]);
    std::vector<bool> inBlock(view.size(), false);
    for (uint32_t s : block) inBlock[s] = true;
    std::vector<uint32_t> result;
    result.reserve(view.size());
    // The anchor is a row outside the block, so it is never skipped. For example, view [A B C D
    // E], block {3} and anchor 1 before give A D B C E.
    for (uint32_t s = 0; s < view.size(); ++s) {
        if (s == anchor && before) result.insert(result.end(), moved.begin(), moved.end());
        if (!inBlock[s]) result.push_back(view[s]);
        if (s == anchor && !before) result.insert(result.end(), moved.begin(), moved.end());
    }
    view = std::move(result);
}

// Row order after Move Up (direction -1) or Move Down (+1): order[i] is the
// old row that ends up at row i.
std::vector<int> StepOrder(const std::vector<bool>& selected, int direction) {
    const int n = static_cast<int>(selected.size());
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // sel tests the row currently at position i, which may already have been swapped.
    auto sel = [&](int i) { return selected[static_cast<size_t>(order[static_cast<size_t>(i)])]; };
    if (direction < 0) {
        // The forward pass keeps pushing a displaced unselected row down past the rest of its run.
        // For example, n = 4 with rows 1 and 2 selected gives [1,2,0,3]: the run moves up as a
        // whole and row 0 ends below it.
        for (int i = 1; i < n; ++i)
            if (sel(i) && !sel(i - 1)) std::swap(order[size_t(i)], order[size_t(i - 1)]);
    } else {
        // The mirror image: a backward pass, so an unselected row climbs over a whole run.
        for (int i = n - 2; i >= 0; --i)
            if (sel(i) && !sel(i + 1)) std::swap(order[size_t(i)], order[size_t(i + 1)]);
    }
    return order;
}

ListEdit MoveRowsStep(ProgramListModel& list, std::vector<int> rows, int direction) {
    rows = ValidRows(list, std::move(rows));
    if (rows.empty()) return {};
    std::vector<bool> selected(static_cast<size_t>(list.RowCount()), false);
    // ValidRows keeps only rows inside the list, so these indices fit selected.
    for (int r : rows) selected[static_cast<size_t>(r)] = true;
    const std::vector<int> order = StepOrder(selected, direction);
    std::vector<int> select;
    for (size_t i = 0; i < order.size(); ++i)
        if (selected[static_cast<size_t>(order[i])]) select.push_back(static_cast<int>(i));
    std::vector<int> places(order.size());
    // places is every row of the list, so PermuteRows puts the program of row order[i] into row
    // i's slot. Rows with order[i] == i produce no move.
    std::iota(places.begin(), places.end(), 0);
    // A run already at the top (bottom) leaves the order unchanged, and PermuteRows then reports
    // false.
    if (!PermuteRows(list, places, order)) return {};
    // The programs changed places among the rows' own slots: every row still
    // names the same slot, so only the rows whose program changed are
    // rewritten, and a long list is not refilled on every step.
    ListEdit edit;
    edit.modified = true;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != static_cast<int>(i)) edit.refreshed.push_back(static_cast<int>(i));
    // rows was not empty, so at least one selected row exists.
    edit.select = select.front();
    edit.selectRows = std::move(select);
    return edit;
}

}  // namespace

// Sorts, removes duplicates, then drops rows without a live program.
std::vector<int> ValidRows(const ProgramListModel& list, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int r) { return ProgramSlotOfRow(list, r) == kDeletedSlot; });
    return rows;
}

ListEdit MoveRowsUp(ProgramListModel& list, std::vector<int> rows) {
    return MoveRowsStep(list, std::move(rows), -1);
}

ListEdit MoveRowsDown(ProgramListModel& list, std::vector<int> rows) {
    return MoveRowsStep(list, std::move(rows), +1);
}

ListEdit MoveRowsTo(ProgramListModel& list, std::vector<int> rows, int target) {
    rows = ValidRows(list, std::move(rows));
    if (rows.empty()) return {};
    std::vector<int> rest;
    // Both sequences are ascending, so one pass splits the list into the block and rest, the other
    // rows in order.
    for (int r = 0, b = 0; r < list.RowCount(); ++r) {
        if (b < static_cast<int>(rows.size()) && rows[size_t(b)] == r)
            ++b;
        else
            rest.push_back(r);
    }
    // target is clamped to 0..rest.size(), so INT_MAX means the end.
    const int t = std::clamp(target, 0, static_cast<int>(rest.size()));
    // Already there, in one piece.
    if (rows.front() == t && rows.back() == t + static_cast<int>(rows.size()) - 1) return {};
    std::vector<uint32_t> block;
    for (int r : rows) block.push_back(ProgramSlotOfRow(list, r));
    // up when the block's first row does not move down. When up, rest[t] exists: if t were
    // rest.size(), every rest row would lie before the block, which would then fill the list's end
    // and have returned above. For example, six rows, block {1,2} and t = 3 give down with anchor
    // rest[2] = 4, and the rows become 0 3 4 1 2 5.
    const bool up = t <= rows.front();
    const int anchorRow = up ? rest[size_t(t)] : rest[size_t(t - 1)];
    const uint32_t anchor = ProgramSlotOfRow(list, anchorRow);
    // The anchor row may carry no live program, and the move is then refused.
    if (anchor == kDeletedSlot) return {};
    MoveSlotsNextTo(list.Database().View(kProgNode).slots, block, anchor, up);
    std::vector<int> select(rows.size());
    // The block now occupies rows t to t + size - 1.
    std::iota(select.begin(), select.end(), t);
    return RefillAfterEdit(list, std::move(select));
}

ListEdit MoveRowsToTop(ProgramListModel& list, std::vector<int> rows) {
    return MoveRowsTo(list, std::move(rows), 0);
}

ListEdit MoveRowsToBottom(ProgramListModel& list, std::vector<int> rows) {
    return MoveRowsTo(list, std::move(rows), INT_MAX);
}

ListEdit MoveRowsBefore(ProgramListModel& list, std::vector<int> rows, int before) {
    rows = ValidRows(list, std::move(rows));
    int target = 0;
    // target counts the rows before `before` that are not in the block. For example, block {1,2}
    // with before 5 counts rows 0, 3 and 4, giving target 3.
    for (int r = 0; r < std::min(before, list.RowCount()); ++r)
        if (!std::binary_search(rows.begin(), rows.end(), r)) ++target;
    return MoveRowsTo(list, std::move(rows), target);
}

ListEdit AddRowsToGroup(ProgramListModel& list, const std::vector<int>& rows,
                        const NavNode& groupNode) {
    if (groupNode.kind != kNavFavoriteGroup || groupNode.slotOrGroup < 1 ||
        groupNode.slotOrGroup > kMaxGroupNumber)
        return {};
    ChannelDatabase& db = list.Database();
    const int field = db.FieldIndexByName(kProgNode, kFavoriteGroupField, true);
    if (field < 0) return {};
    // Group n is bit n - 1; group 32 is 0x80000000.
    const uint32_t mask = 1u << (groupNode.slotOrGroup - 1);
    std::vector<int> changed;
    const std::vector<int> valid = ValidRows(list, rows);
    for (int r : valid) {
        const int slot = static_cast<int>(ProgramSlotOfRow(list, r));
        // The whole 32-bit word, as Remove Item writes it, so group 32 (the top bit) works.
        const std::optional<uint32_t> groups = db.GetNodeNumber(kProgNode, slot, field, true);
        // Programs whose word cannot be read, or that are already in the group, are passed over.
        if (!groups || (*groups & mask)) continue;
        // The word is written back as decimal text, and a nonzero result counts as a change.
        if (db.SetNodeData(kProgNode, slot, field, std::to_string(*groups | mask), true) != 0)
            changed.push_back(r);
    }
    if (changed.empty()) return {};
    NavNode* node = list.CurrentNode();
    // A favourite node's list depends on group membership, so it is rebuilt. Under any other node
    // only the changed rows' cells are redrawn.
    const bool listsGroups =
        node && (node->kind == kNavFavoriteGroup || node->kind == kNavFavoriteRoot);
    if (listsGroups) return RefillAfterEdit(list, valid);
    ListEdit edit;
    edit.modified = true;
    edit.refreshed = std::move(changed);  // their "Favorite Group" cells
    edit.selectRows = valid;
    edit.select = valid.empty() ? -1 : valid.front();
    return edit;
}

}  // namespace cf
