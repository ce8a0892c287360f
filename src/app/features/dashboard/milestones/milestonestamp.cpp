/*
 * Derives everything visual and textual about a milestone from its code, and paints the stamps. A
 * code leads to a stamp family, and the family to a shelf and a drawing; the title and body keys
 * come straight from the code. paintStamp() draws the disc, its rings and the family's motif in
 * units of the disc's radius, so a stamp scales with its box. MilestoneStampItem and StampGlow
 * bring the drawings to QML and repaint whenever a property changes.
 */
#include "features/dashboard/milestones/milestonestamp.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

MilestoneStampFamily stampFamilyFor(const QString &code) {
    // The exact match has to come before the prefix test, which would also accept it: dives_1
    // gives start, while dives_10 falls through to volume.
    if (code == QLatin1String("dives_1")) return MilestoneStampFamily::start;
    if (code.startsWith(QLatin1String("dives_"))) return MilestoneStampFamily::volume;
    if (code.startsWith(QLatin1String("import_"))) return MilestoneStampFamily::import;
    if (code.startsWith(QLatin1String("photo_"))) return MilestoneStampFamily::photo;
    if (code.startsWith(QLatin1String("buddy_"))) return MilestoneStampFamily::buddy;
    if (code.startsWith(QLatin1String("share_"))) return MilestoneStampFamily::share;
    // Any code without a known prefix lands here, so a new kind of milestone still gets a stamp
    // and a shelf.
    return MilestoneStampFamily::globe;
}

// Seven families share four shelves: import joins start, and buddy and photo join share.
MilestoneShelfGroup shelfOf(MilestoneStampFamily family) {
    switch (family) {
    case MilestoneStampFamily::start:
    case MilestoneStampFamily::import:
        return MilestoneShelfGroup::start;
    case MilestoneStampFamily::volume:
        return MilestoneShelfGroup::dives;
    case MilestoneStampFamily::globe:
        return MilestoneShelfGroup::globe;
    case MilestoneStampFamily::buddy:
    case MilestoneStampFamily::photo:
    case MilestoneStampFamily::share:
        return MilestoneShelfGroup::share;
    }
    return MilestoneShelfGroup::globe;
}

QString shelfName(MilestoneShelfGroup shelf) {
    switch (shelf) {
    case MilestoneShelfGroup::start:
        return QStringLiteral("start");
    case MilestoneShelfGroup::dives:
        return QStringLiteral("dives");
    case MilestoneShelfGroup::globe:
        return QStringLiteral("globe");
    case MilestoneShelfGroup::share:
        return QStringLiteral("share");
    }
    return {};
}

// Joins the parts of the code in camel case after "ms": dives_10 splits into "dives" and "10" and
// gives msDives10, as a digit has no upper case.
QString milestoneTitleKey(const QString &code) {
    QString key = QStringLiteral("ms");
    for (const QString &part : code.split(QLatin1Char('_'))) {
        // A doubled or trailing underscore yields an empty part, which has no first character to
        // take.
        if (part.isEmpty()) continue;
        key += part.at(0).toUpper() + part.mid(1);
    }
    return key;
}

QString milestoneBodyKey(const QString &code) {
    return milestoneTitleKey(code) + QStringLiteral("Body");
}

StampDisc stampDisc(const QRectF &box) {
    // The inset of 1.5 is half the widest rim pen, 3.0, so the rim stays inside the box. A 72 by
    // 72 box gives a radius of 34.5; one with a side of 3 or less gives zero or below, which
    // paintStamp() refuses.
    return {box.center(), std::min(box.width(), box.height()) / 2 - 1.5};
}

double startSunRadius(double r) {
    // The same share of the radius as the sun in the start drawing of paintStamp(); change the two
    // together.
    return 0.42 * r;
}

