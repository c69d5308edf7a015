// The Process and Setting menus' transfers, run through the real dialogs and
// their worker threads against a simulated receiver on a pseudo-terminal:
// uploads and downloads of each kind with both receiver generations, Cancel
// during the data phase, every failure message, closing the editor while a
// transfer runs, and the two settings dialogs' rules.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "AbsDownloadSettingsDialog.h"
#include "BackupSettingsDialog.h"
#include "ByteIo.h"
#include "CMainFrame.h"
#include "DatabaseBuilders.h"
#include "Document.h"
#include "DownloadWorkflow.h"
#include "ListFolder.h"
#include "SerialPortDialog.h"
#include "StbSimulator.h"
#include "TransferDialogs.h"
#include "TransferMenu.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"
#include "UploadWorkflow.h"

// Registers the generation type with Qt's meta-type system, so data rows can carry it through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(cf::StbGeneration)

namespace {

// Chunk ids that SpanOf looks up: kDefaultId locates the region a ".ddf" transfer covers, kUserId
// the region a ".udf" transfer covers.
constexpr uint32_t kDefaultId = 0x03FC0100;
constexpr uint32_t kUserId = 0x04FB0100;
// Where a ".udf" upload begins inside the user chunk, counted from the chunk's offset.
constexpr uint32_t kUserAreaOffset = 0x20080;

// Short time-outs and no pauses of the workflows' own, so failures end fast.
cf::TransferTiming FastTiming() {
    // The handshake gives up after 20 tries with 5 ms pauses, roughly 100 ms of pauses on a line
    // where nothing answers; each reply wait is 500 ms or 1000 ms.
    cf::TransferTiming t;
    t.startPauseMs = 0;
    t.rebootPauseMs = 0;
    t.handshake.attempts = 20;
    t.handshake.pauseMs = 5;
    cf::PacketTiming& p = t.packet;
    p.versionReplyMs = p.chunkReplyMs = p.addressReplyMs = p.burnReplyMs = 500;
    p.dumpReplyMs = p.transferReplyMs = p.rebootReplyMs = 500;
    p.moveReplyMs = p.burnPacketMs = 1000;
    p.dumpPacketMs = p.transferAckMs = 500;
    return t;
}

// One chunk of a flash image: offset is where its header starts, extent runs up to the next chunk,
// and length is read from the header.
struct Span {
    size_t offset = 0;
    size_t extent = 0;  // next, or up to the end for the last chunk
    // Read from header bytes 4 to 7; a ".udf" upload ends 16 bytes past this length, measured from
    // the chunk's offset.
    uint32_t length = 0;
};

// Where the chunk with `id` lies in a flash image.
Span SpanOf(const std::vector<uint8_t>& image, uint32_t id) {
    // Walks the headers: big-endian id at +0, length at +4, distance to the next chunk at +8. A
    // distance of 0 marks the last chunk, whose extent is the rest of the image; an id that is
    // never found aborts the whole run through qFatal.
    size_t pos = 0;
    while (pos + 16 <= image.size()) {
        const uint32_t next = cf::LoadU32be(&image[pos + 8]);
        Span span{pos, next ? next : image.size() - pos, cf::LoadU32be(&image[pos + 4])};
        if (cf::LoadU32be(&image[pos]) == id) return span;
        if (next == 0) break;
        pos += next;
    }
    qFatal("no chunk %x", id);
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    // Written as count > size − at so that at + count cannot overflow; a range past the end gives
    // an empty vector, which the callers treat as a mismatch or reject.
    if (at > bytes.size() || count > bytes.size() - at) return {};
    return {bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + count)};
}

// Acts on the running transfer dialog from the user-interface thread while a
// menu command's modal dialog runs: `step` is called every few milliseconds
// with the dialog (or null between dialogs) and returns true when it is done.
class DialogDriver {
public:
    // Build it before triggering a command: the menu command runs a modal loop, and both timers
    // fire from inside that loop. Once step returns true, it is never called again.
    explicit DialogDriver(std::function<bool(TransferDialog*)> step) : m_step(std::move(step)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_done) return;
            // A tick with no dialog running still calls step, with null, so step can act between
            // dialogs.
            if (TransferDialog* dialog = TransferDialog::Running()) {
                m_seen = true;
                m_titles.push_back(dialog->windowTitle());
            }
            m_done = m_step(TransferDialog::Running());
        });
        m_timer.start();
        // Never hang a test run: a transfer still open after this ends cancelled.
        m_guard.setSingleShot(true);
        QObject::connect(&m_guard, &QTimer::timeout, [this] {
            m_timedOut = true;
            if (TransferDialog* dialog = TransferDialog::Running()) dialog->CancelAndWait();
        });
        m_guard.start(30000);
    }
    bool done() const { return m_done; }
    // True if any tick found a transfer dialog running; tests use it to show that no dialog ever
    // opened.
    bool seen() const { return m_seen; }
    bool timedOut() const { return m_timedOut; }
    QString lastTitle() const { return m_titles.empty() ? QString() : m_titles.back(); }

private:
    std::function<bool(TransferDialog*)> m_step;
    QTimer m_timer;
    QTimer m_guard;
    bool m_done = false;
    bool m_seen = false;
    bool m_timedOut = false;
    std::vector<QString> m_titles;
};

// Control 1 is OK and control 2 is Cancel, as used by the steps below.
QPushButton* Button(TransferDialog* dialog, int id) {
    return qobject_cast<QPushButton*>(dialog->Control(id));
}

