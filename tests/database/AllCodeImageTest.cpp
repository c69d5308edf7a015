/*
 * Builds chained images with ImageBuilder and checks how ParseImageChunks walks them. It also
 * checks how ParseImage and AreasOf turn the walk into default and user area offsets and sizes.
 * SetField rewrites a big-endian 32-bit header field of a chunk to plant one fault at a time. The
 * parameterized MalformedImage suite expects each fault to fail the whole walk with a given
 * ChunkWalkError and to leave no areas. RefreshChunkCrc is checked as the step that lets an edited
 * chunk walk again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "AllCodeImage.h"
#include "ByteIo.h"
#include "DatabaseBuilders.h"
#include "DatabaseFixtures.h"
#include "TestSchemas.h"

using namespace cf;
using namespace cf::test;

namespace {

constexpr size_t kUserBody = 0x20000 + 0x40000;  // receiver data + four sectors
// With the chunk's 128 header bytes this body fills a 0x10000 span, and it is exactly the default
// area size the walk must report.
constexpr size_t kDefaultBody = 0x10000 - 128;

// boot (first: any id), code, default, user.
ImageBuilder Standard(bool realCrc) {
    // Chunks 0 to 3 are boot, code, default and user, so Offset(n) selects them in that order. The
    // user body is kUserBody - 0x20000, i.e. 0x40000 erased bytes.
    ImageBuilder b;
    b.Add(kTestBootId, FirmwareBytes(0x400, 1), realCrc)
        .Add(kTestCodeId, FirmwareBytes(0x1000, 2), realCrc)
        .Add(kTestDefaultId, FirmwareBytes(kDefaultBody, 3), realCrc)
        .AddUser(std::vector<uint8_t>(kUserBody - 0x20000, 0xFF), realCrc);
    return b;
}

// Field n is the u32 at chunk + 4n. The tests use field 0 as the id, 1 as the length, 2 as the
// distance to the next chunk and 3 as the check value.
void SetField(std::vector<uint8_t>& image, uint32_t chunk, int field, uint32_t value) {
    StoreU32be(image.data() + chunk + 4 * field, value);
}

TEST(AllCodeImage, WalksTheChainAndFindsBothAreas) {
    ImageBuilder b = Standard(true);
    const std::vector<uint8_t> image = b.Build();
    ImageChunks walk;
    // The walk returns the chunk count on success and 0 on failure, with the cause left in
    // walk.error.
    ASSERT_EQ(ParseImageChunks(image, walk), 4) << ChunkWalkErrorText(walk.error);
    ASSERT_EQ(walk.chunks.size(), 4u);
    EXPECT_EQ(walk.chunks[1].offset, b.Offset(1));
    EXPECT_EQ(walk.chunks[0].kind, kBootChunk);
    EXPECT_EQ(walk.chunks[1].kind, kChunkKind2);
    EXPECT_EQ(walk.chunks[2].kind, kDefaultChunk);
    EXPECT_EQ(walk.chunks[3].kind, kUserChunk);
    for (const ImageChunk& c : walk.chunks) EXPECT_EQ(c.crc, CrcVerdict::Good);

    NodeSchema empty;
    RecordingPrompter p;
    ChannelDatabase db(empty, p);
    ASSERT_TRUE(ParseImage(db, image));
    EXPECT_EQ(db.Image().chunkCount, 4);
    // The default area starts 128 bytes into its chunk. The user area starts 0x20080 bytes in,
    // that is 0x20000 past the header.
    EXPECT_EQ(db.Image().defaultOffset, b.Offset(2) + 128);
    EXPECT_EQ(db.Image().defaultSize, kDefaultBody);
    EXPECT_EQ(db.Image().userOffset, b.Offset(3) + 0x20080);
    EXPECT_EQ(db.Image().userSize, kUserBody - 0x20000);
    EXPECT_TRUE(p.messages().empty());
}

TEST(AllCodeImage, NoCrcChunksAreNotChecked) {
    std::vector<uint8_t> image = Standard(false).Build();
    image[200] ^= 0xFF;  // data of the first chunk: no check looks at it
    ImageChunks walk;
    ASSERT_EQ(ParseImageChunks(image, walk), 4);
    for (const ImageChunk& c : walk.chunks) EXPECT_EQ(c.crc, CrcVerdict::NotChecked);
}

// One named mutation of a valid image and the error it must produce; PrintTo shows the name in
// test output.
struct WalkFault {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const ImageBuilder&)> breakIt;
    ChunkWalkError error;
};
void PrintTo(const WalkFault& f, std::ostream* os) { *os << f.name; }


class MalformedImage : public ::testing::TestWithParam<WalkFault> {};

TEST_P(MalformedImage, FailsTheWholeWalk) {
    ImageBuilder b = Standard(true);
    std::vector<uint8_t> image = b.Build();
    GetParam().breakIt(image, b);
    ImageChunks walk;
    EXPECT_EQ(ParseImageChunks(image, walk), 0);
    EXPECT_EQ(walk.error, GetParam().error);
    // A failed walk reports both area offsets as zero.
    EXPECT_EQ(walk.userOffset, 0u);
    EXPECT_EQ(walk.defaultOffset, 0u);
    NodeSchema empty;
    RecordingPrompter p;
    ChannelDatabase db(empty, p);
    // Seeding a nonzero offset makes the check that a failed parse clears it meaningful.
    db.Image().userOffset = 5;
    EXPECT_FALSE(ParseImage(db, image));
    EXPECT_EQ(db.Image().userOffset, 0u) << "a failed walk leaves no areas";
}

// NextOutsideTheImage uses a distance below NextTooFar's value, so the check that fires is the
// next header landing past the image's end. Truncating to 100 bytes past the user chunk cuts into
// its 128 header bytes. Dropping only the last byte leaves every header whole but the final data
// short. CrcMismatch flips one bit inside the default chunk's body, which carries a real check
// value.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedImage,
    ::testing::Values(
        WalkFault{"SecondIdNotPaired",
                  [](auto& i, auto& b) { SetField(i, b.Offset(1), 0, kTestBootId); },
                  ChunkWalkError::BadId},
        WalkFault{"NextTooFar", [](auto& i, auto& b) { SetField(i, b.Offset(1), 2, 0x200001); },
                  ChunkWalkError::NextTooFar},
        // A distance that would wrap the position round to an earlier chunk.
        WalkFault{"NextWraps", [](auto& i, auto& b) { SetField(i, b.Offset(1), 2, 0xFFFFFF80); },
                  ChunkWalkError::NextTooFar},
        WalkFault{"LengthBeyondNext",
                  [](auto& i, auto& b) { SetField(i, b.Offset(1), 1, 0x1000 + 128 - 15); },
                  ChunkWalkError::LengthBeyondNext},
        WalkFault{"NextOutsideTheImage",
                  [](auto& i, auto& b) { SetField(i, b.Offset(2), 2, 0x1FFF00); },
                  ChunkWalkError::HeaderOutside},
        WalkFault{"CrcMismatch", [](auto& i, auto& b) { i[b.Offset(2) + 500] ^= 1; },
                  ChunkWalkError::CrcMismatch},
        WalkFault{"TruncatedInHeaderArea",
                  [](auto& i, auto& b) { i.resize(b.Offset(3) + 100); },
                  ChunkWalkError::HeaderOutside},
        WalkFault{"LastDataOutside", [](auto& i, auto&) { i.resize(i.size() - 1); },
                  ChunkWalkError::DataOutside},
        WalkFault{"Empty", [](auto& i, auto&) { i.clear(); }, ChunkWalkError::HeaderOutside}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds two chunks using Add's default check argument, then stretches the last chunk's length far
// past the file.
TEST(AllCodeImage, LastChunkLengthBeyondTheFileFailsOnlyWithARealCrc) {
    ImageBuilder b;
    b.Add(kTestBootId, FirmwareBytes(0x200, 1)).Add(kTestDefaultId, FirmwareBytes(0x300, 2));
    std::vector<uint8_t> image = b.Build();
    SetField(image, b.Offset(1), 1, 0x100000);  // NCRC: no look at the data
    ImageChunks walk;
    EXPECT_EQ(ParseImageChunks(image, walk), 2);
    // Any value other than the NCRC mark makes the walk read the data, and the 0x100000 length
    // puts that data outside the file.
    SetField(image, b.Offset(1), 3, 0x12345678);
    EXPECT_EQ(ParseImageChunks(image, walk), 0);
    EXPECT_EQ(walk.error, ChunkWalkError::DataOutside);
    EXPECT_EQ(walk.chunks.size(), 2u) << "the failing chunk is reported too";
}

TEST(AllCodeImage, AreaRules) {
    // A database chunk at the image's start counts as absent; the last chunk of a
    // kind wins; a last default chunk's area runs to the image's end; a user chunk
    // too short for an area has size 0.
    ImageBuilder b;
    b.Add(kTestDefaultId, FirmwareBytes(0x100, 1))
        .Add(kTestUserId, FirmwareBytes(0x1000, 2))
        .Add(kTestDefaultId, FirmwareBytes(0x200, 3))
        .Add(kTestDefaultId, FirmwareBytes(0x300, 4));
    const std::vector<uint8_t> image = b.Build();
    ImageChunks walk;
    ASSERT_EQ(ParseImageChunks(image, walk), 4);
    // AreasOf takes the image size because a last default chunk's area runs to the image's end,
    // here 0x300 bytes.
    ImageAreas areas = AreasOf(walk, image.size());
    EXPECT_EQ(areas.defaultOffset, b.Offset(3) + 128);
    EXPECT_EQ(areas.defaultSize, 0x300u);
    // The user area is still placed 0x20080 into its chunk, beyond its 0x1000-byte body, so its
    // size is 0.
    EXPECT_EQ(areas.userOffset, b.Offset(1) + 0x20080);
    EXPECT_EQ(areas.userSize, 0u);

    ImageBuilder only;
    only.Add(kTestDefaultId, FirmwareBytes(0x100, 1));
    NodeSchema empty;
    RecordingPrompter p;
    ChannelDatabase db(empty, p);
    // A lone chunk is the image's first chunk and so counts as the boot chunk. No database area
    // exists and ParseImage fails with chunkCount 0.
    EXPECT_FALSE(ParseImage(db, only.Build()));
    EXPECT_EQ(db.Image().chunkCount, 0);
}

TEST(AllCodeImage, RefreshChunkCrcMakesAChangedChunkWalkAgain) {
    ImageBuilder b = Standard(true);
    std::vector<uint8_t> image = b.Build();
    // Changing one user-area byte breaks that chunk's real check value, so the walk fails until it
    // is refreshed.
    image[b.Offset(3) + 0x20080 + 10] = 0x42;
    ImageChunks walk;
    EXPECT_EQ(ParseImageChunks(image, walk), 0);
    ASSERT_TRUE(RefreshChunkCrc(image, b.Offset(3)));
    EXPECT_EQ(ParseImageChunks(image, walk), 4);
    // Writing the NCRC mark into field 3 turns the default chunk into one without a check, which
    // the refresh must leave alone.
    SetField(image, b.Offset(2), 3, kNoCrcMark);
    const std::vector<uint8_t> ncrc = image;
    ASSERT_TRUE(RefreshChunkCrc(image, b.Offset(2)));
    EXPECT_EQ(image, ncrc) << "an NCRC chunk keeps its mark";
}

}  // namespace
