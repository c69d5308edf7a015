/*
 * Rebuilds a ChannelDatabase from Enigma2 settings read by e2::ReadSettings, then reports what was
 * read and what was left out. Enigma2Import resets the database, creates the default favourite
 * groups, and hands the settings to one Enigma2Builder. With a lamedb, the builder first turns its
 * satellite transponders into satellites and TPs, then writes its admitted services as programs in
 * bouquet order, then names the favourite groups after the bouquets. Without a lamedb, only the
 * satellites and transponders of satellites.xml are built. Each left-out item is counted under
 * exactly one reason in the caller's Enigma2ImportSummary, which Enigma2SummaryText turns into the
 * final message.
 */
#include "Enigma2Import.h"

#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ChannelDatabase.h"
#include "ImportText.h"
#include "Prompter.h"
#include "SatCodexImport.h"
#include "SettingsFolder.h"
#include "Utf8.h"

namespace cf {

namespace {

// Service types taken as TV and as radio; every other type is left out.
bool IsTvType(int type) {
    // Service.type values that count as TV; WriteProgram writes "Service Type" 1 for these and 0
    // for the radio types below.
    return type == 1 || type == 17 || type == 22 || type == 25 || type == 31 || type == 32;
}
bool IsRadioType(int type) { return type == 2 || type == 10; }

// What stands for a TP where a service's transponder gives none.
constexpr int kOtherSystem = -1;  // DVB-C, DVB-T or ATSC
// Only BuildFromLamedb produces this value, for a service whose (namespace, tsid, onid) matches no
// lamedb transponder; TransponderTps never returns it.
constexpr int kUnlisted = -2;     // the lamedb lists no such transponder
constexpr int kNoRoom = -3;       // beyond the satellites or TPs the receiver numbers

// SatelliteAt hands out satellite ids 1 to 254, TpOf TP ids 1 to 1023 per satellite, and
// WriteProgram prog ids 1 to 1023 per TP.
constexpr uint32_t kMaxSatId = 254;
constexpr uint32_t kMaxTpId = 1023;
constexpr uint32_t kMaxProgId = 1023;
// Orbital positions in tenths of a degree: 1800 is 180.0E; west ones are
// stored as 3600 minus their value.
constexpr int kHalfCircle = 1800;
constexpr int kFullCircle = 3600;
// As the SatCodex import sets them: Ku band above this frequency (MHz) gets
// the 11300 MHz oscillator, C band 5150.
constexpr uint32_t kKuBandFrom = 8225;

// A lamedb position (west negative, some writers use 3600 - v) as sat_orbit.
int SatOrbit(int orbital) {
    // Example: -130 becomes 3470, and 3470 stays 3470; the modulo folds 3600 to 0.
    if (orbital < 0) orbital += kFullCircle;
    return orbital % kFullCircle;
}

std::string PositionName(int satOrbit) {
    // Example: 3470 gives "13.0W", 192 gives "19.2E"; 1800 is not above the half circle, so it
    // gives "180.0E".
    const bool west = satOrbit > kHalfCircle;
    const int tenths = west ? kFullCircle - satOrbit : satOrbit;
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d%c", tenths / 10, tenths % 10, west ? 'W' : 'E');
    return text;
}

// kHz or symbols/s to the nearest thousand, a half up.
uint32_t Thousands(uint32_t value) { return uint32_t((uint64_t(value) + 500) / 1000); }

// H and circular left are horizontal (0); V and circular right vertical (1).
int TemplatePolarisation(int polarisation) { return polarisation == 1 || polarisation == 3; }

// Settings text as a name: control characters (U+0000-U+001F, U+007F-U+009F)
// removed; bytes that are not UTF-8 read as Latin-1.
std::string CleanName(std::string_view bytes) {
    // First pass drops ASCII control bytes before conversion. C1 controls exist only after
    // conversion, as 0xC2 followed by 0x80 to 0x9F, so the second loop skips both bytes of each
    // such pair.
    std::string raw;
    raw.reserve(bytes.size());
    for (char c : bytes)
        if (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F) raw += c;
    const std::string utf8 = SingleByteTextToUtf8(raw);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<uint8_t>(utf8[i + 1]) : 0;
        if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
            ++i;
            continue;
        }
        out += utf8[i];
    }
    return out;
}

