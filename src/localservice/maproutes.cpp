// The outside map services, drawn here: street tiles, imagery tiles and the export of one
// box from either. Open to anyone like the real ones, which ask for a User-Agent.
#include "maptiles.h"
#include "router.h"

#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace localservice {

namespace maproutes {

constexpr int maxZoom = 19;
constexpr int maxExportSide = 4096;

std::optional<int> wholeNumber(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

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
    return deferTo([bytes, at] { *bytes = pngBytes(MapArt::shared().streetTile(at.z, at.x, at.y)); },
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

// The street tiles under the box at the first zoom as fine as the picture, cut out and
// scaled to its size (the small boxes asked for differ little from Web Mercator).
QImage streetExport(const ExportAsk &ask) {
    constexpr int side = 256;
    const auto unitX = [](double lon) { return (lon + 180) / 360; };
    const auto unitY = [](double lat) {
        const double s = std::sin(std::clamp(lat, -85.0511, 85.0511) * M_PI / 180);
        return 0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI);
    };
    int z = 0;
    while (z < maxZoom && (unitX(ask.east) - unitX(ask.west)) * side * (1 << z) < ask.width) ++z;
    const double scale = double(side) * (1 << z);
    const QRectF area(QPointF(unitX(ask.west) * scale, unitY(ask.north) * scale),
                      QPointF(unitX(ask.east) * scale, unitY(ask.south) * scale));
    const int x0 = int(std::floor(area.left() / side)), x1 = int(std::floor(area.right() / side));
    const int y0 = int(std::floor(area.top() / side)), y1 = int(std::floor(area.bottom() / side));
    const int count = 1 << z;
    QImage mosaic((x1 - x0 + 1) * side, (y1 - y0 + 1) * side, QImage::Format_RGB32);
    QPainter painter(&mosaic);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (y >= 0 && y < count)
                painter.drawImage((x - x0) * side, (y - y0) * side,
                                  MapArt::shared().streetTile(z, ((x % count) + count) % count, y));
    painter.end();
    const QRect cut = area.translated(-x0 * side, -y0 * side).toAlignedRect();
    return mosaic.copy(cut).scaled(ask.width, ask.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Reply streetExportReply(Call &c) {
    ExportAsk ask;
    if (auto refused = refuseExport(c, ask)) return *refused;
    auto bytes = std::make_shared<QByteArray>();
    return deferTo([bytes, ask] { *bytes = jpegBytes(streetExport(ask)); },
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
