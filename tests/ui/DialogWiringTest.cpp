// The edit dialogs reached from the running editor: the tree's Add and Edit,
// the list's Insert, Edit (Enter, double click), Move and Switch Channel, the
// favourite-group commands and the SatCodex open path. The walk adds a
// satellite, a TP and programs, edits them, groups and renames, saves and
// reopens the file and finds everything as entered.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

#include "CChanForgeView.h"
#include "CMainFrame.h"
#include "CNavigator.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "DialogTestSupport.h"
#include "FavoriteGroupEditDialog.h"
#include "GroupRenameDialog.h"
#include "ImportBuilders.h"
#include "ImportText.h"
#include "IndexDialog.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ProgramInfoDialog.h"
#include "ProgramListModel.h"
#include "SatelliteInfoDialog.h"
#include "SetDefaultValueDialog.h"
#include "TemplateLoader.h"
#include "TpInfoDialog.h"
#include "UiTestMain.h"

using cf::ProgramControl;
using cf::SatelliteControl;
using cf::TpControl;
using dialogtest::ControlOf;
using dialogtest::OnModal;
using dialogtest::TypeInto;

namespace {

// The editor with its own dialogs over a recording prompter and an in-memory
// profile, the bundled template compiled into its script folder.
struct Editor {
    // Writes the bundled schema's compiled bytes as script.ini, then points the frame at that
    // folder before loading the template. The location has to be set first, or the startup load
    // would look somewhere else.
    Editor() {
        std::vector<uint8_t> script;
        cf::test::BundledSchema().SaveSchemaBytes(script);
        cf::test::WriteBytes(dir.Path("script.ini"), script);
        // No dialog script is passed, so commands open the editor's real modal dialogs, and
        // OnModal answers them.
        frame = std::make_unique<CMainFrame>(prompter, profile);
        frame->SetScriptLocation(cf::ScriptLocation{dir.Path("."), dir.Path("config")});
        frame->LoadTemplateAtStartup();
        frame->resize(1000, 700);
        frame->show();
        // Failing to become active only logs a warning; the key presses later on would then fail
        // at their own checks.
        if (!QTest::qWaitForWindowActive(frame.get())) qWarning("editor not active");
    }

    CNavigator& Tree() { return *frame->GetNavigator(); }
    CChanForgeView& List() { return *frame->GetProgramList(); }
    cf::NavigatorModel& Model() { return frame->Navigator(); }
    cf::ChannelDatabase& Db() { return frame->Database(); }
    void Select(cf::NavItem* item) { Tree().SelectNavItem(item); }
    // A key on the tree or the list, as the user presses it there.
    void KeyOnTree(Qt::Key key) {
        Tree().setFocus();
        QTest::keyClick(&Tree(), key);
    }
    void KeyOnList(Qt::Key key) {
        List().setFocus();
        QTest::keyClick(&List(), key);
    }
    // The row of the list whose name is name, or -1.
    int Row(const std::string& name) {
        // Column 1 holds the program name, and the first row with a matching name wins.
        for (int r = 0; r < List().List().RowCount(); ++r)
            if (List().List().CellText(r, 1) == name) return r;
        return -1;
    }
    std::string Get(int kind, int slot, const char* field) {
        std::string text;
        Db().GetNodeData(kind, slot, Db().FieldIndexByName(kind, field, true), text, 0, true);
        return text;
    }
    // The live program slot named name, or -1.
    int ProgramSlot(const std::string& name) {
        // Dead slots are skipped, so a deleted program is never found by its old name.
        for (int s = 0; s < Db().View(cf::kProgNode).count(); ++s)
            if (Db().View(cf::kProgNode).IsLive(s) && Get(cf::kProgNode, s, "Service Name") == name)
                return s;
        return -1;
    }

