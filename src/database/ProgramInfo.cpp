/*
 * Backs the dialog that edits one program of a navigator node, or inserts a new one at a position
 * in that node's slot list. Initial fills a ProgramForm from defaults (Insert) or from the stored
 * program, the On… methods keep the form's enabled edits consistent as the user types, Validate
 * refuses bad input with a message and a control to focus, and Store writes the form into the
 * database. Each control maps to a named template field, and controls whose field the template
 * lacks are skipped throughout. Store reads the edits with ValueOf, so it relies on Validate
 * having refused text that does not parse.
 */
#include "ProgramInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ChannelDatabase.h"
#include "ImportText.h"
#include "NavigatorModel.h"
#include "ProgramListModel.h"
#include "Prompter.h"

namespace cf {

namespace {

// Bytes of the prepared program image; CreateProgram copies at most this many, and fewer when the
// template node is smaller.
constexpr size_t kDefaultImageSize = 256;
constexpr int32_t kMinPid = 32;
constexpr int32_t kMaxTvVideoPid = 8190;

// A compile-time table that is all zero except five bytes; CreateProgram lays it over a new node
// before the ids and form values are written.
constexpr std::array<uint8_t, kDefaultImageSize> MakeDefaultImage() {
    std::array<uint8_t, kDefaultImageSize> image{};
    image[12] = 0xA0;
    image[18] = 0xFF;
    image[19] = 0x1F;
    image[20] = 0x50;
    image[32] = 0x30;
    return image;
}
constexpr std::array<uint8_t, kDefaultImageSize> kDefaultImage = MakeDefaultImage();

// Template field name of each control. Reset has none, so FieldOf gives -1 for it, while
// HasControl still counts Reset as present.
const char* FieldName(ProgramControl control) {
    switch (control) {
        case ProgramControl::ChannelName: return "Service Name";
        case ProgramControl::ServiceId: return "Service ID";
        case ProgramControl::VideoPid: return "Video Pid";
        case ProgramControl::AudioPid1: return "Audio Pid1";
        case ProgramControl::AudioPid2: return "Audio Pid2";
        case ProgramControl::AudioPid3: return "Audio Pid3";
        case ProgramControl::PcrPid: return "PCR Pid";
        case ProgramControl::ChannelType: return "Service Type";
        case ProgramControl::Group: return "Favorite Group";
        case ProgramControl::Scramble: return "Scramble";
        case ProgramControl::Factory: return "Factory";
        case ProgramControl::Reset: return nullptr;
    }
    return nullptr;
}

// Entry i pairs with form.audioPid[i].
constexpr ProgramControl kAudioControls[kAudioPidCount] = {
    ProgramControl::AudioPid1, ProgramControl::AudioPid2, ProgramControl::AudioPid3};

// The value of a checked integer edit (0 when it does not parse, which
// Validate has refused before anything is stored).
int32_t ValueOf(const std::string& text) { return ParseUnsignedText(text).value_or(0); }

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

std::span<const uint8_t> DefaultProgramImage() { return kDefaultImage; }

// Any filter other than radio or TV is treated as showing all programs.
ProgramInfo::ProgramInfo(ChannelDatabase& db, ProgramInfoMode mode, NavNode& node,
                         uint32_t position, int filter)
    : m_db(db),
      m_mode(mode),
      m_node(node),
      m_position(position),
      m_filter(filter == kFilterRadio || filter == kFilterTv ? filter : kFilterAll) {}

// A negative index means the template lacks the field; every reader and writer here then does
// nothing.
int ProgramInfo::Field(const char* name) const {
    return m_db.FieldIndexByName(kProgNode, name, true);
}

int ProgramInfo::FieldOf(ProgramControl control) const {
    const char* name = FieldName(control);
    return name ? Field(name) : -1;
}

bool ProgramInfo::HasControl(ProgramControl control) const {
    return control == ProgramControl::Reset || FieldOf(control) >= 0;
}

// The program is the slot at m_position in the node's list. A position past the list end, a slot
// beyond the view's count, or a dead slot give none.
std::optional<int> ProgramInfo::ProgramSlot() const {
    if (m_position >= m_node.slots.size()) return std::nullopt;
    const uint32_t slot = m_node.slots[m_position];
    const NodeView& view = m_db.View(kProgNode);
    if (slot >= static_cast<uint32_t>(view.count()) || !view.IsLive(static_cast<int>(slot)))
        return std::nullopt;
    return static_cast<int>(slot);
}

std::optional<uint32_t> ProgramInfo::ReadNumber(int slot, int field) const {
    if (field < 0) return std::nullopt;
    return m_db.GetNodeNumber(kProgNode, slot, field, true);
}

// ---- opening ----------------------------------------------------------------------

ProgramForm ProgramInfo::Initial() const {
    return m_mode == ProgramInfoMode::Insert ? Defaults() : Load();
}

// A radio filter fixes the type to radio and locks video at the null PID. A TV filter fixes the
// type but leaves video "0" editable, which CheckRanges refuses until it lies in 32..8190. Only
// the all filter lets the type change.
ProgramForm ProgramInfo::Defaults() const {
    ProgramForm form;
    form.name = kNewChannelName;
    form.type = m_filter == kFilterRadio ? kTypeRadio : kTypeTv;
    form.typeEnabled = m_filter == kFilterAll;
    form.videoPid = m_filter == kFilterRadio ? IntegerText(kNullPid) : "0";
    form.videoEnabled = m_filter != kFilterRadio;
    return form;
}

// Name and type are read first, and a stored type not found in the choice table leaves the form's
// default. Video is editable only for a TV type.
ProgramForm ProgramInfo::Load() const {
    ProgramForm form;
    const std::optional<int> slot = ProgramSlot();
    if (slot) {
        std::string name;
        const int nameField = FieldOf(ProgramControl::ChannelName);
        if (nameField >= 0 && m_db.GetNodeData(kProgNode, *slot, nameField, name, 0, true))
            form.name = name;
        if (auto type = ReadNumber(*slot, FieldOf(ProgramControl::ChannelType))) {
            const int index = ChoiceIndexOf(kServiceTypeEntries, *type);
            if (index >= 0) {
                form.type = index;
                form.videoEnabled = index == kTypeTv;
            }
        }
    }
    form.typeEnabled = m_filter == kFilterAll;
    // With a live slot, the stored video PID read below replaces this text; only the disabled
    // state stays.
    if (m_filter == kFilterRadio) {
        form.videoPid = IntegerText(kNullPid);
        form.videoEnabled = false;
    }
    if (!slot) return form;
    auto loadText = [&](ProgramControl control, std::string& text) {
        if (auto value = ReadNumber(*slot, FieldOf(control))) text = IntegerText(*value);
    };
    loadText(ProgramControl::VideoPid, form.videoPid);
    for (int i = 0; i < kAudioPidCount; ++i) loadText(kAudioControls[i], form.audioPid[size_t(i)]);
    loadText(ProgramControl::PcrPid, form.pcrPid);
    // The whole 32-bit word, so that membership of group 32 (the top bit) shows.
    if (auto groups = ReadNumber(*slot, FieldOf(ProgramControl::Group))) form.groups = *groups;
    auto loadChoice = [&](ProgramControl control, int& index) {
        const std::optional<uint32_t> value = ReadNumber(*slot, FieldOf(control));
        const int found = value ? ChoiceIndexOf(kNoYesEntries, *value) : -1;
        if (found >= 0) index = found;
    };
    loadChoice(ProgramControl::Scramble, form.scramble);
    loadChoice(ProgramControl::Factory, form.factory);
    loadText(ProgramControl::ServiceId, form.serviceId);
    // The same rule as OnServiceIdChanged: a nonzero service ID locks the video, audio and PCR
    // edits.
    if (ValueOf(form.serviceId) != 0) {
        form.videoEnabled = false;
        form.audioPcrEnabled = false;
    }
    return form;
}

// ---- reactions --------------------------------------------------------------------

void ProgramInfo::OnTypeChanged(ProgramForm& form, int typeIndex) const {
    // Leaving TV sets the null PID and locks video. Coming back to TV restores the stored video
    // PID when there is a live slot, and otherwise keeps the current text.
    form.type = typeIndex;
    if (typeIndex != kTypeTv) {
        form.videoPid = IntegerText(kNullPid);
        form.videoEnabled = false;
        return;
    }
    if (const std::optional<int> slot = ProgramSlot())
        if (auto video = ReadNumber(*slot, FieldOf(ProgramControl::VideoPid)))
            form.videoPid = IntegerText(*video);
    form.videoEnabled = true;
}

void ProgramInfo::OnServiceIdChanged(ProgramForm& form) {
    const bool enabled = ParseNumber(form.serviceId) == 0;
    form.videoEnabled = enabled;
    form.audioPcrEnabled = enabled;
}

void ProgramInfo::ToggleGroup(ProgramForm& form, int group) {
    // Group 2 flips bit 4. Numbers outside 0..kProgramGroupCount-1 are ignored.
    if (group >= 0 && group < kProgramGroupCount) form.groups ^= 1u << group;
}

// ---- checks on OK -----------------------------------------------------------------

// The integer edits in their order on the form; a text that is not a whole
// number of 0 or more is refused before any other check.
bool ProgramInfo::CheckIntegers(ProgramForm& form, FormCheck& check) const {
    // The order of this list decides which bad edit gets the message and focus first.
    const std::pair<ProgramControl, const std::string*> edits[] = {
        {ProgramControl::ServiceId, &form.serviceId}, {ProgramControl::VideoPid, &form.videoPid},
        {ProgramControl::AudioPid1, &form.audioPid[0]}, {ProgramControl::AudioPid2, &form.audioPid[1]},
        {ProgramControl::AudioPid3, &form.audioPid[2]}, {ProgramControl::PcrPid, &form.pcrPid},
    };
    for (const auto& [control, text] : edits) {
        if (!HasControl(control) || ParseUnsignedText(*text)) continue;
        m_db.prompter().message(kMsgEnterUnsigned);
        check.focus = static_cast<int>(control);
        return false;
    }
    return true;
}

// Checks of controls whose field the template lacks are skipped: the user
// could not correct a value that is not shown.
bool ProgramInfo::CheckRanges(const ProgramForm& form, FormCheck& check) const {
    auto refuse = [&](const char* message, ProgramControl control) {
        m_db.prompter().message(message);
        check.focus = static_cast<int>(control);
        return false;
    };
    const int32_t video = ValueOf(form.videoPid);
    const bool tv = form.type == kTypeTv;
    // A program that is not TV has no video the user could set: its disabled
    // edit keeps the stored PID (or 8191 after a change of type) unchecked.
    const bool videoChecked = tv || form.videoEnabled;
    if (HasControl(ProgramControl::VideoPid) && videoChecked &&
        !InRange(video, kMinPid, tv ? kMaxTvVideoPid : kNullPid))
        return refuse(tv ? kMsgVideoPidTv : kMsgVideoPidOther, ProgramControl::VideoPid);
    const int32_t audio1 = ValueOf(form.audioPid[0]);
    const int32_t audio2 = ValueOf(form.audioPid[1]);
    const int32_t audio3 = ValueOf(form.audioPid[2]);
    if (HasControl(ProgramControl::AudioPid1) && !InRange(audio1, kMinPid, kNullPid))
        return refuse(kMsgAudioPid1Range, ProgramControl::AudioPid1);
    // Audio PID 2 may be 0 only while PID 3 is 0 too: audio2 0 with audio3 100 is refused at PID
    // 2.
    if (HasControl(ProgramControl::AudioPid2) && (audio2 != 0 || audio3 != 0) &&
        !InRange(audio2, kMinPid, kNullPid))
        return refuse(kMsgAudioPid2Range, ProgramControl::AudioPid2);
    if (HasControl(ProgramControl::AudioPid3) && audio3 != 0 && !InRange(audio3, kMinPid, kNullPid))
        return refuse(kMsgAudioPid3Range, ProgramControl::AudioPid3);
    if (HasControl(ProgramControl::PcrPid) && !InRange(ValueOf(form.pcrPid), kMinPid, kNullPid))
        return refuse(kMsgPcrPidRange, ProgramControl::PcrPid);
    return true;
}

// The checks run in a fixed order: name length, then that every integer parses, then an empty
// name, then either the service-ID path or the range checks. Only the first failure is reported.
// check.ok stays false on every refusal.
FormCheck ProgramInfo::Validate(ProgramForm& form) const {
    FormCheck check;
    if (NameCharCount(form.name) > static_cast<size_t>(kMaxNameChars)) {
        m_db.prompter().message(MaxCharsMessage(kMaxNameChars));
        check.focus = static_cast<int>(ProgramControl::ChannelName);
        return check;
    }
    if (!CheckIntegers(form, check)) return check;
    if (form.name.empty()) {
        m_db.prompter().message(kMsgEmptyChannelName);
        check.focus = static_cast<int>(ProgramControl::ChannelName);
        return check;
    }
    if (ValueOf(form.serviceId) != 0) {
        // A program with a service ID takes its PIDs from the stream: the low
        // ones stand for "none".
        for (std::string* pid : {&form.videoPid, &form.audioPid[0], &form.pcrPid})
            if (ValueOf(*pid) < kMinPid) *pid = IntegerText(kNullPid);
        // Audio PIDs 2 and 3 are not range-checked on this path; StoreAudioPids reports any
        // out-of-range one and stores 0 instead.
        check.ok = true;
        return check;
    }
    check.ok = CheckRanges(form, check);
    return check;
}

// ---- storing ----------------------------------------------------------------------

void ProgramInfo::WriteNumber(int slot, int field, int64_t value) {
    if (field >= 0) m_db.SetNodeData(kProgNode, slot, field, IntegerText(value), true);
}

// The position is clamped to the list end. Entries from the position up to the first deleted slot
// shift right by one into that hole, and the list grows by kSlotGrowth deleted slots when there is
// no hole. Slots [7,9,deleted] with position 1 become [7,new,9].
void ProgramInfo::InsertIntoNodeList(uint32_t slot) {
    std::vector<uint32_t>& slots = m_node.slots;
    m_position = std::min<uint32_t>(m_position, static_cast<uint32_t>(slots.size()));
    size_t free = m_position;
    while (free < slots.size() && slots[free] != kDeletedSlot) ++free;
    if (free == slots.size()) slots.resize(slots.size() + kSlotGrowth, kDeletedSlot);
    for (size_t i = free; i > m_position; --i) slots[i] = slots[i - 1];
    slots[m_position] = slot;
    m_node.hasSlotList = true;
}

// The id is taken before the node, so that a TP without a free program number
// leaves no half-made program behind.
std::optional<int> ProgramInfo::CreateProgram() {
    // 0 means the TP has no free program number, and a negative id means no room. Either way
    // nothing has been created yet.
    const int id = m_db.AllocateIdNumber(kProgNode, m_node.id, m_node.tpId);
    if (id <= 0) {
        m_db.prompter().message(id == 0 ? kMsgNoProgramNumber : kMsgNoRoomForProgram);
        return std::nullopt;
    }
    const std::optional<NewNodeResult> created = m_db.NewNode(kProgNode);
    if (!created) {
        m_db.prompter().message(kMsgNoRoomForProgram);
        return std::nullopt;
    }
    // The copy is bounded by both sizes, so a template node smaller than the image takes only its
    // own bytes.
    const size_t size = std::min<size_t>(m_db.NodeSize(kProgNode), kDefaultImage.size());
    std::memcpy(created->node, kDefaultImage.data(), size);
    InsertIntoNodeList(static_cast<uint32_t>(created->slot));
    WriteNumber(created->slot, Field("sat_id"), m_node.id);
    WriteNumber(created->slot, Field("tp_id"), m_node.tpId);
    WriteNumber(created->slot, Field("prog_id"), id);
    return created->slot;
}

// A nonzero PID outside 32..kNullPid is reported with its number (1-3) and stored as 0, while the
// rest are stored as typed.
void ProgramInfo::StoreAudioPids(int slot, const ProgramForm& form) {
    for (int i = 0; i < kAudioPidCount; ++i) {
        const int field = FieldOf(kAudioControls[i]);
        if (field < 0) continue;
        int32_t pid = ValueOf(form.audioPid[size_t(i)]);
        if (pid != 0 && !InRange(pid, kMinPid, kNullPid)) {
            char message[32];
            std::snprintf(message, sizeof message, kMsgAudioPidInvalidFormat, i + 1);
            m_db.prompter().message(message);
            pid = 0;
        }
        WriteNumber(slot, field, pid);
    }
    // audio_count counts the audio fields the template has, not the nonzero PIDs: a template with
    // all three stores 3 even when PIDs 2 and 3 are 0.
    const int count = Field("audio_count");
    WriteNumber(slot, count,
                1 + (FieldOf(ProgramControl::AudioPid2) >= 0) + (FieldOf(ProgramControl::AudioPid3) >= 0));
}

// Insert creates the program first, and Edit needs a live slot at the position; without one,
// nothing is written and false is returned. Type, scramble and factory are written only when their
// index lies inside the choice table, and the group word is written whole.
bool ProgramInfo::Store(const ProgramForm& form) {
    const std::optional<int> created =
        m_mode == ProgramInfoMode::Insert ? CreateProgram() : ProgramSlot();
    if (!created) return false;
    const int slot = *created;
    const int nameField = FieldOf(ProgramControl::ChannelName);
    if (nameField >= 0) WriteNodeName(m_db, kProgNode, slot, nameField, Field("name_len"), form.name);
    if (form.type >= 0 && form.type < static_cast<int>(std::size(kServiceTypeEntries)))
        WriteNumber(slot, FieldOf(ProgramControl::ChannelType), kServiceTypeEntries[form.type].value);
    WriteNumber(slot, FieldOf(ProgramControl::VideoPid), ValueOf(form.videoPid));
    StoreAudioPids(slot, form);
    WriteNumber(slot, FieldOf(ProgramControl::PcrPid), ValueOf(form.pcrPid));
    WriteNumber(slot, FieldOf(ProgramControl::Group), form.groups);  // "%u"
    if (form.scramble >= 0 && form.scramble < 2)
        WriteNumber(slot, FieldOf(ProgramControl::Scramble), kNoYesEntries[form.scramble].value);
    if (form.factory >= 0 && form.factory < 2)
        WriteNumber(slot, FieldOf(ProgramControl::Factory), kNoYesEntries[form.factory].value);
    WriteNumber(slot, FieldOf(ProgramControl::ServiceId), ValueOf(form.serviceId));
    return true;
}

}  // namespace cf
