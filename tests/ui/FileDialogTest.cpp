// The file dialog: its filter handling on its own, then the dialog itself.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "CFileDlg.h"
#include "FileFilter.h"
#include "FrameDialogs.h"
#include "UiTestMain.h"

namespace {

const char* const kExport =
    "Default Database(*.ddf)|User Database(*.udf)|Open Bin File(*.abs)|"
    "Default Database pure data(*.ddd)|";

std::vector<std::string> Extensions(const std::vector<FilterPiece>& pieces) {
    std::vector<std::string> out;
    for (const FilterPiece& p : pieces) out.push_back(p.extension);
    return out;
}

// Chooses entry index of the file-type list as a user's click does.
void Pick(QComboBox* types, int index) {
    types->setCurrentIndex(index);
    Q_EMIT types->activated(index);
    Q_EMIT types->textActivated(types->itemText(index));
}

}  // namespace

class FileDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitsTheFilterText();
    void initialNameAndIndex();
    void rewritesTheExtension();
    void dialogStartsOnTheMatchingType();
    void pickingATypeRewritesTheName();
    void aRefusedPathIsNotOfferedForCreation();
    void aFolderNotToRememberIsNotWhereTheNextDialogStarts();
};

void FileDialogTest::splitsTheFilterText() {
    const std::vector<FilterPiece> pieces = SplitFilterText(kExport);
    QCOMPARE(pieces.size(), size_t(4));  // the trailing "|" makes no piece
    QCOMPARE(pieces[0].description, std::string("Default Database(*.ddf)"));
    QCOMPARE(pieces[0].pattern, std::string("*.ddf"));
    QCOMPARE(Extensions(pieces), (std::vector<std::string>{".ddf", ".udf", ".abs", ".ddd"}));

    // Runs of "|" are one separator; a quoted piece runs to its quote.
    const auto quoted = SplitFilterText("A(*.a)|||'B|C(*.b)'|\"D(*.d)\"");
    QCOMPARE(quoted.size(), size_t(3));
    QCOMPARE(quoted[1].description, std::string("B|C(*.b)"));
    QCOMPARE(Extensions(quoted), (std::vector<std::string>{".a", ".b", ".d"}));

    // No pattern, no extension; never more than 20 pieces.
    QCOMPARE(SplitFilterText("Anything").at(0).extension, std::string());
    std::string many;
    for (int i = 0; i < 25; ++i) many += "T(*.t" + std::to_string(i) + ")|";
    QCOMPARE(SplitFilterText(many).size(), size_t(20));
    QVERIFY(SplitFilterText("").empty());
}

void FileDialogTest::initialNameAndIndex() {
    const std::vector<FilterPiece> pieces = SplitFilterText(kExport);
    QCOMPARE(InitialFileName(pieces, ""), std::string("*.ddf"));
    QCOMPARE(InitialFileName(SplitFilterText("Template File(*.h)"), ""), std::string("*.h"));
    QCOMPARE(InitialFileName(pieces, "/a/b.udf"), std::string("/a/b.udf"));
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"", 1},        {"/a/src.ddf", 1}, {"/a/src.udf", 2},  {"/a/src.abs", 3}, {"src.ddd", 4},
        {"src.DDD", 1}, {"list.txt", 1},   {"/a.udf/name", 1}, {"name", 1},
    };
    for (const auto& c : cases) QCOMPARE(InitialFilterIndex(pieces, c.name), c.index);
}

void FileDialogTest::rewritesTheExtension() {
    QCOMPARE(ExtensionOfFilterEntry("User Database(*.udf)"), std::string(".udf"));
    QCOMPARE(ExtensionOfFilterEntry("No pattern"), std::string());
    const struct {
        const char* name;
        const char* result;
    } cases[] = {
        {"src.ddf", "src.udf"},  {"src", "src.udf"}, {"", "*.udf"},
        {"a.b.c", "a.b.udf"},    {"*.ddf", "*.udf"}, {"dir.v/name", "dir.v/name.udf"},
        {"trail.", "trail.udf"},
    };
    for (const auto& c : cases)
        QCOMPARE(RewriteFileNameExtension(c.name, ".udf"), std::string(c.result));
}

