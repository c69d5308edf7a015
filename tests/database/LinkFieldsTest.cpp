/*
 * Tests a schema whose link fields (sat_id, tp_id, prog_id, satname) carry no list position, so
 * every link lookup has to use the declaration-order field list. The fixture imports a text list
 * with two satellites through that schema. The first test checks the ids the import writes and
 * that the tree reads them back. It also checks that saved files and both image areas load back to
 * the same nodes, and that reopened files show the same tree. The second test breaks the database
 * in several ways and expects every writer to refuse it, show exactly one message and leave no
 * file or image change behind.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DatabaseFiles.h"
#include "FileUtil.h"
#include "FlashDbImage.h"
#include "ImportTestUtil.h"
#include "OpenDatabaseFile.h"
#include "StoreCheck.h"
#include "TextFileImport.h"

using namespace cf;
using namespace cf::test;

namespace {

// A receiver's own header: the link fields (sat_id, tp_id, prog_id, satname)
// are declared without a list position.
constexpr const char* kHeaderWithoutLinkPositions = R"(
typedef struct /*#tp_node@*/ {
    UINT32 sat_id;
    UINT32 tp_id;
    UINT32 frq:16 /*# pos:1 @*/;
    UINT32 sym:16 /*# pos:2 @*/;
    UINT32 pol /*# pos:3 @*/;
} TP;
typedef struct /*#sat_node@*/ {
    UINT32 sat_id;
    UINT32 sat_orbit /*# pos:1 @*/;
    UINT16 name_len;
    char satname[30] /*# type:string @*/;
} SAT;
typedef struct /*#prog_node@*/ {
    UINT32 sat_id;
    UINT32 tp_id;
    UINT32 prog_id;
    UINT32 video_pid:16 /*# name:Video Pid | pos:1 @*/;
    UINT32 audio_pid:16 /*# name:Audio Pid1 | pos:2 @*/;
    UINT16 name_len;
    char service_name[30] /*# name:Service Name | type:string | pos:3 @*/;
} PROG;
)";

// Built once on first use; it has to be static because ImportFixture keeps only a const reference
// to its schema.
const NodeSchema& SchemaWithoutLinkPositions() {
    static const NodeSchema schema = SchemaFromText(kHeaderWithoutLinkPositions);
    return schema;
}

class LinkFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The -1 check shows that the position-ordered lookup (false) finds no sat_id in a TP, so
        // the test really depends on the declaration-order fallback.
        ASSERT_TRUE(f.schema.HasKind(kProgNode));
        ASSERT_EQ(f.db.FieldIndexByName(kTpNode, "sat_id", false), -1) << "no position";
        // Astra gets two programs on different frequencies and Hot Bird gets one, which gives the
        // three TPs and three programs the first test expects.
        ASSERT_TRUE(ImportTextFile(f.db, f.nav, f.profile,
                                   f.Write("list.txt", TextSatelliteLine("Astra 19.2E") +
                                                           TextProgramLine("Das Erste", "11494", "H", "22000") +
                                                           TextProgramLine("ZDF", "11362", "H", "22000") +
                                                           TextSatelliteLine("Hot Bird 13E") +
                                                           TextProgramLine("Rai 1", "10992", "V", "27500"))));
    }

    // A default member initializer runs before SetUp, so the import above already works on this
    // schema.
    ImportFixture f{SchemaWithoutLinkPositions()};
};

// The link lookups fall back to the declaration-order list, which the import
// writes through: every TP and program carries its satellite's and TP's ids.
TEST_F(LinkFieldsTest, TextImportLinksNodesThroughFieldsWithoutPositions) {
    using Ids = std::vector<std::pair<uint32_t, uint32_t>>;
    Ids tps, programs;
    // Pairs come from live slots in view order, so the expected vectors below also fix the order
    // of the records.
    for (int s : f.Live(kTpNode)) tps.emplace_back(f.Number(kTpNode, s, "sat_id"), f.Number(kTpNode, s, "tp_id"));
    for (int s : f.Live(kProgNode))
        programs.emplace_back(f.Number(kProgNode, s, "sat_id"), f.Number(kProgNode, s, "tp_id"));
    // TP ids count within each satellite: Astra's two TPs get 1 and 2, and Hot Bird's first TP
    // starts again at 1.
    EXPECT_EQ(tps, (Ids{{1, 1}, {1, 2}, {2, 1}}));
    EXPECT_EQ(programs, (Ids{{1, 1}, {1, 2}, {2, 1}}));
    // Slot 2 is Rai 1, the only program on Hot Bird's TP.
    EXPECT_EQ(f.Number(kProgNode, 2, "prog_id"), 1u);
    EXPECT_EQ(f.nav.SatelliteRootItem()->child(1)->text(), "Hot Bird 13E");
    // A tree rebuilt from the stored fields alone can only match if every link field was written.
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db)) << "the tree reads the links back";
    EXPECT_TRUE(f.prompter.shown().empty());
    // Both helpers leave saved.udf and saved.ddf in f's scratch folder, and the loop below reopens
    // them.
    ExpectSavedFilesReadBackEqual(f);
    ExpectImageAreasReadBackEqual(f);

    // Opened again, each saved file shows the tree the import showed.
    for (const char* name : {"saved.udf", "saved.ddf"}) {
        // Each file gets a fresh fixture with the same static schema, so nothing carries over from
        // f except the file.
        ImportFixture g(SchemaWithoutLinkPositions());
        ASSERT_TRUE(OpenDatabaseFile(g.db, g.nav, g.profile, f.dir.File(name), {})) << name;
        EXPECT_EQ(DumpTree(g.nav), DumpTree(f.nav)) << name;
    }
}

