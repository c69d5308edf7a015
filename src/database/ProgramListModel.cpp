/*
 * The model behind the program list: it turns a navigator node's slot list into rows, with columns
 * taken from the program schema's fields plus, for some node kinds, satellite, TP and frequency
 * columns. FillProgramList rebuilds two parallel arrays: m_rows, which maps each row to its node
 * and slot-list index, and m_rowSlots, which maps each row to its program slot. It also applies
 * the service-type filter and tells the observer before and after each change. Edits such as
 * swapping, moving, deleting, leaving a group and renaming a group change the database's program
 * view or node data. Each edit returns a ListEdit saying what to refill, refresh and select. The
 * enable rules at the end pick which commands the selected navigator node allows.
 */
#include "ProgramListModel.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdio>

#include "ChannelDatabase.h"
#include "FieldAccess.h"
#include "Profile.h"
#include "Prompter.h"
#include "Utf8.h"

namespace cf {

namespace {

// kMaxGroupNumber is the highest 1-based favourite-group number that a group node may carry.
constexpr const char* kServiceTypeField = "Service Type";
constexpr const char* kFavoriteGroupField = "Favorite Group";
constexpr uint32_t kMaxGroupNumber = 32;

struct NamedWidth {
    const char* name;
    int width;
};
// Preferred widths for known field names; ColumnWidthFor gives any other field
// kDefaultColumnWidth.
constexpr NamedWidth kColumnWidths[] = {
    {"Service Name", 114}, {"Service Type", 85}, {"Audio Pid1", 73},     {"Audio Pid2", 73},
    {"Audio Pid3", 73},    {"PCR Pid", 58},      {"Favorite Group", 90}, {"Scramble", 60},
    {"Factory", 60},       {"Service ID", 76},
};

// Row numbers are 1-based and right-aligned in three characters: row 0 prints "  1" and row 122
// prints "123".
std::string FormatRowNumber(int row) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", row + 1);
    return text;
}

}  // namespace

// pos is the field's position code. Code 2 is the service type, 9 is the group bitmask shown as a
// member count, and 10 to 12 are No/Yes fields. Values other than "0" and "1" in those fields show
// as empty. For example, "5" at pos 9 has bits 0 and 2 set and shows "2".
std::string ShownCellText(int pos, const std::string& value) {
    switch (pos) {
        case 2:
            return value == "1" ? "TV" : value == "0" ? "Radio" : "";
        case 9: {
            // The value text is "%d" of the 32-bit word, so a negative number
            // still names all 32 bits.
            int64_t number = 0;
            // On a parse failure number stays 0, so the cell shows "0".
            std::from_chars(value.data(), value.data() + value.size(), number);
            return std::to_string(std::popcount(static_cast<uint32_t>(number)));
        }
        case 10:
        case 11:
        case 12:
            return value == "0" ? "No" : value == "1" ? "Yes" : "";
        default:
            return value;
    }
}

// Exact, case-sensitive match against the table.
int ColumnWidthFor(std::string_view fieldName) {
    for (const NamedWidth& entry : kColumnWidths)
        if (fieldName == entry.name) return entry.width;
    return kDefaultColumnWidth;
}

ProgramListModel::ProgramListModel(ChannelDatabase& db, NavigatorModel& navigator,
                                   const Profile& profile)
    : m_db(db), m_navigator(navigator), m_profile(profile) {
    // The list starts with the program node's columns and no rows.
    SetUpColumns(kProgNode);
}

// ---- columns ----------------------------------------------------------------

