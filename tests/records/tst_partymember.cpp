/*
 * Checks how a PartyMember is read from JSON and when it counts as confirmed. The slots go from an
 * almost empty object through a full one to single wrong values, which shows that this reader
 * ignores some bad keys and refuses others. The confirmation rule is tested apart from the
 * reading, on a member whose status is set by hand.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/partymember.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

class PartyMemberTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults() {
        // A null name counts as missing and is replaced by the translated word for buddy. The role
        // also defaults to buddy, but as a fixed, untranslated value.
        const PartyMember m = PartyMember::fromJson(Json::parse(R"({"name": null})"));
        QCOMPARE(m.buddyId, QString()); // never the word "null"
        QCOMPARE(m.role, QStringLiteral("buddy"));
        QCOMPARE(m.name, UiCopy::t(QStringLiteral("buddy")));
        QCOMPARE(m.validationStatus, QStringLiteral("none"));
        QVERIFY(!m.isConfirmed());
        QVERIFY(!m.linkedUserId && !m.validatedAt && !m.agency && !m.signerDeleted && !m.revokedReason);
    }

    void readsEveryField() {
        // Both ids come as numbers and must end up as text, 42 as "42" and 7 as "7", so that they
        // compare equal to ids sent as strings.
        const PartyMember m = PartyMember::fromJson(Json::parse(R"({"buddy_id": 42, "role": "instructor",
            "name": "Ivo", "linked_user_id": 7, "validation_status": "revoked", "validated_at": "2024-05-01T09:00:00Z",
            "agency": "PADI", "member_id": "123", "signer_deleted": true, "revoked_reason": "account_deleted",
            "signed_name": "I. Visser"})"));
        QCOMPARE(m.buddyId, QStringLiteral("42"));
        QCOMPARE(*m.linkedUserId, QStringLiteral("7"));
        QCOMPARE(m.validatedAt->toIsoUtc(), QStringLiteral("2024-05-01T09:00:00.000Z"));
        QVERIFY(m.signerDeleted);
        QCOMPARE(*m.revokedReason, QStringLiteral("account_deleted"));
    }

    void lenientAndStrictKeys_data() {
        // In the rows marked false the wrong value is ignored and the field keeps its default; in
        // those marked true the whole read throws.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fails");
        QTest::newRow("signer deleted as text") << QByteArray(R"({"signer_deleted": "yes"})") << false;
        // A number as a date is ignored here, while several other records refuse it.
        QTest::newRow("validated at as number") << QByteArray(R"({"validated_at": 5})") << false;
        QTest::newRow("validated at not a date") << QByteArray(R"({"validated_at": "later"})") << false;
        QTest::newRow("name as number") << QByteArray(R"({"name": 5})") << true;
        QTest::newRow("status as flag") << QByteArray(R"({"validation_status": true})") << true;
        QTest::newRow("agency as list") << QByteArray(R"({"agency": []})") << true;
    }
    void lenientAndStrictKeys() {
        QFETCH(QByteArray, text);
        QFETCH(bool, fails);
        const Json j = Json::parse(text.toStdString());
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, PartyMember::fromJson(j));
        } else {
            const PartyMember m = PartyMember::fromJson(j);
            // Each lenient row spoils one of these two keys and leaves the other out, so both must
            // be unset whichever row runs.
            QVERIFY(!m.signerDeleted && !m.validatedAt);
        }
    }

    void signedStatuses_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << "confirmed" << true;
        // A guest's confirmation counts the same as a member's.
        QTest::newRow("confirmed by mail") << "confirmed_guest" << true;
        QTest::newRow("requested") << "requested" << false;
        QTest::newRow("revoked") << "revoked" << false;
        // The status is compared with its case, so a capital C is not a confirmation.
        QTest::newRow("other case") << "Confirmed" << false;
    }
    void signedStatuses() {
        QFETCH(QString, status);
        QFETCH(bool, confirmed);
        // Setting the field directly bypasses fromJson, so a failure here points at isConfirmed
        // alone.
        PartyMember m;
        m.validationStatus = status;
        QCOMPARE(m.isConfirmed(), confirmed);
    }
};

PELARVINDE_TEST(PartyMemberTest)
#include "tst_partymember.moc"
