// Recovery copies in the main window: the offer at start with its three
// choices, and the copy following the unsaved edits until they are saved or
// dropped. No editor is killed here: a copy left by an ended one is laid out
// in the folder as such an editor leaves it.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>

#include "ChannelDatabase.h"
#include "DatabaseFiles.h"
#include "Document.h"
#include "FileUtil.h"
#include "Prompter.h"
#include "RecoveryStore.h"
#include "SessionRecovery.h"
#include "TestSchemas.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

namespace {

constexpr int64_t kWrittenAt = 1797000000;

int LiveCount(const std::string& udf) {
    cf::RecordingPrompter quiet;
    cf::MemoryProfile profile;
    cf::ChannelDatabase db(cf::test::BundledSchema(), quiet);
    return cf::LoadUserFile(db, profile, udf) ? db.LiveNodeCount() : -1;
}

struct Fixture : uitest::FrameFixture {
    Fixture() {
        WriteFiles();
        original = cf::test::ReadBytes(Path("src.udf"));
        frame().show();
    }
    // The copy an editor that was killed left: src.udf with two programs
    // deleted and favourite group 3 renamed; no lock is held on it.
    void LeaveCopyOfEndedEditor() {
        cf::RecordingPrompter quiet;
        cf::ChannelDatabase db(cf::test::BundledSchema(), quiet);
        QVERIFY(cf::LoadUserFile(db, profile, Path("src.udf")));
        edited = db.LiveNodeCount() - 2;
        db.DeleteNode(cf::kProgNode, 0);
        db.DeleteNode(cf::kProgNode, 5);
        db.FavoriteGroups()->names[3] = "Recovered";
        cf::RecoveryFiles files;
        std::filesystem::create_directories(recovery);
        QVERIFY(cf::BuildRecoveryFiles(cf::TakeRecoverySnapshot(db, Path("src.udf"), "udf"), quiet,
                                       files));
        QVERIFY(cf::WriteFileAtomically(recovery + "/4242-1.3.ddd", files.snapshot));
        QVERIFY(cf::WriteFileAtomically(recovery + "/4242-1.3.udc", files.userData));
        const std::string info = cf::FormatRecoveryInfo(
            {Path("src.udf"), "udf", kWrittenAt, "4242-1.3.ddd", "4242-1.3.udc"});
        QVERIFY(cf::WriteFileAtomically(recovery + "/4242-1.info", info.data(), info.size()));
    }
    // Answers the offer with the button named answer, noting what it said.
    bool Offer(const QString& answer) {
        QTimer::singleShot(0, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            offerText = box->text();
            buttons.clear();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                buttons << button->text();
                if (button->text() == answer) chosen = button;
            }
            if (chosen) chosen->click();
        });
        return keeper().OfferAtStartup();
    }
    SessionRecovery& keeper() { return SessionRecovery::Of(frame(), recovery); }

    std::string recovery = dir.Path("recovery");
    std::vector<uint8_t> original;
    int edited = 0;
    QString offerText;
    QStringList buttons;
};

}  // namespace

class SessionRecoveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recoverOpensTheCopyAsTheModifiedOriginal() {
        Fixture f;
        f.LeaveCopyOfEndedEditor();
        QVERIFY(f.Offer(QStringLiteral("Recover")));
        f.buttons.sort();  // their order on screen is the style's
        QCOMPARE(f.buttons, QStringList({QStringLiteral("Discard"), QStringLiteral("Later"),
                                         QStringLiteral("Recover")}));
        QVERIFY(f.offerText.contains(QString::fromStdString(f.Path("src.udf"))));
        QVERIFY(
            f.offerText.contains(QDateTime::fromSecsSinceEpoch(kWrittenAt).toString(Qt::TextDate)));

