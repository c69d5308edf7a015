// The packet command generation against a scripted receiver: each test plays
// the exact replies that exercise one rule of the exchange.
#include "Lzma.h"
#include "PacketCommands.h"
#include "PtyPeer.h"
#include "StbCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace cf {
namespace {

using test::DataPacket;
using test::PtyPeer;
using test::StatusPacket;
using test::WirePacket;
using namespace std::chrono_literals;

// Cuts every reply wait to a few hundred milliseconds so that tests running into time-outs, such
// as five unanswered attempts, end quickly; the waits for single burn, dump and transfer packets
// are shorter than the command reply waits.
PacketTiming ShortTiming()
{
    PacketTiming timing;
    timing.versionReplyMs = timing.chunkReplyMs = timing.addressReplyMs = timing.moveReplyMs = 300;
    timing.burnReplyMs = timing.dumpReplyMs = timing.transferReplyMs = timing.rebootReplyMs = 300;
    timing.burnPacketMs = 150;
    timing.dumpPacketMs = 200;
    timing.transferAckMs = 200;
    return timing;
}

// Raw bytes of a text, with no terminating zero, used for payloads such as burn marks.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class PacketCommandsTest : public ::testing::Test {
protected:
    // Opens the PC side on the pty's slave end at 115200 baud with even parity and selects the
    // packet protocol generation for the command object. Log lines are stored as "level:text"
    // under the same mutex that guards the received packets.
    void SetUp() override
    {
        ASSERT_TRUE(port.Open(peer.SlavePath(), 115200, kParityEven, 1));
        command.SetProtocolVersion(kProtocolPacket);
        command.SetLogSink([this](int level, const std::string& text) {
            std::lock_guard lock(mutex);
            logs.push_back(std::to_string(level) + ":" + text);
        });
    }

    // Receiver stand-in: reads `count` packets and answers each with what `answer` gives.
    void Serve(int count, std::function<std::vector<WirePacket>(const WirePacket&, int)> answer)
    {
        // Runs on the peer's own thread. Each packet is recorded under the mutex before it is
        // answered, and a 3000 ms read time-out ends the script when the PC side sends fewer than
        // count packets.
        peer.Run([this, count, answer](PtyPeer& p) {
            for (int n = 0; n < count; ++n) {
                WirePacket packet;
                if (!p.ReadPacket(packet, 3000)) return;
                {
                    std::lock_guard lock(mutex);
                    received.push_back(packet);
                }
                // All replies in the list go out back to back, so one packet can be answered by
                // several, as the burn and dump scripts need.
                for (const WirePacket& reply : answer(packet, n)) p.Send(reply);
            }
        });
    }
    // Joins the peer thread first so that the list is complete and no longer changing; call it
    // only after the command under test has returned.
    std::vector<WirePacket> Received()
    {
        peer.Join();
        return received;
    }
    std::vector<std::string> Logs()
    {
        std::lock_guard lock(mutex);
        return logs;
    }

    PtyPeer peer;
    SerialPort port;
    StbCommand command{port, ShortTiming()};
    std::mutex mutex;
    std::vector<WirePacket> received;
    std::vector<std::string> logs;
};

// --- command exchange --------------------------------------------------------

class ExecStatusTest : public PacketCommandsTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(ExecStatusTest, StatusZeroTwoOrThreeIsSuccess)
{
    // The status packet echoes the command's sequence, with the parameter as its status byte and 0
    // as its value.
    Serve(1, [](const WirePacket& cmd, int) { return std::vector{StatusPacket(cmd.sequence, GetParam(), 0)}; });
    EXPECT_EQ(command.SetAddress(4096), kLinkOk);
    const auto sent = Received();
    // One packet sent as attempt 0 and an empty log show that statuses 0, 2 and 3 succeed without
    // any repeat.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kPacketCommand);
    EXPECT_EQ(sent[0].Text(), "address 4096\r");
    EXPECT_EQ(sent[0].attempt, 0);
    EXPECT_TRUE(Logs().empty());
}

INSTANTIATE_TEST_SUITE_P(Statuses, ExecStatusTest, ::testing::Values(0, 2, 3));

