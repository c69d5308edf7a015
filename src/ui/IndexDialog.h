#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;

namespace cf {
class Prompter;
}

// "Swich": asks for the row number of Move Channel and Switch Channel. The
// edit opens with 0; OK with text that is not an integer shows the refusal
// through the prompter and keeps the dialog open.
class IndexDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kIndexEditId = 1021;

    explicit IndexDialog(cf::Prompter& prompter, QWidget* parent = nullptr);

    // The integer entered, valid after the dialog ended accepted.
    int64_t Value() const { return m_value; }
    QLineEdit* Edit() const { return m_edit; }

    void accept() override;

private:
    cf::Prompter& m_prompter;
    QLineEdit* m_edit;
    int64_t m_value = 0;
};
