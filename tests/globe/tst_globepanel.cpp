// The selection panel beside the globe: the nearby computations, the cards' texts, the
// diver's own dives of the selected site whatever the order of the answers, the Shared
// tab behind a verified address, the outbox's copies offline, and the schools nearby
// with their one retry and the adoption, and the season of a cluster's or a place's area.
#include "features/globe/panel/globenearby.h"
#include "widgets/operators/nearbyoperatorsstate.h"
#include "features/globe/panel/selectionpanelstate.h"
#include "widgets/season/seasonstripstate.h"
#include "globefixture.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "offline/offlineengine.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>
#include <cmath>
#include <numbers>

using namespace testing;

namespace {

// Builds a marker with just the fields these tests read. The defaults describe one undived site of
// the diver's own. A clustered value above 1 makes the marker stand for several sites, and the
// single-site computations must then pass over it. The label repeats the id.
GlobeMarker panelMarker(const QString &id, double lat, double lon, qint64 dives = 0, const char *layer = "own",
                        qint64 clustered = 1) {
    GlobeMarker m;
    m.siteId = id;
    m.layer = QString::fromLatin1(layer);
    m.position = {lat, lon};
    m.label = id;
    m.diveCount = dives;
    m.clustered = clustered;
    return m;
}

// Each site made here stands at the same spot, 51.6 north and 3.9 east, so the panel can tell two
// of them apart only by id and label. Counts, photo and buddy stay unset; a test that needs one
// sets it on the returned value.
GlobeSiteSelection panelSite(const QString &id, const char *layer = "own") {
    GlobeSiteSelection s;
    s.siteId = id;
    s.layer = QString::fromLatin1(layer);
    s.position = {51.6, 3.9};
    s.label = QStringLiteral("Site ") + id;
    return s;
}

// Keeps the order of the markers, so comparing its result checks the sorting as well as the
// choice.
QStringList panelIds(const QList<GlobeMarker> &markers) {
    QStringList out;
    for (const GlobeMarker &m : markers) out << m.siteId;
    return out;
}

// Writes the server's answer for a page of dives at one site. The rows differ only in id; 2850
// seconds and number 7 are fixed because a test reads them back as "48 min" and "#7". An empty id
// list gives a valid answer with no items and a total of 0.
QByteArray panelDives(const QStringList &ids, const QString &site) {
    QStringList items;
    for (const QString &id : ids)
        items << QStringLiteral(R"({"id":"%1","started_at":"2024-05-01T10:00:00Z","site_id":"%2","site_name":"At %2",)"
                                R"("duration_s":2850,"max_depth_m":18.2,"number":7})")
                     .arg(id, site);
    // The arg call binds to the last literal alone, so only the total is filled in there and a
    // percent sign inside the joined items is left as it is.
    return (QStringLiteral(R"({"items":[)") + items.join(QLatin1Char(',')) +
            QStringLiteral(R"(],"total":%1})").arg(ids.size()))
        .toUtf8();
}

// Ties a panel to the fixture's api, session and selection, and stands in for the dive page:
// opening a dive notes its id in opened, and saveOnOpen decides whether the panel is told that the
// dive was saved.
struct PanelFixture : GlobeFixture {
    // The panel is built on the first call and kept. Tests call this once before they select
    // anything, so that the panel is already there when the selection changes. The api pointer is
    // taken at that moment and must not be reset afterwards.
    SelectionPanelState &panel() {
        if (!state_) {
            SelectionPanelState::Services services;
            services.api = api.get();
            // Hands out the session as it is at the time of asking, so a test may still change it
            // after the panel exists.
            services.session = [this] { return session; };
            // The coroutine reads the fixture through this but has no co_await, so it runs to its
            // end without suspending and can't outlive the fixture. The dive comes by value.
            services.openDive = [this](DiveListItem dive) -> QCoro::Task<bool> {
                opened << dive.id;
                co_return saveOnOpen;
            };
            state_ = std::make_unique<SelectionPanelState>(std::move(services), &selection);
        }
        return *state_;
    }
    // Reads the ids in row order. A row without a diveId would show up as an empty string instead
    // of being skipped.
    QStringList rowIds(KeyedListModel *model) const {
        QStringList out;
        for (const QVariantMap &row : model->rows()) out << row.value(QStringLiteral("diveId")).toString();
        return out;
    }
    // The panel holds plain pointers to the inherited api and selection. As a member of the
    // derived struct it is destroyed before the base part, so those pointers stay valid for its
    // whole life.
    std::unique_ptr<SelectionPanelState> state_;
    QStringList opened;
    bool saveOnOpen = false;
};

} // namespace

