// The horizon: the account's wish list of sites and trips. Every write answers with the
// whole updated list, which the screens show in place of the old one.
#include "api/apipath.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

HorizonBoard boardOf(const HttpResponse &r) {
    return HorizonBoard::fromJson(json::parse(r.jsonBytes()));
}

} // namespace

QCoro::Task<HorizonBoard> HttpPelarvindeApi::getHorizon(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/horizon"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errHorizonLoad"), r.status);
    co_return boardOf(r);
}

QCoro::Task<HorizonBoard> HttpPelarvindeApi::createHorizonTrip(QString accessToken, QString title) {
    Json body = Json::object();
    body["title"] = json::from(title);
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/horizon/trips"), std::move(accessToken), json::dump(body));
    if (r.status != 200 && r.status != 201) throw ApiException(t("errTripSave"));
    co_return boardOf(r);
}

QCoro::Task<HorizonBoard> HttpPelarvindeApi::patchHorizonTrip(QString accessToken, QString tripId,
                                                              std::optional<QString> operatorId,
                                                              bool clearOperator) {
    Json body = Json::object();
    json::putIf(body, "operator_id", operatorId);
    body["clear_operator"] = clearOperator;
    AuthedRequest request{
        "PATCH", pathOf("/me/horizon/trips/{}", tripId, "errTripSave"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errTripSave"));
    co_return boardOf(r);
}

QCoro::Task<HorizonBoard> HttpPelarvindeApi::patchHorizonSite(QString accessToken, QString entryId,
                                                              std::optional<QString> tripId, bool clearTrip) {
    Json body = Json::object();
    json::putIf(body, "trip_id", tripId);
    body["clear_trip"] = clearTrip;
    AuthedRequest request{
        "PATCH", pathOf("/me/horizon/sites/{}", entryId, "errHorizonUpdate"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errHorizonUpdate"));
    co_return boardOf(r);
}

QCoro::Task<HorizonBoard> HttpPelarvindeApi::deleteHorizonSite(QString accessToken, QString entryId) {
    AuthedRequest request{"DELETE", pathOf("/me/horizon/sites/{}", entryId, "errHorizonRemove")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errHorizonRemove"));
    co_return boardOf(r);
}

QCoro::Task<HorizonBoard> HttpPelarvindeApi::addHorizonSite(QString accessToken, QString siteId,
                                                            std::optional<QString> tripId) {
    Json body = Json::object();
    body["site_id"] = json::from(siteId);
    json::putIf(body, "trip_id", tripId);
    body["priority"] = false;
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/horizon/sites"), std::move(accessToken), json::dump(body));
    if (r.status == 200 || r.status == 201) co_return boardOf(r);
    if (r.status == 403) throw ApiException(quotaRuleMessage(r.jsonBytes(), t("errHorizonAdd")), 403);
    throw ApiException(t("errHorizonAdd"));
}

QCoro::Task<HorizonBoard> HttpPelarvindeApi::deleteHorizonTrip(QString accessToken, QString tripId) {
    AuthedRequest request{"DELETE", pathOf("/me/horizon/trips/{}", tripId, "errTripDelete")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errTripDelete"));
    co_return boardOf(r);
}
