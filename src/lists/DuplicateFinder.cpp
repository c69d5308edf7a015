/*
 * Groups the programs of a channel database into sets that look like one service, and describes or
 * deletes those sets. FindDuplicates builds a ProgramCatalog and runs up to four joining passes
 * over its programs into one UnionFind, so two programs joined by any rule end up in one group.
 * Each pass hashes a DupKey per program into a ChainIndex and joins the program to an earlier one
 * with an equal key. Roots are always the smallest index, which lets the final sweep emit the
 * groups and their slots in program order. DescribeDuplicates and RemoveDuplicates take those
 * groups back by slot, and DeletePrograms rewrites the program view through SetProgramOrder.
 */
#include "DuplicateFinder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ChainIndex.h"
#include "ChannelDatabase.h"
#include "ListSummary.h"
#include "ProgramCatalog.h"
#include "ProgramMatcher.h"

namespace cf {

namespace {

class UnionFind {
public:
    explicit UnionFind(size_t n) : m_parent(n) {
        std::iota(m_parent.begin(), m_parent.end(), size_t(0));
    }
    // Path halving: each step points x at its grandparent, which shortens chains for later calls
    // without recursion.
    size_t Find(size_t x) {
        while (m_parent[x] != x) x = m_parent[x] = m_parent[m_parent[x]];
        return x;
    }
    // The smaller index stays the root, so a group's root is its first program.
    void Join(size_t a, size_t b) {
        a = Find(a), b = Find(b);
        if (a != b) m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<size_t> m_parent;
};

// A key of the duplicate rules: two words and, for the name rule, the name.
struct DupKey {
    uint64_t a = 0, b = 0;
    // Names compare by content when both are set, so two programs with equal folded names match
    // even though each points at its own string; a null name equals only another null name.
    const std::string* name = nullptr;
    bool operator==(const DupKey& o) const {
        return a == o.a && b == o.b && (name == o.name || (name && o.name && *name == *o.name));
    }
    uint64_t Hash() const {
        const uint64_t h = MixHash(a, b);
        return name ? MixHash(h, std::hash<std::string_view>()(*name)) : h;
    }
};

// Joins every program with the first one that had the same key.
template <typename KeyOf>
void JoinByKey(const std::vector<ProgramEntry>& programs, UnionFind& groups, KeyOf keyOf) {
    // Only the first program of each key is stored; later programs with that key are joined to it
    // instead, so each group joins through its earliest member.
    ChainIndex index(programs.size());
    for (size_t i = 0; i < programs.size(); ++i) {
        DupKey key;
        // Programs the rule cannot key (keyOf returns false) take no part in this pass.
        if (!keyOf(programs[i], key)) continue;
        // Equal hashes are not enough: the candidate's key is rebuilt and compared in full.
        auto same = [&](int other) {
            DupKey otherKey;
            return keyOf(programs[size_t(other)], otherKey) && otherKey == key;
        };
        // The code treats a non-negative result as an earlier stored program with an equal key,
        // and a negative one as none.
        const int first = index.First(key.Hash(), same, [](int) { return false; });
        if (first >= 0)
            groups.Join(size_t(first), i);
        else
            index.Add(key.Hash(), int(i), same);
    }
}

// Packs two 32-bit values into one word, high first: Pair(1, 5) is 0x0000000100000005.
uint64_t Pair(uint32_t high, uint32_t low) { return (uint64_t(high) << 32) | low; }

// Same satellite, pol and service with frequencies within the tolerance: each
// program joins the first one at each frequency within reach; the groups join
// transitively.
void JoinByFrequency(const std::vector<ProgramEntry>& programs, const CatalogFields& fields,
                     UnionFind& groups) {
    // The rule needs both a "Service ID" field and a frequency field; if either is missing, this
    // pass joins nothing.
    if (!fields.serviceId || !fields.frq) return;
    auto keyAt = [&](const ProgramEntry& p, uint32_t frq, DupKey& key) {
        if (p.serviceId == 0 || p.tpSlot < 0) return false;
        // Without a pol field every pol counts as 0, so the rule then ignores polarisation.
        key = {Pair(p.satId, fields.pol ? p.pol : 0), Pair(p.serviceId, frq)};
        return true;
    };
    ChainIndex index(programs.size());
    for (size_t i = 0; i < programs.size(); ++i) {
        const ProgramEntry& p = programs[i];
        DupKey key;
        if (!keyAt(p, p.frq, key)) continue;
        // Probes every frequency within kFrequencyTolerance on either side, its own included. With
        // tolerance T and frq F that is the 2T+1 values F-T..F+T, each an exact lookup.
        for (int64_t f = int64_t(p.frq) - kFrequencyTolerance;
             f <= int64_t(p.frq) + kFrequencyTolerance; ++f) {
            // Keeps the probe inside the uint32 range, so a frq near 0 or near the maximum probes
            // only the values that can exist.
            if (f < 0 || f > int64_t(UINT32_MAX)) continue;
            DupKey near;
            // Cannot fail: the same program passed keyAt at its own frequency, and only the
            // frequency differs here.
            keyAt(p, uint32_t(f), near);
            const int first = index.First(
                near.Hash(),
                [&](int other) {
                    DupKey k;
                    return keyAt(programs[size_t(other)], programs[size_t(other)].frq, k) &&
                           k == near;
                },
                [](int) { return false; });
            // A program may join several earlier ones, one per frequency in reach, and that merges
            // their groups as well.
            if (first >= 0) groups.Join(size_t(first), i);
        }
        // The program is stored only after its probes, so it never finds itself; later programs
        // probe against it.
        index.Add(key.Hash(), int(i), [&](int other) {
            DupKey k;
            return keyAt(programs[size_t(other)], programs[size_t(other)].frq, k) && k == key;
        });
    }
}

}  // namespace

// Pass order does not change the groups: joins are transitive and the smallest index always stays
// the root.
std::vector<std::vector<int>> FindDuplicates(const ChannelDatabase& db) {
    const ProgramCatalog catalog(db);
    const std::vector<ProgramEntry>& programs = catalog.Programs();
    const CatalogFields& fields = catalog.Fields();
    UnionFind groups(programs.size());
    // First rule: same satellite, network_id, t_s_id and "Service ID". A program is skipped when
    // its TP slot is unknown (tpSlot < 0) or when a declared network or stream id is 0; an id
    // field the template lacks is not checked.
    if (fields.serviceId && (fields.networkId || fields.tsId))
        JoinByKey(programs, groups, [&](const ProgramEntry& p, DupKey& key) {
            if (p.serviceId == 0 || p.tpSlot < 0) return false;
            if ((fields.networkId && p.networkId == 0) || (fields.tsId && p.tsId == 0))
                return false;
            key = {Pair(p.satId, p.networkId), Pair(p.tsId, p.serviceId)};
            return true;
        });
    JoinByFrequency(programs, fields, groups);
    if (fields.serviceId)
        JoinByKey(programs, groups, [&](const ProgramEntry& p, DupKey& key) {
            if (p.serviceId == 0) return false;
            key = {Pair(p.satId, p.tpId), p.serviceId};
            return true;
        });
    // Names only speak for programs without a "Service ID": feeds of one name
    // with IDs of their own are services of their own.
    if (fields.name)
        JoinByKey(programs, groups, [&](const ProgramEntry& p, DupKey& key) {
            if (p.foldedName.empty() || p.serviceId != 0) return false;
            // The key points at the catalog's folded name, and the catalog lives until the
            // function returns. "Service Type" counts only when it is declared; otherwise every
            // program uses 0.
            key = {Pair(p.satId, p.tpId), fields.serviceType ? p.serviceType : 0, &p.foldedName};
            return true;
        });
    std::unordered_map<size_t, size_t> groupOfRoot;
    std::vector<std::vector<int>> members;
    for (size_t i = 0; i < programs.size(); ++i) {
        // Roots are each group's smallest index and i rises, so groups are numbered by their first
        // program and members are pushed in program order.
        auto [it, added] = groupOfRoot.try_emplace(groups.Find(i), members.size());
        if (added) members.emplace_back();
        members[it->second].push_back(programs[i].slot);
    }
    std::vector<std::vector<int>> result;
    // Singletons are not duplicates and are dropped; the moved-from vectors of members are not
    // read again.
    for (std::vector<int>& group : members)
        if (group.size() > 1) result.push_back(std::move(group));
    return result;
}

std::vector<std::vector<DuplicateEntry>> DescribeDuplicates(
    const ChannelDatabase& db, const std::vector<std::vector<int>>& groups) {
    const ProgramCatalog catalog(db);
    const std::vector<ProgramEntry>& programs = catalog.Programs();
    std::unordered_map<int, size_t> indexOfSlot;
    // Maps slot to catalog index; an entry's number is that index plus 1.
    for (size_t i = 0; i < programs.size(); ++i) indexOfSlot.emplace(programs[i].slot, i);
    const FieldRef name = FindDeclaredField(db, kProgNode, "Service Name");
    std::vector<std::vector<DuplicateEntry>> described;
    for (const std::vector<int>& group : groups) {
        described.emplace_back();
        for (int slot : group) {
            auto it = indexOfSlot.find(slot);
            // Slots the catalog does not list are left out, but every input group still yields an
            // entry list, which may be empty.
            if (it == indexOfSlot.end()) continue;
            const ProgramEntry& p = programs[it->second];
            described.back().push_back({slot, it->second + 1, p.satId, p.tpId, p.progId,
                                        p.serviceId, p.frq, p.pol,
                                        ReadName(db, kProgNode, slot, name)});
        }
    }
    return described;
}

void DeletePrograms(ChannelDatabase& db, const std::vector<int>& slots) {
    const NodeView& view = db.View(kProgNode);
    // Slots here are positions in the program view. Only live ones are marked, so deleted or
    // repeated entries change nothing.
    std::vector<bool> gone(size_t(view.count()), false);
    for (int slot : slots)
        if (view.IsLive(slot)) gone[size_t(slot)] = true;
    std::vector<int> kept;
    // Kept programs stay in their current view order.
    for (int slot = 0; slot < view.count(); ++slot)
        if (view.IsLive(slot) && !gone[size_t(slot)]) kept.push_back(slot);
    SetProgramOrder(db, kept);
}

size_t RemoveDuplicates(ChannelDatabase& db, const std::vector<std::vector<int>>& groups) {
    std::vector<int> doomed;
    for (const std::vector<int>& group : groups)
        doomed.insert(doomed.end(), group.begin() + (group.empty() ? 0 : 1), group.end());
    DeletePrograms(db, doomed);
    return doomed.size();
}

}  // namespace cf
