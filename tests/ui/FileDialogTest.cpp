// The file dialog: its filter handling on its own, then the dialog itself.

#include <QComboBox>
#include <QTest>

#include "CFileDlg.h"
#include "FileFilter.h"
#include "UiTestMain.h"

namespace {

// Four export types; the final "|" ends the last entry without adding an empty one.
const char* const kExport =
    "Default Database(*.ddf)|User Database(*.udf)|Open Bin File(*.abs)|"
    "Default Database pure data(*.ddd)|";

// Collects each piece's extension in order, so a whole split can be compared in one check.
std::vector<std::string> Extensions(const std::vector<FilterPiece>& pieces) {
    std::vector<std::string> out;
    for (const FilterPiece& p : pieces) out.push_back(p.extension);
    return out;
}

// Chooses entry index of the file-type list as a user's click does.
void Pick(QComboBox* types, int index) {
    // setCurrentIndex alone does not emit activated or textActivated, so both are emitted by hand
    // to reach handlers connected to either signal.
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
    // Twenty-five entries are written, but the split keeps only the first 20.
    for (int i = 0; i < 25; ++i) many += "T(*.t" + std::to_string(i) + ")|";
    QCOMPARE(SplitFilterText(many).size(), size_t(20));
    QVERIFY(SplitFilterText("").empty());
}

void FileDialogTest::initialNameAndIndex() {
    const std::vector<FilterPiece> pieces = SplitFilterText(kExport);
    // An empty name becomes the first piece's pattern; a given name is kept as is.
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
    // Indexes count from 1, and the extension must match exactly in case and lie in the last path
    // part, so src.DDD, list.txt, /a.udf/name and an empty name all fall back to 1.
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
    // Only the text after the last dot of the last path part is replaced; with no dot there the
    // extension is appended, an empty name becomes "*" plus it, and a trailing dot is reused
    // rather than doubled.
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
    // /tmp/src.udf matches the second entry, so that entry is preselected and the index is 2,
    // while the name field shows only the file part.
    QCOMPARE(save.selectedNameFilter(), QStringLiteral("User Database(*.udf)"));
    QCOMPARE(save.ChosenFilterIndex(), 2);
    QCOMPARE(save.FileNameText(), QStringLiteral("src.udf"));

    CFileDlg other(CFileDlg::Mode::Save, QString(), QStringLiteral("/tmp/src.bin"), 0,
                   QString::fromLatin1(kExport));
    // .bin matches no entry, so the first is chosen.
    QCOMPARE(other.ChosenFilterIndex(), 1);

    // An open dialog offers every kind first, with an empty name.
    CFileDlg open(CFileDlg::Mode::Open, QString(), QString(), 0,
                  QStringLiteral("User DataBase File(*.udf)|Format Text File(*.txt)"));
    QCOMPARE(open.fileMode(), QFileDialog::ExistingFile);
    // With more than one type, an open dialog puts a combined entry listing every pattern first
    // and selects it, giving three filters for two types.
    QCOMPARE(open.nameFilters().first(), QStringLiteral("All supported files(*.udf *.txt)"));
    QCOMPARE(open.selectedNameFilter(), open.nameFilters().first());
    QCOMPARE(open.nameFilters().size(), 3);
    QCOMPARE(open.FileNameText(), QString());
    auto* types = open.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    // Combo index 2 is the text type, after the combined entry; picking the combined entry
    // afterwards leaves the name as it was.
    Pick(types, 2);
    QCOMPARE(open.FileNameText(), QStringLiteral("*.txt"));
    Pick(types, 0);
    QCOMPARE(open.FileNameText(), QStringLiteral("*.txt"));
    // A single kind needs no such entry.
    CFileDlg one(CFileDlg::Mode::Open, QString(), QString(), 0,
                 QStringLiteral("Template File(*.h)"));
    // With a single type no combined entry is added, and the name starts as that type's pattern.
    QCOMPARE(one.nameFilters(), QStringList{QStringLiteral("Template File(*.h)")});
    QCOMPARE(one.FileNameText(), QStringLiteral("*.h"));
}

void FileDialogTest::pickingATypeRewritesTheName() {
    CFileDlg dialog(CFileDlg::Mode::Save, QString(), QStringLiteral("/tmp/src.ddf"), 0,
                    QString::fromLatin1(kExport));
    QCOMPARE(dialog.ChosenFilterIndex(), 1);
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    // Combo indexes count from 0 but ChosenFilterIndex counts from 1, so picking 1 gives 2, and
    // the name's extension follows each pick: .ddf to .udf, then .abs.
    Pick(types, 1);
    QCOMPARE(dialog.FileNameText(), QStringLiteral("src.udf"));
    QCOMPARE(dialog.ChosenFilterIndex(), 2);
    Pick(types, 2);
    QCOMPARE(dialog.FileNameText(), QStringLiteral("src.abs"));
    QCOMPARE(dialog.ChosenFilterIndex(), 3);
}

CHANFORGE_UI_TEST(FileDialogTest)
#include "FileDialogTest.moc"
