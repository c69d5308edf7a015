/*
 * Mounts a user-database flash image held in memory into a ChannelDatabase's three index tables,
 * and builds such an image from the database. Mount reads each whole sector's header, erases
 * damaged sectors, finds the index sector and the newest data sector, loads the current index
 * table and replays the change log behind it. A rejected log record ends the replay, and the
 * replayed tables are then written back as a new table. Deletes set an id's top byte, and
 * compaction drops those entries. BuildUserImage packs live nodes into data sectors from sector 1
 * on, then writes the index table into sector 0.
 */
#include "FlashDbImage.h"

#include <algorithm>
#include <cstring>

#include "ByteIo.h"
#include "PackedNode.h"
#include "Prompter.h"
#include "StoreCheck.h"

namespace cf {

namespace {

constexpr uint32_t kDeletedMark = 0xFF000000;  // byte 3 of an id set to 0xFF
// Offset of the first index entry in a table that starts at the sector's content: 16 + 6 = 22.
constexpr uint32_t kIndexEntriesOffset = kSectorContentOffset + kTableHeaderSize;
// Addresses are stored in three bytes, so image offsets are kept to 24 bits.
constexpr uint32_t kAddressMask = 0xFFFFFF;
// Sector numbers are bytes and 0xFF means "none", so an image has at most 255 sectors.
constexpr size_t kMaxSectors = kNoSector;

// A deleted id keeps its lower 24 bits but no longer equals the live id, so FindEntry, which
// compares whole ids, never finds it again.
bool IsDeleted(uint32_t id) { return (id & kDeletedMark) == kDeletedMark; }

// Table type of an id, -1 when invalid. Bits 28-31 are zero in a valid id; an
// entry whose top byte was set to 0xFF by a delete is placed by its other bits
// so that compaction can drop it from the right table.
int EntryClass(uint32_t id) {
    if (!IsDeleted(id) && (id >> 28) != 0) return -1;
    return ClassifyNodeId(id);
}

// Twelve bytes in all: type at 0, state as a little-endian u16 at 1, sequence at 3, erase count at
// 7 and the valid byte at 11. StoreHeader writes the same layout.
SectorHeader ParseHeader(const uint8_t* p) {
    SectorHeader h;
    h.type = p[0];
    h.state = static_cast<uint16_t>(p[1] | p[2] << 8);
    h.sequence = LoadU32le(p + 3);
    h.eraseCount = LoadU32le(p + 7);
    h.valid = p[11];
    return h;
}

void StoreHeader(uint8_t* p, const SectorHeader& h) {
    p[0] = h.type;
    p[1] = static_cast<uint8_t>(h.state);
    p[2] = static_cast<uint8_t>(h.state >> 8);
    StoreU32le(p + 3, h.sequence);
    StoreU32le(p + 7, h.eraseCount);
    p[11] = h.valid;
}

// Erased flash reads 0xFF, so n bytes of 0xFF count as never written.
bool AllErased(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0xFF; });
}

// A free header keeps type 0xFF and sequence 0xFFFFFFFF from the defaults; only state, erase count
// and valid byte are set.
SectorHeader FreeHeader(uint32_t eraseCount) {
    SectorHeader h;
    h.state = kSectorFree;
    h.eraseCount = eraseCount;
    h.valid = kSectorHeaderValid;
    return h;
}

SectorHeader InUseHeader(uint8_t type, uint32_t sequence, uint32_t eraseCount) {
    SectorHeader h;
    h.type = type;
    h.state = kSectorInUse;
    h.sequence = sequence;
    h.eraseCount = eraseCount;
    h.valid = kSectorHeaderValid;
    return h;
}

// Closed data sectors count as live too, so ChooseSectors can pick one when it has the highest
// sequence.
bool IsLiveDataSector(const SectorHeader& h) {
    return h.type == kDataSectorType && h.valid == kSectorHeaderValid &&
           (h.state == kSectorInUse || h.state == kSectorClosed);
}

