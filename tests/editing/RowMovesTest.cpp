#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "ProgramSort.h"
#include "RowMoves.h"

namespace cf {
namespace {

using Names = std::vector<std::string>;

// One satellite, one TP, eight programs named A..H in view order; odd ones
// are radio, so the TV filter hides B, D, F, H.
class RowMovesTest : public ::testing::Test {
protected:
    RowMovesTest() : e(1, 1, 8) {
        for (int slot = 0; slot < 8; ++slot)
            e.Set(kProgNode, slot, "Service Name", std::string(1, char('A' + slot)));
        e.Show({0});
    }
    void TvOnly() { e.list.SetFilter(kFilterTv); }
    test::Editor e;
};

TEST_F(RowMovesTest, BlockMoveUpAndDownKeepTheBlockShape) {
    ListEdit edit = MoveRowsUp(e.list, {0, 3, 4, 7});
    EXPECT_EQ(e.Rows(), (Names{"A", "B", "D", "E", "C", "F", "H", "G"}));
    EXPECT_EQ(edit.selectRows, (std::vector<int>{0, 2, 3, 6}));
    MoveRowsDown(e.list, {0, 6, 7});
    EXPECT_EQ(e.Rows(), (Names{"B", "A", "D", "E", "C", "F", "H", "G"}));
}

TEST_F(RowMovesTest, MoveUpWithHiddenRowsExchangesListedSlotsOnly) {
    TvOnly();  // rows A C E G
    MoveRowsUp(e.list, {2, 3});
    EXPECT_EQ(e.Rows(), (Names{"A", "E", "G", "C"}));
    EXPECT_EQ(e.ViewOrder(), (Names{"A", "B", "E", "D", "G", "F", "C", "H"}));
}

TEST_F(RowMovesTest, AMoveToARowShiftsHiddenSlotsBetweenAsMoveChannelDoes) {
    TvOnly();  // rows A C E G
    MoveRowsToTop(e.list, {2});
    // E goes right before A's slot; A B C D move one place on.
    EXPECT_EQ(e.ViewOrder(), (Names{"E", "A", "B", "C", "D", "F", "G", "H"}));
    // One row: the same as Move Channel.
    test::Editor single(1, 1, 8);
    for (int slot = 0; slot < 8; ++slot)
        single.Set(kProgNode, slot, "Service Name", std::string(1, char('A' + slot)));
    single.Show({0});
    single.list.SetFilter(kFilterTv);
    single.list.MoveChannel(2, 1);
    EXPECT_EQ(single.ViewOrder(), e.ViewOrder());

    MoveRowsToBottom(e.list, {0, 2});  // E and C after G's slot
    EXPECT_EQ(e.ViewOrder(), (Names{"A", "B", "D", "F", "G", "E", "C", "H"}));
    EXPECT_EQ(e.Rows(), (Names{"A", "G", "E", "C"}));
}

TEST_F(RowMovesTest, MoveToARowAndDropPlaceTheBlockInItsOrder) {
    ListEdit edit = MoveRowsTo(e.list, {6, 1, 3}, 2);
    EXPECT_EQ(e.Rows(), (Names{"A", "C", "B", "D", "G", "E", "F", "H"}));
    EXPECT_EQ(edit.selectRows, (std::vector<int>{2, 3, 4}));
    MoveRowsBefore(e.list, {0, 1}, 6);  // before F
    EXPECT_EQ(e.Rows(), (Names{"B", "D", "G", "E", "A", "C", "F", "H"}));
    MoveRowsBefore(e.list, {7}, 100);  // already last
    EXPECT_FALSE(MoveRowsBefore(e.list, {2, 3}, 3).modified);  // onto itself
    EXPECT_FALSE(MoveRowsToTop(e.list, {0, 1}).modified);
    EXPECT_FALSE(MoveRowsUp(e.list, {0}).modified);
    EXPECT_FALSE(MoveRowsDown(e.list, {42}).modified);
}

TEST_F(RowMovesTest, SortOrdersASelectionAmongItsOwnPlaces) {
    for (auto [slot, name] : {std::pair{1, "zulu"}, {3, "Alpha"}, {5, "beta"}, {7, "Ärger"}})
        e.Set(kProgNode, slot, "Service Name", name);
    e.Show({0});
    SortRows(e.list, {1, 3, 5, 7}, {SortField::Name, false, {}});
    EXPECT_EQ(e.Rows(), (Names{"A", "Alpha", "C", "beta", "E", "zulu", "G", "Ärger"}));
    // An injected collator decides.
    SortRows(e.list, {1, 3, 5, 7}, {SortField::Name, false, [](std::string_view a, std::string_view b) {
                                        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
                                    }});
    EXPECT_EQ(e.Rows(), (Names{"A", "beta", "C", "zulu", "E", "Alpha", "G", "Ärger"}));
    // One row selected: the whole list.
    SortRows(e.list, {3}, {SortField::Name, true, {}});
    EXPECT_EQ(e.Rows().front(), "Ärger");  // Latin-1 letters after z without a collator
}

TEST_F(RowMovesTest, SortByServiceIdKeepsEqualKeysInOrder) {
    for (int slot = 0; slot < 8; ++slot)
        e.Set(kProgNode, slot, "Service ID", std::to_string(slot % 3));
    e.Show({0});
    SortRows(e.list, {}, {SortField::ServiceId, false, {}});
    EXPECT_EQ(e.Rows(), (Names{"A", "D", "G", "B", "E", "H", "C", "F"}));
    EXPECT_FALSE(SortRows(e.list, {}, {SortField::ServiceId, false, {}}).modified);
}

TEST(DefaultNameCompare, FoldsCaseOfLatinGreekAndCyrillic) {
    EXPECT_EQ(DefaultNameCompare("ÄRGER", "ärger") < 0, true);  // equal but for case: by bytes
    EXPECT_LT(DefaultNameCompare("alpha", "BETA"), 0);
    EXPECT_LT(DefaultNameCompare("Ωmega", "ωmegb"), 0);
    EXPECT_LT(DefaultNameCompare("Дом", "дон"), 0);
    EXPECT_EQ(DefaultNameCompare("same", "same"), 0);
    EXPECT_GT(DefaultNameCompare("abc", "AB"), 0);
}

TEST_F(RowMovesTest, AddToGroupSetsTheGroupBitOnce) {
    const NavNode& group2 = *e.Item({1, 1})->node();
    e.Set(kProgNode, 0, "Favorite Group", "2147483648");  // group 32
    ListEdit edit = AddRowsToGroup(e.list, {0, 1}, group2);
    EXPECT_TRUE(edit.modified);
    EXPECT_EQ(e.Get(kProgNode, 0, "Favorite Group"), "-2147483646");
    EXPECT_EQ(edit.refreshed, (std::vector<int>{0, 1}));  // the list shows the new groups
    EXPECT_FALSE(AddRowsToGroup(e.list, {0, 1}, group2).modified);
    EXPECT_EQ(AddRowsToGroup(e.list, {1, 2}, group2).refreshed, std::vector<int>{2});
    EXPECT_FALSE(AddRowsToGroup(e.list, {2}, *e.Item({0})->node()).modified);  // not a group
}

}  // namespace
}  // namespace cf
