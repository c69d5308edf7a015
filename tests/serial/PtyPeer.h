#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace cf::test {

// A packet as the receiver's side sees it on the wire.
struct WirePacket {
    uint8_t type = 0;
    uint8_t blank = 0;
    uint32_t sequence = 0;
    uint8_t attempt = 0;
    uint32_t length = 0;  // payload length announced in the header
    std::vector<uint8_t> payload;

    // Big-endian u32 at `offset` of the payload (0 when out of range).
    uint32_t U32(size_t offset) const;
    std::string Text() const { return std::string(payload.begin(), payload.end()); }
};

// Wire bytes of `packet`: header, payload, payload CRC. A blank data packet
// carries only its 4 index bytes and their CRC.
std::vector<uint8_t> EncodePacket(const WirePacket& packet);
// Reply builders of the receiver's side.
WirePacket StatusPacket(uint32_t sequence, uint8_t status, uint32_t value);
WirePacket DataPacket(uint32_t sequence, uint32_t index, const std::vector<uint8_t>& data);
void PutU32(std::vector<uint8_t>& out, uint32_t value);

// The far end of a pseudo-terminal, standing in for a receiver: the code under
// test opens SlavePath() as its serial device, a script plays the receiver on
// a thread against the master side. Every wait is bounded.
class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int SlaveFd() const { return m_slave; }

    // Starts `script` on the peer's thread; Join waits for it to end.
    void Run(std::function<void(PtyPeer&)> script);
    void Join();

    // Reads exactly `count` bytes within `timeoutMs`.
    bool Read(uint8_t* buffer, size_t count, int timeoutMs);
    // Collects whatever arrives within `ms`.
    std::vector<uint8_t> Drain(int ms);
    bool Write(const std::vector<uint8_t>& bytes);
    bool Write(const std::string& text);
    bool Send(const WirePacket& packet) { return Write(EncodePacket(packet)); }
    // Reads one packet that starts right at the next byte; false on time-out
    // or a CRC mismatch.
    bool ReadPacket(WirePacket& packet, int timeoutMs);
    // Hangs up the master side.
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::thread m_thread;
};

}  // namespace cf::test
