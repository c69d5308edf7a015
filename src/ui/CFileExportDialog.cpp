#include "CFileExportDialog.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// Qt turns "Description(*.ext)" into a filter on its own; a piece without a
// pattern would otherwise be taken as a pattern itself, so it lists everything.
QString FilterEntry(const FilterPiece& piece) {
    QString entry = QString::fromStdString(piece.description);
    if (piece.pattern.empty()) entry += QStringLiteral(" (*)");
    return entry;
}

}  // namespace

CFileExportDialog::CFileExportDialog(Mode mode, const QString& defaultExtension,
                                     const QString& initialName, int flags,
                                     const QString& filterText, QWidget* parent)
    : QFileDialog(parent), m_flags(flags), m_mode(mode) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(mode == Mode::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !(flags & kOverwritePrompt));
    if (!defaultExtension.isEmpty()) setDefaultSuffix(defaultExtension);

    const std::string name = initialName.toStdString();
    m_pieces = SplitFilterText(filterText.toStdString());
    // Opening, the user looks for a file of any kind the command reads.
    if (mode == Mode::Open) m_pieces = WithAllSupportedFirst(std::move(m_pieces));
    for (const FilterPiece& piece : m_pieces) m_filters << FilterEntry(piece);
    setNameFilters(m_filters);
    m_filterIndex = InitialFilterIndex(m_pieces, name);
    if (m_filterIndex - 1 < m_filters.size()) selectNameFilter(m_filters.at(m_filterIndex - 1));

    // A full initial path opens the dialog in its folder with the bare name.
    const bool allFirst = !m_pieces.empty() && m_pieces.front().extension.empty() &&
                          !m_pieces.front().pattern.empty();
    const QString start = allFirst && name.empty()
                              ? QString()
                              : QString::fromStdString(InitialFileName(m_pieces, name));
    const QFileInfo info(start);
    if (start.contains(QLatin1Char('/')) && info.dir().exists()) {
        setDirectory(info.dir());
        SetFileNameText(info.fileName());
    } else {
        SetFileNameText(start);
    }
    connect(this, &QFileDialog::filterSelected, this, &CFileExportDialog::OnTypeChanged);
}

QString CFileExportDialog::FileNameText() const {
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) return edit->text();
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
}

void CFileExportDialog::SetFileNameText(const QString& text) {
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(text);
    else
        selectFile(text);
}

void CFileExportDialog::OnTypeChanged(const QString& filter) {
    const int index = static_cast<int>(m_filters.indexOf(filter));
    if (index >= 0) m_filterIndex = index + 1;
    const std::string extension = ExtensionOfFilterEntry(filter.toStdString());
    // "All supported files" names several extensions: the name stays.
    if (index >= 0 && m_pieces[static_cast<size_t>(index)].extension.empty()) return;
    SetFileNameText(
        QString::fromStdString(RewriteFileNameExtension(FileNameText().toStdString(), extension)));
}

QString CFileExportDialog::ChosenPath() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void CFileExportDialog::accept() {
    // The name field may still hold a wildcard ("*.udf"); the base dialog then
    // applies it as a filter and stays open, which is what the user expects.
    const QString path = ChosenPath();
    if ((m_flags & kCreatePrompt) && m_mode == Mode::Save && !path.isEmpty() &&
        !path.contains(QLatin1Char('*')) && !QFileInfo::exists(path)) {
        const auto answer = QMessageBox::question(
            this, windowTitle(),
            tr("%1 does not exist.\nDo you want to create it?").arg(QFileInfo(path).fileName()));
        if (answer != QMessageBox::Yes) return;
    }
    const int index = static_cast<int>(m_filters.indexOf(selectedNameFilter()));
    if (index >= 0) m_filterIndex = index + 1;
    QFileDialog::accept();
}