void FileDialogTest::dialogStartsOnTheMatchingType() {
    CFileDlg save(CFileDlg::Mode::Save, QString(), QStringLiteral("/tmp/src.udf"),
                  CFileDlg::kHideReadOnly | CFileDlg::kOverwritePrompt,
                  QString::fromLatin1(kExport));
    QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(save.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(save.nameFilters().size(), 4);
    QCOMPARE(save.selectedNameFilter(), QStringLiteral("User Database(*.udf)"));
    QCOMPARE(save.ChosenFilterIndex(), 2);
    QCOMPARE(save.FileNameText(), QStringLiteral("src.udf"));

    CFileDlg other(CFileDlg::Mode::Save, QString(), QStringLiteral("/tmp/src.bin"), 0,
                   QString::fromLatin1(kExport));
    QCOMPARE(other.ChosenFilterIndex(), 1);

    // An open dialog offers every kind first, with an empty name.
    CFileDlg open(CFileDlg::Mode::Open, QString(), QString(), 0,
                  QStringLiteral("User DataBase File(*.udf)|Format Text File(*.txt)"));
    QCOMPARE(open.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(open.nameFilters().first(), QStringLiteral("All supported files(*.udf *.txt)"));
    QCOMPARE(open.selectedNameFilter(), open.nameFilters().first());
    QCOMPARE(open.nameFilters().size(), 3);
    QCOMPARE(open.FileNameText(), QString());
    auto* types = open.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    Pick(types, 2);
    QCOMPARE(open.FileNameText(), QStringLiteral("*.txt"));
    Pick(types, 0);
    QCOMPARE(open.FileNameText(), QStringLiteral("*.txt"));
    // A single kind needs no such entry.
    CFileDlg one(CFileDlg::Mode::Open, QString(), QString(), 0,
                 QStringLiteral("Template File(*.h)"));
    QCOMPARE(one.nameFilters(), QStringList{QStringLiteral("Template File(*.h)")});
    QCOMPARE(one.FileNameText(), QStringLiteral("*.h"));
}

void FileDialogTest::pickingATypeRewritesTheName() {
    CFileDlg dialog(CFileDlg::Mode::Save, QString(), QStringLiteral("/tmp/src.ddf"), 0,
                    QString::fromLatin1(kExport));
    QCOMPARE(dialog.ChosenFilterIndex(), 1);
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    Pick(types, 1);
    QCOMPARE(dialog.FileNameText(), QStringLiteral("src.udf"));
    QCOMPARE(dialog.ChosenFilterIndex(), 2);
    Pick(types, 2);
    QCOMPARE(dialog.FileNameText(), QStringLiteral("src.abs"));
    QCOMPARE(dialog.ChosenFilterIndex(), 3);
}

// The path check runs before the create prompt: a refused path keeps the
// dialog open without asking to create the file.
void FileDialogTest::aRefusedPathIsNotOfferedForCreation() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const bool acceptable : {false, true}) {
        CFileDlg dialog(CFileDlg::Mode::Save, QString(), dir.filePath(QStringLiteral("new.ddf")),
                        CFileDlg::kOverwritePrompt | CFileDlg::kCreatePrompt,
                        QString::fromLatin1(kExport));
        QStringList checked;
        dialog.SetPathCheck([&](const QString& path) {
            checked << path;
            return acceptable;
        });
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        Pick(types, 2);  // new.abs
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Answers the create prompt, if one comes, with Yes.
        QString asked;
        QTimer::singleShot(50, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        dialog.accept();
        QTest::qWait(100);
        QCOMPARE(checked, QStringList{dir.filePath(QStringLiteral("new.abs"))});
        QCOMPARE(dialog.result() == QDialog::Accepted, acceptable);
        QCOMPARE(asked.isEmpty(), !acceptable);
    }
}

// The backup folder of Restore Backup is not where the next file dialog
// starts; the folder a list was chosen in is.
void FileDialogTest::aFolderNotToRememberIsNotWhereTheNextDialogStarts() {
    QTemporaryDir lists, backups;
    QVERIFY(lists.isValid() && backups.isValid());
    const QString list = lists.filePath(QStringLiteral("a.udf"));
    const QString backup = backups.filePath(QStringLiteral("b.ddf"));
    for (const QString& path : {list, backup}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QtFrameDialogs dialogs;
    QString startedIn;
    auto choose = [&](FileRequest request, const QString& pick) {
        QTimer::singleShot(0, [&, pick] {
            auto* dialog = qobject_cast<CFileDlg*>(QApplication::activeModalWidget());
            if (!dialog) qFatal("no file dialog");
            startedIn = dialog->directory().absolutePath();
            dialog->selectFile(pick);
            dialog->accept();
        });
        return QString::fromStdString(dialogs.ChooseFile(nullptr, request));
    };
    FileRequest open;
    open.filterText = "User DataBase File(*.udf)|DDF File(*.ddf)";
    open.initialDir = lists.path().toStdString();
    QCOMPARE(choose(open, list), list);

    FileRequest restore = open;
    restore.initialDir = backups.path().toStdString();
    restore.rememberFolder = false;
    QCOMPARE(choose(restore, backup), backup);
    QCOMPARE(startedIn, QDir(backups.path()).absolutePath());

    FileRequest save;
    save.open = false;
    save.filterText = "All Code(*.abs)|";
    choose(save, QStringLiteral("c.abs"));
    QCOMPARE(startedIn, QDir(lists.path()).absolutePath());
}

CHANFORGE_UI_TEST(FileDialogTest)
#include "FileDialogTest.moc"
