/*
 * Draws the sign-in marks and theme icons and wraps them as QML items. The free functions take all
 * measures as fractions of the canvas's shorter side, so the pictures scale with the item. They
 * change the painter's pen, brush and hints without restoring them. The items pass their current
 * size to these functions, and their setters skip equal values, then store, signal and request a
 * repaint.
 */
#include "widgets/brand/brandmarks.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

namespace {

// The square of side `s` centred on the canvas.
QRectF centredSquare(QSizeF canvas) {
    // A canvas of 30 by 18 gives a square of side 18 at (6, 0).
    const qreal s = std::min(canvas.width(), canvas.height());
    return QRectF((canvas.width() - s) / 2, (canvas.height() - s) / 2, s, s);
}

// Qt counts sixteenths of a degree, anticlockwise; the drawing is given in radians, clockwise.
int qtAngle(qreal radians) {
    // The minus sign turns clockwise into Qt's anticlockwise: 1.2 radians is 68.75 degrees, which
    // becomes -1100.
    return int(std::lround(-qRadiansToDegrees(radians) * 16));
}

QPen outline(const QColor &color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

void paintGoogleMark(QPainter &p, QSizeF canvas) {
    const qreal s = std::min(canvas.width(), canvas.height());
    const qreal w = 0.18 * s;
    const QPointF centre(canvas.width() / 2, canvas.height() / 2);
    // The pen lies half inside and half outside its path, so the circle is one pen width smaller.
    // At s = 18 the pen is 3.24 and the side 14.76, and the outer edge spans exactly 18.
    const qreal side = s - w;
    const QRectF circle(centre.x() - side / 2, centre.y() - side / 2, side, side);
    struct Arc {
        QColor color;
        qreal start;
        qreal sweep;
    };
    // Each arc starts where the previous one ends: -0.35 + 1.55 = 1.2, then 2.4, 3.25 and finally
    // 4.6. The rest of the turn, about 76 degrees at the upper right, stays open. Changing one
    // sweep means moving the starts after it.
    const Arc arcs[] = {{QColor(0x42, 0x85, 0xF4), -0.35, 1.55},
                        {QColor(0x34, 0xA8, 0x53), 1.2, 1.2},
                        {QColor(0xFB, 0xBC, 0x05), 2.4, 0.85},
                        {QColor(0xEA, 0x43, 0x35), 3.25, 1.35}};
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    for (const Arc &arc : arcs) {
        QPen pen(arc.color, w);
        // Flat caps end exactly at the angle; round ones would run over the neighbouring colour
        // and into the opening.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawArc(circle, qtAngle(arc.start), qtAngle(arc.sweep));
    }
    QPen bar(QColor(0x42, 0x85, 0xF4), w);
    bar.setCapStyle(Qt::FlatCap);
    p.setPen(bar);
    p.drawLine(centre, QPointF(canvas.width() - 0.2 * w, centre.y()));
}

void paintMicrosoftMark(QPainter &p, QSizeF canvas) {
    const qreal s = std::min(canvas.width(), canvas.height());
    const qreal g = 0.08 * s;
    // Two squares and the gap fill the side: at s = 18 that is 8.28 + 1.44 + 8.28.
    const qreal q = (s - g) / 2;
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(0, 0, q, q), QColor(0xF2, 0x50, 0x22));
    p.fillRect(QRectF(q + g, 0, q, q), QColor(0x7F, 0xBA, 0x00));
    p.fillRect(QRectF(0, q + g, q, q), QColor(0x00, 0xA4, 0xEF));
    p.fillRect(QRectF(q + g, q + g, q, q), QColor(0xFF, 0xB9, 0x00));
}

void paintMailMark(QPainter &p, QSizeF canvas, const QColor &color) {
    const QRectF sq = centredSquare(canvas);
    const qreal s = sq.width();
    const qreal stroke = s / 12;
    // Margins of 0.1 at the sides and 0.22 above and below centre the envelope in the square.
    const QRectF body(sq.left() + s * 0.1, sq.top() + s * 0.22, s * 0.8, s * 0.56);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline(color, stroke));
    p.drawRoundedRect(body, s * 0.06, s * 0.06);
    QPainterPath flap;
    // The flap starts one stroke inside the corners and dips to 55 % of the body's height.
    flap.moveTo(body.left() + stroke, body.top() + stroke);
    flap.lineTo(body.center().x(), body.top() + body.height() * 0.55);
    flap.lineTo(body.right() - stroke, body.top() + stroke);
    p.drawPath(flap);
}

