/*
 * Fetches the pictures for a printed snapshot and returns them as raw bytes under a key. For maps,
 * the distinct places are collected, requested one after another, and later found by printMapFor()
 * under the same rounded key they were stored with. Photos are fetched by two coroutines that draw
 * ids from one shared list under a time budget. A failed request leaves its key out, so callers
 * have to expect gaps.
 */
#include "print/printmaps.h"

#include "api/httppelarvindeapi.h"
#include "widgets/map/tileservices.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace {

constexpr int printMapLimit = 24;
constexpr double printMapHalfHeight = 0.018;
constexpr int printMapTimeoutMs = 12'000;
// Checked only before an id is taken, so a request already under way may end after the budget has
// run out.
constexpr qint64 printPhotoBudgetMs = 45'000;

QString shortestNumber(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The two workers share one cursor into the ids and one result.
struct PhotoFetch {
    QStringList ids;
    qsizetype next = 0;
    QElapsedTimer clock;
    PrintImageMap photos;
};

QCoro::Task<> photoWorker(QString accessToken, HttpPelarvindeApi *api, std::shared_ptr<PhotoFetch> fetch) {
    while (fetch->clock.elapsed() < printPhotoBudgetMs && fetch->next < fetch->ids.size()) {
        // No co_await lies between testing the cursor and moving it, so workers taking turns on
        // one thread do not get the same entry.
        const QString id = fetch->ids.at(fetch->next++);
        try {
            const std::optional<QByteArray> bytes = co_await api->getMediaBytes(accessToken, id, QStringLiteral("card"));
            if (bytes && !bytes->isEmpty()) fetch->photos.insert(id, *bytes);
        } catch (...) {
            // A photo that cannot be fetched is left out of the pages.
        }
    }
}

} // namespace

// Rounding lets close places share a picture: 52.37021 and 52.37024 both become 52.3702, a step
// being about 11 m of latitude. Storing and looking up must both use this key.
QString printMapKey(double latitude, double longitude) {
    return QString::number(latitude, 'f', 4) + QLatin1Char(',') + QString::number(longitude, 'f', 4);
}

std::optional<QByteArray> printMapFor(std::optional<double> latitude, std::optional<double> longitude,
                                      const PrintImageMap &maps, bool precise) {
    if (!precise || !latitude || !longitude) return std::nullopt;
    const auto it = maps.constFind(printMapKey(*latitude, *longitude));
    if (it == maps.constEnd()) return std::nullopt;
    return *it;
}

QList<QPair<double, double>> printMapPoints(const PrintSnapshotView &snapshot) {
    QList<QPair<double, double>> out;
    QSet<QString> seen;
    const auto add = [&](bool precise, std::optional<double> lat, std::optional<double> lon) {
        if (!precise || !lat || !lon) return;
        const QString key = printMapKey(*lat, *lon);
        if (seen.contains(key)) return;
        seen.insert(key);
        out.append({*lat, *lon});
    };
    // fetchPrintMaps() keeps only the front of this list, so past its limit sites are dropped
    // before dives.
    for (const PrintDiveView &dive : snapshot.dives)
        add(dive.coordsPrecise, dive.siteLatitude, dive.siteLongitude);
    for (const PrintSiteView &site : snapshot.sites)
        add(site.coordsPrecise, site.latitude, site.longitude);
    return out;
}

QString printMapUrl(double latitude, double longitude, const QString &mapStyle) {
    const bool streets = mapStyle == QLatin1String("streets");
    const QString base = streets ? tileservices::streetTileBase() : tileservices::imageryBase();
    const QString service = streets ? QStringLiteral("World_Street_Map") : QStringLiteral("World_Imagery");
    // A degree of longitude shrinks with the cosine of the latitude, so the box is widened to span
    // the same ground both ways: at 60° the cosine is 0.5 and the half width 0.036 instead of
    // 0.018. The lower bound of 0.2 holds it to 0.09 near the poles.
    const double cosine = std::clamp(std::abs(std::cos(latitude * M_PI / 180.0)), 0.2, 1.0);
    const double halfWidth = printMapHalfHeight / cosine;
    const QString bbox = QStringList{shortestNumber(longitude - halfWidth), shortestNumber(latitude - printMapHalfHeight),
                                     shortestNumber(longitude + halfWidth), shortestNumber(latitude + printMapHalfHeight)}
                             .join(QLatin1Char(','));
    // Commas in the values are sent encoded, as the export expects.
    return base + QStringLiteral("/ArcGIS/rest/services/") + service + QStringLiteral("/MapServer/export?bbox=") +
           QString::fromLatin1(QUrl::toPercentEncoding(bbox)) +
           QStringLiteral("&bboxSR=4326&imageSR=4326&size=640%2C480&format=jpg&f=image");
}

QCoro::Task<std::optional<QByteArray>> fetchPrintMap(double latitude, double longitude, QString mapStyle,
                                                     QNetworkAccessManager *network) {
    // Declared before the reply and so destroyed after it, which keeps the manager alive as long
    // as its reply.
    std::unique_ptr<QNetworkAccessManager> own;
    if (!network) {
        own = std::make_unique<QNetworkAccessManager>();
        network = own.get();
    }
    QNetworkRequest request(QUrl::fromEncoded(printMapUrl(latitude, longitude, mapStyle).toLatin1()));
    request.setRawHeader("User-Agent", printMapUserAgent);
    request.setTransferTimeout(printMapTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    // A reply that has already finished does not emit the signal again, so waiting for it would
    // never end.
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) co_return std::nullopt;
    const QByteArray body = reply->readAll();
    // A shorter answer is the service's error text, not an image.
    if (body.size() < 64) co_return std::nullopt;
    co_return body;
}

QCoro::Task<PrintImageMap> fetchPrintMaps(PrintSnapshotView snapshot, QString mapStyle) {
    PrintImageMap maps;
    if (mapStyle == QLatin1String("off")) co_return maps;
    QNetworkAccessManager network;
    const QList<QPair<double, double>> points = printMapPoints(snapshot).mid(0, printMapLimit);
    for (const auto &[lat, lon] : points) {
        const std::optional<QByteArray> bytes = co_await fetchPrintMap(lat, lon, mapStyle, &network);
        if (bytes && !bytes->isEmpty()) maps.insert(printMapKey(lat, lon), *bytes);
    }
    co_return maps;
}

QCoro::Task<PrintImageMap> fetchPrintCardPhotos(QString accessToken, HttpPelarvindeApi *api, QStringList mediaIds) {
    auto fetch = std::make_shared<PhotoFetch>();
    QSet<QString> seen;
    for (const QString &id : mediaIds) {
        if (id.isEmpty() || seen.contains(id)) continue;
        seen.insert(id);
        fetch->ids << id;
    }
    if (fetch->ids.isEmpty() || !api) co_return PrintImageMap();
    // The workers read the clock as soon as they are created, so it has to be running by then.
    fetch->clock.start();
    // Both start at once; each takes the next id between its waits.
    QCoro::Task<> first = photoWorker(accessToken, api, fetch);
    QCoro::Task<> second = photoWorker(accessToken, api, fetch);
    // Both must end before the result is read, as either may still be adding a photo.
    co_await first;
    co_await second;
    co_return fetch->photos;
}
