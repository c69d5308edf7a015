/*
 * Shared steps of the row edits: finding the live program-view slot behind a list row, rearranging
 * programs among the slots of rows, and refilling the list afterwards. PermuteRows and the move
 * and sort code rely on ProgramSlotOfRow returning kDeletedSlot for any row they must not write
 * through.
 */
#include "RowEdits.h"

#include <algorithm>

#include "ChannelDatabase.h"

namespace cf {

uint32_t ProgramSlotOfRow(const ProgramListModel& list, int row) {
    if (row < 0 || row >= list.RowCount()) return kDeletedSlot;
    const RowRef& ref = list.Row(row);
    // A list entry whose index lies beyond its node's slot list names no program.
    if (!ref.node || ref.index >= ref.node->slots.size()) return kDeletedSlot;
    const uint32_t slot = ref.node->slots[ref.index];
    return list.Database().View(kProgNode).IsLive(static_cast<int>(slot)) ? slot : kDeletedSlot;
}

bool PermuteRows(ProgramListModel& list, const std::vector<int>& places,
                 const std::vector<int>& order) {
    if (places.size() != order.size()) return false;
    // Sorted copies that are equal and free of duplicates prove that order is a rearrangement of
    // places.
    std::vector<int> sortedPlaces = places, sortedOrder = order;
    std::sort(sortedPlaces.begin(), sortedPlaces.end());
    std::sort(sortedOrder.begin(), sortedOrder.end());
    if (sortedPlaces != sortedOrder ||
        std::adjacent_find(sortedPlaces.begin(), sortedPlaces.end()) != sortedPlaces.end())
        return false;
    std::vector<uint32_t>& view = list.Database().View(kProgNode).slots;
    // The moves are collected first and written afterwards. With places {2,5} and order {5,2},
    // both view[s5] and view[s2] are read before either slot is overwritten; writing inside the
    // loop would copy one program twice.
    std::vector<std::pair<uint32_t, uint32_t>> moves;  // (target slot, offset)
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t source = ProgramSlotOfRow(list, order[i]);
        const uint32_t target = ProgramSlotOfRow(list, places[i]);
        if (source == kDeletedSlot || target == kDeletedSlot) return false;
        if (source != target) moves.emplace_back(target, view[source]);
    }
    if (moves.empty()) return false;
    for (const auto& [target, offset] : moves) view[target] = offset;
    return true;
}

ListEdit RefillAfterEdit(ProgramListModel& list, std::vector<int> rows) {
    NavNode* node = list.CurrentNode();
    if (node) list.Navigator().RebuildNodeList(*node);
    list.FillProgramList(node);
    ListEdit edit;
    edit.modified = true;
    edit.refilled = true;
    // Rows past the end of the refilled list are dropped, so fewer rows may come back selected.
    std::erase_if(rows, [&](int r) { return r < 0 || r >= list.RowCount(); });
    edit.select = rows.empty() ? -1 : rows.front();
    edit.selectRows = std::move(rows);
    return edit;
}

}  // namespace cf
