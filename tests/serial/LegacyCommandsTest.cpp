// The legacy command generation against the receiver simulator on a real pty.

#include "ByteIo.h"
#include "ChunkTable.h"
#include "Crc32Mpeg2.h"
#include "LegacyCommands.h"
#include "StbSimulatorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace cf::test {
namespace {

constexpr uint32_t kUserAreaOffset = 0x20080;

LegacyTiming ShortTiming()
{
    LegacyTiming t;
    t.acceptedReplyMs = 500;
    t.moveReplyMs = 1000;
    t.versionTableMs = 1000;
    t.transferReplyMs = 1000;
    t.burnByteMs = 2000;
    return t;
}

// Start address of every record of `table` in flash.
std::vector<uint32_t> ChunkStarts(const ChunkTable& table)
{
    std::vector<uint32_t> starts;
    uint32_t at = 0;
    for (uint32_t i = 0; i < table.count; ++i) {
        starts.push_back(at);
        at += table.records[i].next;
    }
    return starts;
}

// A copy of `image` whose code chunk (record 1) body has been changed.
std::vector<uint8_t> WithNewCode(const std::vector<uint8_t>& image, uint32_t codeStart)
{
    std::vector<uint8_t> out = image;
    for (size_t i = codeStart + 200; i < codeStart + 9000; ++i) out[i] = uint8_t(out[i] * 7 + 3);
    return out;
}

class LegacyTest : public ::testing::Test {
protected:
    // Legacy simulator reporting `simVersion` (0: none); the PC side starts at `pcVersion`.
    bool Start(int simVersion, uint32_t pcVersion, StbSimOptions o = {},
               std::vector<uint8_t> image = SmallImage())
    {
        o.generation = StbGeneration::Legacy;
        o.version = simVersion;
        m_image = image;
        auto started = m_link.Start(std::move(image), std::move(o), pcVersion);
        if (!started) {
            ADD_FAILURE() << started.message();
            return false;
        }
        m_legacy = std::make_unique<LegacyCommands>(*m_link.command, ShortTiming());
        return true;
    }

    StbSimulator& Sim() { return *m_link.sim; }
    LegacyCommands& Legacy() { return *m_legacy; }

    ChunkTable Table()
    {
        ChunkTable table;
        uint32_t version = 0;
        EXPECT_EQ(kLinkOk, Legacy().GetStbInfo(version, table));
        return table;
    }

    // Sends chunk 1 from `image` and has every other chunk moved; then burns.
    LinkError Download(const std::vector<uint8_t>& image, const ChunkTable& table,
                       std::vector<int>* burnProgress = nullptr)
    {
        auto starts = ChunkStarts(table);
        LinkError rc = Legacy().SetAddress(0);
        for (uint32_t i = 0; i < table.count && rc == kLinkOk; ++i) {
            const ChunkInfo& c = table.records[i];
            if (i == 1) {
                std::span<const uint8_t> bytes(image.data() + starts[i], c.next);
                rc = Legacy().TransferData(bytes, {}, CancelAfter(60));
            } else {
                rc = Legacy().MoveChunk(c.id, c.next);
            }
        }
        if (rc != kLinkOk) return rc;
        ProgressCallback progress;
        if (burnProgress) progress = [burnProgress](int p) { burnProgress->push_back(p); };
        return Legacy().BurnFlash(0x200000, progress);
    }

