/*
 * Fills a ChannelDatabase through its field-by-name interface and reads values back for tests.
 * ListBuilder creates satellite, TP and program nodes and writes each value as decimal text via
 * SetNodeData, numbering ids from 1 per parent with its own counters. FillList uses it to lay out
 * a list of a requested size across four satellites. FieldText, LiveSlots and ProgramNames read
 * text fields of live slots back in slot order.
 */
#include "ListBuilders.h"

#include "ImportText.h"

namespace cf::test {

ListBuilder::ListBuilder(ChannelDatabase& db) : m_db(db) {
    // NewNode needs the node buffer, so it is allocated here if the database has none yet.
    if (!m_db.HasNodeBuffer()) m_db.AllocateNodeBuffer();
}

void ListBuilder::Set(int kind, int slot, const char* field, uint32_t value) {
    // A field the template lacks gives a negative index and is skipped, so the builder works on
    // templates missing some fields.
    const int index = m_db.FieldIndexByName(kind, field, true);
    if (index >= 0) m_db.SetNodeData(kind, slot, index, std::to_string(value), true);
}

void ListBuilder::SetName(int kind, int slot, const char* field, const std::string& name) {
    // The name and its length field are written together by WriteNodeName.
    WriteNodeName(m_db, kind, slot, m_db.FieldIndexByName(kind, field, true),
                  m_db.FieldIndexByName(kind, "name_len", true), name);
}

uint32_t ListBuilder::Satellite(const std::string& name, uint32_t orbit) {
    auto node = m_db.NewNode(kSatNode);
    // 0 means no node could be made; real ids start at 1.
    if (!node) return 0;
    // Counts per builder only; a second ListBuilder on the same database starts again at 1.
    const uint32_t id = m_nextSat++;
    Set(kSatNode, node->slot, "sat_id", id);
    Set(kSatNode, node->slot, "sat_orbit", orbit);
    SetName(kSatNode, node->slot, "satname", name);
    return id;
}

uint32_t ListBuilder::Tp(uint32_t satId, uint32_t frq, uint32_t pol, uint32_t networkId,
                         uint32_t tsId, uint32_t sym) {
    auto node = m_db.NewNode(kTpNode);
    if (!node) return 0;
    // try_emplace inserts 1 only for the first TP on satId; e.g. TPs on satellite 2 get 1, 2, 3
    // whatever satellite 1 holds.
    uint32_t& next = m_nextTp.try_emplace(satId, 1).first->second;
    const uint32_t id = next++;
    Set(kTpNode, node->slot, "sat_id", satId);
    Set(kTpNode, node->slot, "tp_id", id);
    Set(kTpNode, node->slot, "frq", frq);
    Set(kTpNode, node->slot, "pol", pol);
    Set(kTpNode, node->slot, "sym", sym);
    Set(kTpNode, node->slot, "network_id", networkId);
    Set(kTpNode, node->slot, "t_s_id", tsId);
    return id;
}

int ListBuilder::Program(uint32_t satId, uint32_t tpId, const std::string& name, uint32_t serviceId,
                         uint32_t serviceType) {
    auto node = m_db.NewNode(kProgNode);
    // -1 signals failure, since slot 0 is a valid result.
    if (!node) return -1;
    // Program ids count per (satellite, TP) pair.
    uint32_t& next = m_nextProg.try_emplace({satId, tpId}, 1).first->second;
    Set(kProgNode, node->slot, "sat_id", satId);
    Set(kProgNode, node->slot, "tp_id", tpId);
    Set(kProgNode, node->slot, "prog_id", next++);
    Set(kProgNode, node->slot, "Service ID", serviceId);
    Set(kProgNode, node->slot, "Service Type", serviceType);
    Set(kProgNode, node->slot, "audio_count", 1);
    // E.g. service id 5 gives audio PID 105.
    Set(kProgNode, node->slot, "Audio Pid1", 100 + serviceId % 8000);
    SetName(kProgNode, node->slot, "Service Name", name);
    return node->slot;
}

void FillList(ChannelDatabase& db, int programs, uint32_t seed) {
    ListBuilder build(db);
    constexpr int kPerTp = 20;
    // E.g. 130 programs: 7 TPs and 2 TPs per satellite, so satellites 0 to 2 get 40 programs each
    // and satellite 3 one TP with the last 10.
    const int tps = (programs + kPerTp - 1) / kPerTp;
    const int tpsPerSat = (tps + 3) / 4;
    int made = 0;
    for (int s = 0; s < 4 && made < programs; ++s) {
        const uint32_t sat = build.Satellite("Sat " + std::to_string(s), 130 + 100 * uint32_t(s));
        for (int t = 0; t < tpsPerSat && made < programs; ++t) {
            // Frequencies step by 10 from 10700 and repeat after 200 TPs, where the polarisation
            // flips; the stream id adds 1000 * seed.
            const uint32_t frq = 10700 + 10 * uint32_t(t % 200);
            const uint32_t tp = build.Tp(sat, frq, uint32_t(t / 200) % 2, 1 + uint32_t(s),
                                         1 + uint32_t(t) + 1000 * seed);
            // Service ids run 1 to 20 within each TP; each program whose index p is divisible by 4
            // gets service type 0.
            for (int p = 0; p < kPerTp && made < programs; ++p, ++made)
                build.Program(sat, tp,
                              "Program " + std::to_string(made) + "-" + std::to_string(seed),
                              1 + uint32_t(p), p % 4 ? 1 : 0);
        }
    }
}

std::string FieldText(const ChannelDatabase& db, int kind, int slot, const char* field) {
    std::string text;
    const int index = db.FieldIndexByName(kind, field, true);
    // An unknown field and a failed read both give "".
    if (index < 0 || !db.GetNodeData(kind, slot, index, text, 0, true)) return {};
    return text;
}

std::vector<int> LiveSlots(const ChannelDatabase& db, int kind) {
    std::vector<int> slots;
    // Slots run from 0 to the view's count, keeping only live ones.
    for (int s = 0; s < db.View(kind).count(); ++s)
        if (db.View(kind).IsLive(s)) slots.push_back(s);
    return slots;
}

std::vector<std::string> ProgramNames(const ChannelDatabase& db) {
    std::vector<std::string> names;
    for (int slot : LiveSlots(db, kProgNode))
        names.push_back(FieldText(db, kProgNode, slot, "Service Name"));
    return names;
}

}  // namespace cf::test
