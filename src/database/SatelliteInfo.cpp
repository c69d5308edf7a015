/*
 * Backs the satellite dialog with one satellite record of the database. Open fills a SatelliteForm
 * either with add-mode defaults or by reading the record in m_slot, turning stored numbers into
 * indices of the entry tables. Validate checks the form on OK and shows any refusal through the
 * prompter, and Store writes the form back through those same tables. Every read and write first
 * looks up the field's list position, so a field the template does not position is never touched.
 * In add mode the record exists only after Store calls CreateSatellite, which sets m_slot; until
 * then Read returns nothing.
 */
#include "SatelliteInfo.h"

#include <array>
#include <cstdio>

#include "ChannelDatabase.h"
#include "ImportText.h"
#include "NavigatorModel.h"
#include "Prompter.h"

namespace cf {

namespace {

// Orbits are tenths of a degree; for example, 3450 reads as 3600 - 3450 = 150, that is 15.0 West.
constexpr uint32_t kMaxOrbit = 3600;
constexpr uint32_t kEastOrbitLimit = 1800;
// The upper bound Validate allows for "position".
constexpr int32_t kMaxPosition = 59;
constexpr double kMaxLongitude = 180.0;
// A DiSEqC entry value packs the type above bit 16 and the port below it. For example, entry "3/4"
// has t = 2 and p = 3, so its value is 2 * 65536 + 2 = 131074, stored as DiSEqC_type 2 and
// DiSEqC_port 2.
constexpr uint32_t kDiseqcTypeShift = 16;
constexpr uint32_t kDiseqcTypeMask = 7;
constexpr uint32_t kDiseqcPortMask = 15;
// One "Disable" entry plus 2 + 4 + 8 + 16 port entries.
constexpr size_t kDiseqcEntryCount = 31;

// Each entry's text pointer points into texts of the same object, so the table is built once as a
// static and never copied.
struct DiseqcTable {
    std::array<std::string, kDiseqcEntryCount> texts;
    std::array<ChoiceEntry, kDiseqcEntryCount> entries;

