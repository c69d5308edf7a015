/*
 * Builds and edits the navigator tree of NavItems over the channel database. BuildNavigatorTree
 * reads the satellite and TP views into items, each owning a NavNode, then adds the favourite
 * groups. Selecting an item recomputes its node's list of program slots from the database's
 * current records. The editing commands change the satellite, TP and program views and then keep
 * the items, their row numbers and the model's cached root and selection pointers consistent. Each
 * insertion, removal and text change is reported to the observer when one is set.
 */
#include "NavigatorModel.h"

#include <cstdio>
#include <unordered_map>
#include <utility>

#include "ChannelDatabase.h"
#include "FieldAccess.h"
#include "Prompter.h"

namespace cf {

namespace {

inline constexpr const char* kDeleteQuestionFormat = "Are you sure to delete \" %s \"";
inline constexpr const char* kNoSatelliteItemMessage = "Sat item : 0x0";
// RebuildNodeList only builds masks for groups 1 to this number, so the shift stays within a
// 32-bit word.
constexpr int kMaxFavoriteGroups = 32;

// Fills a printf format with one int; snprintf truncates any output longer than 31 characters.
std::string Format(const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The text of a TP item from its first "TP" on, and the part before it. A text
// without "TP" has no prefix.
std::pair<std::string, std::string> SplitAtTp(const std::string& text) {
    // Example: "[ 3 ]  TP_11778_V_27500" splits into "[ 3 ]  " and "TP_11778_V_27500". Only the
    // first "TP" counts.
    size_t at = text.find("TP");
    if (at == std::string::npos) return {std::string(), text};
    return {text.substr(0, at), text.substr(at)};
}

bool IsSatelliteOrTp(const NavNode* node) {
    return node && (node->kind == kNavSatellite || node->kind == kNavTransponder);
}

// Live program slots, ascending, whose record passes keep(slot).
template <typename Keep>
std::vector<uint32_t> ProgramSlots(const ChannelDatabase& db, Keep keep) {
    std::vector<uint32_t> slots;
    // Slots run from 0 to count()-1, and only those the view marks live are offered to keep, so
    // deleted records never reach a list.
    const NodeView& view = db.View(kProgNode);
    for (int slot = 0; slot < view.count(); ++slot)
        if (view.IsLive(slot) && keep(slot)) slots.push_back(static_cast<uint32_t>(slot));
    return slots;
}

std::vector<uint32_t> ProgramsOfSatellite(const ChannelDatabase& db, uint32_t satId) {
    // The sat_id field index is looked up once here rather than once per slot.
    const int satField = db.SatIdFieldIndex(kProgNode);
    return ProgramSlots(db, [&](int slot) { return ReadNodeNumber(db, kProgNode, slot, satField) == satId; });
}

std::vector<uint32_t> ProgramsOfTransponder(const ChannelDatabase& db,
                                            const std::vector<uint32_t>& satPrograms,
                                            uint32_t tpId) {
    const int tpField = db.TpIdFieldIndex(kProgNode);
    std::vector<uint32_t> slots;
    // Filters an already computed satellite list instead of scanning every program, so the result
    // keeps that list's ascending order.
    for (uint32_t slot : satPrograms)
        if (ReadNodeNumber(db, kProgNode, static_cast<int>(slot), tpField) == tpId)
            slots.push_back(slot);
    return slots;
}

std::vector<uint32_t> ProgramsInGroups(const ChannelDatabase& db, uint32_t mask) {
    const int field = db.FieldIndexByName(kProgNode, "Favorite Group", true);
    return ProgramSlots(db, [&](int slot) {
        // The groups are the word's bits: group 32 is its top bit, which the
        // value's text would show as a negative number that reads as 0.
        std::optional<uint32_t> groups = db.GetNodeNumber(kProgNode, slot, field, true);
        // GetNodeNumber is asked directly so that the top bit survives. ReadNodeNumber is only the
        // fallback, and it gives 0 for a full-width field with that bit set.
        if (!groups) groups = ReadNodeNumber(db, kProgNode, slot, field, true);
        // A program whose value cannot be read belongs to no group.
        return groups && (*groups & mask) != 0;
    });
}

// TP slots in view order, grouped by the sat_id they carry.
std::unordered_map<uint32_t, std::vector<int>> TransponderSlotsBySatellite(const ChannelDatabase& db) {
    std::unordered_map<uint32_t, std::vector<int>> bySat;
    const int satField = db.SatIdFieldIndex(kTpNode);
    const NodeView& view = db.View(kTpNode);
    for (int slot = 0; slot < view.count(); ++slot) {
        if (!view.IsLive(slot)) continue;
        // TP slots whose sat_id cannot be read are left out of every satellite's list.
        if (std::optional<uint32_t> satId = ReadNodeNumber(db, kTpNode, slot, satField))
            bySat[*satId].push_back(slot);
    }
    return bySat;
}

// After the selected item (or one of its ancestors) goes: its next sibling, else
// its previous sibling, else its parent.
NavItem* NeighbourOf(NavItem& item, std::vector<std::unique_ptr<NavItem>>& siblings) {
    // row() must equal the item's index in siblings; RemoveItem keeps m_row in step after each
    // erase. Example: with three siblings and the item at row 2, the result is siblings[1].
    const size_t row = static_cast<size_t>(item.row());
    if (row + 1 < siblings.size()) return siblings[row + 1].get();
    if (row > 0) return siblings[row - 1].get();
    return item.parent();
}

bool Contains(const NavItem& root, const NavItem* item) {
    // Walks up the parent chain from item. The result is true when root is item itself or one of
    // its ancestors, and false for a null item.
    for (const NavItem* p = item; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

}  // namespace

std::string TransponderText(int ordinal, uint32_t frq, uint32_t pol, uint32_t sym) {
    char buffer[96];
    // Example: ordinal 2, frq 11778, pol 1, sym 27500 give "[ 2 ]  TP_11778_V_27500". The values
    // are cast to int to match %d.
    std::snprintf(buffer, sizeof buffer, pol != 0 ? kTpTextVertical : kTpTextHorizontal, ordinal,
                  static_cast<int>(frq), static_cast<int>(sym));
    return buffer;
}

std::optional<uint32_t> ReadNodeNumber(const ChannelDatabase& db, int kind, int slot,
                                       int fieldIndex, bool declarationOrder) {
    // A value read directly is returned as it is, except that a field 32 or more bits wide with
    // its top bit set gives 0, as its text would through TextToNumber.
    if (std::optional<uint32_t> value = db.GetNodeNumber(kind, slot, fieldIndex, declarationOrder)) {
        const NodeField* field = db.FieldAt(kind, fieldIndex, declarationOrder);
        // A full word with its top bit set reads as "-n", which has no number.
        if (field && field->width >= 32 && (*value & 0x80000000u)) return 0u;
        return value;
    }
    std::string text;
    // Otherwise the field's text is read and converted. A failed read gives nullopt, which callers
    // treat as an absent value.
    if (!db.GetNodeData(kind, slot, fieldIndex, text, 0, declarationOrder)) return std::nullopt;
    return TextToNumber(text);
}

NavItem* NavItem::child(int i) const {
    // An index out of range gives null instead of touching the vector.
    if (i < 0 || i >= childCount()) return nullptr;
    return m_children[static_cast<size_t>(i)].get();
}

NavigatorModel::NavigatorModel(ChannelDatabase& db) : m_db(db) {}

NavigatorModel::~NavigatorModel() = default;

NavItem* NavigatorModel::topLevel(int i) const {
    if (i < 0 || i >= topLevelCount()) return nullptr;
    return m_top[static_cast<size_t>(i)].get();
}

// ---- building ---------------------------------------------------------------

NavItem& NavigatorModel::InsertItem(NavItem* parent, std::string text, std::unique_ptr<NavNode> node) {
    // The new item's row is the sibling count before push_back, which makes it the last row.
    auto item = std::make_unique<NavItem>();
    item->m_text = std::move(text);
    item->m_node = std::move(node);
    item->m_parent = parent;
    // A null parent appends to the top-level list.
    std::vector<std::unique_ptr<NavItem>>& siblings = parent ? parent->m_children : m_top;
    item->m_row = static_cast<int>(siblings.size());
    siblings.push_back(std::move(item));
    NavItem& inserted = *siblings.back();
    // The observer is called only once the item is in place and owned by the tree, so it can walk
    // from the item to its parent.
    if (m_observer) m_observer->ItemInserted(inserted);
    return inserted;
}

void NavigatorModel::SetItemText(NavItem& item, std::string text) {
    // The node's name is updated even when the text is unchanged, so satellite and TP nodes carry
    // their item's text; the observer hears only of real changes.
    if (IsSatelliteOrTp(item.node())) item.node()->name = text;
    if (item.m_text == text) return;
    item.m_text = std::move(text);
    if (m_observer) m_observer->ItemTextChanged(item);
}

void NavigatorModel::InsertRootItems() {
    auto all = std::make_unique<NavNode>();
    all->kind = kNavAllServices;
    // These cached pointers point into m_top. ForgetPointers nulls them when their items are
    // removed.
    m_allServices = &InsertItem(nullptr, kAllServicesText, std::move(all));
    auto root = std::make_unique<NavNode>();
    root->kind = kNavSatelliteRoot;
    m_satelliteRoot = &InsertItem(m_allServices, kSatelliteInformationText, std::move(root));
}

void NavigatorModel::InsertFavoriteGroupItems() {
    // Without a favourite-group set no favourite root is inserted, and m_favoriteRoot stays null.
    const std::optional<FavoriteGroupSet>& set = m_db.FavoriteGroups();
    if (!set) return;
    auto rootNode = std::make_unique<NavNode>();
    rootNode->kind = kNavFavoriteRoot;
    NavNode* root = rootNode.get();
    m_favoriteRoot = &InsertItem(nullptr, set->displayName, std::move(rootNode));
    for (int g = 0; g < set->groupCount; ++g) {
        auto group = std::make_unique<NavNode>();
        group->kind = kNavFavoriteGroup;
        // Groups are numbered from 1; RebuildNodeList maps group g to bit g-1 of the "Favorite
        // Group" word.
        group->slotOrGroup = static_cast<uint32_t>(g + 1);
        group->parentNode = root;
        InsertItem(m_favoriteRoot, set->Name(static_cast<size_t>(g)), std::move(group));
    }
}

bool NavigatorModel::BuildNavigatorTree() {
    // Clearing first nulls every cached pointer, so the roots inserted next are the only ones.
    ClearNavigatorTree();
    InsertRootItems();
    const int nameField = m_db.SatNameFieldIndex();
    const int satIdField = m_db.SatIdFieldIndex(kSatNode);
    // One pass over the TPs instead of one per satellite.
    const auto tpsBySat = TransponderSlotsBySatellite(m_db);
    // An empty list for satellites without TPs, so each inserted satellite still goes through
    // AppendTransponderItems.
    const std::vector<int> none;
    const NodeView& view = m_db.View(kSatNode);
    for (int slot = 0; slot < view.count(); ++slot) {
        std::string name;
        // A satellite slot is skipped only when the name field is missing or unreadable, or when
        // its sat_id cannot be read.
        if (nameField < 0 || !m_db.GetNodeData(kSatNode, slot, nameField, name)) continue;
        std::optional<uint32_t> satId = ReadNodeNumber(m_db, kSatNode, slot, satIdField);
        if (!satId) continue;
        auto node = std::make_unique<NavNode>();
        node->kind = kNavSatellite;
        node->id = *satId;
        // slotOrGroup keeps the view slot that Move and DeleteNodesBelow use to reach the
        // satellite record.
        node->slotOrGroup = static_cast<uint32_t>(slot);
        node->parentItem = m_satelliteRoot;
        node->name = name;
        NavItem& item = InsertItem(m_satelliteRoot, std::move(name), std::move(node));
        auto tps = tpsBySat.find(*satId);
        AppendTransponderItems(item, *item.node(), tps == tpsBySat.end() ? none : tps->second);
    }
    InsertFavoriteGroupItems();
    // The result is true in every case.
    return true;
}

void NavigatorModel::AddTransponderItems(NavItem& satItem, NavNode& satNode) {
    const int satField = m_db.SatIdFieldIndex(kTpNode);
    std::vector<int> slots;
    const NodeView& view = m_db.View(kTpNode);
    // Scans every TP slot for the satellite's sat_id. Move calls this after an exchange, when the
    // per-satellite map that BuildNavigatorTree builds is not available.
    for (int slot = 0; slot < view.count(); ++slot)
        if (view.IsLive(slot) && ReadNodeNumber(m_db, kTpNode, slot, satField) == satNode.id)
            slots.push_back(slot);
    AppendTransponderItems(satItem, satNode, slots);
}

// slots: the TPs whose sat_id equals the satellite's, in view order. A missing
// frq, pol or sym shows as 0.
void NavigatorModel::AppendTransponderItems(NavItem& satItem, NavNode& satNode,
                                            const std::vector<int>& slots) {
    const int tpIdField = m_db.TpIdFieldIndex(kTpNode);
    // Without a tp_id field no TP items are added.
    if (tpIdField < 0) return;
    const int frqField = m_db.FieldIndexByName(kTpNode, "frq", false);
    const int polField = m_db.FieldIndexByName(kTpNode, "pol", false);
    const int symField = m_db.FieldIndexByName(kTpNode, "sym", false);
    int ordinal = 0;
    for (int slot : slots) {
        // The ordinal counts every slot in the list, so a TP skipped for an unreadable tp_id still
        // uses up its number. Example: slots 4, 7 and 9 with 7 unreadable give ordinals 1 and 3.
        ++ordinal;
        std::optional<uint32_t> tpId = ReadNodeNumber(m_db, kTpNode, slot, tpIdField);
        if (!tpId) continue;
        auto number = [&](int field) { return ReadNodeNumber(m_db, kTpNode, slot, field).value_or(0); };
        auto node = std::make_unique<NavNode>();
        node->kind = kNavTransponder;
        node->id = satNode.id;
        node->tpId = *tpId;
        node->slotOrGroup = static_cast<uint32_t>(slot);
        node->parentNode = &satNode;
        node->parentItem = &satItem;
        node->name = TransponderText(ordinal, number(frqField), number(polField), number(symField));
        std::string text = node->name;
        InsertItem(&satItem, std::move(text), std::move(node));
    }
}

void NavigatorModel::ClearNavigatorTree() {
    // Any SelectItem call made while the items are destroyed is ignored, because m_treeBusy is set
    // here.
    m_treeBusy = true;
    m_top.clear();
    // Each cached pointer is nulled because the items it pointed to were just destroyed.
    m_allServices = m_satelliteRoot = m_favoriteRoot = m_selected = nullptr;
    if (m_observer) m_observer->TreeCleared();
    m_treeBusy = false;
}

// ---- selection --------------------------------------------------------------

void NavigatorModel::RebuildNodeList(NavNode& node) {
    switch (node.kind) {
        case kNavAllServices:
            node.slots = ProgramSlots(m_db, [](int) { return true; });
            break;
        case kNavSatellite:
            node.slots = ProgramsOfSatellite(m_db, node.id);
            break;
        case kNavTransponder: {
            // The satellite's program list is computed once and used twice: it is filtered for
            // this TP and, when the parent node is known, stored as the satellite's own list.
            std::vector<uint32_t> satPrograms =
                ProgramsOfSatellite(m_db, node.parentNode ? node.parentNode->id : node.id);
            node.slots = ProgramsOfTransponder(m_db, satPrograms, node.tpId);
            if (node.parentNode) {
                node.parentNode->slots = std::move(satPrograms);
                node.parentNode->hasSlotList = true;
            }
            break;
        }
        case kNavFavoriteRoot:
            // The mask ~0u matches a program in any group.
            node.slots = ProgramsInGroups(m_db, ~0u);
            break;
        case kNavFavoriteGroup: {
            const uint32_t g = node.slotOrGroup;
            // Example: group 3 gives mask 1u << 2, that is 4. A group number outside 1 to 32 lists
            // nothing.
            node.slots = g >= 1 && g <= kMaxFavoriteGroups ? ProgramsInGroups(m_db, 1u << (g - 1))
                                                           : std::vector<uint32_t>();
            break;
        }
        default:
            return;  // the satellite root lists nothing
    }
    node.hasSlotList = true;
}

NavNode* NavigatorModel::SelectItem(NavItem* item) {
    if (m_treeBusy) return nullptr;
    // The selection is recorded even for a null or node-less item, before the check below.
    m_selected = item;
    if (!item || !item->node()) return nullptr;
    RebuildNodeList(*item->node());
    return item->node();
}

// ---- commands ---------------------------------------------------------------

NavMenuState NavigatorModel::ContextMenuState(const NavItem* item) const {
    NavMenuState state;
    const NavNode* node = item ? item->node() : nullptr;
    if (!node) return state;
    switch (node->kind) {
        case kNavSatelliteRoot:
            // The satellite root offers only Add Information.
            state.shown = true;
            state.edit = state.deleteInformation = state.moveUp = state.moveDown = false;
            return state;
        case kNavTransponder:
            // A TP has no Add Information but otherwise shares the satellite's move rules.
            state.addInformation = false;
            [[fallthrough]];
        case kNavSatellite: {
            state.shown = true;
            const int siblings = item->parent() ? item->parent()->childCount() : topLevelCount();
            // Move Up needs a previous sibling and Move Down a next one. Example: the last of
            // three siblings has row 2, so moveDown is false.
            state.moveUp = item->row() > 0;
            state.moveDown = item->row() < siblings - 1;
            return state;
        }
        default:
            // Other kinds, and items without a node, get no menu.
            return state;
    }
}

NavCommand NavigatorModel::CommandForKey(const NavItem* item, NavKey key) const {
    const NavNode* node = item ? item->node() : nullptr;
    if (!node) return NavCommand::None;
    const bool satOrTp = IsSatelliteOrTp(node);
    switch (key) {
        case NavKey::Enter:
            if (satOrTp) return NavCommand::Edit;
            return node->kind == kNavFavoriteGroup ? NavCommand::RenameGroup : NavCommand::None;
        case NavKey::Insert:
            return node->kind == kNavSatelliteRoot || node->kind == kNavSatellite
                       ? NavCommand::AddInformation
                       : NavCommand::None;
        case NavKey::Delete:
            return satOrTp ? NavCommand::DeleteInformation : NavCommand::None;
        case NavKey::Minus:
            // The keys reuse the menu's move rules, so key and menu agree at both ends of a
            // sibling list.
            return satOrTp && ContextMenuState(item).moveUp ? NavCommand::MoveUp : NavCommand::None;
        case NavKey::Plus:
            return satOrTp && ContextMenuState(item).moveDown ? NavCommand::MoveDown
                                                              : NavCommand::None;
    }
    // This line is reached only for a key value outside the enum.
    return NavCommand::None;
}

std::string NavigatorModel::DeleteQuestion(const NavItem& item) {
    std::string question = kDeleteQuestionFormat;
    // The item's text replaces the single "%s" directly rather than going through printf, so a '%'
    // in a name appears as written. Example: "Astra" gives "Are you sure to delete \" Astra \"".
    question.replace(question.find("%s"), 2, item.text());
    return question;
}

std::vector<std::unique_ptr<NavItem>>& NavigatorModel::Siblings(NavItem& item) {
    // Top-level items have no parent and live in m_top.
    return item.m_parent ? item.m_parent->m_children : m_top;
}

void NavigatorModel::ForgetPointers(const NavItem& item) {
    // Each cached pointer that lies inside the subtree about to go is nulled, so no pointer
    // outlives its item.
    if (Contains(item, m_selected)) m_selected = nullptr;
    if (Contains(item, m_allServices)) m_allServices = nullptr;
    if (Contains(item, m_satelliteRoot)) m_satelliteRoot = nullptr;
    if (Contains(item, m_favoriteRoot)) m_favoriteRoot = nullptr;
}

void NavigatorModel::RemoveItem(NavItem& item) {
    // The observer hears first, while the item and its subtree still exist.
    if (m_observer) m_observer->ItemRemoving(item);
    ForgetPointers(item);
    std::vector<std::unique_ptr<NavItem>>& siblings = Siblings(item);
    const size_t row = static_cast<size_t>(item.row());
    // Erasing the unique_ptr destroys the item and its whole subtree, so item must not be used
    // after this line. The later rows then shift down by one to keep row() equal to the index.
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(row));
    for (size_t i = row; i < siblings.size(); ++i) siblings[i]->m_row = static_cast<int>(i);
}

void NavigatorModel::RemoveChildren(NavItem& item) {
    while (item.childCount() > 0) RemoveItem(*item.child(item.childCount() - 1));
}

// Children before their parent. Each list is recomputed first, so the programs
// deleted are exactly those linked to the removed satellite or TP even when a
// list kept from an earlier selection has gone stale. satPrograms: the programs
// of the satellite being removed, when one is.
void NavigatorModel::DeleteNodesBelow(NavItem& item, const std::vector<uint32_t>* satPrograms) {
    NavNode* node = item.node();
    if (!IsSatelliteOrTp(node)) return;
    std::vector<uint32_t> own;
    // A satellite computes its own program list. A TP computes one only when no satellite list is
    // passed in, as when it is deleted on its own.
    if (node->kind == kNavSatellite || !satPrograms) {
        own = ProgramsOfSatellite(m_db, node->id);
        satPrograms = &own;
    }
    // Children are handled first and get the satellite's list, so each TP filters it instead of
    // rescanning the programs.
    for (int i = 0; i < item.childCount(); ++i) DeleteNodesBelow(*item.child(i), satPrograms);
    const int slot = static_cast<int>(node->slotOrGroup);
    if (node->kind == kNavSatellite) {
        // The freshly computed list replaces whatever the node kept from an earlier selection, and
        // then the record itself is deleted.
        node->slots = *satPrograms;
        m_db.DeleteNode(kSatNode, slot);
    } else {
        node->slots = ProgramsOfTransponder(m_db, *satPrograms, node->tpId);
        m_db.DeleteNode(kTpNode, slot);
    }
    node->hasSlotList = true;
    // Each program in the list is deleted, except entries marked kDeletedSlot.
    for (uint32_t program : node->slots)
        if (program != kDeletedSlot) m_db.DeleteNode(kProgNode, static_cast<int>(program));
}

void NavigatorModel::RenumberTransponders(NavItem& satItem) {
    for (int i = 0; i < satItem.childCount(); ++i) {
        NavItem& tp = *satItem.child(i);
        // Each TP keeps its text from "TP" on and gets a new prefix from its current row. Example:
        // the second child becomes "[ 2 ]  TP_...".
        SetItemText(tp, Format(kTpOrdinalPrefix, i + 1) + SplitAtTp(tp.text()).second);
    }
}

NavEditResult NavigatorModel::DeleteInformation(NavItem& item) {
    NavNode* node = item.node();
    if (!IsSatelliteOrTp(node)) return {};
    // Any answer but Yes leaves the tree and the database untouched and returns done false.
    if (m_db.prompter().ask(DeleteQuestion(item), Buttons::YesNo) != Answer::Yes) return {};
    const bool wasTp = node->kind == kNavTransponder;
    // The satellite item is taken here, before RemoveItem destroys the TP's node.
    NavItem* satItem = wasTp ? node->parentItem : nullptr;
    const bool selectionGoes = Contains(item, m_selected);
    // A neighbour is chosen only when the selection lies in the doomed subtree, and it is chosen
    // before the removal. It is a sibling or the parent, so it is outside that subtree.
    NavItem* select = selectionGoes ? NeighbourOf(item, Siblings(item)) : nullptr;
    // The database records go first, while the items can still give their slots; the items are
    // removed after.
    DeleteNodesBelow(item, nullptr);
    RemoveItem(item);
    if (wasTp) {
        // A TP without a recorded satellite item gets the message instead of renumbering.
        if (satItem)
            RenumberTransponders(*satItem);
        else
            m_db.prompter().message(kNoSatelliteItemMessage);
    }
    // select stays null when the selection lay outside the removed subtree, which leaves it alone.
    return {true, true, select};
}

NavEditResult NavigatorModel::MoveUp(NavItem& item) { return Move(item, -1); }

NavEditResult NavigatorModel::MoveDown(NavItem& item) { return Move(item, +1); }

void NavigatorModel::SwapTransponderTexts(NavItem& a, NavItem& b) {
    auto [prefixA, restA] = SplitAtTp(a.text());
    auto [prefixB, restB] = SplitAtTp(b.text());
    SetItemText(a, prefixA + restB);
    SetItemText(b, prefixB + restA);
}

NavEditResult NavigatorModel::Move(NavItem& item, int direction) {
    NavNode* node = item.node();
    if (!IsSatelliteOrTp(node)) return {};
    std::vector<std::unique_ptr<NavItem>>& siblings = Siblings(item);
    const int otherRow = item.row() + direction;
    // Only a sibling of the same kind within range can take part in an exchange; otherwise nothing
    // changes and done is false.
    if (otherRow < 0 || otherRow >= static_cast<int>(siblings.size())) return {};
    NavItem& other = *siblings[static_cast<size_t>(otherRow)];
    NavNode* otherNode = other.node();
    if (!otherNode || otherNode->kind != node->kind) return {};
    const bool satellite = node->kind == kNavSatellite;
    // The view's slots vector gives the display order, and both positions must lie inside it.
    std::vector<uint32_t>& slots = m_db.View(satellite ? kSatNode : kTpNode).slots;
    if (node->slotOrGroup >= slots.size() || otherNode->slotOrGroup >= slots.size()) return {};

    // Example: satellites A at position 0 (row 0) and B at position 1 (row 1). After the three
    // swaps position 0 holds B's record, B's node has slot 0 and sits in the row-0 item, and A's
    // node with slot 1 sits in the row-1 item. Each item therefore again holds the node for the
    // position it shows.
    std::swap(slots[node->slotOrGroup], slots[otherNode->slotOrGroup]);
    std::swap(node->slotOrGroup, otherNode->slotOrGroup);
    std::swap(item.m_node, other.m_node);
    if (satellite) {
        // A satellite's name is exchanged whole, even when it contains "TP":
        // only a TP item's text carries an ordinal prefix.
        SetItemText(item, item.node()->name);
        SetItemText(other, other.node()->name);
        // Both satellites' TP items are rebuilt, because each item now carries the other's node
        // and its old children belong to the other satellite.
        RemoveChildren(item);
        RemoveChildren(other);
        AddTransponderItems(item, *item.node());
        AddTransponderItems(other, *other.node());
    } else {
        // The two TP items exchange their text from "TP" on, and each item keeps its ordinal
        // prefix.
        SwapTransponderTexts(item, other);
    }
    // The moved node now sits in other's item, so other is the one to select.
    return {true, true, &other};
}

std::optional<NavAddRequest> NavigatorModel::PrepareAddInformation(NavItem& item) {
    NavNode* node = item.node();
    if (!node) return std::nullopt;
    NavAddRequest request;
    request.parent = &item;
    request.node = std::make_unique<NavNode>();
    // The node starts empty for the dialog to fill; parentItem is set for both kinds.
    request.node->parentItem = &item;
    if (node->kind == kNavSatelliteRoot) {
        request.node->kind = kNavSatellite;
    } else if (node->kind == kNavSatellite) {
        request.node->kind = kNavTransponder;
        request.node->id = node->id;
        request.node->parentNode = node;
        // This is the ordinal the new TP will have as the satellite's last child.
        request.ordinal = item.childCount() + 1;
    } else {
        // Only the satellite root and satellites accept an addition.
        return std::nullopt;
    }
    return request;
}

NavItem* NavigatorModel::FinishAddInformation(NavAddRequest request) {
    // A request without a name is dropped, and its node is released when request goes out of
    // scope.
    if (!request.parent || !request.node || request.node->name.empty()) return nullptr;
    std::string text = request.node->name;
    return &InsertItem(request.parent, std::move(text), std::move(request.node));
}

void NavigatorModel::FinishEdit(NavItem& item) {
    // Items that are neither a satellite nor a TP are left unchanged.
    if (IsSatelliteOrTp(item.node())) SetItemText(item, item.node()->name);
}

}  // namespace cf
