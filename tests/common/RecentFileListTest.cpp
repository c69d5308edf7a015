/*
 * Tests RecentFileList against an in-memory profile. Adds put a path first, with no repeats and at
 * most eight entries. Paths are stored in absolute, normalized form. Each change is written to
 * numbered slots in the profile and read back on construction. TakeForOpening checks that the file
 * still exists. A missing file is dropped from the list and the profile, with one message through
 * the prompter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatabaseBuilders.h"
#include "Profile.h"
#include "Prompter.h"
#include "RecentFileList.h"

using namespace cf;
using Files = std::vector<std::string>;

namespace {

// Builds the profile key for a slot number, e.g. 3 gives "File3".
std::string Slot(int n) { return "File" + std::to_string(n); }

}  // namespace

TEST(RecentFileList, NewestFirstWithoutRepeatsAndAtMostEight) {
    MemoryProfile profile;
    RecentFileList list(profile);
    // Ten adds with room for eight: f10 down to f3 remain and f1 and f2 drop off the end.
    for (int i = 1; i <= 10; ++i) list.Add("/data/f" + std::to_string(i) + ".udf");
    EXPECT_EQ(list.Files(), (Files{"/data/f10.udf", "/data/f9.udf", "/data/f8.udf", "/data/f7.udf",
                                   "/data/f6.udf", "/data/f5.udf", "/data/f4.udf", "/data/f3.udf"}));
    // Opening a listed file again, under another spelling of its path, moves it up.
    list.Add("/data/sub/../f5.udf");
    EXPECT_EQ(list.Files().size(), 8u);
    EXPECT_EQ(list.Files()[0], "/data/f5.udf");
    EXPECT_EQ(list.Files()[1], "/data/f10.udf");
    EXPECT_EQ(list.Files()[7], "/data/f3.udf");
}

TEST(RecentFileList, KeptInTheProfileAndReadBack) {
    MemoryProfile profile;
    {
        RecentFileList list(profile);
        list.Add("/data/a.udf");
        list.Add("/data/b.abs");
        list.Add("/data/c.sdx");
        EXPECT_TRUE(list.Remove("/data/b.abs"));
        EXPECT_FALSE(list.Remove("/data/never.udf"));
    }
    // Slot 1 holds the newest entry; the removed middle entry's place is closed up.
    EXPECT_EQ(profile.get(kRecentFileSection, Slot(1)), "/data/c.sdx");
    EXPECT_EQ(profile.get(kRecentFileSection, Slot(2)), "/data/a.udf");
    // The removed entry's slot is emptied, not left holding a stale path.
    EXPECT_EQ(profile.get(kRecentFileSection, Slot(3), "unset"), "");
    // A fresh list built on the same profile reads the saved slots back in the same order.
    EXPECT_EQ(RecentFileList(profile).Files(), (Files{"/data/c.sdx", "/data/a.udf"}));
}

TEST(RecentFileList, ProfileEditedByHandLoadsWhatMakesSense) {
    MemoryProfile profile;
    profile.set(kRecentFileSection, Slot(1), "/data/a.udf");
    profile.set(kRecentFileSection, Slot(2), "");
    profile.set(kRecentFileSection, Slot(3), "/data/b.ddf");
    profile.set(kRecentFileSection, Slot(4), "/data/a.udf");
    profile.set(kRecentFileSection, Slot(9), "/data/beyond.udf");
    // Loading skips the empty slot 2 and the repeated a.udf in slot 4. It also ignores slot 9,
    // which lies past the eight slots.
    EXPECT_EQ(RecentFileList(profile).Files(), (Files{"/data/a.udf", "/data/b.ddf"}));
}

TEST(RecentFileList, RelativePathIsStoredAbsolute) {
    MemoryProfile profile;
    RecentFileList list(profile);
    list.Add("./samples/europe.sdx");
    ASSERT_EQ(list.Files().size(), 1u);
    EXPECT_EQ(list.Files()[0].front(), '/');
    EXPECT_NE(list.Files()[0].find("/samples/europe.sdx"), std::string::npos);
    EXPECT_EQ(list.Files()[0].find("/./"), std::string::npos);
    // An empty path is not added.
    list.Add("");
    EXPECT_EQ(list.Files().size(), 1u);
}

TEST(RecentFileList, MissingFileIsRemovedWithAMessage) {
    test::TempDir dir;
    const std::string present = dir.Path("present.udf");
    const std::string gone = dir.Path("gone.udf");
    ASSERT_TRUE(test::WriteBytes(present, {1, 2, 3}));
    MemoryProfile profile;
    RecentFileList list(profile);
    list.Add(present);
    list.Add(gone);
    RecordingPrompter prompter;

    // Index 1 is present.udf, because gone.udf was added later and sits first.
    EXPECT_EQ(list.TakeForOpening(1, prompter), present);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(list.Files().size(), 2u);  // opening keeps the entry; the open moves it up

    // The missing file is reported once and removed from both the list and the stored profile.
    EXPECT_FALSE(list.TakeForOpening(0, prompter).has_value());
    EXPECT_EQ(prompter.messages(),
              Files{"\"" + gone + "\" no longer exists; it was removed from the Recent Files."});
    EXPECT_EQ(list.Files(), Files{present});
    EXPECT_EQ(RecentFileList(profile).Files(), Files{present});

    prompter.clear();
    // An index past the list's end gives nothing and shows no message.
    EXPECT_FALSE(list.TakeForOpening(5, prompter).has_value());
    EXPECT_TRUE(prompter.messages().empty());
}
