/*
 * Formats a pairing summary and rewrites node views, which hold slot values with deleted entries
 * marked kDeletedSlot.
 */
#include "ListSummary.h"

#include <algorithm>

#include "ChannelDatabase.h"

namespace cf {

std::string ReferenceSummaryText(const ListSummary& summary) {
    return std::to_string(summary.matched) + " matched, " + std::to_string(summary.onlyHere) +
           " not in the reference, " + std::to_string(summary.onlyThere) +
           " in the reference but missing here";
}

// slots are positions in the current view, not stored values: view {7, 3, 9} with slots {2, 0}
// becomes {9, 7}.
void SetProgramOrder(ChannelDatabase& db, const std::vector<int>& slots) {
    NodeView& view = db.View(kProgNode);
    std::vector<uint32_t> ordered;
    ordered.reserve(slots.size());
    for (int slot : slots) ordered.push_back(view.slots[static_cast<size_t>(slot)]);
    view.slots = std::move(ordered);
}

void CompactViews(ChannelDatabase& db) {
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<uint32_t>& slots = db.View(kind).slots;
        // Erase-remove drops every kDeletedSlot entry in one pass and keeps the rest in order.
        slots.erase(std::remove(slots.begin(), slots.end(), kDeletedSlot), slots.end());
    }
}

}  // namespace cf
