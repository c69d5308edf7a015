/*
 * Lays out flash images as a chain of chunks, each a 128-byte header area and a body, padded with
 * 0xFF to the chunk's span. Add only collects chunks; Build places them in the order added, with
 * each header's next field giving the chunk's span and the last one 0. FirmwareLike makes
 * code-like bodies from a seed, and StandardImage puts both together into a four-chunk image of a
 * given size.
 */
#include "FlashImageBuilder.h"

#include "ByteIo.h"
#include "Crc32Mpeg2.h"

#include <algorithm>
#include <cstring>

namespace cf {

namespace {

constexpr size_t kHeaderArea = 128;
constexpr uint32_t kNoCrc = 0x4E435243;  // "NCRC"
constexpr size_t kUserAreaOffset = 0x20080;
// Boot, default and user chunks take 0x40080 bytes; the code chunk gets the rest.
constexpr size_t kMinStandardImage = 0x48000;

void PutText(std::vector<uint8_t>& out, size_t at, const std::string& text)
{
    // The 16 bytes are zeroed first, so a shorter text ends in NULs and one of 16 or more is cut
    // with no NUL.
    std::fill(out.begin() + at, out.begin() + at + 16, 0);
    std::memcpy(out.data() + at, text.data(), std::min<size_t>(16, text.size()));
}

}  // namespace

FlashImageBuilder& FlashImageBuilder::Add(Chunk chunk)
{
    m_chunks.push_back(std::move(chunk));
    return *this;
}

FlashImageBuilder& FlashImageBuilder::Add(uint32_t id, std::vector<uint8_t> body, uint32_t span,
                                          bool noCrc)
{
    Chunk c;
    c.id = id;
    c.body = std::move(body);
    c.span = span;
    c.noCrc = noCrc;
    return Add(std::move(c));
}

std::vector<uint8_t> FlashImageBuilder::Build() const
{
    std::vector<uint8_t> image;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const Chunk& c = m_chunks[i];
        size_t used = kHeaderArea + c.body.size();
        // span is a minimum: a larger content makes the chunk as long as its content, and a span
        // of 0 means exactly that length.
        size_t span = std::max<size_t>(c.span, used);
        bool last = i + 1 == m_chunks.size();
        size_t start = image.size();
        image.resize(start + span, 0xFF);
        uint8_t* p = image.data() + start;
        // length runs from byte 16 to the end of the body, leaving out the 0xFF padding up to
        // span.
        uint32_t length = static_cast<uint32_t>(used - 16);
        StoreU32be(p, c.id);
        StoreU32be(p + 4, length);
        StoreU32be(p + 8, last ? 0 : static_cast<uint32_t>(span));
        PutText(image, start + 16, c.text1);
        PutText(image, start + 32, c.text2);
        PutText(image, start + 48, c.text3);
        std::copy(c.body.begin(), c.body.end(), image.begin() + start + kHeaderArea);
        // The CRC starts from kCrc32Mpeg2Init over the same bytes as length, so it comes after the
        // texts and body are in place.
        uint32_t check = c.noCrc ? kNoCrc : Crc32Mpeg2(kCrc32Mpeg2Init, p + 16, length);
        StoreU32be(p + 12, check);
    }
    return image;
}

std::vector<uint8_t> FlashImageBuilder::FirmwareLike(size_t size, uint32_t seed)
{
    std::vector<uint8_t> out(size, 0xFF);
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const char kText[] = "ChanForge receiver firmware build 1.0 - channel tables ";
    for (size_t pos = 0; pos < size;) {
        // Runs of 1024, 2048, 3072 or 4096 bytes, the last cut at size; one kind in four stays
        // 0xFF, one repeats the text, two get random bytes.
        size_t run = std::min<size_t>(size - pos, 1024 * (1 + next() % 4));
        switch (next() % 4) {
        case 0:  // erased flash stays 0xFF
            break;
        case 1:
            // The text is indexed by absolute position, without its NUL, so every text run follows
            // the same cycle.
            for (size_t i = 0; i < run; ++i) out[pos + i] = uint8_t(kText[(pos + i) % (sizeof kText - 1)]);
            break;
        default:
            for (size_t i = 0; i < run; ++i) out[pos + i] = uint8_t(next() >> 7);
            break;
        }
        pos += run;
    }
    return out;
}

std::vector<uint8_t> FlashImageBuilder::StandardImage(size_t totalSize, uint32_t seed)
{
    totalSize = std::max<size_t>(totalSize, kMinStandardImage);
    const uint32_t boot = 0x8000;
    const uint32_t def = 0x10000;
    // The user body becomes 0x28000, and code is totalSize - 0x40080; at the 0x48000 minimum the
    // chunks take 0x8000, 0x7F80, 0x10000 and 0x28080, exactly totalSize.
    const uint32_t user = static_cast<uint32_t>(kUserAreaOffset + 0x8000 - 16);
    const uint32_t code = static_cast<uint32_t>(totalSize - boot - def - user - 16);
    Chunk b{kBootChunkId, FirmwareLike(boot - kHeaderArea, seed), boot, false, "boot", "1.0", ""};
    Chunk c{kCodeChunkId, FirmwareLike(code - kHeaderArea, seed + 1), code, false, "main", "1.0", "code"};
    // The default body leaves 0x4000 of its span as 0xFF padding.
    Chunk d{kDefaultDbChunkId, FirmwareLike(def - kHeaderArea - 0x4000, seed + 2), def, false,
            "default", "db", ""};
    Chunk u{kUserDbChunkId, FirmwareLike(user + 16 - kHeaderArea, seed + 3), 0, true, "user", "db", ""};
    return FlashImageBuilder().Add(b).Add(c).Add(d).Add(u).Build();
}

}  // namespace cf
