/*
 * Builds user flash images from a small schema, checks their layout, and checks that loading them
 * gives back the same nodes. An image opens with an index sector. Its table lists each live node's
 * id and record address: satellites first, then transponders, then programs. Records follow back
 * to back from the first data sector and never cross a sector boundary. Loading runs
 * LoadStoredBytes, MountFlashImage, BuildViews and ConvertToTemplateLayout in that order. A build
 * that does not fit returns false and shows the prompter message "Save User Database : Out of
 * Range".
 */
#include <gtest/gtest.h>

#include <cstring>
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

// Parsed on first use and kept for the rest of the run, so every fixture starts from the same
// schema.
const NodeSchema& Mini() {
    static const NodeSchema s = SchemaFromText(kMiniTemplate);
    return s;
}

std::string Num(uint32_t v) { return std::to_string(v); }

class FlashBuildTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Mini().HasKind(kProgNode)) << "mini template must parse"; }

    // name_len is set to twice the number of characters in the name, as it is for programs.
    int AddSat(uint32_t sat, const std::string& name) {
        return f.Add(kSatNode, {{"sat_id", Num(sat)}, {"orbit", Num(100 + sat)}, {"satname", name},
                                {"name_len", Num(2 * uint32_t(name.size()))}});
    }
    int AddTp(uint32_t sat, uint32_t tp) {
        return f.Add(kTpNode, {{"sat_id", Num(sat)}, {"tp_id", Num(tp)}, {"frq", Num(10000 + tp)}});
    }
    // Field values are derived from prog so that records differ: odd programs get one CAS entry
    // with system id 0x500, even ones get none.
    int AddProg(uint32_t sat, uint32_t tp, uint32_t prog, const std::string& name = "P") {
        return f.Add(kProgNode, {{"sat_id", Num(sat)},
                                 {"tp_id", Num(tp)},
                                 {"prog_id", Num(prog)},
                                 {"level", Num(prog * 7919)},
                                 {"nibble", Num(prog % 16)},
                                 {"audio_count", "1"},
                                 {"audio_pid", Num(100 + prog)},
                                 {"audio_lang", "25966"},
                                 {"cas_count", Num(prog % 2)},
                                 {"cas_sysid", Num(prog % 2 ? 0x500 : 0)},
                                 {"Service Name", name},
                                 {"name_len", Num(2 * uint32_t(name.size()))},
                                 {"provider_name_len", "4"},
                                 {"service_provider_name", "AB"}});
    }
    // A few nodes of each kind, with a deleted node in the middle of each view.
    void AddSample() {
        AddSat(1, "Astra");
        f.db.DeleteNode(kSatNode, AddSat(2, "Gone"));
        AddSat(3, "Hot");
        AddTp(1, 1);
        f.db.DeleteNode(kTpNode, AddTp(1, 2));
        AddTp(3, 1);
        for (uint32_t p = 1; p <= 5; ++p) AddProg(1, 1, p, "Channel " + Num(p));
        // Slot 2 holds program 3 of the first five, so the live programs are 1, 2, 4, 5 and then
        // Last.
        f.db.DeleteNode(kProgNode, 2);
        AddProg(3, 1, 1, "Last");
    }

    // With a limit of 0 the image ends with the last record. A larger limit pads the image with
    // 0xFF up to that size. A limit below the records' end fails.
    bool Build(std::vector<uint8_t>& out, int64_t limit = 0) {
        return BuildUserImage(f.db, out, limit);
    }

    // Loads an image into g as a loader does: mount, views, template layout.
    static void Load(DatabaseFixture& g, const std::vector<uint8_t>& image) {
        ASSERT_TRUE(g.db.LoadStoredBytes(image));
        ASSERT_TRUE(MountFlashImage(g.db, image.size()));
        g.db.BuildViews();
        ASSERT_TRUE(g.db.ConvertToTemplateLayout());
    }

    // Every live node of f appears in g, in the same order, byte for byte.
    void ExpectSameNodes(const DatabaseFixture& g) const {
        for (int kind : {kSatNode, kTpNode, kProgNode}) {
            std::vector<const uint8_t*> ours, theirs;
            // Only live slots of f are collected, because a loaded database holds only the nodes
            // that were saved.
            for (int s = 0; s < f.db.View(kind).count(); ++s)
                if (f.db.View(kind).IsLive(s)) ours.push_back(f.db.NodeAddress(kind, s));
            for (int s = 0; s < g.db.View(kind).count(); ++s) theirs.push_back(g.db.NodeAddress(kind, s));
            ASSERT_EQ(ours.size(), theirs.size()) << "kind " << kind;
            for (size_t i = 0; i < ours.size(); ++i)
                ASSERT_EQ(std::memcmp(ours[i], theirs[i], f.db.NodeSize(kind)), 0)
                    << "kind " << kind << " node " << i;
        }
    }

    DatabaseFixture f{Mini()};
};

