/*
 * Tests how PrepareDownloadData turns a .ddf, .udf or .abs file into replacement chunks of a
 * DownloadPlan built from the receiver's chunk table. It also covers how ForeseeDownload predicts
 * an image's chunks without a receiver, and how refusals are worded. The fixture builds a plan
 * from a synthetic receiver table of boot, default and user chunks. Each test writes a file into a
 * temporary folder, prepares it and inspects the plan's chunks and the prompter's messages. Every
 * refusal must leave every chunk unreplaced and empty.
 */
#include "DownloadData.h"

#include "DatabaseBuilders.h"
#include "TransferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace cf::test {
namespace {

// Worked sizes: a .ddf fits the default chunk when its size is at most 0x1000 - 128 = 0xF80 bytes,
// and a .udf fits the user chunk at up to 0x2000 - 128 bytes.
constexpr uint32_t kReceiverDefault = 0x1000;  // the default record's next
constexpr uint32_t kReceiverUser = 0x2000;     // the user record's length + 16

// The three texts start as 0xFF, and text1 is copied with its terminator (the loop runs to strlen
// inclusive), so the bytes behind it stay 0xFF.
ChunkInfo Record(uint32_t id, uint32_t length, uint32_t next, const char* text1) {
    ChunkInfo info;
    info.id = id;
    info.length = length;
    info.next = next;
    info.check = kNoCrcCheck;
    info.text1.fill(0xFF);
    info.text2.fill(0xFF);
    info.text3.fill(0xFF);
    for (size_t i = 0; i <= std::strlen(text1); ++i) info.text1[i] = uint8_t(text1[i]);
    return info;
}

// Boot comes first with next 0x800, and the user record, when present, ends the chain with next 0.
// Either database can be left out to test receivers that lack it.
ChunkTable ReceiverTable(bool withDefault = true, bool withUser = true) {
    ChunkTable table;
    table.records[table.count++] = Record(kBootChunkId, 0x100, 0x800, "boot");
    if (withDefault)
        table.records[table.count++] =
            Record(kDefaultDatabaseChunkId, 0x200, kReceiverDefault, "default");
    if (withUser) table.records[table.count++] = Record(kUserDatabaseChunkId, kReceiverUser - 16, 0, "user");
    return table;
}

// The bytes follow seed + 7i, wrapping modulo 256, so every test reproduces the same content.
std::vector<uint8_t> Bytes(size_t count, uint8_t seed) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(seed + i * 7);
    return out;
}

class DownloadDataTest : public ::testing::Test {
protected:
    // The plan starts from the full receiver table; tests that need another receiver assign a new
    // plan before preparing.
    DownloadDataTest() : plan(PlanFromChunkTable(ReceiverTable())) {}

    // A failed write is reported but the preparation still runs, so the failure shows up as a
    // refusal as well.
    bool Prepare(const std::string& name, const std::vector<uint8_t>& content, AbsChoice choice = {}) {
        EXPECT_TRUE(WriteBytes(dir.Path(name), content));
        return PrepareDownloadData(dir.Path(name), choice, plan, prompter);
    }
    const DownloadChunk& Default() const { return plan.chunks[size_t(plan.defaultIndex)]; }
    const DownloadChunk& User() const { return plan.chunks[size_t(plan.userIndex)]; }
    // A chunk counts as touched if it is flagged or holds any data, so a refusal must leave both
    // the flag and the data clear.
    bool AnyReplaced() const {
        for (const auto& c : plan.chunks)
            if (c.replaced || !c.data.empty()) return true;
        return false;
    }
    std::vector<std::string> Messages() const { return prompter.messages(); }

    TempDir dir;
    RecordingPrompter prompter;
    DownloadPlan plan;
};

