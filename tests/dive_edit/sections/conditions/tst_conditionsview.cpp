/*
 * Loads the conditions panel in a small QML host and works it as a diver would, with keys and
 * focus, then reads the result from the section behind it. Items are found by their keys, such as
 * "dive-water". The tests cover keyboard use, the fields hidden by the log level and the hints of
 * empty choices. The last one saves pictures, and only when a folder is given.
 */
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

using testing::QmlHarness;

namespace {

// The section is a required property, so it must be handed over at load time. The flickable lets
// the panel be taller than the window, with 16 pixels of margin on each side.
const QByteArray kConditionsViewHost =
    "import QtQuick\n"
    "import Pelarvinde\n"
    "Rectangle {\n"
    "    id: host\n"
    "    required property DiveConditionsSection section\n"
    "    color: AppTheme.colors.background\n"
    "    PelarFlickable {\n"
    "        anchors.fill: parent\n"
    "        contentHeight: panel.implicitHeight + 32\n"
    "        DiveConditionsPanel { id: panel; x: 16; y: 16; width: host.width - 32;"
    " section: host.section }\n"
    "    }\n"
    "}\n";

// Only the level and the temperature unit are set; the remaining fields keep the defaults of the
// context.
DiveEditorContext conditionsViewContext(const QString &level, bool fahrenheit = false) {
    DiveEditorContext c;
    c.logLevel = level;
    c.fahrenheit = fahrenheit;
    return c;
}

} // namespace

class ConditionsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The temperatures, the rating and the dive type by keyboard alone.
    void keyboardAlone() {
        // The section is declared before the harness and so is destroyed after it. The loaded view
        // holds a pointer to it and must not outlive it.
        DiveConditionsSection section({});
        section.setContext(conditionsViewContext(QStringLiteral("advanced"), true));
        QmlHarness h(QSize(900, 1000));
        QVERIFY2(
            h.loadData(kConditionsViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}),
            qPrintable(h.error()));
        h.settle();
        QVERIFY(h.type(QStringLiteral("dive-water"), QStringLiteral("75.2")));
        // Tab has to lead straight from the water to the air temperature, and the digits that
        // follow must land there without touching the water text.
        h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-air"));
        h.press(Qt::Key_8);
        h.press(Qt::Key_0);
        QCOMPARE(section.waterText(), QStringLiteral("75.2"));
        QCOMPARE(section.airText(), QStringLiteral("80"));
        QVERIFY(h.isShown(QStringLiteral("dive-current")));
        // Level advanced shows the current but not yet the tissue model.
        QVERIFY(!h.isShown(QStringLiteral("dive-tissue")));

        QQuickItem *star = h.find(QStringLiteral("dive-rating-4"));
        QVERIFY(star);
        // Focus is given with the Tab reason, so the item is in the state it would have if the
        // diver had tabbed to it.
        star->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Space);
        QCOMPARE(section.ratingValue(), 4);
        // Each star is a tab stop of its own: the next Tab goes to the fifth star and does not
        // leave the rating.
        h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-rating-5"));

        QQuickItem *boat = h.find(QStringLiteral("dive-type-boat"));
        boat->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Space);
        QCOMPARE(section.diveType(), QStringLiteral("boat"));

        QQuickItem *current = h.find(QStringLiteral("dive-current"));
        current->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Down);
        h.settle();
        // Which option Down selects is left open; the test only asks that the key reaches the
        // section.
        QVERIFY(!section.current().isEmpty());
    }

    void basicHidesTheExtras() {
        DiveConditionsSection section({});
        section.setContext(conditionsViewContext(QStringLiteral("basic")));
        QmlHarness h(QSize(900, 1000));
        QVERIFY(
            h.loadData(kConditionsViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
        h.settle();
        QVERIFY(!h.isShown(QStringLiteral("dive-current")));
        QVERIFY(!h.isShown(QStringLiteral("dive-vis-ver")));
        // A field that basic does show guards against a panel that failed to appear, where the two
        // checks above would pass too.
        QVERIFY(h.isShown(QStringLiteral("dive-water")));
    }

    // A choice not made yet shows its hint; once made, the chosen option's label.
    void emptyChoicesShowTheirHints_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hint");
        QTest::newRow("current") << "dive-current" << "pickCurrent";
        QTest::newRow("sea state") << "dive-sea" << "divePickSeaState";
        QTest::newRow("weather") << "dive-weather" << "divePickWeather";
    }
    void emptyChoicesShowTheirHints() {
        QFETCH(QString, key);
        QFETCH(QString, hint);
        DiveConditionsSection section({});
        section.setContext(conditionsViewContext(QStringLiteral("advanced")));
        QmlHarness h(QSize(900, 1000));
        QVERIFY(h.loadData(kConditionsViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
        h.settle();
        // The hint is compared through the translation table, so the test holds in whichever
        // language is active.
        QCOMPARE(h.property(key, "displayText").toString(), l10n::t(hint.toLatin1().constData()));
        QQuickItem *choice = h.find(key);
        QVERIFY(choice);
        choice->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Down);
        h.press(Qt::Key_Down);
        h.settle();
        const QString shown = h.property(key, "displayText").toString();
        // After two steps down the hint must be gone, and an empty text does not count as a
        // choice.
        QVERIFY2(shown != l10n::t(hint.toLatin1().constData()) && !shown.isEmpty(), qPrintable(shown));
        QCOMPARE(shown, h.property(key, "currentText").toString());
    }

    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        // An unset and an empty variable are treated alike, so a normal run skips this test.
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            // Two themes and two sizes give four pictures. The file name holds the theme and the
            // width, as in conditions-dark-420.png, so two sizes of equal width would overwrite
            // each other.
            for (const QSize size : {QSize(1200, 900), QSize(420, 1300)}) {
                DiveConditionsSection section({});
                section.setContext(conditionsViewContext(QStringLiteral("professional")));
                section.setWaterText(QStringLiteral("24.0"));
                section.setAirText(QStringLiteral("28.5"));
                section.setCurrent(QStringLiteral("mild"));
                section.setRatingValue(4);
                QmlHarness h(size, dark);
                QVERIFY(h.loadData(kConditionsViewHost,
                                   {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
                h.settle();
                // Saving reports failure as false, so a folder that cannot be written to fails the
                // test.
                QVERIFY(
                    h.grab().save(QStringLiteral("%1/conditions-%2-%3.png")
                                      .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(size.width())));
            }
        }
    }
};

PELARVINDE_TEST(ConditionsViewTest)
#include "tst_conditionsview.moc"