void PutEntry(uint8_t* p, const IndexEntry& e) {
    StoreU32le(p, e.nodeId);
    p[4] = static_cast<uint8_t>(e.address);
    p[5] = static_cast<uint8_t>(e.address >> 8);
    p[6] = static_cast<uint8_t>(e.address >> 16);
}

// start mark, count, entries, end mark.
std::vector<uint8_t> TableBytes(const std::vector<const IndexEntry*>& entries) {
    // Six header bytes, 7 per entry and a 4-byte end mark, so three entries take 6 + 21 + 4 = 31
    // bytes. The count is stored in 16 bits, so callers keep entries.size() at or below 0xFFFF.
    std::vector<uint8_t> bytes(kTableHeaderSize + kIndexEntrySize * entries.size() + 4);
    StoreU32le(bytes.data(), kTableStartMark);
    bytes[4] = static_cast<uint8_t>(entries.size());
    bytes[5] = static_cast<uint8_t>(entries.size() >> 8);
    uint8_t* p = bytes.data() + kTableHeaderSize;
    for (const IndexEntry* e : entries) {
        PutEntry(p, *e);
        p += kIndexEntrySize;
    }
    StoreU32le(p, kTableEndMark);
    return bytes;
}

void Compact(IndexTable& table) {
    // Removes the entries whose id carries the delete mark; the survivors keep their order.
    std::erase_if(table.entries, [](const IndexEntry& e) { return IsDeleted(e.nodeId); });
}

IndexEntry* FindEntry(IndexTable& table, uint32_t id) {
    for (IndexEntry& e : table.entries)
        if (e.nodeId == id) return &e;
    return nullptr;
}

// Marks each still-live entry that match relates to id; entries already deleted are left as they
// are.
void MarkDeleted(IndexTable& table, bool (*match)(uint32_t, uint32_t), uint32_t id) {
    for (IndexEntry& e : table.entries)
        if (!IsDeleted(e.nodeId) && match(e.nodeId, id)) e.nodeId |= kDeletedMark;
}

// Children are matched through the parent's id: a TP belongs to a satellite when NodeIdSat agrees,
// and a program belongs to a TP when both the satellite and TP parts agree.
bool SameSat(uint32_t a, uint32_t b) { return NodeIdSat(a) == NodeIdSat(b); }
bool SameTp(uint32_t a, uint32_t b) { return SameSat(a, b) && NodeIdTp(a) == NodeIdTp(b); }

}  // namespace

// ---- mount ----------------------------------------------------------------

void FlashDbImage::Forget() {
    *this = FlashDbImage{};
}

// Each table gets its type and capacity before any check, so even a failed mount leaves three
// empty tables of the right type.
bool FlashDbImage::Mount(ChannelDatabase& db, uint8_t* image, size_t size) {
    Forget();
    for (int t = 0; t < 3; ++t) {
        IndexTable& table = db.Table(t);
        table.type = static_cast<uint8_t>(t);
        table.capacity = kIndexCapacity[size_t(t)];
        table.entries.clear();
    }
    m_image = image;
    m_size = size;
    // A null image fails here, before any header is read.
    bool ok = image && ReadHeaders();
    if (ok) {
        // Repairs come before classification so that sectors erased here are counted as free.
        CheckSectors();
        ClassifySectors();
        // FindTable needs the index sector found by ClassifySectors or claimed by ChooseSectors,
        // and LoadTable reads the offset and count that FindTable set.
        ok = ChooseSectors() && FindTable() && LoadTable(db);
    }
    if (!ok) {
        for (int t = 0; t < 3; ++t) db.Table(t).entries.clear();
        return false;
    }
    // A failing record stops the replay, but the mount still succeeds with the records applied
    // before it.
    m_logRejected = !ReplayLog(db);
    // Drops every entry deleted in the stored table or by the log.
    for (int t = 0; t < 3; ++t) Compact(db.Table(t));
    // When the rewrite succeeds, the next mount starts from the replayed state and no longer meets
    // the rejected record.
    if (m_logRejected) RewriteTable(db);
    return true;
}