TEST_F(FlashBuildTest, RoundTripKeepsNodesAndOrder) {
    AddSample();
    std::vector<uint8_t> image;
    ASSERT_TRUE(Build(image));
    // All records fit the first data sector, which the file ends inside.
    ASSERT_LT(image.size(), 2 * kSectorSize);
    DatabaseFixture g{Mini()};
    Load(g, image);
    ExpectSameNodes(g);
    // After loading, the live nodes are packed: Last, the fifth live program, is in slot 4, and
    // Hot is in satellite slot 1.
    EXPECT_EQ(g.Get(kProgNode, 4, "Service Name"), "Last");
    EXPECT_EQ(g.Get(kSatNode, 1, "satname"), "Hot");

    // Saved again, the loaded database gives the same bytes.
    std::vector<uint8_t> again;
    // Rebuilding from the loaded database must give the same bytes, so the build depends only on
    // live content and order.
    ASSERT_TRUE(BuildUserImage(g.db, again, 0));
    EXPECT_EQ(again, image);
}

TEST_F(FlashBuildTest, ImageLayout) {
    AddSample();
    std::vector<uint8_t> image;
    ASSERT_TRUE(Build(image));
    const SectorHeader index = HeaderOf(image, 0);
    EXPECT_EQ(index.type, kIndexSectorType);
    EXPECT_EQ(index.state, kSectorInUse);
    EXPECT_EQ(index.sequence, 1u);
    EXPECT_EQ(index.eraseCount, 0u);
    EXPECT_EQ(index.valid, kSectorHeaderValid);
    // The header's word at bytes 12 to 15 stays erased, all ones.
    EXPECT_EQ(LoadU32le(&image[12]), 0xFFFFFFFFu);

    // The table is a 4-byte start mark, a 16-bit entry count, 7 bytes per entry (32-bit id, 24-bit
    // address), then a 4-byte end mark.
    ByteReader r(image.data() + kSectorContentOffset, kSectorSize - kSectorContentOffset);
    uint32_t mark = 0;
    uint16_t count = 0;
    ASSERT_TRUE(r.u32le(mark) && r.u16le(count));
    EXPECT_EQ(mark, kTableStartMark);
    ASSERT_EQ(count, 9);  // 2 satellites, 2 TPs, 5 programs
    const uint32_t expected[9] = {SatId(1),        SatId(3),        TpId(1, 1),
                                  TpId(3, 1),      ProgId(1, 1, 1), ProgId(1, 1, 2),
                                  ProgId(1, 1, 4), ProgId(1, 1, 5), ProgId(3, 1, 1)};
    // The first record starts right after the data sector header of sector 1.
    uint32_t previousEnd = kSectorSize + kSectorContentOffset;
    for (uint32_t id : expected) {
        uint32_t stored = 0, address = 0;
        ASSERT_TRUE(r.u32le(stored) && r.u24le(address));
        EXPECT_EQ(stored, id);
        // Records lie back to back, each opening with its own id and length.
        EXPECT_EQ(address, previousEnd);
        EXPECT_EQ(LoadU32le(&image[address]), id);
        // The byte after a record's id holds the length of the rest of the record, so the record
        // spans 4 plus that byte.
        previousEnd = address + 4 + image[address + 4];
    }
    ASSERT_TRUE(r.u32le(mark));
    EXPECT_EQ(mark, kTableEndMark);
    EXPECT_EQ(image.size(), previousEnd) << "the file ends with the last record";
    // 10 + 7 * 9 is the whole table (start mark 4, count 2, nine entries, end mark 4), so this is
    // the first byte past the table.
    EXPECT_EQ(image[kSectorContentOffset + 10 + 7 * 9], 0xFF) << "nothing behind the end mark";

    const SectorHeader data = HeaderOf(image, 1);
    EXPECT_EQ(data.type, kDataSectorType);
    EXPECT_EQ(data.state, kSectorInUse);
    EXPECT_EQ(data.sequence, 2u);
    EXPECT_EQ(data.eraseCount, 0u);
}

