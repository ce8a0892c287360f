/*
 * Runs the calls behind a dive's detail page against a fake server: the number preview, depth
 * profiles, sightings and hearts. Each test sets up a route, awaits the call and compares the
 * result, the failure text or the query that was sent. Profile and sighting reads treat a refusal
 * as nothing found, while the preview and the hearts throw a translated message.
 */
#include "accesstoken.h"
#include "apifixture.h"
#include "endpointcheck.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

const char *preview = R"({"number":12,"day_index":2,"day_total":3})";

} // namespace

class DiveDetailEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected texts come from t() in the bound language, so each test hands English on to the
    // next.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void thePreviewQuery_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("exclude"); // "-" for none
        QTest::addColumn<qint64>("duration"); // -1 for none
        QTest::addColumn<QByteArray>("query");
        // Whole seconds are still written with three decimals, and parameters without a value are
        // left out, not sent empty.
        QTest::newRow("start only") << "2025-06-01T09:00:00Z"
                                    << "-" << qint64(-1)
                                    << QByteArray("started_at=2025-06-01T09%3A00%3A00.000Z");
        // At +02:00, 11:00 becomes 09:00 UTC and .123456 becomes .123. Colons are sent as %3A and
        // the space in the id as %20.
        QTest::newRow("offset becomes UTC, microseconds cut")
            << "2025-06-01T11:00:00.123456+02:00"
            << "d 1" << qint64(2700)
            << QByteArray("started_at=2025-06-01T09%3A00%3A00.123Z&exclude_id=d%201&duration_s=2700");
    }
    void thePreviewQuery() {
        QFETCH(QString, start);
        QFETCH(QString, exclude);
        QFETCH(qint64, duration);
        QFETCH(QByteArray, query);
        ApiFixture f;
        f.fake.route("GET", "/dives/preview", FakeReply::json(200, preview));
        const std::optional<QString> excluded =
            exclude == "-" ? std::nullopt : std::optional<QString>(exclude);
        // Only a negative number means no duration; a row with 0 would pass zero on as a real
        // value.
        const std::optional<qint64> seconds = duration < 0 ? std::nullopt : std::optional<qint64>(duration);
        // The parsed start is dereferenced unchecked, so each row needs a valid ISO time.
        const DivePreview p = await(f.api->divePreview(tok, excluded, *Instant::parseIso(start), seconds));
        QCOMPARE(p.number, qint64(12));
        QCOMPARE(f.fake.requests().first().rawQuery, query);
    }

    void aLocalStartIsSentAsTheSameInstantInUtc() {
        ApiFixture f;
        f.fake.route("GET", "/dives/preview", FakeReply::json(200, preview));
        // Built without a zone, this is 09:30 in the machine's own time zone. The expected value
        // is converted from the same object, so the test holds wherever it runs.
        const QDateTime local(QDate(2025, 6, 1), QTime(9, 30));
        (void)await(f.api->divePreview(tok, std::nullopt, Instant::fromDateTime(local)));
        const QString sent = f.fake.requests().first().query.queryItemValue("started_at", QUrl::FullyDecoded);
        QCOMPARE(sent, local.toUTC().toString(Qt::ISODateWithMs));
    }

    void reads_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // the count read, or a failure
        const QByteArray sighting = R"({"id":"s1","taxon":{"id":"t1","scientific_name":"Octopus vulgaris"}})";
        // The bare string "x" is skipped, but the object with only a label still counts as a
        // profile, which makes 2.
        QTest::newRow("profiles") << "profiles"
                                  << "/dives/d1/profiles" << 200
                                  << QByteArray(
                                         R"([{"dive_id":"d1","points":[{"t":0,"d":0}]},"x",{"label":"b"}])")
                                  << "2";
        // The body would read as one profile, so 0 shows that a refused reply's body is not used.
        QTest::newRow("profiles refused") << "profiles"
                                          << "/dives/d1/profiles" << 500 << QByteArray("[{}]") << "0";
        QTest::newRow("profiles object") << "profiles"
                                         << "/dives/d1/profiles" << 200 << QByteArray("{}") << "0";
        // Only a body that is not JSON at all fails the read; valid JSON of the wrong shape, as in
        // the row above, gives an empty list.
        QTest::newRow("profiles not JSON")
            << "profiles"
            << "/dives/d1/profiles" << 200 << QByteArray("<html>") << "decoding";
        QTest::newRow("sightings") << "sightings"
                                   << "/dives/d1/sightings" << 200 << QByteArray("[" + sighting + ",null]")
                                   << "1";
        QTest::newRow("sightings refused") << "sightings"
                                           << "/dives/d1/sightings" << 404 << QByteArray("[]") << "0";
        QTest::newRow("profile") << "profile"
                                 << "/dives/d1/profile" << 200
                                 << QByteArray(R"({"points":[{"t":0,"d":1.5}]})") << "1";
        // For the single profile, a list in place of the object means no profile, the same as a
        // refusal.
        QTest::newRow("profile list") << "profile"
                                      << "/dives/d1/profile" << 200 << QByteArray("[]") << "none";
        QTest::newRow("profile refused") << "profile"
                                         << "/dives/d1/profile" << 404 << QByteArray("{}") << "none";
    }
    void reads() {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiFixture f;
        f.fake.route("GET", path, FakeReply::json(status, body));
        QString got;
        // A call that throws leaves got empty, so the comparison below uses the count only when
        // the outcome is "ok" and the failure text otherwise.
        const QString ended = outcomeOf([&] {
            if (op == "profiles")
                got = QString::number(await(f.api->listDiveProfiles(tok, "d1")).size());
            else if (op == "sightings")
                got = QString::number(await(f.api->listSightings(tok, "d1")).size());
            else if (const auto p = await(f.api->getDiveProfile(tok, std::nullopt, "d1")))
                got = QString::number(p->points.size());
            else
                got = QStringLiteral("none");
        });
        QCOMPARE(ended == "ok" ? got : ended, outcome);
    }

    void theProfileAsksForItsPointsAndComputer() {
        ApiFixture f;
        f.fake.route("GET", "/dives/d1/profile", FakeReply::json(200, "{}"));
        (void)await(f.api->getDiveProfile(tok, std::nullopt, "d1"));
        (void)await(f.api->getDiveProfile(tok, QStringLiteral("pc 2"), "d1"));
        // The points limit is sent with or without a computer; computer_id appears only when one
        // is given, and then comes first.
        QCOMPARE(f.fake.requests().value(0).rawQuery, QByteArray("points=5000"));
        QCOMPARE(f.fake.requests().value(1).rawQuery, QByteArray("computer_id=pc%202&points=5000"));
    }

    void hearts_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "count/hearted" or a failure
        // The flag is printed as an int, so "4/1" means four hearts, one of them the user's own.
        QTest::newRow("set") << true << 200 << QByteArray(R"({"heart_count":4,"hearted":true})") << "4/1";
        QTest::newRow("set without hearted") << true << 201 << QByteArray(R"({"heart_count":4})") << "4/0";
        // A list holds neither field and reads as "0/0", while a heart_count of the wrong type, in
        // the next row, is a decoding failure.
        QTest::newRow("set list") << true << 200 << QByteArray("[1,2]") << "0/0";
        QTest::newRow("set wrong type") << true << 200 << QByteArray(R"({"heart_count":"4"})") << "decoding";
        QTest::newRow("set 404") << true << 404 << QByteArray("{}") << t("errHeartSave");
        QTest::newRow("clear") << false << 200 << QByteArray(R"({"heart_count":3,"hearted":false})") << "3/0";
        QTest::newRow("clear 500") << false << 500 << QByteArray("{}") << t("errHeartSave");
    }
    void hearts() {
        QFETCH(bool, set);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiFixture f;
        // Setting and clearing share one path, so only the method tells them apart; a wrong method
        // would miss the route.
        f.fake.route(set ? "PUT" : "DELETE", "/dives/d1/heart", FakeReply::json(status, body));
        HeartState h;
        const QString ended = outcomeOf(
            [&] { h = await(set ? f.api->setDiveHeart(tok, "d1") : f.api->clearDiveHeart(tok, "d1")); });
        QCOMPARE(ended == "ok" ? QStringLiteral("%1/%2").arg(h.heartCount).arg(int(h.hearted)) : ended,
                 outcome);
        const FakeRequest &r = f.fake.requests().first();
        QVERIFY(r.body.isEmpty());
        // Neither request has a body, yet the PUT still declares a JSON content type and the
        // DELETE does not.
        QCOMPARE(ownHeaders(r).contains("content-type: application/json"), set);
    }

    // An id that cannot form a path segment must stop the call before any request. A "." counts as
    // such, since URL normalisation removes dot segments. Reads then return empty, but setting a
    // heart fails with its message, so the user learns that nothing was saved.
    void emptyIdsAskNothing() {
        ApiFixture f;
        QVERIFY(await(f.api->listDiveProfiles(tok, QString())).isEmpty());
        QVERIFY(await(f.api->listSightings(tok, QStringLiteral("."))).isEmpty());
        QCOMPARE(await(f.api->getDiveProfile(tok, std::nullopt, QString())), std::nullopt);
        QCOMPARE(outcomeOf([&] { (void)await(f.api->setDiveHeart(tok, QString())); }), t("errHeartSave"));
        QVERIFY(f.fake.requests().isEmpty());
    }

    // outcomeOf adds "|status" when the exception carries one, so the bare message shows that the
    // 409 is not passed on.
    void aRefusedPreviewCarriesNoStatus() {
        ApiFixture f;
        f.fake.route("GET", "/dives/preview", FakeReply::json(409, "{}"));
        QCOMPARE(
            outcomeOf([&] { (void)await(f.api->divePreview(tok, std::nullopt, Instant::fromMsecs(0))); }),
            t("errDiveNumber"));
    }
};

PELARVINDE_TEST(DiveDetailEndpointsTest)
#include "tst_divedetailendpoints.moc"
