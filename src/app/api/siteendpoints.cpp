// The account's own dive sites and what the service knows about a site.
#include "api/apipath.h"
#include "api/connectivityfailure.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

// The service's own reason when it gave one, else the operation's text; with the status.
[[noreturn]] void refuseWithDetail(const HttpResponse &r, const char *key) {
    throw ApiException(jsonDetailText(r.jsonBytes()).value_or(t(key)), r.status);
}

// Turns a site answer into a NamedEntity; id and name have to be present. A non-empty source
// overrides whatever the answer says, and an empty one lets the answer's own field decide, with
// "catalog" when it has none. createSite and patchSite pass "own", while linkSiteToCatalog passes
// an empty text. Coordinates are read only when withPosition is set.
NamedEntity siteEntity(const HttpResponse &r, const QString &source, bool withPosition) {
    const Json body = json::parse(r.jsonBytes());
    JsonFields f(body, "site");
    NamedEntity site;
    site.id = f.requiredText("id");
    site.name = f.requiredText("name");
    site.source = source.isEmpty() ? f.textOr("source", QStringLiteral("catalog")) : source;
    if (withPosition) {
        site.latitude = f.number("latitude");
        site.longitude = f.number("longitude");
    }
    return site;
}

using json::putNonEmpty;

// Shared by listSiteLinkedDives and getSiteDeletePreview, which ask for the same /sites/{}/dives
// answer and differ only in how much of it they hand on.
SiteDeletePreview previewOf(const HttpResponse &r) {
    return SiteDeletePreview::fromJson(json::parse(r.jsonBytes()));
}

} // namespace

// Asks the service through fetchMySites and falls back to the rows the engine keeps when the
// connection failed. Failures of the fetch do not reach the caller as exceptions.
QCoro::Task<QList<UserSite>> HttpPelarvindeApi::listMySites(QString accessToken) {
    std::exception_ptr failure;
    try {
        co_return co_await fetchMySites(std::move(accessToken));
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure of another sort, or a missing engine, gives an empty list. The caller cannot tell
    // that apart from an account without sites.
    if (!m_engine || !isConnectivityFailure(failure)) co_return QList<UserSite>{};
    m_engine->markWaiting();
    QList<UserSite> kept;
    try {
        // All or nothing: if the third of five rows fails to read, the two already in kept are
        // dropped as well.
        for (const auto &row : m_engine->cachedSiteRows())
            kept << UserSite::fromJson(row.get());
    } catch (const JsonReadError &) {
        // A stored row that no longer reads stands for no list at all.
        co_return QList<UserSite>{};
    }
    co_return kept;
}

// Throws where listMySites gives a list, so that the caller there can look at the failure and
// choose the fallback. On success the kept copy is renewed as a side effect.
QCoro::Task<QList<UserSite>> HttpPelarvindeApi::fetchMySites(QString token) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/sites/mine"), std::move(token));
    if (r.status != 200) throw ApiException(t("errSitesLoad"), r.status);
    const Json body = json::parse(r.jsonBytes());
    const QList<UserSite> sites = JsonFields(body, "MySites").records<UserSite>("items");
    if (m_engine) {
        QList<JsonBox> rows;
        rows.reserve(sites.size());
        // The rows are written with toJson and read back by listMySites with fromJson, so the two
        // have to agree on field names or the offline list comes out empty.
        for (const auto &site : sites)
            rows << JsonBox(site.toJson());
        try {
            co_await m_engine->rememberSites(std::move(rows));
        } catch (...) {
            // A copy that cannot be stored leaves the old one; the list itself is fine.
        }
    }
    co_return sites;
}

