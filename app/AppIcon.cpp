/*
 * Paints the program's pictures with QPainter on transparent square pixmaps. Every coordinate is a
 * fraction of the size, so the drawing scales to any size. programIcon collects six such
 * paintings, from 16 to 128 pixels, in one QIcon, so each place showing it can pick the nearest
 * size.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace lerk::AppIcon {

QPixmap programPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The road, narrowing into the distance.
    QPainterPath road;
    road.moveTo(s * 0.18, s);
    road.lineTo(s * 0.44, s * 0.55);
    road.lineTo(s * 0.56, s * 0.55);
    road.lineTo(s * 0.82, s);
    road.closeSubpath();
    p.fillPath(road, QColor(0x55, 0x5b, 0x63));
    // The dash and outline widths grow with the size but have floors: at 16 pixels the dash is 1
    // pixel wide instead of 16/40 = 0.4.
    p.setPen(QPen(QColor(0xf2, 0xf2, 0xf2), std::max(1.0, s / 40), Qt::DashLine));
    p.drawLine(QPointF(s * 0.5, s * 0.58), QPointF(s * 0.5, s));
    // The warning triangle above it.
    QPainterPath sign;
    sign.moveTo(s * 0.5, s * 0.04);
    sign.lineTo(s * 0.9, s * 0.62);
    sign.lineTo(s * 0.1, s * 0.62);
    sign.closeSubpath();
    p.setPen(
        QPen(QColor(0xc0, 0x1f, 0x1f), std::max(1.5, s / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xff, 0xd2, 0x3f));
    p.drawPath(sign);
    QFont f = p.font();
    f.setBold(true);
    // The mark is 30% of the size but at least 6 pixels: at 16 pixels, int(4.8) would give only 4.
    f.setPixelSize(std::max(6, int(s * 0.3)));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, s * 0.2, s, s * 0.4), Qt::AlignCenter, QStringLiteral("!"));
    return pm;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(programPixmap(size));
    return icon;
}

QPixmap userPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3b, 0x6e, 0xa5));
    const qreal s = size;
    p.drawEllipse(QRectF(s * 0.32, s * 0.08, s * 0.36, s * 0.36));
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.5, s * 0.64, s * 0.46), s * 0.2, s * 0.2);
    return pm;
}

} // namespace lerk::AppIcon