void ProgramListModel::SetUpColumns(int kind) {
    // Rows are dropped with the columns because each row's cell lookup depends on the column set.
    if (m_observer) m_observer->ColumnsAboutToChange();
    m_rows.clear();
    m_rowSlots.clear();
    m_node = nullptr;
    m_columns.clear();
    // Column 0 is the row-number column; fieldIndex -1 marks it as having no field.
    m_columns.push_back(
        {kIndexHeading, kIndexColumnWidth, -1, 0, PlaceColumn::None, kIndexHeading});
    // Fields are taken in schema order up to the first empty entry, and masked fields are skipped.
    // fieldIndex keeps the schema index, so CellText can find the field despite these gaps.
    if (const FieldList* table = m_db.Schema().GetFieldList(kind, false)) {
        for (size_t i = 0; i < table->size(); ++i) {
            const NodeField& field = (*table)[i];
            if (field.IsEmpty()) break;
            if (field.masked) continue;
            m_columns.push_back({field.name, ColumnWidthFor(field.name), static_cast<int>(i),
                                 field.pos, PlaceColumn::None, ReadableHeading(field.name)});
        }
    }
    // Place columns always start at m_fieldColumns, so SetPlaceColumns can cut back to this count.
    m_fieldColumns = m_columns.size();
    if (m_observer) m_observer->ColumnsChanged();
}

// Only these three node kinds get the satellite, TP and frequency columns.
bool ProgramListModel::NodeShowsPlaces(const NavNode* node) {
    return node && (node->kind == kNavAllServices || node->kind == kNavFavoriteRoot ||
                    node->kind == kNavFavoriteGroup);
}

void ProgramListModel::SetPlaceColumns(bool shown) {
    // Cutting back first means repeated calls never stack a second set of place columns.
    m_columns.resize(m_fieldColumns);
    if (!shown) return;
    const struct {
        const char* heading;
        PlaceColumn place;
    } places[] = {{kSatelliteHeading, PlaceColumn::Satellite},
                  {kTpHeading, PlaceColumn::Transponder},
                  {kFrequencyHeading, PlaceColumn::Frequency}};
    for (const auto& p : places)
        m_columns.push_back({p.heading, kDefaultColumnWidth, -1, 0, p.place, p.heading});
}

std::string ProgramListModel::PlaceText(uint32_t slot, PlaceColumn place) const {
    // Each place cell does a lookup in m_places, which FillProgramList builds only when place
    // columns are shown.
    const ProgramPlace found = m_places.Find(m_db, slot);
    switch (place) {
        case PlaceColumn::Satellite:
            return found.satellite;
        case PlaceColumn::Transponder:
            return found.tp;
        case PlaceColumn::Frequency:
            return found.frequency;
        case PlaceColumn::None:
            break;
    }
    return {};
}

// Counts rows whose service-type text is "1" (TV) or "0" (radio). Other values and unreadable
// fields are ignored, and a schema without the field gives zero counts.
ListTypeCounts ProgramListModel::TypeCounts() const {
    ListTypeCounts counts;
    const FieldList* table = PositionTable();
    const int type = table ? FindFieldIndex(table, kServiceTypeField) : -1;
    if (type < 0) return counts;
    const NodeField& field = (*table)[static_cast<size_t>(type)];
    std::string text;
    for (const uint32_t slot : m_rowSlots) {
        if (!ReadField(slot, field, text)) continue;
        if (text == "1")
            ++counts.tv;
        else if (text == "0")
            ++counts.radio;
    }
    return counts;
}

const FieldList* ProgramListModel::PositionTable() const {
    return m_db.Schema().GetFieldList(kProgNode, false);
}

// ---- reading ------------------------------------------------------------------

// Reads without a message: a field outside the node buffer simply reads as
// absent, so painting a row never raises a message box.
bool ProgramListModel::FieldReadable(uint32_t slot, const NodeField& field) const {
    // The slot must be inside the view, its buffer offset must lie below the capacity, and the
    // field must fit in the bytes left after that offset.
    const NodeView& view = m_db.View(kProgNode);
    if (slot >= static_cast<uint32_t>(view.count()) || field.IsEmpty()) return false;
    const uint32_t offset = view.slots[slot];
    return offset < kNodeBufferCapacity && m_db.HasNodeBuffer() &&
           FieldFits(field, kNodeBufferCapacity - offset);
}

bool ProgramListModel::ReadField(uint32_t slot, const NodeField& field, std::string& text) const {
    if (!FieldReadable(slot, field)) return false;
    const uint32_t offset = m_db.View(kProgNode).slots[slot];
    // The read may use the spare bytes past the capacity, even though FieldReadable measured the
    // fit against the capacity alone.
    const size_t avail = size_t(kNodeBufferCapacity) + kNodeBufferSpare - offset;
    return ReadNodeFieldText(field, m_db.BufferData() + offset, avail, 0, text);
}

