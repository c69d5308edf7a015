#pragma once

#include "LinkError.h"
#include "SerialPort.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace cf {

// Packet types of the packet protocol.
inline constexpr uint8_t kPacketCommand = 0;
inline constexpr uint8_t kPacketData = 1;
inline constexpr uint8_t kPacketRequest = 2;
inline constexpr uint8_t kPacketStatus = 3;

// Diagnostic callback: level 0 errors, 2 warnings and progress marks; `text` is
// already formatted. Nothing is logged while none is installed.
using LogSink = std::function<void(int level, const std::string& text)>;

// One message of the packet protocol as held in memory. A received packet keeps
// its 4-byte payload CRC directly behind the payload, so at most 2044 payload
// bytes fit in the 2048-byte area.
struct Packet {
    static constexpr size_t kPayloadArea = 2048;
    static constexpr size_t kMaxPayload = kPayloadArea - 4;

    uint8_t type = 0;
    uint8_t blank = 0;  // non-zero: a data packet whose bytes after the index were all 0xFF
    uint32_t sequence = 0;
    uint8_t attempt = 0;
    uint32_t length = 0;
    std::array<uint8_t, kPayloadArea> payload{};

    // Big-endian u32 at payload offset `offset`; 0 when it lies beyond `length`.
    uint32_t PayloadU32(size_t offset) const;
};

// Frames packets on the serial port: a 19-byte header starting "HEAD" with its
// own CRC, the payload, the payload's CRC; all fields big-endian. Keeps the
// sequence and attempt counters that tie replies to commands. Retries nothing.
class PacketLink {
public:
    static constexpr size_t kHeaderSize = 19;
    // The rest of a header must follow its marker within this time.
    static constexpr uint32_t kHeaderTimeoutMs = 300;
    // A payload and its CRC may take this long plus one millisecond per byte.
    static constexpr uint32_t kPayloadTimeoutBaseMs = 104;
    // After an 'H', each further marker byte must be waiting within this time.
    static constexpr uint32_t kMarkerByteTimeoutMs = 1;

    explicit PacketLink(SerialPort& port) : m_port(port) {}

    SerialPort& Port() { return m_port; }
    void SetLogSink(LogSink sink) { m_log = std::move(sink); }
    const LogSink& GetLogSink() const { return m_log; }
    // Calls the installed log sink, if any.
    void Log(int level, const std::string& text) const;

    // Writes header, payload and payload CRC. Returns kLinkOk, 24 (header), 25 (payload,
    // also for a payload longer than 2044 bytes, which is not sent) or 26 (CRC).
    LinkError SendPacket(const Packet& packet);
    // Hunts for "HEAD" within `timeoutMs` and reads one packet into `packet`.
    // Returns kLinkOk or 27-31; a header announcing more than 2044 payload bytes is
    // refused with 32 (kLinkPacketNotRecognized) before any payload is read.
    LinkError ReceivePacket(Packet& packet, uint32_t timeoutMs);

    // Sends `text` as a command: `repeat` false starts a fresh exchange (sequence + 1,
    // attempt 0), true repeats the current one (attempt + 1). Result of SendPacket.
    LinkError SendCommandPacket(const std::string& text, bool repeat);
    // Sends data packet `index` carrying `count` bytes (at most 2040). Result of SendPacket.
    LinkError SendDataPacket(uint32_t index, const uint8_t* bytes, size_t count);
    // Sends a request for data packet `index`. Result of SendPacket.
    LinkError SendRequestPacket(uint32_t index);
    // Sends status byte `status` with the 32-bit `value`. Result of SendPacket.
    LinkError SendStatusPacket(uint8_t status, uint32_t value);

    uint32_t CurrentSequence() const { return m_sequence; }
    uint8_t CurrentAttempt() const { return m_attempt; }

private:
    bool HuntMarker(uint32_t timeoutMs);
    LinkError Fail(LinkError code, const char* text) const;
    LinkError SendStamped(Packet& packet);

    SerialPort& m_port;
    LogSink m_log;
    uint32_t m_sequence = 0;
    uint8_t m_attempt = 0;
};

}  // namespace cf
