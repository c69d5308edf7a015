#include <gtest/gtest.h>

#include <string>

#include "NodeSchema.h"
#include "Prompter.h"
#include "SchemaTestUtil.h"

namespace cf {
namespace {

using test::ParseText;
using test::TemplateWithProgramBody;

// ---------------------------------------------------------------- numbers

struct NumberCase {
    const char* text;
    uint32_t value;
};

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, Value) { EXPECT_EQ(ParseNumber(GetParam().text), GetParam().value); }

// "1f" parses as 1 * 10 + 15 = 25 and "1a" as 20, while "g" ends the number. Leading blanks, tabs,
// ";" and line breaks are skipped. A "-" gives 0, values wrap in 32 bits, and hex keeps the low 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumberTest,
    ::testing::Values(NumberCase{"0X1F", 31}, NumberCase{"0x1f", 31}, NumberCase{"31", 31},
                      NumberCase{"1f", 25},  // letters count as digits in base 10
                      NumberCase{"1a", 20}, NumberCase{"-1", 0}, NumberCase{"-5", 0},
                      NumberCase{"", 0}, NumberCase{"0x", 0}, NumberCase{" \t;\r\n12", 12},
                      NumberCase{"12 34", 12}, NumberCase{"12g", 12},
                      NumberCase{"0xFFFFFFFF", 0xFFFFFFFFu},
                      NumberCase{"4294967296", 0},  // wraps in 32 bits
                      NumberCase{"4294967297", 1}, NumberCase{"0x123456789", 0x23456789u}));

// ---------------------------------------------------------------- comments

TEST(StripLineCommentTest, RemovesLineCommentsOutsideStringsAndBlocks) {
    // Line comments are removed except inside a string (an escaped quote keeps the string open),
    // an annotation or a block comment.
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"UINT32 a; // note", "UINT32 a; "},
        {"// whole line", ""},
        {"\"//in string\" // out", "\"//in string\" "},
        {"\"a\\\"//still in\" //gone", "\"a\\\"//still in\" "},
        {"UINT32 a /*#name:x//y@*/; // c", "UINT32 a /*#name:x//y@*/; "},
        {"/* block // inside */ x // y", "/* block // inside */ x "},
        {"a / b", "a / b"},
    };
    for (const Case& c : cases) {
        CommentState state;
        EXPECT_EQ(StripLineComment(c.line, state), c.expected) << c.line;
        EXPECT_FALSE(state.inBlockComment) << c.line;
    }
}

TEST(StripLineCommentTest, BlockStateCarriesAcrossLines) {
    CommentState state;
    EXPECT_EQ(StripLineComment("x /* open", state), "x /* open");
    EXPECT_TRUE(state.inBlockComment);
    // Inside a block comment a "//" is not a line comment.
    EXPECT_EQ(StripLineComment("still // inside */ y // z", state), "still // inside */ y ");
    EXPECT_FALSE(state.inBlockComment);
}

TEST(StripBlockCommentsTest, Cases) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a/* x */b", "ab"},
        {"a/*#keep@*/b", "a/*#keep@*/b"},
        {"/**/x", "x"},
        {"/* a @*/ b */c", "c"},  // "@*/" never closes an ordinary comment
        {"\"/* not */\"x", "\"/* not */\"x"},
        {"x/*", "x/*"},    // a "/*" at the very end starts nothing
        {"x/*y", "x"},      // ... but one more character does
        {"a */ b", "a */ b"},
        {"/*#tp_node@*/ { UINT32 a; }", "/*#tp_node@*/ { UINT32 a; }"},
        {"a /* \" */ b \" /* */ c", "a  c"},  // a quote inside a comment still toggles
    };
    for (const Case& c : cases) EXPECT_EQ(StripBlockComments(c.text), c.expected) << c.text;
}

