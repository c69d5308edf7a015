/*
 * Tests TemplateLoader's startup flow and the helpers around it. At startup the loader looks for a
 * saved script file; if there is none, it asks whether to load a template, lets a file chooser
 * pick a header, parses it, dumps the parsed text to "parse.input" and saves the schema. Other
 * tests cover ScriptLocation's candidate order and the outcomes of LoadScriptFile, SaveScriptFile
 * and ParseTemplateFile. Each test works in its own temporary directory. Within one test, each
 * call to Start acts as a separate launch, and only the files on disk carry state from one call to
 * the next.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

#include "FileUtil.h"
#include "Prompter.h"
#include "SchemaTestUtil.h"
#include "TemplateLoader.h"

namespace cf {
namespace {

// The block comment and the line comment let the first test check that the dump is comment-free;
// the prog struct's positioned sat_id followed by "UINT32 b;" is the text the no-positions test
// rewrites.
const char* kGoodHeader =
    "/* a small template */\n"
    "typedef struct /*#tp_node@*/ { UINT32 sat_id /*#pos:1@*/; } TP;\n"
    "typedef struct /*#sat_node@*/ { UINT32 sat_id /*#pos:1@*/; } SAT; // trailing\n"
    "typedef struct /*#prog_node@*/ { UINT32 sat_id /*#pos:1@*/; UINT32 b; } PROG;\n";

// Each test runs in a fresh directory: the executable folder, the config
// folder and the working directory (where "parse.input" goes) live below it.
class TemplateLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp.path();
        exeDir = root + "/bin";
        configDir = root + "/config";
        // Only exeDir is made here; configDir is left absent, so the fallback test shows its
        // ChanForge script folder being created during the save.
        ASSERT_EQ(::mkdir(exeDir.c_str(), 0755), 0);
        ASSERT_NE(::getcwd(oldCwd, sizeof oldCwd), nullptr);
        // Changing into root makes the relative "parse.input" land inside the temporary directory.
        ASSERT_EQ(::chdir(root.c_str()), 0);
        header = root + "/good.h";
        ASSERT_TRUE(test::WriteText(header, kGoodHeader));
    }
    // Returning to the old directory before the members are destroyed lets tmp remove a directory
    // that is no longer the working one.
    void TearDown() override { ASSERT_EQ(::chdir(oldCwd), 0); }

    // One editor start: a fresh schema and loader, answering from the script.
    bool Start(std::vector<Answer> answers, std::optional<std::string> choice) {
        // Resetting the schema and prompter keeps the state of an earlier Start from leaking in;
        // only the files on disk persist.
        schema = NodeSchema{};
        prompter = RecordingPrompter{};
        for (Answer a : answers) prompter.queueAnswer(a);
        // The loader is local to this call, so the handlers that capture this are used only while
        // Start runs.
        TemplateLoader loader(schema, prompter, ScriptLocation::ForExecutable(exeDir, configDir));
        chooserCalls = 0;
        readyCalls = 0;
        // The choice is captured by value; returning nullopt acts as a cancelled dialog, and the
        // expectations pin the request to an open dialog for .h files with no preset name.
        loader.SetFileChooser([this, choice](const FileChoiceRequest& r) {
            ++chooserCalls;
            EXPECT_TRUE(r.open);
            EXPECT_EQ(r.filter, "Template File(*.h)");
            EXPECT_EQ(r.initialName, "");
            return choice;
        });
        loader.SetSchemaReadyHandler([this] { ++readyCalls; });
        return loader.LoadTemplateAtStartup();
    }
    // This is the first candidate of ScriptLocation::ForExecutable(exeDir, configDir).
    std::string Script() const { return exeDir + "/script.ini"; }
    // The bundled script of an install whose programs lie in exeDir.
    std::string InstalledScript() const { return root + "/share/chanforge/script.ini"; }

    test::TempDir tmp;
    std::string root, exeDir, configDir, header;
    char oldCwd[4096];
    NodeSchema schema;
    RecordingPrompter prompter;
    int chooserCalls = 0, readyCalls = 0;
};

