// Every dialog has a title of its own, and room for it in the title bar: the
// window manager cuts off a title that is wider than its window.

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "AboutDialog.h"
#include "AbsDownloadSettingsDialog.h"
#include "BackupSettings.h"
#include "BackupSettingsDialog.h"
#include "GroupRenameDialog.h"
#include "IndexDialog.h"
#include "LinkSettings.h"
#include "Prompter.h"
#include "SelectDataBaseDialog.h"
#include "SerialPortDialog.h"
#include "SetDefaultValueDialog.h"
#include "UiTestMain.h"
#include "UiTestSupport.h"

class DialogTitlesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each dialog is built fresh, shown, and checked for both its exact title and a width that is
    // at least the width its title bar needs.
    void everyDialogShowsItsWholeTitle() {
        cf::LinkSettings link;
        cf::RecordingPrompter prompter;
        // An empty device list is enough for the serial dialog to be built and shown.
        const std::vector<cf::SerialDevice> devices;
        // Each entry pairs the expected title with a factory. The factories capture link, prompter
        // and devices by reference, and these outlive the loop.
        const std::pair<const char*, std::function<QDialog*()>> dialogs[] = {
            {"Serial Port", [&] { return new SerialPortDialog(link, nullptr, &devices); }},
            {"Settings for downLoad \"abs\" File",
             [&] { return new AbsDownloadSettingsDialog(link); }},
            {"Backups", [] { return new BackupSettingsDialog(cf::BackupSettings{}); }},
            {"About ChanForge", [] { return new AboutDialog; }},
            {"Select Data Base", [] { return new SelectDataBaseDialog; }},
            {"Set Default Value", [] { return new SetDefaultValueDialog({}); }},
            {"Group Rename", [] { return new GroupRenameDialog("News"); }},
            {"Swich", [&] { return new IndexDialog(prompter); }},
        };
        for (const auto& [title, make] : dialogs) {
            // The unique_ptr deletes each dialog at the end of its iteration, so only one is open
            // at a time.
            std::unique_ptr<QDialog> dialog(make());
            dialog->show();
            // The width is read only once the window is exposed, so it is the width actually on
            // screen and not one from before layout.
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            QCOMPARE(dialog->windowTitle(), QString::fromUtf8(title));
            // On failure the message names the dialog and its width, such as "Backups: 280 px".
            QVERIFY2(dialog->width() >= uitest::TitleBarWidth(*dialog),
                     qPrintable(QStringLiteral("%1: %2 px").arg(QString::fromUtf8(title)).arg(dialog->width())));
        }
    }

    // A label of a row of several controls shows its mnemonic, not an "&".
    void backupSettingsLabelTheFolder() {
        // This is never shown: the label and its buddy are already wired when the constructor
        // returns.
        BackupSettingsDialog dialog(cf::BackupSettings{});
        QLabel* label = nullptr;
        // If several labels matched, the last one would be kept; the test expects exactly one
        // label with this text.
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("&Folder:")) label = l;
        QVERIFY(label);
        // The buddy is what lets the Alt+F mnemonic move focus to the folder edit.
        QCOMPARE(label->buddy(), dialog.FolderEdit());
    }
};

CHANFORGE_UI_TEST(DialogTitlesTest)

#include "DialogTitlesTest.moc"
