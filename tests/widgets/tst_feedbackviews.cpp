/*
 * Draws small QML scenes in a test window and judges the controls by their pixels as well as by
 * their properties. A test loads a scene from a string, finds items by key, grabs the window and
 * counts the pixels that differ from a ground colour; the counts are held against bounds, not
 * against stored pictures. After a property is changed the scene must settle before the next grab,
 * or the picture could still show the old state. The _data functions supply the themes, variants
 * and names that a test runs through.
 */
#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>
#include <cstdlib>

using namespace testing;

namespace {

// How many pixels of a window rectangle differ from the given colour by more than the
// threshold (the sum of the three channels' differences).
int pixelsOtherThan(const QImage &shot, const QRect &area, const QColor &ground, int threshold = 60) {
    int other = 0;
    // bottom() and right() of a QRect are the last row and column inside it, so <= visits exactly
    // width times height pixels. The area must lie within the picture.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A pixel whose three channels are each 20 off sums to 60 and does not count at the
            // default threshold; one more step in a channel makes it count.
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                    std::abs(c.blue() - ground.blue()) > threshold)
                ++other;
        }
    return other;
}

// How many pixels of the item's box differ clearly from the colour at its corner.
int markedPixels(QmlHarness &harness, const QQuickItem *item) {
    const QImage shot = harness.grab();
    // The grab is in window coordinates, so the item's box is mapped there. toAlignedRect() rounds
    // outward, which keeps edge pixels that are only partly covered.
    const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    // The ground is whatever colour stands two pixels up and left of the box. That spot must lie
    // inside the window and be free of other marks, or the count means nothing.
    return pixelsOtherThan(shot, box, shot.pixelColor(box.topLeft() + QPoint(-2, -2)), 90);
}

} // namespace