// The rebuilt header is 128 bytes: id, length, next and check at bytes 0, 4, 8 and 12, then text1
// at 16. Bytes 64 to 127 must all be 0xFF.
TEST_F(DownloadDataTest, ThePlanFindsTheDatabaseChunksAndRebuildsTheirHeaders) {
    ASSERT_EQ(plan.chunks.size(), 3u);
    EXPECT_EQ(plan.defaultIndex, 1);
    EXPECT_EQ(plan.userIndex, 2);
    EXPECT_EQ(plan.ReceiverDefaultSize(), kReceiverDefault);
    EXPECT_EQ(plan.ReceiverUserSize(), kReceiverUser);
    const ChunkHeaderArea& h = plan.defaultHeader;
    EXPECT_EQ(LoadU32be(&h[0]), kDefaultDatabaseChunkId);
    // The length is the receiver's own 0x200, not the 0x1000 the chunk occupies.
    EXPECT_EQ(LoadU32be(&h[4]), 0x200u);
    EXPECT_EQ(LoadU32be(&h[8]), kReceiverDefault);
    EXPECT_EQ(LoadU32be(&h[12]), kNoCrcCheck);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[16])), "default");
    // "default" is seven characters, so its terminator sits at byte 23 and byte 24 keeps the 0xFF
    // fill.
    EXPECT_EQ(h[16 + 8], 0xFF);  // behind the text's terminator
    for (size_t i = 64; i < 128; ++i) ASSERT_EQ(h[i], 0xFF) << i;
}

// The file follows the receiver's header; the default database announces its own
// length, the user database keeps the receiver's. Both become unchecked.
TEST_F(DownloadDataTest, ADatabaseFileGoesBehindTheReceiversHeaderPaddedToItsChunk) {
    // 0x1000 - 128 = 0xF80 bytes, the largest .ddf the receiver's default chunk accepts.
    const auto ddf = Bytes(kReceiverDefault - 128, 1);  // exactly fills the chunk
    ASSERT_TRUE(Prepare("a.ddf", ddf)) << ::testing::PrintToString(Messages());
    ASSERT_TRUE(Default().replaced);
    ASSERT_EQ(Default().data.size(), kReceiverDefault);
    // The announced length is the file size plus 112: 0xF80 + 0x70 = 0xFF0, which is the chunk
    // size minus 16.
    EXPECT_EQ(LoadU32be(&Default().data[4]), uint32_t(ddf.size() + 112));
    EXPECT_EQ(LoadU32be(&Default().data[12]), kNoCrcCheck);
    EXPECT_EQ(LoadU32be(&Default().data[0]), kDefaultDatabaseChunkId);
    EXPECT_EQ(LoadU32be(&Default().data[8]), kReceiverDefault);
    EXPECT_EQ(Slice(Default().data, 128, ddf.size()), ddf);
    EXPECT_FALSE(User().replaced);

    // A .udf keeps the receiver's user length, and the 0x300 file is padded with 0xFF up to the
    // 0x2000 chunk.
    const auto udf = Bytes(0x300, 2);
    ASSERT_TRUE(Prepare("a.udf", udf));
    // Preparing a new file clears the previous replacement, so the default chunk from the .ddf is
    // no longer sent.
    EXPECT_FALSE(Default().replaced);
    ASSERT_EQ(User().data.size(), kReceiverUser);
    EXPECT_EQ(LoadU32be(&User().data[4]), kReceiverUser - 16);
    EXPECT_EQ(LoadU32be(&User().data[12]), kNoCrcCheck);
    EXPECT_EQ(Slice(User().data, 128, udf.size()), udf);
    EXPECT_EQ(Slice(User().data, 128 + udf.size(), kReceiverUser - 128 - udf.size()),
              std::vector<uint8_t>(kReceiverUser - 128 - udf.size(), 0xFF));
    EXPECT_TRUE(Messages().empty());
}

// An image whose chunks are `defaultSpan` and `userBody` + 128 long.
std::vector<uint8_t> Image(uint32_t defaultSpan, size_t userBody, bool withUser = true) {
    // Boot is given distance 0x800 and the default chunk defaultSpan, and the user chunk, when
    // included, ends the chain.
    FlashImageBuilder b;
    b.Add(kBootChunkId, Bytes(0x100, 3), 0x800);
    b.Add(kDefaultDatabaseChunkId, Bytes(0x180, 4), defaultSpan);
    if (withUser) b.Add({kUserDatabaseChunkId, Bytes(userBody, 5), 0, true, "user", "", ""});
    return b.Build();
}

TEST_F(DownloadDataTest, AnImageSendsTheChosenChunksWhole) {
    const auto image = Image(0x800, 0x400);
    // With both databases chosen, each chunk is copied from the image as a whole.
    ASSERT_TRUE(Prepare("a.abs", image, {true, true}));
    const ChunkSpan def = SpanOf(image, kDefaultDatabaseChunkId);
    const ChunkSpan user = SpanOf(image, kUserDatabaseChunkId);
    EXPECT_EQ(Slice(Default().data, 0, def.extent), Slice(image, def.offset, def.extent));
    // The image's default chunk is 0x800 long, and the bytes beyond it up to the receiver's 0x1000
    // are 0xFF.
    EXPECT_EQ(Default().data[def.extent], 0xFF);
    // The user chunk is compared over its length + 16 bytes.
    EXPECT_EQ(Slice(User().data, 0, user.length + 16), Slice(image, user.offset, user.length + 16));

    // The second preparation picks only the user database and clears the default chunk set by the
    // first.
    ASSERT_TRUE(Prepare("a.abs", image, {false, true}));
    EXPECT_FALSE(Default().replaced);
    EXPECT_TRUE(User().replaced);
}

