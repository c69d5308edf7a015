/*
 * Tests chanforge-cli commands run in process: help and usage errors, compile-template and schema
 * on the bundled template header, and the argument parser and compiled-schema check they use. Each
 * CliTest case works in a fresh temporary directory, which is also its working directory. A bin
 * folder inside it stands for the executable's folder, so compile-template without -o writes
 * bin/script.ini, and schema without an argument reads that file. Run empties out and err before
 * each command, so every check sees only the latest command's output. TearDown returns to the old
 * working directory and removes the temporary tree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ArgParser.h"
#include "Command.h"
#include "FileUtil.h"
#include "Prompter.h"
#include "SchemaOption.h"
#include "TemplateLoader.h"

namespace cf {
namespace {

// CHANFORGE_SOURCE_DIR comes from the build, so the tests find templates/chanforge.h from whatever
// directory they run in.
std::string Source(const std::string& relative) {
    return std::string(CHANFORGE_SOURCE_DIR) + "/" + relative;
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteFileAtomically(path, text.data(), text.size());
}

// Counts newline characters, so "usage\n" gives 1 and an empty string gives 0; the tests use it to
// require a message of exactly one line.
size_t Lines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Runs chanforge-cli in process, in a fresh working directory, with the
// editor's script location below it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the trailing XXXXXX in place, so the string must be writable;
        // afterwards it holds the name of the directory that was created.
        std::string pattern = "/tmp/cf-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        exeDir = root + "/bin";
        ASSERT_EQ(::mkdir(exeDir.c_str(), 0755), 0);
        // The old working directory is saved before chdir so TearDown can return to it; after the
        // chdir, relative outputs such as parse.input land inside the temporary tree.
        ASSERT_NE(::getcwd(oldCwd, sizeof oldCwd), nullptr);
        ASSERT_EQ(::chdir(root.c_str()), 0);
        RegisterBuiltinCommands(registry);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(oldCwd), 0);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(root, ec);
    }

    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        // Every question a command asks is answered No, and the question text goes to err.
        StreamPrompter prompter(err, Answer::No);
        // exeDir and root/config stand for the executable and configuration folders in which the
        // compiled schema is looked for.
        CommandContext ctx{out, err, prompter, ScriptLocation{exeDir, root + "/config"}};
        return registry.Run(args, ctx);
    }
    std::string Header() const { return Source("templates/chanforge.h"); }

    CommandRegistry registry;
    std::ostringstream out, err;
    std::string root, exeDir;
    char oldCwd[4096];
};

TEST_F(CliTest, ToolHelpListsTheCommands) {
    // All three ways of asking for help must print the same overview to out and nothing to err.
    for (auto args : {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
        EXPECT_EQ(Run(args), kExitOk);
        EXPECT_NE(out.str().find("Usage: chanforge-cli COMMAND"), std::string::npos);
        EXPECT_NE(out.str().find("compile-template"), std::string::npos);
        EXPECT_NE(out.str().find("schema"), std::string::npos);
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(CliTest, EveryCommandHasHelp) {
    for (const char* name : {"compile-template", "schema"}) {
        const std::string usage = std::string("Usage: chanforge-cli ") + name;
        EXPECT_EQ(Run({name, "--help"}), kExitOk) << name;
        // rfind(usage, 0) returns 0 only when out begins with usage, so the help text must open
        // with its Usage line.
        EXPECT_EQ(out.str().rfind(usage, 0), 0u) << out.str();
        EXPECT_EQ(Run({"help", name}), kExitOk) << name;
        EXPECT_EQ(out.str().rfind(usage, 0), 0u) << out.str();
        // --help wins over whatever else is on the line, and does nothing else.
        EXPECT_EQ(Run({name, "bogus", "-h", "extra"}), kExitOk) << name;
        // No script.ini means the line with -h compiled nothing, even though it also carried a
        // positional and an extra argument.
        EXPECT_FALSE(FileExists(exeDir + "/script.ini"));
    }
}

TEST_F(CliTest, WrongCommandLinesGiveOneLineAndStatus2) {
    // The cases are: no command, an unknown command, a missing or extra positional, -o without a
    // value, an unknown option, and --schema without a value. Each must give kExitUsage, one line
    // in err and empty out.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"compile-template"},
        {"compile-template", "a.h", "b.h"},
        {"compile-template", "a.h", "-o"},
        {"compile-template", "a.h", "--bogus"},
        {"schema", "a", "b"},
        {"schema", "--schema"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), kExitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(Lines(err.str()), 1u) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(CliTest, CompileTemplateWritesWhatTheEditorLoadsBack) {
    const std::string target = root + "/out.ini";
    ASSERT_EQ(Run({"compile-template", Header(), "-o", target}), kExitOk) << err.str();
    EXPECT_EQ(err.str(), "Save template ok.\n");
    // Compiling leaves parse.input in the working directory, which here is root.
    EXPECT_TRUE(FileExists(root + "/parse.input"));

    // The editor's loader reads the file back to the layouts the header gives.
    NodeSchema parsed, loaded;
    CommentState state;
    std::string text;
    // The header parsed directly gives the reference layouts. The compiled file, read back by the
    // editor's TemplateLoader, must match them for every node kind without showing any prompt.
    ASSERT_TRUE(ReadTemplateText(Header(), text, state) && parsed.ParseTemplateText(text));
    RecordingPrompter prompter;
    TemplateLoader loader(loaded, prompter, ScriptLocation{});
    ASSERT_TRUE(loader.LoadScriptFile(target));
    EXPECT_TRUE(prompter.shown().empty());
    for (int k = 0; k < kNodeKindCount; ++k) {
        EXPECT_EQ(loaded.Template(k).fields, parsed.Template(k).fields) << k;
        EXPECT_EQ(loaded.Template(k).positions, parsed.Template(k).positions) << k;
    }
    // The written file must also equal, byte for byte, what SaveSchemaBytes produces from the
    // direct parse.
    std::vector<uint8_t> written, expected;
    ASSERT_TRUE(ReadWholeFile(target, written));
    ASSERT_TRUE(parsed.SaveSchemaBytes(expected));
    EXPECT_EQ(written, expected);
}

TEST_F(CliTest, CompileTemplateDefaultsToTheEditorsScriptPath) {
    // The --output=FILE form works with the header given after it; with no output option at all,
    // the file goes to exeDir/script.ini.
    ASSERT_EQ(Run({"compile-template", "--output=" + root + "/x.ini", Header()}), kExitOk);
    EXPECT_TRUE(FileExists(root + "/x.ini"));
    ASSERT_EQ(Run({"compile-template", Header()}), kExitOk) << err.str();
    EXPECT_TRUE(FileExists(exeDir + "/script.ini"));
}

TEST_F(CliTest, CompileTemplateFailures) {
    // All three records are tagged but have no pos annotations, so parsing fails and no target
    // file is written.
    ASSERT_TRUE(WriteText(root + "/nopos.h",
                          "/*#tp_node@*/{UINT32 a;}/*#sat_node@*/{UINT32 a;}/*#prog_node@*/{UINT32 a;}"));
    EXPECT_EQ(Run({"compile-template", root + "/nopos.h", "-o", root + "/o.ini"}), kExitFailure);
    EXPECT_EQ(err.str(), "ParseTemplate failed!\n");
    EXPECT_FALSE(FileExists(root + "/o.ini"));

    EXPECT_EQ(Run({"compile-template", root + "/missing.h", "-o", root + "/o.ini"}), kExitFailure);
    EXPECT_EQ(Lines(err.str()), 1u);
    EXPECT_NE(err.str().find("cannot read"), std::string::npos);

    // A target inside a folder that does not exist fails on writing, with a one-line message.
    EXPECT_EQ(Run({"compile-template", Header(), "-o", root + "/no/dir/o.ini"}), kExitFailure);
    EXPECT_EQ(Lines(err.str()), 1u);
    EXPECT_NE(err.str().find("cannot write"), std::string::npos);
}

