// The areas the globe asks markers for, their cache keys and the cache's ages.
#include "features/globe/globeareas.h"
#include "fakeplatform.h"
#include "testregistry.h"

#include <QTest>
#include <cmath>

using namespace globeareas;

namespace {

const GeoPosition home{52.3676, 4.9041};

// A part that isn't a number becomes 0 instead of failing, and the list is as long as the text has
// parts. Callers index up to 3, so they must pass a box of four numbers, not the world's word.
QList<double> numbers(const QString &bbox) {
    QList<double> out;
    for (const QString &part : bbox.split(QLatin1Char(','))) out << part.toDouble();
    return out;
}

// The default count of 1 makes a single site; a larger one makes a cluster, which the merge treats
// differently.
GlobeMarker layerMarker(const QString &id, const QString &layer, qint64 clustered = 1) {
    GlobeMarker m;
    m.siteId = id;
    m.layer = layer;
    m.clustered = clustered;
    return m;
}

QStringList idsOf(const QList<GlobeMarker> &markers) {
    QStringList out;
    for (const GlobeMarker &m : markers) out << m.siteId;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for its namesake. Because Q_OBJECT stands in a .cpp file, the .moc include at the end is
// needed for the class to link.
class GlobeAreasTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxesFromTheHomePosition() {
        QCOMPARE(markersBboxForZoom(home, 0.35), kWorldBbox);
        const QList<double> b = numbers(markersBboxForZoom(home, 1.35));
        // The box reaches equally far in degrees on both axes: 43.636 wide, so 21.818 either side
        // of 4.9041 and 52.3676. One zoom step divides the span by 2.2, which gives 19.835 at 2.35
        // below, and would give 96 at 0.35, where the world is asked for instead.
        const QList<double> expected{-16.914081818181817, 30.549418181818186, 26.722281818181816, 74.18578181818182};
        for (int i = 0; i < 4; ++i) QVERIFY2(std::abs(b[i] - expected[i]) < 1e-9, qPrintable(QString::number(b[i], 'g', 17)));
        const QString close = markersBboxForZoom(home, 2.35);
        QVERIFY(std::abs(spanOfBbox(close) - 19.83471074380165) < 1e-9);
        QCOMPARE(sizeBucket(spanOfBbox(close)), 2);
        // The edges snap to the nearest multiple of 2 in this bucket: -5.01 goes to -6, 42.45 to
        // 42, 14.82 to 14 and 62.28 to 62.
        QCOMPARE(quantizeMarkersBbox(close, 2), QStringLiteral("-6.00,42.00,14.00,62.00"));
    }

    void boxesAreClampedNotWrapped() {
        // Half the span is 21.818, so the east edge would be 199.8 and the north edge 100.8. They
        // stop at 180 and 80; wrapping would have put the east edge at -160.2.
        const QList<double> b = numbers(markersBboxForZoom({79, 178}, 1.35));
        QCOMPARE(b[2], 180.0);
        QCOMPARE(b[3], 80.0);
        // A centre beyond the latitude limit collapses the box: the world.
        QCOMPARE(markersBboxForZoom({89, 0}, 2.6), kWorldBbox);
    }

    void spansAndGrids_data() {
        QTest::addColumn<QString>("bbox");
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("bucket");
        // Text without four parts counts as a span of 40, while four unreadable parts count as
        // zeros and so as a span of 0. Buckets run the other way from spans: the widest area is
        // bucket 0.
        QTest::newRow("world word") << "world" << 40.0 << 1;
        QTest::newRow("three parts") << "1,2,3" << 40.0 << 1;
        QTest::newRow("unparsable") << "a,b,c,d" << 0.0 << 3;
        QTest::newRow("whole world") << "-180,-80,180,80" << 360.0 << 0;
    }
    void spansAndGrids() {
        QFETCH(QString, bbox);
        QFETCH(double, span);
        QFETCH(int, bucket);
        QCOMPARE(spanOfBbox(bbox), span);
        QCOMPARE(sizeBucket(spanOfBbox(bbox)), bucket);
    }

    void quantizing() {
        QCOMPARE(quantizeMarkersBbox(QStringLiteral("1,2,3,4"), 0), QStringLiteral("world"));
        // Bucket 1 snaps to tens: -12.5 goes to -10, 31 and 34.9 to 30, and 66 to 70.
        QCOMPARE(quantizeMarkersBbox(QStringLiteral("-12.5,31,34.9,66"), 1), QStringLiteral("-10.00,30.00,30.00,70.00"));
        QCOMPARE(quantizeMarkersBbox(QStringLiteral("x"), 2), QStringLiteral("x"));
    }

    void keysShareWithinHalfAGridStep() {
        const QStringList layers{QStringLiteral("own"), QStringLiteral("other")};
        const QString a = QStringLiteral("-19.6,30.4,24.0,70.2");
        const QString b = QStringLiteral("-20.4,29.6,24.4,69.8");
        const QString key = globeMarkersCacheKey(a, false, layers, 0, 0, 1.0, spanOfBbox(a));
        // The layers come out sorted, so the order in which they were switched on doesn't split
        // the cache. Both boxes round to the same tens, whereas -14.9 below rounds to -10 and gets
        // a key of its own.
        QCOMPARE(key, QStringLiteral("other,own|1.0|0|0|false|1|-20.00,30.00,20.00,70.00"));
        QCOMPARE(globeMarkersCacheKey(b, false, layers, 0, 0, 1.0, spanOfBbox(b)), key);
        QVERIFY(globeMarkersCacheKey(QStringLiteral("-14.9,30,24,70"), false, layers, 0, 0, 1.0, 44) != key);
        QVERIFY(globeMarkersCacheKey(a, true, layers, 0, 0, 0.25, spanOfBbox(a)).contains(QStringLiteral("|0.25|")));
    }

    void theCacheServesFifteenMinutesFreshForTwo() {
        testing::FakePlatform platform;
        GlobeMarkersCache cache(platform.clock);
        GlobePageResult result;
        result.items << layerMarker(QStringLiteral("s"), QStringLiteral("own"));
        cache.put(QStringLiteral("k"), result);
        // One second past the two fresh minutes the entry is stale but still served. Another 780
        // seconds make 901, one past fifteen minutes, and then it is neither served nor counted.
        platform.clock.advanceSecs(121);
        QVERIFY(!cache.isFresh(QStringLiteral("k")));
        QVERIFY(cache.get(QStringLiteral("k")));
        platform.clock.advanceSecs(780);
        QVERIFY(!cache.get(QStringLiteral("k")));
        QCOMPARE(cache.size(), 0);
    }

    void theCacheKeepsTheNewestAreas() {
        testing::FakePlatform platform;
        GlobeMarkersCache cache(platform.clock);
        // Three more than fit, so 0, 1 and 2 are pushed out and 3 is the oldest one left.
        for (int i = 0; i < GlobeMarkersCache::capacity + 3; ++i) cache.put(QString::number(i), GlobePageResult());
        QCOMPARE(cache.size(), GlobeMarkersCache::capacity);
        QVERIFY(!cache.get(QStringLiteral("2")));
        QVERIFY(cache.get(QStringLiteral("3")));
        // Storing again makes an area new.
        cache.put(QStringLiteral("3"), GlobePageResult());
        // The cache is full, so this pushes out the oldest area. That is now 4, because 3 was just
        // stored again.
        cache.put(QStringLiteral("x"), GlobePageResult());
        QVERIFY(cache.get(QStringLiteral("3")));
        QVERIFY(!cache.get(QStringLiteral("4")));
    }

    void ownMarkersAreCarried() {
        const QStringList active{QStringLiteral("own"), QStringLiteral("other")};
        const QList<GlobeMarker> carry{layerMarker(QStringLiteral("o1"), QStringLiteral("own")),
                                       layerMarker(QStringLiteral("oc"), QStringLiteral("own"), 4),
                                       layerMarker(QStringLiteral("b1"), QStringLiteral("own"))};
        const QList<GlobeMarker> answer{layerMarker(QStringLiteral("b1"), QStringLiteral("other")),
                                        layerMarker(QStringLiteral("e"), QStringLiteral("external"))};
        const MergedMarkers kept = mergeViewportMarkers(answer, active, true, carry);
        // The answer's b1 wins over the carried one of the same id, o1 is added after it, the
        // carried cluster oc is left out, and e is dropped because its layer isn't active. The
        // answer has no own markers, so all three stay carried.
        QCOMPARE(idsOf(kept.shown), (QStringList{QStringLiteral("b1"), QStringLiteral("o1")}));
        QCOMPARE(kept.ownCarry.size(), 3);
        const MergedMarkers off = mergeViewportMarkers(answer, {QStringLiteral("other")}, false, carry);
        QVERIFY(off.ownCarry.isEmpty());
        QCOMPARE(idsOf(off.shown), QStringList{QStringLiteral("b1")});
        // An answer that does bring own markers replaces the carried ones instead of adding to
        // them.
        const MergedMarkers fresh =
            mergeViewportMarkers({layerMarker(QStringLiteral("n"), QStringLiteral("own"))}, active, true, carry);
        QCOMPARE(idsOf(fresh.ownCarry), QStringList{QStringLiteral("n")});
    }

    void clusterAndSeasonBoxes() {
        // Five degrees either side of 177 would cross 180, so there is no box at all. Latitude is
        // cut off instead: 88 plus 5 ends at 90.
        QVERIFY(!expandBboxAround({0, 177}));
        QCOMPARE(*expandBboxAround({88, 10}), QStringLiteral("5.0,83.0,15.0,90.0"));
        // A single point is padded by 0.15 degrees on each side, so the envelope never has zero
        // size here.
        QCOMPARE(*envelopeOf({{10, 20}}), QStringLiteral("19.8500,9.8500,20.1500,10.1500"));
        QVERIFY(!envelopeOf({}));
        GlobeRegionSelection region;
        region.bbox = QStringLiteral(" -180, -80 ,180,80 ");
        // The world has no area season, and it is recognised even with spaces around the numbers.
        QVERIFY(!areaSeasonBbox(GlobeSelection(region), {}));
        region.bbox = QStringLiteral("1,2,3,4");
        QCOMPARE(areaSeasonBbox(GlobeSelection(region), {}), std::optional<QString>(QStringLiteral("1,2,3,4")));
        GlobeMarker m = layerMarker(QStringLiteral("m"), QStringLiteral("own"));
        m.position = {10, 20};
        // A cluster selection takes its box from the markers passed in; a site selection yields
        // none, even with the same markers.
        QCOMPARE(areaSeasonBbox(GlobeSelection(GlobeClusterSelection{}), {m}), envelopeOf({{10, 20}}));
        QVERIFY(!areaSeasonBbox(GlobeSelection(GlobeSiteSelection{}), {m}));
        // West and east are equal, so the box has no width and becomes the world.
        QCOMPARE(formatSeasonBbox(5, 0, 5, 1), kWorldBbox);
    }
};

PELARVINDE_TEST(GlobeAreasTest)
#include "tst_globeareas.moc"
