/*
 * Layout objects work out the measures of the bar and trend charts, and painted items draw the
 * bars, the trend and the ring. Setters ignore an equal value and otherwise emit a change signal,
 * on which the painted items schedule a repaint. The bar plot reads its layout object directly and
 * listens to its signal, while the trend plot takes bounds, width and scroll offset as plain
 * properties. Trend and ring painting may run on a pool thread while the calling thread waits for
 * it to finish.
 */
#include "features/dashboard/charts/chartitems.h"

#include "data/numberformat.h"

#include <QPainter>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// Qt's raster engine splits a long run of spans over the global thread pool and waits for
// it, unless it already runs on one of the pool's threads. For a chart that is a handful of
// wake-ups per fill, each dearer than its share of the fill on a loaded machine; painted on
// one pool thread the engine fills in place, to the same pixels. Only into an image, which
// any thread may paint (the software renderer hands a pixmap); with no thread free it
// paints here, as before.
template <typename Paint> void paintOnPoolThread(QPainter *painter, const Paint &paint) {
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!painter->device() || painter->device()->devType() != QInternal::Image ||
        pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    // tryStart() does not queue: it either takes a free thread at once or returns false, so the
    // wait below is not spent behind other queued work. The job holds references to this frame's
    // locals, which stay alive because the frame does not return before the release.
    if (!pool->tryStart([&] {
            paint();
            done.release();
        })) {
        paint();
        return;
    }
    // Until the release the painter and the item's members belong to the pool thread; returning
    // earlier would let the caller use or end the painter in the middle of a fill.
    done.acquire();
}

template <typename T> QList<T> numbersOf(const QVariantList &values) {
    QList<T> out;
    out.reserve(values.size());
    // A variant that is no number becomes 0, and for int the fraction is dropped: 2.9 becomes 2.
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
// Converted before it is compared, so a change from 2.1 to 2.9 leaves the same count and emits
// nothing.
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
    // n columns share what n - 1 gaps leave: 10 bars in 280 with a spacing of 8 get (280 - 72) /
    // 10 = 20.8 each. Gaps wider than the content give 0 rather than a negative width.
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
    // The number of values decides which labels are shown, so new values change them too.
    Q_EMIT shownLabelsChanged();
}

void TrendLayout::setLabels(const QStringList &labels) {
    if (labels == m_labels) return;
    m_labels = labels;
    Q_EMIT changed();
    Q_EMIT shownLabelsChanged();
}

void TrendLayout::setAvailableWidth(double width) {
    if (width == m_available) return;
    m_available = width;
    Q_EMIT changed();
}

QStringList TrendLayout::shownLabels() const {
    QStringList out;
    const qsizetype n = m_values.size();
    // Gives one entry for each value, with an empty text for a hidden label, so that the entries
    // keep their index. A list of labels that is too short also yields empty texts.
    for (qsizetype i = 0; i < n; ++i)
        out << (chartgeometry::trendLabelShown(i, n) ? m_labels.value(i) : QString());
    return out;
}

QStringList TrendLayout::axis() const {
    if (m_values.isEmpty()) return {};
    const chartgeometry::TrendBounds b = chartgeometry::trendBounds(m_values);
    const auto one = [](double v) { return formatDecimal(v, 1, true, 1); };
    // Runs from top to bottom: values 0 and 10 have the bounds -0.8 and 10.8, so the middle text
    // stands for 5.
    return {one(b.top()), one((b.top() + b.lower) / 2), one(b.lower)};
}

CountBarPlot::CountBarPlot(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Properties bound straight to members emit this signal as well, so a change to one of them
    // also lands here, and the keyed items are placed again along with the repaint.
    connect(this, &CountBarPlot::changed, this, [this] {
        placeKeyedBars();
        update();
    });
}

void CountBarPlot::setLayout(CountBarLayout *layout) {
    if (layout == m_layout) return;
    // Without this the former layout would go on triggering changes here after it was replaced.
    if (m_layout) disconnect(m_layout, nullptr, this, nullptr);
    m_layout = layout;
    // The layout's signal is passed on as this item's own, so new measures move the keyed items,
    // repaint the bars and renew the description.
    if (m_layout) connect(m_layout, &CountBarLayout::changed, this, &CountBarPlot::changed);
    Q_EMIT changed();
}

void CountBarPlot::setLabels(const QStringList &labels) {
    if (labels == m_labels) return;
    m_labels = labels;
    Q_EMIT changed();
}