namespace {

QColor faded(QColor c, double alpha) {
    // Scales the alpha the colour already has instead of replacing it. For an opaque muted colour,
    // the locked inner ring ends at 0.55 times 0.20, so 0.11.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

} // namespace

void paintStamp(QPainter &p, const QRectF &box, MilestoneStampFamily family, bool unlocked, const QColor &muted) {
    static const QColor teal(0x14, 0xB8, 0xA6);
    static const QColor navy(0x0B, 0x1C, 0x2C);
    const StampDisc disc = stampDisc(box);
    const double r = disc.r;
    // Returns before save(), so the painter's saved states stay balanced.
    if (r <= 0) return;
    const QColor fill = unlocked ? navy : faded(muted, 0.14);
    const QColor accent = unlocked ? teal : faded(muted, 0.55);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the origin is the disc's centre, with y growing downwards.
    p.translate(disc.centre);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QPointF(), r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(accent, unlocked ? 3.0 : 1.6));
    p.drawEllipse(QPointF(), r, r);
    p.setPen(QPen(faded(accent, unlocked ? 0.35 : 0.20), 1.0));
    p.drawEllipse(QPointF(), 0.82 * r, 0.82 * r);

    const auto at = [r](double x, double y) { return QPointF(x * r, y * r); };
    // Takes the centre and size in units of the radius, where QRectF wants the top left corner.
    // With r = 100, box2(0, 0.04, 0.52, 0.78) starts at (-26, -35) and measures 52 by 78.
    const auto box2 = [r](double cx, double cy, double w, double h) {
        return QRectF((cx - w / 2) * r, (cy - h / 2) * r, w * r, h * r);
    };
    // Widths are in painter units and don't grow with the radius. The brush is cleared so that the
    // shapes drawn next stay outlines.
    const auto pen = [&](double width, bool round) {
        p.setPen(QPen(accent, width, Qt::SolidLine, round ? Qt::RoundCap : Qt::FlatCap,
                      round ? Qt::RoundJoin : Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
    };
    const auto triangle = [&](QPointF a, QPointF b, QPointF c) {
        QPainterPath path(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        p.fillPath(path, accent);
    };
    // Arcs: the given angles are clockwise from the right; Qt's run anticlockwise.
    const auto arc = [&](const QRectF &rect, double start, double sweep) {
        QPainterPath path;
        path.arcMoveTo(rect, -start);
        path.arcTo(rect, -start, -sweep);
        p.drawPath(path);
    };
    switch (family) {
    case MilestoneStampFamily::start: {
        pen(2.4, true);
        const double sun = 0.42;
        // The upper half of the sun, whose flat side lies at 0.18, the height of the horizon line
        // drawn next.
        arc(box2(0, 0.18, 2 * sun, 2 * sun), 180, 180);
        p.drawLine(at(-0.38, 0.18), at(0.38, 0.18));
        triangle(at(0, -0.38), at(0.16, -0.08), at(-0.1, -0.04));
        break;
    }
    case MilestoneStampFamily::volume:
        pen(2.2, true);
        // Three nested waves around one centre, from 0.672 by 0.392 up to 1.344 by 0.784 of the
        // radius. The sweep ends at 345.6 degrees, so the arcs are symmetric about the top at 270.
        for (double k : {0.28, 0.42, 0.56})
            arc(box2(0, 0.08, 2.4 * k, 1.4 * k), 194.4, 151.2);
        break;
    case MilestoneStampFamily::globe:
        pen(2.1, false);
        p.drawEllipse(at(0, 0.06), 0.34 * r, 0.34 * r);
        // As wide as the circle's diameter, 0.68, so the flat ellipse and the line below it meet
        // the circle at its sides.
        p.drawEllipse(box2(0, 0.06, 0.68, 0.28));
        p.drawLine(at(-0.34, 0.06), at(0.34, 0.06));
        triangle(at(0.18, -0.46), at(0.3, -0.18), at(0.06, -0.18));
        break;
    case MilestoneStampFamily::buddy:
        pen(2.2, false);
        p.drawEllipse(at(-0.16, -0.12), 0.14 * r, 0.14 * r);
        p.drawEllipse(at(0.18, -0.08), 0.12 * r, 0.12 * r);
        arc(box2(-0.16, 0.22, 0.4, 0.5), 180, 180);
        arc(box2(0.18, 0.24, 0.34, 0.42), 180, 180);
        break;
    case MilestoneStampFamily::photo:
        pen(2.2, false);
        p.drawRoundedRect(box2(0, 0.04, 0.52, 0.78), 6, 6);
        p.drawEllipse(at(0, 0.04), 0.14 * r, 0.14 * r);
        p.drawRoundedRect(box2(0.18, -0.28, 0.12, 0.22), 3, 3);
        break;
    case MilestoneStampFamily::import: {
        pen(2.3, true);
        p.drawLine(at(0, -0.34), at(0, 0.08));
        QPainterPath head(at(-0.14, -0.02));
        head.lineTo(at(0, 0.16));
        head.lineTo(at(0.14, -0.02));
        p.drawPath(head);
        arc(box2(0, 0.22, 0.4, 0.7), 189, 162);
        break;
    }
    case MilestoneStampFamily::share: {
        pen(2.2, true);
        p.drawRoundedRect(box2(-0.14, 0.08, 0.58, 0.48), 6, 6);
        p.drawLine(at(0.02, -0.06), at(0.28, -0.28));
        QPainterPath head(at(0.14, -0.3));
        head.lineTo(at(0.32, -0.32));
        head.lineTo(at(0.28, -0.14));
        p.drawPath(head);
        p.drawEllipse(at(0.28, -0.28), 0.08 * r, 0.08 * r);
        break;
    }
    }
    p.restore();
}

MilestoneStampItem::MilestoneStampItem(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The three properties share one signal, so this single connection repaints for each of them.
    // The setters return early on an equal value, which spares needless repaints.
    connect(this, &MilestoneStampItem::changed, this, [this] { update(); });
}

void MilestoneStampItem::paint(QPainter *painter) {
    paintStamp(*painter, QRectF(0, 0, width(), height()), stampFamilyFor(m_code), m_unlocked, m_muted);
}

void MilestoneStampItem::setCode(const QString &code) {
    if (code == m_code) return;
    m_code = code;
    Q_EMIT changed();
}

void MilestoneStampItem::setUnlocked(bool unlocked) {
    if (unlocked == m_unlocked) return;
    m_unlocked = unlocked;
    Q_EMIT changed();
}

void MilestoneStampItem::setMutedColor(const QColor &color) {
    if (color == m_muted) return;
    m_muted = color;
    Q_EMIT changed();
}

StampGlow::StampGlow(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &StampGlow::changed, this, [this] { update(); });
}

void StampGlow::setStampSize(double size) {
    if (size == m_stampSize) return;
    m_stampSize = size;
    Q_EMIT changed();
}

void StampGlow::paint(QPainter *p) {
    // The glow is solid to 4 beyond the stamp's edge and fades over the next 28. A stamp of 88
    // gives 48 and 76, so the fade begins at about 0.63 of the gradient. The item needs a side of
    // at least 152 then, or the glow is cut off at its edges.
    const double inner = m_stampSize / 2 + 4;
    const double outer = inner + 28;
    if (inner <= 0) return;
    const QPointF centre(width() / 2, height() / 2);
    QRadialGradient gradient(centre, outer);
    QColor teal(0x14, 0xB8, 0xA6);
    gradient.setColorAt(0, teal);
    gradient.setColorAt(inner / outer, teal);
    // Drops the alpha but keeps the teal, so the glow fades out without shifting to another
    // colour.
    teal.setAlphaF(0);
    gradient.setColorAt(1, teal);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(gradient);
    p->drawEllipse(centre, outer, outer);
}