// Presses OK once the transfer succeeded; notes what the dialog showed then.
struct OkWhenDone {
    QString title;
    QStringList visibleLabels;
    int barValue = -1;
    int verifyValue = -1;  // the "Verifying" bar of a download
    QString percent;
    cf::TransferBar bar;
    // Waits for OK to be enabled, and refreshes the recorded title, labels, bar values and percent
    // on every such tick. It clicks only when Cancel has also gone off, so the recorded values are
    // those at the moment of the click.
    bool operator()(TransferDialog* dialog) {
        if (!dialog || !Button(dialog, 1)->isEnabled()) return false;
        title = dialog->windowTitle();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) visibleLabels << label->objectName();
        barValue = dialog->Bar(bar)->value();
        // A dialog without a "Verifying" bar, such as an upload's, leaves verifyValue at −1.
        if (QProgressBar* verify = dialog->Bar(cf::TransferBar::Verify))
            verifyValue = verify->value();
        // The percent label is the one paired with the chosen bar through ControlsOf.
        percent = qobject_cast<QLabel*>(dialog->Control(cf::ControlsOf(bar).labelId))->text();
        if (Button(dialog, 2)->isEnabled()) return false;  // Cancel goes off with success
        Button(dialog, 1)->click();
        return true;
    }
};

// Clicks a check box on its indicator (the middle of a wide box may lie past
// its text, where a click does nothing).
void ClickBox(QCheckBox* box) {
    // The indicator's rectangle is asked of the box's own style, so the click lands on the check
    // mark whatever the style's layout.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// Data rows: both receiver generations with a file of each kind, stem.abs,
// stem.udf and stem.ddf.
void AddEveryKindRows(const char* stem) {
    QTest::addColumn<cf::StbGeneration>("generation");
    QTest::addColumn<QString>("name");
    // Six rows in total, named like "packet up.abs" and "legacy up.ddf".
    for (auto g : {cf::StbGeneration::Packet, cf::StbGeneration::Legacy}) {
        const char* gen = g == cf::StbGeneration::Packet ? "packet" : "legacy";
        for (const char* ending : {".abs", ".udf", ".ddf"}) {
            const QString name = QString::fromLatin1(stem) + QLatin1String(ending);
            QTest::addRow("%s %s", gen, qPrintable(name)) << g << name;
        }
    }
}

// The low four bits are the minor number and the bits above them the major: version 0x12 reads
// "1.2".
QString VersionCaption(const char* caption, uint32_t version) {
    return QStringLiteral("%1 (Transfer protocol version: %2.%3)")
        .arg(QString::fromLatin1(caption))
        .arg(version >> 4)
        .arg(version & 0x0F);
}

}  // namespace

class TransferDialogTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt for each test function in init and dropped in cleanup after the simulator.
    std::unique_ptr<uitest::FrameFixture> m_fx;
    std::unique_ptr<cf::StbSimulator> m_sim;
    // The receiver's flash as it was at start, kept to compare against what a transfer changed or
    // must leave alone.
    std::vector<uint8_t> m_flash;

    // A receiver whose flash is the fixture's ".abs" image (so what it
    // uploads opens in the editor), speaking `generation`.
    void StartReceiver(cf::StbGeneration generation, cf::StbSimOptions options = {}) {
        // The simulator starts from the same bytes as the fixture's src.abs, so an upload writes
        // out a file the editor can open.
        m_flash = cf::test::ReadBytes(m_fx->Path("src.abs"));
        QVERIFY(!m_flash.empty());
        options.generation = generation;
        m_sim = std::make_unique<cf::StbSimulator>(m_flash, options);
        QVERIFY2(m_sim->Start(), m_sim->Error().c_str());
        // Transfers go to the simulator's pseudo-terminal slave through the menu's port setting.
        Menu().Settings().port = m_sim->SlavePath();
    }
    TransferMenu& Menu() { return TransferMenu::Of(m_fx->frame()); }
    QString BackupFolder() const { return QString::fromStdString(m_fx->Path("backups")); }
    QStringList BackupFiles() const { return QDir(BackupFolder()).entryList(QDir::Files); }
    const std::vector<std::string>& Messages() { return m_fx->prompter.messages(); }

    // Runs a failing transfer and checks that its dialog closed about half a
    // second after the worker stopped, with exactly `message` shown.
    void ExpectFailure(int command, const std::string& message) {
        // The step never returns true, so the transfer dialog has to close on its own. The time is
        // taken from the first tick where the worker is seen stopped.
        bool workerStopped = false;
        QElapsedTimer sinceStop;
        DialogDriver driver([&](TransferDialog* dialog) {
            if (dialog && !dialog->WorkerRunning() && !workerStopped) {
                workerStopped = true;
                sinceStop.start();
            }
            return false;
        });
        m_fx->Trigger(command);
        QVERIFY(!driver.timedOut());
        QVERIFY(workerStopped);
        // Ticks come every 5 ms, so requiring 450 ms rather than 500 ms leaves room for a stop
        // noticed one tick late.
        QVERIFY2(sinceStop.elapsed() >= 450, "the dialog closes half a second after a failure");
        QCOMPARE(Messages(), std::vector<std::string>{message});
        // Checks that no transfer dialog is left running after the failure.
        QVERIFY(TransferDialog::Running() == nullptr);
    }

