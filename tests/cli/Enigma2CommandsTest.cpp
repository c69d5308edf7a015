// The list commands on a real Enigma2 settings folder, kept outside the
// repository: the folder named by CHANFORGE_TESTDATA holds it; without it
// these tests are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ChannelDatabase.h"
#include "CliRun.h"
#include "Command.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "ListBuilders.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf {
namespace {

bool Contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

class Enigma2CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("CHANFORGE_TESTDATA");
        folder = data && *data ? std::string(data) + "/enigma2-astra-hotbird" : std::string();
        if (folder.empty() || !std::filesystem::is_directory(folder))
            GTEST_SKIP() << "CHANFORGE_TESTDATA lacks enigma2-astra-hotbird";
        RegisterBuiltinCommands(registry);
    }
    int Run(std::vector<std::string> args) {
        args.push_back("--pidless");
        return test::RunCliCommand(registry, std::move(args), out, err, dir.Path("bin"),
                                   dir.Path("config"));
    }
    // The settings as a ".udf", as convert writes them.
    std::string Converted() {
        const std::string path = dir.Path("list.udf");
        EXPECT_EQ(Run({"convert", folder, path}), kExitOk) << err.str();
        return path;
    }
    // Every live node of a ".udf", for comparing two files' databases.
    std::vector<std::vector<uint8_t>> Nodes(const std::string& path) {
        ChannelDatabase db(test::BundledSchema(), prompter);
        EXPECT_TRUE(LoadUserFile(db, MemoryProfile(), path)) << path;
        std::vector<std::vector<uint8_t>> nodes;
        for (int kind : {kSatNode, kTpNode, kProgNode})
            for (int slot : test::LiveSlots(db, kind)) {
                const uint8_t* node = db.NodeAddress(kind, slot);
                nodes.emplace_back(node, node + db.NodeSize(kind));
            }
        return nodes;
    }
    std::vector<std::string> Names(const std::string& path) {
        ChannelDatabase db(test::BundledSchema(), prompter);
        EXPECT_TRUE(LoadUserFile(db, MemoryProfile(), path)) << path;
        return test::ProgramNames(db);
    }

    std::string folder;
    RecordingPrompter prompter;
    test::TempDir dir;
    CommandRegistry registry;
    std::ostringstream out, err;
};

TEST_F(Enigma2CommandsTest, InfoCountsSatellitesTpsAndEveryTvAndRadioService) {
    ASSERT_EQ(Run({"info", folder}), kExitOk) << err.str();
    EXPECT_TRUE(Contains(out.str(), "kind: Enigma2 settings (imported)")) << out.str();
    EXPECT_TRUE(Contains(out.str(), "  satellites: 4\n  transponders: 250\n  programs: 3940\n"))
        << out.str();
    EXPECT_TRUE(Contains(out.str(), "    7: Favourites (Radio)\n")) << out.str();
    EXPECT_TRUE(Contains(err.str(), "313 services that are neither TV nor radio")) << err.str();
}

// A list made from the folder and sorted by name goes back into bouquet
// order when the folder is its reference, and a list is its own order.
TEST_F(Enigma2CommandsTest, TheFolderAsReferenceGivesBouquetOrderBack) {
    const std::string list = Converted();
    const std::string sorted = dir.Path("sorted.udf"), back = dir.Path("back.udf");
    ASSERT_EQ(Run({"reorder", list, sorted, "--by", "name"}), kExitOk) << err.str();
    ASSERT_NE(Names(sorted), Names(list));
    ASSERT_EQ(Run({"reorder", sorted, back, "--reference", folder}), kExitOk) << err.str();
    EXPECT_EQ(out.str(),
              "3940 matched, 0 not in the reference, 0 in the reference but missing here\n");
    EXPECT_EQ(Names(back), Names(list));
    EXPECT_TRUE(Nodes(back) == Nodes(list));

    const std::string itself = dir.Path("itself.udf");
    ASSERT_EQ(Run({"reorder", folder, itself, "--reference", folder}), kExitOk) << err.str();
    EXPECT_TRUE(Nodes(itself) == Nodes(list));
}

TEST_F(Enigma2CommandsTest, ExportCsvThenApplyCsvChangesNothing) {
    const std::string list = Converted();
    const std::string csv = dir.Path("list.csv"), applied = dir.Path("applied.udf");
    ASSERT_EQ(Run({"export-csv", folder, csv}), kExitOk) << err.str();
    ASSERT_EQ(Run({"apply-csv", folder, csv, applied}), kExitOk) << err.str();
    EXPECT_TRUE(Nodes(applied) == Nodes(list));
}

TEST_F(Enigma2CommandsTest, MergeWithItselfAddsNothing) {
    const std::string list = Converted();
    const std::string merged = dir.Path("merged.udf");
    ASSERT_EQ(Run({"merge", list, folder, merged}), kExitOk) << err.str();
    EXPECT_TRUE(Nodes(merged) == Nodes(list));
}

// Every group offered is one service: one satellite and one non-zero service
// id. (The folder lists some transport streams twice, a MHz or two apart: their
// services are offered, rightly, as duplicates across the two TPs.)
TEST_F(Enigma2CommandsTest, DuplicatesFindsNoFalseGroup) {
    ASSERT_EQ(Run({"duplicates", folder}), kExitOk) << err.str();
    std::istringstream lines(out.str());
    std::string line, groupKey;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string role, number, ids, service, id;
        if (!(words >> role >> number >> ids >> service >> id) || service != "service") continue;
        const std::string key = ids.substr(0, ids.find('/')) + " " + id;
        if (role == "first") groupKey = key;
        EXPECT_NE(id, "0") << line;
        EXPECT_EQ(key, groupKey) << line;
    }
}

}  // namespace
}  // namespace cf
