/*
 * Tests ProgramListModel, the program table beside the navigator tree. A NavigatorModel is built
 * over a fixture database, an item is selected, and FillProgramList lists that node's programs.
 * The list commands are then checked through rows, cell texts, the program view's slot array and
 * the prompter's messages: filter, move, switch, delete, insert, group removal and rename, and
 * menu and key states. Build must run after all nodes are added, since the tree is made from the
 * database as it stands then. Show pairs SelectItem with FillProgramList in the order the tree
 * uses. MoveTest and GroupTest prepare fixed layouts in SetUp.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "ChannelDatabase.h"
#include "DatabaseFixtures.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ProgramListModel.h"
#include "Prompter.h"
#include "TestSchemas.h"
#include "Utf8.h"

namespace cf {
namespace {

// One test program. The defaults make a TV program of satellite 1, TP 1, in no favourite group.
struct ProgramSpec {
    uint32_t sat = 1;
    uint32_t tp = 1;
    std::string name;
    int type = 1;  // 1 TV, 0 radio
    uint32_t groups = 0;
};

// One satellite with two TPs and programs in the bundled template's layout.
class ProgramListTest : public ::testing::Test {
protected:
    // Nodes are added after construction, so Build has to be called once the data is complete.
    ProgramListTest() : fx(test::BundledSchema()) {}

    void AddSatellite(uint32_t satId, const char* name) {
        fx.Add(kSatNode, {{"sat_id", std::to_string(satId)}, {"satname", name}});
    }
    // Adds a TP record with a fixed symbol rate; only the frequency differs between TPs.
    void AddTp(uint32_t satId, uint32_t tpId, int frq) {
        fx.Add(kTpNode, {{"sat_id", std::to_string(satId)},
                         {"tp_id", std::to_string(tpId)},
                         {"frq", std::to_string(frq)},
                         {"sym", "27500"}});
    }
    // Program numbers come from m_progId, so every program gets a distinct number counting from 1,
    // whichever TP it belongs to.
    int AddProgram(const ProgramSpec& p) {
        return fx.Add(kProgNode, {{"sat_id", std::to_string(p.sat)},
                                  {"tp_id", std::to_string(p.tp)},
                                  {"prog_id", std::to_string(++m_progId)},
                                  {"Service Name", p.name},
                                  {"Service Type", std::to_string(p.type)},
                                  {"Favorite Group", std::to_string(p.groups)}});
    }
    // Programs 0..count-1 named "P<slot>"; those in tp1Slots belong to TP 1,
    // the rest to TP 2. Even slots are TV, odd ones radio.
    void AddPrograms(int count, std::initializer_list<int> tp1Slots) {
        for (int slot = 0; slot < count; ++slot) {
            // Slots follow the order of adding, so slot equals loop index here.
            bool inTp1 = std::find(tp1Slots.begin(), tp1Slots.end(), slot) != tp1Slots.end();
            AddProgram({1, inTp1 ? 1u : 2u, "P" + std::to_string(slot), slot % 2 == 0 ? 1 : 0});
        }
    }
    // The navigator and list are rebuilt from the current database. The list model takes the
    // navigator and profile, both members that outlive it.
    void Build() {
        nav = std::make_unique<NavigatorModel>(fx.db);
        ASSERT_TRUE(nav->BuildNavigatorTree());
        list = std::make_unique<ProgramListModel>(fx.db, *nav, profile);
    }
    // The first satellite under the satellite root; its children are the TPs in tree order.
    NavItem* SatelliteItem() { return nav->SatelliteRootItem()->child(0); }
    NavItem* TpItem(int i) { return SatelliteItem()->child(i); }
    // Groups are numbered from 1, their tree items from 0.
    NavItem* GroupItem(int g) { return nav->FavoriteRootItem()->child(g - 1); }
    // Selects an item as the tree does and lists its programs.
    NavNode* Show(NavItem* item) {
        NavNode* node = nav->SelectItem(item);
        list->FillProgramList(node);
        return node;
    }
    // Column 1 is Service Name; column 0 holds the row number.
    std::string Name(int row) { return list->CellText(row, 1); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int r = 0; r < list->RowCount(); ++r) names.push_back(Name(r));
        return names;
    }
    // The program (by name) that a program-view slot now holds.
    std::string NameAtSlot(int slot) { return fx.Get(kProgNode, slot, "Service Name"); }

    test::DatabaseFixture fx;
    MemoryProfile profile;
    std::unique_ptr<NavigatorModel> nav;
    std::unique_ptr<ProgramListModel> list;
    // Counter behind AddProgram's program numbers.
    int m_progId = 0;
};

// ---- columns and cells ------------------------------------------------------------

TEST_F(ProgramListTest, ColumnsFollowThePositionTableWithoutMaskedFields) {
    Build();
    const auto& cols = list->Columns();
    ASSERT_EQ(cols.size(), 17u);  // Index + the 16 unmasked program fields
    EXPECT_EQ(cols[0].heading, "Index");
    EXPECT_EQ(cols[0].width, 44);
    // Headings after Index follow the position table. pos is the field's position and here equals
    // the column index.
    const std::pair<const char*, int> expected[] = {
        {"Service Name", 114},  {"Service Type", 85}, {"Video Pid", 70}, {"Audio Pid1", 73},
        {"Audio Pid2", 73},     {"Audio Pid3", 73},   {"PCR Pid", 58},   {"Service ID", 76},
        {"Favorite Group", 90}, {"Scramble", 60},     {"Factory", 60},   {"Lock", 70},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(cols[i + 1].heading, expected[i].first);
        EXPECT_EQ(cols[i + 1].width, expected[i].second) << expected[i].first;
        EXPECT_EQ(cols[i + 1].pos, int(i) + 1);
    }
    // sat_id is one of the masked fields and never becomes a column.
    for (const ListColumn& c : cols) EXPECT_NE(c.heading, "sat_id");
}

TEST(ProgramListCells, ShownTextDependsOnThePos) {
    struct Case {
        int pos;
        const char* value;
        const char* shown;
    };
    // The pos selects the display rule. Pos 2 maps 1 and 0 to TV and Radio and anything else to
    // empty. Pos 9 counts the set bits of the group mask, so 5 shows 2, -1 shows 32 and
    // -2147483648 shows 1. Pos 10 and 11 show No and Yes, pos 12 shows nothing for 7, and other
    // positions show the value as is.
    const Case cases[] = {
        {2, "1", "TV"},          {2, "0", "Radio"},   {2, "2", ""},
        {9, "0", "0"},           {9, "5", "2"},       {9, "-1", "32"},
        {9, "-2147483648", "1"}, {10, "0", "No"},     {11, "1", "Yes"},
        {12, "7", ""},           {3, "8191", "8191"}, {1, "Radio One", "Radio One"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownCellText(c.pos, c.value), c.shown) << c.pos << " " << c.value;
}

TEST_F(ProgramListTest, RowsShowTheNodesProgramsWithRowNumbersAndShownTexts) {
    AddSatellite(1, "Astra");
    AddTp(1, 1, 11000);
    // 0b101 puts the program in groups 1 and 3.
    AddProgram({1, 1, "One", 1, 0b101});
    AddProgram({1, 1, "Two", 0, 0});
    Build();
    Show(TpItem(0));
    ASSERT_EQ(list->RowCount(), 2);
    // The index column is the 1-based row number, right-aligned to three characters.
    EXPECT_EQ(list->CellText(0, 0), "  1");
    EXPECT_EQ(list->CellText(1, 0), "  2");
    EXPECT_EQ(list->CellText(0, 1), "One");
    EXPECT_EQ(list->CellText(0, 2), "TV");
    EXPECT_EQ(list->CellText(1, 2), "Radio");
    EXPECT_EQ(list->CellText(0, 9), "2");    // two favourite groups
    EXPECT_EQ(list->CellText(0, 10), "No");  // Scramble
    EXPECT_EQ(list->CellText(2, 1), "");     // outside the list
    EXPECT_EQ(list->CellText(0, 99), "");
}

TEST_F(ProgramListTest, SatelliteRootAndNoNodeLeaveTheListEmpty) {
    AddSatellite(1, "Astra");
    AddTp(1, 1, 11000);
    AddPrograms(3, {0, 1, 2});
    Build();
    // The all-services item lists every program. The satellite root and a null node give no rows.
    Show(nav->AllServicesItem());
    EXPECT_EQ(list->RowCount(), 3);
    Show(nav->SatelliteRootItem());
    EXPECT_EQ(list->RowCount(), 0);
    list->FillProgramList(nullptr);
    EXPECT_EQ(list->RowCount(), 0);
}

// ---- filter -------------------------------------------------------------------------

TEST_F(ProgramListTest, FilterNumbersOnlyTheShownProgramsAndStaysInForce) {
    AddSatellite(1, "Astra");
    AddTp(1, 1, 11000);
    AddTp(1, 2, 12000);
    // P0 to P3 belong to TP 1 and P4, P5 to TP 2; even slots are TV.
    AddPrograms(6, {0, 1, 2, 3});
    Build();
    Show(nav->AllServicesItem());
    list->SetFilter(kFilterTv);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "P2", "P4"}));
    // Row numbers count only the shown rows, so P4 is row 3.
    EXPECT_EQ(list->CellText(2, 0), "  3");
    list->SetFilter(kFilterRadio);
    Show(TpItem(1));  // the filter holds for the next selection
    EXPECT_EQ(Names(), (std::vector<std::string>{"P5"}));
    list->SetFilter(kFilterAll);
    // Switching back to All on the still-selected TP 2 lists both its programs, so SetFilter
    // refills the current node itself.
    EXPECT_EQ(Names(), (std::vector<std::string>{"P4", "P5"}));
    EXPECT_TRUE(fx.prompter.messages().empty());
}

TEST(ProgramListFilter, TemplateWithoutServiceTypeShowsTheMessageAndAnEmptyList) {
    NodeSchema schema = test::SchemaFromText(test::kMiniTemplate);
    ASSERT_TRUE(schema.HasKind(kProgNode));
    test::DatabaseFixture fx(schema);
    fx.Add(kSatNode, {{"sat_id", "1"}, {"satname", "S"}});
    fx.Add(kTpNode, {{"sat_id", "1"}, {"tp_id", "1"}});
    fx.Add(kProgNode, {{"sat_id", "1"}, {"tp_id", "1"}, {"prog_id", "1"}, {"Service Name", "A"}});
    NavigatorModel nav(fx.db);
    nav.BuildNavigatorTree();
    MemoryProfile profile;
    ProgramListModel list(fx.db, nav, profile);
    list.FillProgramList(nav.SelectItem(nav.AllServicesItem()));
    EXPECT_EQ(list.RowCount(), 1);
    // Without a Service Type field the TV filter cannot classify programs. The list empties and a
    // single message is shown.
    list.SetFilter(kFilterTv);
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{"Error to get service type"});
}

// ---- moving ---------------------------------------------------------------------------

// Programs of TP 1 at slots 10, 11 and 40 (rows 1 to 3); the rest belong to TP 2.
class MoveTest : public ProgramListTest {
protected:
    // 45 programs, with TP 1 owning slots 10, 11 and 40. offsets records the program view's slot
    // array before any move, for comparison.
    void SetUp() override {
        AddSatellite(1, "Astra");
        AddTp(1, 1, 11000);
        AddTp(1, 2, 12000);
        AddPrograms(45, {10, 11, 40});
        Build();
        node = Show(TpItem(0));
        ASSERT_EQ(Names(), (std::vector<std::string>{"P10", "P11", "P40"}));
        offsets = fx.db.View(kProgNode).slots;
    }
    // The program view's live slot array, where the move commands write.
    const std::vector<uint32_t>& Now() { return fx.db.View(kProgNode).slots; }

    NavNode* node = nullptr;
    std::vector<uint32_t> offsets;
};

TEST_F(MoveTest, MoveChannelRotatesEverySlotBetweenUpwards) {
    // Row 2 to position 1 (1-based). The program at slot 40 goes to slot 10, and every slot from
    // 10 to 39 shifts one later, including those of TP 2.
    ListEdit edit = list->MoveChannel(2, 1);
    EXPECT_TRUE(edit.modified);
    EXPECT_TRUE(edit.refilled);
    // select is the 0-based row where the moved program now appears.
    EXPECT_EQ(edit.select, 0);
    EXPECT_EQ(Now()[10], offsets[40]);
    for (int i = 11; i <= 40; ++i) EXPECT_EQ(Now()[size_t(i)], offsets[size_t(i - 1)]) << i;
    EXPECT_EQ(Now()[9], offsets[9]);
    EXPECT_EQ(Now()[41], offsets[41]);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P40", "P10", "P11"}));
    // Programs of the other TP moved one slot later too, but stay in their TP.
    EXPECT_EQ(NameAtSlot(13), "P12");
}

TEST_F(MoveTest, MoveChannelRotatesEverySlotBetweenDownwards) {
    // Row 0 to position 3. Slots 11 to 40 move one earlier and slot 10's entry lands at 40, which
    // is now row 2.
    ListEdit edit = list->MoveChannel(0, 3);
    EXPECT_EQ(edit.select, 2);
    for (int i = 10; i < 40; ++i) EXPECT_EQ(Now()[size_t(i)], offsets[size_t(i + 1)]) << i;
    EXPECT_EQ(Now()[40], offsets[10]);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P11", "P40", "P10"}));
}

TEST_F(MoveTest, SwitchChannelExchangesTheTwoSlotsOnly) {
    // Only two entries of the slot array change, so rows 0 and 2 are redrawn without a refill.
    ListEdit edit = list->SwitchChannel(0, 3);
    EXPECT_TRUE(edit.modified);
    EXPECT_FALSE(edit.refilled);
    EXPECT_EQ(edit.refreshed, (std::vector<int>{0, 2}));
    EXPECT_EQ(edit.select, 2);
    std::vector<uint32_t> expected = offsets;
    std::swap(expected[10], expected[40]);
    EXPECT_EQ(Now(), expected);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P40", "P11", "P10"}));
}

TEST_F(MoveTest, MoveUpAndDownExchangeNeighboursWithoutRefill) {
    // MoveUp(1) exchanges rows 1 and 0, and refreshed lists the source row first.
    ListEdit up = list->MoveUp(1);
    EXPECT_EQ(up.refreshed, (std::vector<int>{1, 0}));
    EXPECT_EQ(up.select, 0);
    EXPECT_FALSE(up.refilled);
    EXPECT_EQ(list->RowSlot(0), 10u);  // rows keep their slots; the programs moved
    EXPECT_EQ(Names(), (std::vector<std::string>{"P11", "P10", "P40"}));
    ListEdit down = list->MoveDown(1);
    EXPECT_EQ(down.select, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P11", "P40", "P10"}));
}

TEST_F(MoveTest, EdgesAndBadIndexesDoNothing) {
    EXPECT_FALSE(list->MoveUp(0).modified);
    EXPECT_FALSE(list->MoveDown(2).modified);
    EXPECT_FALSE(list->MoveUp(-1).modified);
    EXPECT_FALSE(list->MoveDown(-1).modified);
    // Positions are 1-based. 0 and 4 lie outside three rows, 2 names row 1 itself, and -5 and 2^40
    // are out of range, the latter beyond int.
    for (int64_t entered : {int64_t{0}, int64_t{4}, int64_t{2}, int64_t{-5}, int64_t{1} << 40}) {
        EXPECT_FALSE(list->SwitchChannel(1, entered).modified) << entered;
        EXPECT_FALSE(list->MoveChannel(1, entered).modified) << entered;
    }
    EXPECT_FALSE(list->MoveChannel(-1, 1).modified);
    // None of the refused calls touched the slot array.
    EXPECT_EQ(Now(), offsets);
    EXPECT_TRUE(fx.prompter.messages().empty());
}

TEST_F(MoveTest, IndexesCountTheFilteredRows) {
    list->SetFilter(kFilterTv);  // P10 and P40
    ASSERT_EQ(Names(), (std::vector<std::string>{"P10", "P40"}));
    // Positions count the two filtered rows, so 3 is out of range.
    EXPECT_FALSE(list->SwitchChannel(0, 3).modified);  // only two rows now
    // Position 2 is P40's row. Slots 10 and 40 are exchanged, while the hidden P11 at slot 11
    // stays put.
    list->SwitchChannel(0, 2);
    EXPECT_EQ(NameAtSlot(10), "P40");
    EXPECT_EQ(NameAtSlot(40), "P10");
    EXPECT_EQ(NameAtSlot(11), "P11");
}

// ---- deleting ---------------------------------------------------------------------------

TEST_F(ProgramListTest, DeleteSelectsByTheFirstDeletedRow) {
    struct Case {
        std::vector<int> rows;
        int select;
        std::vector<std::string> left;
    };
    // select is the row above the lowest deleted row, 0 when row 0 goes, and -1 when no row is
    // left. So {1, 2} and {2, 1} both give 0, and {4} gives 3.
    const Case cases[] = {
        {{1, 2}, 0, {"P0", "P3", "P4"}},    {{2, 1}, 0, {"P0", "P3", "P4"}},
        {{0}, 0, {"P1", "P2", "P3", "P4"}}, {{0, 1, 2, 3, 4}, -1, {}},
        {{4}, 3, {"P0", "P1", "P2", "P3"}},
    };
    AddSatellite(1, "Astra");
    AddTp(1, 1, 11000);
    AddPrograms(5, {0, 1, 2, 3, 4});
    Build();
    // Each case restores the saved program view so it starts from the same five live programs.
    const NodeView saved = fx.db.View(kProgNode);
    for (const Case& c : cases) {
        fx.db.View(kProgNode) = saved;
        NavNode* node = Show(TpItem(0));
        ListEdit edit = list->DeleteChannels(c.rows);
        EXPECT_TRUE(edit.modified);
        EXPECT_TRUE(edit.refilled);
        EXPECT_EQ(edit.select, c.select);
        EXPECT_EQ(Names(), c.left);
        // Slots 0 to 4 hold P0 to P4 in list order, so a row index doubles as the slot and list
        // index.
        for (int r : c.rows) {
            EXPECT_FALSE(fx.db.View(kProgNode).IsLive(r)) << r;
            EXPECT_EQ(node->slots[size_t(r)], kDeletedSlot);
        }
    }
    EXPECT_TRUE(fx.prompter.messages().empty());
}

TEST_F(ProgramListTest, DeleteWithoutSelectionDoesNothing) {
    AddSatellite(1, "Astra");
    AddTp(1, 1, 11000);
    AddPrograms(2, {0, 1});
    Build();
    Show(TpItem(0));
    // An empty selection is a no-op and reports no change.
    ListEdit edit = list->DeleteChannels({});
    EXPECT_FALSE(edit.modified);
    EXPECT_EQ(list->RowCount(), 2);
}

TEST_F(ProgramListTest, DeleteStopsAtInconsistentRowsKeepingEarlierDeletions) {
    AddSatellite(1, "Astra");
    AddTp(1, 1, 11000);
    AddPrograms(3, {0, 1, 2});
    Build();
    NavNode* node = Show(TpItem(0));
    node->slots.resize(2);  // the node's list no longer reaches row 3
    // The list ends before row 2, so that row fails with its 1-based number 3 in the message and
    // stays live. Row 0 is still deleted.
    ListEdit edit = list->DeleteChannels({2, 0});
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{"del failed 3"});
    EXPECT_FALSE(fx.db.View(kProgNode).IsLive(0));
    EXPECT_TRUE(fx.db.View(kProgNode).IsLive(2));  // the failing row: untouched
    // The deletion that happened is flagged and no longer listed.
    EXPECT_TRUE(edit.modified);
    EXPECT_EQ(Names(), std::vector<std::string>{"P1"});

    fx.prompter.clear();
    // After ClearList no row exists, so deleting row 0 fails with number 1 and reports no change.
    list->ClearList();
    EXPECT_FALSE(list->DeleteChannels({0}).modified);
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{"del failed 1"});
}

// ---- inserting --------------------------------------------------------------------------

TEST_F(ProgramListTest, InsertTargetsOnlyTransponders) {
    AddSatellite(1, "Astra");
    AddTp(1, 1, 11000);
    AddPrograms(3, {0, 1, 2});
    Build();
    NavNode* tp = Show(TpItem(0));
    tp->slots.insert(tp->slots.end(), 64, kDeletedSlot);  // a list grown by an earlier insert
    // -1 means append. Position and row are the count of listed programs, 3, not the length of the
    // grown list.
    std::optional<ProgramTarget> append = list->PrepareInsertChannel(-1);
    ASSERT_TRUE(append);
    EXPECT_EQ(append->node, tp);
    EXPECT_EQ(append->position, 3u);
    EXPECT_EQ(append->row, 3);
    std::optional<ProgramTarget> at = list->PrepareInsertChannel(1);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->position, 1u);
    EXPECT_EQ(at->row, 1);

    // The dialog put a new program at the chosen place; the list shows it there.
    int slot = AddProgram({1, 1, "New"});
    // Puts the new slot at position 1 as the dialog's Store would. FinishInsertChannel then
    // refills and selects that row.
    tp->slots.insert(tp->slots.begin() + 1, uint32_t(slot));
    ListEdit edit = list->FinishInsertChannel(*at);
    EXPECT_EQ(edit.select, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "New", "P1", "P2"}));

    // Inserts target only a TP: a satellite or all-services selection gives no target.
    Show(SatelliteItem());
    EXPECT_FALSE(list->PrepareInsertChannel(0));
    EXPECT_FALSE(list->PrepareInsertChannel(-1));
    Show(nav->AllServicesItem());
    EXPECT_FALSE(list->PrepareInsertChannel(-1));
}

// ---- favourite groups ---------------------------------------------------------------------

class GroupTest : public ProgramListTest {
protected:
    // Profile names for all 32 groups are set before CreateDefaultFavoriteGroups. The rename test
    // later finds group 2 named "Favor Group 2".
    void SetUp() override {
        for (int i = 0; i < 32; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "FavGroup%d", i);
            profile.set("Project Favor Group", key, "Favor Group " + std::to_string(i + 1));
        }
        fx.db.CreateDefaultFavoriteGroups(profile);
        AddSatellite(1, "Astra");
        AddTp(1, 1, 11000);
        // A is in groups 1 and 2, B in group 1 and group 31 (bit 30), C in group 2.
        AddProgram({1, 1, "A", 1, 0b011});
        AddProgram({1, 1, "B", 1, 0b001 | (1u << 30)});
        AddProgram({1, 1, "C", 1, 0b010});
        Build();
    }
};

TEST_F(GroupTest, RemoveItemClearsOnlyTheGroupsBit) {
    Show(GroupItem(1));
    ASSERT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    // Removes row 1, program B, from group 1. Only bit 0 of its mask is cleared, leaving 1<<30,
    // and A keeps 3.
    ListEdit edit = list->RemoveItem({1});
    EXPECT_TRUE(edit.modified);
    EXPECT_EQ(Names(), std::vector<std::string>{"A"});
    EXPECT_EQ(fx.Get(kProgNode, 1, "Favorite Group"), std::to_string(1u << 30));
    EXPECT_EQ(fx.Get(kProgNode, 0, "Favorite Group"), "3");
    EXPECT_TRUE(fx.db.View(kProgNode).IsLive(1));  // still in the database
}

TEST_F(GroupTest, RemoveItemNeedsAGroupNode) {
    Show(TpItem(0));
    // On a TP node no group bit may be removed, so A's mask stays 3.
    EXPECT_FALSE(list->RemoveItem({0}).modified);
    EXPECT_EQ(fx.Get(kProgNode, 0, "Favorite Group"), "3");
}

TEST_F(GroupTest, RenameCutsToTheStoredNameLengthAndRenamesTheTreeItem) {
    Show(GroupItem(2));
    ASSERT_EQ(list->GroupNameToRename(), "Favor Group 2");
    // Stored names take 18 bytes including the terminating zero, so at most 17 bytes of text are
    // kept.
    ListEdit edit = list->RenameGroup("A name that is far too long");
    EXPECT_TRUE(edit.modified);
    EXPECT_EQ(fx.db.FavoriteGroups()->Name(1), "A name that is fa");  // 17 of 18 bytes
    EXPECT_EQ(fx.db.FavoriteGroups()->names[1].size(), 18u);
    EXPECT_EQ(GroupItem(2)->text(), "A name that is fa");

    // Multi-byte characters are never split, and the zero byte still fits.
    list->RenameGroup("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // Nine two-byte characters need 18 bytes. Eight fit in 17 bytes; the ninth would split, so 16
    // bytes remain.
    EXPECT_EQ(fx.db.FavoriteGroups()->Name(1),
              "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
}

TEST_F(GroupTest, RenameNeedsAGroupOfTheSet) {
    Show(TpItem(0));
    EXPECT_FALSE(list->GroupNameToRename());
    EXPECT_FALSE(list->RenameGroup("X").modified);
    Show(GroupItem(1));
    // An emptied name table puts group 1 outside the set, so there is nothing to rename.
    fx.db.FavoriteGroups()->names.resize(0);
    EXPECT_FALSE(list->GroupNameToRename());
}

TEST_F(GroupTest, GroupLabelsComeFromTheDatabaseOrElseTheProfile) {
    // Database names are zero-padded; the label stops at the first zero byte.
    fx.db.FavoriteGroups()->names[0] = std::string("Sport\0\0\0", 8);
    // Only groups 0 and 1 count as in the set, so group 5's label comes from the profile.
    fx.db.FavoriteGroups()->groupCount = 2;
    // A 70-character profile name is cut to 63 in the label.
    profile.set("Project Favor Group", "FavGroup5", std::string(70, 'x'));
    Show(TpItem(0));
    const GroupLabelTable& labels = list->GroupLabels();
    EXPECT_EQ(labels[0].label, "Sport");
    EXPECT_EQ(labels[1].label, "Favor Group 2");
    EXPECT_EQ(labels[5].label, std::string(63, 'x'));  // beyond the set's count: the profile
    // value is the group's bit as a number: bit 0 gives 1, bit 31 gives 2147483648.
    EXPECT_EQ(labels[0].value, "1");
    EXPECT_EQ(labels[31].value, "2147483648");
    // With no group set, labels come from the profile, which is read again on the next fill.
    fx.db.FavoriteGroups().reset();
    profile.set("Project Favor Group", "FavGroup0", "Profile Name");
    list->FillProgramList(nullptr);
    EXPECT_EQ(list->GroupLabels()[0].label, "Profile Name");
}

// ---- enable rules -------------------------------------------------------------------------

TEST_F(GroupTest, ContextMenusFollowTheNodeAndTheRow) {
    using C = ListCommand;
    // Collects the enabled commands in enum order, which is why the expected lists follow that
    // order.
    auto enabled = [](const ListMenuState& s) {
        std::vector<C> on;
        for (size_t i = 0; i < kListCommandCount; ++i)
            if (s.enabled[i]) on.push_back(C(i));
        return on;
    };
    AddProgram({1, 1, "D", 1, 0});
    Show(TpItem(0));  // four rows
    // On a TP with four rows, the first row lacks MoveUp and the last lacks MoveDown. Without a
    // selected row only InsertChannel remains.
    EXPECT_EQ(list->ContextMenuState(0, true).menu, ListMenuKind::Channel);
    EXPECT_EQ(enabled(list->ContextMenuState(0, true)),
              (std::vector<C>{C::EditChannel, C::MoveDown, C::MoveChannel, C::SwitchChannel,
                              C::InsertChannel, C::DeleteChannel}));
    EXPECT_EQ(enabled(list->ContextMenuState(3, true)),
              (std::vector<C>{C::EditChannel, C::MoveUp, C::MoveChannel, C::SwitchChannel,
                              C::InsertChannel, C::DeleteChannel}));
    EXPECT_EQ(enabled(list->ContextMenuState(-1, false)), std::vector<C>{C::InsertChannel});
    EXPECT_EQ(enabled(list->ContextMenuState(1, false)), std::vector<C>{C::InsertChannel});

    Show(SatelliteItem());
    // A satellite node allows the channel commands except inserting.
    EXPECT_EQ(enabled(list->ContextMenuState(1, true)),
              (std::vector<C>{C::EditChannel, C::MoveUp, C::MoveDown, C::MoveChannel,
                              C::SwitchChannel, C::DeleteChannel}));
    Show(nav->AllServicesItem());
    EXPECT_FALSE(list->ContextMenuState(0, true).IsEnabled(C::InsertChannel));

    Show(GroupItem(2));  // rows A and C
    // A group node uses the group menu, with its own three commands.
    ListMenuState group = list->ContextMenuState(0, true);
    EXPECT_EQ(group.menu, ListMenuKind::Group);
    EXPECT_EQ(enabled(group), (std::vector<C>{C::EditGroup, C::RemoveItem, C::RenameGroup}));
    EXPECT_FALSE(list->ContextMenuState(-1, false).IsEnabled(C::RemoveItem));

    Show(nav->FavoriteRootItem());
    // The roots and an empty tree selection give no menu at all.
    EXPECT_EQ(list->ContextMenuState(0, true).menu, ListMenuKind::None);
    Show(nav->SatelliteRootItem());
    EXPECT_EQ(list->ContextMenuState(-1, false).menu, ListMenuKind::None);
    nav->SelectItem(nullptr);
    EXPECT_EQ(list->ContextMenuState(0, true).menu, ListMenuKind::None);
}

TEST_F(GroupTest, OneRowDisablesMoveAndSwitchChannel) {
    // Group 31 holds only B.
    Show(GroupItem(31));
    ASSERT_EQ(Names(), std::vector<std::string>{"B"});
    nav->SelectItem(TpItem(0));  // menu 138 over a one-row list
    // The list still shows the single row while the tree now selects TP 1, so the state follows
    // the node kind and the row count.
    ListMenuState s = list->ContextMenuState(0, true);
    EXPECT_FALSE(s.IsEnabled(ListCommand::MoveChannel));
    EXPECT_FALSE(s.IsEnabled(ListCommand::SwitchChannel));
    EXPECT_FALSE(s.IsEnabled(ListCommand::MoveUp));
    EXPECT_FALSE(s.IsEnabled(ListCommand::MoveDown));
    EXPECT_TRUE(s.IsEnabled(ListCommand::EditChannel));
}

TEST_F(GroupTest, KeysRunTheirCommandsByNodeKind) {
    using C = ListCommand;
    Show(TpItem(0));
    EXPECT_EQ(list->CommandForKey(NavKey::Delete), C::DeleteChannel);
    EXPECT_EQ(list->CommandForKey(NavKey::Enter), C::EditChannel);
    EXPECT_EQ(list->CommandForKey(NavKey::Insert), C::InsertChannel);
    EXPECT_EQ(list->CommandForKey(NavKey::Minus), C::MoveUp);
    EXPECT_EQ(list->CommandForKey(NavKey::Plus), C::MoveDown);
    Show(SatelliteItem());
    EXPECT_EQ(list->CommandForKey(NavKey::Insert), C::None);
    EXPECT_EQ(list->CommandForKey(NavKey::Delete), C::DeleteChannel);
    Show(GroupItem(1));  // the keys act on group rows too
    EXPECT_EQ(list->CommandForKey(NavKey::Delete), C::DeleteChannel);
    EXPECT_EQ(list->CommandForKey(NavKey::Insert), C::InsertChannel);
    // Double-clicking edits only in a channel list, not on a group row.
    EXPECT_FALSE(list->DoubleClickEdits(0, true));
    Show(GroupItem(5));  // no rows
    // With no rows, Delete maps to no command.
    EXPECT_EQ(list->CommandForKey(NavKey::Delete), C::None);
    Show(nav->SatelliteRootItem());
    EXPECT_EQ(list->CommandForKey(NavKey::Enter), C::None);
    Show(TpItem(0));
    EXPECT_TRUE(list->DoubleClickEdits(0, true));
    // A double-click without a selected row edits nothing.
    EXPECT_FALSE(list->DoubleClickEdits(0, false));
    EXPECT_FALSE(list->DoubleClickEdits(-1, true));
}

TEST(ProgramListText, CutKeepsWholeCharacters) {
    // The second argument limits characters and the third bytes; whichever is reached first ends
    // the cut. A character that would cross the byte limit is left out whole.
    EXPECT_EQ(CutUtf8("abcdef", 3, 100), "abc");
    EXPECT_EQ(CutUtf8("\xC3\xA9\xC3\xA9", 5, 3), "\xC3\xA9");
    EXPECT_EQ(CutUtf8("\xE2\x82\xAC\xE2\x82\xAC", 1, 100), "\xE2\x82\xAC");
    EXPECT_EQ(CutUtf8("ab", 0, 100), "");
    EXPECT_EQ(CutUtf8("\xE2\x82", 5, 100), "\xE2\x82");  // a truncated tail stays inside the text
}

}  // namespace
}  // namespace cf
