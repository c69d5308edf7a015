/*
 * Checks how the favorite-group editor turns program nodes into rows and writes membership back,
 * and how the dialog's integer and decimal parsers accept or reject text. The fixture builds
 * programs whose Favorite Group field is a bit mask, deletes slot 1, and reads the masks back
 * after Store. Group n stands for bit n - 1, so group 2 is 0b10 and group 32 is 0x80000000.
 */
#include "FavoriteGroupEditor.h"

#include <gtest/gtest.h>

#include "ChannelDatabase.h"
#include "DatabaseFixtures.h"
#include "DialogInput.h"
#include "NavigatorModel.h"
#include "TestSchemas.h"

namespace cf {
namespace {

class FavoriteGroupEditorTest : public ::testing::Test {
protected:
    FavoriteGroupEditorTest() : fx(test::BundledSchema()) {
        group.kind = kNavFavoriteGroup;
        group.slotOrGroup = 2;  // bit 1
    }
    // Programs P0..P4 with the given group values; slot 1 deleted.
    void Build(const std::vector<uint32_t>& groups) {
        // Program i is named "P" plus i, so a row's name shows which slot it came from.
        for (size_t i = 0; i < groups.size(); ++i)
            fx.Add(kProgNode, {{"Service Name", "P" + std::to_string(i)},
                               {"Favorite Group", std::to_string(groups[i])}});
        fx.db.DeleteNode(kProgNode, 1);
    }
    // Reads a slot's Favorite Group number straight from the database, not through the editor.
    uint32_t Groups(int slot) {
        return *fx.db.GetNodeNumber(kProgNode, slot,
                                    fx.db.FieldIndexByName(kProgNode, "Favorite Group", true), true);
    }

    test::DatabaseFixture fx;
    NavNode group;
};

TEST_F(FavoriteGroupEditorTest, ListsLiveProgramsAndStoresEachRowIntoItsOwnProgram) {
    // Slots 0 and 4 carry bit 1, slot 2 has no bit and slot 3 only the top bit, so only the rows
    // for slots 0 and 4 start as members; deleted slot 1 gives no row.
    Build({0b10, 0b10, 0, 0x80000000u, 0b11});
    FavoriteGroupEditor editor(fx.db, group);
    const std::vector<FavoriteRow>& rows = editor.Rows();
    ASSERT_EQ(rows.size(), 4u);
    const uint32_t slots[] = {0, 2, 3, 4};
    const bool members[] = {true, false, false, true};
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].slot, slots[r]);
        EXPECT_EQ(rows[r].name, "P" + std::to_string(slots[r]));
        EXPECT_EQ(rows[r].member, members[r]);
    }
    // These are row indices, not slots: rows 1 and 2 are slots 2 and 3, which gain bit 1 and keep
    // their other bits.
    editor.SetMember({1, 2}, true);   // Add on P2 and P3
    // Clearing bit 1 turns slot 4's 0b11 into 0b01; the row that does not exist is skipped and
    // Store still succeeds.
    editor.SetMember({3, 9}, false);  // Remove on P4 (row 9 does not exist)
    ASSERT_TRUE(editor.Store());
    EXPECT_EQ(Groups(0), 0b10u);
    EXPECT_EQ(Groups(2), 0b10u);
    EXPECT_EQ(Groups(3), 0x80000002u);  // group 32 survives
    EXPECT_EQ(Groups(4), 0b01u);
}

TEST_F(FavoriteGroupEditorTest, GroupThirtyTwoUsesTheTopBit) {
    Build({0x80000000u, 0});
    group.slotOrGroup = 32;
    FavoriteGroupEditor editor(fx.db, group);
    // Slot 1 is deleted, so only slot 0 is left as a row.
    ASSERT_EQ(editor.Rows().size(), 1u);
    EXPECT_TRUE(editor.Rows()[0].member);
    editor.SetMember({0}, false);
    ASSERT_TRUE(editor.Store());
    EXPECT_EQ(Groups(0), 0u);
}

TEST_F(FavoriteGroupEditorTest, NoRowsOrABadGroupStoreNothing) {
    // Before Build there are no programs, so Store has nothing to write and returns false.
    FavoriteGroupEditor empty(fx.db, group);
    EXPECT_TRUE(empty.Rows().empty());
    EXPECT_FALSE(empty.Store());
    Build({1, 1});
    // A 32-bit mask has no bit for group 33, so the editor lists no rows and slot 0 keeps its
    // value of 1.
    group.slotOrGroup = 33;
    FavoriteGroupEditor bad(fx.db, group);
    EXPECT_TRUE(bad.Rows().empty());
    EXPECT_FALSE(bad.Store());
    EXPECT_EQ(Groups(0), 1u);
}

TEST(DialogInput, IntegerAndDecimalTextsReadAsTheEditsDo) {
    struct IntCase {
        const char* text;
        std::optional<int32_t> value;
    };
    // Spaces around the number are trimmed and one sign is allowed. An exponent, a hex prefix, a
    // spaced or doubled sign, trailing letters, or a value above the int32 maximum give no value.
    const IntCase ints[] = {
        {"12", 12},      {" 12 ", 12},   {"+5", 5},          {"-5", -5},
        {"", {}},        {"12a", {}},    {"1e3", {}},        {"- 5", {}},
        {"--5", {}},     {"0x10", {}},   {"2147483647", 2147483647}, {"2147483648", {}},
    };
    for (const IntCase& c : ints) EXPECT_EQ(ParseIntegerText(c.text), c.value) << c.text;
    // The unsigned reader refuses a minus sign but accepts zero.
    EXPECT_EQ(ParseUnsignedText("-1"), std::nullopt);
    EXPECT_EQ(ParseUnsignedText("0"), 0);

    struct DecimalCase {
        const char* text;
        std::optional<double> value;
    };
    // Decimals accept an exponent, but not a comma as the separator, and not nan, inf or words.
    const DecimalCase decimals[] = {
        {"13.0", 13.0}, {" 13 ", 13.0}, {"1e1", 10.0}, {"-0.5", -0.5},
        {"", {}},       {"13,0", {}},   {"nan", {}},   {"inf", {}},   {"east", {}},
    };
    for (const DecimalCase& c : decimals) EXPECT_EQ(ParseDecimalText(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace cf
