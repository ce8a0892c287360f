// The trip dossier against a fake service, seen on the screen: dives assigned in the order
// they were ticked, the journal link's three states, a newer load that wins over an older
// one answering late, and a notice that reuses the open dossier and opens the moment.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/trips/tripdossierpagestate.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/screens/openscreens.h"

#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

using testing::FakeReply;
using testing::QmlHarness;

namespace {

QByteArray tripDossierMoments(int dives) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 1; i <= dives; ++i) {
        const std::string id = std::string("d").append(std::to_string(i));
        items.push_back({{"id", id},
                         {"dive_id", id},
                         {"kind", "dive"},
                         {"occurred_at", "2024-06-1" + std::to_string(i) + "T09:00:00Z"},
                         {"place", "Reef"}});
    }
    const nlohmann::json out = {{"items", items}};
    return QByteArray::fromStdString(out.dump());
}

DiveListItem tripDossierDive(const char *id, const char *trip) {
    DiveListItem d;
    d.id = QString::fromLatin1(id);
    if (trip) d.tripId = QString::fromLatin1(trip);
    d.siteName = QStringLiteral("Site ") + d.id;
    return d;
}

} // namespace

class TripDossierViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_fake = std::make_unique<testing::FakeService>();
        QVERIFY(m_fake->start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_fake->baseUrl().toString();
        m_outbox = std::make_unique<OfflineEngine>();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), m_outbox.get(), options);
        m_fake->route("GET", "/trips/{t}/moments", FakeReply::json(200, tripDossierMoments(1)));
        m_fake->route("GET", "/categories", FakeReply::json(200, R"({"items":[]})"));
        m_fake->route("GET", "/trips", FakeReply::json(200, R"({"items":[{"id":"t1","name":"Red Sea"}]})"));
        m_fake->route("GET", "/trips/{t}/journal-link", FakeReply::json(200, R"({"active":false})"));
        m_fake->route("GET", "/trips/{t}/viewers", FakeReply::json(200, R"({"items":[]})"));
        m_fake->route("POST", "/trips/{t}/dives", FakeReply::json(200, R"({"updated":2})"));
        m_fake->route("GET", "/trips/{t}/moments/{k}/{m}/social",
                      FakeReply::json(200, R"({"reactions":{},"comments":[]})"));
        m_fake->route("GET", "/media", FakeReply::json(200, "[]"));
        m_fake->route("GET", "/dives/{id}/profiles", FakeReply::json(200, "[]"));
        m_fake->route("GET", "/dives/{id}", FakeReply::json(404, R"({"detail":"gone"})"));
    }
    void cleanup() {
        if (m_navigator) m_navigator->closeAll();
        m_shown.reset();
        m_reloads.clear();
        m_harness.reset();
        m_navigator.reset();
        m_api.reset();
        m_outbox.reset();
        m_fake.reset();
        m_platform.reset();
    }

    void divesAreAssignedInTheOrderTheyWereTicked() {
        open({tripDossierDive("d1", "t1"), tripDossierDive("d2", nullptr), tripDossierDive("d3", "t9")});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        QVERIFY(m_harness->click(QStringLiteral("trip-dossier-assign")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-assign-dialog")));
        // Only the dives of other trips or of none are offered.
        QVERIFY(!m_harness->find(QStringLiteral("trip-assign-dive-d1")));
        QVERIFY(!m_harness->find(QStringLiteral("trip-assign-confirm"))->isEnabled());
        QVERIFY(m_harness->click(QStringLiteral("trip-assign-dive-d3")));
        QVERIFY(m_harness->click(QStringLiteral("trip-assign-dive-d2")));
        m_fake->route("GET", "/trips/{t}/moments", FakeReply::json(200, tripDossierMoments(3)));
        QVERIFY(m_harness->click(QStringLiteral("trip-assign-confirm")));
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("POST", "/trips/t1/dives") == 1; }));
        const Json sent = Json::parse(m_fake->requests("POST", "/trips/t1/dives").first().body.toStdString());
        QCOMPARE(QString::fromStdString(sent["dive_ids"].dump()), QStringLiteral(R"(["d3","d2"])"));
        // The dossier reloads and counts the three dives.
        QVERIFY(m_harness->waitFor([&] {
            return m_harness->text(QStringLiteral("trip-dossier-dives")) ==
                   l10n::t("slideshowTripDives", {{QStringLiteral("count"), QStringLiteral("3")}});
        }));
    }

    void theJournalLinkIsMintedRevokedAndReactivated() {
        m_fake->route("POST", "/trips/{t}/journal-link",
                      FakeReply::json(201, "{\"active\":true,\"id\":\"l1\",\"url\":\"http://x/journal/abc\"}"));
        m_fake->route("DELETE", "/trips/{t}/journal-link", FakeReply::empty(204));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-dossier-share")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-dossier-share")), l10n::t("tripShare"));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-share-card")));
        // The share section sits below the journal, as far down as a user scrolls.
        scrollToEnd();
        QVERIFY(m_harness->click(QStringLiteral("trip-dossier-share")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-share-card")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-share-url")), QStringLiteral("http://x/journal/abc"));
        QVERIFY(m_harness->click(QStringLiteral("trip-share-revoke")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-share-prev-dead")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-dossier-share")), l10n::t("tripShareReactivate"));
        QVERIFY(m_harness->click(QStringLiteral("trip-share-prev-dead-dismiss")));
        QVERIFY(m_harness->waitFor([&] { return !m_harness->isShown(QStringLiteral("trip-share-prev-dead")); }));
        QCOMPARE(m_harness->text(QStringLiteral("trip-dossier-share")), l10n::t("tripShare"));
        QCOMPARE(m_fake->count("DELETE", "/trips/t1/journal-link"), 1);
    }

    void aNewerLoadWinsOverAnOlderOneAnsweringLate() {
        m_fake->routeSequence("GET", "/trips/{t}/moments",
                              {FakeReply::json(200, tripDossierMoments(1)),
                               FakeReply::json(200, tripDossierMoments(1)).after(800),
                               FakeReply::json(200, tripDossierMoments(2))});
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        auto *state = qobject_cast<TripDossierPageState *>(
            m_harness->find(QStringLiteral("trip-dossier-page"))->property("state").value<QObject *>());
        QVERIFY(state);
        m_reloads << std::make_shared<QCoro::Task<>>(state->reload());
        QTest::qWait(50);
        m_reloads << std::make_shared<QCoro::Task<>>(state->reload());
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-day-1")));
        QTest::qWait(1200);
        // The late answer of the older load, with one day, was dropped.
        QVERIFY(m_harness->isShown(QStringLiteral("trip-journal-day-1")));
        QCOMPARE(state->momentList().size(), 2);
    }

    void aNoticeReusesTheOpenDossierAndOpensTheMoment() {
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        const auto screen = OpenScreens::find(QStringLiteral("trip"), QStringLiteral("t1"));
        QVERIFY(screen);
        const int loads = m_fake->count("GET", "/trips/t1/moments");
        OpenScreen::Payload payload;
        payload.insert(QStringLiteral("momentId"), QStringLiteral("d1"));
        m_reloads << std::make_shared<QCoro::Task<>>(screen->onNotice(payload));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-moment-page")));
        QCOMPARE(m_fake->count("GET", "/trips/t1/moments"), loads + 1);
        QCOMPARE(m_navigator->depth(), 2);
    }

