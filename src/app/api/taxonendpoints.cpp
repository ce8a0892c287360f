// Species (taxa), the account's life collection and suggested timeline sources.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

} // namespace

// Looks up species by text and asks for at most 12 hits. A refusal by the service reads as no
// hits.
QCoro::Task<QList<TaxonHit>> HttpPelarvindeApi::searchTaxa(QString accessToken, QString query) {
    const QString q = query.trimmed();
    // Counted after trimming, so " a " has size 1 and never reaches the service.
    if (q.size() < 2) co_return QList<TaxonHit>{};
    QueryItems items{{QStringLiteral("q"), q}, {QStringLiteral("limit"), QStringLiteral("12")}};
    const HttpResponse r = co_await authedGet(QStringLiteral("/taxa"), std::move(accessToken), items);
    if (r.status != 200) co_return QList<TaxonHit>{};
    const Json body = json::parse(r.jsonBytes());
    co_return JsonFields(body, "Taxa").records<TaxonHit>("items");
}

// An id that makes no path and any status but 200 both give nullopt, so an unknown taxon and a
// refusal look alike.
QCoro::Task<std::optional<TaxonHit>> HttpPelarvindeApi::getTaxon(QString accessToken, QString taxonId) {
    const auto path = apiPath("/taxa/{}", {taxonId});
    if (!path) co_return std::nullopt;
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return std::nullopt;
    co_return TaxonHit::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<LifeCollection> HttpPelarvindeApi::getLifeCollection(QString accessToken,
                                                                 std::optional<QString> compareUserId) {
    QueryItems query;
    // An empty id is treated like a missing one; the parameter is then left out altogether.
    if (compareUserId && !compareUserId->isEmpty())
        query << qMakePair(QStringLiteral("compare_user_id"), *compareUserId);
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/taxa/collection"), std::move(accessToken), query);
    // Throws where searchTaxa stays silent, so a failed load is not taken for an empty collection.
    if (r.status != 200) throw ApiException(t("errCollectionLoad"));
    co_return LifeCollection::fromJson(json::parse(r.jsonBytes()));
}

// The url is always sent, while an empty name or country code is left out of the body. Only 201
// counts as accepted, and other statuses share one text without the status.
QCoro::Task<FeedSuggestion> HttpPelarvindeApi::suggestTimelineFeed(QString accessToken, QString url,
                                                                   QString name, QString countryCode) {
    Json body = Json::object();
    body["url"] = json::from(url);
    if (!name.isEmpty()) body["name"] = json::from(name);
    if (!countryCode.isEmpty()) body["country_code"] = json::from(countryCode);
    const HttpResponse r = co_await authedPost(QStringLiteral("/me/timeline/suggestions"),
                                               std::move(accessToken), json::dump(body));
    if (r.status != 201) throw ApiException(t("errSuggestUrl"));
    co_return FeedSuggestion::fromJson(json::parse(r.jsonBytes()));
}
