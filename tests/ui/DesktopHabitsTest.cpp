// What the editor remembers between runs: the files opened last ("Recent
// Files" in the File menu) and where its window and splitter were.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>
#include <filesystem>

#include "CMainFrame.h"
#include "Document.h"
#include "RecentFilesMenu.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

using uitest::FrameFixture;

namespace {

// The Recent Files submenu that belongs to this fixture's frame; the other helpers read its
// actions from here.
QMenu* RecentMenu(FrameFixture& f) { return RecentFilesMenu::Of(f.frame()).Menu(); }

// Collects the menu's entry texts in menu order, so that a comparison checks both which files are
// listed and where each one sits.
QStringList EntryTexts(FrameFixture& f) {
    QStringList texts;
    for (QAction* action : RecentMenu(f)->actions()) texts << action->text();
    return texts;
}

// Builds the text that an entry is expected to show: number 1 and "a.udf" give "&1 a.udf". The "&"
// makes the digit the entry's mnemonic.
QString Entry(int number, const std::string& path) {
    return QStringLiteral("&%1 %2").arg(number).arg(QString::fromStdString(path));
}

// Finds the splitter by its object name, so the frame must keep the name "outerSplitter" for this
// lookup to work.
QSplitter* Splitter(CMainFrame& frame) {
    return frame.findChild<QSplitter*>(QStringLiteral("outerSplitter"));
}

}  // namespace

class DesktopHabitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openedFilesGoOnTopOfRecentFiles();
    void recentEntryOpensLikeFileOpen();
    void missingRecentFileIsRemovedWithAMessage();
    void windowAndSplitterAreRemembered();
    void damagedPlacementLeavesTheDefaults();
};

void DesktopHabitsTest::openedFilesGoOnTopOfRecentFiles() {
    FrameFixture f;
    f.WriteFiles();
    QVERIFY(!RecentMenu(f)->menuAction()->isEnabled());  // nothing opened yet
    // Trace of the list: after src.udf it is [udf]; after src.ddf it is [ddf, udf]; the failed
    // open leaves it unchanged; reopening udf moves it to the top and gives [udf, ddf], so a
    // reopened path is never listed twice.
    f.frame().OpenFile(f.Path("src.udf"));
    f.frame().OpenFile(f.Path("src.ddf"));
    f.frame().OpenFile(f.Path("missing.udf"));  // a failed open adds nothing
    f.frame().OpenFile(f.Path("src.udf"));
    QVERIFY(RecentMenu(f)->menuAction()->isEnabled());
    QCOMPARE(EntryTexts(f), (QStringList{Entry(1, f.Path("src.udf")), Entry(2, f.Path("src.ddf"))}));
    // The profile keys File1 and File2 follow the menu's order, so the menu and the saved list
    // agree after each open.
    QCOMPARE(f.profile.get(cf::kRecentFileSection, "File1"), f.Path("src.udf"));
    QCOMPARE(f.profile.get(cf::kRecentFileSection, "File2"), f.Path("src.ddf"));

    // The menu sits under Open in the File menu.
    QMenu* file = f.frame().menuBar()->actions().at(0)->menu();
    QCOMPARE(file->actions().at(1), RecentMenu(f)->menuAction());
    QCOMPARE(file->actions().at(1)->text(), QStringLiteral("Recent Files"));
}

void DesktopHabitsTest::recentEntryOpensLikeFileOpen() {
    FrameFixture f;
    f.WriteFiles();
    f.frame().OpenFile(f.Path("src.udf"));
    f.frame().OpenFile(f.Path("src.ddf"));
    // The document is marked as edited so that leaving it through a Recent entry has to pass the
    // save offer, just as File Open does.
    f.frame().SetModifiedFlag(true);

    // Cancel at the save offer keeps the edited file open.
    f.prompter.queueAnswer(cf::Answer::Cancel);
    // Entry 2 is src.udf, because the list is [ddf, udf] at this point. Cancel aborts the open, so
    // the path and the modified flag stay as they were.
    RecentMenu(f)->actions().at(1)->trigger();
    QCOMPARE(f.frame().CurrentPath(), f.Path("src.ddf"));
    QVERIFY(f.frame().ModifiedFlag());

    // No drops the edits, and the open goes ahead.
    f.prompter.queueAnswer(cf::Answer::No);
    RecentMenu(f)->actions().at(1)->trigger();
    QCOMPARE(f.frame().CurrentPath(), f.Path("src.udf"));
    // One save question per trigger, so each attempt asked exactly once.
    QCOMPARE(f.prompter.questions().size(), size_t(2));
    // A successful open from the menu moves the file to the top, as any open does.
    QCOMPARE(EntryTexts(f), (QStringList{Entry(1, f.Path("src.udf")), Entry(2, f.Path("src.ddf"))}));
}

