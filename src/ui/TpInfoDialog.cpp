/*
 * Builds the "TP Information" form around a cf::TpInfo, which supplies the starting values through
 * Open() and checks and saves through Validate and Store. Each control is tagged with its
 * cf::TpControl id so Control(id) can find it, and each label is built knowing whether m_info has
 * that control. Reset shows Open() again, dropping the user's edits. accept gathers Form(),
 * validates it and ends the dialog only when CheckAndStore reports success.
 */
#include "TpInfoDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DialogControls.h"

namespace {

using cf::TpControl;

constexpr int kNameWidth = 200;

}  // namespace

TpInfoDialog::TpInfoDialog(cf::ChannelDatabase& db, cf::NodeDialogMode mode, cf::NavNode& node,
                           int ordinal, QWidget* parent)
    : QDialog(parent), m_info(db, mode, node, ordinal) {
    setWindowTitle(QStringLiteral("TP Information"));
    m_name = new QLineEdit(this);
    // The user cannot edit the name, so Form() returns the name that Show last wrote.
    m_name->setEnabled(false);
    m_name->setMinimumWidth(kNameWidth);
    dialogs::SetControlId(m_name, static_cast<int>(TpControl::Name));
    m_frequency = new QLineEdit(this);
    dialogs::SetControlId(m_frequency, static_cast<int>(TpControl::Frequency));
    m_polarization = new QComboBox(this);
    dialogs::FillChoices(m_polarization, cf::kPolarizationEntries);
    dialogs::SetControlId(m_polarization, static_cast<int>(TpControl::Polarization));
    m_symbolRate = new QLineEdit(this);
    dialogs::SetControlId(m_symbolRate, static_cast<int>(TpControl::SymbolRate));
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    // A button with auto-default on becomes the default when it has focus, so Enter would reset
    // the form instead of pressing OK.
    m_reset->setAutoDefault(false);
    dialogs::SetControlId(m_reset, static_cast<int>(TpControl::Reset));
    connect(m_reset, &QPushButton::clicked, this, [this] { Show(m_info.Open()); });

    auto* form = new QFormLayout;
    // The lambda captures the local form by reference, so it may be used only inside this
    // constructor.
    auto add = [&](const char* text, TpControl id, QWidget* control) {
        form->addRow(dialogs::LabelFor(QString::fromLatin1(text), control, m_info.HasControl(id)),
                     control);
    };
    add("TP Name", TpControl::Name, m_name);
    add("Frequency (MHz)", TpControl::Frequency, m_frequency);
    add("Polarization", TpControl::Polarization, m_polarization);
    add("Symbol Rate (KsPs)", TpControl::SymbolRate, m_symbolRate);
    dialogs::LayOutWithButtons(this, form, m_reset);
    // This must come after every control exists, because Show writes into all of them.
    Show(m_info.Open());
    dialogs::RoomForTitle(this);
}

QWidget* TpInfoDialog::Control(int id) const { return dialogs::FindControl(this, id); }

cf::TpForm TpInfoDialog::Form() const {
    cf::TpForm form;
    form.name = dialogs::FromQ(m_name->text());
    form.frequency = dialogs::FromQ(m_frequency->text());
    form.polarization = m_polarization->currentIndex();
    form.symbolRate = dialogs::FromQ(m_symbolRate->text());
    return form;
}

void TpInfoDialog::Show(const cf::TpForm& form) {
    m_name->setText(dialogs::ToQ(form.name));
    m_frequency->setText(dialogs::ToQ(form.frequency));
    dialogs::SelectQuietly(m_polarization, form.polarization);
    m_symbolRate->setText(dialogs::ToQ(form.symbolRate));
}

void TpInfoDialog::accept() {
    const cf::TpForm form = Form();
    const cf::FormCheck check = m_info.Validate(form);
    // Store runs only through CheckAndStore; when that returns false the dialog stays open with
    // the user's values.
    if (dialogs::CheckAndStore(this, check, [&] { return m_info.Store(form); })) QDialog::accept();
}
