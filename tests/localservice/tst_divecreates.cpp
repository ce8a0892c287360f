// A created dive's answer is built from what was written, not read back: it must be the
// very dive that reading it afterwards gives, with the names of its site, party and
// catalogue, for every kind of body.
#include "servicerunner.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;
using nlohmann::json;

namespace {

QString createdRecordId(const RawAnswer &a) {
    const json j = json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
    return j.is_object() && j.contains("id") ? QString::fromStdString(j["id"].get<std::string>()) : QString();
}

json parsedBody(const RawAnswer &a) {
    return json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

} // namespace

class DiveCreatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_token = signUp(m_svc, QStringLiteral("creates@example.org"));
        QVERIFY(!m_token.isEmpty());
        const auto make = [&](const char *path, const QByteArray &body) {
            return createdRecordId(
                rawRequest("POST", QUrl(m_svc.baseUrl() + QLatin1String(path)), body, bearer(m_token)));
        };
        m_refs[QStringLiteral("site")] =
            make("/sites", R"({"name":"Blue Hole","country_code":"MT","latitude":36.05,"longitude":14.19})");
        m_refs[QStringLiteral("bare site")] = make("/sites", R"({"name":"Nameless Reef"})");
        m_refs[QStringLiteral("buddy")] = make("/buddies", R"({"name":"Ama"})");
        m_refs[QStringLiteral("other buddy")] = make("/buddies", R"({"name":"Bo"})");
        m_refs[QStringLiteral("trip")] = make("/trips", R"({"name":"Gozo week"})");
        m_refs[QStringLiteral("category")] = make("/categories", R"({"name":"Wrecks"})");
        m_refs[QStringLiteral("operator")] = make("/operators", R"({"name":"Reef Divers"})");
        for (auto it = m_refs.cbegin(); it != m_refs.cend(); ++it)
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
    }

    void theAnswerIsTheDiveAsReadBack_data() {
        QTest::addColumn<QByteArray>("body");
        const auto ref = [&](const char *name) { return m_refs.value(QLatin1String(name)).toUtf8(); };
        QTest::newRow("start only, numbered by the service")
            << QByteArray(R"({"started_at":"2024-06-01T08:00:00Z"})");
        QTest::newRow("every detail value") << QByteArray(
            R"({"started_at":"2024-06-02T08:00:00Z","number":7,"duration_s":2700,)"
            R"("max_depth_m":31.4,"mean_depth_m":17.25,"log_level":"advanced","visibility":"buddies",)"
            R"("water_temp_c":19.5,"air_temp_c":27,"rating":4,"notes":"Arch at 30 m","current":2,)"
            R"("suit":"7 mm","repetitive":true,"sac_ml_min":14500,"price_amount":45.5,)"
            R"("price_currency":"EUR","weights":[{"kind":"belt","mass_kg":6}],"extras":{"boat":"Nina"}})");
        QTest::newRow("site with place and a party") << QByteArray(
            R"({"started_at":"2024-06-03T08:00:00Z","site_id":")" + ref("site") + R"(","buddy_ids":[")" +
            ref("buddy") + R"(",")" + ref("other buddy") + R"("],"instructor_id":")" + ref("other buddy") +
            R"(","divemaster_id":")" + ref("buddy") + R"("})");
        QTest::newRow("site without a place")
            << QByteArray(R"({"started_at":"2024-06-04T08:00:00Z","site_id":")" + ref("bare site") + R"("})");
        QTest::newRow("trip, category and operator") << QByteArray(
            R"({"started_at":"2024-06-05T08:00:00Z","trip_id":")" + ref("trip") + R"(","category_id":")" +
            ref("category") + R"(","operator_id":")" + ref("operator") + R"("})");
        QTest::newRow("an id of the client's")
            << QByteArray(R"({"id":"client-chosen-1","started_at":"2024-06-06T08:00:00Z","notes":"mine"})");
    }

    void theAnswerIsTheDiveAsReadBack() {
        QFETCH(QByteArray, body);
        const QString base = m_svc.baseUrl();
        const RawAnswer created =
            rawRequest("POST", QUrl(base + QStringLiteral("/dives")), body, bearer(m_token));
        QVERIFY2(created.status == 201, created.body.constData());
        const QString id = createdRecordId(created);
        QVERIFY(!id.isEmpty());
        const RawAnswer read =
            rawRequest("GET", QUrl(base + QStringLiteral("/dives/") + id), {}, bearer(m_token));
        QCOMPARE(read.status, 200);
        json answered = parsedBody(created);
        const json stored = parsedBody(read);
        // Besides the dive, a create's answer tells the milestones it unlocked, if any.
        answered.erase("newly_unlocked");
        QVERIFY2(answered == stored,
                 qPrintable(QString::fromStdString(answered.dump() + "\n" + stored.dump())));

        // The same create again with that id, after an answer that got lost: the stored dive.
        json repeat = json::parse(body.constBegin(), body.constEnd());
        repeat["id"] = id.toStdString();
        const RawAnswer again = rawRequest("POST", QUrl(base + QStringLiteral("/dives")),
                                           QByteArray::fromStdString(repeat.dump()), bearer(m_token));
        QCOMPARE(again.status, 200);
        QVERIFY(parsedBody(again) == stored);
    }

private:
    LocalService m_svc;
    QString m_token;
    QHash<QString, QString> m_refs;
};

PELARVINDE_TEST(DiveCreatesTest)
#include "tst_divecreates.moc"