bool FlashDbImage::ReadHeaders() {
    // Only whole 64 KB sectors get a header here; a shorter tail is left to ChooseSectors. For
    // example, 3 * 64 KB + 100 bytes gives three headers.
    const size_t count = m_size / kSectorSize;
    // Sector numbers must fit in a byte below kNoSector, hence the limit of 255.
    if (count == 0 || count > kMaxSectors) return false;
    m_headers.reserve(count);
    for (size_t s = 0; s < count; ++s) m_headers.push_back(ParseHeader(SectorAt(s)));
    return true;
}

void FlashDbImage::CheckSectors() {
    for (size_t s = 0; s < m_headers.size(); ++s) {
        const SectorHeader& h = m_headers[s];
        const bool valid = h.valid == kSectorHeaderValid;
        // Valid headers in one of these three states are kept untouched.
        if (valid && (h.state == kSectorInUse || h.state == kSectorFree || h.state == kSectorClosed))
            continue;
        // An interrupted write, a released sector or a damaged header: start the sector afresh.
        if (valid || !AllErased(SectorAt(s), kSectorHeaderSize)) {
            // Covers a valid header in any other state, such as being written or released, and a
            // header with any written byte.
            EraseSector(s);
        } else if (AllErased(SectorAt(s) + kSectorSize - 16, 16)) {
            // Both the header and the last 16 bytes are blank, so the sector is taken as never
            // used and only gets a free header with erase count 0, without a full erase.
            WriteHeader(s, FreeHeader(0));
        } else {
            // A blank header with a written tail gets the sector erased in full.
            EraseSector(s);
        }
    }
}

void FlashDbImage::EraseSector(size_t sector) {
    // A header left all 0xFF holds an erase count of 0xFFFFFFFF, so the new count wraps to 0.
    const uint32_t eraseCount = m_headers[sector].eraseCount + 1;
    std::memset(SectorAt(sector), 0xFF, kSectorSize);
    WriteHeader(sector, FreeHeader(eraseCount));
    // Records each erase, including the old index sector erased by MoveIndexSector.
    m_erased.push_back(static_cast<uint8_t>(sector));
}

void FlashDbImage::WriteHeader(size_t sector, const SectorHeader& header) {
    StoreHeader(SectorAt(sector), header);
    // The cached header is kept in step with the image, so later state changes start from what was
    // written.
    m_headers[sector] = header;
}

void FlashDbImage::AddFree(size_t sector) {
    // The list keeps the first free sectors only; further free sectors are
    // counted (so an all-free image is still recognised) but never handed out.
    if (m_freeList.size() < kFreeListCapacity) m_freeList.push_back(static_cast<uint8_t>(sector));
    ++m_freeCount;
}

void FlashDbImage::ClassifySectors() {
    for (size_t s = 0; s < m_headers.size(); ++s) {
        const SectorHeader& h = m_headers[s];
        if (h.valid != kSectorHeaderValid) continue;
        // When several valid index sectors exist, the last one in sector order is kept, since each
        // overwrites m_indexSector.
        if (h.type == kIndexSectorType) m_indexSector = static_cast<uint8_t>(s);
        else if (h.type == kNoSectorType && h.state == kSectorFree) AddFree(s);
    }
}

int FlashDbImage::PopFree() {
    // The receiver keeps a reserve: it takes a sector only while at least three are free.
    if (m_freeList.size() < 3) return -1;
    // The front is the lowest-numbered free sector found at mount; sectors freed later by
    // MoveIndexSector join the back.
    const int sector = m_freeList.front();
    m_freeList.erase(m_freeList.begin());
    --m_freeCount;
    return sector;
}

