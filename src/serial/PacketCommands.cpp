/*
 * Runs the receiver's packet-protocol commands over a PacketLink. Each command goes out as a
 * command packet, flagged as a repeat on later attempts, and the status or data packet that
 * answers it is checked against the link's current sequence. A receiver error (0x10000 and up)
 * ends the retries at once. Burn, dump and transfer start with such a command and then run their
 * own packet loops: progress packets for burn, and indexed blocks with request packets to
 * resynchronise for dump and transfer. Cancelling a dump or transfer sends an abort status.
 */
#include "PacketCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace cf {

namespace {

// Status codes sit in payload byte 0 of a status packet; a plain command counts as accepted on 0,
// 2 or 3.
constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusError = 1;
constexpr uint8_t kStatusBusy = 2;      // accepted, still working
constexpr uint8_t kStatusExecuted = 3;  // done, nothing (more) to send
constexpr uint8_t kStatusAbort = 4;     // sent by the PC to end a dump or transfer

// A status payload is the status byte followed by the code that PayloadU32(1) reads.
constexpr uint32_t kStatusLength = 5;
// Dump and transfer give up only when their error count reaches the uint32 maximum, so in practice
// they retry until cancelled or until the receiver reports its own error.
constexpr uint32_t kErrorCountLimit = std::numeric_limits<uint32_t>::max();

// snprintf cuts off output longer than 95 characters; every format used here is a short command or
// log line with numbers.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[96];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Codes without a table entry, such as 41 or receiver codes above 0x10006, log as "Unknown error!"
// instead of a null pointer.
const char* MessageText(LinkError code)
{
    const char* text = LinkErrorMessage(code);
    return text ? text : "Unknown error!";
}

// Error code carried by a status reply; a reply that names no code still is
// an error and must not read as success.
LinkError StatusCode(const Packet& reply)
{
    const uint32_t code = reply.PayloadU32(1);
    return code != 0 ? code : kLinkGenericError;
}

// Looser than JudgeStatusReply: this accepts any length of 5 or more and does not check the
// sequence.
bool IsStatus(const Packet& packet) { return packet.type == kPacketStatus && packet.length >= kStatusLength; }

}  // namespace

// Diagnostics of one command exchange: the first failure names the code and
// the command, later ones add a dot, a late success says "OK".
struct PacketCommands::ExchangeLog {
    // Holds references, so it lives only inside the call that made it.
    const PacketLink& link;
    const std::string& command;
    bool failed = false;

    // Example: three failed attempts and then a success log "->Error:<message> in execute
    // command:<command> Retry.", then ".", ".", then "OK".
    void Failure(LinkError code)
    {
        if (!failed)
            link.Log(0, std::string("\r\n->Error:") + MessageText(code) + " in execute command:" + command + " Retry.");
        else
            link.Log(0, ".");
        failed = true;
    }
    void Success() const
    {
        if (failed) link.Log(0, "OK");
    }
};

PacketCommands::PacketCommands(PacketLink& link, PacketTiming timing) : m_link(link), m_timing(timing) {}

// A send failure returns at once, without waiting for a reply.
LinkError PacketCommands::SendAndReceive(const std::string& command, bool repeat, uint32_t timeoutMs,
                                         Packet& reply)
{
    const LinkError sent = m_link.SendCommandPacket(command, repeat);
    if (sent != kLinkOk) return sent;
    return m_link.ReceivePacket(reply, timeoutMs);
}

// A reply counts only if it is a status packet of exactly 5 bytes in the current sequence;
// otherwise the result is 32. Status 1, 4 or any unknown value becomes an error through
// StatusCode.
LinkError PacketCommands::JudgeStatusReply(const Packet& reply) const
{
    if (reply.type != kPacketStatus || reply.sequence != m_link.CurrentSequence() ||
        reply.length != kStatusLength)
        return kLinkPacketNotRecognized;
    const uint8_t status = reply.payload[0];
    if (status == kStatusOk || status == kStatusBusy || status == kStatusExecuted) return kLinkOk;
    return StatusCode(reply);
}

LinkError PacketCommands::ExecCommand(const std::string& command, uint32_t replyTimeoutMs)
{
    // Stale input from an earlier exchange is dropped before the first send so that it cannot be
    // read as this command's reply.
    m_link.Port().FlushInput();
    ExchangeLog log{m_link, command};
    LinkError code = kLinkOk;
    // The first send is fresh and later sends are flagged as repeats. With commandAttempts 0
    // nothing is sent and kLinkOk is returned.
    for (uint32_t attempt = 0; attempt < m_timing.commandAttempts; ++attempt) {
        Packet reply;
        code = SendAndReceive(command, attempt > 0, replyTimeoutMs, reply);
        if (code == kLinkOk) code = JudgeStatusReply(reply);
        if (code == kLinkOk) {
            log.Success();
            return kLinkOk;
        }
        log.Failure(code);
        if (IsReceiverError(code)) return code;
    }
    return code;
}

