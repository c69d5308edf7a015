/*
 * Tests the tab-separated text list import against a fixture that holds a database, a navigator
 * tree, a profile, a file directory and a prompter. A satellite line opens a section, and each
 * program line after it joins or creates a transponder keyed by frequency, polarisation and symbol
 * rate. The tests check the stored records and their per-parent ids, that the tree built during
 * import matches one rebuilt from the database, and how reading stops. They also cover file-level
 * failures and their messages, the optional summary counts, name decoding and truncation, and
 * running out of ids, slots or database space.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <tuple>

#include "ImportTestUtil.h"
#include "TextFileImport.h"

using namespace cf;
using namespace cf::test;

namespace {

class TextFileImportTest : public ::testing::Test {
protected:
    // Every import in one test writes `list.txt` again into the same fixture, so records from an
    // earlier import stay in the database.
    bool Import(const std::string& content) {
        return ImportTextFile(f.db, f.nav, f.profile, f.Write("list.txt", content));
    }
    int Programs() const { return static_cast<int>(f.Live(kProgNode).size()); }

    ImportFixture f;
};

// A line that starts with ';' is skipped and does not count as a program.
const std::string kComment = TextLine({";name", "ttx", "video", "a1", "a2", "a3", "pcr", "frq", "sym",
                                       "pol", "level", "factory", "type"});

TEST_F(TextFileImportTest, BuildsSatellitesTransponderAndProgramsWithTheirTree) {
    // Favorite group 0 takes its name from this profile entry.
    f.profile.set("Project Favor Group", "FavGroup0", "News");
    const std::string list = kComment + TextSatelliteLine("Astra 19.2E", "9750") +
                             TextProgramLine("Das Erste HD", "11494", "H", "22000", "5101", "1") +
                             TextProgramLine("ZDF HD", "11362", "h", "22000", "6110", "1") +
                             TextProgramLine("arte HD", "11494", "H", "22000", "6210", "1") +
                             TextProgramLine("Bayern 3", "11494", "V", "22000", "0", "0") +
                             TextSatelliteLine("Hot Bird 13E", "10600") +
                             TextProgramLine("Rai 1", "10992", "V", "27500", "512", "1");
    ASSERT_TRUE(Import(list));
    EXPECT_TRUE(f.prompter.shown().empty());

    // Satellites take slots 0 and 1 in file order.
    ASSERT_EQ(f.Live(kSatNode), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.Get(kSatNode, 0, "satname"), "Astra 19.2E");
    // 11 characters stored as UTF-16 make 22 bytes.
    EXPECT_EQ(f.Get(kSatNode, 0, "name_len"), "22");
    EXPECT_EQ(f.Get(kSatNode, 1, "sat_id"), "2");
    // Imported satellites get these fixed settings, and lnb_low comes from the satellite line.
    for (auto [field, value] : {std::pair{"k22", "1"}, {"v12", "0"}, {"DiSEqC_port", "2"},
                                {"lnb_low", "9750"}, {"lnb_power", "1"}})
        EXPECT_EQ(f.Get(kSatNode, 0, field), value) << field;
    EXPECT_EQ(f.Get(kSatNode, 1, "lnb_low"), "10600");

    // (sat_id, tp_id) -> frq, pol
    std::map<std::pair<uint32_t, uint32_t>, std::pair<std::string, std::string>> tps;
    for (int s : f.Live(kTpNode))
        tps[{f.Number(kTpNode, s, "sat_id"), f.Number(kTpNode, s, "tp_id")}] = {
            f.Get(kTpNode, s, "frq") + "/" + f.Get(kTpNode, s, "sym"), f.Get(kTpNode, s, "pol")};
    using Tp = std::pair<std::string, std::string>;
    // ZDF's lower-case "h" counts as H, and H is stored as 0. Bayern 3 is V at the same frequency
    // as Das Erste, so it gets a third transponder.
    EXPECT_EQ(tps, (std::map<std::pair<uint32_t, uint32_t>, Tp>{{{1, 1}, {"11494/22000", "0"}},
                                                                {{1, 2}, {"11362/22000", "0"}},
                                                                {{1, 3}, {"11494/22000", "1"}},
                                                                {{2, 1}, {"10992/27500", "1"}}}));

    std::vector<std::tuple<std::string, uint32_t, uint32_t, uint32_t>> programs;
    for (int s : f.Live(kProgNode)) {
        programs.emplace_back(f.Get(kProgNode, s, "Service Name"), f.Number(kProgNode, s, "sat_id"),
                              f.Number(kProgNode, s, "tp_id"), f.Number(kProgNode, s, "prog_id"));
        // The audio count, first audio PID, PCR PID and level are expected to be the same for all
        // five programs.
        EXPECT_EQ(f.Get(kProgNode, s, "audio_count"), "3");
        EXPECT_EQ(f.Get(kProgNode, s, "Audio Pid1"), "102");
        EXPECT_EQ(f.Get(kProgNode, s, "PCR Pid"), "101");
        EXPECT_EQ(f.Get(kProgNode, s, "level"), "1");
    }
    using P = std::tuple<std::string, uint32_t, uint32_t, uint32_t>;
    // prog_id is numbered within each transponder, so arte HD joins transponder 1 as program 2.
    EXPECT_EQ(programs, (std::vector<P>{{"Das Erste HD", 1, 1, 1}, {"ZDF HD", 1, 2, 1},
                                        {"arte HD", 1, 1, 2}, {"Bayern 3", 1, 3, 1},
                                        {"Rai 1", 2, 1, 1}}));
    EXPECT_EQ(f.Get(kProgNode, 0, "name_len"), "24");
    EXPECT_EQ(f.Get(kProgNode, 0, "Video Pid"), "5101");
    // Slot 3 is Bayern 3, whose line gives type 0.
    EXPECT_EQ(f.Get(kProgNode, 3, "Service Type"), "0");

    const NavItem* root = f.nav.SatelliteRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(f.nav.topLevel(0)->text(), "All Services");
    EXPECT_EQ(root->parent(), f.nav.topLevel(0));
    ASSERT_EQ(root->childCount(), 2);
    const NavItem* astra = root->child(0);
    ASSERT_EQ(astra->childCount(), 3);
    // A transponder label is "[ tp_id ]", two spaces, then frequency, polarisation letter and
    // symbol rate joined by underscores.
    EXPECT_EQ(astra->child(0)->text(), "[ 1 ]  TP_11494_H_22000");
    EXPECT_EQ(astra->child(1)->text(), "[ 2 ]  TP_11362_H_22000");
    EXPECT_EQ(astra->child(2)->text(), "[ 3 ]  TP_11494_V_22000");
    const NavNode* tp3 = astra->child(2)->node();
    EXPECT_EQ(tp3->kind, kNavTransponder);
    // A transponder node's id is its satellite's id.
    EXPECT_EQ(tp3->id, 1u);
    EXPECT_EQ(tp3->tpId, 3u);
    EXPECT_EQ(tp3->parentNode, astra->node());
    EXPECT_EQ(root->child(1)->child(0)->text(), "[ 1 ]  TP_10992_V_27500");

    ASSERT_NE(f.nav.FavoriteRootItem(), nullptr);
    EXPECT_EQ(f.nav.FavoriteRootItem()->text(), "Favorite Group");
    // The favorite root always gets 32 group items, and only the named ones take the profile's
    // names.
    ASSERT_EQ(f.nav.FavoriteRootItem()->childCount(), 32);
    EXPECT_EQ(f.nav.FavoriteRootItem()->child(0)->text(), "News");
    // Group numbers start at 1, so the last item is group 32.
    EXPECT_EQ(f.nav.FavoriteRootItem()->child(31)->node()->slotOrGroup, 32u);

    // The tree built while importing is the one the database itself gives.
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
}

// A satellite, a good program, the probe line, another good program.
struct LineCase {
    // Case label, also used to build the test name.
    const char* what;
    std::string probe;
    // The probe sits between programs One and Two, so this count shows whether reading went past
    // it.
    int programs;  // 1: reading stopped at the probe; 2: probe ignored; 3: probe imported
};

class TextLineRules : public TextFileImportTest, public ::testing::WithParamInterface<LineCase> {};

// A stopped read is not a failure: the import still succeeds, shows nothing and builds the
// favorite tree.
TEST_P(TextLineRules, ReadingStopsAtTheFirstUnreadableLine) {
    const std::string list = TextSatelliteLine("Sat") + TextProgramLine("One", "11700", "H", "27500") +
                             GetParam().probe + TextProgramLine("Two", "11700", "H", "27500");
    EXPECT_TRUE(Import(list)) << GetParam().what;
    EXPECT_EQ(Programs(), GetParam().programs) << GetParam().what;
    EXPECT_TRUE(f.prompter.shown().empty());
    EXPECT_NE(f.nav.FavoriteRootItem(), nullptr) << "the import completes after a stop";
}

// A program line has 13 tabs, which give 14 fields.
std::string Tabs(int n) { return std::string(size_t(n), '\t'); }

INSTANTIATE_TEST_SUITE_P(
    Lines, TextLineRules,
    ::testing::Values(
        LineCase{"12 TABs", "P" + Tabs(12) + "\r\n", 1},
        LineCase{"14 TABs", "P" + Tabs(14) + "\r\n", 1},
        LineCase{"no CR", "P" + Tabs(13) + "\n", 1},
        LineCase{"CR cuts the line before its TABs", "P\r" + Tabs(13) + "\n", 1},
        LineCase{"empty line", "\r\n", 1},
        LineCase{"field of 100 characters", TextProgramLine(std::string(100, 'x'), "1", "H", "2"), 1},
        LineCase{"field of 99 characters", TextProgramLine(std::string(99, 'x'), "1", "H", "2"), 3},
        LineCase{"99 two-byte characters",
                 TextProgramLine([] { std::string s; for (int i = 0; i < 99; ++i) s += "\xC3\xA4"; return s; }(),
                                 "1", "H", "2"),
                 3},
        LineCase{"text behind the 13th TAB", "Three" + Tabs(7) + "1\t2\tH" + Tabs(4) + "tail\r\n", 3},
        LineCase{"comment", ";note" + Tabs(13) + "\r\n", 2},
        LineCase{"NUL bytes", TextProgramLine(std::string("N\0UL", 4), std::string("1\0", 2), "H", "2"), 3}),
    [](const auto& info) {
        // gtest test names may hold only letters, digits and underscores, so every other character
        // becomes '_'.
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(TextFileImportTest, LastLineWithoutLineEndIsNotImported) {
    std::string last = TextProgramLine("Two", "11700", "H", "27500");
    // Dropping the last two bytes removes the CR LF, so the final line is not complete.
    last.resize(last.size() - 2);  // no CR LF
    EXPECT_TRUE(Import(TextSatelliteLine("Sat") + TextProgramLine("One", "11700", "H", "27500") + last));
    EXPECT_EQ(Programs(), 1);
}

// The cut line is followed by a bare "\n", so that line has no CR, reading stops there, and it and
// the program after it are the two unread lines.
TEST_F(TextFileImportTest, SummaryCountsProgramsAndTheLinesLeftUnread) {
    const std::string sat = TextSatelliteLine("Sat");
    const std::string one = TextProgramLine("One", "11700", "H", "27500");
    std::string cut = TextProgramLine("Two", "11700", "H", "27500");
    cut.resize(cut.size() - 2);  // no CR LF: reading stops there
    ImportSummary summary;
    ASSERT_TRUE(ImportTextFile(f.db, f.nav, f.profile,
                               f.Write("a.txt", sat + one + one + cut + "\n" + one), &summary));
    EXPECT_TRUE(summary.import);
    EXPECT_EQ(summary.programs, 2);
    EXPECT_EQ(summary.unreadLines, 2);
    EXPECT_EQ(summary.programs, Programs());
    // The same summary is reused: it counts this import alone, although program One from it is
    // added to the three already stored.
    ASSERT_TRUE(ImportTextFile(f.db, f.nav, f.profile, f.Write("b.txt", sat + one), &summary));
    EXPECT_EQ(summary.programs, 1);
    EXPECT_EQ(summary.LeftOut(), 0);
}

// File contents paired with the single message its failed import must show.
struct FailureCase {
    const char* what;
    std::string content;
    const char* message;
};

class TextImportFailures : public TextFileImportTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TextImportFailures, ShowTheirMessageAndFail) {
    EXPECT_FALSE(Import(GetParam().content)) << GetParam().what;
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{GetParam().message}) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextImportFailures,
    ::testing::Values(
        FailureCase{"UTF-16 little endian", "\xFF\xFE*\0S\0", "not unicode format."},
        FailureCase{"UTF-16 big endian", "\xFE\xFF\0*\0S", "not unicode format."},
        FailureCase{"program first", kComment + TextProgramLine("One", "1", "H", "2"),
                    "Unrecognized Text File!"}));

TEST_F(TextFileImportTest, MissingFileAndEmptyPath) {
    EXPECT_FALSE(ImportTextFile(f.db, f.nav, f.profile, f.dir.File("absent.txt")));
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"Open file failed!"});
    f.prompter.clear();
    // An empty path fails without showing a message.
    EXPECT_FALSE(ImportTextFile(f.db, f.nav, f.profile, ""));
    EXPECT_TRUE(f.prompter.messages().empty());
}

// Each prefix of the list, from empty to whole, is imported into a fresh fixture.
TEST_F(TextFileImportTest, ListCutAtEveryByteImportsItsWholeLines) {
    const std::string list = kComment + TextSatelliteLine("Astra") +
                             TextProgramLine("One", "11494", "H", "22000") + TextSatelliteLine("Hot Bird") +
                             TextProgramLine("Two", "10992", "V", "27500");
    size_t lastPrograms = 0;
    for (size_t length = 0; length <= list.size(); ++length) {
        ImportFixture g;
        ASSERT_TRUE(ImportTextFile(g.db, g.nav, g.profile, g.Write("cut.txt", list.substr(0, length))))
            << length;
        const size_t programs = g.Live(kProgNode).size();
        // Cutting off more bytes never adds programs, and every prefix leaves the tree matching
        // the database.
        EXPECT_GE(programs, lastPrograms);
        lastPrograms = programs;
        EXPECT_EQ(DumpTree(g.nav), RebuiltTree(g.db)) << length;
    }
    EXPECT_EQ(lastPrograms, 2u);
}

TEST_F(TextFileImportTest, Utf8ByteOrderMarkIsSkipped) {
    // The UTF-8 byte-order mark is dropped, so it does not end up in the first satellite's name.
    EXPECT_TRUE(Import("\xEF\xBB\xBF" + TextSatelliteLine("Sat") + TextProgramLine("One", "1", "H", "2")));
    EXPECT_EQ(f.Get(kSatNode, 0, "satname"), "Sat");
    EXPECT_EQ(Programs(), 1);
}

TEST_F(TextFileImportTest, PolarisationAndKeyDecideWhichProgramsShareATransponder) {
    std::string list = TextSatelliteLine("Sat");
    // Each program is named after the polarisation it carries.
    for (const char* pol : {"H", "h", "V", "v", "x", "Horizontal"})
        list += TextProgramLine(pol, "11700", pol, "27500");
    // 0x2DB4 is 11700 in hex, written here in two spellings.
    list += TextProgramLine("hex", "0x2DB4", "H", "27500") + TextProgramLine("HEX", "0X2db4", "H", "27500");
    ASSERT_TRUE(Import(list));
    const NavItem* sat = f.nav.SatelliteRootItem()->child(0);
    ASSERT_EQ(sat->childCount(), 3);
    EXPECT_EQ(sat->child(0)->text(), "[ 1 ]  TP_11700_H_27500");
    EXPECT_EQ(sat->child(1)->text(), "[ 2 ]  TP_11700_V_27500");
    // The hex frequencies do not join transponder 1, although their value matches, yet they share
    // one transponder regardless of case. The label keeps the first spelling, while frq stores the
    // decimal value.
    EXPECT_EQ(sat->child(2)->text(), "[ 3 ]  TP_0x2DB4_H_27500");
    EXPECT_EQ(f.Get(kTpNode, 2, "frq"), "11700");
    std::vector<uint32_t> tpOfProgram;
    for (int s : f.Live(kProgNode)) tpOfProgram.push_back(f.Number(kProgNode, s, "tp_id"));
    // Only "H" and "h" go to the horizontal transponder, and "x" and "Horizontal" join V and v.
    EXPECT_EQ(tpOfProgram, (std::vector<uint32_t>{1, 1, 2, 2, 2, 2, 3, 3}));
}

// Each id is the lowest one that no earlier node of the same parent holds (0
// when none is left).
void ExpectLowestFreeIds(const ImportFixture& f) {
    struct Kind {
        int kind;
        const char* own;
        uint32_t max;
    };
    // Satellite ids stop at 254, and transponder and program ids stop at 1023.
    for (Kind k : {Kind{kSatNode, "sat_id", 254}, Kind{kTpNode, "tp_id", 1023},
                   Kind{kProgNode, "prog_id", 1023}}) {
        std::map<std::string, std::set<uint32_t>> taken;
        for (int s : f.Live(k.kind)) {
            std::string parent;
            // Transponders are grouped by satellite id, and programs by satellite and transponder
            // id, while satellites all share one group keyed by the empty string.
            if (k.kind != kSatNode) parent = f.Get(k.kind, s, "sat_id");
            if (k.kind == kProgNode) parent += "/" + f.Get(k.kind, s, "tp_id");
            std::set<uint32_t>& ids = taken[parent];
            uint32_t expected = 1;
            while (expected <= k.max && ids.count(expected)) ++expected;
            const uint32_t id = f.Number(k.kind, s, k.own);
            // Once every id up to the maximum is taken, 0 is expected.
            EXPECT_EQ(id, expected <= k.max ? expected : 0) << k.own << " of slot " << s;
            // A 0 is added to the taken set too, but the loop only looks for ids from 1, so more
            // 0s stay valid.
            ids.insert(id);
        }
    }
}

// 256 satellites, each with one program at its own frequency, so each satellite has one
// transponder.
TEST_F(TextFileImportTest, IdsAreTheLowestFreeEvenWhenSatelliteIdsRunOut) {
    std::string list;
    for (int i = 0; i < 256; ++i)
        list += TextSatelliteLine("S" + std::to_string(i)) +
                TextProgramLine("P", std::to_string(10000 + i), "V", "27500");
    ASSERT_TRUE(Import(list));
    EXPECT_EQ(f.Get(kSatNode, 253, "sat_id"), "254");
    // After id 254 the last two satellites get 0.
    EXPECT_EQ(f.Get(kSatNode, 254, "sat_id"), "0") << "no free satellite id";
    EXPECT_EQ(f.Get(kSatNode, 255, "sat_id"), "0");
    // The two satellites without an id share one TP numbering.
    EXPECT_EQ(f.Get(kTpNode, 254, "tp_id"), "1");
    // Both satellites with id 0 count as one parent for transponder numbering, so the second one's
    // transponder is number 2.
    EXPECT_EQ(f.Get(kTpNode, 255, "tp_id"), "2");
    ExpectLowestFreeIds(f);
    const NavItem* last = f.nav.SatelliteRootItem()->child(255);
    ASSERT_EQ(last->childCount(), 1);
    // The tree label shows that shared number.
    EXPECT_EQ(last->child(0)->text(), "[ 2 ]  TP_10255_V_27500");
}

TEST_F(TextFileImportTest, GeneratedListKeepsIdsAndTreeConsistent) {
    // 3000 programs spread over 10 satellites and 300 transponders.
    ASSERT_TRUE(Import(GenerateTextList(3000, 10, 300)));
    EXPECT_EQ(f.Live(kSatNode).size(), 10u);
    EXPECT_EQ(f.Live(kTpNode).size(), 300u);
    EXPECT_EQ(Programs(), 3000);
    ExpectLowestFreeIds(f);
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
}

TEST_F(TextFileImportTest, ImportedListSavesAndReadsBackEqual) {
    f.profile.set("Project Favor Group", "FavGroup1", "Sport");
    // Adds single bytes above 0x7F to names, so the save and read-back paths also carry converted
    // names.
    ASSERT_TRUE(Import(GenerateTextList(600, 4, 40) + TextSatelliteLine("M\xFCnchen") +
                       TextProgramLine("Caf\xE9", "12000", "H", "27500")));
    ExpectSavedFilesReadBackEqual(f);
    ExpectImageAreasReadBackEqual(f);
}

TEST_F(TextFileImportTest, NamesAreDecodedAndFitTheirField) {
    const std::string longName(40, 'L');
    ASSERT_TRUE(Import(TextSatelliteLine(longName) + TextProgramLine("M\xFCnchen", "1", "H", "2") +
                       TextProgramLine(std::string("AB\0CD", 5), "1", "H", "2") +
                       TextSatelliteLine("K\xC3\xB6ln")));
    // satname holds 29 UTF-16 units besides its terminator.
    EXPECT_EQ(f.Get(kSatNode, 0, "satname"), std::string(29, 'L'));
    EXPECT_EQ(f.Get(kSatNode, 0, "name_len"), "58");
    EXPECT_EQ(f.nav.SatelliteRootItem()->child(0)->text(), std::string(29, 'L'));
    // A byte that is not valid UTF-8 is read as Latin-1 and stored as UTF-8.
    EXPECT_EQ(f.Get(kProgNode, 0, "Service Name"), "M\xC3\xBCnchen") << "Latin-1 byte taken as such";
    EXPECT_EQ(f.Get(kProgNode, 0, "name_len"), "14");
    // The name ends at its first NUL, so only "AB" is kept, which makes 4 bytes.
    EXPECT_EQ(f.Get(kProgNode, 1, "Service Name"), "AB");
    EXPECT_EQ(f.Get(kProgNode, 1, "name_len"), "4");
    // Valid UTF-8 is kept: "Köln" is 4 characters, 8 bytes.
    EXPECT_EQ(f.Get(kSatNode, 1, "satname"), "K\xC3\xB6ln") << "UTF-8 stays UTF-8";
    EXPECT_EQ(f.Get(kSatNode, 1, "name_len"), "8");
}

TEST_F(TextFileImportTest, FullDatabaseEndsTheImportWithoutMessage) {
    // The bulky schema leaves room for more than 50 of the 120 programs but not for all of them.
    ImportFixture bulky(BulkySchema());
    ASSERT_TRUE(bulky.schema.HasKind(kProgNode));
    std::string list = TextSatelliteLine("Sat");
    for (int i = 0; i < 120; ++i) list += TextProgramLine("P" + std::to_string(i), "11700", "H", "27500");
    // When the database fills up, the import returns false, shows no message and keeps what it had
    // stored.
    EXPECT_FALSE(ImportTextFile(bulky.db, bulky.nav, bulky.profile, bulky.Write("big.txt", list)));
    EXPECT_TRUE(bulky.prompter.shown().empty());
    EXPECT_TRUE(bulky.db.DatabaseFull());
    const size_t programs = bulky.Live(kProgNode).size();
    EXPECT_GT(programs, 50u);
    EXPECT_LT(programs, 120u);
    // All the programs share one transponder, so their prog_ids run 1, 2, 3 and so on, and the
    // last one equals the count.
    EXPECT_EQ(bulky.Number(kProgNode, bulky.Live(kProgNode).back(), "prog_id"), programs);
}

TEST_F(TextFileImportTest, SatelliteThatFindsNoSlotEndsTheImport) {
    std::string list;
    // One satellite more than the view can hold.
    for (int i = 0; i < kMaxViewSlots + 1; ++i) list += TextSatelliteLine("S");
    EXPECT_FALSE(Import(list));
    // The satellites that found a slot stay stored.
    EXPECT_EQ(static_cast<int>(f.Live(kSatNode).size()), kMaxViewSlots);
    EXPECT_TRUE(f.prompter.shown().empty());
}

}  // namespace
