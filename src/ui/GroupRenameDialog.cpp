/*
 * Builds the rename dialog: an edit filled with the name and fully selected, then OK and Cancel.
 * With a byte limit above zero, it also adds a validator and a line counting the UTF-8 bytes used,
 * which is rewritten on every text change. accept refuses an empty edit and keeps the dialog open.
 */
#include "GroupRenameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "DialogControls.h"
#include "DialogInput.h"

namespace {

constexpr int kEditWidth = 220;

}  // namespace

GroupRenameDialog::GroupRenameDialog(const std::string& name, size_t maxBytes, QWidget* parent)
    : QDialog(parent), m_edit(new QLineEdit(dialogs::ToQ(name), this)), m_maxBytes(maxBytes) {
    setWindowTitle(QStringLiteral("Group Rename"));
    dialogs::SetControlId(m_edit, kNameEditId);
    m_edit->setMinimumWidth(kEditWidth);
    // Selecting everything lets the first keystroke replace the old name.
    m_edit->selectAll();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    if (m_maxBytes > 0) {
        m_edit->setValidator(new MaxBytesValidator(int(m_maxBytes), m_edit));
        m_room = new QLabel(this);
        m_room->setObjectName(QStringLiteral("roomLabel"));
        layout->addWidget(m_room);
        connect(m_edit, &QLineEdit::textChanged, this, &GroupRenameDialog::ShowRoom);
        // The edit got its text before the connect, so the first count is written here by hand.
        ShowRoom();
    }
    layout->addWidget(dialogs::OkCancelButtons(this));
    // The dialog keeps the layout's preferred size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialogs::RoomForTitle(this);
}

std::string GroupRenameDialog::Name() const { return dialogs::FromQ(m_edit->text()); }

void GroupRenameDialog::accept() {
    // Only a truly empty edit is refused; a name of spaces passes.
    if (m_edit->text().isEmpty()) return;
    QDialog::accept();
}

void GroupRenameDialog::ShowRoom() {
    // Bytes are counted, not characters: "é" uses 2.
    const size_t used = size_t(m_edit->text().toUtf8().size());
    m_room->setText(dialogs::ToQ(cf::BytesUsedText(used, m_maxBytes)));
}
