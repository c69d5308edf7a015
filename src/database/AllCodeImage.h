#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cf {

class ChannelDatabase;

// An "All Code" image (".abs") is a copy of the receiver's whole flash: a chain of
// chunks, each opened by a 16-byte big-endian header inside a 128-byte header area.
// The user-database chunk and the default-database chunk each hold one database
// area; every other byte of the image belongs to the receiver and is carried over.

constexpr size_t kChunkHeaderSize = 16;
constexpr size_t kChunkHeaderArea = 128;
constexpr uint32_t kMaxChunkDistance = 0x200000;
constexpr uint32_t kNoCrcMark = 0x4E435243;  // "NCRC": the data is not checked
// The user chunk's header area and the 0x20000 bytes behind it precede its database.
constexpr uint32_t kUserAreaSkip = 0x20080;
// Area sizes the loaders assume when the chunk chain does not give one.
constexpr uint32_t kUserAreaFallbackSize = 0xD0080;
constexpr uint32_t kDefaultAreaFallbackSize = 65408;

enum ChunkKind : int {
    kOtherChunk = 0,
    kBootChunk = 1,      // id 0xE300....
    kChunkKind2 = 2,     // id 0x02FD....
    kDefaultChunk = 3,   // id 0x03FC....
    kUserChunk = 4,      // id 0x04FB....
};

struct ChunkHeader {
    uint32_t id = 0;
    uint32_t length = 0;  // data bytes behind the header covered by the check
    uint32_t next = 0;    // distance to the next chunk's start; 0 for the last chunk
    uint32_t check = 0;   // CRC-32/MPEG-2 of the data, or kNoCrcMark

    // Reads the four big-endian fields at offset; false when they are not all there.
    static bool Parse(std::span<const uint8_t> image, size_t offset, ChunkHeader& out);
};

// Kind of a chunk by the upper 16 bits of its id.
int ChunkKindOf(uint32_t id);

// Why a walk stopped.
enum class ChunkWalkError {
    None,
    HeaderOutside,   // a chunk's 128-byte header area runs past the end of the image
    BadId,           // a chunk after the first whose id bytes do not add up to 0xFF
    NextTooFar,      // next beyond 0x200000
    LengthBeyondNext,
    DataOutside,     // checked data runs past the end of the image
    CrcMismatch,
};
const char* ChunkWalkErrorText(ChunkWalkError e);

enum class CrcVerdict { NotChecked, Good, Bad };

struct ImageChunk {
    uint32_t offset = 0;
    ChunkHeader header;
    int kind = kOtherChunk;
    CrcVerdict crc = CrcVerdict::NotChecked;
};

// Result of a chunk walk: the chunks read (a failing one included, last), the last
// default chunk's offset and next distance, the last user chunk's offset and
// length + 16.
struct ImageChunks {
    int count = 0;
    std::vector<ImageChunk> chunks;
    uint32_t defaultOffset = 0, defaultSize = 0;
    uint32_t userOffset = 0, userSize = 0;
    ChunkWalkError error = ChunkWalkError::None;
};

// Walks the chunk chain of an image held in memory, checking each real CRC.
// Returns the number of chunks walked, 0 on failure (out.error says why).
// `maxNext` bounds a chunk's next distance (a download walks files without it).
int ParseImageChunks(std::span<const uint8_t> image, ImageChunks& out,
                     uint32_t maxNext = kMaxChunkDistance);
// The same on a file; 0 also when the file cannot be read.
int ParseImageChunks(const std::string& path, ImageChunks& out);

// The two database areas of a walked image (offsets from the image's start). An
// absent chunk (also one at offset 0) gives start and size 0. A default chunk
// that ends the chain reaches to the image's end; sizes that would be negative are 0.
struct ImageAreas {
    int chunkCount = 0;
    uint32_t userOffset = 0, userSize = 0;
    uint32_t defaultOffset = 0, defaultSize = 0;
};
ImageAreas AreasOf(const ImageChunks& walk, size_t imageSize);

// Walks the image and keeps its areas in the database's image bookkeeping. True
// when a user or a default chunk was found; all bookkeeping 0 otherwise. Shows nothing.
bool ParseImage(ChannelDatabase& db, std::span<const uint8_t> image);

// The last walked chunk of a kind, or null.
const ImageChunk* FindChunk(const ImageChunks& walk, int kind);

// Recomputes a chunk's check over its data in image when it carries a real CRC
// (an "NCRC" check stays). False when the data does not lie inside image.
bool RefreshChunkCrc(std::vector<uint8_t>& image, uint32_t chunkOffset);

}  // namespace cf
