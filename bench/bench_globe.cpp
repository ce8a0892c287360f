// The globe's cost: (1) placing 5,000 points on screen (projection, far-side test, the
// model's change notes) against a plain loop over the same coordinates; (2) frames per
// second while the globe spins with 2,000 site cells against the bare textured sphere, in
// one window, the two shown in turn; (3) the real application signing the demo diver in against the local
// service: from the hand-over of the session to the first frame that draws the globe,
// against the same signed-in shell whose home view holds no globe. Run it under Xvfb
// for a real renderer:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/test/bench/bench_globe
#include "api/httppelarvindeapi.h"
#include "apprun.h"
#include "benchsettle.h"
#include "benchtiming.h"
#include "fakeplatform.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/globe/globecontroller.h"
#include "widgets/map/tileservices.h"
#include "platform/framepacing.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlAbstractUrlInterceptor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <vector>

namespace {

QList<GlobePoint> randomPoints(int count) {
    QRandomGenerator rng(7);
    QList<GlobePoint> points;
    for (int i = 0; i < count; ++i) {
        GlobePoint p;
        p.id = QString::number(i);
        p.latitude = rng.bounded(160.0) - 80;
        p.longitude = rng.bounded(360.0) - 180;
        p.label = p.id;
        points << p;
    }
    return points;
}

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Spin {
    double fps = 0;
    // Processor time a frame: every thread's (the software rasteriser's among them), the
    // window's thread's and the render thread's.
    double cpuMsPerFrame = 0;
    double guiMsPerFrame = 0;
    double renderMsPerFrame = 0;
};

// Frames the window shows each second while the controller spins its view.
Spin framesPerSecond(QQuickWindow *window, GlobeController &controller, int measureMs) {
    controller.startRotation(0.02);
    std::atomic<int> frames = 0;
    std::atomic<clockid_t> renderClock = CLOCK_THREAD_CPUTIME_ID;
    std::atomic<bool> renderKnown = false;
    const auto counting = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (!renderKnown) {
                clockid_t id;
                if (pthread_getcpuclockid(pthread_self(), &id) == 0) renderClock = id;
                renderKnown = true;
            }
            ++frames;
        },
        Qt::DirectConnection);
    QTest::qWait(300);
    frames = 0;
    const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID), gui = cpuMs(CLOCK_THREAD_CPUTIME_ID),
                 render = renderKnown ? cpuMs(renderClock) : 0;
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(measureMs);
    const int counted = std::max(1, int(frames));
    Spin spin{frames * 1000.0 / double(timer.elapsed()), (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu) / counted,
              (cpuMs(CLOCK_THREAD_CPUTIME_ID) - gui) / counted,
              renderKnown ? (cpuMs(renderClock) - render) / counted : 0};
    QObject::disconnect(counting);
    controller.stopRotation();
    return spin;
}

