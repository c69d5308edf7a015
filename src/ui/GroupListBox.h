#pragma once

#include <QComboBox>
#include <functional>
#include <vector>

// The group list of the program dialog: a drop-down list whose entries are
// toggled, not just chosen. An entry toggles when the list closes because the
// user released the mouse on it inside the dropped-down list (or pressed
// Enter or Space on it there); closing the list any other way, and moving
// through the closed list with the keys or the wheel, toggles nothing.
class GroupListBox : public QComboBox {
public:
    explicit GroupListBox(QWidget* parent = nullptr);

    // Called with the entry's index after the list closed on it.
    void SetToggleHandler(std::function<void(int)> handler) { m_onToggle = std::move(handler); }

    void showPopup() override;
    void hidePopup() override;

    // Marks the entries of member as checked and the others as not, and shows
    // the member entries' texts in the closed box ("none" without any).
    void ShowMembers(const std::vector<bool>& member);
    QString Summary() const { return m_summary; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(int)> m_onToggle;
    int m_chosen = -1;
    QString m_summary;
    bool m_filtering = false;
};