TEST_F(PacketCommandsTest, ReceiverErrorEndsTheCommandAtOnce)
{
    // A receiver error code in the status value ends the exchange at once with that code; the 50
    // ms drain confirms that nothing was sent again.
    Serve(1, [](const WirePacket& cmd, int) { return std::vector{StatusPacket(cmd.sequence, 1, kStbChunkNotFound)}; });
    EXPECT_EQ(command.MoveChunk(0x03FC0100, 1000), kStbChunkNotFound);
    const auto sent = Received();
    EXPECT_TRUE(peer.Drain(50).empty());  // not repeated
    // Both numbers go out in decimal: 0x03FC0100 is 66846976.
    EXPECT_EQ(sent[0].Text(), "move 66846976 1000\r");
}

TEST_F(PacketCommandsTest, SmallErrorCodeIsRepeatedFiveTimesInOneExchange)
{
    // Status 1 with the small code 29 is retried inside one exchange: all five attempts keep the
    // first sequence and count attempts 0 to 4, and after the fifth the code itself,
    // kLinkHeadCrcError, is returned.
    Serve(5, [](const WirePacket& cmd, int) { return std::vector{StatusPacket(cmd.sequence, 1, 29)}; });
    EXPECT_EQ(command.RebootStb(), kLinkHeadCrcError);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 5u);
    for (uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sent[i].sequence, sent[0].sequence);
        EXPECT_EQ(sent[i].attempt, i);
        EXPECT_EQ(sent[i].Text(), "reboot\r");
    }
    // The first failure logs the whole message with the command text, and later retries log only a
    // dot, which gives five lines.
    const auto log = Logs();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "0:\r\n->Error:Check packet head CRC error! in execute command:reboot\r Retry.");
    EXPECT_EQ(log[1], "0:.");
}

TEST_F(PacketCommandsTest, ReplyOfAnotherSequenceIsNotTakenAndLateSuccessIsLogged)
{
    // The first reply carries the previous sequence, so it is not taken and counts as an
    // unrecognized packet. The retry's reply matches, and a success that follows an error is
    // logged as "OK".
    Serve(2, [](const WirePacket& cmd, int n) {
        return std::vector{StatusPacket(n == 0 ? cmd.sequence - 1 : cmd.sequence, 0, 0)};
    });
    EXPECT_EQ(command.RebootStb(), kLinkOk);
    EXPECT_EQ(Received().size(), 2u);
    const auto log = Logs();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "0:\r\n->Error:Packet not recognize! in execute command:reboot\r Retry.");
    EXPECT_EQ(log[1], "0:OK");
}

TEST_F(PacketCommandsTest, StatusReplyOfWrongLengthOrTypeIsNotRecognized)
{
    // Even-numbered replies lose their last payload byte (length 4) and odd ones are data packets.
    // Neither counts as a status reply, so five such attempts end with kLinkPacketNotRecognized.
    Serve(5, [](const WirePacket& cmd, int n) {
        WirePacket reply = StatusPacket(cmd.sequence, 0, 0);
        if (n % 2 == 0) {
            reply.payload.pop_back();
            reply.length = 4;
        } else {
            reply = DataPacket(cmd.sequence, 0, {0, 0, 0, 0});
        }
        return std::vector{reply};
    });
    EXPECT_EQ(command.RebootStb(), kLinkPacketNotRecognized);
}

TEST_F(PacketCommandsTest, ErrorStatusWithoutCodeIsStillAFailure)
{
    // Status 1 with value 0 is a failure without a code. It is retried like a small error and,
    // after five attempts, ends as kLinkGenericError.
    Serve(5, [](const WirePacket& cmd, int) { return std::vector{StatusPacket(cmd.sequence, 1, 0)}; });
    EXPECT_EQ(command.SetAddress(0), kLinkGenericError);
    EXPECT_EQ(Received().size(), 5u);
}

TEST_F(PacketCommandsTest, NoReplyGivesNoPacketAfterFiveAttempts)
{
    // Nothing is ever answered, so all five attempts run out and the result is kLinkNoPacket.
    Serve(5, [](const WirePacket&, int) { return std::vector<WirePacket>{}; });
    EXPECT_EQ(command.RebootStb(), kLinkNoPacket);
    EXPECT_EQ(Received().size(), 5u);
}