private:
    void scrollToEnd() {
        QQuickItem *scroll = m_harness->find(QStringLiteral("trip-dossier-scroll"));
        QVERIFY(scroll);
        // The content grows as its sections lay out, so the end is taken once it holds.
        QVERIFY(m_harness->waitFor([scroll] {
            const double end = scroll->property("contentHeight").toDouble() - scroll->height();
            scroll->setProperty("contentY", std::max(0.0, end));
            return end > 0 && scroll->property("contentY").toDouble() == end;
        }));
        QTest::qWait(100);
    }

    void open(QList<DiveListItem> dives) {
        m_harness = std::make_unique<QmlHarness>(QSize(1280, 900));
        m_navigator = std::make_unique<AppNavigator>();
        QVERIFY(m_harness->hostNavigator(m_navigator.get()));
        TripServices services;
        services.api = m_api.get();
        Session session;
        session.accessToken = QStringLiteral("tok");
        services.session = [session] { return session; };
        CatalogGroup trip;
        trip.id = QStringLiteral("t1");
        trip.kind = QStringLiteral("trip");
        trip.name = QStringLiteral("Red Sea");
        m_shown = std::make_unique<QCoro::Task<>>(showTripDossierPage(services, trip, dives));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-dossier-page")));
    }

    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<testing::FakeService> m_fake;
    std::unique_ptr<OfflineEngine> m_outbox;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<QmlHarness> m_harness;
    std::unique_ptr<AppNavigator> m_navigator;
    std::unique_ptr<QCoro::Task<>> m_shown;
    QList<std::shared_ptr<QCoro::Task<>>> m_reloads;
};

PELARVINDE_TEST(TripDossierViewTest)
#include "tst_tripdossierview.moc"
