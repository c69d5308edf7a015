/*
 * Exercises ChannelDatabase on the small Mini template. It covers slot allocation and reuse in
 * each kind's view, id allocation within a parent, Rearrange packing, bounds checks on field
 * access, link field indices and favorite groups taken from a profile. ConvertTest lays stored
 * records after a 16-byte prefix and registers each in an index table. The tests then call
 * LoadStoredBytes, BuildViews and ConvertToTemplateLayout in that order. The PackedNode tests
 * check id classification and the record layout that PackNode writes and UnpackNode reads back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ChannelDatabase.h"
#include "DatabaseFixtures.h"
#include "PackedNode.h"
#include "TestSchemas.h"

using namespace cf;
using namespace cf::test;

namespace {

// Parsed once as a function-local static and shared by every test in this file.
const NodeSchema& Mini() {
    static const NodeSchema s = SchemaFromText(kMiniTemplate);
    return s;
}

class ChannelDatabaseTest : public ::testing::Test {
protected:
    // Fails each test early if the template did not parse into the expected kinds.
    void SetUp() override { ASSERT_TRUE(Mini().HasKind(kProgNode)) << "mini template must parse"; }
    DatabaseFixture f{Mini()};
};

TEST_F(ChannelDatabaseTest, TrailingDeletedSlotsAreReusedButMiddleOnesAreNot) {
    // Adds return slot numbers in order, so the three satellites land in slots 0, 1 and 2.
    int a = f.Add(kSatNode, {{"sat_id", "1"}});
    int b = f.Add(kSatNode, {{"sat_id", "2"}});
    int c = f.Add(kSatNode, {{"sat_id", "3"}});
    ASSERT_EQ(a, 0);
    ASSERT_EQ(c, 2);
    f.db.DeleteNode(kSatNode, b);
    EXPECT_EQ(f.Add(kSatNode, {}), 3) << "a middle hole is not refilled";
    f.db.DeleteNode(kSatNode, 3);
    f.db.DeleteNode(kSatNode, c);
    // Slots 1 to 3 are now all deleted behind the last live slot 0.
    EXPECT_EQ(f.Add(kSatNode, {}), 1) << "trailing deleted slots are reused";
    // The two live nodes are slot 0 and the reused slot 1.
    EXPECT_EQ(f.db.LiveNodeCount(), 2);
}

// The first add allocates 64 slots at once, and the 65th add goes to slot 64 and doubles the count
// to 128.
TEST_F(ChannelDatabaseTest, SlotArrayGrowsBySixtyFour) {
    EXPECT_EQ(f.db.View(kTpNode).count(), 0);
    f.Add(kTpNode, {});
    EXPECT_EQ(f.db.View(kTpNode).count(), 64);
    for (int i = 1; i < 64; ++i) f.Add(kTpNode, {});
    EXPECT_EQ(f.db.View(kTpNode).count(), 64);
    EXPECT_EQ(f.Add(kTpNode, {}), 64);
    EXPECT_EQ(f.db.View(kTpNode).count(), 128);
}

// count() reports allocated slots, deleted ones included, so it stays 64 with no live node.
TEST_F(ChannelDatabaseTest, AllDeletedViewKeepsItsCount) {
    for (int i = 0; i < 3; ++i) f.Add(kProgNode, {});
    for (int i = 0; i < 3; ++i) f.db.DeleteNode(kProgNode, i);
    f.db.DeleteNode(kProgNode, 1);  // already deleted: ignored
    // Slot 99 lies past the 64 allocated slots and is ignored as well.
    f.db.DeleteNode(kProgNode, 99);
    EXPECT_EQ(f.db.LiveNodeCount(), 0);
    EXPECT_EQ(f.db.View(kProgNode).count(), 64);
}

// AllocateIdNumber returns the lowest id not used by a live node of the kind under the given
// parent ids. With satellite ids 1 and 3 taken, that is 2.
TEST_F(ChannelDatabaseTest, AllocateIdNumberFindsLowestFreeWithinParent) {
    f.Add(kSatNode, {{"sat_id", "1"}});
    f.Add(kSatNode, {{"sat_id", "3"}});
    EXPECT_EQ(f.db.AllocateIdNumber(kSatNode), 2);

    f.Add(kTpNode, {{"sat_id", "1"}, {"tp_id", "1"}});
    f.Add(kTpNode, {{"sat_id", "3"}, {"tp_id", "2"}});
    // Under satellite 1, tp id 1 is taken, so the answer is 2. Under satellite 3, only tp id 2 is
    // taken, so the answer is 1.
    EXPECT_EQ(f.db.AllocateIdNumber(kTpNode, 1), 2);
    EXPECT_EQ(f.db.AllocateIdNumber(kTpNode, 3), 1);

    f.Add(kProgNode, {{"sat_id", "1"}, {"tp_id", "1"}, {"prog_id", "1"}});
    int deleted = f.Add(kProgNode, {{"sat_id", "1"}, {"tp_id", "1"}, {"prog_id", "2"}});
    f.Add(kProgNode, {{"sat_id", "1"}, {"tp_id", "2"}, {"prog_id", "3"}});
    f.db.DeleteNode(kProgNode, deleted);
    EXPECT_EQ(f.db.AllocateIdNumber(kProgNode, 1, 1), 2) << "a deleted node frees its id";
    // Under satellite 1, transponder 2, only prog id 3 is used, so 1 is free.
    EXPECT_EQ(f.db.AllocateIdNumber(kProgNode, 1, 2), 1);
}

TEST_F(ChannelDatabaseTest, AllocateIdNumberReturnsZeroWhenAllTaken) {
    // With ids 1 to 254 all in use no id is left, and the result is 0.
    for (int id = 1; id <= 254; ++id) f.Add(kSatNode, {{"sat_id", std::to_string(id)}});
    EXPECT_EQ(f.db.AllocateIdNumber(kSatNode), 0);
    NodeSchema empty;
    RecordingPrompter p;
    ChannelDatabase none(empty, p);
    // A database whose schema has no kinds answers -1 rather than 0.
    EXPECT_EQ(none.AllocateIdNumber(kSatNode), -1);
}

// The nodes are added programs first. After Rearrange the single satellite sits at offset 0, the
// transponder at sat and the program at sat + tp.
TEST_F(ChannelDatabaseTest, RearrangePacksLiveNodesSatellitesFirst) {
    int p0 = f.Add(kProgNode, {{"prog_id", "7"}});
    int t0 = f.Add(kTpNode, {{"frq", "11778"}});
    int s0 = f.Add(kSatNode, {{"sat_id", "5"}, {"satname", "Astra"}});
    int s1 = f.Add(kSatNode, {{"sat_id", "6"}});
    f.db.DeleteNode(kSatNode, s1);
    ASSERT_TRUE(f.db.Rearrange());
    const uint32_t sat = f.db.NodeSize(kSatNode), tp = f.db.NodeSize(kTpNode),
                   prog = f.db.NodeSize(kProgNode);
    EXPECT_EQ(f.db.UsedSize(), sat + tp + prog) << "the two spare bytes per node are not kept";
    EXPECT_EQ(f.db.View(kSatNode).slots[size_t(s0)], 0u);
    EXPECT_EQ(f.db.View(kTpNode).slots[size_t(t0)], sat);
    EXPECT_EQ(f.db.View(kProgNode).slots[size_t(p0)], sat + tp);
    // The deleted satellite keeps its deleted mark and gets no space.
    EXPECT_EQ(f.db.View(kSatNode).slots[size_t(s1)], kDeletedSlot);
    // Field values move with their nodes.
    EXPECT_EQ(f.Get(kSatNode, s0, "satname"), "Astra");
    EXPECT_EQ(f.Get(kProgNode, p0, "prog_id"), "7");
    EXPECT_EQ(f.Get(kTpNode, t0, "frq"), "11778");
}

// Each refused call returns 0 and leaves the output text as it was.
TEST_F(ChannelDatabaseTest, NodeAccessRefusesBadSlotsAndOutOfRangeRecords) {
    int s = f.Add(kSatNode, {{"sat_id", "9"}});
    int idx = f.db.FieldIndexByName(kSatNode, "sat_id", true);
    std::string text = "unchanged";
    EXPECT_EQ(f.db.GetNodeData(kSatNode, -1, idx, text, 0, true), 0);
    EXPECT_EQ(f.db.GetNodeData(kSatNode, f.db.View(kSatNode).count(), idx, text, 0, true), 0);
    // Slot 5 is inside the 64 allocated slots but was never filled.
    EXPECT_EQ(f.db.GetNodeData(kSatNode, 5, idx, text, 0, true), 0) << "empty slot";
    EXPECT_EQ(f.db.GetNodeData(kSatNode, s, 99, text, 0, true), 0);
    EXPECT_EQ(f.db.GetNodeData(7, s, idx, text, 0, true), 0);
    EXPECT_EQ(text, "unchanged");
    // These refusals are silent; only an address that runs out of the buffer is reported.
    EXPECT_TRUE(f.prompter.messages().empty());

    // A slot that points at the buffer's last bytes: the field would leave it.
    f.db.View(kSatNode).slots[size_t(s)] = kNodeBufferCapacity - 2;
    EXPECT_EQ(f.db.GetNodeData(kSatNode, s, idx, text, 0, true), 0);
    EXPECT_EQ(f.db.SetNodeData(kSatNode, s, idx, "1", true), 0);
    // Each out-of-range call adds exactly one message naming the function.
    EXPECT_EQ(f.prompter.messages(),
              (std::vector<std::string>{"GetNodeData: Out of Range", "SetNodeData: Out of Range"}));
}

// The link indices index the positions list that GetFieldList returns for false.
TEST_F(ChannelDatabaseTest, LinkFieldIndicesComeFromThePositionTables) {
    const FieldList* satPositions = Mini().GetFieldList(kSatNode, false);
    ASSERT_NE(f.db.SatIdFieldIndex(kSatNode), -1);
    EXPECT_EQ((*satPositions)[size_t(f.db.SatIdFieldIndex(kSatNode))].name, "sat_id");
    EXPECT_EQ((*satPositions)[size_t(f.db.SatNameFieldIndex())].name, "satname");
    // Satellite nodes carry no tp_id, so the lookup gives -1.
    EXPECT_EQ(f.db.TpIdFieldIndex(kSatNode), -1);
    const FieldList* progPositions = Mini().GetFieldList(kProgNode, false);
    EXPECT_EQ((*progPositions)[size_t(f.db.TpIdFieldIndex(kProgNode))].name, "tp_id");
}

// Group names are read from keys FavGroup0 to FavGroup31. Missing keys give empty names, and each
// name is limited to 18 bytes.
TEST_F(ChannelDatabaseTest, DefaultFavoriteGroupsComeFromTheProfile) {
    MemoryProfile profile;
    profile.set(kFavorGroupSection, "FavGroup0", "News");
    profile.set(kFavorGroupSection, "FavGroup31", "A very long group name indeed");
    // 17 ASCII bytes, then a two-byte letter that would end past the 18th byte.
    profile.set(kFavorGroupSection, "FavGroup7", "Sport und Spiele \xC3\x9C");
    f.db.CreateDefaultFavoriteGroups(profile);
    const auto& set = f.db.FavoriteGroups();
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->groupCount, 32);
    EXPECT_EQ(set->nameLength, 18);
    EXPECT_EQ(set->size, 579u);
    EXPECT_EQ(set->displayName, "Favorite Group");
    EXPECT_EQ(set->Name(0), "News");
    EXPECT_EQ(set->Name(1), "");
    // The long name is cut to its first 18 bytes.
    EXPECT_EQ(set->Name(31), "A very long group ");
    EXPECT_EQ(set->Name(7), "Sport und Spiele ");  // never half a character
    // The stored name keeps the full 18-byte width, while Name drops the partial character.
    EXPECT_EQ(set->names[7].size(), 18u);
    // Reset drops the group set entirely.
    f.db.Reset();
    EXPECT_FALSE(f.db.FavoriteGroups().has_value());
}

// Stored records laid into the buffer as a loader does, then converted.
class ConvertTest : public ChannelDatabaseTest {
protected:
    // Packs a template record built in a scratch database into stored form.
    std::vector<uint8_t> Stored(int kind,
                                std::initializer_list<std::pair<const char*, std::string>> fields) {
        // The record is built in a separate scratch database, so the database under test holds
        // nothing but what Lay adds. PackNode's returned size trims the 300-byte buffer.
        DatabaseFixture scratch{Mini()};
        int slot = scratch.Add(kind, fields);
        std::vector<uint8_t> out(300);
        size_t n = PackNode(Mini(), kind, out.data(), out.size(),
                            scratch.db.NodeAddress(kind, slot), kNodeBufferSpare + 512);
        out.resize(n);
        return out;
    }
    void Lay(std::vector<uint8_t>& image, int table, const std::vector<uint8_t>& record,
             uint32_t id) {
        // An empty record means packing wrote nothing.
        ASSERT_FALSE(record.empty());
        // The index entry records the image's current size, so the record is appended exactly
        // there. The first record lands at offset 16, after the zero prefix.
        f.db.AddIndexEntry(table, {id, uint32_t(image.size())});
        image.insert(image.end(), record.begin(), record.end());
    }
};

TEST_F(ConvertTest, StoredRecordsBecomeTemplateNodesInViewOrder) {
    std::vector<uint8_t> image(16, 0);
    // The program record is laid before the satellite, yet conversion still places the satellite
    // first.
    Lay(image, kProgTable,
        Stored(kProgNode, {{"sat_id", "2"}, {"tp_id", "3"}, {"prog_id", "4"}, {"nibble", "9"},
                           {"Service Name", "Erste"}, {"name_len", "10"},
                           {"audio_count", "2"}, {"audio_pid", "101"}, {"cas_count", "1"}}),
        MakeNodeId(2, 3, 4));
    Lay(image, kSatTable, Stored(kSatNode, {{"sat_id", "2"}, {"orbit", "192"}, {"satname", "Astra"},
                                            {"name_len", "10"}}),
        MakeNodeId(2, 0, 0));
    ASSERT_TRUE(f.db.LoadStoredBytes(image));
    f.db.BuildViews();
    ASSERT_TRUE(f.db.ConvertToTemplateLayout());
    // After conversion the buffer holds exactly one satellite node and one program node.
    EXPECT_EQ(f.db.UsedSize(), f.db.NodeSize(kSatNode) + f.db.NodeSize(kProgNode));
    EXPECT_EQ(f.db.View(kSatNode).slots[0], 0u) << "satellites first";
    EXPECT_EQ(f.Get(kSatNode, 0, "satname"), "Astra");
    EXPECT_EQ(f.Get(kSatNode, 0, "orbit"), "192");
    EXPECT_EQ(f.Get(kProgNode, 0, "sat_id"), "2");
    EXPECT_EQ(f.Get(kProgNode, 0, "tp_id"), "3");
    EXPECT_EQ(f.Get(kProgNode, 0, "prog_id"), "4");
    EXPECT_EQ(f.Get(kProgNode, 0, "nibble"), "9");
    EXPECT_EQ(f.Get(kProgNode, 0, "Service Name"), "Erste");
    EXPECT_EQ(f.Get(kProgNode, 0, "audio_count"), "2");
    EXPECT_EQ(f.Get(kProgNode, 0, "audio_pid"), "101");
    EXPECT_EQ(f.Get(kProgNode, 0, "cas_count"), "1");
    EXPECT_TRUE(f.prompter.messages().empty());
}

TEST_F(ConvertTest, MalformedStoredRecordFailsAndKeepsTheStoredBytes) {
    std::vector<uint8_t> image(16, 0);
    std::vector<uint8_t> rec = Stored(kSatNode, {{"sat_id", "1"}, {"satname", "X"}, {"name_len", "2"}});
    // Byte 9 is the name length in the packed layout checked below: id, length byte, four fixed
    // bytes, then the name length.
    rec[9] = 200;  // name length far beyond the record and the name field
    Lay(image, kSatTable, rec, MakeNodeId(1, 0, 0));
    ASSERT_TRUE(f.db.LoadStoredBytes(image));
    f.db.BuildViews();
    EXPECT_FALSE(f.db.ConvertToTemplateLayout());
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"DB4 to DB3 Transfer : Out of Range"});
    // The satellite slot still points at offset 16, the stored record, so the failed conversion
    // left the stored layout in place.
    EXPECT_EQ(f.db.View(kSatNode).slots[0], 16u);
}

TEST_F(ConvertTest, RecordWhoseIdNamesAnotherKindIsRefused) {
    // A TP record reached through the satellite view would load but never save.
    std::vector<uint8_t> image(16, 0);
    Lay(image, kSatTable, Stored(kTpNode, {{"sat_id", "1"}, {"tp_id", "2"}}), MakeNodeId(1, 0, 0));
    ASSERT_TRUE(f.db.LoadStoredBytes(image));
    f.db.BuildViews();
    EXPECT_FALSE(f.db.ConvertToTemplateLayout());
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"DB4 to DB3 Transfer : Out of Range"});
}

TEST_F(ConvertTest, AddressNearTheEndOfTheBufferIsRefused) {
    // An index entry three bytes short of the buffer's capacity loads but cannot be converted.
    f.db.AddIndexEntry(kSatTable, {MakeNodeId(1, 0, 0), kNodeBufferCapacity - 3});
    ASSERT_TRUE(f.db.LoadStoredBytes(std::vector<uint8_t>(64, 0)));
    f.db.BuildViews();
    EXPECT_FALSE(f.db.ConvertToTemplateLayout());
}

TEST(PackedNode, ClassifiesIds) {
    // The classification follows which parts of the id are zero. Sat only gives 2, sat and tp give
    // 1, all three give 0, a zero sat with a tp still gives 1, and a program without a tp is -1.
    EXPECT_EQ(ClassifyNodeId(MakeNodeId(1, 0, 0)), 2);
    EXPECT_EQ(ClassifyNodeId(MakeNodeId(1, 2, 0)), 1);
    EXPECT_EQ(ClassifyNodeId(MakeNodeId(1, 2, 3)), 0);
    EXPECT_EQ(ClassifyNodeId(MakeNodeId(0, 2, 0)), 1);
    EXPECT_EQ(ClassifyNodeId(MakeNodeId(1, 0, 3)), -1);
    EXPECT_EQ(ClassifyNodeId(0), -1);
}

TEST(PackedNode, RecordLayoutIsIdLengthFixedPartThenCountedGroups) {
    const NodeSchema& s = Mini();
    DatabaseFixture f{s};
    int slot = f.Add(kSatNode, {{"sat_id", "3"}, {"orbit", "130"}, {"satname", "Hot"},
                                {"name_len", "6"}});
    std::vector<uint8_t> out(64);
    size_t n = PackNode(s, kSatNode, out.data(), out.size(), f.db.NodeAddress(kSatNode, slot), 512);
    // id, length, fixed part (orbit+spare: 4 bytes), name length 6, the 6 name bytes.
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x30, 0x00, 12, 130, 0, 0, 0,
                                           6,    0x00, 'H',  0x00, 'o', 0x00, 't'};
    ASSERT_EQ(n, expected.size());
    out.resize(n);
    EXPECT_EQ(out, expected);
    // Filling the target with 0xAA makes the memcmp show that UnpackNode wrote every byte of the
    // node.
    std::vector<uint8_t> back(f.db.NodeSize(kSatNode) + kNodeBufferSpare, 0xAA);
    ASSERT_TRUE(UnpackNode(s, kSatNode, back.data(), back.size(), out.data(), out.size()));
    EXPECT_EQ(0, std::memcmp(back.data(), f.db.NodeAddress(kSatNode, slot), f.db.NodeSize(kSatNode)));
    EXPECT_FALSE(UnpackNode(s, kSatNode, back.data(), back.size(), out.data(), out.size() - 1))
        << "a record cut short is refused";
    // A 3-byte destination is too small for the node and is refused.
    EXPECT_FALSE(UnpackNode(s, kSatNode, back.data(), 3, out.data(), out.size()));
}

}  // namespace
