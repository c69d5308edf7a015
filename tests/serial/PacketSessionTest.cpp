// Whole conversations of the packet generation with the simulated receiver:
// handshake, version and chunk table, upload, download with burn, receiver
// statuses and faults on the line.
#include "FlashImageBuilder.h"
#include "Lzma.h"
#include "PacketCommands.h"
#include "PtyPeer.h"
#include "SerialPort.h"
#include "StbCommand.h"
#include "StbSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace cf {
namespace {

using namespace std::chrono_literals;

// A cancel callback that gives up after `seconds`, so that loops without a
// retry limit cannot keep a failing test running.
CancelCallback GiveUpAfter(double seconds)
{
    // The deadline is fixed when the callback is made, not when it is first called.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    return [deadline] { return std::chrono::steady_clock::now() >= deadline ? 1 : 0; };
}

struct ChunkPlace {
    uint32_t start = 0;
    uint32_t span = 0;
};

// Where chunk `id` lies in flash, from the receiver's table.
bool Locate(const ChunkTable& table, uint32_t id, ChunkPlace& place)
{
    // Chunks lie back to back from flash offset 0, and each record's next is its own span. For
    // example, spans 0x10000 and 0x30000 put the third chunk at 0x40000. If the id is absent, this
    // returns false and leaves place untouched.
    uint32_t start = 0;
    for (uint32_t i = 0; i < table.count; ++i) {
        if (table.records[i].id == id) {
            place = {start, table.records[i].next};
            return true;
        }
        start += table.records[i].next;
    }
    return false;
}

class PacketSessionTest : public ::testing::Test {
protected:
    // A fatal assertion inside this helper only leaves Start, not the test, which then goes on
    // with a null sim or command.
    void Start(StbSimOptions options = {}, std::vector<uint8_t> flash = FlashImageBuilder::StandardImage(0x80000, 3),
               PacketTiming timing = {})
    {
        // The image must be copied before the vector is moved into the simulator, because image is
        // the reference that dumps and downloads are compared against.
        image = flash;
        sim = std::make_unique<StbSimulator>(std::move(flash), std::move(options));
        ASSERT_TRUE(sim->Start()) << sim->Error();
        ASSERT_TRUE(port.Open(sim->SlavePath(), 115200, kParityEven, 1));
        command = std::make_unique<StbCommand>(port, timing);
    }
    void Connect()
    {
        // Two version updates are needed. The handshake reports only the packet generation, while
        // GetStbInfo returns the receiver's own version number, which can differ, for example 0x30
        // or 0.
        uint32_t version = 0;
        ASSERT_EQ(command->Handshake(version, {}, GiveUpAfter(10)), kLinkOk);
        ASSERT_EQ(version, kProtocolPacket);
        command->SetProtocolVersion(version);
        ASSERT_EQ(command->GetStbInfo(version, table), kLinkOk);
        ASSERT_EQ(version, sim->ReportedVersion());
        command->SetProtocolVersion(version);
    }
    // Dumps the whole flash; returns the code and leaves the bytes in `dumped`.
    LinkError DumpAll(double giveUpSeconds = 60)
    {
        // An 8 MiB destination is given, and start and length 0 ask for the whole flash. On
        // success the vector is cut to the reported size; on failure it is emptied.
        dumped.assign(0x800000, 0);
        uint32_t size = 0;
        const LinkError code = command->DumpFlash(dumped, size, {}, GiveUpAfter(giveUpSeconds), 0, 0);
        dumped.resize(code == kLinkOk ? size : 0);
        return code;
    }
    // Replaces the default database chunk: transfer it, move the others, burn.
    LinkError Download(const std::vector<uint8_t>& newImage, double giveUpSeconds = 60)
    {
        // Chunks are visited in table order, starting from address 0. Only the default database
        // chunk is transferred, taken from newImage at its located offset; every other chunk is
        // moved by its span. The first error stops the loop, and the burn only runs if every step
        // succeeded.
        LinkError code = command->SetAddress(0);
        for (uint32_t i = 0; i < table.count && code == kLinkOk; ++i) {
            const ChunkInfo& chunk = table.records[i];
            ChunkPlace place;
            Locate(table, chunk.id, place);
            if (chunk.id == kDefaultDbChunkId) {
                const std::span<const uint8_t> bytes(newImage.data() + place.start, place.span);
                code = command->TransferData(bytes, {}, GiveUpAfter(giveUpSeconds));
            } else {
                code = command->MoveChunk(chunk.id, chunk.next);
            }
        }
        return code == kLinkOk ? command->BurnFlash(0x200000, {}) : code;
    }
    std::vector<uint8_t> WithNewDefaultDatabase(uint32_t seed) const
    {
        ChunkPlace place;
        EXPECT_TRUE(Locate(table, kDefaultDbChunkId, place));
        std::vector<uint8_t> result = image;
        const std::vector<uint8_t> body = FlashImageBuilder::FirmwareLike(place.span - 128, seed);
        std::copy(body.begin(), body.end(), result.begin() + place.start + 128);
        return result;
    }

