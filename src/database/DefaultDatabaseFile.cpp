/*
 * Reads and writes the default channel database in its stored forms. Loading goes through
 * ReadDefaultArea. A raw area becomes the node buffer as it is. A compressed area has its 16-byte
 * header parsed and its user-data chain read into the favourite groups and the user-data blob; its
 * block is then inflated and placed behind a copy of that header. In both cases LoadDefaultBlock
 * rebuilds the three index tables before the views are built and the nodes converted. Saving goes
 * through BuildDefaultDatabase: PackDefaultBlock packs the live nodes kind by kind, and for the
 * compressed form the block is compressed, the chain is built and AssembleDefaultArea lays out the
 * area. Each failing step shows its own message through the prompter and returns false.
 */
#include "DefaultDatabaseFile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "ByteIo.h"
#include "PackedNode.h"
#include "StoreCheck.h"
#include "Profile.h"
#include "Prompter.h"

namespace cf {

namespace {

// Satellites, then TPs, then programs: the order in which records are packed and their index
// entries written.
constexpr int kKindOrder[3] = {kSatNode, kTpNode, kProgNode};

// Any code not listed, Z_BUF_ERROR included, gets the generic line.
const char* UncompressMessage(int code) {
    switch (code) {
        case Z_VERSION_ERROR: return "zlib version mismatch!\n";
        case Z_MEM_ERROR: return "out of memory\n";
        case Z_DATA_ERROR: return "invalid or incomplete default data\n";
        case Z_STREAM_ERROR: return "invalid compression level\n";
        default: return "ERROR: uncompress failed!\n";
    }
}

// Rounds up to a multiple of 16: 54 becomes 64, 64 stays 64, 0 stays 0.
size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// Number of bytes of group names an item holds; signed counts of 0 or less hold none.
size_t GroupNameBytes(int8_t groups, int8_t nameLength) {
    return groups > 0 && nameLength > 0 ? size_t(groups) * size_t(nameLength) : 0;
}

// G and S are read unsigned and then taken as signed, so a byte above 127 counts as negative and
// the item holds no names. For G = 3 and S = 16, three 16-byte names follow the fixed fields.
// Fails when any field runs past the area.
bool ReadFavoriteGroups(std::span<const uint8_t> area, size_t itemOffset, FavoriteGroupSet& set) {
    ByteReader r(area);
    uint8_t g = 0, s = 0;
    if (!r.seek(itemOffset + kUserDataItemHeaderSize) || !r.u8(set.id) || !r.u32le(set.size) ||
        !r.u8(g) || !r.u8(s) || !r.u8(set.reserved))
        return false;
    // The display name is not stored in the item; it is always set to the constant.
    set.displayName = kFavoriteGroupDisplayName;
    set.groupCount = static_cast<int8_t>(g);
    set.nameLength = static_cast<int8_t>(s);
    set.names.clear();
    if (GroupNameBytes(set.groupCount, set.nameLength) == 0) return true;
    for (int i = 0; i < set.groupCount; ++i) {
        std::string name;
        if (!r.text(name, size_t(set.nameLength))) return false;
        set.names.push_back(std::move(name));
    }
    return true;
}

// Writes a 7-byte entry: the 4-byte id, then the address as a 24-bit little-endian value split
// into its low 16 bits and its high 8 bits; bits above 23 are dropped.
void WriteIndexEntry(ByteWriter& w, uint32_t id, uint32_t address) {
    w.u32le(id);
    w.u16le(address & 0xFFFF);
    w.u8((address >> 16) & 0xFF);
}

}  // namespace

// ---- headers -------------------------------------------------------------------

bool SubChunk1Header::Parse(std::span<const uint8_t> area, SubChunk1Header& out) {
    ByteReader r(area);
    uint8_t tag = 0;
    // The size check comes first, so a short area fails before any byte is read.
    if (area.size() < kSubChunk1HeaderSize || !r.u8(tag) || tag != kSubChunk1Tag) return false;
    return r.u24be(out.compressedLength) && r.u24be(out.userDataOffset);
}

// Writes 1 + 3 + 3 + 9 = 16 bytes, which is kSubChunk1HeaderSize.
void SubChunk1Header::Write(ByteWriter& w) const {
    w.u8(kSubChunk1Tag);
    w.u24be(compressedLength);
    w.u24be(userDataOffset);
    w.fill(0, 9);
}

bool UserDataItemHeader::Parse(std::span<const uint8_t> area, size_t offset,
                               UserDataItemHeader& out) {
    ByteReader r(area);
    uint8_t tag = 0;
    // All 16 header bytes must lie in the area, although only the first 7 are read.
    if (!r.seek(offset) || !r.has(kUserDataItemHeaderSize) || !r.u8(tag)) return false;
    return tag == kUserDataItemTag && r.u24be(out.size) && r.u24be(out.next);
}

void UserDataItemHeader::Write(ByteWriter& w) const {
    w.u8(kUserDataItemTag);
    w.u24be(size);
    w.u24be(next);
    w.fill(0, 9);
}

// ---- reading -------------------------------------------------------------------

// A stored record begins with its packed id. One whose id names another kind than
// its index entry would load, but could never be saved (nor read back) as that kind.
static bool RecordIdMatches(const ChannelDatabase& db, uint32_t address, int table) {
    // The reader is bounded by the used bytes, so an address whose id runs past them fails the
    // match.
    ByteReader r(db.BufferData(), db.UsedSize());
    uint32_t id = 0;
    return r.seek(address) && r.u32le(id) && ClassifyNodeId(id) == table;
}

bool LoadDefaultBlock(ChannelDatabase& db, uint32_t blockOffset) {
    // The tables are cleared first, so entries from an earlier load never mix with this block's
    // entries.
    for (int t = 0; t < 3; ++t) db.Table(t).entries.clear();
    const uint32_t used = db.UsedSize();
    ByteReader r(db.BufferData(), used);
    uint16_t count = 0;
    // The 4-byte start mark is skipped, not compared. All count entries must be present before any
    // of them is read.
    bool ok = r.seek(blockOffset) && r.skip(4) && r.u16le(count) &&
              r.has(size_t(count) * kBlockEntrySize);
    for (uint16_t i = 0; ok && i < count; ++i) {
        IndexEntry e;
        ok = r.u32le(e.nodeId) && r.u24le(e.address);
        // Addresses count from the block's start. In the compressed form blockOffset is 16, so an
        // entry address of 0x20 becomes 0x30 in the buffer.
        e.address += blockOffset;
        const int table = ClassifyNodeId(e.nodeId);
        // AddIndexEntry's result is part of the check, so an entry it refuses fails the whole
        // block.
        ok = ok && table >= 0 && e.address < used && RecordIdMatches(db, e.address, table) &&
             db.AddIndexEntry(table, e);
    }
    if (!ok) {
        db.prompter().message(kMsgBadDefaultIndex);
        // The tables are cleared again, so a failed block leaves no partial index.
        for (int t = 0; t < 3; ++t) db.Table(t).entries.clear();
    }
    return ok;
}

// Copies the items behind the first one. pos starts at offset plus the first item's next; when
// that is 0 the loop does not run, the blob stays empty and present stays false.
bool ReadFurtherUserDataItems(std::span<const uint8_t> area, size_t offset, UserDataBlob& out) {
    out = {};
    UserDataItemHeader item;
    if (!UserDataItemHeader::Parse(area, offset, item)) return false;
    std::vector<uint8_t> bytes;
    // Every step moves forward by a non-zero distance and must stay inside the
    // area, so the walk ends on any chain.
    for (size_t pos = offset + item.next; item.next != 0; pos += item.next) {
        ByteReader r(area);
        uint8_t tag = 0;
        if (!r.seek(pos) || !r.u8(tag) || !r.u24be(item.size) || !r.u24be(item.next)) return false;
        // The last item is its header plus what its size counts, as a writer reads it back.
        const size_t length = item.next ? item.next : kUserDataItemHeaderSize + item.size;
        // pos lies inside the area because the seek succeeded, so area.size() - pos cannot wrap.
        if (length > area.size() - pos || bytes.size() + length > kUserDataBlobCapacity)
            return false;
        bytes.insert(bytes.end(), area.begin() + long(pos), area.begin() + long(pos + length));
    }
    out.present = !bytes.empty();
    out.bytes = std::move(bytes);
    return true;
}

// The first item's id byte sits right behind its header. Only an id that KnownUserDataItemName
// accepts is parsed as favourite groups; any other id leaves the database's set untouched. The
// blob is replaced only after every read has succeeded.
bool ReadUserDataChain(ChannelDatabase& db, std::span<const uint8_t> area, size_t offset) {
    UserDataItemHeader first;
    UserDataBlob further;
    bool ok = UserDataItemHeader::Parse(area, offset, first) &&
              ReadFurtherUserDataItems(area, offset, further);
    uint8_t id = 0;
    ok = ok && offset + kUserDataItemHeaderSize < area.size();
    if (ok) id = area[offset + kUserDataItemHeaderSize];
    if (ok && KnownUserDataItemName(id)) {
        FavoriteGroupSet set;
        ok = ReadFavoriteGroups(area, offset, set);
        if (ok) db.FavoriteGroups() = std::move(set);
    }
    if (!ok) {
        db.prompter().message(kMsgSubChunk2);
        return false;
    }
    db.UserData() = std::move(further);
    return true;
}

bool InflateDefaultBlock(Prompter& prompter, std::span<const uint8_t> area,
                         const SubChunk1Header& header, std::vector<uint8_t>& out) {
    // Data cut short by the end of the area is handed over as it is: zlib then
    // reports it as incomplete.
    const size_t avail = area.size() > kSubChunk1HeaderSize ? area.size() - kSubChunk1HeaderSize : 0;
    const size_t length = std::min<size_t>(header.compressedLength, avail);
    // The decompressor gets kDecompressBufferSize bytes of room; a block that would inflate beyond
    // that fails.
    out.assign(kDecompressBufferSize, 0);
    uLongf outLength = out.size();
    const int rc = uncompress(out.data(), &outLength, area.data() + kSubChunk1HeaderSize, length);
    if (rc != Z_OK) {
        out.clear();
        prompter.message(UncompressMessage(rc));
        return false;
    }
    out.resize(outLength);
    return true;
}

bool ReadDefaultArea(ChannelDatabase& db, std::span<const uint8_t> area, bool raw) {
    // The blob is cleared first, so a raw load, which has no chain, does not keep the previous
    // file's further items.
    db.UserData() = {};
    uint32_t blockOffset = 0;
    if (raw) {
        if (!db.LoadStoredBytes(area)) {
            db.prompter().message(kMsgDefaultTooLong);
            return false;
        }
    } else {
        SubChunk1Header header;
        if (!SubChunk1Header::Parse(area, header)) {
            db.prompter().message(kMsgSubChunk1);
            return false;
        }
        // An offset of 0 means the area has no chain. The favourite groups are then not touched
        // here.
        if (header.userDataOffset != 0 && !ReadUserDataChain(db, area, header.userDataOffset))
            return false;
        std::vector<uint8_t> stored;
        if (!InflateDefaultBlock(db.prompter(), area, header, stored)) return false;
        // The block is kept behind the 16 header bytes, as it lay in the area.
        stored.insert(stored.begin(), area.begin(), area.begin() + kSubChunk1HeaderSize);
        db.LoadStoredBytes(stored);
        blockOffset = kSubChunk1HeaderSize;
    }
    // The views are built only from the filled tables, and the conversion to template layout comes
    // last.
    if (!LoadDefaultBlock(db, blockOffset)) return false;
    db.BuildViews();
    return db.ConvertToTemplateLayout();
}

// ---- writing -------------------------------------------------------------------

bool PackDefaultBlock(ChannelDatabase& db, std::vector<uint8_t>& block) {
    // Nothing is packed from a database that could not be read back.
    if (const StoreFault fault = FindStoreFault(db); fault != StoreFault::None) {
        db.prompter().message(fault == StoreFault::BadNodeId ? kMsgBadNodeId : kMsgDefaultTooLong);
        return false;
    }
    ByteWriter records;
    std::vector<IndexEntry> entries;
    std::array<uint8_t, kMaxPackedRecord> packed{};
    // Each slot of each kind's view is visited; slots with no node address are skipped.
    for (int kind : kKindOrder) {
        const NodeView& view = db.View(kind);
        for (int slot = 0; slot < view.count(); ++slot) {
            const uint8_t* node = db.NodeAddress(kind, slot);
            if (!node) continue;
            const size_t avail = kNodeBufferCapacity + kNodeBufferSpare - view.slots[size_t(slot)];
            const size_t n = PackNode(db.Schema(), kind, packed.data(), packed.size(), node, avail);
            // A result of 0 from PackNode means the node could not be packed.
            if (n == 0) {
                db.prompter().message(kMsgDefaultTooLong);
                return false;
            }
            // A packed record starts with its id, which becomes the entry's id. The address counts
            // from the start of the records for now.
            const uint32_t id = LoadU32le(packed.data());
            entries.push_back({id, uint32_t(records.size())});
            records.bytes(packed.data(), n);
        }
    }
    // With 3 entries the table is 10 + 21 = 31 bytes. The first record then sits at 31, and each
    // written address is its record offset plus 31.
    const size_t tableSize = kBlockOverhead + kBlockEntrySize * entries.size();
    // The whole block must fit the node buffer, where a reader loads it.
    if (tableSize + records.size() > kNodeBufferCapacity) {
        db.prompter().message(kMsgDefaultTooLong);
        return false;
    }
    ByteWriter w;
    w.u32le(kBlockStartMark);
    w.u16le(uint32_t(entries.size()));
    for (const IndexEntry& e : entries) WriteIndexEntry(w, e.nodeId, e.address + uint32_t(tableSize));
    w.u32le(kBlockEndMark);
    w.bytes(records.buffer().data(), records.size());
    block = std::move(w.buffer());
    return true;
}

bool CompressDefaultBlock(Prompter& prompter, std::span<const uint8_t> block,
                          std::vector<uint8_t>& compressed) {
    // A result larger than 0xFF00 can still fit this room; callers check that limit.
    compressed.assign(kCompressBufferSize, 0);
    uLongf length = compressed.size();
    const int rc = compress2(compressed.data(), &length, block.data(), block.size(), 9);
    if (rc == Z_BUF_ERROR) {
        // Not even the compressor's room was enough: far beyond what the area holds.
        prompter.message(kMsgDefaultTooLong);
        return false;
    }
    if (rc != Z_OK) {
        char text[48];
        std::snprintf(text, sizeof text, "Compressed ERROR %02X\n", static_cast<unsigned>(rc));
        prompter.message(text);
        return false;
    }
    compressed.resize(length);
    return true;
}

// The favourite item is 24 fixed bytes plus G x S name bytes, and its header size counts what
// follows the 16-byte header. Only when further items follow is next set: the item length is
// rounded up to 16 and zero-filled. For G = 3 and S = 10 the item is 54 bytes, next is 64 and 10
// zero bytes follow. Names missing from the set are written as S zero bytes; longer names are cut
// to S.
std::vector<uint8_t> BuildUserDataChain(const FavoriteGroupSet& groups,
                                        std::span<const uint8_t> furtherItems) {
    const size_t nameBytes = GroupNameBytes(groups.groupCount, groups.nameLength);
    const size_t itemLength = kFavoriteItemFixedSize + nameBytes;
    ByteWriter w;
    UserDataItemHeader header;
    header.size = uint32_t(itemLength - kUserDataItemHeaderSize);
    header.next = furtherItems.empty() ? 0 : uint32_t(RoundUp16(itemLength));
    header.Write(w);
    w.u8(groups.id);
    w.u32le(groups.size);
    w.u8(uint8_t(groups.groupCount));
    w.u8(uint8_t(groups.nameLength));
    w.u8(groups.reserved);
    // When G or S is 0 or less, nameBytes is 0 and no names are written.
    for (size_t g = 0; nameBytes && g < size_t(groups.groupCount); ++g) {
        std::string name = g < groups.names.size() ? groups.names[g] : std::string();
        name.resize(size_t(groups.nameLength), '\0');
        w.text(name);
    }
    if (!furtherItems.empty()) {
        w.fill(0, header.next - itemLength);
        w.bytes(furtherItems);
    }
    return std::move(w.buffer());
}

// Padding is 16 minus C mod 16: C = 0x1234 gives 12 and C = 0x1230 gives 16. The chain therefore
// starts at 16 + C + P, a multiple of 16.
bool AssembleDefaultArea(Prompter& prompter, std::span<const uint8_t> compressed,
                         std::span<const uint8_t> chain, std::vector<uint8_t>& out,
                         DefaultAreaLayout& layout) {
    if (compressed.size() > kMaxCompressedDefault) {
        prompter.message(kMsgDefaultTooLong);
        return false;
    }
    layout.compressed = compressed.size();
    layout.padding = 16 - compressed.size() % 16;  // 1 to 16, never 0
    layout.chain = chain.size();
    SubChunk1Header header;
    header.compressedLength = uint32_t(layout.compressed);
    const size_t chainStart = kSubChunk1HeaderSize + layout.compressed + layout.padding;
    header.userDataOffset = chain.empty() ? 0 : uint32_t(chainStart);
    ByteWriter w;
    header.Write(w);
    w.bytes(compressed);
    w.fill(0, layout.padding);
    w.bytes(chain);
    // Cycles through the six filler characters, never its terminating null, until
    // kDefaultAreaLength is reached. When the pieces already reach that length no filler is
    // written and written equals their sum.
    for (size_t i = 0; w.size() < kDefaultAreaLength; ++i) w.u8(uint8_t(kDefaultFiller[i % 6]));
    layout.written = w.size();
    out = std::move(w.buffer());
    return true;
}

bool BuildDefaultDatabase(ChannelDatabase& db, const Profile& profile, bool raw,
                          const UserDataBlob* furtherItems, std::vector<uint8_t>& out,
                          DefaultAreaLayout& layout) {
    std::vector<uint8_t> block;
    if (!PackDefaultBlock(db, block)) return false;
    // The raw form returns before the favourite groups are looked at.
    if (raw) {
        // ".ddd" is the plain block, as its reader takes it: no header, no
        // compression, no user data, no filler.
        layout = {};
        layout.written = block.size();
        out = std::move(block);
        return true;
    }
    std::vector<uint8_t> compressed;
    if (!CompressDefaultBlock(db.prompter(), block, compressed)) return false;
    if (compressed.size() > kMaxCompressedDefault) {
        db.prompter().message(kMsgDefaultTooLong);
        return false;
    }
    // Saving the compressed form creates the profile's default set in the database itself when it
    // has none.
    if (!db.FavoriteGroups()) db.CreateDefaultFavoriteGroups(profile);
    const UserDataBlob& further = furtherItems ? *furtherItems : db.UserData();
    std::span<const uint8_t> furtherBytes;
    // A blob that is not present gives an empty span, so the chain is the favourite item alone
    // with next 0.
    if (further.present) furtherBytes = further.bytes;
    const std::vector<uint8_t> chain = BuildUserDataChain(*db.FavoriteGroups(), furtherBytes);
    return AssembleDefaultArea(db.prompter(), compressed, chain, out, layout);
}

}  // namespace cf