    DiseqcTable() {
        texts[0] = "Disable";
        entries[0] = {texts[0].c_str(), 0};
        size_t i = 1;
        // i runs on across all four port counts and ends at 31, so every slot is filled exactly
        // once.
        for (uint32_t t = 1; t <= 4; ++t) {
            const uint32_t ports = 1u << t;
            for (uint32_t p = 1; p <= ports; ++p, ++i) {
                texts[i] = std::to_string(p) + "/" + std::to_string(ports);
                entries[i] = {texts[i].c_str(), (t << kDiseqcTypeShift) + (p - 1)};
            }
        }
    }
};

// False for -1, the "no selection" index, and for any other index outside the table.
bool IsSelected(std::span<const ChoiceEntry> entries, int index) {
    return index >= 0 && static_cast<size_t>(index) < entries.size();
}

}  // namespace

// The function-local static builds the table on the first call and keeps it for the program's
// lifetime.
std::span<const ChoiceEntry> DiseqcEntries() {
    static const DiseqcTable table;
    return table.entries;
}

// For example, 192 gives 19.2 East, 1800 gives 180.0 East, 3600 gives 0.0 West, and 3601 gives
// none.
std::optional<Longitude> OrbitToLongitude(uint32_t orbit) {
    if (orbit <= kEastOrbitLimit) return Longitude{false, orbit * 0.1};
    if (orbit <= kMaxOrbit) return Longitude{true, (kMaxOrbit - orbit) * 0.1};
    return std::nullopt;
}

uint32_t LongitudeToOrbit(double degrees, bool west) {
    const double tenths = degrees * 10 + 0.01;
    uint32_t orbit = tenths <= 0 ? 0 : tenths >= kMaxOrbit ? kMaxOrbit : static_cast<uint32_t>(tenths);
    return west ? kMaxOrbit - orbit : orbit;
}

// The left-justified five-wide format pads short values such as "0.0" with blanks, and the loop
// strips them again.
std::string FormatLongitude(double degrees) {
    char text[64];
    std::snprintf(text, sizeof text, "%-5.1f", degrees);
    std::string shown = text;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

SatelliteInfo::SatelliteInfo(ChannelDatabase& db, NodeDialogMode mode, NavNode& node)
    : m_db(db), m_mode(mode), m_node(node) {
    // In add mode m_slot stays -1 until CreateSatellite gives the new record a slot.
    if (mode == NodeDialogMode::Edit) m_slot = static_cast<int>(node.slotOrGroup);
}

// A negative index means the template gives the field no position. HasControl, Read, Write and
// StoreName all test for that.
int SatelliteInfo::PositionField(const char* name) const {
    return m_db.FieldIndexByName(kSatNode, name, false);
}

bool SatelliteInfo::HasControl(SatelliteControl control) const {
    auto has = [this](const char* name) { return PositionField(name) >= 0; };
    // Name and Reset always show. Tuner and Diseqc show when either of their two fields is
    // positioned.
    switch (control) {
        case SatelliteControl::Name:
        case SatelliteControl::Reset:
            return true;
        case SatelliteControl::SelectedFlag: return has("selected_flag");
        case SatelliteControl::Tuner: return has("tuner1_valid") || has("tuner2_valid");
        case SatelliteControl::LnbType: return has("lnb_type");
        case SatelliteControl::FirstFrequency: return has("lnb_low");
        case SatelliteControl::SecondFrequency: return has("lnb_high");
        case SatelliteControl::Position: return has("position");
        case SatelliteControl::Longitude:
        case SatelliteControl::EastWest:
            return has("sat_orbit");
        case SatelliteControl::Diseqc: return has("DiSEqC_type") || has("DiSEqC_port");
        case SatelliteControl::K22: return has("k22");
        case SatelliteControl::V12: return has("v12");
        case SatelliteControl::Toneburst: return has("toneburst");
    }
    return false;
}

std::optional<uint32_t> SatelliteInfo::Read(const char* name) const {
    const int field = PositionField(name);
    // Nothing when the field is unpositioned or when no record exists yet, as in add mode before
    // Store.
    if (field < 0 || m_slot < 0) return std::nullopt;
    return m_db.GetNodeNumber(kSatNode, m_slot, field, false);
}

void SatelliteInfo::Write(const char* name, int64_t value) {
    const int field = PositionField(name);
    // An unpositioned field is silently left out. The value is stored as integer text.
    if (field >= 0) m_db.SetNodeData(kSatNode, m_slot, field, IntegerText(value), false);
}

// A list without a selection (a stored value the list does not offer) leaves
// its field as it is, rather than overwriting a value the dialog never showed.
void SatelliteInfo::WriteChoice(const char* name, std::span<const ChoiceEntry> entries, int index) {
    if (IsSelected(entries, index)) Write(name, entries[size_t(index)].value);
}

// ---- opening ----------------------------------------------------------------------

SatelliteForm SatelliteInfo::Open() {
    return m_mode == NodeDialogMode::Add ? AddDefaults() : Load();
}

// Every list starts on its first entry: no tuner, Standard LNB, 5150 MHz, East, DiSEqC disabled,
// 22 kHz off, 0 V and no toneburst. Position "0" and longitude "0.0" come from the form's own
// defaults.
SatelliteForm SatelliteInfo::AddDefaults() {
    SatelliteForm form;
    form.name = kNewSatelliteName;
    m_node.name = form.name;
    form.tuner = 0;
    form.lnbType = 0;
    form.first = 0;
    form.eastWest = kEast;
    form.diseqc = 0;
    form.k22 = 0;
    form.v12 = 0;
    form.toneburst = 0;
    return form;
}

SatelliteForm SatelliteInfo::Load() const {
    SatelliteForm form;
    // A node without a name gives the bare form, with every list unselected.
    if (m_node.name.empty()) return form;
    form.name = m_node.name;
    if (auto flag = Read("selected_flag")) form.selected = *flag != 0;
    // The two flags add up to the tuner entry's index: tuner1 alone gives 1 and both give 3.
    form.tuner = (Read("tuner1_valid").value_or(0) != 0 ? 1 : 0) +
                 (Read("tuner2_valid").value_or(0) != 0 ? 2 : 0);
    LoadLnb(form);
    if (auto position = Read("position")) form.position = IntegerText(*position);
    LoadOrbit(form);
    // A type and port pair the table lacks gives -1, so the DiSEqC list shows nothing and
    // StoreLists leaves both fields as they are.
    const uint32_t diseqc = ((Read("DiSEqC_type").value_or(0) & kDiseqcTypeMask) << kDiseqcTypeShift) +
                            (Read("DiSEqC_port").value_or(0) & kDiseqcPortMask);
    form.diseqc = ChoiceIndexOf(DiseqcEntries(), diseqc);
    // An absent field also leaves its list unselected.
    auto choice = [this](const char* name, std::span<const ChoiceEntry> entries) {
        const std::optional<uint32_t> value = Read(name);
        return value ? ChoiceIndexOf(entries, *value) : -1;
    };
    form.k22 = choice("k22", kOffOnEntries);
    form.v12 = choice("v12", kVoltageEntries);
    form.toneburst = choice("toneburst", kToneburstEntries);
    return form;
}

void SatelliteInfo::LoadLnb(SatelliteForm& form) const {
    const std::optional<uint32_t> type = Read("lnb_type");
    const int index = type ? ChoiceIndexOf(kLnbTypeEntries, *type) : -1;
    // A stored type outside the table keeps the form's defaults: no LNB type, no first frequency
    // and an empty second list.
    if (type && index < 0) return;  // both frequency lists stay as filled
    auto frequency = [this](const char* name) {
        const std::optional<uint32_t> value = Read(name);
        return value ? ChoiceIndexOf(kFrequencyEntries, *value) : -1;
    };
    form.lnbType = index;
    form.first = frequency("lnb_low");
    // This relies on Standard being entry 0, the only type with a single frequency; an absent type
    // (-1) counts as single as well.
    const bool twoFrequencies = index > 0;
    form.secondFilled = twoFrequencies;
    form.secondEnabled = twoFrequencies;
    form.second = twoFrequencies ? frequency("lnb_high") : -1;
}

void SatelliteInfo::LoadOrbit(SatelliteForm& form) const {
    const std::optional<uint32_t> orbit = Read("sat_orbit");
    // An absent orbit keeps longitude "0.0" and leaves East/West unselected.
    if (!orbit) return;
    const std::optional<Longitude> longitude = OrbitToLongitude(*orbit);
    if (!longitude) {
        m_db.prompter().message(kMsgOrbitBug);
        return;
    }
    form.eastWest = longitude->west ? kWest : kEast;
    form.longitude = FormatLongitude(longitude->degrees);
}

void SatelliteInfo::OnLnbTypeChanged(SatelliteForm& form, int index) {
    form.lnbType = index;
    form.firstFilled = true;
    // An out-of-range index counts as Standard, although form.lnbType keeps that index.
    const uint32_t type = IsSelected(kLnbTypeEntries, index) ? kLnbTypeEntries[index].value : 0;
    if (type == kLnbStandard) {
        form.first = ChoiceIndexOf(kFrequencyEntries, 5150);
        form.secondFilled = false;
        form.secondEnabled = false;
        form.second = -1;
        return;
    }
    const bool user = type == kLnbUser;
    form.secondFilled = true;
    form.secondEnabled = true;
    // User gives 5150 and 5750 MHz, and Universal gives 9750 and 10600 MHz.
    form.first = ChoiceIndexOf(kFrequencyEntries, user ? 5150 : 9750);
    form.second = ChoiceIndexOf(kFrequencyEntries, user ? 5750 : 10600);
}

// ---- checks on OK -----------------------------------------------------------------

FormCheck SatelliteInfo::Validate(const SatelliteForm& form) const {
    FormCheck check;
    Prompter& prompter = m_db.prompter();
    auto refuse = [&](const std::string& message, SatelliteControl control) {
        prompter.message(message);
        check.focus = static_cast<int>(control);
        return check;
    };
    // The checks run in a fixed order, so the first failing check decides the message and the
    // focused control. For example, a position of "60" fails only after the name and both numbers
    // have parsed.
    if (NameCharCount(form.name) > static_cast<size_t>(kMaxNameChars))
        return refuse(MaxCharsMessage(kMaxNameChars), SatelliteControl::Name);
    const bool hasPosition = HasControl(SatelliteControl::Position);
    const bool hasLongitude = HasControl(SatelliteControl::Longitude);
    const std::optional<int32_t> position = ParseIntegerText(form.position);
    const std::optional<double> longitude = ParseDecimalText(form.longitude);
    // Parse checks apply only to controls the template shows, so text in a hidden control is never
    // refused.
    if (hasPosition && !position) return refuse(kMsgEnterInteger, SatelliteControl::Position);
    if (hasLongitude && !longitude) return refuse(kMsgEnterNumber, SatelliteControl::Longitude);
    // A missing parent only shows a message; validation goes on.
    if (!m_node.parentItem) prompter.message(kMsgNoParentItem);
    if (form.name.empty()) return refuse(kMsgEmptySatelliteName, SatelliteControl::Name);
    if (hasPosition && (*position < 0 || *position > kMaxPosition))
        return refuse(kMsgSatellitePosition, SatelliteControl::Position);
    if (hasLongitude && (*longitude < 0.0 || *longitude > kMaxLongitude))
        return refuse(kMsgSatelliteLongitude, SatelliteControl::Longitude);
    check.ok = true;
    return check;
}

// ---- storing ----------------------------------------------------------------------

// The id is taken before the node, so that a full satellite list leaves no
// half-made satellite behind.
bool SatelliteInfo::CreateSatellite() {
    // A result of 0 means no free satellite number is left, and a negative result means the list
    // is full.
    const int id = m_db.AllocateIdNumber(kSatNode);
    if (id <= 0) {
        m_db.prompter().message(id == 0 ? kMsgNoSatelliteNumber : kMsgNoRoomForSatellite);
        return false;
    }
    const std::optional<NewNodeResult> created = m_db.NewNode(kSatNode);
    if (!created) {
        m_db.prompter().message(kMsgNoRoomForSatellite);
        return false;
    }
    m_slot = created->slot;
    m_node.slotOrGroup = static_cast<uint32_t>(created->slot);
    m_node.id = static_cast<uint32_t>(id);
    // The id is written only after the node exists, so m_slot is already set when Write runs.
    Write("sat_id", id);
    return true;
}

void SatelliteInfo::StoreName(const std::string& name) {
    // Only "satname" has to be positioned; both indices are then looked up with the other flag, so
    // "name_len" is written either way.
    if (PositionField("satname") < 0) return;
    WriteNodeName(m_db, kSatNode, m_slot, m_db.FieldIndexByName(kSatNode, "satname", true),
                  m_db.FieldIndexByName(kSatNode, "name_len", true), name);
}

void SatelliteInfo::StoreLists(const SatelliteForm& form) {
    if (IsSelected(kTunerEntries, form.tuner)) {
        // A tuner index is its bit pair, so index 3 sets both flags.
        Write("tuner1_valid", form.tuner == 1 || form.tuner == 3);
        Write("tuner2_valid", form.tuner == 2 || form.tuner == 3);
    }
    WriteChoice("lnb_type", kLnbTypeEntries, form.lnbType);
    // An emptied list, such as the second frequency after choosing Standard, keeps the stored
    // frequency.
    if (form.firstFilled) WriteChoice("lnb_low", kFrequencyEntries, form.first);
    if (form.secondFilled) WriteChoice("lnb_high", kFrequencyEntries, form.second);
    if (IsSelected(DiseqcEntries(), form.diseqc)) {
        const uint32_t value = DiseqcEntries()[size_t(form.diseqc)].value;
        Write("DiSEqC_type", (value >> kDiseqcTypeShift) & kDiseqcTypeMask);
        Write("DiSEqC_port", value & kDiseqcPortMask);
    }
    WriteChoice("k22", kOffOnEntries, form.k22);
    WriteChoice("v12", kVoltageEntries, form.v12);
    WriteChoice("toneburst", kToneburstEntries, form.toneburst);
}

bool SatelliteInfo::Store(const SatelliteForm& form) {
    if (m_mode == NodeDialogMode::Add) {
        if (!CreateSatellite()) return false;
    } else if (!m_db.View(kSatNode).IsLive(m_slot)) {
        return false;
    }
    m_node.name = form.name;
    StoreName(form.name);
    Write("selected_flag", form.selected ? 1 : 0);
    StoreLists(form);
    // Text that does not parse, which Validate allows only for a hidden control, leaves the stored
    // value as it is.
    if (const std::optional<int32_t> position = ParseIntegerText(form.position))
        Write("position", *position);
    if (const std::optional<double> longitude = ParseDecimalText(form.longitude))
        Write("sat_orbit", LongitudeToOrbit(*longitude, form.eastWest == kWest));
    return true;
}

}  // namespace cf
