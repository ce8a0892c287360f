/*
 * Turns one set of card inputs into the texts, measures and reduced depth samples that a card
 * shows, and paints the depth chart and the covering picture. New inputs replace the old state
 * whole and both sample lists are rebuilt before the change is signalled; the getters then work
 * out their answers on demand from that state. Which texts appear depends on the inputs' switches
 * and on the layout question that several getters ask first. The chart item listens for the face's
 * signal and pulls samples and scale while painting, whereas the picture item is given its image
 * directly.
 */
#include "features/story/storycardface.h"

#include "data/units.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int storySparkSmallPoints = 120;
constexpr int storySparkLargePoints = 240;
const QColor storyTeal(0x14, 0xB8, 0xA6);

// The index of the deepest sample, the first on ties.
qsizetype storyDeepestIndex(const QList<StoryDepthPoint> &samples) {
    // An empty list also gives 0, so callers check for samples before using the result as an
    // index. The strict comparison below keeps the earlier of two equals: depths 5, 18, 18 give
    // index 1.
    qsizetype deepest = 0;
    for (qsizetype i = 1; i < samples.size(); ++i)
        if (samples.at(i).depthM > samples.at(deepest).depthM) deepest = i;
    return deepest;
}

} // namespace

StoryCardFace::StoryCardFace(QObject *parent)
    : QObject(parent) {}

// Both lists are cleared first, so inputs without a view leave no samples of the previous dive
// behind. The signal comes last because bindings may read the getters as soon as it is emitted,
// and they must find the new lists.
void StoryCardFace::setInputs(StoryCardInputs inputs) {
    m_in = std::move(inputs);
    m_small.clear();
    m_large.clear();
    if (m_in.view) {
        m_small = storyDepthSparkPoints(m_in.view->depthSamples, storySparkSmallPoints);
        m_large = storyDepthSparkPoints(m_in.view->depthSamples, storySparkLargePoints);
    }
    emit changed();
}

// The ready() test has to come first, since it guards the access to the optional view. A card of
// the profile kind whose view has no depth profile gets false here and is laid out like the
// others.
bool StoryCardFace::profileLayout() const {
    return ready() && m_in.kind == StoryCardKind::profile && m_in.view->hasDepthProfile();
}

// Excludes profileLayout(), so the small strip and the large profile are never both asked for.
bool StoryCardFace::profileStrip() const {
    return ready() && !profileLayout() && m_in.showProfile && m_in.view->hasDepthProfile();
}

QString StoryCardFace::numberText() const {
    if (!ready() || !m_in.showNumber || !m_in.view->number) return {};
    return storyNumberLabel(*m_in.view->number);
}

// An absent label becomes an empty string, the same answer the other texts give when there is
// nothing to show.
QString StoryCardFace::durationText() const {
    if (!ready()) return {};
    return storyDurationLabel(m_in.view->durationS, storyCardLanguage(*m_in.view) == QLatin1String("en"))
        .value_or(QString());
}

// Trimming makes a name of nothing but spaces come out empty. Like the seal and the buddies, this
// text is left out of the profile layout.
QString StoryCardFace::taxonText() const {
    if (!ready() || profileLayout() || !m_in.view->taxonName) return {};
    return m_in.view->taxonName->trimmed();
}

QString StoryCardFace::sealText() const {
    if (!ready() || profileLayout() || !m_in.view->confirmed) return {};
    return storySealLabel(*m_in.view);
}

// Unlike the buddies, the diver's name is kept in the profile layout too; showName alone switches
// it off.
QString StoryCardFace::diverText() const {
    if (!ready() || !m_in.showName) return {};
    return m_in.view->diverName;
}

QString StoryCardFace::buddiesText() const {
    if (!ready() || profileLayout() || !m_in.showBuddies) return {};
    return storyBuddiesLabel(*m_in.view);
}

QString StoryCardFace::surfaceText() const {
    return formatDepth(0.0, false, 0);
}

