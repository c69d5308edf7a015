#pragma once

#include "ListSummary.h"

namespace cf {

class ChannelDatabase;

// What happens to the programs the reference does not have.
enum class UnmatchedPrograms { End, Delete };

struct ReferenceOptions {
    UnmatchedPrograms unmatched = UnmatchedPrograms::End;
    // Also take the reference's group names (when it has any) and the
    // favourite-group memberships of matched programs; the other programs
    // keep their memberships in the groups whose names the reference also
    // has and leave the others (GroupMemberships).
    bool favorites = false;
};

// Counts what ApplyReferenceOrder would do, changing nothing.
ListSummary CompareWithReference(const ChannelDatabase& db, const ChannelDatabase& reference);

// Puts the programs of db that match a program of reference (ProgramMatcher)
// into the reference's order; the others follow in their own order or are
// deleted. Satellites and TPs are not touched.
ListSummary ApplyReferenceOrder(ChannelDatabase& db, const ChannelDatabase& reference,
                                const ReferenceOptions& options);

// The keys the whole program order can be sorted by.
enum class SortKey { Name, ServiceId, Frequency };

// Sorts all live programs by key (the folded name, "Service ID", the TP's frq),
// keeping the order of equal keys; descending reverses the keys' order only.
void SortPrograms(ChannelDatabase& db, SortKey key, bool descending);

}  // namespace cf
