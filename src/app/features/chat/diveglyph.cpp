/*
 * Draws one of three sea creatures as vector shapes scaled to a box, and wraps that drawing in a
 * Qt Quick item. The item passes its kind, its whole area and a fixed body colour to the free
 * painting function, which sets pen and brush and then hands over to the shape function for that
 * kind. Shape functions place their points in fractions of the box and rely on the brush set
 * before them. Eyes change that brush, so they come after the filled body.
 */
#include "features/chat/diveglyph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

struct Box {
    QRectF r;
    QPointF at(double fx, double fy) const { return {r.left() + fx * r.width(), r.top() + fy * r.height()}; }
    // Lengths scale with the width alone, so an eye stays round in a box that is not square.
    double w(double f) const { return f * r.width(); }
};

// Leaves the painter without a pen and with the eye colour as brush.
void eye(QPainter &p, const Box &b, double fx, double fy, double radius) {
    p.setPen(Qt::NoPen);
    p.setBrush(DiveGlyph::eyeColor());
    p.drawEllipse(b.at(fx, fy), b.w(radius), b.w(radius));
}

void manta(QPainter &p, const Box &b) {
    QPainterPath path(b.at(0.50, 0.38));
    path.quadTo(b.at(0.18, 0.08), b.at(0.04, 0.42));
    path.quadTo(b.at(0.28, 0.52), b.at(0.46, 0.55));
    path.lineTo(b.at(0.42, 0.92));
    path.lineTo(b.at(0.50, 0.78));
    path.lineTo(b.at(0.58, 0.92));
    path.lineTo(b.at(0.54, 0.55));
    path.quadTo(b.at(0.72, 0.52), b.at(0.96, 0.42));
    path.quadTo(b.at(0.82, 0.08), b.at(0.50, 0.38));
    path.closeSubpath();
    p.drawPath(path);
    eye(p, b, 0.42, 0.42, 0.035);
    eye(p, b, 0.58, 0.42, 0.035);
}

void moray(QPainter &p, const Box &b) {
    QPainterPath body(b.at(0.18, 0.42));
    body.quadTo(b.at(0.38, 0.08), b.at(0.58, 0.40));
    body.quadTo(b.at(0.78, 0.72), b.at(0.94, 0.52));
    body.quadTo(b.at(0.78, 0.88), b.at(0.56, 0.58));
    body.quadTo(b.at(0.38, 0.28), b.at(0.22, 0.58));
    body.closeSubpath();
    p.drawPath(body);
    QPainterPath head(b.at(0.04, 0.46));
    head.quadTo(b.at(0.02, 0.32), b.at(0.18, 0.36));
    head.lineTo(b.at(0.22, 0.52));
    head.quadTo(b.at(0.10, 0.62), b.at(0.04, 0.54));
    head.closeSubpath();
    p.drawPath(head);
    eye(p, b, 0.12, 0.40, 0.04);
}

void lionfish(QPainter &p, const Box &b, const QColor &color) {
    QPen spine(color, b.w(0.055), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(spine);
    for (int i = 0; i <= 6; ++i) {
        // d is 1 for the outer spines and 0 for the middle one (i = 3), so the upper tips lie at
        // 0.20 of the height at the ends and 0.08 in the middle.
        const double d = std::abs(i - 3) / 3.0;
        p.drawLine(b.at(0.46, 0.48), b.at(0.10 + 0.05 * i, 0.08 + 0.12 * d));
        p.drawLine(b.at(0.50, 0.52), b.at(0.08 + 0.04 * i, 0.92 - 0.10 * d));
    }
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(b.at(0.58 - 0.21, 0.52 - 0.17), QSizeF(b.w(0.42), 0.34 * b.r.height())));
    eye(p, b, 0.46, 0.48, 0.035);
    p.setPen(spine);
    p.drawLine(b.at(0.76, 0.52), b.at(0.96, 0.42));
}

} // namespace

void paintDiveGlyph(QPainter &painter, const QString &kind, const QRectF &box, const QColor &color) {
    // Shape functions change pen and brush freely; the matching restore gives the caller its own
    // state back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const Box b{box};
    if (kind == u"manta")
        manta(painter, b);
    else if (kind == u"moray")
        moray(painter, b);
    else if (kind == u"lionfish")
        lionfish(painter, b, color);
    painter.restore();
}

DiveGlyph::DiveGlyph(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DiveGlyph::setKind(const QString &kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    Q_EMIT kindChanged();
    update();
}

void DiveGlyph::paint(QPainter *painter) {
    paintDiveGlyph(*painter, m_kind, QRectF(0, 0, width(), height()), glyphColor());
}
