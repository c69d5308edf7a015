// The navigator tree driven as a user drives it: selecting items, the context
// menu with its enable rules, the keys, and what each command leaves behind.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "CChanForgeView.h"
#include "CNavigator.h"
#include "ChannelDatabase.h"
#include "ProgramListDialogs.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

using uitest::FrameFixture;

namespace {

// Only the rename prompt is asked for here.
class RenameOnlyDialogs : public ProgramListDialogs {
public:
    // Every prompt except the rename one reports a refusal, so any other dialog these tests reach
    // changes nothing.
    bool ProgramInfo(QWidget*, ProgramDialogMode, const cf::ProgramTarget&,
                     const cf::GroupLabelTable&, int) override {
        return false;
    }
    std::optional<int64_t> AskIndex(QWidget*) override { return std::nullopt; }
    bool EditGroup(QWidget*, cf::NavNode&) override { return false; }
    // Records the name the navigator offers, so the test can compare it with the group's old
    // label, and hands back the scripted answer.
    std::optional<std::string> RenameGroup(QWidget*, const std::string& name) override {
        offered = name;
        return answer;
    }
    std::string offered;
    std::optional<std::string> answer;
};

// A window with src.udf open: 2 satellites of 2 TPs of 3 programs each.
struct OpenTree : FrameFixture {
    // The qFatal stops the whole run unless the tree opened with exactly two satellites, because
    // every test indexes sats->child(0) and child(1) without checking.
    OpenTree() {
        WriteFiles();
        frame().show();
        frame().OpenFile(Path("src.udf"));
        nav = frame().GetNavigator();
        sats = TreeItem(QStringLiteral("Satellite Information"));
        if (!nav || !sats || sats->childCount() != 2) qFatal("the sample tree did not open");
    }
    void Select(QTreeWidgetItem* item) { nav->setCurrentItem(item); }
    // Sends the key to the navigator itself, so it goes through the same key handling a focused
    // tree would use.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(nav, static_cast<Qt::Key>(key), modifiers);
    }
    int Rows() const { return frame_rows(); }
    // Gives -1 when the frame has no program list, so a count comparison fails instead of
    // dereferencing null.
    int frame_rows() const {
        // frame() is called through a non-const this, hence the cast.
        CChanForgeView* list = const_cast<OpenTree*>(this)->frame().GetProgramList();
        return list ? list->model()->rowCount() : -1;
    }
    QStringList SatelliteTexts() const {
        QStringList texts;
        for (int i = 0; i < sats->childCount(); ++i) texts << sats->child(i)->text(0);
        return texts;
    }
    // The context menu of item as the user would get it, without opening it.
    std::unique_ptr<QMenu> Menu(QTreeWidgetItem* item) {
        // Selecting first matches what a right-click on a label does, so the menu's enable states
        // are computed for the current item.
        Select(item);
        // Null for items that have no menu, such as "All Services".
        return nav->CreateContextMenu(nav->NavItemOf(item));
    }
    // Finds an action by the command id stored in its data and skips separators; gives nullptr
    // when no action carries id.
    QAction* MenuAction(QMenu& menu, int id) {
        for (QAction* action : menu.actions())
            if (!action->isSeparator() && action->data().toInt() == id) return action;
        return nullptr;
    }

    CNavigator* nav = nullptr;
    QTreeWidgetItem* sats = nullptr;
};

// Command ids that the standard menu actions carry in their data, matched by MenuAction.
constexpr int kEdit = 32778, kAdd = 32779, kDelete = 32780, kUp = 32781, kDown = 32782;

}  // namespace

class NavigatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selectingAnItemListsItsPrograms();
    void contextMenuOffersWhatTheItemAllows();
    void rightClickSelectsOnlyOnTheLabel();
    void deleteAsksAndMarksTheDatabaseModified();
    void deletingATpRenumbersTheOthers();
    void moveUpAndDownThroughMenuAndKeys();
    void enterAndInsertOpenTheDialogs();
    void enterOnAGroupRenamesIt();
};

