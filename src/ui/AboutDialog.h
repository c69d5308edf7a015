#pragma once

#include <QDialog>
#include <QStringList>

// "About ChanForge": the application icon, three lines of text and OK. The
// middle line names the version of the receiver protocol library.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    const QStringList& Lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// The version string of the serial protocol library.
inline constexpr const char* kProtocolLibraryVersion = "3.0.0e";
