/*
 * Walks the chunk chain of a full flash image and derives its two database areas. ParseImageChunks
 * reads each header, validates it with CheckChunk and records the last user and default chunk
 * through Remember. AreasOf turns those offsets and sizes into database areas, and ParseImage
 * stores them in the database's bookkeeping. FindChunk looks up a walked chunk, and
 * RefreshChunkCrc recomputes a header's check after its data was edited.
 */
#include "AllCodeImage.h"

#include "ByteIo.h"
#include "ChannelDatabase.h"
#include "Crc32Mpeg2.h"
#include "FileUtil.h"

namespace cf {

namespace {

// The top two id bytes must sum to 0xFF: an id starting 0x03FC passes (0x03 + 0xFC), one starting
// 0x03FD does not.
bool IdBytesPair(uint32_t id) { return ((id >> 24) + ((id >> 16) & 0xFF)) == 0xFF; }

// Checks one chunk; fills its CRC verdict. None when the walk may go on.
ChunkWalkError CheckChunk(std::span<const uint8_t> image, ImageChunk& chunk, int index,
                          uint32_t maxNext) {
    const ChunkHeader& h = chunk.header;
    // The first chunk is exempt from the id check.
    if (index > 0 && !IdBytesPair(h.id)) return ChunkWalkError::BadId;
    if (h.next > maxNext) return ChunkWalkError::NextTooFar;
    // Length plus the 16-byte header must fit within next: next 0x1000 allows a length up to
    // 0xFF0. The 64-bit sum keeps a length near 0xFFFFFFFF from wrapping.
    if (h.next != 0 && uint64_t(h.length) + kChunkHeaderSize > h.next)
        return ChunkWalkError::LengthBeyondNext;
    // An unchecked chunk keeps CrcVerdict::NotChecked, and its data bounds are not tested.
    if (h.check == kNoCrcMark) return ChunkWalkError::None;
    const uint64_t dataStart = uint64_t(chunk.offset) + kChunkHeaderSize;
    if (dataStart + h.length > image.size()) return ChunkWalkError::DataOutside;
    const uint32_t crc = Crc32Mpeg2(image.subspan(size_t(dataStart), h.length));
    chunk.crc = crc == h.check ? CrcVerdict::Good : CrcVerdict::Bad;
    return chunk.crc == CrcVerdict::Good ? ChunkWalkError::None : ChunkWalkError::CrcMismatch;
}

void Remember(const ImageChunk& chunk, ImageChunks& out) {
    // A later chunk of the same kind overwrites these fields, so the last one wins.
    if (chunk.kind == kDefaultChunk) {
        out.defaultOffset = chunk.offset;
        // The default size is the distance to the next chunk, header area included; it is 0 for
        // the last chunk, a case AreasOf handles.
        out.defaultSize = chunk.header.next;
    } else if (chunk.kind == kUserChunk) {
        out.userOffset = chunk.offset;
        const uint64_t size = uint64_t(chunk.header.length) + kChunkHeaderSize;
        // length + 16 is clamped to 32 bits.
        out.userSize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
    }
}

}  // namespace

bool ChunkHeader::Parse(std::span<const uint8_t> image, size_t offset, ChunkHeader& out) {
    ByteReader r(image);
    // A field that runs past the image fails the whole parse.
    return r.seek(offset) && r.u32be(out.id) && r.u32be(out.length) && r.u32be(out.next) &&
           r.u32be(out.check);
}

int ChunkKindOf(uint32_t id) {
    switch (id >> 16) {
        case 0xE300: return kBootChunk;
        case 0x02FD: return kChunkKind2;
        case 0x03FC: return kDefaultChunk;
        case 0x04FB: return kUserChunk;
        default: return kOtherChunk;
    }
}

const char* ChunkWalkErrorText(ChunkWalkError e) {
    switch (e) {
        case ChunkWalkError::None: return "none";
        case ChunkWalkError::HeaderOutside: return "chunk header area runs past the end of the image";
        case ChunkWalkError::BadId: return "chunk id bytes do not add up to 0xFF";
        case ChunkWalkError::NextTooFar: return "next chunk distance beyond 0x200000";
        case ChunkWalkError::LengthBeyondNext: return "chunk length runs into the next chunk";
        case ChunkWalkError::DataOutside: return "checked data runs past the end of the image";
        case ChunkWalkError::CrcMismatch: return "CRC mismatch";
    }
    return "unknown";
}

int ParseImageChunks(std::span<const uint8_t> image, ImageChunks& out, uint32_t maxNext) {
    out = {};
    // Positions only grow (next is unsigned and non-zero until the last chunk),
    // so the walk ends on every input.
    for (uint64_t pos = 0;;) {
        if (pos + kChunkHeaderArea > image.size()) {
            out.error = ChunkWalkError::HeaderOutside;
            break;
        }
        ImageChunk chunk;
        chunk.offset = uint32_t(pos);
        // The return value can be ignored because the 128-byte area check above already guarantees
        // the 16 header bytes.
        ChunkHeader::Parse(image, size_t(pos), chunk.header);
        chunk.kind = ChunkKindOf(chunk.header.id);
        out.error = CheckChunk(image, chunk, out.count, maxNext);
        // The failing chunk is kept in chunks too, as the last entry.
        out.chunks.push_back(chunk);
        if (out.error != ChunkWalkError::None) break;
        ++out.count;
        Remember(chunk, out);
        if (chunk.header.next == 0) return out.count;
        // pos is 64-bit, so adding a next of up to 0xFFFFFFFF cannot wrap.
        pos += chunk.header.next;
    }
    // On failure the chunk list and error stay for diagnosis, but count and areas are zeroed so no
    // caller works from a half-walked chain.
    out.count = 0;
    out.defaultOffset = out.defaultSize = out.userOffset = out.userSize = 0;
    return 0;
}

int ParseImageChunks(const std::string& path, ImageChunks& out) {
    std::vector<uint8_t> image;
    if (!ReadWholeFile(path, image)) {
        out = {};
        // An unreadable file is reported as HeaderOutside.
        out.error = ChunkWalkError::HeaderOutside;
        return 0;
    }
    return ParseImageChunks(image, out);
}

ImageAreas AreasOf(const ImageChunks& walk, size_t imageSize) {
    ImageAreas areas;
    if (walk.count == 0) return areas;
    areas.chunkCount = walk.count;
    if (walk.userOffset != 0) {
        // Example: userOffset 0x40000 and userSize 0xF0080 give an area at 0x60080 of 0xD0000
        // bytes; a size not above kUserAreaSkip leaves 0.
        areas.userOffset = walk.userOffset + kUserAreaSkip;
        areas.userSize = walk.userSize > kUserAreaSkip ? walk.userSize - kUserAreaSkip : 0;
    }
    if (walk.defaultOffset != 0) {
        areas.defaultOffset = walk.defaultOffset + uint32_t(kChunkHeaderArea);
        if (walk.defaultSize > kChunkHeaderArea) {
            // Example: a default chunk at 0x10000 with next 0x10000 gives an area at 0x10080 of
            // 0xFF80 bytes; a next from 1 to 128 leaves the size at 0.
            areas.defaultSize = walk.defaultSize - uint32_t(kChunkHeaderArea);
        } else if (walk.defaultSize == 0 && imageSize > areas.defaultOffset) {
            // The last chunk of the chain: its area runs to the image's end.
            areas.defaultSize = uint32_t(imageSize - areas.defaultOffset);
        }
    }
    return areas;
}

bool ParseImage(ChannelDatabase& db, std::span<const uint8_t> image) {
    ImageChunks walk;
    // The return value is not needed: a failed walk has count 0, and AreasOf then returns all
    // zeros.
    ParseImageChunks(image, walk);
    const ImageAreas areas = AreasOf(walk, image.size());
    ImageBookkeeping& book = db.Image();
    // Cleared before the check, so a failed parse leaves no stale areas behind.
    book = {};
    if (areas.userOffset == 0 && areas.defaultOffset == 0) return false;
    book.chunkCount = areas.chunkCount;
    book.userOffset = areas.userOffset;
    book.userSize = areas.userSize;
    book.defaultOffset = areas.defaultOffset;
    book.defaultSize = areas.defaultSize;
    return true;
}

const ImageChunk* FindChunk(const ImageChunks& walk, int kind) {
    const ImageChunk* found = nullptr;
    // Bounded by count, so a failed walk (count 0) finds nothing even though chunks holds entries;
    // a later match replaces an earlier one.
    for (int i = 0; i < walk.count && size_t(i) < walk.chunks.size(); ++i)
        if (walk.chunks[size_t(i)].kind == kind) found = &walk.chunks[size_t(i)];
    return found;
}

bool RefreshChunkCrc(std::vector<uint8_t>& image, uint32_t chunkOffset) {
    ChunkHeader h;
    if (!ChunkHeader::Parse(image, chunkOffset, h)) return false;
    // A chunk marked with kNoCrcMark is left as it is and counts as success.
    if (h.check == kNoCrcMark) return true;
    const uint64_t dataStart = uint64_t(chunkOffset) + kChunkHeaderSize;
    if (dataStart + h.length > image.size()) return false;
    const uint32_t crc = Crc32Mpeg2(std::span<const uint8_t>(image).subspan(size_t(dataStart), h.length));
    // Offset 12 is the check field, the fourth big-endian word; Parse already confirmed that all
    // 16 header bytes exist.
    StoreU32be(image.data() + chunkOffset + 12, crc);
    return true;
}

}  // namespace cf
