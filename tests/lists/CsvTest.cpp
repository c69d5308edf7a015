/*
 * Tests the CSV reader and writer, and the exchange of a program list through ExportCsv and
 * ApplyCsv. The fixture builds three programs on two TPs, exports them and parses the text into
 * rows, one header row and one row per program. Each test edits those rows, joins them back with
 * Text(), and applies the text. It then checks the reported counts, the node bytes and the program
 * view order. A table of bad inputs runs as a parameterised test, each case checking line, column
 * and message, and that nothing changed.
 */
#include <gtest/gtest.h>

#include "Csv.h"
#include "CsvExchange.h"
#include "ListsTestSupport.h"

namespace cf::test {
namespace {

TEST(CsvTest, QuotedFieldsSurviveARoundTrip) {
    const std::vector<std::string> cells = {"plain",        "a,b", "say \"hi\"",
                                            "two\r\nlines", "",    " pad "};
    std::string text;
    AppendCsvRow(text, cells);
    AppendCsvRow(text, {"x"});
    // The 38 characters end at the comma after the fourth cell. A comma, quotes or a line break
    // force quoting, with inner quotes doubled, while "plain" stays bare.
    EXPECT_EQ(text.substr(0, 38), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",");
    std::vector<CsvRow> rows;
    CsvError error;
    // The parse must return the cells unchanged even with three bytes put in front and an extra
    // newline at the end. So the leading bytes do not reach the first cell, and the trailing
    // newline adds no row.
    ASSERT_TRUE(ParseCsv("\xEF\xBB\xBF" + text + "\n", rows, error)) << CsvErrorText(error);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells, cells);
    EXPECT_EQ(rows[1].line, 3u);
    ASSERT_TRUE(ParseCsv("a,b\nc,\n", rows, error));
    // A trailing comma gives an empty last cell rather than dropping it.
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"c", ""}));
}

TEST(CsvTest, BrokenQuotesNameTheirPlace) {
    struct Case {
        const char* text;
        size_t line, column;
    } cases[] = {
        {"a,b\nc,d\"e\n", 2, 2},
        {"a,\"b\"c\n", 1, 2},
        {"a,b\n1,\"never\nends\n", 2, 2},
    };
    for (const Case& c : cases) {
        std::vector<CsvRow> rows;
        CsvError error;
        EXPECT_FALSE(ParseCsv(c.text, rows, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
    }
}

// A list of three programs on two TPs, with the exported CSV split into rows.
class CsvExchangeTest : public ::testing::Test {
protected:
    // The third program gets a trailing 0, which the export shows as its Service Type. Its TP is
    // built with 1 in the field that the export shows as pol.
    void SetUp() override {
        ListBuilder build(lists.here);
        const uint32_t sat = build.Satellite("Astra 19.2E", 192);
        const uint32_t tp = build.Tp(sat, 11494, 0, 1, 1101),
                       tp2 = build.Tp(sat, 12000, 1, 1, 1102);
        build.Program(sat, tp, "Das Erste", 28106);
        build.Program(sat, tp, "ZDF, \"HD\"", 28006);
        build.Program(sat, tp2, "Ö1", 13001, 0);
        CsvError error;
        ASSERT_TRUE(ParseCsv(ExportCsv(lists.here), rows, error));
        // Four rows: the header plus one row per program.
        ASSERT_EQ(rows.size(), 4u);
    }
    size_t Column(const std::string& name) const {
        const auto& header = rows[0].cells;
        return size_t(std::find(header.begin(), header.end(), name) - header.begin());
    }
    std::string Text() const {
        std::string text;
        for (const CsvRow& row : rows) AppendCsvRow(text, row.cells);
        return text;
    }

    TwoLists lists;
    std::vector<CsvRow> rows;
};

TEST_F(CsvExchangeTest, ExportsOneRowPerProgramWithItsSatelliteAndTp) {
    const std::vector<std::string>& header = rows[0].cells;
    // The first nine columns come in a fixed order. The later ones are looked up by name with
    // Column().
    EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 9),
              (std::vector<std::string>{"satellite", "sat_orbit", "frq", "pol", "sym", "sat_id",
                                        "tp_id", "prog_id", "Video Pid"}));
    EXPECT_EQ(rows[2].cells[Column("Service Name")], "ZDF, \"HD\"");
    EXPECT_EQ(rows[3].cells[Column("satellite")], "Astra 19.2E");
    EXPECT_EQ(rows[3].cells[Column("frq")], "12000");
    EXPECT_EQ(rows[3].cells[Column("pol")], "1");
    EXPECT_EQ(rows[3].cells[Column("Service Type")], "0");
    // An array field is exported as its values separated by spaces, all three slots written even
    // when zero.
    EXPECT_EQ(rows[3].cells[Column("audio_lang")], "0 0 0");
}

