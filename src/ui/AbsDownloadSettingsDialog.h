#pragma once

#include <QDialog>

#include "LinkSettings.h"
#include "TransferCommands.h"

class QCheckBox;

// "DownLoad abs Settings": which databases of an ".abs" image a download
// sends, "1-Default Database" and "2-User Database"; one of them stays checked.
class AbsDownloadSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit AbsDownloadSettingsDialog(const cf::LinkSettings& settings,
                                       QWidget* parent = nullptr);

    // OK: both boxes into the settings' flags.
    void Apply(cf::LinkSettings& settings) const { m_state.Apply(settings); }
    QCheckBox* DefaultBox() const { return m_default; }
    QCheckBox* UserBox() const { return m_user; }

private:
    void Sync();

    cf::AbsDownloadSettings m_state;
    QCheckBox* m_default = nullptr;
    QCheckBox* m_user = nullptr;
};