// Every writer refuses, before writing anything, a database that no reader
// would take back.
TEST_F(LinkFieldsTest, EveryWriterRefusesADatabaseItCouldNotReadBack) {
    // Each fault has a description, a mutation applied after a good import, and the single message
    // that default-area writers and user-area writers are each expected to show.
    struct Fault {
        const char* what;
        std::function<void(ImportFixture&)> make;
        const char* defaultMessage;
        const char* userMessage;
    };
    const std::vector<Fault> faults = {
        {"a TP without a tp_id",
         [](ImportFixture& g) {
             // Setting tp_id to 0 makes the id count as missing.
             g.db.SetNodeData(kTpNode, 0, g.db.FieldIndexByName(kTpNode, "tp_id", true), "0", true);
         },
         kMsgBadNodeId, kMsgBadNodeId},
        {"a program without its TP",
         [](ImportFixture& g) {
             g.db.SetNodeData(kProgNode, 1, g.db.FieldIndexByName(kProgNode, "tp_id", true), "0", true);
         },
         kMsgBadNodeId, kMsgBadNodeId},
        {"more satellites than a reader's table holds",
         [](ImportFixture& g) {
             // With <= the loop adds capacity + 1 satellites. Together with the imported one, that
             // makes two more than the table holds.
             for (size_t i = 0; i <= kIndexCapacity[kSatTable]; ++i) g.Add(kSatNode, {{"sat_id", "7"}});
         },
         kMsgDefaultTooLong, kSaveUserOutOfRangeMessage},
    };
    for (const Fault& fault : faults) {
        ImportFixture g(SchemaWithoutLinkPositions());
        ASSERT_TRUE(ImportTextFile(g.db, g.nav, g.profile,
                                   g.Write("l.txt", TextSatelliteLine("S") + TextProgramLine("P", "1", "H", "2") +
                                                        TextProgramLine("Q", "3", "H", "4"))));
        // The image is built and read before the fault is applied, so its bytes can be compared
        // after every writer has run.
        const std::string image = ImageWithRoom(g, "flash.abs");
        std::vector<uint8_t> imageBefore;
        ASSERT_TRUE(ReadWholeFile(image, imageBefore));
        fault.make(g);
        // If the store check did not see the fault, the refusals below would prove nothing.
        ASSERT_NE(FindStoreFault(g.db), StoreFault::None) << fault.what;
        struct Writer {
            const char* name;
            std::function<bool()> save;
            const char* message;
        };
        const std::vector<Writer> writers = {
            {"udf", [&] { return SaveUserFile(g.db, g.dir.File("x.udf")); }, fault.userMessage},
            {"ddf", [&] { return SaveDefaultFile(g.db, g.profile, g.dir.File("x.ddf"), false); },
             fault.defaultMessage},
            {"ddd", [&] { return SaveDefaultFile(g.db, g.profile, g.dir.File("x.ddd"), true); },
             fault.defaultMessage},
            {"abs user", [&] { return SaveUserIntoImage(g.db, image); }, fault.userMessage},
            {"abs default", [&] { return SaveDefaultIntoImage(g.db, g.profile, image); },
             fault.defaultMessage},
        };
        for (const Writer& w : writers) {
            // Clearing before each writer lets the check below require exactly one message from
            // that writer alone.
            g.prompter.clear();
            EXPECT_FALSE(w.save()) << fault.what << ", " << w.name;
            EXPECT_EQ(g.prompter.messages(), std::vector<std::string>{w.message}) << fault.what << ", " << w.name;
        }
        for (const char* name : {"x.udf", "x.ddf", "x.ddd"})
            EXPECT_FALSE(FileExists(g.dir.File(name))) << fault.what << ": " << name << " was written";
        std::vector<uint8_t> imageAfter;
        ASSERT_TRUE(ReadWholeFile(image, imageAfter));
        // The two image writers must refuse before touching the file, so its bytes stay the same.
        EXPECT_TRUE(imageAfter == imageBefore) << fault.what << ": the image changed";
    }
}

}  // namespace