    std::vector<uint8_t> image;
    std::unique_ptr<StbSimulator> sim;
    SerialPort port;
    std::unique_ptr<StbCommand> command;
    ChunkTable table;
    std::vector<uint8_t> dumped;
};

TEST_F(PacketSessionTest, HandshakeVersionAndChunkTable)
{
    Start();
    Connect();
    EXPECT_EQ(command->ProtocolVersion(), 0x30u);
    ASSERT_EQ(table.count, 4u);
    EXPECT_EQ(table.records[0].id, kBootChunkId);
    EXPECT_EQ(table.records[1].id, kCodeChunkId);
    EXPECT_EQ(table.records[2].id, kDefaultDbChunkId);
    EXPECT_EQ(table.records[3].id, kUserDbChunkId);
    // The last chunk, the user database, is unchecked and has a span of 0.
    EXPECT_EQ(table.records[3].check, kNoCrcCheck);
    EXPECT_EQ(table.records[3].next, 0u);
    EXPECT_EQ(ChunkInfo::Text(table.records[1].text1), "main");
    // The flash size comes from a size code, so it is compared after the same code round trip
    // rather than against the image size.
    EXPECT_EQ(table.flashSize, FlashSizeForCode(static_cast<uint32_t>(FlashSizeCodeFor(image.size()))));
}

TEST_F(PacketSessionTest, ReceiverReportingVersionZero)
{
    StbSimOptions options;
    options.version = 0;
    Start(options);
    // Connect sets the reported version 0 and still reads the full table.
    Connect();
    EXPECT_EQ(command->ProtocolVersion(), 0u);
    EXPECT_EQ(table.count, 4u);
}

TEST_F(PacketSessionTest, UploadIsByteExactWholeAndRanged)
{
    Start();
    Connect();
    ASSERT_EQ(DumpAll(), kLinkOk);
    EXPECT_EQ(dumped, image);

    ChunkPlace place;
    ASSERT_TRUE(Locate(table, kDefaultDbChunkId, place));
    std::vector<uint8_t> part(place.span);
    uint32_t size = 0;
    // This is a ranged dump of just the default database chunk, by its located start and span.
    ASSERT_EQ(command->DumpFlash(part, size, {}, {}, place.start, place.span), kLinkOk);
    EXPECT_EQ(size, place.span);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), image.begin() + place.start));
    EXPECT_EQ(command->RebootStb(), kLinkOk);
    // The reboot is confirmed through the simulator's counters, waiting up to 1000.
    EXPECT_TRUE(sim->WaitFor([](const StbSimStats& s) { return s.reboots == 1; }, 1000));
}

TEST_F(PacketSessionTest, DownloadAndBurnIsByteExact)
{
    Start();
    Connect();
    const std::vector<uint8_t> expected = WithNewDefaultDatabase(99);
    ASSERT_EQ(Download(expected), kLinkOk);
    EXPECT_EQ(sim->Flash(), expected);
    const StbSimStats stats = sim->Stats();
    EXPECT_EQ(stats.burns, 1);
    // The receiver records a burn only after a successful download.
    EXPECT_EQ(stats.compressedTransfers, 1);  // firmware-like data shrinks
}

// The block handed to the encoder before the handshake is the one sent, encoded
// exactly as it would have been on the spot.
TEST_F(PacketSessionTest, BlockEncodedDuringTheHandshakeIsSentAsEncodedOnTheSpot)
{
    Start();
    const std::vector<uint8_t> block = FlashImageBuilder::FirmwareLike(0x30000, 8);
    // PrepareTransfer queues the block for encoding before any connection exists.
    command->PrepareTransfer({block});
    Connect();
    ASSERT_EQ(command->SetAddress(0), kLinkOk);
    ASSERT_EQ(command->TransferData(block, {}, GiveUpAfter(60)), kLinkOk);
    EXPECT_EQ(sim->Sdram(0, static_cast<uint32_t>(block.size())), block);
    std::vector<uint8_t> onTheSpot;
    ASSERT_EQ(Compress(block, onTheSpot), kLinkOk);
    const StbSimStats stats = sim->Stats();
    EXPECT_EQ(stats.compressedTransfers, 1);
    // The receiver saw the raw size followed by a compressed size identical to a fresh Compress of
    // the same block. This shows the prepared encoding matched and was used.
    EXPECT_EQ(stats.commands.back(), "transfer -z " + std::to_string(block.size()) + " " +
                                         std::to_string(onTheSpot.size()));
    EXPECT_EQ(command->PacketGeneration().Encoder().Pending(), 0u);
}

