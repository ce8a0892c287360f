// The horizon board of the local service: wished-for sites, planned trips and moving
// sites between them, per account, and what it answers to requests it cannot take.
#include "servicerunner.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

nlohmann::json horizonBody(const RawAnswer &a) {
    return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

QString horizonText(const nlohmann::json &object, const char *key) {
    return object.is_object() && object.contains(key) && object[key].is_string()
               ? QString::fromStdString(object[key].get<std::string>())
               : QString();
}

} // namespace

class HorizonRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_a = signUp(m_svc, QStringLiteral("horizon.a@example.org"));
        m_b = signUp(m_svc, QStringLiteral("horizon.b@example.org"));
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty());
    }

    void aSiteMovesIntoATripAndOutAgain() {
        RawAnswer a = send("POST", QStringLiteral("/me/horizon/sites"), R"({"site_id":"cat-zeelandbrug","priority":false})", m_a);
        QCOMPARE(a.status, 201);
        auto board = horizonBody(a);
        QCOMPARE(board["sites"].size(), std::size_t(1));
        const QString entry = horizonText(board["sites"][0], "id");
        QCOMPARE(horizonText(board["sites"][0], "name"), QStringLiteral("Zeelandbrug"));
        QVERIFY(board["sites"][0]["latitude"].is_number());
        QVERIFY(!board["sites"][0].contains("trip_id"));

        a = send("POST", QStringLiteral("/me/horizon/trips"), R"({"title":"  Zeeland weekend "})", m_a);
        QCOMPARE(a.status, 201);
        board = horizonBody(a);
        QCOMPARE(board["trips"].size(), std::size_t(1));
        const QString trip = horizonText(board["trips"][0], "id");
        QCOMPARE(horizonText(board["trips"][0], "title"), QStringLiteral("Zeeland weekend"));
        QCOMPARE(board["trips"][0].value("site_count", -1), 0);

        a = send("PATCH", QStringLiteral("/me/horizon/sites/") + entry,
                 QStringLiteral(R"({"trip_id":"%1","clear_trip":false})").arg(trip).toUtf8(), m_a);
        QCOMPARE(a.status, 200);
        board = horizonBody(a);
        QCOMPARE(horizonText(board["sites"][0], "trip_id"), trip);
        QCOMPARE(board["trips"][0].value("site_count", -1), 1);
        QVERIFY(board["trips"][0]["country_codes"] == nlohmann::json::array({"NL"}));

        // The other account sees none of it, and cannot touch it.
        const auto other = horizonBody(send("GET", QStringLiteral("/me/horizon"), {}, m_b));
        QVERIFY(other["sites"].empty() && other["trips"].empty());
        QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/trips/") + trip, {}, m_b).status, 404);
        QCOMPARE(send("PATCH", QStringLiteral("/me/horizon/sites/") + entry, R"({"clear_trip":true})", m_b).status, 404);

        // Deleting the trip keeps its site on the horizon, without a trip.
        a = send("DELETE", QStringLiteral("/me/horizon/trips/") + trip, {}, m_a);
        QCOMPARE(a.status, 200);
        board = horizonBody(a);
        QVERIFY(board["trips"].empty());
        QCOMPARE(board["sites"].size(), std::size_t(1));
        QVERIFY(!board["sites"][0].contains("trip_id"));

        a = send("DELETE", QStringLiteral("/me/horizon/sites/") + entry, {}, m_a);
        QCOMPARE(a.status, 200);
        QVERIFY(horizonBody(a)["sites"].empty());
        QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/sites/") + entry, {}, m_a).status, 404);
    }

    void aTripTakesOnlyTheAccountsOwnSchool() {
        const RawAnswer school = send("POST", QStringLiteral("/operators"), R"({"name":"Duikschool Zeeland"})", m_a);
        QCOMPARE(school.status, 201);
        const QString schoolId = horizonText(horizonBody(school), "id");
        auto board = horizonBody(send("POST", QStringLiteral("/me/horizon/trips"), R"({"title":"Schools"})", m_a));
        const QString trip = horizonText(board["trips"][0], "id");
        const QString path = QStringLiteral("/me/horizon/trips/") + trip;
        RawAnswer a = send("PATCH", path, QStringLiteral(R"({"operator_id":"%1","clear_operator":false})").arg(schoolId).toUtf8(), m_a);
        QCOMPARE(a.status, 200);
        QCOMPARE(horizonText(horizonBody(a)["trips"][0], "operator_name"), QStringLiteral("Duikschool Zeeland"));
        a = send("PATCH", path, R"({"clear_operator":true})", m_a);
        QCOMPARE(a.status, 200);
        QVERIFY(!horizonBody(a)["trips"][0].contains("operator_id"));
        // B's own school is not A's.
        const RawAnswer theirs = send("POST", QStringLiteral("/operators"), R"({"name":"Elsewhere"})", m_b);
        QCOMPARE(send("PATCH", path, QStringLiteral(R"({"operator_id":"%1"})").arg(horizonText(horizonBody(theirs), "id")).toUtf8(), m_a).status, 422);
        QCOMPARE(send("DELETE", path, {}, m_a).status, 200);
    }

    void badRequestsAreRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not json") << QByteArray("POST") << "/me/horizon/trips" << QByteArray("{title") << 400;
        QTest::newRow("a list") << QByteArray("POST") << "/me/horizon/trips" << QByteArray("[1]") << 422;
        QTest::newRow("no title") << QByteArray("POST") << "/me/horizon/trips" << QByteArray("{}") << 422;
        QTest::newRow("blank title") << QByteArray("POST") << "/me/horizon/trips" << QByteArray(R"({"title":"  "})") << 422;
        QTest::newRow("number title") << QByteArray("POST") << "/me/horizon/trips" << QByteArray(R"({"title":7})") << 422;
        QTest::newRow("no site") << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"priority":false})") << 422;
        QTest::newRow("unknown site") << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"site_id":"nowhere"})") << 404;
        QTest::newRow("site in unknown trip")
            << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"site_id":"cat-zeelandbrug","trip_id":"x"})") << 422;
        QTest::newRow("priority as text")
            << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"site_id":"cat-zeelandbrug","priority":"yes"})") << 422;
        QTest::newRow("move without trip") << QByteArray("PATCH") << "/me/horizon/sites/{entry}" << QByteArray("{}") << 422;
        QTest::newRow("clear as text")
            << QByteArray("PATCH") << "/me/horizon/sites/{entry}" << QByteArray(R"({"clear_trip":"true"})") << 422;
        QTest::newRow("unknown entry")
            << QByteArray("PATCH") << "/me/horizon/sites/e1" << QByteArray(R"({"clear_trip":true})") << 404;
        QTest::newRow("school as number")
            << QByteArray("PATCH") << "/me/horizon/trips/{trip}" << QByteArray(R"({"operator_id":5})") << 422;
        QTest::newRow("unknown trip")
            << QByteArray("PATCH") << "/me/horizon/trips/t1" << QByteArray(R"({"clear_operator":true})") << 404;
        QTest::newRow("delete unknown trip") << QByteArray("DELETE") << "/me/horizon/trips/t1" << QByteArray() << 404;
    }
    void badRequestsAreRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // A bad body is judged on an entry or trip of the account's own ("{entry}", "{trip}");
        // another's answers 404 whatever its body.
        QString target = path;
        QString entry, trip;
        if (target.contains(QLatin1String("{entry}"))) {
            const auto board = horizonBody(send("POST", QStringLiteral("/me/horizon/sites"), R"({"site_id":"cat-zeelandbrug"})", m_b));
            entry = horizonText(board["sites"][0], "id");
            target.replace(QLatin1String("{entry}"), entry);
        }
        if (target.contains(QLatin1String("{trip}"))) {
            const auto board = horizonBody(send("POST", QStringLiteral("/me/horizon/trips"), R"({"title":"Bad"})", m_b));
            trip = horizonText(board["trips"][0], "id");
            target.replace(QLatin1String("{trip}"), trip);
        }
        QCOMPARE(send(method, target, body, m_b).status, status);
        if (!entry.isEmpty()) QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/sites/") + entry, {}, m_b).status, 200);
        if (!trip.isEmpty()) QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/trips/") + trip, {}, m_b).status, 200);
        // Nothing of it was stored, and the service still answers.
        const RawAnswer board = send("GET", QStringLiteral("/me/horizon"), {}, m_b);
        QCOMPARE(board.status, 200);
        QVERIFY(horizonBody(board)["trips"].empty());
        QCOMPARE(send("GET", QStringLiteral("/me/horizon"), {}, QString()).status, 401);
    }

private:
    RawAnswer send(const QByteArray &method, const QString &path, const QByteArray &body, const QString &token) {
        return rawRequest(method, QUrl(m_svc.baseUrl() + path), body,
                          token.isEmpty() ? QList<QPair<QByteArray, QByteArray>>() : bearer(token));
    }

    LocalService m_svc;
    QString m_a, m_b;
};

PELARVINDE_TEST(HorizonRoutesTest)
#include "tst_horizonroutes.moc"
