#include "ProgramListDialogs.h"

#include <QInputDialog>
#include <QLineEdit>

#include <climits>

bool QtProgramListDialogs::ProgramInfo(QWidget*, ProgramDialogMode, const cf::ProgramTarget&,
                                       const cf::GroupLabelTable&, int) {
    return false;
}

std::optional<int64_t> QtProgramListDialogs::AskIndex(QWidget* parent) {
    bool ok = false;
    const int value = QInputDialog::getInt(parent, QStringLiteral("Swich"),
                                           QStringLiteral("Enter another index"), 0, INT_MIN,
                                           INT_MAX, 1, &ok);
    if (!ok) return std::nullopt;
    return value;
}

bool QtProgramListDialogs::EditGroup(QWidget*, cf::NavNode&) {
    return false;
}

std::optional<std::string> QtProgramListDialogs::RenameGroup(QWidget* parent,
                                                             const std::string& name) {
    QString text = QString::fromStdString(name);
    // OK with an empty name keeps the prompt open.
    for (;;) {
        bool ok = false;
        text = QInputDialog::getText(parent, QStringLiteral("Group Rename"), QString(),
                                     QLineEdit::Normal, text, &ok);
        if (!ok) return std::nullopt;
        if (!text.isEmpty()) return text.toStdString();
    }
}
