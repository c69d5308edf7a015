// The Tools menu and File > Export CSV: the two dialogs on their own, then
// each command on a database the main window has open.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "CChanForgeView.h"
#include "CNavigator.h"
#include "ChannelDatabase.h"
#include "Csv.h"
#include "DatabaseFiles.h"
#include "Enigma2Builders.h"
#include "FileFilter.h"
#include "ListBuilders.h"
#include "ListToolDialogs.h"
#include "TestSchemas.h"
#include "ToolsMenu.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

namespace {

// Answers the Tools dialogs and records what they were shown.
class ScriptedToolDialogs : public ListToolDialogs {
public:
    // Stands in for the reference-list dialog. It records each summary it is given and answers
    // with referenceAnswer, so a test can read what the user would have seen and also choose
    // between Apply and Cancel.
    std::optional<cf::ReferenceOptions> ReferenceChoices(QWidget*,
                                                         const std::string& summary) override {
        summaries.push_back(summary);
        // The flag is an OR kept across calls: once any call finds an override cursor set, it
        // stays true. This lets a test prove that no busy cursor is showing while the dialog asks.
        busyWhileAsked |= QApplication::overrideCursor() != nullptr;
        return referenceAnswer;
    }
    // Stands in for the duplicates dialog. It keeps the groups it was shown and returns the slots
    // to delete. It never answers Cancel.
    std::optional<std::vector<int>> DuplicatesToDelete(
        QWidget*, const std::vector<std::vector<cf::DuplicateEntry>>& groups) override {
        shownGroups = groups;
        busyWhileAsked |= QApplication::overrideCursor() != nullptr;
        // As the dialog starts: all but the first of each group.
        std::vector<int> slots;
        // With TwoGroups this yields 9, then 3 and 7. That is the list
        // DuplicatesDialog::CheckedSlots gives before any click.
        for (const auto& group : groups)
            for (size_t k = 1; k < group.size(); ++k) slots.push_back(group[k].slot);
        return slots;
    }

    // Holds default options, so the command goes ahead. Calling reset() makes the next call return
    // nullopt, which the command takes as Cancel.
    std::optional<cf::ReferenceOptions> referenceAnswer = cf::ReferenceOptions{};
    std::vector<std::string> summaries;
    std::vector<std::vector<cf::DuplicateEntry>> shownGroups;
    bool busyWhileAsked = false;
};

// Two groups in the shape the dialog is built from: one of two entries, then one of three. The
// first entry of each group starts unchecked, so the checked slots come out as 9, 3 and 7.
std::vector<std::vector<cf::DuplicateEntry>> TwoGroups() {
    return {{{4, 1, 1, 1, 1, 28006, 11494, 0, "ZDF"}, {9, 5, 1, 1, 5, 28006, 11494, 0, "ZDF HD"}},
            {{2, 2, 1, 2, 1, 7, 12000, 1, "A"},
             {3, 3, 1, 2, 2, 7, 12000, 1, "a"},
             {7, 4, 1, 2, 3, 7, 12001, 1, "A"}}};
}

// The commands report their counts in the status bar, and the tests compare against its current
// text.
QString Status(CMainFrame& frame) { return frame.statusBar()->currentMessage(); }

}  // namespace

class ListToolsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void duplicatesDialogChecksAllButTheFirst();
    void referenceDialogOffersBothChoices();
    void menusAreThereAndNeedAnOpenFile();
    void referenceListTakesTheOtherOrder();
    void referenceListTakesEnigma2Settings();
    void duplicatesAreDeleted();
    void anOpenedListShowsAllServicesAndCommandsKeepTheTree();
    void addFromAnotherListAddsTheMissingProgram();
    void csvGoesOutAndComesBack();