TEST_F(CliTest, SchemaPrintsTheLayoutsOfAHeaderAndOfItsCompiledForm) {
    ASSERT_EQ(Run({"schema", Header()}), kExitOk) << err.str();
    const std::string fromHeader = out.str();
    EXPECT_EQ(fromHeader.rfind("template header: ", 0), 0u);
    // Record sizes are the header's word counts times four: 6 × 4 = 24, 21 × 4 = 84 and 47 × 4 =
    // 188 bytes.
    for (const char* line :
         {"tp_node (kind 0): record size 24 bytes, 8 columns, 9 fields",
          "sat_node (kind 1): record size 84 bytes, 19 columns, 20 fields",
          "prog_node (kind 2): record size 188 bytes, 25 columns, 28 fields",
          "def_prog_node (kind 3): record size 188 bytes, 28 columns, 28 fields",
          "   23  \"Service Name\"             String      8       496    11    0     1      0",
          "   16  \"Favorite Group\"           Number     32        32     6    0     9      0"})
        EXPECT_NE(fromHeader.find(line), std::string::npos) << line << "\n" << fromHeader;

    const std::string compiled = root + "/compiled.h";  // the name does not decide, the content does
    ASSERT_EQ(Run({"compile-template", Header(), "-o", compiled}), kExitOk);
    ASSERT_EQ(Run({"schema", compiled}), kExitOk) << err.str();
    EXPECT_EQ(out.str().rfind("compiled schema: ", 0), 0u);
    // Only the first line, which names the input kind, may differ; from the first newline onward,
    // the output for the compiled file must equal the output for the header.
    EXPECT_EQ(out.str().substr(out.str().find('\n')), fromHeader.substr(fromHeader.find('\n')));
}

