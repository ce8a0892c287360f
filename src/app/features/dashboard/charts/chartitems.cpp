#include "features/dashboard/charts/chartitems.h"

#include "data/numberformat.h"

#include <QPainter>
#include <QPainterPath>

namespace {

template <typename T> QList<T> numbersOf(const QVariantList &values) {
    QList<T> out;
    out.reserve(values.size());
    for (const QVariant &v : values) out << T(v.toDouble());
    return out;
}

template <typename T> QVariantList listOf(const QList<T> &values) {
    QVariantList out;
    out.reserve(values.size());
    for (const T v : values) out << QVariant::fromValue(v);
    return out;
}

} // namespace

QVariantList CountBarLayout::valueList() const { return listOf(m_values); }
void CountBarLayout::setValueList(const QVariantList &values) { setValues(numbersOf<int>(values)); }
QVariantList TrendLayout::valueList() const { return listOf(m_values); }
void TrendLayout::setValueList(const QVariantList &values) { setValues(numbersOf<double>(values)); }
QVariantList TrendPlot::valueList() const { return listOf(m_values); }
void TrendPlot::setValueList(const QVariantList &values) { setValues(numbersOf<double>(values)); }

void CountBarLayout::setValues(const QList<int> &values) {
    if (values == m_values) return;
    m_values = values;
    Q_EMIT changed();
}

void CountBarLayout::setMaxBarHeight(double height) {
    if (height == m_maxBarHeight) return;
    m_maxBarHeight = height;
    Q_EMIT changed();
}

void CountBarLayout::setScrollable(bool scrollable) {
    if (scrollable == m_scrollable) return;
    m_scrollable = scrollable;
    Q_EMIT changed();
}

void CountBarLayout::setAvailableWidth(double width) {
    if (width == m_available) return;
    m_available = width;
    Q_EMIT changed();
}

void CountBarLayout::setSpacing(double spacing) {
    if (spacing == m_spacing) return;
    m_spacing = spacing;
    Q_EMIT changed();
}

double CountBarLayout::barWidth() const {
    const qsizetype n = m_values.size();
    if (n == 0) return 0;
    return std::max(0.0, (contentWidth() - m_spacing * double(n - 1)) / double(n));
}

QVariantList CountBarLayout::heights() const {
    QVariantList out;
    for (double h : chartgeometry::barHeights(m_values, m_maxBarHeight))
        out << h;
    return out;
}

QStringList CountBarLayout::valueTexts() const {
    QStringList out;
    for (int v : m_values)
        out << QString::number(v);
    return out;
}

void TrendLayout::setValues(const QList<double> &values) {
    if (values == m_values) return;
    m_values = values;
    Q_EMIT changed();
}

void TrendLayout::setLabels(const QStringList &labels) {
    if (labels == m_labels) return;
    m_labels = labels;
    Q_EMIT changed();
}

void TrendLayout::setAvailableWidth(double width) {
    if (width == m_available) return;
    m_available = width;
    Q_EMIT changed();
}

QStringList TrendLayout::shownLabels() const {
    QStringList out;
    const qsizetype n = m_values.size();
    for (qsizetype i = 0; i < n; ++i)
        out << (chartgeometry::trendLabelShown(i, n) ? m_labels.value(i) : QString());
    return out;
}

QStringList TrendLayout::axis() const {
    if (m_values.isEmpty()) return {};
    const chartgeometry::TrendBounds b = chartgeometry::trendBounds(m_values);
    const auto one = [](double v) { return formatDecimal(v, 1, true, 1); };
    return {one(b.top()), one((b.top() + b.lower) / 2), one(b.lower)};
}

TrendPlot::TrendPlot(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TrendPlot::changed, this, [this] { update(); });
}

void TrendPlot::setValues(const QList<double> &v) {
    if (v == m_values) return;
    m_values = v;
    Q_EMIT changed();
}

void TrendPlot::setColor(const QColor &c) {
    if (c == m_color) return;
    m_color = c;
    Q_EMIT changed();
}

void TrendPlot::setGridColor(const QColor &c) {
    if (c == m_grid) return;
    m_grid = c;
    Q_EMIT changed();
}

void TrendPlot::setLower(double v) {
    if (v == m_lower) return;
    m_lower = v;
    Q_EMIT changed();
}

void TrendPlot::setSpan(double v) {
    if (v == m_span) return;
    m_span = v;
    Q_EMIT changed();
}

void TrendPlot::setDots(bool d) {
    if (d == m_dots) return;
    m_dots = d;
    Q_EMIT changed();
}

void TrendPlot::paint(QPainter *p) {
    const double w = m_plotWidth > 0 ? m_plotWidth : width(), h = height();
    if (m_values.isEmpty() || w <= 0 || h <= 0) return;
    p->setRenderHint(QPainter::Antialiasing);
    p->translate(-m_offset, 0);
    QColor grid = m_grid;
    grid.setAlphaF(0.18f);
    p->setPen(QPen(grid, 1));
    for (double f : {0.0, 0.5, 1.0})
        p->drawLine(QPointF(m_offset, f * h), QPointF(m_offset + width(), f * h));
    const chartgeometry::TrendBounds bounds{m_lower, m_span > 0 ? m_span : 1};
    const qsizetype n = m_values.size();
    QList<QPointF> points;
    for (qsizetype i = 0; i < n; ++i)
        points << QPointF(chartgeometry::trendX(i, n, w), chartgeometry::trendY(m_values[i], bounds, h));
    QPainterPath area(QPointF(points.first().x(), h));
    for (const QPointF &pt : points)
        area.lineTo(pt);
    area.lineTo(points.last().x(), h);
    area.closeSubpath();
    QColor fill = m_color;
    fill.setAlphaF(0.16f);
    p->fillPath(area, fill);
    QPainterPath line(points.first());
    for (qsizetype i = 1; i < n; ++i)
        line.lineTo(points[i]);
    p->setPen(QPen(m_color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawPath(line);
    if (!m_dots) return;
    p->setPen(Qt::NoPen);
    p->setBrush(m_color);
    for (const QPointF &pt : points)
        p->drawEllipse(pt, 2.6, 2.6);
}

DonutRing::DonutRing(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &DonutRing::changed, this, [this] { update(); });
}

void DonutRing::setCounts(const QList<int> &c) {
    if (c == m_counts) return;
    m_counts = c;
    Q_EMIT changed();
}

void DonutRing::setColors(const QList<QColor> &c) {
    if (c == m_colors) return;
    m_colors = c;
    Q_EMIT changed();
}

void DonutRing::setFallbackColor(const QColor &c) {
    if (c == m_fallback) return;
    m_fallback = c;
    Q_EMIT changed();
}

void DonutRing::paint(QPainter *p) {
    const QList<chartgeometry::Arc> arcs = chartgeometry::donutArcs(m_counts);
    if (arcs.isEmpty()) return;
    const double d = std::min(width(), height());
    const double radius = 0.72 * d / 2;
    const QRectF ring(width() / 2 - radius, height() / 2 - radius, 2 * radius, 2 * radius);
    p->setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < arcs.size(); ++i) {
        const QColor colour = m_colors.value(i);
        p->setPen(QPen(colour.isValid() ? colour : m_fallback, 0.42 * d / 2, Qt::SolidLine, Qt::FlatCap));
        // Qt counts angles anticlockwise in sixteenths of a degree.
        p->drawArc(ring, int(std::lround(-arcs[i].startDegrees * 16)), int(std::lround(-arcs[i].sweepDegrees * 16)));
    }
}
