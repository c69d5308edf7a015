#include "MessageBoxPrompter.h"

#include <QApplication>
#include <QMessageBox>

namespace {

const QString kTitle = QStringLiteral("ChanForge");

// A message shown while the busy cursor is up must still get the normal
// pointer, or the box looks frozen.
class NormalCursorWhileShown {
public:
    NormalCursorWhileShown() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursorWhileShown() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void MessageBoxPrompter::message(const std::string& text) {
    NormalCursorWhileShown cursor;
    QMessageBox::information(m_parent, kTitle, QString::fromStdString(text));
}

cf::Answer MessageBoxPrompter::ask(const std::string& text, cf::Buttons buttons) {
    NormalCursorWhileShown cursor;
    auto choice = QMessageBox::Yes | QMessageBox::No;
    if (buttons == cf::Buttons::YesNoCancel) choice |= QMessageBox::Cancel;
    const auto answer =
        QMessageBox::question(m_parent, kTitle, QString::fromStdString(text), choice);
    switch (answer) {
        case QMessageBox::Yes:
            return cf::Answer::Yes;
        case QMessageBox::No:
            return cf::Answer::No;
        default:
            // Closing the box with Escape or the window button counts as the
            // safest answer the question offers.
            return buttons == cf::Buttons::YesNoCancel ? cf::Answer::Cancel : cf::Answer::No;
    }
}
