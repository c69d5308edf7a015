// The program list widget driven as a user drives it: menu actions, keys,
// double clicks and the TV/Radio switch, over a database built in code.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "CChanForgeView.h"
#include "CRightPane.h"
#include "CSwitchView.h"
#include "ChannelDatabase.h"
#include "ListPrinter.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ProgramListDialogs.h"
#include "ProgramListTableModel.h"
#include "Prompter.h"
#include "TestSchemas.h"
#include "UiTestMain.h"

namespace {

using cf::ListCommand;

// Answers the list's dialogs from a script and records what they were asked.
class ScriptedListDialogs : public ProgramListDialogs {
public:
    // One record per ProgramInfo call. Tests read it back to check which dialog mode, node, row,
    // position and filter value the list passed for a given key, menu entry or click.
    struct ProgramCall {
        ProgramDialogMode mode;
        cf::ProgramTarget target;
        int filter;
    };

    // Every call is recorded before it is answered. onProgramOk runs only when programAnswer is
    // true, so a scripted Cancel (programAnswer false) never touches the database. The returned
    // bool is what the list treats as the dialog's OK or Cancel.
    bool ProgramInfo(QWidget*, ProgramDialogMode mode, const cf::ProgramTarget& target,
                     const cf::GroupLabelTable&, int filter) override {
        programCalls.push_back({mode, target, filter});
        if (programAnswer && onProgramOk) onProgramOk(mode, target);
        return programAnswer;
    }
    // Scripted answers are handed out front first, one per call. Once the queue is empty, each
    // later call yields nullopt, which the list gets as Cancel. indexAsked counts every call,
    // including those past the end of the queue, so tests can prove a prompt was or was not shown.
    std::optional<int64_t> AskIndex(QWidget*) override {
        ++indexAsked;
        if (indexAnswers.empty()) return std::nullopt;
        std::optional<int64_t> answer = indexAnswers.front();
        indexAnswers.pop_front();
        return answer;
    }
    // The pointer to the edited node is kept so a test can compare it with a tree item's node. It
    // stays valid only while that node lives. The hook runs only on a scripted OK.
    bool EditGroup(QWidget*, cf::NavNode& node) override {
        editedGroup = &node;
        if (editGroupAnswer && onEditGroupOk) onEditGroupOk(node);
        return editGroupAnswer;
    }
    // The name the list offers is recorded so tests can check it. An empty renameAnswer stands for
    // Cancel.
    std::optional<std::string> RenameGroup(QWidget*, const std::string& name) override {
        offeredName = name;
        return renameAnswer;
    }

    std::vector<ProgramCall> programCalls;
    // The script defaults to OK for the program and group dialogs and to Cancel for rename and
    // index prompts, until a test sets otherwise.
    bool programAnswer = true;
    std::function<void(ProgramDialogMode, const cf::ProgramTarget&)> onProgramOk;
    std::deque<std::optional<int64_t>> indexAnswers;
    int indexAsked = 0;
    bool editGroupAnswer = true;
    std::function<void(cf::NavNode&)> onEditGroupOk;
    cf::NavNode* editedGroup = nullptr;
    std::optional<std::string> renameAnswer;
    std::string offeredName;
};

// A database of one satellite with two TPs, a favourite-group set, the tree
// over it and the right pane showing it.
struct ListRig {
    // Members are initialised in declaration order, not in the order written here. prompter,
    // profile and schema are declared before db, and db before nav, so each exists before it is
    // handed on.
    explicit ListRig(const cf::NodeSchema& s = cf::test::BundledSchema())
        : schema(s), db(schema, prompter), nav(db) {
        // Writes 32 favourite-group names into the profile, keyed from zero but numbered from one.
        // For example, FavGroup0 gets "Favor Group 1", which is the name the rename test later
        // sees offered for group 1.
        for (int i = 0; i < 32; ++i)
            profile.set("Project Favor Group", "FavGroup" + std::to_string(i),
                        "Favor Group " + std::to_string(i + 1));
    }

