/*
 * Checks SerialPort against a PtyPeer's pseudo-terminal, plus ApplyLineSettings on a bare termios.
 * The port tests cover opening and the line settings it applies, reads that must be whole or take
 * nothing, writes, flushes, echoed sends and a hang-up. Before each test, the fixture opens the
 * port on the peer's slave path at 115200 baud, even parity and one stop bit. Settings reads the
 * terminal back through the peer's own slave descriptor, which shares the settings the port
 * applied. Timed tests let a PtyPeer script write on its thread while the test blocks in the port,
 * and bound both the wait and the elapsed time.
 */
#include "LineSettings.h"
#include "PtyPeer.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <termios.h>
#include <thread>

namespace cf {
namespace {

using test::PtyPeer;
using namespace std::chrono_literals;

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means openpty failed in PtyPeer's constructor.
        ASSERT_FALSE(peer.SlavePath().empty());
        ASSERT_TRUE(port.Open(peer.SlavePath(), 115200, kParityEven, 1));
    }
    termios Settings() const
    {
        termios tio{};
        ::tcgetattr(peer.SlaveFd(), &tio);
        return tio;
    }

    // Declared before port, so the port is destroyed before the peer joins its script and closes
    // the pseudo-terminal.
    PtyPeer peer;
    SerialPort port;
};

// Every call on a port whose open failed gives its neutral result (zero counts, false or
// kLinkGenericError), while Close still succeeds with kLinkOk.
TEST(SerialPortClosedTest, FailedOpenLeavesPortClosedAndEverythingInert)
{
    SerialPort port;
    EXPECT_EQ(port.OpenStatus("/nonexistent/tty", 115200, kParityEven, 1), kLinkCannotConnect);
    EXPECT_FALSE(port.IsOpen());
    uint8_t byte = 0x55;
    EXPECT_EQ(port.BytesWaiting(), 0u);
    EXPECT_EQ(port.ReadAvailable(&byte, 1), 0u);
    EXPECT_FALSE(port.ReadExact(&byte, 1, 10));
    EXPECT_EQ(port.ReadExactStatus(&byte, 1, 10), kLinkGenericError);
    EXPECT_EQ(port.Write(&byte, 1), 0u);
    EXPECT_EQ(port.FlushInput(), kLinkGenericError);
    EXPECT_EQ(port.FlushOutput(), kLinkGenericError);
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(port.CloseStatus(), kLinkOk);
}

TEST(SerialPortClosedTest, RegularFileIsNotASerialDevice)
{
    SerialPort port;
    // The file exists and opens as a file but is not a terminal, so the open is expected to be
    // refused.
    EXPECT_FALSE(port.Open(CHANFORGE_SOURCE_DIR "/CMakeLists.txt", 115200, kParityEven, 1));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortTest, OpensRawEightDataBitsEvenParityOneStopBit)
{
    const termios tio = Settings();
    // PARENB is not checked because the pseudo-terminal does not keep it, so even parity shows as
    // PARODD clear with INPCK set.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & PARODD);
    EXPECT_TRUE(tio.c_iflag & INPCK);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(tio.c_oflag & OPOST);
    // VMIN and VTIME of 0 make a read return at once with whatever has arrived.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
}

// One parity code and stop-bit count, with the expected parity bits, parity checking and CSTOPB.
struct LineCase {
    uint32_t parity;
    uint32_t stopBits;
    tcflag_t parityFlags;  // of PARENB | PARODD | CMSPAR
    bool checking;
    bool twoStopBits;
};

class LineSettingsTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSettingsTest, ParityCodeAndStopBits)
{
    const LineCase c = GetParam();
    termios tio{};
    // Every flag ApplyLineSettings must clear is set first, and CS5 gives a wrong character size,
    // so passing proves the function clears them rather than relying on a zeroed termios.
    tio.c_cflag = PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CS5;
    tio.c_iflag = IXON | IXOFF | INPCK | ICRNL;
    tio.c_lflag = ICANON | ECHO;
    tio.c_cc[VMIN] = 1;
    ASSERT_TRUE(ApplyLineSettings(tio, c.parity, c.stopBits));
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.checking);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF | ICRNL));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(tio.c_cc[VMIN], 0);
}