// Fields unused by a given map stay zero. The TP map uses (satellite index, MHz, pol, 0); the
// service maps use (sid, tsid, onid, namespace or 0); byKey uses (namespace, tsid, onid, 0).
struct TransportKey {
    uint32_t a = 0, b = 0, c = 0, d = 0;
    bool operator==(const TransportKey&) const = default;
};
// Mixes the four 32-bit fields into one hash, two fields per 64-bit word.
struct TransportKeyHash {
    size_t operator()(const TransportKey& k) const {
        uint64_t h = (uint64_t(k.a) << 32 | k.b) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(k.c) << 32 | k.d) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        return size_t(h * 0xBF58476D1CE4E5B9ull);
    }
};
template <typename T>
using KeyMap = std::unordered_map<TransportKey, T, TransportKeyHash>;

// Holds the state shared by one import. It keeps satellites by orbit and TPs by place, so repeated
// positions reuse the node written first. The m_tps indices returned by TpOf are the values that
// TransponderTps hands to BuildFromLamedb.
class Enigma2Builder {
public:
    Enigma2Builder(ChannelDatabase& db, const e2::Settings& settings, int audioChannel,
                   bool withoutPids, Enigma2ImportSummary& summary)
        : m_db(db),
          m_settings(settings),
          m_fields(db),
          m_audioChannel(std::to_string(audioChannel)),
          m_withoutPids(withoutPids),
          m_summary(summary) {
        // try_emplace keeps the first satellites.xml name for an orbit. The stored pointers point
        // into m_settings, which must outlive the builder.
        for (const e2::XmlSatellite& sat : settings.satellites)
            m_xmlNames.try_emplace(SatOrbit(sat.position), &sat.name);
    }

    void BuildFromLamedb();
    void BuildFromSatellites();
    void NameGroups();

private:
    // nextTp is the next tp_id this satellite will issue; it starts at 1.
    struct Satellite {
        uint32_t id;
        uint32_t nextTp = 1;
    };
    // nextProg is the next prog_id on this TP; Admit refuses the service once it passes 1023.
    struct Tp {
        uint32_t satId;
        uint32_t tpId;
        uint32_t nextProg = 1;
    };

    int Field(int kind, const char* name) { return m_fields(kind, name); }
    void Set(int kind, int slot, const char* name, std::string_view text) {
        m_db.SetNodeData(kind, slot, Field(kind, name), text, true);
    }
    void SetNumber(int kind, int slot, const char* name, uint32_t value) {
        Set(kind, slot, name, std::to_string(value));
    }
    std::optional<size_t> SatelliteAt(int satOrbit, uint32_t firstMhz);
    std::optional<size_t> TpOf(size_t sat, uint32_t mhz, int pol, uint32_t sym, uint32_t tsId,
                               uint32_t networkId);
    std::vector<int> TransponderTps();
    std::vector<size_t> ProgramOrder(std::vector<uint32_t>& groups);
    bool Admit(const e2::Service& service, int tp);
    void WriteProgram(const e2::Service& service, Tp& tp, uint32_t groups);

    ChannelDatabase& m_db;
    const e2::Settings& m_settings;
    FieldIndexCache m_fields;
    std::string m_audioChannel;
    bool m_withoutPids;
    Enigma2ImportSummary& m_summary;
    std::unordered_map<int, const std::string*> m_xmlNames;  // first name per sat_orbit
    std::vector<Satellite> m_sats;
    // Maps a sat_orbit to its index in m_sats; that index is the first part of a TP place key.
    std::unordered_map<int, size_t> m_satByOrbit;
    std::vector<Tp> m_tps;
    KeyMap<size_t> m_tpByPlace;  // (satellite, MHz, pol) -> TP
};

