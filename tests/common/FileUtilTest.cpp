/*
 * Tests writing a file through a temporary that replaces the target, and the lower-cased
 * three-character extension helper.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "FileUtil.h"

using namespace cf;
namespace fs = std::filesystem;

TEST(FileUtil, AtomicWriteReplacesTargetAndLeavesNoTemporary) {
    // The process id in the folder name keeps separate test runs from sharing one directory.
    fs::path dir = fs::temp_directory_path() / ("cf_fileutil_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string target = (dir / "out.udf").string();
    ASSERT_TRUE(WriteFileAtomically(target, std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(WriteFileAtomically(target, std::vector<uint8_t>{9}));
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadWholeFile(target, back));
    EXPECT_EQ(back, std::vector<uint8_t>{9});
    // One entry after two writes means the target was replaced and no temporary file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A folder that does not exist: the write fails and nothing appears.
    EXPECT_FALSE(WriteFileAtomically((dir / "missing" / "x.ddf").string(), std::vector<uint8_t>{1}));
    fs::remove_all(dir);
}

TEST(FileUtil, ExtensionIsLastThreeCharactersLowerCase) {
    EXPECT_EQ(LowerExtension3("/a/b/LIST.UDF"), "udf");
    EXPECT_EQ(LowerExtension3("x.Sdx"), "sdx");
    // A path shorter than three characters yields an empty extension.
    EXPECT_EQ(LowerExtension3("ab"), "");
}
