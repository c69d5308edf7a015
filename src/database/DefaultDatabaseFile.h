#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ChannelDatabase.h"
#include "StoreCheck.h"

namespace cf {

class ByteWriter;
class Prompter;
class Profile;

// The default database in its stored forms:
//   DefaultDbBlock  "pure data": start mark, entry count, 7-byte index entries,
//                   end mark, then the packed node records back to back;
//   compressed area SubChunk1Header, the block zlib-compressed, 1-16 zero bytes of
//                   padding, the chain of user-data items, then "ZIREV4" filler up
//                   to 0xFF00 bytes (a ".ddf" file and the area of a default chunk).
// A ".ddd" file is the DefaultDbBlock alone, uncompressed, from offset 0, both when
// written and when read, so any reader of plain blocks takes what ChanForge writes.

constexpr uint32_t kBlockStartMark = 0xF00FF00F;
constexpr uint32_t kBlockEndMark = 0x12345678;
constexpr size_t kBlockEntrySize = 7;
constexpr size_t kBlockHeaderSize = 6;   // start mark + entry count
constexpr size_t kBlockOverhead = 10;    // start mark + entry count + end mark

constexpr size_t kSubChunk1HeaderSize = 16;
constexpr size_t kUserDataItemHeaderSize = 16;
constexpr uint8_t kSubChunk1Tag = 1;
constexpr uint8_t kUserDataItemTag = 2;
// Favourite-group item: header, id, u32 size, G, S, reserved, then G x S name bytes.
constexpr size_t kFavoriteItemFixedSize = 24;

constexpr size_t kMaxCompressedDefault = 0xFF00;      // longest zlib data accepted
constexpr size_t kCompressBufferSize = 0x1FF00;       // room given to the compressor
constexpr size_t kDecompressBufferSize = 0xD0080;     // room given to the decompressor
constexpr size_t kDefaultAreaLength = 0xFF00;         // what a compressed default area fills
inline constexpr char kDefaultFiller[] = "ZIREV4";    // repeated behind the chain

inline constexpr const char* kMsgSubChunk1 = "Error to parser header of sub chunk 1";
inline constexpr const char* kMsgSubChunk2 = "Error to parser header of sub chunk 2";
inline constexpr const char* kMsgDefaultTooLong = "Default data is too long!";
// A block whose index cannot be read: cut short, an invalid id, or more entries of
// one kind than its table holds.
inline constexpr const char* kMsgBadDefaultIndex = "Invalid default database index table";

// The 16 bytes in front of the compressed block.
struct SubChunk1Header {
    uint32_t compressedLength = 0;  // C, big-endian 24 bits
    uint32_t userDataOffset = 0;    // from the header's start; 0 when there is no chain

    // False when fewer than 16 bytes are given or the first byte is not 1. Shows nothing.
    static bool Parse(std::span<const uint8_t> area, SubChunk1Header& out);
    void Write(ByteWriter& w) const;  // reserved bytes as zero
};

// The 16-byte header of one user-data item ("sub chunk 2").
struct UserDataItemHeader {
    uint32_t size = 0;  // bytes the item holds behind its header
    uint32_t next = 0;  // from this item's start to the next one; 0 for the last item

    // False when the 16 bytes at offset are not all in area or byte 0 is not 2.
    static bool Parse(std::span<const uint8_t> area, size_t offset, UserDataItemHeader& out);
    void Write(ByteWriter& w) const;
};

// Sizes of the pieces of a written compressed area (for the chunk-header patch).
struct DefaultAreaLayout {
    size_t compressed = 0;  // C
    size_t padding = 0;     // P, 1 to 16
    size_t chain = 0;       // bytes of the user-data chain
    size_t written = 0;     // all bytes written, filler included
};

// ---- reading -----------------------------------------------------------------

// Fills the three index tables from the block that starts blockOffset bytes into
// the database's node buffer; addresses are shifted by blockOffset so that they
// count from the buffer's start. Shows kMsgBadDefaultIndex and fails on an entry
// outside the buffer's used bytes, an invalid id, a record whose own id names
// another kind, or a table over its capacity.
bool LoadDefaultBlock(ChannelDatabase& db, uint32_t blockOffset);

// Reads the user-data chain whose first item is at offset in area: the favourite
// groups (item id 1) replace the database's set; the items behind the first one
// are kept verbatim in its user-data blob. Shows kMsgSubChunk2 and fails when an
// item header is not 2 or an item does not lie inside area.
bool ReadUserDataChain(ChannelDatabase& db, std::span<const uint8_t> area, size_t offset);

// The items behind the first one of the chain at offset, verbatim (the last one as
// its header plus the bytes its size counts). False when the chain is unreadable.
// Shows nothing.
bool ReadFurtherUserDataItems(std::span<const uint8_t> area, size_t offset, UserDataBlob& out);

// Inflates the C zlib bytes behind the header into out. Shows the message for
// zlib's result code and fails.
bool InflateDefaultBlock(Prompter& prompter, std::span<const uint8_t> area,
                         const SubChunk1Header& header, std::vector<uint8_t>& out);

// Loads a whole default database area into the database: the compressed form
// (raw = false) or a DefaultDbBlock at offset 0 (raw = true), then builds the views
// and converts the nodes to template layout. Shows its message and fails on any
// fault; the caller resets the database then.
bool ReadDefaultArea(ChannelDatabase& db, std::span<const uint8_t> area, bool raw);

// ---- writing -----------------------------------------------------------------

// Packs the live nodes (satellites, TPs, programs) into a DefaultDbBlock. Shows
// kMsgDefaultTooLong and fails when a kind has more nodes than its table holds, a
// node cannot be packed, or the block exceeds the node buffer; shows
// kMsgBadNodeId when a node's ids do not name a node of its kind.
bool PackDefaultBlock(ChannelDatabase& db, std::vector<uint8_t>& block);

// zlib level 9 into at most 0x1FF00 bytes. Shows "Compressed ERROR %02X\n" with
// zlib's result code, or kMsgDefaultTooLong when the result exceeds 0xFF00 bytes.
bool CompressDefaultBlock(Prompter& prompter, std::span<const uint8_t> block,
                          std::vector<uint8_t>& compressed);

// The user-data chain: the favourite-group item, then the further items, if any.
std::vector<uint8_t> BuildUserDataChain(const FavoriteGroupSet& groups,
                                        std::span<const uint8_t> furtherItems);

// Header, compressed bytes, padding, chain and "ZIREV4" filler up to 0xFF00 bytes
// (no filler when the pieces alone reach that). Shows kMsgDefaultTooLong and fails
// when more than 0xFF00 compressed bytes are given.
bool AssembleDefaultArea(Prompter& prompter, std::span<const uint8_t> compressed,
                         std::span<const uint8_t> chain, std::vector<uint8_t>& out,
                         DefaultAreaLayout& layout);

// Writes the database as a default database into out: raw, the DefaultDbBlock
// alone; else the compressed area, with the favourite groups (the profile's default
// set is created first when the database has none) and furtherItems, or the
// database's own user-data blob when furtherItems is null. Shows its message and
// fails; out holds the bytes only on success.
bool BuildDefaultDatabase(ChannelDatabase& db, const Profile& profile, bool raw,
                          const UserDataBlob* furtherItems, std::vector<uint8_t>& out,
                          DefaultAreaLayout& layout);

}  // namespace cf
