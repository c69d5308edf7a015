/*
 * Builds the right-hand pane and wires its three widgets together. Switch-bar clicks set the
 * list's filter, find-bar text and acceptance drive the list's find filter and focus, and Escape
 * in the list closes the bar. UpdateFindCount recomputes the bar's count whenever the list's rows,
 * its current row or the find text change, so OpenFind and FindNext call it once after their own
 * step.
 */
#include "CRightPane.h"

#include <QVBoxLayout>

#include "CChanForgeView.h"
#include "CSwitchView.h"
#include "FindBar.h"
#include "ListFeedback.h"
#include "ProgramFilterModel.h"

CRightPane::CRightPane(cf::ChannelDatabase& db, cf::NavigatorModel& navigator, cf::Profile& profile,
                       QWidget* parent)
    : QSplitter(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("rightPane"));
    setChildrenCollapsible(false);
    m_switch = new CSwitchView(this);
    auto* listArea = new QWidget(this);
    auto* layout = new QVBoxLayout(listArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_find = new FindBar(listArea);
    m_list = new CChanForgeView(db, navigator, profile, listArea);
    layout->addWidget(m_find);
    layout->addWidget(m_list, 1);
    addWidget(m_switch);
    addWidget(listArea);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // The list starts with the filter of the button checked at construction, because filterChosen
    // is emitted only on a click.
    m_list->SetFilter(m_switch->CheckedFilter());
    connect(m_switch, &CSwitchView::filterChosen, m_list, &CChanForgeView::SetFilter);
    connect(m_find, &FindBar::textChanged, m_list, &CChanForgeView::SetFindText);
    connect(m_find, &FindBar::accepted, m_list, &CChanForgeView::FocusFirstShownRow);
    // Closing the bar clears the find text, so the list shows all its rows again, and gives the
    // focus back to the list.
    connect(m_find, &FindBar::closed, this, [this] {
        m_list->SetFindText(QString());
        m_list->setFocus(Qt::OtherFocusReason);
    });
    connect(m_list, &CChanForgeView::escapePressed, m_find, &FindBar::Close);
    // The rows, the matches or the current row changed.
    connect(m_list, &CChanForgeView::statusChanged, this, &CRightPane::UpdateFindCount);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CRightPane::UpdateFindCount);
    connect(m_find, &FindBar::textChanged, this, &CRightPane::UpdateFindCount);
}

void CRightPane::UpdateFindCount() {
    const ProgramFilterModel& shown = m_list->FilterModel();
    const bool hasText = shown.Filtering();
    // Without find text the match count is 0, whatever the list shows. With text, every row the
    // filter model still shows is a match, so its rowCount is the count.
    const int matches = hasText ? shown.rowCount() : 0;
    // The current row is one-based and 0 when no row is current; the third shown row gives 3.
    const int current = m_list->currentIndex().isValid() ? m_list->currentIndex().row() + 1 : 0;
    // The second argument is true only when there is find text and no row matches it.
    m_find->ShowCount(QString::fromStdString(cf::FindCountText(hasText, matches, current)),
                      hasText && matches == 0);
}

void CRightPane::OpenFind() {
    m_find->Open();
    m_list->SetFindText(m_find->Text());
    UpdateFindCount();
}

void CRightPane::FindNext(bool forward) {
    // With no text there is nothing to jump to, so F3 acts as Ctrl+F does.
    if (m_find->Text().isEmpty()) {
        OpenFind();
        return;
    }
    m_list->JumpToMatch(m_find->Text(), forward);
    UpdateFindCount();
}
