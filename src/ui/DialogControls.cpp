#include "DialogControls.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace dialogs {

void SetControlId(QWidget* control, int id) { control->setProperty(kControlIdProperty, id); }

QWidget* FindControl(const QWidget* dialog, int id) {
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant value = child->property(kControlIdProperty);
        if (value.isValid() && value.toInt() == id) return child;
    }
    return nullptr;
}

void FocusAndSelect(QWidget* control) {
    if (!control) return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void FillChoices(QComboBox* list, std::span<const cf::ChoiceEntry> entries) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const cf::ChoiceEntry& entry : entries)
        list->addItem(QString::fromUtf8(entry.text), QVariant::fromValue(entry.value));
    list->setCurrentIndex(-1);
}

void SelectQuietly(QComboBox* list, int index) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), kOkId);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), kCancelId);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

bool CheckAndStore(QDialog* dialog, const cf::FormCheck& check, const std::function<bool()>& store) {
    if (!check.ok) {
        FocusAndSelect(FindControl(dialog, check.focus));
        return false;
    }
    if (!store()) {
        dialog->reject();
        return false;
    }
    return true;
}

void LayOutWithButtons(QDialog* dialog, QLayout* fields, QPushButton* reset) {
    QDialogButtonBox* buttons = OkCancelButtons(dialog);
    buttons->addButton(reset, QDialogButtonBox::ResetRole);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* LabelFor(const QString& text, QWidget* control, bool shown) {
    auto* label = new QLabel(text, control->parentWidget());
    label->setBuddy(control);
    if (!shown) {
        label->hide();
        control->hide();
    }
    return label;
}

}  // namespace dialogs

MaxCharsValidator::MaxCharsValidator(int maxChars, QObject* parent)
    : QValidator(parent), m_maxChars(maxChars) {}

namespace {

int CharCount(const QString& text) {
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate()) ++chars;
    return chars;
}

}  // namespace

// A name that is already too long (a stored one shown as it is) may still be
// shortened a character at a time; only growing past the limit is refused.
QValidator::State MaxCharsValidator::validate(QString& input, int&) const {
    const int chars = CharCount(input);
    if (chars <= m_maxChars) return Acceptable;
    const auto* edit = qobject_cast<const QLineEdit*>(parent());
    return edit && chars < CharCount(edit->text()) ? Intermediate : Invalid;
}