// Only a stop-bit count of 1 gives one stop bit, while 0, 2 and 3 all set CSTOPB; mark adds CMSPAR
// to odd, and space adds CMSPAR to even.
INSTANTIATE_TEST_SUITE_P(
    Codes, LineSettingsTest,
    ::testing::Values(LineCase{kParityNone, 1, 0, false, false},
                      LineCase{kParityOdd, 1, PARENB | PARODD, true, false},
                      LineCase{kParityEven, 2, PARENB, true, true},
                      LineCase{kParityMark, 1, PARENB | PARODD | CMSPAR, true, false},
                      LineCase{kParitySpace, 0, PARENB | CMSPAR, true, true},
                      LineCase{kParityEven, 3, PARENB, true, true}));

TEST(LineSettingsCodeTest, UnknownParityCodeIsRefused)
{
    termios tio{};
    // 5 lies beyond the parity codes used above, so the call fails.
    EXPECT_FALSE(ApplyLineSettings(tio, 5, 1));
}

TEST_F(SerialPortTest, ReopeningAnOpenPortAppliesTheNewLine)
{
    ASSERT_TRUE(port.Open(peer.SlavePath(), 9600, kParityOdd, 2));
    const termios tio = Settings();
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    EXPECT_TRUE(tio.c_cflag & PARODD);  // a pseudo-terminal keeps no PARENB, but keeps this
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
    // Reopening at the fixture's line clears both flags again, so a reopen keeps none of the
    // previous settings.
    ASSERT_TRUE(port.Open(peer.SlavePath(), 115200, kParityEven, 1));
    EXPECT_FALSE(Settings().c_cflag & (CSTOPB | PARODD));
}

TEST_F(SerialPortTest, UnknownParityCodeFailsTheOpen)
{
    EXPECT_FALSE(port.Open(peer.SlavePath(), 115200, 5, 1));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortTest, EveryRateOfTheSettingsListOpens)
{
    // Rates that BaudToTermiosSpeed cannot map are still expected to open; only mapped rates have
    // their output speed checked.
    for (uint32_t baud : {110u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u,
                          56000u, 57600u, 115200u, 921600u}) {
        EXPECT_TRUE(port.Open(peer.SlavePath(), baud, kParityEven, 1)) << baud;
        unsigned int speed = 0;
        const termios tio = Settings();
        if (BaudToTermiosSpeed(baud, speed)) {
            EXPECT_EQ(cfgetospeed(&tio), speed) << baud;
        }
    }
}

TEST_F(SerialPortTest, ReadExactOfNothingSucceedsAtOnceEvenWithoutTime)
{
    uint8_t byte = 0;
    // A zero count succeeds even with a zero time-out.
    EXPECT_TRUE(port.ReadExact(&byte, 0, 0));
    EXPECT_EQ(port.ReadExactStatus(&byte, 0, 0), kLinkOk);
}

TEST_F(SerialPortTest, ReadExactWithoutTimeReadsNothingEvenWhenBytesWait)
{
    ASSERT_TRUE(peer.Write("ab"));
    ASSERT_TRUE(port.WaitForBytes(2, 1000));
    uint8_t bytes[2] = {};
    // A zero time-out fails even with both bytes queued, and takes none of them.
    EXPECT_FALSE(port.ReadExact(bytes, 2, 0));
    EXPECT_EQ(port.BytesWaiting(), 2u);
}

TEST_F(SerialPortTest, ShortReadConsumesNothingAndTheBytesStayForTheNextRead)
{
    ASSERT_TRUE(peer.Write("abc"));
    uint8_t bytes[4] = {};
    // After the 50 ms time-out all 3 bytes stay queued: the read is all or nothing.
    EXPECT_FALSE(port.ReadExact(bytes, 4, 50));
    EXPECT_EQ(port.BytesWaiting(), 3u);
    ASSERT_TRUE(peer.Write("d"));
    ASSERT_TRUE(port.ReadExact(bytes, 4, 1000));
    EXPECT_EQ(std::string(bytes, bytes + 4), "abcd");
    EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST_F(SerialPortTest, ReadExactWaitsForBytesThatArriveLater)
{
    peer.Run([](PtyPeer& p) {
        std::this_thread::sleep_for(30ms);
        p.Write("xy");
        std::this_thread::sleep_for(30ms);
        p.Write("z");
    });
    uint8_t bytes[3] = {};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.ReadExact(bytes, 3, 2000));
    // The last byte arrives about 60 ms after the start; staying under 1500 ms shows the read
    // returns once the third byte lands instead of running to its 2000 ms time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(std::string(bytes, bytes + 3), "xyz");
}

