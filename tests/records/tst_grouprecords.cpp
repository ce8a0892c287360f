/*
 * Pins the readers for groups and what belongs to them: cards, memberships, modules, posts,
 * comments, events and the pages that carry them. Fractional counts are cut, unreadable date text
 * becomes an unset or default Instant, and entries that aren't objects are dropped from record
 * lists. Mistyped fields throw JsonReadError, and refusals() runs those cases through one table
 * for six readers. Pages come as named types read with fromJson and as the GroupPaged template
 * read with fromAnswer, which also copes with an answer that is no object.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/grouprecords.h"
#include "jsontext.h"
#include "testregistry.h"

class GroupRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardDefaultsAndFlags() {
        const auto bare = GroupCard::fromJson(j(R"({"viewer_status": "active"})"));
        QCOMPARE(bare.id, QString());
        QCOMPARE(bare.visibility, QStringLiteral("private"));
        QCOMPARE(bare.joinMode, QStringLiteral("invite"));
        QVERIFY(!bare.isPublic());
        // The viewer_status is "active", but both checks follow the membership object, which is
        // absent. The card below has a suspended viewer_status and an active membership, so
        // isSuspended and isActive are true at once.
        QVERIFY(!bare.isActive() && !bare.isAdmin());
        QVERIFY(bare.modules.isEmpty() && !bare.membership && !bare.viewerSuspendedUntil);

        const auto card = GroupCard::fromJson(j(R"({"id": "g1", "visibility": "public", "members_count": 12.9,
            "viewer_status": "suspended", "membership": {"role": "admin", "status": "active"},
            "modules": [{"id": "news", "enabled": false}, {"id": "events"}, "about"],
            "upcoming_events": [{"id": "e", "title": "Night dive", "starts_at": "2030-01-01T20:00:00Z"}, 3],
            "news_titles": ["a", 1], "discussion_titles": [{"id": "d", "created_at": "soon"}]})"));
        QVERIFY(card.isPublic() && card.isSuspended() && card.isActive() && card.isAdmin());
        QCOMPARE(card.membersCount, 12);
        // The bare word "about" is dropped, leaving news and events.
        QCOMPARE(card.modules.size(), 2);
        QVERIFY(!card.modules[0].enabled);
        // A module that doesn't mention enabled counts as switched on.
        QVERIFY(card.modules[1].enabled);

        QVERIFY(!GroupCard::fromJson(j(R"({"membership": "admin"})")).membership);
    }

    void suspensionIsHeldInLocalTime() {
        const auto card = GroupCard::fromJson(j(R"({"viewer_suspended_until": "2030-01-02T10:00:00Z"})"));
        QVERIFY(card.viewerSuspendedUntil);
        // The input is in UTC, but the value is held in local form. The next comparison shows that
        // it is still the same moment.
        QVERIFY(!card.viewerSuspendedUntil->isUtc());
        QCOMPARE(*card.viewerSuspendedUntil, *Instant::parseIso(u"2030-01-02T10:00:00Z"));
        // Empty and unreadable text both mean that no end of suspension is known; neither refuses
        // the card.
        for (const char *text :
             {R"({"viewer_suspended_until": ""})", R"({"viewer_suspended_until": "later"})"})
            QVERIFY(!GroupCard::fromJson(j(text)).viewerSuspendedUntil);
    }

    void refusals_data() {
        // Names the reader that refusals() picks. A row with a new name needs a branch there,
        // since an unmatched name reads nothing and fails for want of an exception.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("card numeric name") << "card" << QByteArray(R"({"name": 1})");
        QTest::newRow("card frozen as text") << "card" << QByteArray(R"({"frozen": "yes"})");
        QTest::newRow("card modules as object") << "card" << QByteArray(R"({"modules": {}})");
        QTest::newRow("card module enabled as text")
            << "card" << QByteArray(R"({"modules": [{"id": "news", "enabled": "no"}]})");
        QTest::newRow("card unkept avatar typed") << "card" << QByteArray(R"({"avatar_media_id": 5})");
        // Upcoming events are read along with the card, so one mistyped title or date refuses the
        // whole card, though a bare 3 in that list is passed over.
        QTest::newRow("card event title typed")
            << "card" << QByteArray(R"({"upcoming_events": [{"title": 5}]})");
        QTest::newRow("card event date typed")
            << "card" << QByteArray(R"({"upcoming_events": [{"starts_at": 5}]})");
        QTest::newRow("card news titles as text") << "card" << QByteArray(R"({"news_titles": "a"})");
        QTest::newRow("card membership muted typed")
            << "card" << QByteArray(R"({"membership": {"muted": 1}})");
        // Reactions map a name to a count, so a list is refused, and so is a count given as text.
        // A null count is accepted and reads as 0.
        QTest::newRow("post reactions as list") << "post" << QByteArray(R"({"reactions": [1]})");
        QTest::newRow("post reaction count as text")
            << "post" << QByteArray(R"({"reactions": {"heart": "2"}})");
        // A number is refused, whereas garbled text falls back to a default Instant in
        // postReactionsAndDates.
        QTest::newRow("post created_at as number") << "post" << QByteArray(R"({"created_at": 5})");
        QTest::newRow("post group id typed") << "post" << QByteArray(R"({"group_id": 5})");
        QTest::newRow("comment media id typed") << "comment" << QByteArray(R"({"media_id": 5})");
        QTest::newRow("event ends_at typed") << "event" << QByteArray(R"({"ends_at": 5})");
        QTest::newRow("event latitude as text") << "event" << QByteArray(R"({"latitude": "52"})");
        QTest::newRow("member page total as text") << "members" << QByteArray(R"({"total": "3"})");
        QTest::newRow("group page limit as text") << "groups" << QByteArray(R"({"limit": "3"})");
        QTest::newRow("group page bad card") << "groups" << QByteArray(R"({"items": [{"tagline": 1}]})");
    }
    void refusals() {
        QFETCH(QString, record);
        QFETCH(QByteArray, object);
        const Json json = Json::parse(object.toStdString());
        // The branches sit in a lambda that is called on the spot, which gives the macro a single
        // expression; the chosen reader's exception passes straight through it.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, [&] {
            if (record == "card")
                GroupCard::fromJson(json);
            else if (record == "post")
                GroupPost::fromJson(json);
            else if (record == "comment")
                GroupComment::fromJson(json);
            else if (record == "event")
                GroupEvent::fromJson(json);
            else if (record == "members")
                GroupMemberListPage::fromJson(json);
            else if (record == "groups")
                GroupListPage::fromJson(json);
        }());
    }

    void membershipDefaults() {
        const auto m = GroupMembership::fromJson(j(R"({"user_id": "u", "suspended_until": "never"})"));
        // A missing status reads as left and a missing role as member, so an incomplete answer
        // makes nobody active or an admin. The unreadable suspension date doesn't refuse the
        // record.
        QCOMPARE(m.status, QStringLiteral("left"));
        QCOMPARE(m.role, QStringLiteral("member"));
        QVERIFY(!m.isActive() && !m.isAdmin());
        QVERIFY(GroupMembership::fromJson(j(R"({"status": "active"})")).isActive());
    }

    void moduleWritesBothKeys() {
        const auto module = GroupModule::fromJson(j(R"({"id": "news"})"));
        // The default true is written out although the input left it out. Comparing the dumped
        // bytes also fixes the key order, id before enabled.
        QCOMPARE(json::dump(module.toJson()), QByteArray(R"({"id":"news","enabled":true})"));
    }

    void postReactionsAndDates() {
        const auto bare = GroupPost::fromJson(Json::object());
        // createdAt isn't optional, so a post without a date holds a default Instant, as does one
        // with garbled text; lastCommentAt is simply unset.
        QCOMPARE(bare.createdAt, Instant());
        QCOMPARE(bare.kind, QStringLiteral("discussion"));
        QVERIFY(bare.reactions.isEmpty() && !bare.lastCommentAt);

        const auto post = GroupPost::fromJson(
            j(R"({"created_at": "garbled", "reactions": {"thumb": 1, "heart": 2.0, "wow": null, "7": 3.9},
                 "comments_count": 4.5, "last_comment_at": "no date"})"));
        QCOMPARE(post.createdAt, Instant());
        // Entries keep the order of the JSON text: "7" stays last, where a sorted map would put it
        // first. Counts are cut, so 3.9 gives 3.
        QCOMPARE(post.reactions.entries,
                 (QList<QPair<QString, qint64>>{{"thumb", 1}, {"heart", 2}, {"wow", 0}, {"7", 3}}));
        QCOMPARE(post.reactions.value("heart"), 2);
        // A reaction that isn't there reads as 0, just like the stored null for "wow"; entries
        // tells the two apart.
        QCOMPARE(post.reactions.value("none"), 0);
        QCOMPARE(post.commentsCount, 4);
        QVERIFY(!post.lastCommentAt);
    }

    void eventsAndComments() {
        const auto event =
            GroupEvent::fromJson(j(R"({"yes_count": 3.7, "latitude": 52, "cancelled_at": "x"})"));
        // The event has no start, so it gets the default Instant, and the unreadable cancelled_at
        // doesn't refuse it.
        QCOMPARE(event.startsAt, Instant());
        QCOMPARE(event.yesCount, 3);
        QCOMPARE(*event.latitude, 52.0);
        QCOMPARE(event.placeText, QString());

        const auto comment = GroupComment::fromJson(j(R"({"id": "c", "post_id": "p", "created_at": "x"})"));
        QCOMPARE(comment.id, QStringLiteral("c"));
        QVERIFY(!comment.authorId);
    }

    void pages() {
        const auto members =
            GroupMemberListPage::fromJson(j(R"({"items": [{"user_id": "a"}, 1], "total": 7.2})"));
        QCOMPARE(members.items.size(), 1);
        QCOMPARE(members.total, 7);
        // The null is dropped, but the empty object counts as a card, since a card has no required
        // field.
        QCOMPARE(GroupListPage::fromJson(j(R"({"items": [{}, null], "total": 1.5})")).items.size(), 1);

        const auto posts =
            GroupPaged<GroupPost>::fromAnswer(j(R"({"items": [{"id": "p"}, "x"], "total": 9})"));
        QCOMPARE(posts.items.size(), 1);
        QCOMPARE(posts.total, 9);
        // The answer names neither offset nor limit, so the page falls back to 0 and 20.
        QCOMPARE(posts.offset, 0);
        QCOMPARE(posts.limit, 20);
        // A list in place of the object isn't read as items; it gives an empty page with the
        // default limit.
        const auto notAnObject = GroupPaged<GroupEvent>::fromAnswer(j("[1, 2]"));
        QVERIFY(notAnObject.items.isEmpty());
        QCOMPARE(notAnObject.limit, 20);
        // The offset may arrive as a float: 40.0 is read as 40.
        QCOMPARE(GroupPaged<GroupComment>::fromAnswer(j(R"({"offset": 40.0, "limit": 10})")).offset, 40);
    }
};

PELARVINDE_TEST(GroupRecordsTest)
#include "tst_grouprecords.moc"
