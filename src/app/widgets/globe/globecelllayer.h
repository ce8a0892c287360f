#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class GlobePointModel;

// The rings of the globe's plain site cells at rest (GlobePoint::plainCell), all of one
// stacking level, drawn by one item as the cells' views would draw them: the same picture
// (GlobeRingImageProvider's), at the same place and size. The views stay, for taps, hover,
// the tooltip and the screen reader, but draw nothing then.
// A thousand cells overlap many times over, and the software rasteriser blends every pixel
// of every one: a ring whose every visible pixel lies under the opaque discs of rings drawn
// over it is left out (its pixels would be painted over anyway), and each ring is drawn as
// a polygon around its circle instead of its square's transparent corners.
class GlobeCellLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GlobePointModel *points READ points WRITE setPoints NOTIFY pointsChanged)
    // The z of the points it draws.
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
public:
    explicit GlobeCellLayer(QQuickItem *parent = nullptr);

    GlobePointModel *points() const { return m_points; }
    void setPoints(GlobePointModel *points);
    int level() const { return m_level; }
    void setLevel(int level);

    // A cell's ring: the ring's width and the side its picture is drawn at.
    static double ringWidth(bool horizon) { return horizon ? 3.4 : 2.5; }
    static constexpr double restingDiameter = 56;

Q_SIGNALS:
    void pointsChanged();
    void levelChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    QPointer<GlobePointModel> m_points;
    int m_level = 0;
};
