/*
 * Checks the reading of notices, chat messages, chat threads and milestone unlocks. A notice can
 * come in through fromJson or through fromPushData; both bring its payload into the form of an
 * object, and the id getters and kind tests then work on the finished record. Most notice cases
 * therefore vary just the payload or the kind and look at what the getters return. The chat thread
 * slot changes the language bound in UiCopy, which outlives the slot, and binds English again
 * before it ends.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/chatrecords.h"
#include "api/records/milestonerecords.h"
#include "api/records/noticerecords.h"
#include "jsontext.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {

// Wraps a payload in the smallest notice that fromJson accepts. The id is there because reading
// throws without it, so what a test sees comes from the payload alone.
AppNotification withPayload(const Json &payload) {
    return AppNotification::fromJson({{"id", "n1"}, {"payload", payload}});
}
} // namespace

class NoticeRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noticeDefaultsAndRefusals() {
        // A missing payload is read as an empty object, not as null, so the getters have an object
        // to look in. Unreadable date text leaves readAt unset.
        const auto bare = AppNotification::fromJson(j(R"({"id": "n1", "read_at": "not yet"})"));
        QCOMPARE(bare.kind, QString());
        QCOMPARE(bare.title, QString());
        QCOMPARE(bare.body, QString());
        QVERIFY(bare.payload->is_object() && bare.payload->empty());
        QVERIFY(!bare.createdAt && !bare.readAt);

        // The notice's own id must be present and be text. The ids inside a payload are read more
        // freely, as payloadGetterRules shows.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AppNotification::fromJson(j(R"({"kind": "dive_share"})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AppNotification::fromJson(j(R"({"id": 3})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AppNotification::fromJson(j(R"({"id": "n", "title": 3})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 AppNotification::fromJson(j(R"({"id": "n", "created_at": 3})")));
    }

    // The payload column holds JSON source. An empty groupId means that the getter is expected to
    // find nothing.
    void payloadForms_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("groupId");
        QTest::newRow("object") << QByteArray(R"({"group_id": "g1"})") << "g1";
        // The payload is a JSON string whose content is JSON again, so it has to be parsed a
        // second time. The escapes leave {"group_id": 7} after the first pass, and the number 7
        // then comes out as the text "7".
        QTest::newRow("JSON text of an object") << QByteArray("\"{\\\"group_id\\\": 7}\"") << "7";
        // When the second parse fails, the notice is kept with an empty payload instead of being
        // refused.
        QTest::newRow("text that is not JSON") << QByteArray("\"{group_id\"") << "";
        // Text that parses to something other than an object is treated like a missing payload.
        QTest::newRow("JSON text of a list") << QByteArray(R"("[1, 2]")") << "";
        QTest::newRow("empty text") << QByteArray(R"("")") << "";
        // An object inside a list is not searched, so its group_id is not found.
        QTest::newRow("list") << QByteArray(R"([{"group_id": "g"}])") << "";
        QTest::newRow("number") << QByteArray("5") << "";
    }
    void payloadForms() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, groupId);
        const auto notice = withPayload(Json::parse(payload.toStdString()));
        // value_or folds an absent id into an empty string to match the column. The check after it
        // holds for all rows, including those whose payload was a list or a number.
        QCOMPARE(notice.groupId().value_or(QString()), groupId);
        QVERIFY(notice.payload->is_object());
    }

    void payloadGetterRules() {
        // The getters do not convert alike, and this payload puts the differences side by side. A
        // wrong type makes a getter return nothing; it does not throw.
        const auto notice = withPayload(j(R"({"trip_name": 5, "trip_id": 12, "peer_user_id": 9, "dive_id": "",
            "link_id": "l1", "peer_name": "Ana", "disclosure_id": "d1", "avatar_media_id": "m1",
            "validation_id": true, "moment_id": "mo", "member_user_id": "u", "adopt_id": "a"})"));
        // A trip name has to be text, so 5 is dropped, while the trip id 12 on the next line
        // becomes "12".
        QVERIFY(!notice.tripName());
        QCOMPARE(*notice.tripId(), QStringLiteral("12"));
        // Unlike the trip id, the peer's user id is not converted from a number: 9 gives nothing.
        QVERIFY(!notice.peerUserId());
        QVERIFY(!notice.diveId());
        QCOMPARE(*notice.linkId(), QStringLiteral("l1"));
        QCOMPARE(*notice.peerName(), QStringLiteral("Ana"));
        QCOMPARE(*notice.disclosureId(), QStringLiteral("d1"));
        QCOMPARE(*notice.avatarMediaId(), QStringLiteral("m1"));
        // The conversion to text covers flags too, so true becomes the word "true".
        QCOMPARE(*notice.validationId(), QStringLiteral("true"));
        QCOMPARE(*notice.momentId(), QStringLiteral("mo"));
        QCOMPARE(*notice.memberUserId(), QStringLiteral("u"));
        QCOMPARE(*notice.adoptId(), QStringLiteral("a"));
        QVERIFY(!notice.groupId());
    }

    // An id that would change a request path is dropped; the rest of the payload stays.
    void unsafePayloadIdsAreDropped_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("newline") << "g1\n";
        // A plain literal streamed into the row would end at the nul, so the text is joined from
        // parts to keep the "1" behind it.
        QTest::newRow("nul") << QStringLiteral("g") + QChar(0) + QStringLiteral("1");
        // Delete is a control character above the printable ASCII range, so a test for codes below
        // the space would miss it.
        QTest::newRow("delete") << QStringLiteral("g") + QChar(0x7f);
    }
    void unsafePayloadIdsAreDropped() {
        QFETCH(QString, id);
        // A std::string carries its length, so an embedded nul reaches the payload intact.
        Json payload = {{"group_id", id.toStdString()},
                        {"link_id", id.toStdString()},
                        {"peer_user_id", id.toStdString()},
                        {"trip_name", "Bonaire"},
                        {"dive_id", "d1"}};
        const auto notice = withPayload(payload);
        QVERIFY(!notice.groupId());
        QVERIFY(!notice.linkId());
        QVERIFY(!notice.peerUserId());
        // The bad id is taken out of the payload itself and not just hidden by the getter, so code
        // that reads the payload directly does not meet it either.
        QVERIFY(!notice.payload->contains("group_id"));
        QCOMPARE(*notice.tripName(), QStringLiteral("Bonaire"));
        QCOMPARE(*notice.diveId(), QStringLiteral("d1"));

        // Push data goes through the same filter: the group id is dropped and the dive id next to
        // it stays.
        const auto pushed = AppNotification::fromPushData({{"id", "n"}, {"group_id", id}, {"dive_id", "d1"}});
        QVERIFY(!pushed.groupId());
        QCOMPARE(*pushed.diveId(), QStringLiteral("d1"));
    }

    // Slashes and dots are the request core's to encode: such an id is kept as it came.
    void idsWithSlashesAreKept() {
        const auto notice = withPayload({{"link_id", "../../me"}, {"group_id", "a/b"}});
        QCOMPARE(*notice.linkId(), QStringLiteral("../../me"));
        QCOMPARE(*notice.groupId(), QStringLiteral("a/b"));
    }

    // The flag column names the one kind test that should answer true. Where it is left empty,
    // none of them should.
    void kinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("flag");
        QTest::newRow("join request") << "group_join_request"
                                      << "groupJoin";
        QTest::newRow("validation request") << "dive_validation_request"
                                            << "validation";
        QTest::newRow("validated") << "dive_validated"
                                   << "validation";
        // Shows that the kind is compared as a whole: a text that merely starts with
        // dive_validated does not count.
        QTest::newRow("longer than validated") << "dive_validated_twice"
                                               << "";
        QTest::newRow("adopt") << "dive_adopt_request"
                               << "adopt";
        // Accepted and declined answers share one flag, which is separate from the flag of the
        // request itself.
        QTest::newRow("adopt accepted") << "dive_adopt_accepted"
                                        << "adoptResult";
        QTest::newRow("adopt declined") << "dive_adopt_declined"
                                        << "adoptResult";
        QTest::newRow("share") << "dive_share"
                               << "share";
        QTest::newRow("heart") << "dive_heart"
                               << "heart";
        QTest::newRow("trip shared") << "trip_shared"
                                     << "trip";
        QTest::newRow("trip unshared") << "trip_unshared"
                                       << "trip";
        QTest::newRow("moment reaction") << "trip_moment_reaction"
                                         << "moment";
        QTest::newRow("moment comment") << "trip_moment_comment"
                                        << "moment";
        QTest::newRow("case counts") << "Dive_share"
                                     << "";
        QTest::newRow("unknown") << "chat_message"
                                 << "";
    }
    void kinds() {
        QFETCH(QString, kind);
        QFETCH(QString, flag);
        // The kind is set through fromJson, so these rows also cover its way from the JSON into
        // the record.
        const auto n = AppNotification::fromJson({{"id", "n"}, {"kind", kind.toStdString()}});
        // Each row checks all eight tests, not just the expected one, so a kind that answers to
        // two of them fails. For trip_shared, "trip" must be true and the other seven false.
        const QList<QPair<QString, bool>> flags{{"groupJoin", n.isGroupJoinRequest()},
                                                {"validation", n.isDiveValidation()},
                                                {"adopt", n.isDiveAdopt()},
                                                {"adoptResult", n.isDiveAdoptResult()},
                                                {"share", n.isDiveShare()},
                                                {"heart", n.isDiveHeart()},
                                                {"trip", n.isTripShare()},
                                                {"moment", n.isTripMomentSocial()}};
        for (const auto &[name, set] : flags)
            QCOMPARE(set, name == flag);
    }

    void pushData() {
        // Push data may come without an id, which then stays empty; the same gap makes fromJson
        // throw.
        const auto bare = AppNotification::fromPushData({{"kind", "dive_share"}, {"extra", "x"}});
        QCOMPARE(bare.id, QString());
        QCOMPARE(bare.kind, QStringLiteral("dive_share"));
        QCOMPARE(bare.title, QString());
        QVERIFY(!bare.createdAt && !bare.readAt && !bare.avatarBytes);
        // The whole flat map becomes the payload, including keys that also fill a field, such as
        // kind. The keys come out sorted, with extra before kind, although they were given the
        // other way round.
        QCOMPARE(json::dump(*bare.payload), QByteArray(R"({"extra":"x","kind":"dive_share"})"));

        // As the map doubles as the payload, a link_id at its top level is found by the ordinary
        // getter. The time is read from text, and text that is no date leaves it unset.
        const auto dated =
            AppNotification::fromPushData({{"created_at", "2024-05-01T08:30:00Z"}, {"link_id", "l"}});
        QCOMPARE(dated.createdAt->toIsoUtc(), QStringLiteral("2024-05-01T08:30:00.000Z"));
        QCOMPARE(*dated.linkId(), QStringLiteral("l"));
        QVERIFY(!AppNotification::fromPushData({{"created_at", "soon"}}).createdAt);
    }

    void chatMessages() {
        // createdAt is not optional, so garbled text and a missing key both give Instant(), which
        // counts as UTC. readAt is optional and stays unset.
        const auto m = ChatMessage::fromJson(j(R"({"id": "m1", "link_id": "l1", "created_at": "garbled"})"));
        QCOMPARE(m.createdAt, Instant());
        QVERIFY(m.createdAt.isUtc());
        QVERIFY(!m.mine && !m.readAt);
        QCOMPARE(m.body, QString());
        QCOMPARE(ChatMessage::fromJson(j(R"({"id": "m", "link_id": "l"})")).createdAt, Instant());

        // Both ids are required and must be text. The numeric link_id 4 is refused here, though a
        // notice payload would convert some of its ids.
        for (const char *bad : {R"({"id": "m"})", R"({"id": "m", "link_id": 4})", R"({"link_id": "l"})",
                                R"({"id": "m", "link_id": "l", "sender_id": 1})",
                                R"({"id": "m", "link_id": "l", "mine": "yes"})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, ChatMessage::fromJson(j(bad)));
    }

    void chatThreads() {
        UiCopy::bind(QStringLiteral("fr"));
        const auto t = ChatSummary::fromJson(j(R"({"unread": 2.9, "last_at": "?"})"));
        // A fractional count is cut, not rounded: 2.9 gives 2. A count sent as text throws at the
        // end of this slot.
        QCOMPARE(t.unread, 2);
        QCOMPARE(t.kind, QStringLiteral("chat"));
        QCOMPARE(t.peerDisplayName, UiCopy::t(QStringLiteral("buddy")));
        QCOMPARE(t.linkId, QString());
        QVERIFY(!t.lastAt && !t.avatarBytes);
        // The binding is shared with the other tests in the process, so English is put back.
        UiCopy::bind(QStringLiteral("en"));
        QCOMPARE(ChatSummary::fromJson(j(R"({"kind": "medical_share", "disclosure_id": "d"})")).kind,
                 QStringLiteral("medical_share"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ChatSummary::fromJson(j(R"({"unread": "2"})")));
    }

    void milestoneUnlocks() {
        // An unlock without a code is read with an empty one. The time may be missing, but a
        // number in its place throws.
        QCOMPARE(MilestoneUnlock::fromJson(j(R"({"unlocked_at": "2024-01-01"})")).code, QString());
        QCOMPARE(MilestoneUnlock::fromJson(j(R"({"code": "dives_1"})")).code, QStringLiteral("dives_1"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 MilestoneUnlock::fromJson(j(R"({"code": "x", "unlocked_at": 1})")));
    }
};

PELARVINDE_TEST(NoticeRecordsTest)
#include "tst_noticerecords.moc"
