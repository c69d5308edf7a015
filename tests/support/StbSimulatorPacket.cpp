// The receiver's packet command line: framed commands, status and data replies,
// the transfer, dump and burn exchanges.

#include "ByteIo.h"
#include "Crc32Mpeg2.h"
#include "StbSimulatorImpl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace cf {

namespace {

// The header is "HEAD", then type, blank flag, 4-byte sequence, attempt, 4-byte length and a
// 4-byte CRC: 4+1+1+4+1+4+4 = 19 bytes.
constexpr size_t kHeaderSize = 19;
constexpr uint32_t kMaxPayload = 2044;  // payload area 2048 bytes with the trailing CRC
constexpr uint32_t kBlockSize = 1024;
constexpr int kHuntSliceMs = 100;
constexpr int kMarkerByteMs = 50;
constexpr int kHeaderTimeoutMs = 300;
constexpr int kPayloadTimeoutMs = 300;
// Integer division gives (2044 - 6) / 128 = 15 records at most.
constexpr size_t kMaxChunkRecordsInPacket = (kMaxPayload - 4 - 2) / 128;

constexpr uint8_t kStatusOk = 0;
constexpr uint8_t kStatusError = 1;
constexpr uint8_t kStatusDone = 3;
constexpr uint8_t kStatusAbort = 4;
// The status value sent for a command that is malformed, unknown or out of range.
constexpr uint32_t kParameterError = 0x10000;

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool ParseU32(const std::string& s, uint32_t& v)
{
    if (s.empty() || s.size() > 10) return false;
    uint64_t x = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        x = x * 10 + uint64_t(c - '0');
    }
    if (x > 0xFFFFFFFFull) return false;
    v = static_cast<uint32_t>(x);
    return true;
}

std::vector<uint8_t> Be32(uint32_t v)
{
    std::vector<uint8_t> b(4);
    StoreU32be(b.data(), v);
    return b;
}

// False for an empty range, so an empty block is never marked blank.
bool AllErased(const uint8_t* p, size_t n)
{
    return n > 0 && std::all_of(p, p + n, [](uint8_t b) { return b == 0xFF; });
}

}  // namespace

// Handles at most one packet per call. A quiet wire or a handshake found while hunting returns
// without counting a bad packet, and unknown packet types are counted as bad.
void StbSimulator::Impl::ServePacketMode()
{
    SimPacket packet;
    bool bad = false;
    if (!ReceivePacket(packet, bad)) {
        if (bad) Bump(&StbSimStats::badPackets);
        return;
    }
    switch (packet.type) {
    case 0: OnCommand(packet); break;
    case 1: OnData(packet); break;
    case 2: OnRequest(packet); break;
    case 3: OnStatus(packet); break;
    default: Bump(&StbSimStats::badPackets); break;
    }
}

// From the marker on, any failure counts as bad. The header CRC covers the 11 bytes from type
// through length. A blank data packet carries only its 4-byte index on the wire and is padded with
// 0xFF up to length: a blank length of 1028 reads 4 bytes plus CRC and yields the index followed
// by 1024 bytes of 0xFF.
bool StbSimulator::Impl::ReceivePacket(SimPacket& p, bool& bad)
{
    if (!HuntMarker(SimClock::now() + std::chrono::milliseconds(kHuntSliceMs))) return false;
    if (mode != Mode::Packet) return false;  // the hunt ran a handshake
    uint8_t h[kHeaderSize - 4];
    auto deadline = SimClock::now() + std::chrono::milliseconds(kHeaderTimeoutMs) +
                    wire.WireTime(sizeof h);
    bad = true;
    if (!wire.ReadBlock(h, sizeof h, deadline)) return false;
    if (Crc32Mpeg2(kCrc32Mpeg2Init, h, 11) != LoadU32be(h + 11)) return false;
    p.type = h[0];
    p.blank = h[1];
    p.sequence = LoadU32be(h + 2);
    p.attempt = h[6];
    uint32_t length = LoadU32be(h + 7);
    // Larger lengths are refused before any buffer is sized from them.
    if (length > kMaxPayload) return false;
    bool blank = p.type == 1 && p.blank != 0;
    // A blank packet must at least hold its 4-byte index.
    if (blank && length < 4) return false;
    uint32_t onWire = blank ? 4 : length;
    std::vector<uint8_t> buf(onWire + 4);
    deadline = SimClock::now() + std::chrono::milliseconds(kPayloadTimeoutMs) +
               wire.WireTime(buf.size());
    if (!wire.ReadBlock(buf.data(), buf.size(), deadline)) return false;
    if (Crc32Mpeg2(kCrc32Mpeg2Init, buf.data(), onWire) != LoadU32be(buf.data() + onWire))
        return false;
    buf.resize(onWire);
    if (blank) buf.resize(length, 0xFF);
    p.payload = std::move(buf);
    bad = false;
    return true;
}

