/*
 * Builds a dialog with two radio buttons and a single OK button, so it can only end accepted or by
 * closing the window. The default database is checked at the start. SetChoice checks one of the
 * buttons, and Choice reads back which one is checked.
 */
#include "SelectDataBaseDialog.h"

#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include "DialogControls.h"

SelectDataBaseDialog::SelectDataBaseDialog(QWidget* parent)
    : QDialog(parent),
      m_default(new QRadioButton(QStringLiteral("1-Default Data Base"), this)),
      m_user(new QRadioButton(QStringLiteral("2-User Data Base"), this)) {
    setWindowTitle(QStringLiteral("Select Data Base"));
    m_default->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_default);
    layout->addWidget(m_user);
    layout->addWidget(buttons);
    dialogs::RoomForTitle(this);
}

// Any state other than the user button being checked counts as the default area.
cf::DatabaseArea SelectDataBaseDialog::Choice() const {
    return m_user->isChecked() ? cf::DatabaseArea::User : cf::DatabaseArea::Default;
}

void SelectDataBaseDialog::SetChoice(cf::DatabaseArea area) {
    (area == cf::DatabaseArea::User ? m_user : m_default)->setChecked(true);
}
