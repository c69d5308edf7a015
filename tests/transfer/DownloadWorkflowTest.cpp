/*
 * Runs DownloadWorkflow end to end against a simulated receiver for each protocol generation. A
 * file is prepared, chunks are moved or transferred, and the flash is burned, read back and
 * verified before the receiver restarts. The fixture starts a fresh SimReceiver on TestFlash for
 * each test. It builds a workflow from the receiver's link settings, and each test checks the
 * simulated flash, the command log, the simulator's counters and what the scripted UI showed.
 * Expected flash contents are built by overwriting the starting image with SentChunk and Replaced.
 */
#include "DownloadWorkflow.h"

#include "BurnVerify.h"
#include "DatabaseBuilders.h"
#include "ReceiverBackup.h"
#include "TransferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace cf::test {
namespace {

std::vector<uint8_t> Bytes(size_t count, uint8_t seed) {
    std::vector<uint8_t> out(count);
    // Adding i >> 9 shifts each 512-byte stretch by one more, so the 13-step pattern does not
    // simply repeat every 256 bytes.
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t(seed + i * 13 + (i >> 9));
    return out;
}

// Bytes that do not compress, so that a transfer takes many blocks.
std::vector<uint8_t> NoiseBytes(size_t count, uint32_t seed) {
    // A fixed seed makes the noise the same on every run, and each byte is the low byte of one
    // generator output.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) b = uint8_t(rng());
    return out;
}

void PutText(std::vector<uint8_t>& out, size_t at, const char* text) {
    // The terminator is copied too, so at + strlen(text) must lie inside the buffer.
    std::memcpy(&out[at], text, std::strlen(text) + 1);
}

// A chunk as the receiver should hold it after a database file was sent: the
// header rebuilt from its chunk table (texts cut behind their terminator), the
// file from byte 128, 0xFF up to the chunk's size.
std::vector<uint8_t> SentChunk(size_t size, uint32_t id, uint32_t length, uint32_t next,
                               const char* text1, const std::vector<uint8_t>& file) {
    // The 0xFF fill stands for flash beyond the copied file, so size must be at least 128 plus the
    // file's size.
    std::vector<uint8_t> chunk(size, 0xFF);
    StoreU32be(&chunk[0], id);
    StoreU32be(&chunk[4], length);
    StoreU32be(&chunk[8], next);
    StoreU32be(&chunk[12], kNoCrcCheck);
    PutText(chunk, 16, text1);
    PutText(chunk, 32, "db");
    PutText(chunk, 48, "");
    std::copy(file.begin(), file.end(), chunk.begin() + 128);
    return chunk;
}

// The image is taken by value and a changed copy is returned, which lets calls nest as in the
// both.abs case.
std::vector<uint8_t> Replaced(std::vector<uint8_t> image, size_t at, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + std::ptrdiff_t(at));
    return image;
}

class DownloadTest : public ::testing::TestWithParam<StbGeneration> {
protected:
    // A receiver that fails to start ends the test before any case runs.
    void SetUp() override { ASSERT_TRUE(StartReceiver()); }

    ::testing::AssertionResult StartReceiver(int version = -1) {
        StbSimOptions options;
        options.generation = GetParam();
        options.version = version;
        options.burnStepKiB = 32;
        // Each call replaces the receiver, giving a fresh simulator with fresh counters and the
        // starting flash. A version of -1 is the default, and 0 is used by the version-zero tests.
        rx = std::make_unique<SimReceiver>();
        return rx->Start(flash, options);
    }

    DownloadWorkflow& Workflow(AbsChoice choice = {}, uint32_t transFormat = 1) {
        LinkSettings settings = rx->Settings(transFormat);
        settings.downloadDefault = choice.sendDefault;
        settings.downloadUser = choice.sendUser;
        // A new workflow replaces the previous one, so a reference obtained from an earlier call
        // refers to a destroyed object.
        download = std::make_unique<DownloadWorkflow>(settings, ui, FastTiming());
        return *download;
    }

