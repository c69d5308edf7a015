/*
 * Tests ParseChunkTable, which reads a reply made of a flash-size code byte, one extra byte and up
 * to sixteen 128-byte big-endian records, together with the ChunkKind and FlashSizeForCode
 * helpers. Reply builds such replies: each record gets its own id and length, and every other byte
 * is filled with 0xEE.
 */
#include "ChunkTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cf {
namespace {

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    // Most significant byte first, so 0x02FD0100 is stored as 02 FD 01 00.
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A chunk-table reply: flash size code, extra byte, `records` records, `tail` bytes more.
std::vector<uint8_t> Reply(uint8_t code, size_t records, size_t tail = 0)
{
    // Because of the 0xEE filler, text fields end only where a test writes a zero, and tail bytes
    // never form a record.
    std::vector<uint8_t> bytes(2 + records * 128 + tail, 0xEE);
    bytes[0] = code;
    bytes[1] = 0x5A;
    for (size_t i = 0; i < records; ++i) {
        const size_t at = 2 + i * 128;
        // Record i gets id 0x02FD0100+i and length 0x1000*(i+1); record 1, for example, gets id
        // 0x02FD0101 and length 0x2000.
        PutU32(bytes, at, 0x02FD0100 + static_cast<uint32_t>(i));
        PutU32(bytes, at + 4, 0x1000 * static_cast<uint32_t>(i + 1));
        PutU32(bytes, at + 8, 0x2000);
        PutU32(bytes, at + 12, 0xCAFEBABE);
    }
    return bytes;
}

TEST(ChunkTableTest, ParsesRecordsBigEndianWithTheirTexts)
{
    std::vector<uint8_t> bytes = Reply(5, 2);
    // Within a record, text1 starts at offset 16 and text2 at offset 32.
    std::memcpy(bytes.data() + 2 + 16, "boot\0", 5);
    // Only 16 of the 19 characters are copied, so Text must stop at the field's end without a
    // terminator.
    std::memcpy(bytes.data() + 2 + 32, "0123456789abcdefXYZ", 16);  // exactly 16, no zero
    ChunkTable table;
    ParseChunkTable(bytes.data(), bytes.size(), table);
    // Flash size code 5 maps to 0x200000.
    EXPECT_EQ(table.flashSize, 0x200000u);
    EXPECT_EQ(table.extra, 0x5Au);
    ASSERT_EQ(table.count, 2u);
    const ChunkInfo& first = table.records[0];
    EXPECT_EQ(first.id, 0x02FD0100u);
    EXPECT_EQ(first.length, 0x1000u);
    EXPECT_EQ(first.next, 0x2000u);
    EXPECT_EQ(first.check, 0xCAFEBABEu);
    EXPECT_EQ(ChunkInfo::Text(first.text1), "boot");
    EXPECT_EQ(ChunkInfo::Text(first.text2), "0123456789abcdef");
    EXPECT_EQ(first.text1[5], 0xFF);  // behind the terminator the record keeps its fill
    EXPECT_EQ(first.data, nullptr);
    EXPECT_EQ(table.records[1].id, 0x02FD0101u);
}

// The count is (size − 2) / 128, capped at 16; 20 records plus 5 bytes give 2567 bytes, which is
// 20 records, capped to 16, and 0 records plus 127 bytes give 129 bytes, which is 0 records.
TEST(ChunkTableTest, RecordCountRoundsDownAndStopsAtSixteen)
{
    struct Case {
        size_t records, tail;
        uint32_t expected;
    };
    for (const Case& c : {Case{3, 0, 3}, Case{3, 100, 3}, Case{0, 127, 0}, Case{0, 0, 0},
                          Case{16, 0, 16}, Case{20, 5, 16}}) {
        const std::vector<uint8_t> bytes = Reply(1, c.records, c.tail);
        ChunkTable table;
        ParseChunkTable(bytes.data(), bytes.size(), table);
        EXPECT_EQ(table.count, c.expected) << c.records << "+" << c.tail;
        EXPECT_EQ(table.flashSize, 0x80000u);
    }
}

TEST(ChunkTableTest, EmptyOrTinyRepliesGiveAnEmptyTable)
{
    ChunkTable table;
    table.count = 7;
    // The count is reset even from 7; a single byte is too short for a record but still sets the
    // flash size from code 5.
    ParseChunkTable(nullptr, 0, table);
    EXPECT_EQ(table.count, 0u);
    const uint8_t one[1] = {5};
    ParseChunkTable(one, 1, table);
    EXPECT_EQ(table.count, 0u);
    EXPECT_EQ(table.flashSize, 0x200000u);
}

TEST(ChunkTableTest, BootAndUserChunksAreNeverChecked)
{
    // The ids are overwritten with kinds 1, 4, 3 and 4; only the kind-3 record keeps its check
    // value, and 0x04FBFFFF shows that the low sixteen bits do not matter.
    std::vector<uint8_t> bytes = Reply(3, 4);
    PutU32(bytes, 2 + 0 * 128, 0xE3000100);
    PutU32(bytes, 2 + 1 * 128, 0x04FB0100);
    PutU32(bytes, 2 + 2 * 128, 0x03FC0100);
    PutU32(bytes, 2 + 3 * 128, 0x04FBFFFF);
    ChunkTable table;
    ParseChunkTable(bytes.data(), bytes.size(), table);
    EXPECT_EQ(table.records[0].check, kNoCrcCheck);
    EXPECT_EQ(table.records[1].check, kNoCrcCheck);
    EXPECT_EQ(table.records[2].check, 0xCAFEBABEu);
    EXPECT_EQ(table.records[3].check, kNoCrcCheck);
}

TEST(ChunkTableTest, ChunkKindsByTheTopSixteenBits)
{
    EXPECT_EQ(ChunkKind(0xE3001234), 1);
    EXPECT_EQ(ChunkKind(0x02FD0000), 2);
    EXPECT_EQ(ChunkKind(0x03FC0100), 3);
    EXPECT_EQ(ChunkKind(0x04FB0100), 4);
    // 0x04FC differs from 0x04FB in the top sixteen bits and is therefore no kind.
    EXPECT_EQ(ChunkKind(0x04FC0100), 0);
    EXPECT_EQ(ChunkKind(0), 0);
}

TEST(ChunkTableTest, FlashSizeCodes)
{
    // Codes 0 and 17 map to 0, and 255 checks a code past the table.
    const uint32_t expected[18] = {0,        0x80000,  0x80000,  0x100000, 0x100000, 0x200000,
                                   0x200000, 0x80000,  0x100000, 0x100000, 0x80000,  0x100000,
                                   0x200000, 0x100000, 0x200000, 0x200000, 0x200000, 0};
    for (uint32_t code = 0; code < 18; ++code) EXPECT_EQ(FlashSizeForCode(code), expected[code]) << code;
    EXPECT_EQ(FlashSizeForCode(255), 0u);
}

}  // namespace
}  // namespace cf
