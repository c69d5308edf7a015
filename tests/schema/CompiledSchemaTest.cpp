/*
 * Checks the compiled binary form of a NodeSchema, written by SaveSchemaBytes or SaveSchema and
 * read back by LoadSchemaBytes or LoadSchema. As the expected bytes show, the form is a run of
 * sections. Each section is a 16-bit little-endian marker length, the marker text and a 16-bit
 * field count. Each field is then a 16-bit name length, the name, and seven 32-bit little-endian
 * values: kind, masked, pos, width, totalBits, bitOffset and wordIndex. Loading installs each
 * section once it has been read whole, so a fault or a cut keeps the sections before it. Unknown
 * markers are skipped, and a repeated marker replaces the earlier one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ByteIo.h"
#include "NodeSchema.h"
#include "SchemaTestUtil.h"

namespace cf {
namespace {

using test::ParseText;
using test::TemplateWithProgramBody;

// Builds a program kind with number, string and array fields plus a def_prog section. It aborts
// rather than asserting because gtest's ASSERT macros cannot be used in a function that returns a
// value.
NodeSchema SmallSchema() {
    NodeSchema schema;
    std::string text = TemplateWithProgramBody(
                           "UINT32 a:12 /*#pos:2|masked:1@*/; UINT32 b:20;"
                           "char name[6] /*#name:Service Name|type:string|pos:1@*/;"
                           "UINT8 arr[2] /*#pos:4@*/;") +
                       "typedef struct /*#def_prog_node@*/ { UINT16 d; } DEF;";
    if (!ParseText(schema, text)) std::abort();
    return schema;
}

// Compares every kind: presence, both field lists, declared count, column count and record size.
void ExpectSameLayouts(const NodeSchema& a, const NodeSchema& b) {
    for (int k = 0; k < kNodeKindCount; ++k) {
        ASSERT_EQ(a.HasKind(k), b.HasKind(k)) << "kind " << k;
        if (!a.HasKind(k)) continue;
        EXPECT_EQ(a.Template(k).fields, b.Template(k).fields) << "kind " << k;
        EXPECT_EQ(a.Template(k).positions, b.Template(k).positions) << "kind " << k;
        EXPECT_EQ(a.Template(k).declaredCount, b.Template(k).declaredCount) << "kind " << k;
        EXPECT_EQ(a.ColumnCount(k), b.ColumnCount(k)) << "kind " << k;
        EXPECT_EQ(a.RecordSize(k), b.RecordSize(k)) << "kind " << k;
    }
}

