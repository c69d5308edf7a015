/*
 * Tests UploadWorkflow, which reads a receiver's whole flash or one of its database areas into a
 * file. The first tests check the helpers: which flash range a file name asks for, given the chunk
 * table and protocol version, and the file types and caption offered. The parameterised tests then
 * run whole uploads against a simulated packet or legacy receiver through ScriptedUi. They cover
 * exact contents, cancellation at each stage, receiver errors, refused ranges and unwritable
 * files. The last tests cover a receiver reporting no version and ports that fail to open or
 * answer.
 */
#include "UploadWorkflow.h"

#include "DatabaseBuilders.h"
#include "FileUtil.h"
#include "TransferTestSupport.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>

namespace cf::test {
namespace {

// Offset of the user database area inside the user chunk.
constexpr uint32_t kUserArea = 0x20080;

// ---------------------------------------------------------------- ranges

ChunkInfo Record(uint32_t id, uint32_t length, uint32_t next) {
    ChunkInfo info;
    info.id = id;
    info.length = length;
    info.next = next;
    return info;
}

ChunkTable Table(std::initializer_list<ChunkInfo> records) {
    ChunkTable table;
    // Records go in the order given, and count ends as their number.
    for (const ChunkInfo& r : records) table.records[table.count++] = r;
    return table;
}

// boot at 0, default at 0x1000, user at 0x11000 (last).
ChunkTable UsualTable() {
    return Table({Record(kBootChunkId, 0x100, 0x1000),
                  Record(kDefaultDatabaseChunkId, 0x8000, 0x10000),
                  Record(kUserDatabaseChunkId, 0x28070, 0)});
}

TEST(UploadRange, ChosenByTheEndingAndTheChunkTable) {
    const ChunkTable usual = UsualTable();
    const ChunkTable noUser = Table({Record(kDefaultDatabaseChunkId, 0x100, 0x1000)});
    const ChunkTable defaultLast = Table({Record(kBootChunkId, 0x100, 0x1000),
                                          Record(kDefaultDatabaseChunkId, 0x100, 0)});
    // A user chunk whose length plus 16 equals kUserArea ends exactly where the area begins,
    // leaving nothing to upload.
    const ChunkTable smallUser = Table({Record(kUserDatabaseChunkId, kUserArea - 16, 0)});
    // Worked ranges: .abs gives {0, 0}, the whole flash; user.udf starts at 0x11000 + 0x20080 =
    // 0x31080 for 0x28080 - 0x20080 = 0x8000 bytes; default.ddf skips 128 bytes past 0x1000 and
    // runs to next, 0xFF80 bytes. At version 0x20 a .udf is refused as all-code-only, an
    // upper-case extension is refused by name, and a default chunk that ends the chain counts as
    // empty.
    const struct {
        const char* path;
        const ChunkTable& table;
        uint32_t version;
        FlashRange range;
        const char* message;  // null: accepted with range
    } cases[] = {
        {"/t/flash.abs", usual, 0x10, {0, 0}, nullptr},
        {"/t/user.udf", usual, 0x21, {0x11000 + kUserArea, 0x28080 - kUserArea}, nullptr},
        {"/t/default.ddf", usual, 0x30, {0x1000 + 128, 0x10000 - 128}, nullptr},
        {"/t/user.UDF", usual, 0x30, {}, kMsgIncorrectFileName},
        {"/t/list.txt", usual, 0x30, {}, kMsgIncorrectFileName},
        {"/t/user.udf", usual, 0x20, {}, kMsgAllCodeOnly},
        {"/t/user.udf", noUser, 0x30, {}, kMsgNoUserChunk},
        {"/t/user.udf", smallUser, 0x30, {}, kMsgUserChunkEmpty},
        {"/t/default.ddf", defaultLast, 0x30, {}, kMsgDefaultChunkEmpty},
        {"/t/default.ddf", smallUser, 0x30, {}, kMsgNoDefaultChunk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at version " + std::to_string(c.version));
        // The range starts non-zero, so an accepted case proves both fields were written, even
        // when the answer is {0, 0}.
        FlashRange range{7, 7};
        std::string message;
        const bool ok = UploadRangeFor(c.path, c.table, c.version, range, message);
        if (c.message) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, c.message);
        } else {
            ASSERT_TRUE(ok) << message;
            EXPECT_EQ(range.address, c.range.address);
            EXPECT_EQ(range.length, c.range.length);
        }
    }
}

TEST(UploadRange, FileTypesFollowTheProtocolVersion) {
    // Up to 0x20 only the whole flash is offered; from 0x21 the two database kinds come first.
    EXPECT_STREQ(UploadFileTypes(0x10), "All Code(*.abs)|");
    EXPECT_STREQ(UploadFileTypes(0x20), "All Code(*.abs)|");
    EXPECT_STREQ(UploadFileTypes(0x21),
                 "User Database(*.udf)|Default Database(*.ddf)|All Code(*.abs)|");
    EXPECT_STREQ(UploadFileTypes(0x30), UploadFileTypes(0x21));
}

TEST(UploadCaption, ShowsTheVersionAsMajorDotMinor) {
    EXPECT_EQ(CaptionWithVersion(kUploadCaption, 0x21),
              "Upload (STB --> PC) (Transfer protocol version: 2.1)");
    // A reported version of 0 is replaced by one from the trans format, 2 giving 0x20 and 1 giving
    // 0x10, while a non-zero one such as 0x30 is kept.
    EXPECT_EQ(EffectiveProtocolVersion(0, 2), 0x20u);
    EXPECT_EQ(EffectiveProtocolVersion(0, 1), 0x10u);
    EXPECT_EQ(EffectiveProtocolVersion(0x30, 2), 0x30u);
}

// ---------------------------------------------------------------- against the receiver

class UploadTest : public ::testing::TestWithParam<StbGeneration> {
protected:
    void SetUp() override { ASSERT_TRUE(StartReceiver(TestFlash())); }

