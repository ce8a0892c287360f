// Look-ups of places and of the entries the editors offer in their pickers: a site in
// full, site search, place names to coordinates and back, a suggested air temperature,
// operators, trips and categories, and the life seen at a site.
#include "api/connectivityfailure.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "api/siteorigin.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

NamedEntity siteHit(const Json &item) {
    JsonFields f(item, "site hit");
    SiteHitFacts facts;
    facts.source = f.textOr("source", QStringLiteral("own"));
    facts.externalSource = f.textOr("external_source", QString()).toLower();
    facts.ownerName = f.trimmed("owner_name");
    facts.place = f.trimmed("place");
    if (const Json *buddies = f.array("also_buddy")) {
        for (const auto &name : *buddies) {
            if (!name.is_string()) continue;
            const QString trimmed = json::text(name).trimmed();
            if (!trimmed.isEmpty()) facts.alsoBuddy << trimmed;
        }
    }
    facts.lastDivedAt = f.lenientInstant("last_dived_at");

    NamedEntity hit;
    hit.id = f.requiredText("id");
    hit.name = f.requiredText("name");
    hit.region = f.text("region");
    hit.countryCode = f.text("country_code");
    hit.waterType = f.text("water_type");
    hit.altitudeClass = f.text("altitude_class");
    hit.latitude = f.number("latitude");
    hit.longitude = f.number("longitude");
    f.checkInteger("own_dive_count");
    facts.region = hit.region;
    facts.countryCode = hit.countryCode;

    hit.source = facts.source;
    hit.ownerName = facts.ownerName;
    hit.subtitle = siteHitSubtitle(facts);
    return hit;
}

NamedEntity namedEntry(const Json &item, const QString &source) {
    JsonFields f(item, "named entry");
    NamedEntity entry;
    entry.id = f.requiredText("id");
    entry.name = f.requiredText("name");
    entry.source = source;
    entry.subtitle = f.has("city") ? f.text("city") : f.text("country");
    entry.lastPriceAmount = f.number("last_price_amount");
    entry.lastPriceCurrency = f.text("last_price_currency");
    return entry;
}

} // namespace

QCoro::Task<SiteDetail> HttpPelarvindeApi::getSite(QString accessToken, QString siteId) {
    const auto path = apiPath("/sites/{}", {siteId});
    if (!path) throw ApiException(t("errSiteLoad"));
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errSiteLoad"));
    SiteDetail site = SiteDetail::fromJson(json::parse(r.jsonBytes()));
    NamedEntity seen;
    seen.id = site.id;
    seen.name = site.name;
    seen.source = site.source;
    seen.countryCode = site.countryCode;
    seen.latitude = site.latitude;
    seen.longitude = site.longitude;
    if (!seen.id.isEmpty() && !seen.name.isEmpty()) m_seenSites.insert(seen.id, seen);
    co_return site;
}

QCoro::Task<QList<NamedEntity>> HttpPelarvindeApi::searchSites(QString accessToken, QString query) {
    const QPointer<QObject> alive(lifetime());
    std::exception_ptr failure;
    try {
        const QueryItems items{{QStringLiteral("q"), query}};
        const HttpResponse r = co_await patientGet(QStringLiteral("/sites"), std::move(accessToken), items);
        if (!alive || r.status != 200) co_return QList<NamedEntity>{};
        const Json body = json::parse(r.jsonBytes());
        QList<NamedEntity> hits;
        JsonFields(body, "SiteSearch")
            .forEachObject(
                "items", [&](const Json &item) { hits << siteHit(item); }, true);
        // A dive queued on one of these shows its site by name while it waits.
        for (const NamedEntity &hit : std::as_const(hits))
            m_seenSites.insert(hit.id, hit);
        co_return hits;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !m_engine || !isConnectivityFailure(failure)) std::rethrow_exception(failure);
    co_return localSiteHits(query);
}

