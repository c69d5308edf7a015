/*
 * Parses the bundled template once for the whole suite and checks that it declares, positions and
 * lays out the fields the editor's features rely on. SetUpTestSuite reads the template with
 * comment stripping into one shared NodeSchema, and each test's SetUp stops at once if that
 * failed. Fields returns the declaration-order list (GetFieldList with true), and Positioned
 * returns an entry of the position table (false), or null when the name is absent there. The tests
 * then compare names, widths, masks and word and bit placement with what the list view and the
 * receiver layout expect.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "NodeSchema.h"
#include "SchemaTestUtil.h"

namespace cf {
namespace {

class BundledTemplateTest : public ::testing::Test {
protected:
    // The schema is built once and shared by every test in the suite. The && skips parsing when
    // the file cannot be read, and ok records whether both steps succeeded.
    static void SetUpTestSuite() {
        schema = new NodeSchema;
        CommentState state;
        std::string text;
        ok = ReadTemplateText(test::SourcePath("templates/chanforge.h"), text, state) &&
             schema->ParseTemplateText(text);
    }
    static void TearDownTestSuite() { delete schema; }
    // Asserting per test, not in SetUpTestSuite, makes each test report the failure and return
    // before it touches the tables of an unparsed schema.
    void SetUp() override { ASSERT_TRUE(ok) << "the bundled template does not parse"; }

    // Dereferences without a check, so it relies on SetUp having confirmed the parse.
    static const FieldList& Fields(int kind) { return *schema->GetFieldList(kind, true); }
    static const NodeField* Positioned(int kind, const char* name) {
        const FieldList* table = schema->GetFieldList(kind, false);
        // A negative index means the name is not in the position table. It becomes null so that
        // callers can test it with EXPECT_NE.
        int i = FindFieldIndex(table, name);
        return i < 0 ? nullptr : &(*table)[size_t(i)];
    }

    static NodeSchema* schema;
    static bool ok;
};
NodeSchema* BundledTemplateTest::schema = nullptr;
bool BundledTemplateTest::ok = false;

// Every field name the editor's features look up, by kind. Each is looked up
// in the position table, which holds every field the features touch.
const std::map<int, std::vector<const char*>> kNamesInUse = {
    {kTpNode, {"sat_id", "tp_id", "prog_id", "frq", "sym", "pol", "t_s_id", "network_id"}},
    {kSatNode,
     {"sat_id", "tp_id", "prog_id", "satname", "name_len", "sat_orbit", "position", "lnb_type",
      "lnb_low", "lnb_high", "lnb_power", "DiSEqC_type", "DiSEqC_port", "k22", "v12", "toneburst",
      "tuner1_valid", "tuner2_valid", "selected_flag"}},
    {kProgNode,
     {"sat_id", "tp_id", "prog_id", "Service Name", "name_len", "Service Type", "Video Pid",
      "Audio Pid1", "Audio Pid2", "Audio Pid3", "PCR Pid", "Service ID", "Favorite Group",
      "Scramble", "Factory", "teletext_pid", "level", "audio_channel", "audio_count", "audio_lang",
      "cas_count", "cas_sysid", "provider_name_len", "service_provider_name"}},
};

TEST_F(BundledTemplateTest, DeclaresEveryNameInUseWithAPosition) {
    for (const auto& [kind, names] : kNamesInUse)
        for (const char* name : names) {
            // A name must be found both in the declared list and in the position table, because
            // the features look it up in the latter.
            EXPECT_GE(FindFieldIndex(&Fields(kind), name), 0) << kind << " " << name;
            EXPECT_NE(Positioned(kind, name), nullptr) << kind << " " << name;
        }
}

TEST_F(BundledTemplateTest, ProgramColumnsSitWhereTheListFormatsThem) {
    const FieldList& table = *schema->GetFieldList(kProgNode, false);
    EXPECT_EQ(table[0].name, "Service Name");
    EXPECT_EQ(table[1].name, "Service Type");
    // Entries sit at pos - 1, so index 8 is position 9.
    EXPECT_EQ(table[8].name, "Favorite Group");
    EXPECT_EQ(table[8].width, 32u);  // one bit per group, 32 groups
    // Positions 10 to 12 are indices 9 to 11. Each must be a single unmasked bit.
    for (int pos = 10; pos <= 12; ++pos) {  // yes/no columns
        EXPECT_EQ(table[size_t(pos) - 1].width, 1u) << pos;
        EXPECT_EQ(table[size_t(pos) - 1].masked, 0u) << pos;
    }
    EXPECT_EQ(table[9].name, "Scramble");
    EXPECT_EQ(table[10].name, "Factory");
    EXPECT_EQ(table[1].width, 1u);  // "TV" 1 / "Radio" 0
    // The visible columns come first; ids and counts are masked.
    for (const char* hidden : {"sat_id", "tp_id", "prog_id", "name_len", "audio_count", "cas_count"})
        EXPECT_NE(Positioned(kProgNode, hidden)->masked, 0u) << hidden;
    // The table holds maxPos + 2 entries and the column count runs to the first gap. So this holds
    // only when every position from 1 to the highest is filled.
    EXPECT_EQ(schema->ColumnCount(kProgNode), int(table.size()) - 2);
}

TEST_F(BundledTemplateTest, LaidOutAsTheReceiverCompilerDoes) {
    // Walks the kinds from kTpNode to kDefProgNode as consecutive integers.
    for (int kind = kTpNode; kind <= kDefProgNode; ++kind) {
        const FieldList& f = Fields(kind);
        ASSERT_GE(f.size(), 3u);
        const char* ids[] = {"sat_id", "tp_id", "prog_id"};
        for (int i = 0; i < 3; ++i) {  // ids lead as whole words
            EXPECT_EQ(f[size_t(i)].name, ids[i]);
            EXPECT_EQ(f[size_t(i)].width, 32u);
            EXPECT_EQ(f[size_t(i)].wordIndex, uint32_t(i));
        }
        // RecordSize is 0 when the bits are not whole bytes. Nonzero and a multiple of 4 means the
        // record ends on a word boundary.
        EXPECT_NE(schema->RecordSize(kind), 0u) << kind;
        EXPECT_EQ(schema->RecordSize(kind) % 4, 0u) << kind;
        bool countSeen = false;
        for (size_t i = 0; i < f.size(); ++i) {
            const NodeField& x = f[i];
            // A Number must end inside its own 32-bit word. Strings and arrays must start at bit 0
            // of a word.
            if (x.kind == FieldKind::Number) {
                EXPECT_LE(x.bitOffset + x.width, 32u) << kind << " " << x.name;
            } else {
                EXPECT_EQ(x.bitOffset, 0u) << kind << " " << x.name;
            }
            if (x.kind == FieldKind::String) {
                // Capping strings at 62 bytes keeps them under the 64-byte size at which string
                // text can no longer be decoded.
                EXPECT_LE(x.totalBits / 8, 62u) << x.name;
            }
            const bool isCount = x.name == "name_len" || x.name == "audio_count" ||
                                 x.name == "cas_count" || x.name == "provider_name_len";
            // Counts are 16 bits wide. Once one has been seen, each later non-count field must be
            // the field its preceding count governs, or must follow an audio PID.
            if (isCount) {
                EXPECT_EQ(x.width, 16u) << x.name;
                countSeen = true;
            } else if (countSeen) {
                // After the first count only counted fields follow.
                const std::string& prev = f[i - 1].name;
                // A field directly after Audio Pid1, Pid2 or Pid3 is accepted whatever its name.
                const bool counted =
                    (prev == "name_len" && (x.name == "Service Name" || x.name == "satname")) ||
                    (prev == "provider_name_len" && x.name == "service_provider_name") ||
                    (prev == "cas_count" && x.name == "cas_sysid") ||
                    (prev == "audio_count" && x.name == "Audio Pid1") ||
                    prev == "Audio Pid1" || prev == "Audio Pid2" || prev == "Audio Pid3";
                EXPECT_TRUE(counted) << kind << " " << x.name << " after " << prev;
            }
        }
    }
}

TEST_F(BundledTemplateTest, AudioPidsFillTheFirstArrayBeforeTheLanguages) {
    const FieldList& f = Fields(kProgNode);
    const NodeField& count = f[size_t(FindFieldIndex(&f, "audio_count"))];
    const NodeField& lang = f[size_t(FindFieldIndex(&f, "audio_lang"))];
    const NodeField& pid1 = f[size_t(FindFieldIndex(&f, "Audio Pid1"))];
    // Byte offset is 4 bytes per word plus the bit offset in whole bytes. For example, word 10 bit
    // 16 gives byte 42.
    const auto byteOf = [](const NodeField& x) { return 4 * x.wordIndex + x.bitOffset / 8; };
    // Audio Pid1 starts right after the 2 bytes of audio_count.
    EXPECT_EQ(byteOf(pid1), byteOf(count) + 2);
    // The language array's own size, 3 * 16 bits = 6 bytes, stands for the span of the PID array.
    // So the check needs both arrays to be the same size.
    EXPECT_EQ(byteOf(lang), byteOf(pid1) + lang.totalBits / 8);
    EXPECT_EQ(lang.totalBits, 3 * 16u);  // one 16-bit entry per audio PID
}

}  // namespace
}  // namespace cf