// Returns the existing satellite at this orbit, or creates one. The new satellite gets the next
// id, the xml name or the position name, and one oscillator for both LNB bands. Gives nullopt when
// 254 satellites exist or NewNode fails.
std::optional<size_t> Enigma2Builder::SatelliteAt(int satOrbit, uint32_t firstMhz) {
    if (const auto found = m_satByOrbit.find(satOrbit); found != m_satByOrbit.end())
        return found->second;
    if (m_sats.size() >= kMaxSatId) return std::nullopt;
    const std::optional<NewNodeResult> created = m_db.NewNode(kSatNode);
    if (!created) return std::nullopt;
    const int slot = created->slot;
    const uint32_t id = uint32_t(m_sats.size() + 1);
    SetNumber(kSatNode, slot, "sat_id", id);
    const auto xmlName = m_xmlNames.find(satOrbit);
    const std::string name =
        xmlName != m_xmlNames.end() ? CleanName(*xmlName->second) : PositionName(satOrbit);
    WriteNodeName(m_db, kSatNode, slot, Field(kSatNode, "satname"), Field(kSatNode, "name_len"),
                  name);
    SetNumber(kSatNode, slot, "sat_orbit", uint32_t(satOrbit));
    // The oscillator follows the frequency that first created the satellite. Example: 11727 MHz
    // gives 11300, 3840 MHz gives 5150.
    const uint32_t lnb = firstMhz > kKuBandFrom ? 11300 : 5150;
    SetNumber(kSatNode, slot, "lnb_low", lnb);
    SetNumber(kSatNode, slot, "lnb_high", lnb);
    m_sats.push_back({id});
    m_satByOrbit.emplace(satOrbit, m_sats.size() - 1);
    ++m_summary.satellites;
    return m_sats.size() - 1;
}

std::optional<size_t> Enigma2Builder::TpOf(size_t sat, uint32_t mhz, int pol, uint32_t sym,
                                           uint32_t tsId, uint32_t networkId) {
    // Symbol rate, tsid and onid are not part of the key. A second transponder at the same
    // frequency and polarisation reuses the first TP and keeps that TP's values.
    const TransportKey place{uint32_t(sat), mhz, uint32_t(pol), 0};
    if (const auto found = m_tpByPlace.find(place); found != m_tpByPlace.end())
        return found->second;
    Satellite& satellite = m_sats[sat];
    // tp_id counts per satellite, so once 1023 TPs exist, only this satellite refuses new TPs.
    if (satellite.nextTp > kMaxTpId) return std::nullopt;
    const std::optional<NewNodeResult> created = m_db.NewNode(kTpNode);
    if (!created) return std::nullopt;
    const int slot = created->slot;
    const uint32_t tpId = satellite.nextTp++;
    SetNumber(kTpNode, slot, "sat_id", satellite.id);
    SetNumber(kTpNode, slot, "tp_id", tpId);
    SetNumber(kTpNode, slot, "frq", mhz);
    SetNumber(kTpNode, slot, "pol", uint32_t(pol));
    SetNumber(kTpNode, slot, "sym", sym);
    SetNumber(kTpNode, slot, "t_s_id", tsId);
    SetNumber(kTpNode, slot, "network_id", networkId);
    m_tps.push_back({satellite.id, tpId});
    m_tpByPlace.emplace(place, m_tps.size() - 1);
    ++m_summary.transponders;
    return m_tps.size() - 1;
}

// The TP of each lamedb transponder: its index in m_tps, or kOtherSystem or
// kNoRoom.
std::vector<int> Enigma2Builder::TransponderTps() {
    std::vector<int> tps;
    tps.reserve(m_settings.lamedb.transponders.size());
    for (const e2::Transponder& t : m_settings.lamedb.transponders) {
        // After a break the vector is shorter than the transponder list; BuildFromLamedb then
        // returns at its own fullness check.
        if (m_db.DatabaseFull()) break;
        if (t.system != e2::DeliverySystem::Satellite) {
            ++m_summary.otherSystemTransponders;
            tps.push_back(kOtherSystem);
            continue;
        }
        const uint32_t mhz = Thousands(t.frequency);
        std::optional<size_t> tp;
        if (const auto sat = SatelliteAt(SatOrbit(t.orbital), mhz))
            tp = TpOf(*sat, mhz, TemplatePolarisation(t.polarisation), Thousands(t.symbolRate),
                      t.tsId, t.networkId);
        // A failure caused by the database filling up is not counted as noRoom; fullness gets its
        // own message in Enigma2Import.
        if (!tp && !m_db.DatabaseFull()) ++m_summary.noRoom;
        tps.push_back(tp ? int(*tp) : kNoRoom);
    }
    return tps;
}

