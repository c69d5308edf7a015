#pragma once

#include <vector>

namespace cf {

class ChannelDatabase;

// How many live programs belong to each favourite group: entry g - 1 for
// group g (1 to groups), read from the programs' "Favorite Group" bits. All
// zero when the template has no such field.
std::vector<int> FavoriteGroupCounts(const ChannelDatabase& db, int groups);

}  // namespace cf
