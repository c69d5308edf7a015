/*
 * Tests the Document's open, save, export and close flows against files of every kind, all written
 * in SetUp from one filled database into a temporary folder. The Document works through a shared
 * ChannelDatabase, the NavigatorModel built over it, a profile, a prompter and a set of hooks. The
 * hooks record titles, tree changes and list clears, and they answer the area question asked for
 * image files. Queued prompter answers drive the question of saving before a close, and tests
 * compare node bytes with the source database's bytes to see what a file holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "Document.h"
#include "ImportBuilders.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"

using namespace cf;
using namespace cf::test;

namespace {

// The user chunk body is 0x60000 bytes, of which AddUser is given the last 0x40000.
constexpr size_t kUserBody = 0x20000 + 0x40000;  // receiver data + four sectors
// 0x10000 - 128 = 0xFF80 bytes for the default chunk.
constexpr size_t kDefaultBody = 0x10000 - 128;

// boot, code, default and user chunk, both database areas still empty.
std::vector<uint8_t> EmptyImage() {
    // Each firmware chunk gets its own filler, and the user chunk's four sectors are filled with
    // 0xFF.
    ImageBuilder b;
    b.Add(kTestBootId, FirmwareBytes(0x400, 1), true)
        .Add(kTestCodeId, FirmwareBytes(0x1000, 2), true)
        .Add(kTestDefaultId, FirmwareBytes(kDefaultBody, 3), true)
        .AddUser(std::vector<uint8_t>(kUserBody - 0x20000, 0xFF), true);
    return b.Build();
}

class RecordingHooks : public DocumentHooks {
public:
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    // Counts each question and answers with area, which is Default unless a test sets it.
    DatabaseArea SelectDataBase() override {
        ++areaQuestions;
        return area;
    }
    void TreeChanged() override { ++treeChanges; }
    void ClearList() override { ++listClears; }

    std::vector<std::string> titles;
    DatabaseArea area = DatabaseArea::Default;
    int areaQuestions = 0;
    int treeChanges = 0;
    int listClears = 0;
};

// Source files of every database kind, written once from one filled database.
class DocumentTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order. The prompter comes before db, and db comes
    // before navigator and doc, which both hold references to it.
    DocumentTest()
        : db(BundledSchema(), prompter),
          navigator(db),
          doc(db, navigator, profile, prompter, hooks) {}

    void SetUp() override {
        // The source database shares the prompter, which is why SetUp clears it at the end.
        ChannelDatabase source(BundledSchema(), prompter);
        // Two satellites, four TPs and twelve programs; expected keeps their bytes for every later
        // comparison.
        FillDatabase(source, 2, 2, 3);
        expected = AllNodeBytes(source);
        ASSERT_TRUE(SaveUserFile(source, Path("src.udf")));
        // false writes the compressed area as .ddf, and true writes the plain block as .ddd.
        ASSERT_TRUE(SaveDefaultFile(source, profile, Path("src.ddf"), false));
        ASSERT_TRUE(SaveDefaultFile(source, profile, Path("src.ddd"), true));
        // Both areas of one empty image are filled from the same database, so either area opens to
        // expected.
        ASSERT_TRUE(WriteBytes(Path("src.abs"), EmptyImage()));
        ASSERT_TRUE(SaveDefaultIntoImage(source, profile, Path("src.abs")));
        ASSERT_TRUE(SaveUserIntoImage(source, Path("src.abs")));
        // The same user file under an upper-case extension.
        std::filesystem::copy_file(Path("src.udf"), Path("upper.UDF"));
        prompter.clear();
    }

    std::string Path(const std::string& name) const { return dir.Path(name); }

    // Opens path and checks the outcome every successful open shares.
    void ExpectOpened(const std::string& path, const OpenChoices& choices = {}) {
        // The flag is set first, so the check below proves that opening clears it.
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.OpenFile(path, choices)) << path;
        EXPECT_TRUE(doc.IsOpen());
        EXPECT_EQ(doc.CurrentPath(), path);
        EXPECT_FALSE(doc.ModifiedFlag());
        ASSERT_FALSE(hooks.titles.empty());
        EXPECT_EQ(hooks.titles.back(), "ChanForge - " + path);
        ASSERT_NE(navigator.SatelliteRootItem(), nullptr);
        // Two satellites, matching what FillDatabase made in SetUp.
        EXPECT_EQ(navigator.SatelliteRootItem()->childCount(), 2);
    }

    int LivePrograms() const {
        int live = 0;
        for (int slot = 0; slot < db.View(kProgNode).count(); ++slot)
            live += db.View(kProgNode).IsLive(slot);
        return live;
    }

    int SatelliteItems() const {
        // Returns -1 so that a missing tree can be told apart from an empty one.
        return navigator.SatelliteRootItem() ? navigator.SatelliteRootItem()->childCount() : -1;
    }

    TempDir dir;
    RecordingPrompter prompter;
    MemoryProfile profile;
    RecordingHooks hooks;
    ChannelDatabase db;
    NavigatorModel navigator;
    Document doc;
    std::vector<std::vector<uint8_t>> expected;
};

TEST(DocumentFileKind, ChosenByTheLastThreeCharactersWithoutRegardToCase) {
    const struct {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"/a/list.udf", FileKind::Udf}, {"LIST.UDF", FileKind::Udf},  {"x.Ddf", FileKind::Ddf},
        {"x.ddd", FileKind::Ddd},       {"x.aBs", FileKind::Abs},     {"x.TXT", FileKind::Txt},
        {"x.sdx", FileKind::Sdx},       {"x.bin", FileKind::Unknown}, {"df", FileKind::Unknown},
        {"noextudf", FileKind::Udf},  // only the last three characters count
    };
    // A name shorter than three characters, such as "df", is Unknown.
    for (const auto& c : cases) EXPECT_EQ(FileKindOf(c.path), c.kind) << c.path;
}

TEST_F(DocumentTest, OpensEveryDatabaseKindIntoTheDatabaseAndTheTree) {
    const struct {
        const char* name;
        DatabaseArea area;
    } cases[] = {
        {"src.udf", DatabaseArea::Default}, {"upper.UDF", DatabaseArea::Default},
        {"src.ddf", DatabaseArea::Default}, {"src.ddd", DatabaseArea::Default},
        {"src.abs", DatabaseArea::Default}, {"src.abs", DatabaseArea::User},
    };
    // The image is opened once for each area, and both hold the full database.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenChoices choices;
        choices.area = c.area;
        ExpectOpened(Path(c.name), choices);
        EXPECT_EQ(AllNodeBytes(db), expected);
        EXPECT_TRUE(prompter.messages().empty());
        // Closing must empty the database before the next case opens its file.
        ASSERT_TRUE(doc.CloseCurrentFile());
        EXPECT_EQ(db.LiveNodeCount(), 0);
    }
}

TEST_F(DocumentTest, TheAbsAreaChoiceSelectsTheDatabase) {
    // An image whose user area holds the database and whose default area is
    // another (smaller) one: each choice shows its own.
    ChannelDatabase small(BundledSchema(), prompter);
    // One satellite, one TP and one program overwrite the image's default area, while the user
    // area keeps SetUp's database.
    FillDatabase(small, 1, 1, 1);
    ASSERT_TRUE(SaveDefaultIntoImage(small, profile, Path("src.abs")));
    OpenChoices user;
    user.area = DatabaseArea::User;
    ExpectOpened(Path("src.abs"), user);
    EXPECT_EQ(AllNodeBytes(db), expected);
    ASSERT_TRUE(doc.CloseCurrentFile());
    // Empty choices read the default area. ExpectOpened is not used here because this database has
    // one satellite, not two.
    ASSERT_TRUE(doc.OpenFile(Path("src.abs"), {}));
    EXPECT_EQ(AllNodeBytes(db), AllNodeBytes(small));
}

TEST_F(DocumentTest, AnUnknownExtensionIsRefusedWithItsMessage) {
    ASSERT_TRUE(WriteBytes(Path("list.bin"), {1, 2, 3}));
    EXPECT_FALSE(doc.OpenFile(Path("list.bin"), {}));
    // The file is refused before any read, so no title is set and no extension is kept.
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>{"not support open the file that you input."});
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_TRUE(doc.CurrentExtension().empty());
    EXPECT_TRUE(hooks.titles.empty());
}

TEST_F(DocumentTest, AFailedLoadLeavesNoFileOpenAndKeepsTheTitle) {
    // 64 bytes of 0x5A cannot pass as a compressed default area.
    ASSERT_TRUE(WriteBytes(Path("bad.ddf"), std::vector<uint8_t>(64, 0x5A)));
    EXPECT_FALSE(doc.OpenFile(Path("bad.ddf"), {}));
    EXPECT_FALSE(prompter.messages().empty());  // the loader said why
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_TRUE(hooks.titles.empty());
    EXPECT_EQ(navigator.topLevelCount(), 0);
    EXPECT_FALSE(doc.CanSave());
}

TEST_F(DocumentTest, ImportsOpenAndFillTheTreeThemselves) {
    ASSERT_TRUE(WriteScratchFile(Path("list.TXT"), GenerateTextList(12, 2, 4)));
    ASSERT_TRUE(WriteScratchFile(Path("list.sdx"), GenerateSdx(12, 2, 4)));
    ExpectOpened(Path("list.TXT"));
    EXPECT_EQ(LivePrograms(), 12);
    // An imported list opens, but it cannot be saved in place.
    EXPECT_FALSE(doc.CanSave());
    ASSERT_TRUE(doc.CloseCurrentFile());
    OpenChoices mono;
    // The chosen channel is applied on import, so program 0's audio_channel must read 3.
    mono.audioChannel = 3;
    ExpectOpened(Path("list.sdx"), mono);
    const int field = db.FieldIndexByName(kProgNode, "audio_channel", true);
    ASSERT_GE(field, 0);
    ASSERT_GT(db.View(kProgNode).count(), 0);
    EXPECT_EQ(db.GetNodeNumber(kProgNode, 0, field, true), 3u);
}

TEST_F(DocumentTest, AFailedImportShowsNoTreeAndNoFile) {
    // A program line before any satellite line.
    ASSERT_TRUE(WriteScratchFile(Path("bad.txt"), TextProgramLine("Early", "11494", "H", "22000") +
                                                      TextSatelliteLine("Late")));
    // The text parser needs a satellite line before any program line.
    EXPECT_FALSE(doc.OpenFile(Path("bad.txt"), {}));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Unrecognized Text File!"});
    EXPECT_EQ(navigator.topLevelCount(), 0);
    EXPECT_FALSE(doc.IsOpen());
    // A SatCodex file that cannot be read is a failed open, not an empty list
    // shown under its name.
    prompter.clear();
    // missing.sdx is never written.
    EXPECT_FALSE(doc.OpenFile(Path("missing.sdx"), {}));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Open Sdx file fail!"});
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_TRUE(hooks.titles.empty());
}

TEST_F(DocumentTest, YesOnAnEditedImportSaysItCannotBeSavedInPlace) {
    ASSERT_TRUE(WriteScratchFile(Path("list.txt"), GenerateTextList(4, 2, 2)));
    ExpectOpened(Path("list.txt"));
    doc.SetModifiedFlag(true);
    // Yes asks for a save, but a .txt cannot be saved, so the close stops and the file stays open
    // and modified.
    prompter.queueAnswer(Answer::Yes);
    EXPECT_FALSE(doc.CloseCurrentFile());
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Not Support Save as \".txt\" File"});
    EXPECT_TRUE(doc.IsOpen());
    EXPECT_TRUE(doc.ModifiedFlag());
    // No drops the edits, and the close goes on.
    prompter.queueAnswer(Answer::No);
    EXPECT_TRUE(doc.CloseCurrentFile());
}

TEST_F(DocumentTest, EnableRulesFollowTheExtensionAndItsCase) {
    const struct {
        const char* name;
        bool save;
        bool download;
    } cases[] = {
        {"src.udf", true, true},  {"upper.UDF", true, false}, {"src.ddf", true, true},
        {"src.ddd", true, false}, {"src.abs", true, true},
    };
    // With nothing open, neither action is enabled.
    EXPECT_FALSE(doc.CanSave());
    EXPECT_FALSE(doc.CanDownload());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OpenFile(Path(c.name), {}));
        EXPECT_EQ(doc.CanSave(), c.save);
        EXPECT_EQ(doc.CanDownload(), c.download);
        ASSERT_TRUE(doc.CloseCurrentFile());
    }
}

TEST_F(DocumentTest, SaveWritesByExtensionAndClearsTheFlag) {
    ExpectOpened(Path("src.udf"));
    // Deleting program 0 changes the bytes, so the reopened file shows whether the save wrote
    // them.
    db.DeleteNode(kProgNode, 0);
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.Save());
    EXPECT_FALSE(doc.ModifiedFlag());
    const auto edited = AllNodeBytes(db);
    ASSERT_TRUE(doc.CloseCurrentFile());
    ASSERT_TRUE(doc.OpenFile(Path("src.udf"), {}));
    EXPECT_EQ(AllNodeBytes(db), edited);
    EXPECT_NE(edited, expected);
}

TEST_F(DocumentTest, AFailedSaveKeepsTheFlagAndReportsFailure) {
    ExpectOpened(Path("src.ddf"));
    doc.SetModifiedFlag(true);
    // Target folder missing, a kind that cannot be written, a path too short.
    EXPECT_FALSE(doc.SaveFile(Path("missing/out.ddf")));
    EXPECT_TRUE(doc.ModifiedFlag());
    // A .txt is refused before any file is created.
    EXPECT_FALSE(doc.SaveFile(Path("out.txt")));
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
    EXPECT_FALSE(doc.SaveFile("a.d"));
    EXPECT_TRUE(doc.ModifiedFlag());
}

TEST_F(DocumentTest, SavingIntoAnAbsImageAsksForTheArea) {
    ExpectOpened(Path("src.abs"));
    // The hook answers User, and exactly one area question must be asked.
    hooks.area = DatabaseArea::User;
    db.DeleteNode(kProgNode, 1);
    const auto edited = AllNodeBytes(db);
    ASSERT_TRUE(doc.SaveFile(Path("src.abs")));
    EXPECT_EQ(hooks.areaQuestions, 1);
    ChannelDatabase check(BundledSchema(), prompter);
    // The second load must show the default area still holding SetUp's database.
    ASSERT_TRUE(LoadUserFromImage(check, Path("src.abs")));
    EXPECT_EQ(AllNodeBytes(check), edited);
    ASSERT_TRUE(LoadDefaultFromImage(check, Path("src.abs")));
    EXPECT_EQ(AllNodeBytes(check), expected);  // the other area kept
}

// The answers to "Current file was modified, do you want to save it?".
struct ModifiedCase {
    const char* name;
    Answer answer;
    bool saveFails;
    bool proceeds;
    bool fileRewritten;
};

class SaveIfModifiedTest : public DocumentTest,
                           public ::testing::WithParamInterface<ModifiedCase> {};

TEST_P(SaveIfModifiedTest, DecidesWhetherTheCommandGoesOn) {
    const ModifiedCase& c = GetParam();
    ExpectOpened(Path("src.udf"));
    db.DeleteNode(kProgNode, 2);
    doc.SetModifiedFlag(true);
    if (c.saveFails) {
        // A folder in place of the file: the rename onto it fails.
        std::filesystem::remove(Path("src.udf"));
        std::filesystem::create_directory(Path("src.udf"));
    }
    prompter.queueAnswer(c.answer);
    // Yes saves and goes on. No goes on without saving and leaves the flag set. Cancel stops. Yes
    // with a failing save also stops.
    EXPECT_EQ(doc.SaveIfModified(), c.proceeds);
    EXPECT_EQ(prompter.questions(),
              std::vector<std::string>{"Current file was modified, do you want to save it?"});
    // The flag clears only when the file was actually rewritten.
    EXPECT_EQ(doc.ModifiedFlag(), !c.fileRewritten);
    // src.udf can be read back only when it is still a file.
    if (!c.saveFails) {
        ChannelDatabase check(BundledSchema(), prompter);
        ASSERT_TRUE(LoadUserFile(check, profile, Path("src.udf")));
        // The file holds the original database exactly when it was not rewritten.
        EXPECT_EQ(AllNodeBytes(check) == expected, !c.fileRewritten);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaveIfModifiedTest,
    ::testing::Values(ModifiedCase{"Yes", Answer::Yes, false, true, true},
                      ModifiedCase{"No", Answer::No, false, true, false},
                      ModifiedCase{"Cancel", Answer::Cancel, false, false, false},
                      ModifiedCase{"YesButSaveFails", Answer::Yes, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, SaveIfModifiedAsksNothingWithoutEditsOrFile) {
    // With nothing open, the call proceeds without asking.
    EXPECT_TRUE(doc.SaveIfModified());
    ExpectOpened(Path("src.udf"));
    // ExpectOpened cleared the flag, so an unedited open file asks nothing either.
    EXPECT_TRUE(doc.SaveIfModified());
    EXPECT_TRUE(prompter.questions().empty());
}

TEST_F(DocumentTest, CloseWritesTheGroupNamesAndResetsEverything) {
    ExpectOpened(Path("src.ddf"));
    ASSERT_TRUE(db.FavoriteGroups().has_value());
    // Names go to the profile section "Project Favor Group" under the keys FavGroup0 to
    // FavGroup31, one key per group index.
    db.FavoriteGroups()->names[0] = "Sport";
    db.FavoriteGroups()->names[31] = "Kids";
    ASSERT_TRUE(doc.CloseCurrentFile());
    EXPECT_EQ(profile.get("Project Favor Group", "FavGroup0"), "Sport");
    EXPECT_EQ(profile.get("Project Favor Group", "FavGroup31"), "Kids");
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_EQ(db.LiveNodeCount(), 0);
    EXPECT_EQ(navigator.topLevelCount(), 0);
    EXPECT_EQ(hooks.listClears, 1);
    EXPECT_EQ(hooks.titles.back(), "ChanForge");
    // The second close finds nothing open, so the list is not cleared again.
    EXPECT_TRUE(doc.CloseCurrentFile());  // nothing open: nothing to do
    EXPECT_EQ(hooks.listClears, 1);
}

// Group names are shared by all files through the profile: a file whose
// groups have no names (an image's default database) leaves them alone.
TEST_F(DocumentTest, CloseKeepsTheProfileNamesAFileLeavesEmpty) {
    profile.set("Project Favor Group", "FavGroup0", "News");
    profile.set("Project Favor Group", "FavGroup1", "Sport");
    ExpectOpened(Path("src.ddf"));
    ASSERT_TRUE(db.FavoriteGroups().has_value());
    // After all names are emptied and only group 1 is set, only FavGroup1 is overwritten, and
    // FavGroup0 keeps its earlier profile value.
    for (std::string& name : db.FavoriteGroups()->names) name.clear();
    db.FavoriteGroups()->names[1] = "Kids";
    ASSERT_TRUE(doc.CloseCurrentFile());
    EXPECT_EQ(profile.get("Project Favor Group", "FavGroup0"), "News");
    EXPECT_EQ(profile.get("Project Favor Group", "FavGroup1"), "Kids");
}

TEST_F(DocumentTest, CancelAtCloseKeepsEverything) {
    ExpectOpened(Path("src.ddf"));
    db.FavoriteGroups()->names[0] = "Sport";
    doc.SetModifiedFlag(true);
    // Cancel at the save question stops the close before the names reach the profile and before
    // the list is cleared.
    prompter.queueAnswer(Answer::Cancel);
    EXPECT_FALSE(doc.CloseCurrentFile());
    EXPECT_TRUE(doc.IsOpen());
    EXPECT_TRUE(doc.ModifiedFlag());
    EXPECT_EQ(AllNodeBytes(db), expected);
    EXPECT_EQ(SatelliteItems(), 2);
    EXPECT_FALSE(profile.contains("Project Favor Group", "FavGroup0"));
    EXPECT_EQ(hooks.listClears, 0);
}

TEST_F(DocumentTest, ExportOffersTheSameNameAsDdf) {
    ExpectOpened(Path("upper.UDF"));
    // Same folder and stem, with a lower-case ddf extension whatever the case of the open file's
    // extension.
    EXPECT_EQ(doc.ExportInitialName(), Path("upper.ddf"));
}

TEST_F(DocumentTest, ExportRefusesKindsItCannotWrite) {
    ExpectOpened(Path("src.udf"));
    const size_t titles = hooks.titles.size();
    // A .udf cannot be exported into a new image, unlike the export into an existing image below.
    // A .txt is never written. Neither export changes the title.
    EXPECT_FALSE(doc.ExportTo(Path("new.abs")));
    EXPECT_FALSE(doc.ExportTo(Path("out.txt")));
    EXPECT_EQ(prompter.messages(),
              (std::vector<std::string>{"Not Support Save \".udf\" As \".abs\" File",
                                        "Not Support Save as \".txt\" File"}));
    EXPECT_FALSE(std::filesystem::exists(Path("new.abs")));
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
    EXPECT_EQ(hooks.titles.size(), titles);
}

TEST_F(DocumentTest, ExportWritesACopyAndKeepsTheOpenFile) {
    ExpectOpened(Path("src.udf"));
    doc.SetModifiedFlag(true);
    const size_t titles = hooks.titles.size();
    // An upper-case DDD is written as the plain block, which is why it is loaded with raw set to
    // true.
    ASSERT_TRUE(doc.ExportTo(Path("copy.DDD")));
    // Export clears the modified flag, yet the open file's path and title stay as they were.
    EXPECT_FALSE(doc.ModifiedFlag());
    EXPECT_EQ(doc.CurrentPath(), Path("src.udf"));
    EXPECT_EQ(hooks.titles.size(), titles);
    ChannelDatabase check(BundledSchema(), prompter);
    ASSERT_TRUE(LoadDefaultFile(check, Path("copy.DDD"), true));
    EXPECT_EQ(AllNodeBytes(check), expected);
}

TEST_F(DocumentTest, ExportIntoAnExistingImageWritesItsArea) {
    std::filesystem::copy_file(Path("src.abs"), Path("target.abs"));
    ExpectOpened(Path("src.udf"));
    // Deleting program 4 makes the exported area differ from SetUp's database.
    db.DeleteNode(kProgNode, 4);
    hooks.area = DatabaseArea::User;
    // The area answer sends the export into target.abs's user area.
    ASSERT_TRUE(doc.ExportTo(Path("target.abs")));
    ChannelDatabase check(BundledSchema(), prompter);
    ASSERT_TRUE(LoadUserFromImage(check, Path("target.abs")));
    EXPECT_EQ(AllNodeBytes(check), AllNodeBytes(db));
    EXPECT_NE(AllNodeBytes(check), expected);
}

TEST_F(DocumentTest, ExportOfAnImageToANewImageCopiesItFirst) {
    ExpectOpened(Path("src.abs"));
    // The copy's default area gets this edited database, while its user area comes unchanged from
    // the open image.
    db.DeleteNode(kSatNode, 0);
    hooks.area = DatabaseArea::Default;
    ASSERT_TRUE(doc.ExportTo(Path("copy.abs")));
    ChannelDatabase check(BundledSchema(), prompter);
    ASSERT_TRUE(LoadUserFromImage(check, Path("copy.abs")));  // copied from the open image
    EXPECT_EQ(AllNodeBytes(check), expected);
    ASSERT_TRUE(LoadDefaultFromImage(check, Path("copy.abs")));  // replaced by the export
    EXPECT_EQ(AllNodeBytes(check), AllNodeBytes(db));
    EXPECT_EQ(doc.CurrentPath(), Path("src.abs"));
}

}  // namespace
