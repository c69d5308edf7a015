#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

// "Group Rename": opens with a favourite group's name in its edit. OK with an
// empty edit does nothing (the dialog stays open); otherwise the dialog ends
// accepted with the text. The caller stores it. The edit takes no more than
// maxBytes bytes (the room of the stored name; 0: no limit), and a line below
// it says how many are used.
class GroupRenameDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kNameEditId = 1068;

    explicit GroupRenameDialog(const std::string& name, size_t maxBytes = 0,
                               QWidget* parent = nullptr);

    // The entered name (UTF-8).
    std::string Name() const;
    QLineEdit* Edit() const { return m_edit; }
    // The line below the edit; null without a limit.
    QLabel* RoomLabel() const { return m_room; }

    void accept() override;

private:
    void ShowRoom();

    QLineEdit* m_edit;
    QLabel* m_room = nullptr;
    size_t m_maxBytes;
};
