/*
 * Reads dive adoption invites and operator adoption results from small JSON texts and compares the
 * fields that come out. The invite cases go from an empty object, through a mix of good and odd
 * values, to the rule that decides whether an invite is still open. The last test covers the
 * operator nested in an adoption result. Where a value cannot be tolerated, the reader has to
 * throw JsonReadError.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/diveadoption.h"
#include "testregistry.h"

class DiveAdoptionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inviteDefaults() {
        const DiveAdoptInvite i = DiveAdoptInvite::fromJson(Json::object());
        QCOMPARE(i.id, QString()); // never the word "null"
        QCOMPARE(i.sourceDiveId, QString());
        QCOMPARE(i.status, QStringLiteral("pending"));
        QVERIFY(!i.allowMedia && !i.expired);
        QVERIFY(i.isOpen());
        QVERIFY(!i.sentAt && !i.resendAvailableAt && !i.startedAt && !i.buddyId);
    }

    void inviteReads() {
        // Wrong values that are tolerated: the numeric ids become text (31 gives "31"), a flag
        // that is not a real true or false reads as false, and a sent_at that cannot be parsed
        // stays empty.
        const DiveAdoptInvite i = DiveAdoptInvite::fromJson(Json::parse(R"({"id": 31, "source_dive_id": 8,
            "from_name": "Mia", "started_at": "2024-05-01T08:30:00Z", "allow_media": "yes", "status": "withdrawn",
            "buddy_id": "b1", "sent_at": "later", "resend_available_at": "2024-05-02T08:30:00Z", "expired": 1,
            "max_depth_m": "x"})"));
        QCOMPARE(i.id, QStringLiteral("31"));
        QCOMPARE(i.sourceDiveId, QStringLiteral("8"));
        QVERIFY(!i.allowMedia);
        QVERIFY(!i.expired);
        QVERIFY(!i.sentAt);
        QCOMPARE(i.resendAvailableAt->toIsoUtc(), QStringLiteral("2024-05-02T08:30:00.000Z"));
        QVERIFY(!i.isOpen());

        // These keys get no such leniency: a value of the wrong JSON type throws instead of
        // falling back to a default.
        for (const char *bad : {R"({"started_at": 5})", R"({"buddy_id": 3})", R"({"status": true})",
                                R"({"from_avatar_media_id": 4})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveAdoptInvite::fromJson(Json::parse(bad)));
    }

    void openInvites_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("open");
        QTest::newRow("pending") << QByteArray(R"({"status": "pending"})") << true;
        // The status alone is not enough, because an expired invite is closed even while it is
        // still pending.
        QTest::newRow("pending but expired")
            << QByteArray(R"({"status": "pending", "expired": true})") << false;
        // A missing status reads as "pending", so the empty object counts as open.
        QTest::newRow("no status") << QByteArray("{}") << true;
        QTest::newRow("withdrawn") << QByteArray(R"({"status": "withdrawn"})") << false;
    }
    void openInvites() {
        QFETCH(QByteArray, text);
        QFETCH(bool, open);
        QCOMPARE(DiveAdoptInvite::fromJson(Json::parse(text.toStdString())).isOpen(), open);
    }

    void operatorAdoption() {
        const auto r = OperatorAdoptResult::fromJson(
            Json::parse(R"({"operator": {"id": "op1", "name": "Reef Divers"}, "created": true})"));
        QCOMPARE(r.diveOperator.id, QStringLiteral("op1"));
        QCOMPARE(r.diveOperator.name, QStringLiteral("Reef Divers"));
        // The operator has to be an object with an id; a name alone does not do.
        for (const char *bad : {R"({"created": true})", R"({"operator": null})", R"({"operator": "op1"})",
                                R"({"operator": {"name": "x"}})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, OperatorAdoptResult::fromJson(Json::parse(bad)));
    }
};

PELARVINDE_TEST(DiveAdoptionTest)
#include "tst_diveadoption.moc"