// The bare sphere and the sphere with its cells, one window, shown in turn so that a drift
// of the machine's speed meets both alike.
void spinning() {
    GlobeController bare;
    GlobeController full;
    full.replacePoints(randomPoints(2000));
    testing::QmlHarness harness(QSize(1600, 1000));
    QQuickItem *root = harness.loadData(R"(import QtQuick
import Pelarvinde
Item {
    id: root
    required property GlobeController bareController
    required property GlobeController fullController
    property bool full: false
    GlobeView {
        anchors.fill: parent
        visible: !root.full
        baseRadius: 380
        controller: root.bareController
    }
    GlobeView {
        anchors.fill: parent
        visible: root.full
        baseRadius: 380
        controller: root.fullController
    }
})",
                                        {{QStringLiteral("bareController"), QVariant::fromValue(&bare)},
                                         {QStringLiteral("fullController"), QVariant::fromValue(&full)}});
    if (!root) {
        std::printf("the globe views did not load: %s\n", qPrintable(harness.error()));
        return;
    }
    constexpr int kRounds = 7;
    std::vector<double> bareFps, fullFps, ratios, bareCpu, fullCpu, bareGui, fullGui, bareRender, fullRender;
    for (int round = 0; round < kRounds; ++round) {
        root->setProperty("full", false);
        const Spin b = framesPerSecond(harness.window(), bare, 1000);
        root->setProperty("full", true);
        const Spin f = framesPerSecond(harness.window(), full, 1000);
        bareFps.push_back(b.fps);
        fullFps.push_back(f.fps);
        bareCpu.push_back(b.cpuMsPerFrame);
        fullCpu.push_back(f.cpuMsPerFrame);
        bareGui.push_back(b.guiMsPerFrame);
        fullGui.push_back(f.guiMsPerFrame);
        bareRender.push_back(b.renderMsPerFrame);
        fullRender.push_back(f.renderMsPerFrame);
        ratios.push_back(b.fps > 0 ? f.fps / b.fps : 0);
    }
    bench::figure("globe.spin", {{"ratio", bench::median(ratios)}});
    std::printf("spinning (median of %d rounds): %.1f fps with 2000 site cells, %.1f fps bare, ratio %.2f "
                "(min %.2f, max %.2f; target >= 0.7)\n",
                kRounds, bench::median(fullFps), bench::median(bareFps), bench::median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  processor time a frame, every thread: %.1f ms with the cells, %.1f ms bare, ratio %.2f\n",
                bench::median(fullCpu), bench::median(bareCpu),
                bench::median(bareCpu) > 0 ? bench::median(fullCpu) / bench::median(bareCpu) : 0.0);
    std::printf(
        "    of it the window's thread %.1f ms against %.1f ms, the render thread %.1f ms against %.1f ms,"
        " the rest (the software rasteriser) %.1f ms against %.1f ms\n",
        bench::median(fullGui), bench::median(bareGui), bench::median(fullRender), bench::median(bareRender),
        bench::median(fullCpu) - bench::median(fullGui) - bench::median(fullRender),
        bench::median(bareCpu) - bench::median(bareGui) - bench::median(bareRender));
}

// (3) The signed-in shell is the root view's file; the run is pointed at one of two copies
// of it: as it is, and with the globe taken out of the home view (its placeholder shows).
class ShellRedirect : public QQmlAbstractUrlInterceptor {
public:
    QUrl target;
    QUrl intercept(const QUrl &url, DataType type) override {
        if (type == QmlFile && target.isValid() &&
            url.path().endsWith(QLatin1String("/root/SignedInPage.qml")))
            return target;
        return url;
    }
};

// The shell's file with its globe component made null; empty when its shape is not found.
QByteArray withoutGlobe(const QByteArray &page) {
    const QByteArray opening = "globeComponent: Component {";
    const qsizetype from = page.indexOf(opening);
    if (from < 0) return {};
    int depth = 0;
    for (qsizetype i = from + opening.size() - 1; i < page.size(); ++i) {
        if (page[i] == '{')
            ++depth;
        else if (page[i] == '}' && --depth == 0)
            return page.left(from) + "globeComponent: null" + page.mid(i + 1);
    }
    return {};
}

QQuickItem *keyed(QQuickWindow *window, const QString &key) {
    return window ? testing::findKeyedItem(window->contentItem(), key) : nullptr;
}

bool onScreen(QQuickItem *item) {
    if (!item || item->width() <= 0 || item->height() <= 0) return false;
    for (QQuickItem *at = item; at; at = at->parentItem())
        if (!at->isVisible() || at->opacity() <= 0) return false;
    return true;
}

struct FirstFrame {
    double shellMs = -1; // the first frame with the shell
    double globeMs = -1; // the first frame with the sphere
    double cellsMs = -1; // the first frame with the diver's site cells
};

