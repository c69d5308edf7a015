#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NavigatorModel.h"
#include "NodeSchema.h"
#include "ProgramPlaces.h"

namespace cf {

class ChannelDatabase;
class Profile;

// Which services the list shows.
enum ServiceFilter : int { kFilterRadio = 0, kFilterTv = 1, kFilterAll = 2 };

constexpr int kGroupLabelCount = 32;
// Longest group label, in characters.
constexpr size_t kMaxGroupLabelChars = 63;

inline constexpr const char* kIndexHeading = "Index";
constexpr int kIndexColumnWidth = 44;
constexpr int kDefaultColumnWidth = 70;

inline constexpr const char* kMsgNoServiceType = "Error to get service type";
inline constexpr const char* kMsgDelFailedNoRow = "del failed 1";
inline constexpr const char* kMsgDelFailedNoNode = "del failed 2";
inline constexpr const char* kMsgDelFailedIndex = "del failed 3";
inline constexpr const char* kMsgDelFailedNoList = "del failed 4";

// The read-only columns that say where a program is received, shown after the
// field columns in the lists that mix programs of several TPs.
enum class PlaceColumn { None, Satellite, Transponder, Frequency };
inline constexpr const char* kSatelliteHeading = "Satellite";
inline constexpr const char* kTpHeading = "TP";
inline constexpr const char* kFrequencyHeading = "Frequency";

// One list column: the Index column (fieldIndex -1), a program field or a place column.
struct ListColumn {
    std::string heading;  // the field's name (as CSV and the command line name it)
    int width = kDefaultColumnWidth;
    int fieldIndex = -1;  // index into the program position table
    int pos = 0;          // the field's list position (1-based); 0 for Index
    PlaceColumn place = PlaceColumn::None;
    std::string label;  // what the column's header shows
};

// The listed programs by service type.
struct ListTypeCounts {
    int tv = 0;
    int radio = 0;
};

// What a row stands for: entry `index` of `node`'s slot list.
struct RowRef {
    uint32_t index = 0;
    NavNode* node = nullptr;
};

// Group i: its bit value as decimal text and its label.
struct GroupLabel {
    std::string value;
    std::string label;
};
using GroupLabelTable = std::array<GroupLabel, kGroupLabelCount>;

// The commands of the list, in the order of their menus.
enum class ListCommand {
    None,
    EditChannel,
    MoveUp,
    MoveDown,
    MoveChannel,
    SwitchChannel,
    InsertChannel,
    DeleteChannel,
    EditGroup,
    RemoveItem,
    RenameGroup,
};
constexpr size_t kListCommandCount = 11;

struct ListMenuEntry {
    ListCommand command;
    int id;
    const char* text;
    bool separatorAfter;
};
// Menu of the program rows (resource 138).
constexpr int kChannelMenuResource = 138;
inline constexpr ListMenuEntry kChannelMenu[] = {
    {ListCommand::EditChannel, 32784, "Edit Channel          Enter", true},
    {ListCommand::MoveUp, 32785, "Move Up                 -", false},
    {ListCommand::MoveDown, 32786, "Move Down            +", false},
    {ListCommand::MoveChannel, 32787, "Move Channel", false},
    {ListCommand::SwitchChannel, 32788, "Switch Channel", false},
    {ListCommand::InsertChannel, 32789, "Insert Channel       Insert", false},
    {ListCommand::DeleteChannel, 32790, "Delete Channel      Delete", false},
};
// Menu of the rows of a favourite group (resource 156).
constexpr int kGroupMenuResource = 156;
inline constexpr ListMenuEntry kGroupMenu[] = {
    {ListCommand::EditGroup, 32794, "Edit Group", false},
    {ListCommand::RemoveItem, 32796, "Remove Item", false},
    {ListCommand::RenameGroup, 32800, "Rename Group", false},
};

enum class ListMenuKind { None, Channel, Group };

// Which context menu the list offers and which of its entries are enabled.
struct ListMenuState {
    ListMenuKind menu = ListMenuKind::None;
    std::array<bool, kListCommandCount> enabled{};

    bool IsEnabled(ListCommand c) const { return enabled[static_cast<size_t>(c)]; }
    void Enable(ListCommand c, bool on) { enabled[static_cast<size_t>(c)] = on; }
};

// What an editing command did and what the view must show afterwards.
struct ListEdit {
    bool modified = false;       // the database changed: set the modified flag
    bool refilled = false;       // the rows were rebuilt
    std::vector<int> refreshed;  // rows whose cells changed (no refill)
    int select = -1;             // the row SelectRow must show, -1 for none
    // Block commands: every row to leave selected (select is among them).
    std::vector<int> selectRows;
};

// Where a program dialog works: entry `position` of `node`'s slot list.
struct ProgramTarget {
    NavNode* node = nullptr;
    uint32_t position = 0;
    int row = -1;  // the row to refresh (edit) or to select afterwards (insert)
};

// Told before and after the rows (or the columns and rows) are replaced, so
// that a view can follow.
class ProgramListObserver {
public:
    virtual ~ProgramListObserver() = default;
    virtual void RowsAboutToChange() = 0;
    virtual void RowsChanged() = 0;
    virtual void ColumnsAboutToChange() = 0;
    virtual void ColumnsChanged() = 0;
};

// The program list as plain data: its columns from the program position
// table, one row per listed program of the current navigator node under the
// service filter, the cell texts, and the editing commands. A row never owns a
// program: it names an entry of its node's slot list, and that entry names a
// slot of the program view. Commands return what the view must show; the
// caller sets the modified flag when ListEdit::modified is true.
class ProgramListModel {
public:
    ProgramListModel(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile);

    void SetObserver(ProgramListObserver* observer) { m_observer = observer; }
    ChannelDatabase& Database() const { return m_db; }
    NavigatorModel& Navigator() const { return m_navigator; }