// A receiver of the legacy generation takes nothing encoded: the work ahead is dropped.
TEST_F(PacketSessionTest, LegacyReceiverDropsTheEncodingAhead)
{
    StbSimOptions legacy;
    legacy.generation = StbGeneration::Legacy;
    Start(legacy);
    // One encoding job stays queued until the handshake and version setting reveal a legacy
    // receiver.
    command->PrepareTransfer({FlashImageBuilder::FirmwareLike(0x400000, 9)});
    EXPECT_EQ(command->PacketGeneration().Encoder().Pending(), 1u);
    uint32_t version = 0;
    ASSERT_EQ(command->Handshake(version, {}, GiveUpAfter(10)), kLinkOk);
    command->SetProtocolVersion(version);
    EXPECT_EQ(command->PacketGeneration().Encoder().Pending(), 0u);
}

TEST_F(PacketSessionTest, UploadRefusedWhenTheDestinationIsTooSmall)
{
    Start();
    Connect();
    // The buffer is one byte too small for the whole flash, so the dump is refused and the
    // receiver is told to abort.
    std::vector<uint8_t> small(image.size() - 1);
    uint32_t size = 0;
    EXPECT_EQ(command->DumpFlash(small, size, {}, {}, 0, 0), kLinkDumpError);
    EXPECT_TRUE(sim->WaitFor([](const StbSimStats& s) { return s.aborts == 1; }, 1000));
    // The link is usable afterwards.
    ASSERT_EQ(DumpAll(), kLinkOk);
    EXPECT_EQ(dumped, image);
}

TEST_F(PacketSessionTest, CanceledUploadAndDownloadTellTheReceiver)
{
    Start();
    Connect();
    int packets = 0;
    std::vector<uint8_t> buffer(0x800000);
    uint32_t size = 0;
    // Cancel returns 1 once the progress callback has seen three packets.
    EXPECT_EQ(command->DumpFlash(buffer, size, [&](int) { ++packets; }, [&] { return packets >= 3 ? 1 : 0; }, 0, 0),
              kLinkUserCanceled);
    EXPECT_TRUE(sim->WaitFor([](const StbSimStats& s) { return s.aborts == 1; }, 1000));
    ASSERT_EQ(command->SetAddress(0), kLinkOk);
    int blocks = 0;
    const std::vector<uint8_t> data = FlashImageBuilder::FirmwareLike(0x8000, 5);
    // The transfer is cancelled after two blocks, which brings the receiver's abort count to 2.
    EXPECT_EQ(command->TransferData(data, [&](int) { ++blocks; }, [&] { return blocks >= 2 ? 1 : 0; }),
              kLinkUserCanceled);
    EXPECT_TRUE(sim->WaitFor([](const StbSimStats& s) { return s.aborts == 2; }, 1000));
}

// --- receiver statuses -------------------------------------------------------------

TEST_F(PacketSessionTest, ReceiverErrorIsFinalAndSmallCodesAreRetried)
{
    Start();
    Connect();
    sim->SetStatusRule("address", StbStatusRule{1, kStbAddressOverflow, 1});
    // The overflow code is returned as is, after a single address command.
    EXPECT_EQ(command->SetAddress(0x7FFFFFF), kStbAddressOverflow);
    EXPECT_EQ(sim->Stats().CountOf("address"), 1);

    sim->SetStatusRule("address", StbStatusRule{1, 29, 2});
    EXPECT_EQ(command->SetAddress(0), kLinkOk);
    // These counts are cumulative. The earlier call made one address command, so this call made
    // three: two answered with code 29, then one accepted.
    EXPECT_EQ(sim->Stats().CountOf("address"), 4);

    sim->SetStatusRule("reboot", StbStatusRule{1, 29, -1});
    // When the receiver keeps answering 29, the command gives up after five reboot commands with
    // kLinkHeadCrcError.
    EXPECT_EQ(command->RebootStb(), kLinkHeadCrcError);
    EXPECT_EQ(sim->Stats().CountOf("reboot"), 5);
}

