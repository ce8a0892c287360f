/*
 * Draws the dive chart as two layers, the curves and the selection over them, each rendered to an
 * image and shown as its own texture. Setters store an input, drop what was derived from it and
 * request an update; curves() lays the chart out again on the next need and refills the sample
 * indexes with it. A new selected time leaves the curves alone, so a hover repaints just the small
 * upper layer. Pointer and keys only emit picked(); the selection itself moves through
 * setSelectedTime. The const methods share the cached layout, indexes, image and pixel ratio,
 * which have to be dropped together.
 */
#include "features/dive_edit/profile/chart/profilechartitem.h"

#include "data/units.h"

#include <QCursor>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQuickWindow>
#include <QSGImageNode>
#include <cmath>

namespace {

// Lines of this many points or more are filled as their outline instead of stroked.
constexpr qsizetype kOutlinedFrom = 256;

// An empty family keeps the application's default font.
QFont chartLabelFont(const QString &family, const ChartShape &shape) {
    QFont font;
    if (!family.isEmpty()) font.setFamily(family);
    // QFont refuses pixel sizes of 0 or less, so a tiny label still gets 1; 10.5 rounds to 11.
    font.setPixelSize(std::max(1, int(std::lround(shape.fontSize))));
    font.setWeight(shape.semiBold ? QFont::DemiBold : QFont::Normal);
    return font;
}

// The image a painter draws into when its pixels can be written directly: a plain scale
// and whole-pixel shift, no clip, normal blending.
QImage *spanPaintable(QPainter &p) {
    // The device type is checked first because the static_cast below relies on it. Spans written
    // straight to the pixels would bypass a clip, a blend mode or a painter opacity, so with one
    // of these set the painter has to do the work.
    if (!p.device() || p.device()->devType() != QInternal::Image || p.hasClipping() ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1)
        return nullptr;
    const QTransform t = p.deviceTransform();
    // Anything beyond TxScale is a rotation, shear or projection, which column spans cannot
    // follow. The scale must be equal on both axes and positive since a single ratio is passed on,
    // and the shift must be whole because the offset is a QPoint.
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || !(t.m11() > 0) ||
        t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return nullptr;
    auto *image = static_cast<QImage *>(p.device());
    return image->format() == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

// The painter keeps its state from one shape to the next, so each case sets the pen, and the brush
// where it matters, before it draws.
void drawChartShape(QPainter &p, const ChartShape &shape, const QColor &colour, const QString &family) {
    switch (shape.kind) {
    case ChartShape::Kind::polyline: {
        if (shape.points.size() < 2) return;
        // Stroking thousands of round joins costs far more than a frame; the same outline
        // filled costs a few milliseconds.
        if (shape.points.size() >= kOutlinedFrom) {
            // The device transform includes the image's device pixel ratio: on an image of ratio 2
            // without further scaling m11 is 2, so logical points land on the right pixels.
            const QTransform t = p.deviceTransform();
            // Into an image at a plain scale, the spans go straight into its pixels: the
            // sixteen tissue lines cost far less so than filled through the painter.
            if (QImage *image = spanPaintable(p))
                if (paintStrokeSpans(*image, shape.points, shape.width, t.m11(),
                                     QPoint(int(t.dx()), int(t.dy())), qPremultiply(colour.rgba())))
                    return;
            // The length of the transformed x axis is the scale even under rotation: a quarter
            // turn at scale 2 has m11 = 0 and m12 = 2, which still gives 2. Below 1 it is raised
            // to 1.
            const double ratio = std::max(1.0, std::hypot(t.m11(), t.m12()));
            // An empty outline means that the points do not run left to right; the line then falls
            // through to the ordinary stroke below.
            const QList<QPointF> outline = strokeOutline(shape.points, shape.width, ratio);
            if (!outline.isEmpty()) {
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                // With the default odd-even rule, places where the outline overlaps itself would
                // become holes; the winding rule keeps them filled.
                p.drawPolygon(outline.constData(), int(outline.size()), Qt::WindingFill);
                return;
            }
        }
        QPen pen(colour, shape.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(shape.points.constData(), int(shape.points.size()));
        return;
    }
    case ChartShape::Kind::area:
        if (shape.points.size() < 3) return;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(shape.points.constData(), int(shape.points.size()));
        return;
    case ChartShape::Kind::disc:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // value(0) yields the origin for a shape without points, where indexing would assert or
        // read out of range.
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
        // The box makes the point the text's top-left corner; drawing at a point would take it as
        // the baseline. Its size only has to leave room for one line.
        p.drawText(QRectF(topLeft, QSizeF(1000, shape.fontSize * 2)), Qt::AlignLeft | Qt::AlignTop,
                   shape.text);
        return;
    }
    }
}

// The curves' texture under the selection's.
class ChartLayersNode : public QSGNode {
public:
    // Null while the layer has nothing to show. As children of this node they are deleted with it.
    QSGImageNode *curves = nullptr;
    QSGImageNode *selection = nullptr;
};

// Drawn lines reach half their width, and antialiasing one pixel more, past their points.
QRectF chartShapeBounds(const ChartShape &shape) {
    QRectF r;
    for (const QPointF &p : shape.points)
        r = r.isNull() ? QRectF(p, QSizeF(0, 0)) : r.united(QRectF(p, QSizeF(0, 0)));
    // A ring of radius 6 with a stroke of 2 reaches 6 + 1 + 1 = 8 from its centre.
    const double reach = shape.radius + shape.width / 2 + 1;
    return r.adjusted(-reach, -reach, reach, reach);
}

// Makes a transparent image of the given logical size, or a null one when either side comes to no
// pixels; callers test for that before painting.
QImage chartLayerImage(QSizeF logical, double ratio) {
    // Rounded up so that a partly covered last pixel is kept: 100.5 wide at ratio 1.5 is 150.75,
    // hence 151 pixels.
    const QSize pixels(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
    if (pixels.isEmpty()) return QImage();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // From here on painters on the image work in logical pixels, like the shapes.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    return image;
}

// Creates a texture, so it belongs in updatePaintNode, where the scene graph's resources may be
// touched.
void putChartTexture(QQuickWindow *window, QSGImageNode *node, const QImage &image, const QRectF &rect) {
    node->setTexture(window->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel));
    // The texture is handed to the node, so nothing else here keeps or deletes it.
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    node->setRect(rect);
    // The source is in image pixels while the target above is in logical ones: at ratio 2 a 300 x
    // 200 target reads 600 x 400.
    node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(image.size())));
}

} // namespace