// Precondition: PositionTable is non-null and serviceTypeIndex indexes it. The field's numeric
// value must equal m_filter.
bool ProgramListModel::PassesFilter(uint32_t slot, int serviceTypeIndex) const {
    const NodeField& field = (*PositionTable())[static_cast<size_t>(serviceTypeIndex)];
    std::string text;
    return ReadField(slot, field, text) && TextToNumber(text) == static_cast<uint32_t>(m_filter);
}

std::string ProgramListModel::CellText(int row, int column) const {
    // Column 0 needs no field read. Place columns go to PlaceText, and other columns go through
    // the field scan below.
    if (!ValidRow(row) || column < 0 || column >= ColumnCount()) return {};
    if (column == 0) return FormatRowNumber(row);
    const uint32_t slot = m_rowSlots[static_cast<size_t>(row)];
    if (const PlaceColumn place = m_columns[static_cast<size_t>(column)].place;
        place != PlaceColumn::None)
        return PlaceText(slot, place);
    const FieldList* table = PositionTable();
    if (!table) return {};
    // A field that cannot be read leaves no cell: the next readable field
    // takes its column.
    int filled = 0;
    for (int c = 1; c < ColumnCount(); ++c) {
        const ListColumn& col = m_columns[static_cast<size_t>(c)];
        if (col.fieldIndex < 0 || static_cast<size_t>(col.fieldIndex) >= table->size()) continue;
        const NodeField& field = (*table)[static_cast<size_t>(col.fieldIndex)];
        if (!FieldReadable(slot, field)) continue;
        // filled counts readable field columns, so the cell at column N shows the Nth readable
        // field. For example, if column 2's field is unreadable, column 2 shows column 3's field
        // and the last column comes out empty.
        if (++filled < column) continue;
        std::string value;
        if (!ReadField(slot, field, value)) return {};
        return ShownCellText(col.pos, value);
    }
    return {};
}

// ---- filling -------------------------------------------------------------------

void ProgramListModel::BeginRowChange() {
    if (m_observer) m_observer->RowsAboutToChange();
}

void ProgramListModel::EndRowChange() {
    if (m_observer) m_observer->RowsChanged();
}

// For each index, value is the group's bit as decimal text: group 0 gives "1" and group 3 gives
// "8". The label comes from the database names when they exist and i is below groupCount,
// otherwise from the profile entry. It is cut to kMaxGroupLabelChars.
void ProgramListModel::RebuildGroupLabelTable() {
    const std::optional<FavoriteGroupSet>& groups = m_db.FavoriteGroups();
    const bool fromDatabase = groups && !groups->names.empty();
    for (int i = 0; i < kGroupLabelCount; ++i) {
        GroupLabel& entry = m_groupLabels[static_cast<size_t>(i)];
        entry.value = std::to_string(1u << i);
        std::string label;
        if (fromDatabase && i < groups->groupCount) {
            label = groups->Name(static_cast<size_t>(i));
        } else {
            char key[32];
            std::snprintf(key, sizeof key, kFavorGroupEntryFormat, i);
            label = m_profile.get(kFavorGroupSection, key);
        }
        entry.label = CutUtf8(label, kMaxGroupLabelChars, SIZE_MAX);
    }
}

