// The find filter: which rows show for a text, how typing narrows and widens
// them, stepping through matches, and the names it reads from the list.

#include <gtest/gtest.h>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "NavigatorModel.h"
#include "ProgramFilter.h"
#include "ProgramListModel.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf {
namespace {

// "Brain TV" contains "rai" in the middle, which shows that matching is not by prefix. The empty
// last name shows only for empty text.
const std::vector<std::string> kNames = {"Rai 1", "RAI 2", "Sky Sport", "Arte", "Brain TV", ""};

struct FindCase {
    const char* text;
    std::vector<int> shown;
};

class ProgramFilterCases : public ::testing::TestWithParam<FindCase> {};

// Matching ignores case and looks for a substring anywhere in the name. A single space matches
// names containing a space, so "Arte" and the empty name drop out.
TEST_P(ProgramFilterCases, ShowsTheRowsWhoseNameContainsTheText) {
    ProgramFilter filter;
    filter.SetNames(kNames);
    filter.SetText(GetParam().text);
    EXPECT_EQ(filter.ShownRows(), GetParam().shown) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, ProgramFilterCases,
                         ::testing::Values(FindCase{"", {0, 1, 2, 3, 4, 5}},
                                           FindCase{"rai", {0, 1, 4}},
                                           FindCase{"RAI 2", {1}},
                                           FindCase{"t", {2, 3, 4}},
                                           FindCase{"sport", {2}},
                                           FindCase{"rai 3", {}},
                                           FindCase{" ", {0, 1, 2, 4}}));

TEST(ProgramFilter, TypingNarrowsAndDeletingWidensAgain) {
    ProgramFilter filter;
    filter.SetNames(kNames);
    // Each step filters the full name list, not the previous result. Going back from "rai " to
    // "rai" brings row 4 back, and "a" widens the rows to 0, 1, 3 and 4. Active is true exactly
    // when the text is non-empty.
    const std::vector<std::pair<const char*, std::vector<int>>> typed = {
        {"r", {0, 1, 2, 3, 4}}, {"ra", {0, 1, 4}}, {"rai", {0, 1, 4}}, {"rai ", {0, 1}},
        {"rai", {0, 1, 4}},  {"a", {0, 1, 3, 4}}, {"", {0, 1, 2, 3, 4, 5}}};
    for (const auto& [text, shown] : typed) {
        filter.SetText(text);
        EXPECT_EQ(filter.ShownRows(), shown) << text;
        EXPECT_EQ(filter.Active(), *text != '\0');
    }
}

// The constructor takes the folding applied to both the names and the text. This one lower-cases
// ASCII and then replaces the two bytes of é with "e".
TEST(ProgramFilter, FoldingComesFromTheCaller) {
    // A folding that drops accents: "é" (U+00E9) and "e" become the same.
    ProgramFilter filter([](std::string_view text) {
        std::string folded = FoldAsciiCase(text);
        for (size_t at; (at = folded.find("\xC3\xA9")) != std::string::npos;)
            folded.replace(at, 2, "e");
        return folded;
    });
    filter.SetNames({"T\xC3\xA9l\xC3\xA9 Sud", "Tele 5", "TV5"});
    filter.SetText("T\xC3\x89L\xC3\x89");  // "TÉLÉ": upper-case É is not folded here
    EXPECT_EQ(filter.ShownRows(), std::vector<int>{});
    filter.SetText("t\xC3\xA9l\xC3\xA9");
    // "Télé Sud" and "Tele 5" both fold to a name containing "tele", while "TV5" does not.
    EXPECT_EQ(filter.ShownRows(), (std::vector<int>{0, 1}));
}

// SetName refilters at once: "Rainbow" brings row 3 in and "Sat.1" drops row 0. SetNames replaces
// every row but keeps the text "rai", so only row 1 of the two new names shows.
TEST(ProgramFilter, ChangedNameAndNewNamesRefilter) {
    ProgramFilter filter;
    filter.SetNames(kNames);
    filter.SetText("rai");
    filter.SetName(3, "Rainbow");
    EXPECT_EQ(filter.ShownRows(), (std::vector<int>{0, 1, 3, 4}));
    filter.SetName(0, "Sat.1");
    EXPECT_EQ(filter.ShownRows(), (std::vector<int>{1, 3, 4}));
    filter.SetName(99, "Rai 99");  // outside the rows: nothing
    filter.SetNames({"x", "Rai"});
    EXPECT_EQ(filter.ShownRows(), std::vector<int>{1});
    EXPECT_EQ(filter.RowCount(), 2);
}

// NextMatch searches all rows whatever the filter text is, and wraps at both ends. Forward from 4
// gives 0, backward from 0 gives 4, and a start past the end, 6, going backward also gives 4.
// Empty or unmatched text, or no names at all, gives -1.
TEST(ProgramFilter, NextMatchWrapsBothWaysWhateverIsShown) {
    ProgramFilter filter;
    filter.SetNames(kNames);
    filter.SetText("sky");  // F3 finds among all rows, also those the filter hides
    EXPECT_EQ(filter.NextMatch("rai", -1, true), 0);
    EXPECT_EQ(filter.NextMatch("rai", 0, true), 1);
    EXPECT_EQ(filter.NextMatch("rai", 1, true), 4);
    EXPECT_EQ(filter.NextMatch("rai", 4, true), 0);
    EXPECT_EQ(filter.NextMatch("rai", 0, false), 4);
    EXPECT_EQ(filter.NextMatch("rai", 6, false), 4);
    EXPECT_EQ(filter.NextMatch("RAI 1", 0, true), 0);  // the only match: itself again
    EXPECT_EQ(filter.NextMatch("zdf", 0, true), -1);
    EXPECT_EQ(filter.NextMatch("", 0, true), -1);
    EXPECT_EQ(ProgramFilter().NextMatch("rai", -1, true), -1);
}

// The database holds one satellite with two TPs and three programs each, so All Services lists six
// rows. Rows outside the list give an empty name, and no prompt is shown.
TEST(ProgramFilter, ListRowNamesAreTheNamesTheListShows) {
    RecordingPrompter prompter;
    ChannelDatabase db(test::BundledSchema(), prompter);
    test::FillDatabase(db, 1, 2, 3);
    NavigatorModel nav(db);
    nav.BuildNavigatorTree();
    MemoryProfile profile;
    ProgramListModel list(db, nav, profile);
    list.FillProgramList(nav.SelectItem(nav.AllServicesItem()));
    ASSERT_EQ(list.RowCount(), 6);
    const std::vector<std::string> names = ListRowNames(list);
    ASSERT_EQ(names.size(), size_t(6));
    const int nameColumn = 1;  // "Service Name" comes first in the bundled layout
    for (int row = 0; row < list.RowCount(); ++row) {
        EXPECT_EQ(names[size_t(row)], list.CellText(row, nameColumn));
        EXPECT_EQ(ListRowName(list, row), names[size_t(row)]);
        EXPECT_FALSE(names[size_t(row)].empty());
    }
    EXPECT_EQ(ListRowName(list, 6), "");
    EXPECT_EQ(ListRowName(list, -1), "");
    EXPECT_TRUE(prompter.messages().empty());
}

}  // namespace
}  // namespace cf