TEST(ReadTemplateTextTest, StripsBothKindsAndTakesCrLfLines) {
    test::TempDir tmp;
    const std::string& dir = tmp.path();
    std::string path = dir + "/t.h";
    // The four CRLF lines give three lines: the carriage returns are dropped, the line comment
    // leaves a trailing space, and the two-line block leaves only "b;". The last line gains a
    // "\n".
    ASSERT_TRUE(test::WriteText(path, "a; // one\r\n/* two\r\nlines */b;\r\nc /*#pos:1@*/;"));
    CommentState state;
    std::string text;
    ASSERT_TRUE(ReadTemplateText(path, text, state));
    EXPECT_EQ(text, "a; \nb;\nc /*#pos:1@*/;\n");
    // A missing path, a directory and an endless device all make the read fail.
    EXPECT_FALSE(ReadTemplateText(dir + "/missing.h", text, state));
    EXPECT_FALSE(ReadTemplateText(dir, text, state));           // a folder
    EXPECT_FALSE(ReadTemplateText("/dev/zero", text, state));   // never ends
}

// The block left open by a.h makes b.h start inside a comment, where "//" is not stripped. Each
// call replaces text rather than appending to it.
TEST(ReadTemplateTextTest, BlockStateCarriesIntoTheNextFile) {
    test::TempDir tmp;
    const std::string& dir = tmp.path();
    ASSERT_TRUE(test::WriteText(dir + "/a.h", "x; /* never closed\n"));
    ASSERT_TRUE(test::WriteText(dir + "/b.h", "y; // kept\n"));
    CommentState state;
    std::string text;
    ASSERT_TRUE(ReadTemplateText(dir + "/a.h", text, state));
    ASSERT_TRUE(ReadTemplateText(dir + "/b.h", text, state));
    EXPECT_EQ(text, "y; // kept\n");
    CommentState fresh;
    ASSERT_TRUE(ReadTemplateText(dir + "/b.h", text, fresh));
    EXPECT_EQ(text, "y; \n");
}

// ---------------------------------------------------------------- separators

TEST(SplitAtSeparatorTest, Cases) {
    // The result is the index of the separator at brace depth 0 outside strings, or -1. A "//"
    // before it gives -1, and an unmatched "}" drops the depth below 0 so that nothing after it
    // matches. A backslash before a quote keeps the string from opening, so "|" is found at 3.
    struct Case {
        const char* text;
        char c;
        int expected;
    } cases[] = {
        {"a|b", '|', 1},       {"  a|b", '|', 3},     {"\"a|b\"|c", '|', 5},
        {"{a|b}|c", '|', 5},   {"a // x|y", '|', -1}, {"// a|b", '|', -1},
        {"  // a|b", '|', -1}, {"abc", '|', -1},      {"a}|b", '|', -1},  // depth -1
        {"{x", '{', 0},        {"a\\\"|b", '|', 3},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitAtSeparator(c.text, c.c), c.expected) << c.text;
}

// ---------------------------------------------------------------- declarations

struct DeclCase {
    const char* decl;
    bool ok;
    const char* name;
    FieldKind kind;
    uint32_t width;
    uint32_t totalBits;
    int32_t pos;
    uint32_t masked;
};

class DeclarationTest : public ::testing::TestWithParam<DeclCase> {};

// The field values are compared only when the declaration was accepted.
TEST_P(DeclarationTest, Parses) {
    const DeclCase& c = GetParam();
    NodeSchema schema;
    std::optional<NodeField> f = schema.ParseFieldDeclaration(c.decl);
    ASSERT_EQ(f.has_value(), c.ok) << c.decl;
    if (!f) return;
    EXPECT_EQ(f->name, c.name);
    EXPECT_EQ(f->kind, c.kind);
    EXPECT_EQ(f->width, c.width);
    EXPECT_EQ(f->totalBits, c.totalBits);
    EXPECT_EQ(f->pos, c.pos);
    EXPECT_EQ(f->masked, c.masked);
}

