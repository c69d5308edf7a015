/*
 * Tests the satellite dialog and the orbit, DiSEqC and frequency lists behind it, against a
 * database built from the bundled schema. The fixture adds satellite records and points `node`, a
 * satellite whose parent is `root`, at the last one added. Each dialog test runs in a fixed order:
 * construct `SatelliteInfo` in Add or Edit mode, `Open()` to fill a `SatelliteForm`, change the
 * form, then `Validate` and `Store`. Results are read back field by field from the record, and
 * dialog messages are read from the fixture's prompter.
 */
#include "SatelliteInfo.h"

#include <gtest/gtest.h>

#include <functional>

#include "ChannelDatabase.h"
#include "DatabaseFixtures.h"
#include "NavigatorModel.h"
#include "TestSchemas.h"

namespace cf {
namespace {

// Orbits are tenths of a degree: 0 to 1800 read as East, and 1801 to 3600 read as West at 3600
// minus the orbit, so 3470 becomes West 13.0.
TEST(SatelliteOrbit, ConvertsBothWays) {
    struct Case {
        uint32_t orbit;
        bool west;
        const char* shown;
    };
    // Each case checks three directions: orbit to longitude, longitude to its one-decimal text,
    // and that text with its side back to the same orbit.
    const Case cases[] = {
        {0, false, "0.0"},    {192, false, "19.2"},  {1800, false, "180.0"},
        {1801, true, "179.9"}, {3470, true, "13.0"}, {3600, true, "0.0"},
    };
    for (const Case& c : cases) {
        const std::optional<Longitude> longitude = OrbitToLongitude(c.orbit);
        ASSERT_TRUE(longitude) << c.orbit;
        EXPECT_EQ(longitude->west, c.west) << c.orbit;
        EXPECT_EQ(FormatLongitude(longitude->degrees), c.shown) << c.orbit;
        // What the dialog shows is stored back as the same orbit.
        EXPECT_EQ(LongitudeToOrbit(*ParseDecimalText(c.shown), c.west), c.orbit) << c.orbit;
    }
    // 3600 is the largest orbit accepted, so 3601 gives no longitude.
    EXPECT_FALSE(OrbitToLongitude(3601));
    // West 180.0 and East 180.0 both give 1800, so the side is lost at that point.
    EXPECT_EQ(LongitudeToOrbit(180.0, true), 1800u);  // reads back as East 180.0
    // The text keeps one decimal, rounded.
    EXPECT_EQ(FormatLongitude(5.26), "5.3");
}

// Entry 0 is "Disable", then 2, 4, 8 and 16 port entries follow, which makes 31.
TEST(SatelliteLists, DiseqcHas31EntriesWithTypeAndPort) {
    const std::span<const ChoiceEntry> entries = DiseqcEntries();
    ASSERT_EQ(entries.size(), 31u);
    EXPECT_STREQ(entries[0].text, "Disable");
    EXPECT_EQ(entries[0].value, 0u);
    EXPECT_STREQ(entries[1].text, "1/2");
    EXPECT_STREQ(entries[3].text, "1/4");
    EXPECT_STREQ(entries[30].text, "16/16");
    // A value packs the DiSEqC type in its upper 16 bits and the zero-based port in the lower
    // ones, so type 4, port 15 is "16/16".
    EXPECT_EQ(entries[30].value, 4u * 65536 + 15);
    // Type 3, port 2 is the third of the eight-port entries.
    const int index = ChoiceIndexOf(entries, 3 * 65536 + 2);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(entries[size_t(index)].text, "3/8");
    EXPECT_STREQ(kFrequencyEntries[0].text, "5150 MHz");
    EXPECT_EQ(std::size(kFrequencyEntries), 12u);
}

// Each test gets a fresh database and a satellite node under `root`, so Validate finds a parent
// item unless a test clears it.
class SatelliteInfoTest : public ::testing::Test {
protected:
    SatelliteInfoTest() : fx(test::BundledSchema()) {
        node.kind = kNavSatellite;
        node.parentItem = &root;
    }
    // Repoints `node` at the new slot and copies its stored name, so an Edit dialog opens on the
    // record just added.
    int AddSatellite(std::initializer_list<std::pair<const char*, std::string>> fields) {
        const int slot = fx.Add(kSatNode, fields);
        node.slotOrGroup = uint32_t(slot);
        node.name = fx.Get(kSatNode, slot, "satname");
        return slot;
    }
    std::string Get(int slot, const char* field) { return fx.Get(kSatNode, slot, field); }

