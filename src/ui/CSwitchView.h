#pragma once

#include <QWidget>

class QButtonGroup;
class QRadioButton;

// The switch bar above the program list: "TV", "Radio" and "TV/Radio" radio
// buttons choosing the service filter. "TV/Radio" is set at start, matching
// the list's initial filter.
class CSwitchView : public QWidget {
    Q_OBJECT

public:
    // Button ids, and the filter each one sets.
    static constexpr int kTvButton = 1000;
    static constexpr int kRadioButton = 1001;
    static constexpr int kBothButton = 1002;

    explicit CSwitchView(QWidget* parent = nullptr);

    QRadioButton* Button(int id) const;
    // The filter of the checked button (1 TV, 0 radio, 2 both).
    int CheckedFilter() const;
    // The filter a button id sets; -1 for an unknown id.
    static int FilterOf(int buttonId);

protected:
    // The bar takes the focus (F6) on its checked button.
    void focusInEvent(QFocusEvent* event) override;

Q_SIGNALS:
    // The user clicked a button: the list shows this filter.
    void filterChosen(int filter);

private:
    QButtonGroup* m_group = nullptr;
};
