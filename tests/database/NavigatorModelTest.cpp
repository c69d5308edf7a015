/*
 * Builds a fixed database and checks how NavigatorModel turns it into an item tree and edits it.
 * The database has four satellites with one deleted, five TPs spread across satellites, seven
 * programs with one deleted, and the default favourite groups. The tests cover building, the
 * program lists that selection produces, deletes with a confirmation question, moves that exchange
 * records, key and context-menu commands, adding and editing items, and the observer
 * notifications. After each edit the live tree is compared with RebuiltTree, so an edit must leave
 * exactly the tree a fresh build would give.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "ImportTestUtil.h"
#include "NavigatorModel.h"

using namespace cf;
using namespace cf::test;

namespace {

using Slots = std::vector<uint32_t>;

// Satellites Astra (1), Hot Bird (2), a deleted one and "Thor TPS" (3); TPs and
// programs interleaved across satellites in the views, one program deleted and
// some in favourite groups.
class NavigatorModelTest : public ::testing::Test {
protected:
    // Satellite slots: 0 Astra (id 1), 1 Hot Bird (id 2), 2 Gone (deleted), 3 Thor (id 3). TP
    // slots 0 to 4 hold (sat, tp) pairs (1,1), (2,1), (1,2), (1,3) and (3,1).
    void SetUp() override {
        Sat("Astra 19.2E", 1);
        Sat("Hot Bird 13E", 2);
        const int gone = Sat("Gone", 9);
        Sat("Thor TPS", 3);
        // Because slot 2 is deleted, Thor is satellite item 2 but view slot 3. Item index and slot
        // therefore differ.
        f.db.DeleteNode(kSatNode, gone);  // a middle slot stays deleted
        Tp(1, 1, 11700, 1, 27500);
        Tp(2, 1, 10992, 1, 27500);
        Tp(1, 2, 11494, 0, 22000);
        Tp(1, 3, 12000, 0, 27500);
        Tp(3, 1, 12322, 0, 27500);
        Prog(1, 1, 1);        // 0
        Prog(2, 1, 1);        // 1
        Prog(1, 2, 1);        // 2
        Prog(1, 1, 2);        // 3
        // "5" sets bits 0 and 2.
        Prog(1, 3, 1, "5");   // 4: groups 1 and 3
        const int deleted = Prog(1, 2, 2);  // 5
        Prog(3, 1, 1, "2");   // 6: group 2
        f.db.DeleteNode(kProgNode, deleted);
        // The groups have to exist before the build; without them there is no favourite root.
        f.db.CreateDefaultFavoriteGroups(f.profile);
        f.nav.BuildNavigatorTree();
    }
    // Returns the new slot, or -1 if no node could be added.
    int Sat(const std::string& name, int id) {
        return f.Add(kSatNode, {{"sat_id", std::to_string(id)}, {"satname", name}});
    }
    int Tp(int sat, int tp, int frq, int pol, int sym) {
        return f.Add(kTpNode, {{"sat_id", std::to_string(sat)}, {"tp_id", std::to_string(tp)},
                               {"frq", std::to_string(frq)}, {"pol", std::to_string(pol)},
                               {"sym", std::to_string(sym)}});
    }
    int Prog(int sat, int tp, int prog, const std::string& groups = "0") {
        return f.Add(kProgNode, {{"sat_id", std::to_string(sat)}, {"tp_id", std::to_string(tp)},
                                 {"prog_id", std::to_string(prog)}, {"Favorite Group", groups}});
    }
    NavItem& SatItem(int i) { return *f.nav.SatelliteRootItem()->child(i); }
    NavItem& TpItem(int sat, int i) { return *SatItem(sat).child(i); }
    std::vector<std::string> Texts(const NavItem& parent) {
        std::vector<std::string> texts;
        for (int i = 0; i < parent.childCount(); ++i) texts.push_back(parent.child(i)->text());
        return texts;
    }
    // 99 is never a program slot here, so a missing node cannot be mistaken for an empty list.
    Slots Selected(NavItem& item) {
        NavNode* node = f.nav.SelectItem(&item);
        return node ? node->slots : Slots{99};
    }

    ImportFixture f;
};

TEST_F(NavigatorModelTest, BuildsTheTreeFromTheDatabase) {
    ASSERT_EQ(f.nav.topLevelCount(), 2);
    EXPECT_EQ(f.nav.topLevel(0)->text(), "All Services");
    EXPECT_EQ(f.nav.topLevel(0)->node()->kind, kNavAllServices);
    const NavItem& root = *f.nav.SatelliteRootItem();
    EXPECT_EQ(root.text(), "Satellite Information");
    EXPECT_EQ(root.node()->kind, kNavSatelliteRoot);
    EXPECT_EQ(Texts(root), (std::vector<std::string>{"Astra 19.2E", "Hot Bird 13E", "Thor TPS"}));
    // TP item text has the form "[ ordinal ]  TP_frq_pol_sym", with pol 1 shown as V and 0 as H.
    // The moving tests show that the ordinal follows the item's position.
    EXPECT_EQ(Texts(SatItem(0)), (std::vector<std::string>{"[ 1 ]  TP_11700_V_27500",
                                                           "[ 2 ]  TP_11494_H_22000",
                                                           "[ 3 ]  TP_12000_H_27500"}));
    // Thor's id 3 and view slot 3 match only by chance; its item index is 2.
    const NavNode& tps = *SatItem(2).node();
    EXPECT_EQ(tps.kind, kNavSatellite);
    EXPECT_EQ(tps.id, 3u);
    EXPECT_EQ(tps.slotOrGroup, 3u) << "the satellite's view slot";
    EXPECT_EQ(tps.parentItem, &root);
    // Astra's second TP is stored at TP slot 2, so slotOrGroup is 2. id holds the satellite id 1
    // and tpId holds 2.
    const NavNode& tp = *TpItem(0, 1).node();
    EXPECT_EQ(tp.kind, kNavTransponder);
    EXPECT_EQ(tp.id, 1u);
    EXPECT_EQ(tp.tpId, 2u);
    EXPECT_EQ(tp.slotOrGroup, 2u);
    EXPECT_EQ(tp.parentNode, SatItem(0).node());
    EXPECT_EQ(tp.parentItem, &SatItem(0));
    EXPECT_EQ(tp.name, TpItem(0, 1).text());

    const NavItem& favorites = *f.nav.topLevel(1);
    EXPECT_EQ(&favorites, f.nav.FavoriteRootItem());
    EXPECT_EQ(favorites.text(), "Favorite Group");
    EXPECT_EQ(favorites.node()->kind, kNavFavoriteRoot);
    ASSERT_EQ(favorites.childCount(), 32);
    // For a group item, slotOrGroup holds the 1-based group number, so child 2 is group 3.
    EXPECT_EQ(favorites.child(2)->node()->kind, kNavFavoriteGroup);
    EXPECT_EQ(favorites.child(2)->node()->slotOrGroup, 3u);
    EXPECT_EQ(favorites.child(2)->node()->parentNode, favorites.node());
    EXPECT_EQ(f.nav.SelectedItem(), nullptr);

    const std::string first = DumpTree(f.nav);
    f.nav.BuildNavigatorTree();
    EXPECT_EQ(DumpTree(f.nav), first) << "a rebuild replaces the tree";
    // Resetting the groups makes the next build leave out the favourite root.
    f.db.FavoriteGroups().reset();
    f.nav.BuildNavigatorTree();
    EXPECT_EQ(f.nav.topLevelCount(), 1) << "no favourite root without a set";
    f.nav.ClearNavigatorTree();
    EXPECT_EQ(f.nav.topLevelCount(), 0);
    EXPECT_EQ(f.nav.SatelliteRootItem(), nullptr);
}

// All Services lists every live program; slot 5 is deleted and left out.
TEST_F(NavigatorModelTest, SelectingAnItemListsItsLivePrograms) {
    EXPECT_EQ(Selected(*f.nav.AllServicesItem()), (Slots{0, 1, 2, 3, 4, 6}));
    EXPECT_EQ(Selected(SatItem(0)), (Slots{0, 2, 3, 4}));
    // A stale list is planted on the satellite to show that selecting one of its TPs overwrites
    // it.
    SatItem(0).node()->slots = {42};
    // TP (1,1) carries programs 0 and 3.
    EXPECT_EQ(Selected(TpItem(0, 0)), (Slots{0, 3}));
    EXPECT_EQ(SatItem(0).node()->slots, (Slots{0, 2, 3, 4})) << "the satellite's list is recomputed too";
    EXPECT_EQ(Selected(TpItem(0, 1)), (Slots{2})) << "deleted program left out";
    EXPECT_EQ(f.nav.SelectedItem(), &TpItem(0, 1));
    // The favourite root lists every live program in any group, which is 4 (groups 1 and 3) and 6
    // (group 2).
    EXPECT_EQ(Selected(*f.nav.FavoriteRootItem()), (Slots{4, 6}));
    EXPECT_EQ(Selected(*f.nav.FavoriteRootItem()->child(0)), (Slots{4}));
    EXPECT_EQ(Selected(*f.nav.FavoriteRootItem()->child(1)), (Slots{6}));
    EXPECT_EQ(Selected(*f.nav.FavoriteRootItem()->child(2)), (Slots{4}));
    // Group 4 has no programs, so its list is empty.
    EXPECT_EQ(Selected(*f.nav.FavoriteRootItem()->child(3)), Slots{});
    EXPECT_EQ(Selected(*f.nav.SatelliteRootItem()), Slots{});
    EXPECT_FALSE(f.nav.SatelliteRootItem()->node()->hasSlotList);
}

TEST_F(NavigatorModelTest, GroupThirtyTwoIsTheTopBit) {
    // The added program takes slot 7. The tree is rebuilt so that the favourite items pick it up.
    const int both = Prog(3, 1, 2, "0x80000001");  // groups 1 and 32
    f.nav.BuildNavigatorTree();
    const Slots withIt{4, static_cast<uint32_t>(both)};
    EXPECT_EQ(Selected(*f.nav.FavoriteRootItem()->child(0)), withIt);
    EXPECT_EQ(Selected(*f.nav.FavoriteRootItem()->child(31)), (Slots{static_cast<uint32_t>(both)}));
    EXPECT_EQ(Selected(*f.nav.FavoriteRootItem()), (Slots{4, 6, static_cast<uint32_t>(both)}));
}

TEST_F(NavigatorModelTest, DeletingATransponderAsksThenDeletesAndRenumbers) {
    NavItem& second = TpItem(0, 1);
    f.nav.SelectItem(&second);
    // With no answer queued, the prompter answers No, so only the question is recorded and the
    // record stays live.
    EXPECT_FALSE(f.nav.DeleteInformation(second).done) << "answered No";
    EXPECT_EQ(f.prompter.questions(),
              std::vector<std::string>{"Are you sure to delete \" [ 2 ]  TP_11494_H_22000 \""});
    EXPECT_TRUE(f.db.View(kTpNode).IsLive(2));

    f.prompter.queueAnswer(Answer::Yes);
    NavItem* third = &TpItem(0, 2);
    // Deleting TP slot 2 also removes its programs; program 5 was already deleted, so program 2
    // goes.
    NavEditResult result = f.nav.DeleteInformation(second);
    EXPECT_TRUE(result.done);
    EXPECT_TRUE(result.modified);
    EXPECT_EQ(result.select, third) << "the next sibling takes the selection";
    // After a delete the model's own selection is cleared, and result.select tells the caller what
    // to select next.
    EXPECT_EQ(f.nav.SelectedItem(), nullptr);
    EXPECT_FALSE(f.db.View(kTpNode).IsLive(2));
    EXPECT_EQ(f.Live(kProgNode), (std::vector<int>{0, 1, 3, 4, 6}));
    EXPECT_EQ(Texts(SatItem(0)),
              (std::vector<std::string>{"[ 1 ]  TP_11700_V_27500", "[ 2 ]  TP_12000_H_27500"}));
    // The third TP is renumbered from [ 3 ] to [ 2 ] and moves up to row 1, and its node name
    // follows the new text.
    EXPECT_EQ(third->node()->name, third->text());
    EXPECT_EQ(third->row(), 1);
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));

    f.prompter.queueAnswer(Answer::Yes);
    // select stays null because the deleted item was not the selected one.
    EXPECT_EQ(f.nav.DeleteInformation(*third).select, nullptr) << "it was not selected";
    f.prompter.queueAnswer(Answer::Yes);
    f.nav.SelectItem(&TpItem(0, 0));
    // When the selected last TP is deleted, the selection falls back to its satellite.
    EXPECT_EQ(f.nav.DeleteInformation(TpItem(0, 0)).select, &SatItem(0)) << "no sibling left";
}

TEST_F(NavigatorModelTest, DeletingASatelliteDeletesItsTranspondersAndAllItsPrograms) {
    // A list kept from an earlier selection may name other programs by now.
    TpItem(0, 0).node()->slots = {1};
    f.nav.SelectItem(&SatItem(0));
    f.prompter.queueAnswer(Answer::Yes);
    NavEditResult result = f.nav.DeleteInformation(SatItem(0));
    EXPECT_TRUE(result.modified);
    // Hot Bird is the next sibling and now sits at index 0.
    EXPECT_EQ(result.select, &SatItem(0)) << "Hot Bird, now first";
    EXPECT_EQ(f.Live(kSatNode), (std::vector<int>{1, 3}));
    EXPECT_EQ(f.Live(kTpNode), (std::vector<int>{1, 4}));
    EXPECT_EQ(f.Live(kProgNode), (std::vector<int>{1, 6}));
    EXPECT_EQ(Texts(*f.nav.SatelliteRootItem()), (std::vector<std::string>{"Hot Bird 13E", "Thor TPS"}));
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
}

TEST_F(NavigatorModelTest, DeleteIgnoresOtherItemsAndReportsATransponderWithoutSatelliteItem) {
    // Deleting the root or a group item is refused without asking any question.
    EXPECT_FALSE(f.nav.DeleteInformation(*f.nav.SatelliteRootItem()).done);
    EXPECT_FALSE(f.nav.DeleteInformation(*f.nav.FavoriteRootItem()->child(0)).done);
    EXPECT_TRUE(f.prompter.questions().empty());

    // This node has no parentNode or parentItem set, yet it names TP slot 4 under Thor.
    auto orphan = std::make_unique<NavNode>();
    orphan->kind = kNavTransponder;
    orphan->id = 3;
    orphan->tpId = 1;
    orphan->slotOrGroup = 4;
    NavItem& item = f.nav.InsertItem(&SatItem(2), "[ 9 ]  TP_12322_H_27500", std::move(orphan));
    f.prompter.queueAnswer(Answer::Yes);
    EXPECT_TRUE(f.nav.DeleteInformation(item).done);
    // The delete still removes the record but reports the missing satellite item with this
    // message. Thor's own TP keeps its "[ 1 ]".
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"Sat item : 0x0"});
    EXPECT_FALSE(f.db.View(kTpNode).IsLive(4));
    EXPECT_EQ(Texts(SatItem(2)), (std::vector<std::string>{"[ 1 ]  TP_12322_H_27500"}))
        << "no renumbering without the satellite item";
}

TEST_F(NavigatorModelTest, MovingATransponderExchangesRecordsAndKeepsOrdinals) {
    const std::vector<uint32_t> before = f.db.View(kTpNode).slots;
    NavItem& first = TpItem(0, 0);
    NavItem& second = TpItem(0, 1);
    // Astra's first two TPs sit at view slots 0 and 2, because slot 1 belongs to Hot Bird, so
    // those two records are exchanged. The items stay where they are and keep their ordinals,
    // while their nodes take the swapped records.
    NavEditResult result = f.nav.MoveDown(first);
    EXPECT_TRUE(result.modified);
    EXPECT_EQ(result.select, &second);
    EXPECT_EQ(f.db.View(kTpNode).slots[0], before[2]);
    EXPECT_EQ(f.db.View(kTpNode).slots[2], before[0]);
    EXPECT_EQ(Texts(SatItem(0)), (std::vector<std::string>{"[ 1 ]  TP_11494_H_22000",
                                                           "[ 2 ]  TP_11700_V_27500",
                                                           "[ 3 ]  TP_12000_H_27500"}));
    EXPECT_EQ(first.node()->slotOrGroup, 0u);
    EXPECT_EQ(first.node()->tpId, 2u) << "the node follows its record";
    EXPECT_EQ(second.node()->tpId, 1u);
    EXPECT_EQ(second.node()->name, second.text());
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
    // The item now showing tp_id 1 still lists programs 0 and 3, because program links name ids
    // and not slots.
    EXPECT_EQ(Selected(second), (Slots{0, 3})) << "programs keep their links";

    // Moving back up restores the original view order.
    EXPECT_TRUE(f.nav.MoveUp(second).done);
    EXPECT_EQ(f.db.View(kTpNode).slots, before);
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));

    const std::string unchanged = DumpTree(f.nav);
    // Moving the first item up, the last item down, or the root at all is refused and changes
    // nothing.
    EXPECT_FALSE(f.nav.MoveUp(TpItem(0, 0)).done);
    EXPECT_FALSE(f.nav.MoveDown(TpItem(0, 2)).done);
    EXPECT_FALSE(f.nav.MoveDown(*f.nav.SatelliteRootItem()).done);
    EXPECT_EQ(DumpTree(f.nav), unchanged);
    EXPECT_EQ(f.db.View(kTpNode).slots, before);
}

TEST_F(NavigatorModelTest, MovingASatelliteExchangesRecordsAndRebuildsTransponders) {
    const std::vector<uint32_t> before = f.db.View(kSatNode).slots;
    // The two satellite records swap view slots 0 and 1, and each satellite's TP items are rebuilt
    // under it: Hot Bird has 1 and Astra has 3.
    NavEditResult result = f.nav.MoveDown(SatItem(0));
    EXPECT_TRUE(result.modified);
    EXPECT_EQ(result.select, &SatItem(1));
    EXPECT_EQ(f.db.View(kSatNode).slots[0], before[1]);
    EXPECT_EQ(f.db.View(kSatNode).slots[1], before[0]);
    EXPECT_EQ(Texts(*f.nav.SatelliteRootItem()),
              (std::vector<std::string>{"Hot Bird 13E", "Astra 19.2E", "Thor TPS"}));
    EXPECT_EQ(SatItem(0).childCount(), 1);
    EXPECT_EQ(SatItem(1).childCount(), 3);
    EXPECT_EQ(SatItem(1).child(0)->node()->parentNode, SatItem(1).node());
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));

    // A satellite whose name holds "TP" keeps its whole name.
    EXPECT_TRUE(f.nav.MoveUp(SatItem(2)).done);
    EXPECT_EQ(Texts(*f.nav.SatelliteRootItem()),
              (std::vector<std::string>{"Hot Bird 13E", "Thor TPS", "Astra 19.2E"}));
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
}

struct KeyCase {
    const char* item;  // "root", "sat0", "sat2", "tp0", "tp2", "group"
    NavKey key;
    NavCommand command;
};

class NavigatorKeys : public NavigatorModelTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(NavigatorKeys, RunTheirCommandOnTheRightItems) {
    // The map also has "all" and "favorites" keys. It is built inside the test because the items
    // belong to this fixture's tree.
    std::map<std::string, NavItem*> items = {
        {"all", f.nav.AllServicesItem()}, {"root", f.nav.SatelliteRootItem()},
        {"sat0", &SatItem(0)}, {"sat2", &SatItem(2)}, {"tp0", &TpItem(0, 0)}, {"tp2", &TpItem(0, 2)},
        {"favorites", f.nav.FavoriteRootItem()}, {"group", f.nav.FavoriteRootItem()->child(0)}};
    EXPECT_EQ(f.nav.CommandForKey(items.at(GetParam().item), GetParam().key), GetParam().command)
        << GetParam().item;
}

// Minus on a first sibling and Plus on a last sibling give None. Insert works only on the root and
// on satellites, and Enter on a group renames it.
INSTANTIATE_TEST_SUITE_P(
    Keys, NavigatorKeys,
    ::testing::Values(KeyCase{"sat0", NavKey::Enter, NavCommand::Edit},
                      KeyCase{"tp0", NavKey::Enter, NavCommand::Edit},
                      KeyCase{"group", NavKey::Enter, NavCommand::RenameGroup},
                      KeyCase{"root", NavKey::Enter, NavCommand::None},
                      KeyCase{"root", NavKey::Insert, NavCommand::AddInformation},
                      KeyCase{"sat0", NavKey::Insert, NavCommand::AddInformation},
                      KeyCase{"tp0", NavKey::Insert, NavCommand::None},
                      KeyCase{"sat0", NavKey::Delete, NavCommand::DeleteInformation},
                      KeyCase{"tp0", NavKey::Delete, NavCommand::DeleteInformation},
                      KeyCase{"root", NavKey::Delete, NavCommand::None},
                      KeyCase{"group", NavKey::Delete, NavCommand::None},
                      KeyCase{"sat0", NavKey::Minus, NavCommand::None},
                      KeyCase{"sat2", NavKey::Minus, NavCommand::MoveUp},
                      KeyCase{"sat0", NavKey::Plus, NavCommand::MoveDown},
                      KeyCase{"sat2", NavKey::Plus, NavCommand::None},
                      KeyCase{"tp0", NavKey::Minus, NavCommand::None},
                      KeyCase{"tp2", NavKey::Plus, NavCommand::None},
                      KeyCase{"tp2", NavKey::Minus, NavCommand::MoveUp},
                      KeyCase{"all", NavKey::Plus, NavCommand::None}));

TEST_F(NavigatorModelTest, ContextMenuFollowsTheItemKindAndPosition) {
    // No menu is shown for All Services, for group items or for no item at all.
    EXPECT_FALSE(f.nav.ContextMenuState(f.nav.AllServicesItem()).shown);
    EXPECT_FALSE(f.nav.ContextMenuState(f.nav.FavoriteRootItem()->child(0)).shown);
    EXPECT_FALSE(f.nav.ContextMenuState(nullptr).shown);
    NavMenuState root = f.nav.ContextMenuState(f.nav.SatelliteRootItem());
    EXPECT_TRUE(root.shown && root.addInformation);
    EXPECT_FALSE(root.edit || root.deleteInformation || root.moveUp || root.moveDown);
    // The first satellite cannot move up. The last TP cannot move down or take children.
    NavMenuState first = f.nav.ContextMenuState(&SatItem(0));
    EXPECT_TRUE(first.shown && first.edit && first.addInformation && first.deleteInformation);
    EXPECT_FALSE(first.moveUp);
    EXPECT_TRUE(first.moveDown);
    NavMenuState last = f.nav.ContextMenuState(&TpItem(0, 2));
    EXPECT_TRUE(last.shown && last.edit && last.deleteInformation && last.moveUp);
    EXPECT_FALSE(last.addInformation || last.moveDown);
}

TEST_F(NavigatorModelTest, AddInformationPreparesANodeAndAppendsItOnlyWithAName) {
    // The request holds a detached node. Finishing it with an empty name cancels the add and
    // returns null.
    std::optional<NavAddRequest> sat = f.nav.PrepareAddInformation(*f.nav.SatelliteRootItem());
    ASSERT_TRUE(sat);
    EXPECT_EQ(sat->node->kind, kNavSatellite);
    EXPECT_EQ(sat->node->parentItem, f.nav.SatelliteRootItem());
    EXPECT_EQ(f.nav.FinishAddInformation(std::move(*sat)), nullptr) << "cancelled: no name";

    std::optional<NavAddRequest> tp = f.nav.PrepareAddInformation(SatItem(0));
    ASSERT_TRUE(tp);
    EXPECT_EQ(tp->node->kind, kNavTransponder);
    EXPECT_EQ(tp->node->id, 1u);
    EXPECT_EQ(tp->node->parentNode, SatItem(0).node());
    // The ordinal is one past Astra's three existing TPs, and id is the satellite id 1.
    EXPECT_EQ(tp->ordinal, 4);
    tp->node->name = "[ 4 ]  TP_12500_V_27500";
    NavItem* added = f.nav.FinishAddInformation(std::move(*tp));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, SatItem(0).child(3));
    EXPECT_EQ(added->text(), "[ 4 ]  TP_12500_V_27500");

    // TP items and All Services cannot take children, so no request is made.
    EXPECT_FALSE(f.nav.PrepareAddInformation(TpItem(0, 0)));
    EXPECT_FALSE(f.nav.PrepareAddInformation(*f.nav.AllServicesItem()));

    TpItem(0, 0).node()->name = "[ 1 ]  TP_11701_V_27500";
    // FinishEdit copies the node's name into the item text.
    f.nav.FinishEdit(TpItem(0, 0));
    EXPECT_EQ(TpItem(0, 0).text(), "[ 1 ]  TP_11701_V_27500");
}

// Keeps its own copy of the tree from the change notifications alone, as a
// widget does.
class MirrorObserver : public NavigatorObserver {
public:
    // The observer registers in its constructor and unregisters in its destructor, so the model
    // never calls it after it is gone.
    explicit MirrorObserver(NavigatorModel& model) : m_model(model) { model.SetObserver(this); }
    ~MirrorObserver() override { m_model.SetObserver(nullptr); }

    // Children are keyed by their parent item, so top-level items are filed under parent(). The
    // row check requires every insertion to be an append.
    void ItemInserted(NavItem& item) override {
        std::vector<const NavItem*>& siblings = m_children[item.parent()];
        EXPECT_EQ(static_cast<int>(siblings.size()), item.row()) << "appended last";
        siblings.push_back(&item);
        m_text[&item] = item.text();
    }
    void ItemRemoving(NavItem& item) override {
        // Removing an item first forgets its whole subtree, then takes the item out of its
        // parent's list.
        Forget(&item);
        std::vector<const NavItem*>& siblings = m_children[item.parent()];
        siblings.erase(std::find(siblings.begin(), siblings.end(), &item));
    }
    void ItemTextChanged(NavItem& item) override { m_text[&item] = item.text(); }
    void TreeCleared() override {
        m_children.clear();
        m_text.clear();
        // The flag is set if a selection is accepted during the clear or if the model does not
        // report itself busy.
        selectionDuringClear = m_model.SelectItem(nullptr) != nullptr || !m_model.TreeBusy();
    }

    std::string Dump() const { return Dump(nullptr, 0); }
    bool selectionDuringClear = false;

private:
    void Forget(const NavItem* item) {
        auto children = m_children.find(item);
        if (children != m_children.end()) {
            for (const NavItem* child : children->second) Forget(child);
            m_children.erase(children);
        }
        m_text.erase(item);
    }
    // Walks the mirror from the given parent, indenting two spaces per level, in the same format
    // as TextDump.
    std::string Dump(const NavItem* parent, int depth) const {
        std::string out;
        auto children = m_children.find(parent);
        if (children == m_children.end()) return out;
        for (const NavItem* child : children->second)
            out += std::string(size_t(depth) * 2, ' ') + m_text.at(child) + "\n" + Dump(child, depth + 1);
        return out;
    }

    NavigatorModel& m_model;
    std::map<const NavItem*, std::vector<const NavItem*>> m_children;
    std::map<const NavItem*, std::string> m_text;
};

// Gives the model's current texts in the same format, so a stale or missed notification shows up
// as a difference.
std::string TextDump(const NavigatorModel& nav) {
    std::string out;
    std::function<void(const NavItem&, int)> walk = [&](const NavItem& item, int depth) {
        out += std::string(size_t(depth) * 2, ' ') + item.text() + "\n";
        for (int i = 0; i < item.childCount(); ++i) walk(*item.child(i), depth + 1);
    };
    for (int i = 0; i < nav.topLevelCount(); ++i) walk(*nav.topLevel(i), 0);
    return out;
}

TEST_F(NavigatorModelTest, ObserverSeesEveryChange) {
    MirrorObserver mirror(f.nav);
    // This rebuild clears the tree first, which triggers TreeCleared and sets the flag.
    f.nav.BuildNavigatorTree();
    EXPECT_FALSE(mirror.selectionDuringClear) << "selection is ignored while the tree is cleared";
    EXPECT_EQ(mirror.Dump(), TextDump(f.nav));
    f.nav.MoveDown(SatItem(0));
    EXPECT_EQ(mirror.Dump(), TextDump(f.nav));
    // This moves Astra's first TP, now under satellite item 1.
    f.nav.MoveDown(TpItem(1, 0));
    EXPECT_EQ(mirror.Dump(), TextDump(f.nav));
    f.prompter.queueAnswer(Answer::Yes);
    f.nav.DeleteInformation(TpItem(1, 0));
    EXPECT_EQ(mirror.Dump(), TextDump(f.nav));
    f.prompter.queueAnswer(Answer::Yes);
    f.nav.DeleteInformation(SatItem(0));
    EXPECT_EQ(mirror.Dump(), TextDump(f.nav));
    std::optional<NavAddRequest> add = f.nav.PrepareAddInformation(*f.nav.SatelliteRootItem());
    add->node->name = "New";
    f.nav.FinishAddInformation(std::move(*add));
    EXPECT_EQ(mirror.Dump(), TextDump(f.nav));
}

}  // namespace
