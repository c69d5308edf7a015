#include "GroupListBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>

GroupListBox::GroupListBox(QWidget* parent) : QComboBox(parent) {}

void GroupListBox::showPopup() {
    // The popup's own filters are installed when its view is made; filters
    // run newest first, so this one sees the release before the popup closes.
    if (!m_filtering) {
        view()->viewport()->installEventFilter(this);
        view()->installEventFilter(this);
        m_filtering = true;
    }
    m_chosen = -1;
    QComboBox::showPopup();
}

void GroupListBox::hidePopup() {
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
        if (view()->viewport()->rect().contains(at) && index.isValid()) m_chosen = index.row();
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            view()->currentIndex().isValid())
            m_chosen = view()->currentIndex().row();
    }
    return QComboBox::eventFilter(watched, event);
}
