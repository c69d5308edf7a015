/*
 * Tests the transponder dialog TpInfo and the TpName helper against a fixture database in the
 * bundled schema. TpName builds "TP_<frequency>_<H or V>_<symbol rate>" and keeps whatever stands
 * before the first "TP" of the old name. The dialog is used in a fixed order: Open returns a form,
 * Validate checks it, and Store writes the TP record and renames the node. In Add mode the node is
 * named from the ordinal as soon as Open runs, and Store picks a free tp_id.
 */
#include "TpInfo.h"

#include <gtest/gtest.h>

#include "ChannelDatabase.h"
#include "DatabaseFixtures.h"
#include "NavigatorModel.h"
#include "TestSchemas.h"

namespace cf {
namespace {

// Polarization 1 gives V and 0 gives H. A name with no "TP" keeps no prefix. With two markers,
// only the text before the first one survives, so "x TP y TP" becomes "x " plus "TP_1_H_2".
TEST(TpNames, KeepThePrefixBeforeTheFirstTp) {
    EXPECT_EQ(TpName("[ 3 ]  TP_0_H_0", 11954, 1, 27500), "[ 3 ]  TP_11954_V_27500");
    EXPECT_EQ(TpName("[ 1 ]  TP_12000_H_27500", 12100, 0, 27500), "[ 1 ]  TP_12100_H_27500");
    EXPECT_EQ(TpName("no marker", 10714, 0, 22000), "TP_10714_H_22000");
    EXPECT_EQ(TpName("x TP y TP", 1, 0, 2), "x TP_1_H_2");
}

// The fixture uses a transponder node with id 1 whose parent is an empty satellite item. Get reads
// one TP field of the record at a slot.
class TpInfoTest : public ::testing::Test {
protected:
    // The parent item matters: the last validation case shows that a node without one gets
    // kMsgNoParentItem.
    TpInfoTest() : fx(test::BundledSchema()) {
        node.kind = kNavTransponder;
        node.id = 1;
        node.parentItem = &satellite;
    }
    std::string Get(int slot, const char* field) { return fx.Get(kTpNode, slot, field); }

