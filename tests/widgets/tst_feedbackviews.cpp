#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>
#include <cstdlib>

using namespace testing;

namespace {

// How many pixels of the item's box differ clearly from the colour at its corner.
int markedPixels(QmlHarness &harness, const QQuickItem *item) {
    const QImage shot = harness.grab();
    const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    const QColor ground = shot.pixelColor(box.topLeft() + QPoint(-2, -2));
    int marked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                    std::abs(c.blue() - ground.blue()) > 90)
                ++marked;
        }
    return marked;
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
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200), dark);
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "Rectangle { color: AppTheme.colors.background\n"
                                 " PelarButton { objectName: 'save'; x: 40; y: 40; text: 'Saving'; busy: true }\n}",
                                 {}));
        QQuickItem *button = harness.find(QStringLiteral("save"));
        QVERIFY(button);
        button->setProperty("variant", variant);
        harness.settle();
        QQuickItem *ring = findKeyedItem(button, QStringLiteral("busy-ring"));
        QVERIFY(ring && ring->isVisible());
        QCOMPARE(ring->width(), 18.0);
        // Three quarters of a circle 2 px wide, around 18 px: well over forty pixels drawn.
        const int drawn = markedPixels(harness, ring);
        QVERIFY2(drawn > 40, qPrintable(QString::number(drawn)));
        // It turns.
        const double before = ring->childItems().value(0)->rotation();
        QTest::qWait(120);
        QVERIFY(ring->childItems().value(0)->rotation() != before);
        button->setProperty("busy", false);
        harness.settle();
        QVERIFY(!ring->isVisible());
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
        const int emptyBox = markedPixels(harness, box);
        QVERIFY2(emptyBox > 20, qPrintable(QString::number(emptyBox))); // its outline shows
        harness.find(QStringLiteral("media"))->forceActiveFocus(Qt::TabFocusReason);
        harness.press(Qt::Key_Space);
        QVERIFY(harness.property(QStringLiteral("media"), "checked").toBool());
        harness.settle();
        QVERIFY(tick->isVisible());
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
        QQuickItem *line = findKeyedItem(chip, QStringLiteral("satellite-chip-line-icon"));
        QQuickItem *glyph = findKeyedItem(chip, QStringLiteral("satellite-chip-glyph"));
        QVERIFY(line && glyph);
        QQuickItem *shown = line->isVisible() ? line : glyph;
        QVERIFY2(shown->isVisible(), qPrintable(icon));
        QVERIFY(!(line->isVisible() && glyph->isVisible()));
        const int drawn = markedPixels(harness, shown);
        QVERIFY2(drawn > 6, qPrintable(QString::number(drawn)));
    }

    void aChipWithoutADrawableIconKeepsNoGap() {
        FakePlatform platform;
        QmlHarness harness(QSize(300, 120), false);
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "Row { SatelliteChip { objectName: 'named'; label: 'Chat'; iconName: 'noSuchIcon' }\n"
                                 " SatelliteChip { objectName: 'plain'; label: 'Chat' } }",
                                 {}));
        harness.settle();
        QCOMPARE(harness.find(QStringLiteral("named"))->width(), harness.find(QStringLiteral("plain"))->width());
    }
};

PELARVINDE_TEST(FeedbackViewsTest)
#include "tst_feedbackviews.moc"
