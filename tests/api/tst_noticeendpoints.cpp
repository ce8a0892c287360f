/*
 * Checks how the API client lists notifications and marks them read, against a fake service whose
 * replies are scripted per route. Each test builds its own fixture, signs in, sets the replies,
 * awaits a client call, then compares the result with the requests the fake recorded. Routes have
 * to be in place before the call that meets them, and a later reply for the same route takes over
 * from the earlier one. Tests with a _data partner run once per row of that table, as Qt Test
 * pairs them by name.
 */
#include "accesstoken.h"
#include "api/json/jsonread.h"
#include "endpointcases.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

using namespace testing;

namespace {

// The payload is pasted in as raw JSON, neither quoted nor checked, so a caller can pass an
// object, a number or broken text. The id and kind are not escaped either, so they must not hold
// quotes or backslashes.
QByteArray notice(const char *id, const char *kind, const char *payload = "{}") {
    return QByteArray("{\"id\":\"") + id + "\",\"kind\":\"" + kind + "\",\"payload\":" + payload + '}';
}

// Keeps the order of the list and any repeats, so comparing ids also checks the order of the
// notices.
QStringList idsOf(const QList<AppNotification> &list) {
    QStringList ids;
    for (const auto &n : list)
        ids << n.id;
    return ids;
}

} // namespace

class NoticeEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listing_data() {
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QStringList>("ids");
        // The null between the two notices is skipped without failing the list, and a notice of
        // the unfamiliar kind "x" is kept.
        QTest::newRow("all") << false << 200
                             << "[" + notice("n1", "chat") + ",null," + notice("n2", "x") + "]"
                             << QByteArray() << QStringList{"n1", "n2"};
        QTest::newRow("unread only") << true << 200 << "[" + notice("n1", "chat") + "]"
                                     << QByteArray("unread=true") << QStringList{"n1"};
        // The body is a good list, yet the result is empty: the 503 decides, and the caller gets
        // no exception.
        QTest::newRow("refused") << false << 503 << "[" + notice("n1", "chat") + "]" << QByteArray()
                                 << QStringList{};
        // Valid JSON of the wrong shape, an object where an array is due, also gives an empty
        // list. Text that cannot be read as JSON throws instead, as the nesting test shows.
        QTest::newRow("not a list") << false << 200 << notice("n1", "chat") << QByteArray() << QStringList{};
    }
    void listing() {
        QFETCH(bool, unreadOnly);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, query);
        QFETCH(QStringList, ids);
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/me/notifications", FakeReply::json(status, answer));
        QCOMPARE(idsOf(await(f.api->listNotifications(tok, unreadOnly))), ids);
        QCOMPARE(f.fake.requests().size(), 1);
        QCOMPARE(f.fake.requests().first().rawQuery, query);
    }

    // Read whole, a payload this deep (a 180 KB answer) would overflow the stack on its
    // first copy; it fails the listing as any malformed answer does.
    void aNoticeNestedTooDeepFailsLikeAMalformedAnswer() {
        ApiFixture f;
        signIn(f);
        // The brackets balance, so the depth is the one thing wrong with this payload.
        const QByteArray deep = QByteArray(90000, '[') + QByteArray(90000, ']');
        f.fake.route("GET", "/me/notifications",
                     FakeReply::json(200, "[" + notice("n1", "chat", deep) + "]"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.api->listNotifications(tok, false)));
        // Here the payload is a lone opening bracket, which the closing brace of the notice then
        // meets: broken syntax, with the same error type expected as for the depth.
        f.fake.route("GET", "/me/notifications", FakeReply::json(200, "[" + notice("n1", "chat", "[") + "]"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.api->listNotifications(tok, false)));
    }

    void avatarsComeFromTextMediaIdsOnly() {
        ApiFixture f;
        signIn(f);
        // Four cases in one answer: a text id whose image loads, a number in place of an id, a
        // text id whose image answers 404, and the first id again.
        f.fake.route("GET", "/me/notifications",
                     FakeReply::json(200, "[" + notice("a", "chat", "{\"avatar_media_id\":\"m1\"}") + "," +
                                              notice("b", "chat", "{\"avatar_media_id\":12}") + "," +
                                              notice("c", "chat", "{\"avatar_media_id\":\"bad\"}") + "," +
                                              notice("d", "chat", "{\"avatar_media_id\":\"m1\"}") + "]"));
        f.fake.route("GET", "/media/m1/content", FakeReply::text(200, "JPEG", "image/jpeg"));
        f.fake.route("GET", "/media/bad/content", FakeReply::json(404, "{}"));
        const QList<AppNotification> list = await(f.api->listNotifications(tok));
        // A missing or unreadable avatar costs the notice its picture, not its place in the list.
        QCOMPARE(idsOf(list), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(list[0].avatarBytes.value_or(QByteArray()), QByteArray("JPEG"));
        QVERIFY(!list[1].avatarBytes);
        QVERIFY(!list[2].avatarBytes);
        QCOMPARE(list[3].avatarBytes.value_or(QByteArray()), QByteArray("JPEG"));
        // The second notice of the same sender is served from the media cache.
        QCOMPARE(trail(f.fake),
                 (QStringList{"GET /me/notifications", "GET /media/m1/content", "GET /media/bad/content"}));
    }

    void markingOneIgnoresTheAnswer() {
        ApiFixture f;
        signIn(f);
        // A 500 here must not surface: the awaits below would throw and fail the test if the
        // client looked at the status.
        f.fake.route("POST", "/me/notifications/{id}/read", FakeReply::json(500, "{}"));
        await(f.api->markNotificationRead(tok, QStringLiteral("n 1")));
        // An empty id sends nothing, which is why the trail below holds a single request.
        await(f.api->markNotificationRead(tok, QString()));
        QCOMPARE(trail(f.fake), QStringList{"POST /me/notifications/n 1/read"});
        // The trail shows the decoded path. The raw one proves that the space in the id was
        // escaped as %20 before sending.
        QCOMPARE(f.fake.requests().first().rawPath, QByteArray("/me/notifications/n%201/read"));
        QVERIFY(f.fake.requests().first().body.isEmpty());
    }

    void markingAll_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("marked");
        QTest::newRow("counted") << 200 << QByteArray("{\"marked\":7}") << qint64(7);
        // The fraction is cut off, not rounded: 3.9 gives 3, where rounding would give 4.
        QTest::newRow("as a real") << 200 << QByteArray("{\"marked\":3.9}") << qint64(3);
        QTest::newRow("not said") << 200 << QByteArray("{}") << qint64(0);
        // A 200 without a usable "marked" counts as zero, whether the field is absent or the
        // answer is no object at all.
        QTest::newRow("not an object") << 200 << QByteArray("[7]") << qint64(0);
    }
    void markingAll() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(qint64, marked);
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/me/notifications/read-all", FakeReply::json(status, answer));
        QCOMPARE(await(f.api->markAllNotificationsRead(tok)), marked);
        QCOMPARE(f.fake.requests().size(), 1);
        QVERIFY(f.fake.requests().first().body.isEmpty());
        // With no body there must be no content type either.
        QVERIFY(!f.fake.requests().first().hasHeader("Content-Type"));
    }

    void markingAllWithoutTheRequestLeavesActionNoticesUnread_data() {
        QTest::addColumn<int>("status");
        // Both statuses are taken to mean that the service lacks the read-all request, and they
        // start the fallback: list the unread notices, then mark them one at a time.
        QTest::newRow("404") << 404;
        QTest::newRow("405") << 405;
    }
    void markingAllWithoutTheRequestLeavesActionNoticesUnread() {
        QFETCH(int, status);
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/me/notifications/read-all", FakeReply::json(status, "{}"));
        f.fake.route("GET", "/me/notifications",
                     FakeReply::json(200, "[" + notice("n1", "chat") + "," + notice("n2", "buddy_invite") +
                                              "," + notice("n3", "dive_validation_request") + "," +
                                              notice("n4", "dive_adopt_request") + "," +
                                              notice("n5", "group_invite") + "," +
                                              notice("n6", "group_join_request") + "," +
                                              notice("n7", "dive_validated") + "]"));
        f.fake.route("POST", "/me/notifications/{id}/read", FakeReply::json(500, "{}"));
        // Of the seven notices, n2 to n6 wait for the diver to act and stay unread, which leaves
        // n1 and n7. Both are counted although their requests are answered with 500, because
        // marking a single notice ignores the answer.
        QCOMPARE(await(f.api->markAllNotificationsRead(tok)), 2);
        QCOMPARE(trail(f.fake),
                 (QStringList{"POST /me/notifications/read-all", "GET /me/notifications",
                              "POST /me/notifications/n1/read", "POST /me/notifications/n7/read"}));
        QCOMPARE(f.fake.requests()[1].rawQuery, QByteArray("unread=true"));
    }

    void theFallbackStopsAtTheFirstFailure() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/me/notifications/read-all", FakeReply::json(404, "{}"));
        f.fake.route("GET", "/me/notifications",
                     FakeReply::json(200, "[" + notice("n1", "chat") + "," + notice("n2", "chat") + "," +
                                              notice("n3", "chat") + "]"));
        // A dropped connection, unlike a refusing status, does end the fallback: n1 has been sent,
        // n2 throws, and n3 is not tried.
        f.fake.route("POST", "/me/notifications/n2/read", FakeReply::drop());
        QVERIFY_THROWS_EXCEPTION(TransportError, await(f.api->markAllNotificationsRead(tok)));
        QCOMPARE(f.fake.count("POST", "/me/notifications/n1/read"), 1);
        QCOMPARE(f.fake.count("POST", "/me/notifications/n3/read"), 0);
    }

    void markingAllRefused() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/me/notifications/read-all", FakeReply::json(500, "{}"));
        // A 500 is a real refusal, not a sign that the request is unknown, so no fallback runs and
        // the single request is the whole trail.
        const auto failure = apiFailure(f.api->markAllNotificationsRead(tok));
        QVERIFY(failure);
        QCOMPARE(failure->message, UiCopy::t(QStringLiteral("errInboxClear")));
        QCOMPARE(failure->statusCode, 500);
        QCOMPARE(f.fake.requests().size(), 1);
    }
};

PELARVINDE_TEST(NoticeEndpointsTest)
#include "tst_noticeendpoints.moc"