    bool Download(const std::string& name, const std::vector<uint8_t>& content,
                  AbsChoice choice = {}, uint32_t transFormat = 1) {
        EXPECT_TRUE(WriteBytes(dir.Path(name), content));
        return Workflow(choice, transFormat).Run(dir.Path(name));
    }

    StbSimulator& Sim() { return rx->Sim(); }
    // The expected command text gives the chunk id and size in decimal, as the simulator logs it.
    std::string Move(uint32_t id, uint32_t size) const {
        return "move " + std::to_string(id) + " " + std::to_string(size);
    }

    TempDir dir;
    // def and user are initialised from flash, so flash must stay declared before them.
    const std::vector<uint8_t> flash = TestFlash();
    const ChunkSpan def = SpanOf(flash, kDefaultDatabaseChunkId);
    const ChunkSpan user = SpanOf(flash, kUserDatabaseChunkId);
    std::unique_ptr<SimReceiver> rx;
    ScriptedUi ui;
    std::unique_ptr<DownloadWorkflow> download;
};

TEST_P(DownloadTest, EachKindChangesExactlyItsChunksAfterTheBurn) {
    const auto ddf = Bytes(0x3000, 1);
    const auto udf = Bytes(0x5000, 2);
    const auto image = TestFlash(77);  // same layout, other contents
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        AbsChoice choice;
        std::vector<uint8_t> expected;
        const char* sdramText;
        // The verified totals are def.next for the default chunk, user.length + 16 for the user
        // chunk, and their sum when both are sent.
        uint64_t verified;  // the sizes of the chunks sent
    } cases[] = {
        {"a.ddf", ddf, {},
         Replaced(flash, def.offset,
                  SentChunk(def.next, kDefaultDatabaseChunkId, uint32_t(ddf.size() + 112), def.next,
                            "default", ddf)),
         kSdramDefaultText, def.next},
        {"a.udf", udf, {},
         Replaced(flash, user.offset,
                  SentChunk(user.length + 16, kUserDatabaseChunkId, user.length, 0, "user", udf)),
         kSdramUserText, user.length + 16},
        {"default.abs", image, {true, false},
         Replaced(flash, def.offset, Slice(image, def.offset, def.extent)), kSdramDefaultText,
         def.next},
        {"user.abs", image, {false, true},
         Replaced(flash, user.offset, Slice(image, user.offset, user.extent)), kSdramUserText,
         user.length + 16},
        {"both.abs", image, {true, true},
         Replaced(Replaced(flash, def.offset, Slice(image, def.offset, def.extent)), user.offset,
                  Slice(image, user.offset, user.extent)),
         kSdramUserText, uint64_t(def.next) + user.length + 16},
    };
    // The simulator is not restarted between cases: the flash is reset but the counters
    // accumulate, so burns and reboots are compared with a running count.
    int burns = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        Sim().SetFlash(flash);
        ASSERT_TRUE(Download(c.name, c.content, c.choice))
            << ::testing::PrintToString(ui.prompter.messages());
        EXPECT_TRUE(ui.prompter.shown().empty());
        EXPECT_EQ(Sim().Stats().burns, ++burns);
        const std::vector<uint8_t> burned = Sim().Flash();
        ASSERT_EQ(burned.size(), c.expected.size());
        // On a mismatch, the offset of the first differing byte is printed in hex.
        EXPECT_TRUE(burned == c.expected) << "first difference at " << std::hex
                                          << std::mismatch(burned.begin(), burned.end(),
                                                           c.expected.begin()).first - burned.begin();
        // Only the first five steps are checked in order; later steps are only checked to have
        // been shown.
        const std::vector<TransferStep> steps = {
            TransferStep::DownloadTestPort, TransferStep::DownloadPortTested,
            TransferStep::DownloadCollectInfo, TransferStep::DownloadInfoCollected,
            TransferStep::DownloadToSdram};
        ASSERT_GE(ui.steps.size(), steps.size());
        EXPECT_TRUE(std::equal(steps.begin(), steps.end(), ui.steps.begin()));
        // The last step reads back what was burned: every chunk sent, whole.
        EXPECT_EQ(ui.stepTexts.back(), "Finished");
        EXPECT_EQ(ui.steps.back(), TransferStep::DownloadVerified);
        EXPECT_TRUE(ui.Shown(TransferStep::DownloadBurnFinished));
        EXPECT_TRUE(ui.Shown(TransferStep::DownloadVerifying));
        EXPECT_EQ(ui.progress[TransferBar::Verify].back(), 100);
        EXPECT_EQ(download->VerifiedBytes(), c.verified);
        EXPECT_NE(std::find(ui.stepTexts.begin(), ui.stepTexts.end(), c.sdramText), ui.stepTexts.end());
        EXPECT_EQ(ui.progress[TransferBar::Sdram].back(), 100);
        EXPECT_EQ(ui.progress[TransferBar::Burn].back(), 100);
        // The restart comes after Run returns, so the test waits for the reboot count with a limit
        // of 2000.
        EXPECT_TRUE(Sim().WaitFor([&](const StbSimStats& s) { return s.reboots == burns; }, 2000));
    }
}