    ::testing::AssertionResult StartReceiver(std::vector<uint8_t> image, int version = -1) {
        // The flash is kept for comparing uploads; version -1 leaves the generation's usual
        // version.
        flash = image;
        StbSimOptions options;
        options.generation = GetParam();
        options.version = version;
        return rx.Start(std::move(image), options);
    }

    UploadWorkflow& Workflow(uint32_t transFormat = 1) {
        // Each call replaces the previous workflow, so upload always names the latest one.
        upload = std::make_unique<UploadWorkflow>(rx.Settings(transFormat), ui, FastTiming());
        return *upload;
    }

    // Uploads into `name` in the test's folder (no answer from the file dialog
    // when `name` is empty).
    bool Upload(const std::string& name, uint32_t transFormat = 1) {
        ui.file = name.empty() ? std::nullopt : std::optional<std::string>(dir.Path(name));
        return Workflow(transFormat).Run();
    }

    const char* ReportedVersionText() const {
        // The versions the two simulated generations report at their usual setting, as shown in
        // the caption.
        return GetParam() == StbGeneration::Packet ? "3.0" : "2.1";
    }

    TempDir dir;
    SimReceiver rx;
    std::vector<uint8_t> flash;
    ScriptedUi ui;
    std::unique_ptr<UploadWorkflow> upload;
};

TEST_P(UploadTest, EachKindArrivesByteForByte) {
    const ChunkSpan def = SpanOf(flash, kDefaultDatabaseChunkId);
    const ChunkSpan user = SpanOf(flash, kUserDatabaseChunkId);
    // The .udf and .ddf expectations slice the same areas that UploadRangeFor computes.
    const struct {
        const char* name;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"flash.abs", flash},
        {"user.udf", Slice(flash, user.offset + kUserArea, user.length + 16 - kUserArea)},
        {"default.ddf", Slice(flash, def.offset + 128, def.next - 128)},
    };
    int reboots = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        ASSERT_TRUE(Upload(c.name)) << ::testing::PrintToString(ui.prompter.messages());
        EXPECT_EQ(ReadBytes(dir.Path(c.name)), c.expected);
        EXPECT_EQ(upload->OutputPath(), dir.Path(c.name));
        EXPECT_TRUE(ui.prompter.shown().empty());
        const std::vector<TransferStep> steps = {
            TransferStep::UploadTestPort, TransferStep::UploadPortTested,
            TransferStep::UploadStart, TransferStep::UploadFinished};
        // A successful upload shows exactly these four steps, in this order.
        EXPECT_EQ(ui.steps, steps);
        ASSERT_EQ(ui.captions.size(), 1u);
        EXPECT_EQ(ui.captions[0], std::string("Upload (STB --> PC) (Transfer protocol version: ") +
                                      ReportedVersionText() + ")");
        ASSERT_EQ(ui.requests.size(), 1u);
        EXPECT_TRUE(ui.requests[0].save);
        // Both generations report at least 2.1, so the dialog offers the database kinds.
        EXPECT_EQ(ui.requests[0].filter, kUploadTypesDatabases);
        ASSERT_FALSE(ui.progress[TransferBar::Upload].empty());
        EXPECT_EQ(ui.progress[TransferBar::Upload].back(), 100);
        // Each upload ends with a reboot of the receiver; waiting for the count to pass the
        // previous one keeps the cases apart.
        EXPECT_TRUE(rx.Sim().WaitFor([&](const StbSimStats& s) { return s.reboots > reboots; }, 2000));
        reboots = rx.Sim().Stats().reboots;
    }
}

