#include "GroupRenameDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "DialogControls.h"

namespace {

constexpr int kEditWidth = 220;

}  // namespace

GroupRenameDialog::GroupRenameDialog(const std::string& name, QWidget* parent)
    : QDialog(parent), m_edit(new QLineEdit(dialogs::ToQ(name), this)) {
    setWindowTitle(QStringLiteral("Group Rename"));
    dialogs::SetControlId(m_edit, kNameEditId);
    m_edit->setMinimumWidth(kEditWidth);
    m_edit->selectAll();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(dialogs::OkCancelButtons(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::string GroupRenameDialog::Name() const { return dialogs::FromQ(m_edit->text()); }

void GroupRenameDialog::accept() {
    if (m_edit->text().isEmpty()) return;
    QDialog::accept();
}
