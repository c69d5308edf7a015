/*
 * Plays the receiver's end of a serial link on a pseudo-terminal, and encodes and decodes its
 * packets. A packet is a 19-byte header followed by the payload and a payload CRC. The header
 * holds the bytes "HEAD", then type, blank, big-endian sequence, attempt and big-endian length,
 * then a CRC of the 11 bytes after "HEAD". EncodePacket builds these bytes and ReadPacket checks
 * both CRCs. The constructor makes the slave raw and the master non-blocking, so Read and Write
 * loop on poll with bounded waits. A script given to Run uses them from its own thread while the
 * test drives the slave through the code under test.
 */
#include "PtyPeer.h"

#include "Crc32Mpeg2.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace cf::test {

namespace {

// Big-endian: the bytes 12 34 56 78 give 0x12345678.
uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t WirePacket::U32(size_t offset) const
{
    // With a 5-byte status payload, offset 1 reads the value, but offset 2 gives 0 because 2 + 4
    // exceeds 5.
    return offset + 4 <= payload.size() ? ReadU32(payload.data() + offset) : 0;
}

std::vector<uint8_t> EncodePacket(const WirePacket& packet)
{
    std::vector<uint8_t> out = {'H', 'E', 'A', 'D', packet.type, packet.blank};
    PutU32(out, packet.sequence);
    out.push_back(packet.attempt);
    PutU32(out, packet.length);
    // Bytes 4 to 14 are type, blank, sequence (4), attempt and length (4), 11 in all; with this
    // CRC the header is the 19 bytes ReadPacket expects.
    PutU32(out, Crc32Mpeg2(kCrc32Mpeg2Init, out.data() + 4, 11));
    // A blank data packet sends only its 4 index bytes and their CRC, while the header still
    // carries packet.length as given.
    const size_t wire = (packet.type == 1 && packet.blank != 0) ? 4 : packet.payload.size();
    out.insert(out.end(), packet.payload.begin(), packet.payload.begin() + static_cast<long>(wire));
    PutU32(out, Crc32Mpeg2(kCrc32Mpeg2Init, packet.payload.data(), static_cast<long long>(wire)));
    return out;
}

WirePacket StatusPacket(uint32_t sequence, uint8_t status, uint32_t value)
{
    WirePacket packet;
    packet.type = 3;
    packet.sequence = sequence;
    packet.payload.push_back(status);
    PutU32(packet.payload, value);
    packet.length = 5;
    return packet;
}

WirePacket DataPacket(uint32_t sequence, uint32_t index, const std::vector<uint8_t>& data)
{
    WirePacket packet;
    packet.type = 1;
    packet.sequence = sequence;
    PutU32(packet.payload, index);
    packet.payload.insert(packet.payload.end(), data.begin(), data.end());
    // The length counts the index too: 10 data bytes give 14.
    packet.length = static_cast<uint32_t>(packet.payload.size());
    return packet;
}

PtyPeer::PtyPeer()
{
    char name[128] = {};
    // On failure the slave path stays empty, which the SerialPortTest fixture checks before using
    // the peer.
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) return;
    m_slavePath = name;
    // Raw mode on the slave passes bytes unchanged; the non-blocking master lets Read and Write
    // fall through to poll instead of hanging in read or write.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer()
{
    // The script thread is joined before the master closes, so it never uses a closed descriptor.
    Join();
    CloseMaster();
    if (m_slave >= 0) ::close(m_slave);
}

void PtyPeer::Run(std::function<void(PtyPeer&)> script)
{
    // A previous script is joined first, because assigning over a joinable std::thread would
    // terminate the program.
    Join();
    m_thread = std::thread([this, script = std::move(script)] { script(*this); });
}

void PtyPeer::Join()
{
    if (m_thread.joinable()) m_thread.join();
}

void PtyPeer::CloseMaster()
{
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}

bool PtyPeer::Read(uint8_t* buffer, size_t count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < count) {
        // The read is tried before the deadline is checked, so a zero time-out still takes bytes
        // already there; on false, the bytes read so far stay in buffer.
        const ssize_t n = ::read(m_master, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        // Poll waits at most the remaining time, and the loop then retries the read.
        pollfd entry{m_master, POLLIN, 0};
        ::poll(&entry, 1, static_cast<int>(left.count()));
    }
    return true;
}

std::vector<uint8_t> PtyPeer::Drain(int ms)
{
    // Stops at the first gap of `ms` without a byte, so a steady stream keeps it reading past
    // `ms`.
    std::vector<uint8_t> out;
    uint8_t byte = 0;
    while (Read(&byte, 1, ms)) out.push_back(byte);
    return out;
}

bool PtyPeer::Write(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        pollfd entry{m_master, POLLOUT, 0};
        // Each stall may wait up to 2000 ms for room; a poll time-out or error gives false, with
        // part of the bytes possibly written.
        if (::poll(&entry, 1, 2000) <= 0) return false;
    }
    return true;
}

bool PtyPeer::Write(const std::string& text) { return Write(std::vector<uint8_t>(text.begin(), text.end())); }

bool PtyPeer::ReadPacket(WirePacket& packet, int timeoutMs)
{
    uint8_t header[19];
    if (!Read(header, sizeof header, timeoutMs) || std::memcmp(header, "HEAD", 4) != 0) return false;
    if (Crc32Mpeg2(kCrc32Mpeg2Init, header + 4, 11) != ReadU32(header + 15)) return false;
    packet.type = header[4];
    packet.blank = header[5];
    packet.sequence = ReadU32(header + 6);
    packet.attempt = header[10];
    packet.length = ReadU32(header + 11);
    // The cap bounds the allocation when the announced length is corrupt.
    if (packet.length > 4096) return false;
    // The payload and its trailing 4-byte CRC are read in one go; the CRC is then split off and
    // the payload trimmed to `length`.
    packet.payload.assign(packet.length + 4, 0);
    if (!Read(packet.payload.data(), packet.payload.size(), timeoutMs)) return false;
    const uint32_t crc = ReadU32(packet.payload.data() + packet.length);
    packet.payload.resize(packet.length);
    return Crc32Mpeg2(kCrc32Mpeg2Init, packet.payload.data(), packet.length) == crc;
}

}  // namespace cf::test
