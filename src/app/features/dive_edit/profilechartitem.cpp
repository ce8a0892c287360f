/*
 * Paints dive profiles as a Qt Quick item and turns hover, clicks and arrow keys into picked
 * times. Setters write into one shared input struct and drop the cached scene; painting, readout,
 * picking and stepping then read the scene, which is rebuilt on first use. A pick is announced
 * with picked() and does not change the selection here: the owner has to hand the time back
 * through setSelectedTime() before the chart shows it.
 */
#include "features/dive_edit/profilechartitem.h"

#include "data/units.h"

#include <QCursor>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQuickWindow>
#include <cmath>

namespace {

QFont chartLabelFont(const QString &family, const ChartShape &shape) {
    QFont font;
    if (!family.isEmpty()) font.setFamily(family);
    font.setPixelSize(std::max(1, int(std::lround(shape.fontSize))));
    font.setWeight(shape.semiBold ? QFont::DemiBold : QFont::Normal);
    return font;
}

// The painter keeps its pen and brush from one shape to the next, so the branches set what they
// rely on. An area drawn after a ring would otherwise get the ring's outline.
void drawChartShape(QPainter &p, const ChartShape &shape, const QColor &colour, const QString &family) {
    switch (shape.kind) {
    case ChartShape::Kind::polyline: {
        if (shape.points.size() < 2) return;
        QPen pen(colour, shape.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(shape.points.constData(), int(shape.points.size()));
        return;
    }
    case ChartShape::Kind::area:
        // Fewer than three points enclose no surface.
        if (shape.points.size() < 3) return;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(shape.points.constData(), int(shape.points.size()));
        return;
    case ChartShape::Kind::disc:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // value(0) yields the point (0, 0) for an empty list, where first() would be out of range.
        p.drawEllipse(shape.points.value(0), shape.radius, shape.radius);
        return;
    case ChartShape::Kind::ring:
        p.setPen(QPen(colour, shape.width));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(shape.points.value(0), shape.radius, shape.radius);
        return;
    case ChartShape::Kind::label: {
        p.setFont(chartLabelFont(family, shape));
        p.setPen(colour);
        const QPointF topLeft = shape.points.value(0);
        // The shape's point is the text's top left corner, not its baseline. The box is just
        // roomy: at font size 12 it is 1000 wide and 24 high, and no word wrap is asked for.
        p.drawText(QRectF(topLeft, QSizeF(1000, shape.fontSize * 2)), Qt::AlignLeft | Qt::AlignTop,
                   shape.text);
        return;
    }
    }
}

} // namespace

ProfileChartItem::ProfileChartItem(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // What lies behind the item shows through wherever no shape is drawn.
    setFillColor(Qt::transparent);
    setOpaquePainting(false);
}

// Call it after the new value is stored, since a slot on inputChanged may read the scene at once.
// The scene is not rebuilt here, so several setters in a row can share one rebuild.
void ProfileChartItem::changed() {
    m_scene.reset();
    update();
    Q_EMIT inputChanged();
}

void ProfileChartItem::setProfiles(const QList<DiveProfile> &profiles) {
    if (profiles == m_input.profiles) return;
    m_input.profiles = profiles;
    // The old scene goes before the signals, so a slot that reads readout() gets the new dives.
    m_scene.reset();
    update();
    Q_EMIT profilesChanged();
    Q_EMIT readoutChanged();
}

void ProfileChartItem::setProfilesValue(const QVariant &value) {
    // A variant that cannot be converted gives an empty list, which clears the chart.
    setProfiles(value.value<QList<DiveProfile>>());
}

void ProfileChartItem::setCompare(bool on) {
    if (on == m_input.compare) return;
    m_input.compare = on;
    changed();
    Q_EMIT readoutChanged();
}

void ProfileChartItem::setSelectedIndex(int index) {
    if (index == m_input.selectedIndex) return;
    m_input.selectedIndex = index;
    changed();
    Q_EMIT readoutChanged();
}

void ProfileChartItem::setDetailed(bool on) {
    if (on == m_input.detailed) return;
    m_input.detailed = on;
    changed();
}

// The readout holds a time and a depth but no temperature, so readoutChanged is not sent.
void ProfileChartItem::setFahrenheit(bool on) {
    if (on == m_input.fahrenheit) return;
    m_input.fahrenheit = on;
    changed();
}

// No value means nothing is selected, while 0 is a real selection at the start. The time is part
// of the scene's input, so a new one rebuilds the shapes.
void ProfileChartItem::setSelectedTime(std::optional<qint64> seconds) {
    if (seconds == m_input.selectedTime) return;
    m_input.selectedTime = seconds;
    m_scene.reset();
    update();
    Q_EMIT selectedTimeChanged();
    Q_EMIT readoutChanged();
}

// QML numbers are doubles, which hold whole seconds exactly. No selection becomes an invalid
// variant, which QML sees as undefined.
QVariant ProfileChartItem::selectedTimeValue() const {
    return m_input.selectedTime ? QVariant(double(*m_input.selectedTime)) : QVariant();
}

// Null, undefined, text that is no number, NaN and infinity clear the selection. Other values are
// rounded to whole seconds, so 61.6 selects 62. The finite check has to come before llround(),
// whose result is unspecified for NaN.
void ProfileChartItem::setSelectedTimeValue(const QVariant &value) {
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    setSelectedTime(value.isValid() && !value.isNull() && ok && std::isfinite(seconds)
                        ? std::optional<qint64>(std::llround(seconds))
                        : std::nullopt);
}

// Hover, left button, tab focus and cursor follow the flag together, so a chart that is just for
// show leaves the pointer to the items behind it.
void ProfileChartItem::setSelectable(bool on) {
    if (on == m_selectable) return;
    m_selectable = on;
    setAcceptHoverEvents(on);
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
    setActiveFocusOnTab(on);
    if (on)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
    Q_EMIT selectableChanged();
}

QVariant ProfileChartItem::tissueValue() const {
    return m_tissue ? QVariant::fromValue(*m_tissue) : QVariant();
}

void ProfileChartItem::setTissueValue(const QVariant &value) {
    setTissue(value.canConvert<TissueLoadSeries>() && value.isValid()
                  ? std::optional<TissueLoadSeries>(value.value<TissueLoadSeries>())
                  : std::nullopt);
}

void ProfileChartItem::setTissue(std::optional<TissueLoadSeries> series) {
    // Two series are not compared: handing in a series rebuilds the scene even if it equals the
    // present one.
    if (!series && !m_tissue) return;
    m_tissue = std::move(series);
    changed();
}

void ProfileChartItem::setTextColor(const QColor &color) {
    if (color == m_text) return;
    m_text = color;
    changed();
}

void ProfileChartItem::setMutedTextColor(const QColor &color) {
    if (color == m_muted) return;
    m_muted = color;
    changed();
}

void ProfileChartItem::setFontFamily(const QString &family) {
    if (family == m_fontFamily) return;
    m_fontFamily = family;
    changed();
}

// Builds the scene on demand from the input and the item's size. The returned reference lasts
// until the next reset, so do not hold it across a setter call.
const ProfileChartScene &ProfileChartItem::scene() const {
    if (!m_scene) {
        ProfileChartInput input = m_input;
        // The pointer goes into a local copy, so m_input does not keep an address that setTissue()
        // could make stale.
        input.tissue = m_tissue ? &*m_tissue : nullptr;
        m_scene = profileChartScene(input, QSizeF(width(), height()));
    }
    return *m_scene;
}

QString ProfileChartItem::readout() const {
    if (!m_input.selectedTime || m_input.profiles.isEmpty()) return QString();
    const auto &shown = scene().metrics.profiles;
    if (shown.isEmpty()) return QString();
    const auto point = nearestProfilePoint(shown.first(), double(*m_input.selectedTime));
    if (!point) return QString();
    // The clock shows the found sample's own time, not the selected one, so time and depth belong
    // to the same sample.
    return formatProfileClock(point->t) + QStringLiteral(" · ") + formatDepth(point->depthM, false);
}

void ProfileChartItem::paint(QPainter *painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    if (m_input.profiles.isEmpty()) {
        QFont font;
        if (!m_fontFamily.isEmpty()) font.setFamily(m_fontFamily);
        font.setPixelSize(13);
        painter->setFont(font);
        painter->setPen(m_muted);
        painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, kNoProfileText);
        return;
    }
    // Lines are cut down per device pixel, so the scene follows the surface's pixel density.
    double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The larger ratio wins: a painter at 1.0 in a window at 2.0 gives 2.0. Without a window the
    // painter's value stands.
    if (window()) ratio = std::max(ratio, double(window()->effectiveDevicePixelRatio()));
    if (ratio != m_input.devicePixelRatio) {
        m_input.devicePixelRatio = ratio;
        // No update() is needed here, as the loop below rebuilds the scene within this same pass.
        m_scene.reset();
    }
    for (const ChartShape &shape : scene().shapes)
        drawChartShape(*painter, shape, shape.paint.resolved(m_text, m_muted), m_fontFamily);
}

void ProfileChartItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Shapes are laid out in the item's own coordinates, so a mere move keeps the scene.
    if (newGeometry.size() != oldGeometry.size()) m_scene.reset();
}

// Takes a position in item coordinates. Where no time is found nothing is emitted, so the present
// selection stays.
void ProfileChartItem::pickAt(QPointF position) {
    if (!m_selectable || m_input.profiles.isEmpty()) return;
    const auto time = pickProfileTime(scene().metrics, position);
    if (time) Q_EMIT picked(double(*time));
}

void ProfileChartItem::hoverMoveEvent(QHoverEvent *event) {
    pickAt(event->position());
}

void ProfileChartItem::mousePressEvent(QMouseEvent *event) {
    if (!m_selectable) {
        // Ignoring the press lets Qt offer it to the item beneath.
        event->ignore();
        return;
    }
    // With focus taken, the arrow keys continue from the place clicked.
    forceActiveFocus(Qt::MouseFocusReason);
    pickAt(event->position());
}

void ProfileChartItem::mouseMoveEvent(QMouseEvent *event) {
    pickAt(event->position());
}

// Moves along the first shown profile. With samples at 0, 10 and 20 and 12 selected, Right picks
// 20 and Left picks 10; at 20, Right stays at 20. Without a selection Right starts at the first
// sample and Left at the last.
void ProfileChartItem::step(int key) {
    const auto &shown = scene().metrics.profiles;
    if (shown.isEmpty() || shown.first().points.isEmpty()) return;
    // Stepping follows time, whatever order the samples were stored in.
    QList<qint64> times;
    times.reserve(shown.first().points.size());
    for (const auto &p : shown.first().points)
        times.push_back(p.t);
    std::sort(times.begin(), times.end());
    // unique() drops equal neighbours only, so the sort has to come first.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Home takes this default, as does Right without a selection.
    qint64 next = times.first();
    const auto current = m_input.selectedTime;
    if (key == Qt::Key_End) {
        next = times.last();
    } else if (key == Qt::Key_Right && current) {
        // upper_bound() finds the first time strictly after the selection, so a selection lying on
        // a sample still moves on.
        const auto after = std::upper_bound(times.cbegin(), times.cend(), *current);
        next = after == times.cend() ? times.last() : *after;
    } else if (key == Qt::Key_Left) {
        if (!current) {
            next = times.last();
        } else {
            // lower_bound() finds the first time not before the selection; the entry ahead of it
            // is therefore strictly earlier.
            const auto at = std::lower_bound(times.cbegin(), times.cend(), *current);
            next = at == times.cbegin() ? times.first() : *std::prev(at);
        }
    }
    Q_EMIT picked(double(next));
}

void ProfileChartItem::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // The keypad modifier is let through because macOS sets it for plain arrow keys. Combinations
    // such as Shift+Right go to the base class and remain free for others.
    if (!m_selectable || event->modifiers() & ~Qt::KeypadModifier ||
        (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Home && key != Qt::Key_End)) {
        QQuickPaintedItem::keyPressEvent(event);
        return;
    }
    step(key);
    event->accept();
}
