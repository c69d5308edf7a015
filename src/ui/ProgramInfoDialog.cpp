/*
 * Builds the program information dialog over a cf::ProgramInfo, which holds the program's values
 * and rules; the dialog only moves values between its controls and a cf::ProgramForm. Show writes
 * a form into the controls with m_showing set, so their change signals do not feed back. A type
 * change or service ID change reads the form, lets ProgramInfo adjust it and shows the result.
 * Group toggles arrive through GroupListBox's handler and flip bits in m_groups. Reset shows the
 * initial form again; accept validates, shows the corrected form, and closes only if storing
 * succeeds.
 */
#include "ProgramInfoDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "DialogControls.h"
#include "GroupListBox.h"

namespace {

constexpr int kImageSize = 16;
constexpr int kEditWidth = 140;

using cf::ProgramControl;

constexpr ProgramControl kAudioIds[cf::kAudioPidCount] = {
    ProgramControl::AudioPid1, ProgramControl::AudioPid2, ProgramControl::AudioPid3};

}  // namespace

// Draws the style's check box indicator, on or off, into a transparent pixmap, to be used as a
// list entry's icon.
QIcon GroupMemberIcon(bool member) {
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    option.rect = QRect(0, 0, kImageSize, kImageSize);
    option.state = QStyle::State_Enabled | (member ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    return QIcon(pixmap);
}

ProgramInfoDialog::ProgramInfoDialog(cf::ChannelDatabase& db, cf::ProgramInfoMode mode,
                                     cf::NavNode& node, uint32_t position,
                                     const cf::GroupLabelTable& labels, int filter, QWidget* parent)
    : QDialog(parent),
      m_info(db, mode, node, position, filter),
      m_memberIcon(GroupMemberIcon(true)),
      m_otherIcon(GroupMemberIcon(false)) {
    setWindowTitle(QStringLiteral("Program Information"));
    CreateControls(labels);
    LayOut();
    // Show needs every control to exist, so the controls are created and laid out first.
    Show(m_info.Initial());
}

QLineEdit* ProgramInfoDialog::NewEdit(ProgramControl id) {
    auto* edit = new QLineEdit(this);
    edit->setMinimumWidth(kEditWidth);
    dialogs::SetControlId(edit, static_cast<int>(id));
    return edit;
}

QComboBox* ProgramInfoDialog::NewList(ProgramControl id, std::span<const cf::ChoiceEntry> entries) {
    auto* list = new QComboBox(this);
    dialogs::FillChoices(list, entries);
    dialogs::SetControlId(list, static_cast<int>(id));
    return list;
}

void ProgramInfoDialog::CreateControls(const cf::GroupLabelTable& labels) {
    m_name = NewEdit(ProgramControl::ChannelName);
    m_name->setValidator(new MaxCharsValidator(cf::kMaxNameChars, m_name));
    m_type = NewList(ProgramControl::ChannelType, cf::kServiceTypeEntries);
    m_serviceId = NewEdit(ProgramControl::ServiceId);
    m_video = NewEdit(ProgramControl::VideoPid);
    // kAudioIds gives the control id for each audio edit by position.
    for (int i = 0; i < cf::kAudioPidCount; ++i) m_audio[size_t(i)] = NewEdit(kAudioIds[i]);
    m_pcr = NewEdit(ProgramControl::PcrPid);
    m_group = new GroupListBox(this);
    dialogs::SetControlId(m_group, static_cast<int>(ProgramControl::Group));
    m_group->setIconSize(QSize(kImageSize, kImageSize));
    for (int i = 0; i < cf::kGroupLabelCount; ++i)
        m_group->addItem(m_otherIcon, dialogs::ToQ(labels[size_t(i)].label), QVariant(1u << i));
    m_scramble = NewList(ProgramControl::Scramble, cf::kNoYesEntries);
    m_factory = NewList(ProgramControl::Factory, cf::kNoYesEntries);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    dialogs::SetControlId(m_reset, static_cast<int>(ProgramControl::Reset));
    // Turning off auto-default keeps Enter in an edit from pressing Reset.
    m_reset->setAutoDefault(false);

    connect(m_type, &QComboBox::currentIndexChanged, this, &ProgramInfoDialog::OnTypeChanged);
    connect(m_serviceId, &QLineEdit::textChanged, this, &ProgramInfoDialog::OnServiceIdChanged);
    // Group membership changes only through the toggle handler, never through currentIndexChanged,
    // so browsing the closed list changes nothing.
    m_group->SetToggleHandler([this](int index) { OnGroupToggled(index); });
    connect(m_reset, &QPushButton::clicked, this, &ProgramInfoDialog::Reset);
}

void ProgramInfoDialog::LayOut() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    // Each label and control pair fills grid columns 2c and 2c+1; the label is built with whether
    // m_info has that control.
    auto place = [&](int row, int column, const char* text, ProgramControl id, QWidget* control) {
        grid->addWidget(dialogs::LabelFor(QString::fromLatin1(text), control, m_info.HasControl(id)),
                        row, column * 2);
        grid->addWidget(control, row, column * 2 + 1);
    };
    place(0, 0, "Channel Name", ProgramControl::ChannelName, m_name);
    place(0, 1, "Channel Type", ProgramControl::ChannelType, m_type);
    place(1, 0, "Service ID", ProgramControl::ServiceId, m_serviceId);
    place(1, 1, "Group", ProgramControl::Group, m_group);
    place(2, 0, "Video Pid", ProgramControl::VideoPid, m_video);
    place(2, 1, "PCR Pid", ProgramControl::PcrPid, m_pcr);
    place(3, 0, "Audio Pid1", ProgramControl::AudioPid1, m_audio[0]);
    place(3, 1, "Scramble", ProgramControl::Scramble, m_scramble);
    place(4, 0, "Audio Pid2", ProgramControl::AudioPid2, m_audio[1]);
    place(4, 1, "Factory", ProgramControl::Factory, m_factory);
    place(5, 0, "Audio Pid3", ProgramControl::AudioPid3, m_audio[2]);
    // Only the control columns stretch, so widening the dialog widens the controls and not the
    // labels.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    dialogs::LayOutWithButtons(this, grid, m_reset);
}