QString CountBarPlot::description() const {
    if (!m_layout) return {};
    const QStringList values = m_layout->valueTexts();
    QStringList bars;
    for (qsizetype i = 0; i < values.size(); ++i)
        bars << m_labels.value(i) + QStringLiteral(": ") + values.at(i);
    return bars.join(QStringLiteral(", "));
}

void CountBarPlot::setBarKeys(const QStringList &keys) {
    if (keys == m_barKeys) return;
    m_barKeys = keys;
    Q_EMIT changed();
}

void CountBarPlot::setBarArea(double area) {
    if (area == m_barArea) return;
    m_barArea = area;
    Q_EMIT changed();
}

// Bars stand on the line y = m_barArea and grow upwards: an area of 80 and a height of 38 give a
// top of 42. The box is not rounded to device pixels, unlike the painted bar. An index out of
// range gives a height of 0.
QRectF CountBarPlot::barRect(qsizetype i) const {
    if (!m_layout) return {};
    const double h = chartgeometry::barHeights(m_layout->values(), m_layout->maxBarHeight()).value(i);
    return {double(i) * (m_layout->barWidth() + m_layout->spacing()), m_barArea - h, m_layout->barWidth(), h};
}

// Keeps one child item for each key that has a value, reusing those already there. Surplus items
// are deleted from the end, so the item at index i belongs to bar i; without a layout all of them
// go.
void CountBarPlot::placeKeyedBars() {
    const qsizetype n = m_layout ? std::min(m_barKeys.size(), m_layout->values().size()) : 0;
    while (m_keyed.size() > n)
        delete m_keyed.takeLast();
    for (qsizetype i = 0; i < n; ++i) {
        // Items are added in order, so the list is short by exactly this index when one is
        // missing.
        if (i == m_keyed.size()) m_keyed << new QQuickItem(this);
        QQuickItem *bar = m_keyed[i];
        bar->setObjectName(m_barKeys[i]);
        const QRectF r = barRect(i);
        bar->setPosition(r.topLeft());
        bar->setSize(r.size());
    }
}

