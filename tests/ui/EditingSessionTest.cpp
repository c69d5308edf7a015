// Editing a whole list in the main window as a user does: finding programs by
// name, dropping a file on the window, and one session of edits checked
// against the list and the saved file.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "CChanForgeView.h"
#include "CNavigator.h"
#include "CRightPane.h"
#include "ChannelDatabase.h"
#include "DatabaseFiles.h"
#include "FindBar.h"
#include "ImportText.h"
#include "ProgramFilterModel.h"
#include "TestSchemas.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

namespace {

// The names of the twelve programs, in slot order: one satellite, two TPs of six.
const char* const kNames[] = {
    "Rai 1",    "RAI 2",     "Sky Sport",
    "Arte",     "Brain TV",  "T\xC3\xA9l\xC3\xA9 5",
    "TELE 9",   "\xD9\x82\xD9\x86\xD8\xA7\xD8\xA9 \xD8\xA7\xD9\x84\xD8\xAC\xD8\xB2\xD9\x8A\xD8\xB1\xD8\xA9",
    "Das Erste", "Rai News", "ZDF",
    "Canal+"};
constexpr int kPrograms = 12;

QStringList Strings(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list << QString::fromUtf8(t);
    return list;
}

// A window with a list of the names above open, its "All Services" shown.
struct Session : uitest::FrameFixture {
    Session() {
        cf::RecordingPrompter quiet;
        cf::ChannelDatabase source(cf::test::BundledSchema(), quiet);
        cf::test::FillDatabase(source, 1, 2, kPrograms / 2);
        const int nameField = source.FieldIndexByName(cf::kProgNode, "Service Name", true);
        const int lenField = source.FieldIndexByName(cf::kProgNode, "name_len", true);
        for (int slot = 0; slot < kPrograms; ++slot)
            cf::WriteNodeName(source, cf::kProgNode, slot, nameField, lenField, kNames[slot]);
        cf::SaveUserFile(source, Path("named.udf"));
        frame().show();
        if (!QTest::qWaitForWindowExposed(&frame())) qFatal("the window did not show");
        QApplication::setActiveWindow(&frame());
        frame().OpenFile(Path("named.udf"));
        ShowAll();
        tester = std::make_unique<QAbstractItemModelTester>(
            &List()->FilterModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    CChanForgeView* List() { return frame().GetProgramList(); }
    CRightPane* Pane() { return frame().findChild<CRightPane*>(); }
    FindBar* Bar() { return Pane()->Find(); }
    void ShowAll() {
        CNavigator* nav = frame().GetNavigator();
        nav->SelectNavItem(nav->Model().AllServicesItem());
    }
    QStringList Column(int column) {
        QStringList texts;
        const QAbstractItemModel* m = List()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            texts << m->index(r, column).data().toString().trimmed();
        return texts;
    }
    QStringList Names() { return Column(1); }
    // Replaces the find text as typing would.
    void Type(const char* text) {
        Bar()->Field()->clear();
        Bar()->Field()->insert(QString::fromUtf8(text));
    }
    void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(widget, key, mods);
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

}  // namespace

class EditingSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findBarShowsTheMatchingRowsAsTheUserTypes() {
        Session s;
        QVERIFY(!s.Bar()->isVisible());
        QCOMPARE(s.Names().size(), kPrograms);
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(s.Bar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.Bar()->Field()));
        QTest::keyClicks(s.Bar()->Field(), QStringLiteral("rai"));
        QCOMPARE(s.Names(), Strings({"Rai 1", "RAI 2", "Brain TV", "Rai News"}));
        // The Index column keeps each row's place in the whole list.
        QCOMPARE(s.Column(0), Strings({"1", "2", "5", "10"}));
        QTest::keyClick(s.Bar()->Field(), Qt::Key_Space);
        QCOMPARE(s.Names(), Strings({"Rai 1", "RAI 2", "Rai News"}));
        QTest::keyClick(s.Bar()->Field(), Qt::Key_Backspace);
        QCOMPARE(s.Names().size(), 4);

        s.Type("tele");  // accents and case do not count
        QCOMPARE(s.Names(), Strings({"T\xC3\xA9l\xC3\xA9 5", "TELE 9"}));
        s.Type("\xC3\x89L\xC3\x89");
        QCOMPARE(s.Names(), Strings({"T\xC3\xA9l\xC3\xA9 5", "TELE 9"}));
        s.Type("\xD8\xA7\xD9\x84\xD8\xAC\xD8\xB2\xD9\x8A\xD8\xB1\xD8\xA9");  // an Arabic word as typed
        QCOMPARE(s.Names(), QStringList{QString::fromUtf8(kNames[7])});
        s.Type("zzz");
        QCOMPARE(s.Names(), QStringList());

        // Return or Down hands the focus to the first shown row.
        s.Type("RAI");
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
        QVERIFY(s.prompter.messages().empty());
    }