// Unlike ExecCommand, every attempt is flagged as a repeat and nothing is logged; BurnLoop uses
// this to ask whether a burn it lost track of has finished.
LinkError PacketCommands::RepeatCommand(const std::string& command, uint32_t replyTimeoutMs)
{
    m_link.Port().FlushInput();
    LinkError code = kLinkOk;
    for (uint32_t attempt = 0; attempt < m_timing.commandAttempts; ++attempt) {
        Packet reply;
        code = SendAndReceive(command, true, replyTimeoutMs, reply);
        if (code == kLinkOk) code = JudgeStatusReply(reply);
        if (code == kLinkOk || IsReceiverError(code)) return code;
    }
    return code;
}

// Only a data packet in the current sequence succeeds. An "executed" status gives 42 and makes the
// next attempt fresh; an error status with a link-level code is retried. After the last attempt
// the returned code can still be kLinkOk with reply.length 0, if that attempt got a busy status or
// some other packet.
LinkError PacketCommands::ExecCommandForData(const std::string& command, uint32_t replyTimeoutMs,
                                             CommandReply& reply)
{
    // The reply is reset, so a caller that reuses it never sees the length or status of an earlier
    // call.
    reply = CommandReply{};
    m_link.Port().FlushInput();
    ExchangeLog log{m_link, command};
    LinkError code = kLinkOk;
    bool fresh = true;
    for (uint32_t attempt = 0; attempt < m_timing.commandAttempts; ++attempt) {
        Packet packet;
        code = SendAndReceive(command, !fresh, replyTimeoutMs, packet);
        fresh = false;
        if (code == kLinkOk && packet.sequence != m_link.CurrentSequence()) code = kLinkPacketNotRecognized;
        if (code == kLinkOk && packet.type == kPacketData) {
            reply.length = packet.length;
            std::memcpy(reply.bytes.data(), packet.payload.data(), packet.length);
            log.Success();
            return kLinkOk;
        }
        if (code == kLinkOk && packet.type == kPacketStatus) {
            if (packet.length < kStatusLength) {
                code = kLinkPacketNotRecognized;
            } else {
                reply.status = packet.payload[0];
                if (reply.status == kStatusExecuted) {
                    // Clearing the repeat flag makes the receiver treat the next send as a new
                    // command instead of a retry.
                    fresh = true;  // executed without data: ask anew
                    code = kLinkCommandExecuted;
                } else if (reply.status == kStatusError) {
                    code = packet.PayloadU32(1);
                    if (IsReceiverError(code)) {
                        log.Failure(code);
                        return code;
                    }
                }
            }
        }
        // Any other packet leaves code 0: the command is simply asked again.
        log.Failure(code);
    }
    // May be kLinkOk with no data; GetStbInfo checks the length for this reason.
    return code;
}

// The version is read big-endian from reply bytes 4 to 7; for example bytes 00 01 02 03 give
// 0x00010203. The chunk reply is parsed only after a usable version reply.
LinkError PacketCommands::GetStbInfo(uint32_t& version, ChunkTable& table)
{
    version = 0;
    table = ChunkTable{};
    CommandReply reply;
    LinkError code = ExecCommandForData("version\r", m_timing.versionReplyMs, reply);
    if (code != kLinkOk) return code;
    // No data after all attempts: version 0, and no table can be trusted either.
    if (reply.length < 8) return kLinkOk;
    version = (uint32_t{reply.bytes[4]} << 24) | (uint32_t{reply.bytes[5]} << 16) |
              (uint32_t{reply.bytes[6]} << 8) | reply.bytes[7];
    // Reusing `reply` is fine because ExecCommandForData resets it first.
    code = ExecCommandForData("chunk\r", m_timing.chunkReplyMs, reply);
    if (code != kLinkOk) return code;
    // The first four bytes of the chunk reply are skipped; only the bytes after them go to the
    // table parser.
    if (reply.length > 4) ParseChunkTable(reply.bytes.data() + 4, reply.length - 4, table);
    return kLinkOk;
}

LinkError PacketCommands::SetAddress(uint32_t address)
{
    // For example, address 4096 sends "address 4096\r".
    return ExecCommand(Format("address %u\r", unsigned{address}), m_timing.addressReplyMs);
}

