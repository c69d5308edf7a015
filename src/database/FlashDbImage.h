#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ChannelDatabase.h"

namespace cf {

// The receiver's user-database flash layout: 64 KB sectors, each opening with a
// 12-byte header (bytes 12-15 0xFF, content from 16). One index sector holds the
// index table followed by a change log; data sectors hold the stored records.
constexpr uint32_t kSectorSize = 0x10000;
constexpr uint32_t kSectorHeaderSize = 12;
constexpr uint32_t kSectorContentOffset = 16;

constexpr uint8_t kIndexSectorType = 0xFC;
constexpr uint8_t kDataSectorType = 0xF0;
constexpr uint8_t kNoSectorType = 0xFF;
constexpr uint8_t kSectorHeaderValid = 0xA5;

// Sector states. Flash bits only go from 1 to 0, so each state follows from
// the one before it by clearing bits.
enum SectorState : uint16_t {
    kSectorErased = 0xFFFF,
    kSectorFree = 0xFFFC,
    kSectorBeingWritten = 0xFFF0,  // found so at mount: the write was interrupted
    kSectorInUse = 0xFFC0,
    kSectorClosed = 0xFF00,
    kSectorReleased = 0xFC00,  // about to be erased
};

constexpr uint32_t kTableStartMark = 0xF00FF00F;
constexpr uint32_t kTableEndMark = 0x12345678;
constexpr uint32_t kTableHeaderSize = 6;  // start mark + u16 count
constexpr uint32_t kIndexEntrySize = 7;   // u32 id + u24 address
constexpr uint32_t kLogRecordSize = 9;    // op, u32 id, u24 address, 0xA5
// A written index table must end (entries, not counting the end mark) below this
// sector offset; a database with more nodes cannot be stored as a user database.
constexpr uint32_t kMaxIndexTableEnd = 0xFFFC;
// Sector numbers the free list can hold.
constexpr size_t kFreeListCapacity = 23;
constexpr uint8_t kNoSector = 0xFF;
constexpr uint32_t kNoTablePos = 0xFFFFFFFF;

inline constexpr const char* kSaveUserOutOfRangeMessage = "Save User Database : Out of Range";

// Change-log operations.
enum LogOperation : uint8_t { kLogAdd = 1, kLogModify = 2, kLogDelete = 3 };

struct SectorHeader {
    uint8_t type = kNoSectorType;
    uint16_t state = kSectorErased;
    uint32_t sequence = 0xFFFFFFFF;
    uint32_t eraseCount = 0xFFFFFFFF;
    uint8_t valid = 0xFF;
};

// Mounts a user-database sector image held in memory and keeps the state of
// that mount (sector headers, free list, index and data sectors, positions).
// The mount may repair the image in place (erasing damaged sectors, writing an
// empty table, rewriting the table after a bad change-log record); the image is
// never written back to a file from here.
class FlashDbImage {
public:
    // Scans size bytes at image (size / 64 KB whole sectors) and fills db's three
    // index tables. False, with the tables empty, on any malformed image; never
    // reads or writes outside [image, image + size). Shows nothing.
    bool Mount(ChannelDatabase& db, uint8_t* image, size_t size);

    size_t SectorCount() const { return m_headers.size(); }
    const std::vector<SectorHeader>& Headers() const { return m_headers; }
    // Free sectors in sector order (at most kFreeListCapacity) and all free sectors counted.
    const std::vector<uint8_t>& FreeList() const { return m_freeList; }
    size_t FreeCount() const { return m_freeCount; }
    uint8_t IndexSector() const { return m_indexSector; }
    uint8_t DataSector() const { return m_dataSector; }
    // Offsets inside their sectors.
    uint32_t IndexWritePos() const { return m_indexWritePos; }
    uint32_t DataWritePos() const { return m_dataWritePos; }
    // Image offset of the table the mount used (kNoTablePos when none).
    uint32_t TablePos() const { return m_tablePos; }
    // True when a change-log record was rejected or failed, which ends the replay.
    bool LogRejected() const { return m_logRejected; }
    // True when, after such a record, the replayed table was written anew into the image.
    bool TableRewritten() const { return m_tableRewritten; }
    // Sectors that the mount erased, in sector order.
    const std::vector<uint8_t>& ErasedSectors() const { return m_erased; }

private:
    void Forget();
    bool ReadHeaders();
    void CheckSectors();
    void EraseSector(size_t sector);
    void WriteHeader(size_t sector, const SectorHeader& header);
    void SetState(size_t sector, uint16_t state);
    void AddFree(size_t sector);
    void ClassifySectors();
    int PopFree();
    bool ChooseSectors();
    bool ClaimFreshSectors();
    uint32_t ScanWritePos(size_t sector) const;
    bool FindTable();
    void SetTable(uint32_t offset, uint16_t count);
    uint32_t TableEnd() const;
    bool AddressInImage(uint32_t address) const;
    bool LoadTable(ChannelDatabase& db);
    bool ReplayLog(ChannelDatabase& db);
    bool ApplyRecord(ChannelDatabase& db, const uint8_t* record);
    bool ApplyDelete(ChannelDatabase& db, int type, const IndexEntry& entry);
    void RewriteTable(const ChannelDatabase& db);
    bool MoveIndexSector(const std::vector<uint8_t>& table, uint16_t count);
    uint8_t* SectorAt(size_t sector) { return m_image + sector * kSectorSize; }
    const uint8_t* SectorAt(size_t sector) const { return m_image + sector * kSectorSize; }

    uint8_t* m_image = nullptr;
    size_t m_size = 0;
    std::vector<SectorHeader> m_headers;
    std::vector<uint8_t> m_freeList;
    size_t m_freeCount = 0;
    uint8_t m_indexSector = kNoSector;
    uint8_t m_dataSector = kNoSector;
    uint32_t m_indexWritePos = 0;
    uint32_t m_dataWritePos = 0;
    uint32_t m_tablePos = kNoTablePos;
    uint32_t m_tableOffset = 0;  // table start inside the index sector
    uint16_t m_tableCount = 0;
    bool m_logRejected = false;
    bool m_tableRewritten = false;
    std::vector<uint8_t> m_erased;
};

// Mounts the first size bytes of db's node buffer (where a loader has placed the
// stored image, e.g. with LoadStoredBytes) and fills the index tables; a
// following BuildViews + ConvertToTemplateLayout turns them into nodes. False on
// a malformed image or when size exceeds the buffer's used size. Shows nothing.
bool MountFlashImage(ChannelDatabase& db, size_t size);
// The same on an image held elsewhere (modified in place like the node buffer).
bool MountFlashImage(ChannelDatabase& db, uint8_t* image, size_t size);

// Builds a fresh user-database image of db's live nodes (satellites, TPs,
// programs, each in view order) into out, starting at out[0]. limit > 0: out
// is exactly limit bytes, 0xFF behind the last record; limit <= 0: out ends
// with the last record. Shows "Save User Database : Out of Range" through
// db's prompter and fails when the records exceed limit, the index table
// would reach kMaxIndexTableEnd or a kind has more nodes than a reader's table
// holds, and kMsgBadNodeId when a node's ids do not classify as its kind (a
// reader would not take the image back); out is then left empty.
bool BuildUserImage(const ChannelDatabase& db, std::vector<uint8_t>& out, int64_t limit);

}  // namespace cf
