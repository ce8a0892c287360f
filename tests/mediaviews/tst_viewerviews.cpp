/*
 * Drives the photo viewer through a real QML scene. Each test builds its own harness and
 * navigator, hosts the navigator, then calls openPhotoViewer with a list of addresses and a start
 * index and waits for named items to show. Input arrives as keys, clicks, window events or direct
 * calls on a page's zoom state. Results are read from the counter text, the pager's properties and
 * the two state objects that items carry: one zoom state for a page, and one viewer state for the
 * index and whether the pager must stand still.
 */
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "viewrig.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace testing;

namespace {

// Three is the smallest count at which stepping back and stepping on from the first page lead to
// different pages; with two, both would land on index 1.
QStringList threePhotos() {
    return {pngDataUrl(40, 30, Qt::red), pngDataUrl(40, 30, Qt::green), pngDataUrl(40, 30, Qt::blue)};
}

// Pages count from 0, as in their item names. Null comes back when the page is not found or its
// "zoom" property holds no such object, so tests check the result before they use it.
PhotoZoomState *zoomOf(QmlHarness &harness, int page) {
    QQuickItem *item = harness.find(QStringLiteral("site-photo-viewer-page-%1").arg(page));
    return item ? item->property("zoom").value<PhotoZoomState *>() : nullptr;
}

// The viewer state hangs on the frame item, not on a page, so one pointer stays good for reading
// the index while the test steps through pages.
MediaViewerState *viewerOf(QmlHarness &harness) {
    QQuickItem *frame = harness.find(QStringLiteral("site-photo-viewer-frame"));
    return frame ? frame->property("viewer").value<MediaViewerState *>() : nullptr;
}

// The result is in scene coordinates, which the window's mouse and wheel events use too. The item
// must already exist, so callers first wait for the viewer or its page to show.
QPointF centreOf(QmlHarness &harness, const char *key) {
    QQuickItem *item = harness.find(QString::fromLatin1(key));
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

} // namespace

class ViewerViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arrowsAndButtonsWrapAndEscapeCloses() {
        QmlHarness harness(QSize(900, 700));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        openPhotoViewer(threePhotos(), 0);
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer")));
        const QString counter = QStringLiteral("site-photo-viewer-counter");
        // The counter shows the index plus one: index 0 of three reads "1 / 3".
        QCOMPARE(harness.text(counter), QStringLiteral("1 / 3"));
        QVERIFY(harness.isShown(QStringLiteral("site-photo-viewer-prev")));
        QVERIFY(harness.isShown(QStringLiteral("site-photo-viewer-next")));
        QVERIFY2(harness.inaccessibleItems().isEmpty(), qPrintable(harness.inaccessibleItems().join(QStringLiteral("; "))));

