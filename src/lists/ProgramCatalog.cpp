/*
 * Builds a read-only snapshot of a database's live satellites, TPs and programs, holding the
 * numbers and folded names that the list operations compare. Satellites and TPs are indexed first,
 * by sat_id and by (sat_id, tp_id), and their orbit and TP values are cached by slot. Programs are
 * then read in buffer order, and each takes its satellite and TP values from those caches through
 * the two maps. A missing field reads as 0 or as an empty name, and CatalogFields records which
 * fields the template declares.
 */
#include "ProgramCatalog.h"

#include <algorithm>

#include "ChannelDatabase.h"
#include "FieldAccess.h"
#include "Utf8.h"

namespace cf {

namespace {

// Blanks trimmed from names are space, tab, CR, LF and U+00A0. The last can only appear on the
// UTF-16 path, because the ASCII path sees only bytes below 0x80.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0;
}

}  // namespace

// Whenever field is null, the result keeps index at exactly -1, so a caller may test either one. A
// negative lookup and a missing field list both give the absent reference.
FieldRef FindDeclaredField(const ChannelDatabase& db, int kind, std::string_view name) {
    FieldRef ref;
    ref.index = db.FieldIndexByName(kind, name, true);
    const FieldList* list = db.Schema().GetFieldList(kind, true);
    if (ref.index >= 0 && list) ref.field = &(*list)[static_cast<size_t>(ref.index)];
    if (!ref.field) ref.index = -1;
    return ref;
}

std::optional<uint32_t> ReadNumber(const ChannelDatabase& db, int kind, int slot,
                                   const FieldRef& f) {
    if (!f) return std::nullopt;
    return db.GetNodeNumber(kind, slot, f.index, true);
}

std::string ReadName(const ChannelDatabase& db, int kind, int slot, const FieldRef& f) {
    std::string text;
    // A failed read clears text, so a partially filled value is never returned.
    if (!f || !db.GetNodeData(kind, slot, f.index, text, 0, true)) text.clear();
    return text;
}

