#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Lets files be dropped on a window: a drag that carries local files is
// accepted anywhere the window's own widgets do not take it, and a drop
// reports the first file. The window opens it as File > Open would.
class FileDropOpener : public QObject {
    Q_OBJECT

public:
    // Watches window (which then accepts drops); owned by it.
    explicit FileDropOpener(QWidget& window);

    // The first local file a drop of data names; empty when it names none.
    static QString DroppedFile(const class QMimeData& data);

Q_SIGNALS:
    void fileDropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