TEST_F(PacketCommandsTest, RepeatCommandNeverStartsAFreshExchange)
{
    // The first burn is sent outside any exchange and never answered. RepeatCommand must go on
    // with its sequence instead of opening a new one, and the small errors on the repeats are
    // retried without any log line.
    ASSERT_EQ(command.Packets().SendCommandPacket("burn\r", false), kLinkOk);
    Serve(4, [](const WirePacket& cmd, int n) {
        if (n == 0) return std::vector<WirePacket>{};  // the first command, not answered
        return std::vector{StatusPacket(cmd.sequence, n < 3 ? 1 : 0, 5)};
    });
    EXPECT_EQ(command.PacketGeneration().RepeatCommand("burn\r", 200), kLinkOk);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 4u);
    // Attempts count on from the unanswered first packet: 1, 2 and 3, all on the same sequence.
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].sequence, sent[0].sequence);
        EXPECT_EQ(sent[i].attempt, i);
    }
    EXPECT_TRUE(Logs().empty());
}

// --- commands answered with data ---------------------------------------------

std::vector<uint8_t> VersionPayload(uint32_t version)
{
    // Four bytes holding the value through test::PutU32; the dump script also uses it to announce
    // the dump length.
    std::vector<uint8_t> bytes;
    test::PutU32(bytes, version);
    return bytes;
}

std::vector<uint8_t> TablePayload(int records)
{
    // A chunk table reply: two leading bytes, then one 128-byte record for each entry, each with
    // the same leading id bytes and a next of 0x1000 set through byte 10. The test below expects
    // the first byte to yield a flash size of 0x200000 and the second to land in extra.
    std::vector<uint8_t> bytes = {5, 9};
    for (int i = 0; i < records; ++i) {
        std::vector<uint8_t> record(128, 0);
        record[0] = 0x03;
        record[1] = 0xFC;
        record[2] = 0x01;
        record[10] = 0x10;  // next 0x1000
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

TEST_F(PacketCommandsTest, StbInfoReadsVersionAndChunkTable)
{
    // Packet 0 is "version" and gets the version payload; packet 1 is "chunk" and gets the table.
    // Each comes as a data packet on its own command's sequence.
    Serve(2, [](const WirePacket& cmd, int n) {
        return std::vector{DataPacket(cmd.sequence, 0, n == 0 ? VersionPayload(0x31) : TablePayload(3))};
    });
    uint32_t version = 0;
    ChunkTable table;
    EXPECT_EQ(command.GetStbInfo(version, table), kLinkOk);
    EXPECT_EQ(version, 0x31u);
    EXPECT_EQ(table.count, 3u);
    EXPECT_EQ(table.flashSize, 0x200000u);
    EXPECT_EQ(table.extra, 9u);
    EXPECT_EQ(table.records[2].next, 0x1000u);
    const auto sent = Received();
    EXPECT_EQ(sent[0].Text(), "version\r");
    EXPECT_EQ(sent[1].Text(), "chunk\r");
    // Each command opens its own exchange, so "chunk" uses a sequence one above that of "version".
    EXPECT_EQ(sent[1].sequence, sent[0].sequence + 1);
}

TEST_F(PacketCommandsTest, EmptyVersionReplyMeansVersionZeroAndNoTable)
{
    // Status 0 is no data: the command is asked again, and five of them end the
    // exchange with success but without a reply.
    Serve(5, [](const WirePacket& cmd, int) { return std::vector{StatusPacket(cmd.sequence, 0, 0)}; });
    // version and table.count start nonzero to show that both are reset when no data arrives.
    uint32_t version = 77;
    ChunkTable table;
    table.count = 4;
    EXPECT_EQ(command.GetStbInfo(version, table), kLinkOk);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(table.count, 0u);
    const auto sent = Received();
    // Without version data the chunk table is never asked for.
    EXPECT_TRUE(peer.Drain(50).empty());  // no "chunk" asked
    for (const WirePacket& packet : sent) EXPECT_EQ(packet.Text(), "version\r");
}

TEST_F(PacketCommandsTest, ExecutedWithoutDataStartsAFreshExchangeAndEndsWith42)
{
    // Status 3 with no data differs from status 0: each attempt opens a new exchange (next
    // sequence, attempt 0), and after five the result is kLinkCommandExecuted (42) with an empty
    // reply.
    Serve(5, [](const WirePacket& cmd, int) { return std::vector{StatusPacket(cmd.sequence, 3, 0)}; });
    CommandReply reply;
    EXPECT_EQ(command.PacketGeneration().ExecCommandForData("chunk\r", 200, reply), kLinkCommandExecuted);
    EXPECT_EQ(reply.length, 0u);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 5u);
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].sequence, sent[i - 1].sequence + 1);
        EXPECT_EQ(sent[i].attempt, 0);
    }
}

