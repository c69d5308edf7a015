/*
 * Builds a fixed-size About box. The text lines go into m_lines first, so Lines() returns exactly
 * what the labels show. They are laid out in a grid beside the application icon, with an OK button
 * underneath.
 */
#include "AboutDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include "DialogControls.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ChanForge"));
    m_lines
        << QStringLiteral("ChanForge Version %1").arg(QStringLiteral(CHANFORGE_VERSION))
        << QStringLiteral("Upgrade Library Version: %1").arg(QLatin1String(kProtocolLibraryVersion))
        << QStringLiteral("Channel database editor for satellite receivers");

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    auto* layout = new QGridLayout(this);
    // The icon spans rows 0 to 2 of column 0, one row per text line, so the OK row at 3 starts
    // below all three lines.
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    for (int i = 0; i < m_lines.size(); ++i)
        layout->addWidget(new QLabel(m_lines.at(i), this), i, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 3, 0, 1, 2);
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    dialogs::RoomForTitle(this);
}
