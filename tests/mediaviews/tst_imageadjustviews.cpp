/*
 * Drives the rotate-and-crop page with real clicks and mouse drags inside a hosted navigator. A
 * detached coroutine opens the page and stores its outcome in a shared slot that the test polls.
 * What the user sees is judged by colours sampled from a grab of the window, using a photo with a
 * different colour in each corner, and the geometry comes from the page's state object. A
 * navigator has to be hosted before a page is opened.
 */
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "mediafixtures.h"
#include "platform/detached.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/media/imageadjustsheetstate.h"
#include "widgets/navigator/appnavigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <optional>

using namespace testing;

namespace {

// The page's outcome, once its show routine has completed.
struct Opened {
    // The outer optional is filled when the page has closed, the inner one when it gave a file.
    // The slot is shared, so the copy held by the coroutine and the copy held by the test see the
    // same outcome.
    std::shared_ptr<std::optional<std::optional<PickedImageFile>>> result =
        std::make_shared<std::optional<std::optional<PickedImageFile>>>();
    bool done() const { return result->has_value(); }
    // Gives nothing both for a page still open and for one that was cancelled, so done() has to be
    // checked first to tell them apart.
    std::optional<PickedImageFile> file() const { return result->value_or(std::nullopt); }
};

// Both parameters are taken by value because the coroutine goes on after its caller has returned;
// its frame then owns the file and a share of the slot.
[[nodiscard]] QCoro::Task<> keepOutcome(PickedImageFile file, Opened opened) {
    opened.result->emplace(co_await showImageAdjustSheet(std::move(file)));
}

// Returns while the page is still open. The result is filled in later, when the page is applied or
// cancelled.
Opened openAdjust(PickedImageFile file) {
    Opened opened;
    runDetached(keepOutcome(std::move(file), opened), "the adjust page of a test");
    return opened;
}

// The name ends in .HEIC although the bytes are a PNG, so the applied result must show a replaced
// extension and not one that was right from the start.
PickedImageFile cornerPhoto() {
    return {pngOf(cornerImage(QSize(400, 200))), QStringLiteral("reef.HEIC"), QStringLiteral("image/png")};
}

// The photo's colour a little way in from a corner of where it is drawn.
QColor near(QmlHarness &harness, const QRectF &fitted, Qt::Corner corner) {
    // Samples one eighth of the drawn size in from the corner, clear of the edge: for a photo
    // drawn 640 × 320 that is 80 px across and 40 px down. The rectangle is in stage coordinates,
    // which start inside the canvas by its inset, so the inset is added before mapping to the
    // window.
    const QQuickItem *canvas = harness.find(QStringLiteral("image-adjust-canvas"));
    const double dx = fitted.width() / 8, dy = fitted.height() / 8;
    const QPointF at = corner == Qt::TopLeftCorner      ? fitted.topLeft() + QPointF(dx, dy)
                       : corner == Qt::TopRightCorner   ? fitted.topRight() + QPointF(-dx, dy)
                       : corner == Qt::BottomLeftCorner ? fitted.bottomLeft() + QPointF(dx, -dy)
                                                        : fitted.bottomRight() + QPointF(-dx, -dy);
    const double inset = canvas->property("inset").toDouble();
    // Takes a new grab on each call, so callers settle the page first or they would sample an
    // earlier picture.
    return harness.grab().pixelColor(canvas->mapToScene(at + QPointF(inset, inset)).toPoint());
}

// Compares channel by channel and ignores alpha. The limit itself is excluded: with the default of
// 40, a red of 216 passes for 255 and 215 does not.
bool isNear(const QColor &shown, const QColor &wanted, int by = 40) {
    return std::abs(shown.red() - wanted.red()) < by && std::abs(shown.green() - wanted.green()) < by &&
           std::abs(shown.blue() - wanted.blue()) < by;
}

// A press, eight moves with the button held, and the release.
void drag(QQuickWindow *window, QPointF from, QPointF to) {
    // sendEvent delivers straight to the window and returns once the event is handled, so the
    // whole drag is over when this function returns.
    const auto send = [window](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Dividing by 8.0 keeps the fraction, and the last step lands exactly on the target. A move
    // names no button of its own but reports the left one as held; the release reports none.
    for (int step = 1; step <= 8; ++step)
        send(QEvent::MouseMove, from + (to - from) * (step / 8.0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Null when the panel is not on screen or its state is of another type; callers check before using
// it.
ImageAdjustSheetState *pageState(QmlHarness &harness) {
    QQuickItem *panel = harness.find(QStringLiteral("image-adjust-panel"));
    return panel ? qobject_cast<ImageAdjustSheetState *>(panel->property("state").value<QObject *>()) : nullptr;
}

} // namespace

// The rotate-and-crop page as the user meets it: the turned photo, the frame dragged over
// it, and what apply, cancel and a photo that cannot be read give back.
class ImageAdjustViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One long session on a 400 × 200 photo: turning it both ways, cropping by a corner, moving
    // the frame, then applying. Later steps build on the turn and crop that earlier ones left.
    void thePhotoTurnsAndIsCroppedAsDragged() {
        FakePlatform platform;
        QmlHarness harness(QSize(800, 640));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        const Opened opened = openAdjust(cornerPhoto());
        QVERIFY(harness.waitForShown(QStringLiteral("image-adjust-canvas")));
        QVERIFY(!harness.isShown(QStringLiteral("image-adjust-loading")));
        QVERIFY2(harness.inaccessibleItems().isEmpty(), qPrintable(harness.inaccessibleItems().join(QStringLiteral("; "))));
        ImageAdjustSheetState *state = pageState(harness);
        QVERIFY(state);
        harness.settle();
        QVERIFY(isNear(near(harness, state->fittedRect(), Qt::TopLeftCorner), Qt::red));
        QVERIFY(isNear(near(harness, state->fittedRect(), Qt::BottomRightCorner), Qt::yellow));

        // A quarter turn to the right puts the bottom left corner at the top left; four
        // bring the photo back; one to the left is three to the right.
        QVERIFY(harness.click(QStringLiteral("image-adjust-rotate-right")));
        harness.settle();
        QVERIFY(isNear(near(harness, state->fittedRect(), Qt::TopLeftCorner), Qt::blue));
        // The photo is twice as wide as high, so after one quarter turn it has to be drawn
        // upright.
        QVERIFY(state->fittedRect().height() > state->fittedRect().width());
        // Together with the turn above these make four, and the count wraps round to 0.
        for (int i = 0; i < 3; ++i)
            QVERIFY(harness.click(QStringLiteral("image-adjust-rotate-right")));
        harness.settle();
        QCOMPARE(state->quarterTurns(), 0);
        QVERIFY(isNear(near(harness, state->fittedRect(), Qt::TopLeftCorner), Qt::red));
        QVERIFY(harness.click(QStringLiteral("image-adjust-rotate-left")));
        harness.settle();
        // One turn to the left from 0 is counted as 3, not as -1, and brings the top right corner,
        // green, to the top left.
        QCOMPARE(state->quarterTurns(), 3);
        QVERIFY(isNear(near(harness, state->fittedRect(), Qt::TopLeftCorner), Qt::green));

        // Dragging the bottom right corner in shades what is left outside the frame; a
        // turn gives the whole photo back.
        QVERIFY(harness.click(QStringLiteral("image-adjust-reset")));
        harness.settle();
        const QQuickItem *canvas = harness.find(QStringLiteral("image-adjust-canvas"));
        const QPointF inset(canvas->property("inset").toDouble(), canvas->property("inset").toDouble());
        // Where a point of the stage lies in the window.
        const auto sceneOf = [&](QPointF onStage) { return canvas->mapToScene(onStage + inset); };
        QRectF fitted = state->fittedRect();
        // Pressed a little inside the corner, where a person's pointer lands.
        drag(harness.window(), sceneOf(fitted.bottomRight() - QPointF(5, 5)), sceneOf(fitted.center() - QPointF(5, 5)));
        harness.settle();
        QVERIFY2(std::abs(state->crop().right - 0.5) < 0.02, qPrintable(QString::number(state->crop().right)));
        QVERIFY(std::abs(state->crop().bottom - 0.5) < 0.02);
        // The top left quarter is still inside the frame and keeps its full colour; the bottom
        // right one is now outside it.
        QVERIFY(isNear(near(harness, fitted, Qt::TopLeftCorner), Qt::red));
        const QColor shaded = near(harness, fitted, Qt::BottomRightCorner);
        // 255 × 0.55 is about 140 for red and green, and blue stays 0. Unshaded yellow would be
        // 115 off in two channels, far outside the tolerance of 30.
        QVERIFY2(isNear(shaded, QColor(140, 140, 0), 30), qPrintable(shaded.name())); // yellow under 45 % black
        QVERIFY(harness.click(QStringLiteral("image-adjust-rotate-right")));
        harness.settle();
        QCOMPARE(state->crop(), CropFractions());
        // Turns the photo back to where it was, so that the following drags work on the wide shape
        // again.
        QVERIFY(harness.click(QStringLiteral("image-adjust-rotate-left")));

        // The frame dragged by its middle past the left edge stops there, its size kept.
        harness.settle();
        // Measured again because the two turns have laid the photo out anew.
        fitted = state->fittedRect();
        // Turns fractions of the drawn photo into a point in the window: (0, 0) is its top left
        // and (1, 1) its bottom right. A negative fraction lies outside it to the left.
        const auto onStage = [&](double fx, double fy) {
            return sceneOf(fitted.topLeft() + QPointF(fx * fitted.width(), fy * fitted.height()));
        };
        // Crops to the top left quarter once more, since the turn gave the whole photo back. The
        // middle of the frame is then at (0.25, 0.25).
        drag(harness.window(), onStage(1, 1) - QPointF(5, 5), onStage(0.5, 0.5) - QPointF(5, 5));
        // Grabbed by its middle, the frame moves a quarter of the width to the right and spans
        // 0.25 to 0.75.
        drag(harness.window(), onStage(0.25, 0.25), onStage(0.5, 0.25));
        QVERIFY(std::abs(state->crop().left - 0.25) < 0.02);
        // The pointer travels 0.52 to the left, which would put the left edge at -0.27. It is held
        // at exactly 0 while the right edge ends at 0.5, so the frame was shifted and not
        // squeezed.
        drag(harness.window(), onStage(0.5, 0.25), onStage(-0.02, 0.25));
        QCOMPARE(state->crop().left, 0.0);
        QVERIFY(std::abs(state->crop().right - 0.5) < 0.02);

        // Applied: the cropped photo as a PNG under the photo's name, and the page is gone.
        QVERIFY(harness.click(QStringLiteral("image-adjust-apply")));
        QVERIFY(harness.waitFor([&] { return opened.done(); }));
        QCOMPARE(navigator.depth(), 0);
        const auto file = opened.file();
        QVERIFY(file.has_value());
        QCOMPARE(file->name, QStringLiteral("reef.png"));
        QCOMPARE(file->contentType, QStringLiteral("image/png"));
        const QImage result = QImage::fromData(file->bytes, "png");
        // Half of 400 × 200 is 200 × 100. The crop follows whole pointer positions on a scaled
        // photo, so one percent of the original size is allowed either way.
        QVERIFY2(std::abs(result.width() - 200) <= 4 && std::abs(result.height() - 100) <= 2,
                 qPrintable(QStringLiteral("%1x%2").arg(result.width()).arg(result.height())));
        // Of the coloured corners only the red one lies in the quarter that was kept; the other
        // corners of the result fall on the gray between them.
        QVERIFY(cornersAre(result, Qt::red, Qt::gray, Qt::gray, Qt::gray));
    }

    // The Cancel button and the Escape key both complete the routine with an empty result, and the
    // navigator is back at depth 0. The second page is opened only after the first has finished,
    // since both use the same item names.
    void cancellingOrEscapeGivesNothing() {
        FakePlatform platform;
        QmlHarness harness(QSize(800, 640));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        const Opened cancelled = openAdjust(cornerPhoto());
        QVERIFY(harness.waitForShown(QStringLiteral("image-adjust-canvas")));
        QVERIFY(harness.click(QStringLiteral("image-adjust-cancel")));
        QVERIFY(harness.waitFor([&] { return cancelled.done(); }));
        QVERIFY(!cancelled.file().has_value());

        const Opened escaped = openAdjust(cornerPhoto());
        QVERIFY(harness.waitForShown(QStringLiteral("image-adjust-canvas")));
        harness.press(Qt::Key_Escape);
        QVERIFY(harness.waitFor([&] { return escaped.done(); }));
        QVERIFY(!escaped.file().has_value());
        QCOMPARE(navigator.depth(), 0);
    }

    // With bytes that do not decode, the page shows a message in place of the canvas. Rotate and
    // reset cannot be clicked, but apply still works and hands back the very same file: bytes,
    // name and content type.
    void aPhotoThatCannotBeReadComesBackUnchanged() {
        FakePlatform platform;
        QmlHarness harness(QSize(800, 640));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        const PickedImageFile unreadable{QByteArray("no picture in here"), QStringLiteral("scan.jpg"),
                                         QStringLiteral("image/jpeg")};
        const Opened opened = openAdjust(unreadable);
        QVERIFY(harness.waitForShown(QStringLiteral("image-adjust-failed")));
        QCOMPARE(harness.text(QStringLiteral("image-adjust-failed")), UiCopy::t(QStringLiteral("photoAdjustFail")));
        QVERIFY(!harness.isShown(QStringLiteral("image-adjust-canvas")));
        QVERIFY(!harness.click(QStringLiteral("image-adjust-rotate-left")));
        QVERIFY(!harness.click(QStringLiteral("image-adjust-reset")));
        QVERIFY(harness.click(QStringLiteral("image-adjust-apply")));
        QVERIFY(harness.waitFor([&] { return opened.done(); }));
        QCOMPARE(opened.file(), std::optional<PickedImageFile>(unreadable));
    }

    // Pictures for looking at the page: PELARVINDE_SHOTS names the folder.
    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1280, 860), QSize(480, 760)}) {
                // Built anew for each picture, so size and theme are in place before the page
                // opens and no crop is carried over.
                FakePlatform platform;
                QmlHarness harness(size, dark);
                AppNavigator navigator;
                QVERIFY(harness.hostNavigator(&navigator));
                const Opened opened = openAdjust({pngOf(cameraImage(QSize(1600, 1000))), QStringLiteral("reef.jpg"),
                                                  QStringLiteral("image/png")});
                QVERIFY(harness.waitForShown(QStringLiteral("image-adjust-canvas")));
                ImageAdjustSheetState *state = pageState(harness);
                harness.settle();
                const QRectF fitted = state->fittedRect();
                // Moves the crop corner through the state object, in stage coordinates, without
                // mouse events. It ends 30 % in from the right and 25 % up from the bottom, so
                // both the frame and the shaded part show in the picture.
                state->beginDrag(fitted.right(), fitted.bottom());
                state->dragTo(fitted.right() - fitted.width() * 0.3, fitted.bottom() - fitted.height() * 0.25);
                state->endDrag();
                harness.settle();
                QTest::qWait(300);
                harness.grab().save(QStringLiteral("%1/image-adjust-%2-%3x%4.png")
                                        .arg(folder, dark ? "dark" : "light")
                                        .arg(size.width())
                                        .arg(size.height()));
                // Closes the page and waits for its routine to end while the harness and navigator
                // are still alive; both are destroyed at the end of this round.
                QVERIFY(harness.click(QStringLiteral("image-adjust-cancel")));
                QVERIFY(harness.waitFor([&] { return opened.done(); }));
            }
        }
    }
};

PELARVINDE_TEST(ImageAdjustViewsTest)
#include "tst_imageadjustviews.moc"