// Counts follow from the sample: a TP lists its 3 programs, a satellite 2 × 3 = 6, "All Services"
// 2 × 6 = 12, and the "Satellite Information" root lists none.
void NavigatorTest::selectingAnItemListsItsPrograms() {
    OpenTree t;
    QTreeWidgetItem* sat = t.sats->child(0);
    t.Select(sat->child(1));
    QCOMPARE(t.nav->SelectedNode()->kind, uint32_t(cf::kNavTransponder));
    QCOMPARE(t.Rows(), 3);
    t.Select(sat);
    QCOMPARE(t.Rows(), 6);
    t.Select(t.TreeItem(QStringLiteral("All Services")));
    QCOMPARE(t.Rows(), 12);
    t.Select(t.sats);
    QCOMPARE(t.Rows(), 0);
    // A TP's list holds only its own programs, recomputed with its satellite's.
    t.Select(sat->child(0));
    const cf::NavNode* tp = t.nav->SelectedNode();
    QCOMPARE(tp->count(), 3);
    QVERIFY(tp->parentNode && tp->parentNode->count() == 6);
}

void NavigatorTest::contextMenuOffersWhatTheItemAllows() {
    OpenTree t;
    // The root's menu shows every entry, including disabled ones, with the key hint padded into
    // the text, so any change to the padding fails this comparison.
    std::unique_ptr<QMenu> root = t.Menu(t.sats);
    QVERIFY(root);
    QStringList texts;
    for (QAction* action : root->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, (QStringList{QStringLiteral("Edit                          Enter"),
                                 QStringLiteral("-"), QStringLiteral("Add  Information     Insert"),
                                 QStringLiteral("Delete Information  Delete"), QStringLiteral("-"),
                                 QStringLiteral("Move Up                  -"),
                                 QStringLiteral("Move Down             +")}));
    // Only the root may add without editing or deleting; the first sibling cannot move up and the
    // last cannot move down; a TP takes no Add.
    const struct {
        QTreeWidgetItem* item;
        bool edit, add, del, up, down;
    } cases[] = {
        {t.sats, false, true, false, false, false},
        {t.sats->child(0), true, true, true, false, true},
        {t.sats->child(1), true, true, true, true, false},
        {t.sats->child(0)->child(0), true, false, true, false, true},
        {t.sats->child(0)->child(1), true, false, true, true, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QMenu> menu = t.Menu(c.item);
        QVERIFY(menu);
        QCOMPARE(t.MenuAction(*menu, kEdit)->isEnabled(), c.edit);
        QCOMPARE(t.MenuAction(*menu, kAdd)->isEnabled(), c.add);
        QCOMPARE(t.MenuAction(*menu, kDelete)->isEnabled(), c.del);
        QCOMPARE(t.MenuAction(*menu, kUp)->isEnabled(), c.up);
        QCOMPARE(t.MenuAction(*menu, kDown)->isEnabled(), c.down);
    }
    // The "All Services" and "Favorite Group" roots get no menu at all.
    QVERIFY(!t.Menu(t.TreeItem(QStringLiteral("All Services"))));
    QVERIFY(!t.Menu(t.TreeItem(QStringLiteral("Favorite Group"))));
    // A favourite group offers its own commands.
    std::unique_ptr<QMenu> group = t.Menu(t.TreeItem(QStringLiteral("Favorite Group"))->child(0));
    QVERIFY(group);
    // A group's menu is looked up by the navigator's own ids for renaming and emptying rather than
    // by the kEdit..kDown ids.
    QVERIFY(t.MenuAction(*group, CNavigator::kRenameGroupId));
    QVERIFY(t.MenuAction(*group, CNavigator::kEmptyGroupId));
}

void NavigatorTest::rightClickSelectsOnlyOnTheLabel() {
    OpenTree t;
    QTreeWidgetItem* sat = t.sats->child(1);
    // The rectangle of the second satellite's label, used to aim both clicks at its row.
    const QRect rect = t.nav->visualItemRect(sat);
    // Beside the label: nothing happens.
    QContextMenuEvent beside(QContextMenuEvent::Mouse,
                             QPoint(t.nav->viewport()->width() - 2, rect.center().y()));
    // The first click lands on the same row near the viewport's right edge, beyond the label, so
    // the current item must not change.
    QApplication::sendEvent(t.nav->viewport(), &beside);
    QVERIFY(t.nav->currentItem() != sat);
    // On the label: the item is selected (its programs listed) and the menu opens.
    bool menuOpened = false;
    // The timer can only fire inside the nested event loop the menu runs while sendEvent is still
    // blocked, so menuOpened being true afterwards proves a popup was up; closing it lets
    // sendEvent return.
    QTimer::singleShot(0, [&menuOpened] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuOpened = true;
            popup->close();
        }
    });
    // Four pixels inside the label's top-left corner.
    QContextMenuEvent onLabel(QContextMenuEvent::Mouse, rect.topLeft() + QPoint(4, 4));
    QApplication::sendEvent(t.nav->viewport(), &onLabel);
    QCOMPARE(t.nav->currentItem(), sat);
    QCOMPARE(t.Rows(), 6);
    QVERIFY(menuOpened);
}

