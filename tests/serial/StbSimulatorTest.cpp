// The receiver simulator itself: the images it serves, its handshake, how it keeps
// commands idempotent, its pacing and fault dice, and the chanforge-stbsim program.

#include "ByteIo.h"
#include "Crc32Mpeg2.h"
#include "FactoryImage.h"
#include "FileUtil.h"
#include "Lzma.h"
#include "PacketCommands.h"
#include "StbSimulatorFixture.h"
#include "StbSimulatorImpl.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

// Passed to posix_spawn so the spawned program inherits the test process's environment.
extern char** environ;

namespace cf::test {
namespace {

// One chunk header as read from an image: the byte offset of its 16-byte header, then the four
// big-endian words that header holds.
struct WalkedChunk {
    uint32_t offset, id, length, next, check;
};

// Follows the chain of chunk headers from offset 0, where each next field is the distance to the
// following header and zero ends the chain. For example, next 0x200 at offset 0 puts the second
// header at 0x200. The walk also stops when a full header no longer fits in the image, or after 32
// headers.
std::vector<WalkedChunk> Walk(const std::vector<uint8_t>& image)
{
    std::vector<WalkedChunk> out;
    for (size_t pos = 0; pos + 16 <= image.size() && out.size() < 32;) {
        const uint8_t* p = image.data() + pos;
        out.push_back({uint32_t(pos), LoadU32be(p), LoadU32be(p + 4), LoadU32be(p + 8), LoadU32be(p + 12)});
        if (out.back().next == 0) break;
        pos += out.back().next;
    }
    return out;
}

TEST(FlashImageBuilderTest, ChunksCarryBigEndianHeadersAndCrcs)
{
    // The first chunk is spread over 0x200 bytes of the image. It carries three data bytes and the
    // two strings that land in its header area.
    FlashImageBuilder::Chunk first{0xE3000100, {1, 2, 3}, 0x200, false, "boot", "v1", "x"};
    auto image = FlashImageBuilder()
                     .Add(first)
                     .Add(kDefaultDbChunkId, std::vector<uint8_t>(40, 0x11), 0x100, true)
                     .Add(kUserDbChunkId, std::vector<uint8_t>(10, 0x22))
                     .Build();
    // Each chunk takes up its span, and the last one, which has no span, takes exactly its size:
    // 0x200 + 0x100 + (128 + 10) = 906 bytes.
    ASSERT_EQ(0x200u + 0x100 + 128 + 10, image.size());
    auto chunks = Walk(image);
    ASSERT_EQ(3u, chunks.size());
    EXPECT_EQ(0xE3000100u, chunks[0].id);
    // A chunk's content starts with a 128-byte header area, and length counts everything after the
    // 16-byte header: 128 + 3 - 16 = 115.
    EXPECT_EQ(128u + 3 - 16, chunks[0].length);
    EXPECT_EQ(0x200u, chunks[0].next);
    // The check word is a CRC over exactly the length bytes that follow the header.
    EXPECT_EQ(Crc32Mpeg2(kCrc32Mpeg2Init, image.data() + 16, chunks[0].length), chunks[0].check);
    EXPECT_EQ(0, std::memcmp(image.data() + 16, "boot\0", 5));
    EXPECT_EQ(0, std::memcmp(image.data() + 32, "v1\0", 3));
    // The header area past the strings is filled with 0xFF.
    EXPECT_EQ(0xFF, image[64]);
    EXPECT_EQ(0xFF, image[0x100]);  // span padding
    // With the builder's last flag set, the check word holds this fixed value rather than a CRC.
    EXPECT_EQ(0x4E435243u, chunks[1].check);
    EXPECT_EQ(0u, chunks[2].next);
    // The image ends right at the last chunk's data: 0x300 + 16 + 122 = 906.
    EXPECT_EQ(image.size(), chunks[2].offset + chunks[2].length + 16);
}

TEST(FlashImageBuilderTest, StandardImageHasTheFourChunksAndItsSize)
{
    auto image = FlashImageBuilder::StandardImage(0x100000, 9);
    ASSERT_EQ(0x100000u, image.size());
    auto chunks = Walk(image);
    ASSERT_EQ(4u, chunks.size());
    EXPECT_EQ(kCodeChunkId, chunks[1].id);
    EXPECT_EQ(kDefaultDbChunkId, chunks[2].id);
    EXPECT_EQ(kUserDbChunkId, chunks[3].id);
    // The user database chunk runs past 0x20080 bytes, counting its header.
    EXPECT_GT(chunks[3].length + 16, 0x20080u);  // a user database area follows its header
    EXPECT_EQ(image.size(), chunks[3].offset + chunks[3].length + 16);
    // The seed changes the contents, so two seeds give different images.
    EXPECT_NE(FlashImageBuilder::StandardImage(0x100000, 10), image);
}

TEST(SimFaultDiceTest, BurstsKeepTheShareOfHitBytes)
{
    SimFaultDice dice;
    dice.Configure(0.01, 0.002, 0.0, 32, 5);
    int corrupt = 0, drop = 0, runs = 0;
    auto last = SimFaultDice::Action::None;
    const int n = 2000000;
    for (int i = 0; i < n; ++i) {
        auto a = dice.Next();
        corrupt += a == SimFaultDice::Action::Corrupt;
        drop += a == SimFaultDice::Action::Drop;
        // A run begins at every hit byte whose action differs from the byte before, so a burst of
        // equal actions counts once.
        runs += a != SimFaultDice::Action::None && a != last;
        last = a;
    }
    // Over 2,000,000 bytes the corrupt share must stay within 0.0085..0.0115, that is 17,000 to
    // 23,000 bytes.
    EXPECT_NEAR(0.01, double(corrupt) / n, 0.0015);
    EXPECT_NEAR(0.002, double(drop) / n, 0.0006);
    // Fewer runs than a sixteenth of the hits means the runs average more than 16 bytes each.
    EXPECT_LT(runs, (corrupt + drop) / 16);  // they come in bursts, not one by one
}

class SimPacketTest : public ::testing::Test {
protected:
    // The image is copied into m_image before it is moved into the link, so tests can compare
    // against what the simulator started with.
    bool Start(StbSimOptions o = {}, std::vector<uint8_t> image = SmallImage())
    {
        m_image = image;
        bool packet = o.generation == StbGeneration::Packet;
        PacketTiming timing;
        timing.moveReplyMs = 300;  // a lost reply costs this much
        auto started = m_link.Start(std::move(image), std::move(o), kProtocolPacket, timing);
        if (!started) ADD_FAILURE() << started.message();
        // Legacy receivers never get a handshake here, and a test that clears m_handshake drives
        // the handshake itself.
        return bool(started) && (!packet || !m_handshake || Handshake());
    }
    // The receiver takes packets only after the handshake.
    bool Handshake()
    {
        uint32_t version = 0;
        // Succeeds only when the link answers and the receiver settles on the packet protocol.
        return Command().Handshake(version, {}, {}) == kLinkOk && version == kProtocolPacket;
    }
    // Both accessors dereference what SimLink::Start created, so they may be used only after Start
    // has succeeded.
    StbSimulator& Sim() { return *m_link.sim; }
    StbCommand& Command() { return *m_link.command; }

