/*
 * Drives the group calls of HttpPelarvindeApi against a scripted fake service and checks both the
 * request that goes out and what the caller gets back. runGroupOp maps an operation name to a call
 * with fixed arguments and folds its result into one string; groupOutcome wraps it and turns
 * refusals, unreadable answers and transport failures into strings as well, so data rows can state
 * an expectation as plain text. The usual test function makes its own ApiFixture, signs in, sets a
 * route for a method and path, runs an operation by name and then reads the recorded requests.
 * Longer member lists come from handlers that look at the offset, or from reply sequences.
 */
#include "api/groupfailures.h"
#include "api/httptransport.h"
#include "api/json/jsonread.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// The parse result is dereferenced without a check, so pass only well-formed ISO literals.
Instant groupAt(const char *iso) {
    return *Instant::parseIso(std::string_view(iso));
}

// For operations whose value is of no interest or that have none: T is dropped, so tasks of
// different types share one helper. A failure leaves through await as an exception, so "ok" means
// that the task ran to its end.
template <typename T> QString groupDone(QCoro::Task<T> task) {
    await(std::move(task));
    return QStringLiteral("ok");
}

// Runs one group operation by name against fixed arguments and tells what it gave:
// "ok", "card:<id>", "post:<id>", "comment:<id>", "event:<id>", "member:<id>",
// "groups:<ids>", "members:<ids>/<total>", "ids:<sorted ids>", "paged:<ids>/<total>/<offset>/<limit>".
QString runGroupOp(HttpPelarvindeApi &api, const QString &op) {
    // requests() expects this token back as "Bearer tok", so the two must change together.
    const QString tok = QStringLiteral("tok");
    const QString g = QStringLiteral("g1");
    // Ids are joined in the order of the answer, so a reordered or dropped item changes the text.
    auto cards = [](const GroupListPage &p) {
        QStringList ids;
        for (const auto &c : p.items)
            ids << c.id;
        return "groups:" + ids.join(',');
    };
    // Gives no total. The listGroupMembers branch appends "/<total>" itself, because the request
    // and blocked lists come back as plain lists.
    auto memberList = [](const QList<GroupMembership> &list) {
        QStringList ids;
        for (const auto &m : list)
            ids << m.userId;
        return "members:" + ids.join(',');
    };
    // Generic, so that post, comment and event pages share one format. The items need an id and
    // the page needs total, offset and limit; one post p1 with total 5, offset 2 and limit 20
    // gives "paged:p1/5/2/20".
    auto paged = [](const auto &p) {
        QStringList ids;
        for (const auto &i : p.items)
            ids << i.id;
        return QStringLiteral("paged:%1/%2/%3/%4").arg(ids.join(',')).arg(p.total).arg(p.offset).arg(p.limit);
    };
    const QStringList memberIds{QStringLiteral("u2"), QStringLiteral("u3")};
    // Stands for taking a reaction back: the call then has to send {"kind":null}, as the "reaction
    // taken back" row expects.
    const std::optional<QString> noText;
    const std::optional<double> noNumber;
    // The names compared from here on are shared with refusingOps and the data rows. A name
    // without a branch ends in "unknown operation", which matches no expected result, so a
    // misspelt row fails instead of passing unnoticed.
    if (op == "listMyGroups") return cards(await(api.listMyGroups(tok)));
    if (op == "discoverGroups")
        return cards(await(api.discoverGroups(tok, QStringLiteral(" reef & wreck "))));
    if (op == "getGroup") return "card:" + await(api.getGroup(tok, g)).id;
    // Several neighbouring arguments are strings, so swapping two of them still compiles. The body
    // in the create row shows the order: join mode, member ids, name, tagline, visibility.
    if (op == "createGroup")
        return "card:" + await(api.createGroup(tok, "request", memberIds, "Reefers", "Wet", "public")).id;
    if (op == "patchGroup") return "card:" + await(api.patchGroup(tok, g, "Reefers", "Dry", "private")).id;
    if (op == "deleteGroup") return groupDone(api.deleteGroup(tok, g));
    if (op == "joinGroup") return "card:" + await(api.joinGroup(tok, g)).id;
    if (op == "inviteGroupMember") return "card:" + await(api.inviteGroupMember(tok, g, "u2")).id;
    if (op == "acceptGroupInvite") return "card:" + await(api.acceptGroupInvite(tok, g)).id;
    if (op == "rejectGroupInvite") return groupDone(api.rejectGroupInvite(tok, g));
    if (op == "acceptGroupRequest") return "card:" + await(api.acceptGroupRequest(tok, g, "u2")).id;
    if (op == "rejectGroupRequest") return groupDone(api.rejectGroupRequest(tok, g, "u2"));
    if (op == "leaveGroup") return groupDone(api.leaveGroup(tok, g));
    if (op == "setGroupMemberRole") return "card:" + await(api.setGroupMemberRole(tok, g, "admin", "u2")).id;
    // An empty end moment must leave suspended_until out of the body.
    if (op == "moderateGroupMember") {
        const std::optional<Instant> until;
        return "member:" + await(api.moderateGroupMember(tok, "mute", g, until, "u2")).userId;
    }
    // Same call with an end moment. The offset of +02:00 is deliberate: 03:04:05 there is 01:04:05
    // in UTC, so the row shows that the moment is converted and not copied as text.
    if (op == "moderateUntil") {
        const std::optional<Instant> until = groupAt("2027-01-02T03:04:05+02:00");
        return "member:" + await(api.moderateGroupMember(tok, "suspend", g, until, "u2")).userId;
    }
    if (op == "listGroupMembers") {
        const GroupMemberListPage page = await(api.listGroupMembers(tok, g));
        return memberList(page.items) + '/' + QString::number(page.total);
    }
    if (op == "listGroupRequests") return memberList(await(api.listGroupRequests(tok, g)));
    if (op == "listGroupBlocked") return memberList(await(api.listGroupBlocked(tok, g)));
    // A QSet has no fixed order, so the ids are sorted to make the text comparable. The sort is by
    // text, not by number: m10 comes before m2, and m1000 before m101.
    if (op == "listGroupMemberIds") {
        const QSet<QString> ids = await(api.listGroupMemberIds(tok, g));
        QStringList sorted(ids.begin(), ids.end());
        sorted.sort();
        return "ids:" + sorted.join(',');
    }
    if (op == "listGroupPosts") return paged(await(api.listGroupPosts(tok, g, "news")));
    if (op == "createGroupPost")
        return "post:" + await(api.createGroupPost(tok, "Hi", g, "discussion",
                                                   QStringLiteral(" https://x.nl "), "Hello"))
                             .id;
    if (op == "createGroupPostBlankLink")
        return "post:" + await(api.createGroupPost(tok, "Hi", g, "news", QStringLiteral("   "), "Hello")).id;
    // The fields are set in the reverse of the order the body must have, so the row proves that
    // the order comes from the client and not from the assignments.
    if (op == "patchGroupPost") {
        GroupPostChanges changes;
        changes.locked = true;
        changes.body = QStringLiteral("New");
        changes.title = QStringLiteral("T");
        return "post:" + await(api.patchGroupPost(tok, g, "p1", changes)).id;
    }
    // No field is set, which must still send a request, with an empty object as its body.
    if (op == "patchGroupPostEmpty") {
        const GroupPostChanges none;
        return "post:" + await(api.patchGroupPost(tok, g, "p1", none)).id;
    }
    if (op == "reactGroupPost")
        return "post:" + await(api.reactGroupPost(tok, g, QStringLiteral("wow"), "p1")).id;
    if (op == "unreactGroupPost") return "post:" + await(api.reactGroupPost(tok, g, noText, "p1")).id;
    if (op == "listGroupComments") return paged(await(api.listGroupComments(tok, g, "p1")));
    if (op == "createGroupComment")
        return "comment:" + await(api.createGroupComment(tok, "Nice", g, "p1")).id;
    if (op == "deleteGroupComment") return groupDone(api.deleteGroupComment(tok, "c1", g, "p1"));
    if (op == "listGroupEvents") return paged(await(api.listGroupEvents(tok, g)));
    // Both numbers are exact in binary, so their JSON text is exactly 52.5 and -4.25 and the body
    // can be compared as a string.
    if (op == "createGroupEvent") {
        const std::optional<double> lat = 52.5, lon = -4.25;
        return "event:" + await(api.createGroupEvent(tok, "Bring lights", g, lat, lon, "Pier",
                                                     groupAt("2027-03-01T08:30:00Z"), "Night dive"))
                              .id;
    }
    // The empty second argument is the event's body text and is still sent as "", whereas the two
    // empty numbers leave latitude and longitude out. The moment 10:30 at +01:00 must go out as
    // 09:30 UTC.
    if (op == "patchGroupEvent")
        return "event:" + await(api.patchGroupEvent(tok, "", "e1", g, noNumber, noNumber, "Pier",
                                                    groupAt("2027-03-01T10:30:00+01:00"), "Night dive"))
                              .id;
    if (op == "deleteGroupEvent") return groupDone(api.deleteGroupEvent(tok, "e1", g));
    if (op == "putGroupRsvp") return groupDone(api.putGroupRsvp(tok, "e1", g, "maybe"));
    if (op == "addGroupEventHorizon") return groupDone(api.addGroupEventHorizon(tok, "e1", g));
    return QStringLiteral("unknown operation");
}