    // ---- columns ----
    // Removes all rows and builds the Index column and one column per unmasked
    // position-table field of kind (2), up to the first empty entry.
    void SetUpColumns(int kind = 2);
    const std::vector<ListColumn>& Columns() const { return m_columns; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    // Whether the place columns follow the field columns; a fill switches them
    // on for "All Services", the favourite root and the favourite groups.
    bool ShowsPlaceColumns() const { return m_columns.size() > m_fieldColumns; }
    static bool NodeShowsPlaces(const NavNode* node);

    // ---- rows ----
    // Lists the live programs of node under the filter and rebuilds the group
    // labels. None or the satellite root leaves the list empty. With a filter
    // other than both and no "Service Type" field it shows kMsgNoServiceType
    // and leaves the list empty.
    void FillProgramList(NavNode* node);
    // Stores the filter (0 radio, 1 TV, 2 both) and refills from the current node.
    void SetFilter(int filter);
    int Filter() const { return m_filter; }
    // Forgets the rows and the current node.
    void ClearList();
    NavNode* CurrentNode() const { return m_node; }

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The row's reference; row must be below RowCount().
    const RowRef& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // The program slot the row showed when it was filled.
    uint32_t RowSlot(int row) const { return m_rowSlots[static_cast<size_t>(row)]; }
    // The text of one cell: "%3d" of the 1-based row number in column 0, the
    // shown form of the field value elsewhere; empty outside the list.
    std::string CellText(int row, int column) const;

    // The listed programs that are TV and radio (by "Service Type").
    ListTypeCounts TypeCounts() const;

    // Group labels for the program dialog; rebuilt by every fill.
    const GroupLabelTable& GroupLabels() const { return m_groupLabels; }
    void RebuildGroupLabelTable();

    // The navigator's selected node, or null.
    NavNode* SelectedNavNode() const;

    // ---- commands (selectedRow: the first selected row, or -1) ----
    // Exchanges the programs of rows a and b in the program view.
    ListEdit SwapRows(int a, int b);
    ListEdit MoveUp(int selectedRow);
    ListEdit MoveDown(int selectedRow);
    // enteredIndex: the 1-based row number typed into the index prompt. An
    // index outside the rows, or the selected row's own, does nothing.
    ListEdit SwitchChannel(int selectedRow, int64_t enteredIndex);
    // Moves the row's program to the entered row by rotating every program
    // slot in between one place, then refills.
    ListEdit MoveChannel(int selectedRow, int64_t enteredIndex);
    // The program an Edit Channel opens, or none without a selected row.
    std::optional<ProgramTarget> PrepareEditChannel(int selectedRow) const;
    // After the program dialog's OK in edit mode.
    ListEdit FinishEditChannel(const ProgramTarget& target);
    // Where Insert Channel puts a new program; none unless the node is a TP.
    std::optional<ProgramTarget> PrepareInsertChannel(int selectedRow) const;
    // After the program dialog's OK in insert mode: refills and selects.
    ListEdit FinishInsertChannel(const ProgramTarget& target);
    // Deletes the programs of all selected rows (any order; duplicates ignored).
    // Shows "del failed 1" to "del failed 4" on inconsistent row data and stops.
    ListEdit DeleteChannels(std::vector<int> selectedRows);
    // The favourite-group node Edit Group and Remove Item act on, or null.
    NavNode* SelectedGroupNode() const;
    // After the favourite-group editor's OK.
    ListEdit FinishEditGroup(NavNode& groupNode);
    // Takes the selected rows' programs out of the selected group.
    ListEdit RemoveItem(const std::vector<int>& selectedRows);
    // The name Rename Group offers, or none when the selected node is not a
    // group of the database's favourite-group set.
    std::optional<std::string> GroupNameToRename() const;
    // Stores the new name of the selected group (cut to fit) and shows it in the tree.
    ListEdit RenameGroup(std::string_view text);

    // ---- enable rules ----
    // The context menu after a right click; onRow: the click hit a row.
    ListMenuState ContextMenuState(int selectedRow, bool onRow) const;
    // The command a key runs; None when it runs nothing.
    ListCommand CommandForKey(NavKey key) const;
    // Whether a double click runs Edit Channel.
    bool DoubleClickEdits(int selectedRow, bool onRow) const;

private:
    const FieldList* PositionTable() const;
    bool ReadField(uint32_t slot, const NodeField& field, std::string& text) const;
    bool FieldReadable(uint32_t slot, const NodeField& field) const;
    bool PassesFilter(uint32_t slot, int serviceTypeIndex) const;
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
    uint32_t ProgramSlotOf(int row) const;
    ListEdit Refill(NavNode* node, int select);
    void BeginRowChange();
    void EndRowChange();
    void SetPlaceColumns(bool shown);
    std::string PlaceText(uint32_t slot, PlaceColumn place) const;

    ChannelDatabase& m_db;
    NavigatorModel& m_navigator;
    const Profile& m_profile;
    ProgramListObserver* m_observer = nullptr;
    std::vector<ListColumn> m_columns;
    size_t m_fieldColumns = 0;  // Index and the field columns
    ProgramPlaces m_places;
    NavNode* m_node = nullptr;
    int m_filter = kFilterAll;
    std::vector<RowRef> m_rows;
    std::vector<uint32_t> m_rowSlots;
    GroupLabelTable m_groupLabels;
};

// The shown text of a field value by the field's pos: 2 the service type
// ("TV"/"Radio"), 9 the number of groups (bits set), 10 to 12 "No"/"Yes".
std::string ShownCellText(int pos, const std::string& value);

// Width in pixels of the column of a field.
int ColumnWidthFor(std::string_view fieldName);

}  // namespace cf
