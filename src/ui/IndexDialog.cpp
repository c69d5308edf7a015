/*
 * Builds the index dialog: a labelled edit holding "0", then OK and Cancel. accept parses the
 * text; on failure it sends kMsgEnterInteger through the prompter, selects the edit again and
 * stays open. On success it stores the value and closes.
 */
#include "IndexDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "DialogControls.h"
#include "DialogInput.h"
#include "Prompter.h"

IndexDialog::IndexDialog(cf::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_edit(new QLineEdit(QStringLiteral("0"), this)) {
    setWindowTitle(QStringLiteral("Swich"));
    dialogs::SetControlId(m_edit, kIndexEditId);
    auto* label = new QLabel(QStringLiteral("Enter another index"), this);
    label->setBuddy(m_edit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(dialogs::OkCancelButtons(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Selecting the 0 lets typing replace it.
    m_edit->selectAll();
    dialogs::RoomForTitle(this);
}

void IndexDialog::accept() {
    // The parser yields an int32_t, so Value never leaves the int32_t range even though it is
    // stored as int64_t.
    const std::optional<int32_t> value = cf::ParseIntegerText(dialogs::FromQ(m_edit->text()));
    if (!value) {
        m_prompter.message(cf::kMsgEnterInteger);
        dialogs::FocusAndSelect(m_edit);
        return;
    }
    m_value = *value;
    QDialog::accept();
}