// Creates a site online only. The name is always in the body, and the other fields go in only when
// they hold something. A lost connection is reported the same way whether it is noticed before or
// during the request.
QCoro::Task<NamedEntity> HttpPelarvindeApi::createSite(QString accessToken, NewSite site) {
    Json body = Json::object();
    body["name"] = json::from(site.name);
    putNonEmpty(body, "country_code", site.countryCode);
    putNonEmpty(body, "region", site.region);
    putNonEmpty(body, "water_type", site.waterType);
    putNonEmpty(body, "altitude_class", site.altitudeClass);
    json::putIf(body, "latitude", site.latitude);
    json::putIf(body, "longitude", site.longitude);
    // A site is made by the service alone; the outbox cannot keep one.
    if (serviceUnreachable()) throw ApiException(t("siteNeedsService"), std::nullopt, QStringLiteral("offline"));
    // The optional lets the answer outlive the try block. The handler throws on both of its paths,
    // so past it the answer is always set and can be dereferenced.
    std::optional<HttpResponse> answer;
    try {
        answer = co_await authedPost(QStringLiteral("/sites"), std::move(accessToken), json::dump(body));
    } catch (const std::exception &e) {
        // Other errors go on unchanged. Only a connectivity failure becomes the "offline"
        // exception, which carries no status because no answer came.
        if (!isConnectivityFailure(e)) throw;
        if (m_engine) m_engine->markWaiting();
        throw ApiException(t("siteNeedsService"), std::nullopt, QStringLiteral("offline"));
    }
    if (answer->status != 201) throw ApiException(t("errSiteAdd"));
    // The position is read here because the entity is also put into m_seenSites, and would
    // otherwise be kept there without its coordinates.
    const NamedEntity created = siteEntity(*answer, QStringLiteral("own"), true);
    m_seenSites.insert(created.id, created);
    co_return created;
}

