#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QtQml/qqml.h>
#include <optional>

class MapTileCache;

// One tile of the laid-out map: where it sits on screen (unwrapped column) and what it shows.
struct MapTile {
    QString key; // "site-osm-<z>-<wrapped x>-<y>-<satellite>"
    QString url;
    QPointF topLeft;
};

// The tile layout of a map of the size around the centre at the zoom: the view, a ring and
// a spare column and row; rows beyond the poles are left out, columns wrap across the date
// line. An empty size lays out nothing.
QList<MapTile> siteMapTiles(QSizeF size, double centreLat, double centreLon, int zoom, bool satellite);

// The drawn tiles, pin position and gestures of one site map: the whole-zoom Web Mercator
// map between zoom 8 and 16 that the site screens show, static or interactive.
class SiteMapCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY locationChanged)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY locationChanged)
    Q_PROPERTY(int initialZoom READ initialZoom WRITE setInitialZoom NOTIFY initialZoomChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool followLocation MEMBER m_followLocation NOTIFY followLocationChanged)
    Q_PROPERTY(bool tappable READ tappable WRITE setTappable NOTIFY tappableChanged)
    Q_PROPERTY(bool satellite READ satellite WRITE setSatellite NOTIFY satelliteChanged)
    Q_PROPERTY(double cornerRadius MEMBER m_radius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(QColor background MEMBER m_background NOTIFY backgroundChanged)
    Q_PROPERTY(int zoom READ zoom NOTIFY viewChanged)
    Q_PROPERTY(double viewLatitude READ viewLatitude NOTIFY viewChanged)
    Q_PROPERTY(double viewLongitude READ viewLongitude NOTIFY viewChanged)
    Q_PROPERTY(QPointF pinTip READ pinTip NOTIFY pinTipChanged)
    Q_PROPERTY(int failedTiles READ failedTiles NOTIFY tilesChanged)
    Q_PROPERTY(int shownTiles READ shownTiles NOTIFY tilesChanged)

public:
    static constexpr int minZoom = 8;
    static constexpr int maxZoom = 16;

    explicit SiteMapCanvas(QQuickItem *parent = nullptr);
    ~SiteMapCanvas() override;

    double latitude() const { return m_lat; }
    double longitude() const { return m_lon; }
    void setLatitude(double value);
    void setLongitude(double value);
    int initialZoom() const { return m_initialZoom; }
    void setInitialZoom(int zoom);
    bool interactive() const { return m_interactive; }
    void setInteractive(bool on);
    bool tappable() const { return m_tappable; }
    void setTappable(bool on);
    bool satellite() const { return m_satellite; }
    void setSatellite(bool on);
    int zoom() const { return m_zoom; }
    double viewLatitude() const;
    double viewLongitude() const;
    QPointF pinTip() const;
    int failedTiles() const;
    int shownTiles() const;

    // The buttons and keys: +1 or −1 around the middle (a static map stays on its location).
    Q_INVOKABLE void zoomStep(int step);
    // Keys: moves an interactive map by screen pixels.
    Q_INVOKABLE void panBy(double dx, double dy);
    // The place under a screen position.
    Q_INVOKABLE QPointF geoAt(QPointF screen) const;
    // Pinch and drag: the map follows the fingers through a transform; the tiles are laid
    // out anew when the gesture ends.
    Q_INVOKABLE void gestureStart(QPointF focal);
    Q_INVOKABLE void gestureUpdate(QPointF focal, double scale, int contacts);
    Q_INVOKABLE void gestureEnd();
    Q_INVOKABLE void doubleTap(QPointF position);
    // What the current layout shows: the tiles' keys and addresses, in layout order.
    Q_INVOKABLE QStringList tileKeys() const;
    Q_INVOKABLE QStringList tileUrls() const;

    void zoomAround(int newZoom, QPointF screen);
    void paint(QPainter *painter) override;
    void setTileCache(MapTileCache *cache);

Q_SIGNALS:
    void locationChanged();
    void initialZoomChanged();
    void interactiveChanged();
    void followLocationChanged();
    void tappableChanged();
    void satelliteChanged();
    void cornerRadiusChanged();
    void backgroundChanged();
    void viewChanged();
    void pinTipChanged();
    void tilesChanged();
    // A tap on the map: the place under it.
    void tapped(double latitude, double longitude);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void relayout();
    void updateInput();
    void onTileReady(const QString &url);
    void onTileFailed(const QString &url);
    QPointF centreKeeping(QPointF place, QPointF screen, int zoom) const;
    QPointF centre() const; // (lat, lon)
    void setView(double lat, double lon, int zoom);

    MapTileCache *m_cache = nullptr;
    double m_lat = 0;
    double m_lon = 0;
    int m_initialZoom = 12;
    int m_zoom = 12;
    double m_viewLat = 0;
    double m_viewLon = 0;
    bool m_interactive = false;
    bool m_followLocation = true;
    bool m_tappable = false;
    bool m_satellite = true;
    double m_radius = 14;
    QColor m_background;
    QTransform m_gesture;
    QPointF m_startFocal;
    QPointF m_focal;
    double m_scale = 1;
    bool m_gestureOn = false;
    std::optional<QPointF> m_press;
    bool m_dragging = false;
    QList<MapTile> m_tiles;
    QSet<QString> m_failed;
};