    // The members are destroyed in reverse order, so the frame goes first while the prompter and
    // profile it refers to are still alive.
    cf::test::TempDir dir;
    cf::RecordingPrompter prompter;
    cf::MemoryProfile profile;
    std::unique_ptr<CMainFrame> frame;
};

// Clicks OK; a dialog that refuses is closed anyway and the walk fails.
template <class T>
void Confirm(T& dialog, bool* refused) {
    // A dialog that is still visible after OK has refused its input, for example because a check
    // failed. Rejecting it ends the modal loop so that the command returns and the test can fail
    // instead of hanging.
    dialogtest::ClickOk(&dialog);
    if (dialog.isVisible()) {
        *refused = true;
        dialog.reject();
    }
}

void FillProgram(ProgramInfoDialog& dialog, const char* name, const char* video, const char* audio,
                 bool* refused) {
    TypeInto(ControlOf<QLineEdit>(&dialog, ProgramControl::ChannelName), QString::fromLatin1(name));
    TypeInto(ControlOf<QLineEdit>(&dialog, ProgramControl::VideoPid), QString::fromLatin1(video));
    TypeInto(ControlOf<QLineEdit>(&dialog, ProgramControl::AudioPid1), QString::fromLatin1(audio));
    // The PCR PID is given the video PID's value.
    TypeInto(ControlOf<QLineEdit>(&dialog, ProgramControl::PcrPid), QString::fromLatin1(video));
    Confirm(dialog, refused);
}

// Saves a list of one satellite, one TP and two programs and opens it.
bool OpenSmallList(Editor& ed) {
    // A separate prompter keeps any messages from building the source database out of the editor's
    // prompter.
    cf::RecordingPrompter quiet;
    cf::ChannelDatabase source(cf::test::BundledSchema(), quiet);
    cf::test::FillDatabase(source, 1, 1, 2);
    const std::string path = ed.dir.Path("list.udf");
    if (!cf::SaveUserFile(source, path)) return false;
    ed.frame->OpenFile(path);
    // True only if the frame actually switched to the saved file, that is, if the open succeeded.
    return ed.frame->CurrentPath() == path;
}

}  // namespace

class DialogWiringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addEditGroupSaveAndReopen() {
        Editor ed;
        QVERIFY(OpenSmallList(ed));
        // A file that has just been opened starts out unmodified.
        QVERIFY(ed.frame->ModifiedFlag() == false);
        // Both flags are shared by every step and checked right after each command, so a failure
        // points at the step that caused it.
        bool missed = false;
        bool refused = false;

        // Insert in the tree on "Satellite Information" adds a satellite.
        cf::NavItem* root = ed.Model().SatelliteRootItem();
        const int satellitesBefore = root->childCount();
        ed.Select(root);
        // The handler has to be armed before the key is pressed, because the dialog runs modally:
        // its timer fires inside the dialog's own event loop while the key press has not yet
        // returned.
        OnModal<SatelliteInfoDialog>(
            [&](SatelliteInfoDialog& d) {
                TypeInto(ControlOf<QLineEdit>(&d, SatelliteControl::Name),
                         QStringLiteral("Hotbird"));
                // Longitude 13.0 comes back after the reopen as sat_orbit "130".
                TypeInto(ControlOf<QLineEdit>(&d, SatelliteControl::Longitude),
                         QStringLiteral("13.0"));
                ControlOf<QComboBox>(&d, SatelliteControl::LnbType)->setCurrentIndex(2);
                Confirm(d, &refused);
            },
            &missed);
        ed.KeyOnTree(Qt::Key_Insert);
        QVERIFY(!missed && !refused);
        QCOMPARE(root->childCount(), satellitesBefore + 1);
        // The new satellite is expected to be the root's last child.
        cf::NavItem* satellite = root->child(root->childCount() - 1);
        QCOMPARE(satellite->text(), std::string("Hotbird"));
        QVERIFY(ed.frame->ModifiedFlag());

        // Add Information on the new satellite adds a TP.
        ed.Select(satellite);
        OnModal<TpInfoDialog>(
            [&](TpInfoDialog& d) {
                TypeInto(ControlOf<QLineEdit>(&d, TpControl::Frequency), QStringLiteral("11954"));
                ControlOf<QComboBox>(&d, TpControl::Polarization)->setCurrentIndex(1);
                TypeInto(ControlOf<QLineEdit>(&d, TpControl::SymbolRate), QStringLiteral("27500"));
                Confirm(d, &refused);
            },
            &missed);
        ed.Tree().RunCommand(cf::NavCommand::AddInformation);
        QVERIFY(!missed && !refused);
        QCOMPARE(satellite->childCount(), 1);
        cf::NavItem* tp = satellite->child(0);
        // The item text is built from the TP's fields: the first TP, frequency 11954, polarization
        // entry 1 shown as V, and symbol rate 27500.
        QCOMPARE(tp->text(), std::string("[ 1 ]  TP_11954_V_27500"));

