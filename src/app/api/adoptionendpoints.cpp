// Copies of a dive: offered to the buddies who dived along, and those offered to the user.
#include "api/apipath.h"
#include "api/handshakerefusals.h"
#include "api/httppelarvindeapi.h"
#include "api/json/answerlists.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

// The invite an answer holds; the editor builds one itself when it holds none.
std::optional<DiveAdoptInvite> inviteIn(const HttpResponse &r) {
    // An unreadable body becomes null here and so counts as "no invite". The id is looked for
    // before fromJson runs, because the request has already succeeded and a bare answer such as
    // "{}" must not turn it into a failure.
    const Json answer = json::parseOrNull(r.jsonBytes());
    if (!answer.is_object() || !JsonFields(answer, "DiveAdoptInvite").has("id")) return std::nullopt;
    return DiveAdoptInvite::fromJson(answer);
}

// Shared by sending and resending. The status is used twice, to choose the text and to travel with
// the exception. Being noreturn, it lets callers carry on after the test without an else.
[[noreturn]] void refuseInvite(const HttpResponse &r) {
    throw ApiException(adoptInviteError(r.status, r.jsonBytes()), r.status);
}

// A refused answer to an offered copy: gone (already answered or withdrawn), or the
// operation's own text.
[[noreturn]] void refuseAnswer(const HttpResponse &r, const char *key) {
    // The status goes along with the "gone" case only, so a caller can recognise an offer that has
    // lapsed; other refusals carry just the text.
    if (r.status == 404 || r.status == 409) throw ApiException(t("errAdoptGone"), r.status);
    throw ApiException(t(key));
}

} // namespace

QCoro::Task<> HttpPelarvindeApi::inviteDiveAdopt(QString accessToken, bool allowMedia, QStringList buddyIds,
                                                 QString diveId) {
    // Built first, so an id that cannot be a path segment throws before anything is sent.
    const QString path = pathOf("/dives/{}/adopts", {diveId}, t("errAdoptInvite"));
    Json body = Json::object();
    body["buddy_ids"] = json::from(buddyIds);
    body["allow_media"] = allowMedia;
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200) refuseInvite(r);
}

// An empty result is still a success: the service resent the invite but its answer held none.
// Failure is reported by exception only.
QCoro::Task<std::optional<DiveAdoptInvite>>
HttpPelarvindeApi::resendDiveAdopt(QString accessToken, QString adoptId, QString diveId) {
    const QString path = pathOf("/dives/{}/adopts/{}/resend", {diveId, adoptId}, t("errAdoptInvite"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    if (r.status != 200) refuseInvite(r);
    co_return inviteIn(r);
}

QCoro::Task<std::optional<DiveAdoptInvite>>
HttpPelarvindeApi::withdrawDiveAdopt(QString accessToken, QString adoptId, QString diveId) {
    const QString path = pathOf("/dives/{}/adopts/{}/withdraw", {diveId, adoptId}, t("errAdoptWithdraw"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    // Withdrawing comes too late when the service answers 409, which has its own text and so is
    // tested before the general refusal.
    if (r.status == 409) throw ApiException(t("errAdoptAlready"), 409);
    if (r.status != 200) throw ApiException(t("errAdoptWithdraw"), r.status);
    co_return inviteIn(r);
}

// The offers made to the user. Any status but 200 throws, so an empty list here means that the
// service listed none.
QCoro::Task<QList<DiveAdoptInvite>> HttpPelarvindeApi::listDiveAdopts(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/dive-adopts"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errInvitesLoad"));
    co_return json::eachRecordOf<DiveAdoptInvite>(json::parse(r.jsonBytes()));
}

QCoro::Task<QList<DiveAdoptInvite>> HttpPelarvindeApi::listSentDiveAdopts(QString accessToken,
                                                                          QString diveId) {
    // A dive without an id has offered nothing yet.
    const auto path = apiPath("/dives/{}/adopts", {diveId});
    if (!path) co_return QList<DiveAdoptInvite>{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    // For this list 404 and 405 mean nothing to show, not an error; other refusals still throw
    // with their status.
    if (r.status == 404 || r.status == 405) co_return QList<DiveAdoptInvite>{};
    if (r.status != 200) throw ApiException(t("errInvitesLoad"), r.status);
    co_return json::eachRecordOf<DiveAdoptInvite>(json::parse(r.jsonBytes()));
}

// Returns the id of the user's own new copy, read from "adopted_dive_id", and not the id of the
// offer or of the buddy's dive.
QCoro::Task<QString> HttpPelarvindeApi::acceptDiveAdopt(QString accessToken, QString adoptId) {
    const QString path = pathOf("/me/dive-adopts/{}/accept", {adoptId}, t("errAdoptAccept"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    if (r.status != 200) refuseAnswer(r, "errAdoptAccept");
    co_return JsonFields(json::parse(r.jsonBytes()), "DiveAdoptAccept").anyId("adopted_dive_id");
}

QCoro::Task<> HttpPelarvindeApi::declineDiveAdopt(QString accessToken, QString adoptId) {
    const QString path = pathOf("/me/dive-adopts/{}/decline", {adoptId}, t("errAdoptReject"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    // Only 200 counts as declined. An offer that is already gone throws as well, with the status
    // that lets the caller drop it from its list.
    if (r.status != 200) refuseAnswer(r, "errAdoptReject");
}