    // Resolves the field's column by its name on every call, then writes the text value into that
    // slot of the given node kind.
    void Set(int kind, int slot, const char* field, const std::string& value) {
        db.SetNodeData(kind, slot, db.FieldIndexByName(kind, field, true), value, true);
    }
    // Reads a field back as text, so tests can check what a list action stored in a slot.
    std::string Get(int kind, int slot, const char* field) {
        std::string text;
        db.GetNodeData(kind, slot, db.FieldIndexByName(kind, field, true), text, 0, true);
        return text;
    }
    // Returns -1 if the database gives no new node; otherwise it returns the slot used. prog_id is
    // derived from the slot, so slot 0 gets prog_id 1. The type and group values are stored as
    // decimal text: the tests use type 1 for TV and 0 for radio, and groups 1 for group 1 and 0
    // for none.
    int AddProgram(uint32_t tp, const std::string& name, int type, uint32_t groups = 0) {
        auto node = db.NewNode(cf::kProgNode);
        if (!node) return -1;
        Set(cf::kProgNode, node->slot, "sat_id", "1");
        Set(cf::kProgNode, node->slot, "tp_id", std::to_string(tp));
        Set(cf::kProgNode, node->slot, "prog_id", std::to_string(node->slot + 1));
        Set(cf::kProgNode, node->slot, "Service Name", name);
        Set(cf::kProgNode, node->slot, "Service Type", std::to_string(type));
        Set(cf::kProgNode, node->slot, "Favorite Group", std::to_string(groups));
        return node->slot;
    }
    // Programs P0..P(count-1): TP 1 holds those in tp1, TP 2 the rest; even
    // slots are TV, odd ones radio; P0 and P1 are in group 1.
    void Build(int count, std::vector<int> tp1) {
        // One satellite with sat_id 1 and two TPs, tp_id 1 and 2, with frequencies 10001 and
        // 10002. The programs below refer to these ids.
        auto sat = db.NewNode(cf::kSatNode);
        Set(cf::kSatNode, sat->slot, "sat_id", "1");
        Set(cf::kSatNode, sat->slot, "satname", "Astra");
        for (uint32_t tp = 1; tp <= 2; ++tp) {
            auto t = db.NewNode(cf::kTpNode);
            Set(cf::kTpNode, t->slot, "sat_id", "1");
            Set(cf::kTpNode, t->slot, "tp_id", std::to_string(tp));
            Set(cf::kTpNode, t->slot, "frq", std::to_string(10000 + tp));
        }
        // For example, Build(6, {0, 1, 2, 3}) puts P0 to P3 on TP 1 and P4 and P5 on TP 2. P0, P2
        // and P4 are TV; the others are radio.
        for (int i = 0; i < count; ++i) {
            bool inTp1 = std::find(tp1.begin(), tp1.end(), i) != tp1.end();
            AddProgram(inTp1 ? 1 : 2, "P" + std::to_string(i), i % 2 == 0 ? 1 : 0, i < 2 ? 1u : 0u);
        }
        // The order matters. Groups are created and the tree is built only after every node
        // exists, and the pane is made last, so the tree and the list see all programs.
        db.CreateDefaultFavoriteGroups(profile);
        nav.BuildNavigatorTree();
        pane = std::make_unique<CRightPane>(db, nav, profile);
        view = pane->ProgramList();
        // The rig keeps a raw pointer while the view takes ownership through the unique_ptr. The
        // pointer is only usable while the pane, and with it the view, lives.
        dialogs = new ScriptedListDialogs;
        view->SetDialogs(std::unique_ptr<ProgramListDialogs>(dialogs));
        // modified counts each time the list reports a change. Tests compare it with the number of
        // actions that really stored something, so Cancels and refused commands must leave it
        // unchanged.
        view->SetModifiedHandler([this] { ++modified; });
        // The tester watches the table model from here on. It reports any inconsistent row or
        // index signal through QtTest, so a broken model update fails the running test.
        tester = std::make_unique<QAbstractItemModelTester>(
            &view->TableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        pane->resize(900, 500);
        pane->show();
        // QVERIFY returns from Build on failure, so a test that goes on after it may work on a
        // pane that was never shown.
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    }

    // Satellite is the first child of the satellite root, and Tp(i) is that satellite's i-th
    // child. Group takes a one-based group number, so Group(1) is child 0 of the favourite root.
    cf::NavItem* Satellite() { return nav.SatelliteRootItem()->child(0); }
    cf::NavItem* Tp(int i) { return Satellite()->child(i); }
    cf::NavItem* Group(int g) { return nav.FavoriteRootItem()->child(g - 1); }
    // Selects a tree item as the navigator does: its programs fill the list.
    void Show(cf::NavItem* item) { view->FillProgramList(nav.SelectItem(item)); }
    // Reads column 1, the service name, of each row in the view's model order. This includes any
    // filtering the switch bar applies.
    QStringList Names() const {
        QStringList names;
        const QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r) names << m->index(r, 1).data().toString();
        return names;
    }
    // Clears first, so afterwards exactly the listed rows are selected. Whole rows are selected
    // through their column-0 index, and the current index is left as it was.
    void Select(std::initializer_list<int> rows) {
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Matches the command id stored in each action's data. It returns nullptr when no entry
    // carries that id.
    QAction* MenuAction(QMenu& menu, int id) {
        for (QAction* a : menu.actions())
            if (a->data().toInt() == id) return a;
        return nullptr;
    }
    // Runs a command through the context menu entry with that id, as a click
    // on a row would open it.
    bool RunMenu(int id, bool onRow = true) {
        std::unique_ptr<QMenu> menu = view->CreateContextMenu(onRow);
        if (!menu) return false;
        QAction* action = MenuAction(*menu, id);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    // A reference to the program view's slot order. Tests copy it before an action and compare
    // afterwards to see how records were shifted or swapped.
    std::vector<uint32_t>& Offsets() { return db.View(cf::kProgNode).slots; }

    cf::RecordingPrompter prompter;
    cf::MemoryProfile profile;
    const cf::NodeSchema& schema;
    cf::ChannelDatabase db;
    cf::NavigatorModel nav;
    std::unique_ptr<CRightPane> pane;
    CChanForgeView* view = nullptr;
    ScriptedListDialogs* dialogs = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int modified = 0;
};

// Command ids as carried in the context menu actions' data. RunMenu and MenuAction find entries by
// these values.
constexpr int kEditChannel = 32784;
constexpr int kMoveUp = 32785;
constexpr int kMoveDown = 32786;
constexpr int kMoveChannel = 32787;
constexpr int kSwitchChannel = 32788;
constexpr int kInsertChannel = 32789;
constexpr int kDeleteChannel = 32790;
constexpr int kEditGroup = 32794;
constexpr int kRemoveItem = 32796;
constexpr int kRenameGroup = 32800;

// Builds a QStringList from Latin-1 literals, so that expected row names and menu texts can be
// compared with QCOMPARE.
QStringList Strings(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list << QString::fromLatin1(t);
    return list;
}

}  // namespace

class ProgramListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnsHaveTheirHeadingsAndWidthsAndKeepThemAcrossFills() {
        ListRig rig;
        rig.Build(3, {0, 1, 2});
        QHeaderView* header = rig.view->horizontalHeader();
        const QAbstractItemModel* m = rig.view->model();
        // Headings are checked on the model, and widths on the view's header.
        QCOMPARE(m->columnCount(), 17);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Index"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Service Name"));
        QCOMPARE(header->sectionSize(1), 114);
        // The list's widths, widened only where the font would clip a heading.
        const int widths[] = {44, 114, 85, 70, 73, 73, 73, 58, 76, 90, 60, 60};
        for (int c = 0; c < int(std::size(widths)); ++c)
            QCOMPARE(header->sectionSize(c), std::max(widths[c], header->sectionSizeHint(c)));
        // Every column, including the five without a listed width, must be at least as wide as its
        // size hint.
        for (int c = 0; c < m->columnCount(); ++c)
            QVERIFY(header->sectionSize(c) >= header->sectionSizeHint(c));
        // The widths the user gives stay with the kind of node (here: a TP's list).
        rig.Show(rig.Tp(0));
        // The width is changed while a TP's list is shown. Showing All Services and then the TP
        // again brings the user's 200 back instead of the table's 114.
        header->resizeSection(1, 200);
        rig.Show(rig.nav.AllServicesItem());
        rig.Show(rig.Tp(0));
        QCOMPARE(header->sectionSize(1), 200);
        // The index column is one-based and padded, so row 2 reads "  3". Column 2 turns service
        // type 1 into "TV" and 0 into "Radio".
        QCOMPARE(m->index(2, 0).data().toString(), QStringLiteral("  3"));
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("TV"));
        QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("Radio"));
        // A new column set: widths from the table again.
        rig.view->SetUpColumns();
        // SetUpColumns empties the list and resets widths from the table, dropping the user's 200.
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(header->sectionSize(1), 114);
    }

    void listAppearance() {
        ListRig rig;
        rig.Build(1, {0});
        QCOMPARE(rig.view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(rig.view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(rig.view->showGrid());
        // Rows are selected whole, several at once, and never edited in place. Every change goes
        // through the dialogs or commands tested below.
        QCOMPARE(rig.view->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void switchBarFiltersTheList() {
        ListRig rig;
        rig.Build(6, {0, 1, 2, 3});
        CSwitchView* bar = rig.pane->SwitchView();
        QVERIFY(bar->Button(CSwitchView::kBothButton)->isChecked());
        QCOMPARE(bar->Button(CSwitchView::kTvButton)->text(), QStringLiteral("TV"));
        QCOMPARE(bar->Button(CSwitchView::kRadioButton)->text(), QStringLiteral("Radio"));
        QCOMPARE(bar->Button(CSwitchView::kBothButton)->text(), QStringLiteral("TV/Radio"));
        // At the start the Both button is checked and Filter() reports 2. After the radio click it
        // reports 0.
        QCOMPARE(rig.view->Filter(), 2);

        rig.Show(rig.nav.SatelliteRootItem());
        QTest::mouseClick(bar->Button(CSwitchView::kRadioButton), Qt::LeftButton);
        QCOMPARE(rig.view->Filter(), 0);
        QCOMPARE(rig.view->model()->rowCount(), 0);  // the satellite root lists nothing
        rig.Show(rig.Tp(0));
        // TP 1 holds P0 to P3. The radio filter keeps the odd programs, and the TV click below
        // keeps the even ones.
        QCOMPARE(rig.Names(), Strings({"P1", "P3"}));
        QTest::mouseClick(bar->Button(CSwitchView::kTvButton), Qt::LeftButton);
        QCOMPARE(rig.Names(), Strings({"P0", "P2"}));
        // The index column numbers the filtered rows. P2 is the second TV row, so it shows "  2".
        QCOMPARE(rig.view->model()->index(1, 0).data().toString(), QStringLiteral("  2"));
        QTest::mouseClick(bar->Button(CSwitchView::kBothButton), Qt::LeftButton);
        QCOMPARE(rig.Names(), Strings({"P0", "P1", "P2", "P3"}));
        // Switching filters asks the user nothing.
        QVERIFY(rig.prompter.messages().empty());
    }

    void templateWithoutServiceTypeReportsThroughThePrompter() {
        // A program template without a Service Type field. Listing all programs still works, but
        // TV or radio filtering cannot read a type.
        const cf::NodeSchema schema = cf::test::SchemaFromText(R"(
typedef struct /*#tp_node@*/ { UINT32 sat_id /*# pos:1 @*/; UINT32 tp_id /*# pos:2 @*/; } TP;
typedef struct /*#sat_node@*/ { UINT32 sat_id /*# pos:1 @*/; char satname[14] /*# type:string | pos:2 @*/; } SAT;
typedef struct /*#prog_node@*/ {
    UINT32 sat_id /*# pos:2 | masked:1 @*/; UINT32 tp_id /*# pos:3 | masked:1 @*/;
    UINT32 prog_id /*# pos:4 | masked:1 @*/;
    char service_name[18] /*# name:Service Name | type:string | pos:1 @*/;
} PROG;
)");
        QVERIFY(schema.HasKind(cf::kProgNode));
        ListRig rig(schema);
        auto sat = rig.db.NewNode(cf::kSatNode);
        rig.Set(cf::kSatNode, sat->slot, "sat_id", "1");
        rig.Set(cf::kSatNode, sat->slot, "satname", "S");
        auto prog = rig.db.NewNode(cf::kProgNode);
        rig.Set(cf::kProgNode, prog->slot, "sat_id", "1");
        rig.nav.BuildNavigatorTree();
        // A separate pane is built here because Build is not used with this schema, so rig.pane
        // stays empty.
        CRightPane pane(rig.db, rig.nav, rig.profile);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.ProgramList()->FillProgramList(rig.nav.SelectItem(rig.Satellite()));
        // With the Both filter the satellite lists its one program. The TV filter then drops it
        // and sends exactly one message through the prompter.
        QCOMPARE(pane.ProgramList()->model()->rowCount(), 1);
        QTest::mouseClick(pane.SwitchView()->Button(CSwitchView::kTvButton), Qt::LeftButton);
        QCOMPARE(pane.ProgramList()->model()->rowCount(), 0);
        QCOMPARE(rig.prompter.messages(), std::vector<std::string>{"Error to get service type"});
    }

    void moveUpAndDownByMenuAndKeysRewriteRowsOnly() {
        ListRig rig;
        rig.Build(4, {0, 1, 2, 3});
        rig.Show(rig.Tp(0));
        QSignalSpy removed(rig.view->model(), &QAbstractItemModel::rowsRemoved);
        // Row 1 is P1. Move Up from a menu opened beside the rows is disabled even with a row
        // selected.
        rig.Select({1});
        QVERIFY(!rig.RunMenu(kMoveUp, false));  // beside the rows: disabled
        QVERIFY(rig.RunMenu(kMoveUp));
        QCOMPARE(rig.Names(), Strings({"P1", "P0", "P2", "P3"}));
        QCOMPARE(rig.view->GetSelectedRow(), 0);
        QVERIFY(!rig.RunMenu(kMoveUp));  // first row: disabled
        // Keypad "+" moves the row down, undoing the menu's move, and the selection follows to row
        // 1.
        QTest::keyClick(rig.view, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(rig.Names(), Strings({"P0", "P1", "P2", "P3"}));
        QTest::keyClick(rig.view, Qt::Key_Equal);  // the main keyboard's "+" key
        QTest::keyClick(rig.view, Qt::Key_Equal);
        // Two presses of the main keyboard's "+" carry P1 from row 1 to row 3, the last row. The
        // selection follows it.
        QCOMPARE(rig.Names(), Strings({"P0", "P2", "P3", "P1"}));
        QCOMPARE(rig.view->GetSelectedRow(), 3);
        QVERIFY(!rig.RunMenu(kMoveDown));         // last row: disabled
        QTest::keyClick(rig.view, Qt::Key_Plus);  // and the key does nothing
        QCOMPARE(rig.Names(), Strings({"P0", "P2", "P3", "P1"}));
        QTest::keyClick(rig.view, Qt::Key_Minus);
        QCOMPARE(rig.Names(), Strings({"P0", "P2", "P1", "P3"}));
        // The moves send no rowsRemoved, so the list is rewritten in place and not refilled.
        QCOMPARE(removed.count(), 0);  // no refill
        // Five changes are counted: one menu move up, one keypad move, two "=" moves and one "-"
        // move. The refused move at the last row counts nothing.
        QCOMPARE(rig.modified, 5);
        // Slot 1 first held P1 and now reads P2, matching row 1. The moves therefore rewrite the
        // records in their slots.
        QCOMPARE(rig.Get(cf::kProgNode, 1, "Service Name"), std::string("P2"));
    }

    void moveAndSwitchChannelAskForTheIndex() {
        ListRig rig;
        // TP 1 holds P10, P11 and P40, in slots 10, 11 and 40. Rows 0 to 2 show them in that
        // order.
        rig.Build(45, {10, 11, 40});
        rig.Show(rig.Tp(0));
        const std::vector<uint32_t> before = rig.Offsets();
        rig.Select({2});
        // Index answers are one-based: 1 sends row 2, P40, to row 0, and the selection follows it.
        rig.dialogs->indexAnswers = {1};
        QVERIFY(rig.RunMenu(kMoveChannel));
        QCOMPARE(rig.Names(), Strings({"P40", "P10", "P11"}));
        QCOMPARE(rig.view->GetSelectedRow(), 0);
        QCOMPARE(rig.Offsets()[10], before[40]);
        // The program view's slot order rotates right by one over slots 10 to 40. Slot 10 takes
        // slot 40's entry, and each of slots 11 to 40 takes its left neighbour's entry.
        for (size_t i = 11; i <= 40; ++i) QCOMPARE(rig.Offsets()[i], before[i - 1]);
        QCOMPARE(rig.modified, 1);

        const std::vector<uint32_t> moved = rig.Offsets();
        rig.dialogs->indexAnswers = {3, 0, 4, 3, std::nullopt};
        // The selected row 0 (index 1) is swapped with index 3, which is row 2. The selection
        // moves to row 2.
        QVERIFY(rig.RunMenu(kSwitchChannel));  // row 1 <-> row 3
        QCOMPARE(rig.Names(), Strings({"P11", "P10", "P40"}));
        QCOMPARE(rig.view->GetSelectedRow(), 2);
        // After the rotation the TP's programs sit in slots 10, 11 and 12.
        std::vector<uint32_t> expected = moved;
        std::swap(expected[10], expected[12]);
        QCOMPARE(rig.Offsets(), expected);
        // Answers 0 and 4 are out of range for three rows, 3 is the selected row itself, and
        // nullopt cancels. None of them changes the order, though each prompt is counted.
        for (int i = 0; i < 4; ++i) rig.RunMenu(kSwitchChannel);  // 0, 4, own row, Cancel
        QCOMPARE(rig.Offsets(), expected);
        // Six prompts in all: one for the move, one for the first switch and four refused
        // switches. modified counts only the two that changed the order.
        QCOMPARE(rig.dialogs->indexAsked, 6);
        QCOMPARE(rig.modified, 2);

        rig.view->clearSelection();
        // With no row selected, the command returns before any prompt.
        rig.view->RunCommand(ListCommand::MoveChannel);  // no selected row: no prompt
        QCOMPARE(rig.dialogs->indexAsked, 6);
    }

    void deleteFollowsTheSelectionRule() {
        ListRig rig;
        rig.Build(5, {0, 1, 2, 3, 4});
        rig.Show(rig.Tp(0));
        rig.Select({1, 2});
        // Deleting releases the program records themselves; slots 1 and 2 stop being live. After
        // each delete, row 0 is left selected while rows remain.
        QVERIFY(rig.RunMenu(kDeleteChannel));
        QCOMPARE(rig.Names(), Strings({"P0", "P3", "P4"}));
        QCOMPARE(rig.view->SelectedRows(), std::vector<int>{0});
        QVERIFY(!rig.db.View(cf::kProgNode).IsLive(1));
        QVERIFY(!rig.db.View(cf::kProgNode).IsLive(2));
        rig.Select({0});
        QTest::keyClick(rig.view, Qt::Key_Delete);
        QCOMPARE(rig.Names(), Strings({"P3", "P4"}));
        QCOMPARE(rig.view->SelectedRows(), std::vector<int>{0});
        rig.Select({0, 1});
        QTest::keyClick(rig.view, Qt::Key_Delete);
        QCOMPARE(rig.view->model()->rowCount(), 0);
        // Deleting the last rows leaves an empty list with no selection. The three deletes count
        // three changes and ask the prompter nothing.
        QVERIFY(rig.view->SelectedRows().empty());
        QCOMPARE(rig.modified, 3);
        QVERIFY(rig.prompter.messages().empty());
    }

    void insertAndEditOpenTheProgramDialog() {
        ListRig rig;
        rig.Build(3, {0, 1, 2});
        rig.Show(rig.Tp(0));
        cf::NavNode* tp = rig.Tp(0)->node();
        // The dialog's OK in insert mode: a new program at the given position.
        rig.dialogs->onProgramOk = [&](ProgramDialogMode mode, const cf::ProgramTarget& t) {
            if (mode != ProgramDialogMode::Insert) return;
            int slot = rig.AddProgram(1, "New", 1);
            t.node->slots.insert(t.node->slots.begin() + t.position, uint32_t(slot));
        };
        rig.view->clearSelection();
        QTest::keyClick(rig.view, Qt::Key_Insert);
        QCOMPARE(rig.dialogs->programCalls.size(), size_t(1));
        QCOMPARE(rig.dialogs->programCalls[0].mode, ProgramDialogMode::Insert);
        QCOMPARE(rig.dialogs->programCalls[0].target.node, tp);
        // With nothing selected, Insert targets the TP's end: position 3 for three rows. The new
        // row is then selected.
        QCOMPARE(rig.dialogs->programCalls[0].target.position, 3u);
        QCOMPARE(rig.Names(), Strings({"P0", "P1", "P2", "New"}));
        QCOMPARE(rig.view->GetSelectedRow(), 3);

        rig.Select({1});
        QVERIFY(rig.RunMenu(kInsertChannel));
        // With row 1 selected, the insert goes before it at position 1, and the new program takes
        // row 1.
        QCOMPARE(rig.dialogs->programCalls[1].target.position, 1u);
        QCOMPARE(rig.Names(), Strings({"P0", "New", "P1", "P2", "New"}));
        QCOMPARE(rig.view->GetSelectedRow(), 1);

        // Edit: Enter, the menu entry and a double click on a row.
        rig.dialogs->programCalls.clear();
        rig.Select({2});
        QTest::keyClick(rig.view, Qt::Key_Return);
        QVERIFY(rig.RunMenu(kEditChannel));
        const QRect cell = rig.view->visualRect(rig.view->model()->index(2, 1));
        QTest::mouseDClick(rig.view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(rig.dialogs->programCalls.size(), size_t(3));
        for (const auto& call : rig.dialogs->programCalls) {
            QCOMPARE(call.mode, ProgramDialogMode::Edit);
            // Enter, the menu entry and the double click all open Edit mode for row 2, whose
            // position in the TP is also 2.
            QCOMPARE(call.target.row, 2);
            QCOMPARE(call.target.position, 2u);
        }
        // A double click below the rows edits nothing.
        QTest::mouseDClick(rig.view->viewport(), Qt::LeftButton, {},
                           QPoint(cell.center().x(), rig.view->viewport()->height() - 2));
        QCOMPARE(rig.dialogs->programCalls.size(), size_t(3));
        // Two inserts and three edits each count as a change, because the dialog answered OK even
        // though Edit stored nothing here.
        QCOMPARE(rig.modified, 5);

        // Cancel stores nothing and changes nothing.
        rig.dialogs->programAnswer = false;
        rig.Select({0});
        QVERIFY(rig.RunMenu(kEditChannel));
        // With programAnswer false, the dialog is still asked, but nothing is counted.
        QCOMPARE(rig.modified, 5);

        // Insert is offered for TPs only.
        rig.Show(rig.Satellite());
        rig.Select({0});
        std::unique_ptr<QMenu> menu = rig.view->CreateContextMenu(true);
        // On a satellite's list, Insert Channel is disabled and the Insert key opens no dialog.
        QVERIFY(!rig.MenuAction(*menu, kInsertChannel)->isEnabled());
        const size_t calls = rig.dialogs->programCalls.size();
        QTest::keyClick(rig.view, Qt::Key_Insert);
        QCOMPARE(rig.dialogs->programCalls.size(), calls);
    }

    void channelMenuTextsAndSeparators() {
        ListRig rig;
        rig.Build(2, {0, 1});
        rig.Show(rig.Tp(0));
        rig.Select({0});
        std::unique_ptr<QMenu> menu = rig.view->CreateContextMenu(true);
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // Separators are written as "-". Some entries pad their key name with spaces, while others
        // put it after a tab.
        QCOMPARE(texts, Strings({"Edit Channel          Enter", "-", "Move Up                 -",
                                 "Move Down            +", "Move to Top\tAlt+Home",
                                 "Move to Bottom\tAlt+End", "Move Channel", "Switch Channel",
                                 "Insert Channel       Insert", "Delete Channel      Delete", "-",
                                 "Add to Group", "S&ort", "Copy Names\tCtrl+C"}));
        rig.Show(rig.nav.FavoriteRootItem());
        // No menu is built for the favourite root's list, nor for a click beside the rows on the
        // satellite root.
        QVERIFY(!rig.view->CreateContextMenu(true));
        rig.Show(rig.nav.SatelliteRootItem());
        QVERIFY(!rig.view->CreateContextMenu(false));
    }

    void rightClickSelectsTheRowAndOpensTheMenu() {
        ListRig rig;
        rig.Build(3, {0, 1, 2});
        rig.Show(rig.Tp(0));
        QVERIFY(QTest::qWaitForWindowExposed(rig.pane.get()));
        QStringList seen;
        // exec of the popup blocks sendEvent. The zero-delay timer runs inside the menu's event
        // loop, records the enabled entries and closes the popup, so sendEvent returns.
        QTimer::singleShot(0, [&seen] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : popup->actions())
                    if (!a->isSeparator() && a->isEnabled()) seen << a->text();
                popup->close();
            }
        });
        const QPoint at = rig.view->visualRect(rig.view->model()->index(2, 1)).center();
        QTest::mousePress(rig.view->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                rig.view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rig.view->viewport(), &event);
        // The right-button press selects row 2 before the menu opens. Because row 2 is the last
        // row, Move Down is absent from the enabled entries.
        QCOMPARE(rig.view->GetSelectedRow(), 2);
        QCOMPARE(seen, Strings({"Edit Channel          Enter", "Move Up                 -",
                                "Move to Top\tAlt+Home", "Move to Bottom\tAlt+End", "Move Channel",
                                "Switch Channel", "Insert Channel       Insert",
                                "Delete Channel      Delete", "Add to Group", "S&ort",
                                "Copy Names\tCtrl+C"}));
    }

    void groupMenuRemovesRenamesAndEdits() {
        ListRig rig;
        rig.Build(4, {0, 1, 2, 3});
        rig.Show(rig.Group(1));
        QCOMPARE(rig.Names(), Strings({"P0", "P1"}));
        rig.view->clearSelection();
        std::unique_ptr<QMenu> menu = rig.view->CreateContextMenu(false);
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        // Beside the rows, a group list offers only group commands. The separator shows here as an
        // empty text.
        QCOMPARE(texts,
                 Strings({"Edit Group", "Remove Item", "Rename Group", "", "Copy Names\tCtrl+C"}));
        QVERIFY(!rig.MenuAction(*menu, kRemoveItem)->isEnabled());

        rig.Select({1});
        QVERIFY(rig.RunMenu(kRemoveItem));
        QCOMPARE(rig.Names(), Strings({"P0"}));
        // Removing from the group clears P1's Favorite Group value but keeps the program record
        // live.
        QCOMPARE(rig.Get(cf::kProgNode, 1, "Favorite Group"), std::string("0"));
        QVERIFY(rig.db.View(cf::kProgNode).IsLive(1));

        rig.dialogs->renameAnswer = "Sports";
        QVERIFY(rig.RunMenu(kRenameGroup));
        // The offered name comes from the profile entries written in ListRig's constructor. The
        // new name reaches both the group table, at zero-based index 0, and the tree item.
        QCOMPARE(rig.dialogs->offeredName, std::string("Favor Group 1"));
        QCOMPARE(rig.db.FavoriteGroups()->Name(0), std::string("Sports"));
        QCOMPARE(rig.Group(1)->text(), std::string("Sports"));
        rig.dialogs->renameAnswer.reset();
        QVERIFY(rig.RunMenu(kRenameGroup));  // Cancel
        QCOMPARE(rig.db.FavoriteGroups()->Name(0), std::string("Sports"));

        // The editor's OK put P3 into the group: the list shows it.
        rig.dialogs->onEditGroupOk = [&](cf::NavNode&) {
            rig.Set(cf::kProgNode, 3, "Favorite Group", "1");
        };
        QVERIFY(rig.RunMenu(kEditGroup));
        QCOMPARE(rig.dialogs->editedGroup, rig.Group(1)->node());
        QCOMPARE(rig.Names(), Strings({"P0", "P3"}));
        // Three changes are counted: the removal, the rename and the group edit. The cancelled
        // rename counts nothing.
        QCOMPARE(rig.modified, 3);
        // Keys still act on group rows: Delete removes the programs themselves.
        rig.Select({1});
        QTest::keyClick(rig.view, Qt::Key_Delete);
        QVERIFY(!rig.db.View(cf::kProgNode).IsLive(3));
        // No double-click editing on group rows.
        rig.Select({0});
        const QRect cell = rig.view->visualRect(rig.view->model()->index(0, 1));
        QTest::mouseDClick(rig.view->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(rig.dialogs->programCalls.empty());
    }

    void selectRowMovesOnlyTheFirstSelectedRow() {
        ListRig rig;
        rig.Build(6, {0, 1, 2, 3, 4, 5});
        rig.Show(rig.Tp(0));
        rig.Select({1, 3});
        rig.view->SelectRow(5);
        // SelectRow drops the first selected row, 1, keeps row 3, adds row 5 and makes row 5
        // current.
        QCOMPARE(rig.view->SelectedRows(), (std::vector<int>{3, 5}));
        QCOMPARE(rig.view->currentIndex().row(), 5);
        // Row 9 is past the last of six rows, so the selection stays as it was.
        rig.view->SelectRow(9);  // outside the list: nothing
        QCOMPARE(rig.view->SelectedRows(), (std::vector<int>{3, 5}));
    }

    void rowsOfADeletedTreeItemAreDropped() {
        ListRig rig;
        rig.Build(3, {0, 1, 2});
        rig.Show(rig.Tp(0));
        // Queues a Yes for any question the prompter gets while the TP is deleted.
        rig.prompter.queueAnswer(cf::Answer::Yes);
        rig.nav.DeleteInformation(*rig.Tp(0));  // releases the node the rows name
        rig.Select({0});
        QTest::keyClick(rig.view, Qt::Key_Delete);
        rig.view->RunCommand(ListCommand::MoveDown);
        rig.view->SetFilter(cf::kFilterTv);
        // After the TP is gone, Delete, Move Down and a filter change each leave the list empty
        // and store nothing.
        QCOMPARE(rig.view->model()->rowCount(), 0);
        QCOMPARE(rig.modified, 0);
    }

    void printedTableHoldsTheRows() {
        ListRig rig;
        rig.Build(2, {0, 1});
        rig.Show(rig.Tp(0));
        // The model's headings come out as th cells and its cell texts as td cells, including the
        // TV/Radio text of the type column.
        const QString html = TableAsHtml(*rig.view->model(), QStringLiteral("List"));
        QVERIFY(html.contains(QStringLiteral("<th>Service Name</th>")));
        QVERIFY(html.contains(QStringLiteral("<td>P1</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>Radio</td>")));
    }
};

CHANFORGE_UI_TEST(ProgramListViewTest)
#include "ProgramListViewTest.moc"