bool FlashDbImage::ChooseSectors() {
    // m_freeCount counts every free sector, even past the list's 23, so an image whose sectors are
    // all free is recognised and set up afresh.
    if (m_freeCount == m_headers.size()) return ClaimFreshSectors();
    uint32_t best = 0;
    for (size_t s = 0; s < m_headers.size(); ++s) {
        const SectorHeader& h = m_headers[s];
        // The first live data sector is taken unconditionally; later ones replace it only with a
        // strictly higher sequence, so on a tie the lower sector number wins.
        if (!IsLiveDataSector(h) || (m_dataSector != kNoSector && h.sequence <= best)) continue;
        m_dataSector = static_cast<uint8_t>(s);
        best = h.sequence;
    }
    // A saved file ends with its last data sector cut behind the last record.
    // That partial sector takes no part in the sector checks, but it may be the
    // current data sector, which the mount needs to know.
    const size_t tail = m_headers.size();
    // tail < 255 keeps the tail's number a valid sector byte, and at least 12 bytes must remain
    // for its header. For example, size 2 * 64 KB + 16 gives tail 2 with 16 bytes.
    if (tail < kMaxSectors && m_size - tail * kSectorSize >= kSectorHeaderSize) {
        const SectorHeader h = ParseHeader(SectorAt(tail));
        if (IsLiveDataSector(h) && (m_dataSector == kNoSector || h.sequence > best))
            m_dataSector = static_cast<uint8_t>(tail);
    }
    // A one-sector image keeps its records in the index sector (see ClaimFreshSectors).
    if (m_dataSector == kNoSector && m_headers.size() == 1 && m_indexSector == 0) m_dataSector = 0;
    if (m_dataSector == kNoSector) return false;
    // For a partial tail sector the position is bounded by the bytes present; see ScanWritePos.
    m_dataWritePos = ScanWritePos(m_dataSector);
    return true;
}

bool FlashDbImage::ClaimFreshSectors() {
    // One sector cannot spare both an index and a data sector, and PopFree's reserve of three
    // would refuse it anyway.
    if (m_headers.size() == 1) {
        // A one-sector image keeps index and data in sector 0.
        m_indexSector = m_dataSector = 0;
        m_freeList.clear();
        m_freeCount = 0;
        WriteHeader(0, InUseHeader(kIndexSectorType, 1, m_headers[0].eraseCount));
    } else {
        // Each pop needs three listed sectors, so both succeed only with at least four listed:
        // with four, the first pop leaves three and the second leaves two.
        const int index = PopFree();
        const int data = PopFree();
        if (index < 0 || data < 0) return false;
        m_indexSector = static_cast<uint8_t>(index);
        m_dataSector = static_cast<uint8_t>(data);
        // Both sectors start at sequence 1, and each header carries its erase count over.
        WriteHeader(size_t(index), InUseHeader(kIndexSectorType, 1, m_headers[size_t(index)].eraseCount));
        WriteHeader(size_t(data), InUseHeader(kDataSectorType, 1, m_headers[size_t(data)].eraseCount));
    }
    m_dataWritePos = ScanWritePos(m_dataSector);
    return true;
}

// Offset behind the last written word of a sector: the first all-0xFF word from
// the content start, or 0xFFFC when every word is written.
uint32_t FlashDbImage::ScanWritePos(size_t sector) const {
    // A tail sector shorter than 64 KB is scanned only as far as it goes. For example, avail 1003
    // with every word written returns 1000, the last whole-word boundary.
    const size_t avail = std::min<size_t>(kSectorSize, m_size - sector * kSectorSize);
    const uint8_t* p = SectorAt(sector);
    // Words are read in 4-byte steps from offset 16, the content start.
    for (size_t w = kSectorContentOffset; w + 4 <= avail; w += 4)
        if (LoadU32le(p + w) == 0xFFFFFFFF) return static_cast<uint32_t>(w);
    return avail >= kSectorSize ? kSectorSize - 4 : static_cast<uint32_t>(avail & ~size_t(3));
}