LinkError PacketCommands::MoveChunk(uint32_t chunkId, uint32_t count)
{
    return ExecCommand(Format("move %u %u\r", unsigned{chunkId}, unsigned{count}), m_timing.moveReplyMs);
}

LinkError PacketCommands::RebootStb() { return ExecCommand("reboot\r", m_timing.rebootReplyMs); }

// Stays silent below retryWarningAt, logs the formatted warning once when the count reaches it,
// then logs one dot per further error. `what` must hold exactly one %u.
void PacketCommands::LogRetry(const char* what, uint32_t index, uint32_t errors) const
{
    if (errors == m_timing.retryWarningAt)
        m_link.Log(2, Format(what, unsigned{index}));
    else if (errors > m_timing.retryWarningAt)
        m_link.Log(2, ".");
}

// Burn progress packet: payload byte 4 'B', then up to four ASCII digits of
// the kibibytes burned so far.
static int BurnPercent(const Packet& packet, uint32_t total)
{
    // The digits are read from payload bytes 5 to 8 and stop at the first non-digit.
    long long kib = 0;
    for (size_t i = 5; i < 9 && i < packet.length; ++i) {
        const uint8_t c = packet.payload[i];
        if (c < '0' || c > '9') break;
        kib = kib * 10 + (c - '0');
    }
    // kib * 102400 / total is the percentage of a byte total; for example 512 KiB of 1048576 bytes
    // gives 50. A total at or above 2^31 becomes negative as int32 and shows no figure.
    const long long divisor = static_cast<int32_t>(total);
    if (divisor <= 0) return 0;  // no meaningful total: no figure to show
    return static_cast<int>(std::clamp(kib * 102400 / divisor, 0LL, 100LL));
}

// Judges one packet of the burn loop: 1 finished (`result` set), 0 progress
// or still busy, -1 a failure.
int PacketCommands::JudgeBurnPacket(const Packet& packet, uint32_t total,
                                    const ProgressCallback& progress, LinkError& result) const
{
    // A packet from another sequence counts as a failure, not as progress.
    if (packet.sequence != m_link.CurrentSequence()) return -1;
    if (IsStatus(packet)) {
        const uint8_t status = packet.payload[0];
        if (status == kStatusBusy) return 0;
        if (status == kStatusExecuted) {
            ReportProgress(progress, 100);
            result = kLinkOk;
            return 1;
        }
        if (status != kStatusError) return -1;
        result = StatusCode(packet);
        return 1;
    }
    // A data packet must reach payload byte 4, which holds the progress letter.
    if (packet.type != kPacketData || packet.length < 5) return -1;
    switch (packet.payload[4]) {
    case 'B': ReportProgress(progress, BurnPercent(packet, total)); return 0;
    case 'F': ReportProgress(progress, 100); result = kLinkOk; return 1;
    case 'E': result = kLinkBurnError; return 1;
    default: return -1;
    }
}

// Counts bad or missing packets; when the count reaches burnFailureLimit, the loop stops waiting
// and asks again.
LinkError PacketCommands::BurnLoop(uint32_t total, const ProgressCallback& progress)
{
    uint32_t failures = 0;
    while (failures < m_timing.burnFailureLimit) {
        Packet packet;
        LinkError result = kLinkOk;
        const int verdict = m_link.ReceivePacket(packet, m_timing.burnPacketMs) == kLinkOk
                                ? JudgeBurnPacket(packet, total, progress, result)
                                : -1;
        if (verdict == 1) return result;
        if (verdict < 0) {
            ++failures;
        } else {
            // A busy status clears the count; a progress mark restarts it at 1.
            failures = packet.type == kPacketStatus ? 0 : 1;
        }
    }
    // Lost track of the burn: asking again tells whether it finished.
    const LinkError code = RepeatCommand("burn\r", m_timing.burnReplyMs);
    // Reports 100 only on success, because a repeated burn command that succeeds means the burn
    // has finished.
    if (code == kLinkOk) ReportProgress(progress, 100);
    return code;
}

LinkError PacketCommands::BurnFlash(uint32_t total, const ProgressCallback& progress)
{
    const LinkError code = ExecCommand("burn\r", m_timing.burnReplyMs);
    if (code != kLinkOk) return code;
    return BurnLoop(total, progress);
}

