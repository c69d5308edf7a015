#pragma once

#include "ChunkTable.h"
#include "LinkError.h"
#include "PacketLink.h"
#include "PacketTiming.h"
#include "SerialPort.h"
#include "StbProtocol.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cf {

class PacketCommands;

// The conversation with one receiver's boot-time command line over an open
// port: the handshake, the protocol version that selects the command
// generation, and the receiver operations, each dispatched to the generation
// the version selects. One instance per transfer; used by one thread.
class StbCommand {
public:
    // Text the PC sends after "comtest 18\r"; a legacy receiver echoes it, a
    // packet-generation receiver answers its bitwise complement.
    static constexpr const char* kBanner = "@QRX PROTOCOL 3.0+";
    static constexpr size_t kBannerSize = 18;

    explicit StbCommand(SerialPort& port, PacketTiming packetTiming = {},
                        HandshakeTiming handshakeTiming = {});
    ~StbCommand();
    StbCommand(const StbCommand&) = delete;
    StbCommand& operator=(const StbCommand&) = delete;

    SerialPort& Port() { return m_port; }
    PacketLink& Packets() { return m_packets; }
    PacketCommands& PacketGeneration() { return *m_packetGeneration; }

    // The version that selects the generation; starts at 0x20.
    uint32_t ProtocolVersion() const { return m_version; }
    // Below 0x30 nothing is sent encoded: blocks being encoded ahead are dropped.
    void SetProtocolVersion(uint32_t version);
    bool IsPacketGeneration() const { return m_version >= kProtocolPacket; }

    // Installs the diagnostic sink of both generations (none by default).
    void SetLogSink(LogSink sink) { m_packets.SetLogSink(std::move(sink)); }
    void Log(int level, const std::string& text) const { m_packets.Log(level, text); }

    // Finds out which generation the receiver speaks: `version` becomes 0x20
    // (banner echoed) or 0x30 (complement). Returns 0, 6 (canceled) or 7 (no
    // answer after all attempts). Does not change ProtocolVersion.
    LinkError Handshake(uint32_t& version, const ProgressCallback& progress,
                        const CancelCallback& cancel);

    // Starts encoding `blocks` on worker threads for the TransferData calls that will
    // send them, so that the encoding overlaps the exchanges before (see
    // TransferEncoder). Blocks that are never sent cost nothing but the work.
    void PrepareTransfer(const std::vector<std::span<const uint8_t>>& blocks);

    // The operations of the generation that ProtocolVersion selects; see StbProtocol.
    LinkError GetStbInfo(uint32_t& version, ChunkTable& table);
    LinkError SetAddress(uint32_t address);
    LinkError MoveChunk(uint32_t chunkId, uint32_t count);
    LinkError TransferData(std::span<const uint8_t> bytes, const ProgressCallback& progress,
                           const CancelCallback& cancel);
    LinkError BurnFlash(uint32_t total, const ProgressCallback& progress);
    LinkError DumpFlash(std::span<uint8_t> buffer, uint32_t& size, const ProgressCallback& progress,
                        const CancelCallback& cancel, uint32_t address, uint32_t length);
    LinkError RebootStb();

    // The generation that ProtocolVersion selects: the packet one from 0x30, else the
    // legacy one (created on first use).
    StbProtocol* Generation();

private:
    bool HandshakeAttempt(uint32_t& version);

    SerialPort& m_port;
    PacketLink m_packets;
    HandshakeTiming m_handshakeTiming;
    uint32_t m_version = kProtocolFormat2;
    std::unique_ptr<PacketCommands> m_packetGeneration;
    std::unique_ptr<StbProtocol> m_legacyGeneration;
};

}  // namespace cf
