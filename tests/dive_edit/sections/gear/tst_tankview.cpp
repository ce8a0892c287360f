/*
 * Drives the tank panel with simulated key presses and checks what the section object behind it
 * then holds. Each test builds a DiveTanksSection, gives it a context with a log level and, where
 * gas limits matter, the dive figures, then loads a small QML host bound to it. Input enters
 * through the QML items and is read back from the section's tanks or from texts the panel shows.
 * The last test only saves pictures and is skipped unless a folder is given.
 */
#include "features/dive_edit/sections/gear/tankssection.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

using testing::QmlHarness;

namespace {

// The section is a required property, so the host loads only when the caller passes one in. Each
// 32 is the 16-pixel margin counted on both sides of the panel and has to change together with x
// or y.
const QByteArray kTankViewHost =
    "import QtQuick\n"
    "import Pelarvinde\n"
    "Rectangle {\n"
    "    id: host\n"
    "    required property DiveTanksSection section\n"
    "    color: AppTheme.colors.background\n"
    "    PelarFlickable {\n"
    "        objectName: \"tank-view-scroll\"\n"
    "        anchors.fill: parent\n"
    "        contentHeight: panel.implicitHeight + 32\n"
    "        DiveTanksPanel { id: panel; x: 16; y: 16; width: host.width - 32; section: host.section }\n"
    "    }\n"
    "}\n";

DiveEditorContext tankViewContext(const QString &level, bool imperial = false) {
    DiveEditorContext c;
    c.logLevel = level;
    c.imperial = imperial;
    return c;
}

} // namespace

class TankViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A nitrox tank set up by keyboard alone: the gas chip, the oxygen, the best mix.
    void nitroxByKeyboard() {
        // Declared before the harness because the QML gets a bare pointer to it: locals are
        // destroyed in reverse order, so the view goes first.
        DiveTanksSection section({});
        section.setContext(tankViewContext(QStringLiteral("advanced")));
        section.setDiveFigures(30.0, std::nullopt, std::nullopt);
        QmlHarness h(QSize(900, 1000));
        QVERIFY2(h.loadData(kTankViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}),
                 qPrintable(h.error()));
        h.settle();
        QVERIFY(h.isShown(QStringLiteral("dive-tank-0")));
        QVERIFY(!h.isShown(QStringLiteral("dive-tank-1")));
        QVERIFY(!h.isShown(QStringLiteral("dive-tank-0-o2")));

        QVERIFY(h.type(QStringLiteral("dive-tank-0-size"), QStringLiteral("12")));
        h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-tank-0-start"));
        for (const int key : {Qt::Key_2, Qt::Key_0, Qt::Key_0})
            h.press(key);
        QCOMPARE(section.tank(0)->startText(), QStringLiteral("200"));

        QQuickItem *nitrox = h.find(QStringLiteral("dive-tank-0-gas-nitrox"));
        QVERIFY(nitrox);
        nitrox->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Space);
        h.settle();
        QCOMPARE(section.tank(0)->gas(), QStringLiteral("nitrox"));
        QVERIFY(h.waitForShown(QStringLiteral("dive-tank-0-o2")));
        QVERIFY(h.type(QStringLiteral("dive-tank-0-o2"), QString()));
        // End puts the cursor behind the old value, so that the two Backspaces clear up to two
        // digits before 32 is typed.
        h.press(Qt::Key_End);
        h.press(Qt::Key_Backspace);
        h.press(Qt::Key_Backspace);
        QVERIFY(h.type(QStringLiteral("dive-tank-0-o2"), QStringLiteral("32")));
        QCOMPARE(section.tank(0)->o2Text(), QStringLiteral("32"));
        // At 30 m the pressure is 30 / 10 + 1 = 4 bar, and 4 × 0.32 = 1.28. The 33.7 m below fits
        // a limit of 1.4 bar: (1.4 / 0.32 - 1) × 10 = 33.75.
        QCOMPARE(h.text(QStringLiteral("dive-tank-0-ppo2")), QStringLiteral("1.28"));
        QVERIFY(h.text(QStringLiteral("dive-tank-0-mod")).contains(QStringLiteral("33.7 m")));
        QVERIFY(h.isShown(QStringLiteral("dive-tank-0-bestmix-apply")));
        QQuickItem *apply = h.find(QStringLiteral("dive-tank-0-bestmix-apply"));
        apply->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Space);
        h.settle();
        // 1.4 / 4 bar = 0.35, so applying the best mix writes 35, and the offer disappears once
        // the tank holds that mix.
        QCOMPARE(section.tank(0)->o2Text(), QStringLiteral("35"));
        QVERIFY(!h.isShown(QStringLiteral("dive-tank-0-bestmix-apply")));

        // Only the depth changes: 41 m is 5.1 bar, and 5.1 × 0.35 = 1.785 bar, too much oxygen for
        // the mix just applied.
        section.setDiveFigures(41.0, std::nullopt, std::nullopt);
        h.settle();
        QVERIFY(h.isShown(QStringLiteral("dive-tank-0-mod-warning-limit")));
    }

    void explorerShowsThreeTanksAndMarksABadPressure() {
        DiveTanksSection section({});
        section.setContext(tankViewContext(QStringLiteral("professional")));
        QmlHarness h(QSize(900, 1000));
        QVERIFY(h.loadData(kTankViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
        h.settle();
        QVERIFY(h.find(QStringLiteral("dive-tank-2")));
        QVERIFY(h.isShown(QStringLiteral("dive-tank-0-work")));
        QVERIFY(h.type(QStringLiteral("dive-tank-0-end"), QStringLiteral("fifty")));
        // The section is asked for its refusal first, and only then is the marked field read.
        QVERIFY(section.refusal(tankViewContext(QStringLiteral("professional"))).has_value());
        h.settle();
        QCOMPARE(section.tank(0)->invalidField(), QStringLiteral("end"));
    }

    // Pictures for looking at the view: PELARVINDE_SHOTS names the folder.
    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        // Two themes times two widths give four files, such as tanks-light-1200.png. The name
        // leaves out the height, so two sizes of equal width would overwrite each other.
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1200, 1400), QSize(420, 1400)}) {
                DiveTanksSection section({});
                section.setContext(tankViewContext(QStringLiteral("professional")));
                section.setDiveFigures(41.0, 20.0, 2700);
                TankDraft &t = *section.tank(0);
                t.setSizeText(QStringLiteral("12"));
                t.setStartText(QStringLiteral("200"));
                t.setEndText(QStringLiteral("50"));
                t.setGas(QStringLiteral("nitrox"));
                t.setO2Text(QStringLiteral("32"));
                section.tank(1)->typePpo2(QStringLiteral("1.7"));
                section.tank(1)->setGas(QStringLiteral("nitrox"));
                section.tank(1)->setO2Text(QString());
                QmlHarness h(size, dark);
                QVERIFY(
                    h.loadData(kTankViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
                h.settle();
                QVERIFY(
                    h.grab().save(QStringLiteral("%1/tanks-%2-%3.png")
                                      .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(size.width())));
            }
        }
    }
};

PELARVINDE_TEST(TankViewTest)
#include "tst_tankview.moc"
