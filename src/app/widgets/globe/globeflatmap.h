#pragma once

#include "api/records/geoposition.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class GlobePointModel;
class MapTileCache;

// The flat street map the globe hands over to: whole-level street tiles between zoom 6
// and 16, scaled while the zoom is between levels, with wheel, drag, pinch and double-tap
// zoom on a damped spring. It places the points it is given, and reports its centre and
// its rounded level back (debounced), and a zoom asked below its least level.
class GlobeFlatMap : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double centreLatitude READ centreLatitude WRITE setCentreLatitude NOTIFY inputChanged)
    Q_PROPERTY(double centreLongitude READ centreLongitude WRITE setCentreLongitude NOTIFY inputChanged)
    Q_PROPERTY(int zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY inputChanged)
    Q_PROPERTY(bool reduceMotion MEMBER m_reduceMotion NOTIFY inputChanged)
    Q_PROPERTY(GlobePointModel *points READ points WRITE setPoints NOTIFY inputChanged)
    Q_PROPERTY(double shownZoom READ shownZoom NOTIFY viewChanged)
    Q_PROPERTY(double viewLatitude READ viewLatitude NOTIFY viewChanged)
    Q_PROPERTY(double viewLongitude READ viewLongitude NOTIFY viewChanged)
public:
    static constexpr int minZoom = 6;
    static constexpr int maxZoom = 16;

    explicit GlobeFlatMap(QQuickItem *parent = nullptr);
    ~GlobeFlatMap() override;

    double centreLatitude() const { return m_inputCentre.latitude; }
    double centreLongitude() const { return m_inputCentre.longitude; }
    void setCentreLatitude(double latitude);
    void setCentreLongitude(double longitude);
    int zoomLevel() const { return m_inputZoom; }
    void setZoomLevel(int level);
    GlobePointModel *points() const { return m_points; }
    void setPoints(GlobePointModel *points);
    double shownZoom() const { return m_zoom; }
    double viewLatitude() const { return m_centre.latitude; }
    double viewLongitude() const { return m_centre.longitude; }

    // Input the view forwards (map coordinates).
    Q_INVOKABLE void wheel(double angleDeltaY, double x, double y);
    Q_INVOKABLE void dragBy(double dx, double dy);
    Q_INVOKABLE void dragEnd();
    Q_INVOKABLE void pinchStart();
    Q_INVOKABLE void pinchUpdate(double scale, double x, double y);
    Q_INVOKABLE void pinchEnd();
    Q_INVOKABLE void doubleTap(double x, double y);
    // The keyboard: a pan by screen pixels.
    Q_INVOKABLE void panBy(double dx, double dy);

    void paint(QPainter *painter) override;
    void setTileCache(MapTileCache *cache);

Q_SIGNALS:
    void inputChanged();
    void viewChanged();
    void centreMoved(double latitude, double longitude);
    void zoomLevelReported(int level);
    void zoomBelowMinimum();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool leaving(double requested);
    void applyZoom(std::optional<QPointF> focal, double zoom, bool notify);
    void animateZoomTo(double zoom, std::optional<QPointF> focal);
    void tick();
    void scheduleNotify();
    void notifyView();
    void placePoints();
    void requestTiles();

    QPointer<MapTileCache> m_cache;
    QPointer<GlobePointModel> m_points;
    GeoPosition m_inputCentre;
    int m_inputZoom = minZoom;
    GeoPosition m_centre;
    double m_zoom = minZoom;
    bool m_reduceMotion = false;
    // The spring.
    double m_target = minZoom;
    double m_velocity = 0;
    bool m_animating = false;
    std::optional<QPointF> m_focus;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    double m_pinchStartZoom = minZoom;
    bool m_gesture = false;
    std::optional<int> m_previousLevel;
    QTimer m_settle;
    QTimer m_report;
    int m_reportedLevel = minZoom;
    bool m_reportedThisFrame = false;
};
