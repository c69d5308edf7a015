/*
 * Tests PacketLink's packet building and parsing against a pseudo-terminal peer. The fixture opens
 * a SerialPort on the peer's slave path, wraps it in a PacketLink and records every log line. Send
 * tests make the peer decode what went out through Sent() and check header fields and payload byte
 * order. Receive tests write encoded or damaged bytes through the peer, then check the result
 * code, how many bytes ReceivePacket left unread in the port queue, and the single error text
 * logged.
 */
#include "PacketLink.h"
#include "PtyPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace cf {
namespace {

using test::EncodePacket;
using test::PtyPeer;
using test::WirePacket;
using namespace std::chrono_literals;

class PacketLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp stops gtest from running the test body, so no test runs on a
        // port that failed to open.
        ASSERT_TRUE(port.Open(peer.SlavePath(), 115200, kParityEven, 1));
        // Each (level, text) pair is kept in order, so a receive case can require exactly one
        // level-0 error line.
        link.SetLogSink([this](int level, const std::string& text) { logs.push_back({level, text}); });
    }

    // This uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in void
    // functions. On a timeout, the failure is recorded and a default WirePacket is returned.
    WirePacket Sent()
    {
        WirePacket packet;
        EXPECT_TRUE(peer.ReadPacket(packet, 1000));
        return packet;
    }

    // Members are built in declaration order: the peer first, then the port that opens its slave,
    // then the link that holds the port by reference. Reordering these declarations would give the
    // link an unconstructed port.
    PtyPeer peer;
    SerialPort port;
    PacketLink link{port};
    std::vector<std::pair<int, std::string>> logs;
};

TEST_F(PacketLinkTest, CommandPacketCarriesTheTextAndStartsAtSequenceOne)
{
    ASSERT_EQ(link.SendCommandPacket("reboot\r", false), kLinkOk);
    const WirePacket packet = Sent();
    EXPECT_EQ(packet.type, kPacketCommand);
    EXPECT_EQ(packet.blank, 0);
    // A fresh link's first command is numbered 1, not 0.
    EXPECT_EQ(packet.sequence, 1u);
    EXPECT_EQ(packet.attempt, 0);
    // The length is 7: the six letters plus the carriage return, with no terminator sent.
    EXPECT_EQ(packet.length, 7u);
    EXPECT_EQ(packet.Text(), "reboot\r");
}

TEST_F(PacketLinkTest, FreshCommandsCountUpAndRepeatsCountAttempts)
{
    ASSERT_EQ(link.SendCommandPacket("a\r", false), kLinkOk);
    ASSERT_EQ(link.SendCommandPacket("b\r", false), kLinkOk);
    // Passing true resends the current command: the sequence stays the same and only the attempt
    // rises.
    ASSERT_EQ(link.SendCommandPacket("b\r", true), kLinkOk);
    ASSERT_EQ(link.SendRequestPacket(7), kLinkOk);
    const WirePacket a = Sent(), b = Sent(), again = Sent(), request = Sent();
    EXPECT_EQ(b.sequence, a.sequence + 1);
    EXPECT_EQ(a.attempt, 0);
    EXPECT_EQ(b.attempt, 0);
    EXPECT_EQ(again.sequence, b.sequence);
    EXPECT_EQ(again.attempt, 1);
    // Other packets carry the exchange's sequence and attempt unchanged.
    EXPECT_EQ(request.sequence, b.sequence);
    EXPECT_EQ(request.attempt, 1);
}

// The first fresh command sets attempt 0. The 256 repeats then take it to 256, which wraps to 0,
// while the sequence stays 1.
TEST_F(PacketLinkTest, AttemptCounterWrapsAt256)
{
    ASSERT_EQ(link.SendCommandPacket("x\r", false), kLinkOk);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(link.SendCommandPacket("x\r", true), kLinkOk);
    EXPECT_EQ(link.CurrentAttempt(), 0);
    EXPECT_EQ(link.CurrentSequence(), 1u);
}

