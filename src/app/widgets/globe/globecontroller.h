#pragma once

#include "api/records/geoposition.h"
#include "widgets/globe/globepointmodel.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QSizeF>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// The 3D globe's controller: the view centre, the zoom (−1.2..2.6; the sphere's radius on
// screen is the base radius × 2^zoom), animated turns and zooms, the idle spin, drags with
// fling, wheel and pinch zoom, taps picked on the sphere, and the points placed where they
// stand on screen each frame. The view draws the sphere from `latitude`, `longitude` and
// `sphereRadius` and forwards its input; until it is built (`ready`) commands that need it
// are refused by their callers.
class GlobeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that shows the globe")
    Q_PROPERTY(double latitude READ latitude NOTIFY moved)
    Q_PROPERTY(double longitude READ longitude NOTIFY moved)
    Q_PROPERTY(double zoom READ zoom NOTIFY moved)
    Q_PROPERTY(double sphereRadius READ sphereRadius NOTIFY moved)
    Q_PROPERTY(double baseRadius READ baseRadius WRITE setBaseRadius NOTIFY moved)
    Q_PROPERTY(bool rotating READ isRotating NOTIFY moved)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(GlobePointModel *points READ points CONSTANT)
    Q_PROPERTY(QUrl textureUrl READ textureUrl CONSTANT)
    // The halo's rings, the sea of the flat stand-in and the light's ambient tint.
    Q_PROPERTY(QColor haloClear MEMBER m_haloClear CONSTANT)
    Q_PROPERTY(QColor haloInner MEMBER m_haloInner CONSTANT)
    Q_PROPERTY(QColor haloMiddle MEMBER m_haloMiddle CONSTANT)
    Q_PROPERTY(QColor haloOuter MEMBER m_haloOuter CONSTANT)
    Q_PROPERTY(QColor seaColor MEMBER m_sea CONSTANT)
    Q_PROPERTY(QColor ambientColor MEMBER m_ambient CONSTANT)
public:
    static constexpr double minZoom = -1.2;
    static constexpr double maxZoom = 2.6;
    static constexpr int defaultTurnMs = 900;

    explicit GlobeController(QObject *parent = nullptr);

    double latitude() const { return m_lat; }
    double longitude() const { return m_lon; }
    double zoom() const { return m_zoom; }
    // Where the zoom is going: the zoom itself unless it is on its way.
    double targetZoom() const { return m_motion && m_motion->zooms ? m_motion->toZoom : m_zoom; }
    double baseRadius() const { return m_baseRadius; }
    void setBaseRadius(double radius);
    double sphereRadius() const;
    GlobePointModel *points() const { return m_points; }
    // The sphere's day texture, bundled with the application.
    static QUrl textureUrl();
    bool isReady() const { return m_ready; }
    bool isRotating() const { return m_spinSpeed > 0; }
    // The centre of the view; none before the view has one.
    std::optional<GeoPosition> viewCentre() const;

    // Eased (in-out cubic) over the duration when animated; else at once.
    void setZoom(double zoom, bool animated);
    void turnTo(GeoPosition position, bool animated, int durationMs = defaultTurnMs);
    void replacePoints(QList<GlobePoint> points);
    // Degrees of longitude per millisecond.
    void startRotation(double speed);
    void stopRotation();
    void resetPan();
    void setLoadedCallback(std::function<void()> callback) { m_loaded = std::move(callback); }

    // Where a position stands in a view of the size: none on the far side.
    std::optional<QPointF> project(double latitude, double longitude, QSizeF view) const;
    // The position under a point of the view; none off the sphere.
    std::optional<GeoPosition> pick(QPointF at, QSizeF view) const;
    // Places every point for the view's size now.
    void placePoints();

    // From the view.
    Q_INVOKABLE void viewBuilt(double width, double height);
    Q_INVOKABLE void viewResized(double width, double height);
    Q_INVOKABLE void viewGone();
    Q_INVOKABLE void textureLoaded();
    Q_INVOKABLE void dragStart(double x, double y);
    Q_INVOKABLE void dragMove(double x, double y);
    Q_INVOKABLE void dragEnd();
    // The drag was taken over (a pinch): it ends without a fling.
    Q_INVOKABLE void dragCancel();
    Q_INVOKABLE void wheel(double angleDeltaY);
    Q_INVOKABLE void pinchStart();
    Q_INVOKABLE void pinchUpdate(double scale);
    Q_INVOKABLE void pinchEnd();
    Q_INVOKABLE void tap(double x, double y);

Q_SIGNALS:
    void moved();
    void readyChanged();
    // The user changed the zoom (wheel, pinch).
    void zoomed(double zoom);
    // A tap: whether it hit the sphere, and where.
    void tapped(bool onSphere, double latitude, double longitude);
    // A drag, fling or animation came to rest.
    void settled();

private:
    void tick();
    void ensureTicking();
    void setView(double lat, double lon, double zoom);

    GlobePointModel *m_points;
    QColor m_haloClear{0x3E, 0xC8, 0xFF, 0};
    QColor m_haloInner{0x3E, 0xC8, 0xFF, 0x22};
    QColor m_haloMiddle{0x3E, 0xC8, 0xFF, 0x55};
    QColor m_haloOuter{0x39, 0xA8, 0xFF, 0x22};
    QColor m_sea{0x0B, 0x3D, 0x5C};
    QColor m_ambient{0x40, 0x48, 0x58};
    double m_lat = 0;
    double m_lon = 0;
    double m_zoom = 0;
    double m_baseRadius = 300;
    QSizeF m_view;
    bool m_ready = false;
    bool m_hasCentre = false;
    bool m_textureLoaded = false;
    std::function<void()> m_loaded;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    double m_spinSpeed = 0;
    struct Motion {
        double fromLat, fromLon, toLat, toLon;
        double fromZoom, toZoom;
        qint64 startMs, durationMs;
        bool turns, zooms;
    };
    std::optional<Motion> m_motion;
    // Drag and fling.
    std::optional<QPointF> m_dragAt;
    qint64 m_dragMs = 0;
    double m_flingLat = 0; // degrees per ms
    double m_flingLon = 0;
    double m_pinchStartZoom = 0;
    bool m_wheeling = false;
    QTimer m_wheelSettle;
};