// Chunks that are not sent are copied by the receiver: with size next, the user
// chunk to its end (size 0).
TEST_P(DownloadTest, ChunksThatAreNotSentAreMoved) {
    // Only the user chunk is sent, so the boot and default chunks must be copied across with move
    // commands, three move commands in all.
    ASSERT_TRUE(Download("user.abs", TestFlash(77), {false, true}));
    const auto commands = Sim().Stats().commands;
    auto has = [&](const std::string& c) {
        return std::find(commands.begin(), commands.end(), c) != commands.end();
    };
    EXPECT_TRUE(has("address 0"));
    EXPECT_TRUE(has(Move(kBootChunkId, 0x8000)));
    EXPECT_TRUE(has(Move(kDefaultDatabaseChunkId, def.next)));
    EXPECT_EQ(Sim().Stats().CountOf("move"), 3);

    ui.Reset();
    // When only the default database is sent, the user chunk is moved with size 0.
    ASSERT_TRUE(Download("a.ddf", Bytes(0x100, 3)));
    EXPECT_TRUE(std::find(Sim().Stats().commands.begin(), Sim().Stats().commands.end(),
                          Move(kUserDatabaseChunkId, 0)) != Sim().Stats().commands.end());
}

TEST_P(DownloadTest, CancellingAtAnyStageBurnsNothingAndShowsNothing) {
    enum Stage { BeforeHandshake, AfterInfo, DuringTransfer, BeforeBurn };
    for (Stage stage : {BeforeHandshake, AfterInfo, DuringTransfer, BeforeBurn}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(StartReceiver());
        ui.Reset();
        DownloadWorkflow& workflow = Workflow();
        // Cancelling before Run means the receiver is never contacted, so the handshake count
        // stays 0.
        if (stage == BeforeHandshake) workflow.Cancel();
        ui.onStep = [&](TransferStep s) {
            if ((stage == AfterInfo && s == TransferStep::DownloadInfoCollected) ||
                (stage == BeforeBurn && s == TransferStep::DownloadSdramFinished))
                workflow.Cancel();
        };
        ui.onProgress = [&](TransferBar bar, int percent) {
            // The first non-zero transfer progress cancels, and the noise content keeps the
            // transfer long enough for that to happen mid-way.
            if (stage == DuringTransfer && bar == TransferBar::Sdram && percent > 0) workflow.Cancel();
        };
        ASSERT_TRUE(WriteBytes(dir.Path("a.udf"), NoiseBytes(0x5000, 4)));
        EXPECT_FALSE(workflow.Run(dir.Path("a.udf")));
        EXPECT_TRUE(ui.prompter.shown().empty());
        const StbSimStats stats = Sim().Stats();
        EXPECT_EQ(stats.burns, 0);
        EXPECT_EQ(stats.CountOf("burn"), 0);
        EXPECT_EQ(stats.reboots, 0);
        EXPECT_EQ(stats.handshakes, stage == BeforeHandshake ? 0 : 1);
        // On the packet generation, a cancelled transfer also shows up as an abort on the
        // receiver.
        if (stage == DuringTransfer && GetParam() == StbGeneration::Packet) {
            EXPECT_TRUE(Sim().WaitFor([](const StbSimStats& s) { return s.aborts > 0; }, 2000));
        }
        EXPECT_EQ(Sim().Flash(), flash);
    }
}

