// Editing a whole list in the main window as a user does: finding programs by
// name, dropping a file on the window, and one session of edits checked
// against the list and the saved file.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QUrl>

#include "CChanForgeView.h"
#include "CNavigator.h"
#include "CRightPane.h"
#include "ChannelDatabase.h"
#include "DatabaseFiles.h"
#include "FindBar.h"
#include "ImportText.h"
#include "ListColumnWidths.h"
#include "ListFeedback.h"
#include "ProgramFilterModel.h"
#include "ProgramListDialogs.h"
#include "TestSchemas.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

namespace {

// Records which rows the program dialog was opened for and answers the rename prompt.
class RecordingListDialogs : public ProgramListDialogs {
public:
    // Records the row each program dialog was opened for and returns false, so a test can check
    // which row Enter opened without any dialog being shown.
    bool ProgramInfo(QWidget*, ProgramDialogMode, const cf::ProgramTarget& target,
                     const cf::GroupLabelTable&, int) override {
        // Rows are appended in call order and duplicates are kept, so two Enter presses on
        // different selections give two entries, as {2, 4} in the Enter test.
        edited.push_back(target.row);
        return false;
    }
    // No index is ever given and no group is ever edited, so the tests only reach these prompts
    // without acting on them.
    std::optional<int64_t> AskIndex(QWidget*) override { return std::nullopt; }
    bool EditGroup(QWidget*, cf::NavNode&) override { return false; }
    // Returns whatever the test put in name before the rename is triggered; with name unset it
    // returns std::nullopt.
    std::optional<std::string> RenameGroup(QWidget*, const std::string&) override { return name; }
    // The rows passed to ProgramInfo, oldest first; read by the tests after pressing Return.
    std::vector<int> edited;
    // Set by a test before F2 or a double click so the rename takes this text, as "News" and then
    // "Sport".
    std::optional<std::string> name;
};

// The names of the twelve programs, in slot order: one satellite, two TPs of six.
const char* const kNames[] = {
    "Rai 1",    "RAI 2",     "Sky Sport",
    "Arte",     "Brain TV",  "T\xC3\xA9l\xC3\xA9 5",
    "TELE 9",   "\xD9\x82\xD9\x86\xD8\xA7\xD8\xA9 \xD8\xA7\xD9\x84\xD8\xAC\xD8\xB2\xD9\x8A\xD8\xB1\xD8\xA9",
    "Das Erste", "Rai News", "ZDF",
    "Canal+"};
// Must equal the number of entries in kNames: Session reads kNames[slot] for every slot when given
// this count, and FillDatabase then gets 12 / 2 = 6 programs per TP.
constexpr int kPrograms = 12;

// Builds an expected list from UTF-8 literals, since several names hold non-ASCII bytes that must
// be compared as decoded text.
QStringList Strings(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list << QString::fromUtf8(t);
    return list;
}

// The names of a saved file's programs in their stored order.
QStringList SavedNames(const std::string& path) {
    // A fresh database with its own quiet prompter reads the file, so what is returned is what the
    // save wrote, not what the window still holds.
    cf::RecordingPrompter quiet;
    cf::MemoryProfile profile;
    cf::ChannelDatabase db(cf::test::BundledSchema(), quiet);
    // A one-entry marker list is returned when loading fails, so a compare against the expected
    // names fails visibly instead of matching an empty list.
    if (!cf::LoadUserFile(db, profile, path)) return {QStringLiteral("(not loaded)")};
    // The name field is looked up by its schema name, so the helper does not depend on the field's
    // position.
    const int nameField = db.FieldIndexByName(cf::kProgNode, "Service Name", true);
    QStringList names;
    // Slots are walked in stored order; the bound is re-read from the view each time.
    for (int slot = 0; slot < db.View(cf::kProgNode).count(); ++slot) {
        // Slots that are not live are skipped, so only programs the file still holds are listed.
        if (!db.View(cf::kProgNode).IsLive(slot)) continue;
        std::string name;
        db.GetNodeData(cf::kProgNode, slot, nameField, name, 0, true);
        names << QString::fromStdString(name);
    }
    return names;
}

// A window with a list of the names above open (or of "P<n>" names for a
// longer list), its "All Services" shown: one satellite of two TPs.
struct Session : uitest::FrameFixture {
    // Builds the file, opens it in the shown window and shows All Services; with the default count
    // the names come from kNames, otherwise they are "P<n>" counting down.
    explicit Session(int programs = kPrograms) {
        cf::RecordingPrompter quiet;
        cf::ChannelDatabase source(cf::test::BundledSchema(), quiet);
        // One satellite, two TPs, and half the programs on each TP.
        cf::test::FillDatabase(source, 1, 2, programs / 2);
        const int nameField = source.FieldIndexByName(cf::kProgNode, "Service Name", true);
        const int lenField = source.FieldIndexByName(cf::kProgNode, "name_len", true);
        for (int slot = 0; slot < programs; ++slot) {
            // For 120 programs slot 0 gets "P120" and slot 119 gets "P1", so the list starts in
            // descending order and a name sort has visible work to do.
            const std::string name = programs == kPrograms ? std::string(kNames[slot])
                                                           : "P" + std::to_string(programs - slot);
            // Both the name and its length field are written, so the saved record stays consistent
            // with the new name.
            cf::WriteNodeName(source, cf::kProgNode, slot, nameField, lenField, name);
        }
        // The window then loads the file as a user would, through OpenFile, rather than sharing
        // this source database.
        cf::SaveUserFile(source, Path("named.udf"));
        frame().show();
        // Mouse, drag and visualRect based checks need a mapped window; without it the points
        // computed later would not hit any row.
        if (!QTest::qWaitForWindowExposed(&frame())) qFatal("the window did not show");
        // Keeps the window active so key shortcuts such as Ctrl+F, F3 and Ctrl+S typed in the
        // tests reach its actions.
        QApplication::setActiveWindow(&frame());
        frame().OpenFile(Path("named.udf"));
        // Every test starts on All Services with all rows shown in slot order.
        ShowAll();
        // Attached after the file is open, the tester checks the filter model's consistency on
        // every later change and reports any breach as a QtTest failure.
        tester = std::make_unique<QAbstractItemModelTester>(
            &List()->FilterModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // The program list view; its model() is the filtered model the user sees.
    CChanForgeView* List() { return frame().GetProgramList(); }
    CNavigator* Tree() { return frame().GetNavigator(); }
    // Walks from the satellite root to the only satellite and then to TP i, counted from zero.
    cf::NavItem* TpItem(int i) { return Tree()->Model().SatelliteRootItem()->child(0)->child(i); }
    // Groups are counted from one: GroupItem(1) is the favourite root's child(0).
    cf::NavItem* GroupItem(int g) { return Tree()->Model().FavoriteRootItem()->child(g - 1); }
    // The rows are list rows, and the first one given becomes the current row, so the list must
    // not be empty.
    void Select(std::initializer_list<int> rows) {
        List()->SelectRows(std::vector<int>(rows), *rows.begin());
    }
    // Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y, typed in the list.
    void Undo() { Key(List(), Qt::Key_Z, Qt::ControlModifier); }
    // Ctrl+Shift+Z here; Ctrl+Y is typed directly where a test checks that it redoes too.
    void Redo() { Key(List(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    // The Undo action's text carries the name of the next step to undo, as "&Undo Delete 3
    // Channels\tCtrl+Z".
    QString UndoText() { return frame().CommandAction(cmd::kEditUndo)->text(); }
    bool CanUndo() {
        // Enabled states are refreshed first so the answer reflects the present history rather
        // than the last refresh.
        frame().UpdateCommandStates();
        return frame().CommandAction(cmd::kEditUndo)->isEnabled();
    }
    bool CanRedo() {
        frame().UpdateCommandStates();
        return frame().CommandAction(cmd::kEditRedo)->isEnabled();
    }
    // Drags rows of the list and drops them at the middle of a target row of
    // a widget's viewport, as the mouse does; true when the drop was taken.
    bool DragRows(const std::vector<int>& rows, QWidget* viewport, const QPoint& at) {
        // The mime data is the list's own row payload, the same a real drag would carry; it is
        // owned here and lives through all three events.
        std::unique_ptr<QMimeData> data(List()->RowsMimeData(rows));
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // Acceptance of the move event is what says whether the target would take the drop.
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // The drop line is read between move and drop because after the drop the list shows none,
        // as the test's -1 check shows.
        dropLine = List()->DropIndicatorRow();
        QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        // Both the move and the drop must be accepted, so a target that refuses at the move step
        // counts as not taken even if the drop event were accepted.
        return move.isAccepted() && drop.isAccepted();
    }
    QPoint RowPoint(int shownRow) {
        // The centre of the name cell of a shown row, in viewport coordinates, which is where
        // DragRows sends its events.
        return List()->visualRect(List()->model()->index(shownRow, 1)).center();
    }
    QPoint TreePoint(cf::NavItem* item) {
        // Only valid when the item is expanded into view; the group drop test expands the tree
        // first.
        return Tree()->visualItemRect(Tree()->WidgetItem(item)).center();
    }
    // The Edit menu's entry with this text (submenus included).
    QAction* EditEntry(const QString& text) {
        // Searches only the menu titled "Edit(&E)", its entries and one level of submenus; deeper
        // entries are not found.
        for (QAction* menu : frame().menuBar()->actions()) {
            if (menu->text() != QStringLiteral("Edit(&E)")) continue;
            for (QAction* a : menu->menu()->actions()) {
                if (a->text() == text) return a;
                if (a->menu())
                    for (QAction* sub : a->menu()->actions())
                        if (sub->text() == text) return sub;
            }
        }
        // Not found gives nullptr, which the menu test reports with the entry's text.
        return nullptr;
    }
    void RunEditEntry(const char* text) {
        // States are refreshed so a disabled entry is not triggered by mistake; a missing entry
        // stops the run with qFatal rather than passing silently.
        frame().UpdateCommandStates();
        QAction* action = EditEntry(QString::fromLatin1(text));
        if (!action) qFatal("no Edit entry %s", text);
        action->trigger();
    }
    // kNames in slot order as QStrings, the list shown after a full undo.
    QStringList Original() {
        QStringList names;
        for (const char* n : kNames) names << QString::fromUtf8(n);
        return names;
    }
    // The drop line seen during the last DragRows, and -1 until the first drag.
    int dropLine = -1;
    // No program belongs to any favourite group.
    void ClearGroups() {
        // The window's database is written directly, so nothing goes through the undo history.
        cf::ChannelDatabase& db = frame().Database();
        const int field = db.FieldIndexByName(cf::kProgNode, "Favorite Group", true);
        // Every slot gets the same group value, live or not.
        for (int slot = 0; slot < db.View(cf::kProgNode).count(); ++slot)
            db.SetNodeData(cf::kProgNode, slot, field, "0", true);
        // The tree's per-group counts are refreshed after the direct writes so its second column
        // reads "0" for every group.
        Tree()->RefreshGroupCounts();
    }
    // The find bar is reached through the right pane that holds it.
    CRightPane* Pane() { return frame().findChild<CRightPane*>(); }
    FindBar* Bar() { return Pane()->Find(); }
    void ShowAll() {
        CNavigator* nav = frame().GetNavigator();
        nav->SelectNavItem(nav->Model().AllServicesItem());
    }
    // One text per shown row, trimmed, so filtered and sorted views can be compared as plain
    // lists.
    QStringList Column(int column) {
        QStringList texts;
        const QAbstractItemModel* m = List()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            texts << m->index(r, column).data().toString().trimmed();
        return texts;
    }
    // Column 1 holds the service names.
    QStringList Names() { return Column(1); }
    // Replaces the find text as typing would.
    void Type(const char* text) {
        // Clearing and then inserting replaces the whole find text in one edit each, so the filter
        // follows as with keyboard input; an empty text clears it.
        Bar()->Field()->clear();
        Bar()->Field()->insert(QString::fromUtf8(text));
    }
    void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(widget, key, mods);
    }

    // Kept for the whole session so its checks run until the window is destroyed.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

}  // namespace

// Each slot builds its own Session, so no state is shared between tests.
class EditingSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findBarShowsTheMatchingRowsAsTheUserTypes() {
        Session s;
        QVERIFY(!s.Bar()->isVisible());
        // Before any find text every program is shown.
        QCOMPARE(s.Names().size(), kPrograms);
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(s.Bar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.Bar()->Field()));
        // "rai" matches rows 0, 1, 4 and 9: both Rai entries, "Brain TV" through its inner
        // letters, and "Rai News".
        QTest::keyClicks(s.Bar()->Field(), QStringLiteral("rai"));
        QCOMPARE(s.Names(), Strings({"Rai 1", "RAI 2", "Brain TV", "Rai News"}));
        // The Index column keeps each row's place in the whole list.
        QCOMPARE(s.Column(0), Strings({"1", "2", "5", "10"}));
        // With "rai " the space rules out "Brain TV", whose letters go on with 'n', leaving three
        // rows; Backspace brings it back.
        QTest::keyClick(s.Bar()->Field(), Qt::Key_Space);
        QCOMPARE(s.Names(), Strings({"Rai 1", "RAI 2", "Rai News"}));
        QTest::keyClick(s.Bar()->Field(), Qt::Key_Backspace);
        QCOMPARE(s.Names().size(), 4);

        s.Type("tele");  // accents and case do not count
        QCOMPARE(s.Names(), Strings({"T\xC3\xA9l\xC3\xA9 5", "TELE 9"}));
        // The upper-case accented text finds the same two rows as "tele".
        s.Type("\xC3\x89L\xC3\x89");
        QCOMPARE(s.Names(), Strings({"T\xC3\xA9l\xC3\xA9 5", "TELE 9"}));
        s.Type("\xD8\xA7\xD9\x84\xD8\xAC\xD8\xB2\xD9\x8A\xD8\xB1\xD8\xA9");  // an Arabic word as typed
        QCOMPARE(s.Names(), QStringList{QString::fromUtf8(kNames[7])});
        s.Type("zzz");
        // A text that matches nothing leaves an empty list, not the full one.
        QCOMPARE(s.Names(), QStringList());

        // Return or Down hands the focus to the first shown row.
        s.Type("RAI");
        // Down moves focus to the list with the first shown row selected; SelectedRows gives row
        // numbers in the whole list, so {0} is "Rai 1".
        s.Key(s.Bar()->Field(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.List()));
        QCOMPARE(s.List()->SelectedRows(), std::vector<int>{0});
        s.Bar()->Field()->setFocus();
        s.Key(s.Bar()->Field(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.List()));

        // Escape in the list closes the bar: every row again.
        s.Key(s.List(), Qt::Key_Escape);
        QVERIFY(!s.Bar()->isVisible());
        QCOMPARE(s.Names().size(), kPrograms);
        // Ctrl+F again offers the last text and filters by it; the close button closes.
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        // Reopening keeps "RAI" selected in the field, so typing would replace it, and the filter
        // applies at once.
        QCOMPARE(s.Names().size(), 4);
        QCOMPARE(s.Bar()->Field()->selectedText(), QStringLiteral("RAI"));
        QTest::mouseClick(s.Bar()->findChild<QToolButton*>(QStringLiteral("findClose")),
                          Qt::LeftButton);
        QVERIFY(!s.Bar()->isVisible());
        QCOMPARE(s.Names().size(), kPrograms);
        // Escape in the bar closes it too.
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        s.Key(s.Bar()->Field(), Qt::Key_Escape);
        QVERIFY(!s.Bar()->isVisible());
        QCOMPARE(s.Names().size(), kPrograms);
        // No message was shown at any step.
        QVERIFY(s.prompter.messages().empty());
    }

    void findNextStepsThroughTheMatchesWithoutFiltering() {
        Session s;
        // F3 is sent to the window while the list has focus.
        s.List()->setFocus();
        // With no text yet, F3 opens the bar.
        s.Key(&s.frame(), Qt::Key_F3);
        QVERIFY(s.Bar()->isVisible());
        s.Type("rai");
        s.Key(s.Bar()->Field(), Qt::Key_Escape);
        // Selection and current row are cleared so the first F3 starts before row 0.
        s.List()->clearSelection();
        s.List()->setCurrentIndex(QModelIndex());
        const struct {
            bool forward;
            int row;
        } steps[] = {{true, 0}, {true, 1}, {true, 4}, {true, 9}, {true, 0}, {false, 9}, {false, 4}};
        for (const auto& step : steps) {
            s.Key(&s.frame(), Qt::Key_F3, step.forward ? Qt::NoModifier : Qt::ShiftModifier);
            QCOMPARE(s.List()->SelectedRows(), std::vector<int>{step.row});
            // Stepping never filters: all twelve rows stay shown.
            QCOMPARE(s.Names().size(), kPrograms);
        }
        // No match: the selection stays.
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        s.Type("nothing like it");
        s.Key(s.Bar()->Field(), Qt::Key_Escape);
        s.List()->SelectRow(3);
        s.Key(&s.frame(), Qt::Key_F3);
        // When nothing matches, F3 leaves the selection on row 3.
        QCOMPARE(s.List()->SelectedRows(), std::vector<int>{3});
    }

    void aRowFoundByFilteringStaysSelectedWhenTheBarCloses() {
        Session s;
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        // Only "Rai News" matches, shown as row 0 but reported as row 9 of the whole list.
        s.Type("news");
        s.Key(s.Bar()->Field(), Qt::Key_Return);
        QCOMPARE(s.List()->SelectedRows(), std::vector<int>{9});
        s.Key(s.List(), Qt::Key_Escape);
        QCOMPARE(s.Names().size(), kPrograms);
        QCOMPARE(s.List()->SelectedRows(), std::vector<int>{9});
        // After the filter is dropped, both selection and current row point at row 9 again.
        QCOMPARE(s.List()->currentIndex().row(), 9);
    }

    void selectAllAndDeleteActOnTheShownRowsOnly() {
        Session s;
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(s.Bar()->Field(), QStringLiteral("rai"));
        s.Key(s.Bar()->Field(), Qt::Key_Return);
        // Ctrl+A selects only the four shown rows; the hidden ones stay unselected.
        s.Key(s.List(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{0, 1, 4, 9}));
        s.Key(s.List(), Qt::Key_Delete);
        // All four shown rows are gone, so the filtered view is empty while the find text stays.
        QCOMPARE(s.Names(), QStringList());
        s.Key(s.List(), Qt::Key_Escape);
        // The eight rows the filter hid remain, in their order.
        QCOMPARE(s.Names(), Strings({"Sky Sport", "Arte", "T\xC3\xA9l\xC3\xA9 5", "TELE 9",
                                     kNames[7], "Das Erste", "ZDF", "Canal+"}));
        QVERIFY(s.frame().ModifiedFlag());
    }

    void aHeadingClickReordersNothing() {
        Session s;
        const QStringList before = s.Names();
        QHeaderView* header = s.List()->horizontalHeader();
        // Columns 0 to 2 are clicked five pixels into each section.
        for (int column : {0, 1, 2}) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, 5));
            QCOMPARE(s.Names(), before);
        }
        // Sorting stays off on the view, so a heading click cannot reorder rows.
        QVERIFY(!s.List()->isSortingEnabled());
        QVERIFY(!s.frame().ModifiedFlag());
    }

