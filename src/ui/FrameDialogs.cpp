/*
 * Implements the dialog seam with the real Qt dialogs, each run modally with exec. ChooseFile uses
 * a non-native folder picker for folder requests and CFileDlg otherwise, optionally starting in a
 * given folder and putting the previous one back afterwards. NodeDialog finds the main window to
 * reach its database and opens the TP or satellite dialog. The other methods build their dialog,
 * run it and return its choice.
 */
#include "FrameDialogs.h"

#include <memory>

#include "AboutDialog.h"
#include "CFileDlg.h"
#include "CMainFrame.h"
#include "SatelliteInfoDialog.h"
#include "SelectDataBaseDialog.h"
#include "SetDefaultValueDialog.h"
#include "TpInfoDialog.h"

std::string QtFrameDialogs::ChooseFile(QWidget* parent, const FileRequest& request) {
    if (request.folder) {
        QFileDialog dialog(parent, QStringLiteral("Open Folder"),
                           QString::fromStdString(request.initialDir));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // Cancel or an empty selection gives an empty string, as the file case does.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().first().toStdString();
    }
    CFileDlg dialog(request.open ? CFileDlg::Mode::Open : CFileDlg::Mode::Save, QString(),
                    QString::fromStdString(request.initialName), request.flags,
                    QString::fromStdString(request.filterText), parent);
    // Every file dialog starts in the folder the last one was in, unless it is
    // given one; a folder not to be remembered is put back afterwards.
    const QString previousFolder = dialog.directory().absolutePath();
    if (!request.initialDir.empty()) dialog.setDirectory(QString::fromStdString(request.initialDir));
    if (request.acceptPath)
        dialog.SetPathCheck([&request](const QString& path) {
            return request.acceptPath(path.toStdString());
        });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // A cancelled dialog gives an empty path, yet the folder is still put back below when needed.
    const std::string chosen = accepted ? dialog.ChosenPath().toStdString() : std::string();
    if (!request.rememberFolder) dialog.setDirectory(previousFolder);
    return chosen;
}

cf::DatabaseArea QtFrameDialogs::SelectDataBase(QWidget* parent) {
    SelectDataBaseDialog dialog(parent);
    dialog.exec();  // OK is the only button; closing the box keeps the preselection
    return dialog.Choice();
}

std::optional<cf::SdxImportDefaults> QtFrameDialogs::SetDefaultValue(
    QWidget* parent, const cf::SdxImportDefaults& current) {
    SetDefaultValueDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

bool QtFrameDialogs::NodeDialog(QWidget* parent, bool tp, bool add, cf::NavNode& node,
                               int ordinal) {
    // The window of parent is tried first, then the single instance; with neither, no dialog opens
    // and the result is false.
    CMainFrame* frame = qobject_cast<CMainFrame*>(parent ? parent->window() : nullptr);
    if (!frame) frame = CMainFrame::Instance();
    if (!frame) return false;
    const cf::NodeDialogMode mode = add ? cf::NodeDialogMode::Add : cf::NodeDialogMode::Edit;
    std::unique_ptr<QDialog> dialog;
    // ordinal reaches only the TP dialog; the satellite dialog takes none.
    if (tp)
        dialog = std::make_unique<TpInfoDialog>(frame->Database(), mode, node, ordinal, parent);
    else
        dialog = std::make_unique<SatelliteInfoDialog>(frame->Database(), mode, node, parent);
    // The history that runs the dialog marks the document modified.
    return dialog->exec() == QDialog::Accepted;
}

void QtFrameDialogs::ShowAbout(QWidget* parent) {
    AboutDialog dialog(parent);
    dialog.exec();
}