void paintFingerprintMark(QPainter &p, QSizeF canvas, const QColor &color) {
    const QRectF sq = centredSquare(canvas);
    const qreal s = sq.width();
    // Slightly below the middle, because the ridges reach 0.42 upwards while the centre line goes
    // only 0.3 down.
    const QPointF c(sq.center().x(), sq.top() + s * 0.55);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline(color, s / 14));
    // Nested ridges open at the bottom, shorter towards the centre.
    const qreal radii[] = {0.42, 0.31, 0.2, 0.09};
    for (int i = 0; i < 4; ++i) {
        const qreal r = radii[i] * s;
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        const int open = 50 + i * 25; // degrees left open at the bottom
        // Qt measures from three o'clock, so 270 degrees is the bottom. For i = 0 the opening is
        // 50: the arc starts at 295 and runs 310, ending at 245. The innermost opens 125 degrees.
        p.drawArc(box, (270 + open / 2) * 16, (360 - open) * 16);
    }
    p.drawLine(c, QPointF(c.x(), c.y() + s * 0.3));
}

void paintSunIcon(QPainter &p, QSizeF canvas, const QColor &color) {
    const QRectF sq = centredSquare(canvas);
    const qreal s = sq.width();
    const QPointF c = sq.center();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outline(color, s / 12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, s * 0.2, s * 0.2);
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        const QPointF dir(std::cos(a), std::sin(a));
        // With its stroke the disc ends near 0.24 s, so a gap remains before the rays. Their round
        // caps end near 0.48 s, still inside the square.
        p.drawLine(c + dir * s * 0.32, c + dir * s * 0.44);
    }
}

void paintMoonIcon(QPainter &p, QSizeF canvas, const QColor &color) {
    const QRectF sq = centredSquare(canvas);
    const qreal s = sq.width();
    const QPointF c = sq.center();
    QPainterPath disc;
    disc.addEllipse(c, s * 0.38, s * 0.38);
    QPainterPath bite;
    // Shifted right and up far enough to cut through the disc's edge, which leaves a crescent open
    // at the upper right.
    bite.addEllipse(c + QPointF(s * 0.2, -s * 0.18), s * 0.32, s * 0.32);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Cutting the shape, rather than painting over it, lets whatever lies behind show through the
    // bite.
    p.drawPath(disc.subtracted(bite));
}

BrandMark::BrandMark(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    // Needed here because setMarkSize returns early when given the default size.
    setImplicitSize(m_size, m_size);
    setAntialiasing(true);
}

void BrandMark::setMarkSize(qreal size) {
    if (qFuzzyCompare(m_size, size)) return;
    m_size = size;
    setImplicitSize(size, size);
    Q_EMIT markSizeChanged();
    // A painted item keeps its last picture until a repaint is requested.
    update();
}

void GoogleMark::paint(QPainter *painter) {
    paintGoogleMark(*painter, size());
}

void MicrosoftMark::paint(QPainter *painter) {
    const QRectF sq = centredSquare(size());
    // paintMicrosoftMark draws from the origin, so the item moves the origin to the centred square
    // and passes only that square's size.
    painter->translate(sq.topLeft());
    paintMicrosoftMark(*painter, sq.size());
}

void MagicLinkMark::paint(QPainter *painter) {
    paintMailMark(*painter, size(), markTeal);
}

void PasskeyMark::paint(QPainter *painter) {
    paintFingerprintMark(*painter, size(), markTeal);
}

void BrightnessIcon::setSun(bool sun) {
    if (m_sun == sun) return;
    m_sun = sun;
    Q_EMIT lookChanged();
    update();
}

void BrightnessIcon::setColor(const QColor &color) {
    if (m_color == color) return;
    m_color = color;
    Q_EMIT lookChanged();
    update();
}

void BrightnessIcon::paint(QPainter *painter) {
    if (m_sun)
        paintSunIcon(*painter, size(), m_color);
    else
        paintMoonIcon(*painter, size(), m_color);
}
