#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class ImageAdjustSheetState;

// The stage of the rotate-and-crop page: the photo turned and fitted, the shade outside
// the crop frame, the frame and its four handles. It reaches `inset` beyond the stage on
// every side, so that handles on the stage's edge are drawn whole. Repaints when the
// page's state or the ring colour changes.
class ImageAdjustCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("widgets/media/imageadjustsheetstate.h")
    Q_PROPERTY(ImageAdjustSheetState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QColor ringColor READ ringColor WRITE setRingColor NOTIFY ringColorChanged)
    Q_PROPERTY(double inset READ inset CONSTANT)
public:
    explicit ImageAdjustCanvas(QQuickItem *parent = nullptr);

    ImageAdjustSheetState *state() const { return m_state; }
    void setState(ImageAdjustSheetState *state);
    QColor ringColor() const { return m_ring; }
    void setRingColor(const QColor &color);
    static constexpr double inset() { return 8; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void stateChanged();
    void ringColorChanged();

private:
    QPointer<ImageAdjustSheetState> m_state;
    QColor m_ring;
};
