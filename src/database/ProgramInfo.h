#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "DialogInput.h"

namespace cf {

class ChannelDatabase;
struct NavNode;

// The program dialog's two modes.
enum class ProgramInfoMode { Edit = 1, Insert = 2 };

// The program dialog's controls by their ids.
enum class ProgramControl : int {
    ChannelName = 1024,
    ServiceId = 1026,
    VideoPid = 1027,
    AudioPid1 = 1028,
    AudioPid2 = 1029,
    AudioPid3 = 1030,
    PcrPid = 1031,
    ChannelType = 1033,
    Reset = 1034,
    Group = 1036,
    Scramble = 1038,
    Factory = 1039,
};

inline constexpr const char* kMsgEmptyChannelName = "Empty channel name!";
inline constexpr const char* kMsgVideoPidTv = "Video Pid: [32,  8190]";
inline constexpr const char* kMsgVideoPidOther = "Video Pid: [32,  8191]";
inline constexpr const char* kMsgAudioPid1Range = "Audio Pid1:  [32,  8191]";
inline constexpr const char* kMsgAudioPid2Range = "Audio Pid2:  0 or [32,  8191]";
inline constexpr const char* kMsgAudioPid3Range = "Audio Pid3:  0 or [32,  8191]";
inline constexpr const char* kMsgPcrPidRange = "PCR Pid: [32,  8191]";
// "Audio Pid1 invalid" to "Audio Pid3 invalid", shown while storing.
inline constexpr const char* kMsgAudioPidInvalidFormat = "Audio Pid%d invalid";
inline constexpr const char* kMsgNoRoomForProgram =
    "The database is full: the new program was not added.";
inline constexpr const char* kMsgNoProgramNumber =
    "This TP has no free program number left: the new program was not added.";

inline constexpr const char* kNewChannelName = "New Channel";
// "TV" (1) and "Radio" (0), in this order.
inline constexpr ChoiceEntry kServiceTypeEntries[] = {{"TV", 1}, {"Radio", 0}};
constexpr int kTypeTv = 0;     // index of "TV"
constexpr int kTypeRadio = 1;  // index of "Radio"
// "Scramble" and "Factory": "No" (0), "Yes" (1).
inline constexpr ChoiceEntry kNoYesEntries[] = {{"No", 0}, {"Yes", 1}};

constexpr int kAudioPidCount = 3;
constexpr int kProgramGroupCount = 32;
// The PID a disabled video edit holds, and the highest PID.
constexpr int32_t kNullPid = 8191;

// The bytes every new program node starts from (256 bytes).
std::span<const uint8_t> DefaultProgramImage();

// What the program dialog's controls hold. The integer edits keep their text
// until OK reads them; list selections are indices into their entry tables.
struct ProgramForm {
    std::string name;
    int type = kTypeTv;
    bool typeEnabled = true;
    std::string serviceId = "0";
    std::string videoPid = "0";
    std::array<std::string, kAudioPidCount> audioPid{"0", "0", "0"};
    std::string pcrPid = "0";
    bool videoEnabled = true;
    bool audioPcrEnabled = true;  // audio PIDs 1 to 3 and the PCR PID
    uint32_t groups = 0;          // bit i: member of group i
    int scramble = 0;
    int factory = 0;
};

// The program dialog without its widgets: which controls the template
// supports, the values it opens with, its reactions to the user, the checks on
// OK and storing. It edits entry `position` of `node`'s slot list, or inserts
// a new program there. Messages go to the database's prompter.
class ProgramInfo {
public:
    ProgramInfo(ChannelDatabase& db, ProgramInfoMode mode, NavNode& node, uint32_t position,
                int filter);

    ProgramInfoMode Mode() const { return m_mode; }
    int Filter() const { return m_filter; }
    // False when the template lacks the control's field (the control is hidden).
    bool HasControl(ProgramControl control) const;

    // The values at opening and after Reset: the defaults (insert) or the program's (edit).
    ProgramForm Initial() const;
    // New-program values by the service filter.
    ProgramForm Defaults() const;
    // The program's stored values (controls whose field cannot be read keep their blank state).
    ProgramForm Load() const;

    // The type list changed to entry typeIndex.
    void OnTypeChanged(ProgramForm& form, int typeIndex) const;
    // The service-ID text changed: a non-zero number disables the PID edits.
    static void OnServiceIdChanged(ProgramForm& form);
    // Toggles membership of group (0 to 31).
    static void ToggleGroup(ProgramForm& form, int group);

    // The checks on OK, each refusal shown through the prompter. With a service
    // ID, PIDs below 32 become 8191 in form.
    FormCheck Validate(ProgramForm& form) const;
    // Stores a validated form; insert mode first creates the program and enters
    // it into the node's list. False, with a message and nothing stored, when
    // no program can be created (or edit mode has no program).
    bool Store(const ProgramForm& form);

    // The program slot the dialog addresses now, or none.
    std::optional<int> ProgramSlot() const;

private:
    int Field(const char* name) const;
    int FieldOf(ProgramControl control) const;
    std::optional<uint32_t> ReadNumber(int slot, int field) const;
    bool CheckIntegers(ProgramForm& form, FormCheck& check) const;
    bool CheckRanges(const ProgramForm& form, FormCheck& check) const;
    std::optional<int> CreateProgram();
    void InsertIntoNodeList(uint32_t slot);
    void WriteNumber(int slot, int field, int64_t value);
    void StoreAudioPids(int slot, const ProgramForm& form);

    ChannelDatabase& m_db;
    ProgramInfoMode m_mode;
    NavNode& m_node;
    uint32_t m_position;
    int m_filter;
};

}  // namespace cf