private Q_SLOTS:
    void init() {
        m_fx = std::make_unique<uitest::FrameFixture>();
        m_fx->WriteFiles();
        // FastTiming keeps failures short, so each failure test ends in well under a second.
        Menu().SetTiming(FastTiming());
    }
    void cleanup() {
        m_sim.reset();
        m_fx.reset();
    }

    void uploadOpensTheReceivedFile_data() {
        AddEveryKindRows("up");
    }
    void uploadOpensTheReceivedFile() {
        QFETCH(cf::StbGeneration, generation);
        QFETCH(QString, name);
        StartReceiver(generation);
        const std::string path = m_fx->Path(name.toStdString());
        // The queued path answers the save dialog that the transfer opens.
        m_fx->dialogs->files.push_back(path);
        // A list was opened from this folder before: the save dialog starts there.
        cf::RememberListFolder(m_fx->profile, path);
        OkWhenDone ok;
        ok.bar = cf::TransferBar::Upload;
        DialogDriver driver(std::ref(ok));
        m_fx->Trigger(cmd::kUpload);

        QVERIFY(driver.done());
        QCOMPARE(Messages(), std::vector<std::string>{});
        QCOMPARE(ok.title, VersionCaption(cf::kUploadCaption, m_sim->ReportedVersion()));
        // These labels mark the upload's steps; all of them are visible when OK comes on.
        for (int id : {1003, 1004, 1005, 1006, 1007})
            QVERIFY2(ok.visibleLabels.contains(QStringLiteral("label%1").arg(id)), "step shown");
        QCOMPARE(ok.barValue, 100);
        QCOMPARE(ok.percent, QStringLiteral("100%"));
        // The save dialog was asked from inside the transfer, with the types
        // the receiver's protocol offers.
        QCOMPARE(m_fx->dialogs->fileRequests.size(), size_t(1));
        QCOMPARE(m_fx->dialogs->fileRequests[0].open, false);
        QVERIFY(m_fx->dialogs->fileRequests[0].filterText.find("udf") != std::string::npos);
        QCOMPARE(m_fx->dialogs->fileRequests[0].initialDir, path.substr(0, path.rfind('/')));

        // A ".abs" upload is the whole flash image. A ".udf" is the user chunk from
        // kUserAreaOffset to 16 bytes past its length. A ".ddf" is the default chunk without its
        // first 128 bytes, up to the next chunk.
        std::vector<uint8_t> expected = m_flash;
        if (name.endsWith(QLatin1String("udf"))) {
            const Span user = SpanOf(m_flash, kUserId);
            expected =
                Slice(m_flash, user.offset + kUserAreaOffset, user.length + 16 - kUserAreaOffset);
        } else if (name.endsWith(QLatin1String("ddf"))) {
            const Span def = SpanOf(m_flash, kDefaultId);
            expected = Slice(m_flash, def.offset + 128, def.extent - 128);
        }
        QVERIFY(!expected.empty());
        QVERIFY(cf::test::ReadBytes(path) == expected);
        // The received file is the open document.
        QCOMPARE(QString::fromStdString(m_fx->frame().CurrentPath()), QString::fromStdString(path));
        // The tree showing "All Services" shows the received file was loaded as the open document.
        QVERIFY(m_fx->TreeItem(QStringLiteral("All Services")) != nullptr);
    }

    void downloadOfTheOpenFile_data() {
        AddEveryKindRows("src");
    }
    void downloadOfTheOpenFile() {
        QFETCH(cf::StbGeneration, generation);
        QFETCH(QString, name);
        cf::StbSimOptions options;
        // A receiver whose databases differ from the file, so the burn shows.
        StartReceiver(generation, options);
        // The default chunk past its first 128 bytes, and everything from the user area to the end
        // of the image, are set to 0xFF, so after the burn the flash differs from this blank copy.
        std::vector<uint8_t> blank = m_flash;
        const Span def = SpanOf(m_flash, kDefaultId);
        const Span user = SpanOf(m_flash, kUserId);
        std::fill(blank.begin() + std::ptrdiff_t(def.offset + 128),
                  blank.begin() + std::ptrdiff_t(def.offset + def.extent), 0xFF);
        std::fill(blank.begin() + std::ptrdiff_t(user.offset + kUserAreaOffset), blank.end(), 0xFF);
        m_sim->SetFlash(blank);
        // With this on, a ".abs" sends the user database as well as the default one.
        Menu().Settings().downloadUser = true;  // an ".abs" sends both databases

        const std::string path = m_fx->Path(name.toStdString());
        m_fx->frame().OpenFile(path);
        QCOMPARE(QString::fromStdString(m_fx->frame().CurrentPath()), QString::fromStdString(path));
        m_fx->frame().SetModifiedFlag(true);
        // The file is modified in the editor; answering No at the save offer downloads the file as
        // it is on disk, and this is the only question asked.
        m_fx->prompter.queueAnswer(cf::Answer::No);  // keep the file as it is on disk
        OkWhenDone ok;
        ok.bar = cf::TransferBar::Burn;
        DialogDriver driver(std::ref(ok));
        m_fx->Trigger(cmd::kDownload);

        QVERIFY(driver.done());
        QCOMPARE(m_fx->prompter.questions().size(), size_t(1));
        QCOMPARE(Messages(), std::vector<std::string>{});
        QCOMPARE(ok.title, VersionCaption(cf::kDownloadCaption, m_sim->ReportedVersion()));
        // These labels mark the download's steps through burning and verifying; all of them are
        // visible when OK comes on.
        for (int id : {1011, 1004, 1012, 1013, 1021, 1022, 1024, 1015, 1006, 1016, 1017, 1014, 1018,
                       1025, 1026, 1028})
            QVERIFY2(ok.visibleLabels.contains(QStringLiteral("label%1").arg(id)), "step shown");
        QCOMPARE(ok.barValue, 100);
        QCOMPARE(ok.verifyValue, 100);
        // The receiver's databases as they were, one backup for each sent.
        QCOMPARE(BackupFiles().size(), qsizetype(name.endsWith(QLatin1String("abs")) ? 2 : 1));
        // The reboot is waited for up to 2 s and not read straight away.
        QVERIFY(m_sim->WaitFor([](const cf::StbSimStats& s) { return s.reboots == 1; }, 2000));
        QCOMPARE(m_sim->Stats().burns, 1);

        const std::vector<uint8_t> flash = m_sim->Flash();
        const std::vector<uint8_t> file = cf::test::ReadBytes(path);
        // A ".udf" is burned at 128 bytes into the user chunk and a ".ddf" at 128 bytes into the
        // default chunk. A ".abs" restores both chunks to exactly the receiver's starting bytes,
        // because src.abs is that same image.
        if (name.endsWith(QLatin1String("udf"))) {
            QVERIFY(Slice(flash, user.offset + 128, file.size()) == file);
        } else if (name.endsWith(QLatin1String("ddf"))) {
            QVERIFY(Slice(flash, def.offset + 128, file.size()) == file);
        } else {
            QVERIFY(Slice(flash, def.offset, def.extent) == Slice(m_flash, def.offset, def.extent));
            QVERIFY(Slice(flash, user.offset, user.extent) ==
                    Slice(m_flash, user.offset, user.extent));
        }
    }

    void downloadFileChecksTheEnding() {
        StartReceiver(cf::StbGeneration::Packet);
        // Case-sensitive: an upper-case ending is refused before any dialog.
        m_fx->dialogs->files.push_back(m_fx->Path("upper.UDF"));
        DialogDriver none([](TransferDialog*) { return false; });
        m_fx->Trigger(cmd::kDownloadFile);
        QVERIFY(!none.seen());
        QCOMPARE(Messages(), std::vector<std::string>{"Invalid File Selected!"});
        // The open dialog offers the three kinds as a fixed filter string.
        QCOMPARE(m_fx->dialogs->fileRequests.back().filterText,
                 std::string("DDF File(*.ddf)|UDF File(*.udf)|ABS File(*.abs)"));
        QVERIFY(m_fx->dialogs->fileRequests.back().open);

        m_fx->prompter.clear();
        m_fx->dialogs->files.push_back(m_fx->Path("src.ddf"));
        OkWhenDone ok;
        ok.bar = cf::TransferBar::Burn;
        DialogDriver driver(std::ref(ok));
        m_fx->Trigger(cmd::kDownloadFile);
        QVERIFY(driver.done());
        QCOMPARE(Messages(), std::vector<std::string>{});
        // A correctly named ".ddf" burns once.
        QCOMPARE(m_sim->Stats().burns, 1);
    }

    void downloadOfTheOpenFileNeedsOne() {
        // Enabled only for exactly "abs", "ddf" or "udf"; the command itself
        // still refuses when no file is open.
        QVERIFY(!m_fx->frame().CommandAction(cmd::kDownload)->isEnabled());
        // The action is enabled only for an open file with an exact lower-case ending, so
        // "upper.UDF" keeps it disabled.
        m_fx->frame().OpenFile(m_fx->Path("upper.UDF"));
        m_fx->frame().UpdateCommandStates();
        QVERIFY(!m_fx->frame().CommandAction(cmd::kDownload)->isEnabled());
        m_fx->frame().OpenFile(m_fx->Path("src.udf"));
        m_fx->frame().UpdateCommandStates();
        QVERIFY(m_fx->frame().CommandAction(cmd::kDownload)->isEnabled());
        m_fx->frame().CloseCurrentFile();
        m_fx->prompter.clear();
        // Called directly, bypassing the disabled action: with no file open, the command itself
        // refuses with "No File opened".
        Menu().DownloadOpenFile();
        QCOMPARE(Messages(), std::vector<std::string>{"No File opened"});

        // Cancel at the save offer abandons the download.
        m_fx->frame().OpenFile(m_fx->Path("src.udf"));
        m_fx->frame().SetModifiedFlag(true);
        m_fx->prompter.clear();
        // Answering Cancel at the save offer ends the command with no transfer dialog, and the
        // file stays modified.
        m_fx->prompter.queueAnswer(cf::Answer::Cancel);
        DialogDriver none([](TransferDialog*) { return false; });
        m_fx->Trigger(cmd::kDownload);
        QVERIFY(!none.seen());
        QVERIFY(m_fx->frame().ModifiedFlag());
    }

    void cancelDuringTheData_data() {
        QTest::addColumn<cf::StbGeneration>("generation");
        QTest::addColumn<bool>("upload");
        QTest::newRow("packet upload") << cf::StbGeneration::Packet << true;
        QTest::newRow("legacy upload") << cf::StbGeneration::Legacy << true;
        QTest::newRow("packet download") << cf::StbGeneration::Packet << false;
        QTest::newRow("legacy download") << cf::StbGeneration::Legacy << false;
    }
    void cancelDuringTheData() {
        QFETCH(cf::StbGeneration, generation);
        QFETCH(bool, upload);
        cf::StbSimOptions options;
        // At 115200 baud the image takes a few seconds, so the bar passes values between 0 and 100
        // where the step can press Cancel.
        options.baud = 115200;  // the image takes a few seconds: Cancel lands mid-way
        StartReceiver(generation, options);
        Menu().Settings().downloadUser = true;
        const std::string path = m_fx->Path("cancelled.abs");
        // For an upload the path answers the save dialog; for a download src.abs is the file sent.
        m_fx->dialogs->files.push_back(upload ? path : m_fx->Path("src.abs"));
        const cf::TransferBar bar = upload ? cf::TransferBar::Upload : cf::TransferBar::Sdram;
        int valueAtCancel = -1;
        QElapsedTimer sinceStop;
        bool stopped = false;
        // Presses Cancel once, the first time the bar is between 0 and 100. It then times how long
        // the dialog stays after the worker stops, and never returns true, so the dialog must
        // close on its own.
        DialogDriver driver([&](TransferDialog* dialog) {
            if (!dialog) return false;
            QPushButton* cancel = Button(dialog, 2);
            // Mid-way through a chunk: an ".abs" download sends a small
            // default chunk first, whose bar may be seen only at 100.
            const int value = dialog->Bar(bar)->value();
            if (valueAtCancel < 0 && value > 0 && value < 100) {
                valueAtCancel = value;
                QTest::mouseClick(cancel, Qt::LeftButton);
                // Only a warning, not a failure, if Cancel is still enabled right after the press.
                if (cancel->isEnabled()) qWarning("Cancel stays enabled after a press");
            }
            if (valueAtCancel >= 0 && !dialog->WorkerRunning() && !stopped) {
                stopped = true;
                sinceStop.start();
            }
            return false;
        });
        m_fx->Trigger(upload ? cmd::kUpload : cmd::kDownloadFile);

        QVERIFY(!driver.timedOut());
        QVERIFY(valueAtCancel > 0 && valueAtCancel < 100);
        QVERIFY(stopped);
        QVERIFY(sinceStop.elapsed() >= 450);
        QCOMPARE(Messages(), std::vector<std::string>{});  // a cancel ends silently
        // A cancelled upload leaves no file behind, opens no document, and the receiver's flash is
        // neither burned nor changed.
        QVERIFY(!std::filesystem::exists(path));
        QVERIFY(m_fx->frame().CurrentPath().empty());
        QCOMPARE(m_sim->Stats().burns, 0);
        QCOMPARE(m_sim->Flash(), m_flash);
        // The packet receiver is told to stop; the legacy one has no such word.
        if (generation == cf::StbGeneration::Packet)
            QVERIFY(m_sim->WaitFor([](const cf::StbSimStats& s) { return s.aborts == 1; }, 2000));
    }

    void closingTheEditorCancelsTheTransferFirst() {
        cf::StbSimOptions options;
        options.baud = 115200;
        StartReceiver(cf::StbGeneration::Packet, options);
        m_fx->dialogs->files.push_back(m_fx->Path("closing.abs"));
        m_fx->frame().show();
        bool closed = false;
        DialogDriver driver([&](TransferDialog* dialog) {
            // A bar that was never set reads -1.
            if (!dialog || dialog->Bar(cf::TransferBar::Upload)->value() <= 0) return false;
            closed = m_fx->frame().close();
            return true;
        });
        m_fx->Trigger(cmd::kUpload);
        QVERIFY(driver.done());
        // close() returns true and the window hides; the running transfer was cancelled first and
        // left no file or message.
        QVERIFY(closed);
        QVERIFY(!m_fx->frame().isVisible());
        QVERIFY(TransferDialog::Running() == nullptr);
        QCOMPARE(Messages(), std::vector<std::string>{});
        QVERIFY(!std::filesystem::exists(m_fx->Path("closing.abs")));
        // The receiver was told to stop; it answers a new transfer at once.
        QVERIFY(m_sim->WaitFor([](const cf::StbSimStats& s) { return s.aborts >= 1; }, 2000));
    }

    void failuresShowTheirMessage_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("file");
        // The rule names the packet command word the simulator answers with an error status, or a
        // fault set up below; an empty rule means the file name or path alone causes the failure.
        QTest::addColumn<QString>("rule");  // command word answered with an error, or a fault
        QTest::addColumn<QString>("message");
        QTest::newRow("no port") << int(cmd::kUpload) << "x.abs"
                                 << "no port"
                                 << "can not open port";
        QTest::newRow("silent line") << int(cmd::kUpload) << "x.abs"
                                     << "silent"
                                     << "Fail to test port.";
        QTest::newRow("no version") << int(cmd::kUpload) << "x.abs"
                                    << "version"
                                    << "Fail to get version.";
        // Upper-case endings fail inside the transfer here, with a message of their own, unlike
        // the check done by DownLoad File.
        QTest::newRow("upper-case ending") << int(cmd::kUpload) << "x.UDF"
                                           << ""
                                           << "Incorrect File Name.";
        QTest::newRow("dump refused") << int(cmd::kUpload) << "x.abs"
                                      << "dump"
                                      << "Upload fail";
        // The folder named in the path does not exist, so the received file cannot be written.
        QTest::newRow("unwritable file") << int(cmd::kUpload) << "missing/x.abs"
                                         << ""
                                         << "Can not open file!";
        QTest::newRow("download no version") << int(cmd::kDownloadFile) << "src.udf"
                                             << "version"
                                             << "Fail to get version.";
        QTest::newRow("address refused") << int(cmd::kDownloadFile) << "src.udf"
                                         << "address"
                                         << "Set address fail";
        QTest::newRow("transfer refused") << int(cmd::kDownloadFile) << "src.udf"
                                          << "transfer"
                                          << "Download sdram fail.";
        QTest::newRow("burn fails") << int(cmd::kDownloadFile) << "src.udf"
                                    << "burn fault"
                                    << "Burn flash fail";
        // big.ddf is one byte larger than 0x10000 minus 128, so a file of that size no longer fits
        // the receiver's default database size of 0x00010000.
        QTest::newRow("file too large") << int(cmd::kDownloadFile) << "big.ddf"
                                        << ""
                                        << "Select default database File size large than Slave "
                                           "default database size \n Slave size: 0x00010000";
    }
    void failuresShowTheirMessage() {
        QFETCH(int, command);
        QFETCH(QString, file);
        QFETCH(QString, rule);
        QFETCH(QString, message);
        cf::StbSimOptions options;
        // Only these four rules are status rules passed to the simulator; the others are set up
        // below.
        if (rule == QLatin1String("version") || rule == QLatin1String("dump") ||
            rule == QLatin1String("address") || rule == QLatin1String("transfer"))
            options.statusRules[rule.toStdString()] = cf::StbStatusRule{1, 0x55, -1};
        StartReceiver(cf::StbGeneration::Packet, options);
        if (rule == QLatin1String("burn fault")) m_sim->InjectFault(cf::StbFault::BurnError);
        if (rule == QLatin1String("no port")) Menu().Settings().port = m_fx->Path("no-such-tty");
        int master = -1, slave = -1;
        char name[128] = {};
        // A fresh pseudo-terminal that nobody reads from: the port opens, but the handshake never
        // gets an answer.
        if (rule == QLatin1String("silent")) {
            // A line where nothing answers.
            QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
            Menu().Settings().port = name;
        }
        const std::string big = m_fx->Path("big.ddf");
        // Written for every row, but only the "file too large" row sends it.
        cf::test::WriteBytes(big, std::vector<uint8_t>(0x10000 - 128 + 1, 0));
        m_fx->dialogs->files.push_back(m_fx->Path(file.toStdString()));
        ExpectFailure(command, message.toStdString());
        // The pseudo-terminal descriptors are closed after the failure, and only if this row
        // opened them.
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
        QVERIFY(m_fx->frame().CurrentPath().empty());
        QCOMPARE(m_sim->Stats().burns, 0);
    }

    // A burn that stores a wrong byte is read back in the "Verifying" step: the
    // dialog closes with the database, the byte and the backup to restore.
    void aBurnThatDoesNotVerifyNamesTheBackup() {
        const Span user = SpanOf(cf::test::ReadBytes(m_fx->Path("src.abs")), kUserId);
        cf::StbSimOptions options;
        // The simulator stores one wrong byte at 0x200 past the user chunk's start, and the
        // message reports that same offset within the chunk.
        options.burnFault = int64_t(user.offset + 0x200);
        StartReceiver(cf::StbGeneration::Packet, options);
        m_fx->dialogs->files.push_back(m_fx->Path("src.udf"));
        bool verifying = false;
        DialogDriver driver([&](TransferDialog* dialog) {
            // Control 1025 is seen visible once the "Verifying" step has been reached.
            if (dialog && dialog->Control(1025)->isVisible()) verifying = true;
            return false;
        });
        m_fx->Trigger(cmd::kDownloadFile);
        QVERIFY(!driver.timedOut());
        QVERIFY(verifying);
        QCOMPARE(m_sim->Stats().burns, 1);
        // Failed verification stops before the reboot: there was one burn, no reboot, and a single
        // backup that the message names.
        QCOMPARE(m_sim->Stats().reboots, 0);
        QCOMPARE(BackupFiles().size(), qsizetype(1));
        const std::string backup = QDir(BackupFolder()).filePath(BackupFiles().first()).toStdString();
        QCOMPARE(Messages().size(), size_t(1));
        const std::string& message = Messages()[0];
        QVERIFY2(message.find("The user database differs from what was sent at byte 0x200 of its "
                              "chunk") != std::string::npos,
                 message.c_str());
        QVERIFY2(message.find("The backup made before the download is " + backup +
                              ": restore it with Process > Restore Backup\u2026") !=
                     std::string::npos,
                 message.c_str());
    }

    void serialPortDialog() {
        cf::LinkSettings settings;
        // A port numbered 31 has no entry in the list, so COM1 is shown selected.
        settings.port = cf::PortPathForNumber(31);  // beyond COM30
        settings.transFormat = 2;
        const std::vector<cf::SerialDevice> devices{
            {"/dev/ttyUSB0", "FTDI FT232R USB UART (ttyUSB0)"}, {"/dev/ttyS3", "/dev/ttyS3"}};
        SerialPortDialog dialog(settings, nullptr, &devices);
        QComboBox* port = dialog.List(1052);
        QCOMPARE(port->currentText(), QStringLiteral("COM1"));
        // Thirty COM entries followed by the adapter only; "/dev/ttyS3" is already COM4 and is not
        // listed a second time.
        QCOMPARE(port->count(), 31);  // COM1-COM30, then the USB adapter once
        // The adapter by its description; choosing it stores its device path.
        QCOMPARE(port->itemText(30), QStringLiteral("FTDI FT232R USB UART (ttyUSB0)"));
        port->setCurrentIndex(30);
        QCOMPARE(dialog.Choice().port, std::string("/dev/ttyUSB0"));
        // Baud rate, parity, data bits and stop bits are fixed and disabled; only the format list
        // (1071) can be changed.
        const struct {
            int id;
            const char* shown;
        } fixed[] = {{1053, "115200"}, {1054, "Even"}, {1055, "8"}, {1056, "1"}};
        for (const auto& f : fixed) {
            QVERIFY(!dialog.List(f.id)->isEnabled());
            QCOMPARE(dialog.List(f.id)->currentText(), QString::fromLatin1(f.shown));
        }
        QVERIFY(dialog.List(1071)->isEnabled());
        QCOMPARE(dialog.List(1071)->currentText(), QStringLiteral("Format 2"));

        // Entry 4 is COM5, which is stored as "/dev/ttyS4": COM numbers map one below, to ttyS
        // numbering.
        port->setCurrentIndex(4);
        QCOMPARE(dialog.Choice().port, std::string("/dev/ttyS4"));
        QCOMPARE(dialog.Choice().baud, 115200u);
        QCOMPARE(dialog.Choice().transFormat, 2u);
        // A path typed into the editable list is taken exactly as typed.
        port->setEditText(QStringLiteral("/dev/pts/7"));  // a typed path
        QCOMPARE(dialog.Choice().port, std::string("/dev/pts/7"));

        // A remembered path outside the list is offered again.
        settings.port = "/dev/pts/7";
        // A stored path outside the list is shown as typed text; a stored adapter path is shown by
        // the adapter's description.
        SerialPortDialog again(settings, nullptr, &devices);
        QCOMPARE(again.List(1052)->currentText(), QStringLiteral("/dev/pts/7"));
        QCOMPARE(again.Choice().port, std::string("/dev/pts/7"));
        settings.port = "/dev/ttyUSB0";
        SerialPortDialog adapter(settings, nullptr, &devices);
        QCOMPARE(adapter.List(1052)->currentText(), QStringLiteral("FTDI FT232R USB UART (ttyUSB0)"));
        QCOMPARE(adapter.Choice().port, std::string("/dev/ttyUSB0"));
    }

    void serialPortCommandStoresTheChoice() {
        TransferMenu& menu = Menu();
        menu.Settings().parity = 2;
        auto answer = [](const QString& text, int format, bool ok) {
            // Scheduled with a zero delay, so it runs inside the modal loop that the command
            // starts next.
            QTimer::singleShot(0, [=] {
                auto* dialog = qobject_cast<SerialPortDialog*>(QApplication::activeModalWidget());
                if (!dialog) qFatal("no serial port dialog");
                dialog->List(1052)->setEditText(text);
                dialog->List(1071)->setCurrentIndex(format);
                ok ? dialog->accept() : dialog->reject();
            });
        };
        answer(QStringLiteral("COM5"), 0, true);
        m_fx->Trigger(cmd::kSerialPort);
        // COM5 is stored as "/dev/ttyS4" in the settings and in the profile; format entry 0 gives
        // transFormat 1 and protocol version 0x10, and the parity set beforehand is kept.
        QCOMPARE(menu.Settings().port, std::string("/dev/ttyS4"));
        QCOMPARE(menu.Settings().transFormat, 1u);
        QCOMPARE(menu.Settings().protocolVersion, 0x10u);
        QCOMPARE(menu.Settings().parity, 2u);
        QCOMPARE(menu.Settings().stopBits, 1u);
        QCOMPARE(m_fx->profile.get(cf::kLinkSettingsSection, cf::kSerialPortEntry),
                 std::string("/dev/ttyS4"));

        answer(QStringLiteral("/dev/pts/9"), 1, true);
        m_fx->Trigger(cmd::kSerialPort);
        QCOMPARE(menu.Settings().port, std::string("/dev/pts/9"));
        // Format entry 1 gives protocol version 0x20 and transFormat 2.
        QCOMPARE(menu.Settings().protocolVersion, 0x20u);

        answer(QStringLiteral("COM2"), 0, false);  // Cancel changes nothing
        m_fx->Trigger(cmd::kSerialPort);
        QCOMPARE(menu.Settings().port, std::string("/dev/pts/9"));
        // A cancelled dialog leaves the port and format as the previous OK stored them.
        QCOMPARE(menu.Settings().transFormat, 2u);
    }

    void absSettingsKeepOneDatabase() {
        TransferMenu& menu = Menu();
        // By default only the default database is sent with a ".abs".
        QVERIFY(menu.Settings().downloadDefault);
        QVERIFY(!menu.Settings().downloadUser);
        auto answer = [](std::function<void(AbsDownloadSettingsDialog&)> act, bool ok) {
            QTimer::singleShot(0, [=] {
                auto* dialog =
                    qobject_cast<AbsDownloadSettingsDialog*>(QApplication::activeModalWidget());
                if (!dialog) qFatal("no abs settings dialog");
                act(*dialog);
                ok ? dialog->accept() : dialog->reject();
            });
        };
        // Clearing the only checked box leaves it checked.
        answer(
            [](AbsDownloadSettingsDialog& d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("Settings for downLoad \"abs\" File"));
                // Clicking the only checked box leaves it checked. After checking the user box,
                // the default box can be cleared, and then the user box, now the only one checked,
                // cannot be.
                ClickBox(d.DefaultBox());
                QVERIFY(d.DefaultBox()->isChecked());
                ClickBox(d.UserBox());
                ClickBox(d.DefaultBox());
                QVERIFY(!d.DefaultBox()->isChecked());
                ClickBox(d.UserBox());
                QVERIFY(d.UserBox()->isChecked());
            },
            true);
        m_fx->Trigger(cmd::kDownloadAbsSettings);
        QVERIFY(!menu.Settings().downloadDefault);
        QVERIFY(menu.Settings().downloadUser);

        answer(
            [](AbsDownloadSettingsDialog& d) {
                QVERIFY(!d.DefaultBox()->isChecked());
                QVERIFY(d.UserBox()->isChecked());
                ClickBox(d.DefaultBox());
            },
            false);  // Cancel discards
        m_fx->Trigger(cmd::kDownloadAbsSettings);
        QVERIFY(!menu.Settings().downloadDefault);
        QVERIFY(menu.Settings().downloadUser);
    }

    void backupSettingsAreStoredOnOk() {
        auto answer = [](std::function<void(BackupSettingsDialog&)> act, bool ok) {
            QTimer::singleShot(0, [=] {
                auto* dialog = qobject_cast<BackupSettingsDialog*>(QApplication::activeModalWidget());
                if (!dialog) qFatal("no backup settings dialog");
                act(*dialog);
                ok ? dialog->accept() : dialog->reject();
            });
        };
        const QString folder = QString::fromStdString(m_fx->Path("elsewhere"));
        answer(
            [&](BackupSettingsDialog& d) {
                // The defaults: backups on, kept in the fixture's backups folder, 20 of them.
                QVERIFY(d.EnabledBox()->isChecked());
                QCOMPARE(d.FolderEdit()->text(), BackupFolder());
                QCOMPARE(d.KeepBox()->value(), 20);
                d.FolderEdit()->setText(folder);
                d.KeepBox()->setValue(5);
                // Turning backups off disables the folder and count edits, but the values typed
                // into them are still stored on OK.
                ClickBox(d.EnabledBox());
                QVERIFY(!d.FolderEdit()->isEnabled());
                QVERIFY(!d.KeepBox()->isEnabled());
            },
            true);
        m_fx->Trigger(cmd::kBackupSettings);
        cf::BackupSettings stored = cf::LoadBackupSettings(m_fx->profile);
        QVERIFY(!stored.enabled);
        QCOMPARE(QString::fromStdString(stored.folder), folder);
        QCOMPARE(stored.keep, 5u);
        // Verifying stays on when backups are turned off.
        QVERIFY(stored.verify);

        // Verifying stays on its own when backups are off.
        answer(
            [](BackupSettingsDialog& d) {
                QVERIFY(d.VerifyBox()->isChecked());
                // The verify box stays enabled with backups off and can be cleared by itself.
                QVERIFY(d.VerifyBox()->isEnabled());
                ClickBox(d.VerifyBox());
            },
            true);
        m_fx->Trigger(cmd::kBackupSettings);
        QVERIFY(!cf::LoadBackupSettings(m_fx->profile).verify);

        // Cancel leaves backups off, although the box was clicked to turn them back on.
        answer([](BackupSettingsDialog& d) { ClickBox(d.EnabledBox()); }, false);  // Cancel discards
        m_fx->Trigger(cmd::kBackupSettings);
        QVERIFY(!cf::LoadBackupSettings(m_fx->profile).enabled);
    }

    // Restore Backup is DownLoad File in the backup folder: the backup goes
    // back and the receiver's default database is as it was.
    void restoreBackupSendsABackupBack() {
        // With no backups folder yet, Restore Backup only shows a message naming the missing
        // folder.
        m_fx->Trigger(cmd::kRestoreBackup);
        QCOMPARE(Messages(), std::vector<std::string>{"No backup has been kept yet: the folder " +
                                                      m_fx->Path("backups") + " does not exist."});
        m_fx->prompter.clear();

        StartReceiver(cf::StbGeneration::Packet);
        const Span def = SpanOf(m_flash, kDefaultId);
        std::vector<uint8_t> edited = Slice(m_flash, def.offset + 128, def.extent - 128);
        // Bytes 0x40 to 0x7F of the default database are changed, so the file sent differs from
        // the receiver's copy.
        for (size_t i = 0x40; i < 0x80; ++i) edited[i] ^= 0x3C;
        QVERIFY(cf::test::WriteBytes(m_fx->Path("edited.ddf"), edited));
        // First a DownLoad File of the edited ".ddf", which backs up the receiver's original
        // default database. Then an empty entry sends that backup back through Restore Backup.
        for (const std::string& file : {m_fx->Path("edited.ddf"), std::string()}) {
            if (file.empty()) {
                QCOMPARE(BackupFiles().size(), qsizetype(1));
                m_fx->dialogs->files.push_back(
                    QDir(BackupFolder()).filePath(BackupFiles().first()).toStdString());
            } else {
                m_fx->dialogs->files.push_back(file);
            }
            OkWhenDone ok;
            ok.bar = cf::TransferBar::Backup;
            DialogDriver driver(std::ref(ok));
            m_fx->Trigger(file.empty() ? cmd::kRestoreBackup : cmd::kDownloadFile);
            QVERIFY(driver.done());
            QCOMPARE(Messages(), std::vector<std::string>{});
            QCOMPARE(ok.barValue, 100);
        }
        // Restore Backup's open dialog starts in the backups folder.
        QCOMPARE(m_fx->dialogs->fileRequests.back().initialDir, m_fx->Path("backups"));
        QVERIFY(Slice(m_sim->Flash(), def.offset + 128, def.extent - 128) ==
                Slice(m_flash, def.offset + 128, def.extent - 128));
        // The receiver's default database matches the start again; both downloads made a backup,
        // so there are two.
        QCOMPARE(BackupFiles().size(), qsizetype(2));
    }
};

CHANFORGE_UI_TEST(TransferDialogTest)

#include "TransferDialogTest.moc"
