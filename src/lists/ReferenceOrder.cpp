/*
 * Counts, reorders or sorts the programs of a database, using ProgramCatalog and ProgramMatcher
 * with the reference's programs as the candidates. Writes go through SetProgramOrder and
 * SetCarriedMemberships. Each entry point builds fresh catalogs, so it sees the database as it is
 * at the time of the call.
 */
#include "ReferenceOrder.h"

#include <algorithm>
#include <numeric>

#include "ChannelDatabase.h"
#include "GroupMemberships.h"
#include "ProgramCatalog.h"
#include "ProgramMatcher.h"

namespace cf {

namespace {

ListSummary Summarize(const std::vector<int>& match, size_t referenceCount) {
    ListSummary s;
    s.matched = size_t(std::count_if(match.begin(), match.end(), [](int c) { return c >= 0; }));
    s.onlyHere = match.size() - s.matched;
    // Each candidate is taken at most once, so matched cannot exceed referenceCount.
    s.onlyThere = referenceCount - s.matched;
    return s;
}

// The reference's group names replace ours (when it has a set); matched
// programs take the reference's memberships, the others keep theirs in the
// groups whose names the reference also has.
void CopyFavorites(ChannelDatabase& db, const ProgramCatalog& here, const ProgramCatalog& there,
                   const std::vector<int>& match) {
    const ChannelDatabase& reference = there.Database();
    const FieldRef to = FindDeclaredField(db, kProgNode, "Favorite Group");
    const FieldRef from = FindDeclaredField(reference, kProgNode, "Favorite Group");
    const std::optional<FavoriteGroupSet> groups =
        reference.FavoriteGroups() ? reference.FavoriteGroups() : db.FavoriteGroups();
    const uint32_t bits = FavoriteFieldBits(db);
    const GroupMemberships fromReference(reference.FavoriteGroups(), groups, bits);
    const GroupMemberships fromOurs(db.FavoriteGroups(), groups, bits);
    if (to) {
        for (size_t i = 0; i < match.size(); ++i) {
            const int slot = here.Programs()[i].slot;
            const std::optional<uint32_t> given =
                match[i] >= 0 && from ? ReadNumber(reference, kProgNode,
                                                   there.Programs()[size_t(match[i])].slot, from)
                                      : std::nullopt;
            // A matched program whose reference node has a readable Favorite Group takes those
            // bits through fromReference. Otherwise its own bits are remapped through fromOurs. If
            // our template lacks the field, no memberships are written.
            if (given)
                SetCarriedMemberships(db, slot, *given, fromReference);
            else if (const std::optional<uint32_t> own = ReadNumber(db, kProgNode, slot, to))
                SetCarriedMemberships(db, slot, *own, fromOurs);
        }
    }
    // The group set is replaced only after every membership has been carried over.
    db.FavoriteGroups() = groups;
}

}  // namespace

ListSummary CompareWithReference(const ChannelDatabase& db, const ChannelDatabase& reference) {
    const ProgramCatalog here(db), there(reference);
    // Passing our fields means any field that either template lacks is left out of the rules.
    ProgramMatcher matcher(there, here.Fields());
    return Summarize(matcher.MatchAll(here), there.Programs().size());
}

ListSummary ApplyReferenceOrder(ChannelDatabase& db, const ChannelDatabase& reference,
                                const ReferenceOptions& options) {
    const ProgramCatalog here(db), there(reference);
    ProgramMatcher matcher(there, here.Fields());
    const std::vector<int> match = matcher.MatchAll(here);
    // Reference index -> our program: one pass in the reference's order.
    std::vector<int> byReference(there.Programs().size(), -1);
    std::vector<int> order;
    order.reserve(match.size());
    for (size_t i = 0; i < match.size(); ++i)
        if (match[i] >= 0) byReference[size_t(match[i])] = here.Programs()[i].slot;
    // Example: with match {2, -1, 0} over our slots s0, s1 and s2, byReference holds s2 at index 0
    // and s0 at index 2, so order becomes {s2, s0}. With End, s1 follows.
    for (int slot : byReference)
        if (slot >= 0) order.push_back(slot);
    // With Delete, the unmatched slots are simply left out of order.
    if (options.unmatched == UnmatchedPrograms::End)
        for (size_t i = 0; i < match.size(); ++i)
            if (match[i] < 0) order.push_back(here.Programs()[i].slot);
    if (options.favorites) CopyFavorites(db, here, there, match);
    SetProgramOrder(db, order);
    return Summarize(match, there.Programs().size());
}

void SortPrograms(ChannelDatabase& db, SortKey key, bool descending) {
    const ProgramCatalog catalog(db);
    const std::vector<ProgramEntry>& programs = catalog.Programs();
    std::vector<size_t> index(programs.size());
    std::iota(index.begin(), index.end(), size_t(0));
    auto less = [&](size_t a, size_t b) {
        // Swapping the operands, rather than negating the result, keeps equal keys equivalent, so
        // stable_sort still leaves them in view order.
        const ProgramEntry& x = programs[descending ? b : a];
        const ProgramEntry& y = programs[descending ? a : b];
        switch (key) {
            case SortKey::Name:
                // Names compare by their folded UTF-8 bytes.
                return x.foldedName < y.foldedName;
            case SortKey::ServiceId:
                return x.serviceId < y.serviceId;
            case SortKey::Frequency:
                return x.frq < y.frq;
        }
        return false;
    };
    std::stable_sort(index.begin(), index.end(), less);
    std::vector<int> order;
    order.reserve(index.size());
    for (size_t i : index) order.push_back(programs[i].slot);
    SetProgramOrder(db, order);
}

}  // namespace cf
