/*
 * Tests the info, list and convert commands on a default database file and on flash images built
 * from the same source database with the bundled template. SetUp fills the source with 2
 * satellites, 2 transponders each and 3 programs per transponder, names favourite groups 1 and 3,
 * and saves the result as db.ddf. Image puts the same database into an .abs with boot, default,
 * erased user and code chunks. Json runs list --json, and NodesPart cuts off the favourite groups
 * so that converted files can be compared node by node.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AllCodeImage.h"
#include "ByteIo.h"
#include "ChannelDatabase.h"
#include "CliRun.h"
#include "Command.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "DefaultDatabaseFile.h"
#include "FileUtil.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf {
namespace {

using Bytes = std::vector<uint8_t>;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching again from at + 1 also counts overlapping matches; for example, "aa" in "aaa"
    // counts 2.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool Contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// The node arrays of a list --json output, without the favourite groups.
std::string NodesPart(const std::string& json) { return json.substr(0, json.find("\"favorite_groups\"")); }

// The database commands in process, on files built with the bundled template.
class DatabaseCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterBuiltinCommands(registry);
        test::FillDatabase(src.db(), 2, 2, 3);
        MemoryProfile profile;
        // The profile keys are 0-based: FavGroup0 shows as group 1 and FavGroup2 as group 3 in the
        // info output.
        profile.set(kFavorGroupSection, "FavGroup0", "News");
        profile.set(kFavorGroupSection, "FavGroup2", "Sport");
        src.db().CreateDefaultFavoriteGroups(profile);
        ddf = dir.Path("db.ddf");
        ASSERT_TRUE(SaveDefaultFile(src.db(), profile, ddf, false));
    }

    int Run(std::vector<std::string> args) {
        return test::RunCliCommand(registry, std::move(args), out, err, dir.Path("bin"),
                                   dir.Path("config"));
    }
    // An image with a boot, default, user (real CRC) and code chunk; the default
    // area holds the source database, the user area is erased.
    std::string Image(const std::string& name) {
        Bytes area;
        DefaultAreaLayout layout;
        MemoryProfile none;
        EXPECT_TRUE(BuildDefaultDatabase(src.db(), none, false, nullptr, area, layout));
        // Padding with 0xFF to 0x10000 − 128 = 65408 bytes gives the default area size that info
        // reports.
        area.resize(0x10000 - 128, 0xFF);
        test::ImageBuilder b;
        // The three chunks added with true report good in info; the default chunk, added without
        // it, is the one shown as not checked (NCRC). The user area of 0x40000 bytes appears as
        // size 262144.
        b.Add(test::kTestBootId, test::FirmwareBytes(0x400, 1), true)
            .Add(test::kTestDefaultId, area)
            .AddUser(Bytes(0x40000, 0xFF), true)
            .Add(test::kTestCodeId, test::FirmwareBytes(0x400, 2), true);
        const std::string path = dir.Path(name);
        EXPECT_TRUE(test::WriteBytes(path, b.Build()));
        return path;
    }
    std::string Json(const std::string& path, const std::string& area = "default") {
        EXPECT_EQ(Run({"list", path, "--json", "--area", area}), kExitOk) << err.str();
        return out.str();
    }

    struct Source {
        RecordingPrompter prompter;
        ChannelDatabase database{test::BundledSchema(), prompter};
        ChannelDatabase& db() { return database; }
    } src;
    test::TempDir dir;
    CommandRegistry registry;
    std::ostringstream out, err;
    std::string ddf;
};

TEST_F(DatabaseCommandsTest, InfoOfADefaultDatabase) {
    ASSERT_EQ(Run({"info", ddf}), kExitOk) << err.str();
    const std::string text = out.str();
    EXPECT_TRUE(Contains(text, "kind: default database (compressed)"));
    EXPECT_TRUE(Contains(text, "size: 65280 bytes"));
    EXPECT_TRUE(Contains(text, "satellites: 2\n"));
    EXPECT_TRUE(Contains(text, "transponders: 4\n"));
    EXPECT_TRUE(Contains(text, "programs: 12\n"));
    EXPECT_TRUE(Contains(text, "favourite groups: 32"));
    EXPECT_TRUE(Contains(text, "    1: News\n"));
    EXPECT_TRUE(Contains(text, "    3: Sport\n"));
    EXPECT_EQ(err.str(), "");
}

TEST_F(DatabaseCommandsTest, InfoOfAnImageShowsChunksAreasAndBothDatabases) {
    const std::string abs = Image("flash.abs");
    ASSERT_EQ(Run({"info", abs}), kExitOk) << err.str();
    const std::string text = out.str();
    EXPECT_TRUE(Contains(text, "chunks: 4"));
    EXPECT_EQ(Count(text, "  good\n"), 3u);
    EXPECT_EQ(Count(text, "not checked (NCRC)"), 1u);
    EXPECT_TRUE(Contains(text, "walk: ok"));
    EXPECT_TRUE(Contains(text, "0x03FC0001  3"));
    EXPECT_TRUE(Contains(text, "user database area: offset 0x"));
    EXPECT_TRUE(Contains(text, "size 262144 bytes"));
    EXPECT_TRUE(Contains(text, "default database area: offset 0x00000500, size 65408 bytes"));
    EXPECT_EQ(Count(text, "programs: 12\n"), 1u) << "the default database";
    EXPECT_EQ(Count(text, "programs: 0\n"), 1u) << "the empty user database";

    // A damaged chunk: the walk fails, the failing chunk is shown.
    Bytes image = test::ReadBytes(abs);
    // Flipping one bit must make the chunk walk fail and info return kExitFailure, while the chunk
    // table is still printed with the failing chunk marked.
    image[0x300] ^= 0x01;
    ASSERT_TRUE(test::WriteBytes(abs, image));
    EXPECT_EQ(Run({"info", abs}), kExitFailure);
    EXPECT_TRUE(Contains(out.str(), "  BAD\n"));
    EXPECT_TRUE(Contains(out.str(), "walk: failed: CRC mismatch"));
}

TEST_F(DatabaseCommandsTest, ListJsonHasEveryNodeAndField) {
    const std::string json = Json(ddf);
    EXPECT_EQ(json.rfind("{\n  \"satellites\": [\n    {\"slot\": 0, \"fields\": {\"sat_id\": \"1\", ", 0), 0u) << json.substr(0, 200);
    // 18 nodes = 2 satellites + 4 transponders + 12 programs.
    EXPECT_EQ(Count(json, "{\"slot\": "), 18u);
    EXPECT_TRUE(Contains(json, "\"satname\": \"S1\""));
    EXPECT_TRUE(Contains(json, "\"Service Name\": \"P2\""));
    EXPECT_TRUE(Contains(json, "\"cas_sysid\": [\"0\", \"0\", \"0\", \"0\", \"0\", \"0\", \"0\", \"0\"]"));
    EXPECT_TRUE(Contains(json, "\"transponders\": [\n"));
    EXPECT_TRUE(Contains(json, "\"favorite_groups\": [\"News\", \"\", \"Sport\", \"\""));
    EXPECT_EQ(json.substr(json.size() - 5), "\"]\n}\n");
    // Each node lists the fields of its kind's layout, in declaration order.
    const FieldList& prog = *test::BundledSchema().GetFieldList(kProgNode, true);
    const size_t last = json.rfind("{\"slot\": 11");
    ASSERT_NE(last, std::string::npos);
    size_t at = last;
    for (const NodeField& f : prog) {
        at = json.find("\"" + f.name + "\": ", at);
        ASSERT_NE(at, std::string::npos) << f.name;
    }
}

TEST_F(DatabaseCommandsTest, ListTextAndEmptyViews) {
    ASSERT_EQ(Run({"list", ddf}), kExitOk) << err.str();
    EXPECT_TRUE(Contains(out.str(), "satellites:\n  [0] sat_id=1, "));
    EXPECT_TRUE(Contains(out.str(), "satname=\"S0\""));
    EXPECT_TRUE(Contains(out.str(), "favourite groups:\n  1: News\n"));
    // An empty user database lists empty arrays.
    const std::string json = Json(Image("e.abs"), "user");
    // An erased user area lists as empty arrays, not as an error.
    EXPECT_TRUE(Contains(json, "\"satellites\": [],\n  \"transponders\": [],\n  \"programs\": [],"));
}

TEST_F(DatabaseCommandsTest, ConvertRoundTripsThroughEveryKind) {
    // Going ddf → udf → ddd → ddf must keep every node unchanged; only the favourite groups are
    // left out of the comparison.
    const std::string reference = NodesPart(Json(ddf));
    const std::string udf = dir.Path("a.udf"), ddd = dir.Path("a.ddd"), back = dir.Path("b.ddf");
    ASSERT_EQ(Run({"convert", ddf, udf}), kExitOk) << err.str();
    ASSERT_EQ(Run({"convert", udf, ddd}), kExitOk) << err.str();
    ASSERT_EQ(Run({"convert", ddd, back}), kExitOk) << err.str();
    EXPECT_EQ(NodesPart(Json(udf)), reference);
    EXPECT_EQ(NodesPart(Json(ddd)), reference);
    EXPECT_EQ(NodesPart(Json(back)), reference);

    // Into both areas of an existing image; the image still walks.
    const std::string abs = Image("target.abs");
    // Writing into either area must leave the chunk walk intact, so ParseImageChunks still finds 4
    // chunks.
    ASSERT_EQ(Run({"convert", udf, abs, "--area", "user"}), kExitOk) << err.str();
    EXPECT_EQ(NodesPart(Json(abs, "user")), reference);
    ASSERT_EQ(Run({"convert", ddd, abs, "--area", "default"}), kExitOk) << err.str();
    EXPECT_EQ(NodesPart(Json(abs, "default")), reference);
    ImageChunks walk;
    EXPECT_EQ(ParseImageChunks(test::ReadBytes(abs), walk), 4);

    // A missing ".abs" target is made from an ".abs" source.
    const std::string copy = dir.Path("copy.abs");
    // copy.abs does not exist yet; from an .abs source the new file is created and equals the
    // source byte for byte.
    ASSERT_EQ(Run({"convert", abs, copy, "--area", "user"}), kExitOk) << err.str();
    EXPECT_EQ(test::ReadBytes(copy), test::ReadBytes(abs));
}

TEST_F(DatabaseCommandsTest, ConvertRefusals) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string txt = dir.Path("x.txt");
    // The refusals are: a .ddf cannot create a new .abs, .txt is not an output kind, .xyz is not
    // an input kind, --area takes only user or default, and a missing target is a usage error.
    // Neither refused target file may exist afterwards.
    const std::vector<Case> cases = {
        {{"convert", ddf, dir.Path("new.abs")}, kExitFailure, "Not Support Save \".ddf\" As \".abs\" File\n"},
        {{"convert", ddf, txt}, kExitFailure, "Not Support Save as \".txt\" File\n"},
        {{"convert", dir.Path("in.xyz"), dir.Path("o.ddf")}, kExitFailure,
         "not support open the file that you input.\n"},
        {{"convert", ddf, dir.Path("o.ddf"), "--area", "both"}, kExitUsage, "--area takes user or default"},
        {{"convert", ddf}, kExitUsage, "missing argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_TRUE(Contains(err.str(), c.message)) << err.str();
    }
    EXPECT_FALSE(FileExists(dir.Path("new.abs")));
    EXPECT_FALSE(FileExists(txt));
}

TEST_F(DatabaseCommandsTest, BadInputGivesTheEditorsMessageAndFails) {
    Bytes bad = test::ReadBytes(ddf);
    // Changing the first byte breaks the header of sub chunk 1, and info and list both report the
    // editor's message in err.
    bad[0] = 9;
    const std::string path = dir.Path("bad.ddf");
    ASSERT_TRUE(test::WriteBytes(path, bad));
    for (const std::string command : {"info", "list"}) {
        EXPECT_EQ(Run({command, path}), kExitFailure);
        EXPECT_TRUE(Contains(err.str(), "Error to parser header of sub chunk 1\n")) << err.str();
    }
    // A failed convert must leave no output file behind.
    EXPECT_EQ(Run({"convert", path, dir.Path("out.udf")}), kExitFailure);
    EXPECT_FALSE(FileExists(dir.Path("out.udf")));
    EXPECT_EQ(Run({"list", dir.Path("none.udf")}), kExitFailure);
    EXPECT_TRUE(Contains(err.str(), "Cannot read file"));
}

TEST_F(DatabaseCommandsTest, EveryDatabaseCommandHasHelp) {
    // Help is run with an empty ScriptLocation and --help alone, so no schema file is needed; each
    // usage text must mention the --schema option.
    for (const std::string command : {"info", "list", "convert"}) {
        out.str("");
        StreamPrompter prompter(err, Answer::No);
        CommandContext ctx{out, err, prompter, ScriptLocation{}};
        EXPECT_EQ(registry.Run({command, "--help"}, ctx), kExitOk);
        EXPECT_EQ(out.str().rfind("Usage: chanforge-cli " + command, 0), 0u);
        EXPECT_TRUE(Contains(out.str(), "--schema FILE"));
    }
}

}  // namespace
}  // namespace cf