// Short names keep the case table readable.
constexpr FieldKind N = FieldKind::Number, S = FieldKind::String, A = FieldKind::Array;

// Only the decl text and ok are checked for rejected cases.
DeclCase Rejected(const char* decl) { return DeclCase{decl, false, "", N, 0, 0, 0, 0}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclarationTest,
    ::testing::Values(
        DeclCase{"UINT32 a:12 /*#pos:1@*/", true, "a", N, 12, 12, 1, 0},
        DeclCase{"UINT32 b", true, "b", N, 32, 32, -1, 0},
        DeclCase{"UINT16 h", true, "h", N, 16, 16, -1, 0},
        DeclCase{"UINT8 c[4]", true, "c", A, 8, 32, -1, 0},
        DeclCase{"char n", true, "n", N, 8, 8, -1, 0},
        DeclCase{"short s", true, "s", N, 16, 16, -1, 0},
        DeclCase{"int i", true, "i", N, 32, 32, -1, 0},
        DeclCase{"long l:3", true, "l", N, 3, 3, -1, 0},
        DeclCase{"\r\n ;UINT8 lead", true, "lead", N, 8, 8, -1, 0},
        DeclCase{"integer x", true, "x", N, 32, 32, -1, 0},  // the type word is a prefix test
        DeclCase{"UINT8 arr [3] /*#pos:2@*/", true, "arr", A, 8, 24, 2, 0},
        DeclCase{"UINT16 w:4[3]", true, "w", N, 4, 4, -1, 0},  // ":" wins over "["
        DeclCase{"UINT8 e[]", true, "e", A, 8, 0, -1, 0},     // a missing count counts 0
        DeclCase{"UINT8 x[0x10]", true, "x", A, 8, 128, -1, 0},
        DeclCase{"char name[20] /*#name:Service Name|type:string|pos:1@*/", true,
                 "Service Name", S, 8, 160, 1, 0},
        DeclCase{"char one /*#type:string@*/", true, "one", S, 8, 8, -1, 0},
        DeclCase{"UINT8 b[2] /*#type:bool@*/", true, "b", A, 8, 16, -1, 0},
        DeclCase{"UINT32 f:4 /*#type:bool@*/", true, "f", N, 4, 4, -1, 0},
        DeclCase{"UINT32 t /*#type:string|type:bool@*/", true, "t", S, 32, 32, -1, 0},
        // A ":" inside the annotation neither sets the width nor prevents an array.
        DeclCase{"char n[8] /*#name:a:b|pos:2@*/", true, "a:b", A, 8, 64, 2, 0},
        DeclCase{"UINT32 v /*#name: Spaced Name |pos: 3 | masked: 1@*/", true, "Spaced Name", N,
                 32, 32, 3, 1},
        DeclCase{"UINT32 v /*#name:|pos:2@*/", true, "v", N, 32, 32, 2, 0},
        DeclCase{"UINT32 v /*# \t name:x|pos:0x10|other:7@*/", true, "x", N, 32, 32, 16, 0},
        DeclCase{"UINT32 v /*#name:\"a|b\"|pos:2@*/", true, "\"a|b\"", N, 32, 32, 2, 0},
        DeclCase{"UINT32 v /*#name:{a|b}|pos:2@*/", true, "{a|b}", N, 32, 32, 2, 0},
        DeclCase{"UINT32 v /*#pos:2 // |masked:1@*/", true, "v", N, 32, 32, 2, 0},
        DeclCase{"UINT32 v /*#pos:0xFFFFFFFF@*/", true, "v", N, 32, 32, -1, 0},
        DeclCase{"UINT32 v /*#pos:65535@*/", true, "v", N, 32, 32, 65535, 0},
        DeclCase{"UINT32  two:5", true, "two", N, 5, 5, -1, 0},
        DeclCase{"UINT32\tt", true, "t", N, 32, 32, -1, 0},
        // A stray "@*/" before the annotation start leaves the declaration unannotated.
        // (its ":" then counts as a width).
        DeclCase{"UINT32 z @*/ /*#pos:3", true, "z", N, 3, 3, -1, 0},
        // Rejected declarations.
        Rejected("UINT32a:4"), Rejected("UINT32"), Rejected("UINT8 c[4"),
        Rejected("UINT16 x:0"), Rejected("UINT16 x:"),
        Rejected("unsigned int x"), Rejected("float x"), Rejected("uint32 x"),
        Rejected(""), Rejected(" ; "),
        Rejected("UINT32 v /*#pos:65536@*/"),
        Rejected("UINT32 x[0x80000000]")));  // more bits than a record can hold

