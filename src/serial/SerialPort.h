#pragma once

#include "LinkError.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cf {

// Parity codes accepted by SerialPort::Open.
inline constexpr uint32_t kParityNone = 0;
inline constexpr uint32_t kParityOdd = 1;
inline constexpr uint32_t kParityEven = 2;
inline constexpr uint32_t kParityMark = 3;
inline constexpr uint32_t kParitySpace = 4;

// Moments of a port's traffic, recorded only while a caller has asked for them
// (to see how closely the waits follow the line): each return from a sleep or a
// wait on the descriptor, each wait that ended with its bytes there, and each
// write that handed its last byte to the driver.
struct SerialTimeline {
    std::vector<std::chrono::steady_clock::time_point> woke;
    std::vector<std::chrono::steady_clock::time_point> filled;
    std::vector<std::chrono::steady_clock::time_point> sent;
};

// The serial device that leads to the receiver: a terminal device in raw mode,
// 8 data bits, never blocking. Received bytes wait in an input queue (the
// driver's plus a small one of our own) until a read takes them, so a read that
// gives up leaves everything that arrived for the next read. Waits sleep on the
// descriptor; nothing polls in a timed loop. Used by one thread at a time.
class SerialPort {
public:
    // Bytes the input queue holds at most; larger exact reads can never succeed.
    static constexpr size_t kInputQueueSize = 10000;
    // Extra time a write may take beyond one millisecond per byte.
    static constexpr int kWriteTimeoutBaseMs = 100;
    // A wait sleeps through the line time of at most this many missing bytes at
    // once, well within what the driver buffers meanwhile.
    static constexpr size_t kLinePauseBytes = 2048;
    // Arrivals this close together and this large tell the line's pace.
    static constexpr std::chrono::milliseconds kArrivalGapLimit{50};
    static constexpr size_t kPaceSampleBytes = 16;
    // A wait trusts the line's time since our own last write this much earlier
    // than the time told by the last arrival, which is noticed late.
    static constexpr std::chrono::microseconds kNoticeMargin{300};
    // What an answer usually adds to its time on the line: the other side's
    // turnaround and the driver's hand-over. Waking this late mostly finds the
    // bytes there, which saves a second wake-up on the descriptor.
    static constexpr std::chrono::microseconds kAnswerDelay{50};
    // Pauses shorter than this are left to the wait on the descriptor.
    static constexpr std::chrono::milliseconds kShortestPause{1};

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens `device` (closing first if open) with `baud` bits per second, 8 data
    // bits, `parity` code 0-4 (checking on when non-zero), one stop bit when
    // `stopBits` is 1 and two otherwise, for this port's use alone: no other
    // program can open it meanwhile. Returns false and stays closed on failure;
    // OpenError() then tells why (EBUSY when another program holds the device).
    bool Open(const std::string& device, uint32_t baud, uint32_t parity, uint32_t stopBits);
    // Status form of Open: kLinkOk or kLinkCannotConnect (2).
    LinkError OpenStatus(const std::string& device, uint32_t baud, uint32_t parity,
                         uint32_t stopBits);
    // Closes the device if open and drops any queued input. Always returns true.
    bool Close();
    // Status form of Close: always kLinkOk.
    LinkError CloseStatus();
    bool IsOpen() const { return m_fd >= 0; }
    // The errno value of the last failed Open; 0 after a successful one.
    int OpenError() const { return m_openError; }

    // Number of received bytes waiting to be read; 0 when closed.
    size_t BytesWaiting();
    // Reads up to `max` bytes that have already arrived; returns the count (0 when
    // nothing waits or the port is closed). Never waits.
    size_t ReadAvailable(uint8_t* buffer, size_t max);
    // Reads exactly `count` bytes within `timeoutMs`; nothing is taken from the
    // queue until all `count` bytes are waiting. A count of 0 always succeeds.
    bool ReadExact(uint8_t* buffer, size_t count, uint32_t timeoutMs);
    // Status form of ReadExact: kLinkOk or kLinkGenericError (1).
    LinkError ReadExactStatus(uint8_t* buffer, size_t count, uint32_t timeoutMs);
    // Waits at most `timeoutMs` until at least `count` bytes are waiting; takes none.
    // Returns true when they are there.
    bool WaitForBytes(size_t count, uint32_t timeoutMs);

    // Writes `count` bytes within `count` + 100 ms. Returns `count`, or 0 on failure,
    // time-out or a closed port (bytes already handed to the driver stay there).
    size_t Write(const uint8_t* buffer, size_t count);
    // Write that also tells how far it got: true when all `count` bytes went out
    // within `count` + 100 ms; `written` is the number handed to the driver.
    bool WriteCounted(const uint8_t* buffer, size_t count, size_t& written);
    // Write of one byte; returns 1 or 0.
    size_t WriteByte(uint8_t byte);
    // Writes each byte and waits for the receiver's echo of it within `echoTimeoutMs`.
    // Returns kLinkOk, kLinkSendDataError (3), kLinkEchoMismatch (4) or kLinkReadDataError (23).
    LinkError SendEchoed(const uint8_t* buffer, long long count, uint32_t echoTimeoutMs);
    LinkError SendEchoed(const std::string& text, uint32_t echoTimeoutMs);

    // Discards all queued input (falling back to discarding output). kLinkOk, or
    // kLinkGenericError when the port is closed or both discards fail.
    LinkError FlushInput();
    // Discards output not yet sent. kLinkOk, or kLinkGenericError on failure.
    LinkError FlushOutput();

    // Records this port's moments into `timeline` from now on; nullptr stops it.
    void SetTimeline(SerialTimeline* timeline) { m_timeline = timeline; }

private:
    using Clock = std::chrono::steady_clock;

    bool Configure(uint32_t baud, uint32_t parity, uint32_t stopBits);
    void Pump();
    size_t KernelBytesWaiting() const;
    bool WaitReadable(int timeoutMs) const;
    bool WaitWritable(int timeoutMs) const;
    size_t Buffered() const { return m_input.size() - m_inputPos; }
    void Consume(uint8_t* buffer, size_t count);
    bool PauseForLine(size_t missing, uint32_t remainingMs);
    Clock::time_point ExpectedArrival(size_t missing) const;
    void NoteArrival(size_t count);
    void Note(std::vector<Clock::time_point> SerialTimeline::*moments);

    int m_fd = -1;
    int m_openError = 0;
    std::vector<uint8_t> m_input;  // bytes taken from the driver, not yet read
    size_t m_inputPos = 0;
    Clock::duration m_byteTime{};  // time one byte takes on the line
    bool m_paced = false;          // bytes arrive no faster than the line carries them
    Clock::time_point m_lastArrival{};
    Clock::time_point m_lineFree{};  // when the bytes we wrote last have left on the line
    size_t m_arrivedSinceWrite = 0;   // bytes received since then
    SerialTimeline* m_timeline = nullptr;
};

// Maps a bit rate to its terminal speed constant; false when there is none
// (Open then sets such a rate as a custom speed where the system allows it).
bool BaudToTermiosSpeed(uint32_t baud, unsigned int& speed);

}  // namespace cf
