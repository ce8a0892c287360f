#include "fakeplatform.h"
#include "testregistry.h"
#include "theme/pelarsurfaces.h"
#include "theme/themecolors.h"
#include "theme/themecontroller.h"

using Mode = ThemeController::Mode;

class ThemeControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        if (stored.isValid()) fake.preferences.setValue(QStringLiteral("theme_mode"), stored);
        ThemeController controller;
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
        controller.setMode(Mode::System);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!fake.preferences.contains(QStringLiteral("theme_mode")));

        controller.setMode(Mode::Dark);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fake.preferences.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));

        // A new controller in a later run starts where the user left it.
        ThemeController later;
        later.load();
        QCOMPARE(later.mode(), Mode::Dark);
    }

    void toggleFlipsWhatTheUserSees_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<QString>("stored");
        QTest::newRow("system on a dark desktop") << Mode::System << true << "light";
        QTest::newRow("system on a light desktop") << Mode::System << false << "dark";
        QTest::newRow("light") << Mode::Light << true << "dark";
        QTest::newRow("dark") << Mode::Dark << false << "light";
    }
    void toggleFlipsWhatTheUserSees() {
        QFETCH(Mode, mode);
        QFETCH(bool, desktopDark);
        QFETCH(QString, stored);
        testing::FakePlatform fake;
        fake.appearance.setPrefersDark(desktopDark);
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
        controller.setMode(Mode::Light);
        fake.appearance.setPrefersDark(false);
        fake.appearance.setPrefersDark(true);
        QVERIFY(!controller.isDark());
        QCOMPARE(brightness.size(), 2);
    }

    void denserPanel_data() {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("expected");
        QTest::newRow("default amount") << 0.4 << 0.2 << 0.52;
        QTest::newRow("most opaque panels") << 0.4 << 0.62 << 0.772;
        QTest::newRow("opaque stays opaque") << 1.0 << 0.2 << 1.0;
        QTest::newRow("clear") << 0.0 << 0.2 << 0.2;
        QTest::newRow("clamped") << 0.5 << 3.0 << 1.0;
    }
    void denserPanel() {
        QFETCH(double, alpha);
        QFETCH(double, amount);
        QFETCH(double, expected);
        QColor color(10, 20, 30);
        color.setAlphaF(float(alpha));
        const QColor result = ::denserPanel(color, amount);
        QVERIFY2(qAbs(result.alphaF() - expected) < 0.005, qPrintable(QString::number(result.alphaF())));
        QCOMPARE(result.rgb(), color.rgb());
    }

    void surfacesBlendColourByColour() {
        const auto light = PelarSurfaces::light();
        const auto dark = PelarSurfaces::dark();
        QCOMPARE(light.lerp(dark, 0), light);
        QCOMPARE(light.lerp(dark, 1), dark);
        const auto half = light.lerp(dark, 0.5);
        // 0x66FFFFFF and 0x14101E2C meet halfway, alpha included.
        QCOMPARE(half.chipFill, QColor(0x88, 0x8F, 0x96, 0x3D));
        QCOMPARE(light.panelFill, QColor::fromRgba(0xC9F1F6FB));
        QCOMPARE(dark.accent, QColor::fromRgba(0xFF14B8A6));
    }

    void bothAppearancesCarryTheirSurfaces() {
        QCOMPARE(ThemeColors::forLight().surfaces, PelarSurfaces::light());
        QCOMPARE(ThemeColors::forDark().surfaces, PelarSurfaces::dark());
        QVERIFY(!ThemeColors::forLight().dark);
        QVERIFY(ThemeColors::forDark().dark);
        QCOMPARE(ThemeColors::forLight().background, QColor::fromRgba(0xFFE8F0F6));
        QCOMPARE(ThemeColors::forDark().background, QColor::fromRgba(0xFF0B1C2C));
    }
};

PELARVINDE_TEST(ThemeControllerTest)
#include "tst_themecontroller.moc"