TEST_P(UploadTest, AShortPathBecomesAnAllCodeImage) {
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // A relative answer resolves against the working directory, so the test moves into the
    // temporary folder and reads the file before moving back, asserting only afterwards so that a
    // failure cannot leave the directory changed.
    ASSERT_EQ(::chdir(dir.Path("").c_str()), 0);
    ui.file = "ab";
    const bool ok = Workflow().Run();
    const std::vector<uint8_t> written = ReadBytes("ab.abs");
    ASSERT_EQ(::chdir(old), 0);
    ASSERT_TRUE(ok);
    // The bare answer "ab" gained the .abs extension.
    EXPECT_EQ(upload->OutputPath(), "ab.abs");
    EXPECT_EQ(written, flash);
}

// A dump larger than the 8 MiB buffer is refused before anything is copied.
TEST_P(UploadTest, AFlashBeyondTheDumpBufferIsRefused) {
    // The image is 0x400 bytes larger than the dump buffer.
    ASSERT_TRUE(StartReceiver(FlashImageBuilder::StandardImage(kDumpBufferSize + 0x400)));
    EXPECT_FALSE(Upload("big.abs"));
    EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>{kMsgUploadFail});
    EXPECT_FALSE(FileExists(dir.Path("big.abs")));
}

// A packet receiver is told to abort and takes the next upload at once; the
// legacy command line has no abort and is only left waiting.
TEST_P(UploadTest, ACancelledDumpEndsSilently) {
    ui.onProgress = [&](TransferBar, int percent) {
        // Cancelling at the first non-zero progress stops the workflow during the dump itself.
        if (percent > 0) upload->Cancel();
    };
    EXPECT_FALSE(Upload("flash.abs"));
    EXPECT_TRUE(ui.prompter.shown().empty());
    EXPECT_FALSE(FileExists(dir.Path("flash.abs")));
    // No reboot follows a cancelled dump.
    EXPECT_EQ(rx.Sim().Stats().reboots, 0);
    if (GetParam() == StbGeneration::Legacy) return;

    // Only a packet receiver counts an abort; the fresh upload right after shows that it accepts
    // the next dump.
    EXPECT_TRUE(rx.Sim().WaitFor([](const StbSimStats& s) { return s.aborts > 0; }, 2000));
    ui.Reset();
    ASSERT_TRUE(Upload("again.abs"));
    EXPECT_EQ(ReadBytes(dir.Path("again.abs")), flash);
}

// Before the dump a cancellation shows nothing and dumps nothing.
TEST_P(UploadTest, CancellingBeforeTheDumpShowsNothing) {
    enum Stage { BeforeHandshake, AfterHandshake, AtTheFileDialog, ByTheFrontEnd };
    for (Stage stage : {BeforeHandshake, AfterHandshake, AtTheFileDialog, ByTheFrontEnd}) {
        SCOPED_TRACE(stage);
        // Reset also drops the previous stage's onStep hook and cancel request.
        ui.Reset();
        ui.file = dir.Path("flash.abs");
        UploadWorkflow& workflow = Workflow();
        if (stage == BeforeHandshake) workflow.Cancel();
        if (stage == AfterHandshake)
            ui.onStep = [&](TransferStep s) {
                if (s == TransferStep::UploadPortTested) workflow.Cancel();
            };
        if (stage == AtTheFileDialog) ui.file.reset();
        if (stage == ByTheFrontEnd) ui.cancelRequest = true;
        EXPECT_FALSE(workflow.Run());
        EXPECT_TRUE(ui.prompter.shown().empty());
        // The file dialog is reached only when the cancellation is the dialog's own Cancel.
        EXPECT_EQ(ui.requests.size(), stage == AtTheFileDialog ? 1u : 0u);
    }
    EXPECT_FALSE(FileExists(dir.Path("flash.abs")));
    EXPECT_EQ(rx.Sim().Stats().CountOf("dump"), 0);
}

TEST_P(UploadTest, ReceiverFailuresShowTheirMessages) {
    const bool packet = GetParam() == StbGeneration::Packet;
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"version", kMsgFailGetVersion},
        {"dump", kMsgUploadFail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ui.Reset();
        // Packet receivers answer with a receiver error; legacy ones stay silent.
        rx.Sim().SetStatusRule(c.command, {1, kStbParameterError, packet ? -1 : 1});
        EXPECT_FALSE(Upload("flash.abs"));
        // The second rule lets the command succeed again, so the next case fails only where
        // intended.
        rx.Sim().SetStatusRule(c.command, {1, 0, 0});
        EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(FileExists(dir.Path("flash.abs")));
    }
}

