#pragma once

#include "LegacyTiming.h"
#include "LinkError.h"
#include "SerialPort.h"
#include "StbProtocol.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cf {

class StbCommand;

// The legacy command generation (protocol versions below 0x30): commands are typed
// and echoed character by character, replies are raw bytes acknowledged by single
// letters, and every block carries a big-endian CRC-32/MPEG-2. The protocol version
// of the owning StbCommand selects the dump variant.
class LegacyCommands : public StbProtocol {
public:
    explicit LegacyCommands(StbCommand& command, LegacyTiming timing = {});

    const LegacyTiming& Timing() const { return m_timing; }

    // "version -r": version (0 without a marker) and chunk table. 8 on a time-out,
    // 23 on a CRC mismatch, 11 for a table longer than the 2048-byte reply area.
    LinkError GetStbInfo(uint32_t& version, ChunkTable& table) override;
    // "address %u", answered 'O' (else 10; 8 on a time-out).
    LinkError SetAddress(uint32_t address) override;
    // "move %u %u", answered 'O' (else 10; 8 on a time-out).
    LinkError MoveChunk(uint32_t chunkId, uint32_t count) override;
    // "transferraw %d", then 1024-byte blocks with CRCs, each answered 'O' or 'E';
    // 12 after five 'E' in a row for one block, 11 for any other answer, 6 when cancelled.
    LinkError TransferData(std::span<const uint8_t> bytes, const ProgressCallback& progress,
                           const CancelCallback& cancel) override;
    // "burn", then progress letters until 'F' (0) or 'E' (13).
    LinkError BurnFlash(uint32_t total, const ProgressCallback& progress) override;
    // Below version 0x20 the whole flash ("dump", address and length unused), else the
    // ranged block dump. A dump larger than `buffer`, or a block outside it, is refused
    // with 21; a dump is only reported done when every byte arrived with a matching CRC.
    LinkError DumpFlash(std::span<uint8_t> buffer, uint32_t& size, const ProgressCallback& progress,
                        const CancelCallback& cancel, uint32_t address, uint32_t length) override;
    // "reboot", without the pause before it and without an answer.
    LinkError RebootStb() override;

private:
    struct RangedDump;
    LinkError StartCommand(const std::string& text, bool pause = true);
    LinkError ReadAccepted(uint32_t timeoutMs);
    LinkError RunAccepted(const std::string& text, uint32_t timeoutMs);
    LinkError ReadVersionHeader(uint32_t& version, uint32_t& length);
    LinkError SendBlock(const uint8_t* block, size_t count);
    LinkError ReadBurnProgress(uint32_t total, const ProgressCallback& progress);
    LinkError WholeDump(std::span<uint8_t> buffer, uint32_t& size,
                        const ProgressCallback& progress, const CancelCallback& cancel);
    LinkError RangedDumpLoop(RangedDump& dump);
    LinkError ReadBlockHeader(RangedDump& dump, uint32_t& index, uint32_t& length, bool& verified);
    bool Plausible(const RangedDump& dump, uint32_t index, uint32_t length) const;
    bool ReadBlockBody(uint32_t length, std::vector<uint8_t>& block);
    LinkError SendBlockAck(uint8_t letter, uint32_t index);
    void DrainInput();
    uint32_t Version() const;

    StbCommand& m_command;
    SerialPort& m_port;
    LegacyTiming m_timing;
};

}  // namespace cf
