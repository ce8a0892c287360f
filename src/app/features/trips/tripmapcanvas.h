#pragma once

#include "api/records/geoposition.h"
#include "root/keyedlistmodel.h"
#include "widgets/globe/compactpinbatch.h"

#include <QColor>
#include <QImage>
#include <QTransform>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <memory>
#include <optional>

class MapTileCache;
class QPainter;

// The zoom that shows the whole extent of the pins (the larger of their latitude and
// longitude spans, in degrees).
int tripMapSuggestedZoom(double spanDegrees);

// The line through `points` as a pen of `width` with round caps and joins would draw it, with
// no darker spots where it crosses itself.
void drawTripRoute(QPainter *painter, const QList<QPointF> &points, const QColor &colour, double width);

// A route drawn opaque on `painter`'s device, to lay on at `opacity`: kept, it draws again as a
// blit. `at` is where the image goes, in the device's pixels.
struct TripRouteLayer {
    QImage image;
    QPoint at;
    double opacity = 1;
};
TripRouteLayer tripRouteLayer(const QPainter *painter, const QList<QPointF> &points, const QColor &colour,
                              double width);
// The same for a device of `device` pixels at `dpr`, painted through `toDevice`: any thread.
TripRouteLayer tripRouteLayer(QSize device, double dpr, const QTransform &toDevice, const QList<QPointF> &points,
                              const QColor &colour, double width);
void drawTripRouteLayer(QPainter *painter, const TripRouteLayer &layer);

// A pin of the trip map: where, a dive's or a surface moment's ("kind"), on the chosen day or
// not, and its cover.
struct TripMapPin {
    GeoPosition at;
    QString kind;
    bool highlighted = false;
    QString coverUrl;
    QString mediaId;
    bool operator==(const TripMapPin &) const = default;
};
using TripMapPins = QList<TripMapPin>;
Q_DECLARE_METATYPE(TripMapPins)

// The trip's satellite map: imagery tiles around a centre, the route through the
// moments in their order, the chosen day's route emphasised, and where each pin sits.
// The user's zoom survives new pins; a new focus recentres.
class TripMapCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Pins: latitude, longitude, kind, highlighted, coverUrl, mediaId.
    Q_PROPERTY(QVariantList pins READ pins WRITE setPins NOTIFY pinsChanged)
    // The same pins as a TripMapPins, handed over as they are.
    Q_PROPERTY(QVariant pinList READ pinList WRITE setPinList NOTIFY pinsChanged)
    Q_PROPERTY(bool hasFocus READ hasFocusPosition WRITE setHasFocusPosition NOTIFY focusChanged)
    Q_PROPERTY(double focusLatitude MEMBER m_focusLatitude WRITE setFocusLatitude NOTIFY focusChanged)
    Q_PROPERTY(double focusLongitude MEMBER m_focusLongitude WRITE setFocusLongitude NOTIFY focusChanged)
    Q_PROPERTY(int pinCount READ pinCount NOTIFY pinsChanged)
    Q_PROPERTY(int zoom READ zoom NOTIFY viewChanged)
    Q_PROPERTY(int suggestedZoom READ suggestedZoom NOTIFY pinsChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY viewChanged)
    Q_PROPERTY(bool hasRoutes READ hasRoutes NOTIFY viewChanged)
    // The pins with a photo that show, and where: pinX, pinY, pinSize, suffix, pinKind, pinLit,
    // pinCover, pinMedia. The others are drawn by `fallbackPins` ("trip-map-pins"), below them.
    Q_PROPERTY(KeyedListModel *pinPoints READ pinPoints CONSTANT)
    Q_PROPERTY(CompactPinBatch *fallbackPins READ fallbackPins CONSTANT)
    // The icons' colours of a dive's and a surface moment's pin.
    Q_PROPERTY(QColor diveColour READ diveColour WRITE setDiveColour NOTIFY coloursChanged)
    Q_PROPERTY(QColor surfaceColour READ surfaceColour WRITE setSurfaceColour NOTIFY coloursChanged)
    Q_PROPERTY(double centreLatitude READ centreLatitude NOTIFY viewChanged)
    Q_PROPERTY(double centreLongitude READ centreLongitude NOTIFY viewChanged)