class SignInRun {
public:
    SignInRun(testing::FakePlatform &platform, testing::LocalService &service, QString email,
              QString password)
        : m_platform(platform)
        , m_email(std::move(email))
        , m_password(std::move(password)) {
        PelarvindeAppState::Options options;
        options.api.baseUrl = service.baseUrl();
        options.videoCacheFolder = m_videos.path();
        m_app = std::make_unique<AppRun>(std::move(options));
        m_app->engine().addUrlInterceptor(&m_redirect);
        HttpPelarvindeApi::Options apiOptions;
        apiOptions.baseUrl = service.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, apiOptions);
        if (QQuickWindow *window = m_app->window()) window->resize(1600, 1000);
    }
    ~SignInRun() { m_app->engine().removeUrlInterceptor(&m_redirect); }

    bool loaded() const { return m_app->loaded() && m_app->window(); }
    bool waitFor(const std::function<bool()> &condition, int limitMs = 20'000) {
        return bench::settleUntil(m_platform, condition, limitMs);
    }

    // Signs in with the shell's file at `page`, times the frames, and signs out again.
    FirstFrame once(const QUrl &page, bool globe) {
        FirstFrame frame;
        QQuickWindow *window = m_app->window();
        if (!waitFor([&] { return onScreen(keyed(window, QStringLiteral("login-page"))); })) return frame;
        Session session;
        try {
            session = testing::await(m_api->login(m_email, m_password));
        } catch (const std::exception &e) {
            std::printf("the demo diver could not sign in: %s\n", e.what());
            return frame;
        }
        // This computer has seen the diver's first run: no deck, no wizard.
        const QString userId = session.userId.value_or(QString());
        m_platform.preferences.setValue(QStringLiteral("spotlight_seen_build_") + userId, 1);
        m_platform.preferences.setValue(QStringLiteral("intent_wizard_done_") + userId, true);
        m_redirect.target = page;

        // What each frame shows is read while the window's state is handed to the renderer
        // (the window's thread waits then); the time is taken when that frame is swapped.
        enum Stage { Shell, Globe, Cells };
        std::atomic<int> shown[3] = {0, 0, 0}; // 1: seen at a sync, 2: its frame swapped
        std::atomic<qint64> swappedNs[3] = {-1, -1, -1};
        QElapsedTimer clock;
        const auto synced = QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [&] {
                if (!shown[Shell] && onScreen(keyed(window, QStringLiteral("app-shell")))) shown[Shell] = 1;
                if (!shown[Globe] && (onScreen(keyed(window, QStringLiteral("globe-view3d"))) ||
                                      onScreen(keyed(window, QStringLiteral("globe-disc")))))
                    shown[Globe] = 1;
                if (!shown[Cells]) {
                    QQuickItem *sphere = keyed(window, QStringLiteral("globe-sphere"));
                    auto *controller =
                        sphere ? sphere->property("controller").value<GlobeController *>() : nullptr;
                    if (controller && !controller->points()->points().isEmpty()) shown[Cells] = 1;
                }
            },
            Qt::DirectConnection);
        const auto swapped = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [&] {
                for (int s = 0; s < 3; ++s)
                    if (shown[s] == 1) {
                        shown[s] = 2;
                        swappedNs[s] = clock.nsecsElapsed();
                    }
            },
            Qt::DirectConnection);
        clock.start();
        m_app->state().onSignedIn(session);
        const int last = globe ? Cells : Shell;
        waitFor([&] { return shown[last] == 2; });
        QObject::disconnect(synced);
        QObject::disconnect(swapped);
        const auto ms = [&](int s) { return swappedNs[s] < 0 ? -1.0 : double(swappedNs[s]) / 1e6; };
        frame = {ms(Shell), ms(Globe), ms(Cells)};
        // Out again, and the shell's objects gone before the next run.
        waitFor([] { return false; }, 300);
        m_app->state().signOut();
        waitFor([&] { return onScreen(keyed(window, QStringLiteral("login-page"))); });
        testing::flushDeferredDeletes();
        waitFor([] { return false; }, 300);
        return frame;
    }

private:
    testing::FakePlatform &m_platform;
    QString m_email;
    QString m_password;
    QTemporaryDir m_videos;
    ShellRedirect m_redirect;
    std::unique_ptr<AppRun> m_app;
    std::unique_ptr<HttpPelarvindeApi> m_api;
};