void ProgramListModel::FillProgramList(NavNode* node) {
    bool noServiceType = false;
    // Another column set is a new layout for the views, not just new rows.
    const bool places = NodeShowsPlaces(node) && m_fieldColumns > 1;
    const bool newColumns = places != ShowsPlaceColumns();
    // Each path pairs its notices: row notices here, column notices when the column set changes.
    if (!newColumns)
        BeginRowChange();
    else if (m_observer)
        m_observer->ColumnsAboutToChange();
    m_rows.clear();
    m_rowSlots.clear();
    RebuildGroupLabelTable();
    if (newColumns) SetPlaceColumns(places);
    if (places) m_places.Build(m_db);
    m_node = node;
    const FieldList* table = PositionTable();
    // A satellite root, a null node or an empty schema leaves the list empty.
    if (node && node->kind != kNavSatelliteRoot && table && !table->empty()) {
        const NodeView& view = m_db.View(kProgNode);
        const NodeField& first = table->front();
        // -2 means not looked up yet; -1 from FindFieldIndex means the schema lacks the field.
        int serviceType = -2;  // looked up on the first program the filter sees
        m_rows.reserve(node->slots.size());
        m_rowSlots.reserve(node->slots.size());
        for (size_t i = 0; i < node->slots.size(); ++i) {
            const uint32_t s = node->slots[i];
            // Deleted and out-of-view slots are skipped. The row stores i, the node's list index,
            // so later edits address the node's entry even when earlier entries were skipped.
            if (s >= static_cast<uint32_t>(view.count()) || view.slots[s] == kDeletedSlot) continue;
            if (m_filter != kFilterAll) {
                if (serviceType == -2) serviceType = FindFieldIndex(table, kServiceTypeField);
                // With a filter active and no service-type field, the list ends empty and the
                // message is shown after the closing notice.
                if (serviceType < 0) {
                    noServiceType = true;
                    m_rows.clear();
                    m_rowSlots.clear();
                    break;
                }
                if (!PassesFilter(s, serviceType)) continue;
            }
            // A program whose first field cannot be read gets no row.
            if (!FieldReadable(s, first)) continue;
            m_rows.push_back({static_cast<uint32_t>(i), node});
            m_rowSlots.push_back(s);
        }
    }
    if (!newColumns)
        EndRowChange();
    else if (m_observer)
        m_observer->ColumnsChanged();
    // Shown once the rows are consistent again, so a repaint behind the box is safe.
    if (noServiceType) m_db.prompter().message(kMsgNoServiceType);
}

void ProgramListModel::SetFilter(int filter) {
    // The same node is refilled under the new filter.
    m_filter = filter;
    FillProgramList(m_node);
}

void ProgramListModel::ClearList() {
    BeginRowChange();
    m_rows.clear();
    m_rowSlots.clear();
    m_node = nullptr;
    EndRowChange();
}

NavNode* ProgramListModel::SelectedNavNode() const {
    NavItem* item = m_navigator.SelectedItem();
    return item ? item->node() : nullptr;
}

// A refill always counts as a modification. The requested selection is kept only if that row still
// exists afterwards.
ListEdit ProgramListModel::Refill(NavNode* node, int select) {
    FillProgramList(node);
    ListEdit edit;
    edit.refilled = true;
    edit.modified = true;
    edit.select = ValidRow(select) ? select : -1;
    return edit;
}

uint32_t ProgramListModel::ProgramSlotOf(int row) const {
    const RowRef& ref = Row(row);
    // An invalid row or a stale index gives kDeletedSlot, which every caller treats as out of
    // range.
    if (!ref.node || ref.index >= ref.node->slots.size()) return kDeletedSlot;
    return ref.node->slots[ref.index];
}

// ---- moving -------------------------------------------------------------------

ListEdit ProgramListModel::SwapRows(int a, int b) {
    // Swaps the two programs' buffer offsets in the view, so the program data trade places while
    // the node's slot list stays as it is. Both rows are refreshed and the selection follows to b.
    if (!ValidRow(a) || !ValidRow(b)) return {};
    const uint32_t sa = ProgramSlotOf(a);
    const uint32_t sb = ProgramSlotOf(b);
    NodeView& view = m_db.View(kProgNode);
    const auto count = static_cast<uint32_t>(view.count());
    if (sa >= count || sb >= count) return {};
    std::swap(view.slots[sa], view.slots[sb]);
    ListEdit edit;
    edit.modified = true;
    edit.refreshed = {a, b};
    edit.select = b;
    return edit;
}

ListEdit ProgramListModel::MoveUp(int selectedRow) {
    // At the top or bottom edge nothing changes.
    if (selectedRow < 1) return {};
    return SwapRows(selectedRow, selectedRow - 1);
}

ListEdit ProgramListModel::MoveDown(int selectedRow) {
    if (selectedRow < 0 || selectedRow >= RowCount() - 1) return {};
    return SwapRows(selectedRow, selectedRow + 1);
}

