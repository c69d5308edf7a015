/*
 * Tests the backups a download makes of the receiver's database areas before writing them, against
 * simulated receivers of each generation. It also tests the pieces behind them: backup file names
 * and their ordering, pruning to a kept count, which areas a file kind overwrites, and the backup
 * settings kept in the profile. The parameterised fixture starts a simulator on a fixed test flash
 * and points backups at a folder in a temporary directory. It builds a fresh DownloadWorkflow per
 * download, so BackupPaths and the recorded UI steps describe only the latest run.
 */
#include "ReceiverBackup.h"

#include "DatabaseBuilders.h"
#include "DownloadWorkflow.h"
#include "Profile.h"
#include "TransferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace cf::test {
namespace {

namespace fs = std::filesystem;

// Distance from the start of the user chunk to its database area; with the test flash's
// 0x28080-byte user chunk the area is 0x28080 - 0x20080 = 0x8000 bytes.
constexpr uint32_t kUserAreaOffset = 0x20080;

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload keeps a missing folder from throwing; the loop then sees no entries
    // and the result is empty, as checked when no backup folder was ever created.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// Version 0 stands for a receiver that reports no version, which is when transFormat decides the
// protocol.
struct Case {
    StbGeneration generation;
    int version;           // reported by the receiver; -1 its generation's usual one
    uint32_t transFormat;  // for a receiver that reports none
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // Only version-0 cases get a suffix, so the two legacy cases without a version are told apart
    // as LegacyNoVersionFormat1 and LegacyNoVersionFormat2.
    return std::string(GenerationName(info.param.generation)) +
           (info.param.version == 0 ? "NoVersionFormat" + std::to_string(info.param.transFormat)
                                    : std::string());
}

// Downloads against the simulated receiver of each generation, including the
// legacy receivers that can only be read whole (versions 1.0 and 2.0).
class BackupDownloadTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        StbSimOptions options;
        options.generation = GetParam().generation;
        options.version = GetParam().version;
        options.burnStepKiB = 32;  // burn progress well within the short time-outs
        ASSERT_TRUE(rx.Start(flash, options));
        // The folder is not created here; the test with backups off checks that it never appears.
        backup.folder = dir.Path("backups");
    }

    bool Download(const std::string& path, AbsChoice choice = {}) {
        // The choice's two flags become the download boxes, which only an .abs download consults;
        // the workflow is kept in a member so its BackupPaths can be read after Run returns.
        LinkSettings settings = rx.Settings(GetParam().transFormat);
        settings.downloadDefault = choice.sendDefault;
        settings.downloadUser = choice.sendUser;
        workflow = std::make_unique<DownloadWorkflow>(settings, ui, FastTiming());
        workflow->SetBackup(backup);
        return workflow->Run(path);
    }

    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(WriteBytes(dir.Path(name), bytes));
        return dir.Path(name);
    }

    std::vector<uint8_t> DefaultArea(const std::vector<uint8_t>& image) const {
        // Skips the first 128 bytes of the default chunk and runs up to where the next chunk
        // starts, so with next at 0x10000 the area is 0xFF80 bytes.
        return Slice(image, def.offset + 128, def.next - 128);
    }
    std::vector<uint8_t> UserArea(const std::vector<uint8_t>& image) const {
        // The user chunk spans length + 16 bytes including its header, and the area is the part
        // past kUserAreaOffset.
        return Slice(image, user.offset + kUserAreaOffset, user.length + 16 - kUserAreaOffset);
    }

    TempDir dir;
    const std::vector<uint8_t> flash = TestFlash();
    // def and user are declared after flash because members initialise in declaration order and
    // both are computed from it.
    const ChunkSpan def = SpanOf(flash, kDefaultDatabaseChunkId);
    const ChunkSpan user = SpanOf(flash, kUserDatabaseChunkId);
    SimReceiver rx;
    ScriptedUi ui;
    BackupSettings backup;
    std::unique_ptr<DownloadWorkflow> workflow;
};

