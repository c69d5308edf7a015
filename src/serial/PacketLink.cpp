/*
 * Frames packets on the serial port in both directions. SendPacket lays out the marker, type,
 * blank flag, sequence, attempt, length and a header CRC, then the payload and its CRC, and writes
 * the whole frame at once. ReceivePacket hunts for the marker, then reads and checks the header
 * and the payload in turn. The Send*Packet helpers fill a Packet and stamp it with the link's
 * sequence and attempt. Only SendCommandPacket moves those counters, so data, request and status
 * packets carry the values of the last command sent.
 */
#include "PacketLink.h"

#include "Crc32Mpeg2.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace cf {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kMarker[4] = {'H', 'E', 'A', 'D'};
// The payload CRC takes these 4 bytes directly behind the payload, both on the wire and in a
// received packet's payload area.
constexpr size_t kCrcSize = 4;

// Most significant byte first: 0x12345678 becomes 12 34 56 78.
void PutU32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

uint32_t GetU32(const uint8_t* in)
{
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}

bool Elapsed(Clock::time_point start, uint32_t timeoutMs)
{
    return Clock::now() - start >= std::chrono::milliseconds(timeoutMs);
}

// Clamps to 0 once the time is spent, so the unsigned result never wraps into a huge wait.
uint32_t RemainingMs(Clock::time_point start, uint32_t timeoutMs)
{
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    const long long left = static_cast<long long>(timeoutMs) - spent.count();
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

}  // namespace

uint32_t Packet::PayloadU32(size_t offset) const
{
    // Both limits count: with length 5, offset 1 reads bytes 1 to 4 (the value of a status
    // packet), while offset 2 gives 0.
    if (offset + 4 > length || offset + 4 > payload.size()) return 0;
    return GetU32(payload.data() + offset);
}

void PacketLink::Log(int level, const std::string& text) const
{
    if (m_log) m_log(level, text);
}

LinkError PacketLink::Fail(LinkError code, const char* text) const
{
    // Errors go out at level 0, starting on a new line.
    if (m_log) m_log(0, std::string("\r\n->Error:") + text);
    return code;
}

LinkError PacketLink::SendPacket(const Packet& packet)
{
    // The frame buffer holds 19 header bytes plus 2048, so a payload of at most 2044 bytes leaves
    // room for its CRC behind it.
    if (packet.length > Packet::kMaxPayload) return Fail(kLinkSendPayloadError, "Send Packet Data Error!");
    // Header, payload and CRC go out in one write; how far it got tells which
    // part was not fully written.
    std::array<uint8_t, kHeaderSize + Packet::kPayloadArea> frame;
    uint8_t* header = frame.data();
    std::memcpy(header, kMarker, 4);
    header[4] = packet.type;
    header[5] = packet.blank;
    PutU32(header + 6, packet.sequence);
    header[10] = packet.attempt;
    PutU32(header + 11, packet.length);
    // Header layout: 0-3 marker, 4 type, 5 blank, 6-9 sequence, 10 attempt, 11-14 length, 15-18
    // CRC. The CRC covers only bytes 4 to 14 (11 bytes) and leaves out the marker.
    PutU32(header + 15, Crc32Mpeg2(kCrc32Mpeg2Init, header + 4, 11));
    std::memcpy(frame.data() + kHeaderSize, packet.payload.data(), packet.length);
    PutU32(frame.data() + kHeaderSize + packet.length,
           Crc32Mpeg2(kCrc32Mpeg2Init, packet.payload.data(), packet.length));
    // For example, a request packet carrying a 4-byte index makes 19 + 4 + 4 = 27 bytes.
    const size_t total = kHeaderSize + packet.length + kCrcSize;
    size_t written = 0;
    if (m_port.WriteCounted(frame.data(), total, written)) return kLinkOk;
    // A short write is placed by the bytes that got out: fewer than 19 bytes fail the header, and
    // fewer than header plus payload fail the payload.
    if (written < kHeaderSize) return Fail(kLinkSendHeadError, "Send Packet Header Error!");
    if (written < kHeaderSize + packet.length) return Fail(kLinkSendPayloadError, "Send Packet Data Error!");
    return Fail(kLinkSendPayloadCrcError, "Send Packet Data CRC Error!");
}

// Finds the next "HEAD" in the input. After an 'H' the other three bytes must
// follow closely; a byte that does not match becomes the new candidate, so an
// 'H' inside noise starts a new match.
bool PacketLink::HuntMarker(uint32_t timeoutMs)
{
    const Clock::time_point start = Clock::now();
    uint8_t current = 0;
    while (!Elapsed(start, timeoutMs)) {
        // Until an 'H' is held, bytes are taken one at a time. When no byte comes, the loop only
        // checks the time-out again.
        if (current != kMarker[0]) {
            // Waiting first asks the driver once; a byte already held is taken at once.
            if (m_port.WaitForBytes(1, RemainingMs(start, timeoutMs))) m_port.ReadAvailable(&current, 1);
            continue;
        }
        size_t matched = 1;
        while (matched < 4) {
            uint8_t next = 0;
            if (!m_port.ReadExact(&next, 1, kMarkerByteTimeoutMs)) {
                // A missing follow-up byte drops the candidate, so the next byte read is judged
                // afresh.
                current = 0;
                break;
            }
            if (next != kMarker[matched]) {
                // In "HHEAD", the second 'H' fails to match 'E' but becomes the new candidate, and
                // "HEAD" is then matched from it.
                current = next;
                break;
            }
            ++matched;
        }
        if (matched == 4) return true;
    }
    return false;
}

