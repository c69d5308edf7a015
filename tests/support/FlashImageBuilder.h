#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cf {

// Chunk ids of a typical receiver flash: boot loader, code, default and user database.
inline constexpr uint32_t kBootChunkId = 0xE3000100;
inline constexpr uint32_t kCodeChunkId = 0x02FD0100;
inline constexpr uint32_t kDefaultDbChunkId = 0x03FC0100;
inline constexpr uint32_t kUserDbChunkId = 0x04FB0100;

// Builds an "All Code" flash image: a chain of chunks, each opened by a 128-byte
// header area (16-byte big-endian header, three texts, 0xFF filler) followed by its
// body. A chunk's check is the CRC-32/MPEG-2 of the bytes after its 16-byte header
// (header area included), or "NCRC".
class FlashImageBuilder {
public:
    struct Chunk {
        uint32_t id = 0;
        std::vector<uint8_t> body;  // bytes after the 128-byte header area
        uint32_t span = 0;          // distance to the next chunk; 0 = header area + body
        bool noCrc = false;         // check field "NCRC" instead of the CRC
        std::string text1, text2, text3;
    };

    // Appends a chunk; returns *this so that an image is built in one expression.
    FlashImageBuilder& Add(Chunk chunk);
    FlashImageBuilder& Add(uint32_t id, std::vector<uint8_t> body, uint32_t span = 0,
                           bool noCrc = false);
    // The image; the last chunk's next field is 0 and the image ends with its body
    // padded with 0xFF to its span.
    std::vector<uint8_t> Build() const;

    // A body of `size` bytes that looks like firmware: pseudo-random runs from `seed`,
    // text that compresses, and erased (0xFF) stretches of whole kilobytes.
    static std::vector<uint8_t> FirmwareLike(size_t size, uint32_t seed);
    // A ready image of `totalSize` bytes (at least 288 KiB) with a boot, code,
    // default-database and user-database chunk; the user chunk is last and carries "NCRC".
    static std::vector<uint8_t> StandardImage(size_t totalSize = 0x100000, uint32_t seed = 1);

private:
    std::vector<Chunk> m_chunks;
};

}  // namespace cf
