#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The find bar above the program list: a text field and a close button. It
// reports every change of the text; Return or Down hands the focus on to the
// list; Escape or the close button closes it.
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QWidget* parent = nullptr);

    QString Text() const;
    QLineEdit* Field() const { return m_field; }
    // The count beside the field ("3 of 12"); with noMatch the field is marked.
    void ShowCount(const QString& text, bool noMatch);
    QString CountText() const;
    bool MarksNoMatch() const { return m_noMatch; }
    // Shows the bar with its text selected and the focus in it.
    void Open();
    // Hides the bar and says so (the list shows every row again). The text
    // stays: F3 goes on finding it, and the next Open offers it again.
    void Close();

Q_SIGNALS:
    void textChanged(const QString& text);
    // Return or Down: the user is done typing.
    void accepted();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_field = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_close = nullptr;
    bool m_noMatch = false;
};
