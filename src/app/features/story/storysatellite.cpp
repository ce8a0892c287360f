/*
 * Builds the address of a satellite still around a dive site and downloads it. storySatelliteUrl
 * works out a box in degrees around the point and writes it into the export query;
 * fetchStorySatellite sends that request and waits for its end. Each way of failing comes back as
 * an empty optional, so the caller has one case to handle.
 */
#include "features/story/storysatellite.h"

#include "widgets/map/tileservices.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace {

// In degrees of latitude, about 1.3 km, so the box is roughly 2.7 km from south to north.
constexpr double storyHalfHeightDeg = 0.012;
constexpr int storySatelliteTimeoutMs = 12'000;

// The shortest text that reads back to the same value, with at least one digit after the point.
QString storyCoordinateText(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 5 is written as "5.0", while a tiny value such as "1e-05" already has an exponent and must
    // not get ".0" behind it.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

} // namespace

QString storySatelliteUrl(double latitude, double longitude, int width, int height) {
    const int w = std::clamp(width, 256, 1280);
    const int h = std::clamp(height, 256, 2048);
    // A degree of longitude shrinks with the cosine of the latitude, so the box is widened to
    // cover about the same ground both ways: at 60 degrees the cosine is 0.5 and the half width
    // 0.024. The floor of 0.2 caps it at 0.06 and keeps the division away from zero near the
    // poles.
    const double cosine = std::clamp(std::abs(std::cos(latitude * M_PI / 180.0)), 0.2, 1.0);
    const double halfWidth = storyHalfHeightDeg / cosine;
    // The order is fixed by the query: west, south, east, north.
    const QString bbox = QStringList{storyCoordinateText(longitude - halfWidth),
                                     storyCoordinateText(latitude - storyHalfHeightDeg),
                                     storyCoordinateText(longitude + halfWidth),
                                     storyCoordinateText(latitude + storyHalfHeightDeg)}
                             .join(QLatin1Char(','));
    const QString size = QString::number(w) + QLatin1Char(',') + QString::number(h);
    return tileservices::imageryBase() + QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/export?bbox=") +
           QString::fromLatin1(QUrl::toPercentEncoding(bbox)) + QStringLiteral("&bboxSR=4326&imageSR=4326&size=") +
           QString::fromLatin1(QUrl::toPercentEncoding(size)) + QStringLiteral("&format=jpg&f=image");
}

QCoro::Task<std::optional<QByteArray>> fetchStorySatellite(double latitude, double longitude, int width, int height,
                                                           QNetworkAccessManager *network) {
    // Declared before the reply, so the reply is destroyed first and the manager after it. A
    // manager passed in by the caller must live until this task ends.
    std::unique_ptr<QNetworkAccessManager> own;
    if (!network) {
        own = std::make_unique<QNetworkAccessManager>();
        network = own.get();
    }
    QNetworkRequest request(QUrl::fromEncoded(storySatelliteUrl(latitude, longitude, width, height).toLatin1()));
    request.setRawHeader("User-Agent", storySatelliteUserAgent);
    // A request that runs into the timeout finishes with an error, so the wait below still ends.
    request.setTransferTimeout(storySatelliteTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    // A reply that has already finished would not send the signal again, and the wait would not
    // end.
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    // Without an HTTP status the attribute is invalid and reads as 0, which fails the check for
    // 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) co_return std::nullopt;
    const QByteArray body = reply->readAll();
    // A short answer is the export's error text, not a picture.
    if (body.size() <= 63) co_return std::nullopt;
    co_return body;
}