std::vector<uint8_t> Numbered(size_t size)
{
    std::vector<uint8_t> data(size);
    // Byte i is i * 13 + 1 modulo 256 (i = 20 gives 5), so a lost or reordered byte changes the
    // comparison.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    return data;
}

TEST_F(SerialPortTest, BytesFasterThanTheLineAreNotWaitedForAsIfOnTheLine)
{
    // At 110 baud these bytes would take over a minute on a line; from a
    // pseudo-terminal they come at once and must be taken at once.
    ASSERT_TRUE(port.Open(peer.SlavePath(), 110, kParityEven, 1));
    const std::vector<uint8_t> data = Numbered(1032);
    peer.Run([data](PtyPeer& p) {
        // The 1032 bytes go out in 11 writes, 2 ms apart: ten of 100 bytes and one of 32.
        for (size_t at = 0; at < data.size(); at += 100) {
            p.Write(std::vector<uint8_t>(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + 100))));
            std::this_thread::sleep_for(2ms);
        }
    });
    std::vector<uint8_t> got(data.size());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.ReadExact(got.data(), got.size(), 20000));
    // A 5 s bound lies far below the time on a real line, so a wait scaled to 110 baud would fail
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(got, data);
}

TEST_F(SerialPortTest, BytesAtTheLinePaceArriveWhole)
{
    // 1032 bytes handed over in 1 ms slices, as a 115200 baud line delivers them.
    const std::vector<uint8_t> data = Numbered(1032);
    peer.Run([data](PtyPeer& p) {
        // There are 104 writes of 10 bytes (the last of 2), about 10 bytes per ms; 115200 baud
        // with 11 bits per character is about 10.5 bytes per ms.
        for (size_t at = 0; at < data.size(); at += 10) {
            p.Write(std::vector<uint8_t>(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + 10))));
            std::this_thread::sleep_for(1ms);
        }
    });
    std::vector<uint8_t> got(data.size());
    ASSERT_TRUE(port.ReadExact(got.data(), got.size(), 20000));
    EXPECT_EQ(got, data);
    // Nothing beyond the 1032 bytes is left queued.
    EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST_F(SerialPortTest, ReadAvailableTakesOnlyWhatHasArrived)
{
    uint8_t bytes[8] = {};
    EXPECT_EQ(port.ReadAvailable(bytes, sizeof bytes), 0u);
    ASSERT_TRUE(peer.Write("hello"));
    ASSERT_TRUE(port.WaitForBytes(5, 1000));
    // It returns the smaller of the request and what waits: 2 of the 5 bytes, then 3 though 8 were
    // asked for.
    EXPECT_EQ(port.ReadAvailable(bytes, 2), 2u);
    EXPECT_EQ(port.ReadAvailable(bytes + 2, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes, bytes + 5), "hello");
}

TEST_F(SerialPortTest, TimelineHoldsTheMomentsOfWritesAndFilledWaitsOnlyWhileAsked)
{
    SerialTimeline timeline;
    // The timeline records only while it is set: one send, the fill of the read that follows, and
    // the wake-ups during that wait.
    port.SetTimeline(&timeline);
    const uint8_t ping[4] = {'p', 'i', 'n', 'g'};
    ASSERT_EQ(port.Write(ping, sizeof ping), sizeof ping);
    uint8_t got[4] = {};
    ASSERT_TRUE(peer.Read(got, sizeof got, 1000));
    ASSERT_TRUE(peer.Write("pong"));
    ASSERT_TRUE(port.ReadExact(got, sizeof got, 1000));
    // Removing it before the second read and write leaves exactly one entry in sent and one in
    // filled.
    port.SetTimeline(nullptr);
    ASSERT_TRUE(peer.Write("more"));
    ASSERT_TRUE(port.ReadExact(got, sizeof got, 1000));
    ASSERT_EQ(port.Write(ping, sizeof ping), sizeof ping);

    ASSERT_EQ(timeline.sent.size(), 1u);
    ASSERT_EQ(timeline.filled.size(), 1u);
    ASSERT_FALSE(timeline.woke.empty());
    // The peer reads ping before writing pong, so every wake-up of the read comes after the send
    // and before the fill.
    EXPECT_LE(timeline.sent[0], timeline.woke[0]);
    EXPECT_LE(timeline.woke.back(), timeline.filled[0]);
}

