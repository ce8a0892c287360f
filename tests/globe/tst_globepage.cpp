// The globe page's rules against a fake service: the layer choice on the device and on
// the account, loading through the debounce, the generations, the retries and the cache,
// pin and cluster taps, and the hand-over to the street map.
#include "features/globe/globeprefs.h"
#include "globefixture.h"
#include "l10n/uicopy.h"
#include "offline/globeaccount.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;
using namespace globeprefs;

namespace {

// Drives the globe page's state by direct calls against a fake service, then reads back what it
// shows, requests and stores. Each test builds its own fixture, and puts stored preferences and
// opening replies in place before started(), since the first load follows from it. The page's
// timed waits move on with pass, while qWait and the QTRY macros run the event loop so that
// replies and queued work can land. The helpers turn names, pins and marker lists into values that
// compare directly, layer names as a set without order.
QSet<QString> layers(std::initializer_list<const char *> names) {
    QSet<QString> out;
    for (const char *n : names) out.insert(QString::fromLatin1(n));
    return out;
}

// A count above one makes the marker a cluster and gives it a cluster id made from its site id, so
// "c" becomes "cl-c". The position is fixed at 20, 30, which the cluster test expects back as the
// street map's centre.
GlobeMarker marker(const QString &id, qint64 clustered = 1, std::optional<qint64> level = std::nullopt) {
    GlobeMarker m;
    m.siteId = id;
    m.layer = QStringLiteral("own");
    m.position = {20, 30};
    m.label = id;
    m.clustered = clustered;
    m.clusterLevel = level;
    if (clustered > 1) m.clusterId = QStringLiteral("cl-") + id;
    return m;
}

// Keeps the markers' order, so comparing two of these lists checks the order as well as the
// content.
QStringList ids(const QList<GlobeMarker> &markers) {
    QStringList out;
    for (const GlobeMarker &m : markers) out << m.siteId;
    return out;
}

} // namespace

class GlobePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startingLayers_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("launch");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("horizon");
        // With nothing stored the page starts with two layers and the horizon on. The external
        // layer is not among them.
        QTest::newRow("first start") << QVariantMap() << "u1" << QStringList{"other", "own"} << true;
        // A stored spin with no stored layers is enough to change the outcome: for the launch
        // account all three layers start on.
        QTest::newRow("only the spin, the launch account")
            << QVariantMap{{kSpin, true}} << "u1" << QStringList{"external", "other", "own"} << true;
        // Nothing of u2's choice reaches u1. The layers and the hidden horizon both return to what
        // a first start gives, and the two marks are removed.
        QTest::newRow("another account's choice")
            << QVariantMap{{kLayers, QStringList{"external"}}, {kOwner, "u2"}, {kHorizon, false}, {kExplicit, true},
                           {kPending, true}}
            << "u2" << QStringList{"other", "own"} << true;
        QTest::newRow("the account's own choice")
            << QVariantMap{{kLayers, QStringList{"external"}}, {kOwner, "u1"}, {kHorizon, false}} << "u1"
            << QStringList{"external"} << false;
    }
    void startingLayers() {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, launch);
        QFETCH(QStringList, expected);
        QFETCH(bool, horizon);
        GlobeFixture f;
        // The preferences and the launch account are both set before started(), because the layers
        // are compared straight after it, without waiting.
        for (auto it = stored.begin(); it != stored.end(); ++it) f.platform.preferences.setValue(it.key(), it.value());
        Session launched;
        launched.userId = launch;
        markGlobeLaunchAccount(launched);
        GlobePageState &page = f.started();
        QCOMPARE(page.layerList(), expected);
        QCOMPARE(page.showHorizon(), horizon);
        QCOMPARE(page.density(), 1.0);
        // The choice is the account's now, kept under its user id; another owner's marks go.
        QCOMPARE(f.platform.preferences.value(kOwner).toString(), QStringLiteral("u1"));
        QCOMPARE(listOf(f.platform.preferences, kLayers), std::optional<QStringList>(expected));
        if (stored.value(kOwner) == QStringLiteral("u2")) {
            QVERIFY(!f.platform.preferences.contains(kExplicit));
            QVERIFY(!f.platform.preferences.contains(kPending));
        }
    }

    // Values out of range or of the wrong type are brought into range instead of being refused. A
    // density of 0.625 becomes 0.5, a bundle of 9 is cut to 5, and text that is no number gives 0.
    // Bundles round to the nearest whole step with halves going up, so 2.4 is 2 and 2.5 is 3.
    void storedSettingsAreReadWithinTheirSteps() {
        GlobeFixture f;
        f.platform.preferences.setValue(kDensity, 0.625);
        f.platform.preferences.setValue(kOwnBundle, 9);
        f.platform.preferences.setValue(kOtherBundle, QStringLiteral("x"));
        GlobePageState &page = f.started();
        QCOMPARE(page.density(), 0.5);
        QCOMPARE(page.ownBundle(), 5);
        QCOMPARE(page.otherBundle(), 0);
        QCOMPARE(nearestDensity(0.6), 0.5);
        QCOMPARE(clampBundle(2.4), 2);
        QCOMPARE(clampBundle(2.5), 3);
    }

    void cameraMovesInABurstLoadOnce() {
        GlobeFixture f;
        GlobePageState &page = f.started();
        // The opening requests have to be out first, so that the count of marker requests starts
        // from a known 1.
        QVERIFY(f.fake.waitForRequests(3));
        QTRY_COMPARE(f.markerRequests(), 1);
        page.nudgeZoom(1);
        f.pass(200);
        page.rotateBy(0, 10);
        f.pass(200);
        page.rotateBy(0, 10);
        // Each move restarts the wait. This brings the time to 800 ms after the first move but
        // only 400 ms after the last, and nothing has loaded yet. The 40 ms that follow carry it
        // past the limit, which therefore lies between 400 and 440 ms after the last move.
        f.pass(400);
        QCOMPARE(f.markerRequests(), 1);
        f.pass(40);
        QTRY_COMPARE(f.markerRequests(), 2);
        // A further second shows that the three moves left no second load behind them.
        f.pass(1000);
        QTest::qWait(50);
        QCOMPARE(f.markerRequests(), 2);
    }

    void aLateAnswerOfAnOlderFetchIsDropped() {
        GlobeFixture f;
        FakeReply late = FakeReply::json(200, markersAnswer({QStringLiteral("old:own:1:1")}));
        late.after(400);
        f.fake.routeSequence("GET", "/globe/markers",
                             {late, FakeReply::json(200, markersAnswer({QStringLiteral("new:own:1:1")}))});
        GlobePageState &page = f.started();
        // The first request must have taken the slow reply before the toggle. Otherwise the
        // toggle's own fetch would receive it and there would be no older answer to drop.
        QTRY_COMPARE(f.markerRequests(), 1);
        page.toggleLayer(QStringLiteral("external"));
        QTRY_COMPARE(ids(page.markers()), QStringList{QStringLiteral("new")});
        // This outlasts the 400 ms delay, so the older answer has arrived by the time the markers
        // are compared again. It must neither replace them nor leave the page loading.
        QTest::qWait(600);
        QCOMPARE(ids(page.markers()), QStringList{QStringLiteral("new")});
        QVERIFY(!page.loading());
    }

    void transientFailuresAreRetriedTwice_data() {
        QTest::addColumn<bool>("recovers");
        QTest::newRow("two failures, then an answer") << true;
        QTest::newRow("failing on") << false;
    }
    void transientFailuresAreRetriedTwice() {
        QFETCH(bool, recovers);
        GlobeFixture f;
        // The client tries a dropped connection once more itself: two drops make one failure.
        QList<FakeReply> replies;
        // Four drops use up two attempts. The fifth request belongs to the third attempt: an
        // answer there ends the run at five requests, while a drop is tried once more by the
        // client and ends it at six.
        for (int i = 0; i < 4; ++i) replies << FakeReply::drop();
        replies << (recovers ? FakeReply::json(200, markersAnswer({QStringLiteral("s:own:1:1")})) : FakeReply::drop());
        f.fake.routeSequence("GET", "/globe/markers", replies);
        GlobePageState &page = f.started();
        QTRY_VERIFY(f.markerRequests() >= 2);
        // Each round first lets a failed reply land, then moves the time on so that the next retry
        // can start. The order matters, since a retry is only due once the failure is known. Two
        // retries need two rounds, and the third leaves room.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(100);
            f.pass(600);
        }
        QTRY_VERIFY(!page.loading());
        QTest::qWait(100);
        QCOMPARE(page.hasMarkerError(), !recovers);
        QCOMPARE(page.markers().isEmpty(), !recovers);
        // Three attempts, no more.
        QCOMPARE(f.markerRequests(), recovers ? 5 : 6);
    }

    void anAgedCachedAnswerShowsAndIsFetchedSilently() {
        GlobeFixture f;
        // The replies are used in order: the empty opening load, the first area, the second area,
        // and last the silent refresh, which fails.
        f.fake.routeSequence("GET", "/globe/markers",
                             {FakeReply::json(200, markersAnswer({})),
                              FakeReply::json(200, markersAnswer({QStringLiteral("here:own:52:5")})),
                              FakeReply::json(200, markersAnswer({QStringLiteral("there:own:10:80")})),
                              FakeReply::json(503, "{}")});
        GlobePageState &page = f.started();
        page.nudgeZoom(1);
        f.pass(500);
        QTRY_COMPARE(ids(page.markers()), QStringList{QStringLiteral("here")});
        // Away to another area, and back 200 s later.
        page.rotateBy(0, 60);
        f.pass(500);
        QTRY_COMPARE(ids(page.markers()), QStringList{QStringLiteral("there")});
        // After 200 s the first area's answer is old enough to be fetched again but still young
        // enough to be shown meanwhile.
        f.platform.clock.advanceSecs(200);
        page.rotateBy(0, -60);
        f.pass(500);
        // Compared without waiting, because the cached markers have to be there before the refresh
        // is answered.
        QCOMPARE(ids(page.markers()), QStringList{QStringLiteral("here")});
        QTRY_COMPARE(f.markerRequests(), 4);
        QTest::qWait(200);
        // The refresh got a 503. As the page already has something to show, the failure raises no
        // error and the old markers stay.
        QVERIFY(!page.hasMarkerError());
        QVERIFY(!page.loading());
        QCOMPARE(ids(page.markers()), QStringList{QStringLiteral("here")});
    }

    void aPinTapSelectsAndASecondLetsGo() {
        GlobeFixture f;
        GlobePageState &page = f.started();
        page.onPinTap(marker(QStringLiteral("s1")));
        QVERIFY(f.selection.siteSelection());
        QCOMPARE(f.selection.siteSelection()->siteId, QStringLiteral("s1"));
        QVERIFY(f.selection.pinHandled());
        page.onPinTap(marker(QStringLiteral("s1")));
        QVERIFY(!f.selection.hasSelection());
        // The selected site stays on the globe even when no answer holds it.
        page.onPinTap(marker(QStringLiteral("s2")));
        QCOMPARE(ids(page.visibleMarkers()), QStringList{QStringLiteral("s2")});
    }

    // Tapping a shown point picks the site it stands for, though telling the selection
    // rebuilds every point.
    void aTappedPointSelectsItsOwnSite() {
        GlobeFixture f;
        f.fake.route("GET", "/globe/markers",
                     FakeReply::json(200, markersAnswer({QStringLiteral("a:own:10:20"), QStringLiteral("b:own:11:21"),
                                                         QStringLiteral("c:own:12:22:3:0")})));
        GlobePageState &page = f.started();
        QTRY_COMPARE(page.markers().size(), 3);
        page.pinTapped(QStringLiteral("b|"));
        QVERIFY(f.selection.siteSelection());
        QCOMPARE(f.selection.siteSelection()->siteId, QStringLiteral("b"));
        GlobePointModel *points = page.globe()->points();
        // The row is looked up after the tap, because the rebuild may have changed which row holds
        // the key.
        const int row = points->indexOfKey(QStringLiteral("b|"));
        QVERIFY(row >= 0);
        QVERIFY(points->data(points->index(row), GlobePointModel::SelectedRole).toBool());
        QVERIFY(!points->data(points->index(points->indexOfKey(QStringLiteral("a|"))), GlobePointModel::SelectedRole)
                     .toBool());
        page.pinTapped(QStringLiteral("c|"));
        QVERIFY(f.selection.clusterSelection());
        QCOMPARE(f.selection.clusterSelection()->sitesCount, qint64(3));
        // A key that matches no point changes nothing, so the cluster chosen just before stays
        // selected.
        page.pinTapped(QStringLiteral("nowhere|"));
        QVERIFY(f.selection.clusterSelection());
    }

    void clusterTapsMoveTheCamera_data() {
        // Plain integers stand in for the missing values here: a level of -1 means the marker has
        // none, and a map zoom of 0 means the street map must stay closed.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("mapZoom");
        QTest::newRow("no level: the globe, closest") << -1 << 0;
        QTest::newRow("level 1: the street map at 8") << 1 << 8;
        QTest::newRow("level 2: at 10") << 2 << 10;
    }
    void clusterTapsMoveTheCamera() {
        QFETCH(int, level);
        QFETCH(int, mapZoom);
        GlobeFixture f;
        GlobePageState &page = f.started();
        page.onPinTap(marker(QStringLiteral("c"), 4, level < 0 ? std::nullopt : std::optional<qint64>(level)));
        if (mapZoom == 0) {
            QVERIFY(!page.mapShown());
            QCOMPARE(page.globe()->zoom(), 2.6);
        } else {
            QCOMPARE(page.mapZoom(), std::optional<int>(mapZoom));
            QCOMPARE(page.mapCenter(), std::optional<GeoPosition>(GeoPosition{20, 30}));
        }
        // Whichever way the camera went, the view before the tap was recorded and can be returned
        // to.
        QVERIFY(page.canGoBack());
    }

    void aClusterExpansionSettles_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("members");
        // The tapped cluster's own marker, "c", is the fallback. An empty answer and a silent
        // service both end with it as the single member, so the selection is never left without
        // members.
        QTest::newRow("members") << "two" << QStringList{"m1", "m2"};
        QTest::newRow("none") << "empty" << QStringList{"c"};
        QTest::newRow("no answer in 12 s") << "silent" << QStringList{"c"};
    }
    void aClusterExpansionSettles() {
        QFETCH(QString, answer);
        QFETCH(QStringList, members);
        GlobeFixture f;
        GlobePageState &page = f.started();
        QTRY_COMPARE(f.markerRequests(), 1);
        // The first load resets the selection when it lands, so the tap waits for it.
        QTRY_VERIFY(!page.loading());
        // The route is changed only after the opening load is done, so that the reply under test
        // goes to the request made by the tap.
        f.fake.route("GET", "/globe/markers",
                     answer == QLatin1String("silent")
                         ? FakeReply::silent()
                         : FakeReply::json(200, markersAnswer(answer == QLatin1String("two")
                                                                  ? QStringList{QStringLiteral("m1:own:1:1"),
                                                                                QStringLiteral("m2:own:2:2")}
                                                                  : QStringList{})));
        page.onPinTap(marker(QStringLiteral("c"), 2, 1));
        // The page keeps the marker's site id while the expansion runs, but the request below
        // carries the cluster id, "cl-c". The two must not be mixed up.
        QCOMPARE(page.expandingClusterId(), std::optional<QString>(QStringLiteral("c")));
        QTRY_COMPARE(f.markerRequests(), 2);
        const FakeRequest asked = f.fake.requests("GET", "/globe/markers").last();
        QCOMPARE(asked.query.queryItemValue(QStringLiteral("cluster_id")), QStringLiteral("cl-c"));
        QCOMPARE(asked.query.queryItemValue(QStringLiteral("cluster")), QStringLiteral("0"));
        if (answer == QLatin1String("silent")) {
            // At 11.9 s the expansion is still waiting. The next 200 ms take it to 12.1 s, past
            // the limit, and it ends without an answer.
            f.pass(11'900);
            QVERIFY(page.expandingClusterId());
            f.pass(200);
        }
        QTRY_VERIFY(!page.expandingClusterId());
        QVERIFY(f.selection.clusterSelection());
        // Settled and not unavailable holds for all three rows: giving up after the wait counts as
        // a finished expansion, not as a failed one.
        QVERIFY(f.selection.clusterSelection()->membersSettled);
        QVERIFY(!f.selection.clusterSelection()->membersUnavailable);
        QCOMPARE(ids(f.selection.clusterMembers()), members);
    }

    void zoomStepsCrossIntoAndOutOfTheStreetMap() {
        GlobeFixture f;
        GlobePageState &page = f.started();
        QTRY_COMPARE(f.markerRequests(), 1);
        // One step adds 1 to the globe's zoom. From 1.5 that gives 2.5, still short of the closest
        // zoom of 2.6. From 1.6 it reaches 2.6 exactly, and the page crosses to the street map at
        // level 6.
        page.globe()->setZoom(1.5, false);
        page.nudgeZoom(1);
        QCOMPARE(page.globe()->zoom(), 2.5);
        page.globe()->setZoom(1.6, false);
        page.nudgeZoom(1);
        QCOMPARE(page.mapZoom(), std::optional<int>(6));
        QCOMPARE(page.globe()->zoom(), 2.6);
        page.nudgeZoom(1);
        QCOMPARE(page.mapZoom(), std::optional<int>(7));
        // The first step out goes from level 7 to 6, the lowest the crossing uses. The second
        // leaves the street map and also takes one step off the globe, from 2.6 to 1.6, so a
        // crossing and its return end where they began.
        page.nudgeZoom(-1);
        page.nudgeZoom(-1);
        QVERIFY(!page.mapShown());
        QCOMPARE(page.globe()->zoom(), 1.6);
        // The street map stays built a moment after leaving.
        QVERIFY(page.mapHeld());
        f.pass(600);
        QVERIFY(!page.mapHeld());
        // A step in at level 16 has no further level to go to, and repeating it must not push the
        // map beyond 16.
        for (int i = 0; i < 11; ++i) {
            page.applyCamera({{1, 1}, 2.6, 16});
            page.nudgeZoom(1);
        }
        QCOMPARE(page.mapZoom(), std::optional<int>(16));
        // At the globe's farthest nothing happens, and nothing loads.
        page.escape();
        page.globe()->setZoom(-1.2, false);
        // Any load still owed to the moves above goes out here, before the count is taken. Without
        // this wait it could be blamed on the step that follows.
        f.pass(500);
        const int loads = f.markerRequests();
        page.nudgeZoom(-1);
        f.pass(500);
        QCOMPARE(f.markerRequests(), loads);
    }

    void gesturesHandOverPastTheirThresholds_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("map");
        // The zoom at the start decides this pair. A wide pinch of 1.5 from 2.57 stays on the
        // globe, while a small one of 1.08 from 2.58 opens the map.
        QTest::newRow("trackpad 1.5 at 2.57") << "trackpad" << 2.57 << 1.5 << false;
        QTest::newRow("trackpad 1.08 at 2.58") << "trackpad" << 2.58 << 1.08 << true;
        // The fingers' ratio is what counts: 216 / 200 is 1.08, the same as the trackpad row that
        // opens the map, and 215 / 200 is 1.075, just under it.
        QTest::newRow("touch 200 to 215 px") << "touch" << 2.6 << 215.0 << false;
        QTest::newRow("touch 200 to 216 px") << "touch" << 2.6 << 216.0 << true;
        // Negative amounts zoom in. From 1.6, a whole zoom short of the closest, 40 px is just
        // enough and 39 px is not. At 2.6 a single pixel inward will do.
        QTest::newRow("wheel 40 px at 1.6") << "wheel" << 1.6 << -40.0 << true;
        QTest::newRow("wheel 39 px at 1.6") << "wheel" << 1.6 << -39.0 << false;
        QTest::newRow("wheel 1 px at 2.6") << "wheel" << 2.6 << -1.0 << true;
        QTest::newRow("wheel down at 2.6") << "wheel" << 2.6 << 10.0 << false;
    }
    void gesturesHandOverPastTheirThresholds() {
        QFETCH(QString, gesture);
        QFETCH(double, zoom);
        QFETCH(double, amount);
        QFETCH(bool, map);
        GlobeFixture f;
        GlobePageState &page = f.started();
        page.globe()->setZoom(zoom, false);
        if (gesture == QLatin1String("trackpad")) {
            page.trackpadPinch(amount);
        } else if (gesture == QLatin1String("touch")) {
            // The first finger stays at 0 and only the second one moves, so its x position is the
            // distance between them.
            page.touchDown(1, 0, 0);
            page.touchDown(2, 200, 0);
            page.touchMove(2, amount, 0);
        } else {
            page.wheelScrolled(amount);
        }
        QCOMPARE(page.mapShown(), map);
    }

    void aThirdFingerEndsThePinch() {
        GlobeFixture f;
        GlobePageState &page = f.started();
        page.globe()->setZoom(2.6, false);
        page.touchDown(1, 0, 0);
        page.touchDown(2, 200, 0);
        page.touchDown(3, 50, 50);
        // Lifting the third finger leaves two on the glass, but the pinch does not resume. Going
        // from 200 to 400 px would otherwise be far past the 216 px that opens the map.
        page.touchEnd(3);
        page.touchMove(2, 400, 0);
        QVERIFY(!page.mapShown());
    }

    void twoBackgroundTapsZoomInOneStep() {
        GlobeFixture f;
        GlobePageState &page = f.started();
        page.onGlobeTap(GeoPosition{10, 10});
        // Lets the work queued by the first tap run before time moves on. The second tap comes 300
        // ms later and 2 degrees away, and the two still count as a pair.
        QTest::qWait(5);
        f.pass(300);
        page.onGlobeTap(GeoPosition{12, 12});
        QTRY_COMPARE(page.globe()->zoom(), 1.0);
        // A pin tap in between is not a double tap.
        f.pass(400);
        page.onGlobeTap(std::nullopt);
        QTest::qWait(5);
        page.onPinTap(marker(QStringLiteral("s")));
        page.onGlobeTap(std::nullopt);
        QTest::qWait(5);
        QCOMPARE(page.globe()->zoom(), 1.0);
    }

    void anOfflineToggleStaysPendingAndIsPushedOnResume() {
        GlobeFixture f;
        f.fake.route("PUT", "/me/globe-prefs", FakeReply::drop());
        GlobePageState &page = f.started();
        QTRY_VERIFY(f.fake.count("GET", "/me/globe-prefs") >= 1);
        page.toggleLayer(QStringLiteral("external"));
        QTRY_VERIFY(f.fake.count("PUT", "/me/globe-prefs") >= 1);
        QTest::qWait(50);
        QCOMPARE(flagOf(f.platform.preferences, kPending), std::optional<bool>(true));
        // Back online; the account still holds its older choice, which does not win.
        f.fake.route("PUT", "/me/globe-prefs", FakeReply::json(200, "{}"));
        f.fake.route("GET", "/me/globe-prefs", FakeReply::json(200, R"({"layers":["own"]})"));
        // With the log emptied, the single PUT counted below can only come from the resume and not
        // from the failed attempt before it.
        f.fake.clearLog();
        f.platform.lifecycle.resume();
        QTRY_COMPARE(f.fake.count("PUT", "/me/globe-prefs"), 1);
        // The whole set of layers is sent, not just the one that was toggled, and in alphabetical
        // order, so the body can be compared as text.
        QCOMPARE(f.fake.requests("PUT", "/me/globe-prefs").first().body,
                 QByteArray(R"({"layers":["external","other","own"]})"));
        QTRY_COMPARE(flagOf(f.platform.preferences, kPending), std::optional<bool>(false));
        QCOMPARE(page.layers(), layers({"external", "other", "own"}));
    }

    void anAccountAnswerAfterALocalToggleDoesNotOverwriteIt() {
        GlobeFixture f;
        FakeReply slow = FakeReply::json(200, R"({"layers":["external"]})");
        slow.after(300);
        f.fake.route("GET", "/me/globe-prefs", slow);
        GlobePageState &page = f.started();
        QTRY_COMPARE(f.fake.count("GET", "/me/globe-prefs"), 1);
        // The account's answer is still 300 ms away when this turns "other" off. The wait of 500
        // ms below lets it arrive, and the local choice must still stand.
        page.toggleLayer(QStringLiteral("other"));
        QTest::qWait(500);
        QCOMPARE(page.layers(), layers({"own"}));
        // Nothing pending: a later sync takes the account's choice.
        QTRY_COMPARE(flagOf(f.platform.preferences, kPending), std::optional<bool>(false));
        f.platform.lifecycle.resume();
        QTRY_COMPARE(page.layers(), layers({"external"}));
    }

    void theOnlyLayerStaysOn() {
        GlobeFixture f;
        GlobePageState &page = f.started();
        page.toggleLayer(QStringLiteral("other"));
        // "own" is the last layer left, so switching it off is refused and the set never becomes
        // empty.
        page.toggleLayer(QStringLiteral("own"));
        QCOMPARE(page.layers(), layers({"own"}));
        QTRY_VERIFY(f.fake.count("PUT", "/me/globe-prefs") >= 2);
    }

    void temperatureCaptionsAndLabels() {
        GlobeFixture f;
        // Taken with page() and not started(), as the captions need no load and the request count
        // at the end has to be zero.
        GlobePageState &page = f.page();
        page.setTempMode(3);
        page.setTempDepth(2);
        QCOMPARE(page.tempCaption(),
                 l10n::t("globeTempDivesDepth", {{"days", "14"}, {"band", l10n::t("globeTempDepth10")}}));
        // The depth chosen above is still set, but the air caption takes no depth or days, so it
        // must not show through.
        page.setTempMode(0);
        QCOMPARE(page.tempCaption(), l10n::t("globeTempAir"));
        QCOMPARE(page.tempModePosition(), 0);
        // Off: nothing loads.
        QCOMPARE(f.fake.count("GET", "/globe/temperature"), 0);
        // Step 3 is captioned as 60 percent tighter. Step 0 has no percentage and reads as
        // automatic.
        QCOMPARE(GlobePageState::bundleCaption(3), l10n::t("tighterPct", {{"pct", "60"}}));
        QCOMPARE(GlobePageState::bundleCaption(0), l10n::t("globeAuto"));
    }
};

PELARVINDE_TEST(GlobePageTest)
#include "tst_globepage.moc"
