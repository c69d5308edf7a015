/*
 * Builds a hidden find strip: a label, a text field, a count label and a close button in one row.
 * The field's edits and Return are forwarded as the bar's textChanged and accepted signals.
 * ShowCount always sets the count text but repaints the field only when the no-match state flips.
 * Close emits closed only when the bar was visible, so a repeated close reports nothing.
 */
#include "FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setPlaceholderText(QStringLiteral("Service name"));
    m_field->setClearButtonEnabled(true);
    label->setBuddy(m_field);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("findCount"));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("findClose"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(QStringLiteral("Close the find bar"));
    m_close->setAutoRaise(true);
    layout->addWidget(label);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_count);
    layout->addWidget(m_close);
    connect(m_field, &QLineEdit::textChanged, this, &FindBar::textChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &FindBar::accepted);
    connect(m_close, &QToolButton::clicked, this, &FindBar::Close);
    // Starts hidden; Open shows it.
    hide();
}

QString FindBar::Text() const { return m_field->text(); }

void FindBar::ShowCount(const QString& text, bool noMatch) {
    m_count->setText(text);
    // The palette is touched only when the no-match state changes.
    if (noMatch == m_noMatch) return;
    m_noMatch = noMatch;
    // A text that matches nothing tints the field, as finding does elsewhere.
    QPalette pal = m_field->palette();
    if (noMatch)
        pal.setColor(QPalette::Base, QColor(0xf8, 0xd0, 0xd0));
    else
        pal = QPalette();
    m_field->setPalette(pal);
}

QString FindBar::CountText() const { return m_count->text(); }

void FindBar::Open() {
    show();
    // Selecting the kept text lets the first keystroke replace it.
    m_field->selectAll();
    m_field->setFocus(Qt::ShortcutFocusReason);
}

void FindBar::Close() {
    const bool wasOpen = isVisible();
    hide();
    // The text is kept for F3; the filter goes with the bar.
    if (wasOpen) Q_EMIT closed();
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            Close();
            break;
        case Qt::Key_Down:
            Q_EMIT accepted();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Only Escape and Down are consumed here; other keys went on to QWidget's handling above.
    event->accept();
}
