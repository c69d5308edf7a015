#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ChannelDatabase.h"
#include "FlashDbImage.h"

namespace cf::test {

inline constexpr uint32_t SatId(uint32_t sat) { return (sat << 20); }
inline constexpr uint32_t TpId(uint32_t sat, uint32_t tp) { return (sat << 20) | (tp << 10); }
inline constexpr uint32_t ProgId(uint32_t sat, uint32_t tp, uint32_t prog) {
    return (sat << 20) | (tp << 10) | prog;
}

// Builds a raw user-database sector image, all 0xFF to begin with, so that a
// test states each sector header, table and change-log record in one line.
class SectorImageBuilder {
public:
    // sectors whole 64 KB sectors, then tailBytes of a partial sector.
    explicit SectorImageBuilder(size_t sectors, size_t tailBytes = 0);

    SectorImageBuilder& Header(size_t sector, uint8_t type, uint16_t state, uint32_t sequence = 1,
                               uint32_t eraseCount = 0, uint8_t valid = kSectorHeaderValid);
    SectorImageBuilder& Index(size_t sector) {
        return Header(sector, kIndexSectorType, kSectorInUse, 1);
    }
    SectorImageBuilder& Data(size_t sector, uint32_t sequence) {
        return Header(sector, kDataSectorType, kSectorInUse, sequence);
    }
    // Writes a table of entries into sector at offset; Log() appends behind it.
    SectorImageBuilder& Table(size_t sector, const std::vector<IndexEntry>& entries,
                              uint32_t offset = kSectorContentOffset);
    // Appends one change-log record behind the table or the previous record.
    SectorImageBuilder& Log(uint8_t op, uint32_t id, uint32_t address,
                            uint8_t mark = kSectorHeaderValid);
    // Overwrites bytes at an image offset.
    SectorImageBuilder& Put(size_t offset, std::initializer_list<uint8_t> bytes);
    SectorImageBuilder& PutU32(size_t offset, uint32_t value);
    SectorImageBuilder& Fill(size_t offset, size_t count, uint8_t value);

    // Image offset behind the last table or log record written.
    size_t Cursor() const { return m_cursor; }
    std::vector<uint8_t>& Image() { return m_image; }

private:
    std::vector<uint8_t> m_image;
    size_t m_cursor = 0;
};

// Entries for ids, with addresses one small step apart in data sector 1.
std::vector<IndexEntry> EntriesFor(std::initializer_list<uint32_t> ids);

// A mountable image: index sector 0 holding entries, data sector 1 (sequence
// 2), and further free sectors up to sectors.
SectorImageBuilder BasicImage(const std::vector<IndexEntry>& entries, size_t sectors = 4);

// Ids of a table in table order.
std::vector<uint32_t> TableIds(const ChannelDatabase& db, int type);

// Sector header at offset 0 of a sector of image.
SectorHeader HeaderOf(const std::vector<uint8_t>& image, size_t sector);

}  // namespace cf::test
