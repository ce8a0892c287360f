// The outside map services, drawn here: street tiles, imagery tiles and the export of one
// box from either. Open to anyone like the real ones, which ask for a User-Agent.
#include "maptiles.h"
#include "router.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace localservice {

namespace maproutes {

constexpr int maxZoom = 19;
constexpr int maxExportSide = 4096;
// The street tiles one export may draw: a picture far larger than any the client asks for,
// and a bound on the time one anonymous request can take.
constexpr qint64 maxExportTiles = 100;

// Digits only: no sign, blank or other character that a looser reading would pass over.
std::optional<int> wholeNumber(const QString &text) {
    if (text.isEmpty() || text.size() > 7) return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Street tiles drawn lately, shared by the workers: the picture for exports and the encoded
// tile for the tile route, within a budget of bytes each.
class StreetTileCache {
public:
    static StreetTileCache &shared() {
        static StreetTileCache cache;
        return cache;
    }
    QImage image(int z, int x, int y) {
        const quint64 key = keyOf(z, x, y);
        {
            const QMutexLocker lock(&m_mutex);
            if (const QImage *kept = m_images.object(key)) return *kept;
        }
        QImage drawn = MapArt::shared().streetTile(z, x, y);
        const QMutexLocker lock(&m_mutex);
        m_images.insert(key, new QImage(drawn), int(std::max<qsizetype>(1, drawn.sizeInBytes() / 1024)));
        return drawn;
    }
    QByteArray png(int z, int x, int y) {
        const quint64 key = keyOf(z, x, y);
        {
            const QMutexLocker lock(&m_mutex);
            if (const QByteArray *kept = m_encoded.object(key)) return *kept;
        }
        QByteArray bytes = pngBytes(image(z, x, y));
        const QMutexLocker lock(&m_mutex);
        m_encoded.insert(key, new QByteArray(bytes), int(std::max<qsizetype>(1, bytes.size() / 1024)));
        return bytes;
    }

private:
    // Costs in kilobytes.
    StreetTileCache()
        : m_images(24 * 1024)
        , m_encoded(16 * 1024) {}
    static quint64 keyOf(int z, int x, int y) { return (quint64(z) << 48) | (quint64(x) << 24) | quint64(y); }

    QMutex m_mutex;
    QCache<quint64, QImage> m_images;
    QCache<quint64, QByteArray> m_encoded;
};

struct TileAddress {
    int z = 0;
    int x = 0;
    int y = 0;
};

// The path's zoom, row and column, or a refusal naming what is wrong.
TileAddress tileAddress(const Call &c) {
    if (c.request.header("user-agent").trimmed().isEmpty())
        throw HttpError(400, QStringLiteral("A User-Agent header is required"));
    const auto z = wholeNumber(c.param("z"));
    const auto y = wholeNumber(c.param("y"));
    const auto x = wholeNumber(c.param("x"));
    if (!z || !y || !x) throw HttpError(400, QStringLiteral("Invalid tile address"));
    if (*z < 0 || *z > maxZoom) throw HttpError(400, QStringLiteral("Zoom level out of range"));
    const int side = 1 << *z;
    if (*y < 0 || *y >= side || *x < 0 || *x >= side) throw HttpError(400, QStringLiteral("Tile outside the world"));
    return {*z, *x, *y};
}

Reply tileReply(QByteArray bytes, QByteArray type) {
    Reply r = Reply::bytes(std::move(bytes), std::move(type));
    r.headers.append(qMakePair(QByteArray("cache-control"), QByteArray("public, max-age=86400")));
    return r;
}

Reply streetTile(Call &c) {
    const TileAddress at = tileAddress(c);
    auto bytes = std::make_shared<QByteArray>();
    return deferTo([bytes, at] { *bytes = StreetTileCache::shared().png(at.z, at.x, at.y); },
                   [bytes] { return tileReply(*bytes, "image/png"); });
}

Reply imageryTile(Call &c) {
    const TileAddress at = tileAddress(c);
    auto bytes = std::make_shared<QByteArray>();
    return deferTo([bytes, at] { *bytes = jpegBytes(MapArt::shared().imageryTile(at.z, at.x, at.y)); },
                   [bytes] { return tileReply(*bytes, "image/jpeg"); });
}

std::optional<QList<double>> numbers(const QString &text, int count) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count) return std::nullopt;
    QList<double> out;
    for (const QString &part : parts) {
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value)) return std::nullopt;
        out << value;
    }
    return out;
}

// The box, size and format of an export request, or a refusal naming what is wrong.
struct ExportAsk {
    double west = 0, south = 0, east = 0, north = 0;
    int width = 0, height = 0;
};