    SimLink m_link;
    std::vector<uint8_t> m_image;
    bool m_handshake = true;
};

TEST_F(SimPacketTest, AnswersTheHandshakeWithTheComplementAgainAndAgain)
{
    // Keeps Start from handshaking, so both handshakes below are this test's and the count at the
    // end is exactly 2.
    m_handshake = false;
    ASSERT_TRUE(Start());
    uint32_t version = 0;
    ASSERT_EQ(kLinkOk, Command().Handshake(version, {}, {}));
    EXPECT_EQ(kProtocolPacket, version);
    ChunkTable table;
    ASSERT_EQ(kLinkOk, Command().GetStbInfo(version, table));
    // GetStbInfo reuses version for the receiver's own version, which differs from the protocol
    // version the handshake reports.
    EXPECT_EQ(0x30u, version);
    EXPECT_EQ(4u, table.count);
    // A second session finds the receiver still in its packet mode.
    version = 0;
    ASSERT_EQ(kLinkOk, Command().Handshake(version, {}, {}));
    EXPECT_EQ(kProtocolPacket, version);
    EXPECT_EQ(2, Sim().Stats().handshakes);
}

TEST_F(SimPacketTest, LegacyReceiverEchoesTheBanner)
{
    StbSimOptions o;
    o.generation = StbGeneration::Legacy;
    ASSERT_TRUE(Start(o));
    uint32_t version = 0;
    ASSERT_EQ(kLinkOk, Command().Handshake(version, {}, {}));
    EXPECT_EQ(kProtocolFormat2, version);
}

TEST_F(SimPacketTest, ReportsTheConfiguredVersionAndSizeCode)
{
    StbSimOptions o;
    o.version = 0;
    o.flashSizeCode = 12;
    ASSERT_TRUE(Start(o));
    // The 0xAA starting value shows that the reply really wrote a zero.
    uint32_t version = 0xAA;
    ChunkTable table;
    ASSERT_EQ(kLinkOk, Command().GetStbInfo(version, table));
    EXPECT_EQ(0u, version);
    // Size code 12 shows up as a 2 MiB flash.
    EXPECT_EQ(0x200000u, table.flashSize);
}

// Download: the code chunk is sent (compressed when that helps), every other chunk
// is moved; the burn writes exactly the assembled image into the flash.
TEST_F(SimPacketTest, BurnWritesTheAssembledImage)
{
    std::vector<std::vector<uint8_t>> burned;
    StbSimOptions o;
    // Collects each flash image the simulator burns, so the test can check that exactly one burn
    // happened.
    o.onBurn = [&burned](const std::vector<uint8_t>& f) { burned.push_back(f); };
    // The process id keeps the file apart from those of other test processes.
    auto file = std::filesystem::temp_directory_path() /
                ("chanforge-sim-burn-" + std::to_string(::getpid()) + ".abs");
    o.flashFile = file.string();
    ASSERT_TRUE(Start(o));
    uint32_t version = 0;
    ChunkTable table;
    ASSERT_EQ(kLinkOk, Command().GetStbInfo(version, table));
    auto chunks = Walk(m_image);
    // A 0x6000-byte block of 'A' compresses well, so the command object should send it compressed.
    std::vector<uint8_t> code(0x6000, 'A');  // compresses well
    auto expected = m_image;
    // The expected flash is the starting image with the start of the code chunk replaced by the
    // sent block.
    std::copy(code.begin(), code.end(), expected.begin() + chunks[1].offset);

    ASSERT_EQ(kLinkOk, Command().SetAddress(0));
    ASSERT_EQ(kLinkOk, Command().MoveChunk(chunks[0].id, chunks[0].next));
    ASSERT_EQ(kLinkOk, Command().TransferData(code, {}, CancelAfter(30)));
    // The rest of the code chunk's span follows straight after the block, so the SDRAM fills
    // contiguously up to the default database.
    auto rest = std::span<const uint8_t>(m_image).subspan(chunks[1].offset + code.size(),
                                                          chunks[1].next - code.size());
    ASSERT_EQ(kLinkOk, Command().TransferData(rest, {}, CancelAfter(30)));
    ASSERT_EQ(kLinkOk, Command().MoveChunk(chunks[2].id, chunks[2].next));
    // The last chunk's next field is zero, and that value is passed as its size.
    ASSERT_EQ(kLinkOk, Command().MoveChunk(chunks[3].id, 0));
    EXPECT_EQ(m_image, Sim().Flash());  // nothing burned yet
    ASSERT_EQ(kLinkOk, Command().BurnFlash(0x200000, {}));
    EXPECT_EQ(expected, Sim().Flash());
    ASSERT_EQ(1u, burned.size());
    EXPECT_EQ(expected, burned[0]);
    std::vector<uint8_t> written;
    EXPECT_TRUE(ReadWholeFile(file.string(), written));
    EXPECT_EQ(expected, written);
    std::filesystem::remove(file);
    auto stats = Sim().Stats();
    EXPECT_GE(stats.compressedTransfers, 1);
    // Exactly two transfers were made, and at least one of them, the 'A' block, went compressed.
    EXPECT_EQ(2, stats.compressedTransfers + stats.plainTransfers);
}

// A reply lost on the way makes the PC repeat "move" with the same sequence: the
// receiver answers again without copying the chunk a second time.
TEST_F(SimPacketTest, RepeatedCommandIsNotExecutedTwice)
{
    ASSERT_TRUE(Start());
    auto chunks = Walk(m_image);
    // SDRAM writing starts at 0x100. The window read below starts there too.
    ASSERT_EQ(kLinkOk, Command().SetAddress(0x100));
    Sim().InjectFault(StbFault::DropPacket);
    ASSERT_EQ(kLinkOk, Command().MoveChunk(chunks[2].id, 0x400));
    std::vector<uint8_t> marker(16, 0x5C);
    ASSERT_EQ(kLinkOk, Command().TransferData(marker, {}, CancelAfter(10)));
    EXPECT_EQ(1, Sim().Stats().repeatedCommands);
    auto sdram = Sim().Sdram(0x100, 0x410);
    // The marker sits just after the 0x400 moved bytes, so the address advanced once. Had the move
    // run twice, the marker would sit 0x400 bytes further on and both checks would fail.
    EXPECT_TRUE(std::equal(sdram.begin(), sdram.begin() + 0x400, m_image.begin() + chunks[2].offset));
    EXPECT_TRUE(std::equal(marker.begin(), marker.end(), sdram.begin() + 0x400));
}

TEST_F(SimPacketTest, ReceiverErrorsComeFromTheMemoryModelAndTheRules)
{
    StbSimOptions o;
    // A status rule on the version command, whose status 0x10006 comes back unchanged from
    // GetStbInfo.
    o.statusRules["version"] = {1, 0x10006, 1};
    ASSERT_TRUE(Start(o));
    uint32_t version = 0;
    ChunkTable table;
    EXPECT_EQ(0x10006u, Command().GetStbInfo(version, table));
    // Before any SetAddress, a move fails as address not initialised.
    EXPECT_EQ(kStbAddressNotInit, Command().MoveChunk(kBootChunkId, 16));
    EXPECT_EQ(kStbNothingToBurn, Command().BurnFlash(0x200000, {}));
    // The refused SetAddress is followed by a good one, so the next move reaches the chunk lookup
    // instead of failing on the address again.
    EXPECT_EQ(kStbAddressOverflow, Command().SetAddress(0x800000));
    ASSERT_EQ(kLinkOk, Command().SetAddress(0));
    EXPECT_EQ(kStbChunkNotFound, Command().MoveChunk(0x05FA0100, 16));
    std::vector<uint8_t> buffer(0x1000);
    uint32_t size = 0;
    // A dump that starts near the top of the 32-bit range is refused as a parameter error.
    EXPECT_EQ(kStbParameterError, Command().DumpFlash(buffer, size, {}, {}, 0x7FFFFFF0, 16));
    auto stats = Sim().Stats();
    // The PC sent the failing version command only once.
    EXPECT_EQ(1, stats.CountOf("version"));  // receiver errors are never repeated
}

// The receiver decodes a compressed transfer as its packets arrive and judges the
// stream at its last byte: a stream that is cut short, runs on past its end or
// announces another size than the command is refused and nothing is stored.
TEST_F(SimPacketTest, CompressedTransfersAreDecodedAsTheyArriveAndCheckedAtTheEnd)
{
    std::vector<uint8_t> block(5000);
    // Every seventh byte takes its index's low byte and the rest are 'x', so the data compresses
    // but is not all one value.
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i % 7 == 0 ? i : 'x');
    std::vector<uint8_t> stream;
    ASSERT_EQ(kLinkOk, Compress(block, stream));
    std::vector<uint8_t> otherSize = stream;
    otherSize[5] ^= 1;  // the header's uncompressed size, low byte
    std::vector<uint8_t> runsOn = stream;
    // Three zero bytes follow the stream's end.
    runsOn.insert(runsOn.end(), 3, 0);
    // The last two bytes of the stream are dropped.
    const std::vector<uint8_t> cutShort(stream.begin(), stream.end() - 2);
    const struct {
        const char* name;
        const std::vector<uint8_t>& wire;
        uint8_t status;
    } cases[] = {{"other size", otherSize, 1}, {"runs on", runsOn, 1}, {"cut short", cutShort, 1},
                 {"whole", stream, 3}};  // last: the others must find nothing stored
    ASSERT_TRUE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes from address 0, so a refused case leaving anything stored would show up
        // in the same SDRAM.
        ASSERT_EQ(kLinkOk, Command().SetAddress(0));
        const std::string command =
            "transfer -z " + std::to_string(block.size()) + " " + std::to_string(c.wire.size()) + "\r";
        // The command object is bypassed here so the test can announce a size and send a stream
        // that may not match it.
        ASSERT_EQ(kLinkOk, Command().PacketGeneration().ExecCommand(command, 1000));
        Packet reply;
        uint32_t index = 1;
        // Data packets are numbered from 1 and carry up to 1024 bytes each. A 2,500-byte stream
        // goes as packets 1, 2 and 3 carrying 1024, 1024 and 452 bytes. A reply is read after each
        // packet.
        for (size_t sent = 0; sent < c.wire.size(); sent += 1024, ++index) {
            const size_t count = std::min<size_t>(1024, c.wire.size() - sent);
            ASSERT_EQ(kLinkOk, Command().Packets().SendDataPacket(index, c.wire.data() + sent, count));
            ASSERT_EQ(kLinkOk, Command().Packets().ReceivePacket(reply, 1500));
        }
        // Only the reply to the last packet carries the verdict on the whole stream.
        EXPECT_EQ(c.status, reply.payload[0]);
        const std::vector<uint8_t> stored = Sim().Sdram(0, block.size());
        // The block must be in SDRAM exactly when the stream was accepted.
        EXPECT_EQ(c.status == 3, stored == block);
    }
}