// Uses putIf for the texts where createSite uses putNonEmpty: an empty text has to reach the
// service here, since leaving the key out means no change.
QCoro::Task<NamedEntity> HttpPelarvindeApi::patchSite(QString accessToken, QString siteId,
                                                      SiteChanges changes) {
    Json body = Json::object();
    json::putIf(body, "name", changes.name);
    json::putIf(body, "country_code", changes.countryCode);
    json::putIf(body, "region", changes.region);
    json::putIf(body, "water_type", changes.waterType);
    json::putIf(body, "altitude_class", changes.altitudeClass);
    json::putIf(body, "latitude", changes.latitude);
    json::putIf(body, "longitude", changes.longitude);
    AuthedRequest request{"PATCH", pathOf("/sites/{}", siteId, "errSiteEdit"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errSiteEdit"));
    // The coordinates are not read from the answer, even when the change contained new ones.
    co_return siteEntity(r, QStringLiteral("own"), false);
}

QCoro::Task<> HttpPelarvindeApi::deleteSite(QString accessToken, QString siteId) {
    AuthedRequest request{"DELETE", pathOf("/sites/{}", siteId, "errSiteDelete")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    // Only 204 counts as deleted. Any other status, 200 included, throws with the service's reason
    // if it gave one.
    if (r.status != 204) refuseWithDetail(r, "errSiteDelete");
}

// Success is 200 and not 201, although a copy is made; a 201 would be treated as a refusal. The
// move_my_dives flag is sent in both cases, never left out when false.
QCoro::Task<SiteCopyResult> HttpPelarvindeApi::copySite(QString accessToken, QString siteId,
                                                        bool moveMyDives) {
    Json body = Json::object();
    body["move_my_dives"] = moveMyDives;
    const QString path = pathOf("/sites/{}/copy", siteId, "errSiteCopy");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200) refuseWithDetail(r, "errSiteCopy");
    co_return SiteCopyResult::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<NamedEntity> HttpPelarvindeApi::linkSiteToCatalog(QString accessToken, QString siteId,
                                                              QString catalogSiteId) {
    Json body = Json::object();
    body["catalog_site_id"] = json::from(catalogSiteId);
    const QString path = pathOf("/sites/{}/link-catalog", siteId, "errCatalogLink");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    // The empty source lets the answer say where the site now belongs, instead of forcing "own" as
    // patchSite does.
    if (r.status == 200) co_return siteEntity(r, QString(), false);
    // 400 and 404 get texts of their own, and every other status shares the general one. None of
    // these exceptions carries the status.
    if (r.status == 400) throw ApiException(t("errPickCatalogSite"));
    if (r.status == 404) throw ApiException(t("errOwnSitesOnly"));
    throw ApiException(t("errCatalogLink"));
}

QCoro::Task<> HttpPelarvindeApi::suggestSiteChange(QString accessToken, QString siteId,
                                                   SiteCorrection correction) {
    Json body = Json::object();
    json::putIf(body, "name", correction.name);
    json::putIf(body, "region", correction.region);
    json::putIf(body, "country_code", correction.countryCode);
    // This tests whether the values are given, not whether they are non-zero, so latitude 0.0 with
    // longitude 0.0 is sent. A latitude of 59.3 without a longitude is dropped, and the rest of
    // the correction still goes out.
    if (correction.latitude && correction.longitude) {
        body["latitude"] = *correction.latitude;
        body["longitude"] = *correction.longitude;
    }
    // A missing note and one of blanks alone both end up empty here and are left out of the body.
    const QString note = correction.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) body["note"] = json::from(note);
    const QString path = pathOf("/sites/{}/corrections", siteId, "errSiteSuggestChange");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 201) refuseWithDetail(r, "errSiteSuggestChange");
}

// Needs only the site's id, so the request body is an empty JSON object. The fallback text serves
// both when no path can be built and when the refusal has no detail.
QCoro::Task<SiteCatalogSuggestion> HttpPelarvindeApi::suggestSiteForCatalog(QString accessToken,
                                                                            QString siteId) {
    const QString fallback = t("errSiteSuggest");
    const auto path = apiPath("/sites/{}/catalog-suggest", {siteId});
    if (!path) throw ApiException(fallback);
    const HttpResponse r = co_await authedPost(*path, std::move(accessToken), QByteArrayLiteral("{}"));
    if (r.status == 201) co_return SiteCatalogSuggestion::fromJson(json::parse(r.jsonBytes()));
    // Trimmed before the test, so a detail of nothing but blanks gives the fallback text and not
    // an empty message.
    const QString detail = json::detail(r.jsonBytes()).trimmed();
    throw ApiException(detail.isEmpty() ? fallback : detail, r.status);
}

// An id that makes no path and a status other than 200 both look like a site without dives.
// Exceptions from the request or from parsing still reach the caller.
QCoro::Task<QList<DiveListItem>> HttpPelarvindeApi::listSiteLinkedDives(QString accessToken, QString siteId) {
    const auto path = apiPath("/sites/{}/dives", {siteId});
    if (!path) co_return QList<DiveListItem>{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return QList<DiveListItem>{};
    co_return previewOf(r).dives;
}

// Returns the whole preview, where listSiteLinkedDives keeps only its dives. A default-built
// preview may therefore mean that the service refused, not that nothing hangs on the site.
QCoro::Task<SiteDeletePreview> HttpPelarvindeApi::getSiteDeletePreview(QString accessToken, QString siteId) {
    const auto path = apiPath("/sites/{}/dives", {siteId});
    if (!path) co_return SiteDeletePreview{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return SiteDeletePreview{};
    co_return previewOf(r);
}

// A refusal gives a default-built board without a message; a failed request or an unreadable
// answer still throws.
QCoro::Task<SiteBoard> HttpPelarvindeApi::getSiteBoard(QString accessToken, QString siteId) {
    const auto path = apiPath("/sites/{}/board", {siteId});
    if (!path) co_return SiteBoard{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return SiteBoard{};
    co_return SiteBoard::fromJson(json::parse(r.jsonBytes()));
}

// Follows the same rule as getSiteBoard: no path or no 200 means a default-built season.
QCoro::Task<SiteSeason> HttpPelarvindeApi::getSiteSeason(QString accessToken, QString siteId) {
    const auto path = apiPath("/sites/{}/season", {siteId});
    if (!path) co_return SiteSeason{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return SiteSeason{};
    co_return SiteSeason::fromJson(json::parse(r.jsonBytes()));
}
