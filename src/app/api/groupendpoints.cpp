// Groups: the own and public groups, membership and moderation, posts with reactions
// and comments, and events.
#include "api/apipath.h"
#include "api/groupfailures.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <utility>

namespace {

using l10n::t;

// The body as JSON, or null when it is not JSON at all.
Json lenientJson(const QByteArray &body) {
    return json::parseOrNull(body);
}

// The service's detail rides along as the code, so a screen tells refusals apart by it
// rather than by their translated texts.
[[noreturn]] void refuseGroupWith(const HttpResponse &r, const QString &fallback) {
    const QByteArray body = r.jsonBytes();
    const QString detail = json::detail(body);
    // An empty detail is passed as no code, so a screen that tests for a code does not find a
    // blank one.
    throw ApiException(groupErrorMessage(r.status, body, fallback), r.status,
                       detail.isEmpty() ? std::nullopt : std::optional<QString>(detail));
}

[[noreturn]] void refuseGroup(const HttpResponse &r, const char *fallbackKey) {
    refuseGroupWith(r, t(fallbackKey));
}

// Accepts exactly one status. Where 200 is expected, a 201 or 204 is refused too, so each caller
// has to name the status its operation answers with.
void expect(const HttpResponse &r, int status, const char *fallbackKey) {
    if (r.status != status) refuseGroup(r, fallbackKey);
}

// The status check comes first and throws, so the body of a refusal does not reach R::fromJson.
template <typename R> R readOn(const HttpResponse &r, int status, const char *fallbackKey) {
    expect(r, status, fallbackKey);
    return R::fromJson(json::parse(r.jsonBytes()));
}

// A refused status throws, but a 200 whose body is not a JSON object gives an empty page.
GroupListPage listPageOf(const HttpResponse &r, const char *fallbackKey) {
    expect(r, 200, fallbackKey);
    const Json answer = lenientJson(r.jsonBytes());
    if (!answer.is_object()) return {};
    return GroupListPage::fromJson(answer);
}

// Used for new and for changed events alike, so a change sends the title, text, start and place
// again even when one of them alone is different. The text comes first and the title last among
// the parameters; both are QString, so the compiler does not notice a swap.
Json eventBody(const QString &body, std::optional<double> latitude, std::optional<double> longitude,
               const QString &placeText, const Instant &startsAt, const QString &title) {
    Json out = {{"title", json::from(title)},
                {"body", json::from(body)},
                {"starts_at", json::from(startsAt)},
                {"place_text", json::from(placeText)}};
    json::putIf(out, "latitude", latitude);
    json::putIf(out, "longitude", longitude);
    return out;
}

// Together these bound one listing to 20 requests of 50, or 1000 members.
constexpr int memberPageLimit = 50;
constexpr int memberPageCap = 20;

// `flag` names an extra switch set to true, and null means none. Offset 50 with "pending" gives
// offset=50, limit=50 and pending=true.
QueryItems memberPageQuery(qint64 offset, const char *flag) {
    QueryItems query{{QStringLiteral("offset"), QString::number(offset)},
                     {QStringLiteral("limit"), QString::number(memberPageLimit)}};
    if (flag) query << qMakePair(QString::fromLatin1(flag), QStringLiteral("true"));
    return query;
}

} // namespace

// Works in three steps: a known code gets its own translated text, any other meaningful detail is
// shown as the service wrote it, and what is left falls to the status or the fallback.
QString groupErrorMessage(int status, const QByteArray &body, const QString &fallback) {
    static const std::pair<const char *, const char *> codes[] = {
        {"group_size_cap", "errGroupSizeCap"},
        {"group_last_admin", "errGroupLastAdmin"},
        {"group_frozen", "errGroupFrozen"},
        {"group_post_locked", "errGroupPostLocked"},
        {"group_invite_not_linked", "groupInviteLinkedOnly"},
        {"group_already_member", "errGroupAlreadyMember"},
        {"group_member_blocked", "errGroupBlocked"},
        {"group_member_muted", "errGroupMuted"},
        {"group_suspend_past", "errGroupSuspendPast"},
        {"group_moderate_admin", "errGroupModerateAdmin"},
    };
    const QString detail = json::detail(body);
    // Codes are compared whole and with case, so the order of the table does not matter.
    for (const auto &[code, key] : codes)
        if (detail == QLatin1String(code)) return t(key);
    // These two standard texts would tell a user nothing, so they are treated like an empty
    // detail.
    if (!detail.isEmpty() && detail != QLatin1String("Not found") &&
        detail != QLatin1String("Internal Server Error"))
        return detail;
    // Comes last, so a 404 that carries a known code or a text of its own keeps that wording.
    if (status == 404) return t("groups");
    return fallback;
}