ListEdit ProgramListModel::SwitchChannel(int selectedRow, int64_t enteredIndex) {
    // enteredIndex is 1-based: entering 1 targets row 0.
    const int64_t target = enteredIndex - 1;
    if (!ValidRow(selectedRow) || target < 0 || target >= RowCount() || target == selectedRow)
        return {};
    return SwapRows(selectedRow, static_cast<int>(target));
}

ListEdit ProgramListModel::MoveChannel(int selectedRow, int64_t enteredIndex) {
    const int64_t target = enteredIndex - 1;
    if (!ValidRow(selectedRow) || target < 0 || target >= RowCount() || target == selectedRow)
        return {};
    const uint32_t s = ProgramSlotOf(selectedRow);
    const uint32_t d = ProgramSlotOf(static_cast<int>(target));
    std::vector<uint32_t>& slots = m_db.View(kProgNode).slots;
    if (s >= slots.size() || d >= slots.size()) return {};
    // Every slot between the two moves one place, whoever it belongs to.
    const auto begin = slots.begin();
    // Moves s's offset to position d and shifts the ones between. For example, with s=2 and d=5,
    // offsets 3 to 5 move to 2 to 4 and the old offset 2 ends at 5.
    if (s <= d)
        std::rotate(begin + s, begin + s + 1, begin + d + 1);
    else
        std::rotate(begin + d, begin + s, begin + s + 1);
    NavNode* node = Row(selectedRow).node;
    // The navigator node list is rebuilt before the refill so the rows show the new order, and the
    // moved row stays selected.
    m_navigator.RebuildNodeList(*node);
    return Refill(node, static_cast<int>(target));
}

// ---- program dialog -------------------------------------------------------------

std::optional<ProgramTarget> ProgramListModel::PrepareEditChannel(int selectedRow) const {
    // A target carries the node, the entry's index in that node's slot list, and the row.
    if (!ValidRow(selectedRow) || !Row(selectedRow).node) return std::nullopt;
    return ProgramTarget{Row(selectedRow).node, Row(selectedRow).index, selectedRow};
}

// An edit changes no row order, so only the edited row is refreshed.
ListEdit ProgramListModel::FinishEditChannel(const ProgramTarget& target) {
    ListEdit edit;
    if (!ValidRow(target.row)) return edit;
    edit.modified = true;
    edit.refreshed = {target.row};
    return edit;
}

std::optional<ProgramTarget> ProgramListModel::PrepareInsertChannel(int selectedRow) const {
    ProgramTarget target;
    // With a selected row, the new program goes at that row's list position.
    if (ValidRow(selectedRow)) {
        target = {Row(selectedRow).node, Row(selectedRow).index, selectedRow};
    } else {
        target.node = SelectedNavNode();
        if (!target.node) return std::nullopt;
        size_t end = target.node->slots.size();
        while (end > 0 && target.node->slots[end - 1] == kDeletedSlot) --end;
        target.position = static_cast<uint32_t>(end);
        target.row = RowCount();
    }
    // Inserting is allowed only on transponder nodes.
    if (!target.node || target.node->kind != kNavTransponder) return std::nullopt;
    return target;
}

ListEdit ProgramListModel::FinishInsertChannel(const ProgramTarget& target) {
    if (!target.node) return {};
    // The list is refilled with the row at the insert position selected.
    return Refill(target.node, target.row);
}

// ---- deleting -------------------------------------------------------------------