public:
    explicit TripMapCanvas(QQuickItem *parent = nullptr);
    ~TripMapCanvas() override;

    static constexpr int minZoom = 2;
    static constexpr int maxZoom = 16;

    QVariantList pins() const;
    void setPins(const QVariantList &pins);
    QVariant pinList() const { return QVariant::fromValue(m_pinList); }
    void setPinList(const QVariant &pins);
    void setPinData(const TripMapPins &pins);
    int pinCount() const { return int(m_pinData.size()); }
    bool hasFocusPosition() const { return m_hasFocus; }
    void setHasFocusPosition(bool on);
    void setFocusLatitude(double value);
    void setFocusLongitude(double value);
    int zoom() const { return m_zoom; }
    int suggestedZoom() const;
    bool dragging() const { return m_dragging; }
    bool hasRoutes() const;
    KeyedListModel *pinPoints() const { return m_pinPoints; }
    CompactPinBatch *fallbackPins() const { return m_fallbackPins; }
    QColor diveColour() const { return m_diveColour; }
    void setDiveColour(const QColor &colour);
    QColor surfaceColour() const { return m_surfaceColour; }
    void setSurfaceColour(const QColor &colour);
    double centreLatitude() const { return m_centre.latitude; }
    double centreLongitude() const { return m_centre.longitude; }
    bool userZoomed() const { return m_userZoomed; }
    // The tile addresses the view asks for now.
    QStringList tileUrls() const;
    void setTileCache(MapTileCache *cache);

    Q_INVOKABLE void nudge(int step);
    // The wheel: only a vertical delta zooms.
    Q_INVOKABLE void wheel(double deltaX, double deltaY);
    Q_INVOKABLE void press(double x, double y);
    Q_INVOKABLE void moveTo(double x, double y);
    Q_INVOKABLE void release();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void pinsChanged();
    void focusChanged();
    void viewChanged();
    void coloursChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    // A pin with what its drawing needs, worked out once.
    struct Pin : TripMapPin {
        QString suffix;
        // A photo to show (a service media or an outside address), which needs views of its own.
        bool photo = false;
    };

    // The view the routes were drawn for: while it stays, a paint lays them on again. The
    // whole route stays while only the chosen day changes.
    struct RouteView {
        quint64 pins = 0;
        int zoom = 0;
        GeoPosition centre;
        QPointF pan;
        QSizeF size;
        QSize device;
        double dpr = 0;
        QTransform transform;
        bool operator==(const RouteView &) const = default;
    };
    struct RouteLayers {
        TripRouteLayer all;
        QList<TripRouteLayer> lit;
    };
    struct RouteJob;

    // The routes of the view the next paint is expected to show, drawn on a worker thread so
    // that the paint, which holds up the main thread, only lays them on.
    void prepareRoutes();
    std::optional<RouteView> expectedRouteView() const;
    static RouteLayers drawRouteLayers(const RouteView &view, const QList<QPointF> &all, const QList<QPointF> &lit,
                                       bool withAll);

    GeoPosition wantedCentre() const;
    // Calls `each` with every tile address the view shows and where it goes.
    template <typename Each> void forEachTile(Each each) const;
    void recentre();
    void commitPan();
    QList<QPointF> vertices(bool highlightedOnly) const;
    // Moved in place, so that a pan or a new size does not build every pin again; once a
    // frame, however many times the view changed before it.
    void placePins();
    void requestTiles();
    void tileArrived(const QString &url);

    TripMapPins m_pinList;
    QList<Pin> m_pinData;

    KeyedListModel *m_pinPoints;
    CompactPinBatch *m_fallbackPins;
    QColor m_diveColour;
    QColor m_surfaceColour;
    bool m_hasFocus = false;
    double m_focusLatitude = 0;
    double m_focusLongitude = 0;
    GeoPosition m_centre;
    GeoPosition m_lastWanted;
    int m_zoom = 12;
    int m_lastSuggested = 12;
    bool m_userZoomed = false;
    bool m_dragging = false;
    QPointF m_pan;
    QPointF m_lastPointer;
    QPointer<MapTileCache> m_cache;
    // Bumped when a pin moves, and when the chosen day's pins change.
    quint64 m_pinsVersion = 0;
    quint64 m_litVersion = 0;
    RouteView m_routeView;
    quint64 m_routeLit = 0;
    RouteLayers m_routeLayers;
    std::shared_ptr<RouteJob> m_routeJob;
    bool m_routesQueued = false;
};
