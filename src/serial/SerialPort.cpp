#include "SerialPort.h"

#include "CustomBaud.h"
#include "LineSettings.h"
#include "PreciseSleep.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace cf {

namespace {

using Clock = std::chrono::steady_clock;

uint32_t ElapsedMs(Clock::time_point start)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return static_cast<uint32_t>(elapsed.count());
}

struct SpeedEntry {
    uint32_t baud;
    speed_t speed;
};

constexpr std::array<SpeedEntry, 24> kSpeeds{{
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {2000000, B2000000},
}};

enum class WaitResult { Ready, TimedOut, Failed };

WaitResult PollFor(int fd, short events, int timeoutMs)
{
    const Clock::time_point start = Clock::now();
    for (;;) {
        const int remaining = std::max(0, timeoutMs - static_cast<int>(ElapsedMs(start)));
        pollfd entry{fd, events, 0};
        const int rc = ::poll(&entry, 1, remaining);
        if (rc > 0) {
            // Hang-up or error: the device is gone and no wait can succeed.
            if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) return WaitResult::Failed;
            if (entry.revents & events) return WaitResult::Ready;
            continue;
        }
        if (rc == 0) return WaitResult::TimedOut;
        if (errno != EINTR) return WaitResult::Failed;
    }
}

}  // namespace

bool BaudToTermiosSpeed(uint32_t baud, unsigned int& speed)
{
    for (const SpeedEntry& entry : kSpeeds) {
        if (entry.baud == baud) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

// Unix98 pseudo-terminal slaves (majors 136-143) have no line and drop the
// parity flag, which the C library then reports as a failed setting.
static bool IsPseudoTerminal(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    const unsigned int kind = major(info.st_rdev);
    return kind >= 136 && kind <= 143;
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& device, uint32_t baud, uint32_t parity, uint32_t stopBits)
{
    if (IsOpen()) Close();
    m_openError = 0;
    m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_openError = errno;
        return false;
    }
    // Exclusive use: the terminal refuses later openers (other than root), and
    // the lock tells apart programs that take one as well, root's included, so
    // that a held port fails here as busy rather than later with mixed bytes.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        m_openError = EBUSY;
        Close();
        return false;
    }
    errno = 0;
    if (::ioctl(m_fd, TIOCEXCL) != 0 || !Configure(baud, parity, stopBits)) {
        m_openError = errno != 0 ? errno : EIO;
        Close();
        return false;
    }
    // Start bit, 8 data bits, parity bit, stop bits.
    const long long bits = 1 + 8 + (parity != kParityNone ? 1 : 0) + (stopBits == 1 ? 1 : 2);
    m_byteTime = baud > 0 ? std::chrono::nanoseconds(bits * 1000000000LL / baud) : Clock::duration::zero();
    // A serial line never delivers faster than its rate; a pseudo-terminal may,
    // until its arrivals show otherwise.
    m_paced = !IsPseudoTerminal(m_fd);
    m_lastArrival = Clock::time_point{};
    m_lineFree = Clock::time_point{};
    m_arrivedSinceWrite = 0;
    return true;
}

LinkError SerialPort::OpenStatus(const std::string& device, uint32_t baud, uint32_t parity,
                                 uint32_t stopBits)
{
    return Open(device, baud, parity, stopBits) ? kLinkOk : kLinkCannotConnect;
}

bool SerialPort::Configure(uint32_t baud, uint32_t parity, uint32_t stopBits)
{
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) return false;
    if (!ApplyLineSettings(tio, parity, stopBits)) return false;
    speed_t speed = B38400;
    const bool standard = BaudToTermiosSpeed(baud, speed);
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0 && !(errno == EINVAL && IsPseudoTerminal(m_fd)))
        return false;
    if (!standard && !SetCustomBaud(m_fd, baud)) return false;

    // DTR and RTS stay low; a device without modem lines (a pseudo-terminal) ignores this.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(m_fd, TIOCMBIC, &lines);
    return true;
}

bool SerialPort::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_input.clear();
    m_inputPos = 0;
    return true;
}

LinkError SerialPort::CloseStatus()
{
    Close();
    return kLinkOk;
}

size_t SerialPort::KernelBytesWaiting() const
{
    int count = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<size_t>(count);
}

