/*
 * Builds a row of three radio buttons in one exclusive button group, whose ids FilterOf maps to
 * the program list's filter values. A click emits filterChosen with the mapped value. Focus given
 * to the bar is passed on to its checked button.
 */
#include "CSwitchView.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QRadioButton>

#include "ProgramListModel.h"

CSwitchView::CSwitchView(QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("switchView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    const struct {
        int id;
        const char* text;
        const char* name;
    } buttons[] = {
        {kTvButton, "TV", "tvButton"},
        {kRadioButton, "Radio", "radioButton"},
        {kBothButton, "TV/Radio", "tvRadioButton"},
    };
    for (const auto& b : buttons) {
        auto* button = new QRadioButton(QString::fromLatin1(b.text), this);
        button->setObjectName(QString::fromLatin1(b.name));
        m_group->addButton(button, b.id);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    // setChecked does not emit idClicked, so the owner reads CheckedFilter to learn the starting
    // filter.
    Button(kBothButton)->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int id) { Q_EMIT filterChosen(FilterOf(id)); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void CSwitchView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Only a checked button can take the focus over; with none checked, the bar keeps it.
    if (QAbstractButton* checked = m_group->checkedButton()) checked->setFocus(event->reason());
}

QRadioButton* CSwitchView::Button(int id) const {
    return qobject_cast<QRadioButton*>(m_group->button(id));
}

int CSwitchView::CheckedFilter() const { return FilterOf(m_group->checkedId()); }

int CSwitchView::FilterOf(int buttonId) {
    switch (buttonId) {
        case kTvButton:
            return cf::kFilterTv;
        case kRadioButton:
            return cf::kFilterRadio;
        case kBothButton:
            return cf::kFilterAll;
        default:
            // checkedId() is -1 when no button is checked, so CheckedFilter returns -1 then too.
            return -1;
    }
}
