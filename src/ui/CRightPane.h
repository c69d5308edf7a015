#pragma once

#include <QSplitter>

class CChanForgeView;
class CSwitchView;
class FindBar;

namespace cf {
class ChannelDatabase;
class NavigatorModel;
class Profile;
}  // namespace cf

// The right-hand column of the main window: the switch bar on top and the
// program list below it, with the find bar above the list while it is open.
// A click in the switch bar sets the list's filter; the find bar's text
// narrows the rows the list shows.
class CRightPane : public QSplitter {
    Q_OBJECT

public:
    CRightPane(cf::ChannelDatabase& db, cf::NavigatorModel& navigator, cf::Profile& profile,
               QWidget* parent = nullptr);

    CSwitchView* SwitchView() const { return m_switch; }
    CChanForgeView* ProgramList() const { return m_list; }
    FindBar* Find() const { return m_find; }

    // Ctrl+F: opens the find bar (its last text selected) and filters by it.
    void OpenFind();
    // F3 / Shift+F3: selects the next / previous row whose name contains the
    // find text, without filtering; opens the find bar when it holds no text.
    void FindNext(bool forward);

private:
    // The find bar's "n of N" for the current row among the shown matches.
    void UpdateFindCount();

    CSwitchView* m_switch = nullptr;
    FindBar* m_find = nullptr;
    CChanForgeView* m_list = nullptr;
};