private:
    // A window with a ".ddd" open: one TP holding One, Two, Three and Two again.
    struct OpenList {
        // Declared before the other members, so the frame already exists when the constructor body
        // installs the dialogs.
        uitest::FrameFixture f;
        // Raw pointer kept only to read what the dialogs recorded. The constructor hands ownership
        // to the Tools menu through a unique_ptr.
        ScriptedToolDialogs* tools = new ScriptedToolDialogs;
        std::string path;
        OpenList() {
            // The dialogs are installed before the file is opened, so every command triggered
            // later reaches the scripted answers.
            ToolsMenu::Of(f.frame()).SetDialogs(std::unique_ptr<ListToolDialogs>(tools));
            // "Two" appears twice, with the same name and so the same service id. This gives Find
            // Duplicates exactly one group of two.
            path = Save(f, "list.ddd", {"One", "Two", "Three", "Two"});
            f.frame().OpenFile(path);
        }
        // Fails the test unless the command exists and is enabled, which needs an open file. The
        // trigger runs synchronously, and once it returns the command must have left no override
        // cursor behind.
        void Trigger(int id) {
            QAction* action = ToolsMenu::Of(f.frame()).Action(id);
            QVERIFY(action && action->isEnabled());
            action->trigger();
            QVERIFY(QApplication::overrideCursor() == nullptr);
        }
        // Program names in the database's order, which is the order the list commands rearrange.
        std::vector<std::string> Names() { return cf::test::ProgramNames(f.frame().Database()); }
    };
    // Writes a separate list beside the fixture's files, with one satellite and one TP built from
    // the same arguments on every call. Lists saved here therefore share their satellite and TP
    // and differ only in their programs. Returns the written path.
    static std::string Save(uitest::FrameFixture& f, const char* name,
                            const std::vector<std::string>& programs) {
        // Messages from building and saving go to this local prompter, not the fixture's. Tests
        // reading f.prompter then see only the window's own output.
        cf::RecordingPrompter quiet;
        cf::ChannelDatabase db(cf::test::BundledSchema(), quiet);
        cf::test::ListBuilder build(db);
        const uint32_t sat = build.Satellite("Astra", 192), tp = build.Tp(sat, 11494, 0, 1, 1101);
        // A program's service id follows from its name, as on a real TP.
        for (const std::string& program : programs)
            build.Program(sat, tp, program,
                          uint32_t(std::hash<std::string>()(program) % 60000) + 1);
        cf::SaveDefaultFile(db, f.profile, f.Path(name), true);
        return f.Path(name);
    }
};

void ListToolsTest::duplicatesDialogChecksAllButTheFirst() {
    DuplicatesDialog dialog(TwoGroups());
    QTreeWidget* tree = dialog.Tree();
    // One top-level item per group, with the entries as children in the order given.
    QCOMPARE(tree->topLevelItemCount(), 2);
    // child(0) is the first entry of the three-entry group and starts unchecked. child(2), the
    // last entry, starts checked.
    QCOMPARE(tree->topLevelItem(1)->child(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(tree->topLevelItem(1)->child(2)->checkState(0), Qt::Checked);
    // Slots come out group by group and entry by entry: 9 from the first group, then 3 and 7.
    QCOMPARE(dialog.CheckedSlots(), (std::vector<int>{9, 3, 7}));

    // The keyboard toggles a box as the mouse does.
    dialog.show();
    // The tree needs focus and a current item for Space to reach it. The item here is the second
    // entry of the second group, slot 3.
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(1)->child(1));
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(dialog.CheckedSlots(), (std::vector<int>{9, 7}));
    // Unchecking slots 9 and 7 leaves nothing checked. With nothing to delete, the Delete button
    // is disabled.
    for (QTreeWidgetItem* item : {tree->topLevelItem(0)->child(1), tree->topLevelItem(1)->child(2)})
        item->setCheckState(0, Qt::Unchecked);
    QVERIFY(!dialog.DeleteButton()->isEnabled());
    // Checking the first ZDF entry, slot 4, enables Delete again. Clicking it accepts the dialog
    // with that slot alone.
    tree->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
    QVERIFY(dialog.DeleteButton()->isEnabled());
    QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.CheckedSlots(), std::vector<int>{4});
}

