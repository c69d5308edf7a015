#pragma once

#include <QDialog>

#include "SatelliteInfo.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace cf {
class ChannelDatabase;
struct NavNode;
}  // namespace cf

// "Satellite Information": edits the satellite of a tree node, or (add mode)
// creates one for an empty node. OK checks the values (a refusal keeps the
// dialog open) and stores the record and the node's id, slot and name; the
// dialog then ends accepted. When no satellite can be created it says so and
// ends rejected. Messages go to the database's prompter.
class SatelliteInfoDialog : public QDialog {
    Q_OBJECT

public:
    SatelliteInfoDialog(cf::ChannelDatabase& db, cf::NodeDialogMode mode, cf::NavNode& node,
                        QWidget* parent = nullptr);

    // The control with a dialog id (cf::SatelliteControl, 1 OK, 2 Cancel), or null.
    QWidget* Control(int id) const;
    // What the controls hold now.
    cf::SatelliteForm Form() const;

    void accept() override;

private:
    QComboBox* NewList(cf::SatelliteControl id, std::span<const cf::ChoiceEntry> entries);
    void CreateControls();
    void LayOut();
    void Show(const cf::SatelliteForm& form);
    void ShowFrequencies(const cf::SatelliteForm& form);
    void OnLnbTypeChanged(int index);
    void Reset();

    cf::SatelliteInfo m_info;
    bool m_showing = false;
    QCheckBox* m_selected = nullptr;
    QComboBox* m_tuner = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_lnbType = nullptr;
    QComboBox* m_first = nullptr;
    QComboBox* m_second = nullptr;
    QLineEdit* m_position = nullptr;
    QLineEdit* m_longitude = nullptr;
    QComboBox* m_eastWest = nullptr;
    QComboBox* m_diseqc = nullptr;
    QComboBox* m_k22 = nullptr;
    QComboBox* m_v12 = nullptr;
    QComboBox* m_toneburst = nullptr;
    QPushButton* m_reset = nullptr;
};
