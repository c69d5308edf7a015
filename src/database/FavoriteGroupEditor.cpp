/*
 * Edits one favourite group's membership. The constructor snapshots every live program's name and
 * its bit for the group. SetMember changes only those snapshots, and Store writes them back by
 * reading each program's current number again and setting or clearing the single bit. This way,
 * bits of other groups changed in the meantime are kept.
 */
#include "FavoriteGroupEditor.h"

#include <string>

#include "ChannelDatabase.h"
#include "NavigatorModel.h"

namespace cf {

namespace {

constexpr uint32_t kMaxGroup = 32;

}  // namespace

FavoriteGroupEditor::FavoriteGroupEditor(ChannelDatabase& db, const NavNode& groupNode)
    : m_db(db) {
    // An out-of-range group leaves m_group at 0 and no rows. Store then returns before computing
    // its mask, which needs a group between 1 and 32.
    if (groupNode.slotOrGroup < 1 || groupNode.slotOrGroup > kMaxGroup) return;
    m_group = static_cast<int>(groupNode.slotOrGroup);
    const uint32_t mask = 1u << (m_group - 1);
    const int nameField = m_db.FieldIndexByName(kProgNode, "Service Name", true);
    const int groupField = FavoriteField();
    const NodeView& view = m_db.View(kProgNode);
    for (int slot = 0; slot < view.count(); ++slot) {
        if (!view.IsLive(slot)) continue;
        FavoriteRow row;
        row.slot = static_cast<uint32_t>(slot);
        m_db.GetNodeData(kProgNode, slot, nameField, row.name, 0, true);
        // The whole 32-bit word, so that group 32 (the top bit) reads right.
        const std::optional<uint32_t> groups = m_db.GetNodeNumber(kProgNode, slot, groupField, true);
        // An unreadable group value shows the program as not a member.
        row.member = groups && (*groups & mask) != 0;
        m_rows.push_back(std::move(row));
    }
}

int FavoriteGroupEditor::FavoriteField() const {
    return m_db.FieldIndexByName(kProgNode, "Favorite Group", true);
}

void FavoriteGroupEditor::SetMember(const std::vector<int>& rows, bool member) {
    // Indices outside the rows are ignored.
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_rows.size())) m_rows[size_t(row)].member = member;
}

bool FavoriteGroupEditor::Store() {
    if (m_rows.empty()) return false;
    // Example: group 3 gives mask 0x4. Every row is rewritten, including unchanged ones, in
    // decimal.
    const uint32_t mask = 1u << (m_group - 1);
    const int field = FavoriteField();
    for (const FavoriteRow& row : m_rows) {
        const int slot = static_cast<int>(row.slot);
        const std::optional<uint32_t> groups = m_db.GetNodeNumber(kProgNode, slot, field, true);
        // A program whose value no longer reads as a number is left unwritten.
        if (!groups) continue;
        const uint32_t value = row.member ? (*groups | mask) : (*groups & ~mask);
        m_db.SetNodeData(kProgNode, slot, field, std::to_string(value), true);
    }
    return true;
}

}  // namespace cf
