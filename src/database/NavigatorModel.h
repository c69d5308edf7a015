#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

class ChannelDatabase;
class NavItem;

// What a tree item stands for.
enum NavNodeKind : uint32_t {
    kNavAllServices = 0,
    kNavSatelliteRoot = 2,
    kNavSatellite = 3,
    kNavTransponder = 4,
    kNavFavoriteRoot = 5,
    kNavFavoriteGroup = 6,
};

// Fixed texts of the tree.
inline constexpr const char* kAllServicesText = "All Services";
inline constexpr const char* kSatelliteInformationText = "Satellite Information";
// Item text of a transponder: ordinal, frequency, symbol rate.
inline constexpr const char* kTpTextVertical = "[ %d ]  TP_%d_V_%d";
inline constexpr const char* kTpTextHorizontal = "[ %d ]  TP_%d_H_%d";
// The ordinal prefix of a transponder item's text.
inline constexpr const char* kTpOrdinalPrefix = "[ %d ]  ";

// The record behind one tree item. Owned by its item.
struct NavNode {
    uint32_t kind = kNavAllServices;
    uint32_t id = 0;           // satellites and TPs: the satellite's sat_id
    uint32_t tpId = 0;         // TPs: the TP's tp_id
    uint32_t slotOrGroup = 0;  // satellite/TP: slot in its view; favourite group: 1..G
    // Program slots this node lists, in list order; kDeletedSlot marks an entry
    // whose program was deleted. Recomputed by RebuildNodeList.
    std::vector<uint32_t> slots;
    bool hasSlotList = false;  // false until the list was first computed
    std::string name;          // satellites and TPs: the item's text
    NavNode* parentNode = nullptr;  // TP: the satellite's node; group: the favourite root's
    NavItem* parentItem = nullptr;  // satellite: the satellite root; TP: the satellite item

    int32_t count() const { return static_cast<int32_t>(slots.size()); }
};

// One item of the tree: its text, its node and its children, in display order.
class NavItem {
public:
    const std::string& text() const { return m_text; }
    NavNode* node() { return m_node.get(); }
    const NavNode* node() const { return m_node.get(); }
    NavItem* parent() const { return m_parent; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    NavItem* child(int i) const;
    // Position among its parent's children (or among the top-level items).
    int row() const { return m_row; }

private:
    friend class NavigatorModel;
    std::string m_text;
    std::unique_ptr<NavNode> m_node;
    NavItem* m_parent = nullptr;
    int m_row = 0;
    std::vector<std::unique_ptr<NavItem>> m_children;
};

// Told about every change of the tree, so that a widget can mirror it.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    // item was appended as the last child of its parent (or as the last top-level item).
    virtual void ItemInserted(NavItem& item) = 0;
    // item and everything below it are about to be removed.
    virtual void ItemRemoving(NavItem& item) = 0;
    virtual void ItemTextChanged(NavItem& item) = 0;
    // Every item was removed.
    virtual void TreeCleared() = 0;
};

// The commands of the tree's context menu, with their menu ids and texts.
enum class NavCommand { None, Edit, AddInformation, DeleteInformation, MoveUp, MoveDown, RenameGroup };
constexpr int kNavMenuResource = 137;
struct NavMenuEntry {
    NavCommand command;
    int id;
    const char* text;
    bool separatorAfter;
};
inline constexpr NavMenuEntry kNavMenu[] = {
    {NavCommand::Edit, 32778, "Edit                          Enter", true},
    {NavCommand::AddInformation, 32779, "Add  Information     Insert", false},
    {NavCommand::DeleteInformation, 32780, "Delete Information  Delete", true},
    {NavCommand::MoveUp, 32781, "Move Up                  -", false},
    {NavCommand::MoveDown, 32782, "Move Down             +", false},
};

// Which context-menu entries an item offers; shown is false when it has no menu.
struct NavMenuState {
    bool shown = false;
    bool edit = true, addInformation = true, deleteInformation = true, moveUp = true,
         moveDown = true;
};

// The keys the tree acts on ("-" and "+" from either keyboard block).
enum class NavKey { Enter, Insert, Delete, Minus, Plus };

// What an editing command did, and what the view must show afterwards.
struct NavEditResult {
    bool done = false;      // the tree or the database changed
    bool modified = false;  // the database changed: the caller sets its modified flag
    NavItem* select = nullptr;  // item to select now (null: leave the selection alone)
};

// A satellite or TP node prepared for the add dialog.
struct NavAddRequest {
    NavItem* parent = nullptr;  // the item the new one will be appended to
    std::unique_ptr<NavNode> node;
    int ordinal = 0;  // TPs: the ordinal the new item's text starts with
};

// The navigator tree as plain data: "All Services" with "Satellite Information"
// (satellites, each with its TPs) and the favourite-group root with its groups.
// Every item carries a NavNode; selecting an item recomputes the program slots
// it lists. The model reads the database it is given and changes it only
// through the editing commands below.
class NavigatorModel {
public:
    explicit NavigatorModel(ChannelDatabase& db);
    ~NavigatorModel();
    NavigatorModel(const NavigatorModel&) = delete;
    NavigatorModel& operator=(const NavigatorModel&) = delete;

