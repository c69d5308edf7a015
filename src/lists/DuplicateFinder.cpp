#include "DuplicateFinder.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>

#include "ChannelDatabase.h"
#include "ListSummary.h"
#include "ProgramCatalog.h"
#include "ProgramMatcher.h"

namespace cf {

namespace {

class UnionFind {
public:
    explicit UnionFind(size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), size_t(0)); }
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

// Joins every program with the first one that had the same key.
template <typename KeyOf>
void JoinByKey(const std::vector<ProgramEntry>& programs, UnionFind& groups, KeyOf keyOf) {
    std::unordered_map<std::string, size_t> first;
    std::string key;
    for (size_t i = 0; i < programs.size(); ++i) {
        if (!keyOf(programs[i], key)) continue;
        auto [it, added] = first.try_emplace(key, i);
        if (!added) groups.Join(it->second, i);
    }
}

std::string Numbers(std::initializer_list<uint32_t> values) {
    std::string key;
    for (uint32_t v : values) key.append(reinterpret_cast<const char*>(&v), sizeof v);
    return key;
}

// Same satellite, pol and service, frequencies within the tolerance: sorted by
// frequency within each (satellite, pol, service), neighbours close enough join.
void JoinByFrequency(const std::vector<ProgramEntry>& programs, const CatalogFields& fields,
                     UnionFind& groups) {
    if (!fields.serviceId || !fields.frq) return;
    std::unordered_map<std::string, std::vector<size_t>> buckets;
    for (size_t i = 0; i < programs.size(); ++i) {
        const ProgramEntry& p = programs[i];
        if (p.serviceId == 0 || p.tpSlot < 0) continue;
        buckets[Numbers({p.satId, fields.pol ? p.pol : 0, p.serviceId})].push_back(i);
    }
    for (auto& [key, members] : buckets) {
        std::stable_sort(members.begin(), members.end(),
                         [&](size_t a, size_t b) { return programs[a].frq < programs[b].frq; });
        for (size_t k = 1; k < members.size(); ++k)
            if (programs[members[k]].frq - programs[members[k - 1]].frq <= kFrequencyTolerance)
                groups.Join(members[k - 1], members[k]);
    }
}

}  // namespace

std::vector<std::vector<int>> FindDuplicates(const ChannelDatabase& db) {
    const ProgramCatalog catalog(db);
    const std::vector<ProgramEntry>& programs = catalog.Programs();
    const CatalogFields& fields = catalog.Fields();
    UnionFind groups(programs.size());
    if (fields.serviceId && (fields.networkId || fields.tsId))
        JoinByKey(programs, groups, [&](const ProgramEntry& p, std::string& key) {
            if (p.serviceId == 0 || p.tpSlot < 0) return false;
            if ((fields.networkId && p.networkId == 0) || (fields.tsId && p.tsId == 0)) return false;
            key = Numbers({p.satId, p.networkId, p.tsId, p.serviceId});
            return true;
        });
    JoinByFrequency(programs, fields, groups);
    if (fields.name)
        JoinByKey(programs, groups, [&](const ProgramEntry& p, std::string& key) {
            if (p.foldedName.empty()) return false;
            key = Numbers({p.satId, p.tpId, fields.serviceType ? p.serviceType : 0}) + p.foldedName;
            return true;
        });
    std::unordered_map<size_t, size_t> groupOfRoot;
    std::vector<std::vector<int>> members;
    for (size_t i = 0; i < programs.size(); ++i) {
        auto [it, added] = groupOfRoot.try_emplace(groups.Find(i), members.size());
        if (added) members.emplace_back();
        members[it->second].push_back(programs[i].slot);
    }
    std::vector<std::vector<int>> result;
    for (std::vector<int>& group : members)
        if (group.size() > 1) result.push_back(std::move(group));
    return result;
}

std::vector<std::vector<DuplicateEntry>> DescribeDuplicates(const ChannelDatabase& db,
                                                            const std::vector<std::vector<int>>& groups) {
    const ProgramCatalog catalog(db);
    const std::vector<ProgramEntry>& programs = catalog.Programs();
    std::unordered_map<int, size_t> indexOfSlot;
    for (size_t i = 0; i < programs.size(); ++i) indexOfSlot.emplace(programs[i].slot, i);
    const FieldRef name = FindDeclaredField(db, kProgNode, "Service Name");
    std::vector<std::vector<DuplicateEntry>> described;
    for (const std::vector<int>& group : groups) {
        described.emplace_back();
        for (int slot : group) {
            auto it = indexOfSlot.find(slot);
            if (it == indexOfSlot.end()) continue;
            const ProgramEntry& p = programs[it->second];
            described.back().push_back({slot, it->second + 1, p.satId, p.tpId, p.progId, p.serviceId,
                                        p.frq, p.pol, ReadName(db, kProgNode, slot, name)});
        }
    }
    return described;
}

void DeletePrograms(ChannelDatabase& db, const std::vector<int>& slots) {
    const NodeView& view = db.View(kProgNode);
    std::vector<bool> gone(size_t(view.count()), false);
    for (int slot : slots)
        if (view.IsLive(slot)) gone[size_t(slot)] = true;
    std::vector<int> kept;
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