TEST_F(PacketCommandsTest, DataCommandStopsAtAReceiverErrorAndRepeatsSmallOnes)
{
    Serve(2, [](const WirePacket& cmd, int n) {
        // Code 12 is small, so the command is repeated on the same exchange as attempt 1; the
        // receiver error on the repeat ends GetStbInfo with that code.
        return std::vector{StatusPacket(cmd.sequence, 1, n == 0 ? 12 : kStbParameterError)};
    });
    uint32_t version = 0;
    ChunkTable table;
    EXPECT_EQ(command.GetStbInfo(version, table), kStbParameterError);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].attempt, 1);
}

// --- burn ----------------------------------------------------------------------

WirePacket BurnMark(uint32_t sequence, const std::string& mark)
{
    // Burn progress and outcome arrive as data packets whose payload is a text mark.
    return DataPacket(sequence, 0, Bytes(mark));
}

TEST_F(PacketCommandsTest, BurnReportsKibibyteProgressAndEnds)
{
    Serve(1, [](const WirePacket& cmd, int) {
        const uint32_t s = cmd.sequence;
        // Marks count kibibytes burned against 0x200000 bytes (2048 KiB): B0512 gives 25 and B1024
        // gives 50, B9999 is capped at 100, and the closing status 3 reports 100 once more. Status
        // 2 between marks does not end the burn.
        return std::vector{StatusPacket(s, 0, 0), BurnMark(s, "B0512\n"), StatusPacket(s, 2, 0),
                           BurnMark(s, "B1024\n"), BurnMark(s, "B9999\n"), StatusPacket(s, 3, 0)};
    });
    std::vector<int> progress;
    EXPECT_EQ(command.BurnFlash(0x200000, [&](int p) { progress.push_back(p); }), kLinkOk);
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 100, 100}));
}

TEST_F(PacketCommandsTest, BurnOutcomes)
{
    struct Case {
        std::function<WirePacket(uint32_t)> last;
        LinkError code;
    };
    // After the accepting status, mark "F" ends the burn with success and "E" with kLinkBurnError.
    // A status 1 returns its receiver code, or kLinkGenericError when the value is 0.
    const Case cases[] = {
        {[](uint32_t s) { return BurnMark(s, "F"); }, kLinkOk},
        {[](uint32_t s) { return BurnMark(s, "E"); }, kLinkBurnError},
        {[](uint32_t s) { return StatusPacket(s, 1, kStbNothingToBurn); }, kStbNothingToBurn},
        {[](uint32_t s) { return StatusPacket(s, 1, 0); }, kLinkGenericError},
    };
    for (const Case& c : cases) {
        Serve(1, [&c](const WirePacket& cmd, int) {
            return std::vector{StatusPacket(cmd.sequence, 0, 0), c.last(cmd.sequence)};
        });
        EXPECT_EQ(command.BurnFlash(0x200000, {}), c.code);
        // Joining before the next Serve keeps only one peer thread running per case.
        peer.Join();
    }
}

TEST_F(PacketCommandsTest, LostBurnIsAskedAgainWithRepeatedCommands)
{
    // Accepts the burn, then goes silent; the repeated "burn" learns it finished.
    Serve(2, [](const WirePacket& cmd, int n) {
        // "Bxx" is a mark with no number, and after it the peer stays silent. The PC then repeats
        // "burn" on the same sequence as attempt 1 and takes status 3 as finished.
        return n == 0 ? std::vector{StatusPacket(cmd.sequence, 0, 0), BurnMark(cmd.sequence, "Bxx")}
                      : std::vector{StatusPacket(cmd.sequence, 3, 0)};
    });
    std::vector<int> progress;
    EXPECT_EQ(command.BurnFlash(0x200000, [&](int p) { progress.push_back(p); }), kLinkOk);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Text(), "burn\r");
    EXPECT_EQ(sent[1].sequence, sent[0].sequence);
    EXPECT_EQ(sent[1].attempt, 1);
    EXPECT_EQ(progress.back(), 100);
}

// --- dump ------------------------------------------------------------------------

