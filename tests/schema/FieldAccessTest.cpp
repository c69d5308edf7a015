/*
 * Tests reading and writing single fields inside raw record bytes. ReadNodeFieldText and
 * WriteNodeFieldText convert one NodeField to and from text, and FieldFits decides whether the
 * field's bytes lie within the given size. GetRecordField and SetRecordField first look a field up
 * in a NodeSchema by kind and index, and return 1 or 0. Numbers live in the little-endian 32-bit
 * word at wordIndex, at bitOffset with width bits, and strings are UTF-16 big-endian. Arrays read
 * one signed element but are written only at element 0, while the record accessors move them as
 * raw bytes. Global operator new is replaced with a counter so that the Number paths can be shown
 * not to allocate.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "ByteIo.h"
#include "FieldAccess.h"
#include "SchemaTestUtil.h"

// Counts heap allocations so that the Number paths can be shown not to allocate.
// (The replacement pairs malloc with free throughout; the compiler cannot see that.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Incremented by the replacement operator new. Atomic so that concurrent allocations are counted
// correctly.
std::atomic<long> g_allocations{0};
}
// Replaces allocation for the whole test binary, gtest included, so the counter is only compared
// across a short span. A zero-size request asks malloc for 1 byte so that a non-null pointer comes
// back.
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both deletes are replaced so that memory from malloc is always released with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace cf {
namespace {

// Builds fields without a schema. For a Number, width and totalBits are equal, and the name is
// only a placeholder.
NodeField Number(uint32_t width, uint32_t word, uint32_t bit) {
    NodeField f;
    f.name = "n";
    f.kind = FieldKind::Number;
    f.width = f.totalBits = width;
    f.wordIndex = word;
    f.bitOffset = bit;
    return f;
}

// totalBits is width * count. For example, Array(8, 3, ...) spans 24 bits.
NodeField Array(uint32_t width, uint32_t count, uint32_t word, uint32_t bit = 0) {
    NodeField f = Number(width, word, bit);
    f.kind = FieldKind::Array;
    f.totalBits = width * count;
    return f;
}

// A string of n bytes has 8-bit elements and 8 * n bits.
NodeField String(uint32_t bytes, uint32_t word, uint32_t bit = 0) {
    NodeField f = Number(8, word, bit);
    f.kind = FieldKind::String;
    f.totalBits = 8 * bytes;
    return f;
}

// Starts as "unset" so that a call which leaves the text alone shows up in the comparison.
std::string Read(const NodeField& f, const uint8_t* rec, size_t avail, int element = 0) {
    std::string text = "unset";
    EXPECT_TRUE(ReadNodeFieldText(f, rec, avail, element, text));
    return text;
}

TEST(NumberFieldTest, FourBitsAtTheTopOfTheSecondWord) {
    std::array<uint8_t, 8> rec{};
    // Bits 28 to 31 of word 1 are the high nibble of byte 7 in little-endian order, hence 0xF0.
    NodeField f = Number(4, 1, 28);
    ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), rec.size(), "15"));
    EXPECT_EQ(rec, (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0, 0, 0xF0}));
    EXPECT_EQ(Read(f, rec.data(), rec.size()), "15");
    ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), rec.size(), "20"));
    // Only the low width bits are stored: 20 is 0b10100, and masked with 0b1111 it gives 4.
    EXPECT_EQ(Read(f, rec.data(), rec.size()), "4");  // 20 AND 15
}

TEST(NumberFieldTest, WritesKeepEveryOtherBit) {
    struct Case {
        uint32_t width, bit;
    } cases[] = {{1, 0}, {1, 31}, {4, 28}, {12, 0}, {12, 12}, {13, 13}, {16, 16}, {31, 1}, {32, 0}};
    for (const Case& c : cases) {
        NodeField f = Number(c.width, 1, c.bit);
        std::array<uint8_t, 12> rec;
        // The 0xA5 fill makes any change to a neighbouring bit or word visible.
        rec.fill(0xA5);
        ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), rec.size(), "0"));
        // The mask covers the field's bits, for example 0x00FFF000 for width 12 at bit 12. Width
        // 32 is handled apart because 1u << 32 is undefined.
        const uint32_t mask = c.width == 32 ? 0xFFFFFFFFu : ((1u << c.width) - 1) << c.bit;
        EXPECT_EQ(LoadU32le(rec.data() + 4), 0xA5A5A5A5u & ~mask) << c.width << "@" << c.bit;
        EXPECT_EQ(LoadU32le(rec.data()), 0xA5A5A5A5u);
        EXPECT_EQ(LoadU32le(rec.data() + 8), 0xA5A5A5A5u);
        // Writing all ones must set only the field's bits, which shows that the value is cut to
        // the width.
        ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), rec.size(), "0xFFFFFFFF"));
        EXPECT_EQ(LoadU32le(rec.data() + 4), 0xA5A5A5A5u | mask);
    }
}

TEST(NumberFieldTest, ThirtyTwoBitsReadSigned) {
    std::array<uint8_t, 4> rec{0xFF, 0xFF, 0xFF, 0xFF};
    NodeField f = Number(32, 0, 0);
    // A full 32-bit field reads as signed.
    EXPECT_EQ(Read(f, rec.data(), 4), "-1");
    // ParseNumber turns a leading "-" into 0, so this stores 0.
    ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), 4, "-1"));  // no sign: stores 0
    EXPECT_EQ(LoadU32le(rec.data()), 0u);
    ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), 4, "0x80000000"));
    EXPECT_EQ(Read(f, rec.data(), 4), "-2147483648");
    NodeField f31 = Number(31, 0, 0);
    StoreU32le(rec.data(), 0xFFFFFFFF);
    // At 31 bits the value reads unsigned: 0x7FFFFFFF is 2147483647.
    EXPECT_EQ(Read(f31, rec.data(), 4), "2147483647");
}

TEST(NumberFieldTest, AFieldCrossingAWordStaysInItsFirstWord) {
    std::array<uint8_t, 8> rec;
    rec.fill(0xFF);
    NodeField f = Number(24, 0, 12);
    // 24 bits at bit 12 would end at bit 36. Only bits 12 to 31 of word 0 (20 bits) are read, and
    // a write clears only those bits, leaving 0xFFF.
    EXPECT_EQ(Read(f, rec.data(), 8), std::to_string(0xFFFFF));  // 20 bits of word 0
    ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), 8, "0"));
    EXPECT_EQ(LoadU32le(rec.data()), 0x00000FFFu);
    EXPECT_EQ(LoadU32le(rec.data() + 4), 0xFFFFFFFFu);
}

TEST(NumberFieldTest, ReadsAndWritesWithoutHeapAllocation) {
    std::array<uint8_t, 16> rec{};
    NodeField f = Number(13, 2, 7);
    NodeField wide = Number(32, 3, 0);
    std::string text;
    // Reserving capacity first lets "-2147483648" (11 characters) be formatted without growing the
    // string.
    text.reserve(15);
    long before = g_allocations.load();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), rec.size(), "8191"));
        ASSERT_TRUE(ReadNodeFieldText(f, rec.data(), rec.size(), 0, text));
        ASSERT_TRUE(WriteNodeFieldText(wide, rec.data(), rec.size(), "0x80000000"));
        ASSERT_TRUE(ReadNodeFieldText(wide, rec.data(), rec.size(), 0, text));
    }
    EXPECT_EQ(g_allocations.load(), before);
    EXPECT_EQ(text, "-2147483648");
}

TEST(FieldFitsTest, EveryTouchedByteMustBeAvailable) {
    // A Number reads its whole word, even past a record that ends mid-word.
    EXPECT_FALSE(FieldFits(Number(8, 1, 0), 7));
    EXPECT_TRUE(FieldFits(Number(8, 1, 0), 8));
    // A 6-byte string at word 1 needs 4 + 6 = 10 bytes.
    EXPECT_TRUE(FieldFits(String(6, 1, 0), 10));
    EXPECT_FALSE(FieldFits(String(6, 1, 0), 9));
    // With bit offset 1 the string starts at byte 5, so 10 bytes are one too few.
    EXPECT_FALSE(FieldFits(String(6, 1, 1), 10));  // a string starts at the next whole byte
    // The first bit of this array is in byte 5, and 5 + 3 elements = 8 bytes.
    EXPECT_TRUE(FieldFits(Array(8, 3, 1, 8), 8));  // an array at the byte holding its first bit
    EXPECT_FALSE(FieldFits(Array(8, 3, 1, 8), 7));
    EXPECT_FALSE(FieldFits(Number(8, 0xFFFFFFFF, 0), 64));  // 4 * word + 4 must not wrap
    EXPECT_FALSE(FieldFits(Number(8, 0, 32), 64));
    EXPECT_FALSE(FieldFits(NodeField{}, 64));

    std::array<uint8_t, 8> rec{};
    std::string text = "kept";
    // A field that does not fit leaves both the text and the record unchanged.
    EXPECT_FALSE(ReadNodeFieldText(Number(8, 1, 0), rec.data(), 7, 0, text));
    EXPECT_FALSE(WriteNodeFieldText(Number(8, 1, 0), rec.data(), 7, "1"));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(rec, (std::array<uint8_t, 8>{}));
}

TEST(ArrayFieldTest, NodeReadsOneSignedElement) {
    // Elements are sign-extended: 0xFF reads as -1, 0x1234 as 4660 and 0xFFFE as -2.
    std::array<uint8_t, 8> rec{0x01, 0xFF, 0x7F, 0x00, 0x34, 0x12, 0xFE, 0xFF};
    NodeField bytes = Array(8, 4, 0);
    EXPECT_EQ(Read(bytes, rec.data(), 8, 0), "1");
    EXPECT_EQ(Read(bytes, rec.data(), 8, 1), "-1");
    EXPECT_EQ(Read(bytes, rec.data(), 8, 2), "127");  // the third byte
    // Word 1 covers bytes 4 to 7, so the two halves are 0x1234 and 0xFFFE.
    NodeField halves = Array(16, 2, 1);
    EXPECT_EQ(Read(halves, rec.data(), 8, 0), "4660");
    EXPECT_EQ(Read(halves, rec.data(), 8, 1), "-2");
    NodeField words = Array(32, 1, 1);
    EXPECT_EQ(Read(words, rec.data(), 8, 0), std::to_string(int32_t(0xFFFE1234)));
}

TEST(ArrayFieldTest, ElementsBeyondTheArrayAreNotRead) {
    // The array is the last thing in the storage: element 4 would lie past it.
    std::array<uint8_t, 4> rec{1, 2, 3, 4};
    NodeField f = Array(8, 4, 0);
    std::string text = "kept";
    // Element 4 and a negative index both fail without touching the text.
    EXPECT_FALSE(ReadNodeFieldText(f, rec.data(), rec.size(), 4, text));
    EXPECT_FALSE(ReadNodeFieldText(f, rec.data(), rec.size(), -1, text));
    EXPECT_EQ(text, "kept");
}

TEST(ArrayFieldTest, NodeWritesElementZeroOnly) {
    std::array<uint8_t, 8> rec;
    rec.fill(0xEE);
    NodeField f = Array(16, 3, 0);
    // 0x12345 cut to 16 bits is 0x2345, stored little-endian as 45 23. The other elements keep
    // their 0xEE bytes.
    ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), 8, "0x12345"));  // cut to 16 bits
    EXPECT_EQ(rec, (std::array<uint8_t, 8>{0x45, 0x23, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    // Elements of other widths are neither read nor written, but the field was found.
    NodeField odd = Array(12, 2, 0);
    // A 12-bit element is neither written nor read, yet both calls report success and the read
    // gives empty text.
    ASSERT_TRUE(WriteNodeFieldText(odd, rec.data(), 8, "7"));
    EXPECT_EQ(rec[0], 0x45);
    std::string text;
    EXPECT_TRUE(ReadNodeFieldText(odd, rec.data(), 8, 0, text));
    EXPECT_EQ(text, "");
}

TEST(StringFieldTest, RoundTripAndDecodeLimit) {
    std::vector<uint8_t> rec(80, 0);
    NodeField f = String(32, 0);
    ASSERT_TRUE(WriteNodeFieldText(f, rec.data(), rec.size(), "ABC"));
    // Each character takes two bytes, the high byte first.
    EXPECT_EQ(rec[0], 0);
    EXPECT_EQ(rec[1], 'A');  // UTF-16 big-endian
    EXPECT_EQ(Read(f, rec.data(), rec.size()), "ABC");

    NodeField big = String(64, 0);
    EXPECT_TRUE(WriteNodeFieldText(big, rec.data(), rec.size(), "ABC"));
    // The write still reports success, but a 64-byte string reads back as empty text.
    EXPECT_EQ(Read(big, rec.data(), rec.size()), "");  // 64 bytes or more cannot be decoded

    // A name that does not fit still reports the field as found.
    NodeField tiny = String(4, 0);
    // The write reports success even though the text is longer than the 4 bytes.
    EXPECT_TRUE(WriteNodeFieldText(tiny, rec.data(), rec.size(), "far too long"));
}

// ---------------------------------------------------------------- record accessors

class RecordAccessTest : public ::testing::Test {
protected:
    // Layout: sat_id fills word 0, and small and rest fill word 1. Then come raw (6 bytes),
    // name_len (2 bytes) and the 12-byte name.
    void SetUp() override {
        ASSERT_TRUE(test::ParseText(
            schema, test::TemplateWithProgramBody("UINT32 sat_id /*#pos:1@*/;"
                                                  "UINT32 small:4; UINT32 rest:28;"
                                                  "UINT8 raw[6];"
                                                  "UINT16 name_len;"
                                                  "char name[12] /*#name:Service Name|type:string@*/;") +
                "typedef struct /*#def_prog_node@*/ { UINT32 d; } DEF;"));
        rec.assign(schema.RecordSize(kProgNode), 0);
    }
    // Gives the index in the declaration-order list, which is the index that the record accessors
    // take.
    int Index(const char* name) {
        return FindFieldIndex(schema.GetFieldList(kProgNode, true), name);
    }
    NodeSchema schema;
    std::vector<uint8_t> rec;
};

