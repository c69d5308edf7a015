/*
 * Tests the Enigma2 settings import. Each test builds an E2Settings value, writes it into a folder
 * as lamedb or lamedb5 with bouquet files, and imports it through Enigma2Import or
 * OpenDatabaseFile into an ImportFixture database. The checks then read back satellites,
 * transponders, programs, favourite groups, the summary counts and the prompter's messages.
 * Parameterised cases overwrite one file with bad text and expect a single message naming that
 * file and line, with nothing loaded. Tests on real settings run only when CHANFORGE_TESTDATA
 * names a folder that holds them, and they also save the import as every writable kind and read it
 * back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DefaultDatabaseFile.h"
#include "Enigma2Builders.h"
#include "Enigma2Import.h"
#include "FileUtil.h"
#include "ImportTestUtil.h"
#include "OpenDatabaseFile.h"
#include "SatCodexImport.h"
#include "SettingsFolder.h"

namespace cf {
namespace {

using test::E2Settings;
using test::ImportFixture;

// Matches messages on phrases rather than whole texts, so the wording around the checked words can
// change without breaking the tests.
bool Contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// Two positions (13.0E, 7.0W), a cable transponder, and services of every kind
// the import tells apart.
E2Settings SmallSettings() {
    // Each transponder is namespace, transport stream id, network id, delivery system and the raw
    // parameter line. The frequency is in kHz, and the third field is the polarisation code.
    E2Settings s;
    // These five entries give three TP nodes. The R entry at 12225400 kHz rounds to the same 12225
    // MHz as the V entry and maps to V, so it merges into that TP. The 'c' entry is not DVB-S and
    // counts as otherSystemTransponders.
    s.transponders = {
        {0x00820000, 0x0001, 0x013E, 's', "12225250:27500000:1:3:130:2:0"},  // V, 12225 MHz
        {0x00820000, 0x0002, 0x013E, 's', "10714500:22000000:2:3:130:2:0"},  // L -> H, 10715
        {0x00820000, 0x0003, 0x013E, 's', "12225400:27500000:3:3:130:2:0"},  // R -> V: 12225 again
        {0x0E420000, 0x0004, 0x0055, 's', "11000000:30000000:0:3:-70:2:0"},  // 7.0W
        {0xFFFF0000, 0x0005, 0x0001, 'c', "346000000:6900000:0:5:0:0"},
    };
    // Each service is service id, index into the transponders above, service type, name and the
    // data field. A "c:NNxxxx" entry gives PID xxxx for slot NN: 00 video, 01 audio, 02 teletext,
    // 03 PCR, 04 AC3. The two bytes around " HD" are dropped, so the name reads back as "Erste
    // HD". Type 12 counts as another service type, "No Pids" has no c: entry, and "Cable TV" sits
    // on the cable TP.
    s.services = {
        {0x0101, 0, 1, "Erste\x86 HD\x87", "p:ARD,c:001011,c:011012,c:03100b,c:020020,f:40"},
        {0x0102, 1, 2, "Radio Eins", "p:RBB,c:040b22"},
        {0x0103, 2, 25, "Merged TP", "p:X,c:000100"},
        {0x0104, 3, 12, "Data Feed", "p:Y,c:000200"},
        {0x0105, 3, 1, "No Pids", "p:Z"},
        {0x0106, 4, 1, "Cable TV", "p:K,c:000300"},
        {0x0107, 3, 22, "West TV", "c:000400,c:010401"},
    };
    // Each bouquet is file name, display name, radio flag and entries; an entry is a service index
    // or -1 with a raw line. The trailing false on "missing" leaves its file unwritten. Erste sits
    // in Favourites and News, so its group mask is 0b11. "../escape.tv" and the missing file take
    // no group slot, which puts Radio at group 2.
    s.bouquets = {
        {"userbouquet.fav.tv",
         "Favourites (TV)",
         false,
         {{6, {}},
          {-1, "#SERVICE 1:64:0:0:0:0:0:0:0:0::--- marker ---"},
          {-1, "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//host/stream:Stream"},
          {2, {}},
          {0, {}}}},
        {"userbouquet.news.tv", "News", false, {{0, {}}}},
        {"../escape.tv", "Outside", false, {{1, {}}}},
        {"userbouquet.missing.tv", "Missing", false, {}, false},
        {"userbouquet.fav.radio", "Radio", true, {{1, {}}}},
    };
    return s;
}

class Enigma2ImportTest : public ::testing::Test {
protected:
    // The version argument chooses which lamedb format WriteFolder writes. The name lets one test
    // keep several folders side by side in the fixture's directory.
    std::string Folder(const E2Settings& s, int version, const std::string& name = "e2") {
        const std::string folder = f.dir.File(name);
        std::filesystem::create_directories(folder);
        s.WriteFolder(folder, version);
        return folder;
    }
    // Fills the fixture's summary member on every call, so checks read the counts from the last
    // import only.
    bool Import(const std::string& path, bool withoutPids = false) {
        return Enigma2Import(f.db, f.profile, path, kAudioStereo, withoutPids, &summary);
    }
    // Names come in Live order, which is the order the import created the programs.
    std::vector<std::string> ProgramNames() {
        std::vector<std::string> names;
        for (int s : f.Live(kProgNode)) names.push_back(f.Get(kProgNode, s, "Service Name"));
        return names;
    }
    // Returns the first program with that name, or -1 when there is none.
    int ProgramNamed(const std::string& name) {
        for (int s : f.Live(kProgNode))
            if (f.Get(kProgNode, s, "Service Name") == name) return s;
        return -1;
    }

    ImportFixture f;
    Enigma2ImportSummary summary;
};

TEST_F(Enigma2ImportTest, SatellitesTpsAndProgramsFollowTheLamedb) {
    ASSERT_TRUE(Import(Folder(SmallSettings(), 4)));
    // Satellites come in lamedb order: 13.0E, then 7.0W.
    const std::vector<int> sats = f.Live(kSatNode);
    ASSERT_EQ(sats.size(), 2u);
    EXPECT_EQ(f.Get(kSatNode, sats[0], "satname"), "13.0E");
    EXPECT_EQ(f.Number(kSatNode, sats[0], "sat_orbit"), 130u);
    EXPECT_EQ(f.Number(kSatNode, sats[0], "lnb_low"), 11300u);
    EXPECT_EQ(f.Get(kSatNode, sats[1], "satname"), "7.0W");
    // A west position is kept as 3600 minus its tenths of a degree: 7.0W becomes 3600 - 70 = 3530.
    EXPECT_EQ(f.Number(kSatNode, sats[1], "sat_orbit"), 3530u);

    // 12225250 kHz V and 12225400 kHz R are one TP with the first one's ids.
    const std::vector<int> tps = f.Live(kTpNode);
    ASSERT_EQ(tps.size(), 3u);
    // Columns are MHz, polarisation (1 V, 0 H), ksym/s, TS id and network id. 10714500 kHz rounds
    // to 10715 MHz, and its L maps to H.
    const std::vector<std::vector<uint32_t>> expected = {
        {12225, 1, 27500, 1, 0x13E}, {10715, 0, 22000, 2, 0x13E}, {11000, 0, 30000, 4, 0x55}};
    for (size_t i = 0; i < tps.size(); ++i) {
        const int t = tps[i];
        EXPECT_EQ(
            (std::vector<uint32_t>{f.Number(kTpNode, t, "frq"), f.Number(kTpNode, t, "pol"),
                                   f.Number(kTpNode, t, "sym"), f.Number(kTpNode, t, "t_s_id"),
                                   f.Number(kTpNode, t, "network_id")}),
            expected[i])
            << i;
    }

    // Bouquet order first (markers and streams passed over), then the rest.
    EXPECT_EQ(ProgramNames(),
              (std::vector<std::string>{"West TV", "Merged TP", "Erste HD", "Radio Eins"}));
    // Erste's data field yields each PID slot, and its provider comes from the "p:" entry.
    const int erste = ProgramNamed("Erste HD");
    EXPECT_EQ(f.Number(kProgNode, erste, "Video Pid"), 0x1011u);
    EXPECT_EQ(f.Number(kProgNode, erste, "Audio Pid1"), 0x1012u);
    EXPECT_EQ(f.Number(kProgNode, erste, "PCR Pid"), 0x100Bu);
    EXPECT_EQ(f.Number(kProgNode, erste, "teletext_pid"), 0x20u);
    EXPECT_EQ(f.Number(kProgNode, erste, "Service ID"), 0x101u);
    EXPECT_EQ(f.Get(kProgNode, erste, "service_provider_name"), "ARD");
    EXPECT_EQ(f.Number(kProgNode, erste, "audio_channel"), unsigned(kAudioStereo));
    EXPECT_EQ(f.Number(kProgNode, erste, "Favorite Group"), 0b11u);
    const int radio = ProgramNamed("Radio Eins");
    // Radio services are stored with Service Type 0.
    EXPECT_EQ(f.Number(kProgNode, radio, "Service Type"), 0u);
    EXPECT_EQ(f.Number(kProgNode, radio, "Audio Pid1"), 0xB22u);      // AC3 when no MPEG audio
    EXPECT_EQ(f.Number(kProgNode, radio, "Favorite Group"), 0b100u);  // third bouquet read
    const int merged = ProgramNamed("Merged TP");
    EXPECT_EQ(f.Number(kProgNode, merged, "PCR Pid"), 0x100u);  // the video PID without c:03
    EXPECT_EQ(f.Number(kProgNode, merged, "tp_id"), f.Number(kProgNode, erste, "tp_id"));
    // Program numbers count up per TP in program order. Merged TP comes before Erste HD in
    // Favourites, so it gets 1 and Erste gets 2.
    EXPECT_EQ(f.Number(kProgNode, merged, "prog_id"), 1u);
    EXPECT_EQ(f.Number(kProgNode, erste, "prog_id"), 2u);

    // Group names follow the bouquets that were actually read, with the unsafe and missing ones
    // skipped.
    const FavoriteGroupSet& groups = *f.db.FavoriteGroups();
    EXPECT_EQ(groups.Name(0), "Favourites (TV)");
    EXPECT_EQ(groups.Name(1), "News");
    EXPECT_EQ(groups.Name(2), "Radio");

    // Four of the seven services become programs. Data Feed is another service type, No Pids lacks
    // PIDs, and Cable TV is on the cable TP.
    EXPECT_EQ(summary.programs, 4);
    EXPECT_EQ(summary.withoutPids, 1);
    EXPECT_EQ(summary.otherServiceTypes, 1);
    EXPECT_EQ(summary.otherSystemTransponders, 1);
    EXPECT_EQ(summary.otherSystemServices, 1);
    EXPECT_EQ(summary.unsafeBouquetNames, 1);
    EXPECT_EQ(summary.missingBouquetFiles, 1);
    // All the skipped counts are reported together in one message, not one box per count.
    ASSERT_EQ(f.prompter.messages().size(), 1u);
    const std::string& text = f.prompter.messages()[0];
    EXPECT_TRUE(Contains(text, "1 service without PIDs")) << text;
    // When services are skipped for lacking PIDs, the message names both the command-line option
    // and the menu entry that import them.
    EXPECT_TRUE(Contains(text, "--pidless")) << text;
    EXPECT_TRUE(Contains(text, "Import services without PIDs")) << text;
    EXPECT_TRUE(Contains(text, "1 service that is neither TV nor radio")) << text;
    EXPECT_TRUE(Contains(text, "not DVB-S")) << text;
    EXPECT_TRUE(Contains(text, "not a plain name")) << text;
}

// With withoutPids set, the service lacking PIDs is imported with zero PIDs and nothing is
// counted. This test reads lamedb5.
TEST_F(Enigma2ImportTest, ServicesWithoutPidsComeInWhenAskedFor) {
    ASSERT_TRUE(Import(Folder(SmallSettings(), 5), true));
    EXPECT_EQ(summary.withoutPids, 0);
    const int s = ProgramNamed("No Pids");
    ASSERT_GE(s, 0);
    EXPECT_EQ(f.Number(kProgNode, s, "Video Pid"), 0u);
}

TEST_F(Enigma2ImportTest, BothFormatsGiveTheSameDatabase) {
    // A second fixture keeps the two imports apart so their node bytes can be compared.
    ImportFixture other;
    const E2Settings settings = test::GeneratedE2Settings(600, 3);
    ASSERT_TRUE(Import(Folder(settings, 4, "four")));
    const std::string five = Folder(settings, 5, "five");
    // Called without a summary pointer; this import only supplies the database to compare against.
    ASSERT_TRUE(Enigma2Import(other.db, other.profile, five, kAudioStereo, false));
    EXPECT_EQ(f.Live(kProgNode).size(), 300u);
    // Node bytes must match exactly, not just in count.
    EXPECT_TRUE(test::LiveNodeBytes(f.db) == test::LiveNodeBytes(other.db));
    EXPECT_EQ(f.db.FavoriteGroups()->names, other.db.FavoriteGroups()->names);
}

// A bouquet index entry that leaves the folder is never opened, even when the
// file it names is there.
TEST_F(Enigma2ImportTest, BouquetNamesOutsideTheFolderAreNeverOpened) {
    // SmallSettings already holds "../escape.tv", so these five bring the unsafe count to 6.
    E2Settings s = SmallSettings();
    for (const char* unsafe :
         {"../escape.tv", "/etc/passwd", "sub/userbouquet.x.tv", "..", "c:x.tv"})
        s.bouquets.push_back({unsafe, "Unsafe", false, {{1, {}}}});
    // Writes a real escape.tv one level above the settings folder. Following "../escape.tv" would
    // therefore find a readable bouquet, and its "Escaped" name would appear among the groups.
    std::ofstream(f.dir.File("escape.tv"))
        << "#NAME Escaped\n#SERVICE 1:0:2:102:2:13E:820000:0:0:0:\n";
    ASSERT_TRUE(Import(Folder(s, 4)));
    EXPECT_EQ(summary.unsafeBouquetNames, 6);
    // Scans all 32 group slots for the escaped name.
    for (int g = 0; g < 32; ++g) EXPECT_NE(f.db.FavoriteGroups()->Name(size_t(g)), "Escaped");
}

TEST_F(Enigma2ImportTest, BouquetsBeyondTheGroupsAreCounted) {
    E2Settings s = test::GeneratedE2Settings(200, 0);
    // Bouquet b holds service b. With 34 bouquets and 32 groups, the last 2 find no group.
    for (int b = 0; b < 34; ++b)
        s.bouquets.push_back({"userbouquet.n" + std::to_string(b) + ".tv",
                              "A bouquet with a long name " + std::to_string(b),
                              false,
                              {{b, {}}}});
    ASSERT_TRUE(Import(Folder(s, 5), true));
    EXPECT_EQ(summary.bouquetsBeyondGroups, 2);
    // Group names are cut to 18 bytes.
    EXPECT_EQ(f.db.FavoriteGroups()->Name(31), "A bouquet with a l");  // cut to 18 bytes
    // The services of the bouquets beyond the groups are in no group.
    const int field = f.db.FieldIndexByName(kProgNode, "Favorite Group", true);
    // Programs follow bouquet order, so Live index 33 is bouquet 33's service: it has no group and
    // its mask is 0. Index 31 is in group 31, which gives bit 31.
    EXPECT_EQ(f.db.GetNodeNumber(kProgNode, f.Live(kProgNode)[33], field, true), 0u);
    EXPECT_EQ(f.db.GetNodeNumber(kProgNode, f.Live(kProgNode)[31], field, true), 1u << 31);
}

TEST_F(Enigma2ImportTest, SatellitesXmlNamesPositionsAndStandsAlone) {
    // The XML uses tricky input: a comment containing "<sat>" must be skipped, "&amp;" must be
    // decoded, a Latin-1 byte appears in the name, and the second sat uses single-quoted
    // attributes.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<!-- a comment <sat> -->\n"
        "<satellites>\n"
        "  <sat name=\"Hot &amp; Bird\xE9\" flags=\"1\" position=\"130\">\n"
        "    <transponder frequency=\"10719000\" symbol_rate=\"27500000\" polarization=\"1\"/>\n"
        "    <transponder frequency=\"10719400\" symbol_rate=\"27500000\" polarization=\"3\"/>\n"
        "    <transponder frequency=\"3745000\" symbol_rate=\"3750000\" polarization=\"2\"/>\n"
        "  </sat>\n"
        "  <sat name='West' position='-70'></sat>\n"
        "</satellites>\n";
    const std::string folder = Folder(SmallSettings(), 4);
    std::ofstream(folder + "/satellites.xml", std::ios::binary) << xml;
    ASSERT_TRUE(Import(folder));
    // The ISO-8859-1 é comes back as its UTF-8 bytes, and satellites.xml names replace the
    // position names built from lamedb.
    EXPECT_EQ(f.Get(kSatNode, f.Live(kSatNode)[0], "satname"), "Hot & Bird\xC3\xA9");
    EXPECT_EQ(f.Get(kSatNode, f.Live(kSatNode)[1], "satname"), "West");

    ImportFixture alone;
    // On its own, satellites.xml yields satellites and TPs but no programs. The 10719000 and
    // 10719400 entries merge into one TP, which leaves two.
    const std::string path = alone.Write("satellites.xml", xml);
    ASSERT_TRUE(OpenDatabaseFile(alone.db, alone.nav, alone.profile, path, {}));
    EXPECT_EQ(alone.Live(kSatNode).size(), 2u);
    EXPECT_EQ(alone.Live(kTpNode).size(), 2u);
    EXPECT_EQ(alone.Live(kProgNode).size(), 0u);
    // 3745000 kHz becomes 3745 MHz.
    EXPECT_EQ(alone.Number(kTpNode, alone.Live(kTpNode)[1], "frq"), 3745u);
    EXPECT_EQ(alone.Number(kSatNode, alone.Live(kSatNode)[0], "lnb_low"), 11300u);
}

// Settings whose every service lacks PIDs yield no program; the import's own
// summary box says why, so the common "no program" box is not shown as well.
TEST(Enigma2EmptyImportTest, ExplainsItselfOnce) {
    E2Settings settings;
    settings.transponders = {{0x00820000, 0x0001, 0x013E, 's', "12225250:27500000:1:3:130:2:0"}};
    settings.services = {{0x0101, 0, 1, "No Pids TV", "p:A"}, {0x0102, 0, 2, "No Pids Radio", ""}};
    ImportFixture f;
    const std::string folder = f.dir.File("e2");
    std::filesystem::create_directories(folder);
    settings.WriteFolder(folder, 4);
    ImportSummary summary;
    // Goes through OpenDatabaseFile so the common empty-import check runs as well.
    ASSERT_TRUE(OpenDatabaseFile(f.db, f.nav, f.profile, folder, {}, &summary));
    EXPECT_EQ(summary.programs, 0);
    EXPECT_EQ(summary.withoutPids, 2);
    ASSERT_EQ(f.prompter.messages().size(), 1u);
    EXPECT_TRUE(Contains(f.prompter.messages()[0], "without PIDs")) << f.prompter.messages()[0];
    // An empty string means the common "no program" box is not raised on top of the import's own
    // message.
    EXPECT_EQ(ImportEmptyMessage(summary), "");
}

struct BadInput {
    const char* file;
    std::string text;
    // Appended to the folder path and looked for in the message, with N counted from 1.
    std::string where;  // "FILE, line N"
    const char* what;
};

class Enigma2BadInputTest : public ::testing::TestWithParam<BadInput> {};

// A bad file names itself and its line, and nothing of the settings is shown.
TEST_P(Enigma2BadInputTest, NamesFileAndLineAndShowsNothing) {
    const BadInput& bad = GetParam();
    ImportFixture f;
    const std::string folder = f.dir.File("e2");
    std::filesystem::create_directories(folder);
    // Writes a complete, valid set first, so each case breaks only the one file it overwrites.
    SmallSettings().WriteFolder(folder, 4);
    std::ofstream(folder + "/" + bad.file, std::ios::binary) << bad.text;
    // Any unreadable file fails the whole import.
    ASSERT_FALSE(OpenDatabaseFile(f.db, f.nav, f.profile, folder, {}));
    ASSERT_EQ(f.prompter.messages().size(), 1u);
    const std::string& message = f.prompter.messages()[0];
    EXPECT_TRUE(Contains(message, kMsgEnigma2Unreadable)) << message;
    EXPECT_TRUE(Contains(message, folder + "/" + bad.where)) << message;
    EXPECT_TRUE(Contains(message, bad.what)) << message;
    // The failed import leaves the database and the navigation tree empty.
    EXPECT_EQ(f.db.LiveNodeCount(), 0);
    EXPECT_EQ(f.nav.topLevelCount(), 0);
}

// One complete transponder block, three lines ending with "/".
const std::string kTp = "00820000:0001:013e\n\ts 11000000:27500000:0:3:130:2:0\n/\n";
INSTANTIATE_TEST_SUITE_P(
    Enigma2Import, Enigma2BadInputTest,
    ::testing::Values(
        BadInput{"lamedb", "<html>not a list</html>\n", "lamedb, line 1", "not an Enigma2"},
        BadInput{"lamedb", "eDVB services /3/\n", "lamedb, line 1", "version 3"},
        BadInput{"lamedb", "eDVB services /4/\ntransponders\n" + kTp, "lamedb, line 6",
                 "ends inside the transponders section"},
        BadInput{"lamedb",
                 "eDVB services /4/\ntransponders\n" + kTp + "end\nservices\n0101:00820000:0001\n",
                 "lamedb, line 8", "too few fields"},
        BadInput{"lamedb",
                 "eDVB services /4/\ntransponders\n00820000:0001:013e\n\ts 11000000:1\n/\n",
                 "lamedb, line 4", "too few fields"},
        BadInput{"lamedb",
                 "eDVB services /4/\ntransponders\n" + kTp +
                     "end\nservices\n0101:00820000:0001:013e:1:0\nName\n",
                 "lamedb, line 10", "ends inside the services section"},
        BadInput{"lamedb5", "eDVB services /5/\nt:00820000:0001:013e,s:11000000\n",
                 "lamedb5, line 2", "too few fields"},
        BadInput{"lamedb5", "eDVB services /5/\ns:0101:00820000:0001:013e:1:0:0,Name\n",
                 "lamedb5, line 2", "no quoted name"},
        BadInput{"userbouquet.fav.tv", "#NAME Fav\n#SERVICE 1:0:1:101\n",
                 "userbouquet.fav.tv, line 2", "too few fields"},
        BadInput{"bouquets.tv", "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.fav.tv\n",
                 "bouquets.tv, line 1", "closing quote"},
        BadInput{"satellites.xml", "<satellites>\n<sat name=\"A\" position=\"130\">\n<transponder",
                 "satellites.xml, line 3", "not closed"},
        BadInput{"satellites.xml", "<satellites>\n\n<sat name=\"A\" position=\"east\">\n",
                 "satellites.xml, line 3", "position"}));

// lamedb5 comes first in a folder; the lamedb named by path is the one read.
TEST_F(Enigma2ImportTest, AFolderReadsLamedb5AndALamedbPathThatFile) {
    // The folder holds a valid lamedb5 and an unreadable lamedb. Importing the folder picks
    // lamedb5, while a path to lamedb reads that file and fails.
    const std::string folder = Folder(SmallSettings(), 5);
    std::ofstream(folder + "/lamedb") << "not a lamedb\n";
    EXPECT_TRUE(Import(folder));
    EXPECT_FALSE(Import(folder + "/lamedb"));
    EXPECT_TRUE(Import(folder + "/lamedb5"));
    // FileKindOf judges the paths below by their names. LAMEDB5 matches whatever its case, and
    // list.xml is never written.
    EXPECT_EQ(FileKindOf(folder), FileKind::Enigma2);
    EXPECT_EQ(FileKindOf(folder + "/LAMEDB5"), FileKind::Enigma2);
    EXPECT_EQ(FileKindOf(f.dir.File("list.xml")), FileKind::Enigma2);
    EXPECT_EQ(FileKindOf(f.dir.File("nothing")), FileKind::Unknown);
}

// ---- real settings, kept outside the repository (CHANFORGE_TESTDATA) ----

std::string TestDataPath(const char* name) {
    // Returns an empty string when the variable is unset or empty, which makes SetUp skip.
    const char* dir = std::getenv("CHANFORGE_TESTDATA");
    return dir && *dir ? std::string(dir) + "/" + name : std::string();
}

class Enigma2RealDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TestDataPath("enigma2-astra-hotbird");
        if (folder.empty() || !std::filesystem::is_directory(folder))
            GTEST_SKIP() << "CHANFORGE_TESTDATA lacks enigma2-astra-hotbird";
    }
    std::string folder;
};

TEST_F(Enigma2RealDataTest, ImportsEveryTvAndRadioService) {
    // Runs both modes over the same data, with audio mode 0. The expected counts are fixed by that
    // data set.
    for (bool withoutPids : {false, true}) {
        ImportFixture f;
        Enigma2ImportSummary s;
        ASSERT_TRUE(Enigma2Import(f.db, f.profile, folder, 0, withoutPids, &s));
        EXPECT_EQ(s.satellites, 4);
        EXPECT_EQ(s.transponders, 250);
        EXPECT_EQ(s.programs, withoutPids ? 3940 : 78);
        EXPECT_EQ(s.withoutPids, withoutPids ? 0 : 3862);
        EXPECT_EQ(s.otherServiceTypes, 313);
        // The sum must be 0, so none of the three counts may be above 0.
        EXPECT_EQ(s.otherSystemTransponders + s.unlistedTransponder + s.noRoom, 0);
        EXPECT_EQ(s.missingBouquetFiles, 1);  // userbouquet.LastScanned.tv
        EXPECT_EQ(f.Live(kProgNode).size(), size_t(s.programs));
        std::vector<std::string> names;
        // The eighth slot is empty because the data yields seven groups.
        for (int g = 0; g < 8; ++g) names.push_back(f.db.FavoriteGroups()->Name(size_t(g)));
        EXPECT_EQ(names, (std::vector<std::string>{"Favourites (TV)", "HDPLUS (TV)", "ORF (TV)",
                                                   "SRG (TV)", "RAI (TV)", "BBC (TV)",
                                                   "Favourites (Radio)", ""}));
        std::vector<std::string> sats;
        for (int sat : f.Live(kSatNode)) sats.push_back(f.Get(kSatNode, sat, "satname"));
        EXPECT_EQ(sats, (std::vector<std::string>{"13.0E", "19.2E", "23.5E", "28.2E"}));
    }
}

TEST_F(Enigma2RealDataTest, LamedbAndLamedb5GiveTheSameDatabase) {
    ImportFixture four, five;
    // Naming each file picks its format instead of letting the folder choose lamedb5.
    ASSERT_TRUE(Enigma2Import(four.db, four.profile, folder + "/lamedb", 0, true));
    ASSERT_TRUE(Enigma2Import(five.db, five.profile, folder + "/lamedb5", 0, true));
    EXPECT_EQ(four.Live(kProgNode).size(), 3940u);
    EXPECT_TRUE(test::LiveNodeBytes(four.db) == test::LiveNodeBytes(five.db));
    EXPECT_EQ(four.db.FavoriteGroups()->names, five.db.FavoriteGroups()->names);
}

TEST_F(Enigma2RealDataTest, SatellitesXmlBesideTheLamedbNamesThePositions) {
    const std::string xml = TestDataPath("enigma2-satellites.xml");
    ImportFixture f;
    const std::string copy = f.dir.File("e2");
    std::filesystem::create_directories(copy);
    // The test data is copied so satellites.xml can sit beside the lamedb without changing the
    // shared folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::copy_file(entry.path(), copy + "/" + entry.path().filename().string());
    std::filesystem::copy_file(xml, copy + "/satellites.xml");
    ASSERT_TRUE(Enigma2Import(f.db, f.profile, copy, 0, true));
    std::vector<std::string> sats;
    for (int sat : f.Live(kSatNode)) sats.push_back(f.Get(kSatNode, sat, "satname"));
    // Named where satellites.xml names the position (cut to the name field);
    // 28.2E it does not name.
    EXPECT_EQ(sats, (std::vector<std::string>{"(72) 13.0E KU-band Hotbird 13",
                                              "(1) 19.2E KU-band Astra 1KR/1",
                                              "(3) 23.5E KU-band Astra 3B/3C", "28.2E"}));

    ImportFixture alone;
    ASSERT_TRUE(OpenDatabaseFile(alone.db, alone.nav, alone.profile, xml, {}));
    // The same XML opened alone gives 118 satellites and no programs.
    EXPECT_EQ(alone.Live(kSatNode).size(), 118u);
    EXPECT_EQ(alone.Live(kProgNode).size(), 0u);
}

// Saves the import as every writable kind and reads it back: the nodes come
// back equal, and the group names where the kind keeps them (a ".udf" keeps
// none). A default database that the list outgrows is refused with its
// message, leaving no file and the image as it was.
void ExpectEveryKindReadsBackEqual(ImportFixture& f, bool fitsDefaultArea) {
    const auto nodes = test::LiveNodeBytes(f.db);
    const auto& names = f.db.FavoriteGroups()->names;
    // Takes a snapshot of the image before any save, so a refused default save can be checked to
    // leave it byte for byte as it was.
    const std::string image = test::ImageWithRoom(f, "flash.abs");
    std::vector<uint8_t> imageBefore;
    ASSERT_TRUE(ReadWholeFile(image, imageBefore));
    for (const char* kind : {"udf", "ddd", "ddf", "abs user", "abs default"}) {
        SCOPED_TRACE(kind);
        const std::string k = kind;
        // Only ddf and abs default write the default area, which is the area a long list can
        // outgrow.
        const bool defaultArea = k == "ddf" || k == "abs default";
        // Both abs kinds write into the same image, while the others get their own saved.<kind>
        // file.
        const std::string path = k.substr(0, 3) == "abs" ? image : f.dir.File("saved." + k);
        // Cleared per kind, so a refusal is checked against this save's messages alone.
        f.prompter.clear();
        const bool saved = k == "udf"        ? SaveUserFile(f.db, path)
                           : k == "abs user" ? SaveUserIntoImage(f.db, path)
                           : k == "abs default"
                               ? SaveDefaultIntoImage(f.db, f.profile, path)
                               : SaveDefaultFile(f.db, f.profile, path, k == "ddd");
        if (defaultArea && !fitsDefaultArea) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(f.prompter.messages(), std::vector<std::string>{kMsgDefaultTooLong});
            std::vector<uint8_t> imageAfter;
            ASSERT_TRUE(ReadWholeFile(image, imageAfter));
            EXPECT_TRUE(imageAfter == imageBefore);
            // ddf is the only file kind that writes the default area, so it is the only file that
            // must not appear after a refusal.
            EXPECT_FALSE(FileExists(f.dir.File("saved.ddf")));
            continue;
        }
        ASSERT_TRUE(saved) << ::testing::PrintToString(f.prompter.messages());
        RecordingPrompter prompter;
        // A fresh database with its own prompter, so loading cannot reuse anything from the saved
        // one.
        ChannelDatabase loaded(f.schema, prompter);
        ASSERT_TRUE(k == "udf"           ? LoadUserFile(loaded, f.profile, path)
                    : k == "abs user"    ? LoadUserFromImage(loaded, path)
                    : k == "abs default" ? LoadDefaultFromImage(loaded, path)
                                         : LoadDefaultFile(loaded, path, k == "ddd"));
        EXPECT_TRUE(test::LiveNodeBytes(loaded) == nodes);
        // Only the default-area kinds keep group names.
        if (k == "ddf" || k == "abs default") EXPECT_EQ(loaded.FavoriteGroups()->names, names);
        // The abs user save has just changed the image, so the snapshot is refreshed. A later
        // refused abs default is then compared with the image as that save left it.
        if (k == "abs user") ASSERT_TRUE(ReadWholeFile(image, imageBefore));
    }
}

TEST_F(Enigma2RealDataTest, SavesToEveryWritableKindReadBackEqual) {
    for (bool withoutPids : {false, true}) {
        SCOPED_TRACE(withoutPids ? "with services without PIDs" : "services with PIDs");
        ImportFixture f;
        ASSERT_TRUE(Enigma2Import(f.db, f.profile, folder, 0, withoutPids));
        // Only the import without pidless services is expected to fit the default area; with them
        // it holds 3940 programs instead of 78.
        ExpectEveryKindReadsBackEqual(f, !withoutPids);
    }
}

}  // namespace
}  // namespace cf