// Each kind backs up exactly the areas it overwrites, byte for byte as they were,
// and the download itself still succeeds.
TEST_P(BackupDownloadTest, BackupEqualsTheAreasBeforeTheDownload) {
    // A flash built from another seed supplies the new contents, so each download really changes
    // the receiver.
    const std::vector<uint8_t> other = TestFlash(77);
    const struct {
        std::string file;
        AbsChoice choice;
        std::vector<std::string> areas;
    } cases[] = {
        {File("new.ddf", DefaultArea(other)), {}, {"default"}},
        {File("new.udf", UserArea(other)), {}, {"user"}},
        {File("new.abs", other), {true, false}, {"default"}},
        {File("new.abs", other), {true, true}, {"default", "user"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.areas.size()));
        ui.Reset();
        // The flash is put back before each case, so every backup is compared with the same
        // original areas.
        rx.Sim().SetFlash(flash);
        ASSERT_TRUE(Download(c.file, c.choice)) << testing::PrintToString(ui.prompter.messages());
        EXPECT_TRUE(ui.prompter.shown().empty());
        EXPECT_NE(rx.Sim().Flash(), flash);
        const std::vector<std::string>& paths = workflow->BackupPaths();
        ASSERT_EQ(paths.size(), c.areas.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(fs::path(paths[i]).parent_path(), fs::path(backup.folder));
            // Backup names carry the area between an underscore and the extension, in the order of
            // c.areas: default before user.
            EXPECT_NE(FileName(paths[i]).find("_" + c.areas[i] + "."), std::string::npos);
            EXPECT_EQ(ReadBytes(paths[i]),
                      c.areas[i] == "user" ? UserArea(flash) : DefaultArea(flash));
        }
        // The backup is the first thing that happens after the receiver was read.
        const auto at = std::find(ui.steps.begin(), ui.steps.end(), TransferStep::DownloadBackup);
        ASSERT_NE(at, ui.steps.end());
        EXPECT_EQ(at[-1], TransferStep::DownloadInfoCollected);
        EXPECT_EQ(at[1], TransferStep::DownloadBackupFinished);
        EXPECT_EQ(at[2], TransferStep::DownloadToSdram);
        EXPECT_EQ(ui.progress[TransferBar::Backup].back(), 100);
    }
    // Five files: one each from the .ddf, .udf and single-area .abs cases and two from the .abs
    // case with both boxes; none replaces another.
    EXPECT_EQ(FilesIn(backup.folder).size(), 5u);
}

// Sending a default-database backup back with DownLoad File restores the
// receiver: its database area byte for byte and everything else as it was; the
// chunk header is the one any ".ddf" download writes (rebuilt from the chunk
// table, with the file's length and no CRC).
TEST_P(BackupDownloadTest, RestoringABackupBringsTheReceiverBack) {
    ASSERT_TRUE(Download(File("new.ddf", DefaultArea(TestFlash(77)))));
    ASSERT_EQ(workflow->BackupPaths().size(), 1u);
    const std::string saved = workflow->BackupPaths()[0];
    ASSERT_NE(DefaultArea(rx.Sim().Flash()), DefaultArea(flash));

    // The saved backup keeps its _default.ddf name, so it is sent as an ordinary .ddf download.
    ASSERT_TRUE(Download(saved)) << testing::PrintToString(ui.prompter.messages());
    std::vector<uint8_t> restored = rx.Sim().Flash();
    EXPECT_EQ(DefaultArea(restored), DefaultArea(flash));
    EXPECT_EQ(LoadU32be(&restored[def.offset]), kDefaultDatabaseChunkId);
    // The length field is the file's length plus 112, next stays as the chunk table had it and the
    // CRC field is kNoCrcCheck.
    EXPECT_EQ(LoadU32be(&restored[def.offset + 4]), def.next - 128 + 112);
    EXPECT_EQ(LoadU32be(&restored[def.offset + 8]), def.next);
    EXPECT_EQ(LoadU32be(&restored[def.offset + 12]), kNoCrcCheck);
    // With the 128 header bytes copied back from the original, the rest of the image must match it
    // exactly, showing nothing outside the area was touched.
    std::copy_n(flash.begin() + std::ptrdiff_t(def.offset), 128,
                restored.begin() + std::ptrdiff_t(def.offset));
    ASSERT_EQ(restored.size(), flash.size());
    EXPECT_TRUE(restored == flash) << "first difference at " << std::hex
                                   << std::mismatch(restored.begin(), restored.end(),
                                                    flash.begin()).first - restored.begin();
    // The restore itself was backed up too, as the receiver held it then.
    EXPECT_EQ(ReadBytes(workflow->BackupPaths().at(0)), DefaultArea(TestFlash(77)));
}