    void findNextStepsThroughTheMatchesWithoutFiltering() {
        Session s;
        s.List()->setFocus();
        // With no text yet, F3 opens the bar.
        s.Key(&s.frame(), Qt::Key_F3);
        QVERIFY(s.Bar()->isVisible());
        s.Type("rai");
        s.Key(s.Bar()->Field(), Qt::Key_Escape);
        s.List()->clearSelection();
        s.List()->setCurrentIndex(QModelIndex());
        const struct {
            bool forward;
            int row;
        } steps[] = {{true, 0}, {true, 1}, {true, 4}, {true, 9}, {true, 0}, {false, 9}, {false, 4}};
        for (const auto& step : steps) {
            s.Key(&s.frame(), Qt::Key_F3, step.forward ? Qt::NoModifier : Qt::ShiftModifier);
            QCOMPARE(s.List()->SelectedRows(), std::vector<int>{step.row});
            QCOMPARE(s.Names().size(), kPrograms);
        }
        // No match: the selection stays.
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        s.Type("nothing like it");
        s.Key(s.Bar()->Field(), Qt::Key_Escape);
        s.List()->SelectRow(3);
        s.Key(&s.frame(), Qt::Key_F3);
        QCOMPARE(s.List()->SelectedRows(), std::vector<int>{3});
    }

    void aRowFoundByFilteringStaysSelectedWhenTheBarCloses() {
        Session s;
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        s.Type("news");
        s.Key(s.Bar()->Field(), Qt::Key_Return);
        QCOMPARE(s.List()->SelectedRows(), std::vector<int>{9});
        s.Key(s.List(), Qt::Key_Escape);
        QCOMPARE(s.Names().size(), kPrograms);
        QCOMPARE(s.List()->SelectedRows(), std::vector<int>{9});
        QCOMPARE(s.List()->currentIndex().row(), 9);
    }

    void selectAllAndDeleteActOnTheShownRowsOnly() {
        Session s;
        s.Key(&s.frame(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(s.Bar()->Field(), QStringLiteral("rai"));
        s.Key(s.Bar()->Field(), Qt::Key_Return);
        s.Key(s.List(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(s.List()->SelectedRows(), (std::vector<int>{0, 1, 4, 9}));
        s.Key(s.List(), Qt::Key_Delete);
        QCOMPARE(s.Names(), QStringList());
        s.Key(s.List(), Qt::Key_Escape);
        QCOMPARE(s.Names(), Strings({"Sky Sport", "Arte", "T\xC3\xA9l\xC3\xA9 5", "TELE 9",
                                     kNames[7], "Das Erste", "ZDF", "Canal+"}));
        QVERIFY(s.frame().ModifiedFlag());
    }

    void aHeadingClickReordersNothing() {
        Session s;
        const QStringList before = s.Names();
        QHeaderView* header = s.List()->horizontalHeader();
        for (int column : {0, 1, 2}) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, 5));
            QCOMPARE(s.Names(), before);
        }
        QVERIFY(!s.List()->isSortingEnabled());
        QVERIFY(!s.frame().ModifiedFlag());
    }

    void aFileDroppedOnTheWindowOpensAsFileOpenWould() {
        Session s;
        s.WriteFiles();
        s.List()->RunCommand(cf::ListCommand::DeleteChannel);  // nothing selected: no edit
        s.List()->SelectRow(0);
        s.Key(s.List(), Qt::Key_Delete);
        QVERIFY(s.frame().ModifiedFlag());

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
        QVERIFY(drop(s.Path("src.udf"), s.List()->viewport()));
        QCOMPARE(s.prompter.questions(),
                 std::vector<std::string>{"Current file was modified, do you want to save it?"});
        QCOMPARE(s.frame().CurrentPath(), s.Path("named.udf"));
        s.prompter.queueAnswer(cf::Answer::No);
        QVERIFY(drop(s.Path("src.udf"), s.frame().GetNavigator()->viewport()));
        QCOMPARE(s.frame().CurrentPath(), s.Path("src.udf"));
        QVERIFY(!s.frame().ModifiedFlag());
        // Other data is not taken.
        QMimeData text;
        text.setText(QStringLiteral("src.udf"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s.frame(), &enter);
        QVERIFY(!enter.isAccepted());
    }
};

CHANFORGE_UI_TEST(EditingSessionTest)
#include "EditingSessionTest.moc"
