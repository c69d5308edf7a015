#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DialogInput.h"

namespace cf {

class ChannelDatabase;
struct NavNode;

// The satellite dialog's controls by their ids.
enum class SatelliteControl : int {
    Name = 1035,
    Position = 1036,
    Longitude = 1037,
    LnbType = 1038,
    FirstFrequency = 1039,
    EastWest = 1040,
    SecondFrequency = 1041,
    K22 = 1042,
    Diseqc = 1043,
    V12 = 1044,
    Toneburst = 1045,
    Reset = 1046,
    SelectedFlag = 1056,
    Tuner = 1057,
};

inline constexpr const char* kMsgEmptySatelliteName = "Empty satellite name!";
inline constexpr const char* kMsgSatellitePosition = "Satellite Position: [0,  59]";
inline constexpr const char* kMsgSatelliteLongitude = "Satellite Longitude: [0.0,  180.0]";
inline constexpr const char* kMsgOrbitBug = "BUG";
inline constexpr const char* kMsgNoRoomForSatellite =
    "The database is full: the new satellite was not added.";
inline constexpr const char* kMsgNoSatelliteNumber =
    "No free satellite number is left: the new satellite was not added.";

inline constexpr const char* kNewSatelliteName = "New Satellite";

inline constexpr ChoiceEntry kTunerEntries[] = {
    {"None", 0}, {"Tuner1_valid", 1}, {"Tuner2_valid", 2}, {"Both", 3}};
constexpr uint32_t kLnbStandard = 0;
constexpr uint32_t kLnbUser = 16;
constexpr uint32_t kLnbUniversal = 32;
inline constexpr ChoiceEntry kLnbTypeEntries[] = {
    {"Standard", kLnbStandard}, {"User", kLnbUser}, {"Universal", kLnbUniversal}};
inline constexpr ChoiceEntry kFrequencyEntries[] = {
    {"5150 MHz", 5150},   {"5750 MHz", 5750},   {"5950 MHz", 5950},   {"9750 MHz", 9750},
    {"10000 MHz", 10000}, {"10050 MHz", 10050}, {"10450 MHz", 10450}, {"10600 MHz", 10600},
    {"10700 MHz", 10700}, {"10750 MHz", 10750}, {"11250 MHz", 11250}, {"11300 MHz", 11300}};
inline constexpr ChoiceEntry kEastWestEntries[] = {{"East", 0}, {"West", 1}};
constexpr int kEast = 0;
constexpr int kWest = 1;
inline constexpr ChoiceEntry kOffOnEntries[] = {{"OFF", 0}, {"ON", 1}};
inline constexpr ChoiceEntry kVoltageEntries[] = {{"0 V", 0}, {"12 V", 1}};
inline constexpr ChoiceEntry kToneburstEntries[] = {{"OFF", 0}, {"A", 1}, {"B", 2}};

// The 31 DiSEqC entries: "Disable" (0), then "p/c" for c = 2, 4, 8, 16 ports
// and p = 1 to c, with the value t * 65536 + (p - 1) where c = 2^t.
std::span<const ChoiceEntry> DiseqcEntries();

// A longitude east or west of Greenwich, in degrees.
struct Longitude {
    bool west = false;
    double degrees = 0.0;
};
// "sat_orbit" (tenths of a degree; 1801 and up count westward from 3600) as a
// longitude; none outside 0 to 3600.
std::optional<Longitude> OrbitToLongitude(uint32_t orbit);
// The "sat_orbit" of a longitude: degrees * 10 + 0.01, truncated; West 3600 minus that.
uint32_t LongitudeToOrbit(double degrees, bool west);
// "%-5.1f" with the trailing blanks removed ("19.2", "0.0").
std::string FormatLongitude(double degrees);

// What the satellite dialog's controls hold. List selections are indices into
// their entry tables, -1 for none. The frequency lists may be empty (not filled).
struct SatelliteForm {
    std::string name;
    bool selected = false;
    int tuner = -1;
    int lnbType = -1;
    bool firstFilled = true;
    int first = -1;
    bool secondFilled = false;
    bool secondEnabled = false;
    int second = -1;
    std::string position = "0";
    std::string longitude = "0.0";
    int eastWest = -1;
    int diseqc = -1;
    int k22 = -1;
    int v12 = -1;
    int toneburst = -1;
};

// The satellite dialog without its widgets. Add mode creates a satellite for
// `node` (an empty satellite node of the tree) on OK; edit mode edits the
// satellite node.slotOrGroup. Every field but "name_len" takes part only when
// the template gives it a list position. Messages go to the database's prompter.
class SatelliteInfo {
public:
    SatelliteInfo(ChannelDatabase& db, NodeDialogMode mode, NavNode& node);

    NodeDialogMode Mode() const { return m_mode; }
    // False when the template lacks (or does not position) the control's field.
    bool HasControl(SatelliteControl control) const;

    // The values at opening and after Reset. Add mode also names the node
    // "New Satellite"; edit mode may show "BUG" for an orbit beyond 3600.
    SatelliteForm Open();
    // "LNB Type" changed by hand to entry index.
    static void OnLnbTypeChanged(SatelliteForm& form, int index);

    // The checks on OK; refusals shown through the prompter.
    FormCheck Validate(const SatelliteForm& form) const;
    // Stores a validated form into the record and the node (add mode: creates
    // the satellite first). False, with a message and nothing stored, when no
    // satellite can be created.
    bool Store(const SatelliteForm& form);

private:
    int PositionField(const char* name) const;
    std::optional<uint32_t> Read(const char* name) const;
    void Write(const char* name, int64_t value);
    void WriteChoice(const char* name, std::span<const ChoiceEntry> entries, int index);
    SatelliteForm AddDefaults();
    SatelliteForm Load() const;
    void LoadLnb(SatelliteForm& form) const;
    void LoadOrbit(SatelliteForm& form) const;
    bool CreateSatellite();
    void StoreName(const std::string& name);
    void StoreLists(const SatelliteForm& form);

    ChannelDatabase& m_db;
    NodeDialogMode m_mode;
    NavNode& m_node;
    int m_slot = -1;  // the satellite's slot once it exists
};

}  // namespace cf