        // Insert Channel into the empty TP, then Insert (key) before the first row.
        ed.Select(tp);
        QCOMPARE(ed.List().List().RowCount(), 0);
        OnModal<ProgramInfoDialog>(
            [&](ProgramInfoDialog& d) { FillProgram(d, "First", "100", "101", &refused); },
            &missed);
        // On an empty list, the command stands in for the Insert key because no row can be
        // selected.
        ed.List().RunCommand(cf::ListCommand::InsertChannel);
        QVERIFY(!missed && !refused);
        QCOMPARE(ed.List().List().RowCount(), 1);
        // With row 0 selected, Insert puts the new program before it, so Second lands at row 0.
        ed.List().SelectRow(0);
        OnModal<ProgramInfoDialog>(
            [&](ProgramInfoDialog& d) { FillProgram(d, "Second", "200", "201", &refused); },
            &missed);
        ed.KeyOnList(Qt::Key_Insert);
        QVERIFY(!missed && !refused);
        QCOMPARE(ed.Row("Second"), 0);
        QCOMPARE(ed.Row("First"), 1);

        // Enter edits the selected row; a double click opens it too (Cancel here).
        ed.List().SelectRow(ed.Row("First"));
        OnModal<ProgramInfoDialog>(
            [&](ProgramInfoDialog& d) {
                // Edit opens with the selected program's stored values already filled in.
                QCOMPARE(ControlOf<QLineEdit>(&d, ProgramControl::ChannelName)->text(),
                         QStringLiteral("First"));
                TypeInto(ControlOf<QLineEdit>(&d, ProgramControl::AudioPid2),
                         QStringLiteral("102"));
                TypeInto(ControlOf<QLineEdit>(&d, ProgramControl::ServiceId),
                         QStringLiteral("28106"));
                Confirm(d, &refused);
            },
            &missed);
        ed.KeyOnList(Qt::Key_Return);
        QVERIFY(!missed && !refused);
        // Cancel leaves nothing else to observe, so this flag is the proof that the double click
        // opened the dialog.
        bool doubleClicked = false;
        OnModal<ProgramInfoDialog>(
            [&](ProgramInfoDialog& d) {
                doubleClicked = true;
                TypeInto(ControlOf<QLineEdit>(&d, ProgramControl::ChannelName),
                         QStringLiteral("Dropped"));
                dialogtest::ClickCancel(&d);
            },
            &missed);
        // The double click goes to the centre of the name cell in Second's row.
        const QRect cell = ed.List().visualRect(ed.List().model()->index(ed.Row("Second"), 1));
        QTest::mouseDClick(ed.List().viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!missed && doubleClicked);
        // Cancel drops the typed name, so no row named Dropped exists.
        QCOMPARE(ed.Row("Dropped"), -1);

        // Move Channel and Switch Channel ask for a row number. Selecting the
        // TP again lists its programs in database order: First, Second.
        ed.Select(satellite);
        ed.Select(tp);
        QCOMPARE(ed.Row("First"), 0);
        ed.List().SelectRow(ed.Row("Second"));
        OnModal<IndexDialog>(
            [&](IndexDialog& d) {
                // The row numbers in this dialog are 1-based, so 1 moves Second to the top.
                TypeInto(d.Edit(), QStringLiteral("1"));
                Confirm(d, &refused);
            },
            &missed);
        ed.List().RunCommand(cf::ListCommand::MoveChannel);
        QVERIFY(!missed && !refused);
        QCOMPARE(ed.Row("Second"), 0);
        QCOMPARE(ed.Row("First"), 1);
        ed.List().SelectRow(0);
        OnModal<IndexDialog>(
            [&](IndexDialog& d) {
                // With Second at row 0 selected, Switch with row 2 swaps the two programs, and
                // First is back on top.
                TypeInto(d.Edit(), QStringLiteral("2"));
                Confirm(d, &refused);
            },
            &missed);
        ed.List().RunCommand(cf::ListCommand::SwitchChannel);
        QVERIFY(!missed && !refused);
        QCOMPARE(ed.Row("First"), 0);