ListEdit ProgramListModel::DeleteChannels(std::vector<int> selectedRows) {
    // Sorting and removing duplicates make first the lowest row and keep a row from being deleted
    // twice.
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    const int before = RowCount();
    int first = INT_MAX;
    int deleted = 0;
    NavNode* node = nullptr;
    const char* failure = nullptr;
    for (int r : selectedRows) {
        const RowRef* ref = ValidRow(r) ? &Row(r) : nullptr;
        if (!ref)
            failure = kMsgDelFailedNoRow;
        else if (!ref->node)
            failure = kMsgDelFailedNoNode;
        else if (ref->index >= ref->node->slots.size())
            failure = kMsgDelFailedIndex;
        else if (!ref->node->hasSlotList)
            failure = kMsgDelFailedNoList;
        // The first failing row stops the loop; programs deleted before it stay deleted.
        if (failure) break;
        uint32_t& entry = ref->node->slots[ref->index];
        // Only slots that fit an int go to DeleteNode, but the node entry is marked deleted either
        // way.
        if (entry < static_cast<uint32_t>(INT_MAX))
            m_db.DeleteNode(kProgNode, static_cast<int>(entry));
        entry = kDeletedSlot;
        first = std::min(first, r);
        ++deleted;
        // The refill uses the node of the last deleted row.
        node = ref->node;
    }
    if (failure) m_db.prompter().message(failure);
    if (deleted == 0) return {};
    // Programs deleted before a failure stay deleted, so the list is refilled
    // and the edit is flagged either way: the rows must not show them, and
    // closing must offer to save.
    int select = -1;
    // After success the row above the first deleted one is selected, or row 0 if rows remain.
    // Deleting rows 3 and 4 of 10 selects row 2, and deleting row 0 of 5 selects row 0. After a
    // failure nothing is selected.
    if (!failure) {
        if (first >= 1)
            select = first - 1;
        else if (before > deleted)
            select = 0;
    }
    return Refill(node, select);
}

// ---- favourite groups -------------------------------------------------------------

NavNode* ProgramListModel::SelectedGroupNode() const {
    // Only favourite-group nodes numbered 1 to 32 qualify.
    NavNode* node = SelectedNavNode();
    if (!node || node->kind != kNavFavoriteGroup) return nullptr;
    if (node->slotOrGroup < 1 || node->slotOrGroup > kMaxGroupNumber) return nullptr;
    return node;
}

ListEdit ProgramListModel::FinishEditGroup(NavNode& groupNode) {
    // The navigator list is rebuilt first so the refill sees the current membership.
    m_navigator.RebuildNodeList(groupNode);
    return Refill(&groupNode, -1);
}

ListEdit ProgramListModel::RemoveItem(const std::vector<int>& selectedRows) {
    NavNode* group = SelectedGroupNode();
    if (!group || selectedRows.empty()) return {};
    // Group n maps to bit n-1, so group 3 clears mask 0x4.
    const uint32_t mask = 1u << (group->slotOrGroup - 1);
    const int field = m_db.FieldIndexByName(kProgNode, kFavoriteGroupField, true);
    // Without the field nothing is written, but the group list is still rebuilt and refilled.
    if (field >= 0) {
        for (int r : selectedRows) {
            if (!ValidRow(r)) continue;
            const uint32_t slot = ProgramSlotOf(r);
            if (slot >= static_cast<uint32_t>(INT_MAX)) continue;
            // The whole 32-bit word, so that membership of group 32 (the top
            // bit) survives taking the program out of another group.
            std::optional<uint32_t> groups =
                m_db.GetNodeNumber(kProgNode, static_cast<int>(slot), field, true);
            if (!groups) continue;
            m_db.SetNodeData(kProgNode, static_cast<int>(slot), field,
                             std::to_string(*groups & ~mask), true);
        }
    }
    m_navigator.RebuildNodeList(*group);
    return Refill(group, -1);
}

std::optional<std::string> ProgramListModel::GroupNameToRename() const {
    NavNode* node = SelectedNavNode();
    const std::optional<FavoriteGroupSet>& groups = m_db.FavoriteGroups();
    // No name is offered unless a favourite-group node numbered 1 or higher is selected and the
    // database has groups. The group number is 1-based into names.
    if (!node || node->kind != kNavFavoriteGroup || node->slotOrGroup < 1 || !groups) return {};
    if (node->slotOrGroup > groups->names.size()) return std::nullopt;
    return groups->Name(node->slotOrGroup - 1);
}