TEST_P(DownloadTest, ReceiverErrorsStopTheDownloadBeforeAnythingIsBurned) {
    const bool packet = GetParam() == StbGeneration::Packet;
    const struct {
        const char* command;  // null: the burn reports a failure after its progress
        const char* message;
    } cases[] = {
        {"address", kMsgSetAddressFail},
        {"move", kMsgDownloadSdramFail},
        {packet ? "transfer" : "transferraw", kMsgDownloadSdramFail},
        {"burn", kMsgBurnFlashFail},
        {nullptr, kMsgBurnFlashFail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command ? c.command : "burn error");
        ASSERT_TRUE(StartReceiver());
        ui.Reset();
        // A status rule makes the named command fail. With no command, the simulator's burn
        // instead reports an error after its progress.
        if (c.command)
            Sim().SetStatusRule(c.command, {1, kStbNotEnoughBuffer, -1});
        else
            Sim().InjectFault(StbFault::BurnError);
        // Every failure gives exactly one message, and leaves no burn, an unchanged flash and no
        // restart.
        EXPECT_FALSE(Download("a.udf", Bytes(0x800, 5)));
        EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(Sim().Stats().burns, 0);
        EXPECT_EQ(Sim().Flash(), flash);
        EXPECT_EQ(Sim().Stats().reboots, 0);
    }
}

TEST_P(DownloadTest, ARefusedFileSendsNothing) {
    // TestFlash's default chunk is 0x10000 bytes, so 0x10000 - 127 = 0xFF81 bytes is one more than
    // fits.
    EXPECT_FALSE(Download("big.ddf", Bytes(def.next - 127, 6)));
    EXPECT_EQ(ui.prompter.messages(),
              std::vector<std::string>{
                  "Select default database File size large than Slave default database size \n "
                  "Slave size: 0x00010000"});
    // The refusal comes before any address command is sent, so the receiver is left as it was.
    EXPECT_EQ(Sim().Stats().CountOf("address"), 0);
    EXPECT_EQ(Sim().Flash(), flash);
}