void NavigatorTest::deleteAsksAndMarksTheDatabaseModified() {
    OpenTree t;
    cf::ChannelDatabase& db = t.frame().Database();
    QTreeWidgetItem* sat = t.sats->child(0);
    const QString name = sat->text(0);
    t.Select(sat);
    // Taken before the delete so the loss can be counted exactly.
    const int live = db.LiveNodeCount();

    // The first answer is No: the question must be asked with the name in quotes, padded by a
    // space on each side, yet the tree keeps both satellites and the frame stays unmodified.
    t.prompter.queueAnswer(cf::Answer::No);
    t.Key(Qt::Key_Delete);
    QCOMPARE(t.prompter.questions(),
             std::vector<std::string>{"Are you sure to delete \" " + name.toStdString() + " \""});
    QCOMPARE(t.sats->childCount(), 2);
    QVERIFY(!t.frame().ModifiedFlag());

    t.prompter.queueAnswer(cf::Answer::Yes);
    t.Key(Qt::Key_Delete);
    QCOMPARE(t.sats->childCount(), 1);
    QVERIFY(t.sats->child(0)->text(0) != name);
    // The satellite, its 2 TPs and their 6 programs are gone; closing must ask.
    QCOMPARE(db.LiveNodeCount(), live - 9);
    QVERIFY(t.frame().ModifiedFlag());
    // The list shows the item selected now, not the deleted one.
    QVERIFY(t.nav->currentItem() != nullptr);
    // The listed item and the tree's current item must agree after the removal.
    QCOMPARE(t.nav->SelectedNavItem(), t.nav->NavItemOf(t.nav->currentItem()));
    // Keys on kinds without a command do nothing.
    t.prompter.clear();
    t.Select(t.TreeItem(QStringLiteral("All Services")));
    t.Key(Qt::Key_Delete);
    QVERIFY(t.prompter.questions().empty());
}

void NavigatorTest::deletingATpRenumbersTheOthers() {
    OpenTree t;
    QTreeWidgetItem* sat = t.sats->child(1);
    // The first 7 characters are the ordinal prefix "[ 2 ]  ", and mid(7) is the rest of the
    // label.
    const QString second = sat->child(1)->text(0);
    QVERIFY(second.startsWith(QStringLiteral("[ 2 ]  TP_")));
    std::unique_ptr<QMenu> menu = t.Menu(sat->child(0));
    t.prompter.queueAnswer(cf::Answer::Yes);
    // The action is triggered directly, so no popup is shown.
    t.MenuAction(*menu, kDelete)->trigger();
    QCOMPARE(sat->childCount(), 1);
    // Deleting TP 1 renumbers the survivor: "[ 2 ]  TP_x" becomes "[ 1 ]  TP_x".
    QCOMPARE(sat->child(0)->text(0), QStringLiteral("[ 1 ]  ") + second.mid(7));
    QVERIFY(t.frame().ModifiedFlag());
}

