/*
 * Tests how FlashDbImage mounts a sectored flash image into the database's three index tables for
 * satellites, transponders and programs. Mounting sorts each sector by its header: it erases or
 * frees half-written sectors, keeps a free list, picks the current data sector, finds the last
 * confirmed index table, and then replays the change log written behind that table. A rejected log
 * record ends the replay and makes the mount write a fresh table, either in the same index sector
 * or in a free one. Images are shaped with SectorImageBuilder and BasicImage, and the mount
 * repairs the builder's bytes in place.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "ByteIo.h"
#include "DatabaseFixtures.h"
#include "FlashDbImage.h"
#include "FlashImageFixtures.h"
#include "PackedNode.h"
#include "TestSchemas.h"

using namespace cf;
using namespace cf::test;

namespace {

const NodeSchema& Mini() {
    static const NodeSchema s = SchemaFromText(kMiniTemplate);
    return s;
}

using Ids = std::vector<uint32_t>;

class FlashMountTest : public ::testing::Test {
protected:
    // The same FlashDbImage is used for every call in a test, so a later mount replaces what an
    // earlier one loaded.
    bool Mount(std::vector<uint8_t>& image) { return mount.Mount(f.db, image.data(), image.size()); }
    bool Mount(SectorImageBuilder& b) { return Mount(b.Image()); }
    size_t EntryCount() const {
        size_t n = 0;
        // Tables 0 to 2 are the three index tables, numbered as ClassifyNodeId numbers id classes.
        for (int t = 0; t < 3; ++t) n += f.db.Table(t).entries.size();
        return n;
    }

    DatabaseFixture f{Mini()};
    FlashDbImage mount;
};

// ---- erased images and the free list ----------------------------------------

struct ErasedCase {
    // Number of whole sectors in an all-erased image, whether that image should mount, and which
    // sector should become the data sector.
    size_t sectors;
    bool mounts;
    uint8_t dataSector;
};

class ErasedImageTest : public FlashMountTest, public ::testing::WithParamInterface<ErasedCase> {};

TEST_P(ErasedImageTest, MountsEmptyOnlyWithEnoughFreeSectors) {
    const ErasedCase c = GetParam();
    SectorImageBuilder b(c.sectors);
    // Fully erased images of 2 or 3 sectors fail. One sector mounts with only the index in sector
    // 0. Four or more sectors put the data sector in sector 1.
    ASSERT_EQ(Mount(b), c.mounts);
    EXPECT_EQ(EntryCount(), 0u);
    if (!c.mounts) return;
    EXPECT_EQ(mount.IndexSector(), 0);
    EXPECT_EQ(mount.DataSector(), c.dataSector);
    const SectorHeader index = HeaderOf(b.Image(), 0);
    EXPECT_EQ(index.type, kIndexSectorType);
    EXPECT_EQ(index.state, kSectorInUse);
    EXPECT_EQ(index.sequence, 1u);
    EXPECT_EQ(index.valid, kSectorHeaderValid);
    // With one sector there is no separate data sector header to check.
    if (c.dataSector != 0) {
        const SectorHeader data = HeaderOf(b.Image(), c.dataSector);
        EXPECT_EQ(data.type, kDataSectorType);
        EXPECT_EQ(data.state, kSectorInUse);
        EXPECT_EQ(data.sequence, 1u);
    }
    // An empty table now stands at the start of the index sector.
    const std::vector<uint8_t> empty = {0x0F, 0xF0, 0x0F, 0xF0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    // The mount writes an empty table into sector 0 right after the header, and the next index
    // write goes just past it.
    EXPECT_TRUE(std::equal(empty.begin(), empty.end(), b.Image().begin() + kSectorContentOffset));
    EXPECT_EQ(mount.IndexWritePos(), kSectorContentOffset + empty.size());

    // The repaired image mounts again as it stands.
    FlashDbImage again;
    // A second mount of the written image must find that table and have nothing left to erase.
    ASSERT_TRUE(again.Mount(f.db, b.Image().data(), b.Image().size()));
    EXPECT_EQ(again.IndexSector(), 0);
    EXPECT_EQ(again.TablePos(), kSectorContentOffset);
    EXPECT_TRUE(again.ErasedSectors().empty());
}

INSTANTIATE_TEST_SUITE_P(Sectors, ErasedImageTest,
                         ::testing::Values(ErasedCase{1, true, 0}, ErasedCase{2, false, 0},
                                           ErasedCase{3, false, 0}, ErasedCase{4, true, 1},
                                           ErasedCase{40, true, 1}));

TEST_F(FlashMountTest, FreeListKeepsTwentyThreeSectorsButCountsAll) {
    SectorImageBuilder b(40);
    ASSERT_TRUE(Mount(b));
    // 40 free sectors: 23 listed, two of them taken for index and data.
    EXPECT_EQ(mount.FreeCount(), 38u);
    // kFreeListCapacity - 2 entries remain after the index and data sectors were taken: sectors 2
    // through 22.
    ASSERT_EQ(mount.FreeList().size(), kFreeListCapacity - 2);
    EXPECT_EQ(mount.FreeList().front(), 2);
    EXPECT_EQ(mount.FreeList().back(), 22);
}

TEST_F(FlashMountTest, TrailingPartialSectorIsIgnored) {
    // Four full sectors plus 3000 bytes. The tail is filled with 0x5A and must be neither counted
    // nor written.
    SectorImageBuilder b(4, 3000);
    b.Fill(4 * kSectorSize, 3000, 0x5A);
    ASSERT_TRUE(Mount(b));
    EXPECT_EQ(mount.SectorCount(), 4u);
    EXPECT_EQ(mount.DataSector(), 1);
    for (size_t i = 4 * kSectorSize; i < b.Image().size(); ++i) ASSERT_EQ(b.Image()[i], 0x5A);
}

// ---- sector header states ----------------------------------------------------

enum class Outcome { Kept, Erased, MadeFree };

struct StateCase {
    const char* name;
    std::function<void(SectorImageBuilder&)> setup;  // shapes sector 2
    Outcome outcome;
};

class SectorStateTest : public FlashMountTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SectorStateTest, HeaderStateDecidesTheSectorsFate) {
    const StateCase& c = GetParam();
    // Sector 2 starts with a blank 16-byte header and one written byte in its body, so each case
    // shows whether the mount erased the whole sector or wrote only its header.
    SectorImageBuilder b = BasicImage(EntriesFor({SatId(1)}));
    constexpr size_t kBody = 2 * kSectorSize + 0x100;
    b.Fill(2 * kSectorSize, 16, 0xFF).Put(kBody, {0x42});
    c.setup(b);
    const std::vector<uint8_t> before = b.Image();
    ASSERT_TRUE(Mount(b)) << c.name;
    const SectorHeader h = HeaderOf(b.Image(), 2);
    // Sector 2 counts as erased only if the mount lists it first among the sectors it erased.
    const bool erased = !mount.ErasedSectors().empty() && mount.ErasedSectors().front() == 2;
    switch (c.outcome) {
        case Outcome::Kept:
            EXPECT_FALSE(erased);
            EXPECT_TRUE(std::equal(before.begin() + 2 * kSectorSize, before.begin() + 3 * kSectorSize,
                                   b.Image().begin() + 2 * kSectorSize));
            break;
        case Outcome::Erased:
            EXPECT_TRUE(erased);
            EXPECT_EQ(b.Image()[kBody], 0xFF) << "an erased sector loses its content";
            // Erasing adds one to the sector's erase count.
            EXPECT_EQ(h.eraseCount, HeaderOf(before, 2).eraseCount + 1);
            break;
        case Outcome::MadeFree:
            EXPECT_FALSE(erased);
            EXPECT_EQ(b.Image()[kBody], 0x42) << "only the header is written";
            // A blank header has no erase count to carry over, so the new free header records 0.
            EXPECT_EQ(h.eraseCount, 0u);
            break;
    }
    if (c.outcome != Outcome::Kept) {
        // Whether erased or freed, the sector ends with a valid free header, a sequence of all
        // ones, and a place in the free list.
        EXPECT_EQ(h.type, kNoSectorType);
        EXPECT_EQ(h.state, kSectorFree);
        EXPECT_EQ(h.sequence, 0xFFFFFFFFu);
        EXPECT_EQ(h.valid, kSectorHeaderValid);
        EXPECT_NE(std::find(mount.FreeList().begin(), mount.FreeList().end(), 2), mount.FreeList().end());
    }
    // Whatever sector 2 held, the table in sector 0 still loads.
    EXPECT_EQ(TableIds(f.db, kSatTable), Ids{SatId(1)});
}

// InUse, Closed and Free headers are kept. BeingWritten, Released, Erased and a missing valid mark
// lead to an erase. A blank header is only overwritten as free when the sector's end is blank too;
// one written byte at 3 * kSectorSize - 3 forces an erase.
INSTANTIATE_TEST_SUITE_P(
    States, SectorStateTest,
    ::testing::Values(
        StateCase{"InUse", [](SectorImageBuilder& b) { b.Header(2, kDataSectorType, kSectorInUse, 1, 7); },
                  Outcome::Kept},
        StateCase{"Closed", [](SectorImageBuilder& b) { b.Header(2, kDataSectorType, kSectorClosed, 1, 7); },
                  Outcome::Kept},
        StateCase{"Free", [](SectorImageBuilder& b) { b.Header(2, kNoSectorType, kSectorFree, 1, 7); },
                  Outcome::Kept},
        StateCase{"BeingWritten",
                  [](SectorImageBuilder& b) { b.Header(2, kDataSectorType, kSectorBeingWritten, 1, 7); },
                  Outcome::Erased},
        StateCase{"Released",
                  [](SectorImageBuilder& b) { b.Header(2, kDataSectorType, kSectorReleased, 1, 7); },
                  Outcome::Erased},
        StateCase{"ErasedState",
                  [](SectorImageBuilder& b) { b.Header(2, kDataSectorType, kSectorErased, 1, 7); },
                  Outcome::Erased},
        StateCase{"NoValidMark",
                  [](SectorImageBuilder& b) { b.Header(2, kDataSectorType, kSectorInUse, 1, 7, 0x00); },
                  Outcome::Erased},
        StateCase{"BlankHeaderBlankEnd", [](SectorImageBuilder&) {}, Outcome::MadeFree},
        StateCase{"BlankHeaderWrittenEnd",
                  [](SectorImageBuilder& b) { b.Put(3 * kSectorSize - 3, {0}); }, Outcome::Erased}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashMountTest, NewestDataSectorIsTheFirstWithTheHighestSequence) {
    SectorImageBuilder b = BasicImage(EntriesFor({SatId(1)}), 6);
    // Sectors 2 and 3 both carry sequence 9, sector 3 in a closed header; the earlier sector 2 is
    // chosen over it and over the lower sequences 5 and 8.
    b.Data(1, 5).Data(2, 9).Header(3, kDataSectorType, kSectorClosed, 9).Data(4, 8);
    ASSERT_TRUE(Mount(b));
    EXPECT_EQ(mount.DataSector(), 2);
}

TEST_F(FlashMountTest, FailsWithoutIndexOrCurrentDataSector) {
    SectorImageBuilder noData = BasicImage(EntriesFor({SatId(1)}));
    // Sector 1, the only data sector, is made free, so no current data sector is left.
    noData.Header(1, kNoSectorType, kSectorFree, 0xFFFFFFFF);
    EXPECT_FALSE(Mount(noData));

    SectorImageBuilder noIndex = BasicImage(EntriesFor({SatId(1)}));
    // Sector 0 becomes a closed data sector, so there is no index sector, and the failed mount
    // loads no entries.
    noIndex.Header(0, kDataSectorType, kSectorClosed, 1);
    EXPECT_FALSE(Mount(noIndex));
    EXPECT_EQ(EntryCount(), 0u);
}

// ---- finding the table -------------------------------------------------------

TEST_F(FlashMountTest, ScanSkipsClearedAndUnconfirmedTables) {
    SectorImageBuilder b = BasicImage(EntriesFor({SatId(1), SatId(2)}));
    const size_t oldEnd = b.Cursor();
    // Zeroing the first table's start mark and its end mark (the table's last word) marks that
    // table as superseded.
    b.PutU32(kSectorContentOffset, 0).PutU32(oldEnd - 4, 0);   // superseded table
    // The two bytes after this start mark give a count of 3, but no entries or end mark follow, so
    // the scan must step past them.
    b.PutU32(oldEnd, kTableStartMark).Put(oldEnd + 4, {3, 0});  // a start mark with no end mark
    const uint32_t newPos = uint32_t(oldEnd + 6);
    b.Table(0, EntriesFor({SatId(7)}), newPos);
    ASSERT_TRUE(Mount(b));
    // The write position is rounded up to a 4-byte word: a cursor of 37 gives 40, and a cursor of
    // 40 stays 40.
    EXPECT_EQ(mount.TablePos(), newPos);
    EXPECT_EQ(TableIds(f.db, kSatTable), Ids{SatId(7)});
    // The write position is the first unwritten word behind the table.
    EXPECT_EQ(mount.IndexWritePos(), (b.Cursor() + 3) / 4 * 4);
}

TEST_F(FlashMountTest, FailsWhenNoTableStandsBeforeTheWritePosition) {
    SectorImageBuilder b = BasicImage(EntriesFor({SatId(1)}));
    // Zeroing the only table's start mark leaves no table before the write position.
    b.PutU32(kSectorContentOffset, 0);
    EXPECT_FALSE(Mount(b));
}

// ---- change-log replay ------------------------------------------------------

struct LogOp {
    // Operation code, node id and record address of one change-log record.
    uint8_t op;
    uint32_t id;
    uint32_t address;
};

struct ReplayCase {
    const char* name;
    std::vector<uint32_t> stored;
    std::vector<LogOp> log;
    Ids sats, tps, progs;
};

class ReplayTest : public FlashMountTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(ReplayTest, LogRecordsApplyInOrder) {
    const ReplayCase& c = GetParam();
    std::vector<IndexEntry> stored;
    // Every stored entry points just past sector 1's header; these cases check only which ids end
    // up in which table.
    for (uint32_t id : c.stored) stored.push_back({id, kSectorSize + 16});
    SectorImageBuilder b = BasicImage(stored);
    for (const LogOp& op : c.log) b.Log(op.op, op.id, op.address);
    const std::vector<uint8_t> before = b.Image();
    ASSERT_TRUE(Mount(b));
    EXPECT_FALSE(mount.LogRejected());
    EXPECT_EQ(TableIds(f.db, kSatTable), c.sats);
    EXPECT_EQ(TableIds(f.db, kTpTable), c.tps);
    EXPECT_EQ(TableIds(f.db, kProgTable), c.progs);
    EXPECT_EQ(b.Image(), before) << "a clean replay leaves the image alone";
}

constexpr uint32_t kAddr = kSectorSize + 24;

// Adds go to the table of their id class, in log order. A Modify leaves the entry in place. A
// satellite delete with address 0 removes only the satellite, while a nonzero address also removes
// its transponders and programs. A transponder delete removes only programs under that
// transponder. A delete followed by an add moves the entry to the end.
INSTANTIATE_TEST_SUITE_P(
    Log, ReplayTest,
    ::testing::Values(
        ReplayCase{"AddsAppendToTheirTables",
                   {SatId(1)},
                   {{kLogAdd, ProgId(1, 1, 1), kAddr}, {kLogAdd, TpId(1, 1), kAddr}, {kLogAdd, SatId(2), kAddr}},
                   {SatId(1), SatId(2)}, {TpId(1, 1)}, {ProgId(1, 1, 1)}},
        ReplayCase{"ModifyKeepsThePlace",
                   {TpId(1, 1), TpId(1, 2)},
                   {{kLogModify, TpId(1, 1), kAddr}},
                   {}, {TpId(1, 1), TpId(1, 2)}, {}},
        ReplayCase{"SatelliteDeleteWithoutAddressTakesOnlyItself",
                   {SatId(1), TpId(1, 1), ProgId(1, 1, 1)},
                   {{kLogDelete, SatId(1), 0}},
                   {}, {TpId(1, 1)}, {ProgId(1, 1, 1)}},
        ReplayCase{"SatelliteDeleteCascades",
                   {SatId(1), SatId(2), TpId(1, 1), TpId(2, 1), TpId(1, 2), ProgId(1, 1, 1), ProgId(2, 1, 1),
                    ProgId(1, 2, 3)},
                   {{kLogDelete, SatId(1), kAddr}},
                   {SatId(2)}, {TpId(2, 1)}, {ProgId(2, 1, 1)}},
        ReplayCase{"TpDeleteCascadesToItsProgramsOnly",
                   {TpId(1, 1), TpId(2, 1), ProgId(1, 1, 1), ProgId(1, 1, 2), ProgId(2, 1, 1), ProgId(1, 2, 1)},
                   {{kLogDelete, TpId(1, 1), kAddr}},
                   {}, {TpId(2, 1)}, {ProgId(2, 1, 1), ProgId(1, 2, 1)}},
        ReplayCase{"DeleteThenAddAgain",
                   {ProgId(1, 1, 1), ProgId(1, 1, 2)},
                   {{kLogDelete, ProgId(1, 1, 1), 0}, {kLogAdd, ProgId(1, 1, 1), kAddr}},
                   {}, {}, {ProgId(1, 1, 2), ProgId(1, 1, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashMountTest, ModifyReplacesTheAddress) {
    SectorImageBuilder b = BasicImage(EntriesFor({TpId(1, 1)}));
    b.Log(kLogModify, TpId(1, 1), kAddr + 40);
    ASSERT_TRUE(Mount(b));
    ASSERT_EQ(f.db.Table(kTpTable).entries.size(), 1u);
    // Only the address changes; the entry keeps its id and place.
    EXPECT_EQ(f.db.Table(kTpTable).entries[0].address, kAddr + 40);
}

// A record that is rejected or fails ends the replay; what came before stays.
struct RejectCase {
    const char* name;
    LogOp bad;
    // Validity byte written with the bad record; the other cases use kSectorHeaderValid, so only
    // the record's content is at fault.
    uint8_t mark;
};

class RejectTest : public FlashMountTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectTest, EndsReplayAndRewritesTheTable) {
    const RejectCase& c = GetParam();
    SectorImageBuilder b = BasicImage(EntriesFor({SatId(1), TpId(1, 1), ProgId(1, 1, 1)}));
    const size_t oldEnd = b.Cursor();
    // The log holds a good add of program 2, then the bad record, then an add of program 3 that
    // must not be applied.
    b.Log(kLogAdd, ProgId(1, 1, 2), kAddr).Log(c.bad.op, c.bad.id, c.bad.address, c.mark);
    b.Log(kLogAdd, ProgId(1, 1, 3), kAddr);
    const size_t logEnd = b.Cursor();
    ASSERT_TRUE(Mount(b));
    EXPECT_TRUE(mount.LogRejected());
    const Ids progs = {ProgId(1, 1, 1), ProgId(1, 1, 2)};
    // Program 2, logged before the bad record, stays; program 3, logged after it, is missing.
    EXPECT_EQ(TableIds(f.db, kProgTable), progs);

    // The new table follows the log in the same sector; the old one's marks are cleared.
    ASSERT_TRUE(mount.TableRewritten());
    // The new table starts at the log's end, rounded up to a whole word.
    EXPECT_EQ(mount.TablePos(), (logEnd + 3) / 4 * 4);
    EXPECT_EQ(LoadU32le(b.Image().data() + kSectorContentOffset), 0u);
    EXPECT_EQ(LoadU32le(b.Image().data() + oldEnd - 4), 0u);

    // Mounted again, the image yields the same tables without a replay.
    DatabaseFixture g{Mini()};
    FlashDbImage again;
    ASSERT_TRUE(again.Mount(g.db, b.Image().data(), b.Image().size()));
    // The rewritten table already holds the replayed entries, so the second mount has no log left
    // to reject.
    EXPECT_FALSE(again.LogRejected());
    EXPECT_EQ(again.TablePos(), mount.TablePos());
    for (int t = 0; t < 3; ++t) EXPECT_EQ(TableIds(g.db, t), TableIds(f.db, t));
}

// The records are broken in these ways: an unconfirmed mark, id 0, an id with transponder 0, bits
// set above the id range, unknown operation 7, a modify or delete of an absent id, and an address
// too close to the image end to hold a record.
INSTANTIATE_TEST_SUITE_P(
    Records, RejectTest,
    ::testing::Values(RejectCase{"BadMark", {kLogAdd, SatId(2), kAddr}, 0x00},
                      RejectCase{"ZeroId", {kLogAdd, 0, kAddr}, kSectorHeaderValid},
                      RejectCase{"InvalidId", {kLogAdd, ProgId(1, 0, 4), kAddr}, kSectorHeaderValid},
                      RejectCase{"HighBitsInId", {kLogAdd, 0x10000000 | SatId(2), kAddr}, kSectorHeaderValid},
                      RejectCase{"UnknownOperation", {7, SatId(2), kAddr}, kSectorHeaderValid},
                      RejectCase{"ModifyOfAbsentId", {kLogModify, SatId(9), kAddr}, kSectorHeaderValid},
                      RejectCase{"DeleteOfAbsentId", {kLogDelete, TpId(1, 9), 0}, kSectorHeaderValid},
                      RejectCase{"AddressOutsideImage", {kLogAdd, SatId(2), 4 * kSectorSize - 4},
                                 kSectorHeaderValid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashMountTest, RewriteMovesToAFreeSectorWhenTheIndexSectorIsFull) {
    std::vector<IndexEntry> stored;
    // 5000 transponder entries make the table so large that a new copy no longer fits in sector 0
    // behind the log.
    for (uint32_t i = 0; i < 5000; ++i) stored.push_back({TpId(1 + i / 1000, 1 + i % 1000), kAddr});
    SectorImageBuilder b = BasicImage(stored, 6);
    const uint32_t oldErase = 3;
    b.Header(0, kIndexSectorType, kSectorInUse, 1, oldErase);
    // The unconfirmed add is rejected and forces a rewrite; the delete logged before it stays in
    // effect.
    b.Log(kLogDelete, TpId(1, 1), 0).Log(kLogAdd, SatId(1), kAddr, 0x00);
    ASSERT_TRUE(Mount(b));
    ASSERT_TRUE(mount.TableRewritten());
    EXPECT_EQ(mount.IndexSector(), 2) << "the first free sector";
    EXPECT_EQ(mount.TablePos(), 2 * kSectorSize + kSectorContentOffset);
    const SectorHeader fresh = HeaderOf(b.Image(), 2);
    EXPECT_EQ(fresh.type, kIndexSectorType);
    EXPECT_EQ(fresh.state, kSectorInUse);
    const SectorHeader old = HeaderOf(b.Image(), 0);
    // The old index sector is erased and freed: its erase count goes from 3 to 4, and its content
    // reads 0xFF.
    EXPECT_EQ(old.state, kSectorFree);
    EXPECT_EQ(old.eraseCount, oldErase + 1);
    EXPECT_EQ(b.Image()[kSectorContentOffset], 0xFF);

    DatabaseFixture g{Mini()};
    FlashDbImage again;
    ASSERT_TRUE(again.Mount(g.db, b.Image().data(), b.Image().size()));
    EXPECT_EQ(again.IndexSector(), 2);
    // 4999 transponders remain after the replayed delete.
    EXPECT_EQ(g.db.Table(kTpTable).entries.size(), 4999u);
    EXPECT_EQ(TableIds(g.db, kTpTable), TableIds(f.db, kTpTable));
}

TEST_F(FlashMountTest, AddToAFullTableCompactsFirstAndIsRejectedWhenStillFull) {
    std::vector<IndexEntry> stored;
    // The satellite table is filled to capacity, with ids cycling through 1 to 250, so duplicate
    // ids occur.
    for (uint32_t i = 0; i < kIndexCapacity[kSatTable]; ++i) stored.push_back({SatId(1 + i % 250), kAddr});
    {
        SectorImageBuilder b = BasicImage(stored);
        // Deleting SatId(3) marks one place as free, so the add finds room once the table is
        // compacted.
        b.Log(kLogDelete, SatId(3), 0).Log(kLogAdd, SatId(251), kAddr);
        ASSERT_TRUE(Mount(b));
        EXPECT_FALSE(mount.LogRejected());
        const Ids sats = TableIds(f.db, kSatTable);
        ASSERT_EQ(sats.size(), kIndexCapacity[kSatTable]);
        // Index 2 held the first SatId(3); once that entry is dropped, SatId(4) moves up into its
        // place.
        EXPECT_EQ(sats[2], SatId(4)) << "the deleted entry was dropped";
        EXPECT_EQ(sats.back(), SatId(251));
    }
    SectorImageBuilder b = BasicImage(stored);
    // With no deleted entry to drop, an add to the full table is rejected, and the table keeps its
    // size.
    b.Log(kLogAdd, SatId(251), kAddr);
    ASSERT_TRUE(Mount(b));
    EXPECT_TRUE(mount.LogRejected());
    EXPECT_EQ(f.db.Table(kSatTable).entries.size(), kIndexCapacity[kSatTable]);
    EXPECT_NE(TableIds(f.db, kSatTable).back(), SatId(251));
}

// ---- malformed images ---------------------------------------------------------

struct MalformedCase {
    const char* name;
    std::function<std::vector<uint8_t>()> image;
};

class MalformedTest : public FlashMountTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTest, FailsWithEmptyTables) {
    // A good mount first, so that a failure must also clear what was loaded.
    SectorImageBuilder good = BasicImage(EntriesFor({SatId(1), TpId(1, 1)}));
    ASSERT_TRUE(Mount(good));
    std::vector<uint8_t> image = GetParam().image();
    EXPECT_FALSE(Mount(image));
    // The failed mount must also drop the tables the good mount loaded before it.
    EXPECT_EQ(EntryCount(), 0u);
}

// Wraps the given entries into a basic image and returns its bytes.
std::vector<uint8_t> WithStored(std::vector<IndexEntry> entries) {
    return BasicImage(entries).Image();
}

// The cases are no bytes, less than one sector, a count that runs the table past its sector, a
// table entry with id 0, an id with transponder 0, high id bits, an address outside the image or
// at its very end, and one satellite more than the table holds.
INSTANTIATE_TEST_SUITE_P(
    Images, MalformedTest,
    ::testing::Values(
        MalformedCase{"Empty", [] { return std::vector<uint8_t>{}; }},
        MalformedCase{"ShorterThanASector", [] { return std::vector<uint8_t>(kSectorSize - 1, 0xFF); }},
        MalformedCase{"TruncatedTable",
                      [] {
                          // The table's end mark lies beyond the sector.
                          SectorImageBuilder b = BasicImage({});
                          b.Put(kSectorContentOffset + 4, {0xFF, 0x2F});
                          return b.Image();
                      }},
        MalformedCase{"ZeroIdInTable", [] { return WithStored({{SatId(1), kAddr}, {0, kAddr}}); }},
        MalformedCase{"InvalidIdInTable", [] { return WithStored({{ProgId(1, 0, 4), kAddr}}); }},
        MalformedCase{"HighBitsInTable", [] { return WithStored({{0x20000000 | SatId(1), kAddr}}); }},
        MalformedCase{"AddressOutsideImage", [] { return WithStored({{SatId(1), 0xFFFFFF}}); }},
        MalformedCase{"AddressAtImageEnd", [] { return WithStored({{SatId(1), 4 * kSectorSize - 4}}); }},
        MalformedCase{"MoreSatellitesThanTheTableHolds",
                      [] {
                          std::vector<IndexEntry> e(kIndexCapacity[kSatTable] + 1u, {SatId(1), kAddr});
                          return WithStored(e);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashMountTest, MountOfTheNodeBufferChecksTheSize) {
    std::vector<uint8_t> image = BasicImage(EntriesFor({SatId(1)})).Image();
    ASSERT_TRUE(f.db.LoadStoredBytes(image));
    // MountFlashImage works on the bytes the database loaded; a size larger than those bytes
    // fails, while the exact size succeeds.
    EXPECT_FALSE(MountFlashImage(f.db, image.size() + 1));
    EXPECT_TRUE(MountFlashImage(f.db, image.size()));
    EXPECT_EQ(TableIds(f.db, kSatTable), Ids{SatId(1)});
}

// Arbitrary damage to headers, table and log never makes the mount read or
// write outside the image, loop, or accept an entry that points outside.
TEST_F(FlashMountTest, DamagedImagesNeverEscapeTheImage) {
    std::vector<IndexEntry> stored = EntriesFor({SatId(1), SatId(2), TpId(1, 1), TpId(2, 1)});
    // Programs alternate between satellites 1 and 2, and each one gets its own address.
    for (uint32_t p = 1; p <= 40; ++p) stored.push_back({ProgId(1 + p % 2, 1, p), kAddr + p});
    SectorImageBuilder base = BasicImage(stored, 5);
    // The transponder delete carries an address, so it also removes the programs under TpId(2, 1).
    base.Log(kLogAdd, ProgId(1, 1, 50), kAddr).Log(kLogDelete, TpId(2, 1), kAddr);
    base.Log(kLogModify, SatId(1), kAddr);
    const size_t hot = base.Cursor() + 16;  // headers, table and log live below this
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> image = base.Image();
        const int hits = 1 + int(rng() % 8);
        for (int i = 0; i < hits; ++i) {
            const size_t sector = rng() % 5;
            // Half the hits fall in the first 16 bytes of one of the five sectors, where the
            // header lies; the rest fall anywhere below hot.
            const size_t at = rng() % 2 ? sector * kSectorSize + rng() % 16 : rng() % hot;
            image[at] = uint8_t(rng());
        }
        // Every seventh round also cuts the image to a random shorter length.
        if (round % 7 == 0) image.resize(rng() % image.size());
        if (!Mount(image)) {
            // A failed mount must leave no entries behind.
            ASSERT_EQ(EntryCount(), 0u);
            continue;
        }
        for (int t = 0; t < 3; ++t)
            for (const IndexEntry& e : f.db.Table(t).entries) {
                // Every accepted entry is in the table of its own id class and has at least five
                // bytes inside the image from its address onward.
                ASSERT_EQ(ClassifyNodeId(e.nodeId), t);
                ASSERT_LE(e.address + 5u, image.size());
            }
    }
}

}  // namespace
