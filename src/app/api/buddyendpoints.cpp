// Buddy cards, invitations, links between accounts and the merging of duplicates.
#include "api/apipath.h"
#include "api/buddybody.h"
#include "api/failurerules.h"
#include "api/handshakerefusals.h"
#include "api/httppelarvindeapi.h"
#include "api/json/answerlists.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/milestoneunlocks.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <vector>

namespace {

using l10n::t;

// The body for accepting and rejecting a link, which have no fields of their own to send.
const QByteArray emptyObject = QByteArrayLiteral("{}");

} // namespace

// Sends the whole card even though the method is PATCH: buddyBody writes every key, so a field the
// caller leaves unset goes out as null. Start from the card as it stands and change what should
// change.
QCoro::Task<BuddyFiche> HttpPelarvindeApi::patchBuddy(QString accessToken, QString buddyId,
                                                      BuddyFields fields) {
    AuthedRequest request{"PATCH",
                          pathOf("/buddies/{}", {buddyId}, t("errBuddyEdit")),
                          {},
                          json::dump(buddyBody(fields)),
                          true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errBuddyEdit"));
    co_return BuddyFiche::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<> HttpPelarvindeApi::deleteBuddy(QString accessToken, QString buddyId) {
    AuthedRequest request{"DELETE", pathOf("/buddies/{}", {buddyId}, t("errBuddyDelete"))};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    // The refusal for a buddy with signatures has its own text and is the only one to carry its
    // status. Both tests come before the engine is touched, so a refused deletion leaves the
    // waiting writes as they were.
    if (r.status == 409) throw ApiException(t("buddyDeleteHasSignatures"), 409);
    if (r.status != 204) throw ApiException(t("errBuddyDelete"));
    // Waiting dive writes must not name a buddy the service no longer has.
    if (m_engine) co_await m_engine->replaceBuddy(buddyId, std::nullopt);
}

QCoro::Task<> HttpPelarvindeApi::inviteBuddy(QString accessToken, QString email,
                                             std::optional<QString> buddyId) {
    Json body = Json::object();
    body["email"] = json::from(email);
    // Ties the invitation to an existing card. Without an id the key is left out, not sent as
    // null.
    if (buddyId && !buddyId->isEmpty()) body["buddy_id"] = json::from(*buddyId);
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/buddy-links"), std::move(accessToken), json::dump(body));
    // Only 201 is a success; a 200 would end in the default case below.
    if (r.status == 201) co_return;
    const QByteArray text = r.jsonBytes();
    switch (r.status) {
    // The 403, 404 and 409 cases look into the body for the text and pass the status on. The
    // others have one fixed text each and no status.
    case 403:
        throw ApiException(quotaRuleMessage(text, t("errConfirmEmailInviteDiver")), 403);
    case 404:
    case 409:
        throw ApiException(buddyLinkActionError(r.status, text, t("errInviteSend")), r.status);
    case 422:
        throw ApiException(t("errInviteEmail"));
    case 429:
        throw ApiException(t("errInviteQuota"));
    default:
        throw ApiException(t("errInviteSend"));
    }
}

QCoro::Task<QList<BuddyLinkItem>> HttpPelarvindeApi::listBuddyLinks(QString accessToken,
                                                                    std::optional<QString> status) {
    QueryItems query;
    if (status) query << qMakePair(QStringLiteral("status"), *status);
    // Becomes null when the object is destroyed while a request is under way. It has to be tested
    // after each co_await and before any member is used again.
    const QPointer<QObject> alive(lifetime());
    const HttpResponse r = co_await patientGet(QStringLiteral("/buddy-links"), accessToken, query);
    if (!alive || r.status != 200) co_return QList<BuddyLinkItem>{};
    QList<BuddyLinkItem> links = json::recordsOf<BuddyLinkItem>(json::parse(r.jsonBytes()));
    for (auto &link : links) {
        // The avatars are fetched one after another, and a link whose picture cannot be had keeps
        // the row without it. The test below stops the loop before the next round would call a
        // member of an object that is gone.
        if (auto bytes = co_await thumbBytes(accessToken, link.peerAvatarMediaId)) link.avatarBytes = bytes;
        if (!alive) co_return QList<BuddyLinkItem>{};
    }
    co_return links;
}

QCoro::Task<std::optional<QString>> HttpPelarvindeApi::acceptBuddyLink(QString accessToken, QString linkId) {
    const QString path = pathOf("/buddy-links/{}/accept", {linkId}, t("errInviteAccept"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), emptyObject);
    const QByteArray text = r.jsonBytes();
    if (r.status == 200 || r.status == 204) {
        // The link is accepted whatever the body holds; a body that cannot be read only
        // costs the buddy's id.
        if (text.trimmed().isEmpty()) co_return std::nullopt;
        // From here on nothing may throw, since a failure would tell the user that an accepted
        // invitation was not accepted.
        try {
            const Json answer = json::parse(text);
            if (!answer.is_object()) co_return std::nullopt;
            // Announced before the id is read, so an answer with an unusable "buddy_id" still
            // announces its milestones.
            emitMilestoneUnlocks(answer);
            const auto buddyId = JsonFields(answer, "BuddyLinkAccept").anyText("buddy_id");
            // An empty id is no id; callers need not test for both.
            if (buddyId && buddyId->isEmpty()) co_return std::nullopt;
            co_return buddyId;
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
    }
    // 403 and 404 are taken out first because they have their own texts; what remains goes to the
    // rule shared with inviting and rejecting.
    if (r.status == 403) throw ApiException(quotaRuleMessage(text, t("errConfirmEmailFirst")), 403);
    if (r.status == 404) throw ApiException(t("errInviteGone"), 404);
    throw ApiException(buddyLinkActionError(r.status, text, t("errInviteAccept")), r.status);
}

QCoro::Task<> HttpPelarvindeApi::rejectBuddyLink(QString accessToken, QString linkId) {
    const QString fallback = t("errInviteDecline");
    const QString path = pathOf("/buddy-links/{}/reject", {linkId}, fallback);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), emptyObject);
    if (r.status == 200 || r.status == 204) co_return;
    // The same text serves for an id that cannot be sent and for a refusal the shared rule has no
    // better words for.
    throw ApiException(buddyLinkActionError(r.status, r.jsonBytes(), fallback));
}

QCoro::Task<> HttpPelarvindeApi::deleteBuddyLink(QString accessToken, QString linkId) {
    AuthedRequest request{"DELETE", pathOf("/buddy-links/{}", {linkId}, t("errBuddyUnlink"))};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errBuddyUnlink"));
}

QCoro::Task<QList<BuddyMergeCandidate>>
HttpPelarvindeApi::listBuddyMergeCandidates(QString accessToken, std::optional<QString> buddyId) {
    QueryItems query;
    if (buddyId && !buddyId->isEmpty()) query << qMakePair(QStringLiteral("buddy_id"), *buddyId);
    const HttpResponse r =
        co_await authedGet(QStringLiteral("/buddies/merge-candidates"), accessToken, query);
    if (r.status != 200) co_return QList<BuddyMergeCandidate>{};
    // Shared, because a fetch that outlasts its time limit goes on writing to the list after this
    // method has returned.
    auto list = std::make_shared<QList<BuddyMergeCandidate>>(
        json::recordsOf<BuddyMergeCandidate>(json::parse(r.jsonBytes())));
    // Side by side; a target whose avatar takes too long is shown without one.
    std::vector<QCoro::Task<bool>> waits;
    // A QCoro task starts running as soon as it is created, so this loop sets all fetches going
    // and the next one merely collects them. With three candidates the wait is bounded by about
    // one time limit, not three.
    for (qsizetype i = 0; i < list->size(); ++i)
        waits.push_back(
            finishesWithin(hydrateMergeTarget(accessToken, list, i), m_avatarWaits.mergeCandidatesMs));
    for (auto &wait : waits)
        (void)co_await std::move(wait);
    // A copy: co_return of the lvalue would move the list out from under a fetch that
    // is still running.
    co_return QList<BuddyMergeCandidate>(*list);
}

// Fills in the avatar of one candidate. It takes an index and its own share of the list, and
// copies the media id out before waiting, so it holds no reference into the list while suspended.
// Each fetch writes to its own row only.
QCoro::Task<> HttpPelarvindeApi::hydrateMergeTarget(QString token,
                                                    std::shared_ptr<QList<BuddyMergeCandidate>> list,
                                                    qsizetype index) {
    const std::optional<QString> mediaId = (*list)[index].target.avatarMediaId;
    if (!mediaId) co_return;
    const auto bytes = co_await avatarBytes(token, *mediaId);
    if (bytes && !bytes->isEmpty()) (*list)[index].target = (*list)[index].target.withAvatar(*bytes);
}

QCoro::Task<BuddyFiche> HttpPelarvindeApi::mergeBuddy(QString accessToken, std::optional<QString> newName,
                                                      QString sourceId, QString targetId) {
    // The source travels in the body, so pathOf does not check it as it does the target; without
    // this test an empty one would be sent.
    if (sourceId.isEmpty()) throw ApiException(t("errBuddyMerge"));
    const QString path = pathOf("/buddies/{}/merge", {targetId}, t("errBuddyMerge"));
    Json body = Json::object();
    body["source_id"] = json::from(sourceId);
    // A blank name counts as no new name, and the key is left out.
    const QString name = newName.value_or(QString()).trimmed();
    if (!name.isEmpty()) body["name"] = json::from(name);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200) {
        const QString detail = json::detail(r.jsonBytes());
        // The service's own explanation is shown when it has one. The bare "Not found" tells the
        // user nothing, so it is replaced by the general text, as is an empty detail.
        const bool told = !detail.isEmpty() && detail != QLatin1String("Not found");
        throw ApiException(told ? detail : t("errBuddyMerge"), r.status);
    }
    const BuddyFiche kept = BuddyFiche::fromJson(json::parse(r.jsonBytes()));
    // Waiting dive writes and stored rows then name the buddy that stays.
    if (m_engine) co_await m_engine->replaceBuddy(sourceId, kept.id);
    co_return kept;
}

QCoro::Task<> HttpPelarvindeApi::dismissBuddyMerge(QString accessToken, QString otherId, QString buddyId) {
    // As in mergeBuddy, the id sent in the body needs its own test, while pathOf covers the one in
    // the path.
    if (otherId.isEmpty()) throw ApiException(t("errBuddyMerge"));
    const QString path = pathOf("/buddies/{}/merge-dismiss", {buddyId}, t("errBuddyMerge"));
    Json body = Json::object();
    body["other_id"] = json::from(otherId);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200 && r.status != 204) throw ApiException(t("errBuddyMerge"), r.status);
}