TEST_P(UploadTest, ARangeTheChunkTableCannotGiveIsRefusedBeforeTheDump) {
    // No user chunk; the default chunk ends the chain.
    const std::vector<uint8_t> image = FlashImageBuilder()
                                           .Add(kBootChunkId, FlashImageBuilder::FirmwareLike(0x800, 1), 0x1000)
                                           .Add(kDefaultDatabaseChunkId, FlashImageBuilder::FirmwareLike(0x800, 2))
                                           .Build();
    ASSERT_TRUE(StartReceiver(image));
    EXPECT_FALSE(Upload("user.udf"));
    EXPECT_FALSE(Upload("default.ddf"));
    // The UI is not reset between the two uploads, so both messages accumulate in order, and
    // neither upload led to a dump.
    EXPECT_EQ(ui.prompter.messages(), (std::vector<std::string>{kMsgNoUserChunk, kMsgDefaultChunkEmpty}));
    EXPECT_EQ(rx.Sim().Stats().CountOf("dump"), 0);
    EXPECT_FALSE(FileExists(dir.Path("user.udf")));
}

TEST_P(UploadTest, AFileThatCannotBeWrittenIsAWarning) {
    // A folder that does not exist makes the output file impossible to open.
    EXPECT_FALSE(Upload("missing-folder/flash.abs"));
    EXPECT_EQ(ui.warnings, std::vector<std::string>{kMsgCannotOpenFile});
    // After the warning, OutputPath stays empty.
    EXPECT_TRUE(upload->OutputPath().empty());
}

INSTANTIATE_TEST_SUITE_P(Generations, UploadTest,
                         ::testing::Values(StbGeneration::Packet, StbGeneration::Legacy),
                         [](const auto& info) { return std::string(GenerationName(info.param)); });

// A legacy receiver that reports no version is driven by the trans format.
TEST(UploadVersionZero, TheTransFormatChoosesTheProtocol) {
    const std::vector<uint8_t> flash = TestFlash(9);
    for (uint32_t format : {1u, 2u}) {
        SCOPED_TRACE(format);
        SimReceiver rx;
        StbSimOptions options;
        options.generation = StbGeneration::Legacy;
        options.version = 0;
        ASSERT_TRUE(rx.Start(flash, options));
        TempDir dir;
        ScriptedUi ui;
        ui.file = dir.Path("flash.abs");
        UploadWorkflow upload(rx.Settings(format), ui, FastTiming());
        ASSERT_TRUE(upload.Run()) << ::testing::PrintToString(ui.prompter.messages());
        // With version 0 the trans format decides: 2 gives 0x20, shown as 2.0, and 1 gives 0x10,
        // shown as 1.0.
        EXPECT_EQ(upload.ProtocolVersion(), format == 2 ? 0x20u : 0x10u);
        ASSERT_EQ(ui.captions.size(), 1u);
        EXPECT_EQ(ui.captions[0], std::string("Upload (STB --> PC) (Transfer protocol version: ") +
                                      (format == 2 ? "2.0" : "1.0") + ")");
        ASSERT_EQ(ui.requests.size(), 1u);
        // Below 0x21 only whole-flash images are offered.
        EXPECT_EQ(ui.requests[0].filter, kUploadTypesAllCode);
        EXPECT_EQ(ReadBytes(dir.Path("flash.abs")), flash);
        // Version 1.0 dumps the whole flash with a bare "dump"; 2.0 names the range.
        const auto commands = rx.Sim().Stats().commands;
        EXPECT_NE(std::find(commands.begin(), commands.end(), format == 2 ? "dump 0 0" : "dump"),
                  commands.end());

        ui.file = dir.Path("user.udf");
        // The same workflow then refuses a .udf as all-code-only; since the UI was not reset, the
        // single message also shows that the first run showed none.
        EXPECT_FALSE(upload.Run());
        EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>{kMsgAllCodeOnly});
    }
}

TEST(UploadPort, APortThatDoesNotOpenOrAnswer) {
    ScriptedUi ui;
    ui.file = "/tmp/never.abs";
    LinkSettings settings;
    settings.port = "/dev/chanforge-no-such-port";
    EXPECT_FALSE(UploadWorkflow(settings, ui, FastTiming()).Run());
    // The port's error names the device, with the system's reason on a second line.
    EXPECT_EQ(ui.prompter.messages(),
              std::vector<std::string>{std::string(kMsgCannotOpenPort) +
                                       "\n/dev/chanforge-no-such-port: No such file or directory"});

    // A device nobody answers on.
    int master = -1, slave = -1;
    char name[256] = {};
    // openpty gives a terminal whose other end never answers, so the handshake gets no reply;
    // three attempts keep the failure short.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ui.Reset();
    settings.port = name;
    TransferTiming timing = FastTiming();
    timing.handshake.attempts = 3;
    EXPECT_FALSE(UploadWorkflow(settings, ui, timing).Run());
    ::close(master);
    ::close(slave);
    EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>{kMsgFailTestPort});
    // The handshake comes before the file dialog, so no dialog was requested.
    EXPECT_TRUE(ui.requests.empty());
}

}  // namespace
}  // namespace cf::test