void firstGlobeFrame(testing::FakePlatform &platform) {
    // The application's clock starts at the time the service reads.
    platform.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
    testing::LocalService service;
    if (!service.start(0, {QStringLiteral("--seed-demo")})) {
        std::printf("first frame: the local service did not start\n");
        return;
    }
    tileservices::setServiceBases(service.baseUrl(), service.baseUrl());
    QFile account(service.dataDir() + QStringLiteral("/demo-account.txt"));
    QFile shell(QStringLiteral(":/Pelarvinde/root/SignedInPage.qml"));
    QTemporaryDir pages;
    if (!account.open(QIODevice::ReadOnly) || !shell.open(QIODevice::ReadOnly) || !pages.isValid()) {
        std::printf("first frame: no demo account or no shell page\n");
        return;
    }
    const QStringList lines = QString::fromUtf8(account.readAll()).split(QLatin1Char('\n'));
    const QByteArray real = shell.readAll();
    const QByteArray bare = withoutGlobe(real);
    if (bare.isEmpty()) {
        std::printf("first frame: the shell page no longer names its globe component\n");
        return;
    }
    // Both copies are compiled from their text, each once before it is timed.
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(pages.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return QUrl();
        return QUrl::fromLocalFile(file.fileName());
    };
    const QUrl withGlobe = write(QStringLiteral("ShellWithGlobe.qml"), real);
    const QUrl emptyHome = write(QStringLiteral("ShellWithoutGlobe.qml"), bare);
    SignInRun run(platform, service, lines.value(0), lines.value(1));
    if (!run.loaded() || withGlobe.isEmpty() || emptyHome.isEmpty()) {
        std::printf("first frame: the application did not load\n");
        return;
    }
    run.once(withGlobe, true);
    run.once(emptyHome, false);
    constexpr int kRounds = 5;
    std::vector<double> globe, cells, shellWithGlobe, empty, ratios;
    for (int i = 0; i < kRounds; ++i) {
        // In turn, so that a drift of the machine's speed meets both alike.
        const FirstFrame g = run.once(withGlobe, true);
        const FirstFrame e = run.once(emptyHome, false);
        if (g.globeMs < 0 || e.shellMs < 0) {
            std::printf("first frame: round %d did not draw (globe %.1f, empty %.1f)\n", i + 1, g.globeMs,
                        e.shellMs);
            continue;
        }
        globe.push_back(g.globeMs);
        cells.push_back(g.cellsMs);
        shellWithGlobe.push_back(g.shellMs);
        empty.push_back(e.shellMs);
        ratios.push_back(g.globeMs / e.shellMs);
    }
    std::printf("first frame after sign-in (median of %zu rounds): globe %.1f ms, empty home view %.1f ms, "
                "ratio %.2f "
                "(min %.2f, max %.2f)\n",
                ratios.size(), bench::median(globe), bench::median(empty), bench::median(ratios),
                ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end()),
                ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  with the globe: the shell's first frame %.1f ms, the diver's site cells %.1f ms\n",
                bench::median(shellWithGlobe), bench::median(cells));
}

} // namespace

int main(int argc, char **argv) {
    // Frames asked for as the application asks for them.
    platform::drawFramesWithoutIdleWait();
    QGuiApplication app(argc, argv);
    testing::FakePlatform platform;
    // One part alone when named ("placing", "spinning", "first-frame"), for a profiler.
    const QString only = app.arguments().value(1);
    const auto runs = [&only](const char *part) { return only.isEmpty() || only == QLatin1String(part); };

    // (1) Placement.
    if (runs("placing")) {
        const QList<GlobePoint> points = randomPoints(5000);
        GlobeController controller;
        controller.viewBuilt(1600, 1000);
        controller.setBaseRadius(380);
        controller.replacePoints(points);
        double lat = 20, lon = 0;
        const double placed = bench::medianMs(101, [&] {
            lon += 0.5;
            controller.turnTo({lat, lon}, false);
        });
        std::vector<QPointF> out(points.size());
        constexpr double rad = 3.14159265358979323846 / 180;
        const double plain = bench::medianMs(101, [&] {
            lon += 0.5;
            const double r = controller.sphereRadius(), s0 = std::sin(lat * rad), c0 = std::cos(lat * rad);
            for (qsizetype i = 0; i < points.size(); ++i) {
                const double phi = points[i].latitude * rad, dl = (points[i].longitude - lon) * rad;
                const double cosc = s0 * std::sin(phi) + c0 * std::cos(phi) * std::cos(dl);
                out[size_t(i)] =
                    cosc > 0 ? QPointF(800 + r * std::cos(phi) * std::sin(dl),
                                       500 - r * (c0 * std::sin(phi) - s0 * std::cos(phi) * std::cos(dl)))
                             : QPointF(-1, -1);
            }
            bench::sink = out[0].x();
        });
        std::printf(
            "placing 5000 points: %.3f ms a frame, plain loop %.3f ms, ratio %.2f (target <= 3, < 2 ms)\n",
            placed, plain, placed / plain);
        bench::figure("globe.placement", {{"ms", placed}, {"ratio", placed / plain}});
    }

    // (2) Spinning.
    if (runs("spinning")) spinning();

    // (3) The first frame after sign-in.
    if (runs("first-frame")) firstGlobeFrame(platform);
    return 0;
}
