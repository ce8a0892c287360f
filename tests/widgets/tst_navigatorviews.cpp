/*
 * Tests what lies over the app's base screen: sheets, dialogs, pages, overlays and snack bars. A
 * test hosts a navigator in a QML window, opens a route through a show function or by push(), then
 * acts on it by clicks, keys or close(). The show functions are not handed a navigator, so one
 * must be hosted before they are called. They are coroutines: startViewTask starts one without
 * blocking, which lets the test work on the open route, and the result is read only after the done
 * flag has been seen. Items must be shown before they are clicked.
 */
#include "api/records/buddyrecords.h"
#include "api/records/directoryrecords.h"
#include "fakeplatform.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"
#include "viewtask.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/pickers/buddysharepicker.h"
#include "widgets/sheets/editorsheet.h"
#include "widgets/suggest/operatoradopt.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Sets the user id, the status and the name and leaves the other members as constructed. The
// status decides whether the picker offers the link: accepted links get a box, a pending one does
// not.
BuddyLinkItem shareLink(const char *id, const char *status, const char *name) {
    BuddyLinkItem link;
    link.peerUserId = QString::fromLatin1(id);
    link.status = QString::fromLatin1(status);
    link.peerDisplayName = QString::fromLatin1(name);
    return link;
}

// The relative luminance and contrast ratio of the web's accessibility guidelines.
double luminance(const QColor &c) {
    // Turns a channel from 0 to 1 back into linear light, which the weights below expect; 0.5
    // becomes about 0.214. The weights add up to 1, so white has luminance 1 and black 0.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black on
    // white gives 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

class NavigatorViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editorSheetsTakeTheWindowsCap_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("width");
        // Without a cap from the caller the width is 640 at 1099 px and three quarters of the
        // window from 1100 px on: 0.75 × 1100 = 825 and 0.75 × 1600 = 1200. A caller's cap takes
        // the place of this, but the window still limits it, so 900 in a window of 600 gives 600.
        QTest::newRow("1099 px") << 1099 << 0.0 << 640.0;
        QTest::newRow("1100 px") << 1100 << 0.0 << 825.0;
        QTest::newRow("1600 px") << 1600 << 0.0 << 1200.0;
        QTest::newRow("caller's cap") << 1600 << 500.0 << 500.0;
        QTest::newRow("cap wider than the window") << 600 << 900.0 << 600.0;
    }
    void editorSheetsTakeTheWindowsCap() {
        QFETCH(int, window);
        QFETCH(double, given);
        QFETCH(double, width);
        testing::QmlHarness harness(QSize(window, 900));
        AppNavigator navigator;
        QVERIFY2(harness.hostNavigator(&navigator), qPrintable(harness.error()));
        EditorSheetOptions options;
        // 0 in the table means that the caller gives no cap, so the option is then left untouched.
        if (given > 0) options.maxWidth = given;
        auto result = testing::startViewTask(showEditorBottomSheet(QStringLiteral("BusyBlock"), {}, options));
        QVERIFY(harness.waitForShown(QStringLiteral("busy-block")));
        QQuickItem *slot = harness.find(QStringLiteral("route-slot"));
        QCOMPARE(slot->width(), width);
        // The sheet is centred; at 1100 px it begins at (1100 - 825) / 2 = 137.5.
        QCOMPARE(slot->x(), (window - width) / 2);
        // The sheet body is 0.92 of the window's height, at its foot.
        QCOMPARE(slot->height(), 0.92 * 900);
        // The sheet starts at 900 - 828 = 72 from the top, so the point (2, 2) clicked below is on
        // the barrier even where the sheet is as wide as the window.
        QCOMPARE(slot->y() + slot->height(), 900.0);
        // A click on the barrier closes it without a result.
        harness.clickAt(QPointF(2, 2));
        QVERIFY(harness.waitFor([&] { return *result.done; }));
        // An invalid QVariant is how a dismissed sheet says that there is no result.
        QVERIFY(!result.value->value().isValid());
        QCOMPARE(navigator.depth(), 0);
    }

    void keyboardSheetNeverGoesBelowTheLeastHeight() {
        testing::QmlHarness harness(QSize(800, 800));
        QQuickItem *sheet =
            harness.loadData("import QtQuick\nimport Pelarvinde\n"
                             "Item { KeyboardSheet { objectName: 'probe'; width: 400; heightFactor: 0.92;"
                             " maxHeightFactor: 0.5; keyboardInset: 750; Item { implicitHeight: 30 } } }");
        QVERIFY2(sheet, qPrintable(harness.error()));
        // The inset of 750 leaves only 50 of the window's 800 px, less than the body's least
        // height, so the body stays at 120. The whole sheet is body plus inset, 120 + 750 = 870,
        // and may be higher than the window.
        QCOMPARE(harness.property(QStringLiteral("probe"), "bodyHeight").toDouble(), 120.0);
        QCOMPARE(harness.property(QStringLiteral("probe"), "height").toDouble(), 870.0);
    }

    void routesCompleteWithTheirResultAndReturnTheFocus() {
        testing::QmlHarness harness;
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator, "Item { objectName: 'base-probe'; focus: true }"));
        // The second argument becomes the prefix of the item keys: dive gives dive-step-unsaved
        // and dive-step-save, and site gives the matching keys in the loop below.
        auto answer = testing::startViewTask(
            showEditorStepUnsavedDialog(QStringLiteral("diveStepUnsavedBody"), QStringLiteral("dive")));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-step-unsaved")));
        // The content below takes no input while a modal route is open.
        QVERIFY(!harness.find(QStringLiteral("navigator-base"))->isEnabled());
        QCOMPARE(harness.focusedKey(), QStringLiteral("dive-step-save"));
        QVERIFY(harness.click(QStringLiteral("dive-step-discard")));
        QVERIFY(harness.waitFor([&] { return *answer.done; }));
        QCOMPARE(answer.value->value(), std::optional<QString>(QStringLiteral("discard")));
        // The answer can arrive before the dialog's items are gone, so their removal is waited for
        // separately.
        QVERIFY(
            harness.waitFor([&] { return harness.find(QStringLiteral("dive-step-unsaved")) == nullptr; }));
        QVERIFY(harness.find(QStringLiteral("navigator-base"))->isEnabled());

        // Escape and the barrier dismiss with nothing; save answers save.
        for (const QString &how :
             {QStringLiteral("escape"), QStringLiteral("barrier"), QStringLiteral("save")}) {
            auto next = testing::startViewTask(
                showEditorStepUnsavedDialog(QStringLiteral("siteStepUnsavedBody"), QStringLiteral("site")));
            QVERIFY(harness.waitForShown(QStringLiteral("site-step-unsaved")));
            if (how == QLatin1String("escape"))
                harness.press(Qt::Key_Escape);
            else if (how == QLatin1String("barrier"))
                harness.clickAt(QPointF(3, 3));
            else
                QVERIFY(harness.click(QStringLiteral("site-step-save")));
            QVERIFY2(harness.waitFor([&] { return *next.done; }), qPrintable(how));
            QCOMPARE(next.value->value().has_value(), how == QLatin1String("save"));
            // The old dialog must be off the stack before the next round opens one with the same
            // keys.
            QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));
        }
    }

    // A screen reader reads the top route alone: what it covers stays drawn but leaves the
    // accessibility tree, and each layer comes back as the routes over it close.
    void whatARouteCoversLeavesTheAccessibilityTree() {
        testing::QmlHarness harness(QSize(800, 600));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator, "Rectangle { objectName: 'base-probe'; width: 80; height: 40;"
                                                  " Accessible.role: Accessible.Button;"
                                                  " Accessible.name: 'Under the routes' }"));
        // Qt switches accessibility on when an assistive client asks for it. No such client is
        // needed here, as the test turns it on by hand; it does not turn it off again.
        if (!QAccessible::isActive()) QAccessible::setActive(true);
        const auto exposed = [&](const QString &key) {
            QQuickItem *item = harness.find(key);
            // Walks the tree depth first from the window. An interface marked invisible ends its
            // branch, so an item below it counts as not exposed even if it is visible itself. The
            // limit of 100 levels ends the walk in a tree that never stops, and std::function is
            // used because a plain lambda cannot call itself by name.
            std::function<bool(QAccessibleInterface *, int)> reach = [&](QAccessibleInterface *face, int depth) {
                if (!face || depth > 100 || face->state().invisible) return false;
                if (face->object() == item) return true;
                for (int i = 0; i < face->childCount(); ++i)
                    if (reach(face->child(i), depth + 1)) return true;
                return false;
            };
            // The item is checked before the walk: a null one could match an interface that has no
            // object behind it, and a missing key would pass as exposed.
            return item && reach(QAccessible::queryAccessibleInterface(harness.window()), 0);
        };
        QVERIFY(exposed(QStringLiteral("base-probe")));

        auto below = testing::startViewTask(
            showEditorStepUnsavedDialog(QStringLiteral("diveStepUnsavedBody"), QStringLiteral("dive")));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-step-unsaved")));
        QVERIFY(exposed(QStringLiteral("dive-step-save")));
        QVERIFY(!exposed(QStringLiteral("base-probe")));
        QVERIFY(harness.find(QStringLiteral("base-probe"))->isVisible());

        auto above = testing::startViewTask(
            showEditorStepUnsavedDialog(QStringLiteral("siteStepUnsavedBody"), QStringLiteral("site")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-step-unsaved")));
        QVERIFY(exposed(QStringLiteral("site-step-save")));
        // Two dialogs are open now, and only the upper one may be reached; the lower one is
        // covered just as the base is.
        QVERIFY(!exposed(QStringLiteral("dive-step-save")));
        QVERIFY(!exposed(QStringLiteral("base-probe")));

        harness.press(Qt::Key_Escape);
        QVERIFY(harness.waitFor([&] { return *above.done; }));
        // The result may be there before the covered dialog is back in the tree, so this is waited
        // for as well. The base stays out, because the lower dialog still covers it.
        QVERIFY(harness.waitFor([&] { return exposed(QStringLiteral("dive-step-save")); }));
        QVERIFY(!exposed(QStringLiteral("base-probe")));

        harness.press(Qt::Key_Escape);
        QVERIFY(harness.waitFor([&] { return *below.done; }));
        QVERIFY(harness.waitFor([&] { return exposed(QStringLiteral("base-probe")); }));
    }

    // Script garbage waits for an allocation that finds no room, which comes in the middle of
    // building a screen; after a close it is collected once the window is idle instead.
    void aClosedScreensScriptGarbageIsCollectedOnceTheWindowIsIdle() {
        testing::QmlHarness harness(QSize(800, 600));
        AppNavigator navigator;
        QVERIFY2(harness.hostNavigator(&navigator), qPrintable(harness.error()));
        auto result = testing::startViewTask(showEditorBottomSheet(QStringLiteral("BusyBlock"), {}, {}));
        QVERIFY(harness.waitForShown(QStringLiteral("busy-block")));
        // Owned by the script engine and referred to by nothing: only a collection ends it.
        auto *garbage = new QObject;
        // An object created in C++ without this call would belong to C++, and the collector would
        // leave it alone.
        QQmlEngine::setObjectOwnership(garbage, QQmlEngine::JavaScriptOwnership);
        // Wraps the object in a script value that is dropped at once, so from here on no script
        // refers to it.
        harness.engine().newQObject(garbage);
        // A QPointer turns null when its object is deleted, which is how the test notices the
        // collection.
        const QPointer<QObject> watched(garbage);
        QTest::qWait(800);
        QVERIFY2(watched, "nothing collects while a screen stays open");
        harness.clickAt(QPointF(2, 2));
        QVERIFY(harness.waitFor([&] { return *result.done; }));
        // The collection comes some time after the close, once the window is idle, hence a wait
        // with a limit of its own.
        QVERIFY(harness.waitFor([&] { return watched.isNull(); }, 3000));
    }

    // A control stays under the pointer when its click opens a page or a sheet over it: the
    // tip it showed goes as the route comes, in place of staying over what the click opened.
    void aToolTipGoesWithTheClickThatOpensARoute_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("page") << int(NavigatorRoute::Page);
        QTest::newRow("sheet") << int(NavigatorRoute::Sheet);
    }
    void aToolTipGoesWithTheClickThatOpensARoute() {
        QFETCH(int, kind);
        testing::QmlHarness harness(QSize(600, 400));
        AppNavigator navigator;
        QVERIFY2(harness.loadData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Pelarvinde\n"
                                  "NavigatorHost { PelarButton { objectName: 'print'; text: 'Print';"
                                  " ToolTip.visible: hovered; ToolTip.text: 'Print logbook' } }",
                                  {{QStringLiteral("navigator"), QVariant::fromValue<QObject *>(&navigator)}}),
                 qPrintable(harness.error()));
        QQuickItem *button = harness.find(QStringLiteral("print"));
        QVERIFY(button);
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        // The pointer first goes to the far corner, so that the second move enters the button and
        // sets its hovered state.
        QTest::mouseMove(harness.window(), QPoint(590, 390));
        QTest::mouseMove(harness.window(), centre);
        QVERIFY(harness.waitFor([&] { return harness.shownToolTip() == QStringLiteral("Print logbook"); }));
        // What the click opens, as a show routine would.
        QVERIFY(harness.click(QStringLiteral("print")));
        RouteSpec routeSpec;
        routeSpec.typeName = QStringLiteral("BusyBlock");
        routeSpec.look.kind = NavigatorRoute::Kind(kind);
        QVERIFY(navigator.push(routeSpec));
        harness.settle();
        // The tip may take a moment to go, so the test waits for it; if it is still there at the
        // end, the failure message gives its text.
        QVERIFY2(harness.waitFor([&] { return harness.shownToolTip().isEmpty(); }, 1500),
                 qPrintable(harness.shownToolTip()));
        // Still under the pointer, it shows nothing over the route while that stays.
        QTest::mouseMove(harness.window(), centre + QPoint(1, 0));
        // Gives a tip time to appear, in case the move over the covered button could still bring
        // one up.
        QTest::qWait(300);
        QCOMPARE(harness.shownToolTip(), QString());
    }

    void aRouteThatMustStayIgnoresDismissal() {
        testing::QmlHarness harness;
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        RouteSpec routeSpec;
        routeSpec.typeName = QStringLiteral("BusyBlock");
        routeSpec.look.kind = NavigatorRoute::Dialog;
        routeSpec.look.barrierColor = Qt::black;
        NavigatorRoute *route = navigator.push(routeSpec);
        QVERIFY(route);
        // This holds off back() and Escape, the ways in which a user leaves a route. close(),
        // called by the code itself, still ends it.
        route->setDismissible(false);
        QVERIFY(!navigator.back());
        harness.press(Qt::Key_Escape);
        QCOMPARE(navigator.depth(), 1);
        route->close(7);
        // The depth drops within the call to close(), so no wait is needed.
        QCOMPARE(navigator.depth(), 0);
        // A view that does not exist is not shown, and its show routine ends at once.
        routeSpec.typeName = QStringLiteral("NoSuchView");
        // ignoreMessage covers a single message and the test fails if that message does not come,
        // so the two calls state that exactly two such warnings are expected.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("navigator"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("navigator"));
        // show() has to finish although no route was opened; the await would not come back
        // otherwise.
        QVERIFY(!testing::await(navigator.show(routeSpec)).isValid());
    }

    // Under the part of a page it paints opaquely the barrier is left out, and only there: a
    // barrier strip too many or too few, or one a pixel off, shows against a base with detail.
    // While the frame is not fully opaque the barrier shows through the page and stays whole.
    void theBarrierIsLeftOutOnlyUnderWhatThePageCovers() {
        testing::QmlHarness harness(QSize(400, 300));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(
            &navigator, "Rectangle { anchors.fill: parent; gradient: Gradient { orientation: Gradient.Horizontal;"
                        " GradientStop { position: 0; color: 'gold' } GradientStop { position: 1; color: 'teal' } } }"));
        // The base without a barrier. Later each pixel of the holed picture must equal this one
        // inside the hole and the picture with the full barrier outside it.
        const QImage bare = harness.grab();
        RouteSpec routeSpec;
        routeSpec.typeName = QStringLiteral("PelarText");
        routeSpec.look.kind = NavigatorRoute::Overlay;
        routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
        NavigatorRoute *route = navigator.push(routeSpec);
        QVERIFY(route);
        QQuickItem *frame = harness.find(QStringLiteral("route-frame"));
        QVERIFY(frame);
        // The pictures are compared pixel by pixel, so the route must have finished appearing
        // before the first of them is taken.
        QVERIFY(harness.waitFor([&] { return frame->opacity() == 1; }));
        harness.settle();
        const QImage whole = harness.grab();
        // If the barrier drew nothing, the two pictures would be equal and the comparison below
        // would pass wherever the hole was.
        QVERIFY(whole != bare);

        // In whole pixels inside the area: 61–259 across, 41–189 down.
        route->setOpaqueArea(QRectF(60.5, 40.25, 200.3, 150.6));
        harness.settle();
        const QImage holed = harness.grab();
        // The area runs from 60.5 to 260.8 across and from 40.25 to 190.85 down. Rounded inward,
        // the pixels covered in full are 61 to 259 and 41 to 189, which makes 199 by 149. A pixel
        // the page covers only in part keeps its barrier.
        const QRect hole(61, 41, 199, 149);
        int wrong = 0;
        for (int y = 0; y < holed.height(); ++y)
            for (int x = 0; x < holed.width(); ++x)
                if (holed.pixel(x, y) != (hole.contains(x, y) ? bare : whole).pixel(x, y)) ++wrong;
        QCOMPARE(wrong, 0);

        frame->setOpacity(0.5);
        harness.settle();
        const QImage fading = harness.grab();
        // The area is taken away while the frame is still half transparent. If the picture does
        // not change, the area had cut no hole at that opacity.
        route->setOpaqueArea(QRectF());
        harness.settle();
        QCOMPARE(fading, harness.grab());
        route->close();
    }

    void snackBarsShowInTurnForTheirTime() {
        testing::FakePlatform platform;
        testing::QmlHarness harness;
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        int retries = 0;
        // Two bars are asked for in a row; the second has to wait until the time of the first is
        // up.
        showSnackBar(QStringLiteral("Saved"));
        showSnackBar(QStringLiteral("Upload failed"), QStringLiteral("Retry"), [&retries] { ++retries; });
        QVERIFY(harness.waitForShown(QStringLiteral("snack-bar")));
        QCOMPARE(harness.text(QStringLiteral("snack-bar-text")), QStringLiteral("Saved"));
        // A bar without an action stays for 4000 ms: after 3999 it is still there, and one more
        // brings on the next. The clock belongs to the fake platform, so no real time has to pass.
        platform.clock.advanceMs(3999);
        QCOMPARE(navigator.snackBars()->text(), QStringLiteral("Saved"));
        platform.clock.advanceMs(1);
        QCOMPARE(navigator.snackBars()->text(), QStringLiteral("Upload failed"));
        QCOMPARE(navigator.snackBars()->durationMs(), 10000);
        // The bar with an action lasts 10000 ms. One millisecond before its end it must still be
        // shown and take the click.
        platform.clock.advanceMs(9999);
        QVERIFY(navigator.snackBars()->shown());
        QVERIFY(harness.click(QStringLiteral("snack-bar-action")));
        QCOMPARE(retries, 1);
        // The bar's state ends with the click, while its item may leave the window a little later;
        // that is why only the second check waits.
        QVERIFY(!navigator.snackBars()->shown());
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("snack-bar")); }));
    }

    void theSnackBarsActionIsReadableInBothAppearances_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theSnackBarsActionIsReadableInBothAppearances() {
        QFETCH(bool, dark);
        testing::FakePlatform platform;
        testing::QmlHarness harness(QSize(800, 600), dark);
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        showSnackBar(QStringLiteral("Upload failed"), QStringLiteral("Retry"), [] {});
        QVERIFY(harness.waitForShown(QStringLiteral("snack-bar-action")));
        // The colours come from the items' properties, not from pixels, so soft letter edges do
        // not distort the contrast.
        const QColor bar = harness.property(QStringLiteral("snack-bar"), "color").value<QColor>();
        const QColor action = harness.property(QStringLiteral("snack-bar-action-text"), "color").value<QColor>();
        const QColor message = harness.property(QStringLiteral("snack-bar-text"), "color").value<QColor>();
        QCOMPARE(harness.text(QStringLiteral("snack-bar-action-text")), QStringLiteral("Retry"));
        // The contrast that body text needs on its background.
        QVERIFY2(contrast(action, bar) >= 4.5, qPrintable(QString::number(contrast(action, bar))));
        QVERIFY2(contrast(message, bar) >= 4.5, qPrintable(QString::number(contrast(message, bar))));
    }

    void sharePickerReturnsIdsInTickOrder() {
        testing::QmlHarness harness(QSize(900, 800));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        QList<bool> switched;
        BuddyShareOptions options;
        options.afterSave = true;
        // Records each change of the switch in order. The option starts as true, so the first
        // click reports false and the second true.
        options.onAskAfterSaveChanged = [&switched](bool ask) { switched.append(ask); };
        auto picked = testing::startViewTask(
            pickBuddyShareTargets({shareLink("a", "accepted", "Ann"), shareLink("b", "accepted", "Bo"),
                                   shareLink("p", "pending", "Pat")},
                                  options));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-share-buddy-dialog")));
        // The pending link gets no box at all, not merely a disabled one.
        QVERIFY(!harness.find(QStringLiteral("share-target-p")));
        QVERIFY2(harness.inaccessibleItems().isEmpty(), qPrintable(harness.inaccessibleItems().join(QStringLiteral("; "))));
        // With nothing ticked there is nobody to send to, so the button must be disabled until a
        // box is ticked.
        QVERIFY(!harness.find(QStringLiteral("share-targets-send"))->isEnabled());
        // The ticks give a, then a b, then b once a is unticked, and at last b a. A box ticked
        // again goes to the end, which is why the result expected below is b before a.
        for (const char *key : {"share-target-a", "share-target-b", "share-target-a", "share-target-a"})
            QVERIFY(harness.click(QString::fromLatin1(key)));
        QVERIFY(harness.click(QStringLiteral("share-ask-after-save")));
        QVERIFY(harness.click(QStringLiteral("share-ask-after-save")));
        QCOMPARE(switched, QList<bool>({false, true}));
        QVERIFY(harness.click(QStringLiteral("share-targets-send")));
        QVERIFY(harness.waitFor([&] { return *picked.done; }));
        QCOMPARE(picked.value->value(),
                 std::optional<QStringList>({QStringLiteral("b"), QStringLiteral("a")}));

        // Without an eligible link: the plain dialog, which completes with nothing.
        auto none = testing::startViewTask(
            pickBuddyShareTargets({shareLink("p", "pending", "Pat")}, BuddyShareOptions()));
        QVERIFY(harness.waitForShown(QStringLiteral("no-linked-buddies-dialog")));
        QVERIFY(harness.click(QStringLiteral("no-linked-buddies-close")));
        QVERIFY(harness.waitFor([&] { return *none.done; }));
        // An empty optional, as opposed to an empty list, says that nothing was picked.
        QVERIFY(!none.value->value());
    }

    // Ticking from the keyboard keeps the focus on the box, so the next Tab goes on from it.
    void sharePickerTicksByKeyboardInPlace() {
        testing::QmlHarness harness(QSize(900, 800));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        auto picked = testing::startViewTask(pickBuddyShareTargets(
            {shareLink("a", "accepted", "Ann"), shareLink("b", "accepted", "Bo")}, BuddyShareOptions()));
        QVERIFY(harness.waitForShown(QStringLiteral("share-target-a")));
        QQuickItem *ann = harness.find(QStringLiteral("share-target-a"));
        ann->forceActiveFocus();
        harness.press(Qt::Key_Space);
        QVERIFY(harness.property(QStringLiteral("share-target-a"), "checked").toBool());
        // Comparing pointers shows that the tick did not rebuild the box; a new item in its place
        // would not have kept the focus.
        QCOMPARE(harness.find(QStringLiteral("share-target-a")), ann);
        QCOMPARE(harness.focusedKey(), QStringLiteral("share-target-a"));
        harness.press(Qt::Key_Tab);
        QCOMPARE(harness.focusedKey(), QStringLiteral("share-target-b"));
        harness.press(Qt::Key_Space);
        QVERIFY(harness.click(QStringLiteral("share-targets-send")));
        QVERIFY(harness.waitFor([&] { return *picked.done; }));
        QCOMPARE(picked.value->value(), std::optional<QStringList>({QStringLiteral("a"), QStringLiteral("b")}));
    }

    void adoptSheetShowsWhatTheHitHas() {
        testing::QmlHarness harness(QSize(900, 800));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        // Phone and website stay unset. The sheet must then create no items for them, which is why
        // find() has to return null below.
        DirectoryHit hit;
        hit.id = QStringLiteral("d1");
        hit.name = QStringLiteral("Reef Divers");
        hit.address = QStringLiteral("Kaya 1");
        hit.attribution = QStringLiteral("OSM");
        auto choice = testing::startViewTask(showOperatorAdoptSheet(hit));
        QVERIFY(harness.waitForShown(QStringLiteral("operator-adopt-sheet")));
        QCOMPARE(harness.text(QStringLiteral("operator-adopt-name")), QStringLiteral("Reef Divers"));
        QVERIFY(harness.isShown(QStringLiteral("operator-adopt-address")));
        QVERIFY(harness.isShown(QStringLiteral("operator-adopt-attribution")));
        QVERIFY(!harness.find(QStringLiteral("operator-adopt-phone")));
        QVERIFY(!harness.find(QStringLiteral("operator-adopt-website")));
        QVERIFY(harness.click(QStringLiteral("operator-adopt-name-only")));
        QVERIFY(harness.waitFor([&] { return *choice.done; }));
        // Taking only the name is a choice with a value of its own and differs from dismissing the
        // sheet, which gives an empty optional.
        QCOMPARE(choice.value->value(), std::optional<OperatorAdoptChoice>(OperatorAdoptChoice::nameOnly));

        // The same hit is shown again, so the way the sheet is left is all that differs between
        // the two results.
        auto dismissed = testing::startViewTask(showOperatorAdoptSheet(hit));
        QVERIFY(harness.waitForShown(QStringLiteral("operator-adopt-sheet")));
        QVERIFY(harness.click(QStringLiteral("operator-adopt-dismiss")));
        QVERIFY(harness.waitFor([&] { return *dismissed.done; }));
        QVERIFY(!dismissed.value->value());
    }

private:
    testing::FakePlatform m_platform;
};

PELARVINDE_TEST(NavigatorViewsTest)
#include "tst_navigatorviews.moc"