TEST_F(CliTest, SchemaWithoutArgumentReadsTheEditorsScript) {
    // Before any compile there is no script.ini, so schema without an argument fails with one
    // line.
    EXPECT_EQ(Run({"schema"}), kExitFailure);
    EXPECT_EQ(Lines(err.str()), 1u);
    ASSERT_EQ(Run({"compile-template", Header()}), kExitOk);
    ASSERT_EQ(Run({"schema"}), kExitOk) << err.str();
    EXPECT_NE(out.str().find(exeDir + "/script.ini"), std::string::npos);
}

TEST_F(CliTest, SchemaRefusesDamagedOrForeignFiles) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(Run({"compile-template", Header(), "-o", root + "/good.ini"}), kExitOk);
    ASSERT_TRUE(ReadWholeFile(root + "/good.ini", bytes));
    // A compiled file cut in half, a foreign binary, an empty file and a missing path must each
    // fail with a one-line error and no output.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(WriteFileAtomically(root + "/half.ini", bytes));
    // The length 11 is given explicitly because the literal contains a zero byte, which would end
    // a plain C string early.
    ASSERT_TRUE(WriteText(root + "/garbage.bin", std::string("\xff\xfe\x00\x01garbage", 11)));
    ASSERT_TRUE(WriteText(root + "/empty", ""));
    for (const char* name : {"/half.ini", "/garbage.bin", "/empty", "/missing"}) {
        EXPECT_EQ(Run({"schema", root + name}), kExitFailure) << name;
        EXPECT_EQ(Lines(err.str()), 1u) << name << ": " << err.str();
        EXPECT_EQ(out.str(), "") << name;
    }
}

TEST_F(CliTest, BuildPutsTheCompiledTemplateBesideTheExecutables) {
    std::vector<uint8_t> bundled, expected;
    // The build's bin/script.ini must equal a fresh compile of the source header, so a stale build
    // output fails this test.
    ASSERT_TRUE(ReadWholeFile(std::string(CHANFORGE_BINARY_DIR) + "/bin/script.ini", bundled));
    ASSERT_EQ(Run({"compile-template", Header(), "-o", root + "/fresh.ini"}), kExitOk);
    ASSERT_TRUE(ReadWholeFile(root + "/fresh.ini", expected));
    EXPECT_EQ(bundled, expected);
}

TEST(SchemaOptionTest, ToldApartByContent) {
    // A two-byte count of 13 followed by exactly 13 tag characters counts as compiled. Header text
    // is refused, a count whose characters are not all present is refused, and so is empty input.
    EXPECT_TRUE(LooksLikeCompiledSchema({13, 0, '/', '*', '#', 't', 'p', '_', 'n', 'o', 'd', 'e',
                                         '@', '*', '/'}));
    const std::string header = "/*#tp_node@*/ {";
    EXPECT_FALSE(LooksLikeCompiledSchema(std::vector<uint8_t>(header.begin(), header.end())));
    EXPECT_FALSE(LooksLikeCompiledSchema({13, 0, '/', '*', '#'}));  // cut short
    EXPECT_FALSE(LooksLikeCompiledSchema({}));
}

TEST(ArgParserTest, OptionsValuesAndPositionals) {
    ArgSpec spec;
    spec.valueOptions = {"-o", "--schema"};
    spec.flags = {"--json"};
    spec.maxPositionals = 2;
    ParsedArgs p;
    std::string error;
    // "--" ends option parsing, so "-b" after it becomes a positional; "--schema=s.ini" and "-o x"
    // both supply values.
    ASSERT_TRUE(ParseArgs({"a", "--schema=s.ini", "--json", "-o", "x", "--", "-b"}, spec, p, error));
    EXPECT_EQ(p.positionals, (std::vector<std::string>{"a", "-b"}));
    EXPECT_EQ(p.Value("--schema"), "s.ini");
    EXPECT_EQ(p.Value("-o"), "x");
    EXPECT_TRUE(p.Flag("--json"));
    EXPECT_FALSE(p.Value("--other"));
    // A flag given a value is an error, and a third positional goes past maxPositionals 2, with
    // the error naming that argument.
    EXPECT_FALSE(ParseArgs({"--json=1"}, spec, p, error));
    EXPECT_FALSE(ParseArgs({"a", "b", "c"}, spec, p, error));
    EXPECT_EQ(error, "unexpected argument 'c'");
    EXPECT_TRUE(ParseArgs({"-"}, spec, p, error));  // "-" is a positional
}

}  // namespace
}  // namespace cf
