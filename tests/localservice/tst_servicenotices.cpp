// The notices the service raises itself: a trip shared with a buddy and no longer shared,
// an item of equipment falling due for its service, and a site taken into the catalogue.
// Each is raised once, carries what the inbox opens its screen with, and reaches its
// addressee only.
#include "servicecalls.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;
using nlohmann::json;

namespace {

json noticesOfKind(const Caller &who, const char *kind) {
    json out = json::array();
    for (const json &n : who.get(QStringLiteral("/me/notifications")))
        if (n["kind"] == kind) out.push_back(n);
    return out;
}

} // namespace

class ServiceNoticesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_owner = signUp(m_svc, QStringLiteral("owner@example.org"));
        m_buddy = signUp(m_svc, QStringLiteral("viewer@example.org"));
        QVERIFY(!m_owner.isEmpty() && !m_buddy.isEmpty());
    }

    void sharingATripTellsTheBuddyAndSoDoesEndingIt() {
        const Caller owner(m_svc, m_owner), buddy(m_svc, m_buddy);
        QVERIFY(!linkAccounts(owner, buddy, QStringLiteral("viewer@example.org")).isEmpty());
        const QString trip = owner.create(QStringLiteral("/trips"), {{"name", "Komodo 2024"}});
        const std::string buddyId = buddy.get(QStringLiteral("/me"))["id"].get<std::string>();
        QVERIFY(
            !owner.call("POST", QStringLiteral("/trips/%1/viewers").arg(trip), {{"user_id", buddyId}}, 201)
                 .is_null());
        // Sharing it again is no news.
        QVERIFY(
            !owner.call("POST", QStringLiteral("/trips/%1/viewers").arg(trip), {{"user_id", buddyId}}, 201)
                 .is_null());
        const json shared = noticesOfKind(buddy, "trip_shared");
        QCOMPARE(shared.size(), std::size_t(1));
        QCOMPARE(shared[0]["payload"]["trip_id"].get<std::string>(), trip.toStdString());
        QCOMPARE(shared[0]["payload"]["trip_name"].get<std::string>(), std::string("Komodo 2024"));
        QVERIFY(QString::fromStdString(shared[0]["title"].get<std::string>())
                    .contains(QStringLiteral("Komodo 2024")));
        QVERIFY(noticesOfKind(owner, "trip_shared").empty());

        QCOMPARE(owner
                     .raw("DELETE",
                          QStringLiteral("/trips/%1/viewers/%2").arg(trip, QString::fromStdString(buddyId)))
                     .status,
                 204);
        const json ended = noticesOfKind(buddy, "trip_unshared");
        QCOMPARE(ended.size(), std::size_t(1));
        QCOMPARE(ended[0]["payload"]["trip_id"].get<std::string>(), trip.toStdString());
        QCOMPARE(owner
                     .raw("DELETE",
                          QStringLiteral("/trips/%1/viewers/%2").arg(trip, QString::fromStdString(buddyId)))
                     .status,
                 404);
        QCOMPARE(noticesOfKind(buddy, "trip_unshared").size(), std::size_t(1));
    }

    // An item falls due by its dives since the last service (dives before it do not count)
    // or by its date; it is told once a round, and a new service starts the next round.
    void anItemFallingDueIsToldOncePerService() {
        const Caller me(m_svc, m_owner);
        const qint64 day = 24 * 3600'000LL;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto dayOf = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                .date()
                .toString(Qt::ISODate)
                .toStdString();
        };
        const QString regulator = me.create(
            QStringLiteral("/me/equipment"),
            {{"name", "Regulator"}, {"service_every_dives", 2}, {"serviced_on", dayOf(now - 20 * day)}});
        const QString computer =
            me.create(QStringLiteral("/me/equipment"),
                      {{"name", "Computer"}, {"service_every_months", 12}, {"serviced_on", "2020-01-15"}});
        QVERIFY(!regulator.isEmpty() && !computer.isEmpty());
        const json gear = json::array({regulator.toStdString()});
        // Dives of last year with the regulator, before its service.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!me.dive(now - (400 + i) * day, {{"equipment_ids", gear}}).isEmpty());
        json due = noticesOfKind(me, "equipment_service_due");
        QCOMPARE(due.size(), std::size_t(1));
        QCOMPARE(due[0]["payload"]["equipment_id"].get<std::string>(), computer.toStdString());

        for (int i = 0; i < 2; ++i)
            QVERIFY(!me.dive(now - (18 - i) * day, {{"equipment_ids", gear}}).isEmpty());
        due = noticesOfKind(me, "equipment_service_due");
        QCOMPARE(due.size(), std::size_t(2));
        QCOMPARE(due[0]["payload"]["equipment_id"].get<std::string>(), regulator.toStdString());
        QVERIFY(
            QString::fromStdString(due[0]["title"].get<std::string>()).contains(QStringLiteral("Regulator")));
        QCOMPARE(noticesOfKind(me, "equipment_service_due").size(), std::size_t(2));
        QVERIFY(noticesOfKind(Caller(m_svc, m_buddy), "equipment_service_due").empty());

        // Serviced after those dives, then due again two dives later.
        QVERIFY(!me.call("POST", QStringLiteral("/me/equipment/%1/service-log").arg(regulator),
                         {{"serviced_on", dayOf(now - 10 * day)}})
                     .is_null());
        QVERIFY(!me.dive(now - 8 * day, {{"equipment_ids", gear}}).isEmpty());
        QCOMPARE(noticesOfKind(me, "equipment_service_due").size(), std::size_t(2));
        QVERIFY(!me.dive(now - 7 * day, {{"equipment_ids", gear}}).isEmpty());
        QCOMPARE(noticesOfKind(me, "equipment_service_due").size(), std::size_t(3));
    }

    // The service has no catalogue editors: it takes a suggested site into the catalogue the
    // first time its suggester asks for notices, and says so with where the site lies.
    void aSuggestedSiteIsApprovedIntoTheCatalogue() {
        const Caller me(m_svc, m_owner);
        const QString site = me.create(QStringLiteral("/sites"), {{"name", "Zeelandbrug west"},
                                                                  {"country_code", "NL"},
                                                                  {"region", "Zeeland"},
                                                                  {"water_type", "salt"},
                                                                  {"latitude", 51.615},
                                                                  {"longitude", 3.88}});
        QCOMPARE(me.call("POST", QStringLiteral("/sites/%1/catalog-suggest").arg(site), json::object(),
                         201)["status"]
                     .get<std::string>(),
                 std::string("pending"));
        const json approved = noticesOfKind(me, "site_suggestion_approved");
        QCOMPARE(approved.size(), std::size_t(1));
        const json &payload = approved[0]["payload"];
        QCOMPARE(payload["name"].get<std::string>(), std::string("Zeelandbrug west"));
        QCOMPARE(payload["latitude"].get<double>(), 51.615);
        QCOMPARE(payload["longitude"].get<double>(), 3.88);
        const QString catalogId = QString::fromStdString(payload["catalog_site_id"].get<std::string>());
        QVERIFY(!catalogId.isEmpty());
        QCOMPARE(noticesOfKind(me, "site_suggestion_approved").size(), std::size_t(1));
        QVERIFY(noticesOfKind(Caller(m_svc, m_buddy), "site_suggestion_approved").empty());

        const json mine = me.get(QStringLiteral("/sites/mine"));
        for (const json &own : mine["items"])
            if (own["id"] == site.toStdString())
                QCOMPARE(own["catalog_suggest_status"].get<std::string>(), std::string("approved"));
        // On the globe's catalogue layer, for anyone.
        const json markers =
            Caller(m_svc, m_buddy)
                .get(QStringLiteral("/globe/markers?layers=external&cluster=0&bbox=3.5,51.4,4.2,51.8"));
        bool found = false;
        for (const json &m : markers["items"])
            found = found || m["site_id"] == catalogId.toStdString();
        QVERIFY(found);
    }

private:
    LocalService m_svc;
    QString m_owner;
    QString m_buddy;
};

PELARVINDE_TEST(ServiceNoticesTest)
#include "tst_servicenotices.moc"
