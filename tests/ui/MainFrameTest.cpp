// The main window as a user meets it: menus, toolbar, titles, the file
// commands with their dialogs and messages, and closing.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>

#include "AboutDialog.h"
#include "CNavigator.h"
#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "Enigma2Builders.h"
#include "Document.h"
#include "ImportBuilders.h"
#include "NodeSchema.h"
#include "TemplateLoader.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

using uitest::FrameFixture;

namespace {

// A menu as texts, separators as "-".
QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Command ids are read from each action's data, and separators are skipped. The File menu's eleven
// texts include three separators, so they give eight ids.
QList<int> MenuIds(QMenu* menu) {
    QList<int> ids;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) ids << action->data().toInt();
    return ids;
}

// Calls UpdateCommandStates first, so the answer follows the current file rather than a state
// computed before it changed.
bool Enabled(FrameFixture& f, int id) {
    f.frame().UpdateCommandStates();
    return f.frame().CommandAction(id)->isEnabled();
}

}  // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menusHoldTheirItemsIdsAndSeparators();
    void acceleratorsToolbarAndPrompts();
    void titleAndSchemaAtStart();
    void favoriteGroupNamesAreSeeded();
    void aboutBoxShowsTheLibraryVersion();
    void enableRulesFollowTheOpenFile_data();
    void enableRulesFollowTheOpenFile();
    void openAbsAsksForTheDatabase();
    void openSdxOffersTheKeptChoices();
    void fileOpenOffersTheFileKinds();
    void openEnigma2FolderShowsTheBouquetsAsGroups();
    void importSaysWhatItLeftOut();
    void cancelAtTheModifiedPromptKeepsTheFileOpen();
    void failedOpenForgetsTheFile();
    void saveThatFailsKeepsTheEdits();
    void exportThroughTheMenu();
    void saveOnAnImportedListExports();
    void closeAndExit();
    void newRunsTheTemplateLoadingAgain();
    void firstStartWithoutScriptAsksForTheTemplate();
    void nextPaneKeysMoveTheFocus();
};

void MainFrameTest::menusHoldTheirItemsIdsAndSeparators() {
    FrameFixture f;
    const QList<QAction*> menus = f.frame().menuBar()->actions();
    QStringList titles;
    for (QAction* menu : menus) titles << menu->text();
    // The seven top-level menus in bar order. The checks below index them by position, so adding
    // or moving a menu shifts menus[2] onward. Edit, at index 1, is not examined.
    QCOMPARE(titles, (QStringList{QStringLiteral("File(&F)"), QStringLiteral("Edit(&E)"),
                                  QStringLiteral("&Process"), QStringLiteral("&Setting"),
                                  QStringLiteral("View(&V)"), QStringLiteral("&Tools"),
                                  QStringLiteral("Help(&H)")}));
    QCOMPARE(MenuTexts(menus[0]->menu()),
             (QStringList{QStringLiteral("&Open...\tCtrl+O"), QStringLiteral("Recent Files"),
                          QStringLiteral("Open Enigma2 &Folder..."), QStringLiteral("-"),
                          QStringLiteral("&Save\tCtrl+S"), QStringLiteral("&Export..."),
                          QString::fromUtf8("Export C&SV…"),
                          QStringLiteral("-"), QStringLiteral("&Close"), QStringLiteral("-"),
                          QStringLiteral("E&xit")}));
    // One id for each non-separator item, Recent Files included.
    QCOMPARE(MenuIds(menus[0]->menu()),
             (QList<int>{57601, 32800, 32852, 32791, 32792, 32834, 32771, 57665}));
    QCOMPARE(MenuTexts(menus[2]->menu()),
             (QStringList{QStringLiteral("&UpLoad  (STB --> PC)"),
                          QStringLiteral("&DownLoad  (PC --> STB)"), QStringLiteral("-"),
                          QStringLiteral("DownLoad &File (PC --> STB)"),
                          QString::fromUtf8("Restore &Backup…")}));
    QCOMPARE(MenuIds(menus[2]->menu()), (QList<int>{32774, 32775, 32776, 32850}));
    QCOMPARE(MenuTexts(menus[3]->menu()),
             (QStringList{QStringLiteral("Serial &Port"), QStringLiteral("DownLoad abs Settings"),
                          QString::fromUtf8("&Backups…")}));
    QCOMPARE(MenuIds(menus[3]->menu()), (QList<int>{32777, 32799, 32851}));
    QCOMPARE(MenuTexts(menus[4]->menu()),
             (QStringList{QStringLiteral("&Tool Bar"), QStringLiteral("&Status Bar")}));
    QCOMPARE(MenuIds(menus[4]->menu()), (QList<int>{59392, 59393}));
    QCOMPARE(MenuTexts(menus[5]->menu()),
             (QStringList{QString::fromUtf8("Apply &Reference List…"),
                          QString::fromUtf8("&Add From Another List…"),
                          QString::fromUtf8("Find &Duplicates…"), QStringLiteral("-"),
                          QString::fromUtf8("Apply &CSV…")}));
    // Five texts with one separator give four ids.
    QCOMPARE(MenuIds(menus[5]->menu()), (QList<int>{32830, 32831, 32832, 32833}));
    QCOMPARE(MenuTexts(menus[6]->menu()), QStringList{QStringLiteral("About ChanForge(&A)...")});
    QCOMPARE(MenuIds(menus[6]->menu()), QList<int>{57664});

    // View items show and hide the bars.
    f.frame().show();
    // The window must be exposed before isVisible can report the bars as shown.
    QVERIFY(QTest::qWaitForWindowExposed(&f.frame()));
    auto* toolBar = f.frame().findChild<QToolBar*>(QStringLiteral("toolBar"));
    // Each View command toggles its bar: the first trigger hides it, and the second shows it
    // again.
    f.Trigger(cmd::kViewToolBar);
    QVERIFY(!toolBar->isVisible());
    f.Trigger(cmd::kViewStatusBar);
    QVERIFY(!f.frame().statusBar()->isVisible());
    f.Trigger(cmd::kViewToolBar);
    f.Trigger(cmd::kViewStatusBar);
    QVERIFY(toolBar->isVisible());
    QVERIFY(f.frame().statusBar()->isVisible());
}

