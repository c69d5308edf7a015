// The two dump forms of the legacy generation: the whole-flash byte stream and the
// ranged dump in acknowledged 1024-byte blocks.

#include "ByteIo.h"
#include "Crc32Mpeg2.h"
#include "LegacyCommands.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>

namespace cf {

namespace {

constexpr uint8_t kReady = 'O';
constexpr uint8_t kSendHeader = 'H';
constexpr uint8_t kHeaderAccepted = 'G';
constexpr uint8_t kBlockAccepted = 'O';
constexpr uint8_t kBlockRejected = 'E';
constexpr char kBlankMarker[] = "BLANKPCK";
constexpr size_t kBlankMarkerSize = 8;
constexpr uint32_t kBlankMarkerCrc = 0x8FA51470;
constexpr size_t kBlockStartSize = 12;  // enough to tell the blank marker from data
constexpr uint32_t kProgressStep = 1024;

bool ReadU32be(SerialPort& port, uint32_t& value, uint32_t timeoutMs)
{
    uint8_t b[4];
    if (!port.ReadExact(b, 4, timeoutMs)) return false;
    value = LoadU32be(b);
    return true;
}

// CRC of a header value: its four bytes least significant first, although the
// value itself travels big-endian. The receiver computes it this way.
uint32_t HeaderValueCrc(uint32_t value)
{
    uint8_t b[4];
    StoreU32le(b, value);
    return Crc32Mpeg2(kCrc32Mpeg2Init, b, 4);
}

std::string RangedDumpCommand(uint32_t address, uint32_t length)
{
    char text[64];
    std::snprintf(text, sizeof text, "dump %u %u\r", address, length);
    return text;
}

}  // namespace

// State of one ranged dump. `got` marks the blocks stored, so that a block sent
// again (its acknowledgement was lost) is never counted twice.
struct LegacyCommands::RangedDump {
    std::span<uint8_t> buffer;
    uint32_t size = 0;
    uint32_t received = 0;
    std::vector<bool> got;
    uint32_t firstMissing = 0;
    bool resync = false;  // discard leftovers before asking for the next header
    uint32_t badHeaders = 0;
    const ProgressCallback* progress = nullptr;
    const CancelCallback* cancel = nullptr;