// 255 bytes is the longest name accepted, whether it comes from the identifier or from the
// annotation.
TEST(DeclarationNameLengthTest, NamesOver255BytesAreRefused) {
    NodeSchema schema;
    const std::string n255(255, 'n'), n256(256, 'n');
    EXPECT_TRUE(schema.ParseFieldDeclaration("UINT32 " + n255));
    EXPECT_FALSE(schema.ParseFieldDeclaration("UINT32 " + n256));
    EXPECT_TRUE(schema.ParseFieldDeclaration("UINT32 x /*#name:" + n255 + "@*/"));
    EXPECT_FALSE(schema.ParseFieldDeclaration("UINT32 x /*#name:" + n256 + "@*/"));
    // The annotation's name is the field's name; a long identifier under it is
    // never stored.
    EXPECT_TRUE(schema.ParseFieldDeclaration("UINT32 " + n256 + " /*#name:short@*/"));

    NodeSchema parsed;
    // One refused declaration fails the whole template, and no program kind is installed.
    EXPECT_FALSE(ParseText(parsed, TemplateWithProgramBody("UINT32 " + n256 + " /*#pos:1@*/;")));
    EXPECT_FALSE(parsed.HasKind(kProgNode));
}

// An item with no key sends one message: the annotation text from that item on, plus " error". The
// field is still built, and items after the bad one are not read, so their pos stays -1.
TEST(AnnotationMessageTest, ItemWithoutKeyShowsTheRestOfTheAnnotation) {
    struct Case {
        const char* decl;
        const char* message;
        int32_t pos;
    } cases[] = {
        {"UINT32 v /*#pos:2|@*/", " error", 2},  // the empty item after a trailing "|"
        {"UINT32 v /*#pos@*/", "pos error", -1},
        {"UINT32 v /*#name:x|:3|pos:4@*/", ":3|pos:4 error", -1},  // items after it are not read
    };
    for (const Case& c : cases) {
        RecordingPrompter prompter;
        NodeSchema schema;
        schema.SetPrompter(&prompter);
        std::optional<NodeField> f = schema.ParseFieldDeclaration(c.decl);
        ASSERT_TRUE(f) << c.decl;  // the field is still built
        EXPECT_EQ(f->pos, c.pos) << c.decl;
        ASSERT_EQ(prompter.messages().size(), 1u) << c.decl;
        EXPECT_EQ(prompter.messages()[0], c.message);
    }
}

// ---------------------------------------------------------------- bodies and layout

TEST(ParseTemplateTest, PacksFieldsInDeclarationOrder) {
    NodeSchema schema;
    // a:12 takes bits 0 to 11 and b:20 takes bits 12 to 31 of word 0. c[4] starts word 1, and the
    // record is 8 bytes.
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 a:12 /*#pos:1@*/;\n"
                                                          "UINT32 b:20;\n"
                                                          "UINT8 c[4];")));
    const FieldList& f = *schema.GetFieldList(kProgNode, true);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(std::tie(f[0].wordIndex, f[0].bitOffset), std::make_tuple(0u, 0u));
    EXPECT_EQ(std::tie(f[1].wordIndex, f[1].bitOffset), std::make_tuple(0u, 12u));
    EXPECT_EQ(std::tie(f[2].wordIndex, f[2].bitOffset), std::make_tuple(1u, 0u));
    EXPECT_EQ(f[2].kind, FieldKind::Array);
    EXPECT_EQ(f[2].width, 8u);
    EXPECT_EQ(f[2].totalBits, 32u);
    EXPECT_EQ(schema.RecordSize(kProgNode), 8u);
    EXPECT_EQ(schema.Template(kProgNode).declaredCount, 3);
}

