#pragma once

#include <string>

#include "ListSummary.h"

namespace cf {

class ChannelDatabase;

inline constexpr const char* kMsgNoRoomToLoad = "not additionial size to load data.";

struct MergeResult {
    bool ok = false;
    ListSummary programs;  // here: the database added to; there: the other list
    size_t satellitesAdded = 0, tpsAdded = 0, programsAdded = 0;
    // Programs of the other list whose TP or satellite that list lacks: not added.
    size_t orphansSkipped = 0;
};

// "12 matched, 3 not in the other list, 4 in the other list but missing here;
// added 1 satellite, 2 TPs, 4 programs"
std::string MergeSummaryText(const MergeResult& result);

// Adds to db the satellites, TPs and programs of other that db lacks: programs
// by ProgramMatcher, satellites by sat_orbit when both are non-zero, else by
// their decoded, case-folded names (a list without orbits holds 0), TPs of a
// satellite by pol and frq within 2 MHz. Added nodes are copies with fresh
// ids; a new program follows the last program of its TP and keeps its
// favourite groups whose names db has (GroupMemberships), leaving the others.
// db's group names and everything else of db stay as they are. Both
// databases share one template. When the additions do not fit (node buffer,
// index capacity, free ids) nothing is added and "not additionial size to load
// data." is shown through db's prompter.
MergeResult MergeLists(ChannelDatabase& db, const ChannelDatabase& other);

}  // namespace cf