// Looks for "HEAD"; bytes in between may be a handshake typed at the packet line.
bool StbSimulator::Impl::HuntMarker(SimClock::time_point deadline)
{
    static const char kMarker[] = "HEAD";
    size_t matched = 0;
    for (;;) {
        uint8_t b = 0;
        auto limit = matched == 0 ? deadline
                                  : SimClock::now() + std::chrono::milliseconds(kMarkerByteMs) +
                                        wire.WireTime(1);
        if (!wire.Read(b, limit)) return false;
        if (b == static_cast<uint8_t>(kMarker[matched])) {
            if (++matched == 4) {
                huntLine.clear();
                return true;
            }
            continue;
        }
        matched = b == 'H' ? 1 : 0;
        if (matched == 0) {
            HuntText(b);
            if (mode != Mode::Packet) return false;
        }
    }
}

// Echoes and collects only what can be a "comtest N" line, so that noise between
// packets is never echoed into the PC's input.
void StbSimulator::Impl::HuntText(uint8_t b)
{
    static const std::string kCommand = "comtest ";
    if (b == '\r') {
        unsigned n = 0;
        bool ok = huntLine.size() > kCommand.size() &&
                  std::sscanf(huntLine.c_str() + kCommand.size(), "%u", &n) == 1 && n > 0 &&
                  n <= 64;
        huntLine.clear();
        if (ok) {
            wire.WriteByte(b);
            Handshake(n);
        }
        return;
    }
    std::string candidate = huntLine + static_cast<char>(b);
    bool fits = candidate.size() <= kCommand.size()
                    ? kCommand.compare(0, candidate.size(), candidate) == 0
                    : std::isdigit(b) && candidate.size() <= kCommand.size() + 3;
    // A 'c' that breaks the line may start a new "comtest", so matching restarts on it.
    if (!fits) candidate = b == 'c' ? "c" : "";
    huntLine = candidate;
    if (!huntLine.empty()) wire.WriteByte(b);
}

// The reply is recorded before the drop and sequence faults are applied, so a replay sends the
// true packet even if the first copy never left. The header CRC covers the 11 bytes after "HEAD",
// and a blank packet puts only its index on the wire. The corrupt fault flips the byte just before
// the payload CRC.
void StbSimulator::Impl::SendPacket(const SimPacket& p)
{
    if (recordReplies) recordReplies->push_back(p);
    if (TakeFault(StbFault::DropPacket)) return;
    uint32_t sequence = p.sequence;
    if (TakeFault(StbFault::WrongSequence)) sequence -= 1;
    ByteWriter w;
    w.text("HEAD");
    w.u8(p.type);
    w.u8(p.blank);
    w.u32be(sequence);
    w.u8(p.attempt);
    w.u32be(static_cast<uint32_t>(p.payload.size()));
    w.u32be(Crc32Mpeg2(kCrc32Mpeg2Init, w.buffer().data() + 4, 11));
    size_t onWire = (p.type == 1 && p.blank) ? 4 : p.payload.size();
    w.bytes(p.payload.data(), onWire);
    w.u32be(Crc32Mpeg2(kCrc32Mpeg2Init, p.payload.data(), static_cast<long long>(onWire)));
    auto& frame = w.buffer();
    if (TakeFault(StbFault::CorruptPacket)) frame[frame.size() - 5] ^= 0x5A;
    wire.Write(frame);
}

