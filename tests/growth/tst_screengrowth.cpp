// The screens whose rows grow with the logbook make them in time that grows with it: the
// statistics page from the service's answer (its gas series and years) and a trip's dossier
// from the journal (its dives and surface moments over a month), at n and at 10·n.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/dashboard/stats/statspagestate.h"
#include "features/trips/tripdossierpagestate.h"
#include "growthcheck.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDateTime>
#include <memory>

using testing::FakeReply;

namespace {

// The statistics of `dives` dives over the years since 2000, one gas point a dive.
QByteArray statsAnswer(int dives) {
    Json body = Json::object();
    body["period"] = "all";
    Json years = Json::array(), perYear = Json::array(), series = Json::array();
    // One year for every 200 dives: 1000 dives give 2000 to 2004, and 10,000 give fifty years.
    // With fewer than 200 dives there is still one year, so the list of years is never empty.
    const int yearCount = std::max(1, dives / 200);
    for (int y = 0; y < yearCount; ++y) {
        years.push_back(2000 + y);
        perYear.push_back({{"year", 2000 + y}, {"dives", 200}});
    }
    // Points follow each other every twelve hours, two a day, in rising order of time, so 1000
    // dives span 500 days.
    const QDateTime start(QDate(2000, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < dives; ++i)
        series.push_back({{"started_at", start.addSecs(qint64(i) * 43'200).toString(Qt::ISODate).toStdString()},
                          {"dive_id", "d" + std::to_string(i)},
                          {"sac_l_min", 14.0 + i % 9},
                          {"air_l_min", 18.0 + i % 7}});
    body["years_available"] = years;
    // The total time takes 45 minutes a dive. The sites and countries stay at 40 and 6 at any
    // size, so only the parts made from dives and years grow.
    body["summary"] = {{"dive_count", dives}, {"total_duration_s", qint64(dives) * 2700}, {"site_count", 40},
                       {"country_count", 6}};
    body["years"] = perYear;
    // The season always has twelve rows. The share per month is a whole division, so 1000 dives
    // give 83 a month.
    Json season = Json::array();
    for (int m = 1; m <= 12; ++m)
        season.push_back({{"month", m}, {"dives", dives / 12}});
    body["season"] = season;
    body["gas_series"] = series;
    return QByteArray::fromStdString(body.dump());
}

// A journal of `dives` dives and as many surface moments over 30 days.
QByteArray journal(int dives) {
    Json items = Json::array();
    // The first half of the items are dives and the second half surface moments: 300 dives make
    // 600 items, with ids m0 to m599.
    for (int i = 0; i < 2 * dives; ++i) {
        const bool dive = i < dives;
        // The days run from 1 to 30 and begin again, so a larger journal has fuller days and not
        // more of them. As 30 is even, all moments of one day also share one hour: day 1 gets only
        // even numbers, hence 15:00, and day 2 only odd ones, hence 09:00.
        const int day = 1 + i % 30;
        // A dive moment names its dive as d0, d1 and so on, the same ids tripDives gives. A
        // surface moment sends an explicit null for the dive.
        items.push_back({{"id", "m" + std::to_string(i)},
                         {"kind", dive ? "dive" : "surface"},
                         {"dive_id", dive ? Json("d" + std::to_string(i)) : Json(nullptr)},
                         {"title", "Moment " + std::to_string(i)},
                         {"occurred_at", QStringLiteral("2024-06-%1T%2:00:00Z")
                                             .arg(day, 2, 10, QLatin1Char('0'))
                                             .arg(i % 2 ? QStringLiteral("09") : QStringLiteral("15"))
                                             .toStdString()},
                         {"latitude", 27 + (i % 30) * 0.01},
                         {"longitude", 34 + (i % 17) * 0.01},
                         {"photo_count", i % 3},
                         {"heart_count", i % 4}});
    }
    return QByteArray::fromStdString(Json{{"items", items}}.dump());
}

// These dives match the journal's: dive i has the same id and the same day of June in both. Change
// the numbering in one and the other has to follow.
QList<DiveListItem> tripDives(int dives) {
    QList<DiveListItem> out;
    for (int i = 0; i < dives; ++i) {
        DiveListItem d;
        d.id = QStringLiteral("d%1").arg(i);
        d.startedAt = Instant::fromDateTime(QDateTime(QDate(2024, 6, 1 + i % 30), QTime(9, 0), Qt::UTC));
        // This has to be the id of the trip that the dossier is opened for.
        d.tripId = QStringLiteral("t1");
        d.siteName = QStringLiteral("Site %1").arg(i % 40);
        // Every other dive has a profile, so both kinds of dive are among the rows.
        d.hasProfile = i % 2 == 0;
        out << d;
    }
    return out;
}

// The fake service and a client signed in to it.
struct Service {
    // The client holds a pointer to the outbox, so the outbox is declared before it and destroyed
    // after it.
    testing::FakeService fake;
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    Service() {
        // The service is started before its address is read for the options.
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        // With a token and a user the session counts as signed in, unlike the empty session of the
        // chat test.
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
    }
};

} // namespace

class ScreenGrowthTest : public QObject {
    Q_OBJECT
    testing::FakePlatform platform;

private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void theStatisticsPage() {
        GROWTH_VERIFY(growth::measure(1000,
                                      [](int n) {
                                          // The state receives only a bare pointer to the client,
                                          // so the step below captures the service as well and
                                          // keeps it alive as long as it can run.
                                          auto service = std::make_shared<Service>();
                                          const QByteArray answer = statsAnswer(n);
                                          // The route has to be there before the load asks for it;
                                          // the answer is already bytes, so making it is no part
                                          // of the step.
                                          service->fake.route("GET", "/me/stats", FakeReply::json(200, answer));
                                          auto state = std::make_shared<StatsPageState>(
                                              service->api.get(), service->session, FiguresHooks{});
                                          // There is nothing to prepare. The yardstick is one
                                          // parse of the same bytes, which any page made from this
                                          // answer has to do.
                                          return growth::Trial{{},
                                                               [service, state] {
                                                                   testing::await(state->load(QStringLiteral("all")));
                                                                   // Shows that the load ended with the sections on the
                                                                   // page; a load that failed early would otherwise
                                                                   // pass as a fast one.
                                                                   QCOMPARE(state->body(), QStringLiteral("sections"));
                                                               },
                                                               [answer] { QVERIFY(json::parse(answer).is_object()); }};
                                      }),
                      QStringLiteral("the statistics page"));
    }

    void theTripDossier() {
        GROWTH_VERIFY(growth::measure(300,
                                      [](int n) {
                                          auto service = std::make_shared<Service>();
                                          const QByteArray moments = journal(n);
                                          // Of the routes below only the moments grow with n. The
                                          // others give the same short answer at each size, so
                                          // they add a constant and cannot hide or cause growth.
                                          testing::FakeService &fake = service->fake;
                                          fake.route("GET", "/trips/{t}/moments", FakeReply::json(200, moments));
                                          fake.route("GET", "/categories", FakeReply::json(200, R"({"items":[]})"));
                                          fake.route("GET", "/trips", FakeReply::json(200, R"({"items":[]})"));
                                          fake.route("GET", "/trips/{t}/journal-link",
                                                     FakeReply::json(200, R"({"active":false})"));
                                          fake.route("GET", "/trips/{t}/viewers", FakeReply::json(200, R"({"items":[]})"));
                                          TripServices services;
                                          services.api = service->api.get();
                                          const Session session = service->session;
                                          // The session is copied into the function, so the
                                          // function does not depend on the service object.
                                          services.session = [session] { return session; };
                                          CatalogGroup trip;
                                          // The same id as in tripDives, so that the dives belong
                                          // to this trip.
                                          trip.id = QStringLiteral("t1");
                                          trip.kind = QStringLiteral("trip");
                                          trip.name = QStringLiteral("Red Sea");
                                          // The dives go in when the state is made, before the
                                          // step; what is taken there is the reload from the
                                          // service.
                                          auto state = std::make_shared<TripDossierPageState>(services, trip, tripDives(n), std::nullopt);
                                          return growth::Trial{{},
                                                               [service, state, n] {
                                                                   testing::await(state->reload());
                                                                   // Each dive brings a dive moment and a surface
                                                                   // moment, so 300 dives must give 600. A reload that
                                                                   // dropped or merged moments, many of which share one
                                                                   // time, would fail here.
                                                                   QCOMPARE(state->momentList().size(), 2 * n);
                                                               },
                                                               [moments] { QVERIFY(json::parse(moments).is_object()); }};
                                      }),
                      QStringLiteral("the trip dossier"));
    }
};

PELARVINDE_TEST(ScreenGrowthTest)
#include "tst_screengrowth.moc"
