// What the program list shows beyond the stored fields: readable headings,
// the place of each program, kept column widths, group counts and the import
// summary's texts.

#include <gtest/gtest.h>

#include "FavoriteGroupCounts.h"
#include "ImportSummary.h"
#include "ImportTestUtil.h"
#include "ListColumnWidths.h"
#include "ProgramPlaces.h"

using namespace cf;
using namespace cf::test;

namespace {

// Names that already contain a space are kept as they are. Underscores split a name into
// capitalised words, with runs and trailing underscores collapsed ("x__y_" gives "X Y"). "pid"
// becomes "PID", and service_provider_name gets its own heading.
TEST(ListColumnsTest, RawFieldNamesGetReadableHeadings) {
    const struct {
        const char* field;
        const char* heading;
    } cases[] = {
        {"Service Name", "Service Name"},
        {"PCR Pid", "PCR Pid"},
        {"teletext_pid", "Teletext PID"},
        {"service_provider_name", "Provider"},
        {"audio_channel", "Audio Channel"},
        {"level", "Level"},
        {"sat_id", "Sat ID"},
        {"x__y_", "X Y"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadableHeading(c.field), c.heading) << c.field;
}

TEST(ListColumnsTest, ColumnWidthsReadBackAndDropWhatDoesNotRead) {
    MemoryProfile profile;
    // A profile with nothing stored gives an empty set.
    EXPECT_TRUE(LoadColumnWidths(profile, 4).empty());
    const ColumnWidths widths{{"Index", 44}, {"Service Name", 230}, {"Teletext PID", 80}};
    StoreColumnWidths(profile, 4, widths);
    // Widths are stored under "Kind" followed by the kind number, as name=width entries joined by
    // ';' in the given order.
    EXPECT_EQ(profile.get(kColumnWidthSection, "Kind4"),
              "Index=44;Service Name=230;Teletext PID=80");
    EXPECT_EQ(LoadColumnWidths(profile, 4), widths);
    EXPECT_TRUE(LoadColumnWidths(profile, 0).empty()) << "kept per node kind";
    // Entries are dropped when the name is empty ("=5"), when there is no '=' ("B"), or when the
    // value is not a whole non-negative number ("C=x", "D=-3", "E=7z"). "a=b=12" is split at its
    // last '=', so its name is "a=b".
    EXPECT_EQ(ParseColumnWidths("A=1;=5;B;C=x;D=-3;E=7z;F=9;a=b=12"),
              (ColumnWidths{{"A", 1}, {"F", 9}, {"a=b", 12}}));
    // A small content width gives back 80; a very large one is capped at kMaxFittedColumnWidth.
    EXPECT_EQ(FittedColumnWidth(50, 80), 80);
    EXPECT_EQ(FittedColumnWidth(5000, 80), kMaxFittedColumnWidth);
}

class ProgramPlacesTest : public ::testing::Test {
protected:
    ImportFixture f;
};

// Two satellites: programs name theirs, and their TP's frequency and polarisation.
TEST_F(ProgramPlacesTest, ProgramsFindTheirSatelliteAndTransponder) {
    // The test relies on program slot 3 sitting on TP slot 3 under satellite slot 1, and on
    // program slot 0 sitting under satellite slot 0.
    FillDatabase(f.db, 2, 2, 1);
    const int tpFrq = f.db.FieldIndexByName(kTpNode, "frq", true);
    const int tpPol = f.db.FieldIndexByName(kTpNode, "pol", true);
    f.db.SetNodeData(kTpNode, 3, tpFrq, "12603", true);
    // pol 1 reads as " V" and any other value as " H", as the check on the first program shows.
    f.db.SetNodeData(kTpNode, 3, tpPol, "1", true);
    ProgramPlaces places;
    places.Build(f.db);
    const ProgramPlace last = places.Find(f.db, 3);
    EXPECT_EQ(last.satellite, f.Get(kSatNode, 1, "satname"));
    EXPECT_EQ(last.frequency, "12603");
    EXPECT_EQ(last.tp, "12603 V");
    const ProgramPlace first = places.Find(f.db, 0);
    EXPECT_EQ(first.satellite, f.Get(kSatNode, 0, "satname"));
    EXPECT_EQ(first.tp, f.Get(kTpNode, 0, "frq") + (f.Get(kTpNode, 0, "pol") == "1" ? " V" : " H"));
    EXPECT_NE(first.satellite, last.satellite);
    // A program whose TP is gone keeps its satellite; a deleted one has no place.
    f.db.DeleteNode(kTpNode, 3);
    // Build has to run again after the delete; without it the places would still hold the old TP.
    places.Build(f.db);
    EXPECT_EQ(places.Find(f.db, 3).satellite, last.satellite);
    EXPECT_EQ(places.Find(f.db, 3).tp, "");
    f.db.DeleteNode(kProgNode, 0);
    // There is no rebuild here, so Find itself must give a deleted program an empty place.
    EXPECT_EQ(places.Find(f.db, 0).satellite, "");
}

TEST_F(ProgramPlacesTest, GroupCountsCountLivePrograms) {
    FillDatabase(f.db, 1, 1, 4);
    const int groups = f.db.FieldIndexByName(kProgNode, "Favorite Group", true);
    // Bit g - 1 is group g; the top bit is group 32.
    const char* values[] = {"1", "3", "2147483650", "1"};
    for (int s = 0; s < 4; ++s) f.db.SetNodeData(kProgNode, s, groups, values[s], true);
    f.db.DeleteNode(kProgNode, 3);
    std::vector<int> expected(32, 0);
    expected[0] = 2;
    expected[1] = 2;
    expected[31] = 1;
    EXPECT_EQ(FavoriteGroupCounts(f.db, 32), expected);
    // Asking for two groups returns only the first two counts.
    EXPECT_EQ(FavoriteGroupCounts(f.db, 2), (std::vector<int>{2, 2}));
}

TEST(ListColumnsTest, ImportSummaryTextsSayWhatWasLeftOut) {
    // A default summary has import false, so it gives no text at all.
    EXPECT_EQ(ImportSummaryText({}), "") << "not an import";
    ImportSummary s;
    s.import = true;
    s.programs = 1200;
    EXPECT_EQ(ImportSummaryText(s), "Imported 1200 programs.");
    EXPECT_EQ(ImportEmptyMessage(s), "");
    // Programs left out for either reason are listed, along with the option that would have kept
    // them.
    s.withoutPids = 35;
    s.withoutTp = 1;
    EXPECT_EQ(ImportSummaryText(s),
              "Imported 1200 programs; left out: 35 without PIDs, 1 without a transponder. "
              "\"Import services without PIDs\" keeps them.");
    // With no program imported, the empty message has to say so and name the option.
    s.programs = 0;
    const std::string empty = ImportEmptyMessage(s);
    EXPECT_NE(empty.find("no program"), std::string::npos);
    EXPECT_NE(empty.find("\"Import services without PIDs\""), std::string::npos);
    s.withoutPids = 0;
    s.withoutTp = 0;
    // When the only losses are unread lines, turning on the option would not help, so it is not
    // named.
    s.unreadLines = 3;
    EXPECT_EQ(ImportEmptyMessage(s).find("without PIDs"), std::string::npos)
        << "the choice is named only when it would have helped";
}

}  // namespace
