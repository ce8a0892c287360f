/*
 * Checks the reading of personal and medical details, certifications, contacts, credentials,
 * disclosures and service entries, together with the small rules built on them: which card side is
 * picked, when a disclosure has expired and how its audience is labelled. Disclosure cases are
 * built through one helper that supplies the required id. The expiry slot works against the fake
 * platform's clock, and the label slot changes the language bound in UiCopy and sets it back to
 * English.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/certification.h"
#include "api/records/disclosure.h"
#include "api/records/personalrecords.h"
#include "api/records/servicelog.h"
#include "fakeplatform.h"
#include "jsontext.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {

// Lays the extra keys over a minimal disclosure. update() overwrites keys that are already there,
// so a test could also pass its own id.
PersonalDisclosure disclosure(const Json &extra) {
    Json d = {{"id", "d1"}};
    d.update(extra);
    return PersonalDisclosure::fromJson(d);
}
} // namespace

class PersonalRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void personalDetails() {
        // Measures may come as numbers or as numeric text, so "181.5" and 80 are both read. The
        // numeric birthday does not stop the read, while a numeric city does.
        const auto p = PersonalDetails::fromJson(j(R"({"height_cm": "181.5", "weight_kg": 80, "birthday": 5,
            "fin_size": "L", "mobile": "+31"})"));
        QCOMPARE(*p.heightCm, 181.5);
        QCOMPARE(*p.weightKg, 80.0);
        QCOMPARE(*p.finSize, QStringLiteral("L"));
        QCOMPARE(*p.mobile, QStringLiteral("+31"));
        QVERIFY(!p.address && !p.remarks);
        // Text must be a number with a decimal point: "80,5" is refused rather than cut to 80. A
        // flag is not taken as 1 either.
        for (const char *bad : {R"({"height_cm": "tall"})", R"({"weight_kg": "80,5"})",
                                R"({"weight_kg": true})", R"({"city": 3})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, PersonalDetails::fromJson(j(bad)));

        const auto m = MedicalDetails::fromJson(j(R"({"blood_type": "A", "rhesus": "+"})"));
        QCOMPARE(*m.bloodType, QStringLiteral("A"));
        QVERIFY(!m.allergies);
    }

    void certificationSides() {
        // Of the five entries, the bare "x" is skipped and four remain. The one without a role is
        // filed as gallery, so it cannot be mistaken for a card side.
        const auto c = CertificationItem::fromJson(j(R"({"id": "c1", "certified_on": 2020, "media": [
            {"id": "g", "role": "gallery"}, {"id": "b1", "role": "back"}, {"id": "b2", "role": "back"},
            {"id": "none"}, "x"]})"));
        QCOMPARE(c.agency, QString());
        QVERIFY(!c.certifiedOn);
        QCOMPARE(c.media.size(), 4);
        // With two back sides the first in the list wins, b1 over b2.
        QCOMPARE(c.back()->id, QStringLiteral("b1"));
        QVERIFY(!c.front());
        QCOMPARE(c.media[3].role, QStringLiteral("gallery"));
        QCOMPARE(c.media[3].contentType, QStringLiteral("application/octet-stream"));
        QVERIFY(!c.media[3].bytes);
        // Roles are compared with their case, so "Front" does not count as the front side.
        QVERIFY(!CertificationItem::fromJson(j(R"({"id": "c", "media": [{"id": "f", "role": "Front"}]})"))
                     .front());

        // Skipping goes no further than entries that are not objects: an object without an id
        // inside the list still throws, and so does an object in place of the list.
        for (const char *bad : {R"({"agency": "PADI"})", R"({"id": "c", "media": [{"role": "front"}]})",
                                R"({"id": "c", "is_primary": "yes"})", R"({"id": "c", "media": {}})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, CertificationItem::fromJson(j(bad)));
    }

    void contactsAndCredentials() {
        const auto e = EmergencyItem::fromJson(j(R"({"id": "e", "city": "Delft"})"));
        QCOMPARE(e.name, QString());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, EmergencyItem::fromJson(j(R"({"id": "e", "mobile": 6})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, InsuranceItem::fromJson(j(R"({"id": "i", "policy": 6})")));
        QCOMPARE(*InsuranceItem::fromJson(j(R"({"id": "i", "company": "DAN"})")).company,
                 QStringLiteral("DAN"));

        const auto bare = ProfessionalCredential::fromJson(j(R"({"created_at": 1})"));
        // A credential without an id must never be addressed as "null".
        QCOMPARE(bare.id, QString());
        QCOMPARE(bare.role, QStringLiteral("divemaster"));
        QCOMPARE(bare.agency, QString());
        QCOMPARE(bare.memberId, QString());
        // A numeric id is turned into text, whereas the numeric member_id further down throws.
        QCOMPARE(ProfessionalCredential::fromJson(j(R"({"id": 5})")).id, QStringLiteral("5"));
        QCOMPARE(ProfessionalCredential::fromJson(j(R"({"id": null})")).id, QString());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ProfessionalCredential::fromJson(j(R"({"member_id": 5})")));
    }

    void disclosureReading() {
        // Medical data that is not an object is ignored, so the text never reaches the record.
        // Unreadable revoked_at and created_at values are left unset in the same way.
        const auto d = disclosure(j(R"({"medical": "secret", "certification_ids": [3, "c2", null],
            "certifications": [{"id": "c2"}, 1], "revoked_at": "never", "created_at": 5})"));
        QCOMPARE(d.kind, QStringLiteral("certification"));
        QCOMPARE(d.audience, QString());
        // The expiry is not optional: without the key it stays at Instant(), which the expiry test
        // below relies on.
        QCOMPARE(d.expiresAt, Instant());
        QVERIFY(!d.medical && !d.revokedAt && !d.createdAt);
        // The list keeps its length: 3 becomes "3" and null becomes an empty entry instead of
        // being dropped. The list of certifications does drop its stray 1.
        QCOMPARE(d.certificationIds, (QStringList{"3", "c2", ""}));
        QCOMPARE(d.certifications.size(), 1);
        QCOMPARE(*disclosure(j(R"({"medical": {"allergies": "none"}})")).medical->allergies,
                 QStringLiteral("none"));

        // The id must be text here, unlike a credential's. Errors in nested records are passed on,
        // so a numeric rhesus or a certification without an id refuses the whole disclosure.
        for (const char *bad :
             {R"({"id": 1})", R"({"id": "d", "certification_ids": "c1"})", R"({"id": "d", "owner_name": 3})",
              R"({"id": "d", "certifications": [{"agency": "x"}]})",
              R"({"id": "d", "medical": {"rhesus": 1}})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, PersonalDisclosure::fromJson(j(bad)));
    }

    void disclosureExpiry_data() {
        QTest::addColumn<qint64>("expiresInSecs"); // 0: no expiry given
        QTest::addColumn<bool>("revoked");
        QTest::addColumn<bool>("expired");
        // Withdrawal takes precedence: a revoked disclosure is not called expired, even an hour
        // past its end.
        QTest::newRow("withdrawn and past") << qint64(-3600) << true << false;
        // A disclosure without an expiry counts as expired, not as open-ended, because its time
        // stays at the default Instant().
        QTest::newRow("never given") << qint64(0) << false << true;
        QTest::newRow("an hour ahead") << qint64(3600) << false << false;
        QTest::newRow("a second ago") << qint64(-1) << false << true;
    }
    void disclosureExpiry() {
        QFETCH(qint64, expiresInSecs);
        QFETCH(bool, revoked);
        QFETCH(bool, expired);
        testing::FakePlatform platform;
        // Expiry times are offsets from the fake clock, which lets a margin of one second be
        // tested without depending on how fast the test runs.
        const Instant now = Instant::fromMsecs(platform.clock.nowMs());
        Json d = Json::object();
        if (expiresInSecs != 0) d["expires_at"] = now.addSecs(expiresInSecs).toIsoUtc().toStdString();
        if (revoked) d["revoked_at"] = now.toIsoUtc().toStdString();
        QCOMPARE(disclosure(d).isExpired(), expired);
    }

    void audienceLabel_data() {
        QTest::addColumn<QString>("audience");
        QTest::addColumn<QString>("key"); // empty: the audience is shown as it is
        // The label key need not match the audience: instructor and divemaster have keys of their
        // own, while school and doctor use their own names.
        QTest::newRow("instructor") << "instructor"
                                    << "validationInstructorLabel";
        QTest::newRow("divemaster") << "divemaster"
                                    << "validationDmLabel";
        QTest::newRow("school") << "school"
                                << "school";
        QTest::newRow("doctor") << "doctor"
                                << "doctor";
        // An audience that is not recognised, here because of its capital letter, is shown
        // unchanged.
        QTest::newRow("other case") << "Doctor"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void audienceLabel() {
        QFETCH(QString, audience);
        QFETCH(QString, key);
        UiCopy::bind(QStringLiteral("fr"));
        const auto d = disclosure({{"audience", audience.toStdString()}});
        // The expected label is looked up in the language bound above, so audienceLabel has to
        // follow the current binding.
        QCOMPARE(d.audienceLabel(), key.isEmpty() ? audience : UiCopy::t(key));
        UiCopy::bind(QStringLiteral("en"));
    }

    void serviceLog() {
        const auto e =
            ServiceLogEntry::fromJson(j(R"({"id": "s1", "serviced_on": "unknown", "price": "45.50"})"));
        // An unreadable service day falls back to midnight on 1 January 1970 in local time, not to
        // zero milliseconds. In a zone one hour ahead of UTC that is 3600 seconds before the
        // epoch.
        QCOMPARE(e.servicedOn.toDateTime(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime));
        QVERIFY(!e.servicedOn.isUtc());
        QCOMPARE(*e.price, 45.5);
        // A plain day must come back as the same day, with no shift from the time zone.
        QCOMPARE(
            ServiceLogEntry::fromJson(j(R"({"id": "s", "serviced_on": "2024-03-01"})")).servicedOn.toIsoDay(),
            QStringLiteral("2024-03-01"));
        // The price may be text, as "45.50" above, but the text has to be a number.
        for (const char *bad : {R"({"what": "o-rings"})", R"({"id": "s", "price": "cheap"})",
                                R"({"id": "s", "equipment_id": 4})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, ServiceLogEntry::fromJson(j(bad)));
    }
};

PELARVINDE_TEST(PersonalRecordsTest)
#include "tst_personalrecords.moc"
