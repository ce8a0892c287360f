/*
 * Builds outside links as plain QUrl values and hands them to the platform's URL opener. The two
 * directions builders share one helper that expects encoded text, so each value is encoded before
 * it gets there. The open functions are coroutines that build a link, then await launchContactUri
 * for the result.
 */
#include "outsidelinks.h"

#include "platform/platformservices.h"
#include "platform/urlopener.h"

#include <QUrlQuery>

#ifndef PELARVINDE_MAPS_DIRECTIONS_URL
#error "the build sets PELARVINDE_MAPS_DIRECTIONS_URL"
#endif
#ifndef PELARVINDE_REVIEW_SITE_URL
#error "the build sets PELARVINDE_REVIEW_SITE_URL"
#endif

namespace {

QString componentEncoded(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The query is written out by hand: both values must stay percent-encoded exactly once,
// whatever characters ("&", "+", blanks) the name holds.
QUrl directions(const QString &encodedDestination, const std::optional<QString> &encodedName) {
    QString query = QStringLiteral("daddr=") + encodedDestination;
    if (encodedName) query += QStringLiteral("&q=") + *encodedName;
    QUrl url(QStringLiteral(PELARVINDE_MAPS_DIRECTIONS_URL));
    // StrictMode takes the text as already encoded: a name "A&B" arrives as "A%26B" and stays so,
    // instead of starting a second parameter.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

} // namespace

QUrl siteDirectionsUri(const std::optional<QString> &name, double latitude, double longitude) {
    // Digits, points, commas and minus signs only: nothing to encode.
    const QString pair = QString::number(latitude, 'f', 5) + QLatin1Char(',') + QString::number(longitude, 'f', 5);
    std::optional<QString> encodedName;
    if (name) encodedName = componentEncoded(*name);
    return directions(pair, encodedName);
}

std::optional<QUrl> addressDirectionsUri(const QString &address) {
    const QString encoded = componentEncoded(address.trimmed());
    if (encoded.isEmpty()) return std::nullopt;
    return directions(encoded, std::nullopt);
}

QCoro::Task<bool> openSiteDirections(std::optional<QString> name, double latitude, double longitude) {
    co_return co_await launchContactUri(siteDirectionsUri(name, latitude, longitude));
}

QCoro::Task<bool> openAddressDirections(QString address) {
    const auto url = addressDirectionsUri(address);
    // A blank address reports false without calling the opener.
    if (!url) co_return false;
    co_return co_await launchContactUri(*url);
}

QCoro::Task<bool> launchContactUri(QUrl uri) {
    co_return co_await platform::urlOpener().openUrl(std::move(uri));
}

QUrl tripadvisorSearchUri(const QString &city, const QString &country, const QString &name) {
    QStringList pieces;
    for (const QString &piece : {name.trimmed(), city.trimmed(), country.trimmed()})
        if (!piece.isEmpty()) pieces << piece;
    // Form encoding: blanks become "+".
    const QString text = pieces.join(QLatin1Char(' '));
    // Blanks are left out of the encoding and replaced afterwards. A real "+" is "%2B" by then, so
    // "A + B" becomes "A+%2B+B" and the two stay apart.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, " "));
    encoded.replace(QLatin1Char(' '), QLatin1Char('+'));
    QUrl url(QStringLiteral(PELARVINDE_REVIEW_SITE_URL));
    url.setPath(QStringLiteral("/Search"));
    url.setQuery(QStringLiteral("q=") + encoded, QUrl::StrictMode);
    return url;
}

QUrl tripadvisorOpenUri(const QString &city, const QString &country, const QString &name) {
    return tripadvisorSearchUri(city, country, name);
}

// The argument order differs from that of tripadvisorOpenUri; since each is a QString, a swap
// would still compile.
QCoro::Task<bool> openTripadvisor(QString country, QString name, QString city) {
    co_return co_await launchContactUri(tripadvisorOpenUri(city, country, name));
}