TEST(CompiledSchemaTest, WritesTheDocumentedBytes) {
    NodeSchema schema;
    ASSERT_TRUE(ParseText(schema, "/*#tp_node@*/{UINT8 t /*#pos:1@*/;}"
                                  "/*#sat_node@*/{UINT16 s:3 /*#pos:1|masked:2@*/;}"
                                  "/*#prog_node@*/{char p[2] /*#type:string|pos:1@*/; UINT8 q;}"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(schema.SaveSchemaBytes(bytes));

    ByteWriter w;
    auto field = [&w](std::string_view name, uint32_t kind, uint32_t masked, int32_t pos,
                      uint32_t width, uint32_t total, uint32_t bit, uint32_t word) {
        w.u16le(uint32_t(name.size()));
        w.text(name);
        for (uint32_t v : {kind, masked, uint32_t(pos), width, total, bit, word}) w.u32le(v);
    };
    // 13 is the length of the tp marker text. The sat and prog markers below are 14 and 15
    // characters.
    w.u16le(13);
    w.text("/*#tp_node@*/");
    w.u16le(1);
    // Field t is kind 0 (Number), unmasked and at pos 1, with 8 bits at word 0, bit 0.
    field("t", 0, 0, 1, 8, 8, 0, 0);
    w.u16le(14);
    w.text("/*#sat_node@*/");
    w.u16le(1);
    // The annotation's masked:2 is stored as written, and the 3-bit width is kept.
    field("s", 0, 2, 1, 3, 3, 0, 0);
    w.u16le(15);
    w.text("/*#prog_node@*/");
    w.u16le(2);
    // Field p is kind 1 (String), with element width 8 and 16 bits for char[2]. Field q follows at
    // bit 16 of word 0, and its pos of -1 is written as 0xFFFFFFFF through the uint32_t cast.
    field("p", 1, 0, 1, 8, 16, 0, 0);
    field("q", 0, 0, -1, 8, 8, 16, 0);
    EXPECT_EQ(bytes, w.buffer());
}

// Saving, loading and saving again must give identical bytes, so the loader rebuilds everything
// that save writes.
TEST(CompiledSchemaTest, RoundTripGivesTheSameLayoutsAndBytes) {
    NodeSchema schema = SmallSchema();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(schema.SaveSchemaBytes(bytes));

    NodeSchema loaded;
    ASSERT_TRUE(loaded.LoadSchemaBytes(bytes.data(), bytes.size()));
    ExpectSameLayouts(schema, loaded);
    std::vector<uint8_t> again;
    ASSERT_TRUE(loaded.SaveSchemaBytes(again));
    EXPECT_EQ(again, bytes);
}

TEST(CompiledSchemaTest, FileAndMemoryFormsAgree) {
    NodeSchema schema = SmallSchema();
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(schema.SaveSchema(f));
    // The same stream is written and then read, so it must be rewound in between.
    std::rewind(f);
    NodeSchema loaded;
    EXPECT_TRUE(loaded.LoadSchema(f));
    std::fclose(f);
    ExpectSameLayouts(schema, loaded);
    EXPECT_FALSE(loaded.LoadSchema(nullptr));
}

TEST(CompiledSchemaTest, SaveNeedsTheThreeStoredKinds) {
    // Each of the tp, sat and prog kinds is required. A failed save also empties the output, as
    // the preset bytes {1, 2, 3} show.
    for (int missing = kTpNode; missing <= kProgNode; ++missing) {
        NodeSchema schema = SmallSchema();
        schema.ClearNodeKind(missing);
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(schema.SaveSchemaBytes(bytes)) << missing;
        EXPECT_TRUE(bytes.empty());
    }
    // Kind 3 is written only when it exists.
    NodeSchema schema = SmallSchema();
    std::vector<uint8_t> withDef, withoutDef;
    ASSERT_TRUE(schema.SaveSchemaBytes(withDef));
    schema.ClearNodeKind(kDefProgNode);
    ASSERT_TRUE(schema.SaveSchemaBytes(withoutDef));
    // The def_prog section for { UINT16 d; } costs 2 bytes of marker length, 19 marker characters
    // and a 2-byte count. Its single record adds 2 bytes of name length, 28 bytes of values and
    // the 1-byte name "d".
    EXPECT_EQ(withDef.size() - withoutDef.size(), 2u + 19 + 2 + (30 + 1));
}

TEST(CompiledSchemaTest, TruncatedFilesKeepTheWholeSectionsBeforeTheCut) {
    NodeSchema full = SmallSchema();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(full.SaveSchemaBytes(bytes));
    // Section ends, from the saved layout.
    std::vector<size_t> ends;
    {
        // Walks the saved bytes section by section to record where each one ends. Each record is a
        // name length, the name and 28 bytes of values.
        ByteReader r(bytes.data(), bytes.size());
        while (!r.atEnd()) {
            uint16_t len = 0, count = 0;
            ASSERT_TRUE(r.u16le(len) && r.skip(len) && r.u16le(count));
            for (uint16_t i = 0; i < count; ++i) {
                uint16_t m = 0;
                ASSERT_TRUE(r.u16le(m) && r.skip(m + 28u));
            }
            ends.push_back(r.pos());
        }
    }
    // The four sections are tp, sat, prog and def_prog, in that order.
    ASSERT_EQ(ends.size(), 4u);
    // Tries every prefix length, from empty to the whole file.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        NodeSchema loaded;
        bool ok = loaded.LoadSchemaBytes(part.data(), part.size());
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= cut) ++whole;
        // A load succeeds only on empty input or on a cut that falls exactly on a section end. For
        // example, a cut at the second end gives whole = 2, a success, and kinds 0 and 1 present.
        EXPECT_EQ(ok, cut == 0 || (whole > 0 && ends[whole - 1] == cut)) << cut;
        for (int k = 0; k < kNodeKindCount; ++k) {
            EXPECT_EQ(loaded.HasKind(k), size_t(k) < whole) << "cut " << cut << " kind " << k;
            if (loaded.HasKind(k)) {
                EXPECT_EQ(loaded.Template(k).fields, full.Template(k).fields);
            }
        }
    }
}

// A file with one section of the given header and raw record bytes.
std::vector<uint8_t> Section(std::string_view marker, uint16_t count,
                             const std::vector<uint8_t>& records) {
    // The record bytes are appended raw and need not match count, which lets the cases below build
    // malformed sections.
    ByteWriter w;
    w.u16le(uint32_t(marker.size()));
    w.text(marker);
    w.u16le(count);
    w.bytes(records.data(), records.size());
    return w.buffer();
}

// By default a field is a Number, unmasked, at pos 1, with 8 of 8 bits at word 0, bit 0.
std::vector<uint8_t> Record(uint16_t nameLength, std::string_view name,
                            std::vector<uint32_t> values = {0, 0, 1, 8, 8, 0, 0}) {
    ByteWriter w;
    w.u16le(nameLength);
    w.text(name);
    for (uint32_t v : values) w.u32le(v);
    return w.buffer();
}