TEST_P(BackupDownloadTest, BackupsOffMakeNone) {
    backup.enabled = false;
    ASSERT_TRUE(Download(File("new.ddf", DefaultArea(TestFlash(77)))));
    EXPECT_TRUE(workflow->BackupPaths().empty());
    EXPECT_FALSE(fs::exists(backup.folder));
    EXPECT_FALSE(ui.Shown(TransferStep::DownloadBackup));
}

// A backup that can not be kept stops the download before anything is sent,
// and says why and how to go on without one.
TEST_P(BackupDownloadTest, AFailedBackupSendsNothing) {
    ASSERT_TRUE(WriteBytes(dir.Path("occupied"), {1}));
    backup.folder = dir.Path("occupied");  // a file where the folder should be
    EXPECT_FALSE(Download(File("new.ddf", DefaultArea(TestFlash(77)))));
    ASSERT_EQ(ui.prompter.messages().size(), 1u);
    const std::string text = ui.prompter.messages()[0];
    // rfind with start position 0 only matches at the beginning, so this checks that the message
    // starts with that text.
    EXPECT_EQ(text.rfind("The receiver's databases could not be backed up: the folder " +
                             backup.folder + " can not be created",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Nothing was sent to the receiver."), std::string::npos);
    EXPECT_NE(text.find("turn backups off in Setting > Backups"), std::string::npos);
    const StbSimStats stats = rx.Sim().Stats();
    // None of these commands reached the simulator, and its flash is unchanged.
    for (const char* word : {"address", "move", "transfer", "transferraw", "burn"})
        EXPECT_EQ(stats.CountOf(word), 0) << word;
    EXPECT_EQ(rx.Sim().Flash(), flash);
}

// Four receivers: a packet and a legacy one at their usual versions, and two legacy ones reporting
// no version, one per trans format.
INSTANTIATE_TEST_SUITE_P(Receivers, BackupDownloadTest,
                         ::testing::Values(Case{StbGeneration::Packet, -1, 1},
                                           Case{StbGeneration::Legacy, -1, 1},
                                           Case{StbGeneration::Legacy, 0, 1},
                                           Case{StbGeneration::Legacy, 0, 2}),
                         CaseName);

TEST(BackupDownload, AReceiverThatFailsTheReadGetsNothingSent) {
    SimReceiver rx;
    StbSimOptions options;
    // This rule makes the receiver fail the read of its user database, the only area a .udf
    // download backs up.
    options.statusRules["dump"] = {1, 0x10006, -1};
    ASSERT_TRUE(rx.Start(TestFlash(), options));
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.Path("a.udf"), std::vector<uint8_t>(0x100, 7)));
    ScriptedUi ui;
    DownloadWorkflow workflow(rx.Settings(), ui, FastTiming());
    BackupSettings backup;
    backup.folder = dir.Path("backups");
    workflow.SetBackup(backup);
    EXPECT_FALSE(workflow.Run(dir.Path("a.udf")));
    ASSERT_EQ(ui.prompter.messages().size(), 1u);
    EXPECT_NE(ui.prompter.messages()[0].find("the receiver did not send its user database"),
              std::string::npos)
        << ui.prompter.messages()[0];
    // Nothing follows the failed read: no backup file, no address command and no burn.
    EXPECT_TRUE(FilesIn(backup.folder).empty());
    EXPECT_EQ(rx.Sim().Stats().CountOf("address"), 0);
    EXPECT_EQ(rx.Sim().Stats().burns, 0);
}

