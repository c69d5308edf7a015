/*
 * Backs the TP dialog with the channel database: Open fills a TpForm, Validate checks it on OK,
 * and Store writes it back. Each field is reached through its list position in the TP template
 * (PositionField), so a field the template does not position is skipped on both read and write. In
 * add mode, Store first calls CreateTp, which takes a TP id under the satellite node.id and a
 * fresh TP slot. In edit mode, the slot is node.slotOrGroup, set by the constructor. Store then
 * renames the node through TpName, using the stored frequency, polarization and symbol rate.
 */
#include "TpInfo.h"

#include <cstdio>

#include "ChannelDatabase.h"
#include "NavigatorModel.h"
#include "Prompter.h"

namespace cf {

namespace {

// Inclusive bounds that Validate enforces; they match the ranges printed in kMsgTpFrequency and
// kMsgTpSymbolRate.
constexpr int32_t kMinFrequency = 3000;
constexpr int32_t kMaxFrequency = 13450;
constexpr int32_t kMinSymbolRate = 1000;
constexpr int32_t kMaxSymbolRate = 45000;

// Guards the index into kPolarizationEntries; the form's -1 (no choice) fails it.
bool IsPolarization(int index) {
    return index >= 0 && index < static_cast<int>(std::size(kPolarizationEntries));
}

}  // namespace

// Example: oldName "[ 2 ]  TP_0_H_0", frequency 11778, pol 1, symbol rate 27500 gives "[ 2 ]
// TP_11778_V_27500". Any pol other than 0 names V.
std::string TpName(std::string_view oldName, int64_t frequency, uint32_t pol, int64_t symbolRate) {
    const size_t tp = oldName.find("TP");
    std::string name(tp == std::string_view::npos ? std::string_view() : oldName.substr(0, tp));
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, pol == 0 ? "TP_%lld_H_%lld" : "TP_%lld_V_%lld",
                  static_cast<long long>(frequency), static_cast<long long>(symbolRate));
    return name + suffix;
}

// Add mode leaves m_slot at -1 until CreateTp sets it, so Read returns nothing before then.
TpInfo::TpInfo(ChannelDatabase& db, NodeDialogMode mode, NavNode& node, int ordinal)
    : m_db(db), m_mode(mode), m_node(node), m_ordinal(ordinal) {
    if (mode == NodeDialogMode::Edit) m_slot = static_cast<int>(node.slotOrGroup);
}

int TpInfo::PositionField(const char* name) const {
    return m_db.FieldIndexByName(kTpNode, name, false);
}

bool TpInfo::HasControl(TpControl control) const {
    switch (control) {
        case TpControl::Name:
        case TpControl::Reset:
            return true;
        case TpControl::Frequency: return PositionField("frq") >= 0;
        case TpControl::Polarization: return PositionField("pol") >= 0;
        case TpControl::SymbolRate: return PositionField("sym") >= 0;
    }
    return false;
}

std::optional<uint32_t> TpInfo::Read(const char* name) const {
    const int field = PositionField(name);
    // No value for an unpositioned field, or for a TP that has no slot yet.
    if (field < 0 || m_slot < 0) return std::nullopt;
    return m_db.GetNodeNumber(kTpNode, m_slot, field, false);
}

void TpInfo::Write(const char* name, int64_t value) {
    const int field = PositionField(name);
    // The value is stored as its IntegerText; an unpositioned field is left out without a message.
    if (field >= 0) m_db.SetNodeData(kTpNode, m_slot, field, IntegerText(value), false);
}

TpForm TpInfo::Open() {
    TpForm form;
    if (m_mode == NodeDialogMode::Add) {
        char name[64];
        // Example: ordinal 3 gives "[ 3 ]  TP_0_H_0", which goes to the node at once. Frequency
        // and symbol rate keep their "0" defaults, and index 0 selects Horizontal.
        std::snprintf(name, sizeof name, kNewTpNameFormat, m_ordinal);
        m_node.name = name;
        form.name = name;
        form.polarization = 0;
        return form;
    }
    form.name = m_node.name;
    if (auto frequency = Read("frq")) form.frequency = IntegerText(*frequency);
    // The stored pol value is turned back into a list index through ChoiceIndexOf.
    if (auto pol = Read("pol")) form.polarization = ChoiceIndexOf(kPolarizationEntries, *pol);
    if (auto symbolRate = Read("sym")) form.symbolRate = IntegerText(*symbolRate);
    return form;
}