TEST_F(PacketSessionTest, ExecutedWithoutDataDuringADataCommand)
{
    Start();
    Connect();
    sim->SetStatusRule("chunk", StbStatusRule{3, 0, 2});
    uint32_t version = 0;
    ChunkTable again;
    ASSERT_EQ(command->GetStbInfo(version, again), kLinkOk);
    EXPECT_EQ(again.count, 4u);
    // Connect already asked for the chunk table once, so GetStbInfo needed three more attempts
    // here.
    EXPECT_EQ(sim->Stats().CountOf("chunk"), 1 + 3);

    sim->SetStatusRule("version", StbStatusRule{3, 0, -1});
    // When the version command never returns its data, the status is reported as
    // kLinkCommandExecuted.
    EXPECT_EQ(command->GetStbInfo(version, again), kLinkCommandExecuted);
}

TEST_F(PacketSessionTest, DumpEndedEarlyByTheReceiver)
{
    Start();
    Connect();
    sim->SetStatusRule("dump", StbStatusRule{1, kStbChunkNotFound, 1});
    std::vector<uint8_t> buffer(0x800000);
    uint32_t size = 0;
    EXPECT_EQ(command->DumpFlash(buffer, size, {}, {}, 0, 0), kStbChunkNotFound);
}

TEST_F(PacketSessionTest, BurnFailureIsReported)
{
    Start();
    Connect();
    sim->InjectFault(StbFault::BurnError);
    // Rewriting the unchanged image is enough to reach the burn and see its failure.
    EXPECT_EQ(Download(image), kLinkBurnError);
}

// --- faults on the line ------------------------------------------------------------

struct ScriptedFault {
    const char* name;
    StbFault fault;
    int count;
};

class PacketFaultTest : public PacketSessionTest, public ::testing::WithParamInterface<ScriptedFault> {};