std::string FoldName(std::string_view utf8) {
    // Pure ASCII input takes a byte-wise path with no UTF-16 round trip: "  BBC One\t" trims to
    // "BBC One" and folds to "bbc one".
    if (std::all_of(utf8.begin(), utf8.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        size_t begin = 0, end = utf8.size();
        while (begin < end && IsBlank(char16_t(utf8[begin]))) ++begin;
        while (end > begin && IsBlank(char16_t(utf8[end - 1]))) --end;
        std::string out(utf8.substr(begin, end - begin));
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
        return out;
    }
    std::u16string units;
    // Input that fails to convert is returned unchanged, neither trimmed nor folded.
    if (!Utf8ToUtf16(utf8, units)) return std::string(utf8);
    size_t begin = 0, end = units.size();
    while (begin < end && IsBlank(units[begin])) ++begin;
    while (end > begin && IsBlank(units[end - 1])) --end;
    std::u16string folded = units.substr(begin, end - begin);
    for (char16_t& c : folded) c = char16_t(FoldLetterCase(c));
    std::string out;
    Utf16ToUtf8(folded, out);
    return out;
}

ProgramCatalog::ProgramCatalog(const ChannelDatabase& db, bool foldNames)
    : m_db(db), m_foldNames(foldNames) {
    // This order is required, because ReadPrograms looks up satellites and TPs through the maps
    // and per-slot caches that the two index passes fill.
    IndexSatellites();
    IndexTps();
    ReadPrograms();
}

int ProgramCatalog::SatelliteSlot(uint32_t satId) const {
    auto it = m_satBySatId.find(satId);
    return it == m_satBySatId.end() ? -1 : it->second;
}

int ProgramCatalog::TpSlot(uint32_t satId, uint32_t tpId) const {
    auto it = m_tpByIds.find(TpKey(satId, tpId));
    return it == m_tpByIds.end() ? -1 : it->second;
}

void ProgramCatalog::IndexSatellites() {
    const FieldRef satId = FindDeclaredField(m_db, kSatNode, "sat_id");
    m_fields.orbit = static_cast<bool>(FindDeclaredField(m_db, kSatNode, "sat_orbit"));
    const NodeView& view = m_db.View(kSatNode);
    m_satBySatId.reserve(size_t(view.count()));
    for (int slot = 0; slot < view.count(); ++slot) {
        if (!view.IsLive(slot)) continue;
        // When a satellite has no readable sat_id, its key falls back to 0. All such satellites
        // therefore share one key, and only the first of them is reachable through
        // SatelliteSlot(0).
        m_satSlots.push_back(slot);
        // The first satellite with an id wins, as the navigator lists it first.
        m_satBySatId.try_emplace(ReadNumber(m_db, kSatNode, slot, satId).value_or(0), slot);
    }
    const FieldRef orbit = FindDeclaredField(m_db, kSatNode, "sat_orbit");
    // The cache is sized by slot count rather than live count, so a slot indexes it directly; dead
    // slots keep orbit 0.
    m_orbitOfSlot.assign(size_t(view.count()), 0);
    for (int slot : m_satSlots)
        m_orbitOfSlot[size_t(slot)] = ReadNumber(m_db, kSatNode, slot, orbit).value_or(0);
}

void ProgramCatalog::IndexTps() {
    const FieldRef satId = FindDeclaredField(m_db, kTpNode, "sat_id");
    const FieldRef tpId = FindDeclaredField(m_db, kTpNode, "tp_id");
    m_fields.frq = static_cast<bool>(FindDeclaredField(m_db, kTpNode, "frq"));
    m_fields.pol = static_cast<bool>(FindDeclaredField(m_db, kTpNode, "pol"));
    m_fields.networkId = static_cast<bool>(FindDeclaredField(m_db, kTpNode, "network_id"));
    m_fields.tsId = static_cast<bool>(FindDeclaredField(m_db, kTpNode, "t_s_id"));
    const NodeView& view = m_db.View(kTpNode);
    m_tpByIds.reserve(size_t(view.count()));
    for (int slot = 0; slot < view.count(); ++slot) {
        if (!view.IsLive(slot)) continue;
        m_tpSlots.push_back(slot);
        // Missing ids read as 0. TpKey puts sat_id in the high 32 bits, so (1, 5) becomes 2^32 +
        // 5.
        m_tpByIds.try_emplace(TpKey(ReadNumber(m_db, kTpNode, slot, satId).value_or(0),
                                    ReadNumber(m_db, kTpNode, slot, tpId).value_or(0)),
                              slot);
    }
    // What programs take from their TP, read once a TP rather than once a program.
    const FieldRef frq = FindDeclaredField(m_db, kTpNode, "frq");
    const FieldRef pol = FindDeclaredField(m_db, kTpNode, "pol");
    const FieldRef nid = FindDeclaredField(m_db, kTpNode, "network_id");
    const FieldRef tsid = FindDeclaredField(m_db, kTpNode, "t_s_id");
    m_tpValuesOfSlot.assign(size_t(view.count()), {});
    for (int slot : m_tpSlots)
        m_tpValuesOfSlot[size_t(slot)] = {ReadNumber(m_db, kTpNode, slot, frq).value_or(0),
                                          ReadNumber(m_db, kTpNode, slot, pol).value_or(0),
                                          ReadNumber(m_db, kTpNode, slot, nid).value_or(0),
                                          ReadNumber(m_db, kTpNode, slot, tsid).value_or(0)};
}

namespace {

// The positions 0..n-1 of slots, ordered by where their nodes lie in the node
// buffer (a counting sort on the offset): a view in another order, a shuffled
// reference, would otherwise read the buffer at random.
std::vector<uint32_t> MemoryOrder(const NodeView& view, const std::vector<int>& slots) {
    constexpr uint32_t kShift = 8;
    // Each bucket is a 256-byte range of node offset, clamped to the last bucket. The extra entry
    // in start lets the prefix sum leave start[b] as the first output position of bucket b.
    std::vector<uint32_t> start((kNodeBufferCapacity >> kShift) + 2, 0);
    auto bucket = [&](size_t i) {
        return std::min<uint32_t>(view.slots[size_t(slots[i])] >> kShift,
                                  kNodeBufferCapacity >> kShift);
    };
    for (size_t i = 0; i < slots.size(); ++i) ++start[bucket(i) + 1];
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    std::vector<uint32_t> order(slots.size());
    // Example: offsets 0x300, 0x120 and 0x150 fall into buckets 3, 1 and 1, so order is {1, 2, 0}.
    // Within a bucket, positions keep their input order, not their exact offset order.
    for (size_t i = 0; i < slots.size(); ++i) order[start[bucket(i)]++] = uint32_t(i);
    return order;
}

}  // namespace

void ProgramCatalog::ReadPrograms() {
    const FieldRef satId = FindDeclaredField(m_db, kProgNode, "sat_id");
    const FieldRef tpId = FindDeclaredField(m_db, kProgNode, "tp_id");
    const FieldRef progId = FindDeclaredField(m_db, kProgNode, "prog_id");
    const FieldRef sid = FindDeclaredField(m_db, kProgNode, "Service ID");
    const FieldRef type = FindDeclaredField(m_db, kProgNode, "Service Type");
    const FieldRef name = FindDeclaredField(m_db, kProgNode, "Service Name");
    m_fields.serviceId = static_cast<bool>(sid);
    m_fields.serviceType = static_cast<bool>(type);
    m_fields.name = static_cast<bool>(name);
    const NodeView& view = m_db.View(kProgNode);
    std::vector<int> live;
    live.reserve(size_t(view.count()));
    for (int slot = 0; slot < view.count(); ++slot)
        if (view.IsLive(slot)) live.push_back(slot);
    // Entries are sized up front and filled by position i, so m_programs stays in view order even
    // though the loop visits nodes in buffer order.
    m_programs.resize(live.size());
    // The program's own Numbers straight from its node: the fields were checked
    // to lie within a record once, not once a read.
    const uint32_t size = m_db.NodeSize(kProgNode);
    // Only a Number field that FieldFits places inside a record of this node size is read straight
    // from the node. Any other field yields nullptr and leaves that value at 0.
    auto inRecord = [size](const FieldRef& f) {
        return f && f->kind == FieldKind::Number && FieldFits(*f.field, size) ? f.field : nullptr;
    };
    const NodeField* own[5] = {inRecord(satId), inRecord(tpId), inRecord(progId), inRecord(sid),
                               inRecord(type)};
    for (uint32_t i : MemoryOrder(view, live)) {
        const int slot = live[i];
        ProgramEntry& e = m_programs[i];
        e.slot = slot;
        const uint8_t* node = m_db.NodeAddress(kProgNode, slot);
        uint32_t* values[5] = {&e.satId, &e.tpId, &e.progId, &e.serviceId, &e.serviceType};
        // own and values are parallel arrays: sat_id, tp_id, prog_id, Service ID, Service Type. A
        // null node address leaves all five at 0.
        for (size_t f = 0; f < 5; ++f)
            if (own[f] && node) *values[f] = ReadNumberField(*own[f], node);
        // Names go through ReadName rather than the raw node bytes, and are decoded only when
        // folding was requested.
        if (name && m_foldNames) e.foldedName = FoldName(ReadName(m_db, kProgNode, slot, name));
        e.satSlot = SatelliteSlot(e.satId);
        e.tpSlot = TpSlot(e.satId, e.tpId);
        // An unknown satellite or TP leaves orbit, frq, pol, network_id and t_s_id at 0. The
        // matcher tells this case apart by satSlot and tpSlot, not by the zeros.
        if (e.satSlot >= 0) e.orbit = m_orbitOfSlot[size_t(e.satSlot)];
        if (e.tpSlot >= 0) {
            const TpValues& tp = m_tpValuesOfSlot[size_t(e.tpSlot)];
            e.frq = tp.frq, e.pol = tp.pol, e.networkId = tp.networkId, e.tsId = tp.tsId;
        }
    }
}

}  // namespace cf