FormCheck TpInfo::Validate(const TpForm& form) const {
    FormCheck check;
    // Each refusal shows its message and names the control to focus, and returns before ok is set.
    auto refuse = [&](const char* message, TpControl control) {
        m_db.prompter().message(message);
        check.focus = static_cast<int>(control);
        return check;
    };
    const bool hasFrequency = HasControl(TpControl::Frequency);
    const bool hasSymbolRate = HasControl(TpControl::SymbolRate);
    const std::optional<int32_t> frequency = ParseIntegerText(form.frequency);
    const std::optional<int32_t> symbolRate = ParseIntegerText(form.symbolRate);
    // Parse failures are checked before ranges, so the dereferences below only touch fields that
    // parsed. A field without a template position is checked neither way.
    if (hasFrequency && !frequency) return refuse(kMsgEnterInteger, TpControl::Frequency);
    if (hasSymbolRate && !symbolRate) return refuse(kMsgEnterInteger, TpControl::SymbolRate);
    // A missing parent item only warns; it does not refuse the form.
    if (!m_node.parentItem) m_db.prompter().message(kMsgNoParentItem);
    if (hasFrequency && (*frequency < kMinFrequency || *frequency > kMaxFrequency))
        return refuse(kMsgTpFrequency, TpControl::Frequency);
    if (hasSymbolRate && (*symbolRate < kMinSymbolRate || *symbolRate > kMaxSymbolRate))
        return refuse(kMsgTpSymbolRate, TpControl::SymbolRate);
    check.ok = true;
    return check;
}

// The id is taken before the node, so that a satellite without a free TP
// number leaves no half-made TP behind.
bool TpInfo::CreateTp() {
    // An id of 0 means the satellite has no free TP number; a negative id is reported as a full
    // database.
    const int id = m_db.AllocateIdNumber(kTpNode, m_node.id);
    if (id <= 0) {
        m_db.prompter().message(id == 0 ? kMsgNoTpNumber : kMsgNoRoomForTp);
        return false;
    }
    const std::optional<NewNodeResult> created = m_db.NewNode(kTpNode);
    if (!created) {
        m_db.prompter().message(kMsgNoRoomForTp);
        return false;
    }
    // The slot and id go to both this object and the navigator node, then the new record is tied
    // to its satellite and given its id.
    m_slot = created->slot;
    m_node.slotOrGroup = static_cast<uint32_t>(created->slot);
    m_node.tpId = static_cast<uint32_t>(id);
    Write("sat_id", m_node.id);
    Write("tp_id", id);
    return true;
}

bool TpInfo::Store(const TpForm& form) {
    if (m_mode == NodeDialogMode::Add) {
        if (!CreateTp()) return false;
    } else if (!m_db.View(kTpNode).IsLive(m_slot)) {
        return false;
    }
    // Text that does not parse stores 0; Validate refuses it first when the field is positioned.
    const int64_t frequency = ParseIntegerText(form.frequency).value_or(0);
    const int64_t symbolRate = ParseIntegerText(form.symbolRate).value_or(0);
    Write("frq", frequency);
    // A polarization the list does not offer keeps its stored value.
    if (IsPolarization(form.polarization))
        Write("pol", kPolarizationEntries[form.polarization].value);
    Write("sym", symbolRate);
    // The name uses the polarization as read back, so an unchanged one (form index -1) still names
    // H or V correctly; with no pol field it names H.
    m_node.name = TpName(form.name, frequency, Read("pol").value_or(0), symbolRate);
    return true;
}

}  // namespace cf