// Moves what the driver holds into our queue, up to the queue's size.
void SerialPort::Pump()
{
    if (m_fd < 0) return;
    if (m_inputPos > 0 && m_inputPos == m_input.size()) {
        m_input.clear();
        m_inputPos = 0;
    } else if (m_inputPos >= kInputQueueSize) {
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<long>(m_inputPos));
        m_inputPos = 0;
    }
    for (;;) {
        const size_t room = kInputQueueSize > Buffered() ? kInputQueueSize - Buffered() : 0;
        if (room == 0) return;
        const size_t old = m_input.size();
        m_input.resize(old + room);
        const ssize_t n = ::read(m_fd, m_input.data() + old, room);
        m_input.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) NoteArrival(static_cast<size_t>(n));
        if (n <= 0 || static_cast<size_t>(n) < room) return;  // drained
    }
}

// Judges from consecutive arrivals whether bytes come at the line's pace (a
// serial line) or much faster (a pseudo-terminal with nothing pacing it).
void SerialPort::NoteArrival(size_t count)
{
    const Clock::time_point now = Clock::now();
    const Clock::duration gap = now - m_lastArrival;
    if (m_byteTime.count() > 0 && count >= kPaceSampleBytes && gap < kArrivalGapLimit)
        m_paced = gap >= count * m_byteTime / 2;
    m_lastArrival = now;
    m_arrivedSinceWrite += count;
}

void SerialPort::Consume(uint8_t* buffer, size_t count)
{
    std::memcpy(buffer, m_input.data() + m_inputPos, count);
    m_inputPos += count;
}

size_t SerialPort::BytesWaiting()
{
    if (!IsOpen()) return 0;
    Pump();
    return Buffered() + KernelBytesWaiting();
}

size_t SerialPort::ReadAvailable(uint8_t* buffer, size_t max)
{
    if (!IsOpen() || buffer == nullptr || max == 0) return 0;
    if (Buffered() == 0) Pump();
    const size_t count = std::min(max, Buffered());
    if (count > 0) Consume(buffer, count);
    return count;
}

bool SerialPort::WaitForBytes(size_t count, uint32_t timeoutMs)
{
    if (count == 0) return true;
    if (!IsOpen() || count > kInputQueueSize) return false;
    if (Buffered() >= count) return true;
    const Clock::time_point start = Clock::now();
    size_t pausedAt = SIZE_MAX;  // bytes held when the last pause began
    // Missing bytes that the line cannot have carried yet are slept through before
    // the driver is asked: asking first would only fetch part of them. Otherwise
    // the descriptor is waited on first, which returns at once when bytes are
    // there and saves a read that would come back empty when they are not.
    if (PauseForLine(count - Buffered(), timeoutMs))
        pausedAt = Buffered();
    else
        (void)PollFor(m_fd, POLLIN, static_cast<int>(timeoutMs));  // the pump below judges the outcome
    Note(&SerialTimeline::woke);
    for (;;) {
        Pump();
        const size_t have = Buffered();
        if (have >= count) {
            Note(&SerialTimeline::filled);
            return true;
        }
        const uint32_t elapsed = ElapsedMs(start);
        if (elapsed >= timeoutMs) return false;
        // One pause per batch of arrivals; a stalled line is waited for on the descriptor.
        if (have != pausedAt && PauseForLine(count - have, timeoutMs - elapsed)) {
            pausedAt = have;
            Note(&SerialTimeline::woke);
            continue;
        }
        const WaitResult waited = PollFor(m_fd, POLLIN, static_cast<int>(timeoutMs - elapsed));
        Note(&SerialTimeline::woke);
        if (waited == WaitResult::Failed) {
            Pump();  // whatever arrived before the hang-up still counts
            return Buffered() >= count;
        }
    }
}

void SerialPort::Note(std::vector<Clock::time_point> SerialTimeline::*moments)
{
    if (m_timeline) (m_timeline->*moments).push_back(Clock::now());
}

// On a line that delivers at its own pace, the missing bytes cannot all be there
// before their time on the line has passed: one sleep through it replaces a
// wake-up at every arrival (a terminal wakes a waiting poll for each batch it
// receives, whatever its VMIN). The sleep is on the clock's absolute time with a
// fine timer slack; bytes that are not there when it ends are waited for on the
// descriptor. Returns whether it slept.
bool SerialPort::PauseForLine(size_t missing, uint32_t remainingMs)
{
    if (!m_paced || m_byteTime.count() <= 0) return false;
    const Clock::time_point wake = ExpectedArrival(missing);
    const Clock::time_point now = Clock::now();
    if (wake - now < kShortestPause) return false;
    UseFineTiming();
    SleepUntil(std::min(wake, now + std::chrono::milliseconds(remainingMs)));
    return true;
}

