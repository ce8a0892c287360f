/*
 * Checks how a milestone code is turned into a stamp family, a shelf and text keys, and how the
 * stamp is then painted. The code table sends its rows through stampFamilyFor, feeds that answer
 * to shelfOf, and reads both key functions from the same code. The painting test renders into an
 * offscreen image and reads single pixels, whose places follow from the disc radius and centre
 * that the geometry test fixes for the same 72 pixel box. A change of those proportions therefore
 * touches both tests.
 */
#include "features/dashboard/milestones/milestonestamp.h"
#include "testregistry.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// The test table carries both enums as column values through Qt's metatype system; the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(MilestoneStampFamily)
Q_DECLARE_METATYPE(MilestoneShelfGroup)

namespace {
QImage drawn(MilestoneStampFamily family, bool unlocked) {
    QImage image(72, 72, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels, so without this the alpha checks and the
    // comparison of two drawings would depend on leftover memory.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintStamp(painter, QRectF(0, 0, 72, 72), family, unlocked, QColor(0x80, 0x80, 0x80));
    return image;
}
} // namespace

class StampsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codesTellFamilyShelfAndKeys_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<MilestoneStampFamily>("family");
        QTest::addColumn<MilestoneShelfGroup>("shelf");
        QTest::addColumn<QString>("titleKey");
        QTest::newRow("first dive") << "dives_1" << MilestoneStampFamily::start << MilestoneShelfGroup::start
                                    << "msDives1";
        // dives_1 goes to the start family, dives_10 to volume: the number counts here, not the
        // prefix alone.
        QTest::newRow("tenth dive") << "dives_10" << MilestoneStampFamily::volume << MilestoneShelfGroup::dives
                                    << "msDives10";
        QTest::newRow("import on the start shelf")
            << "import_1" << MilestoneStampFamily::import << MilestoneShelfGroup::start << "msImport1";
        QTest::newRow("photo") << "photo_1" << MilestoneStampFamily::photo << MilestoneShelfGroup::share
                               << "msPhoto1";
        QTest::newRow("buddy") << "buddy_1" << MilestoneStampFamily::buddy << MilestoneShelfGroup::share
                               << "msBuddy1";
        QTest::newRow("share") << "share_1" << MilestoneStampFamily::share << MilestoneShelfGroup::share
                               << "msShare1";
        QTest::newRow("globe pin") << "globe_pin_1" << MilestoneStampFamily::globe << MilestoneShelfGroup::globe
                                   << "msGlobePin1";
        QTest::newRow("a later code") << "night_3" << MilestoneStampFamily::globe << MilestoneShelfGroup::globe
                                      << "msNight3";
        // An empty part between underscores adds nothing to the key: sites__5 gives ms, Sites and
        // 5.
        QTest::newRow("two underscores") << "sites__5" << MilestoneStampFamily::globe
                                         << MilestoneShelfGroup::globe << "msSites5";
        QTest::newRow("no underscore") << "legend" << MilestoneStampFamily::globe << MilestoneShelfGroup::globe
                                       << "msLegend";
        QTest::newRow("empty") << "" << MilestoneStampFamily::globe << MilestoneShelfGroup::globe << "ms";
    }
    void codesTellFamilyShelfAndKeys() {
        QFETCH(QString, code);
        QFETCH(MilestoneStampFamily, family);
        QFETCH(MilestoneShelfGroup, shelf);
        QFETCH(QString, titleKey);
        QCOMPARE(stampFamilyFor(code), family);
        QCOMPARE(shelfOf(stampFamilyFor(code)), shelf);
        QCOMPARE(milestoneTitleKey(code), titleKey);
        QCOMPARE(milestoneBodyKey(code), titleKey + QStringLiteral("Body"));
    }

    void aStampOfSeventyTwoPixels() {
        const StampDisc disc = stampDisc(QRectF(0, 0, 72, 72));
        QCOMPARE(disc.r, 34.5);
        QCOMPARE(disc.centre, QPointF(36, 36));
        // 0.42 * 34.5 = 14.49, the same 0.42 that places the sun's arc in the pixel test.
        QVERIFY(std::abs(startSunRadius(disc.r) - 14.49) < 1e-9);
        // The shorter side decides in a box that is not square.
        QCOMPARE(stampDisc(QRectF(0, 0, 100, 72)).r, 34.5);
    }

    void lockedStampsAreTheSameDrawingFaint() {
        const QImage on = drawn(MilestoneStampFamily::start, true);
        const QImage off = drawn(MilestoneStampFamily::start, false);
        // The disc: navy when unlocked, the muted colour faint when locked.
        const QColor onDisc = on.pixelColor(36, 60);
        QCOMPARE(onDisc, QColor(0x0B, 0x1C, 0x2C));
        // Row 60 is 24 pixels below the centre, well inside the radius of 34.5, so this reads the
        // disc; an alpha below 60 of 255 counts as faint.
        QVERIFY(off.pixelColor(36, 60).alpha() < 60);
        // The sun's arc passes through (0, 0.18 - 0.42) in units of r from the centre: teal when unlocked.
        const int sunTop = int(std::lround(36 + (0.18 - 0.42) * 34.5));
        // 36 - 0.24 * 34.5 = 27.72, so the row read is 28.
        const QColor ink = on.pixelColor(36, sunTop);
        QVERIFY2(ink.green() > 150 && ink.red() < 80, qPrintable(ink.name()));
        QVERIFY(off.pixelColor(36, sunTop).alpha() > 0);
        // Another family is another drawing.
        QVERIFY(drawn(MilestoneStampFamily::volume, true) != on);
    }
};

PELARVINDE_TEST(StampsTest)
#include "tst_stamps.moc"