// A receiver dumping `data` in packets of 1024 bytes, announcing `announced` bytes.
struct DumpScript {
    // A scripted dump receiver: data holds the bytes sent in 1024-byte packets, and announced is
    // the length given in answer to request 0, which may differ from data's size.
    DumpScript(std::vector<uint8_t> bytes, uint32_t total) : data(std::move(bytes)), announced(total) {}

    std::vector<uint8_t> data;
    uint32_t announced = 0;
    int dropFirstRequestOf = -1;  // this packet is not answered the first time
    std::function<std::vector<WirePacket>(uint32_t sequence, uint32_t index)> override;

    // Commands get status 0, and a request names the wanted packet in its first four payload
    // bytes. Other packet types get no answer.
    std::vector<WirePacket> Answer(const WirePacket& packet)
    {
        if (packet.type == kPacketCommand) return {StatusPacket(packet.sequence, 0, 0)};
        if (packet.type != kPacketRequest) return {};
        const uint32_t index = packet.U32(0);
        // The field is reset on first use, so only the first request for that index goes
        // unanswered.
        if (static_cast<int>(index) == dropFirstRequestOf) {
            dropFirstRequestOf = -1;
            return {};
        }
        // A non-empty override replaces the normal answer for that index; an empty one falls
        // through to it.
        if (override) {
            auto replies = override(packet.sequence, index);
            if (!replies.empty()) return replies;
        }
        if (index == 0) return {DataPacket(packet.sequence, 0, VersionPayload(announced))};
        // Index n maps to bytes starting at (n-1)*1024: for 2500 bytes, index 3 gives bytes 2048
        // to 2499, which is 452 bytes. A request past the data gets no answer.
        const size_t from = (index - 1) * 1024;
        if (from >= data.size()) return {};
        const size_t to = std::min(data.size(), from + 1024);
        return {DataPacket(packet.sequence, index, {data.begin() + long(from), data.begin() + long(to)})};
    }
};

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> data(size);
    // The same offset in different 1024-byte packets differs by the packet number, so a packet
    // stored in the wrong place shows up in the comparison.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 10));
    return data;
}

TEST_F(PacketCommandsTest, DumpCollectsEveryPacketAndReportsProgress)
{
    // 2500 bytes come in three packets (1024, 1024, 452). Progress is reported per packet and
    // truncated: 1024/2500 gives 40, 2048/2500 gives 81, then 100.
    DumpScript script{Pattern(2500), 2500};
    Serve(5, [&](const WirePacket& p, int) { return script.Answer(p); });
    std::vector<uint8_t> buffer(0x800000, 0);
    uint32_t size = 0;
    std::vector<int> progress;
    EXPECT_EQ(command.DumpFlash(buffer, size, [&](int p) { progress.push_back(p); }, {}, 0x1000, 2500), kLinkOk);
    EXPECT_EQ(size, 2500u);
    EXPECT_TRUE(std::equal(script.data.begin(), script.data.end(), buffer.begin()));
    EXPECT_EQ(progress, (std::vector<int>{40, 81, 100}));
    const auto sent = Received();
    // The start address goes out in decimal (0x1000 is 4096), followed by the length.
    EXPECT_EQ(sent[0].Text(), "dump 4096 2500\r");
    EXPECT_EQ(sent[1].type, kPacketRequest);
    // Request 0 asks for the announced length, and requests 1 to 3 ask for the data packets.
    EXPECT_EQ(sent[1].U32(0), 0u);
    EXPECT_EQ(sent[4].U32(0), 3u);
}

TEST_F(PacketCommandsTest, DumpExpandsBlankPacketsAndSkipsLateCopies)
{
    DumpScript script{Pattern(3072), 3072};
    std::fill(script.data.begin() + 1024, script.data.begin() + 2048, 0xFF);
    // Packet 2 comes with the blank flag and its bytes end up as 0xFF. Ahead of it arrives a copy
    // of packet 1 filled with 0xAB, which must not overwrite the packet 1 already stored.
    script.override = [&](uint32_t sequence, uint32_t index) {
        if (index == 2) {
            WirePacket blank = DataPacket(sequence, 2, std::vector<uint8_t>(1024, 0xFF));
            blank.blank = 1;
            // A late copy of packet 1 arrives ahead of the requested one.
            return std::vector{DataPacket(sequence, 1, std::vector<uint8_t>(1024, 0xAB)), blank};
        }
        return std::vector<WirePacket>{};
    };
    Serve(5, [&](const WirePacket& p, int) { return script.Answer(p); });
    std::vector<uint8_t> buffer(4096, 0);
    uint32_t size = 0;
    EXPECT_EQ(command.DumpFlash(buffer, size, {}, {}, 0, 0), kLinkOk);
    EXPECT_EQ(size, 3072u);
    EXPECT_TRUE(std::equal(script.data.begin(), script.data.end(), buffer.begin()));
    // Five packets in all: the command and requests 0 to 3. So neither the late copy nor the blank
    // packet led to a repeated request.
    EXPECT_EQ(Received().size(), 5u);  // command, requests 0 to 3: no request repeated
}

