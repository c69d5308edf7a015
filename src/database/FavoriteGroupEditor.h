#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cf {

class ChannelDatabase;
struct NavNode;

inline constexpr const char* kMemberYes = "Yes";
inline constexpr const char* kMemberNo = "No";

// One row of the favourite-group editor: a live program and whether it is
// (to be) a member of the group.
struct FavoriteRow {
    uint32_t slot = 0;  // program slot
    std::string name;   // its "Service Name"
    bool member = false;
};

// The favourite-group editor without its widgets: one row per live program
// in slot order, membership changes held in the rows until Store writes them
// into each program's "Favorite Group" bits. Both fields are read through the
// declaration-order field list.
class FavoriteGroupEditor {
public:
    // groupNode.slotOrGroup is the group number g (1 to 32); bit g-1 is the
    // membership. Any other number gives an editor without rows.
    FavoriteGroupEditor(ChannelDatabase& db, const NavNode& groupNode);

    const std::vector<FavoriteRow>& Rows() const { return m_rows; }
    int Group() const { return m_group; }
    // Marks the given rows as members (Add) or not (Remove); others are ignored.
    void SetMember(const std::vector<int>& rows, bool member);
    // Writes every row's membership bit ("%u" of the whole value) into its
    // program. False, storing nothing, when there are no rows.
    bool Store();

private:
    int FavoriteField() const;

    ChannelDatabase& m_db;
    int m_group = 0;
    std::vector<FavoriteRow> m_rows;
};

}  // namespace cf