bool FlashDbImage::FindTable() {
    if (m_indexSector == kNoSector) return false;
    m_indexWritePos = ScanWritePos(m_indexSector);
    uint8_t* sector = SectorAt(m_indexSector);
    // Nothing is written past the header, so an empty table of 10 bytes (start mark, count 0, end
    // mark) is written, which leaves the write position at 26.
    if (m_indexWritePos == kSectorContentOffset) {
        const std::vector<uint8_t> empty = TableBytes({});
        std::memcpy(sector + kSectorContentOffset, empty.data(), empty.size());
        m_indexWritePos += static_cast<uint32_t>(empty.size());
        SetTable(kSectorContentOffset, 0);
        return true;
    }
    // Superseded tables had their marks cleared; the end mark at the distance
    // the count gives confirms a candidate.
    for (uint32_t p = kSectorContentOffset; p < m_indexWritePos; ++p) {
        // Candidates are searched byte by byte, since 6-byte table headers, 7-byte entries and
        // 9-byte log records keep no word alignment. The first confirmed table is taken.
        if (p + kTableHeaderSize > kSectorSize || LoadU32le(sector + p) != kTableStartMark) continue;
        const uint16_t count = static_cast<uint16_t>(sector[p + 4] | sector[p + 5] << 8);
        // For example, a table at 16 with count 3 has its end mark at 16 + 6 + 21 = 43.
        const uint32_t end = p + kTableHeaderSize + kIndexEntrySize * count;
        if (end + 4 > kSectorSize || LoadU32le(sector + end) != kTableEndMark) continue;
        SetTable(p, count);
        return true;
    }
    return false;
}

void FlashDbImage::SetTable(uint32_t offset, uint16_t count) {
    m_tableOffset = offset;
    m_tableCount = count;
    // The absolute image offset: the index sector times 64 KB plus the offset.
    m_tablePos = static_cast<uint32_t>(m_indexSector * kSectorSize + offset);
}

uint32_t FlashDbImage::TableEnd() const {
    // Offset just past the end mark, where the change log begins.
    return m_tableOffset + kTableHeaderSize + kIndexEntrySize * m_tableCount + 4;
}

bool FlashDbImage::AddressInImage(uint32_t address) const {
    // The record's id and length byte must be there.
    return size_t(address) + 5 <= m_size;
}

bool FlashDbImage::LoadTable(ChannelDatabase& db) {
    // The reader spans exactly count entries, so a short read fails the load.
    ByteReader r(SectorAt(m_indexSector) + m_tableOffset + kTableHeaderSize,
                 size_t(kIndexEntrySize) * m_tableCount);
    for (uint16_t i = 0; i < m_tableCount; ++i) {
        IndexEntry e;
        if (!r.u32le(e.nodeId) || !r.u24le(e.address)) return false;
        const int type = EntryClass(e.nodeId);
        // More entries of a class than its table holds cannot be loaded faithfully.
        if (type < 0 || !AddressInImage(e.address) || !db.AddIndexEntry(type, e)) return false;
    }
    return true;
}

bool FlashDbImage::ReplayLog(ChannelDatabase& db) {
    const uint8_t* sector = SectorAt(m_indexSector);
    // Records follow the table end in 9-byte steps, and one is read while its first word starts
    // below the write position. For example, a table ending at 26 with one record at 26-34 gives
    // write position 36, so the next candidate at 35 is not read.
    for (uint32_t pos = TableEnd(); pos + 4 <= m_indexWritePos; pos += kLogRecordSize) {
        // A record running past the sector end ends the replay as rejected.
        if (pos + kLogRecordSize > kSectorSize) return false;
        if (!ApplyRecord(db, sector + pos)) return false;
    }
    return true;
}

bool FlashDbImage::ApplyRecord(ChannelDatabase& db, const uint8_t* record) {
    ByteReader r(record, kLogRecordSize);
    uint8_t op = 0, mark = 0;
    IndexEntry e;
    if (!r.u8(op) || !r.u32le(e.nodeId) || !r.u24le(e.address) || !r.u8(mark)) return false;
    const int type = EntryClass(e.nodeId);
    // The trailing mark must be 0xA5; ids that are invalid or already carry the delete mark are
    // refused.
    if (mark != kSectorHeaderValid || type < 0 || IsDeleted(e.nodeId)) return false;
    IndexTable& table = db.Table(type);
    switch (op) {
        case kLogAdd:
            if (!AddressInImage(e.address)) return false;
            // Compaction frees the slots held by entries deleted earlier in the log before
            // AddIndexEntry checks the capacity.
            if (table.entries.size() >= table.capacity) Compact(table);
            // A table still full after compaction rejects the record.
            return db.AddIndexEntry(type, e);
        case kLogModify: {
            // Modify matches the full id and replaces the entry, and with it the address.
            IndexEntry* found = FindEntry(table, e.nodeId);
            if (!found || !AddressInImage(e.address)) return false;
            *found = e;
            return true;
        }
        case kLogDelete: return ApplyDelete(db, type, e);
        // Unknown op codes reject the record and end the replay.
        default: return false;
    }
}

