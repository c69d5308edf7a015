#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cf {

// CRC-32/MPEG-2: polynomial 0x04C11DB7, register preset 0xFFFFFFFF, processed
// most significant bit first, no reflection and no final XOR. The receiver uses
// it for packet headers and payloads, the chunk table and flash-image chunks.

// Starting value for a fresh CRC.
inline constexpr uint32_t kCrc32Mpeg2Init = 0xFFFFFFFFu;

// Returns the CRC of `count` bytes at `bytes`, continued from `start`.
// A `count` below 1 (or a null pointer) returns `start` unchanged.
uint32_t Crc32Mpeg2(uint32_t start, const uint8_t* bytes, long long count);

// Convenience form: CRC of `data` continued from `start` (default: fresh CRC).
uint32_t Crc32Mpeg2(std::span<const uint8_t> data, uint32_t start = kCrc32Mpeg2Init);

}  // namespace cf