namespace {

// State of one dump: where the next packet goes and what is still missing.
struct DumpState {
    // size stays at its placeholder only until packet 0 arrives; received is the number of bytes
    // copied so far; expected is the next packet index, with 0 meaning the length packet.
    std::span<uint8_t> buffer;
    uint32_t size = 0x200000;  // replaced by the receiver's figure from packet 0
    uint64_t received = 0;
    uint32_t expected = 0;
    uint32_t errors = 0;
};

// Next means a packet was taken, Stale means an older index was ignored, Error means retry, and
// Done means stop with `result`.
enum class DumpStep { Next, Stale, Error, Done };

// Packet 0 announces the dump's length, which must fit the destination.
DumpStep TakeDumpLength(const Packet& packet, DumpState& state, LinkError& result)
{
    // A length packet too short to hold the total is retried; a total of 0 or one larger than the
    // buffer ends the dump.
    if (packet.length < 8) return DumpStep::Error;
    const uint32_t total = packet.PayloadU32(4);
    if (total == 0) {
        result = kLinkGenericError;
        return DumpStep::Done;
    }
    if (total > state.buffer.size()) {
        result = kLinkDumpError;
        return DumpStep::Done;
    }
    state.size = total;
    state.expected = 1;
    return DumpStep::Next;
}

DumpStep TakeDumpPacket(const Packet& packet, uint32_t sequence, DumpState& state,
                        const ProgressCallback& progress, LinkError& result)
{
    if (packet.sequence != sequence) return DumpStep::Error;
    if (IsStatus(packet)) {
        // An "executed" status before all data has arrived means the receiver stopped early. Ok
        // and busy statuses are out of place here and get a retry.
        if (packet.payload[0] == kStatusError) result = StatusCode(packet);
        else if (packet.payload[0] == kStatusExecuted) result = kStbNotDumpAllData;
        else return DumpStep::Error;
        return DumpStep::Done;
    }
    if (packet.type != kPacketData || packet.length < 4) return DumpStep::Error;
    const uint32_t index = packet.PayloadU32(0);
    if (index < state.expected) return DumpStep::Stale;
    if (index != state.expected) return DumpStep::Error;
    // The length packet is handled here only while expected is still 0, before any data.
    if (state.expected == 0) return TakeDumpLength(packet, state, result);
    // The first four payload bytes hold the index; the rest is data.
    const uint32_t count = packet.length - 4;
    // Never write where the destination ends, wherever the receiver leads.
    if (state.received + count > state.buffer.size()) {
        result = kLinkDumpError;
        return DumpStep::Done;
    }
    std::memcpy(state.buffer.data() + state.received, packet.payload.data() + 4, count);
    state.received += count;
    ++state.expected;
    // For example, 524288 bytes received of a 2097152-byte dump report 25.
    ReportProgress(progress, static_cast<int>(state.received * 100 / state.size));
    return DumpStep::Next;
}

}  // namespace

// size stays 0 unless the whole dump arrives. Each pass requests packet `expected`, except after a
// stale packet, when it only listens again.
LinkError PacketCommands::DumpFlash(std::span<uint8_t> buffer, uint32_t& size,
                                    const ProgressCallback& progress, const CancelCallback& cancel,
                                    uint32_t address, uint32_t length)
{
    size = 0;
    LinkError code = ExecCommand(Format("dump %u %u\r", unsigned{address}, unsigned{length}), m_timing.dumpReplyMs);
    if (code != kLinkOk) return code;
    DumpState state{buffer};
    bool request = true;
    while (state.received < state.size) {
        if (IsCanceled(cancel)) {
            m_link.SendStatusPacket(kStatusAbort, 0);
            return kLinkUserCanceled;
        }
        if (state.errors > 0) {
            m_link.Port().FlushOutput();
            // Input is flushed only when a new request goes out, so the packet still arriving
            // after a stale one is not thrown away.
            if (request) m_link.Port().FlushInput();
        }
        // A failed request send ends the dump at once with 40.
        if (request && m_link.SendRequestPacket(state.expected) != kLinkOk) return kLinkSendPacketFailed;
        Packet packet;
        code = kLinkOk;
        const DumpStep step =
            m_link.ReceivePacket(packet, m_timing.dumpPacketMs) == kLinkOk
                ? TakeDumpPacket(packet, m_link.CurrentSequence(), state, progress, code)
                : DumpStep::Error;
        if (step == DumpStep::Done) {
            // Only an overflowing destination sends an abort status; the other Done results end
            // without one.
            if (code == kLinkDumpError) m_link.SendStatusPacket(kStatusAbort, 0);
            return code;
        }
        // A late copy of a packet already taken: wait for the one requested.
        request = step != DumpStep::Stale;
        // The error count resets only after a warning was shown; below retryWarningAt, errors add
        // up across successful packets.
        if (step == DumpStep::Next && state.errors >= m_timing.retryWarningAt) {
            state.errors = 0;
            m_link.Log(2, "OK");
        }
        if (step != DumpStep::Error) continue;
        if (++state.errors == kErrorCountLimit) return kLinkRetryOverrun;
        LogRetry("\r\n->Warning:dump packet:%u Error! Retry.", state.expected, state.errors);
    }
    // Reports the receiver's announced total, which may be smaller than the buffer.
    size = state.size;
    return kLinkOk;
}

