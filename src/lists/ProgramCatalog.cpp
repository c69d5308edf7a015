#include "ProgramCatalog.h"

#include "ChannelDatabase.h"
#include "Utf8.h"

namespace cf {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

// Simple one-to-one lower-case mapping of the scripts receivers' lists use.
char16_t FoldUnit(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F) {
        // Latin Extended-A pairs upper/lower as even/odd, except 0x139-0x148 and
        // 0x179-0x17E, which pair odd/even.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper ? (c & 1) : !(c & 1)) return c + 1;
        return c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

}  // namespace

FieldRef FindDeclaredField(const ChannelDatabase& db, int kind, std::string_view name) {
    FieldRef ref;
    ref.index = db.FieldIndexByName(kind, name, true);
    const FieldList* list = db.Schema().GetFieldList(kind, true);
    if (ref.index >= 0 && list) ref.field = &(*list)[static_cast<size_t>(ref.index)];
    if (!ref.field) ref.index = -1;
    return ref;
}

std::optional<uint32_t> ReadNumber(const ChannelDatabase& db, int kind, int slot, const FieldRef& f) {
    if (!f) return std::nullopt;
    return db.GetNodeNumber(kind, slot, f.index, true);
}

std::string ReadName(const ChannelDatabase& db, int kind, int slot, const FieldRef& f) {
    std::string text;
    if (!f || !db.GetNodeData(kind, slot, f.index, text, 0, true)) text.clear();
    return text;
}

std::string FoldName(std::string_view utf8) {
    std::u16string units;
    if (!Utf8ToUtf16(utf8, units)) return std::string(utf8);
    size_t begin = 0, end = units.size();
    while (begin < end && IsBlank(units[begin])) ++begin;
    while (end > begin && IsBlank(units[end - 1])) --end;
    std::u16string folded = units.substr(begin, end - begin);
    for (char16_t& c : folded) c = FoldUnit(c);
    std::string out;
    Utf16ToUtf8(folded, out);
    return out;
}

ProgramCatalog::ProgramCatalog(const ChannelDatabase& db) : m_db(db) {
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
    for (int slot = 0; slot < view.count(); ++slot) {
        if (!view.IsLive(slot)) continue;
        m_satSlots.push_back(slot);
        // The first satellite with an id wins, as the navigator lists it first.
        m_satBySatId.try_emplace(ReadNumber(m_db, kSatNode, slot, satId).value_or(0), slot);
    }
}

void ProgramCatalog::IndexTps() {
    const FieldRef satId = FindDeclaredField(m_db, kTpNode, "sat_id");
    const FieldRef tpId = FindDeclaredField(m_db, kTpNode, "tp_id");
    m_fields.frq = static_cast<bool>(FindDeclaredField(m_db, kTpNode, "frq"));
    m_fields.pol = static_cast<bool>(FindDeclaredField(m_db, kTpNode, "pol"));
    m_fields.networkId = static_cast<bool>(FindDeclaredField(m_db, kTpNode, "network_id"));
    m_fields.tsId = static_cast<bool>(FindDeclaredField(m_db, kTpNode, "t_s_id"));
    const NodeView& view = m_db.View(kTpNode);
    for (int slot = 0; slot < view.count(); ++slot) {
        if (!view.IsLive(slot)) continue;
        m_tpSlots.push_back(slot);
        m_tpByIds.try_emplace(TpKey(ReadNumber(m_db, kTpNode, slot, satId).value_or(0),
                                    ReadNumber(m_db, kTpNode, slot, tpId).value_or(0)),
                              slot);
    }
}

void ProgramCatalog::ReadPrograms() {
    const FieldRef satId = FindDeclaredField(m_db, kProgNode, "sat_id");
    const FieldRef tpId = FindDeclaredField(m_db, kProgNode, "tp_id");
    const FieldRef progId = FindDeclaredField(m_db, kProgNode, "prog_id");
    const FieldRef sid = FindDeclaredField(m_db, kProgNode, "Service ID");
    const FieldRef type = FindDeclaredField(m_db, kProgNode, "Service Type");
    const FieldRef name = FindDeclaredField(m_db, kProgNode, "Service Name");
    const FieldRef orbit = FindDeclaredField(m_db, kSatNode, "sat_orbit");
    const FieldRef frq = FindDeclaredField(m_db, kTpNode, "frq");
    const FieldRef pol = FindDeclaredField(m_db, kTpNode, "pol");
    const FieldRef nid = FindDeclaredField(m_db, kTpNode, "network_id");
    const FieldRef tsid = FindDeclaredField(m_db, kTpNode, "t_s_id");
    m_fields.serviceId = static_cast<bool>(sid);
    m_fields.serviceType = static_cast<bool>(type);
    m_fields.name = static_cast<bool>(name);
    const NodeView& view = m_db.View(kProgNode);
    m_programs.reserve(static_cast<size_t>(view.count()));
    for (int slot = 0; slot < view.count(); ++slot) {
        if (!view.IsLive(slot)) continue;
        ProgramEntry e;
        e.slot = slot;
        e.satId = ReadNumber(m_db, kProgNode, slot, satId).value_or(0);
        e.tpId = ReadNumber(m_db, kProgNode, slot, tpId).value_or(0);
        e.progId = ReadNumber(m_db, kProgNode, slot, progId).value_or(0);
        e.serviceId = ReadNumber(m_db, kProgNode, slot, sid).value_or(0);
        e.serviceType = ReadNumber(m_db, kProgNode, slot, type).value_or(0);
        if (name) e.foldedName = FoldName(ReadName(m_db, kProgNode, slot, name));
        e.satSlot = SatelliteSlot(e.satId);
        e.tpSlot = TpSlot(e.satId, e.tpId);
        if (e.satSlot >= 0) e.orbit = ReadNumber(m_db, kSatNode, e.satSlot, orbit).value_or(0);
        if (e.tpSlot >= 0) {
            e.frq = ReadNumber(m_db, kTpNode, e.tpSlot, frq).value_or(0);
            e.pol = ReadNumber(m_db, kTpNode, e.tpSlot, pol).value_or(0);
            e.networkId = ReadNumber(m_db, kTpNode, e.tpSlot, nid).value_or(0);
            e.tsId = ReadNumber(m_db, kTpNode, e.tpSlot, tsid).value_or(0);
        }
        m_programs.push_back(std::move(e));
    }
}

}  // namespace cf