void ListToolsTest::referenceDialogOffersBothChoices() {
    ReferenceListDialog dialog(
        "3 matched, 1 not in the reference, 0 in the reference but missing here");
    // The summary label is found by its object name "summary" and shows the text unchanged.
    QCOMPARE(
        dialog.findChild<QLabel*>(QStringLiteral("summary"))->text(),
        QStringLiteral("3 matched, 1 not in the reference, 0 in the reference but missing here"));
    // Defaults before any click: unmatched programs go to the end, and favourites are not taken.
    QCOMPARE(dialog.Options().unmatched, cf::UnmatchedPrograms::End);
    QVERIFY(!dialog.Options().favorites);
    dialog.show();
    // Clicking the Delete choice and the favourites box switches both options.
    dialog.DeleteButton()->click();
    dialog.FavoritesBox()->click();
    QCOMPARE(dialog.Options().unmatched, cf::UnmatchedPrograms::Delete);
    QVERIFY(dialog.Options().favorites);
}

void ListToolsTest::menusAreThereAndNeedAnOpenFile() {
    uitest::FrameFixture f;
    QStringList menus;
    for (QAction* action : f.frame().menuBar()->actions()) menus << action->text();
    QVERIFY(menus.contains(QStringLiteral("&Tools")));
    ToolsMenu& tools = ToolsMenu::Of(f.frame());
    // With no file open, all five list commands, File > Export CSV among them, exist but are
    // disabled.
    for (int id : {cmd::kToolsReference, cmd::kToolsMerge, cmd::kToolsDuplicates,
                   cmd::kToolsApplyCsv, cmd::kFileExportCsv}) {
        QVERIFY(tools.Action(id));
        QVERIFY(!tools.Action(id)->isEnabled());
    }
    QCOMPARE(tools.Action(cmd::kToolsReference)->text(), QStringLiteral("Apply &Reference List…"));
}

void ListToolsTest::referenceListTakesTheOtherOrder() {
    OpenList w;
    // The reference holds Three and One in that order. Two of the open list's programs match, the
    // two "Two"s do not, and nothing in the reference is missing here. That gives the 2, 2 and 0
    // in the summary.
    const std::string ref = Save(w.f, "ref.ddd", {"Three", "One"});
    w.f.dialogs->files = {ref};
    w.Trigger(cmd::kToolsReference);
    // The reference is chosen with the same filter text as File > Open.
    QCOMPARE(w.f.dialogs->fileRequests.back().filterText, std::string(kOpenFilter));
    QCOMPARE(w.tools->summaries,
             std::vector<std::string>{
                 "2 matched, 2 not in the reference, 0 in the reference but missing here"});
    QVERIFY(!w.tools->busyWhileAsked);
    // Matched programs take the reference order, Three then One. The two unmatched programs follow
    // at the end, which is the default option, in their own order.
    QCOMPARE(w.Names(), (std::vector<std::string>{"Three", "One", "Two", "Two"}));
    QVERIFY(w.f.frame().ModifiedFlag());
    QCOMPARE(
        Status(w.f.frame()),
        QStringLiteral("2 matched, 2 not in the reference, 0 in the reference but missing here"));

    // Cancel in the choices changes nothing.
    w.f.frame().SetModifiedFlag(false);
    // A nullopt from the choices dialog means Cancel. The list keeps the order from the first run,
    // and the flag cleared above stays clear.
    w.tools->referenceAnswer.reset();
    w.f.dialogs->files = {ref};
    w.Trigger(cmd::kToolsReference);
    QCOMPARE(w.Names(), (std::vector<std::string>{"Three", "One", "Two", "Two"}));
    QVERIFY(!w.f.frame().ModifiedFlag());
}