// Two estimates of when the last missing byte comes: counted from the last
// arrival, which is late by however long that arrival took to be noticed
// (counting from the arrival, not from now, keeps an adapter's buffered bytes
// from making the sleep overshoot), and counted from the end of our own last
// write, which is early by however long the other side took to answer. The
// second, plus the answer's usual delay, is taken where it is at most a margin
// earlier than the first; the first is never exceeded.
SerialPort::Clock::time_point SerialPort::ExpectedArrival(size_t missing) const
{
    const size_t bytes = std::min(missing, kLinePauseBytes);
    const Clock::time_point seen = m_lastArrival + bytes * m_byteTime;
    const Clock::time_point answered = m_lineFree + (m_arrivedSinceWrite + bytes) * m_byteTime + kAnswerDelay;
    return std::min(seen, std::max(answered, seen - kNoticeMargin));
}

bool SerialPort::ReadExact(uint8_t* buffer, size_t count, uint32_t timeoutMs)
{
    if (count == 0) return true;
    if (timeoutMs == 0 || buffer == nullptr) return false;
    if (!WaitForBytes(count, timeoutMs)) return false;
    Consume(buffer, count);
    return true;
}

LinkError SerialPort::ReadExactStatus(uint8_t* buffer, size_t count, uint32_t timeoutMs)
{
    return ReadExact(buffer, count, timeoutMs) ? kLinkOk : kLinkGenericError;
}

size_t SerialPort::Write(const uint8_t* buffer, size_t count)
{
    size_t written = 0;
    return WriteCounted(buffer, count, written) ? count : 0;
}

bool SerialPort::WriteCounted(const uint8_t* buffer, size_t count, size_t& written)
{
    written = 0;
    if (!IsOpen() || buffer == nullptr || count == 0) return false;
    const uint32_t timeoutMs = static_cast<uint32_t>(count) + kWriteTimeoutBaseMs;
    const Clock::time_point start = Clock::now();
    while (written < count) {
        const ssize_t n = ::write(m_fd, buffer + written, count - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        const uint32_t elapsed = ElapsedMs(start);
        if (elapsed >= timeoutMs) return false;
        if (PollFor(m_fd, POLLOUT, static_cast<int>(timeoutMs - elapsed)) != WaitResult::Ready)
            return false;
    }
    // The bytes leave the driver one after the other at the line's pace.
    const Clock::time_point now = Clock::now();
    m_lineFree = std::max(now, m_lineFree) + count * m_byteTime;
    m_arrivedSinceWrite = 0;
    Note(&SerialTimeline::sent);
    return true;
}

size_t SerialPort::WriteByte(uint8_t byte) { return Write(&byte, 1); }

LinkError SerialPort::SendEchoed(const uint8_t* buffer, long long count, uint32_t echoTimeoutMs)
{
    for (long long i = 0; i < count; ++i) {
        if (WriteByte(buffer[i]) != 1) return kLinkSendDataError;
        uint8_t echo = 0;
        if (!ReadExact(&echo, 1, echoTimeoutMs)) return kLinkReadDataError;
        if (echo != buffer[i]) return kLinkEchoMismatch;
    }
    return kLinkOk;
}

LinkError SerialPort::SendEchoed(const std::string& text, uint32_t echoTimeoutMs)
{
    return SendEchoed(reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<long long>(text.size()), echoTimeoutMs);
}

LinkError SerialPort::FlushInput()
{
    if (!IsOpen()) return kLinkGenericError;
    m_input.clear();
    m_inputPos = 0;
    if (::tcflush(m_fd, TCIFLUSH) == 0) return kLinkOk;
    return ::tcflush(m_fd, TCOFLUSH) == 0 ? kLinkOk : kLinkGenericError;
}

LinkError SerialPort::FlushOutput()
{
    if (!IsOpen()) return kLinkGenericError;
    return ::tcflush(m_fd, TCOFLUSH) == 0 ? kLinkOk : kLinkGenericError;
}

}  // namespace cf