// The services in program order: first appearance in the bouquets, then the
// rest in lamedb order. groups receives each service's favourite-group bits.
std::vector<size_t> Enigma2Builder::ProgramOrder(std::vector<uint32_t>& groups) {
    const std::vector<e2::Service>& services = m_settings.lamedb.services;
    // A bouquet reference is looked up first with its namespace, then by (sid, tsid, onid) alone.
    // With try_emplace, the first lamedb service wins on duplicate keys.
    KeyMap<size_t> exact, withoutNamespace;
    for (size_t i = 0; i < services.size(); ++i) {
        const e2::Service& s = services[i];
        exact.try_emplace({s.serviceId, s.tsId, s.networkId, s.dvbNamespace}, i);
        withoutNamespace.try_emplace({s.serviceId, s.tsId, s.networkId, 0}, i);
    }
    const size_t groupCount =
        m_db.FavoriteGroups() ? size_t(std::max<int>(m_db.FavoriteGroups()->groupCount, 0)) : 0;
    groups.assign(services.size(), 0);
    std::vector<bool> placed(services.size(), false);
    std::vector<size_t> order;
    order.reserve(services.size());
    for (size_t g = 0; g < m_settings.bouquets.size(); ++g) {
        // Such a bouquet still places its services in program order; only its group bit is left
        // out.
        if (g >= groupCount || g >= 32) ++m_summary.bouquetsBeyondGroups;
        for (const e2::ServiceRef& ref : m_settings.bouquets[g].bouquet.services) {
            auto found = exact.find({ref.serviceId, ref.tsId, ref.networkId, ref.dvbNamespace});
            if (found == exact.end())
                found = withoutNamespace.find({ref.serviceId, ref.tsId, ref.networkId, 0});
            if (found == withoutNamespace.end()) continue;
            const size_t i = found->second;
            if (g < groupCount && g < 32) groups[i] |= uint32_t(1) << g;
            // A service in several bouquets takes its place from the first one and collects a bit
            // from each group bouquet.
            if (!placed[i]) order.push_back(i);
            placed[i] = true;
        }
    }
    for (size_t i = 0; i < services.size(); ++i)
        if (!placed[i]) order.push_back(i);
    return order;
}

// Whether a service becomes a program; counts the reason when not.
bool Enigma2Builder::Admit(const e2::Service& service, int tp) {
    // The reasons are tested in this order, so each refused service is counted under exactly one
    // reason. The TP index is read only after the three negative markers have been excluded.
    if (tp == kUnlisted) {
        ++m_summary.unlistedTransponder;
    } else if (tp == kOtherSystem) {
        ++m_summary.otherSystemServices;
    } else if (tp == kNoRoom) {
        ++m_summary.noRoom;
    } else if (!IsTvType(service.type) && !IsRadioType(service.type)) {
        ++m_summary.otherServiceTypes;
    } else if (!m_withoutPids && service.pids[e2::kVideoPid] == 0 &&
               service.pids[e2::kAudioPid] == 0 && service.pids[e2::kAc3Pid] == 0) {
        ++m_summary.withoutPids;
    } else if (m_tps[size_t(tp)].nextProg > kMaxProgId) {
        ++m_summary.noRoom;
    } else {
        return true;
    }
    return false;
}

