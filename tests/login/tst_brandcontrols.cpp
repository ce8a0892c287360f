/*
 * Checks the painted provider marks by sampling single pixels, and the theme toggle by clicking it
 * in a small QML scene. The marks are drawn on a transparent canvas, so a gap or a margin shows as
 * alpha 0 and a painted part as its brand colour. The toggle test reads the theme controller and
 * the brand lockup before and after each click, since both must follow the same appearance.
 */
#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "theme/themecontroller.h"
#include "widgets/brand/brandmarks.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>

using namespace testing;

namespace {

QImage painted(QSize canvas, void (*paint)(QPainter &, QSizeF)) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the alpha checks for gaps would
    // mean nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QSizeF(canvas));
    return image;
}

// Allows each channel to be off by less than 40, which leaves room for smoothed edges. The alpha
// must be above 200, so a faint pixel of the right colour does not pass.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40 && a.alpha() > 200;
}

// Toggle and lockup share one scene so that a click on the first can be seen in the second; the
// offset of 60 puts the lockup lower down.
const QByteArray toggleView = R"(
import QtQuick
import Pelarvinde
Item {
    ThemeToggle { id: toggle }
    BrandLockup { objectName: "lockup"; y: 60 }
}
)";

} // namespace

class BrandControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void googleMarkUsesTheShorterSideAndStaysCentred_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::newRow("square") << QSize(36, 36);
        QTest::newRow("wide") << QSize(72, 36);
        QTest::newRow("tall") << QSize(36, 72);
    }
    void googleMarkUsesTheShorterSideAndStaysCentred() {
        QFETCH(QSize, canvas);
        const QImage image = painted(canvas, paintGoogleMark);
        const qreal s = std::min(canvas.width(), canvas.height());
        // For a 36 px side this is (36 - 6.48) / 2 = 14.76 px from the centre. In the square
        // canvas the lowest sample, at a quarter turn, is then pixel (18, 32).
        const qreal radius = (s - 0.18 * s) / 2;
        const QPointF c(canvas.width() / 2.0, canvas.height() / 2.0);
        // Angles grow clockwise from the x axis: the green arc lies below, the red one upper left.
        const auto at = [&](qreal angle) {
            return image.pixelColor(
                QPoint(int(c.x() + radius * std::cos(angle)), int(c.y() + radius * std::sin(angle))));
        };
        // The samples go by direction: 3.9 is upper left, a quarter turn is straight down, 2.8 is
        // left and a little below the middle, and -0.1 is right and just above it.
        QVERIFY(near(at(3.9), QColor(0xEA, 0x43, 0x35)));
        QVERIFY(near(at(M_PI / 2), QColor(0x34, 0xA8, 0x53)));
        QVERIFY(near(at(2.8), QColor(0xFB, 0xBC, 0x05)));
        QVERIFY(near(at(-0.1), QColor(0x42, 0x85, 0xF4)));
        // The gap of the "G" above the bar, and nothing outside the centred square.
        QCOMPARE(at(-0.6).alpha(), 0);
        // In the 72x36 canvas the mark spans x from 18 to 54, so the sample at x = 16 must be
        // empty.
        if (canvas.width() > canvas.height())
            QCOMPARE(image.pixelColor(QPoint(int(c.x() - s / 2) - 2, int(c.y()))).alpha(), 0);
        // The bar runs from the centre to the right edge of the circle.
        QVERIFY(
            near(image.pixelColor(QPoint(int(c.x() + radius / 2), int(c.y()))), QColor(0x42, 0x85, 0xF4)));
    }

    void microsoftMarkHasFourSquares() {
        const QImage image = painted(QSize(50, 40), paintMicrosoftMark);
        // The shorter side of 40 leaves a gap of 3.2 and two squares of 18.4 each. Positions count
        // from the top left corner, so the second column is sampled at x = 21.6 + 9.2, pixel 30.
        const qreal q = (40 - 0.08 * 40) / 2;
        const auto centre = [&](int col, int row) {
            return image.pixelColor(QPoint(int(col * (q + 3.2) + q / 2), int(row * (q + 3.2) + q / 2)));
        };
        QVERIFY(near(centre(0, 0), QColor(0xF2, 0x50, 0x22)));
        QVERIFY(near(centre(1, 0), QColor(0x7F, 0xBA, 0x00)));
        QVERIFY(near(centre(0, 1), QColor(0x00, 0xA4, 0xEF)));
        QVERIFY(near(centre(1, 1), QColor(0xFF, 0xB9, 0x00)));
        QCOMPARE(image.pixelColor(QPoint(int(q + 1.6), 5)).alpha(), 0); // the gap
        QCOMPARE(image.pixelColor(QPoint(45, 5)).alpha(), 0);           // beyond the shorter side
    }

    void themeToggleFlipsTheAppearanceInEffect_data() {
        QTest::addColumn<int>("startMode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<int>("afterOne");
        QTest::newRow("light") << int(ThemeController::Mode::Light) << false
                               << int(ThemeController::Mode::Dark);
        // One click leaves the system mode for the opposite of what is shown: a dark desktop gives
        // Light, a light one gives Dark.
        QTest::newRow("system, dark desktop")
            << int(ThemeController::Mode::System) << true << int(ThemeController::Mode::Light);
        QTest::newRow("system, light desktop")
            << int(ThemeController::Mode::System) << false << int(ThemeController::Mode::Dark);
    }
    void themeToggleFlipsTheAppearanceInEffect() {
        QFETCH(int, startMode);
        QFETCH(bool, systemDark);
        QFETCH(int, afterOne);
        FakePlatform platform;
        // Set before the harness is built, so the system rows begin with the desktop's appearance
        // already known.
        platform.appearance.setPrefersDark(systemDark);
        QmlHarness harness(QSize(400, 200));
        harness.theme().setMode(ThemeController::Mode(startMode));
        const bool darkAtStart = harness.theme().isDark();
        QVERIFY2(harness.loadData(toggleView), qPrintable(harness.error()));
        QQuickItem *plate = harness.find(QStringLiteral("brand-lockup-plate"));
        QVERIFY(plate);
        // Kept as a copy from before the click; the wait below needs the old source to notice the
        // change.
        const QString wordmark = harness.property(QStringLiteral("official-wordmark"), "source").toString();
        const QColor plateAtStart = plate->property("color").value<QColor>();

        QVERIFY(harness.click(QStringLiteral("theme-toggle")));
        QCOMPARE(int(harness.theme().mode()), afterOne);
        QCOMPARE(harness.theme().isDark(), !darkAtStart);
        // The click must also store the choice under the preference key, not just change the
        // running theme.
        QVERIFY(platform.preferences.contains(QString::fromLatin1(ThemeController::preferenceKey)));
        // The wordmark's letters follow the theme, light ones in the dark theme, and stand
        // straight on the surface: no plate behind them in either theme.
        QVERIFY(harness.waitFor([&] { return harness.property(QStringLiteral("official-wordmark"), "source").toString() != wordmark; }));
        // From a light start the theme is now dark, so the file with the light letters is
        // expected; from a dark start it must be another file.
        QCOMPARE(harness.property(QStringLiteral("official-wordmark"), "source").toString().endsWith(QStringLiteral("official-wordmark-light.png")),
                 !darkAtStart);
        QCOMPARE(plateAtStart.alpha(), 0);
        QVERIFY(harness.waitFor([&] { return plate->property("color").value<QColor>().alpha() == 0; }));
        QCOMPARE(harness.property(QStringLiteral("official-wordmark"), "height").toReal(), 44.0);

        QVERIFY(harness.click(QStringLiteral("theme-toggle")));
        QCOMPARE(harness.theme().isDark(), darkAtStart);
        // The second click brings back the first appearance but not the system mode: a dark
        // desktop goes from System to Light and then to Dark.
        QVERIFY(harness.theme().mode() != ThemeController::Mode::System);
    }
};

PELARVINDE_TEST(BrandControlsTest)
#include "tst_brandcontrols.moc"
