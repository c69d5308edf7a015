/*
 * Merges another channel database into this one: programs of the other list that ProgramMatcher
 * leaves unmatched are copied in, together with the satellites and TPs they need. Merger runs in
 * fixed stages, each reading what the one before filled in. It reserves the ids db already uses,
 * plans satellites, TPs and then programs, and checks that the plan fits. It then creates every
 * node as a byte copy with fresh ids and finally places the new programs in the order. A failure
 * while planning or checking changes nothing; a failure during creation restores the three views.
 */
#include "ListMerge.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "ChannelDatabase.h"
#include "GroupMemberships.h"
#include "ProgramCatalog.h"
#include "ProgramMatcher.h"
#include "Prompter.h"

namespace cf {

namespace {

// Highest sat_id the pool hands out; tp_id and prog_id stop at kMaxChildId.
constexpr uint32_t kMaxSatId = 254;
constexpr uint32_t kMaxChildId = 1023;

// Lowest free ids per parent, handed out in rising order.
class IdPool {
public:
    explicit IdPool(uint32_t maxId) : m_max(maxId) {}
    // Ids outside 1..max are ignored, so a 0 or out-of-range id in db never blocks a fresh one.
    void MarkUsed(uint64_t parent, uint32_t id) {
        if (id >= 1 && id <= m_max) m_used[parent].set(id);
    }
    // 0 when every id of parent is taken.
    uint32_t Next(uint64_t parent) {
        std::bitset<kMaxChildId + 1>& used = m_used[parent];
        // id is a reference to the stored cursor, so advancing it here persists across calls. It
        // starts at 0, which is skipped.
        for (uint32_t& id = m_cursor[parent]; id <= m_max; ++id) {
            if (id == 0 || used.test(id)) continue;
            used.set(id);
            return id;
        }
        return 0;
    }

private:
    uint32_t m_max;
    std::unordered_map<uint64_t, std::bitset<kMaxChildId + 1>> m_used;
    std::unordered_map<uint64_t, uint32_t> m_cursor;
};

// A node to copy from the other database, together with the ids it gets in db.
struct PlannedNode {
    int sourceSlot = -1;  // in the other database
    uint32_t satId = 0, tpId = 0, progId = 0;
    int slot = -1;  // in db, once created
};

class Merger {
public:
    Merger(ChannelDatabase& db, const ChannelDatabase& other)
        : m_db(db),
          m_other(other),
          m_here(db),
          m_there(other),
          m_satIds(kMaxSatId),
          m_tpIds(kMaxChildId),
          m_progIds(kMaxChildId),
          m_memberships(other.FavoriteGroups(), db.FavoriteGroups(), FavoriteFieldBits(db)) {}

    MergeResult Run();

private:
    uint32_t SatelliteOrbit(const ChannelDatabase& db, int slot) const;
    std::string SatelliteName(const ChannelDatabase& db, int slot) const;
    void ReserveUsedIds();
    bool PlanSatellites();
    bool PlanTps();
    bool PlanPrograms(const std::vector<int>& match);
    bool Fits() const;
    bool CreateAll();
    bool Create(int kind, PlannedNode& node);
    void PlaceNewPrograms();