TEST_F(PacketCommandsTest, DumpOfAnnouncedLengthZeroFails)
{
    // An announced length of 0 fails with kLinkGenericError after only the command and request 0.
    DumpScript script{{}, 0};
    Serve(2, [&](const WirePacket& p, int) { return script.Answer(p); });
    std::vector<uint8_t> buffer(1024);
    uint32_t size = 0;
    EXPECT_EQ(command.DumpFlash(buffer, size, {}, {}, 0, 0), kLinkGenericError);
    peer.Join();
}

TEST_F(PacketCommandsTest, DumpLongerThanTheDestinationIsRefusedAtOnce)
{
    DumpScript script{Pattern(0x10000), 0x10000};
    Serve(3, [&](const WirePacket& p, int) { return script.Answer(p); });
    std::vector<uint8_t> buffer(0x8000 + 16, 0xEE);
    uint32_t size = 0;
    // The span covers 0x8000 bytes of a larger vector, and the announced 0x10000 does not fit. The
    // dump is refused before any data is asked for, and no byte of the vector changes, including
    // the 16 past the span.
    EXPECT_EQ(command.DumpFlash(std::span(buffer).first(0x8000), size, {}, {}, 0, 0), kLinkDumpError);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; }));
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 3u);  // command, request 0, then the receiver is told to stop
    EXPECT_EQ(sent.back().type, kPacketStatus);
    // The stop is a status packet with the same payload that a canceled dump or transfer sends.
    EXPECT_EQ(sent.back().payload, (std::vector<uint8_t>{4, 0, 0, 0, 0}));
}

TEST_F(PacketCommandsTest, DumpPacketsRunningOverTheDestinationAreRefused)
{
    // The announced 3000 bytes fit the 3000-byte span, but the receiver sends 4096. Packets 1 and
    // 2 (2048 bytes) are stored; packet 3 would run past byte 3000, so it is refused, nothing is
    // written past the span, and the stop status follows.
    DumpScript script{Pattern(4096), 3000};
    Serve(6, [&](const WirePacket& p, int) { return script.Answer(p); });
    std::vector<uint8_t> buffer(3000 + 16, 0xEE);
    uint32_t size = 0;
    EXPECT_EQ(command.DumpFlash(std::span(buffer).first(3000), size, {}, {}, 0, 0), kLinkDumpError);
    EXPECT_TRUE(std::all_of(buffer.end() - 16, buffer.end(), [](uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 2048, script.data.begin()));
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent.back().payload, (std::vector<uint8_t>{4, 0, 0, 0, 0}));
}

TEST_F(PacketCommandsTest, DumpEndedByTheReceiver)
{
    struct Case {
        uint8_t status;
        uint32_t value;
        LinkError code;
    };
    // Status 3 in the middle of a dump means the receiver stopped early (kStbNotDumpAllData).
    // Status 1 returns its code, or kLinkGenericError when the value is 0.
    for (const Case& c : {Case{3, 0, kStbNotDumpAllData}, Case{1, kStbAddressOverflow, kStbAddressOverflow},
                          Case{1, 0, kLinkGenericError}}) {
        DumpScript script{Pattern(4096), 4096};
        // Only request 2 is answered with the status; every other index gets its normal reply.
        script.override = [&](uint32_t sequence, uint32_t index) {
            return index == 2 ? std::vector{StatusPacket(sequence, c.status, c.value)} : std::vector<WirePacket>{};
        };
        Serve(4, [&](const WirePacket& p, int) { return script.Answer(p); });
        std::vector<uint8_t> buffer(8192);
        uint32_t size = 0;
        EXPECT_EQ(command.DumpFlash(buffer, size, {}, {}, 0, 0), c.code);
        peer.Join();
    }
}