    uint32_t ExpectedLength(uint32_t index, size_t blockSize) const
    {
        uint64_t start = uint64_t{index} * blockSize;
        return start < size ? static_cast<uint32_t>(std::min<uint64_t>(blockSize, size - start)) : 0;
    }
};

LinkError LegacyCommands::DumpFlash(std::span<uint8_t> buffer, uint32_t& size,
                                    const ProgressCallback& progress, const CancelCallback& cancel,
                                    uint32_t address, uint32_t length)
{
    size = 0;
    if (Version() < kProtocolFormat2) return WholeDump(buffer, size, progress, cancel);
    if (length > buffer.size()) return kLinkDumpError;  // could never be stored
    LinkError rc = StartCommand(RangedDumpCommand(address, length));
    if (rc != kLinkOk) return rc;
    RangedDump dump;
    dump.buffer = buffer;
    dump.size = length;
    if (length == 0 || Version() < kProtocolLegacyCrc) {
        if (!ReadU32be(m_port, dump.size, m_timing.dumpSizeMs)) return kLinkReadTimeout;
        if (static_cast<int32_t>(dump.size) < 0) return kLinkDumpLengthError;
        if (dump.size > buffer.size()) return kLinkDumpError;
    }
    size = dump.size;
    if (dump.size == 0) return kLinkOk;
    dump.got.assign((dump.size + m_timing.blockSize - 1) / m_timing.blockSize, false);
    dump.progress = &progress;
    dump.cancel = &cancel;
    return RangedDumpLoop(dump);
}

LinkError LegacyCommands::WholeDump(std::span<uint8_t> buffer, uint32_t& size,
                                    const ProgressCallback& progress, const CancelCallback& cancel)
{
    LinkError rc = StartCommand("dump\r");
    if (rc != kLinkOk) return rc;
    uint32_t total = 0;
    if (!ReadU32be(m_port, total, m_timing.dumpSizeMs)) return kLinkReadTimeout;
    if (static_cast<int32_t>(total) < 0) return kLinkDumpLengthError;
    if (total > buffer.size()) return kLinkDumpError;
    size = total;
    if (m_port.WriteByte(kReady) != 1) return kLinkTargetError;
    for (uint32_t pos = 0; pos < total;) {
        if (IsCanceled(cancel)) return kLinkUserCanceled;
        // Each byte must follow the previous one within the byte time-out; what has
        // already arrived is taken at once.
        if (!m_port.WaitForBytes(1, m_timing.wholeDumpByteMs)) return kLinkReadTimeout;
        uint32_t n = static_cast<uint32_t>(m_port.ReadAvailable(buffer.data() + pos, total - pos));
        uint32_t end = pos + n;
        // Reported when a byte at a multiple of 1024, or the last byte, came in.
        bool report = n > 0 && ((end - 1) / kProgressStep * kProgressStep >= pos || end == total);
        if (report) ReportProgress(progress, static_cast<int>(uint64_t{end} * 100 / total));
        pos = end;
    }
    // Only data whose CRC arrived and matched is reported as dumped: with a lost
    // byte, the CRC's own bytes would otherwise pass for the last data bytes.
    uint32_t crc = 0;
    if (!ReadU32be(m_port, crc, m_timing.wholeDumpCrcMs)) return kLinkReadTimeout;
    if (Crc32Mpeg2(buffer.first(total)) != crc) return kLinkReadDataError;
    return kLinkOk;
}

LinkError LegacyCommands::RangedDumpLoop(RangedDump& dump)
{
    while (dump.received < dump.size) {
        if (IsCanceled(*dump.cancel)) return kLinkUserCanceled;
        if (dump.resync) {
            DrainInput();
            dump.resync = false;
        }
        if (m_port.WriteByte(kSendHeader) != 1) return kLinkSendDataError;
        uint32_t index = 0, length = 0;
        bool verified = false;
        LinkError rc = ReadBlockHeader(dump, index, length, verified);
        if (rc != kLinkOk) return rc;
        if (!verified) continue;  // header rejected; ask for it again
        if (!Plausible(dump, index, length)) {
            // With header CRCs the receiver really means this block: refuse the dump.
            // Without them the header may have been garbled on the way.
            if (Version() >= kProtocolLegacyCrc || ++dump.badHeaders >= m_timing.badHeaderLimit)
                return kLinkDumpError;
            DrainInput();
            if ((rc = SendBlockAck(kBlockRejected, index)) != kLinkOk) return rc;
            continue;
        }
        dump.badHeaders = 0;
        std::vector<uint8_t> block;
        bool good = ReadBlockBody(length, block);
        if (good && !dump.got[index]) {
            std::memcpy(dump.buffer.data() + size_t{index} * m_timing.blockSize, block.data(), length);
            dump.got[index] = true;
            dump.received += length;
            while (dump.firstMissing < dump.got.size() && dump.got[dump.firstMissing])
                ++dump.firstMissing;
            ReportProgress(*dump.progress, static_cast<int>(uint64_t{dump.received} * 100 / dump.size));
        }
        dump.resync = !good;
        if ((rc = SendBlockAck(good ? kBlockAccepted : kBlockRejected, index)) != kLinkOk) return rc;
    }
    return kLinkOk;
}

// A block must be one of the dump's blocks with its full length. Without header
// CRCs a garbled index could still name another block of the right length, so
// there a block is taken only in order (or again, when already stored).
bool LegacyCommands::Plausible(const RangedDump& dump, uint32_t index, uint32_t length) const
{
    if (index >= dump.got.size() || length != dump.ExpectedLength(index, m_timing.blockSize))
        return false;
    return Version() >= kProtocolLegacyCrc || dump.got[index] || index == dump.firstMissing;
}

// Index and length; from version 0x21 on also their CRCs, answered 'G' when they
// match and 'H' (reject) when not. `verified` is false after a rejection.
LinkError LegacyCommands::ReadBlockHeader(RangedDump& dump, uint32_t& index, uint32_t& length,
                                          bool& verified)
{
    if (!ReadU32be(m_port, index, m_timing.blockHeaderMs) ||
        !ReadU32be(m_port, length, m_timing.blockHeaderMs))
        return kLinkReadTimeout;
    verified = true;
    if (Version() < kProtocolLegacyCrc) return kLinkOk;
    uint32_t indexCrc = 0, lengthCrc = 0;
    if (!ReadU32be(m_port, indexCrc, m_timing.blockHeaderMs) ||
        !ReadU32be(m_port, lengthCrc, m_timing.blockLengthCrcMs))
        return kLinkReadTimeout;
    verified = indexCrc == HeaderValueCrc(index) && lengthCrc == HeaderValueCrc(length);
    uint8_t answer = verified ? kHeaderAccepted : kSendHeader;
    if (m_port.WriteByte(answer) != 1) return kLinkSendDataError;
    dump.resync = !verified;
    return kLinkOk;
}

// The blank marker with its CRC, or the block's bytes with theirs. False when
// anything is missing or does not match.
bool LegacyCommands::ReadBlockBody(uint32_t length, std::vector<uint8_t>& block)
{
    std::vector<uint8_t> wire(size_t{length} + 4);
    // A block shorter than 8 bytes travels in fewer than 12 bytes with its CRC.
    size_t first = std::min(kBlockStartSize, wire.size());
    if (!m_port.ReadExact(wire.data(), first, m_timing.blockStartMs)) return false;
    if (first == kBlockStartSize && std::memcmp(wire.data(), kBlankMarker, kBlankMarkerSize) == 0) {
        if (LoadU32be(wire.data() + kBlankMarkerSize) != kBlankMarkerCrc) return false;
        block.assign(length, 0xFF);
        return true;
    }
    if (wire.size() > first) {
        size_t rest = wire.size() - first;
        size_t data = length > first ? length - first : 0;
        if (data > 0 && !m_port.ReadExact(wire.data() + first, data, m_timing.blockRestMs))
            return false;
        if (!m_port.ReadExact(wire.data() + first + data, rest - data, m_timing.blockCrcMs))
            return false;
    }
    if (Crc32Mpeg2(kCrc32Mpeg2Init, wire.data(), length) != LoadU32be(wire.data() + length))
        return false;
    wire.resize(length);
    block = std::move(wire);
    return true;
}

// The letter, the block index and the CRC of those five bytes.
LinkError LegacyCommands::SendBlockAck(uint8_t letter, uint32_t index)
{
    uint8_t ack[9];
    ack[0] = letter;
    StoreU32be(ack + 1, index);
    StoreU32be(ack + 5, Crc32Mpeg2(kCrc32Mpeg2Init, ack, 5));
    return m_port.Write(ack, sizeof ack) == sizeof ack ? kLinkOk : kLinkSendDataError;
}

// Discards what is still arriving of a rejected block, so that the next header is
// read from its first byte.
void LegacyCommands::DrainInput()
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timing.blockRestMs);
    while (m_port.WaitForBytes(1, m_timing.drainQuietMs)) {
        m_port.FlushInput();
        if (std::chrono::steady_clock::now() >= limit) break;
    }
    m_port.FlushInput();
}

}  // namespace cf