// Offers storyMaxDepthLabel the deepest sample of the list that the current layout draws, so that
// depth comes from the same points as the chart. Without samples the optional stays empty.
QString StoryCardFace::maxLabel() const {
    if (!ready()) return {};
    const QList<StoryDepthPoint> &samples = profileLayout() ? m_large : m_small;
    std::optional<double> standIn;
    if (!samples.isEmpty()) standIn = samples.at(storyDeepestIndex(samples)).depthM;
    return storyMaxDepthLabel(*m_in.view, standIn);
}

QList<StoryDepthPoint> StoryCardFace::sparkSamples(bool large) const {
    return large ? m_large : m_small;
}

// The answer is always above zero: an empty list, or a profile that never goes below 0, gives 1,
// which keeps the chart's depth scale from collapsing.
double StoryCardFace::sparkMaxDepth(bool large) const {
    const QList<StoryDepthPoint> &samples = large ? m_large : m_small;
    if (samples.isEmpty()) return 1;
    const double deepest = samples.at(storyDeepestIndex(samples)).depthM;
    return deepest > 0 ? deepest : 1;
}

// Where the deepest sample lies along the time axis, as a fraction of the span from first to last
// sample. With times 100, 160 and 300 and the deepest at 160, it is (160 - 100) / 200 = 0.3. The
// samples are taken to be in time order; fewer than two give 0.
double StoryCardFace::deepestPlace(bool large) const {
    const QList<StoryDepthPoint> &samples = large ? m_large : m_small;
    if (samples.size() < 2) return 0;
    const qint64 t0 = samples.first().t;
    // At least 1, so samples that share one time do not divide by zero.
    const double span = double(std::max<qint64>(samples.last().t - t0, 1));
    return double(samples.at(storyDeepestIndex(samples)).t - t0) / span;
}

// The wide card is the lower one, so most values that vary shrink for it, while pad_x grows from
// 18 to 28. QML looks the entries up by name, so a renamed key reads as undefined there instead of
// failing to build. axis_indent equals axis_width plus axis_gap (44 + 8 = 52); change them
// together.
QVariantMap StoryCardFace::metrics() const {
    const bool w = wide();
    return {
        {QStringLiteral("pad_x"), w ? 28 : 18},
        {QStringLiteral("pad_y"), w ? 14 : 16},
        {QStringLiteral("number_size"), w ? 12 : 13},
        {QStringLiteral("title_size"), w ? 22 : 26},
        {QStringLiteral("title_lines"), w ? 1 : 2},
        {QStringLiteral("date_size"), w ? 13 : 14},
        {QStringLiteral("fact_size"), w ? 16 : 18},
        {QStringLiteral("strip_height"), w ? 44 : 56},
        {QStringLiteral("gap"), w ? 4 : 8},
        {QStringLiteral("names_gap"), w ? 10 : 14},
        {QStringLiteral("name_size"), 13},
        {QStringLiteral("chip_text_size"), 13},
        {QStringLiteral("chip_icon_size"), 15},
        {QStringLiteral("chip_pad_x"), 10},
        {QStringLiteral("chip_pad_y"), 5},
        {QStringLiteral("chip_gap"), 6},
        {QStringLiteral("icon_gap"), 8},
        {QStringLiteral("fact_spacing"), 16},
        {QStringLiteral("fact_line_spacing"), 8},
        {QStringLiteral("wordmark_height"), w ? 26 : 32},
        {QStringLiteral("wordmark_pad_x"), 10},
        {QStringLiteral("wordmark_pad_y"), 8},
        {QStringLiteral("wordmark_radius"), 12},
        {QStringLiteral("wordmark_text_size"), 18},
        {QStringLiteral("pin_size"), 52},
        {QStringLiteral("profile_number_size"), 12},
        {QStringLiteral("profile_title_size"), w ? 18 : 22},
        {QStringLiteral("profile_date_size"), 13},
        {QStringLiteral("profile_fact_size"), 16},
        {QStringLiteral("after_mark_gap"), w ? 8 : 14},
        {QStringLiteral("before_facts_gap"), w ? 6 : 10},
        {QStringLiteral("axis_width"), 44},
        {QStringLiteral("axis_gap"), 8},
        {QStringLiteral("axis_text_size"), 11},
        {QStringLiteral("axis_indent"), 52},
        {QStringLiteral("band_small"), 16},
        {QStringLiteral("band_large"), 20},
        {QStringLiteral("label_small"), 11},
        {QStringLiteral("label_large"), 13},
        {QStringLiteral("label_box_width"), 160},
        {QStringLiteral("hairline"), 1},
        {QStringLiteral("fact_line_height"), 1.15},
        {QStringLiteral("wordmark_tracking"), 0.2},
        {QStringLiteral("icon_large"), 22},
        {QStringLiteral("icon_small"), 16},
        {QStringLiteral("icon_large_from"), 20},
        {QStringLiteral("icon_large_top"), 4},
        {QStringLiteral("icon_small_top"), 1},
        // The shadow round a text: copies this far out (x, y), at this opacity each.
        {QStringLiteral("halo_offsets"), QVariantList{QVariantList{-1, 0}, QVariantList{1, 0}, QVariantList{0, -1},
                                                      QVariantList{0, 1}, QVariantList{-1, 1}, QVariantList{1, 1},
                                                      QVariantList{0, 2}, QVariantList{1, 2}}},
        {QStringLiteral("halo_alpha"), 0.45},
    };
}

