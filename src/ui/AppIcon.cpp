/*
 * Paints the application icon with QPainter at several pixel sizes and bundles them into one
 * QIcon, from which Qt picks the closest size for each use.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing uses a 32-unit grid scaled to the pixmap: at size 16 the scale is 0.5, so the tile
    // at (1,1,30,30) covers pixels 0.5 to 15.5.
    p.scale(size / 32.0, size / 32.0);
    // Rounded tile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2b, 0x5b, 0x9a));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // Channel list lines.
    p.setBrush(QColor(0xd8, 0xe6, 0xf5));
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(5, 18 + i * 4, 22, 2));
    // Dish, feed arm and feed.
    QPainterPath dish;
    dish.moveTo(6, 5);
    dish.quadTo(8, 15, 18, 15);
    dish.lineTo(6, 5);
    p.setBrush(Qt::white);
    p.drawPath(dish);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawLine(QPointF(10, 11), QPointF(20, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xc1, 0x07));
    p.drawEllipse(QPointF(21, 5.5), 2.2, 2.2);
    return pixmap;
}

}  // namespace

QIcon ChanForgeIcon() {
    QIcon icon;
    // Each size is painted on its own rather than scaled from one pixmap, so small sizes are
    // antialiased at their own resolution.
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
    return icon;
}