std::optional<Reply> refuseExport(const Call &c, ExportAsk &ask) {
    if (c.request.header("user-agent").trimmed().isEmpty())
        return Reply::detail(400, QStringLiteral("A User-Agent header is required"));
    const auto box = numbers(c.request.queryValue(QStringLiteral("bbox")), 4);
    if (!box) return Reply::detail(400, QStringLiteral("Invalid bbox"));
    const double west = (*box)[0], south = (*box)[1], east = (*box)[2], north = (*box)[3];
    if (!(west < east) || !(south < north) || south < -90 || north > 90 || east - west > 360)
        return Reply::detail(400, QStringLiteral("Invalid bbox"));
    for (const char *key : {"bboxSR", "imageSR"}) {
        const QString sr = c.request.queryValue(QString::fromLatin1(key));
        if (!sr.isEmpty() && sr != QStringLiteral("4326"))
            return Reply::detail(400, QStringLiteral("Only spatial reference 4326 is drawn here"));
    }
    QString sizeText = c.request.queryValue(QStringLiteral("size"));
    if (sizeText.isEmpty()) sizeText = QStringLiteral("400,400");
    const auto size = numbers(sizeText, 2);
    if (!size) return Reply::detail(400, QStringLiteral("Invalid size"));
    const double wd = (*size)[0], hd = (*size)[1];
    if (wd < 1 || hd < 1 || wd > maxExportSide || hd > maxExportSide || wd != std::floor(wd) || hd != std::floor(hd))
        return Reply::detail(400, QStringLiteral("Invalid size"));
    const QString format = c.request.queryValue(QStringLiteral("format"));
    if (!format.isEmpty() && format != QStringLiteral("jpg") && format != QStringLiteral("jpeg"))
        return Reply::detail(400, QStringLiteral("Only jpg is drawn here"));
    ask = {west, south, east, north, int(wd), int(hd)};
    return std::nullopt;
}

Reply imageryExport(Call &c) {
    ExportAsk ask;
    if (auto refused = refuseExport(c, ask)) return *refused;
    auto bytes = std::make_shared<QByteArray>();
    return deferTo(
        [bytes, ask] {
            *bytes = jpegBytes(MapArt::shared().imageryExport(ask.west, ask.south, ask.east, ask.north, ask.width,
                                                              ask.height));
        },
        [bytes] { return tileReply(*bytes, "image/jpeg"); });
}

// The street tiles under a box: the first zoom as fine as the picture along both sides, and
// the tiles' columns and rows there.
struct StreetMosaic {
    static constexpr int side = 256;
    int z = 0;
    QRectF area; // the box in pixels of that zoom's world
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    qint64 tiles() const { return qint64(x1 - x0 + 1) * qint64(y1 - y0 + 1); }
};

StreetMosaic streetMosaic(const ExportAsk &ask) {
    constexpr int side = StreetMosaic::side;
    const auto unitX = [](double lon) { return (lon + 180) / 360; };
    const auto unitY = [](double lat) {
        const double s = std::sin(std::clamp(lat, -85.0511, 85.0511) * M_PI / 180);
        return 0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI);
    };
    const double spanX = unitX(ask.east) - unitX(ask.west);
    const double spanY = unitY(ask.south) - unitY(ask.north);
    StreetMosaic m;
    while (m.z < maxZoom && (spanX * side * (1 << m.z) < ask.width || spanY * side * (1 << m.z) < ask.height))
        ++m.z;
    const double scale = double(side) * (1 << m.z);
    m.area = QRectF(QPointF(unitX(ask.west) * scale, unitY(ask.north) * scale),
                    QPointF(unitX(ask.east) * scale, unitY(ask.south) * scale));
    m.x0 = int(std::floor(m.area.left() / side));
    m.x1 = int(std::floor(m.area.right() / side));
    m.y0 = int(std::floor(m.area.top() / side));
    m.y1 = int(std::floor(m.area.bottom() / side));
    return m;
}

// Those tiles cut out and scaled to the picture's size (the small boxes asked for differ
// little from Web Mercator).
QImage streetExport(const ExportAsk &ask, const StreetMosaic &m) {
    constexpr int side = StreetMosaic::side;
    const int count = 1 << m.z;
    QImage mosaic((m.x1 - m.x0 + 1) * side, (m.y1 - m.y0 + 1) * side, QImage::Format_RGB32);
    QPainter painter(&mosaic);
    for (int y = m.y0; y <= m.y1; ++y)
        for (int x = m.x0; x <= m.x1; ++x)
            if (y >= 0 && y < count)
                painter.drawImage((x - m.x0) * side, (y - m.y0) * side,
                                  StreetTileCache::shared().image(m.z, ((x % count) + count) % count, y));
    painter.end();
    const QRect cut = m.area.translated(-m.x0 * side, -m.y0 * side).toAlignedRect();
    return mosaic.copy(cut).scaled(ask.width, ask.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Reply streetExportReply(Call &c) {
    ExportAsk ask;
    if (auto refused = refuseExport(c, ask)) return *refused;
    const StreetMosaic mosaic = streetMosaic(ask);
    // A box far finer along one side than the picture asks more tiles than it shows.
    if (mosaic.tiles() > maxExportTiles)
        return Reply::detail(
            400, QStringLiteral("The box and size need more than %1 map tiles").arg(maxExportTiles));
    auto bytes = std::make_shared<QByteArray>();
    return deferTo([bytes, ask, mosaic] { *bytes = jpegBytes(streetExport(ask, mosaic)); },
                   [bytes] { return tileReply(*bytes, "image/jpeg"); });
}

} // namespace maproutes

void addMapRoutes(Router &r) {
    RouteOptions open;
    open.signedIn = false;
    r.add("GET", QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}"),
          maproutes::streetTile, open);
    r.add("GET", QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}"),
          maproutes::imageryTile, open);
    r.add("GET", QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/export"), maproutes::imageryExport,
          open);
    r.add("GET", QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/export"),
          maproutes::streetExportReply, open);
}

} // namespace localservice