TEST(ParseTemplateTest, AcceptsAFieldThatCrossesAWord) {
    NodeSchema schema;
    // b:24 at bit 12 keeps word 0 as its word although it runs past bit 31. The total of 36 bits
    // is not whole bytes, so RecordSize is 0.
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 a:12 /*#pos:1@*/; UINT32 b:24;")));
    const FieldList& f = *schema.GetFieldList(kProgNode, true);
    EXPECT_EQ(f[1].wordIndex, 0u);
    EXPECT_EQ(f[1].bitOffset, 12u);
    EXPECT_EQ(schema.RecordSize(kProgNode), 0u);  // 36 bits: not whole bytes
}

// A 12-bit record is not whole bytes. The helper's tp body is 4 bytes, and kinds out of range give
// 0.
TEST(ParseTemplateTest, RecordSizeIsZeroWhenBitsAreNotWholeBytes) {
    NodeSchema schema;
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 a:12 /*#pos:1@*/;")));
    EXPECT_EQ(schema.RecordSize(kProgNode), 0u);
    EXPECT_EQ(schema.RecordSize(kTpNode), 4u);
    EXPECT_EQ(schema.RecordSize(7), 0u);
    EXPECT_EQ(schema.RecordSize(-1), 0u);
}

// After skipping blanks, line breaks and ";", at most one other character may come before "{".
// With no "{" at all, the body starts right after the marker.
TEST(ParseTemplateTest, BodyFinding) {
    struct Case {
        const char* between;  // text between the program marker and its body
        bool ok;
    } cases[] = {
        {" {", true},     {"\n\t;\r\n{", true}, {" x{", true},  // one other character
        {" xy{", false},  // two
        {" struct {", false},
        {"", true},  // no "{" at all: the body starts right after the marker
    };
    for (const Case& c : cases) {
        std::string text = TemplateWithProgramBody("");
        std::string prog = std::string("/*#prog_node@*/") + c.between +
                           " UINT32 a /*#pos:1@*/; } PROG2;";
        // Replaces the helper's program section, from its marker to the end, with the case's text.
        text.replace(text.find("typedef struct /*#prog_node@*/"), std::string::npos, prog);
        NodeSchema schema;
        EXPECT_EQ(ParseText(schema, text), c.ok) << c.between;
    }
}

// Empty declarations between semicolons and text after the last ";" are not counted, and the count
// is also stored as declaredCount. A missing marker or an unclosed body gives -1.
TEST(ParseTemplateTest, CountsDeclarationsSkippingEmptyOnes) {
    NodeSchema schema;
    std::string text = "/*#tp_node@*/ { ;; UINT32 a /*#pos:1@*/;;\n ; UINT8 b; trailing text }";
    EXPECT_EQ(schema.CountTemplateFields("/*#tp_node@*/", text), 2);
    EXPECT_EQ(schema.Template(kTpNode).declaredCount, 2);
    EXPECT_EQ(schema.CountTemplateFields("/*#sat_node@*/", text), -1);
    EXPECT_EQ(schema.CountTemplateFields("/*#tp_node@*/", "/*#tp_node@*/ { UINT32 a; "), -1);
    // The body ends at the first "}": nested braces are not supported.
    EXPECT_EQ(schema.CountTemplateFields("/*#tp_node@*/",
                                         "/*#tp_node@*/ { UINT32 a; struct { UINT8 b; }; UINT8 c; }"),
              2);
}