// A lamedb chosen in the file dialog brings its folder's settings; its
// services pair by network, stream and service ids, whatever their names, and
// without PIDs, as published settings mostly are.
void ListToolsTest::referenceListTakesEnigma2Settings() {
    OpenList w;
    cf::test::E2Settings settings;
    settings.transponders = {{0x00C00000, 1101, 1, 's', "11494000:27500000:0:3:192:2:0"}};
    // These ids use the same formula as Save, so they equal the ids of the open list's Three and
    // One even though the names here end in " HD".
    for (const char* name : {"Three", "One"})
        settings.services.push_back(
            {uint32_t(std::hash<std::string>()(name) % 60000) + 1, 0, 1, std::string(name) + " HD", "p:X"});
    const std::string folder = w.f.Path("enigma2");
    QVERIFY(std::filesystem::create_directory(folder));
    settings.WriteFolder(folder, 4);
    w.f.dialogs->files = {folder + "/lamedb"};
    w.Trigger(cmd::kToolsReference);
    QCOMPARE(w.tools->summaries,
             std::vector<std::string>{
                 "2 matched, 2 not in the reference, 0 in the reference but missing here"});
    // The programs keep their own names, Three rather than Three HD. Only the order comes from the
    // settings.
    QCOMPARE(w.Names(), (std::vector<std::string>{"Three", "One", "Two", "Two"}));
}

void ListToolsTest::duplicatesAreDeleted() {
    OpenList w;
    w.Trigger(cmd::kToolsDuplicates);
    // One group, the two "Two"s. The scripted answer deletes the second of them.
    QCOMPARE(w.tools->shownGroups.size(), size_t(1));
    QCOMPARE(w.tools->shownGroups[0].size(), size_t(2));
    QCOMPARE(w.Names(), (std::vector<std::string>{"One", "Two", "Three"}));
    QVERIFY(w.f.frame().ModifiedFlag());
    QCOMPARE(Status(w.f.frame()), QStringLiteral("1 groups of duplicates, 1 programs deleted"));
    // The tree was built anew: the TP lists what is left.
    QVERIFY(w.f.TreeItem(QStringLiteral("[ 1 ]  TP_11494_H_27500")));
    // Run again on the cleaned list: no group is left, and the command says so through the
    // window's prompter.
    w.Trigger(cmd::kToolsDuplicates);
    QCOMPARE(w.f.prompter.messages().back(), std::string("No duplicates were found."));
}

// Opening lists "All Services" at once; a command that rebuilds the tree
// keeps its opened items and the selected one, whose programs stay listed.
void ListToolsTest::anOpenedListShowsAllServicesAndCommandsKeepTheTree() {
    OpenList w;
    QTreeWidget* tree = w.f.frame().GetNavigator();
    QAbstractItemModel* rows = w.f.frame().GetProgramList()->model();
    // Right after opening, the current item is All Services, which lists all four programs.
    QCOMPARE(tree->currentItem(), w.f.TreeItem(QStringLiteral("All Services")));
    QCOMPARE(rows->rowCount(), 4);

    const QString tpText = QStringLiteral("[ 1 ]  TP_11494_H_27500");
    QTreeWidgetItem* tp = w.f.TreeItem(tpText);
    QVERIFY(tp);
    // The TP sits under its satellite. Expanding the satellite gives an expanded state to check
    // after each rebuild.
    tp->parent()->setExpanded(true);  // the satellite
    // Selecting the TP still lists four rows, since every program is on that one TP.
    tree->setCurrentItem(tp);
    QCOMPARE(rows->rowCount(), 4);
    // Duplicates runs first and leaves 3 rows. Add From Another List then adds Four on the same
    // TP, giving 4.
    for (int command : {cmd::kToolsDuplicates, cmd::kToolsMerge}) {
        if (command == cmd::kToolsMerge) w.f.dialogs->files = {Save(w.f, "other.ddd", {"Four"})};
        w.Trigger(command);
        // Each command rebuilds the tree, so the item is looked up again by its text instead of
        // reusing the earlier pointer.
        tp = w.f.TreeItem(tpText);
        QVERIFY(tp);
        QVERIFY(tp->parent()->isExpanded());
        QCOMPARE(tree->currentItem(), tp);
        QCOMPARE(rows->rowCount(), command == cmd::kToolsMerge ? 4 : 3);
    }
}

