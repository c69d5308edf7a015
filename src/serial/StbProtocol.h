#pragma once

#include "ChunkTable.h"
#include "LinkError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace cf {

// Reports progress of a long operation, 0 to 100. Called on the worker thread.
using ProgressCallback = std::function<void(int percent)>;
// Returns 1 when the user asked to cancel, else 0. Called between packets.
using CancelCallback = std::function<int()>;

// Protocol versions: below 0x30 the receiver speaks the legacy (echoed byte
// stream) generation, from 0x30 the packet generation.
inline constexpr uint32_t kProtocolFormat1 = 0x10;  // legacy, whole-flash dump only
inline constexpr uint32_t kProtocolFormat2 = 0x20;  // legacy, ranged dump
inline constexpr uint32_t kProtocolLegacyCrc = 0x21;  // legacy, ranged dump with header CRCs
inline constexpr uint32_t kProtocolPacket = 0x30;  // packet generation

// The receiver operations that the transfer workflows use, as one command
// generation implements them. Every operation returns a LinkError (0 = success).
// Callbacks may be empty; an empty CancelCallback never cancels.
class StbProtocol {
public:
    virtual ~StbProtocol() = default;

    // Reads the receiver's protocol version and its flash chunk table.
    // An empty version reply gives version 0 and an empty table.
    virtual LinkError GetStbInfo(uint32_t& version, ChunkTable& table) = 0;
    // Sets the receiver's memory address for the following moves and transfers.
    virtual LinkError SetAddress(uint32_t address) = 0;
    // Has the receiver copy `count` bytes of its own chunk `chunkId` into memory.
    virtual LinkError MoveChunk(uint32_t chunkId, uint32_t count) = 0;
    // Sends `bytes` into the receiver's memory at the current address.
    virtual LinkError TransferData(std::span<const uint8_t> bytes, const ProgressCallback& progress,
                                   const CancelCallback& cancel) = 0;
    // Burns the receiver's memory to flash; `total` bytes give the percentage.
    virtual LinkError BurnFlash(uint32_t total, const ProgressCallback& progress) = 0;
    // Dumps `length` bytes (0: the whole flash) from flash `address` into `buffer`,
    // whose size is the capacity: a dump that would not fit is refused, never cut
    // short or written past the end. `size` receives the number of bytes dumped.
    virtual LinkError DumpFlash(std::span<uint8_t> buffer, uint32_t& size,
                                const ProgressCallback& progress, const CancelCallback& cancel,
                                uint32_t address, uint32_t length) = 0;
    // Restarts the receiver.
    virtual LinkError RebootStb() = 0;
};

class StbCommand;

// Creates the legacy generation working over `command`'s port, version and log.
// Defined by the legacy generation's source in this library.
std::unique_ptr<StbProtocol> MakeLegacyProtocol(StbCommand& command);

// Calls `progress` with `percent` when one is set.
inline void ReportProgress(const ProgressCallback& progress, int percent)
{
    if (progress) progress(percent);
}

// True when `cancel` is set and asks to cancel.
inline bool IsCanceled(const CancelCallback& cancel) { return cancel && cancel() == 1; }

}  // namespace cf
