// The globe: markers of a view, the temperature overlay, the account's globe settings,
// the search on the globe and the season of an area.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

// The key is read as Latin-1, which suits the plain ASCII names used here.
void add(QueryItems &query, const char *key, const QString &value) {
    query << qMakePair(QString::fromLatin1(key), value);
}

} // namespace

// The view and its layers go out with each request, the rest when it differs from its default. The
// layers are joined with commas in the order given.
QCoro::Task<GlobePageResult> HttpPelarvindeApi::markers(QString accessToken, GlobeMarkerQuery view) {
    QueryItems query;
    add(query, "bbox", view.bbox);
    add(query, "layers", view.layers.join(QLatin1Char(',')));
    // An exact comparison is enough, since an untouched view holds precisely 1.0.
    if (view.density != 1.0) add(query, "density", json::realText(view.density));
    if (view.ownBundle != 0) add(query, "own_bundle", QString::number(view.ownBundle));
    if (view.otherBundle != 0) add(query, "other_bundle", QString::number(view.otherBundle));
    if (view.compact) add(query, "compact", QStringLiteral("true"));
    // An id that is set but empty counts as no id.
    if (view.clusterId && !view.clusterId->isEmpty()) add(query, "cluster_id", *view.clusterId);
    if (!view.cluster) add(query, "cluster", QStringLiteral("0"));
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/globe/markers"), std::move(accessToken), query);
    // The status is checked before parsing, so the body of a refusal is not read as a page of
    // markers.
    if (r.status != 200) throw ApiException(t("errGlobeLoad"));
    co_return GlobePageResult::fromJson(json::parse(r.jsonBytes()));
}

// The box and the mode go out unchecked, as the caller gives them.
QCoro::Task<QList<GlobeTempCell>> HttpPelarvindeApi::globeTemperature(QString accessToken, QString bbox,
                                                                      qint64 days, QString depth,
                                                                      QString mode) {
    QueryItems query;
    add(query, "bbox", bbox);
    add(query, "mode", mode);
    // Zero or a negative number of days leaves the period out of the request.
    if (days > 0) add(query, "days", QString::number(days));
    // An empty depth and "surface" both send no depth, so the two make the same request.
    if (!depth.isEmpty() && depth != QLatin1String("surface")) add(query, "depth", depth);
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/globe/temperature"), std::move(accessToken), query);
    if (r.status != 200) throw ApiException(t("errGlobeLoad"));
    const Json body = json::parse(r.jsonBytes());
    co_return JsonFields(body, "GlobeTemperature").records<GlobeTempCell>("items");
}

// A refused answer and one that is not an object both give none, so the caller cannot tell them
// from each other. An exception from authedGet still reaches the caller.
QCoro::Task<std::optional<GlobeAccountPrefs>> HttpPelarvindeApi::getGlobePrefs(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/globe-prefs"), std::move(accessToken));
    if (r.status != 200) co_return std::nullopt;
    const Json body = json::parse(r.jsonBytes());
    if (!body.is_object()) co_return std::nullopt;
    co_return GlobeAccountPrefs::fromJson(body);
}

// Sends the body as it is given. The two calls below each build a body with a single setting and
// go through here, so they share its rule that a status other than 200 throws.
QCoro::Task<> HttpPelarvindeApi::putGlobePrefs(QString token, QByteArray body) {
    AuthedRequest request{"PUT", QStringLiteral("/me/globe-prefs"), {}, std::move(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(token), std::move(request));
    // Not a copy text: the settings are written in the background and never shown.
    if (r.status != 200) throw ApiException(QStringLiteral("globe-prefs ") + QString::number(r.status));
}

// Carries the layers alone; the horizon setting has its own call and is not mentioned in this
// body. An empty list is still sent under its key.
QCoro::Task<> HttpPelarvindeApi::putGlobeLayers(QString accessToken, QStringList layers) {
    Json body = Json::object();
    body["layers"] = json::from(layers);
    co_await putGlobePrefs(std::move(accessToken), json::dump(body));
}

// The flag is sent for false as well as true, so switching it off is a write like switching it on.
QCoro::Task<> HttpPelarvindeApi::putGlobeHorizon(QString accessToken, bool horizon) {
    Json body = Json::object();
    body["horizon"] = horizon;
    co_await putGlobePrefs(std::move(accessToken), json::dump(body));
}

// A refused search gives an empty result and no exception, so to the caller it looks like a search
// without hits.
QCoro::Task<GlobeSearchResult> HttpPelarvindeApi::searchGlobe(QString accessToken, QString query,
                                                              QStringList layers, std::optional<double> lat,
                                                              std::optional<double> lon, qint64 limit) {
    QueryItems items;
    add(items, "q", query);
    add(items, "layers", layers.join(QLatin1Char(',')));
    add(items, "limit", QString::number(limit));
    // Each coordinate is tested by itself. A caller that wants a position considered has to pass
    // both, since one alone would go out alone.
    if (lat) add(items, "lat", json::realText(*lat));
    if (lon) add(items, "lon", json::realText(*lon));
    const HttpResponse r = co_await authedGet(QStringLiteral("/globe/search"), std::move(accessToken), items);
    if (r.status != 200) co_return GlobeSearchResult{};
    co_return GlobeSearchResult::fromJson(json::parse(r.jsonBytes()));
}

// Like the search, a refusal gives an empty season, while markers and globeTemperature throw on
// one.
QCoro::Task<SiteSeason> HttpPelarvindeApi::getGlobeSeason(QString accessToken, QString bbox) {
    QueryItems query;
    add(query, "bbox", bbox);
    const HttpResponse r = co_await authedGet(QStringLiteral("/globe/season"), std::move(accessToken), query);
    if (r.status != 200) co_return SiteSeason{};
    co_return SiteSeason::fromJson(json::parse(r.jsonBytes()));
}
