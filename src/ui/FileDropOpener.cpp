/*
 * Filters a window's events to accept drags and drops that name a local file, as copies, and emits
 * fileDropped with the first such path through a queued call, so listeners run after the drop
 * event has returned.
 */
#include "FileDropOpener.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDropOpener::FileDropOpener(QWidget& window) : QObject(&window) {
    setObjectName(QStringLiteral("fileDropOpener"));
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

QString FileDropOpener::DroppedFile(const QMimeData& data) {
    if (!data.hasUrls()) return {};
    // URLs that are not local files are skipped; the first local one wins.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

bool FileDropOpener::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Returning false leaves drags without a local file to the window's normal handling.
            if (DroppedFile(*drag->mimeData()).isEmpty()) return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = DroppedFile(*drop->mimeData());
            if (path.isEmpty()) return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Opening asks questions and shows messages: not inside the drag's own loop.
            QMetaObject::invokeMethod(
                this, [this, path] { Q_EMIT fileDropped(path); }, Qt::QueuedConnection);
            return true;
        }
        default:
            // Every other event passes on unfiltered.
            return QObject::eventFilter(watched, event);
    }
}
