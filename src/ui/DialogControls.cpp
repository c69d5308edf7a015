/*
 * Helpers the edit dialogs share. Controls are tagged with an integer id in a dynamic property and
 * found again by scanning the dialog's children. Combo boxes are filled and selected with their
 * signals blocked. Shared OK/Cancel, layout and width helpers give the dialogs one shape. Two
 * validators bound name fields, one by code points and one by UTF-8 bytes; both compare against
 * their parent edit's present text, so that an overlong stored value may shrink.
 */
#include "DialogControls.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace dialogs {

void SetControlId(QWidget* control, int id) { control->setProperty(kControlIdProperty, id); }

QWidget* FindControl(const QWidget* dialog, int id) {
    // findChildren searches recursively, so controls inside nested widgets are found too; when ids
    // repeat, the first child found wins.
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant value = child->property(kControlIdProperty);
        // isValid skips widgets that carry no id, so they never match id 0.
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
    // The blocker keeps clear and addItem from emitting change signals while the list is rebuilt;
    // blocking ends when it leaves scope.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const cf::ChoiceEntry& entry : entries)
        list->addItem(QString::fromUtf8(entry.text), QVariant::fromValue(entry.value));
    // A freshly filled list has no entry selected until one is chosen.
    list->setCurrentIndex(-1);
}

void SelectQuietly(QComboBox* list, int index) {
    const QSignalBlocker quiet(list);
    // An out-of-range index, such as 5 in a three-entry list, clears the selection rather than
    // keeping the old one.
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
        // check.focus is a control id; when no control carries it, FindControl gives null and
        // FocusAndSelect does nothing.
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
    // A fixed-size constraint makes the dialog take the layout's size and not be resized, which
    // RoomForTitle checks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void RoomForTitle(QDialog* dialog) {
    QFont titleFont = dialog->font();
    titleFont.setBold(true);  // as most window managers draw it
    const int width =
        QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()) + kTitleBarRoom;
    QLayout* layout = dialog->layout();
    // Without a fixed-size layout a minimum width is enough, and it never goes below the layout's
    // own minimum width.
    if (!layout || layout->sizeConstraint() != QLayout::SetFixedSize) {
        const int content = layout ? layout->minimumSize().width() : 0;
        dialog->setMinimumWidth(std::max(width, content));
        return;
    }
    // A layout of fixed size sets the dialog's size itself: an invisible strut
    // in it holds the width.
    static const QString kStrutName = QStringLiteral("titleStrut");
    // The strut is found by name, so a second call after a title change reuses it instead of
    // adding another.
    auto* strut = dialog->findChild<QWidget*>(kStrutName, Qt::FindDirectChildrenOnly);
    if (!strut) {
        strut = new QWidget(dialog);
        strut->setObjectName(kStrutName);
        layout->addWidget(strut);
    }
    // Zero height means the strut only widens the layout; a title 200 pixels wide gives a strut
    // 350 pixels wide.
    strut->setFixedSize(width, 0);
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
    // Without a parent line edit there is no earlier text to compare with, so any overlong input
    // is Invalid.
    return edit && chars < CharCount(edit->text()) ? Intermediate : Invalid;
}

MaxBytesValidator::MaxBytesValidator(int maxBytes, QObject* parent)
    : QValidator(parent), m_maxBytes(maxBytes) {}

// The characters just before the cursor are the ones the user added; they go
// until the text fits. A text that was too long already may still shrink.
QValidator::State MaxBytesValidator::validate(QString& input, int& pos) const {
    const auto* edit = qobject_cast<const QLineEdit*>(parent());
    // The edit's present length in UTF-8 bytes, or 0 when the parent is not a line edit.
    const qsizetype before = edit ? edit->text().toUtf8().size() : 0;
    while (input.toUtf8().size() > m_maxBytes && pos > 0) {
        // A low surrogate before the cursor is removed together with its high half, so no half
        // character is left. With a limit of 4, typing "é" after "abc" gives 5 bytes; the "é" is
        // removed and "abc" remains.
        const int width = pos > 1 && input.at(pos - 1).isLowSurrogate() ? 2 : 1;
        input.remove(pos - width, width);
        pos -= width;
    }
    const qsizetype bytes = input.toUtf8().size();
    if (bytes <= m_maxBytes) return Acceptable;
    // Trimming stops at the start of the text; a text still too long passes only when it has fewer
    // bytes than before.
    return bytes < before ? Intermediate : Invalid;
}