    SimLink m_link;
    std::unique_ptr<LegacyCommands> m_legacy;
    std::vector<uint8_t> m_image;
};

TEST_F(LegacyTest, HandshakeEchoAndInfoThroughTheDispatch)
{
    ASSERT_TRUE(Start(0x21, kProtocolFormat2));
    uint32_t version = 0;
    ASSERT_EQ(kLinkOk, m_link.command->Handshake(version, {}, {}));
    EXPECT_EQ(0x20u, version);

    // Below 0x30 the command object hands the operation to the legacy generation.
    ChunkTable table;
    ASSERT_EQ(kLinkOk, m_link.command->GetStbInfo(version, table));
    EXPECT_EQ(0x21u, version);
    ASSERT_EQ(4u, table.count);
    EXPECT_EQ(0x80000u, table.flashSize);  // a 320 KiB image reports code 1
    EXPECT_EQ(kBootChunkId, table.records[0].id);
    EXPECT_EQ(kUserDbChunkId, table.records[3].id);
    EXPECT_EQ("main", ChunkInfo::Text(table.records[1].text1));
    auto starts = ChunkStarts(table);
    const ChunkInfo& code = table.records[1];
    EXPECT_EQ(Crc32Mpeg2(kCrc32Mpeg2Init, m_image.data() + starts[1] + 16, code.length), code.check);
    EXPECT_EQ(kNoCrcCheck, table.records[0].check);  // kind 1 is never checked
    EXPECT_EQ(std::vector<std::string>({"comtest 18", "version -r"}), Sim().Stats().commands);
}

TEST_F(LegacyTest, ReceiverWithoutVersionMarkerReportsZero)
{
    ASSERT_TRUE(Start(0, kProtocolFormat2));
    uint32_t version = 0xAA;
    ChunkTable table;
    ASSERT_EQ(kLinkOk, Legacy().GetStbInfo(version, table));
    EXPECT_EQ(0u, version);
    EXPECT_EQ(4u, table.count);
}

TEST_F(LegacyTest, ChunkTableReplyWithWrongCrcIsRefused)
{
    ASSERT_TRUE(Start(0x21, kProtocolLegacyCrc));
    Sim().InjectFault(StbFault::CorruptPacket);
    uint32_t version = 0;
    ChunkTable table;
    EXPECT_EQ(kLinkReadDataError, Legacy().GetStbInfo(version, table));
    EXPECT_EQ(0u, table.count);
}

struct TableSizeCase {
    size_t bytes;
    LinkError expected;
    uint32_t records;
};

class LegacyTableSizeTest : public LegacyTest, public ::testing::WithParamInterface<TableSizeCase> {};

// The reply area holds 2048 bytes: one byte more is refused before anything is stored.
TEST_P(LegacyTableSizeTest, ReplyAreaIsNeverOverrun)
{
    StbSimOptions o;
    o.useChunkTableOverride = true;
    o.chunkTableOverride.assign(GetParam().bytes, 0);
    o.chunkTableOverride[0] = 5;
    for (size_t at = 2; at + 4 <= GetParam().bytes; at += ChunkTable::kRecordSize)
        StoreU32be(&o.chunkTableOverride[at], kCodeChunkId + uint32_t(at));
    ASSERT_TRUE(Start(0x21, kProtocolLegacyCrc, o));
    uint32_t version = 0;
    ChunkTable table;
    EXPECT_EQ(GetParam().expected, Legacy().GetStbInfo(version, table));
    EXPECT_EQ(GetParam().records, table.count);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LegacyTableSizeTest,
                         ::testing::Values(TableSizeCase{2 + 15 * 128, kLinkOk, 15},
                                           TableSizeCase{2048, kLinkOk, 15},
                                           TableSizeCase{2049, kLinkTargetReplyUnknown, 0},
                                           TableSizeCase{2 + 16 * 128, kLinkTargetReplyUnknown, 0}));

struct GenerationCase {
    const char* name;
    int simVersion;      // what the receiver reports
    uint32_t pcVersion;  // what the PC uses (the trans format decides for version 0)
};

class LegacyRoundTripTest : public LegacyTest, public ::testing::WithParamInterface<GenerationCase> {};

// Download a changed code chunk, burn, and read the whole flash and the user area back.
TEST_P(LegacyRoundTripTest, DownloadBurnAndDumpAreByteExact)
{
    ASSERT_TRUE(Start(GetParam().simVersion, GetParam().pcVersion));
    ChunkTable table = Table();
    ASSERT_EQ(4u, table.count);
    auto starts = ChunkStarts(table);
    auto expected = WithNewCode(m_image, starts[1]);
    std::vector<int> burn;
    ASSERT_EQ(kLinkOk, Download(expected, table, &burn));
    EXPECT_EQ(expected, Sim().Flash());
    // 320 KiB burned in 64 KiB steps, against a total of 2 MiB; then finished.
    EXPECT_EQ(std::vector<int>({3, 6, 9, 12, 100}), burn);

    std::vector<uint8_t> buffer(0x800000, 0);
    uint32_t size = 0;
    int last = -1;
    ASSERT_EQ(kLinkOk, Legacy().DumpFlash(buffer, size, [&](int p) { last = p; }, CancelAfter(60), 0, 0));
    ASSERT_EQ(expected.size(), size);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    EXPECT_EQ(100, last);

    if (GetParam().pcVersion < kProtocolFormat2) return;  // whole flash only
    uint32_t userStart = starts[3] + kUserAreaOffset;
    uint32_t userSize = table.records[3].length + 16 - kUserAreaOffset;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(kLinkOk, Legacy().DumpFlash(buffer, size, {}, CancelAfter(60), userStart, userSize));
    ASSERT_EQ(userSize, size);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + userSize, expected.begin() + userStart));
}