TEST_F(CsvExchangeTest, ApplyingTheUnchangedExportChangesNothing) {
    const auto before = AllNodeBytes(lists.here);
    const CsvApplyResult r = ApplyCsv(lists.here, ExportCsv(lists.here), {});
    ASSERT_TRUE(r.ok) << CsvErrorText(r.error);
    // The summary counts only program rows, so the header is not among the 3.
    EXPECT_EQ(CsvApplySummaryText(r), "3 rows, 0 values changed, 0 programs moved, 0 deleted");
    EXPECT_EQ(AllNodeBytes(lists.here), before);
}

TEST_F(CsvExchangeTest, AppliesExactlyTheEditedNameAndTheMovedRow) {
    const std::vector<std::vector<uint8_t>> before = NodeBytes(lists.here, kProgNode);
    rows[1].cells[Column("Service Name")] = "Das Erste HD";
    // After the swap the order is Ö1, ZDF, Das Erste HD. Only the two swapped programs count as
    // moved, while ZDF keeps its middle place.
    std::swap(rows[1], rows[3]);
    const CsvApplyResult r = ApplyCsv(lists.here, Text(), {});
    ASSERT_TRUE(r.ok) << CsvErrorText(r.error);
    EXPECT_EQ(r.valuesChanged, 1u);
    EXPECT_EQ(r.programsMoved, 2u);
    EXPECT_EQ(ProgramNames(lists.here),
              (std::vector<std::string>{"Ö1", "ZDF, \"HD\"", "Das Erste HD"}));
    const std::vector<std::vector<uint8_t>> after = NodeBytes(lists.here, kProgNode);
    // The moved but unedited program keeps every byte.
    EXPECT_EQ(after[0], before[2]);
    EXPECT_EQ(after[1], before[1]);
    const int renamed = LiveSlots(lists.here, kProgNode)[2];
    // name_len counts bytes of 16-bit units: "Das Erste HD" is 12 units, so 24.
    EXPECT_EQ(FieldText(lists.here, kProgNode, renamed, "name_len"), "24");
    // Past the name and its length the node is as it was.
    std::vector<uint8_t> a = after[2], b = before[0];
    const NodeField& name =
        lists.here.Schema()
            .GetFieldList(kProgNode, true)
            ->at(size_t(lists.here.FieldIndexByName(kProgNode, "Service Name", true)));
    // nameEnd is the byte just past the name field, its word offset times 4 plus its width in
    // bytes.
    const size_t nameEnd = 4 * name.wordIndex + name.totalBits / 8;
    EXPECT_TRUE(std::equal(a.begin() + long(nameEnd), a.end(), b.begin() + long(nameEnd)));
    // Bytes up to two before the name must match. Those two bytes and the name itself are left out
    // of both comparisons.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + long(4 * name.wordIndex) - 2, b.begin()));
}

TEST_F(CsvExchangeTest, SatelliteColumnsChangeTheSatelliteAndMissingRowsCanGo) {
    // Every row of the satellite gives it the new name.
    rows[1].cells[Column("satellite")] = rows[2].cells[Column("satellite")] = "Astra 1";
    rows.pop_back();
    // With {true}, the program whose row was dropped is deleted.
    const CsvApplyResult r = ApplyCsv(lists.here, Text(), {true});
    ASSERT_TRUE(r.ok) << CsvErrorText(r.error);
    EXPECT_EQ(r.programsDeleted, 1u);
    EXPECT_EQ(ProgramNames(lists.here), (std::vector<std::string>{"Das Erste", "ZDF, \"HD\""}));
    EXPECT_EQ(FieldText(lists.here, kSatNode, 0, "satname"), "Astra 1");
    // "Astra 1" is 7 units, so its length is 14.
    EXPECT_EQ(FieldText(lists.here, kSatNode, 0, "name_len"), "14");
}

