/*
 * Checks the readers for a dive validation and for its preview, and the conversion from the second
 * to the first. The validation holds depth as text and turns a JSON number into its digits, while
 * the preview holds depth as a number and refuses text that can't be parsed as one. The conversion
 * goes back from number to text. A missing field ends up as an empty string, a fixed default or an
 * unset optional, and the cases pin which of the three applies.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divevalidation.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

class DiveValidationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validationDefaults() {
        const DiveValidation v = DiveValidation::fromJson(Json::parse(R"({"id": null})"));
        // No id is no id, never the word "null".
        QCOMPARE(v.id, QString());
        QCOMPARE(v.buddyId, QString());
        QCOMPARE(v.role, QStringLiteral("buddy"));
        QCOMPARE(v.status, QStringLiteral("none"));
        QCOMPARE(v.factsHash, QString());
        // These stay unset rather than becoming zero or empty, so a caller has to test them before
        // dereferencing.
        QVERIFY(!v.maxDepthM && !v.emailExpiresAt && !v.validatorUserId && !v.durationMin);
    }

    void validationReadsAnyValueAsText() {
        const DiveValidation v = DiveValidation::fromJson(Json::parse(R"({"id": 12, "buddy_id": "b1",
            "role": "instructor", "status": "requested", "validator_user_id": 77, "max_depth_m": 18.5,
            "email_expires_at": "2024-06-01T00:00:00Z", "email_masked": "a***@b.c", "duration_min": 45,
            "owner_avatar_media_id": 5, "signer_deleted": "x", "requested_at": 1})"));
        QCOMPARE(v.id, QStringLiteral("12"));
        QCOMPARE(*v.validatorUserId, QStringLiteral("77"));
        QCOMPARE(*v.maxDepthM, QStringLiteral("18.5"));
        QCOMPARE(*v.ownerAvatarMediaId, QStringLiteral("5"));
        QCOMPARE(v.emailExpiresAt->toIsoUtc(), QStringLiteral("2024-06-01T00:00:00.000Z"));
        // A float keeps its fraction digit as text, so 18.0 reads as "18.0" and not "18".
        QCOMPARE(*DiveValidation::fromJson(Json::parse(R"({"max_depth_m": 18.0})")).maxDepthM,
                 QStringLiteral("18.0"));
        // A number here leaves the expiry unset and doesn't throw, unlike the mistyped fields in
        // the loop below.
        QVERIFY(!DiveValidation::fromJson(Json::parse(R"({"email_expires_at": 5})")).emailExpiresAt);

        // Reading any value as text stops at these fields: a numeric role and a boolean agency are
        // refused, and duration_min takes 45 but not 45.0.
        for (const char *bad : {R"({"role": 1})", R"({"duration_min": 45.0})", R"({"agency": true})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveValidation::fromJson(Json::parse(bad)));
    }

    void previewDefaults() {
        const ValidationPreview p = ValidationPreview::fromJson(Json::object());
        QVERIFY(!p.id && !p.maxDepthM);
        QCOMPARE(p.role, QStringLiteral("buddy"));
        // The fallback is translated copy, so the expectation asks UiCopy for it instead of fixing
        // one language's word.
        QCOMPARE(p.ownerName, UiCopy::t(QStringLiteral("diver")));
        QCOMPARE(p.factsHash, QString());
    }

    void previewDepth_data() {
        QTest::addColumn<QByteArray>("depth");
        QTest::addColumn<double>("metres"); // below 0: none
        QTest::addColumn<bool>("fails");
        QTest::newRow("number") << QByteArray("18") << 18.0 << false;
        QTest::newRow("decimal text") << QByteArray(R"("18.5")") << 18.5 << false;
        QTest::newRow("null") << QByteArray("null") << -1.0 << false;
        // Rows that fail never look at metres, so their 0.0 just fills the column.
        QTest::newRow("decimal comma") << QByteArray(R"("18,5")") << 0.0 << true;
        QTest::newRow("a word") << QByteArray(R"("deep")") << 0.0 << true;
        QTest::newRow("a flag") << QByteArray("true") << 0.0 << true;
    }
    void previewDepth() {
        QFETCH(QByteArray, depth);
        QFETCH(double, metres);
        QFETCH(bool, fails);
        // The row's bytes go in as raw JSON, so quotes inside a row decide whether the depth
        // arrives as text or as a number.
        const Json j = Json::parse(("{\"max_depth_m\": " + depth + "}").toStdString());
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, ValidationPreview::fromJson(j));
        } else if (metres < 0) {
            QVERIFY(!ValidationPreview::fromJson(j).maxDepthM);
        } else {
            QCOMPARE(*ValidationPreview::fromJson(j).maxDepthM, metres);
        }
    }

    void previewBecomesTheRequestToConfirm() {
        const ValidationPreview p = ValidationPreview::fromJson(Json::parse(R"({"id": 9, "role": "divemaster",
            "owner_name": "Mia", "facts_hash": "abc", "started_on": "2024-05-01", "site_name": "Blue Hole",
            "max_depth_m": 18, "duration_min": 45, "operator_name": "Reef Divers", "agency_prefill": "SSI",
            "member_id_prefill": "M-1", "needs_pin": true})"));
        const DiveValidation v = p.toDiveValidation();
        QCOMPARE(v.id, QStringLiteral("9"));
        QCOMPARE(v.buddyId, QString());
        QCOMPARE(v.role, QStringLiteral("divemaster"));
        // The input names no status; the conversion supplies "requested", not the "none" that a
        // bare validation gets.
        QCOMPARE(v.status, QStringLiteral("requested"));
        QCOMPARE(v.factsHash, QStringLiteral("abc"));
        QCOMPARE(*v.agency, QStringLiteral("SSI"));
        QCOMPARE(*v.memberId, QStringLiteral("M-1"));
        QCOMPARE(*v.ownerDisplayName, QStringLiteral("Mia"));
        // The preview held 18 as a double, and writing it back as text gives "18.0".
        QCOMPARE(*v.maxDepthM, QStringLiteral("18.0"));
        QCOMPARE(*v.durationMin, 45);
        QCOMPARE(*v.operatorName, QStringLiteral("Reef Divers"));
        QVERIFY(!v.validatorUserId && !v.emailExpiresAt && !v.emailMasked && !v.ownerAvatarMediaId);

        // An empty preview still converts: its unset id becomes an empty string, while the unset
        // depth stays unset.
        const DiveValidation bare = ValidationPreview::fromJson(Json::object()).toDiveValidation();
        QCOMPARE(bare.id, QString());
        QVERIFY(!bare.maxDepthM);
    }
};

PELARVINDE_TEST(DiveValidationTest)
#include "tst_divevalidation.moc"
