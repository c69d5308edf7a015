#include "TransferCommands.h"

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "Document.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "TestSchemas.h"
#include "TransferTestSupport.h"
#include "UploadWorkflow.h"

#include <gtest/gtest.h>

namespace cf::test {
namespace {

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
        expected = AllNodeBytes(source);
        ASSERT_TRUE(rx.Start(FlashWithDatabases(source, profile, dir)));
        ui.prompter.clear();
    }

    bool Upload(const std::string& name) {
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
    ASSERT_TRUE(Upload("flash.abs"));
    EXPECT_EQ(ui.areaQuestions, 1);
    EXPECT_EQ(AllNodeBytes(db), expected);
    EXPECT_FALSE(doc.ModifiedFlag());
    EXPECT_TRUE(ui.prompter.shown().empty());
}

TEST_F(TransferCommandsTest, CancelAtTheSavePromptKeepsTheOpenFileAndUploadsNothing) {
    ASSERT_TRUE(Upload("user.udf"));
    doc.SetModifiedFlag(true);
    ui.prompter.queueAnswer(Answer::Cancel);
    EXPECT_FALSE(Upload("default.ddf"));
    EXPECT_EQ(ui.prompter.questions(), std::vector<std::string>{kAskSaveModified});
    EXPECT_EQ(doc.CurrentPath(), dir.Path("user.udf"));
    EXPECT_EQ(rx.Sim().Stats().handshakes, 1);
}

TEST_F(TransferCommandsTest, DownloadOfTheOpenFileNeedsAFileAndASettledPrompt) {
    std::string path;
    EXPECT_FALSE(PrepareOpenFileDownload(doc, ui, path));
    EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>{kMsgNoFileOpened});

    ASSERT_TRUE(Upload("user.udf"));
    ui.prompter.clear();
    doc.SetModifiedFlag(true);
    ui.prompter.queueAnswer(Answer::Cancel);
    EXPECT_FALSE(PrepareOpenFileDownload(doc, ui, path));
    ui.prompter.queueAnswer(Answer::No);
    ASSERT_TRUE(PrepareOpenFileDownload(doc, ui, path));
    EXPECT_EQ(path, dir.Path("user.udf"));
    EXPECT_EQ(ui.prompter.questions().size(), 2u);
}

TEST(ChooseDownloadFile, OnlyTheThreeKindsInLowerCase) {
    ScriptedUi ui;
    std::string path;
    EXPECT_FALSE(ChooseDownloadFile(ui, path));  // the dialog was cancelled
    EXPECT_TRUE(ui.prompter.shown().empty());
    ASSERT_EQ(ui.requests.size(), 1u);
    EXPECT_FALSE(ui.requests[0].save);
    EXPECT_EQ(ui.requests[0].filter, "DDF File(*.ddf)|UDF File(*.udf)|ABS File(*.abs)");
    for (const char* ok : {"/d/a.ddf", "/d/a.udf", "/d/a.abs"}) {
        ui.file = ok;
        EXPECT_TRUE(ChooseDownloadFile(ui, path)) << ok;
        EXPECT_EQ(path, ok);
    }
    for (const char* bad : {"/d/a.DDF", "/d/a.ddd", "/d/a.txt"}) {
        ui.file = bad;
        EXPECT_FALSE(ChooseDownloadFile(ui, path)) << bad;
    }
    EXPECT_EQ(ui.prompter.messages(), std::vector<std::string>(3, kMsgInvalidFileSelected));
}

}  // namespace
}  // namespace cf::test
