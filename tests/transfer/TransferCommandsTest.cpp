/*
 * Tests the document commands built around transfers. An upload opens the received file by its
 * extension, but only once the save prompt is settled, and a download of the open file needs both
 * a file and a settled prompt. It also checks the texts of the restore question, the port error
 * and the download file dialog. The fixture fills a source database, writes it into the database
 * chunks of a receiver flash and starts a simulator on that flash, so an uploaded file can be
 * compared node for node with the source.
 */
#include "TransferCommands.h"

#include <cerrno>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "FileUtil.h"
#include "Document.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "TestSchemas.h"
#include "TransferSession.h"
#include "TransferTestSupport.h"
#include "UploadWorkflow.h"

#include <gtest/gtest.h>

namespace cf::test {
namespace {

// Records the window title the document sets; SelectDataBase here always answers Default.
class Hooks : public DocumentHooks {
public:
    void SetTitle(const std::string& title) override { this->title = title; }
    DatabaseArea SelectDataBase() override { return DatabaseArea::Default; }
    void TreeChanged() override {}
    void ClearList() override {}
    std::string title;
};

// A receiver flash whose database chunks hold real databases.
std::vector<uint8_t> FlashWithDatabases(ChannelDatabase& source, Profile& profile, const TempDir& dir) {
    FlashImageBuilder b;
    // Boot, default and a last user chunk, first filled with 0xFF; the two database saves then
    // write the source into the image file, which is read back as the receiver's flash.
    b.Add({kBootChunkId, FlashImageBuilder::FirmwareLike(0x800, 1), 0x1000, true, "boot", "", ""});
    b.Add({kDefaultDatabaseChunkId, std::vector<uint8_t>(0x10000 - 128, 0xFF), 0x10000, true,
           "default", "db", ""});
    b.Add({kUserDatabaseChunkId, std::vector<uint8_t>(0x20000 + 0x40000, 0xFF), 0, true, "user",
           "db", ""});
    const std::string path = dir.Path("receiver.abs");
    EXPECT_TRUE(WriteBytes(path, b.Build()));
    EXPECT_TRUE(SaveDefaultIntoImage(source, profile, path));
    EXPECT_TRUE(SaveUserIntoImage(source, path));
    return ReadBytes(path);
}

class TransferCommandsTest : public ::testing::Test {
protected:
    TransferCommandsTest()
        : source(BundledSchema(), ui.prompter),
          db(BundledSchema(), ui.prompter),
          navigator(db),
          doc(db, navigator, profile, ui.prompter, hooks) {}

    void SetUp() override {
        FillDatabase(source, 2, 2, 3);
        // Node bytes of the source, which every database opened from an upload must reproduce.
        expected = AllNodeBytes(source);
        ASSERT_TRUE(rx.Start(FlashWithDatabases(source, profile, dir)));
        // Messages from building the flash do not count against the tests.
        ui.prompter.clear();
    }

    bool Upload(const std::string& name) {
        // Each call answers the file dialog with a path in the temporary folder and runs the
        // command on a fresh workflow.
        ui.file = dir.Path(name);
        UploadWorkflow upload(rx.Settings(), ui, FastTiming());
        return RunUploadCommand(doc, upload, ui);
    }

    TempDir dir;
    ScriptedUi ui;
    MemoryProfile profile;
    Hooks hooks;
    ChannelDatabase source;
    ChannelDatabase db;
    NavigatorModel navigator;
    Document doc;
    SimReceiver rx;
    std::vector<std::vector<uint8_t>> expected;
};

TEST_F(TransferCommandsTest, AnUploadedFileIsOpenedByItsExtension) {
    ASSERT_TRUE(Upload("user.udf")) << ::testing::PrintToString(ui.prompter.messages());
    EXPECT_EQ(doc.CurrentPath(), dir.Path("user.udf"));
    EXPECT_EQ(hooks.title, "ChanForge - " + dir.Path("user.udf"));
    EXPECT_EQ(AllNodeBytes(db), expected);

    ui.area = DatabaseArea::User;
    // An .abs holds both databases, so the front end is asked once which one to open.
    ASSERT_TRUE(Upload("flash.abs"));
    EXPECT_EQ(ui.areaQuestions, 1);
    EXPECT_EQ(AllNodeBytes(db), expected);
    EXPECT_FALSE(doc.ModifiedFlag());
    EXPECT_TRUE(ui.prompter.shown().empty());
}

// The open list stays until a file has been received: a failed upload leaves
// it alone, and Cancel at the save prompt keeps it (the received file stays
// on disk, unopened).
TEST_F(TransferCommandsTest, TheOpenFileStaysUntilAFileIsReceivedAndThePromptSettled) {
    ASSERT_TRUE(Upload("user.udf"));
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(Upload("wrong.txt"));  // refused by its name: nothing received
    EXPECT_TRUE(ui.prompter.questions().empty());
    EXPECT_EQ(doc.CurrentPath(), dir.Path("user.udf"));
    EXPECT_TRUE(doc.ModifiedFlag());

    ui.area = DatabaseArea::User;
    ui.prompter.queueAnswer(Answer::Cancel);
    // With Cancel at the save prompt the upload reports failure, though the file was already
    // received.
    EXPECT_FALSE(Upload("flash.abs"));
    EXPECT_EQ(ui.areaQuestions, 1);  // asked before the prompt
    EXPECT_EQ(ui.prompter.questions(), std::vector<std::string>{kAskSaveModified});
    EXPECT_EQ(doc.CurrentPath(), dir.Path("user.udf"));
    EXPECT_TRUE(doc.ModifiedFlag());
    EXPECT_EQ(AllNodeBytes(db), expected);
    EXPECT_TRUE(FileExists(dir.Path("flash.abs")));
}

TEST_F(TransferCommandsTest, DownloadOfTheOpenFileNeedsAFileAndASettledPrompt) {
    std::string path;
    EXPECT_FALSE(PrepareOpenFileDownload(doc, ui, path));
    EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>{kMsgNoFileOpened});