// The payload is 5 bytes: the status, then the value in big-endian order.
void StbSimulator::Impl::SendStatus(uint32_t sequence, uint8_t status, uint32_t value)
{
    SimPacket p;
    p.type = 3;
    p.sequence = sequence;
    p.payload = {status};
    auto v = Be32(value);
    p.payload.insert(p.payload.end(), v.begin(), v.end());
    SendPacket(p);
}

// The payload is the 4-byte big-endian index followed by the bytes.
void StbSimulator::Impl::SendData(uint32_t sequence, uint32_t index, const uint8_t* bytes,
                                  size_t count)
{
    SimPacket p;
    p.type = 1;
    p.sequence = sequence;
    p.payload = Be32(index);
    p.payload.insert(p.payload.end(), bytes, bytes + count);
    SendPacket(p);
}

// Trailing CR and NUL bytes are trimmed. A repeated sequence is answered from the stored replies
// only when the last command was carried out; a command that failed or was refused runs again.
// Every packet sent during execution is captured for such a replay.
void StbSimulator::Impl::OnCommand(const SimPacket& p)
{
    std::string text(p.payload.begin(), p.payload.end());
    while (!text.empty() && (text.back() == '\r' || text.back() == '\0')) text.pop_back();
    if (haveLastCommand && p.sequence == lastSequence && lastCommandSucceeded) {
        // The PC lost the answer: give it again without running the command twice.
        Bump(&StbSimStats::repeatedCommands);
        auto replies = lastReplies;
        for (auto& r : replies) SendPacket(r);
        return;
    }
    if (p.sequence == lastSequence && haveLastCommand) Bump(&StbSimStats::repeatedCommands);
    haveLastCommand = true;
    lastSequence = p.sequence;
    lastReplies.clear();
    recordReplies = &lastReplies;
    lastCommandSucceeded = ExecutePacketCommand(text, p.sequence);
    recordReplies = nullptr;
}

// Runs one command; true when it was carried out (so a repeat must not run it again).
bool StbSimulator::Impl::ExecutePacketCommand(const std::string& text, uint32_t seq)
{
    auto w = Words(text);
    std::string word = w.empty() ? std::string() : w[0];
    RecordCommand(text);
    StbStatusRule rule;
    // A queued rule counts as not carried out, so a repeat with the same sequence runs the command
    // again.
    if (TakeStatusRule(word, rule)) {
        SendStatus(seq, rule.status, rule.code);
        return false;
    }
    uint32_t a = 0, b = 0, c = 0;
    // A nonzero code becomes an error status that carries the code; zero becomes an ok status with
    // value 0.
    auto reply = [&](uint32_t code) {
        SendStatus(seq, code ? kStatusError : kStatusOk, code);
        return code == 0;
    };
    if (word == "version" && w.size() == 1) {
        // With this option, data commands answer with a plain ok status and no data packet.
        if (opts.emptyDataReplies) return reply(0);
        auto v = Be32(version);
        SendData(seq, 0, v.data(), v.size());
        return true;
    }
    if (word == "chunk" && w.size() == 1) {
        if (opts.emptyDataReplies) return reply(0);
        auto table = ChunkTableBytes(kMaxChunkRecordsInPacket);
        // The table is cut to fit the payload after the 4-byte index.
        table.resize(std::min<size_t>(table.size(), kMaxPayload - 4));
        SendData(seq, 0, table.data(), table.size());
        return true;
    }
    if (word == "address" && w.size() == 2 && ParseU32(w[1], a)) return reply(DoAddress(a));
    if (word == "move" && w.size() == 3 && ParseU32(w[1], a) && ParseU32(w[2], b))
        return reply(DoMove(a, b));
    // "transfer -z SIZE WIRESIZE" sends compressed data; plain "transfer SIZE" uses the size as
    // the wire size too.
    bool compressed = w.size() == 4 && w[1] == "-z" && ParseU32(w[2], a) && ParseU32(w[3], c);
    if (word == "transfer" && (compressed || (w.size() == 2 && ParseU32(w[1], a))))
        return reply(BeginTransfer(seq, a, compressed ? c : a, compressed));
    if (word == "dump" && w.size() == 3 && ParseU32(w[1], a) && ParseU32(w[2], b))
        return reply(BeginDump(seq, a, b));
    if (word == "burn" && w.size() == 1) {
        uint32_t code = CheckBurn();
        if (code) return reply(code);
        reply(0);
        // The ok status goes out before the progress packets, so the PC knows the burn has
        // started.
        PacketBurn(seq);
        return true;
    }
    if (word == "reboot" && w.size() == 1) {
        reply(0);
        Bump(&StbSimStats::reboots);
        ResetMachine();
        // After the ok reply, any open stream is dropped and the line command mode takes over.
        stream = Stream::None;
        mode = Mode::Line;
        return true;
    }
    return reply(kParameterError);
}