TEST_F(PacketLinkTest, DataRequestAndStatusPayloadLayouts)
{
    const uint8_t data[3] = {9, 8, 7};
    // Each multi-byte field goes out big-endian. The address 0x01020304 becomes bytes 1,2,3,4,
    // followed directly by the raw data.
    ASSERT_EQ(link.SendDataPacket(0x01020304, data, 3), kLinkOk);
    ASSERT_EQ(link.SendRequestPacket(0xA0B0C0D0), kLinkOk);
    // The status payload is one code byte followed by the 32-bit value, 5 bytes in all.
    ASSERT_EQ(link.SendStatusPacket(4, 0x11223344), kLinkOk);
    const WirePacket d = Sent(), r = Sent(), s = Sent();
    EXPECT_EQ(d.type, kPacketData);
    EXPECT_EQ(d.payload, (std::vector<uint8_t>{1, 2, 3, 4, 9, 8, 7}));
    EXPECT_EQ(r.type, kPacketRequest);
    EXPECT_EQ(r.payload, (std::vector<uint8_t>{0xA0, 0xB0, 0xC0, 0xD0}));
    EXPECT_EQ(s.type, kPacketStatus);
    EXPECT_EQ(s.payload, (std::vector<uint8_t>{4, 0x11, 0x22, 0x33, 0x44}));
}

TEST_F(PacketLinkTest, OversizedPacketsAreNotSent)
{
    // With the 4-byte address, this gives a 2045-byte payload. The same total as command text is
    // also refused, while 2040 data bytes (2044 in all) go through.
    std::vector<uint8_t> data(2041);
    EXPECT_EQ(link.SendDataPacket(1, data.data(), data.size()), kLinkSendPayloadError);
    EXPECT_EQ(link.SendCommandPacket(std::string(2045, 'x'), false), kLinkSendPayloadError);
    // An empty drain shows the refused packets never reached the line.
    EXPECT_TRUE(peer.Drain(30).empty());
    EXPECT_EQ(link.SendDataPacket(1, data.data(), 2040), kLinkOk);
}

TEST_F(PacketLinkTest, RoundTripOfTheLargestPayload)
{
    std::vector<uint8_t> data(Packet::kMaxPayload - 4);
    // Mixing in the high byte makes each 256-byte stretch differ, so a shifted or repeated block
    // would fail the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 8));
    ASSERT_TRUE(peer.Write(EncodePacket(test::DataPacket(5, 6, data))));
    Packet packet;
    ASSERT_EQ(link.ReceivePacket(packet, 1000), kLinkOk);
    EXPECT_EQ(packet.type, kPacketData);
    EXPECT_EQ(packet.sequence, 5u);
    EXPECT_EQ(packet.length, Packet::kMaxPayload);
    EXPECT_EQ(packet.PayloadU32(0), 6u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), packet.payload.begin() + 4));
}

TEST_F(PacketLinkTest, MarkerHuntSkipsNoiseAndRestartsOnASecondH)
{
    // This contains two broken starts of the marker and a lone 'H' right before the real packet.
    // That 'H' is followed by the packet's own 'H', so matching must restart rather than give up.
    std::vector<uint8_t> bytes = {'x', 'H', 'E', 'z', 'H', 'E', 'A', 'x', 0, 'H'};
    const std::vector<uint8_t> packet = EncodePacket(test::StatusPacket(3, 0, 42));
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    ASSERT_TRUE(peer.Write(bytes));
    Packet received;
    ASSERT_EQ(link.ReceivePacket(received, 1000), kLinkOk);
    EXPECT_EQ(received.type, kPacketStatus);
    EXPECT_EQ(received.sequence, 3u);
    EXPECT_EQ(received.PayloadU32(1), 42u);
    // All noise and the packet itself must be consumed, with nothing left to confuse the next
    // receive.
    EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST_F(PacketLinkTest, BlankDataPacketArrivesShortAndIsExpandedWithFF)
{
    WirePacket blank = test::DataPacket(9, 17, std::vector<uint8_t>(1024, 0xFF));
    // A blank data packet carries only its 4-byte index on the wire. The receiver rebuilds the
    // 1024 0xFF bytes itself.
    blank.blank = 1;
    const std::vector<uint8_t> wire = EncodePacket(blank);
    // The expected size is the 19-byte header, the 4-byte index and a 4-byte trailing payload CRC,
    // so none of the 1024 data bytes are sent.
    ASSERT_EQ(wire.size(), 19u + 4 + 4);
    ASSERT_TRUE(peer.Write(wire));
    Packet packet;
    ASSERT_EQ(link.ReceivePacket(packet, 1000), kLinkOk);
    EXPECT_EQ(packet.length, 1028u);
    EXPECT_EQ(packet.PayloadU32(0), 17u);
    EXPECT_TRUE(std::all_of(packet.payload.begin() + 4, packet.payload.begin() + 1028,
                            [](uint8_t b) { return b == 0xFF; }));
}

// A received byte stream and the code it must give.
struct ReceiveCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    LinkError code;
    // These counts show that Sample is 35 bytes: a 19-byte header, 12 payload bytes (4 index + 8
    // data) and a 4-byte CRC.
    size_t leftInQueue;  // bytes the failed receive must not have read
    const char* log;     // error text logged, or nullptr
};

