// The receiver's older command line: typed, echoed commands answered with raw
// bytes and one-letter acknowledgements.

#include "ByteIo.h"
#include "Crc32Mpeg2.h"
#include "StbSimulatorImpl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace cf {

namespace {

// Transfer and dump data move in blocks of this size, and only the final block may be shorter:
// 2500 bytes go as 1024, 1024 and 452.
constexpr uint32_t kBlockSize = 1024;
constexpr int kIdleMs = 3000;        // the PC has gone away when it is silent this long
// The deadline for the rest of a block is this rest time plus the wire time of the whole block and
// its CRC.
constexpr int kBlockRestMs = 200;    // rest of a block after its first byte
constexpr int kAckTimeoutMs = 1000;  // acknowledgement of a dump block
constexpr int kReadyTimeoutMs = 2000;
constexpr int kDrainQuietMs = 20;
// The marker sent is this value plus the low byte of the version, so version 0x21 sends 0xB721.
constexpr uint16_t kVersionMarker = 0xB700;
// An erased dump block of at least 8 bytes is replaced on the wire by these 8 bytes and their CRC.
constexpr char kBlankMarker[] = "BLANKPCK";

enum BlockResult { kBlockOk, kBlockBad, kBlockIdle };

// Splits on whitespace; blank text gives an empty vector, which callers treat as an empty command
// word.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Accepts only unsigned decimal digits, at most 10 of them. The sum is built in 64 bits, so
// "4294967296" fails the range check instead of wrapping to 0.
bool ParseNumber(const std::string& s, uint32_t& v)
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

// Appends the value most significant byte first.
void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    StoreU32be(b, v);
    out.insert(out.end(), b, b + 4);
}

// CRC of a value's four bytes taken least significant first.
uint32_t CrcOfLe(uint32_t v)
{
    uint8_t b[4];
    StoreU32le(b, v);
    return Crc32Mpeg2(kCrc32Mpeg2Init, b, 4);
}

