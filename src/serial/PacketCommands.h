#pragma once

#include "PacketLink.h"
#include "PacketTiming.h"
#include "StbProtocol.h"
#include "TransferEncoder.h"

#include <array>
#include <cstdint>
#include <string>

namespace cf {

// Reply of a command answered with data: the payload, starting with its 4-byte
// packet index. `length` 0 means no data came.
struct CommandReply {
    uint8_t status = 0;  // status byte of the last status reply
    uint32_t length = 0;
    std::array<uint8_t, Packet::kPayloadArea> bytes{};
};

// The packet command generation (protocol version 0x30 and above): every
// command is a command packet, every reply a packet tied to it by sequence.
class PacketCommands : public StbProtocol {
public:
    PacketCommands(PacketLink& link, PacketTiming timing = {});

    const PacketTiming& Timing() const { return m_timing; }
    // Encodes the blocks of TransferData, ahead of time where they are known.
    TransferEncoder& Encoder() { return m_encoder; }

    // Sends `command` (fresh, then repeated) until a status reply 0, 2 or 3
    // arrives. Receiver codes from 0x10000 end at once; after all attempts the
    // last attempt's code is returned.
    LinkError ExecCommand(const std::string& command, uint32_t replyTimeoutMs);
    // Sends `command` until a data reply arrives and copies it into `reply`.
    // Status 3 restarts the exchange and leaves code 42; after all attempts the
    // last attempt's code is returned (0 with an empty reply when no attempt failed).
    LinkError ExecCommandForData(const std::string& command, uint32_t replyTimeoutMs,
                                 CommandReply& reply);
    // Like ExecCommand, but every attempt repeats the current exchange, and
    // nothing is logged.
    LinkError RepeatCommand(const std::string& command, uint32_t replyTimeoutMs);

    LinkError GetStbInfo(uint32_t& version, ChunkTable& table) override;
    LinkError SetAddress(uint32_t address) override;
    LinkError MoveChunk(uint32_t chunkId, uint32_t count) override;
    // Compresses `bytes` when that does not make them larger (through Encoder(), which
    // may hold the encoding already). kLinkUserCanceled when `cancel` asks while the
    // encoding is awaited; nothing has been sent then.
    LinkError TransferData(std::span<const uint8_t> bytes, const ProgressCallback& progress,
                           const CancelCallback& cancel) override;
    LinkError BurnFlash(uint32_t total, const ProgressCallback& progress) override;
    // Refuses with kLinkDumpError (after telling the receiver to abort) a dump
    // whose announced length or any packet would not fit `buffer`.
    LinkError DumpFlash(std::span<uint8_t> buffer, uint32_t& size, const ProgressCallback& progress,
                        const CancelCallback& cancel, uint32_t address, uint32_t length) override;
    LinkError RebootStb() override;

private:
    struct ExchangeLog;
    LinkError JudgeStatusReply(const Packet& reply) const;
    LinkError SendAndReceive(const std::string& command, bool repeat, uint32_t timeoutMs, Packet& reply);
    LinkError TransferLoop(std::span<const uint8_t> data, const ProgressCallback& progress,
                           const CancelCallback& cancel);
    LinkError BurnLoop(uint32_t total, const ProgressCallback& progress);
    int JudgeBurnPacket(const Packet& packet, uint32_t total, const ProgressCallback& progress,
                        LinkError& result) const;
    void LogRetry(const char* what, uint32_t index, uint32_t errors) const;

    PacketLink& m_link;
    PacketTiming m_timing;
    TransferEncoder m_encoder;
};

}  // namespace cf
