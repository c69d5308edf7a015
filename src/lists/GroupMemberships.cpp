/*
 * Maps favourite-group membership bits from one list's group numbering to another's by matching
 * group names, and writes the carried bits to a program's "Favorite Group" field. The constructor
 * builds a fixed table that sends each source group to a target group or to -1. Carry applies that
 * table bit by bit, and SetCarriedMemberships stores the result as decimal text.
 */
#include "GroupMemberships.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "ProgramCatalog.h"

namespace cf {

namespace {

constexpr const char* kFavoriteField = "Favorite Group";

// A missing set yields count empty names; with a set, numbers past its groupCount (a negative
// count is taken as 0) get empty names too.
std::vector<std::string> GroupNames(const std::optional<FavoriteGroupSet>& set, size_t count) {
    std::vector<std::string> names(count);
    if (set)
        for (size_t g = 0; g < count; ++g)
            names[g] = g < size_t(std::max<int>(set->groupCount, 0)) ? set->Name(g) : std::string();
    return names;
}

}  // namespace

GroupMemberships::GroupMemberships(const std::optional<FavoriteGroupSet>& from,
                                   const std::optional<FavoriteGroupSet>& to, uint32_t fieldBits) {
    // Target groups are capped by the field width, so Carry never sets a bit the field cannot
    // hold; a 16-bit field leaves groups 16..31 unreachable.
    const size_t usable = std::min<size_t>(fieldBits, kGroups);
    // A set with fewer groups than the field has bits names only those.
    auto count = [](const std::optional<FavoriteGroupSet>& set) {
        return set ? std::min<size_t>(size_t(std::max<int>(set->groupCount, 0)), kGroups)
                   : size_t(kGroups);
    };
    const std::vector<std::string> source = GroupNames(from, count(from));
    const std::vector<std::string> target = GroupNames(to, std::min(count(to), usable));
    m_target.fill(-1);
    for (size_t g = 0; g < source.size(); ++g) {
        // Example: source group 2 named "News" goes to target group 2 when that one is also
        // "News", and to group 5 when "News" sits only at 5 and 7. Empty names match as well, so
        // two lists without sets map each group to itself.
        if (g < target.size() && target[g] == source[g]) {
            m_target[g] = int(g);
            continue;
        }
        for (size_t h = 0; h < target.size(); ++h)
            if (target[h] == source[g]) {
                m_target[g] = int(h);
                break;
            }
    }
}

uint32_t GroupMemberships::Carry(uint32_t bits) const {
    uint32_t carried = 0;
    for (int g = 0; g < kGroups; ++g)
        if ((bits >> g & 1u) && m_target[size_t(g)] >= 0) carried |= 1u << m_target[size_t(g)];
    return carried;
}

uint32_t FavoriteFieldBits(const ChannelDatabase& db) {
    const FieldRef field = FindDeclaredField(db, kProgNode, kFavoriteField);
    // Only a Number field counts; any other kind reports 0 bits.
    return field && field->kind == FieldKind::Number ? field->width : 0;
}

void SetCarriedMemberships(ChannelDatabase& db, int slot, uint32_t bits,
                           const GroupMemberships& memberships) {
    const FieldRef field = FindDeclaredField(db, kProgNode, kFavoriteField);
    if (!field) return;
    db.SetNodeData(kProgNode, slot, field.index, std::to_string(memberships.Carry(bits)), true);
}

}  // namespace cf
