#pragma once

#include <QString>
#include <QValidator>

#include <functional>
#include <span>
#include <string>

#include "DialogInput.h"

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// What the edit dialogs share: every control carries its dialog id in the
// "controlId" property (OK is 1, Cancel 2), so that tests and the focus
// handling find it by id; lists are filled from (text, value) tables.
namespace dialogs {

inline constexpr const char* kControlIdProperty = "controlId";
constexpr int kOkId = 1;
constexpr int kCancelId = 2;

void SetControlId(QWidget* control, int id);
// The control of dialog with that id, or null.
QWidget* FindControl(const QWidget* dialog, int id);
// Gives the control the focus and, for an edit, selects its whole text.
void FocusAndSelect(QWidget* control);

// Replaces the entries of a list by the table's texts, each with its value.
void FillChoices(QComboBox* list, std::span<const cf::ChoiceEntry> entries);
// Selects entry index (-1 clears the selection) without the change signals.
void SelectQuietly(QComboBox* list, int index);

// OK and Cancel, with their ids, connected to the dialog's accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// OK of an edit dialog: a failed check puts the focus on the control it names
// and keeps the dialog open (false); a record that cannot be stored ends the
// dialog as cancelled (false); true when the dialog may end with OK.
bool CheckAndStore(QDialog* dialog, const cf::FormCheck& check, const std::function<bool()>& store);

// Lays the dialog out as its fields above OK, Cancel and reset (in the reset
// role), at a fixed size.
void LayOutWithButtons(QDialog* dialog, QLayout* fields, QPushButton* reset);

// Room the title bar takes besides the title: the window's icon and buttons.
constexpr int kTitleBarRoom = 150;
// Keeps the dialog at least as wide as its title needs in the title bar, where
// a longer one would be cut off. Call once the layout is set, and again after
// the title changed.
void RoomForTitle(QDialog* dialog);

// A label for a control (the control becomes its buddy); both hide when shown is false.
QLabel* LabelFor(const QString& text, QWidget* control, bool shown);

inline QString ToQ(const std::string& text) { return QString::fromStdString(text); }
inline std::string FromQ(const QString& text) { return text.toStdString(); }

}  // namespace dialogs

// Accepts text of at most maxChars characters (code points, so a character
// beyond U+FFFF counts once), as a name field of the database allows. Its
// parent is the edit it checks.
class MaxCharsValidator : public QValidator {
    Q_OBJECT

public:
    MaxCharsValidator(int maxChars, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    int m_maxChars;
};

// Keeps text within maxBytes bytes of UTF-8, as a name field stored in bytes
// allows: what is typed or pasted beyond that is left out, whole characters
// at a time. Its parent is the edit it checks.
class MaxBytesValidator : public QValidator {
    Q_OBJECT

public:
    MaxBytesValidator(int maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    int m_maxBytes;
};