// Data packets of `wireSize` bytes follow; they decode to `size` bytes at the address.
uint32_t StbSimulator::Impl::BeginTransfer(uint32_t seq, uint32_t size, uint32_t wireSize,
                                           bool compressed)
{
    // A zero size returns 0, so the PC gets ok, but no stream is opened. The first data packet
    // must carry index 1, since xferLastIndex starts at 0.
    uint32_t code = CheckTransferRoom(size);
    if (code || size == 0) return code;
    stream = Stream::Transfer;
    streamSequence = seq;
    xferSize = size;
    xferCompressed = compressed;
    xferWireSize = wireSize;
    xferData.clear();
    if (compressed) xferDecoder.Begin(size);
    xferLastIndex = 0;
    xferComplete = false;
    return 0;
}

// Requests for packets 0 (the total) and 1... (1024 bytes each) follow.
uint32_t StbSimulator::Impl::BeginDump(uint32_t seq, uint32_t a, uint32_t length)
{
    uint32_t total = 0;
    if (!RangeInFlash(a, length, total)) return kParameterError;
    stream = Stream::Dump;
    streamSequence = seq;
    dumpAddress = a;
    dumpTotal = total;
    // Index 0 is the total and 1 onward are blocks, so total / 1024 + 2 entries cover them all:
    // 2500 bytes gives 4 entries for indices 0 to 3.
    dumpSent.assign(total / kBlockSize + 2, false);
    return 0;
}

void StbSimulator::Impl::PacketBurn(uint32_t seq)
{
    uint32_t totalKiB = 0;
    {
        std::lock_guard lock(mutex);
        totalKiB = (sdramHigh + 1023) / 1024;
    }
    // Progress works as in the line mode, but each step is a data packet with a rising burnIndex
    // and a 6-byte body, "B0002" and a zero byte.
    uint32_t step = std::max<uint32_t>(1, opts.burnStepKiB);
    for (uint32_t kib = step; kib < totalKiB && !stop.load(); kib += step) {
        char progress[8];
        std::snprintf(progress, sizeof progress, "B%04u", std::min<uint32_t>(kib, 9999));
        uint8_t body[6] = {};
        std::copy(progress, progress + 5, body);
        SendData(seq, ++burnIndex, body, sizeof body);
        if (opts.burnStepDelayMs > 0) wire.Sleep(std::chrono::milliseconds(opts.burnStepDelayMs));
    }
    if (TakeFault(StbFault::BurnError)) {
        uint8_t e = 'E';
        SendData(seq, ++burnIndex, &e, 1);
        return;
    }
    Burn();
    // Ends with either an 'F' data packet or a done status, as the options choose.
    if (opts.burnEndsWithF) {
        uint8_t f = 'F';
        SendData(seq, ++burnIndex, &f, 1);
    } else {
        SendStatus(seq, kStatusDone, 0);
    }
}

