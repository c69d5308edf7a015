/*
 * Edits a satellite node through cf::SatelliteInfo. The constructor builds the controls, lays them
 * out and shows the form the info opens with. Form reads every control into a SatelliteForm and
 * Show writes one back. A change of LNB type reads the form, lets the core adjust it and shows the
 * result, while m_showing keeps that reaction from running during a fill. OK validates the form
 * and stores it through dialogs::CheckAndStore, ending accepted only when that succeeds; Reset
 * shows the opening values again.
 */
#include "SatelliteInfoDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DialogControls.h"

namespace {

using cf::SatelliteControl;

// Minimum width of the name edit, in pixels.
constexpr int kEditWidth = 140;

}  // namespace

SatelliteInfoDialog::SatelliteInfoDialog(cf::ChannelDatabase& db, cf::NodeDialogMode mode,
                                         cf::NavNode& node, QWidget* parent)
    : QDialog(parent), m_info(db, mode, node) {
    setWindowTitle(QStringLiteral("Satellite Information"));
    CreateControls();
    LayOut();
    // Comes after CreateControls and LayOut, since Show writes into the controls they make.
    Show(m_info.Open());
    // Runs last, when the layout is complete.
    dialogs::RoomForTitle(this);
}

QComboBox* SatelliteInfoDialog::NewList(SatelliteControl id,
                                        std::span<const cf::ChoiceEntry> entries) {
    auto* list = new QComboBox(this);
    dialogs::FillChoices(list, entries);
    // The id is how Control finds the list again.
    dialogs::SetControlId(list, static_cast<int>(id));
    return list;
}

void SatelliteInfoDialog::CreateControls() {
    m_selected = new QCheckBox(QStringLiteral("Selected_flag"), this);
    dialogs::SetControlId(m_selected, static_cast<int>(SatelliteControl::SelectedFlag));
    // A hidden checkbox still exists, and Form still reads its state.
    if (!m_info.HasControl(SatelliteControl::SelectedFlag)) m_selected->hide();
    m_tuner = NewList(SatelliteControl::Tuner, cf::kTunerEntries);
    m_name = new QLineEdit(this);
    m_name->setMinimumWidth(kEditWidth);
    // The validator caps the name at cf::kMaxNameChars characters while it is typed.
    m_name->setValidator(new MaxCharsValidator(cf::kMaxNameChars, m_name));
    dialogs::SetControlId(m_name, static_cast<int>(SatelliteControl::Name));
    m_lnbType = NewList(SatelliteControl::LnbType, cf::kLnbTypeEntries);
    m_first = NewList(SatelliteControl::FirstFrequency, cf::kFrequencyEntries);
    // The second frequency list starts empty; ShowFrequencies fills it when the form says so.
    m_second = NewList(SatelliteControl::SecondFrequency, {});
    m_position = new QLineEdit(this);
    dialogs::SetControlId(m_position, static_cast<int>(SatelliteControl::Position));
    m_longitude = new QLineEdit(this);
    dialogs::SetControlId(m_longitude, static_cast<int>(SatelliteControl::Longitude));
    m_eastWest = NewList(SatelliteControl::EastWest, cf::kEastWestEntries);
    m_diseqc = NewList(SatelliteControl::Diseqc, cf::DiseqcEntries());
    // Up to 16 DiSEqC entries are visible before the popup scrolls.
    m_diseqc->setMaxVisibleItems(16);
    m_k22 = NewList(SatelliteControl::K22, cf::kOffOnEntries);
    m_v12 = NewList(SatelliteControl::V12, cf::kVoltageEntries);
    m_toneburst = NewList(SatelliteControl::Toneburst, cf::kToneburstEntries);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    // With auto-default off, focusing Reset does not make it the default button, so Enter in the
    // dialog does not discard the edits.
    m_reset->setAutoDefault(false);
    dialogs::SetControlId(m_reset, static_cast<int>(SatelliteControl::Reset));

    // Only the LNB type reacts to a change. The other controls are read only when OK or a reaction
    // builds a form.
    connect(m_lnbType, &QComboBox::currentIndexChanged, this, &SatelliteInfoDialog::OnLnbTypeChanged);
    connect(m_reset, &QPushButton::clicked, this, &SatelliteInfoDialog::Reset);
}