// Cancelling between blocks (or bytes) ends either dump with 6.
TEST_P(LegacyRoundTripTest, CancelEndsTheDump)
{
    ASSERT_TRUE(Start(GetParam().simVersion, GetParam().pcVersion));
    std::vector<uint8_t> buffer(0x800000);
    uint32_t size = 0;
    int reports = 0;
    EXPECT_EQ(kLinkUserCanceled, Legacy().DumpFlash(buffer, size, [&](int) { ++reports; },
                                                    [&] { return reports > 0 ? 1 : 0; }, 0, 0));
    EXPECT_GE(reports, 1);
}

INSTANTIATE_TEST_SUITE_P(Generations, LegacyRoundTripTest,
                         ::testing::Values(GenerationCase{"WholeFlash", 0, kProtocolFormat1},
                                           GenerationCase{"Ranged", 0, kProtocolFormat2},
                                           GenerationCase{"HeaderCrcs", 0x21, kProtocolLegacyCrc},
                                           GenerationCase{"Version25", 0x25, 0x25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LegacyTest, RejectedBlocksAreSentAgain)
{
    ASSERT_TRUE(Start(0x21, kProtocolLegacyCrc));
    ASSERT_EQ(kLinkOk, Legacy().SetAddress(0x100));
    auto data = FlashImageBuilder::FirmwareLike(3000, 3);
    Sim().InjectFault(StbFault::NakBlock, 4);
    std::vector<int> progress;
    ASSERT_EQ(kLinkOk, Legacy().TransferData(data, [&](int p) { progress.push_back(p); }, {}));
    EXPECT_EQ(data, Sim().Sdram(0x100, 3000));
    EXPECT_EQ(4, Sim().Stats().blocksRejected);
    EXPECT_EQ(std::vector<int>({34, 68, 100}), progress);
}

TEST_F(LegacyTest, FiveRejectsInARowEndTheTransfer)
{
    ASSERT_TRUE(Start(0x21, kProtocolLegacyCrc));
    ASSERT_EQ(kLinkOk, Legacy().SetAddress(0));
    Sim().InjectFault(StbFault::NakBlock, 5);
    auto data = FlashImageBuilder::FirmwareLike(2048, 4);
    EXPECT_EQ(kLinkRetryOverrun, Legacy().TransferData(data, {}, {}));
}

// Four rejects before every block: an accepted block starts the count again.
TEST_F(LegacyTest, AcceptedBlockResetsTheRejectCount)
{
    ASSERT_TRUE(Start(0x21, kProtocolLegacyCrc));
    ASSERT_EQ(kLinkOk, Legacy().SetAddress(0));
    auto data = FlashImageBuilder::FirmwareLike(3 * 1024, 5);
    Sim().InjectFault(StbFault::NakBlock, 4);
    auto again = [this](int p) {
        if (p < 100) Sim().InjectFault(StbFault::NakBlock, 4);
    };
    ASSERT_EQ(kLinkOk, Legacy().TransferData(data, again, {}));
    EXPECT_EQ(12, Sim().Stats().blocksRejected);
    EXPECT_EQ(data, Sim().Sdram(0, 3 * 1024));
}

TEST_F(LegacyTest, CancelStopsTheTransferBetweenBlocks)
{
    ASSERT_TRUE(Start(0x21, kProtocolLegacyCrc));
    ASSERT_EQ(kLinkOk, Legacy().SetAddress(0));
    auto data = FlashImageBuilder::FirmwareLike(8 * 1024, 6);
    int blocks = 0;
    EXPECT_EQ(kLinkUserCanceled,
              Legacy().TransferData(data, [&](int) { ++blocks; }, [&] { return blocks >= 2 ? 1 : 0; }));
    EXPECT_EQ(2, blocks);
}

TEST_F(LegacyTest, ReceiverRefusalsAndSilence)
{
    ASSERT_TRUE(Start(0x21, kProtocolLegacyCrc));
    auto data = FlashImageBuilder::FirmwareLike(100, 1);
    EXPECT_EQ(kLinkTargetError, Legacy().TransferData(data, {}, {}));  // no address set yet
    EXPECT_EQ(kLinkTargetError, Legacy().BurnFlash(0x200000, {}));    // nothing to burn
    Sim().SetStatusRule("address", {1, 0x10001, 1});
    EXPECT_EQ(kLinkTargetError, Legacy().SetAddress(0));
    Sim().InjectFault(StbFault::SilentReply);
    EXPECT_EQ(kLinkReadTimeout, Legacy().SetAddress(0));
    ASSERT_EQ(kLinkOk, Legacy().SetAddress(0));
    EXPECT_EQ(kLinkTargetError, Legacy().MoveChunk(0x12345678, 16));  // no such chunk
    ASSERT_EQ(kLinkOk, Legacy().MoveChunk(kBootChunkId, 0x8000));
    Sim().InjectFault(StbFault::BurnError);
    EXPECT_EQ(kLinkBurnError, Legacy().BurnFlash(0x200000, {}));
    EXPECT_EQ(m_image, Sim().Flash());
    EXPECT_EQ(kLinkOk, Legacy().RebootStb());
    EXPECT_TRUE(Sim().WaitFor([](const StbSimStats& s) { return s.reboots == 1; }, 2000));
}

TEST_F(LegacyTest, GarbledEchoIsSendCommandError)
{
    StbSimOptions o;
    o.corruptRate = 1.0;
    o.faultsToReceiver = false;
    ASSERT_TRUE(Start(0x21, kProtocolLegacyCrc, o));
    EXPECT_EQ(kLinkSendCommandError, Legacy().SetAddress(0));
}

class LegacyRangedTest : public LegacyTest, public ::testing::WithParamInterface<GenerationCase> {};

TEST_P(LegacyRangedTest, DamagedBlocksAndHeadersAreRequestedAgain)
{
    ASSERT_TRUE(Start(GetParam().simVersion, GetParam().pcVersion));
    Sim().InjectFault(StbFault::CorruptDumpBlock, 2);
    Sim().InjectFault(StbFault::CorruptDumpHeader, 2);
    std::vector<uint8_t> buffer(0x10000);
    uint32_t size = 0;
    ASSERT_EQ(kLinkOk, Legacy().DumpFlash(buffer, size, {}, CancelAfter(30), 0x9000, 0x8000));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 0x8000, m_image.begin() + 0x9000));
    EXPECT_GE(Sim().Stats().dumpBlocksResent, 2);
}