// One line of the refusal table, from which refusals_data makes a row. Moderation and
// listGroupMemberIds are left out because they answer a refusal differently: the first reports a
// code even when there is none, the second skips the refused pass. Both have their own tests
// below.
struct OpCase {
    // Must be a name that runGroupOp knows. It also becomes the name of the test row.
    const char *op;
    const char *method;
    const char *path;
    // A success status the operation takes, not always the sole one: createGroup is listed with
    // 200, yet the request rows also let it succeed with 201. refusals() derives a wrong status
    // from it, so the status derived must be one the operation does not take.
    int okStatus;
    // A copy key, not the text itself. refusals_data looks it up through t() when the rows are
    // built.
    const char *fallbackKey;
};

// Every operation that refuses with a group text, its request line and the status it accepts.
const OpCase refusingOps[] = {
    {"getGroup", "GET", "/groups/g1", 200, "groups"},
    {"createGroup", "POST", "/groups", 200, "groupCreate"},
    {"patchGroup", "PATCH", "/groups/g1", 200, "save"},
    {"deleteGroup", "DELETE", "/groups/g1", 204, "groups"},
    {"joinGroup", "POST", "/groups/g1/join", 200, "groupJoin"},
    {"inviteGroupMember", "POST", "/groups/g1/invites", 200, "groupInviteLinkedOnly"},
    {"acceptGroupInvite", "POST", "/groups/g1/members/me/accept", 200, "accept"},
    {"rejectGroupInvite", "POST", "/groups/g1/members/me/reject", 204, "decline"},
    {"acceptGroupRequest", "POST", "/groups/g1/members/u2/accept", 200, "accept"},
    {"rejectGroupRequest", "POST", "/groups/g1/members/u2/reject", 204, "decline"},
    {"leaveGroup", "POST", "/groups/g1/members/me/leave", 204, "groupLeave"},
    {"setGroupMemberRole", "POST", "/groups/g1/members/u2/role", 200, "save"},
    {"listMyGroups", "GET", "/me/groups", 200, "groups"},
    {"discoverGroups", "GET", "/groups", 200, "groupsDiscover"},
    {"listGroupMembers", "GET", "/groups/g1/members", 200, "groupMembers"},
    {"listGroupRequests", "GET", "/groups/g1/members", 200, "groupMembers"},
    {"listGroupBlocked", "GET", "/groups/g1/members", 200, "groupMembers"},
    {"listGroupPosts", "GET", "/groups/g1/posts", 200, "groups"},
    {"createGroupPost", "POST", "/groups/g1/posts", 201, "groups"},
    {"patchGroupPost", "PATCH", "/groups/g1/posts/p1", 200, "groups"},
    {"reactGroupPost", "PUT", "/groups/g1/posts/p1/reactions", 200, "groups"},
    {"listGroupComments", "GET", "/groups/g1/posts/p1/comments", 200, "groups"},
    {"createGroupComment", "POST", "/groups/g1/posts/p1/comments", 201, "groups"},
    {"deleteGroupComment", "DELETE", "/groups/g1/posts/p1/comments/c1", 204, "groups"},
    {"listGroupEvents", "GET", "/groups/g1/events", 200, "groupEvents"},
    {"createGroupEvent", "POST", "/groups/g1/events", 201, "groupEvents"},
    {"patchGroupEvent", "PATCH", "/groups/g1/events/e1", 200, "groupEvents"},
    {"deleteGroupEvent", "DELETE", "/groups/g1/events/e1", 204, "groupEvents"},
    {"putGroupRsvp", "PUT", "/groups/g1/events/e1/rsvp", 200, "save"},
    {"addGroupEventHorizon", "POST", "/groups/g1/events/e1/horizon", 204, "groupAddToHorizon"},
};

