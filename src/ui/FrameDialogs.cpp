#include "FrameDialogs.h"

#include <QMainWindow>
#include <QStatusBar>

#include "AboutDialog.h"
#include "CFileDlg.h"
#include "SelectDataBaseDialog.h"
#include "SetDefaultValueDialog.h"

std::string QtFrameDialogs::ChooseFile(QWidget* parent, const FileRequest& request) {
    CFileDlg dialog(request.open ? CFileDlg::Mode::Open : CFileDlg::Mode::Save, QString(),
                    QString::fromStdString(request.initialName), request.flags,
                    QString::fromStdString(request.filterText), parent);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.ChosenPath().toStdString();
}

cf::DatabaseArea QtFrameDialogs::SelectDataBase(QWidget* parent) {
    SelectDataBaseDialog dialog(parent);
    dialog.exec();  // OK is the only button; closing the box keeps the preselection
    return dialog.Choice();
}

std::optional<int> QtFrameDialogs::SetDefaultValue(QWidget* parent, int current) {
    SetDefaultValueDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.AudioChannel();
}

bool QtFrameDialogs::NodeDialog(QWidget* parent, bool tp, bool, cf::NavNode&, int) {
    // The satellite and TP information dialogs are not part of this build yet;
    // the command behaves as if the dialog had been cancelled.
    if (auto* frame = qobject_cast<QMainWindow*>(parent ? parent->window() : nullptr)) {
        frame->statusBar()->showMessage(
            tp ? QStringLiteral("The TP information dialog is not available yet.")
               : QStringLiteral("The satellite information dialog is not available yet."),
            5000);
    }
    return false;
}

void QtFrameDialogs::ShowAbout(QWidget* parent) {
    AboutDialog dialog(parent);
    dialog.exec();
}