SimClock::time_point After(int ms)
{
    return SimClock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

// Every line is recorded, even one that is unknown. A queued status rule for the command word wins
// over normal handling, and a line with an unknown word or a wrong argument count gets no reply at
// all.
void StbSimulator::Impl::DispatchLegacy(const std::string& text)
{
    auto w = Words(text);
    std::string word = w.empty() ? std::string() : w[0];
    RecordCommand(text);
    uint32_t a = 0, b = 0;
    StbStatusRule rule;
    if (TakeStatusRule(word, rule)) {
        // Commands with an accepted reply refuse with 'E'; the others stay silent.
        if (word == "address" || word == "move" || word == "transferraw" || word == "burn")
            LegacyAccepted(false);
        return;
    }
    // Only the "version -r" form is answered; a bare "version" falls through and stays silent.
    if (word == "version" && w.size() == 2 && w[1] == "-r") return LegacyVersion();
    if (word == "address" && w.size() == 2 && ParseNumber(w[1], a))
        return LegacyAccepted(DoAddress(a) == 0);
    if (word == "move" && w.size() == 3 && ParseNumber(w[1], a) && ParseNumber(w[2], b))
        return LegacyAccepted(DoMove(a, b) == 0);
    // The acceptance letter goes out before any data is read, and a count of 0 is accepted with no
    // block phase at all.
    if (word == "transferraw" && w.size() == 2 && ParseNumber(w[1], a)) {
        bool ok = CheckTransferRoom(a) == 0;
        LegacyAccepted(ok);
        if (ok && a > 0) LegacyTransfer(a);
        return;
    }
    if (word == "burn" && w.size() == 1) {
        bool ok = CheckBurn() == 0;
        LegacyAccepted(ok);
        if (ok) LegacyBurn();
        return;
    }
    if (word == "dump" && w.size() == 1) return LegacyWholeDump();
    if (word == "dump" && w.size() == 3 && ParseNumber(w[1], a) && ParseNumber(w[2], b))
        return LegacyRangedDump(a, b);
    // A reboot sends no acknowledgement.
    if (word == "reboot" && w.size() == 1) {
        Bump(&StbSimStats::reboots);
        ResetMachine();
    }
}

// The SilentReply fault suppresses the letter entirely, so the PC sees a timeout rather than 'E'.
void StbSimulator::Impl::LegacyAccepted(bool ok)
{
    if (TakeFault(StbFault::SilentReply)) return;
    wire.WriteByte(ok ? 'O' : 'E');
}

// Optional version marker, table length, table, CRC of the table.
void StbSimulator::Impl::LegacyVersion()
{
    auto table = ChunkTableBytes(16);
    // The length goes out in two bytes, so the table is cut to at most 0xFFFF bytes.
    table.resize(std::min<size_t>(table.size(), 0xFFFF));
    std::vector<uint8_t> out;
    if (version >= 0x21) {
        uint16_t marker = static_cast<uint16_t>(kVersionMarker + (version & 0xFF));
        out.push_back(static_cast<uint8_t>(marker >> 8));
        out.push_back(static_cast<uint8_t>(marker));
    }
    out.push_back(static_cast<uint8_t>(table.size() >> 8));
    out.push_back(static_cast<uint8_t>(table.size()));
    out.insert(out.end(), table.begin(), table.end());
    // The CRC covers only the table, not the marker or the length bytes.
    PutBe32(out, Crc32Mpeg2(kCrc32Mpeg2Init, table.data(), static_cast<long long>(table.size())));
    // The fault flips one bit in the middle byte; for a 10-byte reply that is out[5].
    if (TakeFault(StbFault::CorruptPacket)) out[out.size() / 2] ^= 0x10;
    wire.Write(out);
}

// Each block is answered 'O' or 'E', and a rejected block is not kept, so the PC sends the same
// block again. The data is stored only once the full count has arrived; a stop or an idle PC
// leaves nothing stored.
void StbSimulator::Impl::LegacyTransfer(uint32_t count)
{
    std::vector<uint8_t> data;
    data.reserve(count);
    std::uniform_real_distribution<double> roll(0.0, 1.0);
    while (data.size() < count && !stop.load()) {
        size_t length = std::min<size_t>(kBlockSize, count - data.size());
        std::vector<uint8_t> block;
        int r = LegacyReceiveBlock(block, length);
        if (r == kBlockIdle) return;  // the PC gave up; back to the command line
        // Forced and random rejections also hit good blocks, so the PC's retry path gets exercised
        // without any corruption on the wire.
        bool nak = r == kBlockBad || TakeFault(StbFault::NakBlock) ||
                   (opts.nakRate > 0 && roll(nakRng) < opts.nakRate);
        if (nak) {
            // After a bad block, leftover bytes are drained so they are not taken as the first
            // byte of the next block.
            if (r == kBlockBad) wire.Drain(kDrainQuietMs);
            Bump(&StbSimStats::blocksRejected);
            wire.WriteByte('E');
            continue;
        }
        data.insert(data.end(), block.begin(), block.end());
        if (data.size() == count) {
            StoreTransfer(data);
            Bump(&StbSimStats::plainTransfers);
        }
        // The final 'O' is written after the data is stored, so the PC's last acknowledgement
        // means the transfer is in place.
        wire.WriteByte('O');
    }
}

// One block and its CRC; bad when it is incomplete or its CRC differs.
int StbSimulator::Impl::LegacyReceiveBlock(std::vector<uint8_t>& block, size_t length)
{
    std::vector<uint8_t> buf(length + 4);
    if (!wire.Read(buf[0], After(kIdleMs))) return kBlockIdle;
    auto deadline = After(kBlockRestMs) + wire.WireTime(buf.size());
    if (!wire.ReadBlock(buf.data() + 1, buf.size() - 1, deadline)) return kBlockBad;
    uint32_t crc = Crc32Mpeg2(kCrc32Mpeg2Init, buf.data(), static_cast<long long>(length));
    if (crc != LoadU32be(buf.data() + length)) return kBlockBad;
    buf.resize(length);
    block = std::move(buf);
    return kBlockOk;
}

void StbSimulator::Impl::LegacyBurn()
{
    uint32_t totalKiB = 0;
    {
        std::lock_guard lock(mutex);
        // Rounds up to whole KiB: 5000 bytes gives 5.
        totalKiB = (sdramHigh + 1023) / 1024;
    }
    uint32_t step = std::max<uint32_t>(1, opts.burnStepKiB);
    // Progress is reported at each step below the total; with 5 KiB and a step of 2 the lines are
    // B0002 and B0004. Capping at 9999 keeps every line exactly 7 bytes.
    for (uint32_t kib = step; kib < totalKiB && !stop.load(); kib += step) {
        char progress[16];
        std::snprintf(progress, sizeof progress, "B%04u\r\n", std::min<uint32_t>(kib, 9999));
        wire.Write(reinterpret_cast<const uint8_t*>(progress), 7);
        if (opts.burnStepDelayMs > 0) wire.Sleep(std::chrono::milliseconds(opts.burnStepDelayMs));
    }
    // With the fault the flash is left unburned and the error text is sent instead of 'F'.
    if (TakeFault(StbFault::BurnError)) {
        static const char kFail[] = "EBURN ERR";
        wire.Write(reinterpret_cast<const uint8_t*>(kFail), 9);
        return;
    }
    Burn();
    wire.WriteByte('F');
}

// Size, the PC's 'O', every byte of the flash, then the CRC of those bytes.
void StbSimulator::Impl::LegacyWholeDump()
{
    std::vector<uint8_t> image;
    {
        std::lock_guard lock(mutex);
        image = flash;
    }
    std::vector<uint8_t> size;
    PutBe32(size, static_cast<uint32_t>(image.size()));
    wire.Write(size);
    auto deadline = After(kReadyTimeoutMs);
    for (uint8_t b = 0; b != 'O';) {
        if (!wire.Read(b, deadline)) return;
    }
    if (!wire.Write(image)) return;
    std::vector<uint8_t> crc;
    PutBe32(crc, Crc32Mpeg2(kCrc32Mpeg2Init, image.data(), static_cast<long long>(image.size())));
    wire.Write(crc);
}

// The PC pulls blocks with 'H'. Each request sends the lowest block not yet confirmed, and an
// acknowledgement is 9 bytes: a letter, the block index, and a CRC of those first 5 bytes, both
// big-endian. Only a valid 'O' completes a block; any other letter leaves it to be sent again.
void StbSimulator::Impl::LegacyRangedDump(uint32_t a, uint32_t length)
{
    uint32_t total = 0;
    // The size word is sent only for a zero length or an older version; otherwise the PC already
    // knows the size it asked for.
    if (!RangeInFlash(a, length, total)) return;  // the PC times out waiting
    std::vector<uint8_t> image;
    {
        std::lock_guard lock(mutex);
        image.assign(flash.begin() + a, flash.begin() + a + total);
    }
    bool crcs = version >= 0x21;
    if (length == 0 || !crcs) {
        std::vector<uint8_t> size;
        PutBe32(size, total);
        wire.Write(size);
    }
    size_t blocks = (size_t(total) + kBlockSize - 1) / kBlockSize;
    std::vector<bool> done(blocks, false), sent(blocks, false);
    size_t remaining = blocks;
    bool requested = false;  // an 'H' already arrived inside a garbled acknowledgement
    while (remaining > 0 && !stop.load()) {
        // Starts as 'H' so that a request already found in a garbled acknowledgement skips the
        // read.
        uint8_t b = 'H';
        if (!requested && !wire.Read(b, After(kIdleMs))) return;
        requested = false;
        if (b != 'H') continue;
        // Since remaining is above zero, some entry is still false, so the index is always within
        // the dump.
        uint32_t index = static_cast<uint32_t>(
            std::find(done.begin(), done.end(), false) - done.begin());
        if (!LegacySendDumpBlock(index, image, crcs, sent)) continue;
        uint8_t ack[9];
        if (!wire.ReadBlock(ack, sizeof ack, After(kAckTimeoutMs) + wire.WireTime(9))) continue;
        bool valid = Crc32Mpeg2(kCrc32Mpeg2Init, ack, 5) == LoadU32be(ack + 5) &&
                     LoadU32be(ack + 1) == index;
        if (!valid) {
            // A garbled acknowledgement ending in 'H' counts as the next request, so the loop does
            // not wait for another one.
            requested = ack[8] == 'H';
            continue;
        }
        if (ack[0] == 'O' && !done[index]) {
            done[index] = true;
            --remaining;
        }
    }
}

// Header (with its CRCs from version 0x21 on, then waits for 'G'), then the block or
// the blank marker. False when the PC rejected the header or went quiet.
bool StbSimulator::Impl::LegacySendDumpBlock(uint32_t index, const std::vector<uint8_t>& image,
                                             bool crcs, std::vector<bool>& sent)
{
    // The last block is shorter: with a 2500-byte image, index 2 starts at 2048 and holds 452
    // bytes.
    size_t offset = size_t(index) * kBlockSize;
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlockSize, image.size() - offset));
    std::vector<uint8_t> header;
    // A foreign block claims an index far beyond the dump, with CRCs that match it.
    PutBe32(header, TakeFault(StbFault::ForeignDumpBlock) ? index + 0x1000 : index);
    PutBe32(header, n);
    if (crcs) {
        // Each CRC covers the value's bytes in little-endian order. The index CRC is taken from
        // the header as written, so a foreign index still carries a matching CRC.
        PutBe32(header, CrcOfLe(LoadU32be(header.data())));
        PutBe32(header, CrcOfLe(n));
    }
    // Sent flags only drive the resend statistic; they do not change what is sent.
    if (sent[index]) Bump(&StbSimStats::dumpBlocksResent);
    sent[index] = true;
    // The bit is flipped after the CRCs are computed, so the index no longer matches its CRC.
    if (TakeFault(StbFault::CorruptDumpHeader)) header[3] ^= 0x01;
    wire.Write(header);
    if (crcs) {
        // 'G' takes the header; 'H' rejects it, and the PC's next 'H' asks again.
        for (uint8_t b = 0; b != 'G';) {
            if (!wire.Read(b, After(kAckTimeoutMs)) || b == 'H') return false;
        }
    }
    const uint8_t* data = image.data() + offset;
    std::vector<uint8_t> body;
    // A final block shorter than 8 bytes is always sent as data, even when it is erased.
    bool blank = n >= 8 && std::all_of(data, data + n, [](uint8_t x) { return x == 0xFF; });
    if (blank) {
        Bump(&StbSimStats::blankBlocks);
        body.assign(kBlankMarker, kBlankMarker + 8);
        PutBe32(body, Crc32Mpeg2(kCrc32Mpeg2Init, body.data(), 8));
    } else {
        body.assign(data, data + n);
        PutBe32(body, Crc32Mpeg2(kCrc32Mpeg2Init, data, n));
    }
    // In a blank body the flip hits byte 11, the last CRC byte; in a data body it hits the middle
    // byte, body[512] for a full block.
    if (TakeFault(StbFault::CorruptDumpBlock)) body[blank ? 11 : n / 2] ^= 0x20;
    wire.Write(body);
    return true;
}

}  // namespace cf
