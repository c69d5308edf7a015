#include "CRightPane.h"

#include "CChanForgeView.h"
#include "CSwitchView.h"

CRightPane::CRightPane(cf::ChannelDatabase& db, cf::NavigatorModel& navigator,
                       const cf::Profile& profile, QWidget* parent)
    : QSplitter(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("rightPane"));
    setChildrenCollapsible(false);
    m_switch = new CSwitchView(this);
    m_list = new CChanForgeView(db, navigator, profile, this);
    addWidget(m_switch);
    addWidget(m_list);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    m_list->SetFilter(m_switch->CheckedFilter());
    connect(m_switch, &CSwitchView::filterChosen, m_list, &CChanForgeView::SetFilter);
}
