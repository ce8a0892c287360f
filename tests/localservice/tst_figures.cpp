// The dashboard and the statistics are worked out from the account's logbook: counts,
// records, aggregates, bands, gas mixes and trends, for a period; and the writes that
// reach a milestone say so in their answers.
#include "accounts.h"
#include "api/httppelarvindeapi.h"
#include "dives.h"
#include "fields.h"
#include "schema.h"
#include "service.h"
#include "servicerunner.h"
#include "statsscan.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <nlohmann/json.hpp>

using namespace testing;
using nlohmann::json;

// Compares a JSON value with what it should be, and shows it when it differs.
#define JSON_EQ(value, expected) QVERIFY2((value) == json(expected), (value).dump().c_str())

namespace {

// The time is fixed at 09:00 UTC, so the year and month a test expects of a dive do not depend on
// the time zone of the machine.
qint64 msOf(int year, int month, int day) {
    return QDateTime(QDate(year, month, day), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

// The single cylinder gives up (200 - 50) bar * 12 l = 1800 l, and the mean depth is half the
// maximum; the expected gas rates in the tests rest on these two. A call with o2 0.21 and no
// helium makes an air dive.
json diveBody(qint64 startMs, qint64 durationS, double depth, std::optional<double> temp, const QString &site,
              double o2, double he = 0) {
    json body = {{"started_at", QDateTime::fromMSecsSinceEpoch(startMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString()},
                 {"duration_s", durationS},
                 {"max_depth_m", depth},
                 {"mean_depth_m", depth / 2},
                 {"log_level", "basic"},
                 {"cylinders", json::array({{{"size_l", 12}, {"start_bar", 200}, {"end_bar", 50},
                                             {"gasmix", {{"o2", o2}, {"he", he}}}}})}};
    // A missing temperature or site leaves its key out of the body altogether, rather than sending
    // null or an empty text.
    if (temp) body["water_temp_c"] = *temp;
    if (!site.isEmpty()) body["site_id"] = site.toStdString();
    return body;
}

// A value of a dive's document as the figures read it: numbers, and texts and flags as
// SQLite hands them over; lists, objects and what is not finite are none.
std::optional<double> docNumber(const localservice::Json &doc, const char *key) {
    const auto it = doc.find(key);
    // A key that is absent, null, a list or an object gives no number, which is kept apart from a
    // logged 0.
    if (it == doc.end() || it->is_null() || it->is_structured()) return std::nullopt;
    double v = 0;
    if (it->is_boolean()) {
        v = it->get<bool>() ? 1 : 0;
    } else if (it->is_string()) {
        bool ok = false;
        // The whole text has to be a number: "18.5" reads as 18.5, while "cold" gives none.
        v = QVariant(QString::fromStdString(it->get<std::string>())).toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        v = it->get<double>();
    }
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Stricter than docNumber: a number written as text or a flag counts as 0 here, so a tank with
// size "12" and pressures "200" and "50" adds no gas.
double tankNumber(const localservice::Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The dives of an account read from their whole documents, as the statistics once did.
QList<localservice::ScannedDive> readFromDocuments(localservice::Service &service, const QString &userId) {
    using localservice::ScannedGas;
    QList<localservice::ScannedDive> out;
    // The left join keeps dives without a site and dives whose site id matches no site of this
    // account; both get an empty name and country. The order by start and then id matters, because
    // differences pairs these rows with the scanned ones by position.
    const auto rows = service.store().rows(
        QStringLiteral("SELECT d.id, d.started_at, d.duration_s, d.site_id, d.doc, s.name, UPPER(s.country_code)"
                       " FROM dives d LEFT JOIN sites s ON s.id = d.site_id AND s.user_id = d.user_id"
                       " WHERE d.user_id = ? ORDER BY d.started_at, d.id"),
        {userId});
    for (const auto &r : rows) {
        localservice::ScannedDive d;
        d.id = r[0].toString();
        d.startedAt = r[1].toLongLong();
        // A null duration stays empty instead of becoming 0, and differences tells the two apart.
        if (!r[2].isNull()) d.durationS = r[2].toLongLong();
        d.siteId = r[3].toString();
        d.siteName = r[5].toString();
        d.countryCode = r[6].toString();
        // Parsing runs without exceptions, so a broken document comes back as discarded and is
        // then read as an empty object: no figures, gas unknown, but the dive still counts.
        localservice::Json doc = localservice::Json::parse(r[4].toString().toStdString(), nullptr, false);
        if (doc.is_discarded()) doc = localservice::Json::object();
        d.maxDepthM = docNumber(doc, "max_depth_m");
        d.waterTempC = docNumber(doc, "water_temp_c");
        d.sacMlMin = docNumber(doc, "sac_ml_min");
        const std::optional<double> mean = docNumber(doc, "mean_depth_m");
        double usedL = 0;
        bool known = false, rich = false, helium = false;
        const auto tanks = doc.find("cylinders");
        if (tanks != doc.end() && tanks->is_array())
            for (const localservice::Json &tank : *tanks) {
                if (!tank.is_object()) continue;
                // Worked out in doubles, so pressures of 9e18 and -9e18, whose difference does not
                // fit a 64-bit integer, still give a finite number.
                const double used =
                    (tankNumber(tank, "start_bar") - tankNumber(tank, "end_bar")) * tankNumber(tank, "size_l");
                // A tank that ends fuller than it began, say 50 to 200 bar, is passed over; adding
                // its negative use would eat into the gas of the other tanks.
                if (used > 0) usedL += used;
                // The gas used is added before the mix is looked at, so a tank without a readable
                // mix still counts towards the air rate.
                const auto mix = tank.find("gasmix");
                if (mix == tank.end() || !mix->is_object()) continue;
                // Mixes are logged as fractions or as percentages; what is above 1 is taken as a
                // percentage. So 32 becomes 0.32 and 100 becomes 1.0, while 1.0 stays pure oxygen
                // and a helium of -5 stays negative and counts as none.
                const auto fraction = [&](const char *key) {
                    const double v = tankNumber(*mix, key);
                    return v > 1.0 ? v / 100.0 : v;
                };
                // Without oxygen above zero the mix is not known, whatever its helium says.
                if (fraction("o2") <= 0) continue;
                known = true;
                if (fraction("he") > 0) helium = true;
                else if (fraction("o2") > 0.22) rich = true;
            }
        // One tank decides for the whole dive: helium in any known mix makes it trimix, else a
        // rich mix makes it nitrox. An air tank with a 0.5 stage is thus nitrox, and only a dive
        // without a single known mix is unknown.
        d.gas = !known ? ScannedGas::unknown : helium ? ScannedGas::trimix : rich ? ScannedGas::nitrox : ScannedGas::air;
        const double minutes = double(d.durationS.value_or(0)) / 60.0;
        // Both have to be above zero: a dive without a duration would divide by zero, and one
        // without gas used has no rate to show.
        if (usedL > 0 && minutes > 0) {
            d.airLMin = usedL / minutes;
            // Without a mean depth half the maximum stands in, and without either the dive is
            // taken at the surface. For 30 m, 1680 l and 40 min: 42 l/min at an assumed 15 m,
            // divided by 2.5, is 16.8 l/min or 16800 ml/min.
            const double depth = mean.value_or(d.maxDepthM.value_or(0) / 2.0);
            // A rate logged in the document wins over the derived one; the factor 1000 turns
            // litres into the millilitres of the field.
            if (!d.sacMlMin) d.sacMlMin = *d.airLMin / (depth / 10.0 + 1.0) * 1000.0;
        }
        out.append(d);
    }
    return out;
}

// Two missing values are equal, and a missing one never equals a number. The tolerance is relative
// above 1 and absolute below it, so rounding in the last digits does not show as a difference.
bool sameNumber(const std::optional<double> &a, const std::optional<double> &b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return std::abs(*a - *b) <= 1e-9 * std::max(1.0, std::abs(*b));
}

// Empty when the scan reads every dive as its document does; else what differs.
QString differences(localservice::Service &service, const QString &userId) {
    const auto scanned = localservice::scanDives(service, userId, std::nullopt, std::nullopt);
    const auto expected = readFromDocuments(service, userId);
    // Checked first, because the loop below reads both lists with one index.
    if (scanned.size() != expected.size())
        return QStringLiteral("%1 dives scanned, %2 logged").arg(scanned.size()).arg(expected.size());
    QStringList out;
    for (qsizetype i = 0; i < scanned.size(); ++i) {
        const auto &a = scanned[i];
        const auto &b = expected[i];
        if (a.id != b.id || a.startedAt != b.startedAt || a.durationS != b.durationS || a.siteId != b.siteId ||
            a.siteName != b.siteName || a.countryCode != b.countryCode || a.gas != b.gas ||
            !sameNumber(a.maxDepthM, b.maxDepthM) || !sameNumber(a.waterTempC, b.waterTempC) ||
            !sameNumber(a.sacMlMin, b.sacMlMin) || !sameNumber(a.airLMin, b.airLMin))
            out << QStringLiteral("dive %1 (%2)").arg(i).arg(b.id);
    }
    return out.join(QStringLiteral(", "));
}

// Documents of every shape the statistics read: value types, tanks and mixes.
QList<json> figureDocuments(const QString &site) {
    // The parameters are JSON values so that a tank can carry text where a number belongs. A null
    // mix leaves the gasmix key out, which differs from a mix that is present but unreadable, such
    // as the text "air".
    const auto tank = [](json size, json start, json end, json mix) {
        json t = {{"size_l", size}, {"start_bar", start}, {"end_bar", end}};
        if (!mix.is_null()) t["gasmix"] = mix;
        return t;
    };
    const json air = {{"o2", 0.21}, {"he", 0}};
    // The position in this list matters to theKeptFiguresFollowTheDives, which edits dives by
    // index, so new documents belong at the end. Where cylinders is written as bare key and value
    // pairs it becomes an object, not a list, and has to be read as no tanks at all.
    QList<json> docs = {
        {{"max_depth_m", 20.5}, {"mean_depth_m", 12}, {"water_temp_c", 14}, {"duration_s", 3000},
         {"cylinders", {tank(12, 200, 50, air)}}},
        {{"max_depth_m", 30}, {"duration_s", 2400}, {"cylinders", {tank(12, 200, 60, {{"o2", 32}})}}},
        {{"max_depth_m", 60}, {"duration_s", 3600}, {"cylinders", {tank(15, 230, 40, {{"o2", 0.18}, {"he", 0.35}})}}},
        {{"duration_s", 3600}, {"cylinders", {tank(11.1, 207, 31.5, {{"o2", 18}, {"he", 35}})}}},
        {{"duration_s", 1800}, {"cylinders", {tank(12, 200, 100, air), tank(7, 200, 150, {{"o2", 0.5}})}}},
        {{"duration_s", 1800}, {"cylinders", {tank(12, 200, 100, air), tank(3, 200, 150, {{"o2", 0.1}, {"he", 0.6}})}}},
        {{"duration_s", 1800}, {"cylinders", {tank(12, 200, 100, {{"o2", 0}}), tank(12, 200, 100, nullptr)}}},
        {{"duration_s", 1800}, {"cylinders", {tank(12, 200, 100, "air"), 5, "tank", nullptr}}},
        {{"duration_s", 1800}, {"cylinders", {{"size_l", 12}, {"start_bar", 200}, {"end_bar", 50}}}},
        {{"duration_s", 1800}, {"cylinders", "twin 12"}},
        {{"max_depth_m", "18.5"}, {"water_temp_c", "cold"}, {"duration_s", 2000}, {"cylinders", {tank(10, 200, 80, air)}}},
        {{"max_depth_m", 25}, {"mean_depth_m", 15}, {"sac_ml_min", 14500}, {"duration_s", 2000},
         {"cylinders", {tank(10, 200, 80, air)}}},
        {{"max_depth_m", 12}, {"duration_s", 2000}, {"cylinders", {tank(10, 50, 200, air), tank("12", "200", "50", air)}}},
        {{"max_depth_m", 12}, {"cylinders", {tank(10, 200, 80, air)}}},
        {{"max_depth_m", true}, {"water_temp_c", {{"c", 12}}}, {"mean_depth_m", json::array()}, {"duration_s", 0},
         {"cylinders", {tank(10, 200, 80, air)}}},
        {{"duration_s", 1800}, {"cylinders", {tank(12, 200, 100, {{"o2", 0.22}})}}},
        {{"duration_s", 1800}, {"cylinders", {tank(12, 200, 100, {{"o2", 1.0}})}}},
        {{"duration_s", 1800}, {"cylinders", {tank(12, 200, 100, {{"o2", 100}, {"he", -5}})}}},
        {{"duration_s", 1800}, {"cylinders", {tank(12, std::int64_t(9'000'000'000'000'000'000),
                                                   std::int64_t(-9'000'000'000'000'000'000), air)}}},
        {{"duration_s", 1800}, {"cylinders", json::array()}, {"notes", "no tanks logged"}},
        json::object(),
    };
    // Every third document gets the real site, the second gets an id that matches none and the
    // rest have no site, so all three outcomes of the site join occur.
    for (qsizetype i = 0; i < docs.size(); i += 3)
        docs[i]["site_id"] = site.toStdString();
    docs[1]["site_id"] = "a-site-that-is-not-there";
    return docs;
}

} // namespace

// The slots share one running service and one client, and keep apart by signing up an account of
// their own, so that no slot counts another's dives. The kept figures are tested on a separate
// service opened on a temporary directory, where the database can be written directly; there the
// scan is held against a second reading made from the whole documents. The instants need no
// service at all.
class FiguresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The service has to be up before its address is asked for, and the client is built on
        // that address.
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
        // Four dives over two years, two sites and two countries. One lacks a temperature and one
        // a site, so the figures have to cope with gaps. Durations add up to 3000 + 2400 + 3600 +
        // 1800 = 10800 s, an average of 2700.
        const QList<json> dives{diveBody(msOf(2022, 7, 1), 3000, 12.0, 14.0, a, 0.21),
                                diveBody(msOf(2023, 3, 5), 2400, 45.0, 26.0, b, 0.32),
                                diveBody(msOf(2023, 3, 6), 3600, 28.0, std::nullopt, b, 0.18, 0.35),
                                diveBody(msOf(2023, 8, 1), 1800, 8.0, 18.5, QString(), 0.21)};
        for (const json &d : dives)
            QCOMPARE(post(token, "/dives", d).status, 201);

        const json all = get(token, "/me/stats?period=all");
        // The years come newest first, and each is listed once though 2023 has three dives.
        JSON_EQ(all["years_available"], json::array({2023, 2022}));
        JSON_EQ(all["summary"]["dive_count"], 4);
        JSON_EQ(all["summary"]["total_duration_s"], 10800);
        // The dive without a site adds nothing to the sites or the countries.
        JSON_EQ(all["summary"]["site_count"], 2);
        JSON_EQ(all["summary"]["country_count"], 2);
        JSON_EQ(all["records"]["deepest"]["value_m"], 45.0);
        JSON_EQ(all["records"]["longest"]["value_s"], 3600);
        // Only the three logged temperatures of 14, 26 and 18.5 compete; a missing one read as 0
        // would win here.
        JSON_EQ(all["records"]["coldest_water"]["value_c"], 14.0);
        JSON_EQ(all["records"]["warmest_water"]["site_name"], "Blue Hole");
        JSON_EQ(all["aggregates"]["depth_m"]["max"], 45.0);
        JSON_EQ(all["aggregates"]["duration_s"]["avg"], 2700.0);
        // 12 l at 150 bar over 50 min at a mean of 6 m: 36 l/min at depth, 22.5 at the surface.
        JSON_EQ(all["gas_series"][0]["air_l_min"], 36.0);
        // The depth factor is 6 / 10 + 1 = 1.6, and 36 / 1.6 = 22.5; a tolerance is used because
        // 1.6 has no exact binary form.
        QVERIFY(std::abs(all["gas_series"][0]["sac_l_min"].get<double>() - 22.5) < 1e-9);
        JSON_EQ(all["gas"], (json{{"air", 2}, {"nitrox", 1}, {"trimix", 1}, {"unknown", 0}}));
        // Only the dive to 8 m lies under 10 m; the one to 12 m belongs to the next band.
        JSON_EQ(all["depth_bands"][0], (json{{"lo_m", 0}, {"dives", 1}, {"hi_m", 10}}));
        // The deepest band has no upper end. The whole object is compared, so a hi_m appearing
        // here would fail the test.
        JSON_EQ(all["depth_bands"][4], (json{{"lo_m", 40}, {"dives", 1}}));
        JSON_EQ(all["years"], json::array({{{"year", 2022}, {"dives", 1}}, {{"year", 2023}, {"dives", 3}}}));
        // The season counts from January at 0, so index 2 is March, with the dives of 5 and 6
        // March 2023.
        JSON_EQ(all["season"][2]["dives"], 2);
        JSON_EQ(all["top_sites"][0], (json{{"name", "Blue Hole"}, {"dives", 2}}));
        JSON_EQ(all["top_countries"][0]["code"], "EG");
        // The site was created with "nl" in lower case, and the figures give the code in capitals.
        JSON_EQ(all["top_countries"][1]["code"], "NL");

        // Through the client: the same figures, for one year.
        const LogbookStatsView year = await(m_api->getStats(token, QStringLiteral("2022")));
        QCOMPARE(year.summary.diveCount, 1);
        // The list of years covers the whole logbook whatever the period, so a choice of one year
        // still offers the others.
        QCOMPARE(year.yearsAvailable, (QList<qint64>{2023, 2022}));
        QVERIFY(year.records.deepest);
        QCOMPARE(*year.records.deepest->valueM, 12.0);
        const LogbookStatsView thisYear = await(m_api->getStats(token, QStringLiteral("year")));
        // None of the dives of 2022 and 2023 falls in this period. The summary has to come back as
        // zero, not as an error, and the years stay listed.
        QCOMPARE(thisYear.summary.diveCount, 0);
        QCOMPARE(thisYear.yearsAvailable.size(), 2);
    }

    // Each row is named by its own text. They cover an unknown word, a year with a letter in it,
    // years of three and five digits, a well-formed year that is still refused, an encoded null
    // character and a known word with a tail.
    void aPeriodItDoesNotKnowIsRefused_data() {
        QTest::addColumn<QString>("period");
        for (const char *p : {"last", "20x3", "123", "99999", "1800", "%00", "year;drop"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void aPeriodItDoesNotKnowIsRefused() {
        QFETCH(QString, period);
        // This slot runs once for each row, so the account is signed up on the first row and its
        // token kept for the rest.
        if (m_token.isEmpty()) m_token = signUp(m_svc, QStringLiteral("periods@example.org"));
        // The period is pasted into the address as it stands, past the client, so the service
        // itself has to do the refusing.
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/me/stats?period=") + period),
                                       {}, bearer(m_token));
        QCOMPARE(a.status, 422);
    }

    // The figures the database keeps of each dive read as the dive's document does, for
    // every shape of document, and follow whatever statement writes or removes a dive.
    void theKeptFiguresFollowTheDives() {
        // The directory is declared before the service and so outlives it; the database in it has
        // to survive the reopening further down.
        QTemporaryDir dir;
        localservice::ServiceConfig config;
        config.dataDir = dir.path();
        config.passwordRounds = 1;
        auto service = std::make_unique<localservice::Service>(config);
        QVERIFY(service->open(nullptr));
        localservice::Store &db = service->store();
        const QString user = localservice::createUser(*service, QStringLiteral("kept@example.org"), QStringLiteral("x"), true);
        const QString other = localservice::createUser(*service, QStringLiteral("gone@example.org"), QStringLiteral("x"), true);
        const QString site = localservice::newId();
        // The country is stored in lower case on purpose of the comparison: the expected rows
        // raise it to capitals, so the scan has to do so too.
        db.exec(QStringLiteral("INSERT INTO sites (id, user_id, name, country_code, created_at) VALUES (?, ?, ?, 'eg', 0)"),
                {site, user, QStringLiteral("Blue Hole")});
        QStringList ids;
        db.write([&] {
            const QList<json> docs = figureDocuments(site);
            for (qsizetype i = 0; i < docs.size(); ++i) {
                ids << localservice::newId();
                // The dives start one hour apart, in the order of the ids, so a time window can
                // later pick out one of them by its index.
                localservice::insertDive(*service, user, ids.last(), msOf(2023, 1, 1) + i * 3600'000LL, docs[i]);
            }
            // A dive of another account with the same start and document, which must not turn up
            // in the scan of the first.
            localservice::insertDive(*service, other, localservice::newId(), msOf(2023, 1, 1), figureDocuments(site)[0]);
        });
        QVERIFY2(differences(*service, user).isEmpty(), qPrintable(differences(*service, user)));

        // Edits of what the figures read, of what they do not, a move in time and a removal.
        db.exec(QStringLiteral("UPDATE dives SET doc = json_set(doc, '$.cylinders', json(?), '$.max_depth_m', 41)"
                               " WHERE id = ?"),
                {QStringLiteral(R"([{"size_l":15,"start_bar":220,"end_bar":60,"gasmix":{"o2":0.3}}])"), ids[0]});
        // Dive 2 was trimix and has to fall back to unknown gas, without a rate.
        db.exec(QStringLiteral("UPDATE dives SET doc = json_remove(doc, '$.cylinders') WHERE id = ?"), {ids[2]});
        db.exec(QStringLiteral("UPDATE dives SET doc = json_set(doc, '$.number', 99) WHERE id = ?"), {ids[4]});
        // Only columns change here, not the document. The dive moves to the front of the order,
        // and its duration goes from 30 to 70 minutes, which lowers its gas rates.
        db.exec(QStringLiteral("UPDATE dives SET started_at = ?, duration_s = 4200 WHERE id = ?"), {msOf(2021, 6, 1), ids[5]});
        // Dive 7 had no site until now, so its name and country have to appear.
        db.exec(QStringLiteral("UPDATE dives SET site_id = ? WHERE id = ?"), {site, ids[7]});
        db.exec(QStringLiteral("DELETE FROM dives WHERE id = ?"), {ids[3]});
        QVERIFY2(differences(*service, user).isEmpty(), qPrintable(differences(*service, user)));
        // The closing brace is missing, so this is not JSON, although a depth can be made out in
        // it.
        db.exec(QStringLiteral("UPDATE dives SET doc = '{\"max_depth_m\": 9' WHERE id = ?"), {ids[8]});
        // A document that is not JSON counts with no figures rather than failing its write.
        const auto broken = localservice::scanDives(*service, user, msOf(2023, 1, 1) + 8 * 3600'000LL - 1,
                                                    msOf(2023, 1, 1) + 8 * 3600'000LL + 1);
        QCOMPARE(broken.size(), 1);
        QVERIFY(!broken[0].maxDepthM);
        QCOMPARE(broken[0].gas, localservice::ScannedGas::unknown);
        db.exec(QStringLiteral("DELETE FROM users WHERE id = ?"), {other});
        // Counted in the table itself, because figures left behind by a removed account would show
        // in no scan of the remaining one.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM dive_figures WHERE user_id = ?"), {other}).toInt(), 0);

        // A logbook kept before the figures were: the step that adds them reads every dive.
        qsizetype step = -1;
        for (qsizetype i = 0; i < localservice::schemaSteps().size() && step < 0; ++i)
            if (localservice::schemaSteps()[i].join(QLatin1Char(' ')).contains(QLatin1String("CREATE TABLE dive_figures")))
                step = i;
        // The step is found by its text rather than by a fixed number, so steps may be added
        // before it. A find of -1 has to stop the test here, ahead of the drops.
        QVERIFY(step >= 0);
        // Everything to do with the figures is dropped in one write, since the CREATE TABLE of the
        // step would fail on a table that is still there.
        db.write([&] {
            for (const char *drop : {"DROP TRIGGER dive_figures_in", "DROP TRIGGER dive_figures_changed",
                                     "DROP TRIGGER dive_figures_out", "DROP VIEW dive_figures_source",
                                     "DROP TABLE dive_figures"})
                db.exec(QString::fromLatin1(drop));
        });
        // The version is the number of steps already taken, so setting it to the index of this
        // step makes it the next one to run on opening.
        db.exec(QStringLiteral("PRAGMA user_version=%1").arg(step));
        // Assigning straight away would build the second service while the first still held the
        // database. After this line the reference db is dead, and the store has to be asked for
        // anew.
        service.reset();
        service = std::make_unique<localservice::Service>(config);
        QVERIFY(service->open(nullptr));
        QCOMPARE(service->store().schemaVersion(), int(localservice::schemaSteps().size()));
        // One dive was deleted; the one with the broken document still counts, so filling the
        // table afresh must not stumble over it.
        QCOMPARE(localservice::scanDives(*service, user, std::nullopt, std::nullopt).size(), ids.size() - 1);
        QVERIFY2(differences(*service, user).isEmpty(), qPrintable(differences(*service, user)));
    }

    // Every instant the service writes reads as QDateTime gives it in UTC.
    void instantsReadAsTheCalendarDoes() {
        // Instants before 1970 are negative and have to round down, not towards zero: -1 is
        // 23:59:59.999 on the last day of 1969.
        QList<qint64> instants{0, -1, 1, 951'782'400'000, 951'868'799'999, 4'107'542'400'000, -2'208'988'800'000,
                               253'402'300'799'999, 253'402'300'800'000, -62'135'596'800'000,
                               -62'135'596'800'001, -62'167'219'200'000, 8'640'000'000'000'000};
        // Every day of four centuries, at a different time each.
        for (qint64 day = -146'097; day < 146'097 * 3; day += 7)
            instants << day * 86'400'000LL + (day * 7'919'333) % 86'400'000LL;
        // The instants added by the loop lie about a week apart. As 146,097 days make 400
        // Gregorian years, they run from about 1570 to 3170 and cross leap and common century
        // years alike.
        for (const qint64 ms : instants) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
            const localservice::UtcFields f = localservice::utcFieldsOf(ms);
            const QByteArray instant = QByteArray::number(ms);
            QVERIFY2(QDate(f.year, f.month, f.day) == at.date() && QTime(f.hour, f.minute, f.second, f.msec) == at.time(),
                     instant.constData());
            // The text always carries three digits of milliseconds, and the JSON form has to match
            // it character for character.
            const QString text = localservice::instantText(ms);
            QVERIFY2(text == at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")), qPrintable(instant + ' ' + text));
            QVERIFY2(QString::fromStdString(localservice::instantJson(ms)) == text, instant.constData());
        }
    }

    void theDashboardSumsUpTheAccount() {
        const QString token = signUp(m_svc, QStringLiteral("board@example.org"));
        // An account without dives gets a count of 0 but no maximum depth and no last dive, so
        // that nothing logged is not shown as a depth of 0 m.
        const DashboardView empty = await(m_api->getDashboard(token));
        QCOMPARE(empty.stats.diveCount, 0);
        QVERIFY(!empty.lastDive);
        QVERIFY(!empty.stats.maxDepthM);
        // The months are present even when empty, and the list ends with the current one.
        QCOMPARE(empty.months.size(), 12);
        QCOMPARE(empty.months.last().ym, QDate::currentDate().toString(QStringLiteral("yyyy-MM")));

        NewSite site;
        site.name = QStringLiteral("Oosterschelde");
        site.countryCode = QStringLiteral("NL");
        const QString siteId = await(m_api->createSite(token, site)).id;
        // The dives are dated back from the clock, by 48 and 24 hours, so that they fall within
        // the months of the dashboard on whatever day the test runs.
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
        // The last dive is the one that started 24 hours ago, told from the other by its 3900 s.
        QCOMPARE(view.lastDive->siteName, QStringLiteral("Oosterschelde"));
        QCOMPARE(view.lastDive->durationS, 3900);
        qint64 months = 0;
        // Summed over all months because the two dives may lie on either side of a month's end;
        // each has to be counted exactly once.
        for (const DashboardMonthView &m : view.months)
            months += m.dives;
        QCOMPARE(months, 2);
        QVERIFY(!view.displayName.isEmpty());
        QVERIFY(!view.latestCertification);

        // The newest certification is the card's.
        await(m_api->createCertification(token, QStringLiteral("SSI"), QStringLiteral("Deep"), std::nullopt));
        // With equal creation times it would be open which of the two is the newest.
        QTest::qWait(5); // a later creation time
        await(m_api->createCertification(token, QStringLiteral("PADI"), std::nullopt, std::nullopt));
        const DashboardView carded = await(m_api->getDashboard(token));
        QVERIFY(carded.latestCertification);
        QCOMPARE(carded.latestCertification->agency, QStringLiteral("PADI"));
        // The second certification was made without a level, and the "Deep" of the first must not
        // show through.
        QVERIFY(!carded.latestCertification->level);
    }

    // The milestones looked at are those for the first and the fifth dive. The answers to the
    // second, third and fourth must lack the key altogether, not carry an empty list.
    void writesThatReachAMilestoneSaySo() {
        const QString token = signUp(m_svc, QStringLiteral("unlocks@example.org"));
        const qint64 start = msOf(2024, 5, 1);
        const RawAnswer first = post(token, "/dives", diveBody(start, 1800, 10, 12.0, QString(), 0.21));
        const json answer = json::parse(first.body.constBegin(), first.body.constEnd());
        JSON_EQ(answer["newly_unlocked"][0]["code"], "dives_1");
        // The loop starts at 1 because the first dive is already logged, so i == 4 is the fifth.
        // Each starts a day after the one before.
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
    // The status is not looked at; a body that is not JSON makes the parse throw.
    json get(const QString &token, const char *path) {
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + QLatin1String(path)), {}, bearer(token));
        return json::parse(a.body.constBegin(), a.body.constEnd());
    }

    // Members are destroyed in reverse order, so the client goes before the service it talks to.
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
};

PELARVINDE_TEST(FiguresTest)
#include "tst_figures.moc"