TEST_F(RecordAccessTest, NumbersAndStrings) {
    // The record is 4 + 4 + 6 + 2 + 12 = 28 bytes.
    ASSERT_EQ(rec.size(), 28u);
    EXPECT_EQ(SetRecordField(schema, kProgNode, rec.data(), rec.size(), Index("sat_id"), "300"), 1);
    EXPECT_EQ(SetRecordField(schema, kProgNode, rec.data(), rec.size(), Index("small"), "9"), 1);
    EXPECT_EQ(SetRecordField(schema, kProgNode, rec.data(), rec.size(), Index("Service Name"), "Hi"), 1);
    std::string text;
    EXPECT_EQ(GetRecordField(schema, kProgNode, rec.data(), rec.size(), Index("sat_id"), text), 1);
    EXPECT_EQ(text, "300");
    EXPECT_EQ(GetRecordField(schema, kProgNode, rec.data(), rec.size(), Index("small"), text), 1);
    EXPECT_EQ(text, "9");
    EXPECT_EQ(GetRecordField(schema, kProgNode, rec.data(), rec.size(), Index("Service Name"), text), 1);
    EXPECT_EQ(text, "Hi");
}

TEST_F(RecordAccessTest, ArraysTravelAsRawBytes) {
    const int raw = Index("raw");
    const char source[] = {'a', '\0', 'b', 'c', 'd', 'e', 'f', 'g', 'X'};
    // The view stops before the "X": nothing past it may be copied.
    EXPECT_EQ(SetRecordField(schema, kProgNode, rec.data(), rec.size(), raw,
                             std::string_view(source, 8)),
              1);
    std::string text;
    EXPECT_EQ(GetRecordField(schema, kProgNode, rec.data(), rec.size(), raw, text), 1);
    EXPECT_EQ(text, std::string("a\0bcde", 6));  // zero bytes included, cut to the field

    // Shorter input is zero-filled, not read past its end.
    EXPECT_EQ(SetRecordField(schema, kProgNode, rec.data(), rec.size(), raw,
                             std::string_view(source + 2, 2)),
              1);
    EXPECT_EQ(GetRecordField(schema, kProgNode, rec.data(), rec.size(), raw, text), 1);
    // Input shorter than the field is followed by zero bytes up to the field's size.
    EXPECT_EQ(text, std::string("bc\0\0\0\0", 6));
}

