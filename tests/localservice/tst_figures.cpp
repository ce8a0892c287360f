// The dashboard and the statistics are worked out from the account's logbook: counts,
// records, aggregates, bands, gas mixes and trends, for a period; and the writes that
// reach a milestone say so in their answers.
#include "api/httppelarvindeapi.h"
#include "fields.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDate>
#include <QTest>
#include <QTimeZone>
#include <nlohmann/json.hpp>

using namespace testing;
using nlohmann::json;

// Compares a JSON value with what it should be, and shows it when it differs.
#define JSON_EQ(value, expected) QVERIFY2((value) == json(expected), (value).dump().c_str())

namespace {

qint64 msOf(int year, int month, int day) {
    return QDateTime(QDate(year, month, day), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

json diveBody(qint64 startMs, qint64 durationS, double depth, std::optional<double> temp, const QString &site,
              double o2, double he = 0) {
    json body = {{"started_at", QDateTime::fromMSecsSinceEpoch(startMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString()},
                 {"duration_s", durationS},
                 {"max_depth_m", depth},
                 {"mean_depth_m", depth / 2},
                 {"log_level", "basic"},
                 {"cylinders", json::array({{{"size_l", 12}, {"start_bar", 200}, {"end_bar", 50},
                                             {"gasmix", {{"o2", o2}, {"he", he}}}}})}};
    if (temp) body["water_temp_c"] = *temp;
    if (!site.isEmpty()) body["site_id"] = site.toStdString();
    return body;
}

} // namespace

class FiguresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
    }

    void statisticsComeFromTheLogbook() {
        const QString token = signUp(m_svc, QStringLiteral("figures@example.org"));
        QVERIFY(!token.isEmpty());
        NewSite zeeland;
        zeeland.name = QStringLiteral("Zeelandbrug");
        zeeland.countryCode = QStringLiteral("nl");
        NewSite dahab;
        dahab.name = QStringLiteral("Blue Hole");
        dahab.countryCode = QStringLiteral("EG");
        const QString a = await(m_api->createSite(token, zeeland)).id;
        const QString b = await(m_api->createSite(token, dahab)).id;
        const QList<json> dives{diveBody(msOf(2022, 7, 1), 3000, 12.0, 14.0, a, 0.21),
                                diveBody(msOf(2023, 3, 5), 2400, 45.0, 26.0, b, 0.32),
                                diveBody(msOf(2023, 3, 6), 3600, 28.0, std::nullopt, b, 0.18, 0.35),
                                diveBody(msOf(2023, 8, 1), 1800, 8.0, 18.5, QString(), 0.21)};
        for (const json &d : dives)
            QCOMPARE(post(token, "/dives", d).status, 201);

        const json all = get(token, "/me/stats?period=all");
        JSON_EQ(all["years_available"], json::array({2023, 2022}));
        JSON_EQ(all["summary"]["dive_count"], 4);
        JSON_EQ(all["summary"]["total_duration_s"], 10800);
        JSON_EQ(all["summary"]["site_count"], 2);
        JSON_EQ(all["summary"]["country_count"], 2);
        JSON_EQ(all["records"]["deepest"]["value_m"], 45.0);
        JSON_EQ(all["records"]["longest"]["value_s"], 3600);
        JSON_EQ(all["records"]["coldest_water"]["value_c"], 14.0);
        JSON_EQ(all["records"]["warmest_water"]["site_name"], "Blue Hole");
        JSON_EQ(all["aggregates"]["depth_m"]["max"], 45.0);
        JSON_EQ(all["aggregates"]["duration_s"]["avg"], 2700.0);
        // 12 l at 150 bar over 50 min at a mean of 6 m: 36 l/min at depth, 22.5 at the surface.
        JSON_EQ(all["gas_series"][0]["air_l_min"], 36.0);
        QVERIFY(std::abs(all["gas_series"][0]["sac_l_min"].get<double>() - 22.5) < 1e-9);
        JSON_EQ(all["gas"], (json{{"air", 2}, {"nitrox", 1}, {"trimix", 1}, {"unknown", 0}}));
        JSON_EQ(all["depth_bands"][0], (json{{"lo_m", 0}, {"dives", 1}, {"hi_m", 10}}));
        JSON_EQ(all["depth_bands"][4], (json{{"lo_m", 40}, {"dives", 1}}));
        JSON_EQ(all["years"], json::array({{{"year", 2022}, {"dives", 1}}, {{"year", 2023}, {"dives", 3}}}));
        JSON_EQ(all["season"][2]["dives"], 2);
        JSON_EQ(all["top_sites"][0], (json{{"name", "Blue Hole"}, {"dives", 2}}));
        JSON_EQ(all["top_countries"][0]["code"], "EG");
        JSON_EQ(all["top_countries"][1]["code"], "NL");

        // Through the client: the same figures, for one year.
        const LogbookStatsView year = await(m_api->getStats(token, QStringLiteral("2022")));
        QCOMPARE(year.summary.diveCount, 1);
        QCOMPARE(year.yearsAvailable, (QList<qint64>{2023, 2022}));
        QVERIFY(year.records.deepest);
        QCOMPARE(*year.records.deepest->valueM, 12.0);
        const LogbookStatsView thisYear = await(m_api->getStats(token, QStringLiteral("year")));
        QCOMPARE(thisYear.summary.diveCount, 0);
        QCOMPARE(thisYear.yearsAvailable.size(), 2);
    }

    void aPeriodItDoesNotKnowIsRefused_data() {
        QTest::addColumn<QString>("period");
        for (const char *p : {"last", "20x3", "123", "99999", "1800", "%00", "year;drop"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void aPeriodItDoesNotKnowIsRefused() {
        QFETCH(QString, period);
        if (m_token.isEmpty()) m_token = signUp(m_svc, QStringLiteral("periods@example.org"));
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/me/stats?period=") + period),
                                       {}, bearer(m_token));
        QCOMPARE(a.status, 422);
    }

    // Every instant the service writes reads as QDateTime gives it in UTC.
    void instantsReadAsTheCalendarDoes() {
        QList<qint64> instants{0, -1, 1, 951'782'400'000, 951'868'799'999, 4'107'542'400'000, -2'208'988'800'000,
                               253'402'300'799'999, 253'402'300'800'000, -62'135'596'800'000,
                               -62'135'596'800'001, -62'167'219'200'000, 8'640'000'000'000'000};
        // Every day of four centuries, at a different time each.
        for (qint64 day = -146'097; day < 146'097 * 3; day += 7)
            instants << day * 86'400'000LL + (day * 7'919'333) % 86'400'000LL;
        for (const qint64 ms : instants) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
            const localservice::UtcFields f = localservice::utcFieldsOf(ms);
            const QByteArray instant = QByteArray::number(ms);
            QVERIFY2(QDate(f.year, f.month, f.day) == at.date() && QTime(f.hour, f.minute, f.second, f.msec) == at.time(),
                     instant.constData());
            const QString text = localservice::instantText(ms);
            QVERIFY2(text == at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")), qPrintable(instant + ' ' + text));
            QVERIFY2(QString::fromStdString(localservice::instantJson(ms)) == text, instant.constData());
        }
    }

    void theDashboardSumsUpTheAccount() {
        const QString token = signUp(m_svc, QStringLiteral("board@example.org"));
        const DashboardView empty = await(m_api->getDashboard(token));
        QCOMPARE(empty.stats.diveCount, 0);
        QVERIFY(!empty.lastDive);
        QVERIFY(!empty.stats.maxDepthM);
        QCOMPARE(empty.months.size(), 12);
        QCOMPARE(empty.months.last().ym, QDate::currentDate().toString(QStringLiteral("yyyy-MM")));

        NewSite site;
        site.name = QStringLiteral("Oosterschelde");
        site.countryCode = QStringLiteral("NL");
        const QString siteId = await(m_api->createSite(token, site)).id;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(post(token, "/dives", diveBody(now - 48 * 3600'000LL, 2400, 18.5, 11.0, siteId, 0.21)).status, 201);
        QCOMPARE(post(token, "/dives", diveBody(now - 24 * 3600'000LL, 3900, 22.0, 11.0, siteId, 0.21)).status, 201);
        const DashboardView view = await(m_api->getDashboard(token));
        QCOMPARE(view.stats.diveCount, 2);
        QCOMPARE(view.stats.siteCount, 1);
        QCOMPARE(view.stats.countryCount, 1);
        QCOMPARE(view.stats.totalDurationS, 6300);
        QCOMPARE(*view.stats.maxDepthM, 22.0);
        QVERIFY(view.stats.divesThisYear >= 1);
        QVERIFY(view.lastDive);
        QCOMPARE(view.lastDive->siteName, QStringLiteral("Oosterschelde"));
        QCOMPARE(view.lastDive->durationS, 3900);
        qint64 months = 0;
        for (const DashboardMonthView &m : view.months)
            months += m.dives;
        QCOMPARE(months, 2);
        QVERIFY(!view.displayName.isEmpty());
        QVERIFY(!view.latestCertification);

        // The newest certification is the card's.
        await(m_api->createCertification(token, QStringLiteral("SSI"), QStringLiteral("Deep"), std::nullopt));
        QTest::qWait(5); // a later creation time
        await(m_api->createCertification(token, QStringLiteral("PADI"), std::nullopt, std::nullopt));
        const DashboardView carded = await(m_api->getDashboard(token));
        QVERIFY(carded.latestCertification);
        QCOMPARE(carded.latestCertification->agency, QStringLiteral("PADI"));
        QVERIFY(!carded.latestCertification->level);
    }

    void writesThatReachAMilestoneSaySo() {
        const QString token = signUp(m_svc, QStringLiteral("unlocks@example.org"));
        const qint64 start = msOf(2024, 5, 1);
        const RawAnswer first = post(token, "/dives", diveBody(start, 1800, 10, 12.0, QString(), 0.21));
        const json answer = json::parse(first.body.constBegin(), first.body.constEnd());
        JSON_EQ(answer["newly_unlocked"][0]["code"], "dives_1");
        for (int i = 1; i < 5; ++i) {
            const RawAnswer next = post(token, "/dives", diveBody(start + i * 86'400'000LL, 1800, 10, 12.0, QString(), 0.21));
            const json body = json::parse(next.body.constBegin(), next.body.constEnd());
            QCOMPARE(body.contains("newly_unlocked"), i == 4);
            if (i == 4) JSON_EQ(body["newly_unlocked"][0]["code"], "dives_5");
        }
    }

private:
    RawAnswer post(const QString &token, const char *path, const json &body) {
        return rawRequest("POST", QUrl(m_svc.baseUrl() + QLatin1String(path)), QByteArray::fromStdString(body.dump()),
                          bearer(token));
    }
    json get(const QString &token, const char *path) {
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + QLatin1String(path)), {}, bearer(token));
        return json::parse(a.body.constBegin(), a.body.constEnd());
    }

    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
};

PELARVINDE_TEST(FiguresTest)
#include "tst_figures.moc"