TEST_P(PacketFaultTest, UploadAndDownloadStayByteExact)
{
    Start();
    Connect();
    // The same fault is injected separately before the dump and before the download, so both
    // directions face it.
    sim->InjectFault(GetParam().fault, GetParam().count);
    ASSERT_EQ(DumpAll(), kLinkOk);
    EXPECT_EQ(dumped, image);
    sim->InjectFault(GetParam().fault, GetParam().count);
    const std::vector<uint8_t> expected = WithNewDefaultDatabase(17);
    ASSERT_EQ(Download(expected), kLinkOk);
    EXPECT_EQ(sim->Flash(), expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, PacketFaultTest,
                         ::testing::Values(ScriptedFault{"Dropped", StbFault::DropPacket, 2},
                                           ScriptedFault{"Corrupted", StbFault::CorruptPacket, 3},
                                           ScriptedFault{"WrongSequence", StbFault::WrongSequence, 2},
                                           ScriptedFault{"StaleAck", StbFault::StaleAck, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Random damage on both directions: every outcome is either the exact data or a
// failure code, never wrong data reported as success.
class PacketNoiseTest : public PacketSessionTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(PacketNoiseTest, OnePercentOfBytesCorrupted)
{
    StbSimOptions options;
    options.corruptRate = 0.01;
    options.faultBurst = 64;
    options.seed = GetParam();
    // Waits shortened to what an unpaced simulator needs, so lost packets cost little.
    PacketTiming timing;
    // These are shortened waits for every reply the session uses.
    timing.dumpPacketMs = timing.transferAckMs = 300;
    timing.versionReplyMs = timing.addressReplyMs = timing.moveReplyMs = timing.dumpReplyMs = 300;
    timing.transferReplyMs = timing.rebootReplyMs = timing.burnReplyMs = 300;
    Start(options, FlashImageBuilder::StandardImage(0x80000, 3), timing);
    uint32_t version = 0;
    ASSERT_EQ(command->Handshake(version, {}, GiveUpAfter(20)), kLinkOk);
    command->SetProtocolVersion(version);
    const LinkError info = command->GetStbInfo(version, table);
    // If the table cannot be read under noise, the test ends early, which counts as a clean
    // failure.
    if (info != kLinkOk) return;  // a clean failure
    ASSERT_EQ(table.count, 4u);
    command->SetProtocolVersion(version);

    ChunkPlace place;
    ASSERT_TRUE(Locate(table, kDefaultDbChunkId, place));
    std::vector<uint8_t> part(place.span);
    uint32_t size = 0;
    const LinkError dump = command->DumpFlash(part, size, {}, GiveUpAfter(30), place.start, place.span);
    if (dump == kLinkOk) {
        EXPECT_EQ(size, place.span);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), image.begin() + place.start));
    }

    const std::vector<uint8_t> expected = WithNewDefaultDatabase(41);
    const LinkError download = Download(expected, 30);
    if (download == kLinkOk) {
        EXPECT_EQ(sim->Flash(), expected);
    } else if (sim->Stats().burns == 0) {
        EXPECT_EQ(sim->Flash(), image);
    }
    // The codes are recorded as test properties so that each seed's outcome appears in the test
    // report.
    RecordProperty("dump", static_cast<int>(dump));
    RecordProperty("download", static_cast<int>(download));
}

INSTANTIATE_TEST_SUITE_P(Seeds, PacketNoiseTest, ::testing::Values(1, 2, 3));

// --- handshake -----------------------------------------------------------------------

TEST(HandshakeTest, LegacyReceiverEchoesTheBanner)
{
    StbSimOptions options;
    options.generation = StbGeneration::Legacy;
    StbSimulator sim(FlashImageBuilder::StandardImage(0x80000, 1), options);
    ASSERT_TRUE(sim.Start()) << sim.Error();
    SerialPort port;
    ASSERT_TRUE(port.Open(sim.SlavePath(), 115200, kParityEven, 1));
    StbCommand command(port);
    uint32_t version = 0;
    EXPECT_EQ(command.Handshake(version, {}, GiveUpAfter(10)), kLinkOk);
    EXPECT_EQ(version, kProtocolFormat2);
    // The version is read from the command after the handshake, without calling
    // SetProtocolVersion.
    EXPECT_EQ(command.ProtocolVersion(), kProtocolFormat2);  // the caller sets it
}

TEST(HandshakeTest, SilentLineGivesUpAfterItsAttemptsAndCancelWins)
{
    test::PtyPeer peer;
    SerialPort port;
    ASSERT_TRUE(port.Open(peer.SlavePath(), 115200, kParityEven, 1));
    // The first HandshakeTiming value matches the six attempts seen on the line below.
    StbCommand command(port, PacketTiming{}, HandshakeTiming{6, 1, 5, 20});
    std::vector<int> progress;
    uint32_t version = 0;
    EXPECT_EQ(command.Handshake(version, [&](int p) { progress.push_back(p); }, {}), kLinkTargetNotConnected);
    // Progress is reported twice, 0 and then 5, before the handshake gives up.
    EXPECT_EQ(progress, (std::vector<int>{0, 5}));
    // Each failed attempt types "c", gets no echo and ends the line with "\r".
    EXPECT_EQ(peer.Drain(50), (std::vector<uint8_t>{'c', '\r', 'c', '\r', 'c', '\r', 'c', '\r', 'c', '\r', 'c', '\r'}));
    // A cancel callback that is already set makes the handshake stop before writing anything.
    EXPECT_EQ(command.Handshake(version, {}, [] { return 1; }), kLinkUserCanceled);
    EXPECT_TRUE(peer.Drain(30).empty());
}

TEST(HandshakeTest, WrongAnswersAreRetried)
{
    test::PtyPeer peer;
    SerialPort port;
    ASSERT_TRUE(port.Open(peer.SlavePath(), 115200, kParityEven, 1));
    // The scripted peer echoes each byte until a carriage return, then reads a banner and answers
    // with its bitwise complement. It stops quietly if a read times out.
    peer.Run([](test::PtyPeer& p) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            uint8_t byte = 0;
            do {
                if (!p.Read(&byte, 1, 2000)) return;
                p.Write(std::vector<uint8_t>{byte});
            } while (byte != '\r');
            std::vector<uint8_t> banner(StbCommand::kBannerSize);
            if (!p.Read(banner.data(), banner.size(), 2000)) return;
            for (uint8_t& b : banner) b = static_cast<uint8_t>(~b);
            if (attempt == 0) banner[17] ^= 1;  // one byte off: not an answer
            p.Write(banner);
        }
    });
    // Six attempts have room for the rejected first answer and the exact second one.
    StbCommand command(port, PacketTiming{}, HandshakeTiming{5, 1, 200, 500});
    uint32_t version = 0;
    EXPECT_EQ(command.Handshake(version, {}, {}), kLinkOk);
    EXPECT_EQ(version, kProtocolPacket);
}

}  // namespace
}  // namespace cf
