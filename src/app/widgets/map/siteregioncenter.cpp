/*
 * Asks the place look-up for the region and then for the country, and returns the first hit of the
 * first query that has any.
 */
#include "widgets/map/siteregioncenter.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "l10n/uicopy.h"

#include <QStringList>

QCoro::Task<std::optional<GeoHit>> findSiteRegionCenter(HttpPelarvindeApi *api, std::optional<QString> countryCode,
                                                        QString region, QString accessToken, QString country) {
    if (!api || accessToken.isEmpty()) co_return std::nullopt;
    const QString place = region.trimmed();
    QString countryName = country.trimmed();
    // A country name passed in wins over the code. An unknown code leaves the name empty, and the
    // region is then searched alone.
    if (countryName.isEmpty() && countryCode)
        if (const WorldCountry *known = countryByCode(*countryCode))
            countryName = known->nameFor(UiCopy::boundLanguage());
    // "Skåne" with "Sverige" gives "Skåne, Sverige", then "Sverige". With both blank the list
    // stays empty and no request is made.
    QStringList queries;
    if (!place.isEmpty())
        queries << (countryName.isEmpty() ? place : place + QStringLiteral(", ") + countryName);
    if (!countryName.isEmpty()) queries << countryName;
    for (const QString &query : queries) {
        try {
            const QList<GeoHit> hits = co_await api->geocodePlaces(accessToken, query, countryCode);
            if (!hits.isEmpty()) co_return hits.first();
        } catch (const std::exception &) {
            // The next query may still find the place.
        }
    }
    co_return std::nullopt;
}
