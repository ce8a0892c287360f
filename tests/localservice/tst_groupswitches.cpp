// The switches of a trip or category decide where its dives appear: counted in the
// statistics and on the dashboard, placed on the globe, put in a printed logbook. Dates
// count as the logbook shows them, photos reach the print and the dashboard.
#include "servicecalls.h"
#include "testregistry.h"

#include <QSet>
#include <QTest>

using namespace testing;
using nlohmann::json;

namespace {

QSet<QString> idsOf(const json &list, const char *key = "id") {
    QSet<QString> out;
    for (const json &item : list)
        if (item.contains(key) && item[key].is_string())
            out.insert(QString::fromStdString(item[key].get<std::string>()));
    return out;
}

const json *itemWith(const json &list, const char *key, const QString &value) {
    for (const json &item : list)
        if (item.value(key, std::string()) == value.toStdString()) return &item;
    return nullptr;
}

} // namespace

class GroupSwitchesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_token = signUp(m_svc, QStringLiteral("switches@example.org"));
        QVERIFY(!m_token.isEmpty());
        const Caller me(m_svc, m_token);
        const auto site = [&](const char *name, const char *country, double lat, double lon) {
            return me.create(
                QStringLiteral("/sites"),
                {{"name", name}, {"country_code", country}, {"latitude", lat}, {"longitude", lon}});
        };
        m_zeeland = site("Zeelandbrug", "NL", 51.62, 3.90);
        m_blueHole = site("Blue Hole", "EG", 28.57, 34.53);
        m_hidden = site("Hidden reef", "MT", 36.04, 14.25);
        m_empty = site("Not dived yet", "HR", 43.06, 16.18);
        const auto group = [&](const char *path, const char *name, const char *off) {
            json body = {{"name", name}};
            body[off] = false;
            return me.create(QString::fromLatin1(path), body);
        };
        m_pool = group("/categories", "Pool", "calc_stats");
        m_secret = group("/trips", "Secret", "displayed");
        m_drafts = group("/categories", "Drafts", "printable");
        const qint64 day = 24 * 3600'000LL;
        const qint64 start = utcMs(2023, 6, 1, 9);
        m_counted = me.dive(start, {{"site_id", m_zeeland.toStdString()}, {"max_depth_m", 18.0}});
        m_inPool = me.dive(start + day, {{"site_id", m_blueHole.toStdString()},
                                         {"category_id", m_pool.toStdString()},
                                         {"max_depth_m", 4.0}});
        m_secretDive = me.dive(start + 2 * day, {{"site_id", m_hidden.toStdString()},
                                                 {"trip_id", m_secret.toStdString()},
                                                 {"max_depth_m", 22.0}});
        m_draft = me.dive(start + 3 * day, {{"site_id", m_zeeland.toStdString()},
                                            {"category_id", m_drafts.toStdString()},
                                            {"max_depth_m", 12.0}});
        for (const QString &id : {m_zeeland, m_blueHole, m_hidden, m_empty, m_pool, m_secret, m_drafts,
                                  m_counted, m_inPool, m_secretDive, m_draft})
            QVERIFY(!id.isEmpty());
    }

    // A group left out of the statistics leaves its dives out of every figure of the
    // statistics and the dashboard, as the logbook's running totals do.
    void theStatisticsCountOnlyDivesThatCount() {
        const Caller me(m_svc, m_token);
        const json stats = me.get(QStringLiteral("/me/stats?period=all"));
        QCOMPARE(stats["summary"]["dive_count"].get<int>(), 3);
        QCOMPARE(stats["summary"]["country_count"].get<int>(), 2);
        QVERIFY(!itemWith(stats["top_countries"], "code", QStringLiteral("EG")));
        QCOMPARE(stats["records"]["deepest"]["dive_id"].get<std::string>(), m_secretDive.toStdString());
        QCOMPARE(stats["aggregates"]["depth_m"]["min"].get<double>(), 12.0);
        const json board = me.get(QStringLiteral("/me/dashboard"));
        QCOMPARE(board["stats"]["dive_count"].get<int>(), 3);
        QCOMPARE(board["stats"]["site_count"].get<int>(), 2);
        QCOMPARE(board["stats"]["country_count"].get<int>(), 2);
        QCOMPARE(board["stats"]["total_duration_s"].get<int>(), 3 * 2400);

        // Counted again once the switch is on again.
        QVERIFY(!me.call("PATCH", QStringLiteral("/categories/") + m_pool, {{"calc_stats", true}}).is_null());
        QCOMPARE(me.get(QStringLiteral("/me/stats?period=2023"))["summary"]["dive_count"].get<int>(), 4);
        QCOMPARE(me.get(QStringLiteral("/me/dashboard"))["stats"]["dive_count"].get<int>(), 4);
        QVERIFY(
            !me.call("PATCH", QStringLiteral("/categories/") + m_pool, {{"calc_stats", false}}).is_null());
    }

    // A trip hidden from the globe takes its dives off it: a site with no other dive goes,
    // a site with others counts those; a site never dived stays.
    void theGlobeShowsOnlyDivesThatShow() {
        const Caller me(m_svc, m_token);
        const json markers = me.get(QStringLiteral("/globe/markers?layers=own&cluster=0"));
        const QSet<QString> shown = idsOf(markers["items"], "site_id");
        QCOMPARE(shown, (QSet<QString>{m_zeeland, m_blueHole, m_empty}));
        QCOMPARE((*itemWith(markers["items"], "site_id", m_zeeland))["dive_count"].get<int>(), 2);
        QVERIFY(!me.call("PATCH", QStringLiteral("/trips/") + m_secret, {{"displayed", true}}).is_null());
        const json again = me.get(QStringLiteral("/globe/markers?layers=own&cluster=0"));
        QVERIFY(idsOf(again["items"], "site_id").contains(m_hidden));
        QVERIFY(!me.call("PATCH", QStringLiteral("/trips/") + m_secret, {{"displayed", false}}).is_null());
    }

    // A category that is not printable keeps its dives out of the printed logbook and off
    // its sites' pages, unless the wizard asks for them; their rows offer no print.
    void thePrintHoldsOnlyPrintableDivesUnlessAsked() {
        const Caller me(m_svc, m_token);
        const json plain = me.call("POST", QStringLiteral("/me/print-jobs"), json::object(), 201);
        QCOMPARE(idsOf(plain["dives"]), (QSet<QString>{m_counted, m_inPool, m_secretDive}));
        const json *zeeland = itemWith(plain["sites"], "id", m_zeeland);
        QVERIFY(zeeland);
        QCOMPARE((*zeeland)["own_printable_dive_count"].get<int>(), 1);
        QCOMPARE(QString::fromStdString((*zeeland)["dive_numbers"].dump()), QStringLiteral("[1]"));
        QCOMPARE(plain["stats"]["dive_count"].get<int>(), 3);

        const json asked = me.call("POST", QStringLiteral("/me/print-jobs"),
                                   {{"include_nonprintable_categories", true}}, 201);
        QCOMPARE(idsOf(asked["dives"]).size(), 4);
        QCOMPARE(QString::fromStdString((*itemWith(asked["sites"], "id", m_zeeland))["dive_numbers"].dump()),
                 QStringLiteral("[1,4]"));
        // A dive chosen by hand is no exception.
        const json chosen = me.call("POST", QStringLiteral("/me/print-jobs"),
                                    {{"dive_ids", json::array({m_draft.toStdString()})}}, 201);
        QVERIFY(chosen["dives"].empty());

        const json list = me.get(QStringLiteral("/dives?limit=10"));
        for (const json &row : list["items"])
            QCOMPARE(row["printable"].get<bool>(), row["id"].get<std::string>() != m_draft.toStdString());
        QCOMPARE(me.get(QStringLiteral("/dives/") + m_draft)["printable"].get<bool>(), false);
    }

    // A photo of a dive and of a site, once stored, is in the print job and on the dashboard.
    void photosReachThePrintAndTheDashboard() {
        const QString token = signUp(m_svc, QStringLiteral("photos@example.org"));
        const Caller me(m_svc, token);
        const QString site =
            me.create(QStringLiteral("/sites"), {{"name", "Salt Pier"}, {"country_code", "BQ"}});
        const QString older = me.dive(utcMs(2024, 3, 1, 10), {{"site_id", site.toStdString()}});
        const QString last = me.dive(utcMs(2024, 3, 2, 10), {{"site_id", site.toStdString()}});
        QVERIFY(!older.isEmpty() && !last.isEmpty());
        const QString divePhoto = me.photoOf(QStringLiteral("dive"), last);
        const QString sitePhoto = me.photoOf(QStringLiteral("site"), site);
        QVERIFY(!divePhoto.isEmpty() && !sitePhoto.isEmpty());

        const json job = me.call("POST", QStringLiteral("/me/print-jobs"), {{"photos_per_dive", 2}}, 201);
        const json *printed = itemWith(job["dives"], "id", last);
        QVERIFY(printed);
        QCOMPARE(idsOf((*printed)["photos"], "media_id"), QSet<QString>{divePhoto});
        QVERIFY((*itemWith(job["dives"], "id", older))["photos"].empty());
        QCOMPARE(idsOf((*itemWith(job["sites"], "id", site))["photos"], "media_id"),
                 QSet<QString>{sitePhoto});
        const json board = me.get(QStringLiteral("/me/dashboard"));
        QCOMPARE(board["last_dive"]["id"].get<std::string>(), last.toStdString());
        QCOMPARE(board["last_dive"]["cover_media_id"].get<std::string>(), divePhoto.toStdString());
    }

    // Years, months and "this year" follow the dive's date where the logbook is kept: a
    // dive at half past midnight on New Year's Day in Amsterdam is one of the new year.
    void datesCountWhereTheLogbookIsKept() {
        LocalService svc;
        svc.setTimeZone(QStringLiteral("Europe/Amsterdam"));
        QVERIFY(svc.start());
        const Caller me(svc, signUp(svc, QStringLiteral("newyear@example.org")));
        const QTimeZone amsterdam("Europe/Amsterdam");
        const auto local = [&](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), amsterdam).toMSecsSinceEpoch();
        };
        QVERIFY(!me.dive(local(2020, 1, 1, 0, 30)).isEmpty());
        QVERIFY(!me.dive(local(2019, 12, 31, 14, 0)).isEmpty());
        // The first of a month, just after midnight there: still the month before in UTC.
        const QDateTime now = QDateTime::currentDateTime().toTimeZone(amsterdam);
        const QDate monthStart(now.date().year(), now.date().month(), 1);
        const qint64 firstOfMonth = QDateTime(monthStart, QTime(0, 20), amsterdam).toMSecsSinceEpoch();
        const bool monthStarted = firstOfMonth < QDateTime::currentMSecsSinceEpoch() - 60'000;
        if (monthStarted) QVERIFY(!me.dive(firstOfMonth).isEmpty());
        // Logged ahead: a dive next year is not one of this year.
        QVERIFY(
            !me.dive(
                   QDateTime(QDate(now.date().year() + 1, 6, 1), QTime(10, 0), amsterdam).toMSecsSinceEpoch())
                 .isEmpty());

        const json stats = me.get(QStringLiteral("/me/stats?period=all"));
        json years = json::array();
        for (const json &y : stats["years"])
            if (y["year"].get<int>() < 2021) years.push_back(y);
        QCOMPARE(QString::fromStdString(years.dump()),
                 QStringLiteral(R"([{"dives":1,"year":2019},{"dives":1,"year":2020}])"));
        QCOMPARE(me.get(QStringLiteral("/me/stats?period=2020"))["summary"]["dive_count"].get<int>(), 1);
        QCOMPARE(me.get(QStringLiteral("/me/stats?period=2019"))["season"][11]["dives"].get<int>(), 1);
        QCOMPARE(me.get(QStringLiteral("/me/stats?period=2020"))["season"][0]["dives"].get<int>(), 1);
        const json available = me.get(QStringLiteral("/me/stats"))["years_available"];
        QVERIFY(available.size() >= 3);
        QCOMPARE(available[0].get<int>(), now.date().year() + 1);

        const json board = me.get(QStringLiteral("/me/dashboard"));
        QCOMPARE(board["stats"]["dives_this_year"].get<int>(), monthStarted ? 1 : 0);
        QCOMPARE(board["months"].back()["ym"].get<std::string>(),
                 now.date().toString(QStringLiteral("yyyy-MM")).toStdString());
        QCOMPARE(board["months"].back()["dives"].get<int>(), monthStarted ? 1 : 0);
    }

private:
    LocalService m_svc;
    QString m_token;
    QString m_zeeland, m_blueHole, m_hidden, m_empty;
    QString m_pool, m_secret, m_drafts;
    QString m_counted, m_inPool, m_secretDive, m_draft;
};

PELARVINDE_TEST(GroupSwitchesTest)
#include "tst_groupswitches.moc"
