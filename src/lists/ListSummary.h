#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cf {

class ChannelDatabase;

// How the programs of a database and of another list paired up.
struct ListSummary {
    size_t matched = 0;    // programs of this database with a partner in the other list
    size_t onlyHere = 0;   // programs of this database without one
    size_t onlyThere = 0;  // programs of the other list without one
};

// "12 matched, 3 not in the reference, 4 in the reference but missing here"
std::string ReferenceSummaryText(const ListSummary& summary);

// Rewrites the program view so that its live programs are the given slots in
// this order. Live programs not listed are dropped from the view (deleted);
// deleted slots are not kept. slots must be live and distinct.
void SetProgramOrder(ChannelDatabase& db, const std::vector<int>& slots);

// Drops the deleted slots of all three views; the live nodes keep their order.
void CompactViews(ChannelDatabase& db);

}  // namespace cf