// The shared feedback controls as they draw: the busy ring, the switch and the check box.
class FeedbackViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aBusyButtonShowsATurningRing_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("variant");
        QTest::newRow("light outlined") << false << "outlined";
        QTest::newRow("dark outlined") << true << "outlined";
        QTest::newRow("light filled") << false << "filled";
    }
    void aBusyButtonShowsATurningRing() {
        QFETCH(bool, dark);
        QFETCH(QString, variant);
        // Declared before the harness and so destroyed after it: the platform is there for as long
        // as the scene lives.
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200), dark);
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "Rectangle { color: AppTheme.colors.background\n"
                                 " PelarButton { objectName: 'save'; x: 40; y: 40; text: 'Saving'; busy: true }\n}",
                                 {}));
        QQuickItem *button = harness.find(QStringLiteral("save"));
        QVERIFY(button);
        // Set on the finished button, so one scene text serves the rows of both variants.
        button->setProperty("variant", variant);
        harness.settle();
        QQuickItem *ring = findKeyedItem(button, QStringLiteral("busy-ring"));
        QVERIFY(ring && ring->isVisible());
        QCOMPARE(ring->width(), 18.0);
        // Three quarters of a circle 2 px wide, around 18 px: well over forty pixels drawn.
        const int drawn = markedPixels(harness, ring);
        // The middle of the stroke runs on a circle 16 px across, so the arc covers about 0.75 ×
        // 3.14 × 16 × 2 = 75 pixels. The bound of 40 leaves room for soft edges too faint to
        // count.
        QVERIFY2(drawn > 40, qPrintable(QString::number(drawn)));
        // It turns.
        const double before = ring->childItems().value(0)->rotation();
        // The angle is read from the ring's first child, because that is the part that turns. The
        // wait keeps the event loop running so that the animation can move on.
        QTest::qWait(120);
        QVERIFY(ring->childItems().value(0)->rotation() != before);
        button->setProperty("busy", false);
        harness.settle();
        QVERIFY(!ring->isVisible());
    }

    // The plus of a filled disc icon on an accent button is drawn in the accent; in the
    // page's surface colour it vanished on the button's white disc.
    void aButtonsPlusShowsItsFill_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void aButtonsPlusShowsItsFill() {
        QFETCH(bool, dark);
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200), dark);
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "Rectangle { color: AppTheme.colors.background\n"
                                 " PelarButton { objectName: 'log'; x: 40; y: 40; text: 'Log a dive here';"
                                 " lineIcon: 'addCircle' }\n}",
                                 {}));
        harness.settle();
        QQuickItem *button = harness.find(QStringLiteral("log"));
        QVERIFY(button);
        const QImage shot = harness.grab();
        // The icon begins after the button's left padding and is centred in its height; nine
        // pixels further right is taken as the centre of the disc.
        const QPointF origin = button->mapToScene(QPointF(button->property("leftPadding").toDouble(), button->height() / 2));
        const QPoint centre = (origin + QPointF(9, 0)).toPoint();
        // The fill is sampled 4 px from the button's left edge. The disc is sampled diagonally off
        // its centre, at (4, 4), so that the sample misses both arms of the plus.
        const QColor fill = shot.pixelColor(button->mapToScene(QPointF(4, button->height() / 2)).toPoint());
        const QColor disc = shot.pixelColor(centre + QPoint(4, 4));
        const auto distance = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        // Disc and fill must first differ clearly, or asking below which of the two a pixel is
        // nearer to would prove nothing.
        QVERIFY2(distance(disc, fill) > 120, qPrintable(disc.name() + QLatin1Char(' ') + fill.name()));
        // Along the plus's arms the fill shows through the disc.
        int cut = 0;
        // Looks at seven pixels of the horizontal arm, from -3 to 3, and counts those nearer to
        // the fill than to the disc. Four of the seven are enough, since pixels at the ends may be
        // blended.
        for (int d = -3; d <= 3; ++d)
            if (distance(shot.pixelColor(centre + QPoint(d, 0)), fill) < distance(shot.pixelColor(centre + QPoint(d, 0)), disc))
                ++cut;
        QVERIFY2(cut >= 4, qPrintable(QString::number(cut)));
    }

    void theCheckBoxShowsItsTickAndTakesTheKeyboard_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theCheckBoxShowsItsTickAndTakesTheKeyboard() {
        QFETCH(bool, dark);
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200), dark);
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "Rectangle { color: AppTheme.colors.background\n"
                                 " PelarCheckBox { objectName: 'media'; x: 20; y: 20; width: 300;"
                                 " text: 'Include photos' }\n}",
                                 {}));
        QQuickItem *box = harness.find(QStringLiteral("check-box-box"));
        QQuickItem *tick = harness.find(QStringLiteral("check-box-tick"));
        QVERIFY(box && tick);
        QVERIFY(!tick->isVisible());
        // Counted while the box is unticked; the count after ticking is compared with this one.
        const int emptyBox = markedPixels(harness, box);
        QVERIFY2(emptyBox > 20, qPrintable(QString::number(emptyBox))); // its outline shows
        // Key presses go to the item with the focus, so the check box needs it before Space can
        // tick it.
        harness.find(QStringLiteral("media"))->forceActiveFocus(Qt::TabFocusReason);
        harness.press(Qt::Key_Space);
        QVERIFY(harness.property(QStringLiteral("media"), "checked").toBool());
        harness.settle();
        QVERIFY(tick->isVisible());
        // The ground is sampled outside the box, so a filled interior counts in full, where the
        // empty box had only its outline.
        QVERIFY(markedPixels(harness, box) > emptyBox + 100); // filled
    }
    // A chip whose icon neither icon set draws would leave an empty gap before its label.
    void aChipDrawsTheIconItNames_data() {
        QTest::addColumn<QString>("icon");
        for (const char *name : {"chat", "label", "addCircle", "addphoto", "groups", "mailUnread", "qr",
                                 "upload", "file", "close", "add", "place"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void aChipDrawsTheIconItNames() {
        QFETCH(QString, icon);
        FakePlatform platform;
        QmlHarness harness(QSize(300, 120), false);
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "Rectangle { color: AppTheme.colors.background\n"
                                 " SatelliteChip { objectName: 'chip'; x: 40; y: 40; label: 'Chat'; iconName: '" +
                                     icon.toUtf8() + "' }\n}",
                                 {}));
        harness.settle();
        QQuickItem *chip = harness.find(QStringLiteral("chip"));
        QVERIFY(chip);
        // The chip holds an item for each of the two icon sets, so finding them says nothing yet;
        // which one is visible decides.
        QQuickItem *line = findKeyedItem(chip, QStringLiteral("satellite-chip-line-icon"));
        QQuickItem *glyph = findKeyedItem(chip, QStringLiteral("satellite-chip-glyph"));
        QVERIFY(line && glyph);
        // When the line icon is hidden the glyph is taken unseen, and the next check then catches
        // the case that neither is shown.
        QQuickItem *shown = line->isVisible() ? line : glyph;
        QVERIFY2(shown->isVisible(), qPrintable(icon));
        QVERIFY(!(line->isVisible() && glyph->isVisible()));
        // An item can be visible and still draw nothing, so its pixels are counted as well.
        const int drawn = markedPixels(harness, shown);
        QVERIFY2(drawn > 6, qPrintable(QString::number(drawn)));
    }

    // Line icons in a scrolled list must stay inside it, as its texts do: an icon drawn past
    // the list's edge lands on whatever lies below (a toolbar, the next panel).
    void aScrolledListHidesTheIconsPastItsEdge_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        QTest::newRow("flickable light") << "flickable" << false;
        QTest::newRow("flickable dark") << "flickable" << true;
        QTest::newRow("list view") << "list" << false;
    }
    void aScrolledListHidesTheIconsPastItsEdge() {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        FakePlatform platform;
        QmlHarness harness(QSize(300, 300), dark);
        // Rows 40 high with an icon at their right; the list is 100 high from y 100.
        const QByteArray row = "Item { width: 200; height: 40\n"
                               " LineIcon { x: 160; y: 9; name: 'edit'; size: 22; color: ink } }";
        // Two ways to scroll the same rows: the list view creates its delegates as they come into
        // view, while the flickable holds all twenty in a column. Either way the content is 20 ×
        // 40 = 800 high, enough for the positions used below.
        const QByteArray list = view == QStringLiteral("list")
                                    ? "ListView { id: list; objectName: 'list'; x: 20; y: 100; width: 200;"
                                      " height: 100; clip: true; model: 20; delegate: " + row + " }"
                                    : "PelarFlickable { id: list; objectName: 'list'; x: 20; y: 100; width: 200;"
                                      " height: 100; contentHeight: rows.height\n"
                                      " Column { id: rows; Repeater { model: 20; " + row + " } } }";
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "Rectangle { property color ink: AppTheme.surfaces.textStrong\n"
                                 " color: AppTheme.colors.background\n" + list + "\n}",
                                 {}));
        harness.settle();
        QQuickItem *scrolled = harness.find(QStringLiteral("list"));
        QVERIFY(scrolled);
        // A point outside the list, where only the background is drawn.
        const QColor ground = harness.grab().pixelColor(5, 5);
        // The icons begin at 20 + 160 = 180 across and are 22 wide. The list covers the pixel rows
        // 100 to 199, so these strips are the 30 rows directly above and below it.
        const QRect above(180, 70, 22, 30);
        const QRect below(180, 200, 22, 30);
        const QRect inside(180, 100, 22, 100);
        // Scrolled by steps, so that rows cross both edges in turn and are drawn anew each time.
        for (const double y : {15.0, 35.0, 90.0, 130.0, 0.0, 170.0}) {
            // At 15 the first icon spans 94 to 116 and crosses the upper edge at 100. At 35 the
            // fourth spans 194 to 216 and crosses the lower edge at 200, while the first, at 74 to
            // 96, lies wholly outside.
            scrolled->setProperty("contentY", y);
            harness.settle();
            const QImage shot = harness.grab();
            QVERIFY2(pixelsOtherThan(shot, inside, ground) > 20, qPrintable(QString::number(y)));
            QVERIFY2(pixelsOtherThan(shot, above, ground) == 0 && pixelsOtherThan(shot, below, ground) == 0,
                     qPrintable(QStringLiteral("drawn past the edge at %1").arg(y)));
        }
        // Recoloured (a theme switch, a hover), the icons show the new colour at once.
        for (const QColor ink : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::red)}) {
            // Red comes round a second time, so going back to a colour used before is covered too.
            harness.root()->setProperty("ink", ink);
            harness.settle();
            // pixelsOtherThan counts what is not in the ink colour, so the inked pixels are the 22
            // × 100 = 2200 of the area less that count.
            const int inked = inside.width() * inside.height() - pixelsOtherThan(harness.grab(), inside, ink);
            QVERIFY2(inked > 20, qPrintable(ink.name() + QLatin1Char(' ') + QString::number(inked)));
        }
    }

    void aChipWithoutADrawableIconKeepsNoGap() {
        FakePlatform platform;
        QmlHarness harness(QSize(300, 120), false);
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "Row { SatelliteChip { objectName: 'named'; label: 'Chat'; iconName: 'noSuchIcon' }\n"
                                 " SatelliteChip { objectName: 'plain'; label: 'Chat' } }",
                                 {}));
        harness.settle();
        // The second chip names no icon at all. Equal widths show that the unknown name reserves
        // no room either.
        QCOMPARE(harness.find(QStringLiteral("named"))->width(), harness.find(QStringLiteral("plain"))->width());
    }

    // A dialog's body scrolls within a clip; the label on the frame of its first field,
    // which stands across the field's top line, lies wholly inside that clip.
    void aDialogsFirstFieldShowsItsWholeLabel() {
        FakePlatform platform;
        QmlHarness harness(QSize(600, 400), false);
        QVERIFY2(harness.loadData("import QtQuick\nimport QtQuick.Layouts\nimport Pelarvinde\n"
                                  "DialogFrame { title: 'Insurance'\n"
                                  " PelarTextField { objectName: 'company'; Layout.fillWidth: true; label: 'Company';"
                                  " placeholderText: label; text: 'DAN' } }"),
                 qPrintable(harness.error()));
        QVERIFY(harness.waitForShown(QStringLiteral("company-floating-label")));
        const QQuickItem *label = harness.find(QStringLiteral("company-floating-label"));
        int clips = 0;
        // Goes up through all ancestors, since each one that clips can cut the label on its own.
        for (const QQuickItem *up = label->parentItem(); up; up = up->parentItem()) {
            if (!up->clip()) continue;
            ++clips;
            // In the clipping item's own coordinates the visible part runs from 0 to its height,
            // so a negative top means that the label is cut.
            const QRectF box = label->mapRectToItem(up, QRectF(0, 0, label->width(), label->height()));
            QVERIFY2(box.top() >= 0 && box.bottom() <= up->height(),
                     qPrintable(QStringLiteral("the label's top is at %1 in its clip").arg(box.top())));
        }
        // Without this the test would also pass if no ancestor clipped and the loop had checked
        // nothing.
        QVERIFY(clips > 0);
    }
};

PELARVINDE_TEST(FeedbackViewsTest)
#include "tst_feedbackviews.moc"