TEST(ParseTemplateTest, FailuresLeaveThePreviousSchema) {
    NodeSchema schema;
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 keep /*#pos:1@*/;")));
    // A copy taken before the bad parses, so that the tables can be compared afterwards.
    const NodeSchema before = schema;
    const char* badBodies[] = {
        "UINT32 nopos;",                       // no field with a pos
        "UINT32 a /*#pos:1@*/; float f;",      // unknown type word
        "UINT32 a /*#pos:1@*/; UINT8 c[4;",    // "[" without "]"
        "UINT32 a /*#pos:1@*/; UINT8 w:0;",    // width 0
        "",                                    // no declaration
    };
    for (const char* body : badBodies) {
        EXPECT_FALSE(ParseText(schema, TemplateWithProgramBody(body))) << body;
        EXPECT_EQ(*schema.GetFieldList(kProgNode, true), *before.GetFieldList(kProgNode, true));
        EXPECT_EQ(*schema.GetFieldList(kProgNode, false), *before.GetFieldList(kProgNode, false));
    }
    // A missing marker or closing brace fails as well.
    EXPECT_FALSE(ParseText(schema, "/*#tp_node@*/ { UINT32 a /*#pos:1@*/; }"));
    std::string unclosed = TemplateWithProgramBody("UINT32 a /*#pos:1@*/;");
    unclosed.erase(unclosed.rfind('}'));
    EXPECT_FALSE(ParseText(schema, unclosed));
    // The column count still comes from the earlier "keep" body.
    EXPECT_EQ(schema.ColumnCount(kProgNode), 1);
}

// The def_prog body has no pos items, yet its position list is the declared list itself. That
// gives 2 columns and 4 + 2 = 6 bytes.
TEST(ParseTemplateTest, DefProgBodyIsOptionalAndKeptWhenAbsent) {
    NodeSchema schema;
    std::string withDef = TemplateWithProgramBody("UINT32 a /*#pos:1@*/;") +
                          "typedef struct /*#def_prog_node@*/ { UINT32 d; UINT16 e; } DEF;";
    ASSERT_TRUE(ParseText(schema, withDef));
    ASSERT_TRUE(schema.HasKind(kDefProgNode));
    EXPECT_EQ(schema.ColumnCount(kDefProgNode), 2);
    EXPECT_EQ(schema.GetFieldList(kDefProgNode, false), schema.GetFieldList(kDefProgNode, true));
    EXPECT_EQ(schema.RecordSize(kDefProgNode), 6u);

    // A template without a def_prog body leaves the earlier def_prog kind in place.
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 b /*#pos:1@*/;")));
    EXPECT_EQ(schema.ColumnCount(kDefProgNode), 2);
    EXPECT_EQ((*schema.GetFieldList(kProgNode, true))[0].name, "b");
}

TEST(ParseNodeTemplateTest, FailingDeclarationKeepsTheFieldsBeforeIt) {
    NodeSchema schema;
    std::string text = "/*#prog_node@*/ { UINT32 a /*#pos:1@*/; UINT8 b; bogus c; UINT8 d; }";
    // The result is empty both when a declaration fails partway and when the marker is absent.
    // Fields parsed before "bogus" stay installed.
    EXPECT_TRUE(schema.ParseNodeTemplate("/*#prog_node@*/", text).empty());
    ASSERT_TRUE(schema.HasKind(kProgNode));
    const FieldList& f = *schema.GetFieldList(kProgNode, true);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].name, "b");
    EXPECT_TRUE(schema.ParseNodeTemplate("/*#nothing@*/", text).empty());
}

// ---------------------------------------------------------------- position tables

