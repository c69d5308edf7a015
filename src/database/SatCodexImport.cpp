#include "SatCodexImport.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ByteIo.h"
#include "ChannelDatabase.h"
#include "FieldAccess.h"
#include "FileUtil.h"
#include "ImportText.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "Prompter.h"

namespace cf {

namespace {

// A column of a record: byte offset and width.
struct Column {
    size_t offset;
    size_t length;
};
constexpr Column kSatelliteName{10, 18};
constexpr Column kOrbitalPosition{51, 4};
constexpr Column kFrequency{33, 6};
constexpr Column kPolarisation{42, 1};
constexpr Column kSymbolRate{69, 5};
constexpr Column kTransportStreamId{97, 5};
constexpr Column kNetworkId{92, 5};
constexpr Column kServiceNameStart{43, 8};  // a service name continues at its second part
constexpr size_t kServiceNameRest = 115;    // ... which runs to the record's LF
constexpr Column kAudioPid{79, 4};
constexpr Column kPcrPid{83, 4};
constexpr Column kServiceId{87, 5};
constexpr Column kVideoPid{75, 4};
constexpr size_t kServiceTypeOffset = 28;
// "SATCODX" and three digits of version open every record. Names of version 105
// and later are UTF-8; earlier ones single-byte text.
constexpr size_t kVersionEnd = 10;
constexpr int kFirstUtf8Version = 105;

// Frequencies above this are Ku band, received with the 11300 MHz oscillator of
// a high-band LNB; lower ones are C band.
constexpr uint32_t kKuBandFrom = 8225;
constexpr const char* kKuBandLnb = "11300";
constexpr const char* kCBandLnb = "5150";

// Blanks, and the CR of a record that ends in CR LF.
std::string_view TrimTrailing(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A column value as it is written: "Left" and "Right" name audio channels 0 and 1.
std::string_view ChannelWord(std::string_view text) {
    if (text == "Left") return "0";
    if (text == "Right") return "1";
    return text;
}

std::string FormatLabel(const char* format, uint32_t a, uint32_t b) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(a), static_cast<int>(b));
    return buffer;
}

// A TP item's text without its ordinal prefix.
std::string_view WithoutOrdinal(std::string_view text) {
    const size_t at = text.find("TP");
    if (at != std::string_view::npos) text.remove_prefix(at);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The version a record's first ten bytes name ("SATCODX105" is 105); 0 when
// they name none.
int RecordVersion(std::string_view record) {
    constexpr std::string_view kTag = "SATCODX";
    if (record.size() < kVersionEnd || record.substr(0, kTag.size()) != kTag) return 0;
    int version = 0;
    for (size_t i = kTag.size(); i < kVersionEnd; ++i) {
        if (record[i] < '0' || record[i] > '9') return 0;
        version = version * 10 + (record[i] - '0');
    }
    return version;
}

// One record: the bytes before its LF. Every fixed column lies inside it; the
// service name's second part runs from its column to the record's end, so that
// records of 128 bytes and of 133 bytes both read whole.
class SdxRecord {
public:
    explicit SdxRecord(std::string_view bytes)
        : m_bytes(bytes), m_utf8(RecordVersion(bytes) >= kFirstUtf8Version) {}

    std::string_view Text(Column column) const {
        return TrimTrailing(m_bytes.substr(column.offset, column.length));
    }
    uint32_t Number(Column column) const { return TextToNumber(Text(column)); }
    bool IsTv() const { return m_bytes[kServiceTypeOffset] == 'T'; }
    std::string SatelliteName() const { return Decoded(Text(kSatelliteName)); }
    // The name's two parts are joined before trailing blanks are removed, so a
    // word that runs on from the first part into the second stays whole.
    std::string ServiceName() const {
        std::string name(m_bytes.substr(kServiceNameStart.offset, kServiceNameStart.length));
        name.append(m_bytes.substr(kServiceNameRest));
        return Decoded(TrimTrailing(name));
    }

private:
    std::string Decoded(std::string_view text) const {
        return m_utf8 ? Utf8TextToUtf8(text) : SingleByteTextToUtf8(text);
    }

    std::string_view m_bytes;
    bool m_utf8;
};

// The next record of reader, which then stands after its LF. None at the end of
// the records: no LF follows, the record is too short for its columns, or it is
// the NUL that starts the padding some files end with.
std::optional<SdxRecord> NextRecord(ByteReader& reader) {
    const auto* begin = reinterpret_cast<const char*>(reader.current());
    const std::string_view rest(begin, reader.remaining());
    const size_t lf = rest.find('\n');
    if (lf == std::string_view::npos || lf < kServiceNameRest || rest.front() == '\0')
        return std::nullopt;
    reader.skip(lf + 1);
    return SdxRecord(rest.substr(0, lf));
}

class SdxImporter {
public:
    SdxImporter(ChannelDatabase& db, NavigatorModel& navigator, int audioChannel, bool withoutPids,
                ImportSummary& summary)
        : m_db(db),
          m_nav(navigator),
          m_fields(db),
          m_audioChannel(std::to_string(audioChannel)),
          m_withoutPids(withoutPids),
          m_summary(summary) {}

    // Reads whole records until the file ends; false when a full database stopped it.
    bool ReadRecords(ByteReader& reader);

private:
    int Field(int kind, const char* name) { return m_fields(kind, name); }
    void Set(int kind, int slot, const char* name, std::string_view text) {
        m_db.SetNodeData(kind, slot, Field(kind, name), text, true);
    }
    // The text a field reads as; empty when it cannot be read.
    std::string Get(int kind, int slot, const char* name) {
        std::string text;
        if (!m_db.GetNodeData(kind, slot, Field(kind, name), text, 0, true)) text.clear();
        return text;
    }

    NavItem* SatelliteStep(const SdxRecord& record);
    NavItem* TpStep(NavItem& satItem, const SdxRecord& record);
    void ProgramStep(NavItem& tpItem, const SdxRecord& record);
    void WriteSatellite(int slot, uint32_t id, const SdxRecord& record, std::string& name);
    void WriteTransponder(int slot, const NavNode& sat, uint32_t tpId, const SdxRecord& record);

    ChannelDatabase& m_db;
    NavigatorModel& m_nav;
    FieldIndexCache m_fields;
    std::string m_audioChannel;
    bool m_withoutPids;
    ImportSummary& m_summary;
    uint32_t m_satSerial = 1;
    // Next tp_id of each satellite item and next prog_id of each TP item: a
    // satellite or TP that the file comes back to after another one continues
    // its own numbering, so no two TPs of a satellite (or programs of a TP)
    // share an id.
    std::unordered_map<const NavItem*, uint32_t> m_tpSerial;
    std::unordered_map<const NavItem*, uint32_t> m_progSerial;
    std::string m_lastSatName;  // as the record holds it
    std::string m_lastTpLabel;
    // The first satellite item of each "sat_orbit" text, and per satellite
    // item the first TP item of each "pol", "frq", "sym" text triple.
    std::unordered_map<std::string, NavItem*> m_satByOrbit;
    std::unordered_map<const NavItem*, std::unordered_map<std::string, NavItem*>> m_tpByKey;
};

void SdxImporter::WriteSatellite(int slot, uint32_t id, const SdxRecord& record, std::string& name) {
    Set(kSatNode, slot, "sat_id", std::to_string(id));
    name = WriteNodeName(m_db, kSatNode, slot, Field(kSatNode, "satname"), Field(kSatNode, "name_len"),
                         record.SatelliteName());
    Set(kSatNode, slot, "sat_orbit", record.Text(kOrbitalPosition));
    const char* lnb = record.Number(kFrequency) > kKuBandFrom ? kKuBandLnb : kCBandLnb;
    Set(kSatNode, slot, "lnb_low", lnb);
    Set(kSatNode, slot, "lnb_high", lnb);
}

NavItem* SdxImporter::SatelliteStep(const SdxRecord& record) {
    NavItem* root = m_nav.SatelliteRootItem();
    if (!root || !root->node()) return nullptr;
    const std::string_view rawName = record.Text(kSatelliteName);
    if (!m_lastSatName.empty() && rawName == m_lastSatName) return nullptr;
    std::optional<NewNodeResult> created = m_db.NewNode(kSatNode);
    if (!created) return nullptr;
    const int slot = created->slot;
    const uint32_t id = m_satSerial++;
    std::string name;
    WriteSatellite(slot, id, record, name);

    const std::string orbit = Get(kSatNode, slot, "sat_orbit");
    if (auto existing = m_satByOrbit.find(orbit); existing != m_satByOrbit.end()) {
        m_db.DeleteNode(kSatNode, slot);
        --m_satSerial;
        return existing->second;
    }
    auto node = std::make_unique<NavNode>();
    node->kind = kNavSatellite;
    node->id = id;
    node->slotOrGroup = static_cast<uint32_t>(slot);
    node->parentItem = root;
    node->name = name;
    NavItem* item = &m_nav.InsertItem(root, std::move(name), std::move(node));
    m_satByOrbit.emplace(orbit, item);
    m_tpSerial[item] = 1;
    m_lastSatName = rawName;
    m_lastTpLabel.clear();
    return item;
}

void SdxImporter::WriteTransponder(int slot, const NavNode& sat, uint32_t tpId,
                                   const SdxRecord& record) {
    Set(kTpNode, slot, "sat_id", std::to_string(sat.id));
    Set(kTpNode, slot, "tp_id", std::to_string(tpId));
    Set(kTpNode, slot, "frq", record.Text(kFrequency));
    Set(kTpNode, slot, "pol", record.Number(kPolarisation) == 0 ? "1" : "0");
    Set(kTpNode, slot, "sym", record.Text(kSymbolRate));
    Set(kTpNode, slot, "t_s_id", record.Text(kTransportStreamId));
    Set(kTpNode, slot, "network_id", record.Text(kNetworkId));
}

NavItem* SdxImporter::TpStep(NavItem& satItem, const SdxRecord& record) {
    const uint32_t frq = record.Number(kFrequency);
    const uint32_t sym = record.Number(kSymbolRate);
    if (frq == 0 || sym == 0) return nullptr;
    const char* format = record.Number(kPolarisation) == 0 ? "TP_%d_V_%d" : "TP_%d_H_%d";
    const std::string label = FormatLabel(format, frq, sym);
    if (!m_lastTpLabel.empty() && WithoutOrdinal(m_lastTpLabel) == label) return nullptr;
    NavNode* sat = satItem.node();
    if (!sat) return nullptr;
    std::optional<NewNodeResult> created = m_db.NewNode(kTpNode);
    if (!created) return nullptr;
    const int slot = created->slot;
    uint32_t& serial = m_tpSerial.try_emplace(&satItem, 1).first->second;
    const uint32_t tpId = serial++;
    WriteTransponder(slot, *sat, tpId, record);

    const std::string key = Get(kTpNode, slot, "pol") + '\n' + Get(kTpNode, slot, "frq") + '\n' +
                            Get(kTpNode, slot, "sym");
    std::unordered_map<std::string, NavItem*>& tps = m_tpByKey[&satItem];
    if (auto existing = tps.find(key); existing != tps.end()) {
        m_db.DeleteNode(kTpNode, slot);
        --serial;
        return existing->second;
    }
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, kTpOrdinalPrefix, static_cast<int>(tpId));
    auto node = std::make_unique<NavNode>();
    node->kind = kNavTransponder;
    node->id = sat->id;
    node->tpId = tpId;
    node->slotOrGroup = static_cast<uint32_t>(slot);
    node->parentNode = sat;
    node->parentItem = &satItem;
    node->name = prefix + label;
    m_lastTpLabel = node->name;
    std::string text = node->name;
    NavItem* item = &m_nav.InsertItem(&satItem, std::move(text), std::move(node));
    tps.emplace(key, item);
    m_progSerial[item] = 1;
    return item;
}

void SdxImporter::ProgramStep(NavItem& tpItem, const SdxRecord& record) {
    const bool tv = record.IsTv();
    if (!m_withoutPids && (tv ? record.Number(kVideoPid) : record.Number(kAudioPid)) == 0) {
        ++m_summary.withoutPids;
        return;
    }
    const NavNode* tp = tpItem.node();
    if (!tp) return;
    std::optional<NewNodeResult> created = m_db.NewNode(kProgNode);
    if (!created) return;
    ++m_summary.programs;
    const int slot = created->slot;
    // "Left"/"Right" stand in the numeric columns only; a service that happens
    // to be called so keeps its name.
    WriteNodeName(m_db, kProgNode, slot, Field(kProgNode, "Service Name"),
                  Field(kProgNode, "name_len"), record.ServiceName());
    Set(kProgNode, slot, "Audio Pid1", ChannelWord(record.Text(kAudioPid)));
    Set(kProgNode, slot, "PCR Pid", ChannelWord(record.Text(kPcrPid)));
    Set(kProgNode, slot, "Service ID", ChannelWord(record.Text(kServiceId)));
    Set(kProgNode, slot, "Video Pid", ChannelWord(record.Text(kVideoPid)));
    Set(kProgNode, slot, "Service Type", tv ? "1" : "0");
    Set(kProgNode, slot, "audio_count", "1");
    Set(kProgNode, slot, "sat_id", std::to_string(tp->id));
    Set(kProgNode, slot, "tp_id", std::to_string(tp->tpId));
    uint32_t& serial = m_progSerial.try_emplace(&tpItem, 1).first->second;
    Set(kProgNode, slot, "prog_id", std::to_string(serial++));
    Set(kProgNode, slot, "audio_channel", m_audioChannel);
}

bool SdxImporter::ReadRecords(ByteReader& reader) {
    NavItem* satItem = nullptr;
    NavItem* tpItem = nullptr;
    while (const std::optional<SdxRecord> next = NextRecord(reader)) {
        const SdxRecord& record = *next;
        if (NavItem* sat = SatelliteStep(record)) satItem = sat;
        if (m_db.DatabaseFull()) return false;
        if (!satItem) {
            ++m_summary.withoutTp;
            continue;
        }
        if (NavItem* tp = TpStep(*satItem, record)) tpItem = tp;
        if (m_db.DatabaseFull()) return false;
        if (!tpItem) {
            ++m_summary.withoutTp;
            continue;
        }
        ProgramStep(*tpItem, record);
        if (m_db.DatabaseFull()) return false;
    }
    return true;
}

}  // namespace

bool ImportWithoutPidsFromProfile(const Profile& profile) {
    return profile.get(kSdxImportSection, kSdxWithoutPidsEntry) == "1";
}

void StoreImportWithoutPids(Profile& profile, bool withoutPids) {
    profile.set(kSdxImportSection, kSdxWithoutPidsEntry, withoutPids ? "1" : "0");
}

int SatCodexImport(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                   const std::string& path, int audioChannel, bool withoutPids,
                   ImportSummary* summary) {
    ImportSummary counts;
    counts.import = true;
    if (path.empty()) return 0;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        db.prompter().message(kSdxOpenFailedMessage);
        return 0;
    }
    db.Reset();
    db.AllocateNodeBuffer();
    navigator.ClearNavigatorTree();
    navigator.InsertRootItems();
    db.SetDatabaseFull(false);
    ByteReader reader(bytes);
    SdxImporter importer(db, navigator, audioChannel, withoutPids, counts);
    if (!importer.ReadRecords(reader)) db.prompter().message(kSdxDatabaseFullMessage);
    if (summary) *summary = counts;
    db.CreateDefaultFavoriteGroups(profile);
    navigator.InsertFavoriteGroupItems();
    return 1;
}

}  // namespace cf
