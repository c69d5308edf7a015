/*
 * Checks the editor's feedback texts: the list status line with its program, TV, radio and
 * selection counts, the find counter, and the question asked before removing a program from a
 * group.
 */
#include <gtest/gtest.h>

#include "ListFeedback.h"

using namespace cf;

namespace {

TEST(ListFeedbackTest, StatusAndFindTexts) {
    EXPECT_EQ(ListStatusText(12, {8, 4}, 0), "12 programs (8 TV, 4 radio)");
    EXPECT_EQ(ListStatusText(1, {0, 1}, 1), "1 program (0 TV, 1 radio), 1 selected");
    // Without text the counter is empty. A current value of 0, or one beyond the match count,
    // falls back to the plain count.
    const struct {
        bool hasText;
        int matches, current;
        const char* text;
    } cases[] = {
        {false, 5, 1, ""},       {true, 0, 0, "no match"}, {true, 3, 0, "3 matches"},
        {true, 1, 0, "1 match"}, {true, 3, 2, "2 of 3"},   {true, 3, 4, "3 matches"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindCountText(c.hasText, c.matches, c.current), c.text)
            << c.matches << " " << c.current;
    EXPECT_EQ(RemoveFromGroupQuestion("News", 1),
              "Remove the program from the group \"News\"? They stay in the list and in their "
              "other groups.");
}

}  // namespace
