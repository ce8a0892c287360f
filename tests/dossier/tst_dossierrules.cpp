/*
 * Checks the dossier's plain rules without a service or a window: sex normalisation, the titles
 * and subtitles of rows, and the addresses offered for a share. Records are built from short JSON
 * texts through their own fromJson(), so the tests start from the shape the service sends. Where a
 * result holds translated or local text, the expected value is made with the same l10n and date
 * functions.
 */
#include "api/json/jsonfull.h"
#include "data/dateformat.h"
#include "fakeplatform.h"
#include "features/dossier/dossierrules.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

namespace {

template <typename T> T from(const char *json) {
    return T::fromJson(Json::parse(json));
}

DiveListItem dive(const char *instructorId, const char *instructorName = nullptr,
                  const char *divemasterId = nullptr, const char *divemasterName = nullptr) {
    DiveListItem d;
    // A null text leaves the field unset, which is not the same as setting an empty string.
    const auto set = [](std::optional<QString> &into, const char *text) {
        if (text) into = QString::fromUtf8(text);
    };
    set(d.instructorId, instructorId);
    set(d.instructorName, instructorName);
    set(d.divemasterId, divemasterId);
    set(d.divemasterName, divemasterName);
    return d;
}

// Flattens each pick to role:id:email, so that one comparison covers the order, the duplicates and
// the exact spelling of the address.
QStringList described(const QList<SharePick> &picks) {
    QStringList out;
    for (const SharePick &p : picks)
        out << p.role + QLatin1Char(':') + p.id + QLatin1Char(':') + p.email;
    return out;
}

} // namespace

class DossierRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sexNormalised_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("normal");
        QTest::newRow("Dutch woman, capital and blank") << "Vrouw "
                                                        << "female";
        QTest::newRow("x in capitals") << "X"
                                       << "other";
        QTest::newRow("m") << "m"
                           << "male";
        QTest::newRow("mannelijk") << "mannelijk"
                                   << "male";
        QTest::newRow("unknown") << "unknown"
                                 << "other";
        // An empty expectation stands for no match, as the check turns a missing value into an
        // empty string.
        QTest::newRow("none of the sets") << "yes"
                                          << "";
        QTest::newRow("blank") << "  "
                               << "";
    }
    void sexNormalised() {
        QFETCH(QString, stored);
        QFETCH(QString, normal);
        QCOMPARE(normalizeSex(stored).value_or(QString()), normal);
    }

    void certificationRows() {
        testing::FakePlatform platform;
        // The back comes first in the JSON and a gallery photo sits between the sides. The
        // expected sides are still front, then back, with the gallery photo left out.
        const auto both = from<CertificationItem>(R"({"id":"c1","agency":"PADI","level":"Rescue","media":[
            {"id":"b","role":"back","content_type":"image/png"},{"id":"g","role":"gallery","content_type":"image/png"},
            {"id":"f","role":"front","content_type":"image/png"}]})");
        QCOMPARE(certificationTitle(both), QStringLiteral("PADI · Rescue"));
        QCOMPARE(certificationSubtitle(both), QStringLiteral("voorkant · achterkant"));
        const QList<CertificationMedia> sides = certificationSides(both);
        QCOMPARE(sides.size(), 2);
        QCOMPARE(sides[0].id, QStringLiteral("f"));
        QCOMPARE(sides[1].id, QStringLiteral("b"));
        // An empty agency counts like a missing one: the title is empty and has no stray
        // separator.
        const auto bare = from<CertificationItem>(R"({"id":"c2","agency":""})");
        QCOMPARE(certificationTitle(bare), QString());
        QCOMPARE(certificationSubtitle(bare), QString());
        QVERIFY(certificationSides(bare).isEmpty());
        const auto numbered = from<CertificationItem>(R"({"id":"c3","agency":"SSI","number":"42"})");
        QCOMPARE(certificationSubtitle(numbered), QStringLiteral("42"));
        // A role other than instructor is a divemaster.
        QCOMPARE(
            credentialTitle(from<ProfessionalCredential>(R"({"role":"course_director","agency":"PADI"})")),
            QStringLiteral("Divemaster · PADI"));
        QCOMPARE(credentialTitle(from<ProfessionalCredential>(R"({"role":"instructor","agency":"SSI"})")),
                 QStringLiteral("Instructor · SSI"));
    }

    void shareSubtitles() {
        testing::FakePlatform platform;
        // A fixed moment keeps the outcome independent of the clock: the May dates below lie
        // before it, the July one after it.
        const Instant now = Instant::parseIso(std::string_view("2026-06-01T12:00:00Z")).value();
        // This share is both withdrawn and past its end date; the withdrawal is what must show.
        const auto revoked = from<PersonalDisclosure>(
            R"({"id":"d1","audience":"school","expires_at":"2026-05-01T00:00:00Z","revoked_at":"2026-04-01T00:00:00Z"})");
        QCOMPARE(disclosureSubtitle(revoked, now), l10n::t("validationRevoked"));
        const auto ended = from<PersonalDisclosure>(
            R"({"id":"d2","audience":"school","expires_at":"2026-05-01T00:00:00Z"})");
        QCOMPARE(disclosureSubtitle(ended, now), QStringLiteral("Expired"));
        const auto three = from<PersonalDisclosure>(
            R"({"id":"d3","audience":"instructor","expires_at":"2026-07-01T00:00:00Z","certification_ids":["a","b","c"]})");
        // The end is converted to local time first, as a date near midnight UTC can fall on
        // another day in the zone the test runs in.
        const QString date = formatDate(three.expiresAt.toDateTime().toLocalTime());
        QCOMPARE(disclosureSubtitle(three, now),
                 l10n::t("untilCerts",
                         {{QStringLiteral("count"), QStringLiteral("3")}, {QStringLiteral("date"), date}}));
        // The copy still has its three certification ids, yet a medical share must show its kind
        // in place of a count.
        auto medical = three;
        medical.kind = QStringLiteral("medical");
        QCOMPARE(disclosureSubtitle(medical, now), QStringLiteral("Until ") + date + QStringLiteral(" · medical"));
    }

    // Instructors by id or by a buddy's name, then divemasters, then schools; one pick per
    // role and address, letter case ignored.
    void picksFromTheLogbook() {
        // Bo has Ann's address in other letter case, Cas has blanks around his, and Dee has none.
        // These lead to a duplicate, a trimmed address and no pick.
        const QList<BuddyFiche> buddies = {
            from<BuddyFiche>(R"({"id":"b1","name":"Ann Reef","email":"Ann@Example.org"})"),
            from<BuddyFiche>(R"({"id":"b2","name":"Bo","email":"ann@example.org"})"),
            from<BuddyFiche>(R"({"id":"b3","name":"Cas","email":" cas@example.org "})"),
            from<BuddyFiche>(R"({"id":"b4","name":"Dee"})")};
        const QList<DiveSchool> schools = {
            from<DiveSchool>(R"({"id":"s1","name":"Reef School","email":"info@reef.example"})"),
            from<DiveSchool>(R"({"id":"s2","name":"No Mail"})")};
        // The first dive gives Ann both roles, the second repeats her, and the third adds Bo, who
        // falls away against Ann's address. "  cas " finds b3 by name despite case and blanks. The
        // last dive gives nothing: Dee has no address and "nobody" matches no buddy.
        const QList<DiveListItem> dives = {dive("b1", nullptr, "b1"), dive("b1"), dive("b2"),
                                           dive(nullptr, "  cas "), dive("b4", nullptr, nullptr, "nobody")};
        const QList<SharePick> picks = sharePicksFrom(buddies, schools, dives);
        QCOMPARE(described(picks),
                 QStringList({"instructor:b1:Ann@Example.org", "instructor:b3:cas@example.org",
                              "divemaster:b1:Ann@Example.org", "school:s1:info@reef.example"}));
        QCOMPARE(described(visibleSharePicks(picks, QStringLiteral("instructor"))),
                 QStringList({"instructor:b1:Ann@Example.org", "instructor:b3:cas@example.org"}));
        // Only one of the four picks is a divemaster, so 3 shows that this choice is wider than a
        // plain filter on the role.
        QCOMPARE(visibleSharePicks(picks, QStringLiteral("divemaster")).size(), 3);
        QCOMPARE(described(visibleSharePicks(picks, QStringLiteral("school"))),
                 QStringList{"school:s1:info@reef.example"});
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
PELARVINDE_TEST(DossierRulesTest)
#include "tst_dossierrules.moc"