void NavigatorTest::moveUpAndDownThroughMenuAndKeys() {
    OpenTree t;
    const QStringList before = t.SatelliteTexts();
    // With exactly two satellites, one move in either direction swaps them.
    const QStringList swapped{before[1], before[0]};

    std::unique_ptr<QMenu> menu = t.Menu(t.sats->child(0));
    t.MenuAction(*menu, kDown)->trigger();
    QCOMPARE(t.SatelliteTexts(), swapped);
    QCOMPARE(t.nav->currentItem(), t.sats->child(1));  // the moved satellite stays selected
    QCOMPARE(t.sats->child(1)->childCount(), 2);       // its TPs came along
    QVERIFY(t.frame().ModifiedFlag());

    // Minus moves up, while Equal and keypad Plus move down; a move past either end changes
    // nothing.
    t.Key(Qt::Key_Minus);  // back up
    QCOMPARE(t.SatelliteTexts(), before);
    QCOMPARE(t.nav->currentItem(), t.sats->child(0));
    t.Key(Qt::Key_Minus);  // already first: nothing
    QCOMPARE(t.SatelliteTexts(), before);
    t.Key(Qt::Key_Equal);  // the "+" key of the main keyboard
    QCOMPARE(t.SatelliteTexts(), swapped);
    t.Key(Qt::Key_Plus, Qt::KeypadModifier);  // already last: nothing
    QCOMPARE(t.SatelliteTexts(), swapped);

    // TPs keep their ordinal prefix and exchange the rest.
    QTreeWidgetItem* sat = t.sats->child(0);
    // After the second TP moves up, each position keeps its prefix and the rest swaps, e.g. "[ 1 ]
    // A" and "[ 2 ]  B" become "[ 1 ]  B" and "[ 2 ]  A".
    const QString a = sat->child(0)->text(0), b = sat->child(1)->text(0);
    t.Select(sat->child(1));
    // Keypad Minus also moves up.
    t.Key(Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(sat->child(0)->text(0), a.left(7) + b.mid(7));
    QCOMPARE(sat->child(1)->text(0), b.left(7) + a.mid(7));
}

// Return and Enter both edit, and Insert adds a child under the root or a satellite; the fixture's
// dialogs record each request.
void NavigatorTest::enterAndInsertOpenTheDialogs() {
    OpenTree t;
    QTreeWidgetItem* sat = t.sats->child(0);
    t.Select(sat);
    t.Key(Qt::Key_Return);
    t.Select(sat->child(1));
    t.Key(Qt::Key_Enter);
    t.Select(t.sats);
    t.Key(Qt::Key_Insert);
    t.Select(sat);
    t.Key(Qt::Key_Insert);
    t.Select(sat->child(0));
    t.Key(Qt::Key_Insert);  // a TP takes no insertion
    // Five keys and four calls: the Insert on a TP opens nothing.
    const auto& calls = t.dialogs->nodeCalls;
    QCOMPARE(calls.size(), size_t(4));
    QVERIFY(!calls[0].tp && !calls[0].add);
    QVERIFY(calls[1].tp && !calls[1].add);
    QVERIFY(!calls[2].tp && calls[2].add);
    QVERIFY(calls[3].tp && calls[3].add);
    // The new TP is offered ordinal 3 because the satellite already has 2 TPs.
    QCOMPARE(calls[3].ordinal, 3);
    // Cancelled dialogs leave the tree as it was.
    QCOMPARE(t.sats->childCount(), 2);
    QCOMPARE(sat->childCount(), 2);
    QVERIFY(!t.frame().ModifiedFlag());
}

void NavigatorTest::enterOnAGroupRenamesIt() {
    OpenTree t;
    CChanForgeView* list = t.frame().GetProgramList();
    QVERIFY(list);
    // The raw pointer is taken before ownership moves into the program list, so the test can still
    // read what was offered.
    auto dialogs = std::make_unique<RenameOnlyDialogs>();
    RenameOnlyDialogs* script = dialogs.get();
    script->answer = "Sport";
    list->SetDialogs(std::move(dialogs));
    // The third group under "Favorite Group".
    QTreeWidgetItem* group = t.TreeItem(QStringLiteral("Favorite Group"))->child(2);
    const QString old = group->text(0);
    t.Select(group);
    // Return on a group asks for a rename instead of opening the program dialog.
    t.Key(Qt::Key_Return);
    QCOMPARE(QString::fromStdString(script->offered), old);
    QCOMPARE(group->text(0), QStringLiteral("Sport"));
    QVERIFY(t.frame().ModifiedFlag());
}

CHANFORGE_UI_TEST(NavigatorTest)
#include "NavigatorTest.moc"