        // The first steps back to the last, and the last on to the first.
        harness.press(Qt::Key_Left);
        QCOMPARE(harness.text(counter), QStringLiteral("3 / 3"));
        harness.press(Qt::Key_Right);
        QCOMPARE(harness.text(counter), QStringLiteral("1 / 3"));
        QVERIFY(harness.click(QStringLiteral("site-photo-viewer-next")));
        QVERIFY(harness.click(QStringLiteral("site-photo-viewer-next")));
        // Two clicks go from index 0 over 1 to 2, the last page, so the next step on must wrap.
        QCOMPARE(harness.text(counter), QStringLiteral("3 / 3"));
        harness.press(Qt::Key_Right);
        QCOMPARE(harness.text(counter), QStringLiteral("1 / 3"));
        // The pager follows: after the step animation page 0 fills the view.
        auto *pages = harness.find(QStringLiteral("site-photo-viewer-pages"));
        // A view's content may start at an originX other than 0, so the first page is in place
        // when contentX equals originX, not when it equals 0.
        QVERIFY(harness.waitFor(
            [&] { return pages->property("contentX").toDouble() == pages->property("originX").toDouble(); }));
        // Equal offsets alone would not prove which page is visible, so page 0's own centre must
        // lie inside the 900 wide window.
        const QPointF first = centreOf(harness, "site-photo-viewer-page-0");
        QVERIFY(first.x() > 0 && first.x() < 900);
        // A modified arrow is not a step.
        harness.press(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(harness.text(counter), QStringLiteral("1 / 3"));

        harness.press(Qt::Key_Escape);
        // Closing may take some turns of the event loop, so the test waits for the navigator to be
        // empty again.
        QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));
    }

    void aSingleItemOrNoneAndPicturesThatCannotShow() {
        QmlHarness harness(QSize(800, 600));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        openPhotoViewer({}, 0);
        // An empty list must open nothing, and there is no item to wait for. Settling first gives
        // a wrongly opened viewer the time to appear before the depth is read.
        harness.settle();
        QCOMPARE(navigator.depth(), 0);

        openPhotoViewer({QStringLiteral("data:image/png;base64")}, 0);
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer")));
        QCOMPARE(harness.text(QStringLiteral("site-photo-viewer-counter")), QStringLiteral("1 / 1"));
        // With a single item a wrapping step would lead back to the same page, so both buttons are
        // hidden and the pager does not take drags.
        QVERIFY(!harness.isShown(QStringLiteral("site-photo-viewer-prev")));
        QVERIFY(!harness.isShown(QStringLiteral("site-photo-viewer-next")));
        QVERIFY(!harness.property(QStringLiteral("site-photo-viewer-pages"), "interactive").toBool());
        // The key has no button to hide, so it is pressed all the same: the index must stay 0.
        harness.press(Qt::Key_Right);
        QCOMPARE(harness.text(QStringLiteral("site-photo-viewer-counter")), QStringLiteral("1 / 1"));
        // A data address without a comma is a broken picture.
        QVERIFY(harness.isShown(QStringLiteral("site-photo-viewer-symbol")));
        QCOMPARE(harness.property(QStringLiteral("site-photo-viewer-symbol"), "name").toString(),
                 QStringLiteral("broken"));
        QVERIFY(harness.click(QStringLiteral("site-photo-viewer-close")));
        // The viewer has to be gone before the next one opens. Its symbol has the same item name,
        // so a leftover one could satisfy the wait below.
        QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));

        // Nothing to show yet: the photo symbol.
        openPhotoViewer({QStringLiteral("placeholder:m1")}, 0);
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer-symbol")));
        QCOMPARE(harness.property(QStringLiteral("site-photo-viewer-symbol"), "name").toString(),
                 QStringLiteral("photo"));
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer-symbol")));
        QVERIFY(!harness.isShown(QStringLiteral("site-photo-viewer-image")));
    }

    void aPinchEndingJustAboveOneSnapsBackAndStaysInRange() {
        QmlHarness harness(QSize(900, 700));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        openPhotoViewer(threePhotos(), 1);
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer-page-1")));
        // The zoom state is called directly from here on, with made-up contact points. The scale
        // follows the distance between two contacts divided by their distance when the second went
        // down.
        PhotoZoomState *zoom = zoomOf(harness, 1);
        MediaViewerState *viewer = viewerOf(harness);
        QVERIFY(zoom && viewer);
        harness.settle();

        // The pager has settled on the second page.
        QVERIFY(harness.waitFor([&] {
            const QPointF at = centreOf(harness, "site-photo-viewer-page-1");
            // In a window 900 wide a page at rest has its centre at 450; 50 to either side is
            // allowed.
            return at.x() > 400 && at.x() < 500;
        }));
        // The page's contacts as its touch area reports them.
        const QPointF a(100, 200);
        // The contacts start 100 apart, which makes that distance stand for scale 1.
        zoom->contactDown(0, a);
        zoom->contactDown(1, a + QPointF(100, 0));
        // Two fingers down already count as zoomed: the pager stops.
        QVERIFY(viewer->zoomed());
        QVERIFY(!harness.property(QStringLiteral("site-photo-viewer-pages"), "interactive").toBool());
        zoom->contactMoved(1, a + QPointF(101, 0));
        // A distance of 101 over 100 gives 1.01. The quotient is not exact in floating point,
        // hence the tolerance.
        QVERIFY(std::abs(zoom->scale() - 1.01) < 1e-6);
        zoom->contactUp(1);
        zoom->contactUp(0);
        // Once both fingers are up the scale must be exactly 1 and the offset zero, or the page
        // would stay slightly zoomed and keep the pager stopped.
        QCOMPARE(zoom->scale(), 1.0);
        QCOMPARE(zoom->offset(), QPointF());
        QVERIFY(!viewer->zoomed());
        QVERIFY(harness.property(QStringLiteral("site-photo-viewer-pages"), "interactive").toBool());

        // Spreading far stops at 4; pinching in stops at 1.
        zoom->contactDown(0, a);
        zoom->contactDown(1, a + QPointF(100, 0));
        zoom->contactMoved(1, a + QPointF(900, 0));
        // 900 over 100 would be 9, which is held at 4.
        QCOMPARE(zoom->scale(), 4.0);
        zoom->contactMoved(1, a + QPointF(10, 0));
        // 10 over 100 would be 0.1, which is held at 1.
        QCOMPARE(zoom->scale(), 1.0);
        // The ratio is still taken from the starting distance: 300 over 100 gives 3. Counted from
        // the last move, 300 over 10 would hit the upper limit instead.
        zoom->contactMoved(1, a + QPointF(300, 0));
        zoom->contactUp(1);
        zoom->contactUp(0);
        QCOMPARE(zoom->scale(), 3.0);
        QVERIFY(viewer->zoomed());
    }

    void wheelAndDoubleClickZoomWhileTheKeysStillStep() {
        QmlHarness harness(QSize(900, 700));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        openPhotoViewer(threePhotos(), 0);
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer-page-0")));
        PhotoZoomState *zoom = zoomOf(harness, 0);
        MediaViewerState *viewer = viewerOf(harness);
        QVERIFY(zoom && viewer);
        harness.settle();
        // Taken while page 0 is at rest and unzoomed; the wheel, double clicks and drag below all
        // aim at this one point.
        const QPointF centre = centreOf(harness, "site-photo-viewer-page-0");

        // A wheel zoom that settles at 1.01 snaps back to 1.0.
        zoom->wheelZoom(1.01);
        QVERIFY(viewer->zoomed() == false); // 1.01 is not yet zoomed
        // This must be read before the event loop runs again, since the snap back comes later by
        // itself, within the 2000 ms allowed below.
        QCOMPARE(zoom->scale(), 1.01);
        QVERIFY(harness.waitFor([&] { return zoom->scale() == 1.0; }, 2000));

        // A real wheel step zooms in and stops the pager.
        QWheelEvent wheel(centre, harness.window()->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the event can live on the stack and the new
        // scale can be read at once. The angle of 120 is one notch of a common wheel.
        QCoreApplication::sendEvent(harness.window(), &wheel);
        QVERIFY(std::abs(zoom->scale() - 1.1) < 1e-6);
        QVERIFY(harness.waitFor([&] { return viewer->zoomed(); }));
        QVERIFY(!harness.property(QStringLiteral("site-photo-viewer-pages"), "interactive").toBool());

        // Double clicks toggle between 1 and 2.5.
        QTest::mouseDClick(harness.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        // From 1.1 the first double click goes back to 1, not up to 2.5; only the second, starting
        // from 1, zooms in.
        QCOMPARE(zoom->scale(), 1.0);
        QTest::mouseDClick(harness.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QCOMPARE(zoom->scale(), 2.5);
        // A drag while zoomed pans the photo instead of turning the page.
        QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        // Six moves of 40 go 240 to the left, ending where the button is released.
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(harness.window(), (centre + QPointF(-40 * step, 0)).toPoint());
        QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier,
                            (centre + QPointF(-240, 0)).toPoint());
        // Asking for only 100 of the 240 leaves room for the distance a drag needs before it
        // starts.
        QVERIFY(zoom->offset().x() < -100);
        QCOMPARE(viewer->index(), 0);

        // The arrows still step, and the next page starts unzoomed.
        harness.press(Qt::Key_Right);
        QCOMPARE(viewer->index(), 1);
        // Page 0 was left at 2.5, yet the viewer now answers for page 1, so the pager is free
        // again.
        QVERIFY(!viewer->zoomed());
        QVERIFY(harness.property(QStringLiteral("site-photo-viewer-pages"), "interactive").toBool());
        QCOMPARE(zoomOf(harness, 1)->scale(), 1.0);
    }

    // Without a mouse the photo zooms from the keyboard and by a screen reader's press, and
    // is announced by what a press does.
    void thePhotoZoomsByKeyboardAndByItsAccessibleAction() {
        QmlHarness harness(QSize(900, 700));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        openPhotoViewer(threePhotos(), 0);
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer-page-0")));
        PhotoZoomState *zoom = zoomOf(harness, 0);
        MediaViewerState *viewer = viewerOf(harness);
        QVERIFY(zoom && viewer);
        QQuickItem *page = harness.find(QStringLiteral("site-photo-viewer-page-0"));
        // Qt keeps and owns this interface, so the test does not delete it.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(page);
        QVERIFY(face && face->actionInterface());
        QCOMPARE(face->text(QAccessible::Name), UiCopy::t("zoomIn"));

        // Keys go to the item with active focus, so the photo needs it before Space and Return can
        // zoom it.
        page->forceActiveFocus();
        // Each key makes the full round from 1 to doubleTapScale and back, so the second key
        // starts from the same state as the first.
        for (const int key : {Qt::Key_Space, Qt::Key_Return}) {
            harness.press(key);
            QVERIFY(harness.waitFor([&] { return zoom->scale() == PhotoZoomState::doubleTapScale; }));
            QCOMPARE(face->text(QAccessible::Name), UiCopy::t("zoomOut"));
            harness.press(key);
            QVERIFY(harness.waitFor([&] { return zoom->scale() == 1.0; }));
        }
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(harness.waitFor([&] { return zoom->scale() == PhotoZoomState::doubleTapScale && viewer->zoomed(); }));
        // The arrows still reach the viewer from the focused photo.
        harness.press(Qt::Key_Right);
        QCOMPARE(viewer->index(), 1);
    }

    void aMouseDragTurnsThePage() {
        QmlHarness harness(QSize(900, 700));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        openPhotoViewer(threePhotos(), 0);
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer-page-0")));
        MediaViewerState *viewer = viewerOf(harness);
        harness.settle();
        const QPointF centre = centreOf(harness, "site-photo-viewer-pages");
        QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        // Twelve moves of 50 cover 600 of the window's 900, well past half a page. The short waits
        // let the pager handle each move as part of a drag spread over time.
        for (int step = 1; step <= 12; ++step) {
            QTest::qWait(10);
            QTest::mouseMove(harness.window(), (centre + QPointF(-50 * step, 0)).toPoint());
        }
        QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier,
                            (centre + QPointF(-600, 0)).toPoint());
        // The index may change only after the release, while the pager glides to the next page, so
        // the test waits for it.
        QVERIFY(harness.waitFor([&] { return viewer->index() == 1; }, 3000));
        QCOMPARE(harness.text(QStringLiteral("site-photo-viewer-counter")), QStringLiteral("2 / 3"));
    }
};

// The class is declared in a .cpp file, so its generated moc code is included below it, where the
// full declaration is known.
PELARVINDE_TEST(ViewerViewsTest)
#include "tst_viewerviews.moc"
