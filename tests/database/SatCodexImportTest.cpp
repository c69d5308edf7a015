/*
 * Checks SatCodexImport, which reads SDX channel records and folds them into satellite,
 * transponder and program nodes of a database, plus a navigation tree. Each test builds record
 * bytes with SdxRecordBuilder and writes them to a file through an ImportFixture. It then imports
 * the file and checks the live node slots, their fields, the prompter's messages, and that the
 * navigation tree equals one rebuilt from the database. Tests that loop over cases make a fresh
 * ImportFixture per case, so no nodes carry over between cases. The parameterized suite at the end
 * reads external lists and skips when they are absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "FileUtil.h"
#include "ImportTestUtil.h"
#include "SatCodexImport.h"

using namespace cf;
using namespace cf::test;

namespace {

// Wraps one ImportFixture; gtest builds a new fixture for each test, so every test starts from an
// empty database.
class SatCodexImportTest : public ::testing::Test {
protected:
    // Writes the bytes to "list.sdx" and imports them. The tests expect 1 when the file could be
    // read and 0 when it could not. With withoutPids false, records lacking PIDs form no program.
    int Import(const std::string& bytes, int audioChannel = kAudioLeft, bool withoutPids = false) {
        return SatCodexImport(f.db, f.nav, f.profile, f.Write("list.sdx", bytes), audioChannel,
                              withoutPids);
    }
    // Names come in slot order of the live programs, which the tests compare against file order.
    std::vector<std::string> ServiceNames() const {
        std::vector<std::string> names;
        for (int s : f.Live(kProgNode)) names.push_back(f.Get(kProgNode, s, "Service Name"));
        return names;
    }
    // Counts live slots only; slots freed by duplicates are not counted.
    size_t Count(int kind) const { return f.Live(kind).size(); }
    // (sat_id, tp_id, prog_id) of every live program, in slot order.
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> ProgramIds() const {
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> ids;
        for (int s : f.Live(kProgNode))
            ids.emplace_back(f.Number(kProgNode, s, "sat_id"), f.Number(kProgNode, s, "tp_id"),
                             f.Number(kProgNode, s, "prog_id"));
        return ids;
    }

    // Gives access to the database, navigation tree, profile, prompter and file writer used by
    // every helper above.
    ImportFixture f;
};

using Ids = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;

// Each call returns a new builder, so chained setters in one test never leak into another record.
// Orbit "0192" is read as sat_orbit 192 and Frequency "011700" as frq 11700.
SdxRecordBuilder Astra() {
    SdxRecordBuilder r;
    r.Satellite("Astra 1 (19.2E)").Orbit("0192").Frequency("011700").Polarisation("0").SymbolRate("27500")
        .TransportStreamId("1101").NetworkId("1");
    return r;
}

// Its frequency of 3840 lies in the C band, which the first test expects to give LNB frequencies
// of 5150. It sets no transport stream or network id.
SdxRecordBuilder HotBird() {
    SdxRecordBuilder r;
    r.Satellite("Hot Bird 13E").Orbit("0130").Frequency("003840").Polarisation("1").SymbolRate("27500");
    return r;
}

// Expected ids follow this rule: sat_id counts satellites, tp_id restarts at 1 within each
// satellite, and prog_id restarts at 1 within each transponder. So the two records on Astra 11700
// give (1,1,1) and (1,1,2), Astra 11494 gives (1,2,1), and Hot Bird gives (2,1,1).
TEST_F(SatCodexImportTest, FoldsRecordsIntoSatellitesTranspondersAndPrograms) {
    const std::string file =
        Astra().TvProgram("Das Erste HD").AudioPid("5102").PcrPid("5101").ServiceId("28106").bytes() +
        Astra().Tv(false).Name("Bayern 3").AudioPid("0112").bytes() +
        Astra().Frequency("011494").Polarisation("1").SymbolRate("22000")
            .TvProgram("ZDF HD").AudioPid("Left").ServiceId("Right").bytes() +
        HotBird().TvProgram("Rai 1").bytes();
    // kAudioStereo is stored in every program as audio_channel "2", as the loop below checks.
    ASSERT_EQ(Import(file, kAudioStereo), 1);
    EXPECT_TRUE(f.prompter.shown().empty());

    ASSERT_EQ(Count(kSatNode), 2u);
    EXPECT_EQ(f.Get(kSatNode, 0, "sat_id"), "1");
    EXPECT_EQ(f.Get(kSatNode, 0, "satname"), "Astra 1 (19.2E)");
    // name_len is twice the character count: the 15 characters of "Astra 1 (19.2E)" give 30, and
    // the 12 of "Das Erste HD" give 24.
    EXPECT_EQ(f.Get(kSatNode, 0, "name_len"), "30");
    EXPECT_EQ(f.Get(kSatNode, 0, "sat_orbit"), "192");
    // A Ku-band satellite gets 11300 for both LNB values.
    EXPECT_EQ(f.Get(kSatNode, 0, "lnb_low"), "11300");
    EXPECT_EQ(f.Get(kSatNode, 0, "lnb_high"), "11300");
    EXPECT_EQ(f.Get(kSatNode, 1, "sat_id"), "2");
    EXPECT_EQ(f.Get(kSatNode, 1, "lnb_low"), "5150") << "C band";
    EXPECT_EQ(f.Get(kSatNode, 1, "lnb_high"), "5150");

    ASSERT_EQ(Count(kTpNode), 3u);
    EXPECT_EQ(f.Get(kTpNode, 0, "frq"), "11700");
    EXPECT_EQ(f.Get(kTpNode, 0, "sym"), "27500");
    EXPECT_EQ(f.Get(kTpNode, 0, "pol"), "1") << "polarisation column 0 is stored as 1";
    EXPECT_EQ(f.Get(kTpNode, 0, "t_s_id"), "1101");
    EXPECT_EQ(f.Get(kTpNode, 0, "network_id"), "1");
    EXPECT_EQ(f.Get(kTpNode, 1, "pol"), "0");
    EXPECT_EQ(f.Get(kTpNode, 1, "tp_id"), "2");

    EXPECT_EQ(ProgramIds(), (Ids{{1, 1, 1}, {1, 1, 2}, {1, 2, 1}, {2, 1, 1}}));
    EXPECT_EQ(f.Get(kProgNode, 0, "Service Name"), "Das Erste HD") << "joined from both name columns";
    EXPECT_EQ(f.Get(kProgNode, 0, "name_len"), "24");
    EXPECT_EQ(f.Get(kProgNode, 0, "Service Type"), "1");
    // No VideoPid was set, so this is the builder's default video column.
    EXPECT_EQ(f.Get(kProgNode, 0, "Video Pid"), "101");
    EXPECT_EQ(f.Get(kProgNode, 0, "Audio Pid1"), "5102");
    EXPECT_EQ(f.Get(kProgNode, 0, "PCR Pid"), "5101");
    EXPECT_EQ(f.Get(kProgNode, 0, "Service ID"), "28106");
    EXPECT_EQ(f.Get(kProgNode, 1, "Service Type"), "0");
    // Text in a numeric column does not drop the record; the program is still built with the
    // values shown.
    EXPECT_EQ(f.Get(kProgNode, 2, "Audio Pid1"), "0") << "Left";
    EXPECT_EQ(f.Get(kProgNode, 2, "Service ID"), "1") << "Right";
    for (int s : f.Live(kProgNode)) {
        EXPECT_EQ(f.Get(kProgNode, s, "audio_count"), "1");
        EXPECT_EQ(f.Get(kProgNode, s, "audio_channel"), "2");
    }

    // One child per satellite, in sat_id order. Each transponder child is labelled "[ tp_id ]
    // TP_freq_pol_sym", where stored pol 1 shows as V and pol 0 as H.
    const NavItem* root = f.nav.SatelliteRootItem();
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(), "Astra 1 (19.2E)");
    ASSERT_EQ(root->child(0)->childCount(), 2);
    EXPECT_EQ(root->child(0)->child(0)->text(), "[ 1 ]  TP_11700_V_27500");
    EXPECT_EQ(root->child(0)->child(1)->text(), "[ 2 ]  TP_11494_H_22000");
    EXPECT_EQ(root->child(1)->child(0)->text(), "[ 1 ]  TP_3840_H_27500");
    ASSERT_NE(f.nav.FavoriteRootItem(), nullptr);
    // The import also builds a favourite root with 32 children, each parented to the root's node.
    EXPECT_EQ(f.nav.FavoriteRootItem()->childCount(), 32);
    EXPECT_EQ(f.nav.FavoriteRootItem()->child(4)->node()->parentNode, f.nav.FavoriteRootItem()->node());
    // The tree built incrementally during the import must match one rebuilt from the database
    // alone.
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
}

// Satellites are matched by orbit position rather than name. Astra 1KR and Astra 1L both sit at
// 0192, so they land on satellite 1, which keeps its first name.
TEST_F(SatCodexImportTest, SatelliteAtAKnownPositionIsReusedAndKeepsItsOwnNumbering) {
    SdxRecordBuilder b;
    b.Satellite("Eutelsat 16A").Orbit("0160").Frequency("011231").Polarisation("1").SymbolRate("30000");
    SdxRecordBuilder c;
    c.Satellite("Astra 2 (28.2E)").Orbit("0282").Frequency("010773").Polarisation("1").SymbolRate("22000");
    SdxRecordBuilder b2 = b;
    b2.Frequency("011307");
    const std::string file = Astra().TvProgram("A1").bytes() + b.TvProgram("B1").bytes() +
                             b.TvProgram("B2").bytes() + b2.TvProgram("B3").bytes() +
                             b2.TvProgram("B4").bytes() +
                             Astra().Satellite("Astra 1KR").TvProgram("A2").bytes() +
                             Astra().Satellite("Astra 1L").Frequency("012188").TvProgram("A3").bytes() +
                             c.TvProgram("C1").bytes();
    ASSERT_EQ(Import(file), 1);
    ASSERT_EQ(Count(kSatNode), 3u) << "Astra 1KR and 1L share Astra 1's position";
    // The third live slot is Astra 2, so ids stay dense at 1, 2, 3 even though two records named
    // new satellites.
    EXPECT_EQ(f.Get(kSatNode, f.Live(kSatNode)[2], "sat_id"), "3") << "no id was spent on the reuse";
    // A2 matches Astra's existing 11700 transponder, and only A3's 12188 adds a second one.
    EXPECT_EQ(f.nav.SatelliteRootItem()->child(0)->childCount(), 2);
    // Coming back to Astra after Eutelsat's two TPs: A2 joins Astra's first TP
    // as its second program, and A3's new TP is Astra's second.
    EXPECT_EQ(ProgramIds(), (Ids{{1, 1, 1}, {2, 1, 1}, {2, 1, 2}, {2, 2, 1}, {2, 2, 2}, {1, 1, 2},
                                 {1, 2, 1}, {3, 1, 1}}));
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
}

// A blank video PID, an audio PID of "0000" on a radio record and a video PID of "____" each keep
// the record from forming a program. The satellite and transponder columns still produce nodes.
TEST_F(SatCodexImportTest, RecordsThatFormNoProgramStillGiveSatelliteAndTransponder) {
    const std::string file = Astra().TvProgram("No video").VideoPid("    ").bytes() +
                             Astra().Tv(false).Name("No audio").AudioPid("0000").bytes() +
                             Astra().TvProgram("Unknown").VideoPid("____").bytes();
    ASSERT_EQ(Import(file), 1);
    EXPECT_EQ(Count(kSatNode), 1u);
    EXPECT_EQ(Count(kTpNode), 1u);
    EXPECT_EQ(Count(kProgNode), 0u);
}

// The summary is reset on each call, so the 99 planted here is overwritten. withoutPids counts
// records dropped for missing PIDs, and LeftOut adds up all the dropped ones.
TEST_F(SatCodexImportTest, SummaryCountsWhatWasLeftOutAndWhy) {
    const std::string pidless = Astra().TvProgram("No video").VideoPid("    ").bytes() +
                                Astra().Tv(false).Name("No audio").AudioPid("0000").bytes();
    ImportSummary summary;
    summary.programs = 99;
    ASSERT_EQ(SatCodexImport(f.db, f.nav, f.profile, f.Write("a.sdx", pidless), kAudioLeft, false,
                             &summary),
              1);
    EXPECT_TRUE(summary.import);
    EXPECT_EQ(summary.programs, 0);
    EXPECT_EQ(summary.withoutPids, 2);
    EXPECT_EQ(summary.LeftOut(), 2);
    // The first record has no transponder (frequency 0) and nowhere to go.
    const std::string mixed = Astra().Frequency("000000").TvProgram("No TP").bytes() +
                              Astra().TvProgram("Kept").bytes() + pidless;
    // The database already holds Astra's transponder from a.sdx. Even so, the zero-frequency
    // record is counted in withoutTp, so the current transponder does not carry over from one
    // import to the next.
    ASSERT_EQ(SatCodexImport(f.db, f.nav, f.profile, f.Write("b.sdx", mixed), kAudioLeft, false,
                             &summary),
              1);
    EXPECT_EQ(summary.programs, 1);
    EXPECT_EQ(summary.withoutPids, 2);
    EXPECT_EQ(summary.withoutTp, 1);
    // Only the one program "Kept" is live, since a.sdx added none.
    EXPECT_EQ(static_cast<int>(Count(kProgNode)), summary.programs);
    ASSERT_EQ(SatCodexImport(f.db, f.nav, f.profile, f.Write("c.sdx", pidless), kAudioLeft, true,
                             &summary),
              1);
    // With withoutPids true, the two pidless records now become programs and nothing is left out.
    EXPECT_EQ(summary.programs, 2);
    EXPECT_EQ(summary.LeftOut(), 0);
}

// With withoutPids true, each missing PID is stored as 0. kAudioMono is stored as audio_channel
// "3".
TEST_F(SatCodexImportTest, ServicesWithoutPidsImportWhenAskedWithPidsZero) {
    const std::string file =
        Astra().TvProgram("Das Erste", "____").AudioPid("____").PcrPid("____").ServiceId("28106").bytes() +
        Astra().Tv(false).Name("Bayern 3").AudioPid("____").ServiceId("28400").bytes() +
        Astra().Frequency("011494").TvProgram("ZDF", "    ").PcrPid("____").ServiceId("28006").bytes();
    ASSERT_EQ(Import(file, kAudioMono, true), 1);
    EXPECT_TRUE(f.prompter.shown().empty());
    EXPECT_EQ(ServiceNames(), (std::vector<std::string>{"Das Erste", "Bayern 3", "ZDF"}));
    EXPECT_EQ(ProgramIds(), (Ids{{1, 1, 1}, {1, 1, 2}, {1, 2, 1}}));
    // Indexed by slot; in a fresh database the live slots are 0, 1 and 2 in file order.
    const char* serviceIds[] = {"28106", "28400", "28006"};
    for (int s : f.Live(kProgNode)) {
        for (const char* pid : {"Video Pid", "PCR Pid"}) EXPECT_EQ(f.Get(kProgNode, s, pid), "0");
        // ZDF sets no audio PID, so its builder default of 102 survives.
        EXPECT_EQ(f.Get(kProgNode, s, "Audio Pid1"), s == 2 ? "102" : "0") << "a known PID is kept";
        EXPECT_EQ(f.Get(kProgNode, s, "Service ID"), serviceIds[s]);
        EXPECT_EQ(f.Get(kProgNode, s, "audio_channel"), "3");
    }
    EXPECT_EQ(f.Get(kProgNode, 1, "Service Type"), "0");
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
}

// Records end at their LF whatever their version says; the fixed columns stay
// put and the name's second part runs to the LF.
TEST_F(SatCodexImportTest, RecordsOfEveryLengthReadToTheirLineEnd) {
    // size is the full record length. The kept name is size − 108 bytes: 133 keeps 25 of the 26
    // name bytes, 128 keeps 20 and 129 keeps 21. The version tag makes no difference, as the two
    // 128-byte cases show.
    struct Case {
        const char* tag;
        size_t size;
        std::vector<std::string> names;
    };
    const std::string name = "Sky Serien & Shows HD 1234";  // 26 bytes
    const std::vector<Case> cases = {
        {"SATCODX105", 133, {"Sky Serien & Shows HD 123", "P2"}},
        {"SATCODX105", 128, {"Sky Serien & Shows H", "P2"}},
        {"SATCODX103", 128, {"Sky Serien & Shows H", "P2"}},
        {"SATCODX103", 129, {"Sky Serien & Shows HD", "P2"}},
    };
    for (const Case& c : cases) {
        SdxRecordBuilder first(c.tag, c.size);
        first.Satellite("Astra 1 (19.2E)").Orbit("0192").Frequency("011700").Polarisation("0").SymbolRate("27500");
        // Copied before TvProgram, so both records share satellite and transponder columns and
        // give one node of each.
        SdxRecordBuilder second = first;
        // A fresh fixture per case keeps slot order and ids independent of earlier cases.
        ImportFixture g;
        const std::string file = first.TvProgram(name).bytes() + second.TvProgram("P2").bytes();
        ASSERT_EQ(SatCodexImport(g.db, g.nav, g.profile, g.Write("l.sdx", file), 0), 1);
        std::vector<std::string> names;
        for (int s : g.Live(kProgNode)) names.push_back(g.Get(kProgNode, s, "Service Name"));
        EXPECT_EQ(names, c.names) << c.tag << " " << c.size;
        EXPECT_EQ(g.Live(kSatNode).size(), 1u) << c.tag << " " << c.size;
        EXPECT_EQ(g.Live(kTpNode).size(), 1u) << c.tag << " " << c.size;
    }
    // A record that ends in CR LF keeps no CR in its name.
    SdxRecordBuilder crlf = Astra();
    // The file holds the first 127 bytes of the record followed by CR LF, so the record ends in a
    // CR before its LF.
    crlf.TvProgram("Short").Raw(127, "\r\n");
    ASSERT_EQ(Import(crlf.bytes().substr(0, 127) + "\r\n"), 1);
    EXPECT_EQ(ServiceNames(), std::vector<std::string>{"Short"});
}

// Names in version 105 records are decoded as UTF-8. A lone byte that is not valid UTF-8 becomes
// U+FFFD (EF BF BD). A multibyte character cut off by the name's length is dropped rather than
// replaced.
TEST_F(SatCodexImportTest, NamesOfVersion105AreUtf8) {
    auto record = [](std::string_view name) {
        SdxRecordBuilder r = SdxRecordBuilder::Version105();
        r.Satellite("T\xC3\xBCrksat 42E").Orbit("0420").Frequency("011096").Polarisation("1").SymbolRate("30000");
        return r.TvProgram(name).bytes();
    };
    // 25 bytes of name: "Ä" at bytes 23-24 fits, "Ü" at 24-25 is cut after its first byte.
    const std::string file = record("WDR HD K\xC3\xB6ln") + record("N24/WELT Interimskanal\0\0\xE4") +
                             record("M\xFCnchen") + record("ABCDEFGHIJKLMNOPQRSTUVW\xC3\x84") +
                             record("ABCDEFGHIJKLMNOPQRSTUVWX\xC3\x9C");
    ASSERT_EQ(Import(file), 1);
    EXPECT_EQ(f.Get(kSatNode, 0, "satname"), "T\xC3\xBCrksat 42E");
    EXPECT_EQ(ServiceNames(),
              (std::vector<std::string>{"WDR HD K\xC3\xB6ln", "N24/WELT Interimskanal",
                                        "M\xEF\xBF\xBDnchen", "ABCDEFGHIJKLMNOPQRSTUVW\xC3\x84",
                                        "ABCDEFGHIJKLMNOPQRSTUVWX"}));
}

// After two complete records, each tail must end the reading. A record after a short one is never
// read, which is why Hot Bird's "Never" leaves only one satellite.
TEST_F(SatCodexImportTest, ShortRecordOrPaddingEndsTheRecords) {
    const std::string two = Astra().TvProgram("P1").bytes() + Astra().TvProgram("P2").bytes();
    const std::string after = HotBird().TvProgram("Never").bytes();
    // Each tail holds one of the following: a NUL, too few bytes for a name, or no LF at all.
    const std::string tails[] = {
        std::string(1, '\0') + std::string(930, ' '),         // NUL and padding, no LF
        std::string(1, '\0') + std::string(130, ' ') + "\n",  // NUL and padding up to an LF
        std::string(114, ' ') + "\n" + after,              // a record too short for its name
        std::string(200, ' ') + after.substr(0, 100),      // no LF at all
    };
    for (const std::string& tail : tails) {
        ImportFixture g;
        ASSERT_EQ(SatCodexImport(g.db, g.nav, g.profile, g.Write("l.sdx", two + tail), 0), 1);
        EXPECT_EQ(g.Live(kSatNode).size(), 1u) << tail.size();
        EXPECT_EQ(g.Live(kProgNode).size(), 2u) << tail.size();
        EXPECT_TRUE(g.prompter.shown().empty());
    }
}

// Zero frequency, non-numeric frequency and empty symbol rate each form no transponder. Their
// programs join Astra's current transponder as prog_id 2 to 4, even though their records name Hot
// Bird. Hot Bird itself still becomes satellite 2.
TEST_F(SatCodexImportTest, RecordWithoutTransponderKeepsTheCurrentOneAcrossSatellites) {
    const std::string file = Astra().TvProgram("A1").bytes() +
                             HotBird().Frequency("000000").TvProgram("H1").bytes() +
                             HotBird().Frequency("xyz").TvProgram("H2").bytes() +
                             HotBird().SymbolRate("").TvProgram("H3").bytes();
    ASSERT_EQ(Import(file), 1);
    EXPECT_EQ(Count(kSatNode), 2u);
    EXPECT_EQ(Count(kTpNode), 1u);
    EXPECT_EQ(ProgramIds(), (Ids{{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 1, 4}}));
}

// Astra records are 128 bytes long, so length / 128 counts the complete ones: 127 gives 0, 255
// gives 1 and 256 gives 2. The favourite root is built even from an empty file.
TEST_F(SatCodexImportTest, IncompleteLastRecordIsIgnored) {
    std::string records;
    for (int i = 0; i < 2; ++i) records += Astra().TvProgram("P" + std::to_string(i)).bytes();
    for (size_t length : {0u, 1u, 127u, 128u, 129u, 255u, 256u}) {
        ImportFixture g;
        ASSERT_EQ(SatCodexImport(g.db, g.nav, g.profile, g.Write("l.sdx", records.substr(0, length)), 0), 1);
        EXPECT_EQ(g.Live(kProgNode).size(), length / 128) << length << " bytes";
        EXPECT_NE(g.nav.FavoriteRootItem(), nullptr);
    }
}

// A fixed seed makes all 20 rounds repeatable. The checks only require success, one tree child per
// live satellite, and no prompts.
TEST_F(SatCodexImportTest, ArbitraryBytesImportWithoutHarm) {
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps modulo 2^32, so next() always stays in range.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 20; ++round) {
        std::string bytes(size_t(next() % 4000), '\0');
        for (char& c : bytes) {
            // The high bits are used because the low bits of a linear congruential generator cycle
            // with short periods.
            const uint32_t r = next() >> 16;
            // Mostly digits and blanks, so that some records form TPs and programs.
            c = r % 4 == 0 ? char(r >> 8) : r % 4 == 1 ? ' ' : char('0' + (r >> 8) % 10);
        }
        ImportFixture g;
        ASSERT_EQ(SatCodexImport(g.db, g.nav, g.profile, g.Write("r.sdx", bytes), 0), 1);
        EXPECT_EQ(g.nav.SatelliteRootItem()->childCount(), static_cast<int>(g.Live(kSatNode).size()));
        EXPECT_TRUE(g.prompter.shown().empty());
    }
}

// A failed open returns 0 with one message and leaves the earlier import untouched. An empty path
// also returns 0 but adds no second message.
TEST_F(SatCodexImportTest, UnreadableFileChangesNothing) {
    ASSERT_EQ(Import(Astra().TvProgram("Kept").bytes()), 1);
    EXPECT_EQ(SatCodexImport(f.db, f.nav, f.profile, f.dir.File("absent.sdx"), 0), 0);
    EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{"Open Sdx file fail!"});
    EXPECT_EQ(Count(kProgNode), 1u);
    EXPECT_EQ(f.nav.SatelliteRootItem()->childCount(), 1);
    EXPECT_EQ(SatCodexImport(f.db, f.nav, f.profile, "", 0), 0);
    EXPECT_EQ(f.prompter.messages().size(), 1u);
}

// Bytes that are not valid UTF-8 are read as Latin-1 and converted, so "München TV" (10
// characters) gets name_len 20.
TEST_F(SatCodexImportTest, NamesInLatin1AreKept) {
    SdxRecordBuilder r = Astra();
    r.Satellite("T\xfcrksat 42E").TvProgram("M\xfcnchen TV");
    ASSERT_EQ(Import(r.bytes() + Astra().TvProgram("K\xC3\xB6ln").bytes()), 1);
    EXPECT_EQ(f.Get(kSatNode, 0, "satname"), "T\xC3\xBCrksat 42E");
    EXPECT_EQ(f.Get(kProgNode, 0, "Service Name"), "M\xC3\xBCnchen TV");
    EXPECT_EQ(f.Get(kProgNode, 0, "name_len"), "20");
    EXPECT_EQ(f.Get(kProgNode, 1, "Service Name"), "K\xC3\xB6ln") << "valid UTF-8 stays as it is";
    EXPECT_EQ(f.nav.SatelliteRootItem()->child(0)->text(), "T\xC3\xBCrksat 42E");
}

// BulkySchema runs out of room partway through. The import still returns 1, shows one message and
// keeps the programs it read. All of them share one transponder, so the last prog_id equals the
// count.
TEST_F(SatCodexImportTest, FullDatabaseStopsWithMessageAndKeepsWhatWasRead) {
    ImportFixture bulky(BulkySchema());
    ASSERT_TRUE(bulky.schema.HasKind(kProgNode));
    std::string file;
    for (int i = 0; i < 120; ++i) file += Astra().TvProgram("P" + std::to_string(i)).bytes();
    EXPECT_EQ(SatCodexImport(bulky.db, bulky.nav, bulky.profile, bulky.Write("big.sdx", file), 0), 1);
    EXPECT_EQ(bulky.prompter.messages(), std::vector<std::string>{"not additionial size to load data."});
    const size_t programs = bulky.Live(kProgNode).size();
    EXPECT_GT(programs, 50u);
    EXPECT_LT(programs, 120u);
    EXPECT_EQ(bulky.Number(kProgNode, bulky.Live(kProgNode).back(), "prog_id"), programs);
    EXPECT_NE(bulky.nav.FavoriteRootItem(), nullptr) << "the tree is completed";
    EXPECT_EQ(DumpTree(bulky.nav), RebuiltTree(bulky.db));
}

// Sizes the list at 3000 programs, 10 satellites and 300 transponders, and every (sat, tp, prog)
// triple must be distinct.
TEST_F(SatCodexImportTest, GeneratedListIsConsistent) {
    ASSERT_EQ(Import(GenerateSdx(3000, 10, 300)), 1);
    EXPECT_EQ(Count(kSatNode), 10u);
    EXPECT_EQ(Count(kTpNode), 300u);
    EXPECT_EQ(Count(kProgNode), 3000u);
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> unique;
    for (const auto& id : ProgramIds()) EXPECT_TRUE(unique.insert(id).second);
    EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
}

// A favourite group name is set before import, so saving includes profile data. The six satellites
// are Astra, the four generated ones and Hot Bird; "Again" reuses Astra.
TEST_F(SatCodexImportTest, ImportedListSavesAndReadsBackEqual) {
    f.profile.set("Project Favor Group", "FavGroup0", "News");
    // Duplicates leave deleted slots behind; the files hold only the live nodes.
    const std::string again = Astra().Satellite("Astra 1KR").TvProgram("Again").bytes();
    ASSERT_EQ(Import(Astra().TvProgram("First").bytes() + GenerateSdx(600, 4, 40) + again +
                     HotBird().TvProgram("Caf\xE9").bytes(), kAudioRight), 1);
    ASSERT_EQ(Count(kSatNode), 6u);
    // The saved files and image areas must read back equal to what the import produced.
    ExpectSavedFilesReadBackEqual(f);
    ExpectImageAreasReadBackEqual(f);
}

// Channel lists from public sources, kept outside the repository: the folder
// named by CHANFORGE_TESTDATA holds them; without it these tests are skipped.
std::string TestDataFile(const char* name) {
    // An unset or empty variable gives an empty path, which the test turns into a skip.
    const char* dir = std::getenv("CHANFORGE_TESTDATA");
    return dir && *dir ? std::string(dir) + "/" + name : std::string();
}

// Expected transponder, TV and radio counts for one list.
struct PublicList {
    const char* file;
    size_t tps;
    size_t tv;
    size_t radio;
};

class PublicListTest : public ::testing::TestWithParam<PublicList> {};

// Every PID column of these lists holds "____": by default they give their
// satellite and transponders only; with services without PIDs, every service.
TEST_P(PublicListTest, ImportsItsSatelliteTranspondersAndServices) {
    // Each list is imported twice, each time into a fresh fixture. Without withoutPids, no
    // programs appear, since every PID column holds "____".
    const PublicList& list = GetParam();
    const std::string path = TestDataFile(list.file);
    if (path.empty() || !FileExists(path)) GTEST_SKIP() << "CHANFORGE_TESTDATA lacks this list";
    for (bool withoutPids : {false, true}) {
        ImportFixture f;
        ASSERT_EQ(SatCodexImport(f.db, f.nav, f.profile, path, 0, withoutPids), 1);
        EXPECT_TRUE(f.prompter.shown().empty());
        ASSERT_EQ(f.nav.SatelliteRootItem()->childCount(), 1);
        EXPECT_EQ(f.nav.SatelliteRootItem()->child(0)->text(), "Astra 1 (19.2E)");
        EXPECT_EQ(f.Live(kSatNode).size(), 1u);
        EXPECT_EQ(f.Live(kTpNode).size(), list.tps);
        size_t tv = 0, radio = 0;
        // Service Type "1" counts as TV and any other value as radio.
        for (int s : f.Live(kProgNode)) (f.Get(kProgNode, s, "Service Type") == "1" ? tv : radio)++;
        EXPECT_EQ(tv, withoutPids ? list.tv : 0u) << withoutPids;
        EXPECT_EQ(radio, withoutPids ? list.radio : 0u) << withoutPids;
        EXPECT_EQ(DumpTree(f.nav), RebuiltTree(f.db));
        // Spot-checks decoding for the version 105 list at slots 0 and 5.
        if (withoutPids && std::string(list.file) == "telefunken105.sdx") {
            EXPECT_EQ(f.Get(kProgNode, 0, "Service Name"), "Das Erste HD");
            EXPECT_EQ(f.Get(kProgNode, 5, "Service Name"), "WDR HD K\xC3\xB6ln");
        }
    }
}

// Test names drop the extension, so "silva_schneider.sdx" becomes "silva_schneider", since gtest
// names may not contain a dot.
INSTANTIATE_TEST_SUITE_P(SatCodexImport, PublicListTest,
                         ::testing::Values(PublicList{"silva_schneider.sdx", 91, 948, 160},
                                           PublicList{"telefunken105.sdx", 63, 650, 87}),
                         [](const ::testing::TestParamInfo<PublicList>& info) {
                             const std::string file = info.param.file;
                             return file.substr(0, file.find('.'));
                         });

}  // namespace