// Sends compressed data when the encoder succeeds, for example "transfer -z 4096 1500\r";
// otherwise it sends the raw bytes with "transfer 4096\r". Cancelling during encoding ends the
// call before any command goes out.
LinkError PacketCommands::TransferData(std::span<const uint8_t> bytes, const ProgressCallback& progress,
                                       const CancelCallback& cancel)
{
    // The command carries the sizes as signed decimals.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return kLinkGenericError;
    const int count = static_cast<int>(bytes.size());
    std::vector<uint8_t> encoded;
    const LinkError encoding = m_encoder.Encode(bytes, encoded, cancel);
    if (encoding == kLinkUserCanceled) return kLinkUserCanceled;
    std::string command;
    std::span<const uint8_t> data = bytes;
    if (encoding == kLinkOk) {
        command = Format("transfer -z %d %d\r", count, static_cast<int>(encoded.size()));
        data = encoded;
    } else {
        command = Format("transfer %d\r", count);
    }
    const LinkError code = ExecCommand(command, m_timing.transferReplyMs);
    // An empty input stops after the command, with no block loop.
    if (code != kLinkOk || data.empty()) return code;
    return TransferLoop(data, progress, cancel);
}

LinkError PacketCommands::TransferLoop(std::span<const uint8_t> data, const ProgressCallback& progress,
                                       const CancelCallback& cancel)
{
    // Keeps each block at least 1 byte and at most four bytes below Packet::kMaxPayload.
    const size_t blockSize = std::clamp<size_t>(m_timing.blockSize, 1, Packet::kMaxPayload - 4);
    size_t sent = 0;
    uint32_t index = 1;
    uint32_t errors = 0;
    bool query = false;  // after an error: ask which block the receiver holds
    while (sent < data.size()) {
        if (IsCanceled(cancel)) {
            m_link.SendStatusPacket(kStatusAbort, 0);
            return kLinkUserCanceled;
        }
        if (errors > 0) {
            m_link.Port().FlushOutput();
            m_link.Port().FlushInput();
        }
        const size_t block = std::min(blockSize, data.size() - sent);
        // After an error, a request for the current index replaces the data, and the receiver's
        // answer tells which block it holds.
        const LinkError sentCode = query ? m_link.SendRequestPacket(index)
                                         : m_link.SendDataPacket(index, data.data() + sent, block);
        if (sentCode != kLinkOk) return kLinkSendPacketFailed;
        Packet reply;
        const bool valid = m_link.ReceivePacket(reply, m_timing.transferAckMs) == kLinkOk && IsStatus(reply) &&
                           reply.sequence == m_link.CurrentSequence();
        // A missing, malformed or out-of-sequence reply is handled as an error status.
        const uint8_t status = valid ? reply.payload[0] : kStatusError;
        // An "executed" status ends the transfer even if not all bytes were sent.
        if (valid && status == kStatusExecuted) {
            ReportProgress(progress, 100);
            return kLinkOk;
        }
        if (valid && status == kStatusOk) {
            query = false;
            // The receiver names the block it holds; any other than this one goes out again.
            if (reply.PayloadU32(1) == index) {
                sent += block;
                ++index;
                ReportProgress(progress, static_cast<int>(uint64_t{sent} * 100 / data.size()));
            }
            if (errors >= m_timing.retryWarningAt) {
                errors = 0;
                m_link.Log(2, "OK");
            }
            continue;
        }
        // A link-level code in an error status is retried by query; only a receiver code ends the
        // transfer.
        if (valid && status == kStatusError && IsReceiverError(reply.PayloadU32(1))) return reply.PayloadU32(1);
        query = true;
        // The count resets only after a warning was shown, as in DumpFlash.
        if (++errors == kErrorCountLimit) return kLinkRetryOverrun;
        LogRetry("\r\n->Warning:download packet:%u Error! Retry.", index, errors);
    }
    return kLinkOk;
}

}  // namespace cf