// Data is taken only in order: index must be one past the last block taken. A block must be a full
// 1024 bytes except the last; a wire size of 2500 makes block 3 452 bytes. A wrong size closes the
// stream.
void StbSimulator::Impl::OnData(const SimPacket& p)
{
    if (stream != Stream::Transfer || p.sequence != streamSequence || p.payload.size() < 4)
        return;  // stale or stray
    uint32_t index = LoadU32be(p.payload.data());
    uint32_t seq = p.sequence;
    // After completion, every further data packet is answered done again, so a lost final answer
    // can be recovered.
    if (xferComplete) return SendStatus(seq, kStatusDone, xferLastIndex);
    if (index != xferLastIndex + 1) {
        // A block taken before (its acknowledgement was lost) or out of order: say
        // which block was taken last.
        return SendStatus(seq, kStatusOk, xferLastIndex);
    }
    size_t block = p.payload.size() - 4;
    size_t expected = std::min<size_t>(kBlockSize, xferWireSize - xferData.size());
    if (block != expected) {
        stream = Stream::None;
        return SendStatus(seq, kStatusError, kParameterError);
    }
    // The fault drops a good block and reports the previous index, so the PC sends the block
    // again.
    if (TakeFault(StbFault::StaleAck)) {
        Bump(&StbSimStats::blocksRejected);
        return SendStatus(seq, kStatusOk, xferLastIndex);
    }
    xferData.insert(xferData.end(), p.payload.begin() + 4, p.payload.end());
    if (xferCompressed) xferDecoder.Feed(p.payload.data() + 4, block);
    xferLastIndex = index;
    if (xferData.size() == xferWireSize) return FinishPacketTransfer(seq);
    SendStatus(seq, kStatusOk, index);
}

// A failed decompression closes the stream with an error and stores nothing. Otherwise the data is
// stored and done is reported with the last index; xferComplete makes later data and requests
// answer done as well.
void StbSimulator::Impl::FinishPacketTransfer(uint32_t seq)
{
    std::vector<uint8_t> data;
    if (xferCompressed) {
        if (!xferDecoder.Finish(data)) {
            stream = Stream::None;
            return SendStatus(seq, kStatusError, kParameterError);
        }
        Bump(&StbSimStats::compressedTransfers);
    } else {
        data = xferData;
        Bump(&StbSimStats::plainTransfers);
    }
    StoreTransfer(data);
    xferComplete = true;
    SendStatus(seq, kStatusDone, xferLastIndex);
}

// During a transfer a request is answered with the state of the last block taken. In a dump, index
// 0 returns the total and index k returns the 1024 bytes from (k-1)*1024, and an index past the
// end is answered done.
void StbSimulator::Impl::OnRequest(const SimPacket& p)
{
    if (p.payload.size() < 4 || p.sequence != streamSequence) return;
    uint32_t index = LoadU32be(p.payload.data());
    uint32_t seq = p.sequence;
    if (stream == Stream::Transfer) {
        Bump(&StbSimStats::blocksRejected);
        return SendStatus(seq, xferComplete ? kStatusDone : kStatusOk, xferLastIndex);
    }
    if (stream != Stream::Dump) return;
    if (index == 0) {
        auto total = Be32(dumpTotal);
        return SendData(seq, 0, total.data(), total.size());
    }
    // Index 0 was handled above, so index - 1 cannot wrap.
    uint64_t offset = uint64_t(index - 1) * kBlockSize;
    if (offset >= dumpTotal) return SendStatus(seq, kStatusDone, 0);
    size_t n = std::min<uint64_t>(kBlockSize, dumpTotal - offset);
    std::vector<uint8_t> slice(n, 0xFF);
    {
        std::lock_guard lock(mutex);
        size_t from = dumpAddress + offset;
        // Bytes past the end of the flash stay 0xFF.
        for (size_t i = 0; i < n && from + i < flash.size(); ++i) slice[i] = flash[from + i];
    }
    // Indices beyond the table are still served but not tracked for resends.
    if (index < dumpSent.size()) {
        if (dumpSent[index]) Bump(&StbSimStats::dumpBlocksResent);
        dumpSent[index] = true;
    }
    SimPacket out;
    out.type = 1;
    out.sequence = seq;
    // A blank packet is sent with its index only and the receiver pads it back with 0xFF.
    out.blank = AllErased(slice.data(), n) ? 1 : 0;
    if (out.blank) Bump(&StbSimStats::blankBlocks);
    out.payload = Be32(index);
    out.payload.insert(out.payload.end(), slice.begin(), slice.end());
    SendPacket(out);
}

// Only an abort status matters here: it closes the stream, so later data and request packets are
// ignored.
void StbSimulator::Impl::OnStatus(const SimPacket& p)
{
    if (p.payload.empty() || p.payload[0] != kStatusAbort) return;
    Bump(&StbSimStats::aborts);
    stream = Stream::None;
}

}  // namespace cf