// Before a receiver answers, an image's blocks are foreseen as the receiver the
// image came from would take them; nothing else is foreseen and nothing is shown.
TEST_F(DownloadDataTest, AnImageForeseesItsOwnChunksAndNothingElseIsForeseen) {
    const auto image = TestFlash(9);
    ASSERT_TRUE(WriteBytes(dir.Path("a.abs"), image));
    const ChunkSpan def = SpanOf(image, kDefaultDatabaseChunkId);
    const ChunkSpan user = SpanOf(image, kUserDatabaseChunkId);
    // No receiver plan is passed; the chunk sizes are taken from the image itself.
    const DownloadPlan both = ForeseeDownload(dir.Path("a.abs"), {true, true});
    const auto blocks = ReplacedBlocks(both);
    ASSERT_EQ(blocks.size(), 2u);
    // The foreseen blocks are the image's bytes over each chunk's extent, in chain order.
    EXPECT_TRUE(std::ranges::equal(blocks[0], Slice(image, def.offset, def.extent)));
    EXPECT_TRUE(std::ranges::equal(blocks[1], Slice(image, user.offset, user.extent)));
    EXPECT_EQ(ReplacedBlocks(ForeseeDownload(dir.Path("a.abs"), {false, true})).size(), 1u);

    ASSERT_TRUE(WriteBytes(dir.Path("broken.abs"), Bytes(0x400, 1)));
    ASSERT_TRUE(WriteBytes(dir.Path("a.udf"), Bytes(0x400, 2)));
    // An image with no readable chain, a database file and a missing file all foresee no chunks.
    for (const char* name : {"broken.abs", "a.udf", "missing.abs"})
        EXPECT_TRUE(ForeseeDownload(dir.Path(name), {true, true}).chunks.empty()) << name;
}

// Each file is one byte too large. A .ddf of 0x1000 - 127 = 0xF81 bytes exceeds the 0xF80 that
// fits, and an image whose user body is 0x2000 - 127 bytes gives a chunk of body + 128 = 0x2001
// bytes. The receiver's size prints as eight hex digits.
TEST_F(DownloadDataTest, EverySizeRefusalNamesTheReceiversSize) {
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        AbsChoice choice;
        const char* message;
    } cases[] = {
        {"big.ddf", Bytes(kReceiverDefault - 127, 1), {},
         "Select default database File size large than Slave default database size \n Slave size: "
         "0x00001000"},
        {"big.udf", Bytes(kReceiverUser - 127, 1), {},
         "Select user database File size large than Slave user database size \n Slave size: "
         "0x00002000"},
        {"bigdefault.abs", Image(kReceiverDefault + 0x10, 0x100), {true, false},
         "Select File default database size large than Slave default database size \n Slave size: "
         "0x00001000"},
        // Checked even when only the other database is sent.
        {"biguser.abs", Image(0x800, kReceiverUser - 127), {true, false},
         "Select File user database size large than Slave user database size \n Slave size: "
         "0x00002000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        // Each refusal produces exactly one message and touches no chunk.
        EXPECT_FALSE(Prepare(c.name, c.content, c.choice));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(AnyReplaced());
    }
}

