/*
 * Pins down how buddies, buddy links, merge candidates and share groups are read from JSON. Short
 * JSON texts are parsed and handed to a fromJson, and the tests then compare the fields or expect
 * a JsonReadError. Between them they draw the line between input that is forgiven, by a default,
 * an empty optional or a skipped element, and input that refuses the whole record. Fallback names
 * come from UiCopy in the language bound at that moment, so a test that binds another language
 * sets English again for those that follow.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/buddyrecords.h"
#include "api/records/sharerecords.h"
#include "jsontext.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

class BuddyRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A written link_status is kept as it stands; without one the status comes from
    // linked_user_id, "linked" when it holds text and "none" when it is empty. isLinked accepts
    // either the id or the status. isInvited gives way to a link, so the row with status "invited"
    // and a linked user reports linked and not invited.
    void buddyLinkState_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("invited");
        QTest::newRow("linked account, no status")
            << QByteArray(R"({"id": "b", "linked_user_id": "u1"})") << "linked" << true << false;
        QTest::newRow("empty linked account")
            << QByteArray(R"({"id": "b", "linked_user_id": ""})") << "none" << false << false;
        QTest::newRow("invited but linked")
            << QByteArray(R"({"id": "b", "linked_user_id": "u1", "link_status": "invited"})") << "invited"
            << true << false;
        QTest::newRow("invited") << QByteArray(R"({"id": "b", "link_status": "invited"})") << "invited"
                                 << false << true;
        QTest::newRow("linked by status")
            << QByteArray(R"({"id": "b", "link_status": "linked"})") << "linked" << true << false;
    }
    void buddyLinkState() {
        QFETCH(QByteArray, object);
        QFETCH(QString, status);
        QFETCH(bool, linked);
        QFETCH(bool, invited);
        const auto b = BuddyFiche::fromJson(Json::parse(object.toStdString()));
        QCOMPARE(b.linkStatus, status);
        QCOMPARE(b.isLinked(), linked);
        QCOMPARE(b.isInvited(), invited);
    }

    void buddyFieldsAndAvatar() {
        // A birthday that is text but not a date reads as absent, while the same field as a number
        // is refused in the list below. An absent name becomes empty text rather than a failure.
        const auto b = BuddyFiche::fromJson(j(R"({"id": "b1", "birthday": "someday", "phone_work": "+31",
            "professional_agency": "PADI", "link_invited_at": "2024-05-01T08:30:00Z"})"));
        QCOMPARE(b.name, QString());
        QVERIFY(!b.birthday);
        QCOMPARE(*b.phoneWork, QStringLiteral("+31"));
        QCOMPARE(*b.professionalAgency, QStringLiteral("PADI"));
        QCOMPARE(b.linkInvitedAt->toIsoUtc(), QStringLiteral("2024-05-01T08:30:00.000Z"));
        // withAvatar gives back a copy with the bytes added and the other fields kept; the last
        // check shows that the original is left without an avatar.
        const auto withAvatar = b.withAvatar("png");
        QCOMPARE(*withAvatar.avatarBytes, QByteArray("png"));
        QCOMPARE(*withAvatar.phoneWork, QStringLiteral("+31"));
        QVERIFY(!b.avatarBytes);

        for (const char *bad :
             {R"({"name": "x"})", R"({"id": 1})", R"({"id": "b", "email": 1})",
              R"({"id": "b", "birthday": 20240501})", R"({"id": "b", "link_status": true})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, BuddyFiche::fromJson(j(bad)));
    }

    void links() {
        // Spanish is bound so that the fallback for the peer's name shows it was taken from the
        // bound language. The name is compared before English returns, because UiCopy::t answers
        // in whichever language is bound when it is called.
        UiCopy::bind(QStringLiteral("es"));
        const auto l = BuddyLinkItem::fromJson(j(R"({"id": "l1", "buddy_id": 42, "created_at": "?"})"));
        QCOMPARE(l.direction, QStringLiteral("outbound"));
        QCOMPARE(l.status, QStringLiteral("pending"));
        QVERIFY(!l.isInbound());
        // A numeric buddy_id is turned into the text "42" and null leaves it absent, though a
        // numeric status further down is refused.
        QCOMPARE(*l.buddyId, QStringLiteral("42"));
        QCOMPARE(l.peerDisplayName, UiCopy::t(QStringLiteral("buddy")));
        QVERIFY(!l.createdAt);
        UiCopy::bind(QStringLiteral("en"));
        QVERIFY(BuddyLinkItem::fromJson(j(R"({"id": "l", "direction": "inbound"})")).isInbound());
        QVERIFY(!BuddyLinkItem::fromJson(j(R"({"id": "l", "buddy_id": null})")).buddyId);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, BuddyLinkItem::fromJson(j(R"({"id": "l", "status": 1})")));
    }

    void mergeCandidates() {
        // The dive count 3.9 is cut to 3, not rounded to 4, but the same count as text is refused
        // below. A missing reason becomes "name".
        const auto c = BuddyMergeCandidate::fromJson(
            j(R"({"target": {"id": "a"}, "source": {"id": "b"}, "dives": 3.9, "signatures": 1})"));
        QCOMPARE(c.target.id, QStringLiteral("a"));
        QCOMPARE(c.source.id, QStringLiteral("b"));
        QCOMPARE(c.reason, QStringLiteral("name"));
        QCOMPARE(c.dives, 3);
        QCOMPARE(c.signatures, 1);

        // Both sides must be there, be objects and carry an id; a candidate with only one readable
        // side is not kept.
        for (const char *bad : {R"({"source": {"id": "b"}})", R"({"target": {"id": "a"}})",
                                R"({"target": "a", "source": {"id": "b"}})",
                                R"({"target": {"id": "a"}, "source": {"name": "b"}})",
                                R"({"target": {"id": "a"}, "source": {"id": "b"}, "dives": "3"})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, BuddyMergeCandidate::fromJson(j(bad)));
    }

    void shares() {
        // Elements that are not objects, the 5 and "s2", are skipped without failing the group. A
        // dive with an unreadable start stays in the list and only loses its time. The site name
        // "Location" is the English fallback, so this test needs English bound.
        const auto g = ShareBuddyGroup::fromJson(j(R"({"user_id": "u", "email_masked": "a***@b.c",
            "dives": [5, {"id": "d1", "number": 12, "started_at": "x", "site_id": "s"}],
            "sites": [{"id": "s1"}, "s2"]})"));
        QCOMPARE(g.name, UiCopy::t(QStringLiteral("buddy")));
        QCOMPARE(g.dives.size(), 1);
        QCOMPARE(*g.dives[0].number, 12);
        QVERIFY(!g.dives[0].startedAt);
        QCOMPARE(g.sites.size(), 1);
        QCOMPARE(g.sites[0].name, QStringLiteral("Location"));
        QCOMPARE(g.sites[0].diveCount, 0);

        // Whole numbers are strict here: 12.0 is refused as a dive number although its value is
        // whole, unlike the merge counts, which cut off a fraction. A bad field inside one dive or
        // site refuses the whole group.
        for (const char *bad : {R"({"name": "x"})", R"({"user_id": "u", "avatar_media_id": 1})",
                                R"({"user_id": "u", "dives": [{"id": "d", "number": 12.0}]})",
                                R"({"user_id": "u", "sites": [{"id": "s", "dive_count": 1.5}]})",
                                R"({"user_id": "u", "sites": [{"name": "s"}]})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, ShareBuddyGroup::fromJson(j(bad)));
    }
};

PELARVINDE_TEST(BuddyRecordsTest)
#include "tst_buddyrecords.moc"