TEST(PositionTableTest, ColumnsRunToTheFirstGap) {
    NodeSchema schema;
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 a /*#pos:1@*/;"
                                                          "UINT32 b /*#pos:2@*/;"
                                                          "UINT32 d /*#pos:4@*/;"
                                                          "UINT32 none;")));
    const FieldList& table = *schema.GetFieldList(kProgNode, false);
    // The highest pos is 4, so the table has 6 entries. Columns stop at the first gap, index 2,
    // which gives 2.
    ASSERT_EQ(table.size(), 6u);  // maxPos + 2
    EXPECT_EQ(table[0].name, "a");
    EXPECT_EQ(table[1].name, "b");
    EXPECT_TRUE(table[2].IsEmpty());
    EXPECT_EQ(table[3].name, "d");
    EXPECT_TRUE(table[4].IsEmpty() && table[5].IsEmpty());
    EXPECT_EQ(schema.ColumnCount(kProgNode), 2);
    EXPECT_EQ(FindFieldIndex(&table, "d"), 3);
    // Searching for "" finds no empty entry. Kind 9 is out of range, so it gives 0 columns.
    EXPECT_EQ(FindFieldIndex(&table, ""), -1);  // empty entries never match
    EXPECT_EQ(schema.ColumnCount(9), 0);
}

TEST(PositionTableTest, LaterFieldWithTheSamePosWins) {
    NodeSchema schema;
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 first /*#pos:1@*/;"
                                                          "UINT32 second /*#pos:1@*/;")));
    const FieldList& table = *schema.GetFieldList(kProgNode, false);
    // The later field replaces the earlier one at pos 1, and its copy keeps word 1. The declared
    // list still holds "first" at index 0.
    EXPECT_EQ(table[0].name, "second");
    EXPECT_EQ(table[0].wordIndex, 1u);  // the copy keeps its own position
    EXPECT_EQ(FindFieldIndex(schema.GetFieldList(kProgNode, true), "first"), 0);
}

TEST(PositionTableTest, ColumnCountFollowsAReplacedTable) {
    NodeSchema schema;
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 a /*#pos:1@*/; UINT32 b /*#pos:2@*/;")));
    EXPECT_EQ(schema.ColumnCount(kProgNode), 2);
    ASSERT_TRUE(ParseText(schema, TemplateWithProgramBody("UINT32 a /*#pos:1@*/;")));
    EXPECT_EQ(schema.ColumnCount(kProgNode), 1);
    // Clearing a kind removes both lists, and its column count becomes 0.
    schema.ClearNodeKind(kProgNode);
    EXPECT_FALSE(schema.HasKind(kProgNode));
    EXPECT_EQ(schema.ColumnCount(kProgNode), 0);
    EXPECT_EQ(schema.GetFieldList(kProgNode, true), nullptr);
    EXPECT_EQ(schema.GetFieldList(kProgNode, false), nullptr);
}

TEST(FindFieldIndexTest, ExactCaseSensitiveNames) {
    FieldList list(2);
    list[0].name = "sat_id";
    list[0].width = 32;
    list[1].name = "Service Name";
    list[1].width = 8;
    // Matching is exact and case sensitive, with no prefix matches, and a null list gives -1.
    EXPECT_EQ(FindFieldIndex(&list, "sat_id"), 0);
    EXPECT_EQ(FindFieldIndex(&list, "SAT_ID"), -1);
    EXPECT_EQ(FindFieldIndex(&list, "Service Name"), 1);
    EXPECT_EQ(FindFieldIndex(&list, "Service"), -1);
    EXPECT_EQ(FindFieldIndex(nullptr, "sat_id"), -1);
}

TEST(ParseTemplateTest, LongAnnotationWithManyItems) {
    std::string items;
    // The 5000 "other" items ahead of pos must not stop pos from being read.
    for (int i = 0; i < 5000; ++i) items += "other:1|";
    items += "pos:1";
    NodeSchema schema;
    std::optional<NodeField> f = schema.ParseFieldDeclaration("UINT32 v /*#" + items + "@*/");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pos, 1);
}

}  // namespace
}  // namespace cf
