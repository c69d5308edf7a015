#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

// "Group Rename": opens with a favourite group's name in its edit. OK with an
// empty edit does nothing (the dialog stays open); otherwise the dialog ends
// accepted with the text. The caller stores it.
class GroupRenameDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kNameEditId = 1068;

    explicit GroupRenameDialog(const std::string& name, QWidget* parent = nullptr);

    // The entered name (UTF-8).
    std::string Name() const;
    QLineEdit* Edit() const { return m_edit; }

    void accept() override;

private:
    QLineEdit* m_edit;
};