TEST(BackupFiles, NamesCarryDateTimeAndAreaAndSortByAge) {
    // std::tm counts years from 1900 and months from 0, so tm_mon 11 appears as 12 in the name.
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 13;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    EXPECT_EQ(BackupFileName(when, DatabaseArea::User), "2026-12-13_09-05-07_user.udf");
    EXPECT_EQ(BackupFileName(when, DatabaseArea::Default, 2), "2026-12-13_09-05-07-2_default.ddf");
    std::string a, b, c;
    ASSERT_TRUE(ParseBackupFileName("2026-12-13_09-05-07_user.udf", a));
    ASSERT_TRUE(ParseBackupFileName("2026-12-13_09-05-07-2_user.udf", b));
    ASSERT_TRUE(ParseBackupFileName("2026-12-13_09-05-08_default.ddf", c));
    // The parsed keys order by time, with a numbered name right after the plain one of the same
    // second.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    std::string ignored;
    // Rejected: an area whose extension does not match, a name without a time, a non-numeric
    // counter, an extra extension and an unrelated file.
    for (const char* other : {"2026-12-13_09-05-07_user.ddf", "notes.txt", "2026-12-13_user.udf",
                              "2026-12-13_09-05-07-x_user.udf", "2026-12-13_09-05-07_user.udf.tmp"})
        EXPECT_FALSE(ParseBackupFileName(other, ignored)) << other;
}

TEST(BackupFiles, PruningKeepsTheNewestAndLeavesOtherFiles) {
    TempDir dir;
    const std::vector<std::string> backups = {
        "2026-12-12_23-59-59_user.udf", "2026-12-13_09-05-07_default.ddf",
        "2026-12-13_09-05-07_user.udf", "2026-12-13_09-05-07-2_user.udf",
        "2026-12-13_10-00-00_default.ddf"};
    for (const std::string& name : backups) ASSERT_TRUE(WriteBytes(dir.Path(name), {1}));
    ASSERT_TRUE(WriteBytes(dir.Path("mine.udf"), {2}));
    EXPECT_EQ(PruneBackups(dir.Path(""), 5), 0u);
    // Keeping 2 of the 5 backups removes the 3 oldest whatever their area; mine.udf does not parse
    // as a backup name and is left.
    EXPECT_EQ(PruneBackups(dir.Path(""), 2), 3u);
    EXPECT_EQ(FilesIn(dir.Path("")), (std::vector<std::string>{"2026-12-13_09-05-07-2_user.udf",
                                                               "2026-12-13_10-00-00_default.ddf",
                                                               "mine.udf"}));
}

TEST(BackupFiles, AreasFollowTheFileKind) {
    using A = std::vector<DatabaseArea>;
    // A .ddf or .udf overwrites only its own area whatever the boxes say, and an .abs follows the
    // boxes; extensions are matched case-sensitively, so .UDF overwrites nothing.
    EXPECT_EQ(AreasOverwrittenBy("/x/a.ddf", {}), A{DatabaseArea::Default});
    EXPECT_EQ(AreasOverwrittenBy("/x/a.udf", {true, true}), A{DatabaseArea::User});
    EXPECT_EQ(AreasOverwrittenBy("/x/a.abs", {false, true}), A{DatabaseArea::User});
    EXPECT_EQ(AreasOverwrittenBy("/x/a.abs", {true, true}),
              (A{DatabaseArea::Default, DatabaseArea::User}));
    EXPECT_TRUE(AreasOverwrittenBy("/x/a.UDF", {}).empty());
}

TEST(BackupSettingsTest, ProfileRoundTripAndDefaults) {
    MemoryProfile profile;
    BackupSettings loaded = LoadBackupSettings(profile);
    EXPECT_TRUE(loaded.enabled);
    EXPECT_EQ(loaded.keep, kDefaultBackupsKept);
    EXPECT_EQ(loaded.Folder(), DefaultBackupFolder());
    StoreBackupSettings(profile, {false, "/some/where", 3});
    loaded = LoadBackupSettings(profile);
    EXPECT_FALSE(loaded.enabled);
    EXPECT_EQ(loaded.Folder(), "/some/where");
    EXPECT_EQ(loaded.keep, 3u);
    // A stored keep of 0 is raised to 1, while non-numeric or negative text falls back to the
    // default count.
    for (const char* bad : {"0", "x", "-4"}) {
        profile.set(kBackupSection, kBackupKeepEntry, bad);
        EXPECT_EQ(LoadBackupSettings(profile).keep, std::string(bad) == "0" ? 1u : kDefaultBackupsKept)
            << bad;
    }
}

TEST(BackupSettingsTest, DefaultFolderFollowsXdgDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(DefaultBackupFolder(), "/data/home/ChanForge/backups");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(DefaultBackupFolder(), std::string(std::getenv("HOME")) + "/.local/share/ChanForge/backups");
    // The variable is restored or unset again so that later tests see the environment unchanged.
    if (saved)
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace cf::test