// Turns the outcome into text: the result itself, "refused:<message>" with optional status and
// code, "decoding" or "transport". An exception of another type is not caught and so still fails
// the test.
QString groupOutcome(HttpPelarvindeApi &api, const QString &op) {
    try {
        return runGroupOp(api, op);
    } catch (const ApiException &e) {
        QString out = "refused:" + e.message;
        // Status and code are added when they are present, whatever their value. A refusal over an
        // unusable body in a success answer has no status and ends after the message, while a code
        // that is present but empty still prints "|code=", which moderationFailures relies on.
        if (e.statusCode) out += '|' + QString::number(*e.statusCode);
        if (e.code) out += "|code=" + *e.code;
        return out;
    } catch (const JsonReadError &) {
        return QStringLiteral("decoding");
    } catch (const TransportError &) {
        return QStringLiteral("transport");
    }
}

// Gives comma-separated JSON objects without the surrounding brackets, so that a caller can join
// two runs into one page. The ids count up from `from`: members(50, 2) holds m50 and m51. A count
// of zero gives an empty string.
QByteArray members(int from, int count, const char *status = "active") {
    QByteArray items;
    for (int i = from; i < from + count; ++i) {
        if (!items.isEmpty()) items += ',';
        items += "{\"user_id\":\"m" + QByteArray::number(i) + "\",\"status\":\"" + status + "\"}";
    }
    return items;
}