// One bad-input case: the row edit to make, and the line, column and message ApplyCsv must report.
struct BadCsv {
    const char* what;
    void (*edit)(std::vector<CsvRow>& rows,
                 size_t (*column)(const std::vector<CsvRow>&, const char*));
    size_t line, column;  // column 0: the message names it
    const char* message;
};

size_t ColumnOf(const std::vector<CsvRow>& rows, const char* name) {
    const auto& header = rows[0].cells;
    return size_t(std::find(header.begin(), header.end(), name) - header.begin());
}

// Lambdas without captures convert to the edit function pointer. Columns are 1-based positions in
// the header: frq is 3, sat_id 6, tp_id 7 and prog_id 8. The header holds 33 fields in all.
const BadCsv kBadCsv[] = {
    {"unknown key", [](auto& r, auto col) { r[2].cells[col(r, "prog_id")] = "9"; }, 3, 8,
     "no program has sat_id 1, tp_id 1, prog_id 9"},
    {"key not a number", [](auto& r, auto col) { r[1].cells[col(r, "tp_id")] = "x"; }, 2, 7,
     "\"x\" is not a number"},
    {"missing key column",
     [](auto& r, auto col) {
         // The sat_id column is removed from every row, header included, so rows and header still
         // agree in width.
         const size_t c = col(r, "sat_id");
         for (CsvRow& row : r) row.cells.erase(row.cells.begin() + long(c));
     },
     1, 0, "the key column \"sat_id\" is missing"},
    {"unknown column", [](auto& r, auto) { r[0].cells[1] = "orbit"; }, 1, 2,
     "unknown column \"orbit\""},
    {"number too wide", [](auto& r, auto col) { r[2].cells[col(r, "Service ID")] = "65536"; }, 3,
     16, "\"65536\" is not a number of 16 bits for \"Service ID\""},
    {"bit field too wide", [](auto& r, auto col) { r[3].cells[col(r, "Service Type")] = "2"; }, 4,
     11, "\"2\" is not a number of 1 bits for \"Service Type\""},
    {"negative number", [](auto& r, auto col) { r[1].cells[col(r, "frq")] = "-1"; }, 2, 3,
     "\"-1\" is not a number of 16 bits for \"frq\""},
    {"name too long",
     [](auto& r, auto col) { r[1].cells[col(r, "Service Name")] = std::string(31, 'x'); }, 2, 29,
     "the name does not fit \"Service Name\" (30 UTF-16 units at most) or is not UTF-8 text"},
    {"array too long", [](auto& r, auto col) { r[1].cells[col(r, "audio_lang")] = "1 2 3 4"; }, 2,
     27, "\"1 2 3 4\" is not a list of at most 3 numbers of 16 bits for \"audio_lang\""},
    {"length set alone", [](auto& r, auto col) { r[1].cells[col(r, "name_len")] = "4"; }, 2, 28,
     "\"name_len\" is the length of \"Service Name\" and follows it; it cannot be set on its own"},
    {"row given twice", [](auto& r, auto) { r[3] = r[1]; }, 4, 8,
     "the program of line 2 is given again"},
    {"short row", [](auto& r, auto) { r[2].cells.resize(5); }, 3, 6,
     "5 fields where the header has 33"},
    {"satellite given two names",
     [](auto& r, auto col) {
         r[1].cells[col(r, "satellite")] = r[2].cells[col(r, "satellite")] = "A";
         r[3].cells[col(r, "satellite")] = "B";
     },
     4, 1, "line 2 gives \"satellite\" of the same satellite another value"},
    {"satellite kept by one row, renamed by another",
     [](auto& r, auto col) { r[3].cells[col(r, "satellite")] = "B"; }, 4, 1,
     "line 2 gives \"satellite\" of the same satellite another value"},
    {"TP changed by one row, kept by the next",
     [](auto& r, auto col) { r[1].cells[col(r, "frq")] = "11495"; }, 3, 3,
     "line 2 gives \"frq\" of the same TP another value"},
    {"name with a tab", [](auto& r, auto col) { r[1].cells[col(r, "Service Name")] = "a\tb"; }, 2,
     29, "the name holds the control character U+0009, which \"Service Name\" cannot keep"},
    {"name with a line break",
     [](auto& r, auto col) { r[2].cells[col(r, "Service Name")] = "ZDF\r\nHD"; }, 3, 29,
     "the name holds the control character U+000D, which \"Service Name\" cannot keep"},
    {"name with a C1 control",
     [](auto& r, auto col) {
         // The name starts with a two-byte UTF-8 sequence for a C1 control, which the message
         // reports as U+0086.
         r[1].cells[col(r, "Service Name")] =
             "\xC2\x86"
             "Das Erste";
     },
     2, 29, "the name holds the control character U+0086, which \"Service Name\" cannot keep"},
    {"name with DEL", [](auto& r, auto col) { r[1].cells[col(r, "Service Name")] = "Das\x7F"; }, 2,
     29, "the name holds the control character U+007F, which \"Service Name\" cannot keep"},
    {"audio count below its PIDs",
     [](auto& r, auto col) { r[1].cells[col(r, "audio_count")] = "0"; }, 2, 23,
     "\"audio_count\" 0 and the values it counts disagree: a saved list keeps at most 3 values "
     "and none past the count"},
    {"PID past the audio count", [](auto& r, auto col) { r[2].cells[col(r, "Audio Pid2")] = "5"; },
     3, 23,
     "\"audio_count\" 1 and the values it counts disagree: a saved list keeps at most 3 values "
     "and none past the count"},
    {"satellite name with a control",
     [](auto& r, auto col) {
         // Every row gets the same name, so there is no conflict between rows. The control
         // character itself fails on the first data row.
         for (size_t i = 1; i < r.size(); ++i) r[i].cells[col(r, "satellite")] = "Astra\x1F";
     },
     2, 1, "the name holds the control character U+001F, which \"satellite\" cannot keep"},
};