    ChannelDatabase& m_db;
    const ChannelDatabase& m_other;
    ProgramCatalog m_here, m_there;
    IdPool m_satIds, m_tpIds, m_progIds;
    // An added program's groups, from the other list's to ours by name.
    GroupMemberships m_memberships;
    MergeResult m_result;
    // Other's satellite slot / TP slot -> the sat_id / tp_id it has in db.
    std::unordered_map<int, uint32_t> m_satIdOf;
    std::unordered_map<int, uint64_t> m_tpKeyOf;
    std::vector<PlannedNode> m_newSats, m_newTps, m_newProgs;
};

uint32_t Merger::SatelliteOrbit(const ChannelDatabase& db, int slot) const {
    // A missing or unreadable orbit reads as 0, meaning unknown.
    return ReadNumber(db, kSatNode, slot, FindDeclaredField(db, kSatNode, "sat_orbit")).value_or(0);
}

std::string Merger::SatelliteName(const ChannelDatabase& db, int slot) const {
    return FoldName(ReadName(db, kSatNode, slot, FindDeclaredField(db, kSatNode, "satname")));
}

// Runs before planning so the pools never hand out an id db already has. Satellites share parent
// 0, TPs are keyed by their sat_id, and programs by TpKey(sat_id, tp_id).
void Merger::ReserveUsedIds() {
    const FieldRef satId = FindDeclaredField(m_db, kSatNode, "sat_id");
    for (int slot : m_here.SatelliteSlots())
        m_satIds.MarkUsed(0, ReadNumber(m_db, kSatNode, slot, satId).value_or(0));
    const FieldRef tpSat = FindDeclaredField(m_db, kTpNode, "sat_id");
    const FieldRef tpId = FindDeclaredField(m_db, kTpNode, "tp_id");
    for (int slot : m_here.TpSlots())
        m_tpIds.MarkUsed(ReadNumber(m_db, kTpNode, slot, tpSat).value_or(0),
                         ReadNumber(m_db, kTpNode, slot, tpId).value_or(0));
    for (const ProgramEntry& p : m_here.Programs())
        m_progIds.MarkUsed(TpKey(p.satId, p.tpId), p.progId);
}

// A list made without orbits (a text list holds none) gives 0: an orbit only
// pairs two satellites when both are known, else the names do.
bool Merger::PlanSatellites() {
    std::unordered_map<uint32_t, uint32_t> byOrbit;
    std::unordered_map<std::string, uint32_t> byName, unplacedByName;
    const FieldRef ourId = FindDeclaredField(m_db, kSatNode, "sat_id");
    for (int slot : m_here.SatelliteSlots()) {
        const uint32_t satId = ReadNumber(m_db, kSatNode, slot, ourId).value_or(0);
        const uint32_t orbit = SatelliteOrbit(m_db, slot);
        const std::string name = SatelliteName(m_db, slot);
        // The first of our satellites with each orbit or name wins. unplacedByName holds only our
        // satellites without an orbit.
        if (orbit) byOrbit.try_emplace(orbit, satId);
        byName.try_emplace(name, satId);
        if (!orbit) unplacedByName.try_emplace(name, satId);
    }
    for (int slot : m_there.SatelliteSlots()) {
        const uint32_t orbit = SatelliteOrbit(m_other, slot);
        // With a known orbit, a name can pair only with one of our satellites that has no orbit.
        // Their X at orbit 130 does not pair with our X at orbit 192, so a new satellite is
        // planned; it does pair with our X at orbit 0. Without an orbit, any of our names can
        // pair.
        const std::unordered_map<std::string, uint32_t>& names = orbit ? unplacedByName : byName;
        std::optional<uint32_t> found;
        if (auto o = orbit ? byOrbit.find(orbit) : byOrbit.end(); o != byOrbit.end())
            found = o->second;
        else if (auto n = names.find(SatelliteName(m_other, slot)); n != names.end())
            found = n->second;
        if (found) {
            m_satIdOf[slot] = *found;
            continue;
        }
        PlannedNode node;
        node.sourceSlot = slot;
        node.satId = m_satIds.Next(0);
        // Running out of free sat_ids stops the whole plan.
        if (node.satId == 0) return false;
        m_satIdOf[slot] = node.satId;
        m_newSats.push_back(node);
    }
    return true;
}

bool Merger::PlanTps() {
    // (sat_id, pol) -> frq -> tp_id of our first TP there.
    std::unordered_map<uint64_t, std::unordered_map<uint32_t, uint32_t>> ours;
    const auto read = [](const ChannelDatabase& db, int slot, const char* name) {
        return ReadNumber(db, kTpNode, slot, FindDeclaredField(db, kTpNode, name)).value_or(0);
    };
    for (int slot : m_here.TpSlots())
        ours[TpKey(read(m_db, slot, "sat_id"), read(m_db, slot, "pol"))].try_emplace(
            read(m_db, slot, "frq"), read(m_db, slot, "tp_id"));
    for (int slot : m_there.TpSlots()) {
        // A TP is placed only through its satellite: the other list's sat_id gives its satellite
        // slot there, and that slot's mapping gives our sat_id.
        const int otherSat = m_there.SatelliteSlot(read(m_other, slot, "sat_id"));
        auto sat = m_satIdOf.find(otherSat);
        if (otherSat < 0 || sat == m_satIdOf.end()) continue;  // a TP without its satellite
        const uint32_t frq = read(m_other, slot, "frq");
        auto frqs = ours.find(TpKey(sat->second, read(m_other, slot, "pol")));
        uint32_t found = 0;
        // Probes in rising order from frq minus kFrequencyTolerance, so the lowest frequency in
        // reach wins, not the nearest. A tp_id of 0 reads as not found.
        for (int64_t f = int64_t(frq) - kFrequencyTolerance;
             frqs != ours.end() && !found && f <= int64_t(frq) + kFrequencyTolerance; ++f) {
            auto it = f >= 0 ? frqs->second.find(uint32_t(f)) : frqs->second.end();
            if (it != frqs->second.end()) found = it->second;
        }
        if (found) {
            m_tpKeyOf[slot] = TpKey(sat->second, found);
            continue;
        }
        PlannedNode node;
        node.sourceSlot = slot;
        node.satId = sat->second;
        // New tp_ids are drawn per our sat_id, so they avoid every TP db already has on that
        // satellite.
        node.tpId = m_tpIds.Next(sat->second);
        if (node.tpId == 0) return false;
        m_tpKeyOf[slot] = TpKey(node.satId, node.tpId);
        m_newTps.push_back(node);
    }
    return true;
}

bool Merger::PlanPrograms(const std::vector<int>& match) {
    for (size_t i = 0; i < match.size(); ++i) {
        // match runs parallel to the other catalog's programs; -1 means no partner here, and only
        // those programs are planned.
        if (match[i] >= 0) continue;
        const ProgramEntry& p = m_there.Programs()[i];
        auto tp = m_tpKeyOf.find(p.tpSlot);
        // A program whose TP is unknown, or whose TP was skipped for lack of its satellite, is
        // counted as an orphan and not added.
        if (p.tpSlot < 0 || tp == m_tpKeyOf.end()) {
            ++m_result.orphansSkipped;
            continue;
        }
        PlannedNode node;
        node.sourceSlot = p.slot;
        // Unpacks the TP key as sat_id in the high word and tp_id in the low word.
        node.satId = uint32_t(tp->second >> 32);
        node.tpId = uint32_t(tp->second);
        node.progId = m_progIds.Next(tp->second);
        if (node.progId == 0) return false;
        m_newProgs.push_back(node);
    }
    return true;
}

// Room after packing: the node buffer (NewNode keeps two spare bytes a node),
// the index tables the savers write, and the 16-bit slot counts of the views,
// which hold no deleted slots here.
bool Merger::Fits() const {
    uint64_t bytes = 0;
    const std::array<std::pair<int, size_t>, 3> added = {
        {{kSatNode, m_newSats.size()}, {kTpNode, m_newTps.size()}, {kProgNode, m_newProgs.size()}}};
    // Gives the index table for each node kind, indexed by kind.
    static constexpr int kTableOf[3] = {kTpTable, kSatTable, kProgTable};
    for (int kind = 0; kind < 3; ++kind) {
        const NodeView& view = m_db.View(kind);
        size_t live = 0;
        for (int s = 0; s < view.count(); ++s) live += view.IsLive(s);
        bytes += uint64_t(live) * m_db.NodeSize(kind);
        for (const auto& [k, n] : added) {
            if (k != kind) continue;
            bytes += uint64_t(n) * (m_db.NodeSize(kind) + 2);
            // Live nodes plus planned ones must fit both the index table and the view's slot
            // limit; the buffer size is summed along the way.
            if (live + n > kIndexCapacity[size_t(kTableOf[kind])]) return false;
            if (live + n > size_t(kMaxViewSlots)) return false;
        }
    }
    // Strictly below: reaching the capacity exactly fails.
    return bytes < kNodeBufferCapacity;
}

bool Merger::Create(int kind, PlannedNode& node) {
    const std::optional<NewNodeResult> created = m_db.NewNode(kind);
    const uint8_t* source = m_other.NodeAddress(kind, node.sourceSlot);
    if (!created || !source) return false;
    // The whole node is copied byte for byte; CreateAll has already checked that both databases
    // use the same node size. Only the id fields and the favourite groups are rewritten
    // afterwards.
    std::memcpy(created->node, source, m_db.NodeSize(kind));
    node.slot = created->slot;
    auto set = [&](const char* name, uint32_t value) {
        const FieldRef f = FindDeclaredField(m_db, kind, name);
        if (f) m_db.SetNodeData(kind, node.slot, f.index, std::to_string(value), true);
    };
    set("sat_id", node.satId);
    if (kind != kSatNode) set("tp_id", node.tpId);
    if (kind == kProgNode) {
        set("prog_id", node.progId);
        const FieldRef groups = FindDeclaredField(m_other, kProgNode, "Favorite Group");
        // Groups are carried only when the other program's field reads as a number; otherwise the
        // copied bytes stand.
        if (const std::optional<uint32_t> bits =
                ReadNumber(m_other, kProgNode, node.sourceSlot, groups))
            SetCarriedMemberships(m_db, node.slot, *bits, m_memberships);
    }
    return true;
}

bool Merger::CreateAll() {
    // A byte copy needs equal node sizes for all three kinds, so a mismatch stops the merge before
    // db is touched.
    if (m_db.NodeSize(kProgNode) != m_other.NodeSize(kProgNode) ||
        m_db.NodeSize(kTpNode) != m_other.NodeSize(kTpNode) ||
        m_db.NodeSize(kSatNode) != m_other.NodeSize(kSatNode))
        return false;
    if (!m_db.HasNodeBuffer()) m_db.AllocateNodeBuffer();
    // Packing first means no NewNode below rearranges, so the views kept here
    // stay valid for an undo of a failed creation.
    m_db.Rearrange();
    std::array<std::vector<uint32_t>, 3> kept;
    // Snapshot of the packed views, taken before any node is created.
    for (int kind = 0; kind < 3; ++kind) kept[size_t(kind)] = m_db.View(kind).slots;
    const std::pair<int, std::vector<PlannedNode>*> lists[] = {
        {kSatNode, &m_newSats}, {kTpNode, &m_newTps}, {kProgNode, &m_newProgs}};
    // Satellites first, then TPs, then programs, matching the order in which their ids were
    // planned.
    for (const auto& [kind, nodes] : lists) {
        for (PlannedNode& node : *nodes) {
            if (Create(kind, node)) continue;
            // On a failure the views return to the snapshot, so nodes already created are no
            // longer listed.
            for (int k = 0; k < 3; ++k) m_db.View(k).slots = std::move(kept[size_t(k)]);
            return false;
        }
    }
    return true;
}

void Merger::PlaceNewPrograms() {
    std::unordered_map<uint64_t, size_t> lastOfTp;
    const std::vector<ProgramEntry>& ours = m_here.Programs();
    // Later programs overwrite earlier ones, so each TP maps to its last program.
    for (size_t i = 0; i < ours.size(); ++i) lastOfTp[TpKey(ours[i].satId, ours[i].tpId)] = i;
    std::unordered_map<size_t, std::vector<int>> after;
    std::vector<int> tail;
    for (const PlannedNode& node : m_newProgs) {
        auto it = lastOfTp.find(TpKey(node.satId, node.tpId));
        (it == lastOfTp.end() ? tail : after[it->second]).push_back(node.slot);
    }
    std::vector<int> order;
    order.reserve(ours.size() + m_newProgs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        order.push_back(ours[i].slot);
        if (auto it = after.find(i); it != after.end())
            order.insert(order.end(), it->second.begin(), it->second.end());
    }
    order.insert(order.end(), tail.begin(), tail.end());
    SetProgramOrder(m_db, order);
}

MergeResult Merger::Run() {
    ProgramMatcher matcher(m_here, m_there.Fields());
    // match[i] is the index of our partner for the other list's program i, or -1.
    const std::vector<int> match = matcher.MatchAll(m_there);
    m_result.programs.onlyThere = size_t(std::count(match.begin(), match.end(), -1));
    m_result.programs.matched = match.size() - m_result.programs.onlyThere;
    // Our programs minus the matched count.
    m_result.programs.onlyHere = m_here.Programs().size() - m_result.programs.matched;
    ReserveUsedIds();
    // Short-circuit: each stage runs only if every stage before it succeeded. The program counts
    // above stay set even when the merge fails.
    if (!PlanSatellites() || !PlanTps() || !PlanPrograms(match) || !Fits() || !CreateAll()) {
        m_db.prompter().message(kMsgNoRoomToLoad);
        return m_result;
    }
    PlaceNewPrograms();
    // The added counts are set only on success.
    m_result.satellitesAdded = m_newSats.size();
    m_result.tpsAdded = m_newTps.size();
    m_result.programsAdded = m_newProgs.size();
    m_result.ok = true;
    return m_result;
}

std::string Plural(size_t n, const char* one, const char* many) {
    // Plural(1, "TP", "TPs") gives "1 TP"; Plural(0, ...) gives "0 TPs".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string MergeSummaryText(const MergeResult& r) {
    std::string text =
        std::to_string(r.programs.matched) + " matched, " + std::to_string(r.programs.onlyHere) +
        " not in the other list, " + std::to_string(r.programs.onlyThere) +
        " in the other list but missing here; added " +
        Plural(r.satellitesAdded, "satellite", "satellites") + ", " +
        Plural(r.tpsAdded, "TP", "TPs") + ", " + Plural(r.programsAdded, "program", "programs");
    // The orphan note appears only when some programs were skipped.
    if (r.orphansSkipped)
        text += " (" + Plural(r.orphansSkipped, "program", "programs") +
                " without a TP in the other list left out)";
    return text;
}

MergeResult MergeLists(ChannelDatabase& db, const ChannelDatabase& other) {
    // Deleted slots in the middle of a view would count against its 16-bit slot
    // count; dropping them first changes no node and no order.
    CompactViews(db);
    return Merger(db, other).Run();
}

}  // namespace cf
