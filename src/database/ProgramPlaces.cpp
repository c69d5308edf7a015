/*
 * Reads the live satellites and TPs once into two hash maps keyed by their ids, so that a
 * program's place is a lookup rather than a scan of the views. Build clears and refills both maps.
 * Find reads a program's sat_id and tp_id and fills as much of the place as those maps hold, so
 * its answers follow the last Build. ReadableHeading turns a field name into a list heading
 * through a fixed table, a keep-as-is rule for display names, or capitalising each
 * underscore-separated word.
 */
#include "ProgramPlaces.h"

#include <cctype>

#include "ChannelDatabase.h"
#include "NodeSchema.h"

namespace cf {

namespace {

// sat_id fills the high 32 bits and tp_id the low ones, so each pair gets its own key: sat 3, tp 5
// gives 0x0000000300000005.
uint64_t TpKey(uint32_t satId, uint32_t tpId) { return uint64_t(satId) << 32 | tpId; }

struct Label {
    const char* field;
    const char* label;
};
// Raw names whose plain spelling would read badly.
constexpr Label kLabels[] = {
    {"service_provider_name", "Provider"}, {"teletext_pid", "Teletext PID"},
    {"subtitle_pid", "Subtitle PID"},      {"t_s_id", "Transport Stream ID"},
    {"network_id", "Network ID"},
};

// A word of a raw name: "pid" and "id" in capitals, others capitalised.
std::string Word(std::string word) {
    // These four words come back all in capitals, so "pid" gives "PID" and "lnb" gives "LNB".
    if (word == "pid" || word == "id" || word == "tp" || word == "lnb") {
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return word;
    }
    if (!word.empty())
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

}  // namespace

void ProgramPlaces::Build(const ChannelDatabase& db) {
    m_satellites.clear();
    m_tps.clear();
    const int satName = db.FieldIndexByName(kSatNode, "satname", true);
    const int satId = db.SatIdFieldIndex(kSatNode);
    const NodeView& sats = db.View(kSatNode);
    for (int slot = 0; slot < sats.count(); ++slot) {
        if (!sats.IsLive(slot)) continue;
        const std::optional<uint32_t> id = db.GetNodeNumber(kSatNode, slot, satId);
        std::string name;
        // A satellite with no readable id or name is left out; for a repeated id, emplace keeps
        // the first name.
        if (id && satName >= 0 && db.GetNodeData(kSatNode, slot, satName, name, 0, true))
            m_satellites.emplace(*id, std::move(name));
    }
    const int tpSat = db.SatIdFieldIndex(kTpNode);
    const int tpId = db.TpIdFieldIndex(kTpNode);
    const int frq = db.FieldIndexByName(kTpNode, "frq", true);
    const int pol = db.FieldIndexByName(kTpNode, "pol", true);
    const NodeView& tps = db.View(kTpNode);
    for (int slot = 0; slot < tps.count(); ++slot) {
        if (!tps.IsLive(slot)) continue;
        const std::optional<uint32_t> sat = db.GetNodeNumber(kTpNode, slot, tpSat);
        const std::optional<uint32_t> tp = db.GetNodeNumber(kTpNode, slot, tpId);
        // A TP without both ids is left out, while an unreadable frq or pol is stored as 0.
        if (!sat || !tp) continue;
        Tp entry;
        entry.frq = db.GetNodeNumber(kTpNode, slot, frq, true).value_or(0);
        entry.pol = db.GetNodeNumber(kTpNode, slot, pol, true).value_or(0);
        m_tps.emplace(TpKey(*sat, *tp), entry);
    }
}

ProgramPlace ProgramPlaces::Find(const ChannelDatabase& db, uint32_t programSlot) const {
    ProgramPlace place;
    const int slot = static_cast<int>(programSlot);
    // A dead slot gets a place whose three texts are all empty.
    if (!db.View(kProgNode).IsLive(slot)) return place;
    const std::optional<uint32_t> sat =
        db.GetNodeNumber(kProgNode, slot, db.SatIdFieldIndex(kProgNode));
    const std::optional<uint32_t> tp =
        db.GetNodeNumber(kProgNode, slot, db.TpIdFieldIndex(kProgNode));
    if (!sat) return place;
    if (auto it = m_satellites.find(*sat); it != m_satellites.end()) place.satellite = it->second;
    // The satellite name can be set while tp and frequency stay empty.
    if (!tp) return place;
    if (auto it = m_tps.find(TpKey(*sat, *tp)); it != m_tps.end()) {
        place.frequency = std::to_string(it->second.frq);
        // A nonzero pol reads " V" and zero " H": frq 11954 with pol 0 gives "11954 H".
        place.tp = place.frequency + (it->second.pol ? " V" : " H");
    }
    return place;
}

std::string ReadableHeading(std::string_view fieldName) {
    for (const Label& entry : kLabels)
        if (fieldName == entry.field) return entry.label;
    // A declared display name has no underscore and starts in capitals.
    if (fieldName.find('_') == std::string_view::npos && !fieldName.empty() &&
        std::isupper(static_cast<unsigned char>(fieldName[0])))
        return std::string(fieldName);
    std::string label;
    size_t start = 0;
    // The loop also runs at start == size, so the last word is read. An empty piece, from an
    // underscore at either end or two in a row, adds nothing: "audio__pid" gives "Audio PID", and
    // an empty name gives an empty heading.
    while (start <= fieldName.size()) {
        const size_t end = std::min(fieldName.find('_', start), fieldName.size());
        if (end > start) {
            if (!label.empty()) label += ' ';
            label += Word(std::string(fieldName.substr(start, end - start)));
        }
        start = end + 1;
    }
    return label;
}

}  // namespace cf