// The common end of the operations that answer with a group. It takes both 200 and 201, so
// creating a group and changing one can share it.
GroupCard groupCardOf(const HttpResponse &response, const QString &fallback) {
    const QByteArray body = response.jsonBytes();
    if (response.status == 200 || response.status == 201) {
        const Json answer = lenientJson(body);
        if (answer.is_object()) return GroupCard::fromJson(answer);
        // A success whose body is no object is still a failure for the caller. This exception
        // carries the text alone, without the status and code that a refusal gets.
        throw ApiException(groupErrorMessage(response.status, body, fallback));
    }
    // Does not return, which is why the function needs no value after this line.
    refuseGroupWith(response, fallback);
}

// ---- Groups and membership

QCoro::Task<GroupListPage> HttpPelarvindeApi::listMyGroups(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/groups"), std::move(accessToken));
    co_return listPageOf(r, "groups");
}

QCoro::Task<GroupListPage> HttpPelarvindeApi::discoverGroups(QString accessToken, QString query) {
    QueryItems items;
    // Trimmed first, so a search of blanks alone asks for the same list as no search at all.
    const QString q = query.trimmed();
    if (!q.isEmpty()) items << qMakePair(QStringLiteral("q"), q);
    // Asks for the first 20 groups; later pages are not fetched here.
    items << qMakePair(QStringLiteral("offset"), QStringLiteral("0"))
          << qMakePair(QStringLiteral("limit"), QStringLiteral("20"));
    const HttpResponse r = co_await authedGet(QStringLiteral("/groups"), std::move(accessToken), items);
    co_return listPageOf(r, "groupsDiscover");
}

QCoro::Task<GroupCard> HttpPelarvindeApi::getGroup(QString accessToken, QString groupId) {
    // pathOf gets the copy key in this file, while groupCardOf wants the translated text.
    const QString path = pathOf("/groups/{}", {groupId}, "groups");
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    co_return groupCardOf(r, t("groups"));
}

// The parameters are in alphabetical order and mostly of one type, so an argument in the wrong
// place goes unnoticed by the compiler.
QCoro::Task<GroupCard> HttpPelarvindeApi::createGroup(QString accessToken, QString joinMode,
                                                      QStringList memberUserIds, QString name,
                                                      QString tagline, QString visibility) {
    const Json body = {{"name", json::from(name)},
                       {"tagline", json::from(tagline)},
                       {"region", ""},
                       {"visibility", json::from(visibility)},
                       {"join_mode", json::from(joinMode)},
                       {"member_user_ids", json::from(memberUserIds)}};
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/groups"), std::move(accessToken), json::dump(body));
    co_return groupCardOf(r, t("groupCreate"));
}