    test::DatabaseFixture fx;
    NavNode node;
    NavItem satellite;
};

// Slot 0 holds satellite 1 with tp_id 1, and slot 1 holds satellite 2 with tp_id 2. The new record
// lands in slot 2 with tp_id 2, because tp_id 2 of satellite 2 does not count against satellite 1.
TEST_F(TpInfoTest, AddNamesTheNodeAtOnceAndCreatesTheTpOnStore) {
    fx.Add(kTpNode, {{"sat_id", "1"}, {"tp_id", "1"}});
    fx.Add(kTpNode, {{"sat_id", "2"}, {"tp_id", "2"}});
    TpInfo dialog(fx.db, NodeDialogMode::Add, node, 3);
    TpForm form = dialog.Open();
    // Open in Add mode names the node at once from ordinal 3, using zero values: "[ 3 ]
    // TP_0_H_0".
    EXPECT_EQ(node.name, "[ 3 ]  TP_0_H_0");
    EXPECT_EQ(form.name, node.name);
    EXPECT_EQ(form.frequency, "0");
    EXPECT_EQ(form.polarization, 0);
    EXPECT_EQ(form.symbolRate, "0");
    form.frequency = "11954";
    form.polarization = 1;
    form.symbolRate = "27500";
    ASSERT_TRUE(dialog.Validate(form).ok);
    ASSERT_TRUE(dialog.Store(form));
    // After Store, slotOrGroup holds the slot of the new record.
    const int s = int(node.slotOrGroup);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(node.tpId, 2u);  // the lowest free number of satellite 1
    EXPECT_EQ(node.name, "[ 3 ]  TP_11954_V_27500");
    EXPECT_EQ(Get(s, "sat_id"), "1");
    EXPECT_EQ(Get(s, "tp_id"), "2");
    EXPECT_EQ(Get(s, "frq"), "11954");
    EXPECT_EQ(Get(s, "pol"), "1");
    EXPECT_EQ(Get(s, "sym"), "27500");
}

// Edit mode loads frq, pol and sym from the record at node.slotOrGroup. The unset pol reads as 0.
// Changing only the frequency, 12000 to 12100, renames the node with its "[ 1 ]  " prefix kept and
// leaves tp_id 1 alone.
TEST_F(TpInfoTest, EditLoadsAndRenamesAfterTheNewValues) {
    const int s = fx.Add(kTpNode, {{"sat_id", "1"}, {"tp_id", "1"}, {"frq", "12000"},
                                   {"sym", "27500"}});
    node.slotOrGroup = uint32_t(s);
    node.name = "[ 1 ]  TP_12000_H_27500";
    TpInfo dialog(fx.db, NodeDialogMode::Edit, node, 0);
    TpForm form = dialog.Open();
    EXPECT_EQ(form.name, node.name);
    EXPECT_EQ(form.frequency, "12000");
    EXPECT_EQ(form.polarization, 0);
    EXPECT_EQ(form.symbolRate, "27500");
    form.frequency = "12100";
    ASSERT_TRUE(dialog.Validate(form).ok);
    ASSERT_TRUE(dialog.Store(form));
    EXPECT_EQ(node.name, "[ 1 ]  TP_12100_H_27500");
    EXPECT_EQ(Get(s, "frq"), "12100");
    EXPECT_EQ(Get(s, "tp_id"), "1");
}

TEST_F(TpInfoTest, ValidationRefusesWithItsMessageAndFocus) {
    struct Case {
        const char* frequency;
        const char* symbolRate;
        const char* message;  // null: accepted
        TpControl focus;
    };
    // Frequency is accepted from 3000 to 13450 and symbol rate from 1000 to 45000, both inclusive.
    // Text that is not an integer, including empty text, gets kMsgEnterInteger, with focus on the
    // field that failed.
    const Case cases[] = {
        {"2999", "27500", kMsgTpFrequency, TpControl::Frequency},
        {"13451", "27500", kMsgTpFrequency, TpControl::Frequency},
        {"3000", "999", kMsgTpSymbolRate, TpControl::SymbolRate},
        {"13450", "45001", kMsgTpSymbolRate, TpControl::SymbolRate},
        {"3000", "1000", nullptr, {}},
        {"13450", "45000", nullptr, {}},
        {"12k", "27500", kMsgEnterInteger, TpControl::Frequency},
        {"12000", "", kMsgEnterInteger, TpControl::SymbolRate},
    };
    TpInfo dialog(fx.db, NodeDialogMode::Add, node, 1);
    for (const Case& c : cases) {
        // The prompter is cleared first so that each case sees only its own message.
        fx.prompter.clear();
        TpForm form = dialog.Open();
        form.frequency = c.frequency;
        form.symbolRate = c.symbolRate;
        const FormCheck check = dialog.Validate(form);
        EXPECT_EQ(check.ok, c.message == nullptr) << c.frequency << " " << c.symbolRate;
        if (!c.message) continue;
        EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(check.focus, int(c.focus));
    }
    // A missing parent item does not refuse the form: validation passes and only the
    // kMsgNoParentItem message is shown.
    node.parentItem = nullptr;
    fx.prompter.clear();
    TpForm form = dialog.Open();
    form.frequency = "12000";
    form.symbolRate = "27500";
    EXPECT_TRUE(dialog.Validate(form).ok);
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{kMsgNoParentItem});
}

// With tp_id 1 through 1023 all taken on satellite 1, Store finds no free number. It shows
// kMsgNoTpNumber and fails.
TEST_F(TpInfoTest, NoFreeTpNumberStoresNothing) {
    for (int id = 1; id <= 1023; ++id)
        fx.Add(kTpNode, {{"sat_id", "1"}, {"tp_id", std::to_string(id)}});
    // The live count is taken first, to prove that the failed Store added no node.
    const int live = fx.db.LiveNodeCount();
    TpInfo dialog(fx.db, NodeDialogMode::Add, node, 1024);
    TpForm form = dialog.Open();
    form.frequency = "12000";
    form.symbolRate = "27500";
    EXPECT_FALSE(dialog.Store(form));
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{kMsgNoTpNumber});
    EXPECT_EQ(fx.db.LiveNodeCount(), live);
}

}  // namespace
}  // namespace cf