TEST_F(TemplateLoaderTest, FirstStartAsksThenTheNextStartIsSilent) {
    // With no script present, the order is: not-exist notice, question, chooser, parse, save, then
    // the ready handler once.
    EXPECT_TRUE(Start({Answer::Yes}, header));
    EXPECT_EQ(prompter.shown(),
              (std::vector<std::string>{"\"" + Script() + "\" not exist", "Load Template ?",
                                        "Save template ok."}));
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(readyCalls, 1);
    EXPECT_TRUE(schema.HasKind(kProgNode));
    ASSERT_TRUE(FileExists(Script()));

    // "parse.input" holds the comment-free text in the working directory.
    std::vector<uint8_t> dump;
    // The dump must equal what ReadTemplateText yields for the same header, and neither comment's
    // words may survive in it.
    ASSERT_TRUE(ReadWholeFile(root + "/parse.input", dump));
    std::string expected;
    CommentState state;
    ASSERT_TRUE(ReadTemplateText(header, expected, state));
    EXPECT_EQ(std::string(dump.begin(), dump.end()), expected);
    EXPECT_EQ(expected.find("small template"), std::string::npos);
    EXPECT_EQ(expected.find("trailing"), std::string::npos);

    // The copy is taken before the second Start overwrites schema, so every kind can be compared
    // afterwards.
    const NodeSchema first = schema;
    // The second start finds the saved script, so there is no prompt and no chooser; readyCalls is
    // back at 1 because Start resets it.
    EXPECT_TRUE(Start({}, std::nullopt));
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_EQ(readyCalls, 1);
    for (int k = 0; k < kNodeKindCount; ++k)
        EXPECT_EQ(schema.Template(k).fields, first.Template(k).fields) << k;
}

TEST_F(TemplateLoaderTest, HeaderWithoutPositionsFailsAndWritesNothing) {
    std::string bad = root + "/nopos.h";
    std::string text = kGoodHeader;
    const std::string positioned = "UINT32 sat_id /*#pos:1@*/; UINT32 b;";
    // The replaced string occurs only in the PROG struct, so only the program layout loses its
    // position.
    text.replace(text.find(positioned), positioned.size(), "UINT32 sat_id; UINT32 b;");
    ASSERT_TRUE(test::WriteText(bad, text));
    EXPECT_FALSE(Start({Answer::Yes}, bad));
    EXPECT_EQ(prompter.messages().back(), "ParseTemplate failed!");
    EXPECT_EQ(readyCalls, 0);
    EXPECT_FALSE(FileExists(Script()));
    // The dump is written before parsing, so it exists even though the parse failed.
    EXPECT_TRUE(FileExists(root + "/parse.input"));  // the parse still shows what it saw
}