    ASSERT_TRUE(Upload("user.udf"));
    ui.prompter.clear();
    doc.SetModifiedFlag(true);
    ui.prompter.queueAnswer(Answer::Cancel);
    // Cancel at the save prompt refuses; No goes on without saving and yields the open file's
    // path.
    EXPECT_FALSE(PrepareOpenFileDownload(doc, ui, path));
    ui.prompter.queueAnswer(Answer::No);
    ASSERT_TRUE(PrepareOpenFileDownload(doc, ui, path));
    EXPECT_EQ(path, dir.Path("user.udf"));
    EXPECT_EQ(ui.prompter.questions().size(), 2u);
}

TEST(RestoreBackup, AsksOnceNamingTheBackupTheDatabaseAndTheBackupFirst) {
    BackupSettings on;
    BackupSettings off;
    off.enabled = false;
    const AbsChoice both{true, true};
    EXPECT_EQ(RestoreBackupQuestion("/b/2026-12-13_10-15-42_user.udf", {}, on),
              "Send the backup \"2026-12-13_10-15-42_user.udf\" to the receiver?\n"
              "It replaces the receiver's user database.\n"
              "The receiver's current user database will be backed up first.");
    // With backups off, the last line warns instead of promising a backup.
    EXPECT_EQ(RestoreBackupQuestion("/b/x_default.ddf", {}, off),
              "Send the backup \"x_default.ddf\" to the receiver?\n"
              "It replaces the receiver's default database.\n"
              "Backups are off: the receiver's current default database will not be kept.");
    // An .abs with both boxes names both databases in one sentence.
    EXPECT_NE(RestoreBackupQuestion("/b/all.abs", both, on)
                  .find("replaces the receiver's default database and user database."),
              std::string::npos);

    RecordingPrompter prompter;
    prompter.queueAnswer(Answer::Yes);
    EXPECT_TRUE(ConfirmRestoreBackup(prompter, "/b/a.udf", {}, on));
    EXPECT_FALSE(ConfirmRestoreBackup(prompter, "/b/a.udf", {}, on));  // No
    EXPECT_EQ(prompter.questions().size(), 2u);
}

TEST(CannotOpenPort, NamesThePortAndTheSystemsReasonOnASecondLine) {
    // The system's reason for the errno follows the port on a second line; errno 0 leaves it out,
    // and a non-empty hint becomes a third line.
    EXPECT_EQ(CannotOpenPortMessage("/dev/ttyUSB0", ENOENT, ""),
              "can not open port\n/dev/ttyUSB0: No such file or directory");
    EXPECT_EQ(CannotOpenPortMessage("/dev/ttyS0", EBUSY, "Close that program."),
              "can not open port\n/dev/ttyS0: Device or resource busy\nClose that program.");
    EXPECT_EQ(CannotOpenPortMessage("/dev/ttyS0", 0, ""), "can not open port\n/dev/ttyS0");
}

TEST(ChooseDownloadFile, OnlyTheThreeKindsInLowerCase) {
    ScriptedUi ui;
    std::string path;
    EXPECT_FALSE(ChooseDownloadFile(ui, path));  // the dialog was cancelled
    EXPECT_TRUE(ui.prompter.shown().empty());
    ASSERT_EQ(ui.requests.size(), 1u);
    // The dialog opens for reading and offers the three kinds.
    EXPECT_FALSE(ui.requests[0].save);
    EXPECT_EQ(ui.requests[0].filter, "DDF File(*.ddf)|UDF File(*.udf)|ABS File(*.abs)");
    for (const char* ok : {"/d/a.ddf", "/d/a.udf", "/d/a.abs"}) {
        ui.file = ok;
        EXPECT_TRUE(ChooseDownloadFile(ui, path)) << ok;
        EXPECT_EQ(path, ok);
    }
    // Only lower-case extensions pass; each rejected choice shows kMsgInvalidFileSelected once,
    // while a cancelled dialog shows nothing.
    for (const char* bad : {"/d/a.DDF", "/d/a.ddd", "/d/a.txt"}) {
        ui.file = bad;
        EXPECT_FALSE(ChooseDownloadFile(ui, path)) << bad;
    }
    EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>(3, kMsgInvalidFileSelected));
}

}  // namespace
}  // namespace cf::test