// A burn that stores one wrong byte fails the download: the message names the
// database, the first differing byte and the backup to restore. The receiver is
// not restarted, so the backup goes back at once over the same command line.
TEST_P(DownloadTest, AWrongByteInTheBurnFailsWithItsOffsetAndTheBackup) {
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        AbsChoice choice;
        size_t chunk;   // offset of the chunk with the fault
        size_t offset;  // of the fault in that chunk
        const char* area;
        const char* ending;  // of the backup named
    } cases[] = {
        {"a.udf", Bytes(0x800, 8), {}, user.offset, 0x345, "user", "_user.udf"},
        {"both.abs", TestFlash(77), {true, true}, def.offset, 0x85, "default", "_default.ddf"},
    };
    BackupSettings backup;
    // Backups go into the temporary folder, and the file for each area ends in _user.udf or
    // _default.ddf.
    backup.folder = dir.Path("backups");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartReceiver());
        ui.Reset();
        // The burn fault takes an absolute flash address, and -1 clears it.
        Sim().SetBurnFault(int64_t(c.chunk + c.offset));
        ASSERT_TRUE(WriteBytes(dir.Path(c.name), c.content));
        DownloadWorkflow& workflow = Workflow(c.choice);
        workflow.SetBackup(backup);
        EXPECT_FALSE(workflow.Run(dir.Path(c.name)));
        EXPECT_EQ(Sim().Stats().burns, 1);
        EXPECT_TRUE(ui.Shown(TransferStep::DownloadVerifying));
        EXPECT_FALSE(ui.Shown(TransferStep::DownloadVerified));
        // A failed check reports no verified bytes.
        EXPECT_EQ(workflow.VerifiedBytes(), 0u);
        const DatabaseArea area = c.area[0] == 'u' ? DatabaseArea::User : DatabaseArea::Default;
        const std::string named = BackupOfArea(workflow.BackupPaths(), area);
        ASSERT_EQ(named.substr(named.size() - std::strlen(c.ending)), c.ending);
        // The expected line prints the in-chunk offset unpadded and the flash address as eight hex
        // digits.
        char where[160];
        std::snprintf(where, sizeof where,
                      "The %s database differs from what was sent at byte 0x%zX of its chunk "
                      "(flash address 0x%08zX).\n",
                      c.area, c.offset, c.chunk + c.offset);
        ASSERT_EQ(ui.warnings.size(), 1u);
        // The warning shown is also the only message recorded by the prompter.
        ASSERT_EQ(ui.prompter.messages(), ui.warnings);
        const std::string& message = ui.warnings[0];
        EXPECT_EQ(message.rfind(kMsgVerifyFailed, 0), 0u) << message;
        EXPECT_NE(message.find(where), std::string::npos) << message;
        EXPECT_NE(message.find("The backup made before the download is " + named +
                               ": restore it with Process > Restore Backup\u2026"),
                  std::string::npos)
            << message;
        // Only the database that differs is named.
        EXPECT_EQ(message.find("The user database") != std::string::npos, c.area[0] == 'u');

        ui.Reset();
        Sim().SetBurnFault(-1);
        // The backup is sent with a new workflow to the same receiver, which never restarted. That
        // gives a second handshake and only one reboot in all.
        DownloadWorkflow& restore = Workflow();
        ASSERT_TRUE(restore.Run(named)) << ::testing::PrintToString(ui.prompter.messages());
        EXPECT_GT(restore.VerifiedBytes(), 0u);
        EXPECT_TRUE(Sim().WaitFor([](const StbSimStats& s) { return s.reboots == 1; }, 2000));
        EXPECT_EQ(Sim().Stats().CountOf("reboot"), 1);
        EXPECT_EQ(Sim().Stats().handshakes, 2);
    }
}

TEST_P(DownloadTest, WithVerifyingOffNothingIsReadBack) {
    Sim().SetBurnFault(int64_t(user.offset + 0x345));
    ASSERT_TRUE(WriteBytes(dir.Path("a.udf"), Bytes(0x800, 9)));
    DownloadWorkflow& workflow = Workflow();
    // With verifying off, the faulty burn still succeeds, no dump is sent, burn-finished is the
    // last step, and the receiver restarts.
    workflow.SetVerify(false);
    EXPECT_TRUE(workflow.Run(dir.Path("a.udf")));
    EXPECT_TRUE(ui.prompter.shown().empty());
    EXPECT_FALSE(ui.Shown(TransferStep::DownloadVerifying));
    EXPECT_EQ(ui.steps.back(), TransferStep::DownloadBurnFinished);
    EXPECT_EQ(workflow.VerifiedBytes(), 0u);
    EXPECT_EQ(Sim().Stats().CountOf("dump"), 0);
    EXPECT_TRUE(Sim().WaitFor([](const StbSimStats& s) { return s.reboots == 1; }, 2000));
}

