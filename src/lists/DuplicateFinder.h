#pragma once

#include <cstddef>
#include <vector>

namespace cf {

class ChannelDatabase;

// Groups of programs of one database that are the same service: on one
// satellite (same sat_id), the same TP ids (network_id, t_s_id) and "Service
// ID", all non-zero; or the same pol, frq within 2 MHz and "Service ID"
// (non-zero); or on one TP (same sat_id and tp_id) the same name (trimmed,
// case folded, not empty) and "Service Type". Pairs join transitively. Each
// group lists program slots in program order; groups are ordered by their
// first program. A program on another satellite is never a duplicate.
std::vector<std::vector<int>> FindDuplicates(const ChannelDatabase& db);

// Deletes every program of the groups but the first; returns how many.
size_t RemoveDuplicates(ChannelDatabase& db, const std::vector<std::vector<int>>& groups);

// Deletes the given live program slots and drops them from the program order.
void DeletePrograms(ChannelDatabase& db, const std::vector<int>& slots);

}  // namespace cf