std::vector<uint8_t> WithByteFlipped(std::vector<uint8_t> bytes, size_t at)
{
    // Flipping the lowest bit changes one byte without touching the length, so only a CRC check
    // can catch it. The vector is taken by value, so the caller's copy is unchanged.
    bytes[at] ^= 0x01;
    return bytes;
}

std::vector<uint8_t> Sample() { return EncodePacket(test::DataPacket(1, 0, {1, 2, 3, 4, 5, 6, 7, 8})); }

// The length counts the 4-byte index, so it must be at least 4. The subtraction is unsigned.
std::vector<uint8_t> Announcing(uint32_t length)
{
    WirePacket packet = test::DataPacket(1, 0, std::vector<uint8_t>(length - 4, 0x5A));
    return EncodePacket(packet);
}

class PacketReceiveTest : public PacketLinkTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(PacketReceiveTest, Outcome)
{
    const ReceiveCase& c = GetParam();
    const std::vector<uint8_t> bytes = c.bytes();
    ASSERT_TRUE(peer.Write(bytes));
    Packet packet;
    EXPECT_EQ(link.ReceivePacket(packet, 200), c.code);
    // The leftover count shows how far the failed receive read. Cutting the header to 12 bytes
    // leaves the 8 after the 4-byte marker unread. A bad header CRC leaves the 16 bytes of payload
    // and CRC.
    EXPECT_EQ(port.BytesWaiting(), c.leftInQueue);
    if (c.log) {
        ASSERT_EQ(logs.size(), 1u);
        // Errors are logged at level 0, with a CR-LF and "->Error:" in front of the message.
        EXPECT_EQ(logs[0].first, 0);
        EXPECT_EQ(logs[0].second, std::string("\r\n->Error:") + c.log);
    } else {
        EXPECT_TRUE(logs.empty());
    }
}

// The name lambda turns each case's name into its test name, for example
// Cases/PacketReceiveTest.Outcome/HeaderCrc.
INSTANTIATE_TEST_SUITE_P(
    Cases, PacketReceiveTest,
    ::testing::Values(
        ReceiveCase{"NoMarker", [] { return std::vector<uint8_t>{'H', 'E', 'A', 'X', 'E', 'A', 'D'}; },
                    kLinkNoPacket, 0, nullptr},
        ReceiveCase{"HeaderCut", [] { auto b = Sample(); b.resize(12); return b; }, kLinkReceiveHeadError,
                    8, "Receive packet head error!"},
        ReceiveCase{"HeaderCrc", [] { return WithByteFlipped(Sample(), 9); }, kLinkHeadCrcError, 12 + 4,
                    "Check packet head CRC error!"},
        ReceiveCase{"PayloadCut", [] { auto b = Sample(); b.pop_back(); return b; },
                    kLinkReceivePayloadError, 15, "Receive packet data error!"},
        ReceiveCase{"PayloadCrc", [] { return WithByteFlipped(Sample(), 22); }, kLinkPayloadCrcError, 0,
                    "Check packet data CRC error!"},
        ReceiveCase{"Oversized", [] { return Announcing(Packet::kMaxPayload + 1); }, kLinkPacketNotRecognized,
                    Packet::kMaxPayload + 1 + 4, "Packet length out of range!"},
        ReceiveCase{"LargestAccepted", [] { return Announcing(Packet::kMaxPayload); }, kLinkOk, 0, nullptr}),
    [](const ::testing::TestParamInfo<ReceiveCase>& info) { return std::string(info.param.name); });

TEST_F(PacketLinkTest, BlankDataPacketTooShortForItsIndexIsRefused)
{
    WirePacket blank = test::DataPacket(1, 0, {});
    blank.blank = 1;
    // The announced length of 2 is shorter than the 4-byte index a blank data packet needs, so the
    // packet is refused.
    blank.length = 2;
    ASSERT_TRUE(peer.Write(EncodePacket(blank)));
    Packet packet;
    EXPECT_EQ(link.ReceivePacket(packet, 200), kLinkPacketNotRecognized);
}

// With nothing on the line, the marker hunt must last the full timeout but give up well before a
// second.
TEST_F(PacketLinkTest, NoMarkerEndsAfterTheCallersTimeOut)
{
    Packet packet;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.ReceivePacket(packet, 100), kLinkNoPacket);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_GE(spent, 100ms);
    EXPECT_LT(spent, 1000ms);
}

}  // namespace
}  // namespace cf
