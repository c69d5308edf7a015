/*
 * Drives the upload and download commands against StbSimulator, a simulated receiver whose flash
 * starts as FlashImageBuilder's standard image or the factory image. The tests check files, flash
 * contents, messages and exit codes. AreaOf walks the image's chunk chain to find where each file
 * kind lives, and Slice cuts that range out, so a file can be compared with the flash bytes it
 * came from or went to. TransferCliTest points XDG_DATA_HOME into its temp folder for each test,
 * so that default backups land there. Its Run clears out and err and builds a fresh registry and
 * prompter for every command. The last two tests check command-line errors and the terminal
 * progress display without a receiver.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ByteIo.h"
#include "CliTransferUi.h"
#include "Command.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "FactoryImage.h"
#include "FlashImageBuilder.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "Prompter.h"
#include "SerialPort.h"
#include "StbSimulator.h"
#include "TestSchemas.h"
#include "TextFileImport.h"

namespace cf {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Offset from the start of the user chunk at which an uploaded ".udf" begins. A downloaded ".udf"
// is burned at the chunk start plus 128 instead.
constexpr size_t kUserArea = 0x20080;

// A byte range in an image: its start offset and its length.
struct Area {
    size_t offset = 0;
    size_t size = 0;
};

// The database area a file kind holds in a standard image (whole image for ".abs").
Area AreaOf(const std::vector<uint8_t>& flash, const std::string& kind) {
    // Each chunk starts with big-endian words: id, length and the offset of the next chunk from
    // this one. The walk stops at a next of 0 or when a 16-byte header would not fit.
    if (kind == "abs") return {0, flash.size()};
    size_t pos = 0;
    while (pos + 16 <= flash.size()) {
        const uint32_t id = LoadU32be(&flash[pos]);
        const uint32_t length = LoadU32be(&flash[pos + 4]);
        const uint32_t next = LoadU32be(&flash[pos + 8]);
        // The default area skips the chunk's first 128 bytes and runs to the next chunk.
        if (kind == "ddf" && id == kDefaultDbChunkId) return {pos + 128, next - 128};
        // The user area runs from kUserArea into the chunk to its end at length + 16. For a chunk
        // at P with length L, that is [P + kUserArea, P + L + 16).
        if (kind == "udf" && id == kUserDbChunkId) return {pos + kUserArea, length + 16 - kUserArea};
        if (next == 0) break;
        pos += next;
    }
    // The failure is recorded without stopping the test, which then works with an empty area at
    // offset 0.
    ADD_FAILURE() << "no area for " << kind;
    return {};
}

// Checks no bounds; callers must keep the range inside bytes.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, Area a) {
    return {bytes.begin() + std::ptrdiff_t(a.offset),
            bytes.begin() + std::ptrdiff_t(a.offset + a.size)};
}

class TransferCliTest : public ::testing::Test {
protected:
    // Backups of downloads that name no folder go to the default one, here
    // inside the test's folder.
    void SetUp() override {
        // The previous value is kept so that TearDown can put it back, or unset it if there was
        // none.
        if (const char* saved = std::getenv("XDG_DATA_HOME")) savedDataHome = saved;
        ::setenv("XDG_DATA_HOME", dir.Path("data").c_str(), 1);
    }
    void TearDown() override {
        if (savedDataHome)
            ::setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Replaces any earlier simulator with a new one starting from the standard image. It fails the
    // test if the simulator cannot start.
    void StartReceiver(StbSimOptions options = {}) {
        sim = std::make_unique<StbSimulator>(flash, options);
        ASSERT_TRUE(sim->Start()) << sim->Error();
    }

    // The streams are cleared first, so out and err hold only this command's output. The prompter
    // writes to err and answers no to any question.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        StreamPrompter prompter(err, Answer::No);
        CommandContext ctx{out, err, prompter, ScriptLocation{dir.Path("bin"), dir.Path("config")}};
        CommandRegistry registry;
        RegisterBuiltinCommands(registry);
        return registry.Run(args, ctx);
    }

    // The path the simulator offers as a serial port; it is passed to --port.
    std::string Port() const { return sim->SlavePath(); }

    TempDir dir;
    const std::vector<uint8_t> flash = FlashImageBuilder::StandardImage(0x48000, 3);
    std::unique_ptr<StbSimulator> sim;
    std::ostringstream out, err;
    std::optional<std::string> savedDataHome;
};

// Each kind goes up byte for byte, and an edited copy comes down into its area.
TEST_F(TransferCliTest, UploadAndDownloadEveryKindWithBothGenerations) {
    // Runs 0 to 2 use the packet generation and runs 3 to 5 the legacy one, with the kind cycling
    // abs, udf, ddf. For example, run 4 is a legacy ".udf".
    const StbGeneration generations[] = {StbGeneration::Packet, StbGeneration::Legacy};
    for (size_t run = 0; run < 6; ++run) {
        const StbGeneration generation = generations[run / 3];
        const std::string kind = std::vector<std::string>{"abs", "udf", "ddf"}[run % 3];
        SCOPED_TRACE(kind + (generation == StbGeneration::Packet ? " packet" : " legacy"));
        StbSimOptions options;
        options.generation = generation;
        // Each run starts a fresh receiver, so earlier downloads do not affect this run's flash.
        StartReceiver(options);
        const std::string path = dir.Path("received." + kind);
        // The kind of what is read follows from the file's extension.
        ASSERT_EQ(Run({"upload", "--port", Port(), path}), kExitOk) << err.str();
        const Area area = AreaOf(flash, kind);
        std::vector<uint8_t> bytes = ReadBytes(path);
        EXPECT_EQ(bytes, Slice(flash, area));
        EXPECT_EQ(out.str(), "received " + std::to_string(area.size) + " bytes into " + path + "\n");
        EXPECT_NE(err.str().find("Test serial port status: Finished\n"), std::string::npos);
        EXPECT_NE(err.str().find("Start uploading: 100%\n"), std::string::npos) << err.str();

        // An edit well inside the area; in an image, inside the unchecked user
        // chunk, so that the image still walks.
        const size_t at = (kind == "abs" ? AreaOf(flash, "udf").offset : 0) + 0x2000;
        // XOR with a non-zero byte changes every one of the 0x100 bytes, so the burned range must
        // differ from the original.
        for (size_t i = at; i < at + 0x100; ++i) bytes[i] ^= 0x5A;
        const std::string edited = dir.Path("edited." + kind);
        ASSERT_TRUE(WriteBytes(edited, bytes));
        std::vector<std::string> args = {"download", "--port", Port(), edited};
        // An ".abs" download must name the areas to write; here both are named.
        if (kind == "abs") args.insert(args.end(), {"--abs", "default,user"});
        ASSERT_EQ(Run(args), kExitOk) << err.str();
        EXPECT_NE(err.str().find("Burning to flash: Finished\n"), std::string::npos) << err.str();
        // A ".udf" is sent behind the receiver's chunk header, not at the area
        // it was read from.
        const size_t base = kind == "udf" ? area.offset - kUserArea + 128 : area.offset;
        const std::vector<uint8_t> burned = sim->Flash();
        EXPECT_EQ(Slice(burned, {base + at, 0x100}), Slice(bytes, {at, 0x100}));
        EXPECT_NE(Slice(burned, {base + at, 0x100}), Slice(flash, {base + at, 0x100}));
    }
}

// download keeps the receiver's area first and prints where; downloading that
// backup puts the area back.
TEST_F(TransferCliTest, DownloadBacksUpFirstAndTheBackupRestores) {
    StartReceiver();
    const Area area = AreaOf(flash, "ddf");
    std::vector<uint8_t> edited = Slice(flash, area);
    // Changes 0x100 bytes inside the default area.
    for (size_t i = 0x100; i < 0x200; ++i) edited[i] ^= 0xA5;
    ASSERT_TRUE(WriteBytes(dir.Path("edited.ddf"), edited));

    ASSERT_EQ(Run({"download", "--port", Port(), dir.Path("edited.ddf")}), kExitOk) << err.str();
    // With no --backup-dir, the backup goes under XDG_DATA_HOME, which SetUp pointed at the test's
    // data folder.
    const std::string prefix = "backup: " + dir.Path("data") + "/ChanForge/backups/";
    ASSERT_EQ(out.str().rfind(prefix, 0), 0u) << out.str();
    // Skips the 8 characters of "backup: " and keeps the path up to the end of the line.
    const std::string backup = out.str().substr(8, out.str().find('\n') - 8);
    EXPECT_EQ(backup.substr(backup.size() - 12), "_default.ddf");
    EXPECT_EQ(ReadBytes(backup), Slice(flash, area));
    EXPECT_NE(err.str().find("Backing up the receiver's databases: Finished\n"), std::string::npos)
        << err.str();
    EXPECT_EQ(Slice(sim->Flash(), area), edited);

    // Downloading the backup restores the original area, and this download itself backs up into
    // the folder --backup-dir names.
    ASSERT_EQ(Run({"download", "--port", Port(), "--backup-dir", dir.Path("mine"), backup}), kExitOk);
    EXPECT_EQ(Slice(sim->Flash(), area), Slice(flash, area));
    EXPECT_EQ(out.str().rfind("backup: " + dir.Path("mine") + "/", 0), 0u) << out.str();

    // With --no-backup, only the download and verification lines appear. For a ".ddf" the verified
    // count includes the 128-byte chunk header.
    ASSERT_EQ(Run({"download", "--port", Port(), "--no-backup", dir.Path("edited.ddf")}), kExitOk);
    EXPECT_EQ(out.str(), "downloaded " + dir.Path("edited.ddf") + "\nverified " +
                             std::to_string(area.size + 128) + " bytes\n");
    EXPECT_EQ(err.str().find("Backing up"), std::string::npos);
    // Counts one backup from the first download and one in "mine" from the second. The third, run
    // with --no-backup, adds none.
    size_t kept = 0;
    for (const char* folder : {"data/ChanForge/backups", "mine"})
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path(folder))) {
            (void)entry;
            ++kept;
        }
    EXPECT_EQ(kept, 2u);
}

TEST_F(TransferCliTest, AFailedBackupStopsTheDownloadAndSaysHowToSkipIt) {
    StartReceiver();
    // A plain file where the backup folder should go, so the folder cannot be created.
    ASSERT_TRUE(WriteBytes(dir.Path("file"), {1}));
    ASSERT_TRUE(WriteBytes(dir.Path("a.ddf"), std::vector<uint8_t>(0x100, 3)));
    EXPECT_EQ(Run({"download", "--port", Port(), "--backup-dir", dir.Path("file"), dir.Path("a.ddf")}),
              kExitFailure);
    EXPECT_NE(err.str().find("The receiver's databases could not be backed up: the folder " +
                             dir.Path("file") + " can not be created"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("run the command again with --no-backup.\n"), std::string::npos);
    // No address command reached the receiver, and its flash is untouched.
    EXPECT_EQ(sim->Stats().CountOf("address"), 0);
    EXPECT_EQ(sim->Flash(), flash);
}

// A newcomer's first steps against the simulator's factory image: every database
// that comes up opens, the user area as an empty database that takes the
// sample's channels; edited and saved, it goes back down and comes up holding them.
TEST_F(TransferCliTest, FactoryImageTakesAFirstEditRoundTrip) {
    std::string error;
    const std::vector<uint8_t> factory = FactoryImage(error);
    ASSERT_FALSE(factory.empty()) << error;
    sim = std::make_unique<StbSimulator>(factory);
    ASSERT_TRUE(sim->Start()) << sim->Error();
    RecordingPrompter prompter;
    MemoryProfile profile;
    // Builds the navigator tree on the database first, then imports the factory sample through it.
    const auto fillWithTheSample = [&](ChannelDatabase& db) {
        NavigatorModel navigator(db);
        navigator.BuildNavigatorTree();
        return ImportTextFile(db, navigator, profile, FactorySamplePath());
    };

    // The whole image: both databases read; the user one is edited in place.
    const std::string whole = dir.Path("box.abs");
    ASSERT_EQ(Run({"upload", "--port", Port(), whole}), kExitOk) << err.str();
    // info needs the bundled template, passed with --schema, to read the image's databases.
    ASSERT_EQ(Run({"info", whole, "--schema", test::BundledTemplatePath()}), kExitOk) << err.str();
    EXPECT_NE(out.str().find("default database:\n  satellites: 3\n  transponders: 6\n  programs: 12\n"),
              std::string::npos)
        << out.str();
    ChannelDatabase db(test::BundledSchema(), prompter);
    ASSERT_TRUE(LoadUserFromImage(db, whole)) << ::testing::PrintToString(prompter.messages());
    // The factory user area loads as a database with no live nodes.
    EXPECT_EQ(db.LiveNodeCount(), 0);
    ASSERT_TRUE(fillWithTheSample(db));
    // A snapshot of every node after the import, compared after the round trip.
    const auto edited = test::AllNodeBytes(db);
    ASSERT_FALSE(edited.empty());
    ASSERT_TRUE(SaveUserIntoImage(db, whole));
    // --abs user sends only the user area down.
    ASSERT_EQ(Run({"download", "--port", Port(), "--abs", "user", whole}), kExitOk) << err.str();
    const std::string again = dir.Path("again.abs");
    ASSERT_EQ(Run({"upload", "--port", Port(), again}), kExitOk) << err.str();
    ChannelDatabase reread(test::BundledSchema(), prompter);
    ASSERT_TRUE(LoadUserFromImage(reread, again)) << ::testing::PrintToString(prompter.messages());
    EXPECT_EQ(test::AllNodeBytes(reread), edited);

    // The user area alone, on a receiver fresh from the factory: a ".udf" goes
    // down behind the receiver's chunk header, as every ".udf" does.
    sim->SetFlash(factory);
    const std::string box = dir.Path("box.udf");
    ASSERT_EQ(Run({"upload", "--port", Port(), box}), kExitOk) << err.str();
    // An uploaded ".udf" spans every factory user sector.
    EXPECT_EQ(ReadBytes(box).size(), kFactoryUserSectors * kFactorySectorSize);
    ChannelDatabase user(test::BundledSchema(), prompter);
    ASSERT_TRUE(LoadUserFile(user, profile, box)) << ::testing::PrintToString(prompter.messages());
    EXPECT_EQ(user.LiveNodeCount(), 0);
    ASSERT_TRUE(fillWithTheSample(user));
    ASSERT_TRUE(SaveUserFile(user, box));
    ASSERT_EQ(Run({"download", "--port", Port(), box}), kExitOk) << err.str();
    const std::vector<uint8_t> saved = ReadBytes(box);
    // chunk is the user chunk's start; the saved ".udf" must appear from chunk + 128.
    const size_t chunk = AreaOf(factory, "udf").offset - kUserArea;
    EXPECT_EQ(Slice(sim->Flash(), {chunk + 128, saved.size()}), saved);
}

// After the burn every chunk sent is read back: "verified N bytes" on a match;
// a wrong byte fails with its offset and the backup's restore command, and
// --no-verify restarts the receiver without looking.
TEST_F(TransferCliTest, DownloadVerifiesWhatItBurnedWithBothGenerations) {
    const Area area = AreaOf(flash, "udf");
    // The start of the user chunk, since the user area begins kUserArea bytes into it.
    const size_t chunk = area.offset - kUserArea;
    ASSERT_TRUE(WriteBytes(dir.Path("a.udf"), std::vector<uint8_t>(0x3000, 0x42)));
    for (StbGeneration generation : {StbGeneration::Packet, StbGeneration::Legacy}) {
        SCOPED_TRACE(generation == StbGeneration::Packet ? "packet" : "legacy");
        StbSimOptions options;
        options.generation = generation;
        StartReceiver(options);
        ASSERT_EQ(Run({"download", "--port", Port(), "--no-backup", dir.Path("a.udf")}), kExitOk)
            << err.str();
        // The verified count is area.size + kUserArea, which equals the chunk's length + 16: the
        // whole user chunk is read back.
        EXPECT_EQ(out.str(), "downloaded " + dir.Path("a.udf") + "\nverified " +
                                 std::to_string(area.size + kUserArea) + " bytes\n");
        EXPECT_NE(err.str().find("Verifying: Finished\n"), std::string::npos) << err.str();

        // A fault at flash offset chunk + 0x1234 is reported as byte 0x1234 of the chunk.
        options.burnFault = int64_t(chunk + 0x1234);
        StartReceiver(options);
        // This run keeps its backup, so the failure message can give the command that restores it.
        EXPECT_EQ(Run({"download", "--port", Port(), dir.Path("a.udf")}), kExitFailure);
        const std::string backup = out.str().substr(8, out.str().find('\n') - 8);
        EXPECT_EQ(out.str(), "backup: " + backup + "\n");
        EXPECT_NE(err.str().find("The user database differs from what was sent at byte 0x1234 "
                                 "of its chunk"),
                  std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find("The backup made before the download is " + backup +
                                 ": restore it with chanforge-cli download --port " + Port() +
                                 " " + backup + "\n"),
                  std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find("chanforge-cli download: download failed\n"), std::string::npos);
        // A failed verification leaves the receiver unrestarted.
        EXPECT_EQ(sim->Stats().reboots, 0);

        // A fresh receiver with the same fault; --no-verify skips the read-back, so no dump is
        // requested.
        StartReceiver(options);
        ASSERT_EQ(Run({"download", "--port", Port(), "--no-backup", "--no-verify",
                       dir.Path("a.udf")}),
                  kExitOk);
        EXPECT_EQ(out.str(), "downloaded " + dir.Path("a.udf") + "\n");
        EXPECT_EQ(err.str().find("Verifying"), std::string::npos);
        EXPECT_EQ(sim->Stats().CountOf("dump"), 0);
    }
}

// A port another program holds is named busy after "can not open port".
TEST_F(TransferCliTest, ABusyPortIsReportedAsSuch) {
    StartReceiver();
    SerialPort holder;
    // Another open of the port keeps it busy while the download tries to open it.
    ASSERT_TRUE(holder.Open(Port(), 115200, kParityEven, 1));
    ASSERT_TRUE(WriteBytes(dir.Path("a.ddf"), std::vector<uint8_t>(0x100, 3)));
    EXPECT_EQ(Run({"download", "--port", Port(), dir.Path("a.ddf")}), kExitFailure);
    EXPECT_EQ(err.str(), "can not open port\n" + Port() +
                             " is in use by another program. Close that program and try again.\n"
                             "chanforge-cli download: download failed\n");
    // The download stops before any handshake with the receiver.
    EXPECT_EQ(sim->Stats().handshakes, 0);
}

TEST_F(TransferCliTest, FailuresExitWithStatus1) {
    // A port path that does not exist gives "can not open port".
    EXPECT_EQ(Run({"upload", "--port", dir.Path("no-such-port"), dir.Path("a.abs")}), kExitFailure);
    EXPECT_EQ(err.str(), "can not open port\nchanforge-cli upload: upload failed\n");
    // a.DDF was never written; the download fails before the port is tried, printing "nothing
    // downloaded".
    EXPECT_EQ(Run({"download", "--port", dir.Path("no-such-port"), dir.Path("a.DDF")}), kExitFailure);
    EXPECT_EQ(err.str(), "Invalid File Selected!\nchanforge-cli download: nothing downloaded\n");
}

// Ctrl+C during the dump ends the upload without a file and tells the receiver.
TEST_F(TransferCliTest, CtrlCCancelsCleanly) {
    StbSimOptions paced;
    paced.baud = 115200;  // a dump of the image takes seconds
    StartReceiver(paced);
    // Waits for the first dump request, with a limit of 10000, then sends SIGINT to this process
    // while the upload is running.
    std::thread interrupter([this] {
        if (sim->WaitFor([](const StbSimStats& s) { return s.CountOf("dump") > 0; }, 10000))
            ::kill(::getpid(), SIGINT);
    });
    const int status = Run({"upload", "--port", Port(), dir.Path("a.abs")});
    // Joined before the checks, so the thread has finished whether or not it sent the signal.
    interrupter.join();
    EXPECT_EQ(status, kExitFailure);
    EXPECT_NE(err.str().find("chanforge-cli upload: cancelled\n"), std::string::npos) << err.str();
    // A cancelled upload leaves no bytes in the target file.
    EXPECT_FALSE(test::ReadBytes(dir.Path("a.abs")).size());
    // The receiver must see an abort, within a limit of 3000.
    EXPECT_TRUE(sim->WaitFor([](const StbSimStats& s) { return s.aborts > 0; }, 3000));
}

TEST(TransferCli, WrongCommandLinesGiveStatus2) {
    // The cases are: no --port, an unknown --trans-format, a non-numeric --baud, an unknown or
    // empty --abs, and a download with no file. Each is a usage error and prints nothing on out.
    const std::vector<std::vector<std::string>> cases = {
        {"upload", "a.abs"},
        {"upload", "--port", "/dev/x", "--trans-format", "3", "a.abs"},
        {"upload", "--port", "/dev/x", "--baud", "fast", "a.abs"},
        {"download", "--port", "/dev/x", "--abs", "both", "a.abs"},
        {"download", "--port", "/dev/x", "--abs", "", "a.abs"},
        {"download", "--port", "/dev/x"},
    };
    for (const auto& args : cases) {
        std::ostringstream out, err;
        StreamPrompter prompter(err, Answer::No);
        CommandContext ctx{out, err, prompter, ScriptLocation{}};
        CommandRegistry registry;
        RegisterBuiltinCommands(registry);
        EXPECT_EQ(registry.Run(args, ctx), kExitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(out.str(), "");
    }
}

// On a terminal the bar is redrawn in place and the step ends on its line.
TEST(TransferCli, TheTerminalShowsABarInPlace) {
    std::ostringstream out, err;
    StreamPrompter prompter(err, Answer::No);
    CommandContext ctx{out, err, prompter, ScriptLocation{}};
    // The last argument marks err as a terminal, which switches on the in-place bar.
    CliTransferUi ui(ctx, "x.abs", true);
    ui.ShowStep(TransferStep::UploadStart, "Start uploading");
    ui.ShowBar(TransferBar::Upload);
    ui.SetProgress(TransferBar::Upload, 50);
    ui.SetProgress(TransferBar::Upload, 100);
    ui.ShowStep(TransferStep::UploadFinished, "Finished");
    ui.message("Upload fail");
    // The bar is 30 characters wide, so 50% draws 15 '#'. Each redraw starts with a carriage
    // return and repeats the step name. The closing step's text follows " ... " and ends the line,
    // and a later message starts on a line of its own.
    EXPECT_EQ(err.str(),
              "Start uploading"
              "\rStart uploading [###############---------------]  50%"
              "\rStart uploading [##############################] 100% ... Finished\n"
              "Upload fail\n");
}

}  // namespace
}  // namespace cf