// The flash has changed once the burn is done: a cancelled check says so, and
// the receiver stays at its command line.
TEST_P(DownloadTest, CancellingWhileVerifyingSaysTheBurnIsDone) {
    ASSERT_TRUE(WriteBytes(dir.Path("a.udf"), NoiseBytes(0x5000, 10)));
    DownloadWorkflow& workflow = Workflow();
    ui.onStep = [&](TransferStep s) {
        // Cancelling once verifying begins leaves one burn done, a kMsgVerifyCanceled message and
        // no restart within 300.
        if (s == TransferStep::DownloadVerifying) workflow.Cancel();
    };
    EXPECT_FALSE(workflow.Run(dir.Path("a.udf")));
    EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>{kMsgVerifyCanceled});
    EXPECT_EQ(Sim().Stats().burns, 1);
    EXPECT_FALSE(Sim().WaitFor([](const StbSimStats& s) { return s.reboots > 0; }, 300));
}

INSTANTIATE_TEST_SUITE_P(Generations, DownloadTest,
                         ::testing::Values(StbGeneration::Packet, StbGeneration::Legacy),
                         [](const auto& info) { return std::string(GenerationName(info.param)); });

// A separate suite lets these tests run only with the legacy generation.
class DownloadVersionZeroTest : public DownloadTest {};

// A legacy receiver that reports no version is driven by the trans format.
TEST_P(DownloadVersionZeroTest, TheTransFormatChoosesTheProtocol) {
    const auto ddf = Bytes(0x2000, 7);
    for (uint32_t format : {1u, 2u}) {
        SCOPED_TRACE(format);
        // Version 0 makes the trans format choose the protocol: format 2 gives version 0x20, shown
        // as "2.0", and format 1 gives 0x10, shown as "1.0".
        ASSERT_TRUE(StartReceiver(0));
        ui.Reset();
        ASSERT_TRUE(Download("a.ddf", ddf, {}, format))
            << ::testing::PrintToString(ui.prompter.messages());
        EXPECT_EQ(download->ProtocolVersion(), format == 2 ? 0x20u : 0x10u);
        ASSERT_EQ(ui.captions.size(), 1u);
        EXPECT_EQ(ui.captions[0], std::string("Download (PC --> STB) (Transfer protocol version: ") +
                                      (format == 2 ? "2.0" : "1.0") + ")");
        EXPECT_EQ(Slice(Sim().Flash(), def.offset + 128, ddf.size()), ddf);
        // Verified with the dump the protocol has: the whole flash at 1.0, the
        // chunk alone at 2.0.
        EXPECT_EQ(download->VerifiedBytes(), def.next);
        const std::vector<std::string> dumps = {
            format == 2 ? "dump " + std::to_string(def.offset) + " " + std::to_string(def.next)
                        : std::string("dump")};
        std::vector<std::string> seen;
        for (const std::string& command : Sim().Stats().commands)
            if (command.rfind("dump", 0) == 0) seen.push_back(command);
        EXPECT_EQ(seen, dumps);

        // The same dump finds a wrong byte.
        ASSERT_TRUE(StartReceiver(0));
        ui.Reset();
        // A fault 0x1000 bytes into the default chunk must be reported at byte 0x1000 whichever
        // dump the protocol uses.
        Sim().SetBurnFault(int64_t(def.offset + 0x1000));
        EXPECT_FALSE(Download("a.ddf", ddf, {}, format));
        ASSERT_EQ(ui.prompter.messages().size(), 1u);
        EXPECT_NE(ui.prompter.messages()[0].find("The default database differs from what was "
                                                 "sent at byte 0x1000 of its chunk"),
                  std::string::npos)
            << ui.prompter.messages()[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Legacy, DownloadVersionZeroTest, ::testing::Values(StbGeneration::Legacy),
                         [](const auto& info) { return std::string(GenerationName(info.param)); });

}  // namespace
}  // namespace cf::test