// Rows as the panel lists them: two dives at one site on one day, and a buddy's dive.
constexpr const char *twoDivesOfOneDay = R"(import QtQuick
import Pelarvinde
Column {
    width: 360
    SelectionDiveRow {
        width: parent.width; diveId: "a"; numberText: "#12"; siteText: "Blue Hole"; subText: "3 May 2025"
        depthText: "18 m"; durationText: "42 min"; tappable: true
    }
    SelectionDiveRow {
        width: parent.width; diveId: "b"; numberText: "#13"; siteText: "Blue Hole"; subText: "3 May 2025"
        depthText: "24 m"; durationText: "38 min"; tappable: true
    }
    SelectionDiveRow {
        width: parent.width; diveId: "c"; numberText: ""; siteText: "Blue Hole"; subText: "Ann"
        depthText: ""; durationText: ""; tappable: false
    }
}
)";

// A slot that needs a panel makes its own PanelFixture, so selections, routes and request counts
// don't carry over from one test to the next.
class GlobePanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void greatCircleDistances() {
        QCOMPARE(haversineKm({10, 20}, {10, 20}), 0.0);
        // Two points on opposite sides of the equator are half a circumference apart: with a
        // diameter of 12742 km that is 6371 × π, about 20015 km. The tolerance of 1e-6 km is one
        // millimetre.
        QVERIFY(std::abs(haversineKm({0, 0}, {0, 180}) - 12742 * std::numbers::pi / 2) < 1e-6);
    }

    void nearbySitesKeepsSinglesWithin80KmNearestFirst() {
        // One degree of latitude is about 111 km: 0.72 degrees is just under 80 km.
        const GeoPosition origin{0, 0};
        // At about 111.19 km a degree, "far" lies at 83.4 km and drops out, while "edge" at 79.99
        // km just stays. "cluster" is only 11 km away but stands for four sites, and "origin" is
        // left out by its id.
        QList<GlobeMarker> world{panelMarker(QStringLiteral("origin"), 0, 0),
                                 panelMarker(QStringLiteral("far"), 0.75, 0),
                                 panelMarker(QStringLiteral("cluster"), 0.1, 0, 0, "own", 4),
                                 panelMarker(QStringLiteral("near-few"), 0.2, 0, 1),
                                 panelMarker(QStringLiteral("near-many"), -0.2, 0, 9),
                                 panelMarker(QStringLiteral("edge"), 0.7194, 0)};
        // The second "near-few" lies at 1.1 km and would head the list if this copy won; the
        // world's copy at 22 km puts it behind "near-many". "member" is in this list alone, which
        // shows that the two lists are merged.
        const QList<GlobeMarker> extra{panelMarker(QStringLiteral("near-few"), 0.01, 0),
                                       panelMarker(QStringLiteral("member"), 0.05, 0)};
        const QList<GlobeMarker> near = nearbySites(QStringLiteral("origin"), extra, origin, world);
        // Equal distances: more dives first; the world's copy of a repeated site counts.
        QCOMPARE(panelIds(near), (QStringList{QStringLiteral("member"), QStringLiteral("near-many"),
                                              QStringLiteral("near-few"), QStringLiteral("edge")}));
        QList<GlobeMarker> many;
        // The farthest of these 30 sites is about 32 km away, so distance removes none of them and
        // the 24 that remain show the cap on the list's length. The empty id matches no marker, so
        // nothing is left out as the origin either.
        for (int i = 0; i < 30; ++i) many << panelMarker(QStringLiteral("s%1").arg(i), 0.01 * i, 0.01);
        QCOMPARE(nearbySites(QString(), {}, origin, many).size(), 24);
    }

    void ownStatsCountsOwnSingleSites() {
        QList<GlobeMarker> markers{panelMarker(QStringLiteral("a"), 0, 0, 2), panelMarker(QStringLiteral("b"), 0, 0, 3),
                                   panelMarker(QStringLiteral("c"), 0, 0, 1),
                                   panelMarker(QStringLiteral("x"), 0, 0, 5, "external"),
                                   panelMarker(QStringLiteral("y"), 0, 0, 5, "other"),
                                   panelMarker(QStringLiteral("z"), 0, 0, 5, "own", 3)};
        markers[0].countryCode = QStringLiteral("NL");
        markers[1].countryCode = QStringLiteral("NL");
        // In order: countries, dives, sites. Only a, b and c count, giving 2 + 3 + 1 = 6 dives at
        // 3 sites. NL is counted once for its two sites, and c, without a country code, adds none.
        // The external and other layers and the cluster z are ignored.
        QCOMPARE(ownStats(markers), (GlobeOwnStats{1, 6, 3}));
    }

    // The chips over the card count in the form the count takes: "1 dive", "2 locations".
    void theChipsCountInTheFormOfTheirCount() {
        PanelFixture f;
        f.panel();
        // Asks the panel afresh at each call, so it has to be called after the selection it is
        // meant to describe.
        const auto chipTexts = [&] {
            QStringList out;
            for (const QVariant &chip : f.panel().chips()) out << chip.toMap().value(QStringLiteral("text")).toString();
            return out;
        };
        QList<GlobeMarker> one{panelMarker(QStringLiteral("a"), 0, 0, 1)};
        one[0].countryCode = QStringLiteral("NL");
        f.selection.setWorldSnapshot(one, {});
        GlobeClusterSelection cluster;
        cluster.siteId = QStringLiteral("c1");
        cluster.sitesCount = 1;
        f.selection.select(cluster);
        QCOMPARE(chipTexts(), (QStringList{QStringLiteral("1 location"), QStringLiteral("1 dive"),
                                           QStringLiteral("1 country")}));

        QList<GlobeMarker> two{panelMarker(QStringLiteral("a"), 0, 0, 2), panelMarker(QStringLiteral("b"), 0, 0, 3)};
        two[0].countryCode = QStringLiteral("NL");
        two[1].countryCode = QStringLiteral("BE");
        f.selection.setWorldSnapshot(two, {});
        // The cluster still says it has one site, so "2 locations" can only come from the new
        // snapshot: two own sites, 2 + 3 = 5 dives, and two different country codes.
        f.selection.select(cluster);
        QCOMPARE(chipTexts(), (QStringList{QStringLiteral("2 locations"), QStringLiteral("5 dives"),
                                           QStringLiteral("2 countries")}));

        GlobeRegionSelection place;
        place.label = QStringLiteral("Zierikzee");
        place.siteCount = 1;
        // The snapshot still holds two own sites, yet the chip must say one: for a place the
        // number is its own siteCount. Reading with value(0) gives an empty string if there are no
        // chips, so the comparison fails cleanly instead of going out of range.
        f.selection.select(place);
        QCOMPARE(chipTexts().value(0), QStringLiteral("1 location"));
        GlobeSiteSelection site = panelSite(QStringLiteral("S"));
        site.diveCount = 1;
        f.selection.select(site);
        QCOMPARE(chipTexts().value(0), QStringLiteral("1 dive"));
    }

    void theDivesOfTheLastSelectedSiteShowWhateverTheOrderOfTheAnswers() {
        PanelFixture f;
        f.fake.route("GET", "/dives", [](const FakeRequest &r) {
            const QString site = r.query.queryItemValue(QStringLiteral("site_id"));
            // A's answer comes well after B's.
            FakeReply reply = FakeReply::json(200, panelDives({QStringLiteral("dive-") + site}, site));
            return site == QLatin1String("A") ? reply.after(400) : reply.after(20);
        });
        f.panel();
        f.selection.select(panelSite(QStringLiteral("A")));
        // Lets A's request leave before B is chosen; otherwise there might be no late answer to
        // drop.
        QTest::qWait(30);
        f.selection.select(panelSite(QStringLiteral("B")));
        QTRY_COMPARE(f.rowIds(f.panel().dives()), QStringList{QStringLiteral("dive-B")});
        // A's answer is due 400 ms after its request, so it has arrived by the end of this wait.
        // The list is then compared once more: applying that answer would have replaced dive-B.
        QTest::qWait(500);
        QCOMPARE(f.rowIds(f.panel().dives()), QStringList{QStringLiteral("dive-B")});
        QCOMPARE(f.panel().divesHeading(), l10n::t("divesParen", {{QStringLiteral("total"), QStringLiteral("1")}}));
        const QVariantMap row = f.panel().dives()->rows().first();
        // 2850 seconds are 47.5 minutes, and the row rounds them up to 48.
        QCOMPARE(row.value(QStringLiteral("durationText")).toString(), QStringLiteral("48 min"));
        QCOMPARE(row.value(QStringLiteral("numberText")).toString(), QStringLiteral("#7"));
        // The same site again asks nothing more.
        const int asked = f.fake.count("GET", "/dives");
        // This is a newly built selection with the same contents, so the panel has to recognise
        // the site by its values. The short wait gives an unwanted request time to reach the fake
        // server before the count is compared.
        f.selection.select(panelSite(QStringLiteral("B")));
        QTest::qWait(50);
        QCOMPARE(f.fake.count("GET", "/dives"), asked);
    }

    void savingAnOwnDiveReloadsItsSiteAndTheGlobe() {
        PanelFixture f;
        f.fake.route("GET", "/dives", FakeReply::json(200, panelDives({QStringLiteral("d1")}, QStringLiteral("A"))));
        f.saveOnOpen = true;
        f.panel();
        // The row has to be listed before it can be opened: openDive gets only an id, while the
        // service is handed the whole DiveListItem.
        f.selection.select(panelSite(QStringLiteral("A")));
        QTRY_COMPARE(f.rowIds(f.panel().dives()), QStringList{QStringLiteral("d1")});
        // Taken after the first load and before the dive is opened, because only the rise caused
        // by the save matters and not the value itself.
        const qint64 tick = f.selection.reloadTick();
        f.panel().openDive(QStringLiteral("d1"));
        QTRY_COMPARE(f.opened, QStringList{QStringLiteral("d1")});
        // One request came from the selection; the second follows because the service answered
        // true. With saveOnOpen left false there would be no save to reload for.
        QTRY_COMPARE(f.fake.count("GET", "/dives"), 2);
        QVERIFY(f.selection.reloadTick() > tick);
    }

    void aBuddysDiveNeitherOpensNorCountsAsOwn() {
        DiveListItem dive;
        dive.id = QStringLiteral("x");
        dive.ownerName = QStringLiteral("Mira");
        // The row is made by a static function, so no panel, session or server is needed here.
        const QVariantMap row = SelectionPanelState::diveRow(dive, false, false);
        QVERIFY(row.value(QStringLiteral("subText")).toString().startsWith(
            l10n::t("buddyNamed", {{QStringLiteral("name"), QStringLiteral("Mira")}})));
        // Missing values don't all read alike: no duration becomes a dash, no number becomes empty
        // text, and no site name falls back on the general word for a dive.
        QCOMPARE(row.value(QStringLiteral("durationText")).toString(), QStringLiteral("—"));
        QCOMPARE(row.value(QStringLiteral("numberText")).toString(), QString());
        QCOMPARE(row.value(QStringLiteral("siteText")).toString(), l10n::t("dive"));
    }

    void theSharedTabWaitsForAVerifiedAddressAndABuddySiteOpensIt() {
        PanelFixture f;
        f.fake.route("GET", "/dives", FakeReply::json(200, panelDives({}, QStringLiteral("A"))));
        // Set before the panel is built, so it never sees a verified session in this test.
        f.session.emailVerified = false;
        f.panel();
        // The layer "other" marks a buddy's site. Selecting it switches to the Shared tab by
        // itself, even though the unverified address means that tab can show only its note.
        f.selection.select(panelSite(QStringLiteral("A"), "other"));
        QCOMPARE(f.panel().tab(), QStringLiteral("buddies"));
        QCOMPARE(f.panel().sharedNote(), l10n::t("confirmEmailSharedDives"));
        QTest::qWait(50);
        // Requests for the diver's own dives are allowed here; what must not go out is one
        // carrying the shared parameter.
        for (const FakeRequest &r : f.fake.requests("GET", "/dives"))
            QVERIFY(!r.query.hasQueryItem(QStringLiteral("shared")));
        QCOMPARE(f.panel().divesNote(), l10n::t("sharedDivesUnderShared"));
        // An own site afterwards keeps the Shared tab.
        f.selection.select(panelSite(QStringLiteral("B")));
        QCOMPARE(f.panel().tab(), QStringLiteral("buddies"));
    }

    void offlineTheSiteListsOnlyItsOwnWaitingDivesAndSharedNone() {
        PanelFixture f;
        // The engine, the api and the panel are declared in the order in which they depend on one
        // another. They are destroyed in reverse, so the panel goes before the api it points to,
        // and the api before the engine.
        OfflineEngine engine;
        HttpPelarvindeApi::Options options;
        options.baseUrl = f.fake.baseUrl().toString();
        HttpPelarvindeApi offlineApi(QStringLiteral("linux"), &engine, options);
        // This test uses an api with an outbox in place of the fixture's. After the reset
        // f.panel() must not be called, as it would build a panel on a null api.
        f.api.reset();
        // Without a verified address the Shared tab would show the note about confirming it, and
        // the offline result checked at the end would never be reached.
        f.session.emailVerified = true;
        SelectionPanelState::Services services;
        services.api = &offlineApi;
        services.session = [&f] { return f.session; };
        SelectionPanelState panel(std::move(services), &f.selection);
        // Waits until the draft is stored, so all three are in the outbox before the server goes
        // away and the site is selected. They share one start time, which leaves the site id as
        // the thing that tells S1's dive from the others.
        const auto queue = [&](const char *id, const char *site) {
            DiveDraft draft;
            draft.id = QString::fromLatin1(id);
            draft.startedAt = Instant::fromDateTime(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC));
            draft.siteId = QString::fromLatin1(site);
            (void)testing::await(engine.queueCreate(draft));
        };
        queue("local1", "S1");
        queue("local2", "S2");
        queue("local3", "S2");
        f.fake.setReachable(false);
        f.selection.select(panelSite(QStringLiteral("S1")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.rowIds(panel.dives()).isEmpty(), 8000);
        QCOMPARE(f.rowIds(panel.dives()), QStringList{QStringLiteral("local1")});
        // The waiting dives are the diver's own, so none may appear here. Loading must still come
        // to an end offline, with the ordinary note for an empty list.
        panel.setTab(QStringLiteral("buddies"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel.sharedLoading(), 8000);
        QCOMPARE(panel.sharedDives()->count(), 0);
        QCOMPARE(panel.sharedNote(), l10n::t("noSharedBuddyDives"));
    }

    void theSchoolsOfAStaleEmptyAnswerAreAskedOnceMore() {
        PanelFixture f;
        f.fake.route("GET", "/dives", FakeReply::json(200, panelDives({}, QStringLiteral("A"))));
        f.fake.route("GET", "/operators/directory/nearby",
                     FakeReply::json(200, R"({"items":[],"stale":true,"attribution":""})"));
        f.panel();
        f.selection.select(panelSite(QStringLiteral("A")));
        QTRY_COMPARE(f.fake.count("GET", "/operators/directory/nearby"), 1);
        // The retry is counted when the stale answer has been handled, not when the second request
        // goes out. Waiting for it makes sure the delay has begun before time is passed below.
        QTRY_COMPARE(f.panel().operators()->retries(), 1);
        // The two steps enclose the delay: after 2900 there is still one request, and after 3100
        // in all there are two.
        f.pass(2900);
        QCOMPARE(f.fake.count("GET", "/operators/directory/nearby"), 1);
        f.pass(200);
        QTRY_COMPARE(f.fake.count("GET", "/operators/directory/nearby"), 2);
        // The second answer is just as stale and empty, but no third request may follow; the panel
        // settles on the note that there are no schools.
        f.pass(4000);
        QCOMPARE(f.fake.count("GET", "/operators/directory/nearby"), 2);
        QTRY_COMPARE(f.panel().operators()->note(), l10n::t("noSchoolsNearby"));
    }

    void adoptingASchoolShowsItInTheLogbook() {
        PanelFixture f;
        f.fake.route("GET", "/dives", FakeReply::json(200, panelDives({}, QStringLiteral("A"))));
        f.fake.route("GET", "/operators/directory/nearby",
                     FakeReply::json(200, R"({"items":[{"id":"op1","name":"Reef School","lat":51.6,"lon":3.9,)"
                                          R"("distance_m":3460,"city":"Zierikzee","already_in_logbook":false},)"
                                          R"({"id":"op2","name":"Deep Blue","lat":51.7,"lon":3.9,)"
                                          R"("distance_m":800}],"stale":false,"attribution":"Directory"})"));
        // The delay keeps the adoption running long enough for the busy state and the second tap
        // to be checked.
        f.fake.route("POST", "/operators/adopt",
                     FakeReply::json(200, R"({"operator":{"id":"o-1","name":"Reef School"}})").after(150));
        f.panel();
        f.selection.select(panelSite(QStringLiteral("A")));
        NearbyOperatorsState *ops = f.panel().operators();
        QTRY_COMPARE(ops->shown(), QStringLiteral("list"));
        QCOMPARE(ops->title(), l10n::t("nNounNearby", {{QStringLiteral("count"), QStringLiteral("2")},
                                                       {QStringLiteral("noun"), l10n::t("schoolMany")}}));
        // The first row is op1 at 3460 m although op2 is only 800 m away, so the rows keep the
        // order of the answer and are not sorted by distance.
        QVERIFY(ops->rows().first().toMap().value(QStringLiteral("subtitle")).toString().endsWith(
            QStringLiteral(" · Zierikzee")));
        ops->adopt(QStringLiteral("op1"));
        // Compared without waiting: adopt has to mark the row busy before it returns, or a quick
        // second tap could get through.
        QCOMPARE(ops->rows().first().toMap().value(QStringLiteral("adopt")).toString(), QStringLiteral("busy"));
        // A second adoption while one runs does nothing.
        ops->adopt(QStringLiteral("op2"));
        // The answer for op2 has no already_in_logbook field, and the row still offers adoption,
        // so a missing field reads as not yet adopted.
        QCOMPARE(ops->rows().at(1).toMap().value(QStringLiteral("adopt")).toString(), QStringLiteral("offer"));
        QTRY_COMPARE(ops->rows().first().toMap().value(QStringLiteral("adopt")).toString(), QStringLiteral("done"));
        QVERIFY(f.fake.requests("POST", QStringLiteral("/operators/adopt")).last().body.contains("op1"));
        // A tap turns the globe to the school.
        ops->tapRow(QStringLiteral("op2"));
        // A failed QVERIFY leaves the test, so the empty optional is never dereferenced on the
        // next line. The latitude 51.7 is op2's; op1 lies at 51.6.
        QVERIFY(f.selection.focusTarget.has_value());
        QCOMPARE(f.selection.focusTarget->latitude, 51.7);
    }

    void theAreaSeasonLoadsForASettledClusterOrAPlaceAndTheNewestBoxWins() {
        PanelFixture f;
        // The reply is chosen by how the box's text begins, which is its western longitude: 5
        // fails, 3 answers after 300 ms, and other boxes answer after 10 ms. The box is fully
        // decoded first, since its commas may arrive percent-encoded.
        f.fake.route("GET", "/globe/season", [](const FakeRequest &r) {
            const QString box = r.query.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded);
            if (box.startsWith(QLatin1String("5."))) return FakeReply::json(500, R"({"detail":"down"})");
            FakeReply reply = FakeReply::json(
                200, R"({"months":[{"month":5,"observations":4,"relative":1.0}],"climate":[],"dives":[],"too_wide":false})");
            // The first place's answer comes after the second place was chosen.
            return box.startsWith(QLatin1String("3.")) ? reply.after(300) : reply.after(10);
        });
        f.panel();
        // A site has no area season.
        f.selection.select(panelSite(QStringLiteral("A")));
        QVERIFY(!f.panel().seasonShown());

        GlobeClusterSelection cluster;
        cluster.siteId = QStringLiteral("c1");
        cluster.sitesCount = 2;
        f.selection.select(cluster);
        QVERIFY(!f.panel().seasonShown());
        QTest::qWait(30);
        // A cluster that has been selected but not yet given its members neither shows the block
        // nor asks the server.
        QCOMPARE(f.fake.count("GET", "/globe/season"), 0);
        // Settled with its members: the block asks for their envelope.
        const QList<GlobeMarker> members{panelMarker(QStringLiteral("m1"), 51.6, 3.9),
                                         panelMarker(QStringLiteral("m2"), 51.8, 4.1)};
        f.selection.setExpand(QStringLiteral("3.8,51.5,4.2,51.9"), members, panelIds(members));
        QVERIFY(f.panel().seasonShown());
        // Checked straight after setExpand, so the busy state must be set in the same call and not
        // when the request gets going.
        QCOMPARE(f.panel().season()->mode(), QStringLiteral("busy"));
        QTRY_COMPARE(f.panel().season()->mode(), QStringLiteral("chart"));
        QCOMPARE(f.fake.count("GET", "/globe/season"), 1);
        const QString asked = f.fake.requests("GET", "/globe/season")
                                  .first()
                                  .query.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded);
        QCOMPARE(asked.split(QLatin1Char(',')).size(), 4);
        QVERIFY(asked != QLatin1String("-180,-80,180,80"));

        // A place of the whole world has none.
        GlobeRegionSelection world;
        world.label = QStringLiteral("Earth");
        // The spaces make this text differ from the world box compared above, but the place must
        // still be recognised as the whole world.
        world.bbox = QStringLiteral("-180, -80, 180, 80");
        f.selection.select(world);
        QVERIFY(!f.panel().seasonShown());

        GlobeRegionSelection first;
        first.label = QStringLiteral("Zeeland");
        first.bbox = QStringLiteral("3.0000,51.0000,4.0000,52.0000");
        f.selection.select(first);
        QVERIFY(f.panel().seasonShown());
        GlobeRegionSelection second;
        second.label = QStringLiteral("Texel");
        second.bbox = QStringLiteral("5.0000,53.0000,5.5000,53.2000");
        f.selection.select(second);
        // A failed season reads as too little data, and the late answer of the first box is dropped.
        QTRY_COMPARE(f.panel().season()->mode(), QStringLiteral("empty"));
        QCOMPARE(f.panel().season()->emptyText(), l10n::t("littleSeasonDataArea"));
        // Longer than the first box's 300 ms delay. Its answer has a month with observations and
        // would turn the block into a chart if it were still accepted.
        QTest::qWait(400);
        QCOMPARE(f.panel().season()->mode(), QStringLiteral("empty"));
        // Choosing the same place again asks nothing more.
        const int count = f.fake.count("GET", "/globe/season");
        // The last answer for this box was a failure, and that too counts as settled: choosing the
        // place again doesn't retry it.
        f.selection.select(second);
        QTest::qWait(30);
        QCOMPARE(f.fake.count("GET", "/globe/season"), count);
    }

    void theCardsReadTheSelection() {
        PanelFixture f;
        f.panel();
        GlobeSiteSelection external = panelSite(QStringLiteral("E"), "external");
        // A hero address of nothing but spaces counts as none, so the card takes the photo from
        // the snapshot's marker with the same id.
        external.heroUrl = QStringLiteral("   ");
        GlobeMarker shown = panelMarker(QStringLiteral("E"), 51.6, 3.9, 0, "external");
        shown.photoUrl = QStringLiteral("https://example.org/e.jpg");
        f.selection.setWorldSnapshot({shown}, {});
        f.selection.select(external);
        QCOMPARE(f.panel().factsText(), l10n::t("notDivedYet"));
        QCOMPARE(f.panel().photoUrl(), QStringLiteral("https://example.org/e.jpg"));
        f.selection.select(panelSite(QStringLiteral("O"), "other"));
        QCOMPARE(f.panel().buddyLine(), l10n::t("buddy"));

        GlobeClusterSelection cluster;
        cluster.siteId = QStringLiteral("c1");
        cluster.sitesCount = 12;
        cluster.label = QStringLiteral("Zeeland");
        f.selection.select(cluster);
        // The members haven't been given yet, so the list shows a spinner although the cluster
        // already knows its count of 12.
        QCOMPARE(f.panel().membersShown(), QStringLiteral("spinner"));
        QCOMPARE(f.panel().divesNote(), l10n::t("pickSiteForTimeline"));
        QList<GlobeMarker> members{panelMarker(QStringLiteral("B"), 0, 0), panelMarker(QStringLiteral("a"), 0, 0),
                                   panelMarker(QStringLiteral("C"), 0, 0), panelMarker(QStringLiteral("d"), 0, 0),
                                   panelMarker(QStringLiteral("e"), 0, 0)};
        members[1].photoUrl = QStringLiteral("p");
        members[2].photoUrl = QStringLiteral("p");
        f.selection.setExpand(QStringLiteral("0,0,1,1"), members, panelIds(members));
        QCOMPARE(f.panel().membersShown(), QStringLiteral("list"));
        // The title counts the five members that arrived, not the cluster's own 12.
        QCOMPARE(f.panel().membersTitle(), l10n::t("nSites", {{QStringLiteral("count"), QStringLiteral("5")}}));
        QStringList order;
        for (const QVariant &row : f.panel().memberRows()) order << row.toMap().value(QStringLiteral("id")).toString();
        // Members with a photo, a and C, come before those without. Within each group a sort by
        // character code would fail here, as it puts "C" before "a".
        QCOMPARE(order, (QStringList{QStringLiteral("a"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("d"),
                                     QStringLiteral("e")}));

        GlobeRegionSelection place;
        place.label = QStringLiteral("Zierikzee");
        place.placeKind = QStringLiteral("city");
        place.siteCount = 1;
        f.selection.select(place);
        // The noun is looked up separately and passed in, so a count of 1 gets the singular form.
        QCOMPARE(f.panel().cardSubtitle(),
                 l10n::t("kindNSites", {{QStringLiteral("kind"), l10n::t("placeCity")},
                                        {QStringLiteral("count"), QStringLiteral("1")},
                                        {QStringLiteral("noun"), l10n::t("diveSiteOne")}}));
    }

    // Two dives at one site on one day are told apart by what else the rows show.
    void aScreenReaderTellsTwoDivesOfOneDayApart() {
        testing::QmlHarness harness(QSize(400, 300));
        QQuickItem *root = harness.loadData(twoDivesOfOneDay);
        QVERIFY2(root, qPrintable(harness.error()));
        harness.settle();
        const auto heard = [&](const char *key) {
            return testing::nameAScreenReaderHears(testing::findKeyedItem(root, QString::fromLatin1(key)));
        };
        // The first two rows share site and date; the number, depth and duration in the spoken
        // name are what sets them apart.
        QCOMPARE(heard("panel-dive-a"), QStringLiteral("#12, Blue Hole, 3 May 2025, 18 m, 42 min"));
        QCOMPARE(heard("panel-dive-b"), QStringLiteral("#13, Blue Hole, 3 May 2025, 24 m, 38 min"));
        // This row has no number, depth or duration. Empty parts are left out together with their
        // commas, so nothing is heard but the site and the buddy.
        QCOMPARE(heard("panel-dive-c"), QStringLiteral("Blue Hole, Ann"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included after it for the
// slots to be found.
PELARVINDE_TEST(GlobePanelTest)
#include "tst_globepanel.moc"