void MainFrameTest::acceleratorsToolbarAndPrompts() {
    FrameFixture f;
    const struct {
        int id;
        QKeySequence keys;
    } keys[] = {
        {cmd::kFileOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {cmd::kFileSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {cmd::kFileNew, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {cmd::kFilePrint, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {cmd::kNextPane, QKeySequence(Qt::Key_F6)},
        {cmd::kPrevPane, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
    };
    // Each listed command carries its shortcut on its action.
    for (const auto& k : keys) QCOMPARE(f.frame().CommandAction(k.id)->shortcut(), k.keys);

    auto* toolBar = f.frame().findChild<QToolBar*>(QStringLiteral("toolBar"));
    QList<int> ids;
    for (QAction* action : toolBar->actions()) ids << action->data().toInt();
    // Separators carry no data, which converts to 0, so the 0 in the expected list is the
    // toolbar's separator.
    QCOMPARE(ids, (QList<int>{57601, 32791, 32771, 0, 57643, 57644}));
    QCOMPARE(f.frame().toolBarArea(toolBar), Qt::TopToolBarArea);
    // Every toolbar button that is not a separator needs an icon.
    for (QAction* action : toolBar->actions())
        QVERIFY(action->isSeparator() || !action->icon().isNull());

    // Status tips are compared verbatim.
    QCOMPARE(f.frame().CommandAction(cmd::kFileClose)->statusTip(),
             QString::fromUtf8("关闭当前文档"));
    QCOMPARE(f.frame().CommandAction(cmd::kFileSave)->statusTip(),
             QString::fromUtf8("保存当前文档"));
}

void MainFrameTest::titleAndSchemaAtStart() {
    FrameFixture f;
    QCOMPARE(f.frame().windowTitle(), QStringLiteral("Untitled - ChanForge"));
    // The bundled script loads without a word.
    QVERIFY(f.prompter.shown().empty());
    QVERIFY(f.frame().Database().HasTemplate());
    // The frame registers itself as the single instance.
    QCOMPARE(CMainFrame::Instance(), &f.frame());
    QVERIFY(f.frame().GetNavigator() != nullptr);
}

void MainFrameTest::favoriteGroupNamesAreSeeded() {
    cf::RecordingPrompter prompter;
    cf::MemoryProfile profile;
    profile.set("Project Favor Group", "FavGroup3", "News");
    profile.set("Project Favor Group", "FavGroup5", "");
    { CMainFrame frame(prompter, profile, new uitest::ScriptedDialogs); }
    for (int i = 0; i < 32; ++i) {
        const std::string entry = "FavGroup" + std::to_string(i);
        // Defaults are numbered from 1: entry 0 gets "Favor Group 1", and entry 5, stored empty,
        // gets "Favor Group 6". Only entry 3 keeps its stored name, "News".
        const std::string expected = i == 3 ? "News" : "Favor Group " + std::to_string(i + 1);
        QCOMPARE(profile.get("Project Favor Group", entry), expected);
    }
    // Exactly 32 entries, 0 to 31, are written.
    QVERIFY(!profile.contains("Project Favor Group", "FavGroup32"));
}

void MainFrameTest::aboutBoxShowsTheLibraryVersion() {
    AboutDialog about;
    QCOMPARE(about.Lines().size(), 3);
    QCOMPARE(about.Lines().at(1), QStringLiteral("Upgrade Library Version: 3.0.0e"));
    FrameFixture f;
    // About goes through the dialogs object, which counts how often it was shown.
    f.Trigger(cmd::kAppAbout);
    QCOMPARE(f.dialogs->aboutShown, 1);
}

void MainFrameTest::enableRulesFollowTheOpenFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("groups");  // pure data (.ddd) carries no group names
    // Each row gives the file the window opens, then whether Save, Download and the Favorite Group
    // item are expected.
    QTest::newRow("udf") << QStringLiteral("src.udf") << true << true << true;
    // The upper-case ".UDF" file opens and saves like ".udf" but leaves Download disabled.
    QTest::newRow("UDF") << QStringLiteral("upper.UDF") << true << false << true;
    QTest::newRow("ddf") << QStringLiteral("src.ddf") << true << true << true;
    // A ".ddd" leaves Download disabled, unlike ".udf", ".ddf" and ".abs".
    QTest::newRow("ddd") << QStringLiteral("src.ddd") << true << false << false;
    QTest::newRow("abs") << QStringLiteral("src.abs") << true << true << true;
    // Save on an imported list acts as Export.
    QTest::newRow("txt") << QStringLiteral("list.txt") << true << false << true;
    QTest::newRow("sdx") << QStringLiteral("list.sdx") << true << false << true;
}

void MainFrameTest::enableRulesFollowTheOpenFile() {
    QFETCH(QString, file);
    QFETCH(bool, save);
    QFETCH(bool, download);
    QFETCH(bool, groups);
    FrameFixture f;
    // Writes the sample files the rows open.
    f.WriteFiles();
    // With nothing open, these commands need a file and are disabled.
    for (int id : {cmd::kFileSave, cmd::kFileExport, cmd::kFileClose, cmd::kDownload})
        QVERIFY(!Enabled(f, id));
    // These commands are enabled even with no file open.
    for (int id : {cmd::kFileOpen, cmd::kUpload, cmd::kDownloadFile, cmd::kSerialPort,
                   cmd::kDownloadAbsSettings, cmd::kAppExit, cmd::kAppAbout})
        QVERIFY(Enabled(f, id));

    const std::string path = f.Path(file.toStdString());
    f.frame().OpenFile(path);
    // On failure, the first message shown is printed, telling why the file did not open.
    QVERIFY2(f.prompter.messages().empty(),
             f.prompter.messages().empty() ? "" : f.prompter.messages()[0].c_str());
    QCOMPARE(f.frame().CurrentPath(), path);
    // "[*]" is where Qt shows a mark while the window is modified.
    QCOMPARE(f.frame().windowTitle(), QString::fromStdString("ChanForge - " + path + "[*]"));
    QVERIFY(!f.frame().ModifiedFlag());
    QCOMPARE(Enabled(f, cmd::kFileSave), save);
    QCOMPARE(Enabled(f, cmd::kDownload), download);
    QVERIFY(Enabled(f, cmd::kFileExport));
    QVERIFY(Enabled(f, cmd::kFileClose));

    // The tree shows the file, opened down to the satellites.
    QTreeWidgetItem* all = f.TreeItem(QStringLiteral("All Services"));
    QVERIFY(all);
    QVERIFY(all->isExpanded());
    QTreeWidgetItem* sats = f.TreeItem(QStringLiteral("Satellite Information"));
    QVERIFY(sats && sats->isExpanded());
    // The sample files hold two satellites.
    QCOMPARE(sats->childCount(), 2);
    // Favorite Group appears only when the file carries group names.
    QCOMPARE(f.TreeItem(QStringLiteral("Favorite Group")) != nullptr, groups);
}

void MainFrameTest::openAbsAsksForTheDatabase() {
    FrameFixture f;
    f.WriteFiles();
    // The scripted answer to the database question is the user area.
    f.dialogs->area = cf::DatabaseArea::User;
    f.frame().OpenFile(f.Path("src.abs"));
    // An ".abs" asks once which database to open.
    QCOMPARE(f.dialogs->areaQuestions, 1);
    QVERIFY(f.frame().Doc().IsOpen());
    // Other kinds ask nothing.
    QVERIFY(f.frame().CloseCurrentFile());
    f.frame().OpenFile(f.Path("src.ddf"));
    // The count is still 1, because opening a ".ddf" asks nothing.
    QCOMPARE(f.dialogs->areaQuestions, 1);
}

void MainFrameTest::openSdxOffersTheKeptChoices() {
    FrameFixture f;
    // A TV service whose video PID the list does not know, and one with PIDs.
    cf::test::SdxRecordBuilder r;
    r.Satellite("Astra 1 (19.2E)").Orbit("0192").Frequency("011700").Polarisation("0").SymbolRate("27500");
    // Copied before any program is added, so both builders start from the same satellite and TP
    // and each adds only its own service.
    cf::test::SdxRecordBuilder known = r;
    const std::string path = f.Path("pidless.sdx");
    QVERIFY(cf::test::WriteScratchFile(path, r.TvProgram("Unknown", "____").bytes() +
                                                 known.TvProgram("Known").bytes()));
    cf::ChannelDatabase& db = f.frame().Database();
    // Counts only the slots IsLive reports for the program view.
    const auto programs = [&] {
        int n = 0;
        for (int s = 0; s < db.View(cf::kProgNode).count(); ++s) n += db.View(cf::kProgNode).IsLive(s);
        return n;
    };
    using Defaults = cf::SdxImportDefaults;
    // Before any SatCodex import, the default audio channel is 0.
    QCOMPARE(f.frame().DefaultAudioChannel(), 0);
    f.dialogs->sdxAnswer = Defaults{3, true};  // Mono, services without PIDs
    f.frame().OpenFile(path);
    QVERIFY(f.frame().Doc().IsOpen());
    QCOMPARE(programs(), 2);
    // The PIDs choice is stored in the profile as "1".
    QCOMPARE(f.profile.get(cf::kSdxImportSection, cf::kSdxWithoutPidsEntry), std::string("1"));
    QVERIFY(f.frame().CloseCurrentFile());

    f.dialogs->sdxAnswer.reset();  // Cancel: the import still runs, with the kept choice
    f.frame().OpenFile(path);
    // The frame keeps the audio channel from the first answer and applies it to the imported
    // programs.
    QCOMPARE(f.frame().DefaultAudioChannel(), 3);
    QCOMPARE(programs(), 2);
    const int field = db.FieldIndexByName(cf::kProgNode, "audio_channel", true);
    QVERIFY(field >= 0);
    // value_or(99) makes a missing value fail the comparison instead of passing it.
    QCOMPARE(db.GetNodeNumber(cf::kProgNode, 0, field, true).value_or(99), 3u);
    QVERIFY(f.frame().CloseCurrentFile());

    // The check box comes from the profile, which another session may have changed.
    f.profile.set(cf::kSdxImportSection, cf::kSdxWithoutPidsEntry, "0");
    f.frame().OpenFile(path);
    // With the box off, the service without PIDs is left out, leaving only Known.
    QCOMPARE(programs(), 1);
    // What the dialog was offered on each of the three opens. First come the starting defaults.
    // After that comes the audio channel kept from the first answer, with the box as the profile
    // held it, "1" and then "0".
    QCOMPARE(f.dialogs->sdxOffered, (std::vector<Defaults>{{0, false}, {3, true}, {3, false}}));
}

// An import that leaves services out says how many and why; one that yields
// no program names the choice that would have imported them.
void MainFrameTest::importSaysWhatItLeftOut() {
    FrameFixture f;
    cf::test::SdxRecordBuilder r;
    r.Satellite("Astra 1 (19.2E)")
        .Orbit("0192")
        .Frequency("011700")
        .Polarisation("0")
        .SymbolRate("27500");
    // Both copies are made before r adds a program, so each starts from the same satellite and TP.
    cf::test::SdxRecordBuilder known = r;
    cf::test::SdxRecordBuilder other = r;
    // Two services without PIDs; "mixed.sdx" puts Known in front of them.
    const std::string pidless =
        r.TvProgram("Unknown", "____").bytes() + other.TvProgram("Other", "____").bytes();
    QVERIFY(cf::test::WriteScratchFile(f.Path("pidless.sdx"), pidless));
    QVERIFY(cf::test::WriteScratchFile(f.Path("mixed.sdx"),
                                       known.TvProgram("Known").bytes() + pidless));
    // The without-PIDs box is off, so those two services are left out.
    f.dialogs->sdxAnswer = cf::SdxImportDefaults{0, false};
    f.frame().OpenFile(f.Path("mixed.sdx"));
    // When part of a list is imported, no message box appears; the report goes to the status bar
    // only.
    QVERIFY(f.prompter.shown().empty());
    QCOMPARE(f.frame().statusBar()->currentMessage(),
             QStringLiteral("Imported 1 program; left out: 2 without PIDs. "
                            "\"Import services without PIDs\" keeps them."));
    QVERIFY(f.frame().CloseCurrentFile());
    QVERIFY(f.frame().statusBar()->currentMessage().isEmpty());  // said of the closed file
    f.frame().OpenFile(f.Path("pidless.sdx"));
    QVERIFY(f.frame().Doc().IsOpen());
    // When nothing at all is imported, the report comes as one shown message that names the
    // choice.
    QCOMPARE(f.prompter.shown().size(), size_t(1));
    QVERIFY(QString::fromStdString(f.prompter.shown()[0])
                .contains(QStringLiteral("\"Import services without PIDs\"")));
    QVERIFY(f.frame().CloseCurrentFile());
    // A database file is no import: nothing is said.
    f.WriteFiles();  // (clears the recorded texts)
    // A database file gives no status text and no message.
    f.frame().OpenFile(f.Path("src.udf"));
    QVERIFY(f.frame().statusBar()->currentMessage().isEmpty());
    QVERIFY(f.prompter.shown().empty());
}

void MainFrameTest::fileOpenOffersTheFileKinds() {
    FrameFixture f;
    f.WriteFiles();
    f.dialogs->files = {f.Path("src.udf")};
    f.Trigger(cmd::kFileOpen);
    // The open command asks for exactly one file.
    QCOMPARE(f.dialogs->fileRequests.size(), size_t(1));
    const FileRequest& request = f.dialogs->fileRequests[0];
    QVERIFY(request.open);
    QVERIFY(request.initialName.empty());
    // Each file kind is one "|"-separated entry, and the Enigma2 settings entry has no wildcard.
    QCOMPARE(request.filterText,
             std::string("User DataBase File(*.udf)|Default DataBase File(*.ddf)|Open Bin "
                         "File(*.abs)|Default Database pure data(*.ddd)|SatCodex "
                         "File(*.sdx)|Format Text File(*.txt)|Enigma2 settings (lamedb "
                         "lamedb5)|Enigma2 satellites(*.xml)"));
    QCOMPARE(f.frame().CurrentPath(), f.Path("src.udf"));
    // The dialog starts where the lists are: the open file's folder, then the
    // last folder a list came from.
    const std::string folder = f.Path("src.udf").substr(0, f.Path("src.udf").rfind('/'));
    // The first request, made with no file open and none opened before, suggests no folder.
    QVERIFY(request.initialDir.empty());
    // Cancel in the dialog leaves the open file as it was, edits and all.
    f.frame().SetModifiedFlag(true);
    // The file is asked for before any save prompt. So Cancel here means no question is asked,
    // even though the open file is modified.
    f.Trigger(cmd::kFileOpen);
    QCOMPARE(f.dialogs->fileRequests.size(), size_t(2));
    QVERIFY(f.prompter.questions().empty());
    QCOMPARE(f.frame().CurrentPath(), f.Path("src.udf"));
    QVERIFY(f.frame().ModifiedFlag());
    QVERIFY(f.frame().GetNavigator()->topLevelItemCount() > 0);
    QCOMPARE(f.frame().windowTitle(),
             QString::fromStdString("ChanForge - " + f.Path("src.udf") + "[*]"));
    // The second request starts in the open file's folder.
    QCOMPARE(f.dialogs->fileRequests.at(1).initialDir, folder);
    f.frame().SetModifiedFlag(false);
    QVERIFY(f.frame().CloseCurrentFile());
    f.Trigger(cmd::kFileOpen);
    // After Close, with nothing open, the dialog starts in the folder the last list came from,
    // which here is the same folder.
    QCOMPARE(f.dialogs->fileRequests.at(2).initialDir, folder);
}

// File > Open Enigma2 Folder asks for a folder, offers the import's choices as
// for a SatCodex list, and shows the bouquets as favourite groups.
void MainFrameTest::openEnigma2FolderShowsTheBouquetsAsGroups() {
    FrameFixture f;
    const std::string folder = f.Path("enigma2");
    QVERIFY(std::filesystem::create_directory(folder));
    cf::test::GeneratedE2Settings(48, 2).WriteFolder(folder, 5);
    f.dialogs->files = {folder};
    // The import's choices are answered as for a SatCodex list, with services without PIDs left
    // out.
    f.dialogs->sdxAnswer = cf::SdxImportDefaults{0, false};
    f.Trigger(cmd::kFileOpenFolder);
    QCOMPARE(f.dialogs->fileRequests.size(), size_t(1));
    // This request asks for a folder, not a file.
    QVERIFY(f.dialogs->fileRequests[0].folder);
    QCOMPARE(f.dialogs->sdxOffered.size(), size_t(1));
    QVERIFY(f.frame().Doc().IsOpen());
    // The title names the folder.
    QCOMPARE(f.frame().windowTitle(), QString::fromStdString("ChanForge - " + folder + "[*]"));
    QVERIFY(f.TreeItem(QStringLiteral("Bouquet 0")));
    QVERIFY(f.TreeItem(QStringLiteral("Bouquet 1")));
    QVERIFY(f.TreeItem(QStringLiteral("13.0E")));
    // The services without PIDs were left out, and the summary says how to
    // include them.
    QCOMPARE(f.prompter.messages().size(), size_t(1));
    QVERIFY(f.prompter.messages()[0].find("24 services without PIDs") != std::string::npos);
    // A list imported from a folder cannot be saved in place.
    QVERIFY(!f.frame().Doc().CanSave());
}

// The file (and the database of an image) is asked for first; only then the
// save prompt, whose Cancel keeps the open file.
void MainFrameTest::cancelAtTheModifiedPromptKeepsTheFileOpen() {
    FrameFixture f;
    f.WriteFiles();
    f.frame().OpenFile(f.Path("src.udf"));
    f.frame().SetModifiedFlag(true);
    f.prompter.queueAnswer(cf::Answer::Cancel);
    // The new choice is an ".abs", so its database question also comes before the save prompt.
    f.dialogs->files = {f.Path("src.abs")};
    f.Trigger(cmd::kFileOpen);
    // By the time Cancel is given, the file and the database have each been asked for once.
    QCOMPARE(f.dialogs->fileRequests.size(), size_t(1));
    QCOMPARE(f.dialogs->areaQuestions, 1);
    QCOMPARE(f.prompter.questions(),
             std::vector<std::string>{"Current file was modified, do you want to save it?"});
    QCOMPARE(f.frame().CurrentPath(), f.Path("src.udf"));
    QVERIFY(f.frame().ModifiedFlag());
    // The database still holds the open file's two satellites.
    QCOMPARE(f.frame().Database().View(cf::kSatNode).count(), 2);
    QVERIFY(f.frame().GetNavigator()->topLevelItemCount() > 0);

    // No at the prompt: the chosen file replaces the open one.
    f.prompter.queueAnswer(cf::Answer::No);
    f.dialogs->files = {f.Path("src.ddf")};
    f.Trigger(cmd::kFileOpen);
    QCOMPARE(f.frame().CurrentPath(), f.Path("src.ddf"));
    // The file that replaces it opens unmodified.
    QVERIFY(!f.frame().ModifiedFlag());
}

void MainFrameTest::failedOpenForgetsTheFile() {
    FrameFixture f;
    f.WriteFiles();
    // A ".udf" of 100 zero bytes: a supported kind whose content fails to load.
    cf::test::WriteBytes(f.Path("bad.udf"), std::vector<uint8_t>(100, 0));
    cf::test::WriteBytes(f.Path("notes.doc"), {1});
    // An unsupported extension is refused with a single message.
    f.frame().OpenFile(f.Path("notes.doc"));
    QCOMPARE(f.prompter.messages(),
             std::vector<std::string>{"not support open the file that you input."});
    f.frame().OpenFile(f.Path("bad.udf"));
    // The bad ".udf" adds a second message and leaves nothing open.
    QCOMPARE(f.prompter.messages().size(), size_t(2));
    QVERIFY(!f.frame().Doc().IsOpen());
    QCOMPARE(f.frame().windowTitle(), QStringLiteral("Untitled - ChanForge"));
    // The window returns to its starting state: untitled, empty tree, Close disabled.
    QCOMPARE(f.frame().GetNavigator()->topLevelItemCount(), 0);
    QVERIFY(!Enabled(f, cmd::kFileClose));
    QCOMPARE(QApplication::overrideCursor(), nullptr);  // the busy cursor is gone again
}

void MainFrameTest::saveThatFailsKeepsTheEdits() {
    FrameFixture f;
    f.WriteFiles();
    f.frame().OpenFile(f.Path("src.ddf"));
    f.frame().SetModifiedFlag(true);
    std::filesystem::remove(f.Path("src.ddf"));
    std::filesystem::create_directory(f.Path("src.ddf"));  // the rename onto it fails
    // The save fails, and the flag stays set, so the edits still count as unsaved.
    f.Trigger(cmd::kFileSave);
    QVERIFY(f.frame().ModifiedFlag());
    // Yes at the prompt with a save that fails: the window stays open.
    f.prompter.queueAnswer(cf::Answer::Yes);
    // close() returns false: the failed save keeps the window from closing.
    QVERIFY(!f.frame().close());
    QVERIFY(f.frame().Doc().IsOpen());
    // Once the file can be written, Ctrl+S saves and clears the flag.
    std::filesystem::remove(f.Path("src.ddf"));
    f.Trigger(cmd::kFileSave);
    QVERIFY(!f.frame().ModifiedFlag());
    QVERIFY(std::filesystem::is_regular_file(f.Path("src.ddf")));
}

// An imported list has no file Save could write: Save is Export there.
void MainFrameTest::saveOnAnImportedListExports() {
    FrameFixture f;
    f.WriteFiles();
    f.frame().OpenFile(f.Path("list.txt"));
    f.frame().SetModifiedFlag(true);
    // The export target queued for the save dialog.
    f.dialogs->files = {f.Path("list.ddf")};
    f.Trigger(cmd::kFileSave);
    QCOMPARE(f.dialogs->fileRequests.size(), size_t(1));
    // Save opened a save dialog, not an open dialog, and suggested the ".txt" path ending in
    // ".ddf".
    QVERIFY(!f.dialogs->fileRequests[0].open);
    QCOMPARE(f.dialogs->fileRequests[0].initialName, f.Path("list.ddf"));
    QVERIFY(std::filesystem::is_regular_file(f.Path("list.ddf")));
    QVERIFY(!f.frame().ModifiedFlag());
    // The window still shows the imported ".txt"; only the modified flag is cleared.
    QCOMPARE(f.frame().CurrentPath(), f.Path("list.txt"));
    QVERIFY(f.prompter.messages().empty());
}

void MainFrameTest::exportThroughTheMenu() {
    FrameFixture f;
    f.WriteFiles();
    f.frame().OpenFile(f.Path("src.udf"));
    // One target per trigger, used in order: an ".abs" and a ".txt" that are both refused, then a
    // ".ddf" that is written.
    f.dialogs->files = {f.Path("new.abs"), f.Path("out.txt"), f.Path("out.ddf")};
    f.Trigger(cmd::kFileExport);
    f.Trigger(cmd::kFileExport);
    f.Trigger(cmd::kFileExport);
    QCOMPARE(f.dialogs->fileRequests.size(), size_t(3));
    const FileRequest& request = f.dialogs->fileRequests[0];
    QVERIFY(!request.open);
    // The suggested name is the open ".udf" path ending in ".ddf".
    QCOMPARE(request.initialName, f.Path("src.ddf"));
    QVERIFY(request.acceptPath);  // kinds are refused inside the dialog
    QCOMPARE(request.filterText, std::string("Default Database(*.ddf)|User Database(*.udf)|Open "
                                             "Bin File(*.abs)|Default Database pure data(*.ddd)|"));
    // Each refused target gives one message, and the ".ddf" export gives none.
    QCOMPARE(f.prompter.messages(),
             (std::vector<std::string>{"Not Support Save \".udf\" As \".abs\" File",
                                       "Not Support Save as \".txt\" File"}));
    QVERIFY(std::filesystem::is_regular_file(f.Path("out.ddf")));
    // Export leaves the open path and the title unchanged.
    QCOMPARE(f.frame().CurrentPath(), f.Path("src.udf"));
    QCOMPARE(f.frame().windowTitle(), QString::fromStdString("ChanForge - " + f.Path("src.udf") + "[*]"));
}

void MainFrameTest::closeAndExit() {
    FrameFixture f;
    f.WriteFiles();
    f.frame().show();
    f.frame().OpenFile(f.Path("src.ddf"));
    // Renames favourite group 1 in the database. The profile receives the new name once the file
    // is closed.
    f.frame().Database().FavoriteGroups()->names[1] = "Movies";
    f.frame().SetModifiedFlag(true);

    // Cancel at the prompt keeps the editor open with its file.
    f.prompter.queueAnswer(cf::Answer::Cancel);
    // close() returns false, and the window stays visible with its file.
    QVERIFY(!f.frame().close());
    QVERIFY(f.frame().isVisible());
    QVERIFY(f.frame().Doc().IsOpen());

    // No: closes without saving, stores the group names, clears the window.
    f.prompter.queueAnswer(cf::Answer::No);
    f.Trigger(cmd::kFileClose);
    QVERIFY(!f.frame().Doc().IsOpen());
    // The group name reaches the profile on close.
    QCOMPARE(f.profile.get("Project Favor Group", "FavGroup1"), std::string("Movies"));
    // With no file open, the title is "ChanForge[*]", not the "Untitled - ChanForge" shown at
    // startup.
    QCOMPARE(f.frame().windowTitle(), QStringLiteral("ChanForge[*]"));
    QCOMPARE(f.frame().GetNavigator()->topLevelItemCount(), 0);
    // The database is emptied as well as the tree.
    QCOMPARE(f.frame().Database().LiveNodeCount(), 0);

    // Nothing open: Exit closes at once.
    f.prompter.clear();
    f.Trigger(cmd::kAppExit);
    QVERIFY(!f.frame().isVisible());
    QVERIFY(f.prompter.questions().empty());
    QVERIFY(f.prompter.messages().empty());
}

void MainFrameTest::newRunsTheTemplateLoadingAgain() {
    FrameFixture f;
    f.WriteFiles();
    // Counts schemaChanged, which is emitted each time the template is loaded again.
    QSignalSpy reloaded(&f.frame(), &CMainFrame::schemaChanged);
    f.Trigger(cmd::kFileNew);
    // With nothing open, New reloads the template at once and emits the signal once.
    QCOMPARE(reloaded.count(), 1);
    QVERIFY(f.frame().Database().HasTemplate());

    // An open, edited file is offered for saving first; Cancel keeps it all.
    f.frame().OpenFile(f.Path("src.udf"));
    f.frame().SetModifiedFlag(true);
    f.prompter.queueAnswer(cf::Answer::Cancel);
    // Cancel at the save prompt stops New before the reload, so the count stays at 1.
    f.Trigger(cmd::kFileNew);
    QCOMPARE(reloaded.count(), 1);
    QVERIFY(f.frame().Doc().IsOpen());
}

void MainFrameTest::firstStartWithoutScriptAsksForTheTemplate() {
    cf::test::TempDir exeFolder;
    cf::test::TempDir configFolder;
    // A TempDir's folder, taken as the parent of a path inside it.
    const auto folder = [](const cf::test::TempDir& d) {
        return std::filesystem::path(d.Path("x")).parent_path().string();
    };
    // Both folders start empty and are shared by the three frames below, so the script written by
    // the second frame is there for the third.
    const cf::ScriptLocation location{folder(exeFolder), folder(configFolder)};
    // The path where the script will be written; nothing is there yet.
    const std::string script = location.PathForWriting();
    {
        // No: no schema, and nothing written.
        cf::RecordingPrompter prompter;
        cf::MemoryProfile profile;
        CMainFrame frame(prompter, profile, new uitest::ScriptedDialogs);
        frame.SetScriptLocation(location);
        frame.LoadTemplateAtStartup();
        // The missing script is reported first, then the user is asked whether to load a template.
        QCOMPARE(prompter.messages(), std::vector<std::string>{"\"" + script + "\" not exist"});
        QCOMPARE(prompter.questions(), std::vector<std::string>{"Load Template ?"});
        QVERIFY(!frame.Schema().HasKind(cf::kProgNode));
    }
    {
        // Yes: the chosen header is parsed and stored beside the executable.
        cf::RecordingPrompter prompter;
        cf::MemoryProfile profile;
        auto* dialogs = new uitest::ScriptedDialogs;
        dialogs->files = {uitest::TemplateHeaderPath()};
        // Each frame takes the dialogs object it is given. This one has the template header
        // queued.
        CMainFrame frame(prompter, profile, dialogs);
        frame.SetScriptLocation(location);
        QSignalSpy ready(&frame, &CMainFrame::schemaChanged);
        prompter.queueAnswer(cf::Answer::Yes);
        frame.LoadTemplateAtStartup();
        QCOMPARE(dialogs->fileRequests.size(), size_t(1));
        // The template is picked with a filter for header files.
        QCOMPARE(dialogs->fileRequests[0].filterText, std::string("Template File(*.h)"));
        QVERIFY(frame.Database().HasTemplate());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(prompter.messages().back(), std::string("Save template ok."));
        // The parsed template is written to the script path, where the next start finds it.
        QVERIFY(std::filesystem::exists(script));
    }
    {
        // The next start is silent.
        cf::RecordingPrompter prompter;
        cf::MemoryProfile profile;
        CMainFrame frame(prompter, profile, new uitest::ScriptedDialogs);
        frame.SetScriptLocation(location);
        frame.LoadTemplateAtStartup();
        // With the script found, nothing is reported or asked.
        QVERIFY(prompter.shown().empty());
        QVERIFY(frame.Database().HasTemplate());
    }
}

void MainFrameTest::nextPaneKeysMoveTheFocus() {
    FrameFixture f;
    f.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.frame()));
    // The frame must be the active window for focusWidget to follow the focus changes.
    QApplication::setActiveWindow(&f.frame());
    f.frame().GetNavigator()->setFocus();
    QWidget* start = QApplication::focusWidget();
    QCOMPARE(start, static_cast<QWidget*>(f.frame().GetNavigator()));
    // F6 moves the focus to another pane, and Shift+F6 brings it back to the navigator.
    QTest::keyClick(&f.frame(), Qt::Key_F6);
    QWidget* next = QApplication::focusWidget();
    QVERIFY(next != start);
    QTest::keyClick(&f.frame(), Qt::Key_F6, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), start);
}

CHANFORGE_UI_TEST(MainFrameTest)
#include "MainFrameTest.moc"
