// The program dialog filled through its widgets: values, lists, reactions,
// every refusal with the edit it focuses, and what OK stores.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "DialogTestSupport.h"
#include "NavigatorModel.h"
#include "GroupListBox.h"
#include "ProgramInfoDialog.h"
#include "ProgramListModel.h"
#include "UiTestMain.h"

using cf::ProgramControl;
using dialogtest::ControlOf;
using dialogtest::TypeInto;

namespace {

// Typed lookups of a dialog control by its id.
QLineEdit* Edit(const QWidget* dialog, ProgramControl id) {
    return ControlOf<QLineEdit>(dialog, id);
}
QComboBox* List(const QWidget* dialog, ProgramControl id) {
    return ControlOf<QComboBox>(dialog, id);
}

// The text of the label that names control.
QString LabelOf(const QWidget* dialog, const QWidget* control) {
    // Matches the label whose buddy is control; an empty string when none is, so a label
    // comparison then fails.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->buddy() == control) return label->text();
    return {};
}

// A TP node of satellite 1 / TP 1 over a database of programs P0..P(n-1).
struct ProgramRig {
    // The tests rely on the i-th program added landing at database index i, with prog_id i+1 and
    // name "Pi".
    explicit ProgramRig(int programs = 0) {
        node.kind = cf::kNavTransponder;
        node.id = 1;
        node.tpId = 1;
        node.hasSlotList = true;
        for (int i = 0; i < programs; ++i)
            d.Add(cf::kProgNode, {{"sat_id", "1"},
                                  {"tp_id", "1"},
                                  {"prog_id", std::to_string(i + 1)},
                                  {"Service Name", "P" + std::to_string(i)}});
        // Entry i of the group table holds the bit 1 << i and the label "Group i+1", e.g. group 32
        // is bit 31.
        for (int i = 0; i < cf::kGroupLabelCount; ++i) {
            labels[size_t(i)].value = std::to_string(1u << i);
            labels[size_t(i)].label = "Group " + std::to_string(i + 1);
        }
    }
    // A valid program in edit mode at entry 0 of the node's list.
    int AddEditable() {
        // The node's list is reset to hold only this program, so position 0 in edit mode opens it;
        // "Favorite Group" 1 makes it a member of group 1.
        const int s = d.Add(cf::kProgNode, {{"sat_id", "1"},
                                            {"tp_id", "1"},
                                            {"prog_id", "900"},
                                            {"Service Name", "Das Erste"},
                                            {"Service Type", "1"},
                                            {"Video Pid", "512"},
                                            {"Audio Pid1", "513"},
                                            {"PCR Pid", "514"},
                                            {"Favorite Group", "1"}});
        node.slots = {uint32_t(s)};
        return s;
    }
    // position is an index into node.slots; filter defaults to showing all programs.
    std::unique_ptr<ProgramInfoDialog> Open(cf::ProgramInfoMode mode, uint32_t position,
                                            int filter = cf::kFilterAll) {
        // The dialog works on the rig's node, database and label table, so its stores show up in
        // the rig.
        auto dialog =
            std::make_unique<ProgramInfoDialog>(d.db, mode, node, position, labels, filter);
        dialog->show();
        // Waiting for activation lets focus checks see the dialog's focus widget; a failure only
        // warns.
        if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
        return dialog;
    }
    std::string Get(int slot, const char* field) { return d.Get(cf::kProgNode, slot, field); }

    dialogtest::Db d;
    cf::NavNode node;
    cf::GroupLabelTable labels;
};

}  // namespace

class ProgramInfoDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Slots {40, 41, 42} of 43 programs; inserting at position 1 places the new program, database
    // index 43, between 40 and 41.
    void insertAtRowTwoStoresEveryValueEnteredThroughTheWidgets() {
        ProgramRig rig(43);
        rig.node.slots = {40, 41, 42};
        auto dialog = rig.Open(cf::ProgramInfoMode::Insert, 1);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Program Information"));
        const std::pair<ProgramControl, const char*> labels[] = {
            {ProgramControl::ChannelName, "Channel Name"},
            {ProgramControl::ChannelType, "Channel Type"},
            {ProgramControl::ServiceId, "Service ID"},
            {ProgramControl::VideoPid, "Video Pid"},
            {ProgramControl::AudioPid1, "Audio Pid1"},
            {ProgramControl::AudioPid2, "Audio Pid2"},
            {ProgramControl::AudioPid3, "Audio Pid3"},
            {ProgramControl::PcrPid, "PCR Pid"},
            {ProgramControl::Group, "Group"},
            {ProgramControl::Scramble, "Scramble"},
            {ProgramControl::Factory, "Factory"},
        };
        // Each control must be visible and named by its buddy label, which the test reads back
        // through LabelOf.
        for (const auto& [id, text] : labels) {
            QWidget* control = dialog->Control(int(id));
            QVERIFY2(control && control->isVisible(), text);
            QCOMPARE(LabelOf(dialog.get(), control), QString::fromLatin1(text));
        }
        QCOMPARE(ControlOf<QPushButton>(dialog.get(), ProgramControl::Reset)->text(),
                 QStringLiteral("Reset"));
        QCOMPARE(dialogtest::Entries(List(dialog.get(), ProgramControl::ChannelType)),
                 (QStringList{QStringLiteral("TV"), QStringLiteral("Radio")}));
        QCOMPARE(dialogtest::Entries(List(dialog.get(), ProgramControl::Scramble)),
                 (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
        QComboBox* group = List(dialog.get(), ProgramControl::Group);
        // One entry for each of the 32 group labels.
        QCOMPARE(group->count(), 32);
        QCOMPARE(group->itemText(31), QStringLiteral("Group 32"));
        // An insert starts from the default name.
        QCOMPARE(Edit(dialog.get(), ProgramControl::ChannelName)->text(),
                 QStringLiteral("New Channel"));

        TypeInto(Edit(dialog.get(), ProgramControl::ChannelName), QStringLiteral("Fresh"));
        TypeInto(Edit(dialog.get(), ProgramControl::VideoPid), QStringLiteral("100"));
        TypeInto(Edit(dialog.get(), ProgramControl::AudioPid1), QStringLiteral("200"));
        TypeInto(Edit(dialog.get(), ProgramControl::AudioPid2), QStringLiteral("201"));
        TypeInto(Edit(dialog.get(), ProgramControl::PcrPid), QStringLiteral("101"));
        // Picking entries 2 and 31 in the open list toggles groups 3 and 32 on.
        QVERIFY(dialogtest::ClickEntry(group, 2));
        QVERIFY(dialogtest::ClickEntry(group, 31));
        // Picking Factory entry 1 stores "1".
        QVERIFY(dialogtest::ClickEntry(List(dialog.get(), ProgramControl::Factory), 1));
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(rig.d.prompter.messages().empty());

        // The list grew by kSlotGrowth entries beyond its 3 used ones, and the unused tail holds
        // kDeletedSlot.
        std::vector<uint32_t> expected = {40, 43, 41, 42};
        expected.resize(3 + cf::kSlotGrowth, cf::kDeletedSlot);
        QCOMPARE(rig.node.slots, expected);
        // prog_id 44 is one past the 43 numbers already taken; name_len is twice the character
        // count, 5 → 10.
        const std::pair<const char*, const char*> stored[] = {
            {"sat_id", "1"},           {"tp_id", "1"},        {"prog_id", "44"},
            {"Service Name", "Fresh"}, {"name_len", "10"},    {"Service Type", "1"},
            {"Video Pid", "100"},      {"Audio Pid1", "200"}, {"Audio Pid2", "201"},
            {"Audio Pid3", "0"},       {"audio_count", "3"},  {"PCR Pid", "101"},
            {"Scramble", "0"},         {"Factory", "1"},      {"Service ID", "0"},
        };
        for (const auto& [field, value] : stored) QCOMPARE(rig.Get(43, field), std::string(value));
        // Group 3 is bit 2 (4) and group 32 is bit 31 (0x80000000), giving 0x80000004.
        QCOMPARE(rig.d.Number(cf::kProgNode, 43, "Favorite Group"), 0x80000004u);
    }

    // Cancelling an insert adds no node and leaves the slots alone; closing an edit without OK
    // keeps the stored name.
    void cancelStoresNothing() {
        ProgramRig rig(3);
        rig.node.slots = {0, 1, 2};
        const int live = rig.d.db.LiveNodeCount();
        auto insert = rig.Open(cf::ProgramInfoMode::Insert, 0);
        TypeInto(Edit(insert.get(), ProgramControl::ChannelName), QStringLiteral("Never"));
        dialogtest::ClickCancel(insert.get());
        QCOMPARE(insert->result(), int(QDialog::Rejected));
        QCOMPARE(rig.node.slots, (std::vector<uint32_t>{0, 1, 2}));
        QCOMPARE(rig.d.db.LiveNodeCount(), live);

        auto edit = rig.Open(cf::ProgramInfoMode::Edit, 1);
        QCOMPARE(Edit(edit.get(), ProgramControl::ChannelName)->text(), QStringLiteral("P1"));
        TypeInto(Edit(edit.get(), ProgramControl::ChannelName), QStringLiteral("Changed"));
        edit->close();
        QCOMPARE(rig.Get(1, "Service Name"), std::string("P1"));
    }

    // Each case opens a fresh dialog on the editable program (video 512, audio 513, PCR 514),
    // types into it and presses OK; the refusal text must match exactly, including its double
    // spaces.
    void everyRefusalNamesItsRangeAndFocusesItsEdit() {
        struct Case {
            std::vector<std::pair<ProgramControl, const char*>> typed;
            bool radio;
            const char* message;
            ProgramControl focus;
        };
        // A TV video PID tops out at 8190 while the radio case reaches 8191; a 0 in Audio Pid2 is
        // refused once Audio Pid3 is set, even though its message allows 0; a non-number gets the
        // generic unsigned message.
        const Case cases[] = {
            {{{ProgramControl::ChannelName, ""}},
             false,
             "Empty channel name!",
             ProgramControl::ChannelName},
            {{{ProgramControl::VideoPid, "8191"}},
             false,
             "Video Pid: [32,  8190]",
             ProgramControl::VideoPid},
            // A service ID typed and cleared again enables the video edit of a radio program.
            {{{ProgramControl::ServiceId, "5"},
              {ProgramControl::ServiceId, "0"},
              {ProgramControl::VideoPid, "8192"}},
             true,
             "Video Pid: [32,  8191]",
             ProgramControl::VideoPid},
            {{{ProgramControl::AudioPid1, "31"}},
             false,
             "Audio Pid1:  [32,  8191]",
             ProgramControl::AudioPid1},
            {{{ProgramControl::AudioPid2, "0"}, {ProgramControl::AudioPid3, "100"}},
             false,
             "Audio Pid2:  0 or [32,  8191]",
             ProgramControl::AudioPid2},
            {{{ProgramControl::AudioPid2, "300"}, {ProgramControl::AudioPid3, "9000"}},
             false,
             "Audio Pid3:  0 or [32,  8191]",
             ProgramControl::AudioPid3},
            {{{ProgramControl::PcrPid, "0"}},
             false,
             "PCR Pid: [32,  8191]",
             ProgramControl::PcrPid},
            {{{ProgramControl::AudioPid1, "1x"}},
             false,
             cf::kMsgEnterUnsigned,
             ProgramControl::AudioPid1},
        };
        ProgramRig rig;
        const int s = rig.AddEditable();
        for (const Case& c : cases) {
            // Cleared so each case sees only its own message.
            rig.d.prompter.clear();
            auto dialog = rig.Open(cf::ProgramInfoMode::Edit, 0);
            if (c.radio)
                QVERIFY(dialogtest::ClickEntry(List(dialog.get(), ProgramControl::ChannelType), 1));
            for (const auto& [id, text] : c.typed)
                TypeInto(Edit(dialog.get(), id), QString::fromLatin1(text));
            dialogtest::ClickOk(dialog.get());
            // A refused OK leaves the dialog open.
            QVERIFY2(dialog->isVisible(), c.message);
            const std::vector<std::string>& shown = rig.d.prompter.messages();
            // On failure the report shows the expected text and the first one shown.
            QVERIFY2(
                shown == std::vector<std::string>{c.message},
                (std::string(c.message) + " <> " + (shown.empty() ? "" : shown.front())).c_str());
            QLineEdit* focused = Edit(dialog.get(), c.focus);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(focused));
            // The refused edit has focus with its whole text selected, ready to be retyped.
            QCOMPARE(focused->selectedText(), focused->text());
        }
        // Eight refused OKs left the stored value untouched.
        QCOMPARE(rig.Get(s, "Video Pid"), std::string("512"));  // nothing was stored
    }

    // A PCR PID of 0 is refused on its own, but once a service ID is typed the edit is disabled
    // and OK stores 8191 instead.
    void aServiceIdAcceptsLowPidsAsNone() {
        ProgramRig rig;
        const int s = rig.AddEditable();
        auto dialog = rig.Open(cf::ProgramInfoMode::Edit, 0);
        TypeInto(Edit(dialog.get(), ProgramControl::PcrPid), QStringLiteral("0"));
        TypeInto(Edit(dialog.get(), ProgramControl::ServiceId), QStringLiteral("5"));
        QVERIFY(!Edit(dialog.get(), ProgramControl::PcrPid)->isEnabled());
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(rig.d.prompter.messages().empty());
        QCOMPARE(Edit(dialog.get(), ProgramControl::PcrPid)->text(), QStringLiteral("8191"));
        QCOMPARE(rig.Get(s, "PCR Pid"), std::string("8191"));
        QCOMPARE(rig.Get(s, "Service ID"), std::string("5"));
    }

    // A radio filter fixes the type to Radio and the video PID to a disabled 8191; a TV filter
    // fixes the type to TV and leaves the video edit enabled at 0.
    void newProgramDefaultsFollowTheFilter() {
        ProgramRig rig;
        auto radio = rig.Open(cf::ProgramInfoMode::Insert, 0, cf::kFilterRadio);
        QComboBox* type = List(radio.get(), ProgramControl::ChannelType);
        QCOMPARE(type->currentText(), QStringLiteral("Radio"));
        QVERIFY(!type->isEnabled());
        QLineEdit* video = Edit(radio.get(), ProgramControl::VideoPid);
        QCOMPARE(video->text(), QStringLiteral("8191"));
        QVERIFY(!video->isEnabled());
        auto tv = rig.Open(cf::ProgramInfoMode::Insert, 0, cf::kFilterTv);
        QCOMPARE(List(tv.get(), ProgramControl::ChannelType)->currentText(), QStringLiteral("TV"));
        QVERIFY(!List(tv.get(), ProgramControl::ChannelType)->isEnabled());
        QVERIFY(Edit(tv.get(), ProgramControl::VideoPid)->isEnabled());
        QCOMPARE(Edit(tv.get(), ProgramControl::VideoPid)->text(), QStringLiteral("0"));
    }

    // Switching to Radio forces video to 8191 and disables it; switching back to TV restores the
    // stored 512, not the typed 600.
    void typeAndServiceIdChangesSwitchThePidEdits() {
        ProgramRig rig;
        rig.AddEditable();
        auto dialog = rig.Open(cf::ProgramInfoMode::Edit, 0);
        QComboBox* type = List(dialog.get(), ProgramControl::ChannelType);
        QLineEdit* video = Edit(dialog.get(), ProgramControl::VideoPid);
        TypeInto(video, QStringLiteral("600"));
        QVERIFY(dialogtest::ClickEntry(type, 1));  // Radio
        QCOMPARE(video->text(), QStringLiteral("8191"));
        QVERIFY(!video->isEnabled());
        QVERIFY(dialogtest::ClickEntry(type, 0));  // TV brings the stored PID back
        QCOMPARE(video->text(), QStringLiteral("512"));
        QVERIFY(video->isEnabled());
        QLineEdit* serviceId = Edit(dialog.get(), ProgramControl::ServiceId);
        TypeInto(serviceId, QStringLiteral("12"));
        // A nonzero service ID disables every PID edit; a 0 enables them again.
        for (ProgramControl id :
             {ProgramControl::VideoPid, ProgramControl::AudioPid1, ProgramControl::AudioPid2,
              ProgramControl::AudioPid3, ProgramControl::PcrPid})
            QVERIFY(!Edit(dialog.get(), id)->isEnabled());
        TypeInto(serviceId, QStringLiteral("0"));
        QVERIFY(video->isEnabled());
        QVERIFY(Edit(dialog.get(), ProgramControl::PcrPid)->isEnabled());
    }

    void groupEntriesToggleOnlyWhenChosenInTheOpenList() {
        ProgramRig rig;
        const int s = rig.AddEditable();  // member of group 1
        auto dialog = rig.Open(cf::ProgramInfoMode::Edit, 0);
        QComboBox* group = List(dialog.get(), ProgramControl::Group);
        // Icons are compared as 16-pixel images, marking members and non-members.
        const QImage member = GroupMemberIcon(true).pixmap(16).toImage();
        const QImage other = GroupMemberIcon(false).pixmap(16).toImage();
        QCOMPARE(group->itemIcon(0).pixmap(16).toImage(), member);
        QCOMPARE(group->itemIcon(5).pixmap(16).toImage(), other);
        // Memberships are checked entries, and the closed list names them.
        auto checked = [group](int i) {
            return group->itemData(i, Qt::CheckStateRole).toInt() == Qt::Checked;
        };
        auto* box = static_cast<GroupListBox*>(group);
        QVERIFY(checked(0));
        QVERIFY(!checked(5));
        QCOMPARE(box->Summary(), QStringLiteral("Group 1"));
        // Entries 0 and 5 swap: group 1 off, group 6 on; entry 2 is then turned on and off again.
        QVERIFY(dialogtest::ClickEntry(group, 0));
        QVERIFY(dialogtest::ClickEntry(group, 5));
        QCOMPARE(group->itemIcon(0).pixmap(16).toImage(), other);
        QCOMPARE(group->itemIcon(5).pixmap(16).toImage(), member);
        QVERIFY(!checked(0));
        QVERIFY(checked(5));
        QVERIFY(dialogtest::ClickEntry(group, 2));
        // The closed list joins the member labels with ", " in entry order.
        QCOMPARE(box->Summary(), QStringLiteral("Group 3, Group 6"));
        QVERIFY(dialogtest::ClickEntry(group, 2));
        // Closing the list without choosing, and moving through the closed list, toggle nothing.
        group->showPopup();
        QTest::keyClick(group->view(), Qt::Key_Escape);
        QVERIFY(!group->view()->isVisible());
        group->setFocus();
        QTest::keyClick(group, Qt::Key_Down);
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(rig.d.Number(cf::kProgNode, s, "Favorite Group"), 1u << 5);
    }

    // Reset brings back the values the dialog opened with, including a service ID of 0, which
    // re-enables the video edit.
    void resetRestoresTheOpeningValues() {
        ProgramRig rig;
        rig.AddEditable();
        auto dialog = rig.Open(cf::ProgramInfoMode::Edit, 0);
        TypeInto(Edit(dialog.get(), ProgramControl::ChannelName), QStringLiteral("Other"));
        TypeInto(Edit(dialog.get(), ProgramControl::ServiceId), QStringLiteral("7"));
        dialogtest::Click(dialog.get(), int(ProgramControl::Reset));
        QCOMPARE(Edit(dialog.get(), ProgramControl::ChannelName)->text(),
                 QStringLiteral("Das Erste"));
        QCOMPARE(Edit(dialog.get(), ProgramControl::ServiceId)->text(), QStringLiteral("0"));
        QVERIFY(Edit(dialog.get(), ProgramControl::VideoPid)->isEnabled());

        // For an insert, Reset returns to the defaults that follow the filter.
        auto insert = rig.Open(cf::ProgramInfoMode::Insert, 0, cf::kFilterRadio);
        TypeInto(Edit(insert.get(), ProgramControl::ChannelName), QStringLiteral("Other"));
        dialogtest::Click(insert.get(), int(ProgramControl::Reset));
        QCOMPARE(Edit(insert.get(), ProgramControl::ChannelName)->text(),
                 QStringLiteral("New Channel"));
        QCOMPARE(Edit(insert.get(), ProgramControl::VideoPid)->text(), QStringLiteral("8191"));
    }

    void namesStopAtSeventeenCharacters() {
        ProgramRig rig;
        const int s = rig.AddEditable();
        auto dialog = rig.Open(cf::ProgramInfoMode::Edit, 0);
        QLineEdit* name = Edit(dialog.get(), ProgramControl::ChannelName);
        // The edit takes at most 17 characters; name_len stores twice that, 34.
        TypeInto(name, QStringLiteral("ABCDEFGHIJKLMNOPQR"));  // 18 typed, 17 taken
        QCOMPARE(name->text(), QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(rig.Get(s, "name_len"), std::string("34"));
        QCOMPARE(rig.Get(s, "Service Name"), std::string("ABCDEFGHIJKLMNOPQ"));
    }

    // Programs 1..1023 already hold every program number of the TP, so OK reports
    // kMsgNoProgramNumber, rejects and closes the dialog.
    void aProgramThatCannotBeCreatedIsReportedAndNothingStored() {
        ProgramRig rig(1023);  // every program number of the TP taken
        rig.node.slots = {0, 1};
        const int live = rig.d.db.LiveNodeCount();
        auto dialog = rig.Open(cf::ProgramInfoMode::Insert, 0);
        TypeInto(Edit(dialog.get(), ProgramControl::VideoPid), QStringLiteral("100"));
        TypeInto(Edit(dialog.get(), ProgramControl::AudioPid1), QStringLiteral("101"));
        TypeInto(Edit(dialog.get(), ProgramControl::PcrPid), QStringLiteral("100"));
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(rig.d.prompter.messages(), std::vector<std::string>{cf::kMsgNoProgramNumber});
        // Slots, node count and existing programs are unchanged; the rig's programs carry no
        // "Video Pid", which reads back as "0".
        QCOMPARE(rig.node.slots, (std::vector<uint32_t>{0, 1}));
        QCOMPARE(rig.d.db.LiveNodeCount(), live);
        QCOMPARE(rig.Get(0, "Video Pid"), std::string("0"));
    }
};

CHANFORGE_UI_TEST(ProgramInfoDialogTest)
#include "ProgramInfoDialogTest.moc"