TEST_F(PacketCommandsTest, DumpRetriesALostPacketAndIsCanceledWithAnAbortStatus)
{
    DumpScript script{Pattern(8192), 8192};
    // Once the per-packet wait runs out, the same index 2 is asked again. When two data packets
    // have been reported, the cancel check returns 1 and the stop status goes out.
    script.dropFirstRequestOf = 2;  // requested again after the time-out
    Serve(6, [&](const WirePacket& p, int) { return script.Answer(p); });
    std::atomic<int> packets{0};
    std::vector<uint8_t> buffer(8192);
    uint32_t size = 0;
    EXPECT_EQ(command.DumpFlash(buffer, size, [&](int) { ++packets; }, [&] { return packets >= 2 ? 1 : 0; }, 0, 0),
              kLinkUserCanceled);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[3].U32(0), 2u);
    EXPECT_EQ(sent[4].U32(0), 2u);  // the same index again
    EXPECT_EQ(sent[5].type, kPacketStatus);
    EXPECT_EQ(sent[5].payload, (std::vector<uint8_t>{4, 0, 0, 0, 0}));
}

// --- transfer ----------------------------------------------------------------------

std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> data(size);
    // The bytes are bits 23 to 30 of a linear congruential state. The tests below rely on them not
    // compressing, so the transfer goes out plain.
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 23);
    }
    return data;
}

// A receiver taking data blocks; `ack` may change the acknowledgement of a block.
std::vector<WirePacket> TakeBlocks(const WirePacket& packet, std::vector<uint8_t>& got,
                                   const std::function<bool(WirePacket&, const WirePacket&)>& ack = {})
{
    // The command gets status 0, and each block is acknowledged with status 0 carrying the block
    // number from the first four payload bytes. If ack returns true, its changed reply is sent and
    // the block is not stored; otherwise a data block's bytes after its number are appended to
    // got.
    if (packet.type == kPacketCommand) return {StatusPacket(packet.sequence, 0, 0)};
    WirePacket reply = StatusPacket(packet.sequence, 0, packet.U32(0));
    if (ack && ack(reply, packet)) return {reply};
    if (packet.type == kPacketData) got.insert(got.end(), packet.payload.begin() + 4, packet.payload.end());
    return {reply};
}

TEST_F(PacketCommandsTest, IncompressibleTransferGoesOutPlainInBlocks)
{
    const std::vector<uint8_t> data = Noise(2500);
    std::vector<uint8_t> got;
    Serve(4, [&](const WirePacket& p, int) { return TakeBlocks(p, got); });
    std::vector<int> progress;
    EXPECT_EQ(command.TransferData(data, [&](int p) { progress.push_back(p); }, {}), kLinkOk);
    const auto sent = Received();
    // 2500 bytes go out as blocks 1 to 3; the last holds 452 bytes after its 4-byte number.
    // Progress is 40, 81 and 100, as for the dump.
    EXPECT_EQ(sent[0].Text(), "transfer 2500\r");
    EXPECT_EQ(sent[1].U32(0), 1u);
    EXPECT_EQ(sent[3].U32(0), 3u);
    EXPECT_EQ(sent[3].length, 4u + 452);
    EXPECT_EQ(got, data);
    EXPECT_EQ(progress, (std::vector<int>{40, 81, 100}));
}

TEST_F(PacketCommandsTest, CompressibleTransferAnnouncesBothSizes)
{
    const std::vector<uint8_t> data(5000, 0x42);
    std::vector<uint8_t> encoded;
    // The data is compressed here too, to learn the encoded size. The command names both the plain
    // and the encoded size, and the receiver gets the encoded bytes.
    ASSERT_EQ(Compress(data, encoded), kLinkOk);
    std::vector<uint8_t> got;
    Serve(2, [&](const WirePacket& p, int) { return TakeBlocks(p, got); });
    EXPECT_EQ(command.TransferData(data, {}, {}), kLinkOk);
    EXPECT_EQ(Received()[0].Text(), "transfer -z 5000 " + std::to_string(encoded.size()) + "\r");
    EXPECT_EQ(got, encoded);
}

