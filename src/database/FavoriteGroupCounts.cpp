/*
 * Counts the live programs in each of the first groups favourite groups by testing every bit of
 * each program's "Favorite Group" number.
 */
#include "FavoriteGroupCounts.h"

#include <algorithm>

#include "ChannelDatabase.h"
#include "NodeSchema.h"

namespace cf {

std::vector<int> FavoriteGroupCounts(const ChannelDatabase& db, int groups) {
    // Example: with groups = 40 the count is 32; a program with bits 0x5 adds one to entries 0 and
    // 2, which are groups 1 and 3.
    const int count = std::clamp(groups, 0, 32);
    std::vector<int> counts(static_cast<size_t>(count), 0);
    const int field = db.FieldIndexByName(kProgNode, "Favorite Group", true);
    if (field < 0 || count == 0) return counts;
    const NodeView& view = db.View(kProgNode);
    for (int slot = 0; slot < view.count(); ++slot) {
        if (!view.IsLive(slot)) continue;
        // A program whose field does not read as a number counts in no group.
        const uint32_t bits = db.GetNodeNumber(kProgNode, slot, field, true).value_or(0);
        for (int g = 0; g < count; ++g)
            if (bits >> g & 1u) ++counts[static_cast<size_t>(g)];
    }
    return counts;
}

}  // namespace cf
