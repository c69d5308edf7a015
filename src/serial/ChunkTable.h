#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cf {

// Check value meaning "data not checked": the characters "NCRC" read big-endian.
inline constexpr uint32_t kNoCrcCheck = 0x4E435243u;
// Chunk ids the transfer workflows look for.
inline constexpr uint32_t kDefaultDatabaseChunkId = 0x03FC0100u;
inline constexpr uint32_t kUserDatabaseChunkId = 0x04FB0100u;

// One flash chunk as the receiver describes it: the fields of its 128-byte
// on-flash header, plus the bytes meant to replace it during a download.
struct ChunkInfo {
    static constexpr size_t kTextSize = 16;

    uint32_t id = 0;
    uint32_t length = 0;  // data bytes counted from byte 16 of the chunk
    uint32_t next = 0;    // distance to the next chunk's start; 0 for the last
    uint32_t check = 0;   // CRC-32/MPEG-2 of the data, or kNoCrcCheck
    std::array<uint8_t, kTextSize> text1{};
    std::array<uint8_t, kTextSize> text2{};
    std::array<uint8_t, kTextSize> text3{};
    const std::vector<uint8_t>* data = nullptr;  // replacement bytes; not owned

    // The text field as a string, up to its first zero byte.
    static std::string Text(const std::array<uint8_t, kTextSize>& field);
};

// The receiver's flash chunk list. Holds at most kMaxChunks records.
struct ChunkTable {
    static constexpr size_t kMaxChunks = 16;
    static constexpr size_t kRecordSize = 128;

    uint32_t flashSize = 0;
    uint32_t extra = 0;  // second byte of the reply, kept as it came
    uint32_t count = 0;
    std::array<ChunkInfo, kMaxChunks> records{};
};

// Chunk kind from the top 16 bits of `id`: 1 (0xE300), 2 (0x02FD), 3 (0x03FC,
// default database), 4 (0x04FB, user database), else 0.
int ChunkKind(uint32_t id);

// Flash size in bytes for a flash size code: 512 KiB, 1 MiB, 2 MiB, or 0 for
// code 0 and codes above 16.
uint32_t FlashSizeForCode(uint32_t flashSizeCode);

// Parses a chunk-table reply (flash size code, extra byte, then 128-byte records)
// into `table`. Keeps at most 16 records; a short reply gives none. Never reads
// past `count` bytes. An empty reply gives an empty table with flash size 0.
void ParseChunkTable(const uint8_t* bytes, size_t count, ChunkTable& table);

}  // namespace cf