ListEdit ProgramListModel::RenameGroup(std::string_view text) {
    // The same checks as GroupNameToRename guard the dereferences below.
    if (!GroupNameToRename()) return {};
    NavItem* item = m_navigator.SelectedItem();
    FavoriteGroupSet& groups = *m_db.FavoriteGroups();
    const size_t g = item->node()->slotOrGroup - 1;
    // The stored name has room for nameLength bytes with its terminating zero:
    // the cut keeps whole characters within nameLength - 1 bytes.
    const size_t room = groups.nameLength > 1 ? size_t(groups.nameLength) - 1 : 0;
    std::string name = CutUtf8(text, room, room);
    std::string stored = name;
    // The stored length is nameLength or the name plus its terminator, whichever is larger; a
    // negative nameLength counts as 0.
    stored.resize(std::max(size_t(std::max<int>(groups.nameLength, 0)), name.size() + 1), '\0');
    groups.names[g] = std::move(stored);
    // The navigator item shows the cut name without the padding.
    m_navigator.SetItemText(*item, name);
    ListEdit edit;
    edit.modified = true;
    return edit;
}

// ---- enable rules ---------------------------------------------------------------

ListMenuState ProgramListModel::ContextMenuState(int selectedRow, bool onRow) const {
    ListMenuState state;
    const NavNode* node = SelectedNavNode();
    // The favourite root gets an empty menu.
    if (!node || node->kind == kNavFavoriteRoot) return state;
    // Group nodes get the group menu; removing needs a valid selected row.
    if (node->kind == kNavFavoriteGroup) {
        state.menu = ListMenuKind::Group;
        state.Enable(ListCommand::EditGroup, true);
        state.Enable(ListCommand::RemoveItem, ValidRow(selectedRow));
        state.Enable(ListCommand::RenameGroup, true);
        return state;
    }
    // Node kind 1 and the satellite root get no menu.
    if (node->kind == 1 || node->kind == kNavSatelliteRoot) return state;
    state.menu = ListMenuKind::Channel;
    // Every channel command starts enabled; the rules below turn some of them off.
    for (const ListMenuEntry& entry : kChannelMenu) state.Enable(entry.command, true);
    const ListCommand rowCommands[] = {ListCommand::EditChannel, ListCommand::DeleteChannel,
                                       ListCommand::MoveUp,      ListCommand::MoveDown,
                                       ListCommand::MoveChannel, ListCommand::SwitchChannel};
    // Row commands need a valid selected row under the click.
    if (!ValidRow(selectedRow) || !onRow) {
        for (ListCommand c : rowCommands) state.Enable(c, false);
    } else {
        // With a single row there is no other row to move to or swap with.
        if (RowCount() == 1) {
            state.Enable(ListCommand::MoveChannel, false);
            state.Enable(ListCommand::SwitchChannel, false);
        }
        if (selectedRow == RowCount() - 1) state.Enable(ListCommand::MoveDown, false);
        if (selectedRow == 0) state.Enable(ListCommand::MoveUp, false);
    }
    // These node kinds take no insert, matching CommandForKey.
    if (node->kind == kNavAllServices || node->kind == kNavSatellite)
        state.Enable(ListCommand::InsertChannel, false);
    return state;
}

ListCommand ProgramListModel::CommandForKey(NavKey key) const {
    const NavNode* node = SelectedNavNode();
    // Keys do nothing on an empty list, a missing node, node kind 1 or the satellite root.
    if (!node || RowCount() == 0 || node->kind == 1 || node->kind == kNavSatelliteRoot)
        return ListCommand::None;
    switch (key) {
        case NavKey::Delete:
            return ListCommand::DeleteChannel;
        case NavKey::Enter:
            return ListCommand::EditChannel;
        case NavKey::Insert:
            return node->kind == kNavAllServices || node->kind == kNavSatellite
                       ? ListCommand::None
                       : ListCommand::InsertChannel;
        case NavKey::Minus:
            return ListCommand::MoveUp;
        case NavKey::Plus:
            return ListCommand::MoveDown;
    }
    return ListCommand::None;
}

bool ProgramListModel::DoubleClickEdits(int selectedRow, bool onRow) const {
    const NavNode* node = SelectedNavNode();
    // Double-clicks never edit in favourite nodes; elsewhere they need a valid row under the
    // click.
    if (node && (node->kind == kNavFavoriteRoot || node->kind == kNavFavoriteGroup)) return false;
    return ValidRow(selectedRow) && onRow;
}

}  // namespace cf
