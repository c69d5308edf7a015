/*
 * Edits a cf::BackupSettings. The constructor loads each field into a widget, and Settings()
 * builds a fresh value from the widgets whenever the caller asks, so the dialog stores nothing
 * itself. The enabled box gates the folder field, the browse button and the keep count through
 * SyncEnabled, which runs once at construction and then on every toggle.
 */
#include "BackupSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

BackupSettingsDialog::BackupSettingsDialog(const cf::BackupSettings& settings, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Backups"));
    setObjectName(QStringLiteral("backupSettingsDialog"));
    auto* outer = new QVBoxLayout(this);
    m_enabled = new QCheckBox(
        QStringLiteral("&Back up the receiver's databases before every download"), this);
    m_enabled->setObjectName(QStringLiteral("backupEnabled"));
    m_enabled->setChecked(settings.enabled);
    outer->addWidget(m_enabled);

    auto* form = new QFormLayout;
    // Shows settings.Folder(); on the way out Settings() compares the text with
    // cf::DefaultBackupFolder().
    m_folder = new QLineEdit(QString::fromStdString(settings.Folder()), this);
    m_folder->setObjectName(QStringLiteral("backupFolder"));
    m_folder->setMinimumWidth(320);
    m_browse = new QPushButton(QStringLiteral("B&rowse\u2026"), this);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    form->addRow(QStringLiteral("&Folder:"), folderRow);
    m_keep = new QSpinBox(this);
    m_keep->setObjectName(QStringLiteral("backupKeep"));
    // The range is 1 to cf::kMaxBackupsKept, so setValue clamps a stored keep outside it: 0 shows
    // as 1 and is saved as 1 on OK.
    m_keep->setRange(1, int(cf::kMaxBackupsKept));
    m_keep->setValue(int(settings.keep));
    m_keep->setSuffix(QStringLiteral(" backup files"));
    form->addRow(QStringLiteral("&Keep the newest:"), m_keep);
    outer->addLayout(form);
    m_verify = new QCheckBox(
        QStringLiteral("&Verify every download: read back what was burned and compare it"), this);
    m_verify->setObjectName(QStringLiteral("verifyBurn"));
    m_verify->setChecked(settings.verify);
    outer->addWidget(m_verify);
    outer->addWidget(new QLabel(
        QStringLiteral("Process > Restore Backup\u2026 sends a backup back to the receiver."), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    connect(m_browse, &QPushButton::clicked, this, &BackupSettingsDialog::Browse);
    connect(m_enabled, &QCheckBox::toggled, this, &BackupSettingsDialog::SyncEnabled);
    // Run once so the widgets start in the state the check box implies; the toggled connection
    // covers only later changes.
    SyncEnabled();
}

cf::BackupSettings BackupSettingsDialog::Settings() const {
    cf::BackupSettings settings;
    settings.enabled = m_enabled->isChecked();
    // Trimmed before the comparison, so the default folder typed with stray spaces still counts as
    // the default.
    const std::string folder = m_folder->text().trimmed().toStdString();
    // A folder equal to the default and a folder left blank both come out as an empty string.
    settings.folder = folder == cf::DefaultBackupFolder() ? std::string() : folder;
    // The spin box range keeps value() at 1 or more, so the cast to uint32_t cannot wrap.
    settings.keep = uint32_t(m_keep->value());
    settings.verify = m_verify->isChecked();
    return settings;
}

void BackupSettingsDialog::Browse() {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Backup Folder"), m_folder->text());
    // A cancelled chooser returns an empty string, which leaves the typed folder as it was.
    if (!chosen.isEmpty()) m_folder->setText(chosen);
}

// The folder and the number only matter while backups are on.
void BackupSettingsDialog::SyncEnabled() {
    const bool on = m_enabled->isChecked();
    // m_verify is left enabled here whatever the backup box says.
    m_folder->setEnabled(on);
    m_browse->setEnabled(on);
    m_keep->setEnabled(on);
}