// Erased blocks travel as the blank marker and arrive as 0xFF; a final block
// shorter than the 12 bytes of a block start still arrives.
TEST_P(LegacyRangedTest, BlankBlocksAndShortLastBlock)
{
    auto image = SmallImage();
    std::fill(image.begin() + 0x9000, image.begin() + 0xA000, 0xFF);
    ASSERT_TRUE(Start(GetParam().simVersion, GetParam().pcVersion, {}, image));
    std::vector<uint8_t> buffer(0x2000, 0);
    uint32_t size = 0;
    const uint32_t length = 0x1000 + 5;
    ASSERT_EQ(kLinkOk, Legacy().DumpFlash(buffer, size, {}, CancelAfter(30), 0x9000, length));
    EXPECT_EQ(length, size);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length, image.begin() + 0x9000));
    EXPECT_EQ(4, Sim().Stats().blankBlocks);
}

// A block header naming a block beyond the caller's buffer: with header CRCs the
// receiver means it, and the dump is refused without writing past the buffer.
TEST_P(LegacyRangedTest, ForeignBlockIsNeverStored)
{
    ASSERT_TRUE(Start(GetParam().simVersion, GetParam().pcVersion));
    Sim().InjectFault(StbFault::ForeignDumpBlock, 1);
    std::vector<uint8_t> storage(0x3000 + 0x800, 0xA5);
    std::span<uint8_t> buffer(storage.data(), 0x3000);
    uint32_t size = 0;
    LinkError rc = Legacy().DumpFlash(buffer, size, {}, CancelAfter(30), 0x1000, 0x3000);
    if (GetParam().pcVersion >= kProtocolLegacyCrc) {
        EXPECT_EQ(kLinkDumpError, rc);
    } else {
        // Without header CRCs it may be a garbled header: asked again, and it recovers.
        ASSERT_EQ(kLinkOk, rc);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), m_image.begin() + 0x1000));
    }
    EXPECT_TRUE(std::all_of(storage.begin() + 0x3000, storage.end(), [](uint8_t b) { return b == 0xA5; }));
}

