// The outside map services, drawn here: street tiles, imagery tiles and the imagery
// export of one box. Open to anyone like the real ones, which ask for a User-Agent.
#include "maptiles.h"
#include "router.h"

#include <QStringList>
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

Reply imageryExport(Call &c) {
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
    const int w = int(wd), h = int(hd);
    auto bytes = std::make_shared<QByteArray>();
    return deferTo(
        [bytes, west, south, east, north, w, h] {
            *bytes = jpegBytes(MapArt::shared().imageryExport(west, south, east, north, w, h));
        },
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
}

} // namespace localservice