        // Enter on a TP in the tree edits it and renames its item.
        ed.Select(tp);
        OnModal<TpInfoDialog>(
            [&](TpInfoDialog& d) {
                // Only the frequency changes, so polarization V and rate 27500 stay in the item's
                // text.
                TypeInto(ControlOf<QLineEdit>(&d, TpControl::Frequency), QStringLiteral("12100"));
                Confirm(d, &refused);
            },
            &missed);
        ed.KeyOnTree(Qt::Key_Return);
        QVERIFY(!missed && !refused);
        QCOMPARE(tp->text(), std::string("[ 1 ]  TP_12100_V_27500"));

        // Edit Group puts both programs into group 1; Enter on the group renames it.
        cf::NavItem* group = ed.Model().FavoriteRootItem()->child(0);
        ed.Select(group);
        OnModal<FavoriteGroupEditDialog>(
            [&](FavoriteGroupEditDialog& d) {
                QTreeView* list = d.List();
                // Rows are picked by name, because the dialog lists the programs in its own order.
                for (int r = 0; r < list->model()->rowCount(); ++r) {
                    const QString name = list->model()->index(r, 0).data().toString();
                    if (name == QStringLiteral("First") || name == QStringLiteral("Second"))
                        list->selectionModel()->select(
                            list->model()->index(r, 0),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
                dialogtest::Click(&d, FavoriteGroupEditDialog::kAddId);
                Confirm(d, &refused);
            },
            &missed);
        ed.List().RunCommand(cf::ListCommand::EditGroup);
        QVERIFY(!missed && !refused);
        // Both programs are now in the selected group's list.
        QVERIFY(ed.Row("First") >= 0 && ed.Row("Second") >= 0);
        OnModal<GroupRenameDialog>(
            [&](GroupRenameDialog& d) {
                TypeInto(d.Edit(), QStringLiteral("News"));
                Confirm(d, &refused);
            },
            &missed);
        // The group is still selected in the tree, so Enter there opens the rename dialog and not
        // an edit of a TP.
        ed.KeyOnTree(Qt::Key_Return);
        QVERIFY(!missed && !refused);
        QCOMPARE(group->text(), std::string("News"));
        // The whole walk must not raise a single message.
        QVERIFY(ed.prompter.messages().empty());

        // Save, close, reopen: everything is there as entered.
        ed.frame->OnFileSave();
        QVERIFY(!ed.frame->ModifiedFlag());
        const std::string path = ed.frame->CurrentPath();
        // Closing the file must succeed now that it has been saved.
        QVERIFY(ed.frame->CloseCurrentFile());
        ed.frame->OpenFile(path);
        QVERIFY(ed.frame->ModifiedFlag() == false);
        cf::NavItem* sat = nullptr;
        // Reopening rebuilds the tree, so the root is fetched again and nothing relies on item
        // pointers from before the reopen.
        root = ed.Model().SatelliteRootItem();
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text() == "Hotbird") sat = root->child(i);
        QVERIFY(sat);
        QCOMPARE(sat->childCount(), 1);
        QCOMPARE(sat->child(0)->text(), std::string("[ 1 ]  TP_12100_V_27500"));
        // The satellite node's slotOrGroup gives its slot in the satellite view.
        const int satSlot = int(sat->node()->slotOrGroup);
        QCOMPARE(ed.Get(cf::kSatNode, satSlot, "sat_orbit"), std::string("130"));
        QCOMPARE(ed.Get(cf::kSatNode, satSlot, "lnb_type"), std::string("32"));
        const int first = ed.ProgramSlot("First");
        const int second = ed.ProgramSlot("Second");
        QVERIFY(first >= 0 && second >= 0);
        QCOMPARE(ed.Get(cf::kProgNode, first, "Audio Pid2"), std::string("102"));
        QCOMPARE(ed.Get(cf::kProgNode, first, "Service ID"), std::string("28106"));
        QCOMPARE(ed.Get(cf::kProgNode, second, "Video Pid"), std::string("200"));
        // Each program's sat_id holds the new satellite's node id, which ties the programs to it
        // in the saved file.
        QCOMPARE(ed.Get(cf::kProgNode, second, "sat_id"), std::to_string(sat->node()->id));
        QCOMPARE(ed.Get(cf::kProgNode, first, "Favorite Group"), std::string("1"));
        QCOMPARE(ed.Get(cf::kProgNode, second, "Favorite Group"), std::string("1"));
        QCOMPARE(ed.Get(cf::kProgNode, first, "name_len"), std::string("10"));
        QCOMPARE(ed.Model().FavoriteRootItem()->child(0)->text(), std::string("News"));
        ed.Select(sat->child(0));
        // Both programs come back under the reopened TP.
        QCOMPARE(ed.List().List().RowCount(), 2);
    }