bool FlashDbImage::ApplyDelete(ChannelDatabase& db, int type, const IndexEntry& e) {
    // The delete must name an entry that is still live in its table.
    IndexEntry* found = FindEntry(db.Table(type), e.nodeId);
    if (!found) return false;
    found->nodeId |= kDeletedMark;
    // A delete with an address takes the node's children with it.
    if (e.address == 0) return true;
    // For example, deleting a satellite with a nonzero address marks every TP and program of that
    // satellite, and deleting a TP marks its programs; a program delete has no children.
    if (type == kSatTable) {
        MarkDeleted(db.Table(kTpTable), SameSat, e.nodeId);
        MarkDeleted(db.Table(kProgTable), SameSat, e.nodeId);
    } else if (type == kTpTable) {
        MarkDeleted(db.Table(kProgTable), SameTp, e.nodeId);
    }
    return true;
}

// The replayed tables replace the stored table and its log: behind the log when
// they fit in the index sector, else in a fresh index sector.
void FlashDbImage::RewriteTable(const ChannelDatabase& db) {
    std::vector<const IndexEntry*> entries;
    // Entries are written programs first, then TPs, then satellites; LoadTable places each entry
    // by its id class, so this order does not change what loads.
    for (int t : {kProgTable, kTpTable, kSatTable})
        for (const IndexEntry& e : db.Table(t).entries) entries.push_back(&e);
    // The count field has 16 bits; a larger table is not written, and m_tableRewritten stays
    // false.
    if (entries.size() > 0xFFFF) return;
    const std::vector<uint8_t> table = TableBytes(entries);
    const uint16_t count = static_cast<uint16_t>(entries.size());
    uint8_t* sector = SectorAt(m_indexSector);
    if (m_indexWritePos + table.size() <= kSectorSize) {
        // Clearing the old start and end marks only turns bits to 0 and makes FindTable skip the
        // old table at the next mount. Both use the old offset and count, so they must come before
        // SetTable.
        StoreU32le(sector + m_tableOffset, 0);
        StoreU32le(sector + TableEnd() - 4, 0);
        std::memcpy(sector + m_indexWritePos, table.data(), table.size());
        // The new table starts where the log ended, so the next replay begins behind it with an
        // empty log.
        SetTable(m_indexWritePos, count);
        m_indexWritePos += static_cast<uint32_t>(table.size());
        m_tableRewritten = true;
    } else {
        m_tableRewritten = MoveIndexSector(table, count);
    }
}

bool FlashDbImage::MoveIndexSector(const std::vector<uint8_t>& table, uint16_t count) {
    // The new table must fit within one sector's content area.
    if (kSectorContentOffset + table.size() > kSectorSize) return false;
    const int fresh = PopFree();
    if (fresh < 0) return false;
    const size_t old = m_indexSector;
    // Each state change clears bits only: the old sector goes to Closed, the fresh one goes from
    // Free to BeingWritten to InUse, and then the old one goes to Released and is erased. An
    // interruption leaves a BeingWritten or Released header, which CheckSectors erases at the next
    // mount.
    SetState(old, kSectorClosed);
    // The fresh index sector restarts at sequence 1 and keeps its own erase count.
    SectorHeader h = InUseHeader(kIndexSectorType, 1, m_headers[size_t(fresh)].eraseCount);
    h.state = kSectorBeingWritten;
    WriteHeader(size_t(fresh), h);
    std::memcpy(SectorAt(size_t(fresh)) + kSectorContentOffset, table.data(), table.size());
    SetState(size_t(fresh), kSectorInUse);
    SetState(old, kSectorReleased);
    EraseSector(old);
    // The old sector joins the back of the free list after its erase raised its count.
    AddFree(old);
    m_indexSector = static_cast<uint8_t>(fresh);
    // No log follows the copied table yet.
    m_indexWritePos = kSectorContentOffset + static_cast<uint32_t>(table.size());
    SetTable(kSectorContentOffset, count);
    return true;
}