TEST_F(FlashBuildTest, RecordsNeverCrossASector) {
    constexpr uint32_t kPrograms = 4000;  // about three data sectors of records
    AddSat(1, "S");
    AddTp(1, 1);
    // tp_id moves up every 1000 programs, so each (sat, tp, prog) triple stays distinct.
    for (uint32_t p = 0; p < kPrograms; ++p) AddProg(1, 1 + p / 1000, 1 + p % 1000, "Prog" + Num(p));
    std::vector<uint8_t> image;
    // This limit lies past the records' end, so the image is padded to exactly that size.
    ASSERT_TRUE(Build(image, 0xD0080));
    ASSERT_EQ(image.size(), 0xD0080u);

    const uint32_t progSize = f.db.NodeSize(kProgNode);
    uint32_t lastAddress = 0;
    size_t crossings = 0;
    for (uint32_t i = 0; i < kPrograms + 2; ++i) {
        // Entries start 22 bytes into the image. Bytes 4 to 6 of entry i hold its 24-bit
        // little-endian address. The loop covers the satellite, the transponder and all 4000
        // programs.
        const uint32_t address = image[22 + 7 * i + 4] | image[22 + 7 * i + 5] << 8 | image[22 + 7 * i + 6] << 16;
        const uint32_t inSector = address % kSectorSize;
        ASSERT_GE(inSector, kSectorContentOffset);
        ASSERT_LE(inSector + progSize, kSectorSize) << "record " << i << " would cross a sector";
        // Counts each change of sector between consecutive records; two or more changes mean the
        // records filled at least three data sectors.
        crossings += address / kSectorSize != lastAddress / kSectorSize && i > 0;
        lastAddress = address;
    }
    ASSERT_GE(crossings, 2u);
    // The sector of the last record is the highest data sector in use.
    const size_t dataSectors = lastAddress / kSectorSize;
    for (size_t s = 1; s <= dataSectors; ++s) {
        EXPECT_EQ(HeaderOf(image, s).type, kDataSectorType);
        EXPECT_EQ(HeaderOf(image, s).sequence, s + 1) << "sequence counts up from 2";
    }
    // Everything after the last record, up to the limit, must still read as erased.
    const size_t end = lastAddress + 4 + image[lastAddress + 4];
    for (size_t i = end; i < image.size(); ++i) ASSERT_EQ(image[i], 0xFF) << "offset " << i;

    DatabaseFixture g{Mini()};
    Load(g, image);
    ExpectSameNodes(g);
}

TEST_F(FlashBuildTest, WithoutSatellitesTheFirstDataSectorIsStillOpened) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(Build(image));
    // With no records the image is the index sector plus the first data sector's header.
    EXPECT_EQ(image.size(), kSectorSize + kSectorContentOffset);
    EXPECT_EQ(HeaderOf(image, 1).type, kDataSectorType);
    EXPECT_EQ(HeaderOf(image, 1).sequence, 2u);
    DatabaseFixture g{Mini()};
    Load(g, image);
    EXPECT_EQ(g.db.LiveNodeCount(), 0);

    AddTp(1, 1);
    ASSERT_TRUE(Build(image));
    // Each build starts the data sectors afresh, so the first data sector again has sequence 2.
    EXPECT_EQ(HeaderOf(image, 1).sequence, 2u);
    EXPECT_EQ(LoadU32le(&image[kSectorSize + kSectorContentOffset]), TpId(1, 1));
}

TEST_F(FlashBuildTest, LimitIsTheRecordsEnd) {
    AddSample();
    std::vector<uint8_t> image;
    ASSERT_TRUE(Build(image));
    const int64_t end = int64_t(image.size());
    std::vector<uint8_t> exact;
    // A limit equal to the records' end is accepted, changes nothing and shows no message.
    ASSERT_TRUE(Build(exact, end));
    EXPECT_EQ(exact, image);
    EXPECT_TRUE(f.prompter.messages().empty());

    std::vector<uint8_t> tooSmall = {1, 2, 3};
    // One byte short fails, and the output vector is emptied even though it held bytes before.
    EXPECT_FALSE(Build(tooSmall, end - 1));
    EXPECT_TRUE(tooSmall.empty());
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"Save User Database : Out of Range"});
}