ProfileChartItem::ProfileChartItem(QQuickItem *parent)
    : QQuickItem(parent) {
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents, true);
    setAntialiasing(true);
}

// Drops everything derived from the inputs or the size. Layout and indexes go together, because
// the indexes are matched by position to the layout's shown profiles.
void ProfileChartItem::curvesChanged() {
    m_curves.reset();
    m_indexes.clear();
    m_curvesImage = QImage();
    m_curvesTextureStale = true;
    m_selectionTextureStale = true; // it follows the metrics
    update();
}

// For inputs that share the one inputChanged signal; setProfiles has its own signal and calls
// curvesChanged directly.
void ProfileChartItem::changed() {
    curvesChanged();
    Q_EMIT inputChanged();
}

void ProfileChartItem::setProfiles(const QList<DiveProfile> &profiles) {
    if (profiles == m_input.profiles) return;
    m_input.profiles = profiles;
    curvesChanged();
    Q_EMIT profilesChanged();
    Q_EMIT readoutChanged();
}

// A value that does not convert to the list gives an empty one, which clears the chart.
void ProfileChartItem::setProfilesValue(const QVariant &value) {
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

void ProfileChartItem::setFahrenheit(bool on) {
    if (on == m_input.fahrenheit) return;
    m_input.fahrenheit = on;
    changed();
}

// Marks only the selection as stale. Layout, indexes and curves image stay, which keeps following
// the pointer cheap.
void ProfileChartItem::setSelectedTime(std::optional<qint64> seconds) {
    if (seconds == m_input.selectedTime) return;
    m_input.selectedTime = seconds;
    m_selectionTextureStale = true;
    update();
    Q_EMIT selectedTimeChanged();
    Q_EMIT readoutChanged();
}

// Seconds as a double, the number type of JavaScript; an invalid QVariant, undefined in QML,
// stands for no selection.
QVariant ProfileChartItem::selectedTimeValue() const {
    return m_input.selectedTime ? QVariant(double(*m_input.selectedTime)) : QVariant();
}

// Rounds to whole seconds, so 12.6 selects 13. Undefined, null, NaN, infinity and text that is no
// number all clear the selection.
void ProfileChartItem::setSelectedTimeValue(const QVariant &value) {
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    setSelectedTime(value.isValid() && !value.isNull() && ok && std::isfinite(seconds)
                        ? std::optional<qint64>(std::llround(seconds))
                        : std::nullopt);
}

// Switches hover, left button, tab focus and cursor together. The event handlers test m_selectable
// as well, so a direct call to them picks nothing either.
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

// Only clearing an already empty series is skipped. Series are not compared, so setting an equal
// one again still rebuilds the curves.
void ProfileChartItem::setTissue(std::optional<TissueLoadSeries> series) {
    if (!series && !m_tissue) return;
    m_tissue = std::move(series);
    changed();
}

// The layout holds inks rather than theme colours, but the finished images have the resolved
// colours painted in, so both must be redrawn.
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

// Lays the chart out on first use after a change. The reference holds until the next reset, so it
// should not be kept across a setter or setRatio. Code that reads m_indexes has to call this
// first, as they are filled here.
const ProfileChartScene &ProfileChartItem::curves() const {
    if (!m_curves) {
        ProfileChartInput input = m_input;
        // Points into m_tissue and is set on a local copy, so m_input never keeps a pointer that a
        // later setTissue would leave dangling.
        input.tissue = m_tissue ? &*m_tissue : nullptr;
        input.devicePixelRatio = m_ratio;
        m_curves = profileChartCurves(input, QSizeF(width(), height()));
        ++m_curveLayouts;
        m_indexes.clear();
        for (const DiveProfile &profile : m_curves->metrics.profiles)
            m_indexes.push_back(ProfileSampleIndex(profile));
    }
    return *m_curves;
}

// Lines are cut down per device pixel, so the curves follow the surface's pixel density.
void ProfileChartItem::setRatio(double ratio) const {
    // The negated test also turns away NaN. No texture is marked stale here; updatePaintNode does
    // that itself when it finds a different ratio.
    if (!(ratio > 0) || ratio == m_ratio) return;
    m_ratio = ratio;
    m_curves.reset();
    m_indexes.clear();
    m_curvesImage = QImage();
}

ProfileChartScene ProfileChartItem::scene() const {
    // A copy, so that appending the selection does not touch the cached curves. It also fills
    // m_indexes for the call below.
    ProfileChartScene out = curves();
    if (!out.empty && m_input.selectedTime)
        out.shapes.append(profileChartSelection(out.metrics, *m_input.selectedTime, m_indexes));
    return out;
}

// Shows the time and depth of the sample nearest to the selection in the first shown profile, not
// the selected time itself: with 250 s selected and the nearest sample at 245 s it begins with
// 4:05.
QString ProfileChartItem::readout() const {
    if (!m_input.selectedTime || m_input.profiles.isEmpty()) return QString();
    curves();
    // The input can hold profiles while the layout shows none, so the indexes are tested
    // separately.
    if (m_indexes.isEmpty()) return QString();
    const auto point = m_indexes.first().nearest(double(*m_input.selectedTime));
    if (!point) return QString();
    return formatProfileClock(point->t) + QStringLiteral(" · ") + formatDepth(point->depthM, false);
}

void ProfileChartItem::drawCurves(QPainter &painter) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (m_input.profiles.isEmpty()) {
        QFont font;
        if (!m_fontFamily.isEmpty()) font.setFamily(m_fontFamily);
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(m_muted);
        painter.drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, noProfileText());
        return;
    }
    for (const ChartShape &shape : curves().shapes)
        drawChartShape(painter, shape, shape.paint.resolved(m_text, m_muted), m_fontFamily);
}

