/*
 * Tests the default-database area in its two forms, a plain block and a compressed area, by
 * building it from a filled source database and reading it into a second database over the same
 * schema. The plain block is an index of id and address entries between two marks, followed by the
 * records. The compressed area is a 16-byte header, the zlib-compressed block, zero padding up to
 * the next 16-byte boundary, and then a chain of user-data items whose first item carries the
 * favourite groups. Each malformed input must fail, and the prompter must record exactly the one
 * message the test names.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

#include "ByteIo.h"
#include "DatabaseBuilders.h"
#include "DatabaseFixtures.h"
#include "DefaultDatabaseFile.h"
#include "PackedNode.h"
#include "TestSchemas.h"

using namespace cf;
using namespace cf::test;

namespace {

// Built once on the first call and shared by every fixture, so the source and destination
// databases read and write the same layout.
const NodeSchema& Mini() {
    static const NodeSchema s = SchemaFromText(kMiniTemplate);
    return s;
}

// Reads three bytes, high byte first, and needs at + 3 <= b.size(). For example, bytes 00 01 20
// give 0x120, which is 288.
uint32_t U24be(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 16 | uint32_t(b[at + 1]) << 8 | b[at + 2];
}

// Each name is padded with NUL bytes, or cut, to exactly nameLength. The size is the count times
// the name length plus 3, so three names of 12 bytes give 39, which is the size the round-trip
// test expects a read to report.
FavoriteGroupSet Groups(std::vector<std::string> names, int8_t nameLength) {
    FavoriteGroupSet set;
    set.displayName = kFavoriteGroupDisplayName;
    set.groupCount = int8_t(names.size());
    set.nameLength = nameLength;
    set.size = uint32_t(set.groupCount * nameLength + 3);
    for (std::string& n : names) n.resize(size_t(nameLength), '\0');
    set.names = std::move(names);
    return set;
}

class DefaultDatabaseFileTest : public ::testing::Test {
protected:
    // Every test relies on program nodes, so a schema without them stops each test before its body
    // runs.
    void SetUp() override { ASSERT_TRUE(Mini().HasKind(kProgNode)); }
    // A valid compressed area of the source database with a chain of the given items.
    std::vector<uint8_t> Area(const std::vector<std::vector<uint8_t>>& items) {
        // The block is packed from src.db as it is at the time of the call, so tests fill the
        // source before asking for an area. An empty item list gives a chain of no bytes, which
        // stands for an area without a chain.
        std::vector<uint8_t> block;
        EXPECT_TRUE(PackDefaultBlock(src.db, block));
        return CompressedAreaBytes(block, items.empty() ? std::vector<uint8_t>{} : ChainBytes(items));
    }
    // Both fixtures use the one shared schema, and each has its own recording prompter, so
    // messages from building and from reading stay apart.
    DatabaseFixture src{Mini()};
    DatabaseFixture dst{Mini()};
    MemoryProfile profile;
};

TEST_F(DefaultDatabaseFileTest, CompressedAreaRoundTripKeepsNodesGroupsAndFurtherItems) {
    // Two satellites with two TPs each and three programs per TP give 2, 4 and 12 nodes, which is
    // why the program count checked below is 12.
    FillDatabase(src.db, 2, 2, 3);
    src.db.FavoriteGroups() = Groups({"News", "", "Sport"}, 12);
    // These are two further items after the favourite item, and their bytes must come back
    // unchanged as the destination's user data.
    const std::vector<uint8_t> second = UserDataItemBytes(7, {1, 2, 3, 4, 5});
    const std::vector<uint8_t> third = UserDataItemBytes(9, std::vector<uint8_t>(40, 0xEE));
    src.db.UserData().present = true;
    src.db.UserData().bytes = ChainBytes({second, third});

    std::vector<uint8_t> area;
    DefaultAreaLayout layout;
    // false selects the compressed area, and the builder must produce exactly one area's length.
    ASSERT_TRUE(BuildDefaultDatabase(src.db, profile, false, nullptr, area, layout));
    EXPECT_EQ(area.size(), kDefaultAreaLength);
    ASSERT_TRUE(ReadDefaultArea(dst.db, area, false)) << ::testing::PrintToString(dst.prompter.messages());

    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
    EXPECT_EQ(NodeBytes(dst.db, kProgNode).size(), 12u);
    ASSERT_TRUE(dst.db.FavoriteGroups());
    EXPECT_EQ(dst.db.FavoriteGroups()->groupCount, 3);
    EXPECT_EQ(dst.db.FavoriteGroups()->Name(0), "News");
    EXPECT_EQ(dst.db.FavoriteGroups()->Name(2), "Sport");
    EXPECT_EQ(dst.db.FavoriteGroups()->size, 3u * 12 + 3);
    ASSERT_TRUE(dst.db.UserData().present);
    EXPECT_EQ(dst.db.UserData().bytes, src.db.UserData().bytes) << "further items byte for byte";
    EXPECT_TRUE(dst.prompter.messages().empty());
}

TEST_F(DefaultDatabaseFileTest, CompressedAreaLayout) {
    FillDatabase(src.db, 1, 1, 2);
    std::vector<uint8_t> area;
    DefaultAreaLayout layout;
    ASSERT_TRUE(BuildDefaultDatabase(src.db, profile, false, nullptr, area, layout));
    ASSERT_TRUE(src.db.FavoriteGroups()) << "the default set is created for the chain";
    // The header holds tag 1 in byte 0, the compressed length c in bytes 1 to 3, the chain offset
    // in bytes 4 to 6, and zeros in bytes 7 to 15.
    const size_t c = U24be(area, 1);
    EXPECT_EQ(area[0], 1);
    EXPECT_EQ(c, layout.compressed);
    // Padding is never 0: c = 32 gives 16, c = 33 gives 15, and c = 47 gives 1.
    EXPECT_EQ(layout.padding, 16 - c % 16);
    EXPECT_EQ(U24be(area, 4), 16 + c + layout.padding) << "chain offset";
    for (size_t i = 7; i < 16; ++i) EXPECT_EQ(area[i], 0) << "reserved byte " << i;
    for (size_t i = 0; i < layout.padding; ++i) EXPECT_EQ(area[16 + c + i], 0);
    // The favourite item: 32 groups of 18 bytes, alone in the chain.
    const size_t u = 16 + c + layout.padding;
    // Each chain item has a 16-byte header: tag 2, a 24-bit size, and a 24-bit next offset that is
    // 0 on the last item. Its data starts 16 bytes in.
    EXPECT_EQ(area[u], 2);
    // The item size is 8 + 32 * 18 = 584.
    EXPECT_EQ(U24be(area, u + 1), 8u + 32 * 18);
    EXPECT_EQ(U24be(area, u + 4), 0u);
    EXPECT_EQ(area[u + 16], 1);
    // The stored set size is the count times the name length plus 3, so 32 * 18 + 3 = 579. Unlike
    // the header fields, it is stored little-endian.
    EXPECT_EQ(LoadU32le(&area[u + 17]), 579u);
    EXPECT_EQ(area[u + 21], 32);
    EXPECT_EQ(area[u + 22], 18);
    // The item occupies its 16-byte header plus its size: 16 + 584 = 600 bytes.
    EXPECT_EQ(layout.chain, 24u + 32 * 18);
    const size_t filler = u + layout.chain;
    // After the chain, a repeating text pattern fills the area up to its fixed 0xFF00 bytes.
    EXPECT_EQ(std::string(area.begin() + long(filler), area.begin() + long(filler) + 12), "ZIREV4ZIREV4");
    EXPECT_EQ(area.size(), 0xFF00u);
    // The zlib data inflates to the raw block.
    std::vector<uint8_t> block, inflated(0x10000);
    ASSERT_TRUE(PackDefaultBlock(src.db, block));
    uLongf n = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &n, &area[16], c), Z_OK);
    inflated.resize(n);
    EXPECT_EQ(inflated, block);
}

TEST_F(DefaultDatabaseFileTest, RawBlockIsIndexThenRecords) {
    // One satellite, two TPs and four programs make seven nodes.
    FillDatabase(src.db, 1, 2, 2);
    std::vector<uint8_t> out;
    DefaultAreaLayout layout;
    // true selects the plain block, which has no chain and so creates no group set.
    ASSERT_TRUE(BuildDefaultDatabase(src.db, profile, true, nullptr, out, layout));
    EXPECT_FALSE(src.db.FavoriteGroups()) << "the plain block carries no groups";
    ByteReader r(out);
    uint32_t mark = 0, id = 0, address = 0;
    uint16_t n = 0;
    // The index starts with the little-endian mark 0xF00FF00F, followed by a 16-bit entry count.
    ASSERT_TRUE(r.u32le(mark) && r.u16le(n));
    EXPECT_EQ(mark, 0xF00FF00Fu);
    ASSERT_EQ(n, 7);  // 1 satellite, 2 TPs, 4 programs
    std::vector<int> classes;
    for (int i = 0; i < n; ++i) {
        // Each entry is a 32-bit id followed by a 24-bit little-endian address measured from the
        // block's start. The record at that address begins with the same id.
        ASSERT_TRUE(r.u32le(id) && r.u24le(address));
        ASSERT_LT(address + 4, out.size());
        EXPECT_EQ(LoadU32le(&out[address]), id) << "the entry addresses its own record";
        classes.push_back(ClassifyNodeId(id));
    }
    // ClassifyNodeId gives 2, 1 and 0 here, so the index lists all satellites first, then the TPs,
    // then the programs.
    EXPECT_EQ(classes, (std::vector<int>{2, 1, 1, 0, 0, 0, 0})) << "satellites, TPs, programs";
    // The end mark 0x12345678 follows the last entry, and the first record, the satellite's,
    // begins right after it.
    ASSERT_TRUE(r.u32le(mark));
    EXPECT_EQ(mark, 0x12345678u);
    EXPECT_EQ(LoadU32le(&out[r.pos()]), MakeNodeId(1, 0, 0)) << "records follow the end mark";

    ASSERT_TRUE(ReadDefaultArea(dst.db, out, true));
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
}

TEST_F(DefaultDatabaseFileTest, CompressedSizeLimitAndPadding) {
    // AssembleDefaultArea takes its prompter as an argument, so this local one collects its
    // messages apart from the fixtures' prompters.
    RecordingPrompter p;
    const std::vector<uint8_t> chain = ChainBytes({FavoriteItemBytes({"A"}, 4)});
    struct Case {
        size_t c;
        bool ok;
        size_t padding;
    };
    // Each case gives the compressed length, whether it is accepted, and the expected padding.
    // 0xFF00 is the largest accepted length, and one byte more is refused.
    for (Case k : {Case{0xFF00, true, 16}, Case{0xFF01, false, 0}, Case{32, true, 16},
                   Case{33, true, 15}, Case{47, true, 1}}) {
        SCOPED_TRACE(k.c);
        p.clear();
        std::vector<uint8_t> out;
        DefaultAreaLayout layout;
        // The compressed bytes are 0xAB filler rather than real zlib data, because assembling only
        // places them and never inflates them.
        EXPECT_EQ(AssembleDefaultArea(p, std::vector<uint8_t>(k.c, 0xAB), chain, out, layout), k.ok);
        if (!k.ok) {
            EXPECT_EQ(p.messages(), std::vector<std::string>{"Default data is too long!"});
            continue;
        }
        EXPECT_EQ(layout.padding, k.padding);
        EXPECT_EQ(U24be(out, 4), 16 + k.c + k.padding);
        EXPECT_EQ(out[16 + k.c + k.padding - 1], 0) << "padding is zero";
        EXPECT_EQ(out[16 + k.c + k.padding], 2) << "the chain follows the padding";
        // The output is never shorter than 0xFF00 bytes. With c = 0xFF00 it grows to 16 + 0xFF00 +
        // 16 bytes plus the chain.
        EXPECT_EQ(out.size(), std::max<size_t>(0xFF00, 16 + k.c + k.padding + chain.size()));
    }
}

TEST_F(DefaultDatabaseFileTest, UserDataChainItems) {
    FillDatabase(src.db, 1, 1, 1);
    const auto fav = FavoriteItemBytes({"Kids", "Music"}, 6);
    const auto second = UserDataItemBytes(5, {9, 8, 7});
    const auto third = UserDataItemBytes(6, std::vector<uint8_t>(20, 0x33));

    // dst is reused across reads, and each later check looks only at what the latest read left.
    ASSERT_TRUE(ReadDefaultArea(dst.db, Area({fav}), false));
    EXPECT_FALSE(dst.db.UserData().present) << "a one-item chain keeps no blob";
    EXPECT_EQ(dst.db.FavoriteGroups()->Name(1), "Music");

    ASSERT_TRUE(ReadDefaultArea(dst.db, Area({fav, second}), false));
    ASSERT_TRUE(dst.db.UserData().present);
    // The last item: its 16-byte header and the bytes its size counts (id + payload).
    EXPECT_EQ(dst.db.UserData().bytes, second);

    ASSERT_TRUE(ReadDefaultArea(dst.db, Area({fav, second, third}), false));
    EXPECT_EQ(dst.db.UserData().bytes, ChainBytes({second, third}));

    // An unknown first item sets no groups; negative counts hold no names.
    dst.db.FavoriteGroups().reset();
    ASSERT_TRUE(ReadDefaultArea(dst.db, Area({UserDataItemBytes(3, {1})}), false));
    EXPECT_FALSE(dst.db.FavoriteGroups());
    // A count of -3 with 18-byte names is kept as read, but the set holds no names for it.
    ASSERT_TRUE(ReadDefaultArea(dst.db, Area({FavoriteItemBytes({}, 18, -3)}), false));
    EXPECT_EQ(dst.db.FavoriteGroups()->groupCount, -3);
    EXPECT_TRUE(dst.db.FavoriteGroups()->names.empty());
    // Without a chain (offset 0) nothing is read.
    ASSERT_TRUE(ReadDefaultArea(dst.db, Area({}), false));
}

TEST_F(DefaultDatabaseFileTest, WriterLinksTheFavoriteItemToFurtherItems) {
    const auto further = ChainBytes({UserDataItemBytes(5, {1, 2}), UserDataItemBytes(6, {3})});
    // The names start 24 bytes into the favourite item, each padded with NUL bytes to 5. The
    // further items are linked at the next 16-byte boundary after them.
    const auto chain = BuildUserDataChain(Groups({"A", "B", "C"}, 5), further);
    // 24 + 15 = 39 bytes, next item at 48.
    EXPECT_EQ(U24be(chain, 4), 48u);
    EXPECT_EQ(std::vector<uint8_t>(chain.begin() + 48, chain.end()), further);
    EXPECT_EQ(std::string(chain.begin() + 24, chain.begin() + 39), std::string("A\0\0\0\0B\0\0\0\0C\0\0\0\0", 15));
    // With no further items, the favourite item is the last one and its next offset is 0.
    EXPECT_EQ(U24be(BuildUserDataChain(Groups({"A"}, 5), {}), 4), 0u);
}

// Each case breaks one thing in a valid area and names the message it must give.
struct Fault {
    const char* name;
    // Changes a valid area in place, and may also resize it or replace it outright.
    std::function<void(std::vector<uint8_t>&)> breakIt;
    // The single message the failed read must leave in the prompter.
    const char* message;
};
// Lets gtest name each parameterized case by its name instead of printing its bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }


class MalformedDefaultArea : public DefaultDatabaseFileTest,
                             public ::testing::WithParamInterface<Fault> {};

// The chain's start, as stored in header bytes 4 to 6.
size_t ChainAt(const std::vector<uint8_t>& a) { return U24be(a, 4); }

// Writes the low 24 bits of v high byte first, the order U24be reads. Any bits above 24 are
// dropped.
void SetU24be(std::vector<uint8_t>& a, size_t at, uint32_t v) {
    a[at] = uint8_t(v >> 16);
    a[at + 1] = uint8_t(v >> 8);
    a[at + 2] = uint8_t(v);
}

TEST_P(MalformedDefaultArea, FailsWithItsMessage) {
    // Two satellites, four TPs and eight programs.
    FillDatabase(src.db, 2, 2, 2);
    std::vector<uint8_t> area =
        Area({FavoriteItemBytes({"One", "Two"}, 8), UserDataItemBytes(4, {1, 2, 3})});
    // The unbroken area must read first, so each failure comes from the one change alone.
    ASSERT_TRUE(ReadDefaultArea(dst.db, area, false));
    // Clearing here leaves only the messages from the broken read.
    dst.prompter.clear();
    GetParam().breakIt(area);
    EXPECT_FALSE(ReadDefaultArea(dst.db, area, false));
    EXPECT_EQ(dst.prompter.messages(), std::vector<std::string>{GetParam().message});
}

const char* const kBadIndex = kMsgBadDefaultIndex;
const char* const kIncomplete = "invalid or incomplete default data\n";

// Header faults name sub chunk 1, chain faults name sub chunk 2, broken zlib data gives the
// incomplete-data message, and an overrunning index gives the bad-index message. The second item
// starts 48 bytes into the chain: 16 header bytes, 8 data bytes and 16 name bytes make 40, rounded
// up to 48.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedDefaultArea,
    ::testing::Values(
        Fault{"HeaderTag", [](auto& a) { a[0] = 0; }, "Error to parser header of sub chunk 1"},
        Fault{"ShortHeader", [](auto& a) { a.resize(10); }, "Error to parser header of sub chunk 1"},
        Fault{"ChainTag", [](auto& a) { a[ChainAt(a)] = 3; }, "Error to parser header of sub chunk 2"},
        Fault{"ChainOutside", [](auto& a) { SetU24be(a, 4, uint32_t(a.size() + 5)); },
              "Error to parser header of sub chunk 2"},
        Fault{"NamesOutside", [](auto& a) { a[ChainAt(a) + 21] = 100; },
              "Error to parser header of sub chunk 2"},
        Fault{"LastItemOutside", [](auto& a) { SetU24be(a, ChainAt(a) + 48 + 1, 0x100); },
              "Error to parser header of sub chunk 2"},
        Fault{"NextOutside", [](auto& a) { SetU24be(a, ChainAt(a) + 4, 0xFFFFFF); },
              "Error to parser header of sub chunk 2"},
        Fault{"CorruptZlib", [](auto& a) { a[17] ^= 0xFF; a[18] ^= 0x5A; }, kIncomplete},
        Fault{"TruncatedZlib", [](auto& a) { a.resize(40); SetU24be(a, 4, 0); }, kIncomplete},
        Fault{"CountBeyondEntries",
              [](auto& a) {
                  // Re-compress a block whose count runs past its entries.
                  std::vector<uint8_t> block(0x10000);
                  uLongf n = block.size();
                  // Inflates the area's own block, using the compressed length from header bytes 1
                  // to 3.
                  uncompress(block.data(), &n, &a[16], U24be(a, 1));
                  block.resize(n);
                  // Bytes 4 and 5 hold the little-endian entry count. Setting them gives 0x7FFF =
                  // 32767 entries, far more than the block holds.
                  block[4] = 0xFF;
                  block[5] = 0x7F;
                  // The whole area is replaced with one that has no chain, so only the index is at
                  // fault.
                  a = CompressedAreaBytes(block, {});
              },
              kBadIndex}),
    [](const auto& info) { return std::string(info.param.name); });

// Blocks broken before compression, read raw and compressed.
class MalformedBlock : public DefaultDatabaseFileTest {
protected:
    // Each block must fail the same way whether it is read raw or wrapped in a compressed area
    // without a chain.
    void Expect(const std::vector<uint8_t>& block, const std::string& message) {
        for (bool raw : {true, false}) {
            SCOPED_TRACE(raw ? "raw" : "compressed");
            dst.prompter.clear();
            EXPECT_FALSE(ReadDefaultArea(dst.db, raw ? block : CompressedAreaBytes(block, {}), raw));
            EXPECT_EQ(dst.prompter.messages(), std::vector<std::string>{message});
        }
    }
    // Gives the bytes of a satellite record with the given id, laid out as the source database
    // stores it. The index entry that points at it is chosen separately.
    std::vector<uint8_t> Sat(uint32_t id) { return StoredRecord(src.db, kSatNode, id, 0, 0); }
};

TEST_F(MalformedBlock, InvalidIdsAbortTheLoad) {
    // The second entry's id (1, 0, 5) is refused even though the first entry is valid, and a lone
    // id 0 is refused too.
    Expect(DefaultBlockBytes({{MakeNodeId(1, 0, 0), Sat(1)}, {MakeNodeId(1, 0, 5), Sat(1)}}), kBadIndex);
    Expect(DefaultBlockBytes({{0, Sat(1)}}), kBadIndex);
}

// Found by fuzzing: an entry filed as one kind whose record carries the id of
// another loaded, and the database could then never be saved.
TEST_F(MalformedBlock, RecordWhoseIdNamesAnotherKindIsRejected) {
    const auto prog = StoredRecord(src.db, kProgNode, 1, 1, 1);
    // The first block files a program record under a TP entry, and the second files one under a
    // satellite entry.
    Expect(DefaultBlockBytes({{MakeNodeId(1, 0, 0), Sat(1)}, {MakeNodeId(1, 1, 0), prog}}), kBadIndex);
    Expect(DefaultBlockBytes({{MakeNodeId(1, 0, 0), prog}}), kBadIndex);
    // The same shape with a matching record still loads.
    EXPECT_TRUE(ReadDefaultArea(dst.db, DefaultBlockBytes({{MakeNodeId(1, 0, 0), Sat(1)}}), true));
}

TEST_F(MalformedBlock, MoreEntriesOfAKindThanItsTableHoldsAreRejected) {
    // 1001 copies of one satellite entry, all with the same id.
    std::vector<BlockEntry> entries(1001, BlockEntry{MakeNodeId(1, 0, 0), Sat(1)});
    Expect(DefaultBlockBytes(entries), kBadIndex);
    entries.pop_back();
    // 1000 copies are accepted, and each duplicate becomes its own live node.
    EXPECT_TRUE(ReadDefaultArea(dst.db, DefaultBlockBytes(entries), true));
    EXPECT_EQ(dst.db.LiveNodeCount(), 1000);
}

TEST_F(MalformedBlock, TruncatedBlocksAndBadAddresses) {
    const auto block = DefaultBlockBytes({{MakeNodeId(1, 0, 0), Sat(1)}});
    // A 12-byte cut keeps the 4-byte mark, the 2-byte count, and 6 of the entry's 7 bytes, so it
    // ends inside the address. A 3-byte cut is shorter than the mark itself.
    Expect(std::vector<uint8_t>(block.begin(), block.begin() + 12), kBadIndex);
    Expect(std::vector<uint8_t>(block.begin(), block.begin() + 3), kBadIndex);
    auto outside = block;
    outside[10] = 0xF0;  // address low byte far past the block
    outside[11] = 0xFF;
    Expect(outside, kBadIndex);
    // The record starts at offset 17: a 4-byte mark, a 2-byte count, one 7-byte entry and a 4-byte
    // end mark.
    auto longName = block;
    longName[17 + 9] = 200;  // the satellite's name length, far beyond its name field
    Expect(longName, "DB4 to DB3 Transfer : Out of Range");
}

TEST_F(DefaultDatabaseFileTest, OversizedInflatedBlockFails) {
    // The block is one byte larger than the decompression buffer, so uncompress itself fails.
    const auto area = CompressedAreaBytes(std::vector<uint8_t>(kDecompressBufferSize + 1, 0), {});
    EXPECT_FALSE(ReadDefaultArea(dst.db, area, false));
    EXPECT_EQ(dst.prompter.messages(), std::vector<std::string>{"ERROR: uncompress failed!\n"});
}

TEST_F(DefaultDatabaseFileTest, WriterRefusesWhatCouldNotBeReadBack) {
    std::vector<uint8_t> out;
    DefaultAreaLayout layout;
    // 1001 satellites is one more than the loader accepts, so even the plain block, which has no
    // size limit, is refused.
    FillDatabase(src.db, 1001, 0, 0);
    EXPECT_FALSE(BuildDefaultDatabase(src.db, profile, true, nullptr, out, layout));
    EXPECT_EQ(src.prompter.messages(), std::vector<std::string>{"Default data is too long!"});

    // A TP whose tp_id is 0 would get a satellite's id, so the writer refuses the whole database
    // rather than write what would read back wrongly.
    DatabaseFixture bad{Mini()};
    bad.Add(kSatNode, {{"sat_id", "1"}});
    bad.Add(kTpNode, {{"sat_id", "1"}, {"tp_id", "0"}});  // would read back as a satellite
    EXPECT_FALSE(BuildDefaultDatabase(bad.db, profile, true, nullptr, out, layout));
    EXPECT_EQ(bad.prompter.messages(), std::vector<std::string>{kMsgBadNodeId});
}

TEST_F(DefaultDatabaseFileTest, DatabaseThatCompressesBeyondTheAreaIsRefused) {
    // 20 satellites, 200 TPs and 20000 programs compress to more than the 0xFF00 bytes the area
    // allows.
    FillDatabase(src.db, 20, 10, 100);
    std::vector<uint8_t> out;
    DefaultAreaLayout layout;
    EXPECT_FALSE(BuildDefaultDatabase(src.db, profile, false, nullptr, out, layout));
    EXPECT_EQ(src.prompter.messages(), std::vector<std::string>{"Default data is too long!"});
    EXPECT_TRUE(BuildDefaultDatabase(src.db, profile, true, nullptr, out, layout))
        << "the plain block has no such limit";
}

}  // namespace

namespace {

// Any cut or any changed byte either still reads, silently, or fails with exactly
// one message: never a crash, never a silent failure.
TEST_F(DefaultDatabaseFileTest, EveryCutAndEveryFlippedByteIsHandled) {
    FillDatabase(src.db, 1, 2, 2);
    const std::vector<uint8_t> area =
        Area({FavoriteItemBytes({"One", "Two"}, 6), UserDataItemBytes(4, {1, 2, 3})});
    // Every prefix, from empty up to one byte short, must fail with exactly one message.
    for (size_t length = 0; length < area.size(); ++length) {
        dst.prompter.clear();
        EXPECT_FALSE(ReadDefaultArea(dst.db, std::span(area.data(), length), false)) << length;
        EXPECT_EQ(dst.prompter.messages().size(), 1u) << length;
    }
    for (size_t i = 0; i < area.size(); ++i) {
        std::vector<uint8_t> bad = area;
        // XOR with 0xA5 changes four bits of the chosen byte.
        bad[i] ^= 0xA5;
        dst.prompter.clear();
        // A change in padding or filler can still read, and must then leave no message.
        const bool ok = ReadDefaultArea(dst.db, bad, false);
        EXPECT_EQ(dst.prompter.messages().size(), ok ? 0u : 1u) << "byte " << i;
    }
}

}  // namespace