        QCOMPARE(f.frame().CurrentPath(), f.Path("src.udf"));
        QVERIFY(f.frame().ModifiedFlag());
        QVERIFY(f.frame().isWindowModified());
        QVERIFY(f.frame().windowTitle().contains(QString::fromStdString(f.Path("src.udf"))));
        QCOMPARE(f.frame().Database().LiveNodeCount(), f.edited);
        QCOMPARE(f.frame().Database().FavoriteGroups()->Name(3), std::string("Recovered"));
        QCOMPARE(cf::test::ReadBytes(f.Path("src.udf")), f.original);

        // This editor's own copy takes the place of the one it recovered.
        f.keeper().WriteNow();
        const std::string own = f.keeper().Store().Base();
        QTRY_COMPARE(
            cf::test::FileNamesIn(f.recovery),
            (std::set<std::string>{own + ".info", own + ".lock", own + ".1.ddd", own + ".1.udc"}));
        // Saving writes the original and drops the copy.
        f.Trigger(cmd::kFileSave);
        QVERIFY(!f.frame().ModifiedFlag());
        QCOMPARE(LiveCount(f.Path("src.udf")), f.edited);
        QCOMPARE(cf::test::FileNamesIn(f.recovery), std::set<std::string>{own + ".lock"});
    }

    void discardDeletesTheCopyAndLaterKeepsIt() {
        Fixture f;
        f.LeaveCopyOfEndedEditor();
        std::set<std::string> left = cf::test::FileNamesIn(f.recovery);
        QVERIFY(!f.Offer(QStringLiteral("Later")));
        QVERIFY(!f.frame().Doc().IsOpen());
        left.insert("4242-1.lock");  // what the offer locked, now free again
        QCOMPARE(cf::test::FileNamesIn(f.recovery), left);
        // Offered again at the next start, and then discarded.
        QVERIFY(!f.Offer(QStringLiteral("Discard")));
        QVERIFY(!f.frame().Doc().IsOpen());
        QVERIFY(cf::test::FileNamesIn(f.recovery).empty());
        QCOMPARE(cf::test::ReadBytes(f.Path("src.udf")), f.original);
        // Nothing left to offer.
        f.offerText.clear();
        QVERIFY(!f.Offer(QStringLiteral("Recover")));
        QVERIFY(f.offerText.isEmpty());
    }

    void theCopyFollowsUnsavedEditsUntilSavedOrDropped() {
        Fixture f;
        SessionRecovery& keeper = f.keeper();
        f.frame().OpenFile(f.Path("src.udf"));
        keeper.WriteNow();
        QVERIFY(!keeper.Store().HasCopy());  // nothing unsaved, nothing kept

        f.frame().Database().DeleteNode(cf::kProgNode, 1);
        f.frame().SetModifiedFlag(true);
        keeper.WriteNow();
        QVERIFY(keeper.Store().HasCopy());
        f.Trigger(cmd::kFileSave);
        QVERIFY(!keeper.Store().HasCopy());

        f.frame().Database().DeleteNode(cf::kProgNode, 2);
        f.frame().SetModifiedFlag(true);
        keeper.WriteNow();
        QVERIFY(keeper.Store().HasCopy());
        // Close without saving.
        f.prompter.queueAnswer(cf::Answer::No);
        f.Trigger(cmd::kFileClose);
        QVERIFY(!f.frame().Doc().IsOpen());
        QVERIFY(!keeper.Store().HasCopy());
        QCOMPARE(cf::test::FileNamesIn(f.recovery),
                 std::set<std::string>{keeper.Store().Base() + ".lock"});
    }

    void aWriteIsDueOnlyAfterTheEditsSettle() {
        Fixture f;
        SessionRecovery& keeper = f.keeper();
        f.frame().OpenFile(f.Path("src.udf"));
        f.frame().Database().DeleteNode(cf::kProgNode, 1);
        f.frame().SetModifiedFlag(true);
        QTest::qWait(200);
        QVERIFY(!keeper.Store().HasCopy());
        QTRY_VERIFY_WITH_TIMEOUT(keeper.Store().HasCopy(), 20000);
    }
};

CHANFORGE_UI_TEST(SessionRecoveryTest)
#include "SessionRecoveryTest.moc"
