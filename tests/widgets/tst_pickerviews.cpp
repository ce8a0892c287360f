/*
 * Checks three list and navigation helpers from the outside: a collapsing, searchable picker, an
 * item that fades under a header, and the registry of open screens. The QML tests load a small
 * inline scene into a harness, act on items by their key, then read the result back from
 * properties of the scene's root or of the item. Since bindings and delegates settle over later
 * events, a test waits for one visible effect before it asserts the rest. The registry test builds
 * no scene of its own: it pushes routes on a navigator, ties fake screens to them, and must empty
 * the registry again before it ends.
 */
#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/pickers/panelpickerstate.h"
#include "widgets/screens/openscreens.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QTest>

namespace {

// The id is copied into the lambda, so it outlives this call. A nullopt id stands for a screen
// that has no id yet, which can then be found by kind alone.
std::shared_ptr<OpenScreen> openScreen(const char *kind, std::optional<QString> id, NavigatorRoute *route) {
    auto screen = std::make_shared<OpenScreen>();
    screen->kind = QString::fromLatin1(kind);
    screen->idOf = [id] { return id; };
    screen->route = route;
    return screen;
}

// What the route shows doesn't matter here; only its place in the stack does, so each push lands
// above the one before.
NavigatorRoute *pushProbe(AppNavigator &navigator) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("BusyBlock");
    return navigator.push(routeSpec);
}

} // namespace

class PickerViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With collapseAt 4, three rows stay below the limit and five pass it, so one picker is seen
    // both without and with its toggle.
    void panelPickerClosesWhenTheListGrows() {
        testing::QmlHarness harness;
        QVERIFY2(harness.loadData(
                     "import QtQuick\nimport Pelarvinde\n"
                     "Item { property alias rows: picker.rows\n"
                     " PanelPicker { id: picker; width: 360; title: 'nearby'; collapseAt: 4;"
                     " searchKey: 'nearby-sites-search'; listKey: 'nearby-sites-list' } }",
                     {{QStringLiteral("rows"),
                       QVariantList{QVariantMap{{"id", "a"}, {"label", "Alpha"}, {"subtitle", ""}},
                                    QVariantMap{{"id", "b"}, {"label", "Beta"}, {"subtitle", ""}},
                                    QVariantMap{{"id", "c"}, {"label", "Gamma"}, {"subtitle", "reef"}}}}}),
                 qPrintable(harness.error()));
        QVERIFY(harness.waitForShown(QStringLiteral("nearby-sites-list-a")));
        QVERIFY(!harness.isShown(QStringLiteral("nearby-toggle")));
        QVERIFY(!harness.isShown(QStringLiteral("nearby-sites-search")));

        // The property read gives a copy, so the longer list has to be set back on the root before
        // the picker sees it. It starts with the three loaded rows and ends with five.
        QVariantList five = harness.root()->property("rows").toList();
        five << QVariantMap{{"id", "d"}, {"label", "Delta"}, {"subtitle", ""}}
             << QVariantMap{{"id", "e"}, {"label", "Epsilon"}, {"subtitle", ""}};
        harness.root()->setProperty("rows", five);
        QVERIFY(harness.waitForShown(QStringLiteral("nearby-toggle")));
        // Growing past the limit also folds the list away, so it takes a click on the toggle to
        // bring up the search field.
        QVERIFY(!harness.isShown(QStringLiteral("nearby-sites-list")));
        QVERIFY(harness.click(QStringLiteral("nearby-toggle")));
        QVERIFY(harness.waitForShown(QStringLiteral("nearby-sites-search")));
        // A search that matches only a subtitle keeps that row; one matching nothing says so.
        QVERIFY(harness.type(QStringLiteral("nearby-sites-search"), QStringLiteral("reef")));
        // Row c is visible before the search too, so its check proves something only once row a
        // has gone.
        QVERIFY(harness.waitFor([&] { return !harness.find(QStringLiteral("nearby-sites-list-a")); }));
        QVERIFY(harness.isShown(QStringLiteral("nearby-sites-list-c")));
        QVERIFY(harness.type(QStringLiteral("nearby-sites-search"), QStringLiteral("zz")));
        QVERIFY(harness.waitForShown(QStringLiteral("nearby-sites-list-empty")));
    }

    // The search narrows the list in place: a row that stays keeps its delegate, and a tap
    // hands the owner its own row and index.
    void panelPickerSearchKeepsTheRowsThatStay() {
        testing::QmlHarness harness;
        QVariantList rows;
        // The lower-cased name becomes the id, and the id ends the row's key: "Alpine" is found as
        // sites-list-alpine. It comes last so that its index in the full list differs from its
        // place among the matches.
        for (const char *name : {"Alpha", "Beta", "Gamma", "Delta", "Alpine"})
            rows << QVariantMap{{"id", QString::fromLatin1(name).toLower()}, {"label", name}, {"subtitle", ""}};
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                  "Item { property alias rows: picker.rows; property var tappedRow; property int tappedIndex: -1\n"
                                  " PanelPicker { id: picker; objectName: 'sites-picker'; width: 360; title: 'sites';"
                                  " initiallyOpen: 1; searchKey: 'sites-search'; listKey: 'sites-list';"
                                  " onTapped: (row, index) => { parent.tappedRow = row; parent.tappedIndex = index } } }",
                                  {{QStringLiteral("rows"), rows}}),
                 qPrintable(harness.error()));
        auto *rules = harness.find(QStringLiteral("sites-picker"))->property("rules").value<PanelPickerState *>();
        QVERIFY(rules);
        // Attached before the search, so the row removals it causes are checked for consistent
        // model signals and a breach fails this test.
        QAbstractItemModelTester tester(rules->shownRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(harness.waitForShown(QStringLiteral("sites-list-alpine")));
        // Kept to compare after the search: a delegate that was destroyed and built anew would
        // show up as another pointer.
        QQuickItem *alpine = harness.find(QStringLiteral("sites-list-alpine"));
        QVERIFY2(harness.inaccessibleItems().isEmpty(), qPrintable(harness.inaccessibleItems().join(QStringLiteral("; "))));
        QVERIFY(harness.type(QStringLiteral("sites-search"), QStringLiteral("alp")));
        QVERIFY(harness.waitFor([&] { return !harness.find(QStringLiteral("sites-list-beta")); }));
        // "alp" matches Alpha at 0 and Alpine at 4.
        QCOMPARE(rules->shownRows()->count(), 2);
        QCOMPARE(harness.find(QStringLiteral("sites-list-alpine")), alpine);
        QVERIFY(harness.click(QStringLiteral("sites-list-alpine")));
        // Alpine is second among the shown rows, yet the index handed over is 4, its place in the
        // full list. The starting value -1 would reveal a tap that never arrived.
        QCOMPARE(harness.root()->property("tappedIndex").toInt(), 4);
        QCOMPARE(harness.root()->property("tappedRow").toMap().value("label").toString(), QStringLiteral("Alpine"));
        QCOMPARE(harness.root()->property("tappedRow").toMap().value("id").toString(), QStringLiteral("alpine"));
    }

    // The row covers y 0 to 300 above a MouseArea that fills the scene. The Flickable is not
    // interactive, as it would otherwise take the press itself and the area below would never
    // count it.
    void fadeUnderHeaderLetsClicksThroughAboveTheLine() {
        testing::QmlHarness harness(QSize(400, 600));
        QVERIFY2(
            harness.loadData(
                "import QtQuick\nimport Pelarvinde\n"
                "Item { property int under: 0; property int row: 0\n"
                " MouseArea { anchors.fill: parent; onClicked: parent.under++ }\n"
                " Flickable { anchors.fill: parent; interactive: false; contentHeight: 2000\n"
                "  FadeUnderHeader { objectName: 'fading-row'; transparentAt: 56; width: 400; height: 300\n"
                "   MouseArea { anchors.fill: parent; onClicked: root.row++ } } }\n"
                " id: root }"),
            qPrintable(harness.error()));
        QQuickItem *root = harness.root();
        // y 100 is already past transparentAt 56, but the row still lets the click through; at 116
        // the row takes it. Checking both counters each time shows that one click never reaches
        // both.
        harness.clickAt(QPointF(200, 100));
        QCOMPARE(root->property("under").toInt(), 1);
        QCOMPARE(root->property("row").toInt(), 0);
        harness.clickAt(QPointF(200, 116));
        QCOMPARE(root->property("row").toInt(), 1);
        QCOMPARE(root->property("under").toInt(), 1);
        QVERIFY(harness.property(QStringLiteral("fading-row"), "masked").toBool());
    }

    // Each item lacks one condition for a mask: no Flickable around it, a transparentAt of 116
    // that leaves no distance to fade over, a start at y 116 with nothing above the line, or no
    // height.
    void fadeNeedsAViewportAndAnExtent() {
        testing::QmlHarness harness(QSize(400, 600));
        QVERIFY(harness.loadData(
            "import QtQuick\nimport Pelarvinde\n"
            "Item {\n"
            " FadeUnderHeader { objectName: 'outside'; width: 100; height: 50 }\n"
            " Flickable { anchors.fill: parent; contentHeight: 2000\n"
            "  FadeUnderHeader { objectName: 'no-extent'; transparentAt: 116; width: 100; height: 50 }\n"
            "  FadeUnderHeader { objectName: 'at-line'; y: 116; width: 100; height: 50 }\n"
            "  FadeUnderHeader { objectName: 'flat'; width: 100; height: 0 } } }"));
        for (const char *key : {"outside", "no-extent", "at-line", "flat"})
            QVERIFY2(!harness.property(QString::fromLatin1(key), "masked").toBool(), key);
    }

    void openScreensSkipPoppedRoutes() {
        testing::QmlHarness harness;
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        NavigatorRoute *first = pushProbe(navigator);
        NavigatorRoute *second = pushProbe(navigator);
        NavigatorRoute *trip = pushProbe(navigator);
        // Two screens share the second route and two the trip route, so closing one route must
        // hide both of its screens at once.
        const auto diveA = openScreen("dive", QStringLiteral("a"), first);
        const auto diveB = openScreen("dive", QStringLiteral("b"), second);
        const auto unsaved = openScreen("dive", std::nullopt, second);
        const auto tripPage = openScreen("trip", QStringLiteral("t1"), trip);
        const auto moment = openScreen("trip-moment", QStringLiteral("t1/m1"), trip);
        for (const auto &screen : {diveA, diveB, unsaved, tripPage, moment})
            OpenScreens::registerScreen(screen);

        QCOMPARE(OpenScreens::find(QStringLiteral("dive"), QStringLiteral("a")), diveA);
        QCOMPARE(OpenScreens::find(QStringLiteral("dive"), QStringLiteral("b")), diveB);
        // Without an id, the dive on the lower route loses, and of the two on the second route the
        // one registered last is found.
        QCOMPARE(OpenScreens::find(QStringLiteral("dive")), unsaved);
        QCOMPARE(OpenScreens::find(QStringLiteral("trip")), tripPage);
        QVERIFY(tripPage->isCurrent());
        QVERIFY(!diveA->isCurrent());
        // Of five registered screens only one is listed. It goes with the trip route: the list is
        // empty after the close although the dives can still be found.
        QCOMPARE(OpenScreens::all().size(), 1);

        // Popped but not yet unregistered: no longer found.
        trip->close();
        QVERIFY(!OpenScreens::find(QStringLiteral("trip")));
        QVERIFY(OpenScreens::all().isEmpty());
        second->close();
        QVERIFY(!OpenScreens::find(QStringLiteral("dive"), QStringLiteral("b")));
        // Closing the second route took diveB and the unsaved dive with it, so the search by kind
        // falls back to diveA, whose route is now on top.
        QCOMPARE(OpenScreens::find(QStringLiteral("dive")), diveA);
        QVERIFY(diveA->isCurrent());

        // Popped screens stay registered until this is done, and the registry is reached through
        // static calls, so leftovers would reach later tests. Null must be accepted and change
        // nothing.
        for (const auto &screen : {diveA, diveB, unsaved, tripPage, moment})
            OpenScreens::unregisterScreen(screen);
        OpenScreens::unregisterScreen(nullptr);
        QCOMPARE(OpenScreens::registeredCount(), 0);
    }

private:
    // Shared by every test of the class and built before the first harness, so it outlives each of
    // them.
    testing::FakePlatform m_platform;
};

PELARVINDE_TEST(PickerViewsTest)
#include "tst_pickerviews.moc"