TEST(CompiledSchemaTest, MalformedSectionsStopTheLoad) {
    // A valid tp section leads every case, so each case shows the load stopping after it.
    const std::vector<uint8_t> good = Section("/*#tp_node@*/", 1, Record(1, "t"));
    // Each case appends one bad section. The cases cover an empty marker, a 1024-byte marker, a
    // 256-byte name, a count larger than the records, and a name length of 9 with only 3 bytes and
    // no values. They also cover field kind 3, bit offset 32, width 0, pos 70000, and a lone byte
    // too short for a length.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"marker length 0", Section("", 0, {})},
        {"marker length 1024", Section(std::string(1024, 'm'), 0, {})},
        {"name length 256", Section("/*#sat_node@*/", 1, Record(256, std::string(256, 'n')))},
        {"count beyond the data", Section("/*#sat_node@*/", 0xFFFF, Record(1, "s"))},
        {"short name", Section("/*#sat_node@*/", 1, Record(9, "abc", {}))},
        {"unknown field kind", Section("/*#sat_node@*/", 1, Record(1, "s", {3, 0, 1, 8, 8, 0, 0}))},
        {"bit offset 32", Section("/*#sat_node@*/", 1, Record(1, "s", {0, 0, 1, 8, 8, 32, 0}))},
        {"width 0", Section("/*#sat_node@*/", 1, Record(1, "s", {0, 0, 1, 0, 8, 0, 0}))},
        {"pos 70000", Section("/*#sat_node@*/", 1, Record(1, "s", {0, 0, 70000, 8, 8, 0, 0}))},
        {"one stray byte", {0x07}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        NodeSchema loaded;
        EXPECT_FALSE(loaded.LoadSchemaBytes(bytes.data(), bytes.size())) << c.what;
        // The tp section was whole before the bad bytes, so it stays installed.
        EXPECT_TRUE(loaded.HasKind(kTpNode)) << c.what;  // installed before the fault
        EXPECT_FALSE(loaded.HasKind(kSatNode)) << c.what;
    }
}

TEST(CompiledSchemaTest, UnknownSectionsAreSkippedAndLaterOnesReplace) {
    // The "other" section and its two records are skipped as a whole.
    std::vector<uint8_t> bytes = Section("/*#other@*/", 2, [] {
        std::vector<uint8_t> r = Record(1, "x");
        std::vector<uint8_t> r2 = Record(1, "y");
        r.insert(r.end(), r2.begin(), r2.end());
        return r;
    }());
    std::vector<uint8_t> first = Section("/*#prog_node@*/", 1, Record(5, "first", {0, 0, 1, 8, 8, 0, 0}));
    std::vector<uint8_t> second = Section("/*#prog_node@*/", 1, Record(6, "second", {0, 0, 3, 8, 8, 0, 0}));
    bytes.insert(bytes.end(), first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    NodeSchema loaded;
    ASSERT_TRUE(loaded.LoadSchemaBytes(bytes.data(), bytes.size()));
    const FieldList& table = *loaded.GetFieldList(kProgNode, false);
    // The position table holds pos + 2 entries. Pos 3 from the second section gives 5 entries,
    // with "second" at index 2.
    ASSERT_EQ(table.size(), 5u);  // pos 3 + 2
    EXPECT_EQ(table[2].name, "second");
    // Column count stops at the first gap, and index 0 (pos 1) is empty.
    EXPECT_EQ(loaded.ColumnCount(kProgNode), 0);  // entry 0 is empty
    EXPECT_EQ(loaded.Template(kProgNode).declaredCount, 1);
    EXPECT_FALSE(loaded.HasKind(kTpNode));
}

TEST(CompiledSchemaTest, GarbageNeverCrashes) {
    // A fixed-seed linear congruential generator makes the inputs the same on every run. Each
    // output is bits 16 to 23 of the state.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return uint8_t(state >> 16);
    };
    NodeSchema good = SmallSchema();
    std::vector<uint8_t> valid;
    ASSERT_TRUE(good.SaveSchemaBytes(valid));
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes;
        if (round % 2 == 0) {
            // Even rounds use 0 to 1020 random bytes.
            bytes.resize(next() * 4);
            for (uint8_t& b : bytes) b = next();
        } else {
            // A valid file with a few bytes flipped reaches deeper.
            bytes = valid;
            // Two random bytes form an index from 0 to 65535, which is then reduced modulo the
            // file size.
            for (int i = 0; i < 3; ++i) bytes[(next() << 8 | next()) % bytes.size()] = next();
        }
        NodeSchema loaded;
        // The result is ignored. The round only requires that loading, RecordSize and ColumnCount
        // survive whatever got installed.
        loaded.LoadSchemaBytes(bytes.data(), bytes.size());
        for (int k = 0; k < kNodeKindCount; ++k) {
            loaded.RecordSize(k);
            loaded.ColumnCount(k);
        }
    }
    NodeSchema empty;
    // A null pointer with length 0 is an empty file. It loads successfully and installs no kinds.
    EXPECT_TRUE(empty.LoadSchemaBytes(nullptr, 0));
    EXPECT_FALSE(empty.HasKind(kTpNode));
}

}  // namespace
}  // namespace cf