    // A radio program as lists carry it (video PID 0, no service ID) saves
    // unchanged: its video PID edit is disabled and not checked.
    void aRadioProgramSavesUnchanged() {
        Editor ed;
        cf::RecordingPrompter quiet;
        cf::ChannelDatabase source(cf::test::BundledSchema(), quiet);
        cf::test::FillDatabase(source, 1, 1, 2);
        // WriteNodeName sets slot 0's name together with its length field.
        cf::WriteNodeName(source, cf::kProgNode, 0,
                          source.FieldIndexByName(cf::kProgNode, "Service Name", true),
                          source.FieldIndexByName(cf::kProgNode, "name_len", true), "BR-KLASSIK");
        // Both programs get the same radio values: video PID 0, service ID 0 and a single audio
        // PID that also serves as the PCR PID.
        for (int slot : {0, 1})
            for (const auto& [field, value] :
                 {std::pair{"Service Type", "0"}, {"Video Pid", "0"}, {"Service ID", "0"},
                  {"audio_count", "1"}, {"Audio Pid1", "4101"}, {"Audio Pid2", "0"},
                  {"Audio Pid3", "0"},
                  {"PCR Pid", "4101"}})
                QVERIFY(source.SetNodeData(cf::kProgNode, slot,
                                           source.FieldIndexByName(cf::kProgNode, field, true),
                                           value, true));
        const std::string path = ed.dir.Path("radio.udf");
        QVERIFY(cf::SaveUserFile(source, path));
        ed.frame->OpenFile(path);
        QVERIFY(ed.Row("BR-KLASSIK") >= 0);
        ed.List().SelectRow(ed.Row("BR-KLASSIK"));
        bool missed = false;
        bool refused = false;
        bool videoEnabled = true;
        OnModal<ProgramInfoDialog>(
            [&](ProgramInfoDialog& d) {
                // The enabled state is read before OK, while the dialog still exists.
                videoEnabled = ControlOf<QLineEdit>(&d, ProgramControl::VideoPid)->isEnabled();
                Confirm(d, &refused);
            },
            &missed);
        ed.KeyOnList(Qt::Key_Return);
        QVERIFY(!missed);
        QVERIFY(!videoEnabled);
        // If the dialog refused the values, the failure shows the first message the prompter
        // recorded.
        QVERIFY2(!refused, ed.prompter.messages().empty() ? "" : ed.prompter.messages()[0].c_str());
        // Editing and confirming keeps video PID 0 rather than demanding a real one.
        QCOMPARE(ed.Get(cf::kProgNode, ed.ProgramSlot("BR-KLASSIK"), "Video Pid"), std::string("0"));
    }