void FlashDbImage::SetState(size_t sector, uint16_t state) {
    // Only the state changes; the rest of the cached header is written back unchanged.
    SectorHeader h = m_headers[sector];
    h.state = state;
    WriteHeader(sector, h);
}

bool MountFlashImage(ChannelDatabase& db, uint8_t* image, size_t size) {
    // A local mount; only the filled tables and any repairs to the image remain after the call.
    FlashDbImage mount;
    return mount.Mount(db, image, size);
}

bool MountFlashImage(ChannelDatabase& db, size_t size) {
    // The tables are emptied on this early failure too, as Mount does on a malformed image.
    if (!db.HasNodeBuffer() || size > db.UsedSize()) {
        for (int t = 0; t < 3; ++t) db.Table(t).entries.clear();
        return false;
    }
    return MountFlashImage(db, db.BufferData(), size);
}

// ---- build ----------------------------------------------------------------

namespace {

// Writes records sector by sector behind the index sector.
class ImageBuilder {
public:
    explicit ImageBuilder(const ChannelDatabase& db) : m_db(db) {
        for (int kind = 0; kind < 3; ++kind) m_layouts[size_t(kind)] = PackedLayoutOf(db.Schema(), kind);
        m_image.reserve(kNodeBufferCapacity);
        // Sector 0 is reserved for the index that Finish writes, and sector 1 for the first data
        // sector; both start as 0xFF.
        Grow(2 * kSectorSize);
    }

    bool AddKind(int kind);
    void OpenSectorIfAtStart();
    bool Finish(std::vector<uint8_t>& out, int64_t limit);
    size_t NodeCount() const { return m_entries.size(); }

private:
    bool AddNode(int kind, int slot);
    void Grow(size_t size) {
        if (size > m_image.size()) m_image.resize(size, 0xFF);
    }