void CountBarPlot::paint(QPainter *p) {
    if (!m_layout) return;
    const QList<int> values = m_layout->values();
    const QList<double> heights = chartgeometry::barHeights(values, m_layout->maxBarHeight());
    const double w = m_layout->barWidth(), step = w + m_layout->spacing();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF labelMetrics(m_labelFont), numberMetrics(m_numberFont);
    // Bars on whole device pixels, crisp as the scene's own rectangles.
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // At a ratio of 1.5, 10.3 is 15.45 device pixels, rounded to 15 and returned as 10.
    const auto pixel = [ratio](double v) { return std::round(v * ratio) / ratio; };
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double x = double(i) * step, h = heights[i];
        // The edges are rounded, not the width, so bars may differ by a device pixel but keep a
        // common foot.
        const QRectF bar(QPointF(pixel(x), pixel(m_barArea - h)), QPointF(pixel(x + w), pixel(m_barArea)));
        const bool empty = values[i] == 0;
        p->setPen(Qt::NoPen);
        // An empty bar still has the minimum height from barHeights(), so it shows as a low stub
        // in the muted colour.
        if (empty) {
            p->setOpacity(m_emptyOpacity);
            p->setBrush(m_muted);
        } else if (m_grades.size() == 3) {
            // The gradient spans this bar's own height, so a low bar runs through all three
            // colours as well.
            QLinearGradient grade(bar.topLeft(), bar.bottomLeft());
            grade.setColorAt(0, m_grades[0]);
            grade.setColorAt(0.5, m_grades[1]);
            grade.setColorAt(1, m_grades[2]);
            p->setBrush(grade);
        } else {
            p->setBrush(m_color);
        }
        // A stub of height 4 gets a radius of 2 at most, however large m_radius is.
        const double r = std::min({m_radius, bar.width() / 2, bar.height() / 2});
        p->drawRoundedRect(bar, r, r);
        // The opacity is meant for the empty bar alone; left in place it would fade its label and
        // number and the bars after it.
        p->setOpacity(1);
        // Under the bar: its label, cut with an ellipsis.
        p->setFont(m_labelFont);
        p->setPen(m_muted);
        const QRectF label(x, m_barArea + m_labelGap, w, labelMetrics.height());
        p->drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                    labelMetrics.elidedText(m_labels.value(i), Qt::ElideRight, w));
        // Skips the rest of this bar, so anything drawn regardless of the numbers has to come
        // before this line.
        if (!m_numbersShown) continue;
        // Over the bar: its value, cut at the column's edges.
        const QRectF number(x, bar.top() - m_numberGap - numberMetrics.height(), w, numberMetrics.height());
        // The clip must end with this number, or the next bar and its label would be cut to this
        // column.
        p->save();
        p->setClipRect(number);
        p->setFont(m_numberFont);
        p->setPen(m_numberColor);
        p->drawText(number, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, QString::number(values[i]));
        p->restore();
    }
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
    paintOnPoolThread(p, [&] {
        // w is the width of the whole plot, while width() is the visible slice; they differ when
        // the plot scrolls.
        const double w = m_plotWidth > 0 ? m_plotWidth : width(), h = height();
        // This return leaves the lambda only, so a waiting caller is still released.
        if (m_values.isEmpty() || w <= 0 || h <= 0) return;
        p->setRenderHint(QPainter::Antialiasing);
        // From here on x counts in plot coordinates: the slice runs from m_offset to m_offset +
        // width().
        p->translate(-m_offset, 0);
        QColor grid = m_grid;
        grid.setAlphaF(0.18f);
        p->setPen(QPen(grid, 1));
        // Top, middle and foot are the levels that TrendLayout::axis() gives texts for. The lines
        // cover the visible slice, not the whole plot.
        for (double f : {0.0, 0.5, 1.0})
            p->drawLine(QPointF(m_offset, f * h), QPointF(m_offset + width(), f * h));
        // trendY() divides by the span, so one that is not positive is replaced by 1.
        const chartgeometry::TrendBounds bounds{m_lower, m_span > 0 ? m_span : 1};
        const qsizetype n = m_values.size();
        // Only the points from two before the slice shown to two after it: a long plot stroked
        // and filled as a whole cost its first frame milliseconds for what lies outside the item.
        // Past the second point out, nothing of a join, cap or dot reaches the slice.
        qsizetype from = 0, to = n - 1;
        // With 11 points 100 apart, an offset of 350 and a width of 200, from stops at 2 (x = 200)
        // and to at 7 (x = 700), which leaves two points outside on either side.
        while (from + 2 < n && chartgeometry::trendX(from + 2, n, w) < m_offset)
            ++from;
        while (to - 2 >= 0 && chartgeometry::trendX(to - 2, n, w) > m_offset + width())
            --to;
        QList<QPointF> points;
        for (qsizetype i = from; i <= to; ++i)
            points << QPointF(chartgeometry::trendX(i, n, w), chartgeometry::trendY(m_values[i], bounds, h));
        // The outline starts at the foot below the first kept point and ends at the foot below the
        // last, so the fill reaches down to h without covering the parts left out.
        QPainterPath area(QPointF(points.first().x(), h));
        for (const QPointF &pt : points)
            area.lineTo(pt);
        area.lineTo(points.last().x(), h);
        area.closeSubpath();
        QColor fill = m_color;
        fill.setAlphaF(0.16f);
        p->fillPath(area, fill);
        QPainterPath line(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            line.lineTo(points[i]);
        p->setPen(QPen(m_color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPath(line);
        if (!m_dots) return;
        p->setPen(Qt::NoPen);
        p->setBrush(m_color);
        for (const QPointF &pt : points)
            p->drawEllipse(pt, 2.6, 2.6);
    });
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
    paintOnPoolThread(p, [&] {
        const QList<chartgeometry::Arc> arcs = chartgeometry::donutArcs(m_counts);
        if (arcs.isEmpty()) return;
        const double d = std::min(width(), height());
        // The arc is stroked with a wide pen, so this is the middle of the band. For d = 100 the
        // radius is 36 and the pen 21 wide: the ring runs from 25.5 to 46.5 and stays inside the
        // item.
        const double radius = 0.72 * d / 2;
        const QRectF ring(width() / 2 - radius, height() / 2 - radius, 2 * radius, 2 * radius);
        p->setRenderHint(QPainter::Antialiasing);
        for (qsizetype i = 0; i < arcs.size(); ++i) {
            // donutArcs() keeps one arc for each count, so i also finds the slice's colour; past
            // the end of the list value() gives an invalid colour and the fallback is used.
            const QColor colour = m_colors.value(i);
            // Flat caps end exactly at the arc's angle; round or square ones would reach over the
            // neighbouring slices.
            p->setPen(QPen(colour.isValid() ? colour : m_fallback, 0.42 * d / 2, Qt::SolidLine, Qt::FlatCap));
            // Qt counts angles anticlockwise in sixteenths of a degree.
            p->drawArc(ring, int(std::lround(-arcs[i].startDegrees * 16)), int(std::lround(-arcs[i].sweepDegrees * 16)));
        }
    });
}
