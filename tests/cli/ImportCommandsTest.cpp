/*
 * Runs the tree, convert, list and info commands in process on small channel lists, and checks
 * their output, exit codes and the editor's messages. Some lists are written by the test and some
 * are taken from the bundled samples. SetUp gives each test its own registry of built-in commands.
 * Run sends a command line through test::RunCliCommand with the shared out and err streams. Write
 * and TextList put list files into the scratch folder and return their paths, so a test can build
 * a list, run several commands on it, and compare their outputs with each other or with fixed
 * text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "CliRun.h"
#include "Command.h"
#include "DatabaseFiles.h"
#include "ImportBuilders.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf {
namespace {

// tree, and convert of channel lists, in process with the bundled template.
class ImportCommandsTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so every test starts from a freshly filled
    // registry.
    void SetUp() override { RegisterBuiltinCommands(registry); }

    // The bin and config paths handed to the command both lie inside the test's scratch folder.
    int Run(std::vector<std::string> args) {
        return test::RunCliCommand(registry, std::move(args), out, err, dir.File("bin"),
                                   dir.File("config"));
    }
    // A failed write is only recorded as a test failure; the path is still returned, and the
    // command then runs on whatever is there.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(test::WriteScratchFile(path, bytes));
        return path;
    }
    // Each satellite line is followed by its own programs. The program fields are name, frequency,
    // polarisation and symbol rate, so "11494", "H", "22000" shows in the tree as
    // TP_11494_H_22000. The three programs sit on three different transponders, two under the
    // first satellite and one under the second.
    std::string TextList() {
        return Write("list.txt", test::TextSatelliteLine("Astra 19.2E") +
                                     test::TextProgramLine("Das Erste HD", "11494", "H", "22000") +
                                     test::TextProgramLine("ZDF HD", "11362", "H", "22000") +
                                     test::TextSatelliteLine("Hot Bird 13E") +
                                     test::TextProgramLine("Rai 1", "10992", "V", "27500"));
    }

    // Holds every file a test writes; paths come from dir.File(name).
    test::ScratchDir dir;
    CommandRegistry registry;
    // Both streams are shared by every Run in a test.
    std::ostringstream out, err;
};

// The first lines of a tree output: everything before the favourite groups.
std::string SatellitePart(const std::string& tree) { return tree.substr(0, tree.find("Favorite Group")); }

// Transponders are numbered from 1 under each satellite, which is why the second satellite starts
// again at [ 1 ]. Only the part before the favourite groups is compared exactly.
TEST_F(ImportCommandsTest, TreeOfATextListShowsTheEditorsTree) {
    ASSERT_EQ(Run({"tree", TextList()}), kExitOk) << err.str();
    EXPECT_EQ(SatellitePart(out.str()),
              "All Services\n"
              "  Satellite Information\n"
              "    Astra 19.2E\n"
              "      [ 1 ]  TP_11494_H_22000\n"
              "      [ 2 ]  TP_11362_H_22000\n"
              "    Hot Bird 13E\n"
              "      [ 1 ]  TP_10992_V_27500\n");
    // The favourite-group part is only checked for being present, not for its contents.
    EXPECT_NE(out.str().find("Favorite Group\n"), std::string::npos);
    EXPECT_EQ(err.str(), "");
}

// The builder holds the satellite and tuning fields, and each TvProgram call makes one record from
// them. Both programs therefore share one satellite and one transponder. With --nodes, each tree
// line gains its node kind, ids, slot and program count in braces.
TEST_F(ImportCommandsTest, TreeWithNodesCountsThePrograms) {
    test::SdxRecordBuilder r;
    // Frequency "011700" and polarisation "0" come out in the tree as TP_11700_V_27500.
    r.Satellite("Astra 1 (19.2E)").Orbit("0192").Frequency("011700").Polarisation("0").SymbolRate("27500");
    const std::string sdx = Write("list.sdx", r.TvProgram("One").bytes() + r.TvProgram("Two").bytes());
    ASSERT_EQ(Run({"tree", sdx, "--nodes"}), kExitOk) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("All Services  {kind 0, programs 2}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Astra 1 (19.2E)  {kind 3, sat_id 1, slot 0, programs 2}\n"), std::string::npos);
    EXPECT_NE(text.find("      [ 1 ]  TP_11700_V_27500  {kind 4, sat_id 1, tp_id 1, slot 0, programs 2}\n"),
              std::string::npos);
    // The leading spaces match an indented line. A kind 6 node for group 32 counts no programs,
    // since neither program was put into a favourite group.
    EXPECT_NE(text.find("  {kind 6, group 32, programs 0}\n"), std::string::npos);
}

// Each target kind is written by convert and then read back by tree. The imported text list's tree
// is the expected output in every case.
TEST_F(ImportCommandsTest, ConvertedListShowsTheSameTreeAfterLoading) {
    const std::string txt = TextList();
    ASSERT_EQ(Run({"tree", txt}), kExitOk) << err.str();
    const std::string imported = out.str();
    // The loop covers three target kinds; ".ddd" is the only one compared without its favourite
    // groups.
    for (const char* target : {"db.ddf", "db.udf", "db.ddd"}) {
        ASSERT_EQ(Run({"convert", txt, dir.File(target)}), kExitOk) << target << ": " << err.str();
        ASSERT_EQ(Run({"tree", dir.File(target)}), kExitOk) << target << ": " << err.str();
        // A pure-data ".ddd" holds no favourite groups.
        if (std::string(target) == "db.ddd")
            EXPECT_EQ(out.str(), SatellitePart(imported)) << target;
        else
            EXPECT_EQ(out.str(), imported) << target;
    }
}

// mono is stored in the first program's audio_channel field as "3". An unknown name is a usage
// error.
TEST_F(ImportCommandsTest, ConvertGivesSatCodexProgramsTheChosenAudioChannel) {
    test::SdxRecordBuilder r;
    r.Satellite("Astra 1 (19.2E)").Orbit("0192").Frequency("011700").Polarisation("0").SymbolRate("27500");
    const std::string sdx = Write("list.SDX", r.TvProgram("One").bytes());
    ASSERT_EQ(Run({"convert", sdx, dir.File("db.udf"), "--audio-channel", "mono"}), kExitOk) << err.str();
    RecordingPrompter prompter;
    MemoryProfile profile;
    ChannelDatabase db(test::BundledSchema(), prompter);
    ASSERT_TRUE(LoadUserFile(db, profile, dir.File("db.udf")));
    std::string channel;
    // The program read is slot 0, the only program the list holds.
    db.GetNodeData(kProgNode, 0, db.FieldIndexByName(kProgNode, "audio_channel", true), channel, 0, true);
    EXPECT_EQ(channel, "3");

    // The rejected value yields kExitUsage, and the message lists the four accepted names.
    EXPECT_EQ(Run({"convert", sdx, dir.File("x.udf"), "--audio-channel", "surround"}), kExitUsage);
    EXPECT_NE(err.str().find("--audio-channel takes left, right, stereo or mono"), std::string::npos);
}

TEST_F(ImportCommandsTest, BundledSamplesOpenWithTheSameSatellitesAndTransponders) {
    // CHANFORGE_SOURCE_DIR is a compile-time macro naming the source tree.
    const std::string samples = std::string(CHANFORGE_SOURCE_DIR) + "/samples/";
    ASSERT_EQ(Run({"tree", samples + "europe.sdx", "--nodes"}), kExitOk) << err.str();
    EXPECT_EQ(err.str(), "");
    const std::string sdx = out.str();
    EXPECT_NE(sdx.find("All Services  {kind 0, programs 12}\n"), std::string::npos) << sdx;
    ASSERT_EQ(Run({"tree", samples + "europe.txt", "--nodes"}), kExitOk) << err.str();
    EXPECT_EQ(err.str(), "");
    // Comparing the --nodes output before the favourite groups checks ids, slots and program
    // counts as well as names. So the ".sdx" and ".txt" samples must describe the same satellites
    // and transponders.
    EXPECT_EQ(SatellitePart(out.str()), SatellitePart(sdx));
}

// Every command that reads a database opens what the editor opens, with the
// same options: the channel lists as well as the database files.
TEST_F(ImportCommandsTest, EveryReadingCommandReadsTheChannelLists) {
    test::SdxRecordBuilder r;
    r.Satellite("Astra 1 (19.2E)").Orbit("0192").Frequency("011700").Polarisation("0").SymbolRate("27500");
    const std::string sdx = Write("list.sdx", r.TvProgram("One").bytes());
    const std::string txt = TextList();
    // "@" marks where the list path goes in commands that take more than one file.
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"list", "--json"}, {"info"}, {"tree"}, {"convert", "@", dir.File("out.udf")}};
    for (const std::string& list : {sdx, txt}) {
        // The command is copied, so the substitutions below never change the command used for the
        // next list.
        for (std::vector<std::string> command : commands) {
            for (std::string& arg : command)
                if (arg == "@") arg = list;
            // Commands with fewer than three words get the list inserted right after the command
            // name. For example, {"list", "--json"} becomes {"list", list, "--json"}, while
            // convert, already three words long, only has its "@" replaced.
            if (command.size() < 3) command.insert(command.begin() + 1, list);
            // Every reading command must accept both options without complaint, since err is
            // expected to stay empty.
            command.insert(command.end(), {"--audio-channel", "right", "--pidless"});
            EXPECT_EQ(Run(command), kExitOk) << command[0] << " " << list << ": " << err.str();
            EXPECT_EQ(err.str(), "") << command[0] << " " << list;
        }
    }
    ASSERT_EQ(Run({"info", sdx}), kExitOk);
    EXPECT_NE(out.str().find("kind: SatCodex channel list (imported)\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  programs: 1\n"), std::string::npos) << out.str();
    ASSERT_EQ(Run({"info", txt}), kExitOk);
    EXPECT_NE(out.str().find("kind: text channel list (imported)\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  satellites: 2\n  transponders: 3\n  programs: 3\n"), std::string::npos)
        << out.str();
    // list shows the chosen audio channel as audio_channel=3, the same value convert stores.
    ASSERT_EQ(Run({"list", sdx, "--audio-channel", "mono"}), kExitOk);
    EXPECT_NE(out.str().find("audio_channel=3"), std::string::npos) << out.str();
    // info rejects --area and returns a usage error.
    EXPECT_EQ(Run({"info", sdx, "--area", "user"}), kExitUsage) << "info shows every area itself";
    // list.doc was never written; the unsupported extension gives the editor's message.
    EXPECT_EQ(Run({"list", dir.File("list.doc")}), kExitFailure);
    EXPECT_NE(err.str().find("not support open the file that you input."), std::string::npos);
}

TEST_F(ImportCommandsTest, PidlessImportsServicesWhosePidsTheListDoesNotKnow) {
    test::SdxRecordBuilder r;
    r.Satellite("Astra 1 (19.2E)").Orbit("0192").Frequency("011700").Polarisation("0").SymbolRate("27500");
    // The copy keeps the satellite and tuning fields of r. It is then turned into a radio service
    // whose audio PID is unknown ("____").
    test::SdxRecordBuilder radio = r;
    radio.Tv(false).Name("Bayern 3").AudioPid("____").ServiceId("28400");
    const std::string sdx =
        Write("list.sdx", r.TvProgram("Das Erste", "____").ServiceId("28106").bytes() + radio.bytes());
    // Without --pidless, neither command shows the program lacking its PIDs. The last pass of this
    // loop runs info with --pidless, and that output is what the check after the loop reads.
    for (const char* command : {"list", "info"}) {
        ASSERT_EQ(Run({command, sdx}), kExitOk) << err.str();
        EXPECT_EQ(out.str().find("Das Erste"), std::string::npos) << command << ": skipped by default";
        EXPECT_EQ(out.str().find("programs: 2"), std::string::npos) << command;
        ASSERT_EQ(Run({command, sdx, "--pidless"}), kExitOk) << err.str();
    }
    EXPECT_NE(out.str().find("  programs: 2\n"), std::string::npos) << out.str();
    ASSERT_EQ(Run({"list", sdx, "--pidless"}), kExitOk) << err.str();
    const std::string text = out.str();
    // PIDs the list does not know come out as 0, and both services land on the first transponder.
    for (const char* expected : {"Service Name=\"Das Erste\"", "Service Name=\"Bayern 3\"",
                                 "Service ID=28106", "Service ID=28400", "Video Pid=0",
                                 "Audio Pid1=0", "tp_id=1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(ImportCommandsTest, UnreadableListsFailWithTheEditorsMessages) {
    EXPECT_EQ(Run({"tree", dir.File("absent.sdx")}), kExitFailure);
    EXPECT_NE(err.str().find("Open Sdx file fail!"), std::string::npos) << err.str();
    // The message appears after convert reads the bytes written here; it concerns the text list's
    // format.
    EXPECT_EQ(Run({"convert", Write("u.txt", "\xFF\xFE*"), dir.File("db.ddf")}), kExitFailure);
    EXPECT_NE(err.str().find("not unicode format."), std::string::npos) << err.str();
    // A text list with a program line but no satellite line before it is refused.
    EXPECT_EQ(Run({"tree", Write("p.txt", test::TextProgramLine("P", "1", "H", "2"))}), kExitFailure);
    EXPECT_NE(err.str().find("Unrecognized Text File!"), std::string::npos) << err.str();
    EXPECT_EQ(Run({"tree", dir.File("list.doc")}), kExitFailure);
    EXPECT_NE(err.str().find("not support open the file that you input."), std::string::npos);
    // A missing file argument is a usage error, while --help succeeds and prints the usage on out.
    EXPECT_EQ(Run({"tree"}), kExitUsage);
    EXPECT_EQ(Run({"tree", "--help"}), kExitOk);
    EXPECT_NE(out.str().find("Usage: chanforge-cli tree FILE"), std::string::npos);
}

}  // namespace
}  // namespace cf