void ProfileChartItem::drawSelection(QPainter &painter) const {
    if (!m_input.selectedTime || m_input.profiles.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    // m_indexes is passed by reference, so it is already filled by curves() when the function
    // runs, in whichever order the arguments are evaluated.
    for (const ChartShape &shape : profileChartSelection(curves().metrics, *m_input.selectedTime, m_indexes))
        drawChartShape(painter, shape, shape.paint.resolved(m_text, m_muted), m_fontFamily);
}

// Draws both layers straight to the given painter, without the cached images.
void ProfileChartItem::paint(QPainter *painter) {
    double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The finer of the two densities decides how far lines are thinned: a device at 1 in a window
    // at 2 gives 2.
    if (window()) ratio = std::max(ratio, double(window()->effectiveDevicePixelRatio()));
    setRatio(ratio);
    drawCurves(*painter);
    drawSelection(*painter);
}

// Returns the cached drawing until curvesChanged or a new ratio drops it. An item without size
// gives a null image, which is not cached.
QImage ProfileChartItem::curvesImage(double ratio) const {
    setRatio(ratio);
    if (m_curvesImage.isNull()) {
        QImage image = chartLayerImage(QSizeF(width(), height()), m_ratio);
        if (image.isNull()) return image;
        QPainter painter(&image);
        drawCurves(painter);
        // The painter must let go of the image before it is moved away.
        painter.end();
        m_curvesImage = std::move(image);
        ++m_curveDrawings;
    }
    return m_curvesImage;
}

// Draws the markers anew on each call. `where` receives their place in the item's coordinates and
// is left untouched when the image is null.
QImage ProfileChartItem::selectionImage(double ratio, QRectF *where) const {
    setRatio(ratio);
    if (!m_input.selectedTime || m_input.profiles.isEmpty()) return QImage();
    const QList<ChartShape> shapes =
        profileChartSelection(curves().metrics, *m_input.selectedTime, m_indexes);
    QRectF bounds;
    for (const ChartShape &shape : shapes)
        bounds = bounds.united(chartShapeBounds(shape));
    // Whole device pixels, so that its pixels lie on the curves' pixels.
    const double r = m_ratio;
    // At ratio 1.5 a left edge of 10.3 is pixel 15.45, goes down to 15 and comes back as 10. The
    // right and bottom edges round outwards in the same way before the cut to the item's area.
    bounds = QRectF(QPointF(std::floor(bounds.left() * r) / r, std::floor(bounds.top() * r) / r),
                    QPointF(std::ceil(bounds.right() * r) / r, std::ceil(bounds.bottom() * r) / r))
                 .intersected(QRectF(0, 0, width(), height()));
    QImage image = chartLayerImage(bounds.size(), r);
    if (image.isNull()) return image;
    QPainter painter(&image);
    // Shapes keep chart coordinates; the shift puts the corner of the bounds on the image's first
    // pixel.
    painter.translate(-bounds.topLeft());
    for (const ChartShape &shape : shapes) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        drawChartShape(painter, shape, shape.paint.resolved(m_text, m_muted), m_fontFamily);
    }
    painter.end();
    if (where) *where = bounds;
    return image;
}