QCoro::Task<QList<GeoHit>> HttpPelarvindeApi::geocodePlaces(QString accessToken, QString place,
                                                            std::optional<QString> countryCode) {
    const QString q = place.trimmed();
    if (q.isEmpty()) co_return QList<GeoHit>{};
    QueryItems items{{QStringLiteral("q"), q}, {QStringLiteral("count"), QStringLiteral("3")}};
    if (countryCode && countryCode->size() == 2)
        items << qMakePair(QStringLiteral("country_code"), *countryCode);
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/meteo/geocode"), std::move(accessToken), items);
    if (r.status != 200) co_return QList<GeoHit>{};
    const Json body = json::parse(r.jsonBytes());
    co_return JsonFields(body, "Geocode").recordsEach<GeoHit>("items");
}

QCoro::Task<std::optional<GeoHit>> HttpPelarvindeApi::reverseGeocode(QString accessToken, double latitude,
                                                                     double longitude) {
    QueryItems items{{QStringLiteral("latitude"), json::realText(latitude)},
                     {QStringLiteral("longitude"), json::realText(longitude)}};
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/meteo/reverse"), std::move(accessToken), items);
    if (r.status != 200) co_return std::nullopt;
    const QByteArray bytes = r.jsonBytes().trimmed();
    if (bytes.isEmpty() || bytes == "null") co_return std::nullopt;
    const Json body = json::parse(bytes);
    if (!body.is_object()) co_return std::nullopt;
    const auto named = [&](const char *key) { return body.contains(key) && !body[key].is_null(); };
    if (!named("country_code") && !named("label")) co_return std::nullopt;
    co_return GeoHit::fromJson(body);
}

QCoro::Task<SiteLife> HttpPelarvindeApi::getSiteLife(QString accessToken, QString siteId) {
    const auto path = apiPath("/sites/{}/life", {siteId});
    if (!path) co_return SiteLife{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return SiteLife{};
    co_return SiteLife::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<std::optional<AirTempSuggestion>>
HttpPelarvindeApi::suggestAirTemp(QString accessToken, Instant at, std::optional<double> latitude,
                                  std::optional<double> longitude) {
    // A longitude alone names no place.
    if (!latitude) co_return std::nullopt;
    QueryItems items{{QStringLiteral("at"), at.toIsoUtc()},
                     {QStringLiteral("latitude"), json::realText(*latitude)}};
    if (longitude) items << qMakePair(QStringLiteral("longitude"), json::realText(*longitude));
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/meteo/air-temp"), std::move(accessToken), items);
    if (r.status != 200) co_return std::nullopt;
    const Json body = json::parse(r.jsonBytes());
    if (!body.is_object()) throw JsonReadError("the air temperature answer is not an object");
    if (!body.contains("celsius") || body["celsius"].is_null()) co_return std::nullopt;
    co_return AirTempSuggestion::fromJson(body);
}

QCoro::Task<QList<NamedEntity>> HttpPelarvindeApi::namedList(QString path, QString token, QString query) {
    QueryItems items{{QStringLiteral("q"), query}};
    const HttpResponse r = co_await authedGet(path, std::move(token), items);
    if (r.status != 200) co_return QList<NamedEntity>{};
    const Json body = json::parse(r.jsonBytes());
    const QString source = QString(path).remove(QLatin1Char('/'));
    QList<NamedEntity> entries;
    JsonFields(body, "NamedList")
        .forEachObject(
            "items", [&](const Json &item) { entries << namedEntry(item, source); }, true);
    co_return entries;
}

QCoro::Task<QList<NamedEntity>> HttpPelarvindeApi::listOperators(QString accessToken, QString query) {
    co_return co_await namedList(QStringLiteral("/operators"), std::move(accessToken), std::move(query));
}

QCoro::Task<QList<NamedEntity>> HttpPelarvindeApi::listTrips(QString accessToken, QString query) {
    co_return co_await namedList(QStringLiteral("/trips"), std::move(accessToken), std::move(query));
}

QCoro::Task<QList<NamedEntity>> HttpPelarvindeApi::listCategories(QString accessToken, QString query) {
    co_return co_await namedList(QStringLiteral("/categories"), std::move(accessToken), std::move(query));
}
