/*
 * Checks which folder the list dialog offers: the opened file's folder first, then the last
 * remembered list folder, skipping folders that are gone, else an empty string.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ImportBuilders.h"
#include "ListFolder.h"
#include "Profile.h"

namespace {

TEST(ListFolderTest, OpenFileFolderFirstThenTheLastListFolder) {
    cf::test::ScratchDir dir;
    const std::string a = dir.File("a");
    const std::string b = dir.File("b");
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    cf::MemoryProfile profile;
    EXPECT_EQ(cf::ListDialogFolder(profile, ""), "");
    cf::RememberListFolder(profile, a + "/list.udf");
    EXPECT_EQ(cf::ListDialogFolder(profile, ""), a);
    EXPECT_EQ(cf::ListDialogFolder(profile, b + "/open.sdx"), b);
    // A folder that is gone is not offered.
    EXPECT_EQ(cf::ListDialogFolder(profile, dir.File("gone") + "/x.udf"), a);
    std::filesystem::remove_all(a);
    // With the remembered folder deleted and no file given, nothing remains to offer.
    EXPECT_EQ(cf::ListDialogFolder(profile, ""), "");
}

}  // namespace