void SatelliteInfoDialog::LayOut() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    // Each logical column takes two grid columns: the label at column*2 and the control right of
    // it. LabelFor is told whether the control applies. Example: column 1 puts the label in grid
    // column 2 and the control in 3.
    auto place = [&](int row, int column, const char* text, SatelliteControl id, QWidget* control) {
        const bool shown = m_info.HasControl(id);
        grid->addWidget(dialogs::LabelFor(QString::fromLatin1(text), control, shown), row,
                        column * 2);
        grid->addWidget(control, row, column * 2 + 1);
    };
    place(0, 0, "Satellite Name", SatelliteControl::Name, m_name);
    // The checkbox goes, without a label, into grid column 3 of the name's row.
    grid->addWidget(m_selected, 0, 3);
    place(1, 0, "Satellite Position", SatelliteControl::Position, m_position);
    place(1, 1, "Tuner", SatelliteControl::Tuner, m_tuner);

    // The longitude edit and its format hint share one cell, so the edit is moved into a row
    // widget. That row and its label are hidden together when the info has no longitude control.
    auto* longitudeRow = new QWidget(this);
    auto* longitudeLayout = new QHBoxLayout(longitudeRow);
    longitudeLayout->setContentsMargins(0, 0, 0, 0);
    m_longitude->setParent(longitudeRow);
    longitudeLayout->addWidget(m_longitude, 1);
    longitudeLayout->addWidget(new QLabel(QStringLiteral("###.#"), longitudeRow));
    auto* longitudeLabel = new QLabel(QStringLiteral("Satellite Longitude"), this);
    // The buddy still points at the edit after the reparenting above.
    longitudeLabel->setBuddy(m_longitude);
    const bool hasOrbit = m_info.HasControl(SatelliteControl::Longitude);
    if (!hasOrbit) {
        longitudeLabel->hide();
        longitudeRow->hide();
    }
    grid->addWidget(longitudeLabel, 2, 0);
    grid->addWidget(longitudeRow, 2, 1);
    place(2, 1, "East / West Flag", SatelliteControl::EastWest, m_eastWest);

    place(3, 0, "LNB Type", SatelliteControl::LnbType, m_lnbType);
    place(3, 1, "DiSEqC", SatelliteControl::Diseqc, m_diseqc);
    place(4, 0, "First Frequency", SatelliteControl::FirstFrequency, m_first);
    place(4, 1, "22K", SatelliteControl::K22, m_k22);
    place(5, 0, "Second Frequency", SatelliteControl::SecondFrequency, m_second);
    place(5, 1, "0 / 12V", SatelliteControl::V12, m_v12);
    place(6, 1, "Toneburst", SatelliteControl::Toneburst, m_toneburst);
    // Only the control columns stretch, so the labels keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The reset button is handed to the shared button layout along with the grid.
    dialogs::LayOutWithButtons(this, grid, m_reset);
}

QWidget* SatelliteInfoDialog::Control(int id) const { return dialogs::FindControl(this, id); }

// ---- values -----------------------------------------------------------------------

cf::SatelliteForm SatelliteInfoDialog::Form() const {
    cf::SatelliteForm form;
    form.name = dialogs::FromQ(m_name->text());
    form.selected = m_selected->isChecked();
    form.tuner = m_tuner->currentIndex();
    form.lnbType = m_lnbType->currentIndex();
    // The filled flags record whether a list holds entries at all; an empty list reports index -1.
    form.firstFilled = m_first->count() > 0;
    form.first = m_first->currentIndex();
    form.secondFilled = m_second->count() > 0;
    // The enabled state is part of the form, so the core can read it and ShowFrequencies can set
    // it.
    form.secondEnabled = m_second->isEnabled();
    form.second = m_second->currentIndex();
    form.position = dialogs::FromQ(m_position->text());
    form.longitude = dialogs::FromQ(m_longitude->text());
    form.eastWest = m_eastWest->currentIndex();
    form.diseqc = m_diseqc->currentIndex();
    form.k22 = m_k22->currentIndex();
    form.v12 = m_v12->currentIndex();
    form.toneburst = m_toneburst->currentIndex();
    return form;
}

void SatelliteInfoDialog::ShowFrequencies(const cf::SatelliteForm& form) {
    const std::span<const cf::ChoiceEntry> frequencies(cf::kFrequencyEntries);
    const std::span<const cf::ChoiceEntry> none;
    // Each list is refilled from the frequency table or emptied, according to its filled flag, and
    // only then given its index.
    dialogs::FillChoices(m_first, form.firstFilled ? frequencies : none);
    dialogs::SelectQuietly(m_first, form.first);
    dialogs::FillChoices(m_second, form.secondFilled ? frequencies : none);
    dialogs::SelectQuietly(m_second, form.second);
    m_second->setEnabled(form.secondEnabled);
}

void SatelliteInfoDialog::Show(const cf::SatelliteForm& form) {
    // m_showing stays set for the whole fill, so selections Show makes cannot start
    // OnLnbTypeChanged.
    m_showing = true;
    m_name->setText(dialogs::ToQ(form.name));
    m_selected->setChecked(form.selected);
    dialogs::SelectQuietly(m_tuner, form.tuner);
    dialogs::SelectQuietly(m_lnbType, form.lnbType);
    ShowFrequencies(form);
    m_position->setText(dialogs::ToQ(form.position));
    m_longitude->setText(dialogs::ToQ(form.longitude));
    dialogs::SelectQuietly(m_eastWest, form.eastWest);
    dialogs::SelectQuietly(m_diseqc, form.diseqc);
    dialogs::SelectQuietly(m_k22, form.k22);
    dialogs::SelectQuietly(m_v12, form.v12);
    dialogs::SelectQuietly(m_toneburst, form.toneburst);
    m_showing = false;
}

// ---- reactions --------------------------------------------------------------------

void SatelliteInfoDialog::OnLnbTypeChanged(int index) {
    // A change made by Show is ignored; otherwise the reaction would rerun on its own result.
    if (m_showing) return;
    // The core adjusts a copy of the current values for the new type, and the whole form is shown
    // again, frequency lists included.
    cf::SatelliteForm form = Form();
    cf::SatelliteInfo::OnLnbTypeChanged(form, index);
    Show(form);
}

// Discards the edits by showing the opening form again; nothing is stored.
void SatelliteInfoDialog::Reset() { Show(m_info.Open()); }

void SatelliteInfoDialog::accept() {
    const cf::SatelliteForm form = Form();
    const cf::FormCheck check = m_info.Validate(form);
    // The dialog closes accepted only when CheckAndStore returns true; otherwise it stays open
    // with the values as entered.
    if (dialogs::CheckAndStore(this, check, [&] { return m_info.Store(form); })) QDialog::accept();
}
