/*
 * Turns a combo box into a list of toggles: a release on an entry, or Enter or Space on it in the
 * open popup, toggles that entry once the popup has closed. The closed box shows a summary of the
 * checked entries instead of the current item. showPopup hooks the popup view and its viewport
 * once and clears any pending choice. eventFilter records the chosen row, and hidePopup passes it
 * to the toggle handler after closing. ShowMembers sets the check states and builds the summary
 * that paintEvent and the tooltip read.
 */
#include "GroupListBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStylePainter>

GroupListBox::GroupListBox(QWidget* parent) : QComboBox(parent) {}

void GroupListBox::showPopup() {
    // The popup's own filters are installed when its view is made; filters
    // run newest first, so this one sees the release before the popup closes.
    if (!m_filtering) {
        // The popup view lasts from one opening to the next, so m_filtering limits the hooking to
        // the first showPopup.
        view()->viewport()->installEventFilter(this);
        view()->installEventFilter(this);
        m_filtering = true;
    }
    // A row recorded during an earlier opening is dropped here, so it can never toggle in this
    // one.
    m_chosen = -1;
    QComboBox::showPopup();
}

void GroupListBox::hidePopup() {
    // The row is copied and cleared before the base close and the handler call, so each recorded
    // choice fires at most once and only after the popup is gone.
    const int chosen = m_chosen;
    m_chosen = -1;
    QComboBox::hidePopup();
    if (chosen >= 0 && m_onToggle) m_onToggle(chosen);
}

bool GroupListBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = view()->indexAt(at);
        // A release that ends outside the viewport, or over no entry, leaves m_chosen at -1, so
        // the close toggles nothing.
        if (view()->viewport()->rect().contains(at) && index.isValid()) m_chosen = index.row();
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            view()->currentIndex().isValid())
            m_chosen = view()->currentIndex().row();
    }
    // The event is never swallowed: the base filter still closes the popup and selects as usual.
    return QComboBox::eventFilter(watched, event);
}

void GroupListBox::ShowMembers(const std::vector<bool>& member) {
    QStringList names;
    for (int i = 0; i < count(); ++i) {
        // A member vector shorter than the list leaves the trailing entries unchecked; with three
        // entries and {true}, only entry 0 is checked and named.
        const bool in = static_cast<size_t>(i) < member.size() && member[static_cast<size_t>(i)];
        setItemData(i, in ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        if (in) names << itemText(i);
    }
    m_summary = names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
    setToolTip(m_summary);
    // The closed face is drawn from m_summary in paintEvent, so it must be repainted after the
    // summary changes.
    update();
}

// The closed box names the groups the program belongs to, not the entry last
// toggled.
void GroupListBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = m_summary;
    // Clearing the icon keeps the current item's icon from being painted next to the summary.
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
