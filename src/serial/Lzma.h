#pragma once

#include "LinkError.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cf {

// Stream layout the receiver decodes: a 13-byte header (properties byte,
// dictionary size little-endian, uncompressed size as 8 bytes little-endian)
// followed by LZMA data without end marker, as the LZMA SDK encoder's "e"
// command writes it with literal context bits 0 and literal position bits 2.
inline constexpr size_t kLzmaHeaderSize = 13;
inline constexpr uint8_t kLzmaProperties = 0x6C;  // (pb 2 * 5 + lp 2) * 9 + lc 0
inline constexpr uint32_t kLzmaDictionarySize = 0x00800000;

// Encodes `input` in memory into `encoded` (header and data). Returns kLinkOk
// when the result is not larger than the input, kLinkGenericError (1) when it
// would be larger, kLinkEncoderFailed (41) when the encoder fails. On any
// result but kLinkOk `encoded` is left empty, so the caller sends `input` as it is.
LinkError Compress(std::span<const uint8_t> input, std::vector<uint8_t>& encoded);
// The same encoding, checking `stop` between slices of output: once it is set,
// returns kLinkUserCanceled with `encoded` empty. The stream does not depend on
// the slicing, so a finished run gives exactly the bytes of the form above.
LinkError Compress(std::span<const uint8_t> input, std::vector<uint8_t>& encoded,
                   const std::atomic<bool>& stop);

}  // namespace cf