// Width over height, so 320 by 80 pixels gives 4. A missing picture counts as square, which spares
// the view a division by zero.
double StoryCardFace::wordmarkAspect() const {
    if (m_in.wordmark.isNull() || m_in.wordmark.height() == 0) return 1;
    return double(m_in.wordmark.width()) / double(m_in.wordmark.height());
}

// None of these depend on the inputs, which is what lets the property be CONSTANT. The shadow's
// alpha of 204 out of 255 is 80 % opacity.
QVariantMap StoryCardFace::colors() const {
    return {
        {QStringLiteral("navy"), QColor(0x0B, 0x1C, 0x2C)},
        {QStringLiteral("slate"), QColor(0x10, 0x21, 0x32)},
        {QStringLiteral("teal"), storyTeal},
        {QStringLiteral("sand"), QColor(0xD5, 0xD0, 0xC6)},
        {QStringLiteral("pale_blue"), QColor(0xE8, 0xF1, 0xF8)},
        {QStringLiteral("white"), QColor(Qt::white)},
        {QStringLiteral("rose"), QColor(0xE1, 0x1D, 0x48)},
        {QStringLiteral("badge"), QColor(0xF7, 0xFB, 0xFF)},
        {QStringLiteral("shadow"), QColor(0, 0, 0, 204)},
    };
}

StoryDepthSparkItem::StoryDepthSparkItem(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

// The old face is disconnected first, or its changes would go on repainting a chart that no longer
// shows it. The new connection has this item as its context, so it ends when either object is
// destroyed.
void StoryDepthSparkItem::setFace(StoryCardFace *face) {
    if (m_face == face) return;
    if (m_face) disconnect(m_face, nullptr, this, nullptr);
    m_face = face;
    if (m_face) connect(m_face, &StoryCardFace::changed, this, [this] { update(); });
    emit inputChanged();
    update();
}

void StoryDepthSparkItem::setLarge(bool large) {
    if (m_large == large) return;
    m_large = large;
    emit inputChanged();
    update();
}

void StoryDepthSparkItem::setLabelBand(double band) {
    if (qFuzzyCompare(m_labelBand, band)) return;
    m_labelBand = band;
    emit inputChanged();
    update();
}

// Goes through refit() because the texture size depends on the scale; refit() also asks for the
// repaint.
void StoryDepthSparkItem::setRenderScale(double scale) {
    if (qFuzzyCompare(m_renderScale, scale)) return;
    m_renderScale = scale;
    refit();
    emit inputChanged();
}

// The texture size is worked out from the item's size, so a resize has to work it out again.
void StoryDepthSparkItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    refit();
}