QWidget* ProgramInfoDialog::Control(int id) const { return dialogs::FindControl(this, id); }

// ---- values -----------------------------------------------------------------------

cf::ProgramForm ProgramInfoDialog::Form() const {
    cf::ProgramForm form;
    form.name = dialogs::FromQ(m_name->text());
    form.type = m_type->currentIndex();
    // The enabled states travel in the form, so ProgramInfo's rules can read them.
    form.typeEnabled = m_type->isEnabled();
    form.serviceId = dialogs::FromQ(m_serviceId->text());
    form.videoPid = dialogs::FromQ(m_video->text());
    for (size_t i = 0; i < m_audio.size(); ++i) form.audioPid[i] = dialogs::FromQ(m_audio[i]->text());
    form.pcrPid = dialogs::FromQ(m_pcr->text());
    form.videoEnabled = m_video->isEnabled();
    form.audioPcrEnabled = m_pcr->isEnabled();
    // Membership comes from m_groups, since the box's current index says nothing about membership.
    form.groups = m_groups;
    form.scramble = m_scramble->currentIndex();
    form.factory = m_factory->currentIndex();
    return form;
}

void ProgramInfoDialog::Show(const cf::ProgramForm& form) {
    // Setting the controls below emits their change signals; m_showing makes OnTypeChanged and
    // OnServiceIdChanged return at once until it is cleared again at the end.
    m_showing = true;
    m_name->setText(dialogs::ToQ(form.name));
    m_type->setCurrentIndex(form.type);
    m_type->setEnabled(form.typeEnabled);
    m_serviceId->setText(dialogs::ToQ(form.serviceId));
    m_video->setText(dialogs::ToQ(form.videoPid));
    m_video->setEnabled(form.videoEnabled);
    for (size_t i = 0; i < m_audio.size(); ++i) {
        m_audio[i]->setText(dialogs::ToQ(form.audioPid[i]));
        m_audio[i]->setEnabled(form.audioPcrEnabled);
    }
    m_pcr->setText(dialogs::ToQ(form.pcrPid));
    m_pcr->setEnabled(form.audioPcrEnabled);
    m_groups = form.groups;
    ShowGroups();
    m_scramble->setCurrentIndex(form.scramble);
    m_factory->setCurrentIndex(form.factory);
    m_showing = false;
}

void ProgramInfoDialog::ShowGroups() {
    std::vector<bool> member(static_cast<size_t>(m_group->count()));
    for (int i = 0; i < m_group->count(); ++i) {
        // Bit i of m_groups decides entry i: m_groups of 5 checks entries 0 and 2.
        member[static_cast<size_t>(i)] = (m_groups >> i) & 1u;
        m_group->setItemIcon(i, member[static_cast<size_t>(i)] ? m_memberIcon : m_otherIcon);
    }
    m_group->ShowMembers(member);
}

// ---- reactions --------------------------------------------------------------------

void ProgramInfoDialog::OnTypeChanged(int index) {
    if (m_showing) return;
    cf::ProgramForm form = Form();
    // The type change may alter other fields, so the whole form is shown again.
    m_info.OnTypeChanged(form, index);
    Show(form);
}

void ProgramInfoDialog::OnServiceIdChanged() {
    if (m_showing) return;
    cf::ProgramForm form = Form();
    // Only the enabled states are applied here; the texts stay as typed.
    cf::ProgramInfo::OnServiceIdChanged(form);
    m_video->setEnabled(form.videoEnabled);
    for (QLineEdit* audio : m_audio) audio->setEnabled(form.audioPcrEnabled);
    m_pcr->setEnabled(form.audioPcrEnabled);
}

void ProgramInfoDialog::OnGroupToggled(int index) {
    // Only the groups field is filled in and read back around ToggleGroup.
    cf::ProgramForm form;
    form.groups = m_groups;
    cf::ProgramInfo::ToggleGroup(form, index);
    m_groups = form.groups;
    ShowGroups();
}

// Reset drops every edit, the group memberships included.
void ProgramInfoDialog::Reset() { Show(m_info.Initial()); }

void ProgramInfoDialog::accept() {
    cf::ProgramForm form = Form();
    const cf::FormCheck check = m_info.Validate(form);
    Show(form);  // PIDs the checks replaced are shown
    // The dialog closes only when CheckAndStore reports success; otherwise it stays open with the
    // corrected values shown.
    if (dialogs::CheckAndStore(this, check, [&] { return m_info.Store(form); })) QDialog::accept();
}