void Enigma2Builder::WriteProgram(const e2::Service& service, Tp& tp, uint32_t groups) {
    const std::optional<NewNodeResult> created = m_db.NewNode(kProgNode);
    if (!created) return;
    const int slot = created->slot;
    const auto& pids = service.pids;
    WriteNodeName(m_db, kProgNode, slot, Field(kProgNode, "Service Name"),
                  Field(kProgNode, "name_len"), CleanName(service.name));
    WriteNodeName(m_db, kProgNode, slot, Field(kProgNode, "service_provider_name"),
                  Field(kProgNode, "provider_name_len"), CleanName(service.provider));
    const uint32_t video = pids[e2::kVideoPid];
    SetNumber(kProgNode, slot, "Video Pid", video);
    // Falls back to the AC3 PID when there is no plain audio PID.
    SetNumber(kProgNode, slot, "Audio Pid1",
              pids[e2::kAudioPid] ? pids[e2::kAudioPid] : pids[e2::kAc3Pid]);
    // Without a PCR PID the video PID stands in; for radio both can be 0.
    SetNumber(kProgNode, slot, "PCR Pid", pids[e2::kPcrPid] ? pids[e2::kPcrPid] : video);
    SetNumber(kProgNode, slot, "teletext_pid", pids[e2::kTeletextPid]);
    SetNumber(kProgNode, slot, "Service ID", service.serviceId);
    Set(kProgNode, slot, "Service Type", IsTvType(service.type) ? "1" : "0");
    Set(kProgNode, slot, "audio_count", "1");
    SetNumber(kProgNode, slot, "sat_id", tp.satId);
    SetNumber(kProgNode, slot, "tp_id", tp.tpId);
    // Post-increment: the first program on a TP gets prog_id 1.
    SetNumber(kProgNode, slot, "prog_id", tp.nextProg++);
    Set(kProgNode, slot, "audio_channel", m_audioChannel);
    // Group 32 is the word's top bit: written as hexadecimal, not as a negative number.
    char bits[16];
    std::snprintf(bits, sizeof bits, "0x%X", unsigned(groups));
    Set(kProgNode, slot, "Favorite Group", bits);
    ++m_summary.programs;
}

void Enigma2Builder::BuildFromLamedb() {
    // tpOf[i] belongs to lamedb transponder i. With try_emplace, the first transponder with a
    // given key decides the TP of its services.
    const std::vector<int> tpOf = TransponderTps();
    KeyMap<int> byKey;  // (namespace, tsid, onid) -> TP, the first transponder's
    const auto& transponders = m_settings.lamedb.transponders;
    for (size_t i = 0; i < tpOf.size(); ++i) {
        const e2::Transponder& t = transponders[i];
        byKey.try_emplace({t.dvbNamespace, t.tsId, t.networkId, 0}, tpOf[i]);
    }
    std::vector<uint32_t> groups;
    for (const size_t i : ProgramOrder(groups)) {
        // Checked before each service, so a full database stops the import without counting the
        // remaining services.
        if (m_db.DatabaseFull()) return;
        const e2::Service& service = m_settings.lamedb.services[i];
        const auto found = byKey.find({service.dvbNamespace, service.tsId, service.networkId, 0});
        // A match can still carry kOtherSystem or kNoRoom; Admit counts those.
        const int tp = found == byKey.end() ? kUnlisted : found->second;
        if (Admit(service, tp)) WriteProgram(service, m_tps[size_t(tp)], groups[i]);
    }
}

void Enigma2Builder::BuildFromSatellites() {
    for (const e2::XmlSatellite& xml : m_settings.satellites) {
        // An empty transponder list picks the Ku oscillator, since 8226 is above kKuBandFrom.
        const uint32_t firstMhz =
            xml.transponders.empty() ? kKuBandFrom + 1 : Thousands(xml.transponders[0].frequency);
        const std::optional<size_t> sat = SatelliteAt(SatOrbit(xml.position), firstMhz);
        // Checked after SatelliteAt, so a failure from a full database is not counted as noRoom.
        if (m_db.DatabaseFull()) return;
        if (!sat) {
            // A satellite that cannot be created loses all its transponders, each counted once.
            m_summary.noRoom += int(xml.transponders.size());
            continue;
        }
        for (const e2::XmlTransponder& t : xml.transponders) {
            const uint32_t mhz = Thousands(t.frequency);
            if (!TpOf(*sat, mhz, TemplatePolarisation(t.polarisation), Thousands(t.symbolRate), 0,
                      0)) {
                if (m_db.DatabaseFull()) return;
                ++m_summary.noRoom;
            }
        }
    }
}

// The bouquets that became groups lend them their names, cut to the name field.
void Enigma2Builder::NameGroups() {
    std::optional<FavoriteGroupSet>& set = m_db.FavoriteGroups();
    if (!set) return;
    // Each name is cut to the field length and then padded with NUL bytes, so every stored name is
    // exactly length bytes. Groups beyond the bouquets keep their default names.
    const size_t length = size_t(std::max<int>(set->nameLength, 0));
    for (size_t g = 0; g < m_settings.bouquets.size() && g < set->names.size(); ++g) {
        std::string name =
            CutUtf8(CleanName(m_settings.bouquets[g].bouquet.name), SIZE_MAX, length);
        name.resize(length, '\0');
        set->names[g] = std::move(name);
    }
}