// Drawn off screen at a larger scale, the chart is painted at that scale instead of being
// stretched.
void StoryDepthSparkItem::refit() {
    // An item of 300 by 100 at scale 2 gets a texture of 600 by 200 pixels.
    if (m_renderScale > 1) setTextureSize((size() * m_renderScale).toSize());
    update();
}

void StoryDepthSparkItem::paint(QPainter *painter) {
    if (!m_face) return;
    const QList<StoryDepthPoint> samples = m_face->sparkSamples(m_large);
    const double w = width();
    // The band at the bottom stays unpainted, leaving room for labels: an item 56 high with a band
    // of 16 has a chart 40 high.
    const double h = height() - m_labelBand;
    // A line needs two points, and a chart of 4 units or less is not drawn.
    if (h <= 4 || samples.size() < 2) return;
    const double maxDepth = m_face->sparkMaxDepth(m_large);
    const qint64 t0 = samples.first().t;
    const double span = double(std::max<qint64>(samples.last().t - t0, 1));
    // Time runs linearly across the width: 50 into a span of 200 on an item 400 wide lands at x =
    // 100. The depth is placed by storyDepthY within the chart height, without the label band.
    const auto place = [&](const StoryDepthPoint &p) {
        return QPointF(double(p.t - t0) / span * w, storyDepthY(p.depthM, maxDepth, h));
    };
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (m_large) {
        QColor grid(Qt::white);
        grid.setAlphaF(0.2f);
        painter->setPen(QPen(grid, 1));
        // The lines lie at quarters of the chart height; for a height of 200 that is 0, 50, 100,
        // 150 and 200.
        for (int k = 0; k <= 4; ++k) painter->drawLine(QPointF(0, k * h / 4), QPointF(w, k * h / 4));
    }
    QPainterPath line(place(samples.first()));
    for (qsizetype i = 1; i < samples.size(); ++i) line.lineTo(place(samples.at(i)));
    // A copy, because the fill needs edges that must not be stroked. From the last sample it runs
    // up to y = 0, back along the surface to above the first sample, and closes there.
    QPainterPath area = line;
    area.lineTo(place(samples.last()).x(), 0);
    area.lineTo(place(samples.first()).x(), 0);
    area.closeSubpath();
    QColor fill = storyTeal;
    fill.setAlphaF(0.22f);
    // Filled before the stroke, so the profile line lies on top of the translucent water.
    painter->fillPath(area, fill);
    QPen pen(storyTeal, m_large ? 2.6 : 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->strokePath(line, pen);
}

StoryStillItem::StoryStillItem(QQuickItem *parent)
    : QQuickPaintedItem(parent) {}

// Stores and repaints on every call without comparing pictures. A null image is accepted and
// leaves the item empty.
void StoryStillItem::setImage(const QImage &image) {
    m_image = image;
    emit inputChanged();
    update();
}

void StoryStillItem::setRenderScale(double scale) {
    if (qFuzzyCompare(m_renderScale, scale)) return;
    m_renderScale = scale;
    refit();
    emit inputChanged();
}

void StoryStillItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    refit();
}

void StoryStillItem::refit() {
    if (m_renderScale > 1) setTextureSize((size() * m_renderScale).toSize());
    update();
}

void StoryStillItem::paint(QPainter *painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0) return;
    const QSizeF box = size();
    // Expanding keeps the proportions and lets the longer side overflow. A picture of 1000 by 500
    // in a box of 200 by 200 becomes 400 by 200, and centring it puts its left edge at -100.
    QSizeF covered = QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - covered.width()) / 2, (box.height() - covered.height()) / 2, covered.width(),
                        covered.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The target may reach past the box, so the clip cuts off what overflows.
    painter->setClipRect(QRectF(QPointF(0, 0), box));
    painter->drawImage(target, m_image);
}