TEST_F(CsvExchangeTest, ADatabaseWithARepeatedKeyTakesNoRows) {
    // Gives the third program the sat_id, tp_id and prog_id of the second. The database then holds
    // one key twice, and ApplyCsv must reject the whole text before it changes anything.
    const int third = LiveSlots(lists.here, kProgNode)[2];
    // The third program (on the second TP) takes the ids of the second.
    const std::vector<std::string> second = {rows[2].cells[Column("sat_id")],
                                             rows[2].cells[Column("tp_id")],
                                             rows[2].cells[Column("prog_id")]};
    const char* keys[] = {"sat_id", "tp_id", "prog_id"};
    for (size_t k = 0; k < 3; ++k)
        lists.here.SetNodeData(kProgNode, third,
                               lists.here.FieldIndexByName(kProgNode, keys[k], true), second[k],
                               true);
    const auto before = AllNodeBytes(lists.here);
    const std::vector<uint32_t> order = lists.here.View(kProgNode).slots;
    // Drops the third row and renames the second program. Neither change is applied, because the
    // repeated key is checked first.
    rows.pop_back();
    rows[2].cells[Column("Service Name")] = "ZDF HD";
    const CsvApplyResult r = ApplyCsv(lists.here, Text(), {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(CsvErrorText(r.error),
              "more than one program has sat_id 1, tp_id 1, prog_id 2: rows cannot be told apart, "
              "so none is applied");
    EXPECT_EQ(AllNodeBytes(lists.here), before);
    EXPECT_EQ(lists.here.View(kProgNode).slots, order);
}

// Reuses the CsvExchangeTest fixture for every case in kBadCsv.
class BadCsvTest : public CsvExchangeTest, public ::testing::WithParamInterface<BadCsv> {};

TEST_P(BadCsvTest, FailsWithLineAndColumnAndChangesNothing) {
    const auto before = AllNodeBytes(lists.here);
    const std::vector<uint32_t> order = lists.here.View(kProgNode).slots;
    GetParam().edit(rows, &ColumnOf);
    // Deletion is allowed here, so a failing case must also leave every program in place.
    const CsvApplyResult r = ApplyCsv(lists.here, Text(), {true});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.line, GetParam().line);
    EXPECT_EQ(r.error.column, GetParam().column);
    EXPECT_EQ(r.error.message, GetParam().message);
    EXPECT_EQ(AllNodeBytes(lists.here), before);
    EXPECT_EQ(lists.here.View(kProgNode).slots, order);
}

// Test names must be letters, digits or underscores, so each case is named by its index rather
// than by its description.
INSTANTIATE_TEST_SUITE_P(Cases, BadCsvTest, ::testing::ValuesIn(kBadCsv),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace cf::test
