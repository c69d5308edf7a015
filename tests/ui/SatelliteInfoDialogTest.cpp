// The satellite and TP dialogs filled through their widgets: lists, modes,
// the longitude conversion, refusals with their focus, and what OK stores.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "DialogTestSupport.h"
#include "NavigatorModel.h"
#include "SatelliteInfoDialog.h"
#include "TpInfoDialog.h"
#include "UiTestMain.h"

using cf::SatelliteControl;
using cf::TpControl;
using dialogtest::ControlOf;
using dialogtest::TypeInto;

namespace {

// Each control enum gets its own overload, so a call with a SatelliteControl or a TpControl id
// resolves to the matching lookup without casting the id at the call site.
QLineEdit* Edit(const QWidget* dialog, SatelliteControl id) {
    return ControlOf<QLineEdit>(dialog, id);
}
QComboBox* List(const QWidget* dialog, SatelliteControl id) {
    return ControlOf<QComboBox>(dialog, id);
}
QLineEdit* Edit(const QWidget* dialog, TpControl id) { return ControlOf<QLineEdit>(dialog, id); }

// Holds one database, one navigation node and the root item that the node hangs under; every test
// builds a fresh rig so records and prompter messages never carry over between tests.
struct SatelliteRig {
    // The node's parent points at the rig's own root, so the node and the dialogs opened on it
    // always have a parent item.
    SatelliteRig() { node.parentItem = &root; }
    // A satellite record; the node edits it.
    int AddSatellite(std::initializer_list<std::pair<const char*, std::string>> fields) {
        // Adds the record, then turns the rig's node into a satellite node for that slot and
        // copies the record's stored satname into the node's name, so an Edit dialog opened on the
        // node starts from what the database holds.
        const int slot = d.Add(cf::kSatNode, fields);
        node.kind = cf::kNavSatellite;
        node.slotOrGroup = uint32_t(slot);
        node.name = d.Get(cf::kSatNode, slot, "satname");
        return slot;
    }
    template <class Dialog, class... Args>
    std::unique_ptr<Dialog> Open(Args&&... args) {
        // Every dialog type is built from the rig's database first, followed by the test's own
        // arguments (mode, node and, for the TP dialog, a number).
        auto dialog = std::make_unique<Dialog>(d.db, std::forward<Args>(args)...);
        dialog->show();
        // Waiting for activation lets focus checks after a refusal compare against a focused
        // widget; if activation times out, only a warning is printed and the test goes on.
        if (!QTest::qWaitForWindowActive(dialog.get())) qWarning("dialog not active");
        return dialog;
    }
    // Reads a field back as text, which is how every stored value is checked, for example "10750"
    // for lnb_high.
    std::string Get(int kind, int slot, const char* field) { return d.Get(kind, slot, field); }

    dialogtest::Db d;
    cf::NavNode node;
    cf::NavItem root;
};

}  // namespace

class SatelliteInfoDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Add mode on a fresh node: checks every list's entries, fills each control through its
    // widget, presses OK and then reads every stored field back from the database.
    void addModeOffersEveryListAndStoresTheNewSatellite() {
        SatelliteRig rig;
        rig.AddSatellite({{"sat_id", "1"}, {"satname", "Astra"}});
        // A separate node for the satellite being added; the dialog gives it the name "New
        // Satellite" as it opens, before anything is typed.
        cf::NavNode added;
        added.kind = cf::kNavSatellite;
        added.parentItem = &rig.root;
        auto dialog = rig.Open<SatelliteInfoDialog>(cf::NodeDialogMode::Add, added);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Satellite Information"));
        QCOMPARE(added.name, std::string("New Satellite"));
        QCOMPARE(Edit(dialog.get(), SatelliteControl::Name)->text(),
                 QStringLiteral("New Satellite"));
        QCOMPARE(dialogtest::Entries(List(dialog.get(), SatelliteControl::Tuner)),
                 dialogtest::Texts({"None", "Tuner1_valid", "Tuner2_valid", "Both"}));
        QCOMPARE(dialogtest::Entries(List(dialog.get(), SatelliteControl::LnbType)),
                 dialogtest::Texts({"Standard", "User", "Universal"}));
        const QStringList frequencies =
            dialogtest::Entries(List(dialog.get(), SatelliteControl::FirstFrequency));
        // Twelve fixed frequency entries run from 5150 MHz to 11300 MHz.
        QCOMPARE(frequencies.size(), 12);
        QCOMPARE(frequencies.front(), QStringLiteral("5150 MHz"));
        QCOMPARE(frequencies.back(), QStringLiteral("11300 MHz"));
        // Under the default Standard LNB type, the second frequency list is empty and disabled
        // until a type with two frequencies is chosen.
        QComboBox* second = List(dialog.get(), SatelliteControl::SecondFrequency);
        QCOMPARE(second->count(), 0);
        QVERIFY(!second->isEnabled());
        const QStringList diseqc =
            dialogtest::Entries(List(dialog.get(), SatelliteControl::Diseqc));
        // 31 DiSEqC entries: "Disable" first, then fractions up to "16/16".
        QCOMPARE(diseqc.size(), 31);
        QCOMPARE(diseqc.mid(0, 4), dialogtest::Texts({"Disable", "1/2", "2/2", "1/4"}));
        QCOMPARE(diseqc.back(), QStringLiteral("16/16"));
        QCOMPARE(dialogtest::Entries(List(dialog.get(), SatelliteControl::EastWest)),
                 dialogtest::Texts({"East", "West"}));
        QCOMPARE(dialogtest::Entries(List(dialog.get(), SatelliteControl::K22)),
                 dialogtest::Texts({"OFF", "ON"}));
        QCOMPARE(dialogtest::Entries(List(dialog.get(), SatelliteControl::V12)),
                 dialogtest::Texts({"0 V", "12 V"}));
        QCOMPARE(dialogtest::Entries(List(dialog.get(), SatelliteControl::Toneburst)),
                 dialogtest::Texts({"OFF", "A", "B"}));
        QCOMPARE(Edit(dialog.get(), SatelliteControl::Longitude)->text(), QStringLiteral("0.0"));

        TypeInto(Edit(dialog.get(), SatelliteControl::Name), QStringLiteral("Hotbd"));
        // Checking this box is what makes selected_flag read "1" after OK.
        ControlOf<QCheckBox>(dialog.get(), SatelliteControl::SelectedFlag)->click();
        // Entry 3 is "Both", which stores tuner1_valid and tuner2_valid as "1".
        QVERIFY(dialogtest::ClickEntry(List(dialog.get(), SatelliteControl::Tuner), 3));
        // Choosing Universal refills both frequency lists, preselecting 9750 and 10600 MHz, and
        // enables the second list; lnb_type is then stored as 32.
        QVERIFY(
            dialogtest::ClickEntry(List(dialog.get(), SatelliteControl::LnbType), 2));  // Universal
        QCOMPARE(List(dialog.get(), SatelliteControl::FirstFrequency)->currentText(),
                 QStringLiteral("9750 MHz"));
        QCOMPARE(second->currentText(), QStringLiteral("10600 MHz"));
        QVERIFY(second->isEnabled());
        QVERIFY(dialogtest::ClickEntry(second, 9));  // 10750 MHz
        TypeInto(Edit(dialog.get(), SatelliteControl::Position), QStringLiteral("7"));
        // 13.0 with West (entry 1) is stored as sat_orbit 3470, that is 3600 minus 130 tenths of a
        // degree.
        TypeInto(Edit(dialog.get(), SatelliteControl::Longitude), QStringLiteral("13.0"));
        QVERIFY(dialogtest::ClickEntry(List(dialog.get(), SatelliteControl::EastWest), 1));
        QComboBox* diseqcList = List(dialog.get(), SatelliteControl::Diseqc);
        // The entry is looked up by its text rather than a fixed index; "3/8" ends up stored as
        // DiSEqC_type 3 and DiSEqC_port 2.
        QVERIFY(dialogtest::ClickEntry(diseqcList, int(diseqc.indexOf(QStringLiteral("3/8")))));
        QVERIFY(dialogtest::ClickEntry(List(dialog.get(), SatelliteControl::Toneburst), 2));
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // A valid form is accepted without any message.
        QVERIFY(rig.d.prompter.messages().empty());

        // The new record takes slot 1 after the existing satellite, and the next satellite id, 2,
        // is written both to the node and to sat_id.
        const int s = int(added.slotOrGroup);
        QCOMPARE(s, 1);
        QCOMPARE(added.id, 2u);
        QCOMPARE(added.name, std::string("Hotbd"));
        // name_len is twice the name's character count in every case here: "Hotbd" has 5
        // characters and stores 10.
        const std::pair<const char*, const char*> stored[] = {
            {"sat_id", "2"},        {"satname", "Hotbd"},  {"name_len", "10"},
            {"selected_flag", "1"}, {"tuner1_valid", "1"}, {"tuner2_valid", "1"},
            {"lnb_type", "32"},     {"lnb_low", "9750"},   {"lnb_high", "10750"},
            {"position", "7"},      {"sat_orbit", "3470"}, {"DiSEqC_type", "3"},
            {"DiSEqC_port", "2"},   {"k22", "0"},          {"v12", "0"},
            {"toneburst", "2"},
        };
        // Each pair is compared on its own, so a failure names the field that differs.
        for (const auto& [field, value] : stored)
            QCOMPARE(rig.Get(cf::kSatNode, s, field), std::string(value));
    }

    // Edit mode converts the stored orbit into longitude and direction in both directions, and
    // leaves fields that the form did not change as they were stored.
    void editShowsTheOrbitAsLongitudeAndKeepsAStandardSecondFrequency() {
        SatelliteRig rig;
        // sat_orbit 192 is in tenths of a degree, so it shows as 19.2 East; lnb_type 0 is
        // Standard.
        const int s = rig.AddSatellite({{"sat_id", "1"},
                                        {"satname", "Astra"},
                                        {"sat_orbit", "192"},
                                        {"lnb_type", "0"},
                                        {"lnb_low", "9750"},
                                        {"lnb_high", "10600"},
                                        {"tuner1_valid", "1"},
                                        {"k22", "1"}});
        auto east = rig.Open<SatelliteInfoDialog>(cf::NodeDialogMode::Edit, rig.node);
        QCOMPARE(Edit(east.get(), SatelliteControl::Longitude)->text(), QStringLiteral("19.2"));
        QCOMPARE(List(east.get(), SatelliteControl::EastWest)->currentText(),
                 QStringLiteral("East"));
        QCOMPARE(List(east.get(), SatelliteControl::Tuner)->currentText(),
                 QStringLiteral("Tuner1_valid"));
        QCOMPARE(List(east.get(), SatelliteControl::FirstFrequency)->currentText(),
                 QStringLiteral("9750 MHz"));
        // Under Standard, the second frequency list stays empty even though lnb_high holds 10600.
        QCOMPARE(List(east.get(), SatelliteControl::SecondFrequency)->count(), 0);
        QCOMPARE(List(east.get(), SatelliteControl::K22)->currentText(), QStringLiteral("ON"));
        TypeInto(Edit(east.get(), SatelliteControl::Name), QStringLiteral("Astra 1"));
        // Entry 0 is "None", so tuner1_valid is stored as "0".
        QVERIFY(dialogtest::ClickEntry(List(east.get(), SatelliteControl::Tuner), 0));
        dialogtest::ClickOk(east.get());
        QCOMPARE(east->result(), int(QDialog::Accepted));
        QCOMPARE(rig.node.name, std::string("Astra 1"));
        // The orbit and lnb_high keep their stored values: 192 round-trips unchanged, and 10600 is
        // not cleared just because the second list was empty under Standard.
        QCOMPARE(rig.Get(cf::kSatNode, s, "sat_orbit"), std::string("192"));
        QCOMPARE(rig.Get(cf::kSatNode, s, "lnb_high"), std::string("10600"));
        QCOMPARE(rig.Get(cf::kSatNode, s, "tuner1_valid"), std::string("0"));
        // "Astra 1" has 7 characters, so name_len is stored as 14.
        QCOMPARE(rig.Get(cf::kSatNode, s, "name_len"), std::string("14"));

        // The orbit is rewritten straight in the database; reopening shows 3470 as 13.0 West,
        // because 3600 − 3470 = 130 tenths.
        rig.d.db.SetNodeData(cf::kSatNode, s,
                             rig.d.db.FieldIndexByName(cf::kSatNode, "sat_orbit", true), "3470",
                             true);
        auto west = rig.Open<SatelliteInfoDialog>(cf::NodeDialogMode::Edit, rig.node);
        QCOMPARE(Edit(west.get(), SatelliteControl::Longitude)->text(), QStringLiteral("13.0"));
        QCOMPARE(List(west.get(), SatelliteControl::EastWest)->currentText(),
                 QStringLiteral("West"));
    }

    // sat_orbit 3601 is past 3600: opening the dialog reports "BUG", leaves the longitude at 0.0
    // and selects no direction.
    void anOrbitBeyondTheRangeShowsBug() {
        SatelliteRig rig;
        rig.AddSatellite({{"sat_id", "1"}, {"satname", "Odd"}, {"sat_orbit", "3601"}});
        auto dialog = rig.Open<SatelliteInfoDialog>(cf::NodeDialogMode::Edit, rig.node);
        QCOMPARE(rig.d.prompter.messages(), std::vector<std::string>{"BUG"});
        QCOMPARE(Edit(dialog.get(), SatelliteControl::Longitude)->text(), QStringLiteral("0.0"));
        // −1 means neither East nor West is selected.
        QCOMPARE(List(dialog.get(), SatelliteControl::EastWest)->currentIndex(), -1);
    }

    void lnbTypeChangesRefillTheFrequencyLists() {
        SatelliteRig rig;
        rig.AddSatellite({{"sat_id", "1"}, {"satname", "Astra"}});
        auto dialog = rig.Open<SatelliteInfoDialog>(cf::NodeDialogMode::Edit, rig.node);
        QComboBox* type = List(dialog.get(), SatelliteControl::LnbType);
        QComboBox* first = List(dialog.get(), SatelliteControl::FirstFrequency);
        QComboBox* second = List(dialog.get(), SatelliteControl::SecondFrequency);
        // User enables the second list and preselects 5150 MHz and 5750 MHz.
        QVERIFY(dialogtest::ClickEntry(type, 1));  // User
        QCOMPARE(first->currentText(), QStringLiteral("5150 MHz"));
        QCOMPARE(second->currentText(), QStringLiteral("5750 MHz"));
        QVERIFY(second->isEnabled());
        // Going back to Standard empties and disables the second list, while the first keeps 5150
        // MHz.
        QVERIFY(dialogtest::ClickEntry(type, 0));  // Standard
        QCOMPARE(second->count(), 0);
        QVERIFY(!second->isEnabled());
        QCOMPARE(first->currentText(), QStringLiteral("5150 MHz"));
    }

    // Each bad entry blocks OK with one message, and a Cancel afterwards leaves the record and the
    // node's name as they were.
    void refusalsFocusTheirEditAndCancelStoresNothing() {
        struct Case {
            SatelliteControl id;
            const char* text;
            const char* message;
        };
        // One case per rule: an empty name, a position one past 59, a longitude one tenth past
        // 180.0, and text that is not a number.
        const Case cases[] = {
            {SatelliteControl::Name, "", "Empty satellite name!"},
            {SatelliteControl::Position, "60", "Satellite Position: [0,  59]"},
            {SatelliteControl::Longitude, "180.1", "Satellite Longitude: [0.0,  180.0]"},
            {SatelliteControl::Longitude, "east", cf::kMsgEnterNumber},
        };
        SatelliteRig rig;
        const int s = rig.AddSatellite({{"sat_id", "1"}, {"satname", "Astra"}, {"position", "3"}});
        // A fresh dialog and a cleared prompter for each case, so exactly one message is expected
        // per case.
        for (const Case& c : cases) {
            rig.d.prompter.clear();
            auto dialog = rig.Open<SatelliteInfoDialog>(cf::NodeDialogMode::Edit, rig.node);
            QLineEdit* edit = Edit(dialog.get(), c.id);
            TypeInto(edit, QString::fromLatin1(c.text));
            dialogtest::ClickOk(dialog.get());
            // After a refusal the dialog stays open; the case's message labels any failure.
            QVERIFY2(dialog->isVisible(), c.message);
            QCOMPARE(rig.d.prompter.messages(), std::vector<std::string>{c.message});
            // The refused edit takes the focus with all its text selected, ready to be typed over.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
            QCOMPARE(edit->selectedText(), edit->text());
            // Cancel rejects the dialog, so the value typed in this case is never stored.
            dialogtest::ClickCancel(dialog.get());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        }
        // After all four refused cases, the position keeps its stored 3.
        QCOMPARE(rig.Get(cf::kSatNode, s, "position"), std::string("3"));
        QCOMPARE(rig.node.name, std::string("Astra"));
    }

    // A stored 20-character name opens unchanged, but OK refuses it; the edit also refuses any
    // typing that would grow it past 17 characters.
    void aStoredNameOverTheLimitIsRefusedUntilShortened() {
        SatelliteRig rig;
        const int s = rig.AddSatellite({{"sat_id", "1"}, {"satname", "Twenty characters!!!"}});
        auto dialog = rig.Open<SatelliteInfoDialog>(cf::NodeDialogMode::Edit, rig.node);
        QLineEdit* name = Edit(dialog.get(), SatelliteControl::Name);
        QCOMPARE(name->text(), QStringLiteral("Twenty characters!!!"));
        // The over-limit name is only refused when OK is pressed, not when the dialog opens.
        dialogtest::ClickOk(dialog.get());
        QVERIFY(dialog->isVisible());
        QCOMPARE(rig.d.prompter.messages(), std::vector<std::string>{"Enter no more than 17 characters."});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
        // Puts the cursor at the end without selecting, so the backspaces remove the last three
        // characters.
        name->end(false);
        // Three backspaces leave 17 characters, the limit; the X that follows is dropped, so the
        // text stays at 17.
        for (int i = 0; i < 3; ++i) QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClick(name, Qt::Key_X);  // growing past the limit again is refused
        QCOMPARE(name->text(), QStringLiteral("Twenty characters"));
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(rig.Get(cf::kSatNode, s, "satname"), std::string("Twenty characters"));
        // 17 characters give a name_len of 34.
        QCOMPARE(rig.Get(cf::kSatNode, s, "name_len"), std::string("34"));
    }

    // Reset throws away the typed position and the LNB type change, and reloads the controls from
    // the stored record, including emptying the second list again.
    void resetReloadsTheRecord() {
        SatelliteRig rig;
        rig.AddSatellite({{"sat_id", "1"}, {"satname", "Astra"}, {"position", "3"}});
        auto dialog = rig.Open<SatelliteInfoDialog>(cf::NodeDialogMode::Edit, rig.node);
        TypeInto(Edit(dialog.get(), SatelliteControl::Position), QStringLiteral("9"));
        QVERIFY(dialogtest::ClickEntry(List(dialog.get(), SatelliteControl::LnbType), 2));
        // Reset is reached by its control id rather than through a named helper.
        dialogtest::Click(dialog.get(), int(SatelliteControl::Reset));
        QCOMPARE(Edit(dialog.get(), SatelliteControl::Position)->text(), QStringLiteral("3"));
        QCOMPARE(List(dialog.get(), SatelliteControl::LnbType)->currentText(),
                 QStringLiteral("Standard"));
        QCOMPARE(List(dialog.get(), SatelliteControl::SecondFrequency)->count(), 0);
    }

    // ---- TP dialog ----

    void tpAddModeNamesTheNewTpAndStoresIt() {
        // Add mode for a transponder node whose id is 1; the trailing 3 passed to the dialog
        // appears in brackets in the generated name.
        SatelliteRig rig;
        cf::NavNode tp;
        tp.kind = cf::kNavTransponder;
        tp.id = 1;
        tp.parentItem = &rig.root;
        auto dialog = rig.Open<TpInfoDialog>(cf::NodeDialogMode::Add, tp, 3);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("TP Information"));
        QLineEdit* name = Edit(dialog.get(), TpControl::Name);
        // The placeholder name is built from frequency 0, polarization H and symbol rate 0; the
        // name edit is disabled, so the name can only change by being rebuilt.
        QCOMPARE(name->text(), QStringLiteral("[ 3 ]  TP_0_H_0"));
        QVERIFY(!name->isEnabled());
        QCOMPARE(tp.name, std::string("[ 3 ]  TP_0_H_0"));
        auto* pol = ControlOf<QComboBox>(dialog.get(), TpControl::Polarization);
        QCOMPARE(dialogtest::Entries(pol), dialogtest::Texts({"Horizontal", "Vertical"}));
        TypeInto(Edit(dialog.get(), TpControl::Frequency), QStringLiteral("11954"));
        // Entry 1 is Vertical: it is stored as pol 1 and shows as V in the name.
        QVERIFY(dialogtest::ClickEntry(pol, 1));
        TypeInto(Edit(dialog.get(), TpControl::SymbolRate), QStringLiteral("27500"));
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // On OK the name is rebuilt from the stored values: frequency 11954, V and symbol rate
        // 27500.
        QCOMPARE(tp.name, std::string("[ 3 ]  TP_11954_V_27500"));
        // The new transponder gets tp_id 1, written both to the node's tpId and to the stored
        // tp_id.
        QCOMPARE(tp.tpId, 1u);
        const int s = int(tp.slotOrGroup);
        QCOMPARE(rig.Get(cf::kTpNode, s, "sat_id"), std::string("1"));
        QCOMPARE(rig.Get(cf::kTpNode, s, "tp_id"), std::string("1"));
        QCOMPARE(rig.Get(cf::kTpNode, s, "frq"), std::string("11954"));
        QCOMPARE(rig.Get(cf::kTpNode, s, "pol"), std::string("1"));
        QCOMPARE(rig.Get(cf::kTpNode, s, "sym"), std::string("27500"));
    }

    // Transponder refusals with the same focus and selection rules as the satellite dialog, then
    // Reset and Cancel, and finally one valid edit that is stored and renames the node.
    void tpRefusalsFocusTheirEditAndCancelAndResetKeepTheRecord() {
        SatelliteRig rig;
        cf::NavNode tp;
        tp.kind = cf::kNavTransponder;
        tp.id = 1;
        tp.parentItem = &rig.root;
        // The record is added directly and the node is set up by hand to match it, including the
        // name the dialog would build from it.
        const int s = rig.d.Add(
            cf::kTpNode, {{"sat_id", "1"}, {"tp_id", "1"}, {"frq", "12000"}, {"sym", "27500"}});
        tp.slotOrGroup = uint32_t(s);
        tp.name = "[ 1 ]  TP_12000_H_27500";
        struct Case {
            TpControl id;
            const char* text;
            const char* message;
        };
        // The values sit one past each end of the ranges 3000–13450 and 1000–45000; "12,1" is
        // refused as a non-integer.
        const Case cases[] = {
            {TpControl::Frequency, "2999", "Frequency: [3000,  13450]"},
            {TpControl::Frequency, "13451", "Frequency: [3000,  13450]"},
            {TpControl::SymbolRate, "999", "Symbol Rate: [1000,  45000]"},
            {TpControl::SymbolRate, "45001", "Symbol Rate: [1000,  45000]"},
            {TpControl::Frequency, "12,1", cf::kMsgEnterInteger},
        };
        for (const Case& c : cases) {
            rig.d.prompter.clear();
            // Edit mode; the bracketed number in the name comes from the record as named, not from
            // this trailing 0.
            auto dialog = rig.Open<TpInfoDialog>(cf::NodeDialogMode::Edit, tp, 0);
            QLineEdit* edit = Edit(dialog.get(), c.id);
            TypeInto(edit, QString::fromLatin1(c.text));
            dialogtest::ClickOk(dialog.get());
            QVERIFY2(dialog->isVisible(), c.message);
            QCOMPARE(rig.d.prompter.messages(), std::vector<std::string>{c.message});
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
            QCOMPARE(edit->selectedText(), edit->text());
            // After a refusal, Reset restores both edits to the stored 12000 and 27500.
            dialogtest::Click(dialog.get(), int(TpControl::Reset));
            QCOMPARE(Edit(dialog.get(), TpControl::Frequency)->text(), QStringLiteral("12000"));
            QCOMPARE(Edit(dialog.get(), TpControl::SymbolRate)->text(), QStringLiteral("27500"));
            dialogtest::ClickCancel(dialog.get());
        }
        // Neither the node's name nor the stored frequency changed through any of the refused
        // cases.
        QCOMPARE(tp.name, std::string("[ 1 ]  TP_12000_H_27500"));
        QCOMPARE(rig.Get(cf::kTpNode, s, "frq"), std::string("12000"));

        // A valid frequency is stored and renames the node from 12000 to 12100.
        auto dialog = rig.Open<TpInfoDialog>(cf::NodeDialogMode::Edit, tp, 0);
        TypeInto(Edit(dialog.get(), TpControl::Frequency), QStringLiteral("12100"));
        dialogtest::ClickOk(dialog.get());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(tp.name, std::string("[ 1 ]  TP_12100_H_27500"));
        QCOMPARE(rig.Get(cf::kTpNode, s, "frq"), std::string("12100"));
    }
};

CHANFORGE_UI_TEST(SatelliteInfoDialogTest)
#include "SatelliteInfoDialogTest.moc"
