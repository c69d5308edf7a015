// The small dialogs: the favourite-group editor, the rename box, the index
// prompt and the audio-channel choice, driven through their widgets.

#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include "DialogTestSupport.h"
#include "FavoriteGroupEditDialog.h"
#include "GroupRenameDialog.h"
#include "IndexDialog.h"
#include "NavigatorModel.h"
#include "SetDefaultValueDialog.h"
#include "UiTestMain.h"

using dialogtest::ControlOf;
using dialogtest::TypeInto;

namespace {

// Programs P0..P4 (slot 1 deleted) with group values; group node 2 (bit 1).
struct GroupRig {
    // Adds one program per entry, named P0, P1 and so on in order, with that entry's value as its
    // Favorite Group, so slot i holds groups[i].
    explicit GroupRig(const std::vector<uint32_t>& groups) {
        for (size_t i = 0; i < groups.size(); ++i)
            d.Add(cf::kProgNode, {{"Service Name", "P" + std::to_string(i)},
                                  {"Favorite Group", std::to_string(groups[i])}});
        // Deleting slot 1 leaves the dialog one row short of groups, so row and slot numbers
        // differ from row 1 on: row 1 is P2 and row 2 is P3.
        d.db.DeleteNode(cf::kProgNode, 1);
        node.kind = cf::kNavFavoriteGroup;
        node.slotOrGroup = 2;
    }
    // Reads the stored value from the database rather than the dialog, so it shows only what has
    // been written back.
    uint32_t Groups(int slot) { return d.Number(cf::kProgNode, slot, "Favorite Group"); }
    // Clears the old selection first, then control-clicks each row's first cell so every listed
    // row ends up selected together; an empty list leaves nothing selected.
    void Select(FavoriteGroupEditDialog& dialog, std::initializer_list<int> rows) {
        QTreeView* list = dialog.List();
        list->selectionModel()->clearSelection();
        for (int row : rows) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
        }
    }
    // Column 1 carries the member text, Yes or No, for that row.
    QString Member(FavoriteGroupEditDialog& dialog, int row) {
        return dialog.List()->model()->index(row, 1).data().toString();
    }

    dialogtest::Db d;
    cf::NavNode node;
};

}  // namespace

class FavoriteGroupEditDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Bit 1 is the mask 0b10: P0 and P4 have it and P3's 0x80000000 does not, so the four live
    // rows read Yes, No, No, Yes.
    void listsLiveProgramsAndStoresEachRowsMembership() {
        GroupRig rig({0b10, 0b10, 0, 0x80000000u, 0b11});
        FavoriteGroupEditDialog dialog(rig.d.db, rig.node);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Favorite Group Edit"));
        QTreeView* list = ControlOf<QTreeView>(&dialog, FavoriteGroupEditDialog::kListId);
        QVERIFY(list);
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Service Name"));
        QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("member"));
        QCOMPARE(list->header()->sectionSize(0), 200);
        QCOMPARE(list->header()->sectionSize(1), 60);
        QCOMPARE(list->model()->rowCount(), 4);
        const char* names[] = {"P0", "P2", "P3", "P4"};
        const char* members[] = {"Yes", "No", "No", "Yes"};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(list->model()->index(r, 0).data().toString(), QString::fromLatin1(names[r]));
            QCOMPARE(rig.Member(dialog, r), QString::fromLatin1(members[r]));
        }
        // Rows 1 and 2 are slots 2 and 3; Add marks them Yes in the list only.
        rig.Select(dialog, {1, 2});
        dialogtest::Click(&dialog, FavoriteGroupEditDialog::kAddId);
        QCOMPARE(rig.Member(dialog, 1), QStringLiteral("Yes"));
        QCOMPARE(rig.Member(dialog, 2), QStringLiteral("Yes"));
        rig.Select(dialog, {3});
        dialogtest::Click(&dialog, FavoriteGroupEditDialog::kRemoveId);
        QCOMPARE(rig.Member(dialog, 3), QStringLiteral("No"));
        QCOMPARE(rig.Groups(2), 0u);  // nothing stored before OK
        dialogtest::ClickOk(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // On OK each row is written back with only bit 1 changed: P3 becomes 0x80000000 | 0b10 =
        // 0x80000002, P4 drops from 0b11 to 0b01, and P0, already a member, keeps 0b10.
        QCOMPARE(rig.Groups(0), 0b10u);
        QCOMPARE(rig.Groups(2), 0b10u);
        QCOMPARE(rig.Groups(3), 0x80000002u);
        QCOMPARE(rig.Groups(4), 0b01u);
    }

    void cancelAfterAddStoresNothing() {
        // Three programs minus the deleted slot 1 leave two rows, P0 and P2, and both are selected
        // below.
        GroupRig rig({0, 0, 0});
        FavoriteGroupEditDialog dialog(rig.d.db, rig.node);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        rig.Select(dialog, {0, 1});
        dialogtest::Click(&dialog, FavoriteGroupEditDialog::kAddId);
        QCOMPARE(rig.Member(dialog, 0), QStringLiteral("Yes"));
        dialogtest::ClickCancel(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Rows 0 and 1 are slots 0 and 2; both still hold 0 after Cancel.
        QCOMPARE(rig.Groups(0), 0u);
        QCOMPARE(rig.Groups(2), 0u);
    }

    void renameKeepsTheDialogOpenOnAnEmptyName() {
        GroupRenameDialog dialog("Favor Group 3");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Group Rename"));
        auto* edit = ControlOf<QLineEdit>(&dialog, GroupRenameDialog::kNameEditId);
        QCOMPARE(edit->text(), QStringLiteral("Favor Group 3"));
        // Clearing the text and pressing OK is refused: the dialog stays shown and its result
        // stays Rejected.
        TypeInto(edit, QString());
        dialogtest::ClickOk(&dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A non-ASCII name comes back from Name() as the same UTF-8 bytes.
        TypeInto(edit, QString::fromUtf8("Sport \xC3\xBC"));
        dialogtest::ClickOk(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Name(), std::string("Sport \xC3\xBC"));
    }

    void indexPromptReadsAnIntegerAndRefusesOtherText() {
        cf::RecordingPrompter prompter;
        IndexDialog dialog(prompter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Swich"));
        auto* edit = ControlOf<QLineEdit>(&dialog, IndexDialog::kIndexEditId);
        QCOMPARE(edit->text(), QStringLiteral("0"));
        QCOMPARE(static_cast<QLabel*>(dialog.findChild<QLabel*>())->text(),
                 QStringLiteral("Enter another index"));
        // The text 3rd is refused as a whole even though it starts with a digit: the prompter
        // records exactly one message and focus returns to the edit for retyping.
        TypeInto(edit, QStringLiteral("3rd"));
        dialogtest::ClickOk(&dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompter.messages(), std::vector<std::string>{cf::kMsgEnterInteger});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        // Negative numbers are accepted and Value() returns them as int64_t.
        TypeInto(edit, QStringLiteral("-2"));
        dialogtest::ClickOk(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Value(), int64_t(-2));
    }

    void defaultValueOffersTheCurrentChoiceAndReturnsTheChosenOne() {
        SetDefaultValueDialog dialog(cf::SdxImportDefaults{3, false});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const char* texts[] = {"Left", "Right", "Stereo", "Mono"};
        for (int i = 0; i < 4; ++i) {
            // The four radio buttons have consecutive ids from 1075, and the first field of
            // SdxImportDefaults checks the one at 1075 plus its value, so 3 checks Mono.
            auto* button = ControlOf<QRadioButton>(&dialog, 1075 + i);
            QVERIFY(button);
            QCOMPARE(button->text(), QString::fromLatin1(texts[i]));
            QCOMPARE(button->isChecked(), i == 3);
        }
        // The check box follows the second field: false here, true in the dialog built at the end.
        auto* withoutPids = ControlOf<QCheckBox>(&dialog, 1079);
        QVERIFY(withoutPids);
        QCOMPARE(withoutPids->text(), QStringLiteral("Import services without PIDs"));
        QVERIFY(!withoutPids->isChecked());
        // Id 1076 is offset 1, Right, so AudioChannel() reports 1 and Choice() pairs it with the
        // box that the space key turned on.
        ControlOf<QRadioButton>(&dialog, 1076)->click();
        withoutPids->setFocus();
        QTest::keyClick(withoutPids, Qt::Key_Space);  // the keyboard reaches it too
        dialogtest::ClickOk(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.AudioChannel(), 1);
        QCOMPARE(dialog.Choice(), (cf::SdxImportDefaults{1, true}));

        // This dialog is never shown; the box state is already set on construction.
        SetDefaultValueDialog checked(cf::SdxImportDefaults{0, true});
        QVERIFY(ControlOf<QCheckBox>(&checked, 1079)->isChecked());
    }
};

CHANFORGE_UI_TEST(FavoriteGroupEditDialogTest)
#include "FavoriteGroupEditDialogTest.moc"
