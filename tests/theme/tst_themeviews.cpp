/*
 * Builds small QML windows around the application's module and checks the theme singleton, the
 * backdrop, the glass panels and the scrolling views as they really run. Each test makes a fake
 * platform, then a View from a piece of QML, finds items by objectName and reads their properties,
 * sends input or looks at the drawn pixels. The fake must come before the View, and a test checks
 * that the window was built before it uses an item. Whatever needs the event loop, such as
 * animations, loaders and rendering, is awaited with the QTRY macros. Some glass checks depend on
 * whether the renderer can blur.
 */
#include "fakeplatform.h"
#include "qmlharness.h"
#include "rootview.h"
#include "testregistry.h"
#include "theme/apptheme.h"
#include "theme/pelarsurfaces.h"
#include "theme/themecontroller.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QWheelEvent>
#include <QtMath>
#include <memory>

namespace {

// A window built from `body` (the inside of a Window), with the application's module.
struct View {
    // Declared before the window so that it is destroyed after it; the window's items still need
    // their engine while they go.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    // The body is set between a fixed header and the closing brace of the Window, so it may hold
    // several items side by side. The engine and the controller have to be ready before create(),
    // which already evaluates the bindings.
    explicit View(const QByteArray &body, ThemeController *controller = nullptr) {
        prepareEngine(engine);
        if (controller) AppTheme::useThemeController(engine, controller);
        QQmlComponent component(&engine);
        // The QML comes from this string; the URL only gives it a name for error messages and a
        // base for relative paths.
        component.setData("import QtQuick\nimport QtQuick.Window\nimport Pelarvinde\n"
                          "Window { width: 400; height: 300; visible: true\n" +
                              body + "\n}",
                          QUrl(QStringLiteral("qrc:/themeview.qml")));
        // A mistake in the body, or a root that is no window, leaves the pointer null. The reason
        // goes to the log, and the tests stop at their QVERIFY(view.window).
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window) qWarning().noquote() << component.errorString();
    }
    // Gives null without a window and when nothing of that name and type exists. Names are
    // searched through the whole object tree, so one used twice finds just one of them.
    template <typename T = QQuickItem> T *find(const char *name) const {
        return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
};

// One step is one notch of a common mouse wheel, 120 units. The minus sign makes positive steps
// scroll down, towards a larger contentY. The event is delivered before the call returns, but the
// view may move only later, hence the QTRY checks after it.
void wheel(QQuickWindow *window, QPointF at, int steps) {
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}

} // namespace

class ThemeViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void singletonFollowsTheControllerAndAnimates() {
        testing::FakePlatform fake;
        ThemeController controller(ThemeController::Mode::Light);
        // The probe binds to the singleton, so reading its properties shows what any item in the
        // application would see.
        View view("Item { objectName: 'probe'; property color bg: AppTheme.colors.background;"
                  " property bool dark: AppTheme.dark; property string mode: AppTheme.mode;"
                  " property color panel: AppTheme.surfaces.panelFill }",
                  &controller);
        QVERIFY(view.window);
        auto *probe = view.find<QObject>("probe");
        QCOMPARE(probe->property("bg").value<QColor>(), QColor::fromRgba(0xFFE8F0F6));
        QCOMPARE(probe->property("mode").toString(), QStringLiteral("light"));

