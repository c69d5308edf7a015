/*
 * Shows two check boxes over m_state, a cf::AbsDownloadSettings built from the passed settings.
 * Each toggle is written into m_state, and Sync() then copies m_state's flags back onto both
 * boxes, so any change m_state makes to the other flag shows at once. Apply() hands the result to
 * the caller's settings, and the dialog itself writes nothing outside m_state.
 */
#include "AbsDownloadSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include "DialogControls.h"

AbsDownloadSettingsDialog::AbsDownloadSettingsDialog(const cf::LinkSettings& settings,
                                                     QWidget* parent)
    : QDialog(parent), m_state(settings) {
    setWindowTitle(QStringLiteral("Settings for downLoad \"abs\" File"));
    setObjectName(QStringLiteral("absDownloadSettingsDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Database for downloading abs File :"), this));
    m_default = new QCheckBox(QStringLiteral("1-Default Database"), this);
    m_default->setObjectName(QStringLiteral("check1059"));
    m_user = new QCheckBox(QStringLiteral("2-User Database"), this);
    m_user->setObjectName(QStringLiteral("check1060"));
    layout->addWidget(m_default);
    layout->addWidget(m_user);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The boxes start from the passed settings, set before either toggled handler is connected.
    Sync();
    connect(m_default, &QCheckBox::toggled, this, [this](bool checked) {
        // The box's new state goes to m_state first; Sync then shows whatever m_state decided for
        // both boxes, which may differ from the click.
        m_state.SetDefault(checked);
        Sync();
    });
    connect(m_user, &QCheckBox::toggled, this, [this](bool checked) {
        m_state.SetUser(checked);
        Sync();
    });
    dialogs::RoomForTitle(this);
}

void AbsDownloadSettingsDialog::Sync() {
    // Signals are blocked while the boxes are set, otherwise setChecked would fire toggled,
    // re-enter a handler and write the adjusted flag back into m_state as if the user had clicked
    // it.
    const QSignalBlocker blockDefault(m_default);
    const QSignalBlocker blockUser(m_user);
    m_default->setChecked(m_state.DefaultChecked());
    m_user->setChecked(m_state.UserChecked());
}