// One byte in a hundred of the receiver's output corrupted, in bursts: every damaged
// header or block is caught by its CRC (or, without header CRCs, by its place) and
// asked for again, so the dump still arrives byte for byte.
TEST_P(LegacyRangedTest, NoisyReceiverOutputStillDumpsByteExact)
{
    StbSimOptions o;
    o.corruptRate = 0.01;
    o.faultBurst = 32;
    o.faultsToReceiver = false;
    o.seed = 8;
    ASSERT_TRUE(Start(GetParam().simVersion, GetParam().pcVersion, o));
    std::vector<uint8_t> buffer(0x20000);
    uint32_t size = 0;
    ASSERT_EQ(kLinkOk, Legacy().DumpFlash(buffer, size, {}, CancelAfter(60), 0x8000, 0x20000));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), m_image.begin() + 0x8000));
    auto stats = Sim().Stats();
    EXPECT_GT(stats.corruptedBytes, 100u);
    EXPECT_GT(stats.dumpBlocksResent, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, LegacyRangedTest,
                         ::testing::Values(GenerationCase{"Ranged", 0, kProtocolFormat2},
                                           GenerationCase{"HeaderCrcs", 0x21, kProtocolLegacyCrc}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LegacyTest, UnverifiableForeignHeadersEndTheDumpAfterTheLimit)
{
    ASSERT_TRUE(Start(0, kProtocolFormat2));
    Sim().InjectFault(StbFault::ForeignDumpBlock, 100);
    std::vector<uint8_t> buffer(0x3000);
    uint32_t size = 0;
    EXPECT_EQ(kLinkDumpError, Legacy().DumpFlash(buffer, size, {}, CancelAfter(30), 0, 0x3000));
}

struct CapacityCase {
    const char* name;
    GenerationCase generation;
    uint32_t length;
    int dumpCommands;  // dump commands the receiver gets to see
};

class LegacyCapacityTest : public LegacyTest, public ::testing::WithParamInterface<CapacityCase> {};

// A dump larger than the caller's buffer is refused: before the command when the
// requested length is too large, else as soon as the receiver announces its size.
TEST_P(LegacyCapacityTest, DumpThatCannotFitIsRefused)
{
    const CapacityCase& c = GetParam();
    ASSERT_TRUE(Start(c.generation.simVersion, c.generation.pcVersion));
    std::vector<uint8_t> storage(0x1000 + 64, 0xA5);
    std::span<uint8_t> buffer(storage.data(), 0x1000);
    uint32_t size = 0;
    EXPECT_EQ(kLinkDumpError, Legacy().DumpFlash(buffer, size, {}, CancelAfter(10), 0, c.length));
    EXPECT_EQ(c.dumpCommands, Sim().Stats().CountOf("dump"));
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](uint8_t b) { return b == 0xA5; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyCapacityTest,
    ::testing::Values(CapacityCase{"LengthBeyondBuffer", {"", 0x21, kProtocolLegacyCrc}, 0x1001, 0},
                      CapacityCase{"AnnouncedWholeFlash", {"", 0x21, kProtocolLegacyCrc}, 0, 1},
                      CapacityCase{"AnnouncedAtFormat2", {"", 0, kProtocolFormat2}, 0, 1},
                      CapacityCase{"WholeFlashStream", {"", 0, kProtocolFormat1}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// With a byte lost on the way the CRC's own bytes would pass for the last data
// bytes; the dump must fail rather than report shifted data.
TEST_F(LegacyTest, WholeFlashDumpWithLostBytesFails)
{
    StbSimOptions o;
    o.dropRate = 1e-4;
    o.faultsToReceiver = false;
    o.seed = 11;
    ASSERT_TRUE(Start(0, kProtocolFormat1, o));
    std::vector<uint8_t> buffer(0x800000);
    uint32_t size = 0;
    EXPECT_EQ(kLinkReadTimeout, Legacy().DumpFlash(buffer, size, {}, CancelAfter(30), 0, 0));
    EXPECT_GT(Sim().Stats().droppedBytes, 0u);
}

TEST_F(LegacyTest, WholeFlashDumpWithCorruptByteFailsItsCrc)
{
    StbSimOptions o;
    o.corruptRate = 1e-5;
    o.faultsToReceiver = false;
    o.seed = 3;
    ASSERT_TRUE(Start(0, kProtocolFormat1, o));
    std::vector<uint8_t> buffer(0x800000);
    uint32_t size = 0;
    EXPECT_EQ(kLinkReadDataError, Legacy().DumpFlash(buffer, size, {}, CancelAfter(30), 0, 0));
    EXPECT_GT(Sim().Stats().corruptedBytes, 0u);
}

class LegacyNoisyLineTest : public LegacyTest,
                            public ::testing::WithParamInterface<std::tuple<GenerationCase, int>> {};

// One byte in a hundred corrupted, in bursts, both ways: every operation either
// succeeds with byte-exact data or fails with a code; never wrong data as success.
TEST_P(LegacyNoisyLineTest, ByteExactOrCleanFailure)
{
    const auto& [gen, seed] = GetParam();
    StbSimOptions o;
    o.corruptRate = 0.01;
    o.faultBurst = 32;
    o.seed = uint64_t(seed);
    ASSERT_TRUE(Start(gen.simVersion, gen.pcVersion, o));
    ChunkTable table;
    uint32_t version = 0;
    if (Legacy().GetStbInfo(version, table) != kLinkOk) return;  // a clean failure
    // The table has its own CRC: what was accepted is what the receiver holds.
    ASSERT_EQ(4u, table.count);
    auto starts = ChunkStarts(table);
    EXPECT_EQ(starts[3] + table.records[3].length + 16, m_image.size());
    auto expected = WithNewCode(m_image, starts[1]);
    LinkError rc = Download(expected, table);
    RecordProperty("download", static_cast<int>(rc));
    if (rc == kLinkOk) {
        EXPECT_EQ(expected, Sim().Flash());
    }
    auto flash = Sim().Flash();
    std::vector<uint8_t> buffer(0x800000);
    uint32_t size = 0;
    rc = Legacy().DumpFlash(buffer, size, {}, CancelAfter(20), 0, 0);
    RecordProperty("dump", static_cast<int>(rc));
    if (rc == kLinkOk) {
        ASSERT_EQ(flash.size(), size);
        EXPECT_TRUE(std::equal(flash.begin(), flash.end(), buffer.begin()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Noise, LegacyNoisyLineTest,
    ::testing::Combine(::testing::Values(GenerationCase{"WholeFlash", 0, kProtocolFormat1},
                                         GenerationCase{"Ranged", 0, kProtocolFormat2},
                                         GenerationCase{"HeaderCrcs", 0x21, kProtocolLegacyCrc}),
                       ::testing::Values(1, 2, 3)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "Seed" +
               std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace cf::test