// The cases cover a receiver lacking the chunk a file needs, an image lacking the chosen user
// chunk, bytes with no chunk chain, and unknown extensions. Matching of the extension is
// case-sensitive, so ".ABS" is refused.
TEST_F(DownloadDataTest, FilesAndReceiversWithoutTheNeededChunkAreRefused) {
    const auto image = Image(0x800, 0x100);
    const auto noUserImage = Image(0x800, 0, false);
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        ChunkTable table;
        AbsChoice choice;
        const char* message;
    } cases[] = {
        {"a.ddf", Bytes(0x10, 1), ReceiverTable(false, true), {}, kMsgReceiverNoDefault},
        {"a.udf", Bytes(0x10, 1), ReceiverTable(true, false), {}, kMsgReceiverNoUser},
        {"a.abs", image, ReceiverTable(true, false), {true, true}, kMsgReceiverNoUser},
        {"a.abs", noUserImage, ReceiverTable(), {false, true}, kMsgFileNoUser},
        {"a.abs", Bytes(0x400, 1), ReceiverTable(), {}, kMsgGetFileBlocksError},
        {"a.txt", Bytes(0x10, 1), ReceiverTable(), {}, kMsgUnrecognizedFileType},
        {"a.ABS", image, ReceiverTable(), {}, kMsgUnrecognizedFileType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        // The plan is rebuilt from each case's receiver table before preparing.
        plan = PlanFromChunkTable(c.table);
        EXPECT_FALSE(Prepare(c.name, c.content, c.choice));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(AnyReplaced());
    }
    // A file without a user chunk is fine when only its default database is sent.
    plan = PlanFromChunkTable(ReceiverTable());
    // An image without a user chunk is accepted when only its default database is sent.
    EXPECT_TRUE(Prepare("a.abs", noUserImage, {true, false}));
}

TEST_F(DownloadDataTest, UnreadableFilesAreRefused) {
    EXPECT_FALSE(PrepareDownloadData(dir.Path("missing.ddf"), {}, plan, prompter));
    // The prompter is not cleared between these three attempts, so their messages accumulate in
    // order. The missing .ddf gives kMsgCantReadFile and the missing image gives
    // kMsgGetFileBlocksError.
    EXPECT_FALSE(PrepareDownloadData(dir.Path("missing.abs"), {}, plan, prompter));
    // An unchecked user chunk announcing more data than the file holds.
    auto image = Image(0x800, 0x100);
    const ChunkSpan user = SpanOf(image, kUserDatabaseChunkId);
    // The user chunk now claims 0x40 bytes beyond the end of the file, so reading it fails with
    // kMsgCantReadFile.
    StoreU32be(&image[user.offset + 4], user.length + 0x40);
    EXPECT_FALSE(Prepare("cut.abs", image, {false, true}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{kMsgCantReadFile, kMsgGetFileBlocksError,
                                                     kMsgCantReadFile}));
    EXPECT_FALSE(AnyReplaced());
}

// The download walks images without the 2 MiB bound on a chunk's distance, and
// a default chunk that ends the chain reaches to the end of the file.
TEST_F(DownloadDataTest, ImageWalkLimits) {
    // The boot distance 0x200100 is just over 0x200000 and is still walked.
    const auto farImage = FlashImageBuilder()
                              .Add(kBootChunkId, Bytes(0x100, 1), 0x200100)
                              .Add(kDefaultDatabaseChunkId, Bytes(0x100, 2), 0x800)
                              .Add(kUserDatabaseChunkId, Bytes(0x100, 3), 0, true)
                              .Build();
    EXPECT_TRUE(Prepare("far.abs", farImage, {true, true}));

    // Default is the last chunk here, so its data reaches to the end of the file: 0x600 bytes from
    // offset 0x800.
    const auto lastDefault = FlashImageBuilder()
                                 .Add(kBootChunkId, Bytes(0x100, 1), 0x800)
                                 .Add(kDefaultDatabaseChunkId, Bytes(0x300, 2), 0x600)
                                 .Build();
    ASSERT_TRUE(Prepare("last.abs", lastDefault, {true, false}));
    EXPECT_EQ(Slice(Default().data, 0, 0x600), Slice(lastDefault, 0x800, 0x600));

    // A last default chunk one byte larger than the receiver's 0x1000 is refused with one message.
    const auto bigLast = FlashImageBuilder()
                             .Add(kBootChunkId, Bytes(0x100, 1), 0x800)
                             .Add(kDefaultDatabaseChunkId, Bytes(0x300, 2), kReceiverDefault + 1)
                             .Build();
    EXPECT_FALSE(Prepare("biglast.abs", bigLast, {true, false}));
    EXPECT_EQ(Messages().size(), 1u);
}

// WithHexSize appends the size as 0x followed by eight upper-case hex digits, so 0xABCDE becomes
// 0x000ABCDE.
TEST(DownloadMessages, TheSizeFigureIsEightUpperCaseHexDigits) {
    EXPECT_EQ(WithHexSize(kMsgDdfTooLarge, 0xABCDE),
              "Select default database File size large than Slave default database size \n Slave "
              "size: 0x000ABCDE");
}

}  // namespace
}  // namespace cf::test
