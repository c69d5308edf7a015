/*
 * Builds and reads raw user-database sector images for tests. SectorImageBuilder starts from an
 * all-0xFF byte vector and writes sector headers, an index table and change-log records at fixed
 * offsets, with multi-byte values stored low byte first. Table sets the cursor that Log then
 * advances one record at a time, so Log calls must follow a Table call. BasicImage combines these
 * into index sector 0, data sector 1 and free sectors, and HeaderOf decodes a header with the same
 * layout Header writes.
 */
#include "FlashImageFixtures.h"

#include <cstring>

#include "ByteIo.h"

namespace cf::test {

SectorImageBuilder::SectorImageBuilder(size_t sectors, size_t tailBytes)
    : m_image(sectors * kSectorSize + tailBytes, 0xFF) {}

SectorImageBuilder& SectorImageBuilder::Header(size_t sector, uint8_t type, uint16_t state,
                                               uint32_t sequence, uint32_t eraseCount,
                                               uint8_t valid) {
    const size_t at = sector * kSectorSize;
    // State sits at offsets 1 and 2, low byte first; sequence follows at 3, erase count at 7 and
    // the valid byte at 11, the layout HeaderOf reads back.
    Put(at, {type, uint8_t(state), uint8_t(state >> 8)});
    PutU32(at + 3, sequence);
    PutU32(at + 7, eraseCount);
    return Put(at + 11, {valid});
}

SectorImageBuilder& SectorImageBuilder::Table(size_t sector, const std::vector<IndexEntry>& entries,
                                              uint32_t offset) {
    size_t at = sector * kSectorSize + offset;
    PutU32(at, kTableStartMark);
    // The entry count takes two bytes, low byte first, right after the 4-byte start mark.
    Put(at + 4, {uint8_t(entries.size()), uint8_t(entries.size() >> 8)});
    at += kTableHeaderSize;
    for (const IndexEntry& e : entries) {
        PutU32(at, e.nodeId);
        // Only the low 24 bits of each address are stored, in three bytes after the 4-byte node
        // id.
        Put(at + 4, {uint8_t(e.address), uint8_t(e.address >> 8), uint8_t(e.address >> 16)});
        at += kIndexEntrySize;
    }
    PutU32(at, kTableEndMark);
    // The cursor sits right behind the end mark, where Log writes the first change-log record.
    m_cursor = at + 4;
    return *this;
}

SectorImageBuilder& SectorImageBuilder::Log(uint8_t op, uint32_t id, uint32_t address, uint8_t mark) {
    Put(m_cursor, {op});
    PutU32(m_cursor + 1, id);
    Put(m_cursor + 5, {uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), mark});
    m_cursor += kLogRecordSize;
    return *this;
}

SectorImageBuilder& SectorImageBuilder::Put(size_t offset, std::initializer_list<uint8_t> bytes) {
    // at() throws std::out_of_range on a write past the image instead of growing it.
    for (uint8_t b : bytes) m_image.at(offset++) = b;
    return *this;
}

SectorImageBuilder& SectorImageBuilder::PutU32(size_t offset, uint32_t value) {
    return Put(offset, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

SectorImageBuilder& SectorImageBuilder::Fill(size_t offset, size_t count, uint8_t value) {
    for (size_t i = 0; i < count; ++i) m_image.at(offset + i) = value;
    return *this;
}

std::vector<IndexEntry> EntriesFor(std::initializer_list<uint32_t> ids) {
    std::vector<IndexEntry> entries;
    // Addresses start at the content of sector 1 and step by 8; e.g. three ids get content start,
    // +8 and +16.
    uint32_t address = kSectorSize + kSectorContentOffset;
    for (uint32_t id : ids) {
        entries.push_back({id, address});
        address += 8;
    }
    return entries;
}

SectorImageBuilder BasicImage(const std::vector<IndexEntry>& entries, size_t sectors) {
    SectorImageBuilder b(sectors);
    b.Index(0).Data(1, 2);
    // Sectors from 2 on get a free header with an all-ones sequence and erase count 0.
    for (size_t s = 2; s < sectors; ++s) b.Header(s, kNoSectorType, kSectorFree, 0xFFFFFFFF, 0);
    // A word of data in the data sector, as a written record would leave.
    b.PutU32(kSectorSize + kSectorContentOffset, 0);
    // The table is written last so the returned builder's cursor lies behind it, ready for Log.
    return b.Table(0, entries);
}

std::vector<uint32_t> TableIds(const ChannelDatabase& db, int type) {
    std::vector<uint32_t> ids;
    for (const IndexEntry& e : db.Table(type).entries) ids.push_back(e.nodeId);
    return ids;
}

SectorHeader HeaderOf(const std::vector<uint8_t>& image, size_t sector) {
    const uint8_t* p = image.data() + sector * kSectorSize;
    SectorHeader h;
    h.type = p[0];
    h.state = uint16_t(p[1] | p[2] << 8);
    h.sequence = LoadU32le(p + 3);
    h.eraseCount = LoadU32le(p + 7);
    h.valid = p[11];
    return h;
}

}  // namespace cf::test