// The join mode is not part of this body, nor are the members. The three fields that are go out
// together, so the caller passes the current value for those it does not change.
QCoro::Task<GroupCard> HttpPelarvindeApi::patchGroup(QString accessToken, QString groupId, QString name,
                                                     QString tagline, QString visibility) {
    const Json body = {
        {"name", json::from(name)}, {"tagline", json::from(tagline)}, {"visibility", json::from(visibility)}};
    AuthedRequest request{"PATCH", pathOf("/groups/{}", {groupId}, "save"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    co_return groupCardOf(r, t("save"));
}

QCoro::Task<> HttpPelarvindeApi::deleteGroup(QString accessToken, QString groupId) {
    AuthedRequest request{"DELETE", pathOf("/groups/{}", {groupId}, "groups")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    // Only 204 counts as done here, which is stricter than requireNoContent with its 200 or 204.
    expect(r, 204, "groups");
}

// Posts without a body. The returned card comes from the answer, so the caller needs no second
// request to see the group after joining.
QCoro::Task<GroupCard> HttpPelarvindeApi::joinGroup(QString accessToken, QString groupId) {
    const QString path = pathOf("/groups/{}/join", {groupId}, "groupJoin");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    co_return groupCardOf(r, t("groupJoin"));
}

QCoro::Task<GroupCard> HttpPelarvindeApi::inviteGroupMember(QString accessToken, QString groupId,
                                                            QString userId) {
    // The same key serves as the fallback below, so a refusal without a usable detail also reads
    // as this text.
    const QString path = pathOf("/groups/{}/invites", {groupId}, "groupInviteLinkedOnly");
    const Json body = {{"user_id", json::from(userId)}};
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    co_return groupCardOf(r, t("groupInviteLinkedOnly"));
}

// Answers an invitation to the account itself, hence "me" in the path. acceptGroupRequest is the
// counterpart for a moderator and names the other user.
QCoro::Task<GroupCard> HttpPelarvindeApi::acceptGroupInvite(QString accessToken, QString groupId) {
    const QString path = pathOf("/groups/{}/members/me/accept", {groupId}, "accept");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    co_return groupCardOf(r, t("accept"));
}

// Expects an empty 204, whereas accepting answers with the group's card.
QCoro::Task<> HttpPelarvindeApi::rejectGroupInvite(QString accessToken, QString groupId) {
    const QString path = pathOf("/groups/{}/members/me/reject", {groupId}, "decline");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    expect(r, 204, "decline");
}

// Two ids fill the path from left to right, the group before the user.
QCoro::Task<GroupCard> HttpPelarvindeApi::acceptGroupRequest(QString accessToken, QString groupId,
                                                             QString userId) {
    const QString path = pathOf("/groups/{}/members/{}/accept", {groupId, userId}, "accept");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    co_return groupCardOf(r, t("accept"));
}

// The moderator's counterpart of rejectGroupInvite, with the same expected status and the same
// fallback text.
QCoro::Task<> HttpPelarvindeApi::rejectGroupRequest(QString accessToken, QString groupId, QString userId) {
    const QString path = pathOf("/groups/{}/members/{}/reject", {groupId, userId}, "decline");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    expect(r, 204, "decline");
}

// A refusal goes through groupErrorMessage, so a "group_last_admin" detail gets its own text and
// not the fallback.
QCoro::Task<> HttpPelarvindeApi::leaveGroup(QString accessToken, QString groupId) {
    const QString path = pathOf("/groups/{}/members/me/leave", {groupId}, "groupLeave");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    expect(r, 204, "groupLeave");
}

// The role stands before the user id in the parameters, and both are QString. The value is sent as
// given, without a check here.
QCoro::Task<GroupCard> HttpPelarvindeApi::setGroupMemberRole(QString accessToken, QString groupId,
                                                             QString role, QString userId) {
    const QString path = pathOf("/groups/{}/members/{}/role", {groupId, userId}, "save");
    const Json body = {{"role", json::from(role)}};
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    co_return groupCardOf(r, t("save"));
}

// Answers with the one membership that was changed and not with the group, so it cannot end in
// groupCardOf and handles its answer itself.
QCoro::Task<GroupMembership> HttpPelarvindeApi::moderateGroupMember(QString accessToken, QString action,
                                                                    QString groupId,
                                                                    std::optional<Instant> suspendedUntil,
                                                                    QString userId) {
    const QString path = pathOf("/groups/{}/members/{}/moderation", {groupId, userId}, "groupModerateError");
    Json body = {{"action", json::from(action)}};
    json::putIf(body, "suspended_until", suspendedUntil);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    const QByteArray text = r.jsonBytes();
    if (r.status == 200) {
        const Json answer = lenientJson(text);
        // A 200 without an object holds no membership to return, so it is reported as a failure.
        if (!answer.is_object()) throw ApiException(t("groupModerateError"));
        co_return GroupMembership::fromJson(answer);
    }
    // Words the refusal like the other group calls and passes the status and the detail along, so
    // a screen can tell the cases apart.
    throw ApiException(groupErrorMessage(r.status, text, t("groupModerateError")), r.status,
                       json::detail(text));
}

// Every active member, page after page: the page shows them all, and the rule that keeps
// the last administrator counts all of them.
QCoro::Task<GroupMemberListPage> HttpPelarvindeApi::listGroupMembers(QString accessToken, QString groupId) {
    const QString path = pathOf("/groups/{}/members", {groupId}, "groupMembers");
    GroupMemberListPage all;
    qint64 offset = 0;
    // The cap ends the loop even if the service keeps reporting a larger total than it delivers.
    for (int pages = 0; pages < memberPageCap; ++pages) {
        const QueryItems query = memberPageQuery(offset, nullptr);
        // The token is copied on each round; moving it would leave the second page without one.
        const HttpResponse r = co_await authedGet(path, accessToken, query);
        expect(r, 200, "groupMembers");
        const Json answer = json::parse(r.jsonBytes());
        // Ends the listing quietly and returns the pages gathered so far, while a refused status
        // throws and drops them.
        if (!answer.is_object()) break;
        const GroupMemberListPage page = GroupMemberListPage::fromJson(answer);
        all.items << page.items;
        // The total of the latest page wins, since members may come or go between two requests.
        all.total = page.total;
        // An empty page would leave the offset where it is, and the same request would repeat
        // until the cap.
        if (page.items.isEmpty()) break;
        // Advances by what arrived and not by the limit, so a shorter page skips nobody. With a
        // total of 120 the offsets are 0, 50 and 100, and the loop ends once 120 is reached.
        offset += page.items.size();
        if (offset >= page.total) break;
    }
    co_return all;
}

// Pages like listGroupMembers, but over the pending entries, and returns a plain list without the
// total.
QCoro::Task<QList<GroupMembership>> HttpPelarvindeApi::listGroupRequests(QString accessToken,
                                                                         QString groupId) {
    const QString path = pathOf("/groups/{}/members", {groupId}, "groupMembers");
    QList<GroupMembership> out;
    qint64 offset = 0;
    for (int pages = 0; pages < memberPageCap;) {
        const QueryItems query = memberPageQuery(offset, "pending");
        const HttpResponse r = co_await authedGet(path, accessToken, query);
        expect(r, 200, "groupMembers");
        const Json answer = json::parse(r.jsonBytes());
        if (!answer.is_object()) break;
        const GroupMemberListPage page = GroupMemberListPage::fromJson(answer);
        // Keeps the entries whose status is "requested" and drops the others on the page.
        for (const auto &m : page.items)
            if (m.status == QLatin1String("requested")) out << m;
        if (page.items.isEmpty()) break;
        // Counts the whole page, including the entries dropped above, because the offset refers to
        // the service's list. Counting the kept ones would fetch some entries twice.
        offset += page.items.size();
        ++pages;
        if (offset >= page.total) break;
    }
    co_return out;
}

// Makes a single request with the page limit and no offset, unlike the listings above. Entries
// with a status other than "banned" are left out.
QCoro::Task<QList<GroupMembership>> HttpPelarvindeApi::listGroupBlocked(QString accessToken,
                                                                        QString groupId) {
    const QString path = pathOf("/groups/{}/members", {groupId}, "groupMembers");
    const QueryItems query{{QStringLiteral("limit"), QString::number(memberPageLimit)},
                           {QStringLiteral("blocked"), QStringLiteral("true")}};
    const HttpResponse r = co_await authedGet(path, std::move(accessToken), query);
    expect(r, 200, "groupMembers");
    const Json answer = json::parse(r.jsonBytes());
    QList<GroupMembership> out;
    if (!answer.is_object()) co_return out;
    for (const auto &m : GroupMemberListPage::fromJson(answer).items)
        if (m.status == QLatin1String("banned")) out << m;
    co_return out;
}

// Gathers what it can for a set of ids: an unusable group id gives an empty set, and a refused
// page ends its pass without an exception. The caller cannot see from the result whether it is
// complete.
QCoro::Task<QSet<QString>> HttpPelarvindeApi::listGroupMemberIds(QString accessToken, QString groupId) {
    QSet<QString> ids;
    // Uses apiPath, whose empty result can be tested, where the other calls use pathOf with a text
    // for the refusal.
    const auto path = apiPath("/groups/{}/members", {groupId});
    if (!path) co_return ids;
    // Two passes, first without a switch and then with "pending". The cast gives both elements the
    // type const char *, without which the list's type could not be deduced.
    for (const char *flag : {static_cast<const char *>(nullptr), "pending"}) {
        // Set anew for each pass, since the two lists are paged separately.
        qint64 offset = 0;
        for (int pages = 0; pages < memberPageCap;) {
            const QueryItems query = memberPageQuery(offset, flag);
            const HttpResponse r = co_await authedGet(*path, accessToken, query);
            // Leaves the inner loop alone, so a refused first pass still lets the pending one run.
            if (r.status != 200) break;
            const Json answer = json::parse(r.jsonBytes());
            if (!answer.is_object()) break;
            const GroupMemberListPage page = GroupMemberListPage::fromJson(answer);
            // No status is filtered here, and a user who appears in both passes is kept once by
            // the set.
            for (const auto &m : page.items)
                ids.insert(m.userId);
            if (page.items.isEmpty()) break;
            offset += page.items.size();
            ++pages;
            if (offset >= page.total) break;
        }
    }
    co_return ids;
}

// ---- Posts and comments

QCoro::Task<GroupPaged<GroupPost>> HttpPelarvindeApi::listGroupPosts(QString accessToken, QString groupId,
                                                                     QString kind) {
    const QString path = pathOf("/groups/{}/posts", {groupId}, "groups");
    // The kind is sent even when it is empty; the answer is read as one page.
    const QueryItems query{{QStringLiteral("kind"), kind}};
    const HttpResponse r = co_await authedGet(path, std::move(accessToken), query);
    expect(r, 200, "groups");
    co_return GroupPaged<GroupPost>::fromAnswer(json::parse(r.jsonBytes()));
}

QCoro::Task<GroupPost> HttpPelarvindeApi::createGroupPost(QString accessToken, QString body, QString groupId,
                                                          QString kind, std::optional<QString> linkUrl,
                                                          QString title) {
    const QString path = pathOf("/groups/{}/posts", {groupId}, "groups");
    Json out = {{"kind", json::from(kind)}, {"title", json::from(title)}, {"body", json::from(body)}};
    // A missing link and one of blanks are treated alike: the key is left out. Otherwise the link
    // is sent without its outer spaces.
    const QString link = linkUrl.value_or(QString()).trimmed();
    if (!link.isEmpty()) out["link_url"] = json::from(link);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(out));
    // A new post must answer 201, while changing or reacting to one answers 200.
    co_return readOn<GroupPost>(r, 201, "groups");
}

QCoro::Task<GroupPost> HttpPelarvindeApi::patchGroupPost(QString accessToken, QString groupId, QString postId,
                                                         GroupPostChanges changes) {
    // Starts as an object because a default Json is null; a change without any field then still
    // goes out as {}.
    Json body = Json::object();
    json::putIf(body, "title", changes.title);
    json::putIf(body, "body", changes.body);
    json::putIf(body, "link_url", changes.linkUrl);
    json::putIf(body, "locked", changes.locked);
    AuthedRequest request{
        "PATCH", pathOf("/groups/{}/posts/{}", {groupId, postId}, "groups"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    co_return readOn<GroupPost>(r, 200, "groups");
}

QCoro::Task<GroupPost> HttpPelarvindeApi::reactGroupPost(QString accessToken, QString groupId,
                                                         std::optional<QString> kind, QString postId) {
    // The key is sent even without a kind, so the service always finds it in the body.
    const Json body = {{"kind", json::orNull(kind)}};
    AuthedRequest request{"PUT",
                          pathOf("/groups/{}/posts/{}/reactions", {groupId, postId}, "groups"),
                          {},
                          json::dump(body),
                          true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    // The answer is the whole post, so the caller can replace its copy with it.
    co_return readOn<GroupPost>(r, 200, "groups");
}

QCoro::Task<GroupPaged<GroupComment>> HttpPelarvindeApi::listGroupComments(QString accessToken,
                                                                           QString groupId, QString postId) {
    const QString path = pathOf("/groups/{}/posts/{}/comments", {groupId, postId}, "groups");
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    expect(r, 200, "groups");
    // Reads leniently, so a body that is not JSON reaches fromAnswer as null, while the posts
    // above go through json::parse.
    co_return GroupPaged<GroupComment>::fromAnswer(lenientJson(r.jsonBytes()));
}

// The text of the comment comes before the two ids in the parameters, all of them QString.
QCoro::Task<GroupComment> HttpPelarvindeApi::createGroupComment(QString accessToken, QString body,
                                                                QString groupId, QString postId) {
    const QString path = pathOf("/groups/{}/posts/{}/comments", {groupId, postId}, "groups");
    const Json out = {{"body", json::from(body)}};
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(out));
    co_return readOn<GroupComment>(r, 201, "groups");
}

// The path nests the comment under its post and group, so the ids go in from the outermost inwards
// and not in the order of the parameters.
QCoro::Task<> HttpPelarvindeApi::deleteGroupComment(QString accessToken, QString commentId, QString groupId,
                                                    QString postId) {
    AuthedRequest request{"DELETE",
                          pathOf("/groups/{}/posts/{}/comments/{}", {groupId, postId, commentId}, "groups")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    expect(r, 204, "groups");
}

// ---- Events

QCoro::Task<GroupPaged<GroupEvent>> HttpPelarvindeApi::listGroupEvents(QString accessToken, QString groupId) {
    const QString path = pathOf("/groups/{}/events", {groupId}, "groupEvents");
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    // Checked before parsing, so a refusal is worded by groupErrorMessage and its body is not
    // taken for a list.
    expect(r, 200, "groupEvents");
    co_return GroupPaged<GroupEvent>::fromAnswer(json::parse(r.jsonBytes()));
}

QCoro::Task<GroupEvent> HttpPelarvindeApi::createGroupEvent(QString accessToken, QString body,
                                                            QString groupId, std::optional<double> latitude,
                                                            std::optional<double> longitude,
                                                            QString placeText, Instant startsAt,
                                                            QString title) {
    const QString path = pathOf("/groups/{}/events", {groupId}, "groupEvents");
    // The arguments follow eventBody's own order, which matches this function's apart from the
    // group id.
    const Json out = eventBody(body, latitude, longitude, placeText, startsAt, title);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(out));
    co_return readOn<GroupEvent>(r, 201, "groupEvents");
}

// Sends the complete event and not just the differences, so the caller fills in the unchanged
// values as well. Success is a 200 here and a 201 for a new event.
QCoro::Task<GroupEvent> HttpPelarvindeApi::patchGroupEvent(QString accessToken, QString body, QString eventId,
                                                           QString groupId, std::optional<double> latitude,
                                                           std::optional<double> longitude, QString placeText,
                                                           Instant startsAt, QString title) {
    const Json out = eventBody(body, latitude, longitude, placeText, startsAt, title);
    AuthedRequest request{"PATCH",
                          pathOf("/groups/{}/events/{}", {groupId, eventId}, "groupEvents"),
                          {},
                          json::dump(out),
                          true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    co_return readOn<GroupEvent>(r, 200, "groupEvents");
}

// The event id comes first in the parameters but second in the path.
QCoro::Task<> HttpPelarvindeApi::deleteGroupEvent(QString accessToken, QString eventId, QString groupId) {
    AuthedRequest request{"DELETE", pathOf("/groups/{}/events/{}", {groupId, eventId}, "groupEvents")};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    expect(r, 204, "groupEvents");
}

// The body of the answer is not read, so a caller that shows who is coming has to load the events
// again.
QCoro::Task<> HttpPelarvindeApi::putGroupRsvp(QString accessToken, QString eventId, QString groupId,
                                              QString status) {
    const Json body = {{"status", json::from(status)}};
    AuthedRequest request{
        "PUT", pathOf("/groups/{}/events/{}/rsvp", {groupId, eventId}, "save"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    expect(r, 200, "save");
}

// Posts without a body: the ids in the path say everything. A 204 is the one accepted answer.
QCoro::Task<> HttpPelarvindeApi::addGroupEventHorizon(QString accessToken, QString eventId, QString groupId) {
    const QString path = pathOf("/groups/{}/events/{}/horizon", {groupId, eventId}, "groupAddToHorizon");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    expect(r, 204, "groupAddToHorizon");
}