    const ChannelDatabase& m_db;
    std::array<PackedLayout, 3> m_layouts;  // by kind
    std::vector<uint8_t> m_image;
    std::vector<IndexEntry> m_entries;
    // Records start in sector 1, behind the index sector.
    uint32_t m_pos = kSectorSize;
    // The index sector uses sequence 1, so data sectors count up from 2.
    uint32_t m_sequence = 1;
};

void ImageBuilder::OpenSectorIfAtStart() {
    // A new data sector is opened only at a sector boundary; calls mid-sector do nothing.
    if (m_pos % kSectorSize != 0) return;
    ++m_sequence;
    // The buffer grows by a whole sector, which Finish may later trim.
    Grow(size_t(m_pos) + kSectorSize);
    StoreHeader(m_image.data() + m_pos, InUseHeader(kDataSectorType, m_sequence, 0));
    m_pos += kSectorContentOffset;
}

bool ImageBuilder::AddKind(int kind) {
    const NodeView& view = m_db.View(kind);
    for (int slot = 0; slot < view.count(); ++slot)
        if (view.IsLive(slot) && !AddNode(kind, slot)) return false;
    return true;
}

bool ImageBuilder::AddNode(int kind, int slot) {
    const uint8_t* node = m_db.NodeAddress(kind, slot);
    const size_t offset = m_db.View(kind).slots[size_t(slot)];
    // Bytes of the node buffer from the slot's offset to its end, the most PackNode may read.
    const size_t avail = kNodeBufferCapacity + kNodeBufferSpare - offset;
    std::array<uint8_t, 4 + 256> record{};
    const size_t length = node ? PackNode(m_db.Schema(), m_layouts[size_t(kind)], kind, record.data(),
                                          record.size(), node, avail)
                               : 0;
    // A sector takes whole records only; the template size is the receiver's
    // measure, and a stored record longer than it must not spill over either.
    const size_t span = std::max<size_t>(m_db.NodeSize(kind), length);
    // A record that could not be packed, or whose span exceeds a sector's 65520 content bytes,
    // fails the build.
    if (length == 0 || span > kSectorSize - kSectorContentOffset) return false;
    // For example, at offset 65000 in a sector a span of 600 reaches 65600 > 65536, so the record
    // moves to the next sector's start, where OpenSectorIfAtStart writes the header.
    if (m_pos % kSectorSize + span > kSectorSize) m_pos = (m_pos / kSectorSize + 1) * kSectorSize;
    OpenSectorIfAtStart();
    // The whole image must fit in the node buffer's capacity, the buffer a mount reads it from.
    if (size_t(m_pos) + length > kNodeBufferCapacity) return false;
    Grow(size_t(m_pos) + length);
    std::memcpy(m_image.data() + m_pos, record.data(), length);
    // The entry takes its id from the packed record's first four bytes and the record's image
    // offset as its 24-bit address.
    m_entries.push_back({LoadU32le(record.data()), m_pos & kAddressMask});
    m_pos += static_cast<uint32_t>(length);
    return true;
}

bool ImageBuilder::Finish(std::vector<uint8_t>& out, int64_t limit) {
    // A positive limit fails the build when the records already reach past it.
    if (limit > 0 && int64_t(m_pos) > limit) return false;
    uint8_t* index = m_image.data();
    StoreHeader(index, InUseHeader(kIndexSectorType, 1, 0));
    StoreU32le(index + kSectorContentOffset, kTableStartMark);
    // The count fits in 16 bits, because IndexTableFits allows at most 9358 entries: 22 + 7 * 9358
    // = 65528 < 65532.
    index[kSectorContentOffset + 4] = static_cast<uint8_t>(m_entries.size());
    index[kSectorContentOffset + 5] = static_cast<uint8_t>(m_entries.size() >> 8);
    uint8_t* p = index + kIndexEntriesOffset;
    for (const IndexEntry& e : m_entries) {
        PutEntry(p, e);
        p += kIndexEntrySize;
    }
    StoreU32le(p, kTableEndMark);
    // Without a limit the image ends right behind the last record, which cuts the last data sector
    // short; a mount then reads that sector as the partial tail.
    m_image.resize(limit > 0 ? size_t(limit) : size_t(m_pos), 0xFF);
    out = std::move(m_image);
    return true;
}

bool IndexTableFits(size_t nodes) {
    // The entries must end below 0xFFFC, which leaves room for the end mark inside the sector.
    return kIndexEntriesOffset + kIndexEntrySize * nodes < kMaxIndexTableEnd;
}

}  // namespace

bool BuildUserImage(const ChannelDatabase& db, std::vector<uint8_t>& out, int64_t limit) {
    out.clear();
    // Nothing is built from a database that could not be read back.
    if (const StoreFault fault = FindStoreFault(db); fault != StoreFault::None) {
        // Bad node ids get their own message; every other fault reports out of range.
        db.prompter().message(fault == StoreFault::BadNodeId ? kMsgBadNodeId
                                                             : kSaveUserOutOfRangeMessage);
        return false;
    }
    ImageBuilder builder(db);
    // The node-count check runs before any record is packed.
    bool ok = IndexTableFits(size_t(db.LiveNodeCount())) && builder.AddKind(kSatNode);
    // Even without satellites the first data sector is opened before the TPs.
    if (ok && builder.NodeCount() == 0) builder.OpenSectorIfAtStart();
    ok = ok && builder.AddKind(kTpNode) && builder.AddKind(kProgNode) && builder.Finish(out, limit);
    // Any failure leaves out empty, since Finish moves the image into out only on success.
    if (!ok) db.prompter().message(kSaveUserOutOfRangeMessage);
    return ok;
}

}  // namespace cf
