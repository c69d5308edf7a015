#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cf {

class ChannelDatabase;

// Groups of programs of one database that are the same service: on one TP
// (same sat_id and tp_id) the same non-zero "Service ID"; on one satellite
// (same sat_id) the same TP ids (network_id, t_s_id) and "Service ID", all
// non-zero, or the same pol, frq within 2 MHz and non-zero "Service ID" (one
// transponder entered twice); and, among programs whose "Service ID" is 0, on
// one TP the same name (trimmed, case folded, not empty) and "Service Type".
// Programs with different non-zero "Service ID"s are never one service, and a
// program with an ID never joins one without by name. Pairs join
// transitively. Each group lists program slots in program order; groups are
// ordered by their first program. A program on another satellite is never a
// duplicate.
std::vector<std::vector<int>> FindDuplicates(const ChannelDatabase& db);

// What a front end shows of one program of a group.
struct DuplicateEntry {
    int slot = -1;
    size_t number = 0;  // place in the program order, from 1
    uint32_t satId = 0, tpId = 0, progId = 0, serviceId = 0, frq = 0, pol = 0;
    std::string name;
};
std::vector<std::vector<DuplicateEntry>> DescribeDuplicates(
    const ChannelDatabase& db, const std::vector<std::vector<int>>& groups);

// Deletes every program of the groups but the first; returns how many.
size_t RemoveDuplicates(ChannelDatabase& db, const std::vector<std::vector<int>>& groups);

// Deletes the given live program slots and drops them from the program order.
void DeletePrograms(ChannelDatabase& db, const std::vector<int>& slots);

}  // namespace cf
