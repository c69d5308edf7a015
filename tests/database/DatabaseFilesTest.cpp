/*
 * Round-trips channel databases through the user file, the default file (.ddf compressed, .DDD
 * plain block) and flash images. It checks that saving into an image changes only the target area
 * and its chunk header fields. The fixture fills a source database and names favorite group 0 in a
 * profile. Image builds boot, default, user and code chunks, so Offset(1) is the default chunk and
 * Offset(2) the user chunk. The MalformedFile suite loads a good file into the destination, then a
 * broken one, and expects one message and a fully reset database.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AllCodeImage.h"
#include "ByteIo.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "DatabaseFixtures.h"
#include "DefaultDatabaseFile.h"
#include "FlashDbImage.h"
#include "PackedNode.h"
#include "TestSchemas.h"

using namespace cf;
using namespace cf::test;

namespace {

// Parsed once and shared, as in the other database tests.
const NodeSchema& Mini() {
    static const NodeSchema s = SchemaFromText(kMiniTemplate);
    return s;
}

using Bytes = std::vector<uint8_t>;

constexpr size_t kUserArea = 0x40000;  // four sectors

class DatabaseFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Mini().HasKind(kProgNode));
        // Gives the source the nodes each round trip must reproduce byte for byte.
        FillDatabase(src.db, 2, 3, 4);
        profile.set(kFavorGroupSection, "FavGroup0", "Movies");
    }
    // The database is reset: nothing of a failed load is left.
    static void ExpectReset(const ChannelDatabase& db) {
        // Covers nodes, the node buffer, favorite groups, user data and image areas, all of which
        // a failed load must clear.
        EXPECT_EQ(db.LiveNodeCount(), 0);
        EXPECT_FALSE(db.HasNodeBuffer());
        EXPECT_FALSE(db.FavoriteGroups());
        EXPECT_FALSE(db.UserData().present);
        EXPECT_EQ(db.Image().chunkCount, 0);
    }
    // An image whose default area holds the given area bytes (padded to 0xFF80)
    // and whose user area is all erased.
    ImageBuilder Image(const Bytes& defaultArea, bool userCrc, size_t userArea = kUserArea) {
        // Padding to 0x10000 - 128 with 0xFF makes the area fill its chunk after the 128 header
        // bytes.
        Bytes body = defaultArea;
        body.resize(0x10000 - 128, 0xFF);
        ImageBuilder b;
        b.Add(kTestBootId, FirmwareBytes(0x800, 1), true)
            .Add(kTestDefaultId, body)
            .AddUser(Bytes(userArea, 0xFF), userCrc)
            .Add(kTestCodeId, FirmwareBytes(0x900, 2), true);
        return b;
    }
    // Packs the source database into a block and compresses it together with the chained items.
    Bytes DefaultArea(const std::vector<Bytes>& items) {
        Bytes block;
        EXPECT_TRUE(PackDefaultBlock(src.db, block));
        return CompressedAreaBytes(block, ChainBytes(items));
    }
    TempDir dir;
    MemoryProfile profile;
    DatabaseFixture src{Mini()};
    DatabaseFixture dst{Mini()};
};

TEST_F(DatabaseFilesTest, UdfRoundTripKeepsNodesAndTakesGroupsFromTheProfile) {
    const std::string path = dir.Path("a.udf");
    // The source's groups come from an empty profile, so "Movies" after loading must come from the
    // profile passed to LoadUserFile.
    src.db.CreateDefaultFavoriteGroups(MemoryProfile{});
    ASSERT_TRUE(SaveUserFile(src.db, path));
    ASSERT_TRUE(LoadUserFile(dst.db, profile, path)) << ::testing::PrintToString(dst.prompter.messages());
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
    EXPECT_EQ(dst.db.FavoriteGroups()->Name(0), "Movies");

    // A trailing partial sector is ignored.
    Bytes file = ReadBytes(path);
    // 0x1234 is not a whole multiple of the sector size used here, so the added bytes form a
    // partial sector.
    file.resize(file.size() + 0x1234, 0x00);
    ASSERT_TRUE(WriteBytes(path, file));
    ASSERT_TRUE(LoadUserFile(dst.db, profile, path));
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
}

TEST_F(DatabaseFilesTest, DdfRoundTripKeepsGroupNamesAndFurtherItems) {
    const std::string path = dir.Path("a.ddf");
    src.db.CreateDefaultFavoriteGroups(profile);
    // A NUL-padded 18-byte name must read back as "Kids" without the padding.
    src.db.FavoriteGroups()->names[5] = std::string("Kids\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    const Bytes further = ChainBytes({UserDataItemBytes(9, {1, 2, 3}), UserDataItemBytes(8, Bytes(33, 7))});
    src.db.UserData() = {true, further};
    ASSERT_TRUE(SaveDefaultFile(src.db, profile, path, false));
    const Bytes first = ReadBytes(path);
    // The .ddf file is 0xFF00 bytes, the same span the default area occupies in an image.
    EXPECT_EQ(first.size(), 0xFF00u);

    ASSERT_TRUE(LoadDefaultFile(dst.db, path, false));
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
    EXPECT_EQ(dst.db.FavoriteGroups()->Name(0), "Movies");
    EXPECT_EQ(dst.db.FavoriteGroups()->Name(5), "Kids");
    EXPECT_EQ(dst.db.UserData().bytes, further);
    // Saved again, the file is the same byte for byte.
    ASSERT_TRUE(SaveDefaultFile(dst.db, MemoryProfile{}, path, false));
    EXPECT_EQ(ReadBytes(path), first);
}

TEST_F(DatabaseFilesTest, DddRoundTripIsThePlainBlock) {
    const std::string path = dir.Path("a.DDD");
    // The true flag selects the plain block form, which carries no favorite groups.
    ASSERT_TRUE(SaveDefaultFile(src.db, profile, path, true));
    Bytes block;
    ASSERT_TRUE(PackDefaultBlock(src.db, block));
    EXPECT_EQ(ReadBytes(path), block);
    ASSERT_TRUE(LoadDefaultFile(dst.db, path, true));
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
    EXPECT_FALSE(dst.db.FavoriteGroups());
}

TEST_F(DatabaseFilesTest, SavingTheDefaultAreaChangesOnlyTheAreaAndTheChunkHeader) {
    const Bytes imageItem = UserDataItemBytes(6, {0xA, 0xB});
    DatabaseFixture old{Mini()};
    FillDatabase(old.db, 1, 1, 1);
    Bytes oldBlock;
    ASSERT_TRUE(PackDefaultBlock(old.db, oldBlock));
    // The image starts with an older database (1, 1, 1 nodes), a favorite item and item 6. Its
    // default chunk is built without a real check value.
    ImageBuilder b = Image(CompressedAreaBytes(oldBlock, ChainBytes({FavoriteItemBytes({"x"}, 4), imageItem})), false);
    const Bytes before = b.Build();
    const std::string path = dir.Path("flash.abs");
    ASSERT_TRUE(WriteBytes(path, before));

    src.db.UserData() = {true, UserDataItemBytes(2, {5})};  // the image's own item wins
    ASSERT_TRUE(SaveDefaultIntoImage(src.db, profile, path)) << ::testing::PrintToString(src.prompter.messages());
    const Bytes after = ReadBytes(path);
    ASSERT_EQ(after.size(), before.size());
    // Only the default area and header fields 1 and 3 of its chunk may change.
    const uint32_t chunk = b.Offset(1), area = chunk + 128;
    for (size_t i = 0; i < after.size(); ++i) {
        const bool inArea = i >= area && i < area + 0xFF00;
        const bool patched = (i >= chunk + 4 && i < chunk + 8) || (i >= chunk + 12 && i < chunk + 16);
        if (!inArea && !patched) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(LoadU32be(&after[chunk + 12]), kNoCrcMark);
    // c is the 24-bit big-endian value in area bytes 1 to 3.
    const uint32_t c = uint32_t(after[area + 1]) << 16 | after[area + 2] << 8 | after[area + 3];
    const uint32_t chain = 24 + 32 * 18;
    // Each part is rounded up to 16 bytes. A chain of 24 + 576 = 600 bytes rounds to 608. For c =
    // 100 the padding is 12, and for c = 96 the formula adds a full 16.
    EXPECT_EQ(LoadU32be(&after[chunk + 4]), 0x80 + c + (16 - c % 16) + ((chain + 15) & ~15u) + imageItem.size());

    ImageChunks walk;
    EXPECT_EQ(ParseImageChunks(after, walk), 4) << "the saved image walks";
    ASSERT_TRUE(LoadDefaultFromImage(dst.db, path));
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
    EXPECT_EQ(dst.db.UserData().bytes, imageItem);
    EXPECT_EQ(dst.db.FavoriteGroups()->Name(0), "Movies");
}

TEST_F(DatabaseFilesTest, SavingTheUserAreaRefreshesARealUserChunkCrc) {
    src.db.CreateDefaultFavoriteGroups(MemoryProfile{});
    src.db.FavoriteGroups()->names[1] = "Radio";
    Bytes defaultArea;
    DefaultAreaLayout layout;
    // Builds a default area carrying the group names, including "Radio", so a user load can take
    // groups from it.
    ASSERT_TRUE(BuildDefaultDatabase(src.db, profile, false, nullptr, defaultArea, layout));
    ImageBuilder b = Image(defaultArea, true);
    const Bytes before = b.Build();
    const std::string path = dir.Path("flash.abs");
    ASSERT_TRUE(WriteBytes(path, before));

    ASSERT_TRUE(SaveUserIntoImage(src.db, path)) << ::testing::PrintToString(src.prompter.messages());
    const Bytes after = ReadBytes(path);
    ASSERT_EQ(after.size(), before.size());
    // The user area starts 0x20080 bytes into the user chunk.
    const uint32_t chunk = b.Offset(2), area = chunk + 0x20080;
    for (size_t i = 0; i < after.size(); ++i) {
        const bool inArea = i >= area && i < area + kUserArea;
        // Besides the area, only the user chunk's check field may change.
        const bool check = i >= chunk + 12 && i < chunk + 16;
        if (!inArea && !check) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    // The user chunk was built with a real check value, so the save must recompute it.
    EXPECT_NE(LoadU32be(&after[chunk + 12]), LoadU32be(&before[chunk + 12]));
    ImageChunks walk;
    EXPECT_EQ(ParseImageChunks(after, walk), 4) << ChunkWalkErrorText(walk.error);

    ASSERT_TRUE(LoadUserFromImage(dst.db, path)) << ::testing::PrintToString(dst.prompter.messages());
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
    EXPECT_EQ(dst.db.FavoriteGroups()->Name(1), "Radio") << "groups from the default area";
    EXPECT_EQ(dst.db.Image().userOffset, area);
}

TEST_F(DatabaseFilesTest, UserDatabaseLargerThanTheAreaLeavesTheImageUntouched) {
    // A user area of only 0x10000 bytes is too small for the source database.
    ImageBuilder b = Image(DefaultArea({FavoriteItemBytes({"a"}, 2)}), false, 0x10000);
    const Bytes before = b.Build();
    const std::string path = dir.Path("flash.abs");
    ASSERT_TRUE(WriteBytes(path, before));
    EXPECT_FALSE(SaveUserIntoImage(src.db, path));
    EXPECT_EQ(src.prompter.messages(), std::vector<std::string>{"Save User Database : Out of Range"});
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(DatabaseFilesTest, DefaultDatabaseLargerThanTheAreaLeavesTheImageUntouched) {
    ImageBuilder b;
    // A default chunk of only 0x8000 bytes cannot hold the default database.
    b.Add(kTestBootId, FirmwareBytes(0x800, 1)).Add(kTestDefaultId, Bytes(0x8000, 0xFF))
        .Add(kTestCodeId, FirmwareBytes(0x100, 2));
    const Bytes before = b.Build();
    const std::string path = dir.Path("flash.abs");
    ASSERT_TRUE(WriteBytes(path, before));
    EXPECT_FALSE(SaveDefaultIntoImage(src.db, profile, path));
    EXPECT_EQ(src.prompter.messages(), std::vector<std::string>{"Default data is too long!"});
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(DatabaseFilesTest, FailedSavesLeaveTheTargetAsItWas) {
    const std::string path = dir.Path("keep.ddf");
    ASSERT_TRUE(WriteBytes(path, Bytes{1, 2, 3}));
    DatabaseFixture big{Mini()};
    // A database with far more nodes cannot fit the default file, and the existing three bytes
    // must survive the failed save.
    FillDatabase(big.db, 20, 10, 100);
    EXPECT_FALSE(SaveDefaultFile(big.db, profile, path, false));
    EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));

    EXPECT_FALSE(SaveUserFile(src.db, dir.Path("missing/dir/a.udf")));
    EXPECT_EQ(src.prompter.messages().back(),
              std::string("Cannot write file \"") + dir.Path("missing/dir/a.udf") + "\"");

    const std::string abs = dir.Path("plain.abs");
    ASSERT_TRUE(WriteBytes(abs, Bytes(300, 0x11)));
    src.prompter.clear();
    EXPECT_FALSE(SaveUserIntoImage(src.db, abs));
    EXPECT_FALSE(SaveDefaultIntoImage(src.db, profile, abs));
    // A file that is not an image is reported once by each save.
    EXPECT_EQ(src.prompter.messages(), (std::vector<std::string>{"Unrecognized bin file", "Unrecognized bin file"}));
    EXPECT_EQ(ReadBytes(abs), Bytes(300, 0x11));
}

// Each loader, given a broken file, shows one message and leaves the database reset.
struct LoadFault {
    const char* name;
    const char* file;
    std::function<Bytes(DatabaseFilesTest&)> bytes;  // null: the file is absent
    // The loader under test, adapted to one signature by the wrappers below.
    std::function<bool(ChannelDatabase&, const Profile&, const std::string&)> load;
    std::string message;  // "%PATH%" stands for the file's path
};
void PrintTo(const LoadFault& f, std::ostream* os) { *os << f.name; }


class MalformedFile : public DatabaseFilesTest, public ::testing::WithParamInterface<LoadFault> {
public:
    Bytes DefaultAreaFor(const std::vector<Bytes>& items) { return DefaultArea(items); }
    ImageBuilder ImageFor(const Bytes& area) { return Image(area, false); }
};

TEST_P(MalformedFile, FailsCleanly) {
    const LoadFault& f = GetParam();
    const std::string path = dir.Path(f.file);
    // With no bytes the file is never written, so the loader meets a missing path.
    if (f.bytes) {
        ASSERT_TRUE(WriteBytes(path, f.bytes(*this)));
    }
    // A previous good load must not survive the failed one.
    ASSERT_TRUE(SaveDefaultFile(src.db, profile, dir.Path("good.ddf"), false));
    ASSERT_TRUE(LoadDefaultFile(dst.db, dir.Path("good.ddf"), false));
    EXPECT_FALSE(f.load(dst.db, profile, path));
    std::string message = f.message;
    // Puts the actual path in place of the %PATH% marker.
    if (size_t at = message.find("%PATH%"); at != std::string::npos) message.replace(at, 6, path);
    EXPECT_EQ(dst.prompter.messages(), std::vector<std::string>{message});
    ExpectReset(dst.db);
}

// The wrappers share one signature for the table; only UserFile passes the profile on.
bool UserFile(ChannelDatabase& db, const Profile& p, const std::string& path) {
    return LoadUserFile(db, p, path);
}
bool Ddf(ChannelDatabase& db, const Profile&, const std::string& path) {
    return LoadDefaultFile(db, path, false);
}
bool Ddd(ChannelDatabase& db, const Profile&, const std::string& path) {
    return LoadDefaultFile(db, path, true);
}
bool UserImage(ChannelDatabase& db, const Profile&, const std::string& path) {
    return LoadUserFromImage(db, path);
}
bool DefaultImage(ChannelDatabase& db, const Profile&, const std::string& path) {
    return LoadDefaultFromImage(db, path);
}

// An image with a boot chunk and a user chunk but no default chunk.
Bytes WithoutDefaultChunk(DatabaseFilesTest&) {
    ImageBuilder b;
    b.Add(kTestBootId, FirmwareBytes(0x100, 1)).AddUser(Bytes(kUserArea, 0xFF));
    return b.Build();
}

Bytes BrokenChainInImage(MalformedFile& t) {
    Bytes area = t.DefaultAreaFor({FavoriteItemBytes({"a"}, 2)});
    // Overwrites with 7 the byte at the 24-bit big-endian position held in area bytes 4 to 6.
    area[uint32_t(area[4]) << 16 | area[5] << 8 | area[6]] = 7;
    return t.ImageFor(area).Build();
}

// The user image loader also needs the default chunk: without it the load fails on sub chunk 1,
// and a damaged chain inside it fails on sub chunk 2.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedFile,
    ::testing::Values(
        LoadFault{"MissingUdf", "none.udf", nullptr, UserFile, "Cannot read file \"%PATH%\""},
        LoadFault{"GarbageUdf", "g.udf", [](auto&) { return FirmwareBytes(0x20000, 5); }, UserFile,
                  "Unrecognized user database"},
        LoadFault{"ShortUdf", "s.udf", [](auto&) { return Bytes(100, 0xFF); }, UserFile,
                  "Unrecognized user database"},
        LoadFault{"EmptyDdf", "e.ddf", [](auto&) { return Bytes{}; }, Ddf,
                  "Error to parser header of sub chunk 1"},
        LoadFault{"GarbageDdf", "g.ddf",
                  [](auto&) { Bytes b = FirmwareBytes(0x1000, 3); b[0] = 1; b[4] = b[5] = b[6] = 0; return b; },
                  Ddf, "invalid or incomplete default data\n"},
        LoadFault{"ShortDdd", "s.ddd", [](auto&) { return Bytes{0x0F, 0xF0, 0x0F, 0xF0, 5}; }, Ddd,
                  kMsgBadDefaultIndex},
        LoadFault{"NotAnImage", "n.abs", [](auto&) { return FirmwareBytes(0x3000, 4); }, UserImage,
                  "Unrecognized bin file"},
        LoadFault{"NoDefaultChunk", "d.abs", WithoutDefaultChunk, DefaultImage, "Unrecognized bin file"},
        LoadFault{"UserImageWithoutDefaultChunk", "u.abs", WithoutDefaultChunk, UserImage,
                  "Error to parser header of sub chunk 1"},
        LoadFault{"BrokenChainInImage", "c.abs",
                  [](auto& t) { return BrokenChainInImage(static_cast<MalformedFile&>(t)); },
                  UserImage, "Error to parser header of sub chunk 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A template whose nodes are far larger in memory than stored: a full table of
// programs cannot be converted into the node buffer.
TEST(DatabaseFilesOverflow, ConversionThatOverflowsFailsTheLoad) {
    // The program node carries a 300-byte extra field, so each node is large in memory.
    const NodeSchema schema = SchemaFromText(R"(
typedef struct /*#tp_node@*/ { UINT32 sat_id /*# pos:1 @*/; UINT32 tp_id /*# pos:2 @*/; } TP;
typedef struct /*#sat_node@*/ { UINT32 sat_id /*# pos:1 @*/; } SAT;
typedef struct /*#prog_node@*/ {
    UINT32 sat_id /*# pos:1 @*/; UINT32 tp_id /*# pos:2 @*/; UINT32 prog_id /*# pos:3 @*/;
    UINT16 name_len; char service_name[8] /*# name:Service Name | type:string | pos:4 @*/;
    UINT8 extra[300];
} PROG;
)");
    ASSERT_TRUE(schema.HasKind(kProgNode));
    // Thirty thousand program records must exceed the node buffer for the overflow to happen.
    ASSERT_GT(30000ull * schema.RecordSize(kProgNode), kNodeBufferCapacity);
    DatabaseFixture f{schema};
    const Bytes record = StoredRecord(f.db, kProgNode, 1, 1, 1);
    ASSERT_FALSE(record.empty());
    TempDir dir;
    const std::string path = dir.Path("big.ddd");
    // One valid stored record repeated 30000 times under the same id.
    const std::vector<BlockEntry> entries(30000, BlockEntry{MakeNodeId(1, 1, 1), record});
    ASSERT_TRUE(WriteBytes(path, DefaultBlockBytes(entries)));
    // The plain .DDD load fails while converting. It reports one message and leaves no nodes and
    // no buffer.
    EXPECT_FALSE(LoadDefaultFile(f.db, path, true));
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"DB4 to DB3 Transfer : Out of Range"});
    EXPECT_EQ(f.db.LiveNodeCount(), 0);
    EXPECT_FALSE(f.db.HasNodeBuffer());
}

}  // namespace
