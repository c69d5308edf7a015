/*
 * Builds four exclusive radio buttons whose group ids are the audio channel values 0 to 3, plus
 * one checkbox. Choice reads the checked id and the box together.
 */
#include "SetDefaultValueDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DialogControls.h"

namespace {

// Dialog id of the "Left" button; "Right", "Stereo" and "Mono" follow it.
constexpr int kFirstChannelId = 1075;
// Dialog id of the "Import services without PIDs" checkbox.
constexpr int kWithoutPidsId = 1079;

}  // namespace

SetDefaultValueDialog::SetDefaultValueDialog(const cf::SdxImportDefaults& current, QWidget* parent)
    : QDialog(parent),
      m_group(new QButtonGroup(this)),
      m_withoutPids(new QCheckBox(QStringLiteral("Import services without PIDs"), this)) {
    setWindowTitle(QStringLiteral("Set Default Value"));
    auto* box = new QGroupBox(QStringLiteral("Audio Channel"), this);
    auto* boxLayout = new QVBoxLayout(box);
    const QString texts[] = {QStringLiteral("Left"), QStringLiteral("Right"),
                             QStringLiteral("Stereo"), QStringLiteral("Mono")};
    // value serves as both the group id and the offset of the dialog id. Mono, for example, has
    // group id 3 and dialog id 1078.
    for (int value = 0; value < 4; ++value) {
        auto* button = new QRadioButton(texts[value], box);
        m_group->addButton(button, value);
        dialogs::SetControlId(button, kFirstChannelId + value);
        boxLayout->addWidget(button);
    }
    // A stored channel outside 0 to 3 has no button, so Left is checked instead and some button is
    // always checked.
    if (auto* button = m_group->button(current.audioChannel))
        button->setChecked(true);
    else
        m_group->button(0)->setChecked(true);
    m_withoutPids->setChecked(current.withoutPids);
    m_withoutPids->setToolTip(QStringLiteral(
        "Services whose list gives no video or audio PID are imported with PIDs 0; the "
        "receiver finds them from the service ID. Off: such services are skipped."));
    dialogs::SetControlId(m_withoutPids, kWithoutPidsId);
    QDialogButtonBox* buttons = dialogs::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(m_withoutPids);
    layout->addWidget(buttons);
    dialogs::RoomForTitle(this);
}

int SetDefaultValueDialog::AudioChannel() const { return m_group->checkedId(); }

cf::SdxImportDefaults SetDefaultValueDialog::Choice() const {
    return {AudioChannel(), m_withoutPids->isChecked()};
}
