#pragma once

#include <QDialog>

#include "BackupSettings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Setting > Backups…": whether a download first backs up the receiver's
// databases, the folder the backups go to and how many of them are kept, and
// whether it reads back what it burned.
class BackupSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit BackupSettingsDialog(const cf::BackupSettings& settings, QWidget* parent = nullptr);

    // The settings as the dialog shows them; an empty folder, or the default
    // one, is stored as empty so that it follows XDG_DATA_HOME.
    cf::BackupSettings Settings() const;

    QCheckBox* EnabledBox() const { return m_enabled; }
    QLineEdit* FolderEdit() const { return m_folder; }
    QSpinBox* KeepBox() const { return m_keep; }
    QCheckBox* VerifyBox() const { return m_verify; }

private:
    void Browse();
    void SyncEnabled();

    QCheckBox* m_enabled = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    QSpinBox* m_keep = nullptr;
    QCheckBox* m_verify = nullptr;
};
