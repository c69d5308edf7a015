#include "SetDefaultValueDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DialogControls.h"

namespace {

// Dialog id of the "Left" button; "Right", "Stereo" and "Mono" follow it.
constexpr int kFirstChannelId = 1075;

}  // namespace

SetDefaultValueDialog::SetDefaultValueDialog(int audioChannel, QWidget* parent)
    : QDialog(parent), m_group(new QButtonGroup(this)) {
    setWindowTitle(QStringLiteral("Set Default Value"));
    auto* box = new QGroupBox(QStringLiteral("Audio Channel"), this);
    auto* boxLayout = new QVBoxLayout(box);
    const QString texts[] = {QStringLiteral("Left"), QStringLiteral("Right"),
                             QStringLiteral("Stereo"), QStringLiteral("Mono")};
    for (int value = 0; value < 4; ++value) {
        auto* button = new QRadioButton(texts[value], box);
        m_group->addButton(button, value);
        dialogs::SetControlId(button, kFirstChannelId + value);
        boxLayout->addWidget(button);
    }
    if (auto* current = m_group->button(audioChannel))
        current->setChecked(true);
    else
        m_group->button(0)->setChecked(true);
    QDialogButtonBox* buttons = dialogs::OkCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);
}

int SetDefaultValueDialog::AudioChannel() const { return m_group->checkedId(); }
