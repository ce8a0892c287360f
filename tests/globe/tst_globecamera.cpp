// The globe's camera: spans fitted into zooms or street-map levels, and the history of
// views that the back button walks.
#include "features/globe/globecamera.h"
#include "testregistry.h"

#include <QTest>
#include <cmath>

using namespace globecamera;

// Checks the camera arithmetic and the view history on plain values, with no page or service
// involved. The span tests turn a width in degrees, or a search hit's box and kind, into a globe
// zoom and an optional street-map level. The history tests call leave, settled and pop in a set
// order and read the entries back, each on a history of its own. The metatype declaration lets an
// optional map level travel as a data column.
Q_DECLARE_METATYPE(std::optional<int>)

class GlobeCameraTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spansFit_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<std::optional<int>>("mapZoom");
        QTest::newRow("16 degrees") << 16.0 << 2.6 << std::optional<int>();
        QTest::newRow("40 degrees") << 40.0 << 1.4603564775518487 << std::optional<int>();
        QTest::newRow("6 degrees") << 6.0 << 2.6 << std::optional<int>(8);
        QTest::newRow("1.5 degrees") << 1.5 << 2.6 << std::optional<int>(10);
        QTest::newRow("0.04 degrees") << 0.04 << 2.6 << std::optional<int>(15);
        QTest::newRow("whole world") << 360.0 << 0.0 << std::optional<int>();
    }
    void spansFit() {
        QFETCH(double, span);
        QFETCH(double, zoom);
        QFETCH(std::optional<int>, mapZoom);
        const GlobeCameraTarget target = cameraToFitSpan({1, 2}, span);
        // Narrow spans must match to within 1e-9. The whole-world row is only held to a range, so
        // the 0.0 in its zoom column is never compared.
        if (span < 300)
            QVERIFY2(std::abs(target.globeZoom - zoom) < 1e-9, qPrintable(QString::number(target.globeZoom, 'g', 17)));
        else
            QVERIFY(target.globeZoom >= kMinZoom && target.globeZoom < 0.5);
        QCOMPARE(target.mapZoom, mapZoom);
        QCOMPARE(target.position, (GeoPosition{1, 2}));
    }

    void searchHits() {
        QCOMPARE(cameraForSearchHit(QStringLiteral("0,0,0.01,0.01"), {}, QStringLiteral("city")).mapZoom,
                 std::optional<int>(15));
        // The same box that takes a city to street-map level 15 leaves a site on the globe at 2.6,
        // because the kind of hit counts as well as its size.
        const GlobeCameraTarget site = cameraForSearchHit(QStringLiteral("0,0,0.01,0.01"), {}, QStringLiteral("site"));
        QCOMPARE(site.globeZoom, 2.6);
        QVERIFY(!site.mapZoom);
        QVERIFY(!cameraForSearchHit(std::nullopt, {}, QStringLiteral("country")).mapZoom);
    }

    void theHistoryKeepsTheTenNewestJumps() {
        GlobeViewHistory h;
        // Latitudes 0 to 10 make eleven views. The oldest, 0, falls out, so the pops give 10 down
        // to 1 and then nothing.
        for (int i = 0; i < 11; ++i) h.leave({double(i), 0, 0, std::nullopt});
        QCOMPARE(h.entries().size(), 10);
        for (int i = 10; i >= 1; --i) {
            // Settling between two steps back must add no entry, or the next pop would return that
            // one instead of the expected latitude.
            h.settled({99, 99, 0, std::nullopt});
            QCOMPARE(h.pop()->latitude, double(i));
        }
        QVERIFY(!h.pop());
    }

    void nearlyTheSameViewIsOneEntry() {
        GlobeViewHistory h;
        h.leave({10, 10, 1.0, std::nullopt});
        h.leave({10.05, 9.95, 1.03, std::nullopt});
        QCOMPARE(h.entries().size(), 1);
        // The position and globe zoom equal the first entry's, but a street-map level makes it a
        // different view.
        h.leave({10, 10, 1.0, 8});
        QCOMPARE(h.entries().size(), 2);
    }

    void aStepBackRecordsNothingUntilTheNextMove() {
        GlobeViewHistory h;
        h.leave({1, 1, 0, std::nullopt});
        h.settled({2, 2, 0, std::nullopt});
        const auto back = h.pop();
        QCOMPARE(back->latitude, 1.0);
        // The replayed movement settles: nothing is pushed.
        h.leave({2, 2, 0, std::nullopt});
        h.settled({1, 1, 0, std::nullopt});
        QVERIFY(h.isEmpty());
        // A pan that settles elsewhere pushes the restored view.
        h.settled({30, 30, 0, std::nullopt});
        QCOMPARE(h.entries().size(), 1);
        QCOMPARE(h.entries().first().latitude, 1.0);
    }
};

PELARVINDE_TEST(GlobeCameraTest)
#include "tst_globecamera.moc"
