/*
 * Runs reorder, merge, duplicates, export-csv and apply-csv in process on ".ddd" files. The files
 * are saved from a ChannelDatabase that the fixture fills with test::FillList or
 * test::ListBuilder. Results are checked by reloading an output with NamesIn and comparing program
 * orders, or by comparing raw bytes. CsvCommandsTest adds, in its SetUp, a three-program list
 * exported to CSV, with the rows parsed so a test can edit cells and write them back. RealListTest
 * and the last test read lists from the folder CHANFORGE_TESTDATA names, and skip when it lacks
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include "ChannelDatabase.h"
#include "CliRun.h"
#include "Command.h"
#include "Csv.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "FileUtil.h"
#include "ListBuilders.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf {
namespace {

// True when what occurs anywhere in text.
bool Contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// The list commands in process, on ".ddd" files built with the bundled template.
class ListCommandsTest : public ::testing::Test {
protected:
    // Each test gets its own registry, filled with the built-in commands.
    void SetUp() override { RegisterBuiltinCommands(registry); }

    // The bin and config paths given to the command lie inside the test's folder.
    int Run(std::vector<std::string> args) {
        return test::RunCliCommand(registry, std::move(args), out, err, dir.Path("bin"),
                                   dir.Path("config"));
    }
    // Saves db as a ".ddd" with a fresh MemoryProfile. A failed save is recorded, but the path is
    // still returned.
    std::string Save(ChannelDatabase& db, const std::string& name) {
        const std::string path = dir.Path(name);
        EXPECT_TRUE(SaveDefaultFile(db, MemoryProfile(), path, true));
        return path;
    }
    // Loads into a new database each call, so the names reflect only the file and never the state
    // of list.
    std::vector<std::string> NamesIn(const std::string& path) {
        ChannelDatabase db(test::BundledSchema(), prompter);
        EXPECT_TRUE(LoadDefaultFile(db, path, true)) << path;
        return test::ProgramNames(db);
    }

    RecordingPrompter prompter;
    // Takes prompter in its initializer, so prompter has to stay declared before this member.
    ChannelDatabase list{test::BundledSchema(), prompter};
    test::TempDir dir;
    CommandRegistry registry;
    std::ostringstream out, err;
};

// Builds a reference with the same 120 programs in another order. reorder must then report all 120
// matched and reproduce that order.
TEST_F(ListCommandsTest, ReorderByAShuffledCopyGivesItsOrder) {
    test::FillList(list, 120);
    const std::string in = Save(list, "in.ddd");
    // Shuffling the view's slot order changes only the order in which programs are saved, not the
    // nodes themselves.
    std::vector<uint32_t>& slots = list.View(kProgNode).slots;
    // The fixed seed makes the shuffled order the same on every run.
    std::shuffle(slots.begin(), slots.end(), std::mt19937(3));
    const std::string ref = Save(list, "ref.ddd");
    ASSERT_EQ(Run({"reorder", in, dir.Path("out.ddd"), "--reference", ref}), kExitOk) << err.str();
    EXPECT_EQ(out.str(),
              "120 matched, 0 not in the reference, 0 in the reference but missing here\n");
    EXPECT_EQ(NamesIn(dir.Path("out.ddd")), NamesIn(ref));
    // Guards against a shuffle that left the order unchanged, which would let the first check pass
    // trivially.
    EXPECT_NE(NamesIn(in), NamesIn(ref));

    ASSERT_EQ(Run({"reorder", ref, dir.Path("sorted.ddd"), "--by", "name", "--descending"}),
              kExitOk)
        << err.str();
    std::vector<std::string> names = NamesIn(dir.Path("sorted.ddd"));
    // Reading the names from back to front must give ascending order, which is what --descending
    // means here.
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend())) << names.front();
}

// The four cases are: no ordering given, --by together with --reference, an unknown --by key, and
// an unknown --unmatched value. Each must be a usage error and leave no output file.
TEST_F(ListCommandsTest, ReorderRefusesAmbiguousOptions) {
    const std::string in = Save(list, "in.ddd");
    // The first element names the vector type so that the rest of the braced list takes that type
    // too.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"reorder", in, "o.ddd"},
          {"reorder", in, "o.ddd", "--by", "name", "--reference", in},
          {"reorder", in, "o.ddd", "--by", "colour"},
          {"reorder", in, "o.ddd", "--reference", in, "--unmatched", "later"}}) {
        EXPECT_EQ(Run(args), kExitUsage) << args.back();
        EXPECT_FALSE(FileExists(dir.Path("o.ddd")));
    }
}

// Merging a list with itself matches all 80 programs and adds nothing. The output is byte for byte
// the input.
TEST_F(ListCommandsTest, MergeOfAListWithItselfAddsNothing) {
    test::FillList(list, 80);
    const std::string in = Save(list, "in.ddd");
    ASSERT_EQ(Run({"merge", in, in, dir.Path("out.ddd")}), kExitOk) << err.str();
    EXPECT_EQ(out.str(),
              "80 matched, 0 not in the other list, 0 in the other list but missing here; added 0 "
              "satellites, 0 TPs, 0 programs\n");
    EXPECT_EQ(test::ReadBytes(dir.Path("out.ddd")), test::ReadBytes(in));
}

// Program 3 repeats program 1's service id 28106 on the same satellite and TP, so the two form one
// group. Each line shows the program's number and its sat/tp/prog ids.
TEST_F(ListCommandsTest, DuplicatesFindsAProgramEnteredTwiceOnOneTp) {
    test::ListBuilder build(list);
    const uint32_t sat = build.Satellite("Astra", 192), tp = build.Tp(sat, 11494, 0, 1, 1101);
    build.Program(sat, tp, "Das Erste", 28106);
    build.Program(sat, tp, "ZDF", 28006);
    build.Program(sat, tp, "Das Erste", 28106);
    const std::string in = Save(list, "in.ddd");
    ASSERT_EQ(Run({"duplicates", in}), kExitOk) << err.str();
    EXPECT_EQ(out.str(),
              "group 1:\n"
              "  first     #1  1/1/1  service 28106  Das Erste\n"
              "  duplicate #3  1/1/3  service 28106  Das Erste\n"
              "1 groups, 1 duplicates\n");
    // --remove writes the list without the later copy, keeping the first. The JSON output lists
    // the group's programs with their ids.
    ASSERT_EQ(Run({"duplicates", in, "--json", "--remove", dir.Path("out.ddd")}), kExitOk)
        << err.str();
    EXPECT_TRUE(Contains(out.str(),
                         "{\"groups\": [\n  [{\"number\": 1, \"sat_id\": 1, \"tp_id\": 1, "
                         "\"prog_id\": 1, \"service_id\": 28106, \"name\": \"Das Erste\"}, "
                         "{\"number\": 3"))
        << out.str();
    EXPECT_EQ(NamesIn(dir.Path("out.ddd")), (std::vector<std::string>{"Das Erste", "ZDF"}));
}

// Text lists hold no orbits (sat_orbit 0): their satellites pair by name.
TEST_F(ListCommandsTest, MergeOfTextListsPairsSatellitesByName) {
    const std::string sample = std::string(CHANFORGE_SOURCE_DIR) + "/samples/europe.txt";
    const std::vector<uint8_t> bytes = test::ReadBytes(sample);
    const std::string text(bytes.begin(), bytes.end());
    // header is the file's first line, including its CRLF; satellite is the line after it.
    const std::string header = text.substr(0, text.find("\r\n") + 2);
    const std::string satellite =
        text.substr(header.size(), text.find("\r\n", header.size()) + 2 - header.size());
    // The new list reuses the sample's header and the sample satellite line's fields after the
    // first tab under a new name. One program line is added at 10721 H 27500. Since text lists
    // carry no orbit, only the different name keeps this satellite apart from the sample's.
    const std::string other = header + "*Eutelsat 7E" + satellite.substr(satellite.find('\t')) +
                              "Show TV\t0\t0\t0\t0\t0\t0\t10721\t27500\tH\t0\t0\t1\t\r\n";
    ASSERT_TRUE(
        test::WriteBytes(dir.Path("other.txt"), std::vector<uint8_t>(other.begin(), other.end())));
    ASSERT_EQ(Run({"merge", sample, dir.Path("other.txt"), dir.Path("out.ddd"), "--pidless"}),
              kExitOk)
        << err.str();
    // Counts of one are printed in the singular.
    EXPECT_TRUE(Contains(out.str(), "added 1 satellite, 1 TP, 1 program")) << out.str();
    ASSERT_EQ(Run({"tree", dir.Path("out.ddd")}), kExitOk) << err.str();
    // The new satellite with its TP (and so its program), not Astra 1.
    EXPECT_TRUE(Contains(out.str(), "    Eutelsat 7E\n      [ 1 ]  TP_10721_H_27500\n"))
        << out.str();
    // The same list again: every satellite, TP and program is there already.
    ASSERT_EQ(Run({"merge", sample, sample, dir.Path("same.ddd")}), kExitOk) << err.str();
    EXPECT_TRUE(Contains(out.str(), "added 0 satellites, 0 TPs, 0 programs")) << out.str();
}

// An exported list of three programs, its rows parsed for editing.
class CsvCommandsTest : public ListCommandsTest {
protected:
    // The three programs share one satellite and TP, and each gets service id 0. The exported CSV
    // must parse into four rows: the header and one row per program.
    void SetUp() override {
        ListCommandsTest::SetUp();
        test::ListBuilder build(list);
        const uint32_t sat = build.Satellite("Astra", 192), tp = build.Tp(sat, 11494, 0, 1, 1101);
        for (const char* name : {"One", "Two", "Three"}) build.Program(sat, tp, name, 0);
        in = Save(list, "in.ddd");
        ASSERT_EQ(Run({"export-csv", in, dir.Path("list.csv")}), kExitOk) << err.str();
        std::vector<uint8_t> bytes = test::ReadBytes(dir.Path("list.csv"));
        CsvError error;
        ASSERT_TRUE(ParseCsv(std::string(bytes.begin(), bytes.end()), rows, error));
        ASSERT_EQ(rows.size(), 4u);
    }
    // Always writes the same file, which is why the expected errors start with "edited.csv: ".
    std::string WriteCsv(const std::string& text) {
        EXPECT_TRUE(test::WriteBytes(dir.Path("edited.csv"),
                                     std::vector<uint8_t>(text.begin(), text.end())));
        return dir.Path("edited.csv");
    }
    // Serialises the current rows, header first, in their current order.
    std::string WriteRows() {
        std::string text;
        for (const CsvRow& row : rows) AppendCsvRow(text, row.cells);
        return WriteCsv(text);
    }
    // Returns the index of the header cell with that name.
    size_t Column(const char* name) const {
        return size_t(std::find(rows[0].cells.begin(), rows[0].cells.end(), name) -
                      rows[0].cells.begin());
    }

    std::string in;
    std::vector<CsvRow> rows;
};

TEST_F(CsvCommandsTest, AnEditedNameAndAMovedRowComeBackExactly) {
    // Applying the unedited export must give back the input file byte for byte.
    ASSERT_EQ(Run({"apply-csv", in, dir.Path("list.csv"), dir.Path("same.ddd")}), kExitOk)
        << err.str();
    EXPECT_EQ(test::ReadBytes(dir.Path("same.ddd")), test::ReadBytes(in));

    // rows[2] is the program "Two"; rows[0] is the header.
    rows[2].cells[Column("Service Name")] = "Zwei";
    // The rotation makes the data rows Three, One, Zwei. Every program changes position, hence "3
    // programs moved".
    std::rotate(rows.begin() + 1, rows.begin() + 3, rows.end());  // "Three" first
    ASSERT_EQ(Run({"apply-csv", in, WriteRows(), dir.Path("out.ddd")}), kExitOk) << err.str();
    EXPECT_EQ(out.str(), "3 rows, 1 values changed, 3 programs moved, 0 deleted\n");
    EXPECT_EQ(NamesIn(dir.Path("out.ddd")), (std::vector<std::string>{"Three", "One", "Zwei"}));
    // Everything else as it was: the renamed program's other fields, the satellite, the TP.
    ASSERT_EQ(Run({"export-csv", dir.Path("out.ddd"), dir.Path("again.csv")}), kExitOk);
    std::string expected;
    // After the rotation rows[3] is the renamed row. Its re-export shows name_len 8, so the
    // expected rows carry that value.
    rows[3].cells[Column("name_len")] = "8";
    for (const CsvRow& row : rows) AppendCsvRow(expected, row.cells);
    const std::vector<uint8_t> again = test::ReadBytes(dir.Path("again.csv"));
    EXPECT_EQ(std::string(again.begin(), again.end()), expected);
}

// Each case must fail, name edited.csv with the line and column of the fault, and leave no output
// file.
TEST_F(CsvCommandsTest, ABadCsvNamesLineAndColumnAndWritesNothing) {
    std::string header;
    AppendCsvRow(header, rows[0].cells);
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {header + "Astra,192,11494,0,27500,1,1,\"1\"x\r\n",
         "line 2, column 8: text after the closing quote"},
        {header + "Astra,192,11494,0,2\"7500\r\n", "line 2, column 5: a quote inside a field"},
        {"satellite,prog_id\r\n", "line 1: the key column \"sat_id\" is missing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"apply-csv", in, WriteCsv(c.text), dir.Path("out.ddd")}), kExitFailure);
        EXPECT_TRUE(Contains(err.str(), "edited.csv: " + c.error)) << err.str();
        EXPECT_FALSE(FileExists(dir.Path("out.ddd")));
    }
    rows[3].cells[Column("prog_id")] = "7";
    EXPECT_EQ(Run({"apply-csv", in, WriteRows(), dir.Path("out.ddd")}), kExitFailure);
    EXPECT_TRUE(
        Contains(err.str(), "line 4, column 8: no program has sat_id 1, tp_id 1, prog_id 7"))
        << err.str();
    EXPECT_FALSE(FileExists(dir.Path("out.ddd")));
}

TEST_F(CsvCommandsTest, AFileWhoseProgramsRepeatAKeyIsRefusedAndNothingIsWritten) {
    // The third live slot is "Three". Giving it prog_id 2 repeats the key of "Two".
    const int third = test::LiveSlots(list, kProgNode)[2];
    list.SetNodeData(kProgNode, third, list.FieldIndexByName(kProgNode, "prog_id", true), "2",
                     true);
    const std::string repeated = Save(list, "repeated.ddd");
    // The clash is in the database being edited, so the message names repeated.ddd rather than the
    // CSV.
    EXPECT_EQ(Run({"apply-csv", repeated, dir.Path("list.csv"), dir.Path("out.ddd")}),
              kExitFailure);
    EXPECT_TRUE(Contains(err.str(),
                         "repeated.ddd: more than one program has sat_id 1, tp_id 1, "
                         "prog_id 2"))
        << err.str();
    EXPECT_FALSE(FileExists(dir.Path("out.ddd")));
}

// Channel lists from public sources, kept outside the repository in the folder
// CHANFORGE_TESTDATA names; without it these tests are skipped.
class RealListTest : public ListCommandsTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Empty when CHANFORGE_TESTDATA is unset or empty; otherwise the path of this test's list
    // inside that folder.
    std::string TestData() const {
        const char* data = std::getenv("CHANFORGE_TESTDATA");
        return data && *data ? std::string(data) + "/" + GetParam() : std::string();
    }
};

// Taken with services without PIDs: by itself as the reference the order
// stays, and an exported list applied back gives the same file.
TEST_P(RealListTest, ReorderByItselfAndCsvBackChangeNothing) {
    const std::string sdx = TestData();
    if (sdx.empty() || !FileExists(sdx)) GTEST_SKIP() << "CHANFORGE_TESTDATA lacks " << GetParam();
    const std::string in = dir.Path("in.ddd");
    // --pidless keeps services whose PIDs the list lacks, so the converted file holds every
    // service.
    ASSERT_EQ(Run({"convert", sdx, in, "--pidless"}), kExitOk) << err.str();
    // More than 700 programs shows that a full list was read, not a nearly empty one.
    ASSERT_GT(NamesIn(in).size(), 700u);
    // Using the file as its own reference must match every program and change no byte.
    ASSERT_EQ(Run({"reorder", in, dir.Path("same.ddd"), "--reference", in}), kExitOk) << err.str();
    EXPECT_TRUE(Contains(out.str(), " matched, 0 not in the reference, 0 in the reference"))
        << out.str();
    EXPECT_EQ(test::ReadBytes(dir.Path("same.ddd")), test::ReadBytes(in));
    ASSERT_EQ(Run({"export-csv", in, dir.Path("list.csv")}), kExitOk) << err.str();
    // Applying the list's own export must change no value, move no program and give the same
    // bytes.
    ASSERT_EQ(Run({"apply-csv", in, dir.Path("list.csv"), dir.Path("back.ddd")}), kExitOk)
        << err.str();
    EXPECT_TRUE(Contains(out.str(), " rows, 0 values changed, 0 programs moved, 0 deleted"))
        << out.str();
    EXPECT_EQ(test::ReadBytes(dir.Path("back.ddd")), test::ReadBytes(in));
}

// Each test instance is named after its file, up to the first dot, for example "silva_schneider".
INSTANTIATE_TEST_SUITE_P(SatCodex, RealListTest,
                         ::testing::Values("silva_schneider.sdx", "telefunken105.sdx"),
                         [](const auto& info) {
                             const std::string file = info.param;
                             return file.substr(0, file.find('.'));
                         });

// Feeds of one name with service IDs of their own (six "Sky Sport Bundesliga",
// "WELT HD" 21118 and 21108) are no duplicates.
TEST_F(ListCommandsTest, DuplicatesFindsNoGroupInARealListOfDistinctServices) {
    const char* data = std::getenv("CHANFORGE_TESTDATA");
    const std::string sdx = data && *data ? std::string(data) + "/silva_schneider.sdx" : "";
    if (sdx.empty() || !FileExists(sdx)) GTEST_SKIP() << "CHANFORGE_TESTDATA lacks the list";
    // This list holds feeds that share a name but have distinct service ids, and none of them may
    // be grouped.
    ASSERT_EQ(Run({"duplicates", "--pidless", sdx}), kExitOk) << err.str();
    EXPECT_EQ(out.str(), "0 groups, 0 duplicates\n");
}

}  // namespace
}  // namespace cf