        controller.setMode(ThemeController::Mode::Dark);
        // The flag and the mode switch at once, without waiting for the colours; only those are
        // animated.
        QVERIFY(probe->property("dark").toBool());
        QCOMPARE(probe->property("mode").toString(), QStringLiteral("dark"));
        // The colours blend over a fifth of a second, then settle on the dark ones.
        QTRY_COMPARE_WITH_TIMEOUT(probe->property("bg").value<QColor>(), QColor::fromRgba(0xFF0B1C2C), 2000);
        // Read only after the background has arrived, when the panel colour must have settled too.
        QCOMPARE(probe->property("panel").value<QColor>(), QColor::fromRgba(0x3D101E2C));
    }

    void toggleFromTheViewIsStored() {
        testing::FakePlatform fake;
        // Set before the view exists, so the toggle starts from a dark screen; with nothing
        // stored, "light" is then the only right result.
        fake.appearance.setPrefersDark(true);
        View view("Item { objectName: 'probe'; function flip() { AppTheme.toggle() } }");
        QVERIFY(view.window);
        // Within one thread the call runs directly, so the preference can be read on the next
        // line.
        QMetaObject::invokeMethod(view.find<QObject>("probe"), "flip");
        QCOMPARE(fake.preferences.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("light"));
    }

    void backdropShowsThePictureAndLetsInputThrough() {
        testing::FakePlatform fake;
        // The mouse area comes first and so lies beneath the backdrop. A click counts there only
        // if the backdrop does not take it.
        View view("MouseArea { objectName: 'under'; anchors.fill: parent; property int clicks: 0;"
                  " onClicked: clicks++ }\n"
                  "AtmosphereBackdrop { anchors.fill: parent }");
        QVERIFY(view.window);
        auto *backdrop = view.find("atmosphere-backdrop");
        QVERIFY(backdrop);
        // A disabled item gets no mouse events, which is what lets the click below pass.
        QVERIFY(!backdrop->isEnabled());
        auto *picture = view.find("atmosphere-picture");
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready: the bundled file is there
        QCOMPARE(picture->property("fillMode").toInt(), 2);    // Image.PreserveAspectCrop
        // Decoded to cover the screen, not at the file's larger size.
        const QSize screen = view.window->screen()->size();
        // The implicit size of an Image follows the picture as decoded, not the space the item
        // fills.
        const QSizeF decoded(picture->implicitWidth(), picture->implicitHeight());
        // The decoded picture may exceed the screen in one direction at most. For an 800x800
        // screen 1280x800 passes, while 1600x1000 would be more than covering needs.
        QVERIFY2(decoded.width() <= screen.width() || decoded.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(decoded.width()).arg(decoded.height())));
        // The other half of the rule: neither side may fall short. As the picture is never
        // enlarged, this needs a screen no larger than the file.
        QVERIFY(decoded.width() >= screen.width() && decoded.height() >= screen.height());
        QVERIFY(QTest::qWaitForWindowExposed(view.window.get()));
        QTest::mouseClick(view.window.get(), Qt::LeftButton, {}, QPoint(200, 150));
        QCOMPARE(view.find("under")->property("clicks").toInt(), 1);
    }

    // A page that brings its own backdrop (the sign-in page over the shell's) lends it to the
    // glass while it is there; once it goes, the glass blurs the shell's backdrop again.
    void theGlassBlursTheNewestBackdropStillThere() {
        testing::FakePlatform fake;
        View view("AtmosphereBackdrop { objectName: 'shell-backdrop'; anchors.fill: parent }\n"
                  "Loader { objectName: 'page'; anchors.fill: parent; property bool shown: false; active: shown\n"
                  "  sourceComponent: AtmosphereBackdrop { objectName: 'page-backdrop' } }\n"
                  "GlassPanel { objectName: 'glass'; width: 200; height: 100 }");
        QVERIFY(view.window);
        auto *glass = view.find("glass");
        auto *page = view.find("page");
        // Asked afresh on every call, so QTRY_COMPARE can follow the change.
        const auto behind = [glass] { return glass->property("behind").value<QObject *>(); };
        QCOMPARE(behind(), view.find<QObject>("shell-backdrop"));
        page->setProperty("shown", true);
        QTRY_COMPARE(behind(), view.find<QObject>("page-backdrop"));
        page->setProperty("shown", false);
        // The Loader releases its item through a deferred delete, so the glass may change back
        // only after the event loop has run.
        QTRY_COMPARE(behind(), view.find<QObject>("shell-backdrop"));
    }

    void glassPanelWithoutBlurNeitherBlursNorClips() {
        testing::FakePlatform fake;
        // One panel per case, each with a single departure from the defaults; the one named
        // "glass" has none and serves for comparison.
        View view("AtmosphereBackdrop { anchors.fill: parent }\n"
                  "GlassPanel { objectName: 'flat'; width: 200; height: 100; blur: 0 }\n"
                  "GlassPanel { objectName: 'sheet'; y: 150; width: 200; height: 100; topCornersOnly: true }\n"
                  "GlassPanel { objectName: 'floating'; x: 250; width: 200; height: 100; floating: true }\n"
                  "GlassPanel { objectName: 'glass'; x: 250; y: 150; width: 200; height: 100 }\n"
                  "GlassPanel { objectName: 'opaque'; y: 150; width: 200; height: 100; color: '#102030' }");
        QVERIFY(view.window);
        // What floats over the globe takes the dense tint and no blur; other glass is thin.
        auto *floating = view.find("floating");
        // "blur" is the strength asked for, "blurs" tells whether the panel really does it. Here a
        // floating panel must say no.
        QVERIFY(!floating->property("blurs").toBool());
        QCOMPARE(floating->property("color").value<QColor>(), PelarSurfaces::light().floatFill);
        QCOMPARE(view.find("glass")->property("color").value<QColor>(), PelarSurfaces::light().panelFill);
        // Only the strength is checked, because whether the panel blurs also depends on the
        // renderer.
        QVERIFY(view.find("glass")->property("blur").toReal() > 0);
        // An opaque fill would only hide a blur under it.
        QVERIFY(!view.find("opaque")->property("blurs").toBool());
        auto *flat = view.find("flat");
        QCOMPARE(flat->property("borderRadius").toReal(), 28.0);
        QVERIFY(!flat->property("blurs").toBool());
        QVERIFY(!flat->clip());
        const auto *blurLayer = flat->findChild<QQuickItem *>(QStringLiteral("glass-panel-blur"));
        QVERIFY(blurLayer);
        // The layer is a Loader that is always there; with no item in it, a panel without blur
        // carries none of the blur's cost.
        QVERIFY(!blurLayer->property("item").value<QQuickItem *>());
        QVERIFY(!flat->findChild<QQuickItem *>(QStringLiteral("glass-panel-surface"))->clip());
        // A sheet hides its lower corners below its edge.
        QVERIFY(view.find("sheet")->findChild<QQuickItem *>(QStringLiteral("glass-panel-surface"))->clip());
    }

    // Thin glass over a word: where the glass blurs, it shows the blurred backdrop under its
    // tint; where it cannot (the software renderer has no blur), its tint is drawn opaque.
    // Either way nothing of what lies beneath the panel shows through it.
    void glassShowsNothingOfWhatLiesBeneath() {
        testing::FakePlatform fake;
        // The panel is told to blur only the gray ground, which does not include the word. Any
        // trace of the text inside the panel must therefore have come through the glass itself.
        View view("Rectangle { id: ground; anchors.fill: parent; color: 'gray' }\n"
                  "Text { x: 110; y: 110; text: 'beneath'; font.pixelSize: 48 }\n"
                  "GlassPanel { objectName: 'glass'; x: 100; y: 50; width: 200; height: 200; behind: ground;"
                  " color: Qt.rgba(1, 1, 1, 0.3); blur: 12 }");
        QVERIFY(view.window);
        QVERIFY(QTest::qWaitForWindowExposed(view.window.get()));
        auto *glass = view.find("glass");
        // Without blur the loader stays empty and waiting for it would time out.
        if (glass->property("blurs").toBool()) {
            auto *blur = view.find("glass-panel-blur");
            QTRY_COMPARE(blur->property("status").toInt(), 1); // Loader.Ready
        }
        // The panel spans 100 to 300 across and 50 to 250 down, so this area keeps 30 away from
        // every edge, clear of the rounded corners, and still crosses the word.
        QCOMPARE(testing::seeThroughPixels(glass, QRectF(130, 80, 140, 140)), 0);
    }

    void glassBlurSoftensWhatLiesBehindInsideTheRoundedOutline() {
        testing::FakePlatform fake;
        // Black meets white at x = 200, the middle of the panel. The transparent colour adds no
        // tint, so the gray values read below come from the blur alone.
        View view("Item { id: stripes; anchors.fill: parent\n"
                  "  Rectangle { width: 200; height: 300; color: 'black' }\n"
                  "  Rectangle { x: 200; width: 200; height: 300; color: 'white' } }\n"
                  "GlassPanel { objectName: 'glass'; x: 100; y: 50; width: 200; height: 200; behind: stripes;"
                  " color: 'transparent'; blur: 12; borderRadius: 40 }");
        QVERIFY(view.window);
        if (!view.find("glass")->property("blurs").toBool()) {
            // The run that draws with OpenGL must not pass by skipping.
            if (qEnvironmentVariableIsSet("PELARVINDE_REQUIRE_GL")) QFAIL("no OpenGL: the blur was not drawn");
            QSKIP("the software renderer draws no blur");
        }
        QVERIFY(QTest::qWaitForWindowExposed(view.window.get()));
        // Every call grabs a new frame, so the retry below can see the blur appear.
        const auto gray = [&view](int x, int y) { return qGray(view.window->grabWindow().pixel(x, y)); };
        // Next to the edge between black and white the two mix; far from it each stays itself.
        QTRY_VERIFY2(gray(196, 150) > 25, qPrintable(QString::number(gray(196, 150))));
        QVERIFY2(gray(204, 150) < 230, qPrintable(QString::number(gray(204, 150))));
        // 120 and 280 are both 80 away from the border between the stripes, out of the reach of a
        // blur of 12.
        QVERIFY(gray(120, 150) < 25);
        QVERIFY(gray(280, 150) > 230);
        // Outside the rounded corners the blur draws nothing.
        QCOMPARE(gray(102, 52), 0);
        // Both points lie within the panel's rectangle but outside its outline: (102, 52) is about
        // 54 from the corner's centre at (140, 90), beyond the radius of 40. The untouched stripes
        // must show there, hence the exact 0 and 255.
        QCOMPARE(gray(297, 247), 255);
        // The backdrop is captured at the blur's reduced size, not at the panel's.
        const auto *capture = view.find("glass-panel-blur-capture");
        QVERIFY(capture);
        // A quarter of the panel's width of 200.
        QCOMPARE(capture->width(), 50.0);
        // The texture is counted in device pixels and rounded up: 50 at a ratio of 1.25 is 62.5
        // and takes 63.
        const qreal dpr = view.window->effectiveDevicePixelRatio();
        QCOMPARE(capture->property("textureSize").toSize(),
                 QSize(qCeil(capture->width() * dpr), qCeil(capture->height() * dpr)));
    }

    void wheelOverAListThatFitsScrollsTheEnclosingOne() {
        testing::FakePlatform fake;
        // The short list holds 3 * 40 = 120 in a height of 200 and fits; the long one holds 1200
        // in 60. The outer view has 900 to show in a window of 300, so it can scroll as well.
        View view(R"(
            PelarFlickable {
                objectName: "outer"; anchors.fill: parent; contentHeight: 900
                PelarListView {
                    objectName: "short"; y: 0; width: 400; height: 200
                    model: 3; delegate: Rectangle { width: 400; height: 40 }
                }
                PelarListView {
                    objectName: "long"; y: 220; width: 400; height: 60
                    model: 30; delegate: Rectangle { width: 400; height: 40 }
                }
            })");
        QVERIFY(view.window);
        QVERIFY(QTest::qWaitForWindowExposed(view.window.get()));
        auto *outer = view.find("outer");
        auto *shortList = view.find("short");
        auto *longList = view.find("long");
        // A list that fits turns itself non-interactive, and so the wheel goes on to the view
        // around it.
        QVERIFY(!shortList->property("interactive").toBool());
        QVERIFY(longList->property("interactive").toBool());

        wheel(view.window.get(), QPointF(200, 100), 1);
        QTRY_VERIFY(outer->property("contentY").toReal() > 0);

        // Back to the top first: the long list must lie at 220 to 280 again for the wheel at y =
        // 250 to hit it.
        outer->setProperty("contentY", 0);
        wheel(view.window.get(), QPointF(200, 250), 1);
        QTRY_VERIFY(longList->property("contentY").toReal() > 0);
        // Checked once the long list has moved, so the wheel was surely handled, and by that list
        // alone.
        QCOMPARE(outer->property("contentY").toReal(), 0.0);
    }

    void scrollBarShowsOnlyWhenThereIsSomethingToScroll() {
        testing::FakePlatform fake;
        // Two rows take 80 of 200 and need no bar; forty rows take 1600.
        View view(R"(
            PelarListView { objectName: "short"; width: 200; height: 200; model: 2
                            delegate: Rectangle { width: 200; height: 40 } }
            PelarListView { objectName: "long"; x: 200; width: 200; height: 200; model: 40
                            delegate: Rectangle { width: 200; height: 40 } })");
        QVERIFY(view.window);
        QVERIFY(QTest::qWaitForWindowExposed(view.window.get()));
        // The bar is looked up inside the given list, since both lists have one of the same name.
        const auto bar = [&](const char *list) {
            return view.find(list)->findChild<QQuickItem *>(QStringLiteral("scroll-bar-vertical"));
        };
        QTRY_COMPARE(bar("long")->property("policy").toInt(), 2); // ScrollBar.AlwaysOn
        QCOMPARE(bar("long")->width(), 10.0);
        // The bar exists in the short list too; it is kept hidden by its policy and not left out.
        QCOMPARE(bar("short")->property("policy").toInt(), 1); // ScrollBar.AlwaysOff
    }
};

PELARVINDE_TEST(ThemeViewsTest)
#include "tst_themeviews.moc"