LinkError PacketLink::ReceivePacket(Packet& packet, uint32_t timeoutMs)
{
    if (!HuntMarker(timeoutMs)) return kLinkNoPacket;
    uint8_t header[kHeaderSize];
    // The marker is put back so that header offsets match the layout SendPacket writes.
    std::memcpy(header, kMarker, 4);
    if (!m_port.ReadExact(header + 4, kHeaderSize - 4, kHeaderTimeoutMs))
        return Fail(kLinkReceiveHeadError, "Receive packet head error!");
    if (Crc32Mpeg2(kCrc32Mpeg2Init, header + 4, 11) != GetU32(header + 15))
        return Fail(kLinkHeadCrcError, "Check packet head CRC error!");

    // Reset first, so no bytes from an earlier packet stay behind the new payload.
    packet = Packet{};
    packet.type = header[4];
    packet.blank = header[5];
    packet.sequence = GetU32(header + 6);
    packet.attempt = header[10];
    packet.length = GetU32(header + 11);
    // A blank data packet carries only its 4-byte index on the wire; the rest of its `length`
    // bytes are rebuilt here.
    const bool blankData = packet.type == kPacketData && packet.blank != 0;
    // The payload area cannot hold more; such a header is refused unread, and a
    // blank data packet must at least carry its index.
    if (packet.length > Packet::kMaxPayload || (blankData && packet.length < 4))
        return Fail(kLinkPacketNotRecognized, "Packet length out of range!");

    const uint32_t wireBytes = blankData ? 4 : packet.length;
    // The time-out grows with the payload: 1024 data bytes plus the 4-byte index make 1028 + 104 =
    // 1132 ms.
    if (!m_port.ReadExact(packet.payload.data(), wireBytes + kCrcSize, wireBytes + kPayloadTimeoutBaseMs))
        return Fail(kLinkReceivePayloadError, "Receive packet data error!");
    if (Crc32Mpeg2(kCrc32Mpeg2Init, packet.payload.data(), wireBytes) != GetU32(packet.payload.data() + wireBytes))
        return Fail(kLinkPayloadCrcError, "Check packet data CRC error!");
    if (blankData) {
        // This overwrites the CRC read at offset 4 with 0xFF up to `length`. The 4 bytes after
        // `length` are then zeroed; they fit because `length` is at most 2044.
        std::fill(packet.payload.begin() + 4, packet.payload.begin() + packet.length, uint8_t{0xFF});
        std::fill_n(packet.payload.begin() + packet.length, kCrcSize, uint8_t{0});
    }
    return kLinkOk;
}

LinkError PacketLink::SendStamped(Packet& packet)
{
    packet.sequence = m_sequence;
    packet.attempt = m_attempt;
    return SendPacket(packet);
}

LinkError PacketLink::SendCommandPacket(const std::string& text, bool repeat)
{
    if (repeat) {
        // A repeat keeps the sequence, so the receiver can tell it is the same exchange sent
        // again.
        ++m_attempt;
    } else {
        ++m_sequence;
        m_attempt = 0;
    }
    if (text.size() > Packet::kMaxPayload) return Fail(kLinkSendPayloadError, "Send Packet Data Error!");
    Packet packet;
    packet.type = kPacketCommand;
    std::memcpy(packet.payload.data(), text.data(), text.size());
    packet.length = static_cast<uint32_t>(text.size());
    return SendStamped(packet);
}

LinkError PacketLink::SendDataPacket(uint32_t index, const uint8_t* bytes, size_t count)
{
    Packet packet;
    packet.type = kPacketData;
    // The 4-byte index counts toward the 2044-byte limit, which leaves 2040 bytes for data.
    if (count > Packet::kMaxPayload - 4) return Fail(kLinkSendPayloadError, "Send Packet Data Error!");
    PutU32(packet.payload.data(), index);
    // With `count` 0 only the index is sent, and `bytes` is never read.
    if (count > 0) std::memcpy(packet.payload.data() + 4, bytes, count);
    packet.length = static_cast<uint32_t>(count + 4);
    return SendStamped(packet);
}

LinkError PacketLink::SendRequestPacket(uint32_t index)
{
    Packet packet;
    packet.type = kPacketRequest;
    PutU32(packet.payload.data(), index);
    packet.length = 4;
    return SendStamped(packet);
}

LinkError PacketLink::SendStatusPacket(uint8_t status, uint32_t value)
{
    Packet packet;
    packet.type = kPacketStatus;
    // Byte 0 is the status and bytes 1 to 4 the big-endian value, which PayloadU32(1) reads back.
    packet.payload[0] = status;
    PutU32(packet.payload.data() + 1, value);
    packet.length = 5;
    return SendStamped(packet);
}

}  // namespace cf
