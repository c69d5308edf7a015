#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DialogInput.h"

namespace cf {

class ChannelDatabase;
struct NavNode;

// The TP dialog's controls by their ids.
enum class TpControl : int {
    Name = 1047,
    Polarization = 1048,
    Frequency = 1049,
    SymbolRate = 1050,
    Reset = 1051,
};

inline constexpr const char* kMsgTpFrequency = "Frequency: [3000,  13450]";
inline constexpr const char* kMsgTpSymbolRate = "Symbol Rate: [1000,  45000]";
inline constexpr const char* kMsgNoRoomForTp = "The database is full: the new TP was not added.";
inline constexpr const char* kMsgNoTpNumber =
    "This satellite has no free TP number left: the new TP was not added.";

// The name a new TP starts with, filled with its ordinal.
inline constexpr const char* kNewTpNameFormat = "[ %d ]  TP_0_H_0";
inline constexpr ChoiceEntry kPolarizationEntries[] = {{"Horizontal", 0}, {"Vertical", 1}};

// A TP's name after its frequency, polarization and symbol rate: what stands
// before the first "TP" of oldName (nothing without one), then "TP_%d_H_%d"
// (pol 0) or "TP_%d_V_%d".
std::string TpName(std::string_view oldName, int64_t frequency, uint32_t pol, int64_t symbolRate);

// What the TP dialog's controls hold; polarization is an index, -1 for none.
struct TpForm {
    std::string name;
    std::string frequency = "0";
    int polarization = -1;
    std::string symbolRate = "0";
};

// The TP dialog without its widgets. Add mode creates a TP under the satellite
// node.id on OK; edit mode edits the TP node.slotOrGroup. Fields take part
// only when the template gives them a list position. Messages go to the
// database's prompter.
class TpInfo {
public:
    // ordinal: add mode, the number in the new TP's name.
    TpInfo(ChannelDatabase& db, NodeDialogMode mode, NavNode& node, int ordinal);

    NodeDialogMode Mode() const { return m_mode; }
    // False when the template does not position the control's field.
    bool HasControl(TpControl control) const;

    // The values at opening and after Reset; add mode also renames the node.
    TpForm Open();
    // The checks on OK; refusals shown through the prompter.
    FormCheck Validate(const TpForm& form) const;
    // Stores a validated form and renames the node (add mode: creates the TP
    // first). False, with a message and nothing stored, when no TP can be created.
    bool Store(const TpForm& form);

private:
    int PositionField(const char* name) const;
    std::optional<uint32_t> Read(const char* name) const;
    void Write(const char* name, int64_t value);
    bool CreateTp();

    ChannelDatabase& m_db;
    NodeDialogMode m_mode;
    NavNode& m_node;
    int m_ordinal;
    int m_slot = -1;
};

}  // namespace cf
