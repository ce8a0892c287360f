/*
 * Paints the photo stage from the state object it is given: the state supplies the picture, its
 * turn and the rectangles, and its signals schedule the repaints. Painting only reads the state
 * and draws in stage coordinates shifted by the inset. The frame comes from the same frameOnStage
 * that a drag is tested against, so the drawn handles and the grabbed ones agree.
 */
#include "widgets/media/imageadjustcanvas.h"

#include "widgets/media/imageadjustsheetstate.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor frameColour = QColor::fromRgba(0xFF14B8A6);
const QColor shade = QColor::fromRgbF(0, 0, 0, 0.45);
constexpr double frameLine = 2;
constexpr double handleRadius = 7;
constexpr double handleRing = 1.5;
} // namespace

ImageAdjustCanvas::ImageAdjustCanvas(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ImageAdjustCanvas::setState(ImageAdjustSheetState *state) {
    if (state == m_state) return;
    // Without this a replaced state would go on repainting the canvas.
    if (m_state) disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state, &ImageAdjustSheetState::changed, this, [this] { update(); });
        connect(m_state, &ImageAdjustSheetState::stageChanged, this, [this] { update(); });
    }
    Q_EMIT stateChanged();
    update();
}

void ImageAdjustCanvas::setRingColor(const QColor &color) {
    if (color == m_ring) return;
    m_ring = color;
    Q_EMIT ringColorChanged();
    update();
}

void ImageAdjustCanvas::paint(QPainter *painter) {
    if (!m_state || m_state->image().isNull()) return;
    const QRectF fitted = m_state->fittedRect();
    if (fitted.isEmpty()) return;
    const QImage &photo = m_state->image();
    const int turns = m_state->quarterTurns();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    // A handle on the stage's edge reaches 7 plus half its 1.5 ring, 7.75, which the shift of 8
    // still holds.
    painter->translate(inset(), inset());

    // The photo turned about the fitted rectangle's centre, scaled evenly to fill it.
    painter->save();
    painter->translate(fitted.center());
    painter->rotate(90.0 * turns);
    // An odd turn swaps the sides in the rotated axes: a fitted 300 × 400 is drawn as 400 × 300
    // and covers 300 × 400 once turned.
    const QSizeF drawn = turns % 2 == 1 ? fitted.size().transposed() : fitted.size();
    painter->drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), photo);
    painter->restore();

    // Everything of the photo outside the frame is shaded.
    const QRectF frame = m_state->frameOnStage();
    QPainterPath outside;
    // Inside the frame both rectangles overlap, which the odd-even rule leaves unfilled.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(fitted);
    outside.addRect(frame);
    painter->fillPath(outside, shade);

    painter->setPen(QPen(frameColour, frameLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame);

    painter->setPen(QPen(m_ring, handleRing));
    painter->setBrush(frameColour);
    for (const QPointF &corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        painter->drawEllipse(corner, handleRadius, handleRadius);
}