TEST_F(PacketCommandsTest, EmptyTransferSendsOnlyTheCommand)
{
    Serve(1, [](const WirePacket& p, int) { return std::vector{StatusPacket(p.sequence, 0, 0)}; });
    // For zero bytes only the command goes out, with length 0, and no block follows.
    EXPECT_EQ(command.TransferData({}, {}, {}), kLinkOk);
    EXPECT_EQ(Received()[0].Text(), "transfer 0\r");
}

TEST_F(PacketCommandsTest, AcknowledgementOfAnotherBlockSendsTheSameBlockAgain)
{
    const std::vector<uint8_t> data = Noise(2048);
    std::vector<uint8_t> got;
    int acks = 0;
    Serve(4, [&](const WirePacket& p, int) {
        return TakeBlocks(p, got, [&](WirePacket& reply, const WirePacket& packet) {
            // The first acknowledgement of block 2 names block 1, so the PC sends block 2 again,
            // and it is stored only the second time.
            if (packet.type != kPacketData || packet.U32(0) != 2 || acks++ > 0) return false;
            reply = StatusPacket(packet.sequence, 0, 1);  // still holds block 1
            return true;
        });
    });
    EXPECT_EQ(command.TransferData(data, {}, {}), kLinkOk);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2].type, kPacketData);
    EXPECT_EQ(sent[3].type, kPacketData);
    EXPECT_EQ(sent[3].U32(0), 2u);
    EXPECT_EQ(got, data);
}

TEST_F(PacketCommandsTest, SmallErrorSwitchesToAskingWhichBlockArrived)
{
    const std::vector<uint8_t> data = Noise(1024);
    std::vector<uint8_t> got;
    bool failed = false;
    Serve(3, [&](const WirePacket& p, int) {
        return TakeBlocks(p, got, [&](WirePacket& reply, const WirePacket& packet) {
            // The first block is stored but answered with status 1 and the small code 7. The PC
            // then sends a request asking which block arrived, and the reply naming block 1 ends
            // the transfer without a resend.
            if (packet.type != kPacketData || failed) return false;
            failed = true;
            got.insert(got.end(), packet.payload.begin() + 4, packet.payload.end());  // kept after all
            reply = StatusPacket(packet.sequence, 1, 7);
            return true;
        });
    });
    EXPECT_EQ(command.TransferData(data, {}, {}), kLinkOk);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].type, kPacketRequest);
    EXPECT_EQ(sent[2].U32(0), 1u);
    EXPECT_EQ(got, data);
}

TEST_F(PacketCommandsTest, TransferEndsAtAReceiverErrorOrWhenTheReceiverHasAll)
{
    const std::vector<uint8_t> data = Noise(4096);
    // Status 1 with a receiver error on the first block ends the transfer with that code and no
    // progress. Status 3 means the receiver already has everything, which counts as success with
    // progress reported.
    for (const auto& [status, value, code] : {std::tuple{uint8_t{1}, kStbNotEnoughBuffer, kStbNotEnoughBuffer},
                                              std::tuple{uint8_t{3}, 0u, kLinkOk}}) {
        Serve(2, [&](const WirePacket& p, int) {
            if (p.type == kPacketCommand) return std::vector{StatusPacket(p.sequence, 0, 0)};
            return std::vector{StatusPacket(p.sequence, status, value)};
        });
        std::vector<int> progress;
        EXPECT_EQ(command.TransferData(data, [&](int p) { progress.push_back(p); }, {}), code);
        EXPECT_EQ(Received().size(), 2u);
        EXPECT_EQ(progress.empty(), code != kLinkOk);
        // received is cleared so that the second case counts only its own packets.
        received.clear();
    }
}

TEST_F(PacketCommandsTest, CanceledTransferTellsTheReceiver)
{
    const std::vector<uint8_t> data = Noise(4096);
    std::vector<uint8_t> got;
    Serve(3, [&](const WirePacket& p, int) { return TakeBlocks(p, got); });
    int calls = 0;
    // The first cancel check lets a block go; the second returns 1, after which the PC sends the
    // stop status instead of another block.
    EXPECT_EQ(command.TransferData(data, {}, [&] { return ++calls > 1 ? 1 : 0; }), kLinkUserCanceled);
    const auto sent = Received();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].type, kPacketStatus);
    EXPECT_EQ(sent[2].payload, (std::vector<uint8_t>{4, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace cf
