/*
 * Runs the legacy commands over the owning StbCommand's serial port. Every command goes through
 * StartCommand, which types the text and checks its echo; RunAccepted then waits for a single 'O'.
 * GetStbInfo reads an optional version marker, the table length, the table bytes and their CRC
 * before parsing the chunk table. TransferData announces the byte count and then sends CRC-tagged
 * blocks, resending a block on each 'E'. BurnFlash starts the burn and reads progress letters
 * until the receiver finishes or fails.
 */
#include "LegacyCommands.h"

#include "ByteIo.h"
#include "ChunkTable.h"
#include "Crc32Mpeg2.h"
#include "StbCommand.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

namespace cf {

namespace {

constexpr uint8_t kAccepted = 'O';
constexpr uint8_t kRejected = 'E';
constexpr uint8_t kBurnProgress = 'B';
constexpr uint8_t kBurnFinished = 'F';
// A first length field of at least this value is a version marker: version = n - 0xB700.
constexpr uint32_t kVersionMarkerMin = 0xB721;
constexpr uint32_t kVersionMarkerBase = 0xB700;
constexpr size_t kBurnProgressBytes = 6;  // up to four digits and two more bytes
// Bytes that follow an 'E' during burning; they are read and discarded before the burn error is
// returned.
constexpr size_t kBurnFailureBytes = 8;

// snprintf cuts off text longer than 63 characters; the commands built here stay far shorter.
std::string Format(const char* format, uint32_t a)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format(const char* format, uint32_t a, uint32_t b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Kibibytes from up to four ASCII digits; the first other byte ends the number.
uint32_t ParseKib(const uint8_t* digits)
{
    uint32_t kib = 0;
    // Stops at the first non-digit or after four digits: "12 3" gives 12, "98765" gives 9876.
    for (int i = 0; i < 4 && digits[i] >= '0' && digits[i] <= '9'; ++i)
        kib = kib * 10 + uint32_t(digits[i] - '0');
    return kib;
}

int BurnPercent(uint32_t kib, uint32_t total)
{
    if (total == 0) return 0;
    // Multiplies kibibytes by 1024 and by 100 before dividing by the byte total; 512 KiB of a 1
    // MiB total gives 52428800 / 1048576 = 50. The clamp keeps the result between 0 and 100.
    int64_t percent = int64_t{kib} * 102400 / int64_t{static_cast<int32_t>(total)};
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}

}  // namespace

std::unique_ptr<StbProtocol> MakeLegacyProtocol(StbCommand& command)
{
    return std::make_unique<LegacyCommands>(command);
}

LegacyCommands::LegacyCommands(StbCommand& command, LegacyTiming timing)
    : m_command(command), m_port(command.Port()), m_timing(timing)
{
}

uint32_t LegacyCommands::Version() const { return m_command.ProtocolVersion(); }

// Pause, flush, then type the command and check every echoed character (5 on failure).
LinkError LegacyCommands::StartCommand(const std::string& text, bool pause)
{
    // Flushing after the pause drops stale bytes, so the echo check compares only this command's
    // echo.
    if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(m_timing.commandPauseMs));
    m_port.FlushInput();
    if (m_port.SendEchoed(text, m_timing.echoTimeoutMs) != kLinkOk) return kLinkSendCommandError;
    return kLinkOk;
}

LinkError LegacyCommands::ReadAccepted(uint32_t timeoutMs)
{
    uint8_t reply = 0;
    if (!m_port.ReadExact(&reply, 1, timeoutMs)) return kLinkReadTimeout;
    // Any letter other than 'O', including 'E', is reported as a target error.
    return reply == kAccepted ? kLinkOk : kLinkTargetError;
}

LinkError LegacyCommands::RunAccepted(const std::string& text, uint32_t timeoutMs)
{
    LinkError rc = StartCommand(text);
    return rc != kLinkOk ? rc : ReadAccepted(timeoutMs);
}

LinkError LegacyCommands::SetAddress(uint32_t address)
{
    return RunAccepted(Format("address %u\r", address), m_timing.acceptedReplyMs);
}

LinkError LegacyCommands::MoveChunk(uint32_t chunkId, uint32_t count)
{
    return RunAccepted(Format("move %u %u\r", chunkId, count), m_timing.moveReplyMs);
}

LinkError LegacyCommands::RebootStb()
{
    return StartCommand("reboot\r", false);
}

// The optional version marker and the table length that follows it.
LinkError LegacyCommands::ReadVersionHeader(uint32_t& version, uint32_t& length)
{
    uint8_t field[2];
    if (!m_port.ReadExact(field, 2, m_timing.versionLengthMs)) return kLinkReadTimeout;
    length = uint32_t(field[0]) << 8 | field[1];
    // A field of 0xB723 reaches the marker range and gives version 0x23, so the next two bytes are
    // the length. Without a marker, version keeps the 0 set by GetStbInfo.
    if (length >= kVersionMarkerMin) {
        version = length - kVersionMarkerBase;
        if (!m_port.ReadExact(field, 2, m_timing.versionFieldMs)) return kLinkReadTimeout;
        length = uint32_t(field[0]) << 8 | field[1];
    }
    return kLinkOk;
}

LinkError LegacyCommands::GetStbInfo(uint32_t& version, ChunkTable& table)
{
    version = 0;
    table = ChunkTable{};
    LinkError rc = StartCommand("version -r\r");
    uint32_t length = 0;
    if (rc == kLinkOk) rc = ReadVersionHeader(version, length);
    if (rc != kLinkOk) return rc;
    // The reply area holds 2048 bytes; a longer table is refused, not stored.
    if (length > m_timing.versionReplyArea) return kLinkTargetReplyUnknown;
    std::vector<uint8_t> bytes(length);
    uint8_t crc[4];
    if (!m_port.ReadExact(bytes.data(), length, m_timing.versionTableMs) ||
        !m_port.ReadExact(crc, 4, m_timing.versionFieldMs))
        return kLinkReadTimeout;
    // The table's CRC is computed from a fresh preset and compared with the four bytes read
    // big-endian after it.
    if (Crc32Mpeg2(bytes) != LoadU32be(crc)) return kLinkReadDataError;
    ParseChunkTable(bytes.data(), bytes.size(), table);
    return kLinkOk;
}

LinkError LegacyCommands::SendBlock(const uint8_t* block, size_t count)
{
    uint8_t crc[4];
    // Each block gets its own fresh CRC, written big-endian right after the block.
    StoreU32be(crc, Crc32Mpeg2(kCrc32Mpeg2Init, block, static_cast<long long>(count)));
    if (m_port.Write(block, count) != count || m_port.Write(crc, 4) != 4)
        return kLinkSendDataError;
    return kLinkOk;
}

LinkError LegacyCommands::TransferData(std::span<const uint8_t> bytes,
                                       const ProgressCallback& progress,
                                       const CancelCallback& cancel)
{
    if (bytes.size() > INT32_MAX) return kLinkSendDataError;  // "%d" cannot announce it
    const uint32_t count = static_cast<uint32_t>(bytes.size());
    LinkError rc = RunAccepted(Format("transferraw %d\r", count), m_timing.acceptedReplyMs);
    if (rc != kLinkOk) return rc;
    uint32_t sent = 0, rejects = 0;
    while (sent < count) {
        // The limit is checked before each send, so with a limit of 5 a block is sent five times;
        // if every send draws an 'E', the transfer fails. An 'O' resets the count for the next
        // block.
        if (rejects >= m_timing.transferRejectLimit) return kLinkRetryOverrun;
        if (IsCanceled(cancel)) return kLinkUserCanceled;
        // The last block may be short: 2500 bytes with 1024-byte blocks go as 1024, 1024 and 452.
        const size_t block = std::min<size_t>(m_timing.blockSize, count - sent);
        if ((rc = SendBlock(bytes.data() + sent, block)) != kLinkOk) return rc;
        uint8_t reply = 0;
        if (!m_port.ReadExact(&reply, 1, m_timing.transferReplyMs)) return kLinkReadTimeout;
        if (reply == kRejected) {
            ++rejects;
            continue;
        }
        if (reply != kAccepted) return kLinkTargetReplyUnknown;
        sent += static_cast<uint32_t>(block);
        rejects = 0;
        // Progress is the share of bytes accepted. An empty transfer still announces "transferraw
        // 0", skips this loop and reports no progress.
        ReportProgress(progress, static_cast<int>(uint64_t{sent} * 100 / count));
    }
    return kLinkOk;
}

LinkError LegacyCommands::BurnFlash(uint32_t total, const ProgressCallback& progress)
{
    LinkError rc = RunAccepted("burn\r", m_timing.acceptedReplyMs);
    return rc != kLinkOk ? rc : ReadBurnProgress(total, progress);
}

LinkError LegacyCommands::ReadBurnProgress(uint32_t total, const ProgressCallback& progress)
{
    for (;;) {
        uint8_t letter = 0;
        // Each letter must arrive within the byte time-out. Only 'F', 'E' or a time-out ends the
        // loop.
        if (!m_port.ReadExact(&letter, 1, m_timing.burnByteMs)) return kLinkReadTimeout;
        if (letter == kBurnProgress) {
            uint8_t field[kBurnProgressBytes];
            if (!m_port.ReadExact(field, sizeof field, m_timing.burnFieldMs)) return kLinkReadTimeout;
            // Only the leading digits of the six-byte field count, as parsed by ParseKib.
            ReportProgress(progress, BurnPercent(ParseKib(field), total));
        } else if (letter == kBurnFinished) {
            ReportProgress(progress, 100);
            return kLinkOk;
        } else if (letter == kRejected) {
            uint8_t field[kBurnFailureBytes];
            // The failure bytes are read but not used; the burn error is returned only if they
            // arrived, otherwise a time-out.
            bool arrived = m_port.ReadExact(field, sizeof field, m_timing.burnFieldMs);
            return arrived ? kLinkBurnError : kLinkReadTimeout;
        }
        // Anything else is chatter of the receiver's console.
    }
}

}  // namespace cf