// Runs while the GUI thread is blocked, on the render thread if there is one, which is why it may
// read and fill the item's caches.
QSGNode *ProfileChartItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *root = static_cast<ChartLayersNode *>(old);
    QQuickWindow *w = window();
    if (!root) {
        root = new ChartLayersNode;
        // A new root has no layers, so both must be uploaded even if nothing has changed since the
        // last one.
        m_curvesTextureStale = m_selectionTextureStale = true;
    }
    if (!w || width() <= 0 || height() <= 0) {
        // Deleting a node also takes it out of its parent. Both flags are then set so that the
        // layers come back once there is a window and a size again.
        delete root->curves;
        delete root->selection;
        root->curves = root->selection = nullptr;
        m_curvesTextureStale = m_selectionTextureStale = true;
        return root;
    }
    const double ratio = w->effectiveDevicePixelRatio();
    // Catches a move to a screen of another density, and also a ratio left behind by paint() or by
    // an image requested at another one.
    if (ratio != m_ratio) {
        setRatio(ratio);
        m_curvesTextureStale = m_selectionTextureStale = true;
    }
    if (m_curvesTextureStale) {
        m_curvesTextureStale = false;
        const QImage image = curvesImage(ratio);
        if (image.isNull()) {
            delete root->curves;
            root->curves = nullptr;
        } else {
            // A node joins the tree only with its texture: a renderer reads it at once.
            const bool fresh = !root->curves;
            if (fresh) root->curves = w->createImageNode();
            // The target size comes from the image rather than the item: 151 pixels at ratio 1.5
            // cover 100.67 logical pixels, so image pixels match device pixels instead of being
            // squeezed into 100.5.
            putChartTexture(w, root->curves, image,
                            QRectF(0, 0, image.width() / ratio, image.height() / ratio));
            // Prepended because the selection may already be in the tree and must stay on top.
            if (fresh) root->prependChildNode(root->curves);
        }
    }
    if (m_selectionTextureStale) {
        m_selectionTextureStale = false;
        QRectF where;
        const QImage image = selectionImage(ratio, &where);
        // Also the case when the selection has been cleared; removing the node makes the old
        // markers disappear.
        if (image.isNull()) {
            delete root->selection;
            root->selection = nullptr;
        } else {
            const bool fresh = !root->selection;
            if (fresh) root->selection = w->createImageNode();
            putChartTexture(w, root->selection, image, where);
            if (fresh) root->appendChildNode(root->selection);
        }
    }
    return root;
}

void ProfileChartItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the drawings, since they are in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size()) curvesChanged();
}

// Emits only when a sample is found, so a pointer outside the plot and its margin leaves the
// selection as it was.
void ProfileChartItem::pickAt(QPointF position) {
    if (!m_selectable || m_input.profiles.isEmpty()) return;
    const ProfileChartMetrics &metrics = curves().metrics;
    if (m_indexes.isEmpty()) return;
    const auto time = pickProfileTime(metrics, m_indexes.first(), position);
    if (time) Q_EMIT picked(double(*time));
}

void ProfileChartItem::hoverMoveEvent(QHoverEvent *event) {
    pickAt(event->position());
}

void ProfileChartItem::mousePressEvent(QMouseEvent *event) {
    if (!m_selectable) {
        // An ignored press goes on to the items underneath.
        event->ignore();
        return;
    }
    // Focus lets the arrow, Home and End keys work right after a click.
    forceActiveFocus(Qt::MouseFocusReason);
    pickAt(event->position());
}

void ProfileChartItem::mouseMoveEvent(QMouseEvent *event) {
    pickAt(event->position());
}

// With samples at 0, 10 and 20 s and 12 selected, Right gives 20 and Left gives 10; from 10 they
// give 20 and 0. At either end the selection stays on the last or first sample. Without a
// selection Left starts at the end and Right at the beginning.
void ProfileChartItem::step(int key) {
    const auto &shown = curves().metrics.profiles;
    if (shown.isEmpty() || shown.first().points.isEmpty()) return;
    // Stepping follows time, whatever order the samples were stored in.
    QList<qint64> times;
    times.reserve(shown.first().points.size());
    for (const auto &p : shown.first().points)
        times.push_back(p.t);
    // Both binary searches below need ascending times.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Stands for Home, and for Right without a selection.
    qint64 next = times.first();
    const auto current = m_input.selectedTime;
    if (key == Qt::Key_End) {
        next = times.last();
    } else if (key == Qt::Key_Right && current) {
        // The first time strictly after the selection, so a selection lying on a sample moves off
        // it.
        const auto after = std::upper_bound(times.cbegin(), times.cend(), *current);
        next = after == times.cend() ? times.last() : *after;
    } else if (key == Qt::Key_Left) {
        if (!current) {
            next = times.last();
        } else {
            // The first time not before the selection; the one preceding it is strictly earlier.
            const auto at = std::lower_bound(times.cbegin(), times.cend(), *current);
            next = at == times.cbegin() ? times.first() : *std::prev(at);
        }
    }
    Q_EMIT picked(double(next));
}

void ProfileChartItem::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // The keypad modifier is allowed because macOS sets it on ordinary arrow keys. Other modifiers
    // and keys go to the base class, so shortcuts such as Ctrl+Left are not swallowed.
    if (!m_selectable || event->modifiers() & ~Qt::KeypadModifier ||
        (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Home && key != Qt::Key_End)) {
        QQuickItem::keyPressEvent(event);
        return;
    }
    step(key);
    event->accept();
}