TEST_F(FlashBuildTest, IndexTableMustEndBelowItsLimit) {
    // 22 + 7 x 9358 = 0xFFF8 is the largest table end below 0xFFFC.
    constexpr uint32_t kMost = 9358;
    // Programs are created with NewNode and only their three id fields are set, one by one.
    const int sat = f.db.FieldIndexByName(kProgNode, "sat_id", true);
    const int tp = f.db.FieldIndexByName(kProgNode, "tp_id", true);
    const int prog = f.db.FieldIndexByName(kProgNode, "prog_id", true);
    for (uint32_t i = 0; i < kMost; ++i) {
        auto node = f.db.NewNode(kProgNode);
        ASSERT_TRUE(node);
        f.db.SetNodeData(kProgNode, node->slot, sat, "1", true);
        f.db.SetNodeData(kProgNode, node->slot, tp, Num(1 + i / 1000), true);
        f.db.SetNodeData(kProgNode, node->slot, prog, Num(1 + i % 1000), true);
    }
    std::vector<uint8_t> image;
    ASSERT_TRUE(Build(image));
    DatabaseFixture g{Mini()};
    Load(g, image);
    EXPECT_EQ(g.db.LiveNodeCount(), int(kMost));

    // One more entry moves the entries' end to 22 + 7 * 9359 = 0xFFFF, past the limit, so the
    // build fails and clears the image.
    AddTp(10, 1);
    EXPECT_FALSE(Build(image));
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"Save User Database : Out of Range"});
}

// Damage anywhere in a saved image (headers, table, records) and truncation end
// in a failed mount or conversion, or in a database of the entries that
// survived; never in a read outside the image or the node buffer.
TEST_F(FlashBuildTest, DamagedSavedImagesLoadOrFailCleanly) {
    AddSample();
    for (uint32_t p = 10; p < 60; ++p) AddProg(3, 1, p, "Name" + Num(p));
    std::vector<uint8_t> saved;
    ASSERT_TRUE(Build(saved));
    // A constant seed makes every run damage the same bytes.
    std::mt19937 rng(2024);
    int loaded = 0;
    DatabaseFixture g{Mini()};
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> image = saved;
        for (int hits = 1 + int(rng() % 6); hits > 0; --hits) {
            // Two hits in three land in the data sectors. The rest land in the index header or in
            // a range sized for a table of 60 entries; the saved table holds 59.
            const size_t at = rng() % 3 ? kSectorSize + rng() % (image.size() - kSectorSize)
                                        : rng() % (kSectorContentOffset + 10 + 7 * 60);
            image[at] = uint8_t(rng());
        }
        // Every fifth round also cuts the image to a random shorter length, possibly zero.
        if (round % 5 == 0) image.resize(rng() % image.size());
        // g is reused across rounds, so it is reset before each load.
        g.db.Reset();
        ASSERT_TRUE(g.db.LoadStoredBytes(image));
        if (!MountFlashImage(g.db, image.size())) continue;
        g.db.BuildViews();
        if (!g.db.ConvertToTemplateLayout()) continue;
        ++loaded;
        // The saved image holds 59 live nodes, so a bound of 64 catches a load that yields many
        // more.
        EXPECT_LE(g.db.LiveNodeCount(), 64);
    }
    EXPECT_GT(loaded, 0) << "damage to record contents alone still loads";
}

TEST_F(FlashBuildTest, ARecordTooLongToStoreFailsTheBuild) {
    // A template whose program record is larger than a sector can hold.
    const NodeSchema big = SchemaFromText(R"(
typedef struct /*#tp_node@*/ { UINT32 sat_id /*# pos:1 @*/; UINT32 tp_id /*# pos:2 @*/; } TP;
typedef struct /*#sat_node@*/ { UINT32 sat_id /*# pos:1 @*/; } SAT;
typedef struct /*#prog_node@*/ {
    UINT32 sat_id /*# pos:1 @*/; UINT32 tp_id /*# pos:2 @*/; UINT32 prog_id /*# pos:3 @*/;
    UINT8 blob[70000] /*# pos:4 @*/;
} PROG;
)");
    ASSERT_TRUE(big.HasKind(kProgNode));
    DatabaseFixture g{big};
    // A single program is enough, because its 70000-byte blob makes the record larger than a
    // sector.
    g.Add(kProgNode, {{"sat_id", "1"}, {"tp_id", "1"}, {"prog_id", "1"}});
    std::vector<uint8_t> image;
    EXPECT_FALSE(BuildUserImage(g.db, image, 0));
    EXPECT_EQ(g.prompter.messages(), std::vector<std::string>{"Save User Database : Out of Range"});
}

}  // namespace