void DesktopHabitsTest::missingRecentFileIsRemovedWithAMessage() {
    FrameFixture f;
    f.WriteFiles();
    // The three opens leave the list as [ddf, udf, ddd].
    f.frame().OpenFile(f.Path("src.ddd"));
    f.frame().OpenFile(f.Path("src.udf"));
    f.frame().OpenFile(f.Path("src.ddf"));
    std::filesystem::remove(f.Path("src.udf"));
    // Only the messages that the menu click causes should be checked, so the earlier ones are
    // cleared.
    f.prompter.clear();

    // This picks src.udf, which was just deleted from disk.
    RecentMenu(f)->actions().at(1)->trigger();
    QCOMPARE(f.prompter.shown(),
             std::vector<std::string>{"\"" + f.Path("src.udf") +
                                      "\" no longer exists; it was removed from the Recent Files."});
    // The stale entry is removed, and src.ddd moves up to number 2.
    QCOMPARE(EntryTexts(f), (QStringList{Entry(1, f.Path("src.ddf")), Entry(2, f.Path("src.ddd"))}));
    // The profile is rewritten as well, so the stale path does not come back on the next run.
    QCOMPARE(f.profile.get(cf::kRecentFileSection, "File2"), f.Path("src.ddd"));
    // The open file was not touched.
    QCOMPARE(f.frame().CurrentPath(), f.Path("src.ddf"));
}

// Both frames share the profile, so whatever the first frame stores when it closes is what the
// second frame reads back.
void DesktopHabitsTest::windowAndSplitterAreRemembered() {
    cf::RecordingPrompter prompter;
    cf::MemoryProfile profile;
    {
        CMainFrame frame(prompter, profile, new uitest::ScriptedDialogs);
        frame.show();
        // The geometry is changed only after the window is exposed, so that showing the window
        // does not overwrite the size that is set next.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.setGeometry(40, 50, 900, 640);
        Splitter(frame)->setSizes({330, 570});
        // Lets the new geometry and splitter sizes take effect before close stores them.
        QCoreApplication::processEvents();
        // close() must accept, because no document is open that could raise a save question.
        QVERIFY(frame.close());
    }
    CMainFrame frame(prompter, profile, new uitest::ScriptedDialogs);
    // The size already applies before show; the position is compared only after the window is
    // exposed.
    QCOMPARE(frame.size(), QSize(900, 640));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.geometry().topLeft(), QPoint(40, 50));
    // Only the first pane's width is checked.
    QCOMPARE(Splitter(frame)->sizes().at(0), 330);
}

void DesktopHabitsTest::damagedPlacementLeavesTheDefaults() {
    cf::RecordingPrompter prompter;
    cf::MemoryProfile profile;
    profile.set("Window", "Geometry", "bm90IGEgZ2VvbWV0cnk=");  // base64, but not Qt's state
    profile.set("Window", "Splitter", "%%% not base64");
    // Neither stored value can be restored, and the frame has to cope with that while it is being
    // built.
    CMainFrame frame(prompter, profile, new uitest::ScriptedDialogs);
    // The size that the frame falls back to when the stored geometry cannot be restored.
    QCOMPARE(frame.size(), QSize(1180, 760));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The splitter still gives its first pane some width and is not collapsed.
    QVERIFY(Splitter(frame)->sizes().at(0) > 0);
    // Damaged placement data is ignored without any message to the user.
    QVERIFY(prompter.shown().empty());
}

CHANFORGE_UI_TEST(DesktopHabitsTest)
#include "DesktopHabitsTest.moc"
