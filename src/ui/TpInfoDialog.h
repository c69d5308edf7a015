#pragma once

#include <QDialog>

#include "TpInfo.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace cf {
class ChannelDatabase;
struct NavNode;
}  // namespace cf

// "TP Information": edits the TP of a tree node, or (add mode) creates one
// under the node's satellite, the new name numbered with ordinal. OK checks the
// values (a refusal keeps the dialog open) and stores the record and the
// node's TP id, slot and name; the dialog then ends accepted. When no TP can be
// created it says so and ends rejected. Messages go to the database's prompter.
class TpInfoDialog : public QDialog {
    Q_OBJECT

public:
    TpInfoDialog(cf::ChannelDatabase& db, cf::NodeDialogMode mode, cf::NavNode& node, int ordinal,
                 QWidget* parent = nullptr);

    // The control with a dialog id (cf::TpControl, 1 OK, 2 Cancel), or null.
    QWidget* Control(int id) const;
    // What the controls hold now.
    cf::TpForm Form() const;

    void accept() override;

private:
    void Show(const cf::TpForm& form);

    cf::TpInfo m_info;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_frequency = nullptr;
    QComboBox* m_polarization = nullptr;
    QLineEdit* m_symbolRate = nullptr;
    QPushButton* m_reset = nullptr;
};