    void aFileDroppedOnTheWindowOpensAsFileOpenWould() {
        Session s;
        // The fixture writes its files, including src.udf, before the drops.
        s.WriteFiles();
        s.List()->RunCommand(cf::ListCommand::DeleteChannel);  // nothing selected: no edit
        s.List()->SelectRow(0);
        s.Key(s.List(), Qt::Key_Delete);
        // The deletion makes the document modified, so opening another file has to ask about
        // saving.
        QVERIFY(s.frame().ModifiedFlag());

        // Sends enter and drop at the target's centre and lets queued events run, since the open
        // may follow the drop; true when both events were accepted.
        auto drop = [&](const std::string& path, QWidget* target) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
            QCoreApplication::processEvents();
            return enter.isAccepted() && dropped.isAccepted();
        };
        // The list does not take files: the window does, and asks to save first.
        s.prompter.queueAnswer(cf::Answer::Cancel);
        // Dropped on the list's viewport the file still reaches the window and is accepted, but
        // Cancel keeps the current file.
        QVERIFY(drop(s.Path("src.udf"), s.List()->viewport()));
        QCOMPARE(s.prompter.questions(),
                 std::vector<std::string>{"Current file was modified, do you want to save it?"});
        QCOMPARE(s.frame().CurrentPath(), s.Path("named.udf"));
        s.prompter.queueAnswer(cf::Answer::No);
        // Answering No opens the dropped file without saving and clears the modified state.
        QVERIFY(drop(s.Path("src.udf"), s.frame().GetNavigator()->viewport()));
        QCOMPARE(s.frame().CurrentPath(), s.Path("src.udf"));
        QVERIFY(!s.frame().ModifiedFlag());
        // Other data is not taken.
        QMimeData text;
        text.setText(QStringLiteral("src.udf"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s.frame(), &enter);
        // Mime data without URLs is refused at drag enter.
        QVERIFY(!enter.isAccepted());
    }