TEST_F(SerialPortTest, ReadExactBeyondTheQueueCanNeverSucceed)
{
    // A request one byte larger than the input queue can never fit, so ReadExact is expected to
    // fail within its 20 ms.
    std::vector<uint8_t> bytes(SerialPort::kInputQueueSize + 1);
    EXPECT_FALSE(port.ReadExact(bytes.data(), bytes.size(), 20));
}

TEST_F(SerialPortTest, WriteDeliversEveryByte)
{
    // The 3000 bytes follow the pattern i * 7, and with the one byte from WriteByte all 3001 must
    // arrive in order.
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(port.Write(data.data(), data.size()), data.size());
    EXPECT_EQ(port.WriteByte(0xA5), 1u);
    std::vector<uint8_t> got(data.size() + 1);
    ASSERT_TRUE(peer.Read(got.data(), got.size(), 2000));
    data.push_back(0xA5);
    EXPECT_EQ(got, data);
}

TEST_F(SerialPortTest, FlushInputDropsWhatWaits)
{
    ASSERT_TRUE(peer.Write("stale"));
    ASSERT_TRUE(port.WaitForBytes(5, 1000));
    // Bytes already queued are dropped; FlushOutput on an idle port also returns kLinkOk.
    EXPECT_EQ(port.FlushInput(), kLinkOk);
    EXPECT_EQ(port.BytesWaiting(), 0u);
    EXPECT_EQ(port.FlushOutput(), kLinkOk);
}

TEST_F(SerialPortTest, SendEchoedSucceedsWhenEveryByteComesBack)
{
    peer.Run([](PtyPeer& p) {
        uint8_t byte = 0;
        // The script echoes back each of the 4 bytes it reads.
        for (int i = 0; i < 4 && p.Read(&byte, 1, 1000); ++i) p.Write(std::vector<uint8_t>{byte});
    });
    EXPECT_EQ(port.SendEchoed("ping", 200), kLinkOk);
    // Joining first means the echo script has finished, so no late byte can arrive after the zero
    // check.
    peer.Join();
    EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST_F(SerialPortTest, SendEchoedReportsAWrongEcho)
{
    peer.Run([](PtyPeer& p) {
        uint8_t byte = 0;
        // The first byte is answered with '?', which differs from 'p'.
        if (p.Read(&byte, 1, 1000)) p.Write("?");
    });
    EXPECT_EQ(port.SendEchoed("ping", 200), kLinkEchoMismatch);
}

TEST_F(SerialPortTest, SendEchoedReportsAMissingEcho)
{
    EXPECT_EQ(port.SendEchoed("ping", 20), kLinkReadDataError);
    // Only 'p' reached the peer: SendEchoed waits for each byte's echo before sending the next,
    // and stops at the first missing one.
    EXPECT_EQ(peer.Drain(50), std::vector<uint8_t>{'p'});  // stopped after the first byte
}

TEST_F(SerialPortTest, SendEchoedOfNothingSendsNothing)
{
    EXPECT_EQ(port.SendEchoed(nullptr, 0, 10), kLinkOk);
    // A zero or negative count sends nothing and returns kLinkOk, even with null data.
    EXPECT_EQ(port.SendEchoed(nullptr, -3, 10), kLinkOk);
    EXPECT_TRUE(peer.Drain(30).empty());
}

TEST_F(SerialPortTest, HangUpEndsAWaitEarly)
{
    // Closing the master hangs up the slave, and the read must end well before its 3000 ms
    // time-out.
    peer.CloseMaster();
    uint8_t byte = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.ReadExact(&byte, 1, 3000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
}

}  // namespace
}  // namespace cf
