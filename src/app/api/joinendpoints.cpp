// Join codes, the codes behind the join QR sheet, and the acceptance of a join token
// from a link or a typed code.
#include "api/errortexts.h"
#include "api/failurerules.h"
#include "api/groupfailures.h"
#include "api/handshakerefusals.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

using json::putNonEmpty;

} // namespace

QCoro::Task<JoinMint> HttpPelarvindeApi::mintJoin(QString accessToken, QString buddyId, QString diveId,
                                                  QString groupId, QString intent, QString role) {
    Json body = Json::object();
    body["intent"] = json::from(intent);
    // Empty values leave their key out instead of sending an empty text; only "intent" goes out in
    // every case.
    putNonEmpty(body, "dive_id", diveId);
    putNonEmpty(body, "buddy_id", buddyId);
    putNonEmpty(body, "group_id", groupId);
    putNonEmpty(body, "role", role);
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/join-codes"), std::move(accessToken), json::dump(body));
    const QByteArray text = r.jsonBytes();
    if (r.status == 403) {
        // A 403 has two meanings here: a detail of "group_frozen" selects the text for a frozen
        // group, and any other or missing detail gets errConfirmEmailInviteBuddy.
        const bool frozen = json::detail(text) == QLatin1String("group_frozen");
        throw ApiException(t(frozen ? "errGroupFrozen" : "errConfirmEmailInviteBuddy"));
    }
    if (r.status == 429) throw ApiException(joinQuotaMessage(retryAfterSeconds(r)), 429);
    if (r.status == 201) {
        // parseOrNull() does not throw on a broken body, so a 201 without a JSON object ends in
        // the same ApiException type as a refusal, not in JsonReadError.
        const Json answer = json::parseOrNull(text);
        if (!answer.is_object()) throw ApiException(t("errJoinMint"));
        co_return JoinMint::fromJson(answer);
    }
    throw ApiException(joinMintError(r.status, text));
}

QCoro::Task<> HttpPelarvindeApi::revokeJoin(QString accessToken, QString joinId) {
    const auto path = apiPath("/me/join-codes/{}", {joinId});
    // No request goes out when the id yields no path; the caller sees the same message as for a
    // refused one.
    if (!path) throw ApiException(t("errInviteRevoke"));
    AuthedRequest request{"DELETE", *path};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errInviteRevoke"));
}

QCoro::Task<JoinAccept> HttpPelarvindeApi::acceptJoin(QString accessToken, QString joinToken) {
    // The token travels as one path segment, whatever characters a typed code holds.
    const auto path = apiPath("/me/join/{}/accept", {joinToken});
    if (!path) throw ApiException(t("errJoinInvalid"));
    const HttpResponse r = co_await authedPost(*path, std::move(accessToken), QByteArrayLiteral("{}"));
    const QByteArray text = r.jsonBytes();
    if (r.status == 200) {
        const Json answer = json::parseOrNull(text);
        if (!answer.is_object()) throw ApiException(t("errBuddyLink"));
        co_return JoinAccept::fromJson(answer);
    }
    // 403 and 429 are taken out first because each has its own wording; the other statuses share
    // joinAcceptError(). A 429 and those others carry the status in the exception, the 403 does
    // not.
    if (r.status == 403) throw ApiException(groupErrorMessage(403, text, t("errBuddyLink")));
    if (r.status == 429) throw ApiException(waitRuleMessage(r, 60), 429);
    throw ApiException(joinAcceptError(r.status, text), r.status);
}
