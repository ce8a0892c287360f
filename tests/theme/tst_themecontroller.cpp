/*
 * Tests the theme controller, the two sets of colours and the arithmetic on them without a window.
 * The controller tests build a fake platform, change its stored preference or its desktop
 * appearance, and watch the controller's signals and what it writes back. The colour tests need no
 * platform: they compare blends with figures worked out by hand and compute the contrast of each
 * text colour on the floating glass. The fake must be built before the controller that works with
 * it, and it then also outlives that controller.
 */
#include "fakeplatform.h"
#include "testregistry.h"
#include "theme/pelarsurfaces.h"
#include "theme/themecolors.h"
#include "theme/themecontroller.h"

#include <cmath>
#include <utility>

using Mode = ThemeController::Mode;

class ThemeControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only an exact match counts: no change of case, no trimming, no conversion from a number.
    // Whatever else is stored falls back to System and is not an error.
    void loadReadsOnlyTheThreeNames_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<Mode>("expected");
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << Mode::Light;
        QTest::newRow("dark") << QVariant(QStringLiteral("dark")) << Mode::Dark;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << Mode::System;
        QTest::newRow("capital letter") << QVariant(QStringLiteral("Dark")) << Mode::System;
        QTest::newRow("other word") << QVariant(QStringLiteral("night")) << Mode::System;
        QTest::newRow("blanks around") << QVariant(QStringLiteral(" dark ")) << Mode::System;
        QTest::newRow("a number") << QVariant(1) << Mode::System;
        QTest::newRow("nothing") << QVariant() << Mode::System;
    }
    void loadReadsOnlyTheThreeNames() {
        QFETCH(QVariant, stored);
        QFETCH(Mode, expected);
        testing::FakePlatform fake;
        // For the invalid row the key is left out altogether, which is the state of a first start.
        if (stored.isValid()) fake.preferences.setValue(QStringLiteral("theme_mode"), stored);
        ThemeController controller;
        // The spy has to be there before load(), or the one signal counted below would be missed.
        QSignalSpy changed(&controller, &ThemeController::changed);
        controller.load();
        QCOMPARE(controller.mode(), expected);
        // Once, whatever was read, so that the root settles after start.
        QCOMPARE(changed.size(), 1);
    }

    void setModeStoresAndNotifiesOnlyChanges() {
        testing::FakePlatform fake;
        ThemeController controller;
        QSignalSpy changed(&controller, &ThemeController::changed);
        // A new controller is in System mode already, so this is no change: no signal, and the
        // preference stays absent instead of being written with its default.
        controller.setMode(Mode::System);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!fake.preferences.contains(QStringLiteral("theme_mode")));

        controller.setMode(Mode::Dark);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fake.preferences.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));

        // A new controller in a later run starts where the user left it.
        ThemeController later;
        // Both controllers share the fake's preferences, so the mode can only have come through
        // the store.
        later.load();
        QCOMPARE(later.mode(), Mode::Dark);
    }

    void toggleFlipsWhatTheUserSees_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<QString>("stored");
        // In System mode the desktop decides what is on screen: it is dark here, so toggling
        // stores "light" and stops following the desktop.
        QTest::newRow("system on a dark desktop") << Mode::System << true << "light";
        QTest::newRow("system on a light desktop") << Mode::System << false << "dark";
        // With a fixed mode the desktop is set to the opposite on purpose. A toggle that went by
        // the desktop would store "light" here, and "dark" in the next row.
        QTest::newRow("light") << Mode::Light << true << "dark";
        QTest::newRow("dark") << Mode::Dark << false << "light";
    }
    void toggleFlipsWhatTheUserSees() {
        QFETCH(Mode, mode);
        QFETCH(bool, desktopDark);
        QFETCH(QString, stored);
        testing::FakePlatform fake;
        fake.appearance.setPrefersDark(desktopDark);
        // The mode is given to the constructor and not set, so the store is still empty and the
        // value found below was written by toggle().
        ThemeController controller(mode);
        controller.toggle();
        QCOMPARE(ThemeController::nameOf(controller.mode()), stored);
        QCOMPARE(fake.preferences.value(QStringLiteral("theme_mode")).toString(), stored);
    }

    void systemModeFollowsTheDesktop() {
        testing::FakePlatform fake;
        ThemeController controller;
        QSignalSpy brightness(&controller, &ThemeController::brightnessChanged);
        QVERIFY(!controller.isDark());
        fake.appearance.setPrefersDark(true);
        QVERIFY(controller.isDark());
        QCOMPARE(brightness.size(), 1);
        // The desktop is dark at this point, so fixing the mode to Light is the second change of
        // brightness.
        controller.setMode(Mode::Light);
        fake.appearance.setPrefersDark(false);
        fake.appearance.setPrefersDark(true);
        QVERIFY(!controller.isDark());
        // One for the desktop turning dark and one for setMode; the two desktop changes after that
        // are not seen in Light mode.
        QCOMPARE(brightness.size(), 2);
    }

    // The amount is the share of the remaining transparency that is filled in: alpha + (1 - alpha)
    // * amount. For 0.4 and 0.2 that is 0.4 + 0.6 * 0.2 = 0.52.
    void denserPanel_data() {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("expected");
        QTest::newRow("default amount") << 0.4 << 0.2 << 0.52;
        QTest::newRow("most opaque panels") << 0.4 << 0.62 << 0.772;
        QTest::newRow("opaque stays opaque") << 1.0 << 0.2 << 1.0;
        QTest::newRow("clear") << 0.0 << 0.2 << 0.2;
        // Unclamped this would be 0.5 + 0.5 * 3 = 2.0, which is no valid alpha.
        QTest::newRow("clamped") << 0.5 << 3.0 << 1.0;
    }
    void denserPanel() {
        QFETCH(double, alpha);
        QFETCH(double, amount);
        QFETCH(double, expected);
        QColor color(10, 20, 30);
        color.setAlphaF(float(alpha));
        // The leading :: is needed, since the slot of the same name hides the free function inside
        // this class.
        const QColor result = ::denserPanel(color, amount);
        // The tolerance is just above one step of an 8-bit alpha (1 / 255, about 0.004).
        QVERIFY2(qAbs(result.alphaF() - expected) < 0.005, qPrintable(QString::number(result.alphaF())));
        // rgb() leaves the alpha out, so this compares the colour alone, which must not shift.
        QCOMPARE(result.rgb(), color.rgb());
    }

    void surfacesBlendColourByColour() {
        const auto light = PelarSurfaces::light();
        const auto dark = PelarSurfaces::dark();
        // At both ends the result must equal the palette exactly, in every value that takes part
        // in the comparison.
        QCOMPARE(light.lerp(dark, 0), light);
        QCOMPARE(light.lerp(dark, 1), dark);
        // Each channel is averaged by itself, not weighted by alpha, and halves round up: red (255
        // + 16) / 2 = 135.5 gives 0x88, alpha (102 + 20) / 2 = 61 gives 0x3D.
        const auto half = light.lerp(dark, 0.5);
        // 0x66FFFFFF and 0x14101E2C meet halfway, alpha included.
        QCOMPARE(half.chipFill, QColor(0x88, 0x8F, 0x96, 0x3D));
        QCOMPARE(light.panelFill, QColor::fromRgba(0xC9F1F6FB));
        QCOMPARE(dark.accent, QColor::fromRgba(0xFF14B8A6));
    }

    // Over the globe the floating glass (the search palette, the layer chips, the zoom
    // controls) is all that lies between a text and the polar ice or the night side: in both
    // appearances every text role reads (4.5 : 1) over the ice, and the body texts over the
    // night side too. The chips' labels are in the plain text colour.
    void textOnFloatingGlassReadsOverTheWholeGlobe_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QColor>("behind");
        const QColor ice(0xFF, 0xFF, 0xFF), night(0, 0, 0);
        // Each appearance gets three roles over two grounds and the accent over ice, seven rows;
        // with the single row after the loop that makes fifteen.
        for (const bool dark : {false, true}) {
            const char *mode = dark ? "dark" : "light";
            for (const char *role : {"strong", "muted", "plain"})
                for (const auto &[name, behind] : {std::pair{"ice", ice}, std::pair{"night", night}})
                    QTest::addRow("%s %s over %s", mode, role, name) << dark << QString::fromLatin1(role) << behind;
            // The accent's small lines show on the cards, over the brightest globe too.
            QTest::addRow("%s accent over ice", mode) << dark << QStringLiteral("accent") << ice;
        }
        // Over the night side the accent is checked in the dark appearance only.
        QTest::addRow("dark accent over night") << true << QStringLiteral("accent") << night;
    }
    void textOnFloatingGlassReadsOverTheWholeGlobe() {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(QColor, behind);
        const PelarSurfaces s = dark ? PelarSurfaces::dark() : PelarSurfaces::light();
        // The plain text colour lives in ThemeColors and the other three in PelarSurfaces. A role
        // not named here falls through to the accent, so a new role needs its own branch.
        const QColor ink = role == QLatin1String("strong") ? s.textStrong
                         : role == QLatin1String("muted")  ? s.textMuted
                         : role == QLatin1String("plain")
                             ? (dark ? ThemeColors::forDark() : ThemeColors::forLight()).text
                             : s.accent;
        const double a = s.floatFill.alphaF();
        // Ordinary source-over blending per channel: glass of alpha 0.8 and value 0 over white
        // leaves 0.2 of the white.
        const auto over = [&](double glass, double under) { return a * glass + (1 - a) * under; };
        const QColor seen = QColor::fromRgbF(float(over(s.floatFill.redF(), behind.redF())),
                                             float(over(s.floatFill.greenF(), behind.greenF())),
                                             float(over(s.floatFill.blueF(), behind.blueF())));
        // Relative luminance as WCAG defines it: each sRGB channel is made linear first, then
        // weighted. The weights add up to 1, so white is 1 and black 0.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double lighter = std::max(luminance(ink), luminance(seen));
        const double darker = std::min(luminance(ink), luminance(seen));
        // Dividing the lighter by the darker keeps the ratio at 1 or above for dark ink on light
        // glass and the reverse; black on white gives 1.05 / 0.05 = 21.
        const double ratio = (lighter + 0.05) / (darker + 0.05);
        QVERIFY2(ratio >= 4.5, qPrintable(ink.name() + QLatin1Char(' ') + seen.name() + QLatin1Char(' ') +
                                          QString::number(ratio, 'f', 2)));
    }

    void bothAppearancesCarryTheirSurfaces() {
        QCOMPARE(ThemeColors::forLight().surfaces, PelarSurfaces::light());
        QCOMPARE(ThemeColors::forDark().surfaces, PelarSurfaces::dark());
        QVERIFY(!ThemeColors::forLight().dark);
        QVERIFY(ThemeColors::forDark().dark);
        // The theme view tests expect these same two background values, so a new colour has to be
        // changed there as well.
        QCOMPARE(ThemeColors::forLight().background, QColor::fromRgba(0xFFE8F0F6));
        QCOMPARE(ThemeColors::forDark().background, QColor::fromRgba(0xFF0B1C2C));
    }
};

PELARVINDE_TEST(ThemeControllerTest)
#include "tst_themecontroller.moc"