    void editMenuSitsBetweenFileAndProcess() {
        Session s;
        QStringList titles;
        for (QAction* menu : s.frame().menuBar()->actions()) titles << menu->text();
        // Index 1 and index 2 in the menu bar: Edit comes right after the first menu, then
        // Process.
        QCOMPARE(titles.indexOf(QStringLiteral("Edit(&E)")), 1);
        QCOMPARE(titles.indexOf(QStringLiteral("&Process")), 2);
        QAction* undo = s.frame().CommandAction(cmd::kEditUndo);
        QAction* redo = s.frame().CommandAction(cmd::kEditRedo);
        QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(redo->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                                         QKeySequence(Qt::CTRL | Qt::Key_Y)}));
        QCOMPARE(undo->text(), QStringLiteral("&Undo\tCtrl+Z"));
        // A freshly opened file has no history in either direction.
        QVERIFY(!s.CanUndo());
        QVERIFY(!s.CanRedo());
        // Each entry's text includes its shortcut after a tab where it has one.
        for (const char* entry : {"Move to &Top\tAlt+Home", "Move to &Bottom\tAlt+End",
                                  "Sort by Name", "Sort by Name (Descending)", "Sort by Service ID",
                                  "Sort by TP Frequency (Descending)", "&Find...\tCtrl+F",
                                  "Find &Next\tF3", "Find Pre&vious\tShift+F3"})
            QVERIFY2(s.EditEntry(QString::fromLatin1(entry)), entry);
    }

    // Three rows deleted with Delete come back with Ctrl+Z and go again with
    // Ctrl+Shift+Z (or Ctrl+Y); the title's mark goes when all is undone.
    void deletedRowsComeBackWithUndo() {
        Session s;
        QVERIFY(!s.frame().isWindowModified());
        // The title keeps Qt's "[*]" placeholder, which shows the modified mark only while the
        // window is marked modified.
        QVERIFY(s.frame().windowTitle().endsWith(QStringLiteral("[*]")));
        s.Select({0, 2, 3});
        s.Key(s.List(), Qt::Key_Delete);
        // Rows 0, 2 and 3 ("Rai 1", "Sky Sport", "Arte") are gone; nine rows remain.
        QCOMPARE(s.Names(), Strings({"RAI 2", "Brain TV", "T\xC3\xA9l\xC3\xA9 5", "TELE 9",
                                     kNames[7], "Das Erste", "Rai News", "ZDF", "Canal+"}));
        QVERIFY(s.frame().isWindowModified());
        QCOMPARE(s.UndoText(), QStringLiteral("&Undo Delete 3 Channels\tCtrl+Z"));
        QCOMPARE(s.frame().CommandAction(cmd::kEditUndo)->toolTip(),
                 QStringLiteral("Undo Delete 3 Channels"));
        s.Undo();
        QCOMPARE(s.Names(), s.Original());
        // Undo restores the rows and selects them again at their old places.
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{0, 2, 3}));
        QVERIFY(!s.frame().isWindowModified());
        QVERIFY(!s.frame().ModifiedFlag());
        // With the only step undone, the document is back at its opened state and unmodified.
        QVERIFY(!s.CanUndo());
        QCOMPARE(s.frame().CommandAction(cmd::kEditRedo)->text(),
                 QStringLiteral("&Redo Delete 3 Channels\tCtrl+Shift+Z"));
        s.Redo();
        QCOMPARE(s.Names().size(), kPrograms - 3);
        QVERIFY(s.frame().isWindowModified());
        s.Undo();
        // Ctrl+Y redoes just as Ctrl+Shift+Z does; afterwards nothing is left to redo.
        s.Key(s.List(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(s.Names().size(), kPrograms - 3);
        QVERIFY(!s.CanRedo());
        // Closing the file forgets the history.
        s.prompter.queueAnswer(cf::Answer::No);
        // No declines saving; closing then empties the history.
        QVERIFY(s.frame().CloseCurrentFile());
        QVERIFY(!s.CanUndo());
        QVERIFY(!s.frame().isWindowModified());
    }

    // Deletes, undoes, redoes, drags a block, sorts a selection and filters,
    // then checks what the saved file holds and that undo goes back past it.
    void oneSessionOfEditsIsSavedInItsOrder() {
        Session s;
        s.Select({2});
        s.Key(s.List(), Qt::Key_Delete);  // "Sky Sport"
        s.Undo();
        QCOMPARE(s.Names(), s.Original());
        s.Redo();
        // Eleven rows remain: "Sky Sport" is gone, so later rows sit one place higher.
        const QStringList afterDelete = s.Names();
        QCOMPARE(afterDelete.size(), kPrograms - 1);

        // A block of two rows, not next to each other, dragged to the top: the
        // line shows where it goes.
        QVERIFY(s.DragRows({4, 6}, s.List()->viewport(), s.RowPoint(0)));
        // During the move the drop line sat above row 0; after the drop it is cleared.
        QCOMPARE(s.dropLine, 0);
        QCOMPARE(s.List()->DropIndicatorRow(), -1);
        // Rows 4 and 6 of the eleven were the accented "T...5" name and kNames[7]; they land on
        // top in their old order and stay selected as rows 0 and 1.
        QCOMPARE(s.Names(), Strings({"T\xC3\xA9l\xC3\xA9 5", kNames[7], "Rai 1", "RAI 2", "Arte",
                                     "Brain TV", "TELE 9", "Das Erste", "Rai News", "ZDF",
                                     "Canal+"}));
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{0, 1}));
        QCOMPARE(s.UndoText(), QStringLiteral("&Undo Move 2 Channels\tCtrl+Z"));
        // Dropped below the last row: to the end; onto itself: nothing.
        QVERIFY(s.DragRows({0}, s.List()->viewport(), QPoint(5, s.List()->viewport()->height() - 2)));
        QCOMPARE(s.Names().last(), QString::fromUtf8("T\xC3\xA9l\xC3\xA9 5"));
        s.Undo();
        // Rows 0 and 1 dropped on row 1 land where they are; the list and the undo text stay as
        // they were, and no step is added, which the three undos below depend on.
        s.DragRows({0, 1}, s.List()->viewport(), s.RowPoint(1));
        QCOMPARE(s.Names().first(), QString::fromUtf8("T\xC3\xA9l\xC3\xA9 5"));
        QCOMPARE(s.UndoText(), QStringLiteral("&Undo Move 2 Channels\tCtrl+Z"));

        // A selection sorted among its own places.
        s.Select({7, 8, 9, 10});
        s.RunEditEntry("Sort by Name (Descending)");
        const QStringList sorted = Strings({"T\xC3\xA9l\xC3\xA9 5", kNames[7], "Rai 1", "RAI 2",
                                            "Arte", "Brain TV", "TELE 9", "ZDF", "Rai News",
                                            "Das Erste", "Canal+"});
        QCOMPARE(s.Names(), sorted);
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{7, 8, 9, 10}));

        // Filtered: the rows keep their numbers.
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        s.Type("rai");
        QCOMPARE(s.Names(), Strings({"Rai 1", "RAI 2", "Brain TV", "Rai News"}));
        // The Index column is one-based: "Rai 1" is third after the move, so it reads "3", and
        // "Rai News" reads "9".
        QCOMPARE(s.Column(0), Strings({"3", "4", "6", "9"}));
        s.Key(s.Bar()->Field(), Qt::Key_Escape);

        s.Key(s.List(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!s.frame().isWindowModified());
        // The file holds the names in list order, not in the order the programs were first stored.
        QCOMPARE(SavedNames(s.Path("named.udf")), sorted);

        // Undo past the save marks the document modified; redo back clears it.
        for (int i = 0; i < 3; ++i) s.Undo();
        QCOMPARE(s.Names(), s.Original());
        QVERIFY(s.frame().isWindowModified());
        QVERIFY(!s.CanUndo());
        for (int i = 0; i < 3; ++i) s.Redo();
        QCOMPARE(s.Names(), sorted);
        // Back at the saved step the document is unmodified again.
        QVERIFY(!s.frame().isWindowModified());
        QVERIFY(s.prompter.messages().empty());
    }

    void rowsDroppedOnAFavouriteGroupJoinIt() {
        Session s;
        s.Tree()->SelectNavItem(s.GroupItem(3));
        // The group's current members, read from its own list.
        const QStringList members = s.Names();
        s.ShowAll();
        // Two rows whose programs are not in the group yet.
        std::vector<int> rows;
        // The first two rows of All Services whose names are not already in group 3.
        for (int r = 0; r < kPrograms && rows.size() < 2; ++r)
            if (!members.contains(s.Names()[r])) rows.push_back(r);
        QCOMPARE(rows.size(), size_t(2));
        // The tree is expanded so the TP, satellite and group items have visible rectangles for
        // TreePoint.
        s.Tree()->ExpandToSatellites();
        s.Tree()->WidgetItem(s.Tree()->Model().FavoriteRootItem())->setExpanded(true);
        s.Tree()->WidgetItem(s.Tree()->Model().SatelliteRootItem()->child(0))->setExpanded(true);
        // On a TP or the satellite: nothing happens.
        QVERIFY(!s.DragRows(rows, s.Tree()->viewport(), s.TreePoint(s.TpItem(1))));
        QVERIFY(!s.DragRows(rows, s.Tree()->viewport(),
                            s.TreePoint(s.Tree()->Model().SatelliteRootItem()->child(0))));
        QVERIFY(!s.CanUndo());
        QVERIFY(s.DragRows(rows, s.Tree()->viewport(), s.TreePoint(s.GroupItem(3))));
        QVERIFY(s.CanUndo());
        QVERIFY(s.UndoText().startsWith(QStringLiteral("&Undo Add to ")));
        // Joining a group leaves All Services' rows as they were.
        QCOMPARE(s.Names(), s.Original());  // the list still shows All Services
        QStringList joined = members;
        for (int r : rows) joined << s.Names()[r];
        s.Tree()->SelectNavItem(s.GroupItem(3));
        const QStringList shown = s.Names();
        // Compared as sets because the order a group lists its programs in is not checked here.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()),
                 QSet<QString>(joined.begin(), joined.end()));
        // Undo shows the list as it was at the drop, and the group as before.
        s.Undo();
        QCOMPARE(s.Names(), s.Original());
        s.Tree()->SelectNavItem(s.GroupItem(3));
        // Undo leaves the group with exactly its former members in their former order.
        QCOMPARE(s.Names(), members);
        QVERIFY(!s.frame().isWindowModified());
    }

    void sortByNameOnATpSortsIt() {
        // The default locale is saved and restored at the end because the sort collates with it.
        const QLocale locale;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        Session s;
        s.Tree()->SelectNavItem(s.TpItem(0));
        // TP 0 holds slots 0 to 5.
        QCOMPARE(s.Names(), Strings({"Rai 1", "RAI 2", "Sky Sport", "Arte", "Brain TV",
                                     "T\xC3\xA9l\xC3\xA9 5"}));
        s.List()->clearSelection();
        // With no rows selected, the whole TP's list is sorted.
        s.RunEditEntry("Sort by Name");
        // "Rai 1" and "RAI 2" sort as if case were the same.
        QCOMPARE(s.Names(), Strings({"Arte", "Brain TV", "Rai 1", "RAI 2", "Sky Sport",
                                     "T\xC3\xA9l\xC3\xA9 5"}));
        QVERIFY(s.prompter.questions().empty());  // six rows: no question
        // The other TP: accents and case do not separate names.
        s.Tree()->SelectNavItem(s.TpItem(1));
        s.RunEditEntry("Sort by Name");
        // Only the first five are checked; the accented and Arabic names are not compared here.
        QCOMPARE(s.Names().mid(0, 5), Strings({"Canal+", "Das Erste", "Rai News", "TELE 9", "ZDF"}));
        // Undo restores TP 1's order; TP 0's sort stays for the save.
        s.Undo();
        s.Tree()->SelectNavItem(s.TpItem(0));
        QLocale::setDefault(locale);
        s.Key(s.List(), Qt::Key_S, Qt::ControlModifier);
        const QStringList saved = SavedNames(s.Path("named.udf"));
        // The saved file starts with TP 0's six programs in their sorted order.
        QCOMPARE(saved.mid(0, 6), s.Names());
        // A heading click leaves the sorted order as it is.
        QTest::mouseClick(s.List()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(s.List()->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
        QCOMPARE(saved.mid(0, 6), s.Names());
    }

    void sortingAWholeLongListAsksFirst() {
        const QLocale locale;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // 120 programs, starting at "P120" and counting down.
        Session s(120);
        QCOMPARE(s.Names().first(), QStringLiteral("P120"));
        s.List()->clearSelection();
        s.prompter.queueAnswer(cf::Answer::No);
        // With nothing selected the whole list is to be sorted; No cancels it after one question
        // that names the row count.
        s.RunEditEntry("Sort by Name");
        QCOMPARE(s.prompter.questions().size(), size_t(1));
        QVERIFY(QString::fromStdString(s.prompter.questions()[0]).contains(QStringLiteral("120")));
        QCOMPARE(s.Names().first(), QStringLiteral("P120"));
        // The refused sort leaves no history step.
        QVERIFY(!s.CanUndo());
        s.prompter.queueAnswer(cf::Answer::Yes);
        s.RunEditEntry("Sort by Name");
        // The collator reads the numbers as numbers.
        QCOMPARE(s.Names().mid(0, 3), Strings({"P1", "P2", "P3"}));
        QCOMPARE(s.Names().last(), QStringLiteral("P120"));
        // Two rows or more selected: only they are sorted, without a question.
        s.Select({0, 1, 2});
        s.RunEditEntry("Sort by Name (Descending)");
        // Only rows 0 to 2 are sorted; "P4" at row 3 stays, and the question count stays at two.
        QCOMPARE(s.Names().mid(0, 4), Strings({"P3", "P2", "P1", "P4"}));
        QCOMPARE(s.prompter.questions().size(), size_t(2));
        QLocale::setDefault(locale);
    }

    // Alt+Home / Alt+End move the selection as a block; Ctrl+Home / Ctrl+End
    // only go to the first / last row.
    void blockMovesByKeys() {
        Session s;
        s.Select({1, 3});
        s.List()->setFocus();
        // Ctrl+End moves the selection to the last row only; nothing moves.
        s.Key(s.List(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s.Names(), s.Original());
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{kPrograms - 1}));
        QCOMPARE(s.List()->CurrentRow(), kPrograms - 1);
        // Shift+Up extends from the current row, giving rows 10 and 11.
        s.Key(s.List(), Qt::Key_Up, Qt::ShiftModifier);  // extends from the last row
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{kPrograms - 2, kPrograms - 1}));
        s.Key(s.List(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{0}));
        QCOMPARE(s.Names(), s.Original());
        // Cursor moves change no rows, so there is nothing to undo.
        QVERIFY(!s.CanUndo());
        s.Select({1, 3});
        s.Key(s.List(), Qt::Key_Home, Qt::AltModifier);
        // Alt+Home moves rows 1 and 3 ("RAI 2", "Arte") to the top as one block, in their order.
        QCOMPARE(s.Names().mid(0, 3), Strings({"RAI 2", "Arte", "Rai 1"}));
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{0, 1}));
        s.Key(s.List(), Qt::Key_End, Qt::AltModifier);
        // Alt+End takes that block to the last two places.
        QCOMPARE(s.Names().mid(kPrograms - 2), Strings({"RAI 2", "Arte"}));
        s.Select({0, 2});
        // After that move rows 0 and 2 are "Rai 1" and "Brain TV"; Ctrl+Down moves each one place
        // down.
        s.Key(s.List(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(s.Names().mid(0, 4), Strings({"Sky Sport", "Rai 1", "T\xC3\xA9l\xC3\xA9 5", "Brain TV"}));
        // Minus moves the same two rows one place back up.
        s.Key(s.List(), Qt::Key_Minus);
        QCOMPARE(s.Names().mid(0, 4), Strings({"Rai 1", "Sky Sport", "Brain TV", "T\xC3\xA9l\xC3\xA9 5"}));
        QCOMPARE(s.UndoText(), QStringLiteral("&Undo Move Up\tCtrl+Z"));
        // Four steps undo all: Alt+Home, Alt+End, Ctrl+Down and Minus.
        for (int i = 0; i < 4; ++i) s.Undo();
        QCOMPARE(s.Names(), s.Original());
        QVERIFY(!s.frame().isWindowModified());
    }

    // ---- daily use -----------------------------------------------------------

    // Tab leaves the list; Enter with several rows edits the first and says so.
    void tabLeavesTheListAndEnterEditsTheFirstOfSeveral() {
        Session s;
        // The recording dialogs replace the list's own; the raw pointer stays valid while the list
        // owns them.
        auto dialogs = std::make_unique<RecordingListDialogs>();
        RecordingListDialogs* script = dialogs.get();
        s.List()->SetDialogs(std::move(dialogs));
        s.List()->setFocus();
        QVERIFY(s.List()->hasFocus());
        // Tab moves focus out of the list instead of moving between its cells.
        s.Key(s.List(), Qt::Key_Tab);
        QVERIFY(!s.List()->hasFocus());
        s.List()->setFocus();
        s.Select({2, 4, 5});
        s.Key(s.List(), Qt::Key_Return);
        // Of rows 2, 4 and 5 only the first is opened.
        QCOMPARE(script->edited, (std::vector<int>{2}));
        QCOMPARE(s.frame().statusBar()->currentMessage(),
                 QString::fromStdString(cf::EnterEditsFirstNote(3)));
        s.Select({4});
        s.frame().statusBar()->clearMessage();
        s.Key(s.List(), Qt::Key_Return);
        QCOMPARE(script->edited, (std::vector<int>{2, 4}));
        // With one row there is no note.
        QVERIFY(s.frame().statusBar()->currentMessage().isEmpty());
    }

    // The status bar counts the listed programs by kind and the selected ones;
    // the find bar counts the matches and marks a text that matches none.
    void statusBarAndFindBarCount() {
        Session s;
        // The list status label is found by its object name.
        auto* status = s.frame().findChild<QLabel*>(QStringLiteral("listStatus"));
        QVERIFY(status);
        const QStringList types = s.Column(2);
        // TV rows are counted from the type column, so the expected text does not depend on how
        // the filler picked kinds.
        const auto tv = types.count(QStringLiteral("TV"));
        const QString all =
            QStringLiteral("12 programs (%1 TV, %2 radio)").arg(tv).arg(kPrograms - tv);
        QCOMPARE(status->text(), all);
        s.Select({0, 1, 2});
        QCOMPARE(status->text(), all + QStringLiteral(", 3 selected"));
        // A program that changed its kind is counted anew (once the refreshes are done).
        cf::ChannelDatabase& db = s.frame().Database();
        // The type field is written directly and row 0 refreshed, without a history step.
        const int type = db.FieldIndexByName(cf::kProgNode, "Service Type", true);
        const bool wasTv = types.at(0) == QStringLiteral("TV");
        // The value written flips row 0's kind, so the TV count moves by one.
        db.SetNodeData(cf::kProgNode, static_cast<int>(s.List()->List().RowSlot(0)), type,
                       wasTv ? "0" : "1", true);
        s.List()->RefreshRow(0);
        const auto tvNow = tv + (wasTv ? -1 : 1);
        // QTRY_COMPARE polls until the counts catch up, since the text updates after the refresh.
        QTRY_COMPARE(status->text(), QStringLiteral("12 programs (%1 TV, %2 radio), 3 selected")
                                         .arg(tvNow)
                                         .arg(kPrograms - tvNow));
        s.Tree()->SelectNavItem(s.TpItem(1));
        // TP 1's list counts only its six programs.
        QVERIFY(status->text().startsWith(QStringLiteral("6 programs (")));

        s.ShowAll();
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        s.Type("rai");
        QCOMPARE(s.Bar()->CountText(), QStringLiteral("4 matches"));
        s.Key(s.Bar()->Field(), Qt::Key_Return);
        // Return selects the first match, shown as 1 of 4; F3 goes to the second.
        QCOMPARE(s.Bar()->CountText(), QStringLiteral("1 of 4"));
        s.Key(&s.frame(), Qt::Key_F3);
        QCOMPARE(s.Bar()->CountText(), QStringLiteral("2 of 4"));
        QVERIFY(!s.Bar()->MarksNoMatch());
        s.Type("zzz");
        // A text that matches nothing shows "no match" and marks the field.
        QCOMPARE(s.Bar()->CountText(), QStringLiteral("no match"));
        QVERIFY(s.Bar()->MarksNoMatch());
        s.Type("");
        // An empty text shows no count and no mark.
        QCOMPARE(s.Bar()->CountText(), QString());
        QVERIFY(!s.Bar()->MarksNoMatch());
    }

    // "All Services" and the favourite groups show where each program is
    // received; a TP's list does not need to. Raw field names read as words.
    void placeColumnsAndReadableHeadings() {
        Session s;
        const QAbstractItemModel* m = s.List()->model();
        QStringList headings;
        // Headings as the model gives them, all columns included.
        for (int c = 0; c < m->columnCount(); ++c)
            headings << m->headerData(c, Qt::Horizontal).toString();
        QVERIFY(headings.contains(QStringLiteral("Teletext PID")));
        QVERIFY(headings.contains(QStringLiteral("Provider")));
        QVERIFY(!headings.contains(QStringLiteral("teletext_pid")));
        QCOMPARE(headings.mid(headings.size() - 3), Strings({"Satellite", "TP", "Frequency"}));
        // Index of the "Satellite" heading; "TP" and "Frequency" follow it.
        const int sat = static_cast<int>(headings.size()) - 3;
        // Rows 0-5 are on the first TP, 6-11 on the second.
        const QString tpText = s.Tree()->WidgetItem(s.TpItem(1))->text(0);
        // Row 6 is the first row on the second TP.
        const QString frequency = s.Column(sat + 2).at(6);
        QVERIFY(!frequency.isEmpty());
        // The TP item's text is expected to hold "TP_", the frequency and an underscore.
        QVERIFY2(tpText.contains(QStringLiteral("TP_") + frequency + QLatin1Char('_')),
                 qPrintable(tpText));
        // The TP column's first word is that frequency.
        QCOMPARE(s.Column(sat + 1).at(6).section(QLatin1Char(' '), 0, 0), frequency);
        QCOMPARE(s.Column(sat).at(6),
                 s.Tree()->WidgetItem(s.Tree()->Model().SatelliteRootItem()->child(0))->text(0));
        // Sorting by TP frequency can be checked in the Frequency column.
        s.prompter.queueAnswer(cf::Answer::Yes);
        s.RunEditEntry("Sort by TP Frequency (Descending)");
        const QStringList frequencies = s.Column(sat + 2);
        // Each frequency, read as a number, is at least as large as the next one down.
        for (int r = 1; r < frequencies.size(); ++r)
            QVERIFY(frequencies[r - 1].toInt() >= frequencies[r].toInt());

        s.Tree()->SelectNavItem(s.TpItem(0));
        // A TP's list has no place columns, so its columns end where "Satellite" began.
        QCOMPARE(m->columnCount(), sat);
        s.Tree()->SelectNavItem(s.GroupItem(1));
        // A group's list shows the place columns again.
        QCOMPARE(m->headerData(sat, Qt::Horizontal).toString(), QStringLiteral("Satellite"));
    }

    // The first fill fits the columns to their content; the widths the user
    // gives are kept per kind of node, in the profile; a cell cut off shows
    // its whole text as a tooltip.
    void columnWidthsFitAreKeptPerKindAndCutCellsShowTooltips() {
        Session s;
        QHeaderView* header = s.List()->horizontalHeader();
        const QString longest = QString::fromUtf8(kNames[7]);
        // The first fill makes the name column at least as wide as the widest name.
        QVERIFY(header->sectionSize(1) >= s.List()->fontMetrics().horizontalAdvance(longest));
        const QPoint cell = s.List()->visualRect(s.List()->model()->index(2, 1)).center();
        // A cell whose text fits returns an empty text.
        QCOMPARE(s.List()->CutOffTextAt(cell), QString());
        header->resizeSection(1, 40);
        QCOMPARE(
            s.List()->CutOffTextAt(s.List()->visualRect(s.List()->model()->index(2, 1)).center()),
            QStringLiteral("Sky Sport"));
        // The user's width is stored in the profile under All Services and the field's name.
        QCOMPARE(cf::LoadColumnWidths(s.profile, cf::kNavAllServices).at("Service Name"), 40);
        s.Tree()->SelectNavItem(s.TpItem(0));
        // A TP's list does not take All Services' widths.
        QVERIFY(header->sectionSize(1) > 40);  // a TP's list has widths of its own
        header->resizeSection(2, 77);
        s.ShowAll();
        // Going back restores 40 for All Services.
        QCOMPARE(header->sectionSize(1), 40);
        s.Tree()->SelectNavItem(s.TpItem(1));
        // TP 1 takes the width set on TP 0, so widths are shared by kind of node rather than by
        // single node.
        QCOMPARE(header->sectionSize(2), 77);
    }

    // The list's context menu adds the selected programs to a group and copies
    // their names; the tree counts each group's programs.
    void contextMenuAddsToAGroupAndCopiesNames() {
        Session s;
        // Every group starts empty so the counts below are exact.
        s.ClearGroups();
        QTreeWidgetItem* group2 = s.Tree()->WidgetItem(s.GroupItem(2));
        QCOMPARE(group2->text(1), QStringLiteral("0"));
        s.Select({0, 2});
        std::unique_ptr<QMenu> menu = s.List()->CreateContextMenu(true);
        QAction* add = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == CChanForgeView::kAddToGroupId) add = a;
        QVERIFY(add && add->menu() && add->isEnabled());
        // The submenu has one entry per favourite group.
        QCOMPARE(add->menu()->actions().size(), s.Tree()->Model().FavoriteRootItem()->childCount());
        // Entry 1 is the second group, GroupItem(2).
        add->menu()->actions().at(1)->trigger();
        QCOMPARE(group2->text(1), QStringLiteral("2"));
        s.Undo();
        QCOMPARE(group2->text(1), QStringLiteral("0"));
        s.Select({0, 2});
        menu = s.List()->CreateContextMenu(true);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == CChanForgeView::kCopyNamesId) a->trigger();
        // Names are copied in row order, each followed by a newline.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Rai 1\nSky Sport\n"));
    }

    // A group is renamed with F2, a double click or its context menu, which
    // also empties it after asking.
    void groupsAreRenamedByF2DoubleClickAndMenu() {
        Session s;
        auto dialogs = std::make_unique<RecordingListDialogs>();
        RecordingListDialogs* script = dialogs.get();
        s.List()->SetDialogs(std::move(dialogs));
        CNavigator* tree = s.Tree();
        // Set before F2 so the rename takes this name.
        script->name = "News";
        tree->SelectNavItem(s.GroupItem(1));
        s.Key(tree, Qt::Key_F2);
        QCOMPARE(tree->WidgetItem(s.GroupItem(1))->text(0), QStringLiteral("News"));
        script->name = "Sport";
        const QRect rect = tree->visualItemRect(tree->WidgetItem(s.GroupItem(2)));
        // A double click on group 2 renames it too, with the next scripted name.
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QCOMPARE(tree->WidgetItem(s.GroupItem(2))->text(0), QStringLiteral("Sport"));

        s.ClearGroups();
        s.ShowAll();
        // Rows 0 to 2 ("Rai 1", "RAI 2", "Sky Sport") go into group 3.
        s.List()->AddRowsToGroup({0, 1, 2}, s.GroupItem(3)->node());
        QCOMPARE(tree->WidgetItem(s.GroupItem(3))->text(1), QStringLiteral("3"));
        tree->SelectNavItem(s.GroupItem(3));
        std::unique_ptr<QMenu> menu = tree->CreateContextMenu(s.GroupItem(3));
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        // A group's menu has just these two entries, in this order.
        QCOMPARE(texts, (QStringList{QStringLiteral("Rename…\tF2"),
                                     QStringLiteral("Remove Programs From Group")}));
        s.prompter.queueAnswer(cf::Answer::No);
        // Answering No keeps all three programs.
        menu->actions().at(1)->trigger();
        QCOMPARE(tree->WidgetItem(s.GroupItem(3))->text(1), QStringLiteral("3"));
        // Programs the find text hides leave the group too.
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        s.Type("rai");
        // In group 3 "rai" shows only the two Rai rows; "Sky Sport" is hidden.
        QCOMPARE(s.Names().size(), 2);
        s.prompter.queueAnswer(cf::Answer::Yes);
        menu->actions().at(1)->trigger();
        // Yes removes all three, the hidden one too.
        QCOMPARE(tree->WidgetItem(s.GroupItem(3))->text(1), QStringLiteral("0"));
        s.Type("");
        QCOMPARE(s.Names().size(), 0);
        s.ShowAll();
        // Leaving a group does not delete the program itself.
        QCOMPARE(s.Names(), s.Original());  // the programs stay in the list
    }

    void deletingASatelliteInTheTreeIsUndone() {
        Session s;
        cf::NavItem* sat = s.Tree()->Model().SatelliteRootItem()->child(0);
        s.Tree()->SelectNavItem(sat);
        s.prompter.queueAnswer(cf::Answer::Yes);
        // The satellite is deleted through the tree's command after a Yes answer.
        s.Tree()->RunCommand(cf::NavCommand::DeleteInformation);
        QCOMPARE(s.Tree()->Model().SatelliteRootItem()->childCount(), 0);
        QVERIFY(s.frame().isWindowModified());
        QCOMPARE(s.UndoText(), QStringLiteral("&Undo Delete Satellite\tCtrl+Z"));
        s.Undo();
        QCOMPARE(s.Tree()->Model().SatelliteRootItem()->childCount(), 1);
        // Undo brings the satellite back, selected and current in the tree.
        QCOMPARE(s.Tree()->SelectedNavItem(), s.Tree()->Model().SatelliteRootItem()->child(0));
        QCOMPARE(s.Tree()->currentItem(), s.Tree()->WidgetItem(s.Tree()->SelectedNavItem()));
        QCOMPARE(s.Names(), s.Original());
        // Undoing the only step clears the modified mark.
        QVERIFY(!s.frame().isWindowModified());
    }
};

CHANFORGE_UI_TEST(EditingSessionTest)
#include "EditingSessionTest.moc"