// Paced at 115200 baud a dump cannot beat the wire: 11 bits a byte.
TEST_F(SimPacketTest, PacingHoldsToTheLineRate)
{
    StbSimOptions o;
    o.baud = 115200;
    ASSERT_TRUE(Start(o));
    std::vector<uint8_t> buffer(0x2000);
    uint32_t size = 0;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(kLinkOk, Command().DumpFlash(buffer, size, {}, CancelAfter(20), 0x1000, 0x2000));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto stats = Sim().Stats();
    // At 8E1 each byte takes 11 bits on the line: a start bit, 8 data bits, a parity bit and a
    // stop bit. All bytes in both directions are counted.
    double wire = double(stats.bytesIn + stats.bytesOut) * 11 / 115200;
    // The 3% margin leaves room for clock granularity, not for running faster than the line.
    EXPECT_GE(seconds, 0.97 * wire);
    // 0.3 s at 115200 baud is about 3,142 bytes.
    EXPECT_GT(wire, 0.3);  // enough bytes went both ways for the bound to mean something
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), m_image.begin() + 0x1000));
}

// Pauses shorter than the PC's time-outs only cost time: the data still arrives.
TEST_F(SimPacketTest, DelayedBytesStillArriveIntact)
{
    StbSimOptions o;
    o.delayRate = 0.002;
    o.delayMs = 20;
    // A fixed seed makes the same bytes get delayed on every run.
    o.seed = 4;
    ASSERT_TRUE(Start(o));
    std::vector<uint8_t> buffer(0x8000);
    uint32_t size = 0;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(kLinkOk, Command().DumpFlash(buffer, size, {}, CancelAfter(20), 0x8000, 0x8000));
    auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), m_image.begin() + 0x8000));
    auto delayed = Sim().Stats().delayedBytes;
    EXPECT_GT(delayed, 5u);
    // Each delayed byte should add at least 20 ms, with five delays let off the bound. For
    // example, 30 delayed bytes must take at least 500 ms. Because of the check above, the
    // subtraction cannot go below zero.
    EXPECT_GE(elapsed, std::chrono::milliseconds(20) * (delayed - 5));
}

