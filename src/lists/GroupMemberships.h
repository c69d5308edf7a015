#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace cf {

class ChannelDatabase;
struct FavoriteGroupSet;

// Carries a program's favourite-group memberships (the bits of its "Favorite
// Group" field, bit g for group g) from the groups of one list to those of
// another by group name: a group goes to the target's group at the same
// number when that one has its name, else to the target's first group of its
// name; a group whose name the target lacks is dropped. A list without a
// group set has 32 unnamed groups. A program so never ends up in a group of
// another name than the one it was in.
class GroupMemberships {
public:
    // Groups of from -> groups of to; fieldBits is the width of the target's
    // "Favorite Group" field (bits beyond it are never set).
    GroupMemberships(const std::optional<FavoriteGroupSet>& from,
                     const std::optional<FavoriteGroupSet>& to, uint32_t fieldBits);

    uint32_t Carry(uint32_t bits) const;

private:
    static constexpr int kGroups = 32;
    std::array<int, kGroups> m_target;  // -1: dropped
};

// Sets the "Favorite Group" of program slot of db to memberships carried from
// bits; no-op when db's template has no such field.
void SetCarriedMemberships(ChannelDatabase& db, int slot, uint32_t bits,
                           const GroupMemberships& memberships);

// The width in bits of db's "Favorite Group" field; 0 when it has none.
uint32_t FavoriteFieldBits(const ChannelDatabase& db);

}  // namespace cf