// Answers member pages out of `active` members and `pending` requests, as the service pages them.
FakeService::Handler memberPages(int active, int pending, int pageStatus = 200) {
    // Captures by value, because the handler is called long after memberPages has returned.
    return [=](const FakeRequest &r) {
        // The pending parameter decides which of the two lists is being read; a query without it
        // reads the active members.
        const bool asksPending = r.query.queryItemValue(QStringLiteral("pending")) == QLatin1String("true");
        // pageStatus refuses the active pass alone. The pending pass still answers with 200, which
        // lets memberIdsSkipARefusedPass tell the two apart.
        if (!asksPending && pageStatus != 200) return FakeReply::json(pageStatus, "{}");
        const int total = asksPending ? pending : active;
        const int offset = r.query.queryItemValue(QStringLiteral("offset")).toInt();
        // Page size is fixed at 50, whatever limit the query names. With a total of 120, offset
        // 100 gives 20 members, and an offset past the end gives none instead of a negative count.
        const int n = qMax(0, qMin(50, total - offset));
        // Pending ids start at 1000, so they do not collide with active ones as long as there are
        // at most 1000 of those. The expected count of 123 for 120 active and 3 pending members
        // depends on that.
        QByteArray items = asksPending ? members(1000 + offset, n, "requested") : members(offset, n);
        return FakeReply::json(200,
                               "{\"items\":[" + items + "],\"total\":" + QByteArray::number(total) + "}");
    };
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// _data, which fills its rows. Rename such a pair together, or the test loses its data.
class GroupEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row streams its values in the order of these columns, and requests() fetches them by the
    // same names and types. A plain string literal is stored as QString, which is why the method
    // is a QString column and the answers are wrapped in QByteArray explicitly.
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");

        const QByteArray card = "{\"id\":\"g1\",\"name\":\"Reefers\"}";
        const QByteArray post = "{\"id\":\"p1\",\"title\":\"T\"}";
        const QByteArray event = "{\"id\":\"e1\",\"title\":\"Night dive\"}";
        // The reference return type is needed: plain deduction would drop the reference, and the
        // values have to be streamed into the row that Qt Test keeps.
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

        // The 7 among the items is no object and must be skipped without failing the list.
        row("own groups") << "listMyGroups"
                          << "GET"
                          << "/me/groups"
                          << ""
                          << "" << 200 << QByteArray("{\"items\":[{\"id\":\"g1\"},7,{\"id\":\"g2\"}]}")
                          << "groups:g1,g2";
        // The outer spaces go, while the inner ampersand must be sent as %26, since a bare one
        // would start a new query parameter.
        row("discover: query trimmed, then offset and limit")
            << "discoverGroups"
            << "GET"
            << "/groups"
            << "q=reef%20%26%20wreck&offset=0&limit=20"
            << "" << 200 << QByteArray("{\"items\":[{\"id\":\"g3\"}]}") << "groups:g3";
        row("one group") << "getGroup"
                         << "GET"
                         << "/groups/g1"
                         << ""
                         << "" << 200 << card << "card:g1";
        // The operation takes no region, yet the body must carry the key with an empty value.
        // Bodies are compared as text, so the order of the keys counts as well.
        row("create: region always empty")
            << "createGroup"
            << "POST"
            << "/groups"
            << ""
            << "{\"name\":\"Reefers\",\"tagline\":\"Wet\",\"region\":\"\",\"visibility\":\"public\","
               "\"join_mode\":\"request\",\"member_user_ids\":[\"u2\",\"u3\"]}"
            << 201 << card << "card:g1";
        // A change sends neither region nor join_mode, unlike the creation above.
        row("change") << "patchGroup"
                      << "PATCH"
                      << "/groups/g1"
                      << ""
                      << "{\"name\":\"Reefers\",\"tagline\":\"Dry\",\"visibility\":\"private\"}" << 200
                      << card << "card:g1";
        row("delete") << "deleteGroup"
                      << "DELETE"
                      << "/groups/g1"
                      << ""
                      << "" << 204 << QByteArray() << "ok";
        row("join") << "joinGroup"
                    << "POST"
                    << "/groups/g1/join"
                    << ""
                    << "" << 200 << card << "card:g1";
        row("invite") << "inviteGroupMember"
                      << "POST"
                      << "/groups/g1/invites"
                      << ""
                      << "{\"user_id\":\"u2\"}" << 200 << card << "card:g1";
        // Shows that an operation answering with a card takes 201 as well as the 200 listed in
        // refusingOps.
        row("accept an invitation with 201") << "acceptGroupInvite"
                                             << "POST"
                                             << "/groups/g1/members/me/accept"
                                             << ""
                                             << "" << 201 << card << "card:g1";
        row("decline an invitation") << "rejectGroupInvite"
                                     << "POST"
                                     << "/groups/g1/members/me/reject"
                                     << ""
                                     << "" << 204 << QByteArray() << "ok";
        row("accept a request") << "acceptGroupRequest"
                                << "POST"
                                << "/groups/g1/members/u2/accept"
                                << ""
                                << "" << 200 << card << "card:g1";
        row("decline a request") << "rejectGroupRequest"
                                 << "POST"
                                 << "/groups/g1/members/u2/reject"
                                 << ""
                                 << "" << 204 << QByteArray() << "ok";
        row("leave") << "leaveGroup"
                     << "POST"
                     << "/groups/g1/members/me/leave"
                     << ""
                     << "" << 204 << QByteArray() << "ok";
        row("role") << "setGroupMemberRole"
                    << "POST"
                    << "/groups/g1/members/u2/role"
                    << ""
                    << "{\"role\":\"admin\"}" << 200 << card << "card:g1";
        row("moderate without an end") << "moderateGroupMember"
                                       << "POST"
                                       << "/groups/g1/members/u2/moderation"
                                       << ""
                                       << "{\"action\":\"mute\"}" << 200
                                       << QByteArray("{\"user_id\":\"u2\",\"muted\":true}") << "member:u2";
        // The moment goes out with milliseconds and a Z, after conversion from +02:00.
        row("suspend until a moment, written in UTC")
            << "moderateUntil"
            << "POST"
            << "/groups/g1/members/u2/moderation"
            << ""
            << "{\"action\":\"suspend\",\"suspended_until\":\"2027-01-02T01:04:05.000Z\"}" << 200
            << QByteArray("{\"user_id\":\"u2\"}") << "member:u2";
        // One item with a total of 1 means that the list is complete, so no second page may be
        // asked for; requests() checks that a single request was made.
        row("members: the first page, which holds them all")
            << "listGroupMembers"
            << "GET"
            << "/groups/g1/members"
            << "offset=0&limit=50"
            << "" << 200 << QByteArray("{\"items\":[{\"user_id\":\"u2\"}],\"total\":1}") << "members:u2/1";
        // The active u3 in the answer must be dropped by the client, so the blocked parameter
        // alone is not relied on. This query has no offset, because just one page is read.
        row("blocked: one page, only the banned")
            << "listGroupBlocked"
            << "GET"
            << "/groups/g1/members"
            << "limit=50&blocked=true"
            << "" << 200
            << QByteArray("{\"items\":[{\"user_id\":\"u2\",\"status\":\"banned\"},"
                          "{\"user_id\":\"u3\",\"status\":\"active\"},"
                          "{\"user_id\":\"u4\",\"status\":\"banned\"}],\"total\":3}")
            << "members:u2,u4";
        // The fractional offset 2.9 is cut to 2, and the absent limit becomes 20.
        row("posts of a kind") << "listGroupPosts"
                               << "GET"
                               << "/groups/g1/posts"
                               << "kind=news"
                               << "" << 200
                               << QByteArray("{\"items\":[{\"id\":\"p1\"}],\"total\":5,\"offset\":2.9}")
                               << "paged:p1/5/2/20";
        row("new post: link trimmed")
            << "createGroupPost"
            << "POST"
            << "/groups/g1/posts"
            << ""
            << "{\"kind\":\"discussion\",\"title\":\"Hello\",\"body\":\"Hi\",\"link_url\":\"https://x.nl\"}"
            << 201 << post << "post:p1";
        // A link of nothing but spaces is empty once trimmed, and then the key is left out
        // altogether instead of being sent as "".
        row("new post: blank link left out")
            << "createGroupPostBlankLink"
            << "POST"
            << "/groups/g1/posts"
            << ""
            << "{\"kind\":\"news\",\"title\":\"Hello\",\"body\":\"Hi\"}" << 201 << post << "post:p1";
        row("post change in fixed order")
            << "patchGroupPost"
            << "PATCH"
            << "/groups/g1/posts/p1"
            << ""
            << "{\"title\":\"T\",\"body\":\"New\",\"locked\":true}" << 200 << post << "post:p1";
        // The body is "{}" and not empty, so the Content-Type header is still expected here.
        row("post change with nothing") << "patchGroupPostEmpty"
                                        << "PATCH"
                                        << "/groups/g1/posts/p1"
                                        << ""
                                        << "{}" << 200 << post << "post:p1";
        row("reaction") << "reactGroupPost"
                        << "PUT"
                        << "/groups/g1/posts/p1/reactions"
                        << ""
                        << "{\"kind\":\"wow\"}" << 200 << post << "post:p1";
        // The null must be written out: it is what says that the reaction is withdrawn.
        row("reaction taken back") << "unreactGroupPost"
                                   << "PUT"
                                   << "/groups/g1/posts/p1/reactions"
                                   << ""
                                   << "{\"kind\":null}" << 200 << post << "post:p1";
        // The text item is skipped, but the total is the one from the answer and not a count of
        // the items kept. The absent offset reads as 0, and the given limit of 50 replaces the
        // default.
        row("comments") << "listGroupComments"
                        << "GET"
                        << "/groups/g1/posts/p1/comments"
                        << ""
                        << "" << 200
                        << QByteArray("{\"items\":[{\"id\":\"c1\"},\"x\"],\"total\":1,\"limit\":50}")
                        << "paged:c1/1/0/50";
        row("new comment") << "createGroupComment"
                           << "POST"
                           << "/groups/g1/posts/p1/comments"
                           << ""
                           << "{\"body\":\"Nice\"}" << 201 << QByteArray("{\"id\":\"c9\"}") << "comment:c9";
        row("delete comment") << "deleteGroupComment"
                              << "DELETE"
                              << "/groups/g1/posts/p1/comments/c1"
                              << ""
                              << "" << 204 << QByteArray() << "ok";
        // Neither offset nor limit is in the answer, so the defaults 0 and 20 show up in the
        // result.
        row("events") << "listGroupEvents"
                      << "GET"
                      << "/groups/g1/events"
                      << ""
                      << "" << 200 << QByteArray("{\"items\":[{\"id\":\"e1\"},{\"id\":\"e2\"}],\"total\":2}")
                      << "paged:e1,e2/2/0/20";
        // The position is sent as two numbers at the end of the body; compare the next row, where
        // both keys are absent.
        row("new event with a position") << "createGroupEvent"
                                         << "POST"
                                         << "/groups/g1/events"
                                         << ""
                                         << "{\"title\":\"Night dive\",\"body\":\"Bring "
                                            "lights\",\"starts_at\":\"2027-03-01T08:30:00.000Z\","
                                            "\"place_text\":\"Pier\",\"latitude\":52.5,\"longitude\":-4.25}"
                                         << 201 << event << "event:e1";
        // An empty body text is still sent, so that a change can clear it, while a missing
        // position gives no keys at all.
        row("event change without a position")
            << "patchGroupEvent"
            << "PATCH"
            << "/groups/g1/events/e1"
            << ""
            << "{\"title\":\"Night dive\",\"body\":\"\",\"starts_at\":\"2027-03-01T09:30:00.000Z\","
               "\"place_text\":\"Pier\"}"
            << 200 << event << "event:e1";
        row("delete event") << "deleteGroupEvent"
                            << "DELETE"
                            << "/groups/g1/events/e1"
                            << ""
                            << "" << 204 << QByteArray() << "ok";
        // Succeeds with 200 and a body, whereas the other rows that expect "ok" use an empty 204.
        row("reply") << "putGroupRsvp"
                     << "PUT"
                     << "/groups/g1/events/e1/rsvp"
                     << ""
                     << "{\"status\":\"maybe\"}" << 200 << QByteArray("{}") << "ok";
        row("to the horizon") << "addGroupEventHorizon"
                              << "POST"
                              << "/groups/g1/events/e1/horizon"
                              << ""
                              << "" << 204 << QByteArray() << "ok";
    }
    // Runs one row: the route answers as the row says, the outcome is compared first, and then the
    // recorded request is taken apart. Because the outcome comes first, a refused call shows its
    // message in the failure text.
    void requests() {
        QFETCH(QString, op);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        ApiFixture f;
        signIn(f);
        // An empty answer column means a reply without a body, as the 204 rows need.
        f.fake.route(method.toLatin1(), path,
                     answer.isEmpty() ? FakeReply::empty(status) : FakeReply::json(status, answer));
        QCOMPARE(groupOutcome(*f.api, op), result);
        // Must come before first() below: a failed QCOMPARE returns from the function, so an empty
        // list is never read. It also catches a retry or an extra page request.
        QCOMPARE(f.fake.requests().size(), 1);
        const FakeRequest &sent = f.fake.requests().first();
        QCOMPARE(QString::fromLatin1(sent.method), method);
        // Path and query are compared in raw form, since decoding would hide whether the ampersand
        // in the search text was escaped.
        QCOMPARE(QString::fromUtf8(sent.rawPath), path);
        QCOMPARE(QString::fromUtf8(sent.rawQuery), query);
        QCOMPARE(QString::fromUtf8(sent.body), body);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
        // The header must be there exactly when a body is sent, so a POST without a body, such as
        // a join, must not have it.
        QCOMPARE(sent.hasHeader("Content-Type"), !body.isEmpty());
    }

    // The fallback is looked up by key and not spelled out, so rewording the copy does not break
    // these rows.
    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("okStatus");
        QTest::addColumn<QString>("fallback");
        for (const OpCase &c : refusingOps)
            QTest::newRow(c.op) << c.op << c.method << c.path << c.okStatus << t(c.fallbackKey);
    }
    void refusals() {
        // Each refusal with its status and the service's detail as the code: the fallback,
        // the groups label for a 404, the group code's text, the service's own words.
        QFETCH(QString, op);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, okStatus);
        QFETCH(QString, fallback);
        // The third value is the message with its status and code, without the "refused:" prefix.
        // "Internal Server Error" is kept as the code but not shown, so the fallback stands in for
        // it. An unknown detail such as "Title is too long" is shown as it is, and a body that is
        // no JSON leaves the code out.
        const QList<std::tuple<int, QByteArray, QString>> answers{
            {400, "{}", fallback + "|400"},
            {500, "{\"detail\":\"Internal Server Error\"}", fallback + "|500|code=Internal Server Error"},
            {502, "<html>bad gateway</html>", fallback + "|502"},
            {404, "{\"detail\":\"Not found\"}", t("groups") + "|404|code=Not found"},
            {404, "", t("groups") + "|404"},
            {403, "{\"detail\":\"group_frozen\"}", t("errGroupFrozen") + "|403|code=group_frozen"},
            {409, "{\"detail\":\"group_last_admin\"}", t("errGroupLastAdmin") + "|409|code=group_last_admin"},
            {422, "{\"detail\":\"Title is too long\"}", QStringLiteral("Title is too long|422|code=Title is too long")},
        };
        ApiFixture f;
        signIn(f);
        // The same route is set anew for each answer on one fixture, so this relies on the latest
        // route replacing the earlier one.
        for (const auto &[status, body, message] : answers) {
            f.fake.route(method.toLatin1(), path, FakeReply::json(status, body));
            QCOMPARE(groupOutcome(*f.api, op), "refused:" + message);
        }
        // A success status other than the operation's own is refused too.
        const int wrong = okStatus == 200 ? 204 : 200;
        // An operation listed with 200 gets 204; those with 201 or 204 get 200. For a 201
        // operation the body is a readable object with an id, so it is the status and not the
        // content that causes the refusal.
        f.fake.route(method.toLatin1(), path,
                     wrong == 204 ? FakeReply::empty(204) : FakeReply::json(200, "{\"id\":\"x\"}"));
        // The message is the fallback followed by the status, with no code, since neither reply
        // has a detail.
        QCOMPARE(groupOutcome(*f.api, op), "refused:" + fallback + "|" + QString::number(wrong));
    }

    // An id that cannot stand as a path segment is refused before anything is sent. Besides the
    // empty string that goes for "..", which in a path means the parent and would point the
    // request elsewhere.
    void emptyIdsSendNothing() {
        ApiFixture f;
        signIn(f);
        // The operations give different types, so each is wrapped in a coroutine that awaits it
        // and drops the value; that gives them one type to loop over. The lambdas capture nothing,
        // so a suspended coroutine does not depend on a capture staying alive.
        const QList<std::pair<QString, std::function<QCoro::Task<>(HttpPelarvindeApi &)>>> ops{
            {t("groups"), [](HttpPelarvindeApi &a) -> QCoro::Task<> { co_await a.getGroup("tok", ""); }},
            {t("decline"),
             [](HttpPelarvindeApi &a) -> QCoro::Task<> { co_await a.rejectGroupRequest("tok", "g1", ".."); }},
            {t("groupModerateError"),
             [](HttpPelarvindeApi &a) -> QCoro::Task<> {
                 const std::optional<Instant> none;
                 co_await a.moderateGroupMember("tok", "mute", "g1", none, "");
             }},
            {t("groupEvents"),
             [](HttpPelarvindeApi &a) -> QCoro::Task<> { co_await a.deleteGroupEvent("tok", "", "g1"); }},
        };
        for (const auto &[message, run] : ops) {
            const auto failure = apiFailure(run(*f.api));
            QVERIFY(failure);
            QCOMPARE(failure->message, message);
        }
        // This one reports no failure for an empty group id but gives an empty set, in line with
        // its habit of skipping what is refused.
        QVERIFY(await(f.api->listGroupMemberIds("tok", "")).isEmpty());
        // Counts over the calls above together: no route was set, and none may have been asked
        // for.
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // Here the English wording itself is pinned, unlike the tests that look their texts up with
    // t(). A change to one of these sentences must be made here too.
    void groupCodes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The service's codes and what an English interface shows for them.
        const std::pair<const char *, const char *> codes[] = {
            {"group_size_cap", "This group is full."},
            {"group_last_admin", "The last admin cannot leave."},
            {"group_frozen", "This group is frozen."},
            {"group_post_locked", "This discussion is locked."},
            {"group_invite_not_linked", "You can only invite linked buddies."},
            {"group_already_member", "This buddy is already a member of the group."},
            {"group_member_blocked", "You cannot ask to join this group: an admin blocked you."},
            {"group_member_muted", "You are muted in this group and can only read."},
            {"group_suspend_past", "Pick a moment in the future."},
            {"group_moderate_admin",
             "You cannot mute, suspend or block an admin. Make them a regular member first."},
        };
        // All codes are sent with 403, although the service may use others: refusals() sends
        // group_last_admin with 409.
        for (const auto &[code, english] : codes)
            QTest::newRow(code) << 403 << QByteArray("{\"detail\":\"") + code + "\"}"
                                << QString::fromUtf8(english);
        // With other capitals it is no known code, so it is shown as if it were the service's own
        // words.
        QTest::newRow("code compared exactly")
            << 403 << QByteArray("{\"detail\":\"Group_Frozen\"}") << "Group_Frozen";
        QTest::newRow("detail kept untrimmed") << 400 << QByteArray("{\"detail\":\" full \"}") << " full ";
        // A number is turned into text and shown, whereas the null in the next row counts as no
        // detail and gives the fallback.
        QTest::newRow("number detail as text") << 400 << QByteArray("{\"detail\":42}") << "42";
        QTest::newRow("null detail") << 400 << QByteArray("{\"detail\":null}") << "fallback";
        // The code inside the array is not looked at. What remains is the 404, which picks the
        // groups label over the fallback.
        QTest::newRow("not an object") << 404 << QByteArray("[\"group_frozen\"]") << t("groups");
        // "Not found" is not shown as the service's own words here either; without the 404 it
        // leads to the fallback and not to the groups label.
        QTest::newRow("Not found on 400") << 400 << QByteArray("{\"detail\":\"Not found\"}") << "fallback";
    }
    // Calls groupErrorMessage directly, with no service in between, so status and body can be
    // paired freely.
    void groupCodes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // The expected sentences are English, so the language has to be set before the message is
        // looked up.
        UiCopy::bind(QStringLiteral("en"));
        QCOMPARE(groupErrorMessage(status, body, QStringLiteral("fallback")), message);
    }

    // Operations that answer with a card refuse an accepted status whose body is no object, using
    // their own fallback. They do not report "decoding", as createGroupPost does for text that is
    // no JSON.
    void cardAnswersThatAreNoObject() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/groups/g1/join", FakeReply::text(200, "welcome"));
        // No status follows the message: the 200 itself was fine, and it was the body that could
        // not be used.
        QCOMPARE(groupOutcome(*f.api, "joinGroup"), "refused:" + t("groupJoin"));
        f.fake.route("POST", "/groups/g1/join",
                     FakeReply::json(403, "{\"detail\":\"group_member_blocked\"}"));
        QCOMPARE(groupOutcome(*f.api, "joinGroup"), "refused:" + t("errGroupBlocked") + "|403|code=group_member_blocked");
        f.fake.route("POST", "/groups/g1/members/me/accept", FakeReply::empty(200));
        QCOMPARE(groupOutcome(*f.api, "acceptGroupInvite"), "refused:" + t("accept"));
        // The 201 is accepted and the body is valid JSON, so the array is the sole reason for the
        // refusal.
        f.fake.route("POST", "/groups/g1/members/u2/role", FakeReply::json(201, "[]"));
        QCOMPARE(groupOutcome(*f.api, "setGroupMemberRole"), "refused:" + t("save"));
    }

    void moderationFailures() {
        ApiFixture f;
        signIn(f);
        const QString path = QStringLiteral("/groups/g1/members/u2/moderation");
        f.fake.route("POST", path, FakeReply::json(409, "{\"detail\":\"group_moderate_admin\"}"));
        QCOMPARE(groupOutcome(*f.api, "moderateGroupMember"),
                 "refused:" + t("errGroupModerateAdmin") + "|409|code=group_moderate_admin");
        // Without a detail the code is still present but empty, hence the bare "code=" at the end.
        // The operations in refusingOps leave the code out for the same answer.
        f.fake.route("POST", path, FakeReply::json(400, "{}"));
        QCOMPARE(groupOutcome(*f.api, "moderateGroupMember"),
                 "refused:" + t("groupModerateError") + "|400|code=");
        f.fake.route("POST", path, FakeReply::json(404, "{\"detail\":\"Not found\"}"));
        QCOMPARE(groupOutcome(*f.api, "moderateGroupMember"),
                 "refused:" + t("groups") + "|404|code=Not found");
        // The status is accepted, but neither the array here nor the plain text below is a member,
        // so both end in the moderation text without a status.
        f.fake.route("POST", path, FakeReply::json(200, "[1]"));
        QCOMPARE(groupOutcome(*f.api, "moderateGroupMember"), "refused:" + t("groupModerateError"));
        f.fake.route("POST", path, FakeReply::text(200, "ok"));
        QCOMPARE(groupOutcome(*f.api, "moderateGroupMember"), "refused:" + t("groupModerateError"));
    }

    // Fixes how lenient each list is. The two group lists read as empty even when the body is no
    // JSON; posts report "decoding" for that, but take valid JSON of another shape as an empty
    // page.
    void answersOfAnotherShape_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        // The array holds a usable group, yet the result is empty: items are read from the "items"
        // key of an object and nowhere else.
        QTest::newRow("own groups: array") << "listMyGroups"
                                           << "/me/groups" << QByteArray("[{\"id\":\"g1\"}]") << "groups:";
        QTest::newRow("own groups: not JSON") << "listMyGroups"
                                              << "/me/groups" << QByteArray("oops") << "groups:";
        QTest::newRow("discover: null") << "discoverGroups"
                                        << "/groups" << QByteArray("null") << "groups:";
        // An empty page gets the defaults: total 0, offset 0 and limit 20.
        QTest::newRow("posts: array") << "listGroupPosts"
                                      << "/groups/g1/posts" << QByteArray("[]") << "paged:/0/0/20";
        QTest::newRow("posts: not JSON") << "listGroupPosts"
                                         << "/groups/g1/posts" << QByteArray("oops") << "decoding";
        QTest::newRow("comments: array")
            << "listGroupComments"
            << "/groups/g1/posts/p1/comments" << QByteArray("[{\"id\":\"c1\"}]") << "paged:/0/0/20";
        QTest::newRow("events: text") << "listGroupEvents"
                                      << "/groups/g1/events" << QByteArray("\"x\"") << "paged:/0/0/20";
        QTest::newRow("members: array") << "listGroupMembers"
                                        << "/groups/g1/members" << QByteArray("[]") << "members:/0";
        QTest::newRow("blocked: array") << "listGroupBlocked"
                                        << "/groups/g1/members" << QByteArray("[]") << "members:";
        QTest::newRow("requests: array") << "listGroupRequests"
                                         << "/groups/g1/members" << QByteArray("[]") << "members:";
        QTest::newRow("new post: not JSON") << "createGroupPost"
                                            << "/groups/g1/posts" << QByteArray("oops") << "decoding";
    }
    void answersOfAnotherShape() {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        ApiFixture f;
        signIn(f);
        // createGroupPost refuses 200, so it has to get 201 here or the unreadable body would
        // never be reached.
        const int status = op == "createGroupPost" ? 201 : 200;
        // The method follows from the name: a "create" operation posts, and the other rows in this
        // table are reads.
        f.fake.route(op.startsWith("create") ? "POST" : "GET", path, FakeReply::json(status, answer));
        QCOMPARE(groupOutcome(*f.api, op), result);
    }

    void memberIdsReadEveryPageOfBothPasses() {
        ApiFixture f;
        signIn(f);
        // Needs three pages for the 120 active members (50, 50 and 20) and one for the 3 pending
        // requests.
        f.fake.route("GET", "/groups/g1/members", memberPages(120, 3));
        const QString ids = groupOutcome(*f.api, "listGroupMemberIds");
        // mid(4) cuts off "ids:". The 123 is 120 active plus 3 pending members, with no id shared
        // between the passes.
        QCOMPARE(ids.mid(4).split(',').size(), 123);
        QVERIFY(ids.contains("m0,") && ids.contains("m119") && ids.contains("m1002"));
        QStringList queries;
        for (const auto &r : f.fake.requests())
            queries << QString::fromUtf8(r.rawQuery);
        // The passes run in this order, active first, and the second starts again at offset 0.
        // Page order matters too, as the queries are compared as a list.
        QCOMPARE(queries, QStringList({"offset=0&limit=50", "offset=50&limit=50", "offset=100&limit=50",
                                       "offset=0&limit=50&pending=true"}));
    }

    // A group of more than one page shows every member, read page after page.
    void membersReadEveryPage() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/groups/g1/members", memberPages(120, 3));
        const QString got = groupOutcome(*f.api, "listGroupMembers");
        QVERIFY(got.endsWith("/120"));
        // mid(8) cuts off "members:", and section() then keeps what stands before the slash, so
        // the total is not counted as part of the last id.
        QCOMPARE(got.mid(8).section('/', 0, 0).split(',').size(), 120);
        // "m119/" means that the last member stands right before the total, so the pages were
        // joined in order. The absent m1000 shows that pending requests are not mixed in.
        QVERIFY(got.contains("m0,") && got.contains("m119/") && !got.contains("m1000"));
        QStringList queries;
        for (const auto &r : f.fake.requests())
            queries << QString::fromUtf8(r.rawQuery);
        QCOMPARE(queries, QStringList({"offset=0&limit=50", "offset=50&limit=50", "offset=100&limit=50"}));
        // A refused later page fails the list, as a refused first one does.
        f.fake.routeSequence("GET", "/groups/g1/members",
                             {FakeReply::json(200, "{\"items\":[" + members(0, 50) + "],\"total\":80}"),
                              FakeReply::json(403, "{\"detail\":\"Not a member\"}")});
        QVERIFY(groupOutcome(*f.api, "listGroupMembers").startsWith("refused:"));
    }

    void memberIdsSkipARefusedPass() {
        ApiFixture f;
        signIn(f);
        // The 403 goes to the active pass alone, so the ids that remain are the three pending ones
        // from m1000 on.
        f.fake.route("GET", "/groups/g1/members", memberPages(120, 3, 403));
        QCOMPARE(groupOutcome(*f.api, "listGroupMemberIds"), QStringLiteral("ids:m1000,m1001,m1002"));
        // One request per pass: the refused active pass is given up after its first page and not
        // continued at the next offset.
        QCOMPARE(f.fake.requests().size(), 2);
    }

    void memberIdsStopAtTwentyPages() {
        // A service that keeps claiming more members is read for 20 pages a pass, no more.
        ApiFixture f;
        signIn(f);
        // 5000 members would take 100 pages of 50, well past the limit. Cut off after 20 pages,
        // the pass yields 20 * 50 = 1000 ids.
        f.fake.route("GET", "/groups/g1/members", memberPages(5000, 0));
        QCOMPARE(groupOutcome(*f.api, "listGroupMemberIds").mid(4).split(',').size(), 1000);
        QCOMPARE(f.fake.requests().size(), 21); // 20 member pages and one empty pending page
    }

    // Skipping a pass is for refusals by status. A dropped connection, or a 200 with an unreadable
    // body, must reach the caller, or an incomplete set would look like a complete one.
    void memberIdsLetTransportFailuresThrough() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/groups/g1/members", FakeReply::drop());
        QCOMPARE(groupOutcome(*f.api, "listGroupMemberIds"), QStringLiteral("transport"));
        f.fake.route("GET", "/groups/g1/members", FakeReply::text(200, "oops"));
        QCOMPARE(groupOutcome(*f.api, "listGroupMemberIds"), QStringLiteral("decoding"));
    }

    void joinRequestsArePagedAndFiltered() {
        ApiFixture f;
        signIn(f);
        // Pending pages that also carry members who are already active.
        f.fake.route("GET", "/groups/g1/members", [](const FakeRequest &r) {
            // A page holds 49 requests and one active member. At offset 50 those are m50 to m98
            // plus the active m550. The total of 120 ends the reading after offset 100, since 100
            // + 50 is past it.
            const int offset = r.query.queryItemValue(QStringLiteral("offset")).toInt();
            const QByteArray items = members(offset, 49, "requested") + ',' + members(500 + offset, 1);
            return FakeReply::json(200, "{\"items\":[" + items + "],\"total\":120}");
        });
        const QString got = groupOutcome(*f.api, "listGroupRequests");
        // Three pages of 49 requests give 147, the active member of each page being left out.
        QCOMPARE(got.mid(8).split(',').size(), 3 * 49);
        QVERIFY(!got.contains("m500"));
        QStringList queries;
        for (const auto &r : f.fake.requests())
            queries << QString::fromUtf8(r.rawQuery);
        // The offset moves by 50, the full page, and not by the 49 entries kept; otherwise later
        // pages would overlap the earlier ones.
        QCOMPARE(queries, QStringList({"offset=0&limit=50&pending=true", "offset=50&limit=50&pending=true",
                                       "offset=100&limit=50&pending=true"}));
    }

    void joinRequestsStopAtAnEmptyPageAndFailOnARefusedOne() {
        ApiFixture f;
        signIn(f);
        // The service claims 80 but sends nothing. An empty page has to end the reading, as the
        // claimed total would never be reached.
        f.fake.route("GET", "/groups/g1/members", FakeReply::json(200, "{\"items\":[],\"total\":80}"));
        QCOMPARE(groupOutcome(*f.api, "listGroupRequests"), QStringLiteral("members:"));
        QCOMPARE(f.fake.requests().size(), 1);
        // The first page is full and below the total, so a second one is asked for and refused.
        // The requests already read are dropped and the whole call fails with the text for the
        // code.
        f.fake.routeSequence(
            "GET", "/groups/g1/members",
            {FakeReply::json(200, "{\"items\":[" + members(0, 50, "requested") + "],\"total\":80}"),
             FakeReply::json(403, "{\"detail\":\"group_frozen\"}")});
        QCOMPARE(groupOutcome(*f.api, "listGroupRequests"), "refused:" + t("errGroupFrozen") + "|403|code=group_frozen");
    }

    // Covers a list and a card operation. listMyGroups reads an unusable body as an empty list,
    // but a dropped connection must not look like having no groups.
    void transportFailuresReachTheCaller() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/me/groups", FakeReply::drop());
        QCOMPARE(groupOutcome(*f.api, "listMyGroups"), QStringLiteral("transport"));
        f.fake.route("POST", "/groups/g1/join", FakeReply::drop());
        QCOMPARE(groupOutcome(*f.api, "joinGroup"), QStringLiteral("transport"));
    }

    void blankDiscoverQuerySendsNoQ() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/groups", FakeReply::json(200, "{\"items\":[]}"));
        // Spaces alone are trimmed to nothing, and then the q parameter is left out instead of
        // being sent empty.
        await(f.api->discoverGroups("tok", "   "));
        QCOMPARE(f.fake.requests().first().rawQuery, QByteArray("offset=0&limit=20"));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file
// and not in a header; without it the class's meta-object code would be missing at link time.
PELARVINDE_TEST(GroupEndpointsTest)
#include "tst_groupendpoints.moc"