TEST_F(RecordAccessTest, UnlocatedFieldsChangeNothing) {
    std::string text = "kept";
    std::vector<uint8_t> before = rec;
    // An index out of range, an unknown kind, a null record and storage too short all return 0 and
    // write nothing.
    EXPECT_EQ(GetRecordField(schema, kProgNode, rec.data(), rec.size(), -1, text), 0);
    EXPECT_EQ(GetRecordField(schema, kProgNode, rec.data(), rec.size(), 99, text), 0);
    EXPECT_EQ(GetRecordField(schema, 4, rec.data(), rec.size(), 0, text), 0);
    EXPECT_EQ(GetRecordField(schema, kProgNode, nullptr, rec.size(), 0, text), 0);
    EXPECT_EQ(GetRecordField(schema, kProgNode, rec.data(), 3, 0, text), 0);  // storage too short
    EXPECT_EQ(SetRecordField(schema, kProgNode, rec.data(), rec.size(), 99, "1"), 0);
    // raw starts at byte 8 and ends at byte 14, so 10 bytes of storage cannot hold it.
    EXPECT_EQ(SetRecordField(schema, kProgNode, rec.data(), 10, Index("raw"), "abcdef"), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(rec, before);
    // Kind 3 is reachable through the record accessors.
    EXPECT_EQ(SetRecordField(schema, kDefProgNode, rec.data(), rec.size(), 0, "77"), 1);
    EXPECT_EQ(GetRecordField(schema, kDefProgNode, rec.data(), rec.size(), 0, text), 1);
    EXPECT_EQ(text, "77");
    NodeSchema empty;
    // A schema with no kinds finds nothing.
    EXPECT_EQ(GetRecordField(empty, kProgNode, rec.data(), rec.size(), 0, text), 0);
}

}  // namespace
}  // namespace cf