    ChannelDatabase& database() const { return m_db; }
    void SetObserver(NavigatorObserver* observer) { m_observer = observer; }

    int topLevelCount() const { return static_cast<int>(m_top.size()); }
    NavItem* topLevel(int i) const;
    NavItem* AllServicesItem() const { return m_allServices; }
    NavItem* SatelliteRootItem() const { return m_satelliteRoot; }
    NavItem* FavoriteRootItem() const { return m_favoriteRoot; }
    NavItem* SelectedItem() const { return m_selected; }
    // Set while the tree is being cleared; selection changes are ignored then.
    bool TreeBusy() const { return m_treeBusy; }

    // ---- building ----
    // Clears the tree and builds it from the database. Selects and expands nothing.
    bool BuildNavigatorTree();
    // Removes every item and releases every node.
    void ClearNavigatorTree();
    // Appends one item per TP of the satellite (in TP view order) under satItem.
    void AddTransponderItems(NavItem& satItem, NavNode& satNode);
    // Inserts "All Services" and "Satellite Information" into an empty tree.
    void InsertRootItems();
    // Inserts the favourite-group root and its groups from the database's set;
    // nothing when the database has none.
    void InsertFavoriteGroupItems();
    // Appends an item with text and node under parent (null: top level).
    NavItem& InsertItem(NavItem* parent, std::string text, std::unique_ptr<NavNode> node);
    // Sets an item's text; a satellite or TP node's name follows it.
    void SetItemText(NavItem& item, std::string text);

    // ---- selection ----
    // Recomputes node's program slot list from the database (live slots only,
    // ascending slot order).
    void RebuildNodeList(NavNode& node);
    // Makes item the selected one and recomputes its node's list; returns that
    // node (the programs to list), or null when ignored (tree busy) or none.
    NavNode* SelectItem(NavItem* item);

    // ---- commands ----
    NavMenuState ContextMenuState(const NavItem* item) const;
    // The command a key runs on the selected item; None when it runs nothing.
    NavCommand CommandForKey(const NavItem* item, NavKey key) const;

    // The question Delete Information asks for item.
    static std::string DeleteQuestion(const NavItem& item);
    // Asks DeleteQuestion (Yes/No) through the database's prompter; on Yes
    // removes item with everything below it, deletes their satellites, TPs and
    // programs from the views and renumbers the remaining TPs of a satellite.
    NavEditResult DeleteInformation(NavItem& item);
    // Exchanges a satellite or TP with its previous / next sibling: view slots,
    // item texts (TPs keep their ordinal prefix) and nodes; selects the sibling.
    NavEditResult MoveUp(NavItem& item);
    NavEditResult MoveDown(NavItem& item);

    // Add Information on the satellite root (a new satellite) or on a satellite
    // (a new TP): the empty node for the dialog; none for any other item.
    std::optional<NavAddRequest> PrepareAddInformation(NavItem& item);
    // After the dialog's OK: appends the filled node when it has a name and
    // returns its item; null otherwise (the node is released).
    NavItem* FinishAddInformation(NavAddRequest request);
    // After the edit dialog's OK: the item's text becomes its node's name.
    void FinishEdit(NavItem& item);

private:
    NavEditResult Move(NavItem& item, int direction);
    void SwapTransponderTexts(NavItem& a, NavItem& b);
    void RemoveChildren(NavItem& item);
    void RemoveItem(NavItem& item);
    void DeleteNodesBelow(NavItem& item, const std::vector<uint32_t>* satPrograms);
    void RenumberTransponders(NavItem& satItem);
    std::vector<std::unique_ptr<NavItem>>& Siblings(NavItem& item);
    void ForgetPointers(const NavItem& item);
    void AppendTransponderItems(NavItem& satItem, NavNode& satNode, const std::vector<int>& slots);

    ChannelDatabase& m_db;
    NavigatorObserver* m_observer = nullptr;
    std::vector<std::unique_ptr<NavItem>> m_top;
    NavItem* m_allServices = nullptr;
    NavItem* m_satelliteRoot = nullptr;
    NavItem* m_favoriteRoot = nullptr;
    NavItem* m_selected = nullptr;
    bool m_treeBusy = false;
};

// Formats a TP item's text; pol != 0 is vertical.
std::string TransponderText(int ordinal, uint32_t frq, uint32_t pol, uint32_t sym);

// The number a Number field holds as its text reads back through TextToNumber
// (so a 32-bit value with the top bit set, read as a negative number, gives 0).
// Empty when the field cannot be read.
std::optional<uint32_t> ReadNodeNumber(const ChannelDatabase& db, int kind, int slot,
                                       int fieldIndex, bool declarationOrder = false);

}  // namespace cf