    test::DatabaseFixture fx;
    NavNode node;
    NavItem root;  // the satellite root item
};

TEST_F(SatelliteInfoTest, AddCreatesTheSatelliteWithEveryValue) {
    // The satellite with id 1 in slot 0 makes the new one take the next slot and id.
    AddSatellite({{"sat_id", "1"}, {"satname", "Astra"}});
    NavNode added;
    added.kind = kNavSatellite;
    added.parentItem = node.parentItem;
    // In Add mode the dialog names the node "New Satellite" when it opens, and the form starts
    // from defaults.
    SatelliteInfo dialog(fx.db, NodeDialogMode::Add, added);
    SatelliteForm form = dialog.Open();
    EXPECT_EQ(added.name, "New Satellite");
    EXPECT_EQ(form.name, "New Satellite");
    EXPECT_EQ(form.tuner, 0);
    EXPECT_EQ(form.lnbType, 0);
    EXPECT_EQ(form.first, 0);
    EXPECT_FALSE(form.secondFilled);
    EXPECT_FALSE(form.secondEnabled);
    EXPECT_EQ(form.longitude, "0.0");
    EXPECT_EQ(form.eastWest, kEast);
    EXPECT_EQ(form.diseqc, 0);

    form.name = "Hotbd";
    form.selected = true;
    // The tuner index is a bit set: 1 marks tuner 1, 2 marks tuner 2, and 3 marks both valid
    // flags.
    form.tuner = 3;  // Both
    // Choosing Universal fills the two frequency choices with 9750 and 10600.
    SatelliteInfo::OnLnbTypeChanged(form, 2);  // Universal
    form.position = "7";
    form.longitude = "13.0";
    form.eastWest = kWest;
    form.diseqc = ChoiceIndexOf(DiseqcEntries(), 3 * 65536 + 2);  // "3/8"
    form.k22 = 1;
    form.v12 = 1;
    form.toneburst = 2;
    ASSERT_TRUE(dialog.Validate(form).ok);
    ASSERT_TRUE(dialog.Store(form));
    // Store fills in the node's slot, id and name.
    const int s = int(added.slotOrGroup);
    EXPECT_EQ(s, 1);
    // Id 1 is taken, so the lowest free id is 2.
    EXPECT_EQ(added.id, 2u);
    EXPECT_EQ(added.name, "Hotbd");
    // name_len counts bytes of the name as UTF-16, so five characters give 10, and West 13.0
    // becomes orbit 3600 - 130 = 3470.
    const std::pair<const char*, const char*> expected[] = {
        {"sat_id", "2"},        {"satname", "Hotbd"},   {"name_len", "10"},
        {"selected_flag", "1"}, {"tuner1_valid", "1"},  {"tuner2_valid", "1"},
        {"lnb_type", "32"},     {"lnb_low", "9750"},    {"lnb_high", "10600"},
        {"position", "7"},      {"sat_orbit", "3470"},  {"DiSEqC_type", "3"},
        {"DiSEqC_port", "2"},   {"k22", "1"},           {"v12", "1"},
        {"toneburst", "2"},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(Get(s, field), value) << field;
}

TEST_F(SatelliteInfoTest, EditLoadsTheRecordAndStoresChangesOnly) {
    // lnb_type 16 is the User entry, and only tuner 2 is marked valid.
    const int s = AddSatellite({{"sat_id", "1"},       {"satname", "Eutelsat"}, {"lnb_type", "16"},
                                {"lnb_low", "9750"},   {"lnb_high", "10600"},  {"sat_orbit", "192"},
                                {"position", "3"},     {"DiSEqC_type", "2"},   {"DiSEqC_port", "3"},
                                {"tuner2_valid", "1"}, {"toneburst", "1"},     {"selected_flag", "1"}});
    SatelliteInfo dialog(fx.db, NodeDialogMode::Edit, node);
    SatelliteForm form = dialog.Open();
    EXPECT_EQ(form.name, "Eutelsat");
    EXPECT_TRUE(form.selected);
    // Only tuner2_valid is set, so the tuner index is 2.
    EXPECT_EQ(form.tuner, 2);
    EXPECT_EQ(form.lnbType, 1);
    EXPECT_EQ(kFrequencyEntries[form.first].value, 9750u);
    EXPECT_TRUE(form.secondEnabled);
    EXPECT_EQ(kFrequencyEntries[form.second].value, 10600u);
    EXPECT_EQ(form.position, "3");
    EXPECT_EQ(form.longitude, "19.2");
    EXPECT_EQ(form.eastWest, kEast);
    EXPECT_STREQ(DiseqcEntries()[size_t(form.diseqc)].text, "4/4");
    EXPECT_EQ(form.toneburst, 1);
    // k22 was not given, so it is read as 0.
    EXPECT_EQ(form.k22, 0);

    // Standard keeps the stored second frequency; None clears both tuners.
    SatelliteInfo::OnLnbTypeChanged(form, 0);
    // The second frequency is left unfilled, so Store leaves lnb_high at its stored 10600.
    EXPECT_FALSE(form.secondFilled);
    EXPECT_EQ(kFrequencyEntries[form.first].value, 5150u);
    // Tuner index 0 clears both tuner valid flags.
    form.tuner = 0;
    form.name = "Eutelsat 2";
    ASSERT_TRUE(dialog.Store(form));
    EXPECT_EQ(Get(s, "lnb_type"), "0");
    EXPECT_EQ(Get(s, "lnb_low"), "5150");
    EXPECT_EQ(Get(s, "lnb_high"), "10600");
    EXPECT_EQ(Get(s, "tuner1_valid"), "0");
    EXPECT_EQ(Get(s, "tuner2_valid"), "0");
    // The longitude was not changed, so the orbit stays 192.
    EXPECT_EQ(Get(s, "sat_orbit"), "192");
    EXPECT_EQ(Get(s, "satname"), "Eutelsat 2");
    EXPECT_EQ(node.name, "Eutelsat 2");
}

// lnb_type 8 and lnb_low 9999 are in no list, type 1 has only two ports, so port 5 fits no entry,
// and orbit 3700 lies beyond 3600.
TEST_F(SatelliteInfoTest, ValuesTheListsDoNotOfferStayAsStored) {
    const int s = AddSatellite({{"sat_id", "1"}, {"satname", "Odd"}, {"lnb_type", "8"},
                                {"lnb_low", "9999"}, {"DiSEqC_type", "1"}, {"DiSEqC_port", "5"},
                                {"sat_orbit", "3700"}});
    SatelliteInfo dialog(fx.db, NodeDialogMode::Edit, node);
    SatelliteForm form = dialog.Open();
    // Loading values the lists cannot show gives one message.
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{"BUG"});
    // A value with no matching entry is shown as index -1.
    EXPECT_EQ(form.lnbType, -1);
    // The first frequency counts as filled but has no entry, while the second stays unfilled.
    EXPECT_TRUE(form.firstFilled);
    EXPECT_EQ(form.first, -1);
    EXPECT_FALSE(form.secondFilled);
    EXPECT_EQ(form.diseqc, -1);
    // With no valid orbit, the side is unset and the longitude text falls back to "0.0".
    EXPECT_EQ(form.eastWest, -1);
    EXPECT_EQ(form.longitude, "0.0");
    // Store writes back no value that has no entry, so the record keeps what it had.
    ASSERT_TRUE(dialog.Store(form));
    EXPECT_EQ(Get(s, "lnb_type"), "8");
    EXPECT_EQ(Get(s, "lnb_low"), "9999");
    EXPECT_EQ(Get(s, "DiSEqC_port"), "5");
}

// A default form is enough here, since the handler works on the form alone and needs no database.
TEST_F(SatelliteInfoTest, LnbTypeChangesRefillTheFrequencies) {
    SatelliteForm form;
    // User offers 5150 and 5750 and enables the second frequency.
    SatelliteInfo::OnLnbTypeChanged(form, 1);  // User
    EXPECT_TRUE(form.secondEnabled);
    EXPECT_EQ(kFrequencyEntries[form.first].value, 5150u);
    EXPECT_EQ(kFrequencyEntries[form.second].value, 5750u);
    SatelliteInfo::OnLnbTypeChanged(form, 2);  // Universal
    EXPECT_EQ(kFrequencyEntries[form.first].value, 9750u);
    EXPECT_EQ(kFrequencyEntries[form.second].value, 10600u);
    // Standard disables the second frequency and resets it to -1.
    SatelliteInfo::OnLnbTypeChanged(form, 0);  // Standard
    EXPECT_FALSE(form.secondEnabled);
    EXPECT_FALSE(form.secondFilled);
    EXPECT_EQ(form.second, -1);
}

// The checks allow a name of 1 to 17 characters, an integer position from 0 to 59 and a longitude
// from 0 to 180.
TEST_F(SatelliteInfoTest, ValidationRefusesWithItsMessageAndFocus) {
    struct Case {
        const char* what;
        std::function<void(SatelliteForm&)> change;
        std::vector<std::string> messages;
        SatelliteControl focus;  // Reset stands for "accepted"
    };
    // Each case starts from a freshly opened form, so only its one change can fail the check.
    const Case cases[] = {
        {"valid", [](SatelliteForm&) {}, {}, SatelliteControl::Reset},
        {"empty name", [](SatelliteForm& f) { f.name.clear(); }, {kMsgEmptySatelliteName},
         SatelliteControl::Name},
        {"18 characters", [](SatelliteForm& f) { f.name = std::string(18, 'a'); },
         {"Enter no more than 17 characters."}, SatelliteControl::Name},
        {"position 60", [](SatelliteForm& f) { f.position = "60"; }, {kMsgSatellitePosition},
         SatelliteControl::Position},
        {"position -1", [](SatelliteForm& f) { f.position = "-1"; }, {kMsgSatellitePosition},
         SatelliteControl::Position},
        {"position 59", [](SatelliteForm& f) { f.position = "59"; }, {}, SatelliteControl::Reset},
        {"position text", [](SatelliteForm& f) { f.position = "x"; }, {kMsgEnterInteger},
         SatelliteControl::Position},
        {"longitude 180.1", [](SatelliteForm& f) { f.longitude = "180.1"; },
         {kMsgSatelliteLongitude}, SatelliteControl::Longitude},
        {"longitude 180", [](SatelliteForm& f) { f.longitude = "180"; }, {}, SatelliteControl::Reset},
        {"longitude text", [](SatelliteForm& f) { f.longitude = "east"; }, {kMsgEnterNumber},
         SatelliteControl::Longitude},
    };
    AddSatellite({{"sat_id", "1"}, {"satname", "Astra"}});
    for (const Case& c : cases) {
        // Messages are cleared before each case, so one case's message cannot show up in the next.
        fx.prompter.clear();
        SatelliteInfo dialog(fx.db, NodeDialogMode::Edit, node);
        SatelliteForm form = dialog.Open();
        c.change(form);
        const FormCheck check = dialog.Validate(form);
        const bool accepted = c.focus == SatelliteControl::Reset;
        EXPECT_EQ(check.ok, accepted) << c.what;
        EXPECT_EQ(fx.prompter.messages(), c.messages) << c.what;
        if (!accepted) {
            // The focus is reported as the control's integer value.
            EXPECT_EQ(check.focus, int(c.focus)) << c.what;
        }
    }
    // A node without a parent item is reported, and the checks go on.
    node.parentItem = nullptr;
    fx.prompter.clear();
    // With the parent cleared, the fixture's Open still gives a form, and Validate reports two
    // messages in order.
    SatelliteInfo dialog(fx.db, NodeDialogMode::Edit, node);
    SatelliteForm form = dialog.Open();
    form.position = "60";
    EXPECT_FALSE(dialog.Validate(form).ok);
    EXPECT_EQ(fx.prompter.messages(),
              (std::vector<std::string>{kMsgNoParentItem, kMsgSatellitePosition}));
}

// Satellite ids run from 1 to 254, so filling every id leaves none free.
TEST_F(SatelliteInfoTest, NoFreeSatelliteNumberStoresNothing) {
    for (int id = 1; id <= 254; ++id)
        fx.Add(kSatNode, {{"sat_id", std::to_string(id)}, {"satname", "S"}});
    const int live = fx.db.LiveNodeCount();
    NavNode added;
    added.kind = kNavSatellite;
    SatelliteInfo dialog(fx.db, NodeDialogMode::Add, added);
    SatelliteForm form = dialog.Open();
    // Store fails before writing, so the live node count does not change.
    EXPECT_FALSE(dialog.Store(form));
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{kMsgNoSatelliteNumber});
    EXPECT_EQ(fx.db.LiveNodeCount(), live);
}

}  // namespace
}  // namespace cf
