#pragma once

#include <QDialog>
#include <QIcon>

#include <array>

#include "ProgramInfo.h"
#include "ProgramListModel.h"

class GroupListBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace cf {
class ChannelDatabase;
struct NavNode;
}  // namespace cf

// "Program Information": edits the program at entry `position` of `node`'s
// slot list, or inserts a new one there. OK checks the values (a refusal keeps
// the dialog open with the offending edit focused) and stores them; the
// dialog then ends accepted. When no new program can be created it says so
// and ends rejected, having stored nothing. Messages go to the database's prompter.
class ProgramInfoDialog : public QDialog {
    Q_OBJECT

public:
    ProgramInfoDialog(cf::ChannelDatabase& db, cf::ProgramInfoMode mode, cf::NavNode& node,
                      uint32_t position, const cf::GroupLabelTable& labels, int filter,
                      QWidget* parent = nullptr);

    // The control with a dialog id (cf::ProgramControl, 1 OK, 2 Cancel), or null.
    QWidget* Control(int id) const;
    // What the controls hold now.
    cf::ProgramForm Form() const;

    void accept() override;

private:
    void CreateControls(const cf::GroupLabelTable& labels);
    void LayOut();
    QLineEdit* NewEdit(cf::ProgramControl id);
    QComboBox* NewList(cf::ProgramControl id, std::span<const cf::ChoiceEntry> entries);
    void Show(const cf::ProgramForm& form);
    void ShowGroups();
    void OnTypeChanged(int index);
    void OnServiceIdChanged();
    void OnGroupToggled(int index);
    void Reset();

    cf::ProgramInfo m_info;
    uint32_t m_groups = 0;  // the member entries of the group list
    bool m_showing = false;  // set while the controls are filled, so no reaction runs
    QIcon m_memberIcon;
    QIcon m_otherIcon;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_serviceId = nullptr;
    QLineEdit* m_video = nullptr;
    std::array<QLineEdit*, cf::kAudioPidCount> m_audio{};
    QLineEdit* m_pcr = nullptr;
    GroupListBox* m_group = nullptr;
    QComboBox* m_scramble = nullptr;
    QComboBox* m_factory = nullptr;
    QPushButton* m_reset = nullptr;
};

// The two 16-pixel images of the group list: a member and not a member.
QIcon GroupMemberIcon(bool member);
