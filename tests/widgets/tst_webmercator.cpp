/*
 * Checks the Web Mercator maths behind the map: projecting to pixels and back, crossing the date
 * line, the box of coordinates to ask markers for, and merging markers that overlap on screen. The
 * functions under test take plain values and return results, so the tests need no platform or view
 * and can run in any order. At zoom 0 the world is 256 pixels wide and each zoom level doubles
 * that, which is where the expected numbers come from.
 */
#include "testregistry.h"
#include "widgets/map/webmercator.h"

#include <QTest>
#include <cmath>

using namespace webmercator;

namespace {

// The id doubles as the label, and one dive is the default, so tests about distance or layers need
// not give a count.
GlobeMarker marker(const QString &id, const QString &layer, double lat, double lon, qint64 dives = 1) {
    GlobeMarker m;
    m.siteId = id;
    m.layer = layer;
    m.position = GeoPosition{lat, lon};
    m.label = id;
    m.diveCount = dives;
    return m;
}

} // namespace

class WebMercatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Longitude folds into a range that starts at -180 and excludes 180, so 180 and 540 both land
    // on x = 0. Latitude is held at the limit, so 89 gives y = 0.
    void projectsAndFolds_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("origin") << 0.0 << 0.0 << 128.0 << 128.0;
        QTest::newRow("date line folds west") << 0.0 << 180.0 << 0.0 << 128.0;
        QTest::newRow("beyond the limit") << 89.0 << 0.0 << 128.0 << 0.0;
        QTest::newRow("far east wraps") << 0.0 << 540.0 << 0.0 << 128.0;
    }
    void projectsAndFolds() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, x);
        QFETCH(double, y);
        const QPointF p = mercatorProject(0, lat, lon);
        QVERIFY2(std::abs(p.x() - x) < 1e-6, qPrintable(QString::number(p.x())));
        QVERIFY2(std::abs(p.y() - y) < 1e-6, qPrintable(QString::number(p.y())));
    }

    void unprojectsAndRoundTrips() {
        const GeoPosition centre = mercatorUnproject(0, 128, 128);
        QVERIFY(std::abs(centre.latitude) < 1e-9 && std::abs(centre.longitude) < 1e-9);
        // x = -64 is -270 degrees (-64 / 256 * 360 - 180), which folds to 90.
        QVERIFY(std::abs(mercatorUnproject(0, -64, 128).longitude - 90) < 1e-9);
        QVERIFY(std::abs(mercatorUnproject(0, 128, 0).latitude - kLatitudeLimit) < 1e-7);
        for (const double zoom : {0.0, 3.0, 8.5, 16.0, 19.0})
            for (const double lat : {-kLatitudeLimit, -60.0, -1e-6, 0.0, 33.3, 85.0})
                for (const double lon : {-180.0, -179.9, -0.5, 0.0, 12.345678, 179.9}) {
                    const QPointF p = mercatorProject(zoom, lat, lon);
                    const GeoPosition back = mercatorUnproject(zoom, p.x(), p.y());
                    QVERIFY2(std::abs(back.latitude - lat) < 1e-9 && std::abs(back.longitude - lon) < 1e-9,
                             qPrintable(QStringLiteral("%1 %2 %3").arg(zoom).arg(lat).arg(lon)));
                }
    }

    void wrapsTheShortWay() {
        // A step of 200 in a world of 256 is shorter the other way: 200 - 256 = -56. Exactly half
        // the world is equally far both ways and keeps its sign.
        QCOMPARE(wrapMercatorDx(0, 200), -56.0);
        QCOMPARE(wrapMercatorDx(0, -200), 56.0);
        QCOMPARE(wrapMercatorDx(0, 128), 128.0);
        QCOMPARE(wrapMercatorDx(0, -128), -128.0);
        // The view is centred on 179 and the point is at -179, 2 degrees further east. At zoom 4
        // the world is 4096 pixels wide, so x is about 400 + 22.8.
        const QPointF east = mapScreenOffset(GeoPosition{0, 179}, QSizeF(800, 600), 4, 0, -179);
        QVERIFY(east.x() > 400 && east.x() < 500);
        QCOMPARE(east.y(), 300.0);
    }

    // The half span of 11.25 at zoom 6 equals 720 / 64. It is held between 0.02 and 20 degrees,
    // and latitudes stop at 80. Around latitude 85 at zoom 10 nothing is left below 80, so the
    // whole range is returned.
    void boxesAroundTheCentre_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("box");
        QTest::newRow("zoom 6") << 0.0 << 0.0 << 6 << "-11.25,-11.25,11.25,11.25";
        QTest::newRow("zoom 16 floor") << 10.0 << 20.0 << 16 << "19.98,9.98,20.02,10.02";
        QTest::newRow("north edge") << 79.99 << 0.0 << 6 << "-11.25,68.74,11.25,80.0";
        QTest::newRow("whole degrees") << 0.0 << 0.0 << 5 << "-20.0,-20.0,20.0,20.0";
        QTest::newRow("nothing left") << 85.0 << 0.0 << 10 << "-180,-80,180,80";
    }
    void boxesAroundTheCentre() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zoom);
        QFETCH(QString, box);
        // The box is compared as text, so the number format counts too: 20.0 keeps its decimal.
        QCOMPARE(markersBboxForOsmZoom(GeoPosition{lat, lon}, zoom), box);
    }

    void clustersOnlyWhatOverlaps() {
        const QList<GlobeMarker> one{marker("a", "own", 0, 0)};
        QCOMPARE(clusterOverlappingMarkers(one, 6).size(), 1);
        const QList<GlobeMarker> pair{marker("a", "own", 0, 0), marker("b", "own", 0, 1)};
        // One degree is about 45.5 pixels at zoom 6, which merges, and 91 at zoom 7, which does
        // not.
        QCOMPARE(clusterOverlappingMarkers(pair, 6).size(), 1);
        QCOMPARE(clusterOverlappingMarkers(pair, 7).size(), 2);
        const QList<GlobeMarker> layers{marker("a", "own", 0, 0), marker("b", "other", 0, 0)};
        QCOMPARE(clusterOverlappingMarkers(layers, 6).size(), 2);
        // Six degrees are about 273 Mercator pixels here, yet they merge. Scaled by the cosine of
        // 80 degrees that is about 47, close to the pair at the equator.
        const QList<GlobeMarker> polar{marker("a", "own", 80, 0), marker("b", "own", 80, 6)};
        QCOMPARE(clusterOverlappingMarkers(polar, 6).size(), 1);
        const QList<GlobeMarker> dateLine{marker("a", "own", 0, 179.5), marker("b", "own", 0, -179.5)};
        QCOMPARE(clusterOverlappingMarkers(dateLine, 6).size(), 1);
    }

    // The site with the most dives, s9, lends the group its id although it comes last in the
    // input. Dives add up to 4 + 0 + 10 = 14, and big already stands for 3 markers, so the group
    // counts 3 + 1 + 1 = 5.
    void aMergedMarkerSumsItsMembers() {
        GlobeMarker small = marker("s1", "own", 0, 0.2, 4);
        small.photoUrl = QStringLiteral("  ");
        GlobeMarker none = marker("s0", "own", 0, 0.4, 0);
        none.photoUrl = QStringLiteral("https://x/p.jpg");
        GlobeMarker big = marker("s9", "own", 0, 0, 10);
        big.clustered = 3;
        const QList<GlobeMarker> out = clusterOverlappingMarkers({small, none, big}, 6);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].siteId, QStringLiteral("s9"));
        QCOMPARE(out[0].diveCount, 14);
        QCOMPARE(out[0].clustered, 5);
        QCOMPARE(out[0].clusterId.value_or(QString()), QStringLiteral("screen|6|s9"));
        QCOMPARE(out[0].clusterLevel.value_or(0), 3);
        // The blank photo of s1 is passed over and s9 has none, so the one from s0 is used, even
        // with no dives there.
        QCOMPARE(out[0].photoUrl.value_or(QString()), QStringLiteral("https://x/p.jpg"));
    }
};

PELARVINDE_TEST(WebMercatorTest)
#include "tst_webmercator.moc"