void ListToolsTest::addFromAnotherListAddsTheMissingProgram() {
    OpenList w;
    // The other list holds One and Four. One matches, Two, Three and Two are not in it, and Four
    // is missing here.
    w.f.dialogs->files = {Save(w.f, "other.ddd", {"One", "Four"})};
    w.Trigger(cmd::kToolsMerge);
    // The missing program is appended at the end. No satellite or TP is added, because the other
    // list's satellite and TP are the same as the open list's.
    QCOMPARE(w.Names(), (std::vector<std::string>{"One", "Two", "Three", "Two", "Four"}));
    QCOMPARE(
        Status(w.f.frame()),
        QStringLiteral("1 matched, 3 not in the other list, 1 in the other list but missing here; "
                       "added 0 satellites, 0 TPs, 1 program"));
    QVERIFY(w.f.frame().ModifiedFlag());
}

void ListToolsTest::csvGoesOutAndComesBack() {
    OpenList w;
    const std::string csv = w.f.Path("list.csv");
    w.f.dialogs->files = {csv};
    w.Trigger(cmd::kFileExportCsv);
    // The offered name is the open file's path ending in ".csv": list.ddd gives list.csv.
    QCOMPARE(w.f.dialogs->fileRequests.back().initialName, w.f.Path("list.csv"));
    QVERIFY(!w.f.frame().ModifiedFlag());

    std::vector<uint8_t> bytes = cf::test::ReadBytes(csv);
    std::vector<cf::CsvRow> rows;
    cf::CsvError error;
    QVERIFY(cf::ParseCsv(std::string(bytes.begin(), bytes.end()), rows, error));
    // Row 0 is the header. The name column is found by its title, so the test does not depend on
    // the column order.
    const auto& header = rows[0].cells;
    const size_t name =
        size_t(std::find(header.begin(), header.end(), "Service Name") - header.begin());
    // Rows 1 to 4 are One, Two, Three and Two. Renaming row 3 and swapping it with row 1 gives
    // Drei, Two, One, Two, which is one changed value and two moved programs, as the status line
    // reports.
    rows[3].cells[name] = "Drei";
    std::swap(rows[1], rows[3]);
    std::string text;
    // The edited rows are written back through AppendCsvRow, one call per row.
    for (const cf::CsvRow& row : rows) cf::AppendCsvRow(text, row.cells);
    cf::test::WriteBytes(csv, std::vector<uint8_t>(text.begin(), text.end()));
    w.f.dialogs->files = {csv};
    w.Trigger(cmd::kToolsApplyCsv);
    QCOMPARE(w.Names(), (std::vector<std::string>{"Drei", "Two", "One", "Two"}));
    QCOMPARE(Status(w.f.frame()),
             QStringLiteral("4 rows, 1 values changed, 2 programs moved, 0 deleted"));

    // A broken file is refused with its place and changes nothing.
    w.f.frame().SetModifiedFlag(false);
    const std::string broken = text.substr(0, text.find('\n') + 1) + "x,\"y\n";
    cf::test::WriteBytes(csv, std::vector<uint8_t>(broken.begin(), broken.end()));
    w.f.dialogs->files = {csv};
    w.Trigger(cmd::kToolsApplyCsv);
    QCOMPARE(w.f.prompter.messages().back(),
             csv + ": line 2, column 2: a quoted field does not end");
    QCOMPARE(w.Names(), (std::vector<std::string>{"Drei", "Two", "One", "Two"}));
    QVERIFY(!w.f.frame().ModifiedFlag());
}

CHANFORGE_UI_TEST(ListToolsTest)

#include "ListToolsTest.moc"