TEST_F(SimPacketTest, StopsPromptlyWhileAClientIsConnected)
{
    ASSERT_TRUE(Start());
    auto t0 = std::chrono::steady_clock::now();
    // The port in m_link is still open, so the simulator has a connected client when it is
    // stopped.
    Sim().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    EXPECT_FALSE(Sim().IsRunning());
}

// ---------------------------------------------------------------- the program

class StbSimProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name give each test its own directory.
        m_dir = std::filesystem::temp_directory_path() /
                ("chanforge-stbsim-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // A child that Terminate did not reap is killed and reaped here, so no process outlives
        // the test.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
        std::filesystem::remove_all(m_dir);
    }

    // Starts the program with `args`; its standard output is readable from m_out.
    bool Spawn(std::vector<std::string> args)
    {
        // The program is looked for under the build directory given at compile time.
        std::string program = std::string(CHANFORGE_BINARY_DIR) + "/bin/chanforge-stbsim";
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        // The argv pointers point into args, which lives until posix_spawn has returned.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, standard output goes to the pipe's write end, the read end is closed and
        // standard error goes to /dev/null.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
        return rc == 0;
    }

    // The first line of standard output, waiting at most 5 s.
    std::string FirstLine()
    {
        std::string line;
        char c = 0;
        // Reads one byte at a time so nothing past the newline is consumed. It stops after 512
        // characters, at a newline, at end of file or on a read error, or after 5 s without data.
        // The newline is not returned.
        while (line.size() < 512) {
            pollfd fd{m_out, POLLIN, 0};
            if (::poll(&fd, 1, 5000) <= 0 || ::read(m_out, &c, 1) != 1 || c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    // Exit status after SIGTERM, or -1.
    int Terminate()
    {
        ::kill(m_pid, SIGTERM);
        // Polls every 10 ms for up to about 5 s. A child still running is left for TearDown to
        // kill.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Clearing m_pid keeps TearDown from signalling a process that has already been
                // reaped.
                m_pid = -1;
                // A child ended by a signal also yields -1.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    int m_out = -1;
};

TEST_F(StbSimProgramTest, ServesTheFileAndWritesEachBurnBack)
{
    auto image = SmallImage(21);
    std::string path = (m_dir / "flash.abs").string();
    ASSERT_TRUE(WriteFileAtomically(path, image));
    auto chunks = Walk(image);
    // The code chunk starts here, so the inverted byte lands inside the data this test sends.
    const size_t fault = chunks[1].offset + 5;  // every burn stores this byte inverted
    ASSERT_TRUE(Spawn({"--generation", "legacy", "--fail", "move=0x10003:1", "--burn-fault",
                       std::to_string(fault), path}));
    std::string line = FirstLine();
    std::string prefix = "serving " + path + " on ";
    // rfind with position 0 checks that the line starts with the prefix.
    ASSERT_EQ(0u, line.rfind(prefix, 0)) << line;
    std::string device = line.substr(prefix.size());
    // The simulator serves on a pseudo-terminal.
    EXPECT_EQ(0u, device.rfind("/dev/pts/", 0)) << device;

    {
        SerialPort port;
        ASSERT_TRUE(port.Open(device, 115200, kParityEven, 1));
        StbCommand command(port);
        uint32_t version = 0;
        ASSERT_TRUE(ConnectToReceiver(command, version));
        EXPECT_EQ(0x21u, version);
        ASSERT_EQ(kLinkOk, command.SetAddress(0));
        // Here the --fail rule's status shows up as a target error instead of the raw status.
        EXPECT_EQ(kLinkTargetError, command.MoveChunk(chunks[0].id, chunks[0].next));  // --fail, once
        ASSERT_EQ(kLinkOk, command.MoveChunk(chunks[0].id, chunks[0].next));
        // The code fills the code chunk's whole span.
        std::vector<uint8_t> code(chunks[1].next, 0x3C);
        ASSERT_EQ(kLinkOk, command.TransferData(code, {}, CancelAfter(30)));
        ASSERT_EQ(kLinkOk, command.BurnFlash(0x200000, {}));
        std::copy(code.begin(), code.end(), image.begin() + chunks[1].offset);
        // The expected file holds the sent code with the --burn-fault byte inverted.
        image[fault] ^= 0xFF;
    }
    // The braces above closed the port before the file is read back.
    std::vector<uint8_t> written;
    ASSERT_TRUE(ReadWholeFile(path, written));
    EXPECT_EQ(image, written);
    EXPECT_EQ(0, Terminate());
}

// Without a file the program serves the factory image, so that a first upload
// gets databases the editor opens.
TEST_F(StbSimProgramTest, MissingFileServesTheFactoryImage)
{
    std::string error;
    const std::vector<uint8_t> factory = FactoryImage(error);
    ASSERT_FALSE(factory.empty()) << error;
    const std::string path = (m_dir / "new.abs").string();
    ASSERT_TRUE(Spawn({path}));
    const std::string line = FirstLine();
    const std::string prefix = "serving " + path + " on ";
    ASSERT_EQ(0u, line.rfind(prefix, 0)) << line;
    SerialPort port;
    ASSERT_TRUE(port.Open(line.substr(prefix.size()), 115200, kParityEven, 1));
    StbCommand command(port);
    uint32_t version = 0;
    ASSERT_TRUE(ConnectToReceiver(command, version));
    std::vector<uint8_t> dumped(0x200000);
    uint32_t size = 0;
    // Start 0 and length 0 dump the flash, and size reports how many bytes came back, which sets
    // the length compared below.
    ASSERT_EQ(kLinkOk, command.DumpFlash(dumped, size, {}, CancelAfter(30), 0, 0));
    dumped.resize(size);
    EXPECT_TRUE(dumped == factory);
    EXPECT_EQ(0, Terminate());
}

TEST_F(StbSimProgramTest, RefusesBadCommandLines)
{
    // Each line is either malformed or has no flash file. The last is an empty command line.
    for (std::vector<std::string> args : {std::vector<std::string>{"--bogus", "x.abs"},
                                          {"--generation", "modem", "x.abs"},
                                          {"--corrupt", "1.5", "x.abs"},
                                          {"--fail", "move", "x.abs"},
                                          {"--burn-fault", "-1", "x.abs"},
                                          {"--baud"},
                                          {}}) {
        ASSERT_TRUE(Spawn(args));
        int status = 0;
        ASSERT_EQ(m_pid, ::waitpid(m_pid, &status, 0));
        // Clearing m_pid and m_out after each run keeps the next Spawn and TearDown from acting on
        // stale values.
        m_pid = -1;
        ::close(m_out);
        m_out = -1;
        // The argument count tells which command line failed. Each must end with exit status 2.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args.size();
    }
}

}  // namespace
}  // namespace cf::test