std::string Count(int n, const char* one, const char* many) {
    // Example: Count(1, "TP", "TPs") gives "1 TP"; Count(0, ...) gives "0 TPs".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// The three read counts do not enter the sum, so only the reasons can trigger the summary message.
bool Enigma2ImportSummary::LeftOutAny() const {
    return withoutPids + otherServiceTypes + otherSystemTransponders + otherSystemServices +
               unlistedTransponder + noRoom + bouquetsBeyondGroups + unsafeBouquetNames +
               missingBouquetFiles >
           0;
}

std::string Enigma2SummaryText(const Enigma2ImportSummary& s) {
    std::string text = "Read " + Count(s.satellites, "satellite", "satellites") + ", " +
                       Count(s.transponders, "TP", "TPs") + ", " +
                       Count(s.programs, "program", "programs") + ".";
    // Each reason: its count, the counted thing in the singular and plural, and the rest.
    const struct {
        int count;
        const char* one;
        const char* many;
        std::string rest;
    } reasons[] = {
        {s.withoutPids, "service", "services",
         " without PIDs (to include them, turn on \"Import services without PIDs\" in Set Default "
         "Value, or give --pidless)"},
        {s.otherServiceTypes, "service that is", "services that are", " neither TV nor radio"},
        {s.otherSystemTransponders, "transponder", "transponders",
         " that are not DVB-S, with " + Count(s.otherSystemServices, "service", "services")},
        {s.unlistedTransponder, "service", "services", " of transponders the lamedb does not list"},
        {s.noRoom, "entry", "entries",
         " beyond the receiver's numbers of satellites, TPs or programs"},
        {s.bouquetsBeyondGroups, "bouquet", "bouquets", " beyond the favourite groups"},
        {s.unsafeBouquetNames, "bouquet", "bouquets",
         " whose file name is not a plain name inside the folder (not opened)"},
        {s.missingBouquetFiles, "bouquet file", "bouquet files", " that the folder does not hold"},
    };
    std::string leftOut;
    // Reasons with a zero count are skipped. The first listed reason opens with " Left out: " and
    // the later ones follow after "; ". otherSystemServices appears only inside the transponder
    // reason.
    for (const auto& reason : reasons)
        if (reason.count)
            leftOut += (leftOut.empty() ? " Left out: " : "; ") +
                       Count(reason.count, reason.one, reason.many) + reason.rest;
    return leftOut.empty() ? text : text + leftOut + ".";
}

bool Enigma2Import(ChannelDatabase& db, const Profile& profile, const std::string& path,
                   int audioChannel, bool withoutPids, Enigma2ImportSummary* summary) {
    e2::Settings settings;
    e2::ReadError error;
    if (!e2::ReadSettings(path, settings, error)) {
        // Returns before Reset, so an unreadable file leaves the current database as it was.
        db.prompter().message(std::string(kMsgEnigma2Unreadable) + error.Text());
        return false;
    }
    Enigma2ImportSummary counts;
    counts.unsafeBouquetNames = settings.unsafeBouquetNames;
    counts.missingBouquetFiles = settings.missingBouquetFiles;
    // The database must be reset, its node buffer allocated and its full flag cleared before any
    // NewNode. The default favourite groups must exist before the builder runs, because
    // ProgramOrder and NameGroups read them.
    db.Reset();
    db.AllocateNodeBuffer();
    db.SetDatabaseFull(false);
    db.CreateDefaultFavoriteGroups(profile);
    Enigma2Builder builder(db, settings, audioChannel, withoutPids, counts);
    // The satellites.xml data serves only for satellite names when a lamedb exists; its own
    // transponders are built only without one.
    if (settings.hasLamedb) {
        builder.BuildFromLamedb();
        builder.NameGroups();
    } else {
        builder.BuildFromSatellites();
    }
    if (db.DatabaseFull()) db.prompter().message(kSdxDatabaseFullMessage);
    if (counts.LeftOutAny()) db.prompter().message(Enigma2SummaryText(counts));
    if (summary) *summary = counts;
    return true;
}

}  // namespace cf
