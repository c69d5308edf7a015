#pragma once

#include <QSplitter>

class CChanForgeView;
class CSwitchView;

namespace cf {
class ChannelDatabase;
class NavigatorModel;
class Profile;
}  // namespace cf

// The right-hand column of the main window: the switch bar on top and the
// program list below it. A click in the switch bar sets the list's filter.
class CRightPane : public QSplitter {
    Q_OBJECT

public:
    CRightPane(cf::ChannelDatabase& db, cf::NavigatorModel& navigator, const cf::Profile& profile,
               QWidget* parent = nullptr);

    CSwitchView* SwitchView() const { return m_switch; }
    CChanForgeView* ProgramList() const { return m_list; }

private:
    CSwitchView* m_switch = nullptr;
    CChanForgeView* m_list = nullptr;
};