// A socket exists but cannot be opened as a file, whoever runs the test.
void MakeUnopenableFile(const std::string& path) {
    // Binding a Unix socket creates a filesystem entry that remains after the descriptor is
    // closed.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    // The length check above leaves room for the terminator copied with size() + 1.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

TEST_F(TemplateLoaderTest, NoDeletesAnUnreadableScriptFile) {
    // The unreadable script is reported as not existing, and answering No removes it.
    MakeUnopenableFile(Script());
    ASSERT_TRUE(FileExists(Script()));
    EXPECT_FALSE(Start({Answer::No}, std::nullopt));
    EXPECT_EQ(prompter.shown(), (std::vector<std::string>{"\"" + Script() + "\" not exist",
                                                          "Load Template ?"}));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_FALSE(FileExists(Script()));
}

TEST_F(TemplateLoaderTest, NoWithoutAScriptFileLeavesNoSchema) {
    EXPECT_FALSE(Start({Answer::No}, header));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_FALSE(schema.HasKind(kProgNode));
    EXPECT_FALSE(FileExists(Script()));
}

TEST_F(TemplateLoaderTest, CancelledChoiceChangesNothing) {
    // Cancelling the chooser leaves no script and no dump, because the dump is written only once a
    // file is parsed.
    EXPECT_FALSE(Start({Answer::Yes}, std::nullopt));
    EXPECT_EQ(prompter.shown().size(), 2u);  // not-exist and the question only
    EXPECT_FALSE(FileExists(Script()));
    EXPECT_FALSE(FileExists(root + "/parse.input"));
}

TEST_F(TemplateLoaderTest, DamagedScriptFileStillCountsAsLoaded) {
    // The explicit length keeps the embedded zero byte in the string.
    ASSERT_TRUE(test::WriteText(Script(), std::string("\x0d\x00/*#tp_node@*/\x01", 16)));
    // A script file that is present counts as loaded even if its content is faulty: there are no
    // questions, and the ready handler still runs.
    EXPECT_TRUE(Start({}, header));
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(readyCalls, 1);
    EXPECT_FALSE(schema.HasKind(kTpNode));  // the faulty section was not installed
}

TEST_F(TemplateLoaderTest, UnwritableExecutableFolderFallsBackToTheConfigFolder) {
    // The save falls back to the second candidate, configDir/ChanForge/script.ini.
    exeDir = root + "/missing-bin";  // neither there nor creatable by the loader
    EXPECT_TRUE(Start({Answer::Yes}, header));
    const std::string configScript = configDir + "/ChanForge/script.ini";
    EXPECT_TRUE(FileExists(configScript));
    EXPECT_EQ(prompter.messages().back(), "Save template ok.");
    // The next start reads it from there.
    EXPECT_TRUE(Start({}, std::nullopt));
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_TRUE(schema.HasKind(kProgNode));
}

TEST_F(TemplateLoaderTest, ScriptBesideTheExecutableWinsOverTheConfigOne) {
    ScriptLocation loc{exeDir, configDir};
    EXPECT_EQ(loc.Candidates(),
              (std::vector<std::string>{exeDir + "/script.ini", configDir + "/ChanForge/script.ini"}));
    // When no candidate file exists, reading falls back to the first candidate; with no data
    // folder, writing targets the file beside the executable; a default location has no candidates
    // and gives an empty path.
    EXPECT_EQ(loc.PathForReading(), exeDir + "/script.ini");  // neither exists: the first
    EXPECT_EQ(loc.PathForWriting(), exeDir + "/script.ini");
    EXPECT_EQ(ScriptLocation{}.PathForReading(), "");
}

TEST_F(TemplateLoaderTest, InstalledScriptIsReadAfterTheUsersOnes) {
    // The trailing slash on exeDir still gives a single "/" in the first candidate, and the data
    // folder becomes share/chanforge under exeDir's parent.
    const ScriptLocation loc = ScriptLocation::ForExecutable(exeDir + "/", configDir);
    EXPECT_EQ(loc.dataDir, root + "/share/chanforge");
    EXPECT_EQ(loc.Candidates(),
              (std::vector<std::string>{exeDir + "/script.ini", configDir + "/ChanForge/script.ini",
                                        InstalledScript()}));
    // Without an executable folder, no data folder is derived.
    EXPECT_EQ(ScriptLocation::ForExecutable("", configDir).dataDir, "");

    // A schema held only by the install is loaded without a question.
    NodeSchema parsed;
    ASSERT_TRUE(test::ParseText(parsed, kGoodHeader));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(parsed.SaveSchemaBytes(bytes));
    ASSERT_EQ(::mkdir((root + "/share").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/share/chanforge").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileAtomically(InstalledScript(), bytes));
    // The installed script is the only one present, so it is loaded silently.
    EXPECT_TRUE(Start({}, std::nullopt));
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_TRUE(schema.HasKind(kProgNode));
    // A template the user chooses later goes to the config folder, not among the
    // installed programs; without the data folder, beside the executable.
    EXPECT_EQ(loc.PathForWriting(), configDir + "/ChanForge/script.ini");
    EXPECT_EQ(ScriptLocation::ForExecutable(exeDir, "").PathForWriting(), Script());
    EXPECT_EQ((ScriptLocation{exeDir, configDir}.PathForWriting()), Script());
}

TEST_F(TemplateLoaderTest, NoLeavesTheInstalledScriptInPlace) {
    ASSERT_EQ(::mkdir((root + "/share").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/share/chanforge").c_str(), 0755), 0);
    MakeUnopenableFile(InstalledScript());
    MakeUnopenableFile(Script());
    // The user's unreadable script is removed while the installed one, though unreadable too,
    // stays.
    EXPECT_FALSE(Start({Answer::No}, std::nullopt));
    EXPECT_FALSE(FileExists(Script()));
    EXPECT_TRUE(FileExists(InstalledScript()));
}

TEST_F(TemplateLoaderTest, EmptyScriptPathIsReported) {
    TemplateLoader loader(schema, prompter, ScriptLocation{});
    EXPECT_FALSE(loader.LoadScriptFile(""));
    // An empty path gives both messages, in this order.
    EXPECT_EQ(prompter.messages(),
              (std::vector<std::string>{"script path is empty", "\"\" not exist"}));
}

TEST_F(TemplateLoaderTest, LoadScriptKeepsKindThreeAndReplacesTheOthers) {
    TemplateLoader loader(schema, prompter, ScriptLocation{exeDir, configDir});
    std::string withDef =
        std::string(kGoodHeader) + "typedef struct /*#def_prog_node@*/ { UINT16 d; } D;\n";
    ASSERT_TRUE(test::WriteText(root + "/def.h", withDef));
    // def.h adds the def_prog layout, which this test calls kind three.
    ASSERT_TRUE(loader.ParseTemplateFile(root + "/def.h"));
    // A script file without kind 3 and with only a transponder layout.
    NodeSchema tpOnly;
    ASSERT_TRUE(test::ParseText(tpOnly, "/*#tp_node@*/{UINT8 t /*#pos:1@*/;}/*#sat_node@*/{UINT8 s "
                                        "/*#pos:1@*/;}/*#prog_node@*/{UINT8 p /*#pos:1@*/;}"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tpOnly.SaveSchemaBytes(bytes));
    // Truncating the bytes leaves the sat and prog sections out of the file.
    bytes.resize(2 + 13 + 2 + 31);  // the transponder section alone
    ASSERT_TRUE(WriteFileAtomically(Script(), bytes));
    // After the load, the transponder layout comes from the file, the sat and prog layouts parsed
    // from def.h are cleared, and def_prog survives.
    EXPECT_TRUE(loader.LoadScriptFile(Script()));
    EXPECT_TRUE(schema.HasKind(kTpNode));
    EXPECT_FALSE(schema.HasKind(kSatNode));
    EXPECT_FALSE(schema.HasKind(kProgNode));
    EXPECT_TRUE(schema.HasKind(kDefProgNode));
}

TEST_F(TemplateLoaderTest, SaveScriptFileOutcomes) {
    TemplateLoader loader(schema, prompter, ScriptLocation{exeDir, configDir});
    ASSERT_TRUE(test::WriteText(Script(), "previous"));
    // With no template loaded, the save reports Incomplete and leaves the existing file's content
    // untouched.
    EXPECT_EQ(loader.SaveScriptFile(Script()), SaveScriptResult::Incomplete);
    EXPECT_EQ(prompter.messages().back(), "Template doesn't exist!");
    std::vector<uint8_t> kept;
    ASSERT_TRUE(ReadWholeFile(Script(), kept));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");  // not emptied

    ASSERT_TRUE(loader.ParseTemplateFile(header));
    prompter.clear();
    // A missing folder gives CannotCreate without showing any message.
    EXPECT_EQ(loader.SaveScriptFile(root + "/no/such/dir/script.ini"), SaveScriptResult::CannotCreate);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(loader.SaveScriptFile(Script()), SaveScriptResult::Saved);
    std::vector<uint8_t> saved, expected;
    ASSERT_TRUE(ReadWholeFile(Script(), saved));
    ASSERT_TRUE(schema.SaveSchemaBytes(expected));
    // A successful save writes exactly the bytes that SaveSchemaBytes produces.
    EXPECT_EQ(saved, expected);
}

TEST_F(TemplateLoaderTest, ParseContinuesWhenTheDumpCannotBeWritten) {
    // A folder named "parse.input" blocks the dump; parsing still succeeds, while an empty path or
    // a missing header fails.
    ASSERT_EQ(::mkdir((root + "/parse.input").c_str(), 0755), 0);  // a folder in its place
    TemplateLoader loader(schema, prompter, ScriptLocation{exeDir, configDir});
    EXPECT_TRUE(loader.ParseTemplateFile(header));
    EXPECT_FALSE(loader.ParseTemplateFile(""));
    EXPECT_FALSE(loader.ParseTemplateFile(root + "/missing.h"));
}

}  // namespace
}  // namespace cf