    // The rename takes no more than the stored name holds, and says so.
    void aGroupNameKeepsToItsField() {
        Editor ed;
        QVERIFY(OpenSmallList(ed));
        QVERIFY(ed.Db().FavoriteGroups());
        // NameRoom is the stored name's size in bytes.
        const size_t room = ed.Db().FavoriteGroups()->NameRoom();
        // The typed name is 43 ASCII characters, so any room under 43 forces a cut.
        QVERIFY(room > 0 && room < 43);
        cf::NavItem* group = ed.Model().FavoriteRootItem()->child(0);
        ed.Select(group);
        bool missed = false;
        bool refused = false;
        QString kept, said;
        OnModal<GroupRenameDialog>(
            [&](GroupRenameDialog& d) {
                TypeInto(d.Edit(), QStringLiteral("Nachrichten und Dokumentationen aus aller W"));
                kept = d.Edit()->text();
                said = d.RoomLabel() ? d.RoomLabel()->text() : QString();
                Confirm(d, &refused);
            },
            &missed);
        ed.KeyOnTree(Qt::Key_Return);
        QVERIFY(!missed && !refused);
        // ASCII has one byte per character, so the kept text is the first room characters. With
        // room 20, the label would read "20 of 20 bytes: the name is full".
        const QString expected = QStringLiteral("Nachrichten und Dokumentationen aus aller W")
                                     .left(qsizetype(room));
        QCOMPARE(kept, expected);
        QCOMPARE(said, QStringLiteral("%1 of %1 bytes: the name is full").arg(room));
        // The tree item shows the cut name, the same as the edit.
        QCOMPARE(QString::fromStdString(group->text()), expected);

        // Characters of several bytes count with all of them and are never cut.
        OnModal<GroupRenameDialog>(
            [&](GroupRenameDialog& d) {
                // The two-byte characters here count two bytes each toward the room.
                TypeInto(d.Edit(), QString::fromUtf8("\xC3\x84rger ohne \xC3\x84rger \xC3\x84rger"));
                kept = d.Edit()->text();
                Confirm(d, &refused);
            },
            &missed);
        ed.KeyOnTree(Qt::Key_Return);
        QVERIFY(!missed && !refused);
        // The cut keeps the UTF-8 length within the room; the prefix check shows that at least the
        // first words survive.
        QVERIFY(size_t(kept.toUtf8().size()) <= room);
        QVERIFY(kept.startsWith(QString::fromUtf8("\xC3\x84rger ohne")));
        // The stored name, as the tree shows it, is exactly what the edit kept.
        QCOMPARE(QString::fromStdString(group->text()), kept);
    }

    void sdxOpenAsksForTheAudioChannelAndKeepsTheChoice() {
        Editor ed;
        const std::string path = ed.dir.Path("list.sdx");
        // Opening an SDX file is what brings up the default-value dialog.
        QVERIFY(cf::test::WriteScratchFile(path, cf::test::GenerateSdx(6, 1, 2)));
        bool missed = false;
        OnModal<SetDefaultValueDialog>(
            [&](SetDefaultValueDialog& d) {
                // The ids 1075 and 1078 are the radio buttons for Left and Mono, as the trailing
                // comments on these lines say.
                QVERIFY(ControlOf<QRadioButton>(&d, 1075)->isChecked());  // Left at start
                ControlOf<QRadioButton>(&d, 1078)->click();               // Mono
                dialogtest::ClickOk(&d);
            },
            &missed);
        ed.frame->OpenFile(path);
        QVERIFY(!missed);
        // Choosing Mono sets the frame's default audio channel to 3, and that value is written
        // into the imported programs.
        QCOMPARE(ed.frame->DefaultAudioChannel(), 3);
        QVERIFY(ed.Db().View(cf::kProgNode).IsLive(0));
        QCOMPARE(ed.Get(cf::kProgNode, 0, "audio_channel"), std::string("3"));

        // The file is closed so that opening it again shows the dialog a second time.
        QVERIFY(ed.frame->CloseCurrentFile());
        bool offeredMono = false;
        OnModal<SetDefaultValueDialog>(
            [&](SetDefaultValueDialog& d) {
                // Mono is preselected this time, because the frame remembered the earlier choice.
                offeredMono = ControlOf<QRadioButton>(&d, 1078)->isChecked();
                dialogtest::ClickCancel(&d);
            },
            &missed);
        ed.frame->OpenFile(path);
        QVERIFY(!missed && offeredMono);
        // The reopened program still has audio_channel "3" after Cancel.
        QCOMPARE(ed.Get(cf::kProgNode, 0, "audio_channel"), std::string("3"));
    }
};

CHANFORGE_UI_TEST(DialogWiringTest)
#include "DialogWiringTest.moc"
