// The trip dossier on a trip of 300 dives and 200 surface moments over 30 days: the time
// from the journal's answer to the first frame drawn after it was taken in, against a plain
// list of the same 500 rows answered by the same fake service and drawn as text. Both
// screens are open and drawn, their request sent, when the answer is let go.
// Targets: at most 2× the plain rows and under 150 ms. A larger trip (300 dives and 500 surface
// moments) is timed beside it the same way, with no target of its own. Each screen, once all
// built, is also drawn again in full: what no first frame can go below.
// Each kind of screen opens again and again in one window of its own, as the application opens
// its screens in its one window: a new window per opening would also compile the renderer's
// shaders and draw the glyphs of a new context, which the application does once a run.
#include "api/httppelarvindeapi.h"
#include "benchtiming.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/trips/tripdossierpagestate.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "platform/framepacing.h"
#include "qmlharness.h"
#include "widgets/navigator/appnavigator.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using testing::FakeReply;

namespace {

constexpr int kTripRuns = 9;

constexpr int kTripDives = 300;

QByteArray tripBenchMoments(int surface) {
    QByteArray items;
    for (int i = 0; i < kTripDives + surface; ++i) {
        const bool dive = i < kTripDives;
        const int day = 1 + i % 30;
        const QByteArray n = QByteArray::number(i);
        items += (i ? "," : "") + QByteArray(R"({"id":"m)") + n + R"(","kind":")" + (dive ? "dive" : "surface") +
                 R"(","dive_id":)" + (dive ? "\"d" + n + "\"" : QByteArray("null")) + R"(,"title":"Moment )" + n +
                 R"(","occurred_at":"2024-06-)" + (day < 10 ? "0" : "") + QByteArray::number(day) + "T" +
                 (i % 2 ? "09" : "15") + R"(:00:00Z","latitude":)" + QByteArray::number(27 + (i % 30) * 0.01) +
                 R"(,"longitude":)" + QByteArray::number(34 + (i % 17) * 0.01) + R"(,"photo_count":)" +
                 QByteArray::number(i % 3) + R"(,"heart_count":)" + QByteArray::number(i % 4) + "}";
    }
    return R"({"items":[)" + items + "]}";
}

// Wall time, which the targets are about, and the process's processor time beside it, which
// a machine busy with other work disturbs less.
struct TripClock {
    QElapsedTimer wall;
    double cpuStart = 0;
    static double cpuMs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    void start() {
        cpuStart = cpuMs();
        wall.start();
    }
};

struct TripTimes {
    double wallMs = 0;
    double cpuMs = 0;
    // Until the frame's scene was taken over from the main thread; the rest is drawing it.
    double syncMs = 0;
    // The same screen, all built, drawn again in full: the floor under its first frame.
    double redrawMs = 0;
};

// Finer than the harness's wait, whose 10 ms steps would round both figures up.
bool tripWaitUntil(const std::function<bool()> &done, int limitMs = 10'000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) return false;
        QTest::qWait(1);
    }
    return true;
}

struct TripBenchService {
    testing::FakeService fake;
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    std::shared_ptr<testing::ReplyGate> gate = std::make_shared<testing::ReplyGate>();
    explicit TripBenchService(const QByteArray &moments) {
        fake.start();
        armJournal(moments);
        fake.route("GET", "/categories", FakeReply::json(200, R"({"items":[]})"));
        fake.route("GET", "/trips", FakeReply::json(200, R"({"items":[]})"));
        fake.route("GET", "/trips/{t}/journal-link", FakeReply::json(200, R"({"active":false})"));
        fake.route("GET", "/trips/{t}/viewers", FakeReply::json(200, R"({"items":[]})"));
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
    }
    // The journal's answer for the next opening, held until `answer`.
    void armJournal(const QByteArray &moments) {
        gate = std::make_shared<testing::ReplyGate>();
        FakeReply journal = FakeReply::json(200, moments);
        journal.gate = gate;
        fake.route("GET", "/trips/{t}/moments", journal);
        fake.clearLog();
    }
    // Once the screen asked for the journal and has drawn itself, the clock starts and the
    // answer goes.
    void asked(testing::QmlHarness &harness) {
        tripWaitUntil([&] { return fake.count("GET", "/trips/t1/moments") == 1; });
        QTest::qWait(100);
        harness.settle();
    }
    void answer(TripClock &timer) {
        timer.start();
        gate->open();
    }
};

// Stamped on the render thread as it swaps the first frame synchronised once the screen has
// taken the answer in (`taken`, set on the main thread, which the synchronising blocks).
// Waiting for a swap on the main thread instead would count a frame of the turning loading
// ring still on its way, or miss the screen's own frame and count the next one, and would
// add whatever the screen does after its first frame in the same pass of events (the
// dossier's rows out of view), which is not in that frame.
struct TripFrameStamp {
    std::atomic<bool> taken = false;
    std::atomic<bool> synced = false;
    std::atomic<double> wallMs = -1;
    std::atomic<double> cpuMs = -1;
    std::atomic<double> syncMs = -1;
    QMetaObject::Connection sync, swap;
    TripFrameStamp(QQuickWindow *window, const TripClock &timer) {
        sync = QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window,
            [this, &timer] {
                if (synced || !taken) return;
                syncMs = double(timer.wall.nsecsElapsed()) / 1e6;
                synced = true;
            },
            Qt::DirectConnection);
        swap = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this, &timer] {
                if (!synced || wallMs >= 0) return;
                cpuMs = TripClock::cpuMs() - timer.cpuStart;
                wallMs = double(timer.wall.nsecsElapsed()) / 1e6;
            },
            Qt::DirectConnection);
    }
    ~TripFrameStamp() {
        QObject::disconnect(sync);
        QObject::disconnect(swap);
    }
};

TripTimes tripDrawn(testing::QmlHarness &harness, TripFrameStamp &stamp) {
    harness.window()->update();
    tripWaitUntil([&] { return stamp.wallMs >= 0; }, 1000);
    return {stamp.wallMs, stamp.cpuMs, stamp.syncMs};
}

// Once the screen has made all it makes after its first frame, every item is drawn again (a
// change of the whole window's opacity) and nothing is made. The frame timed is the one back
// at full opacity, as every first frame is drawn: left at 0.999, the next opening's first frame
// would be drawn with no opaque node at all.
double tripRedrawn(testing::QmlHarness &harness) {
    QTest::qWait(300);
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QSignalSpy drawn(harness.window(), &QQuickWindow::frameSwapped);
    root->setOpacity(0.999);
    drawn.wait(1000);
    drawn.clear();
    QElapsedTimer wall;
    wall.start();
    root->setOpacity(1);
    drawn.wait(1000);
    return double(wall.nsecsElapsed()) / 1e6;
}

// One window, its service and navigator, for every opening of the dossier.
struct DossierWindow {
    testing::FakePlatform platform;
    TripBenchService service;
    testing::QmlHarness harness{QSize(1280, 800)};
    AppNavigator navigator;
    explicit DossierWindow(const QByteArray &moments) : service(moments) {
        harness.hostNavigator(&navigator);
        harness.settle();
    }
};

TripTimes openDossierOnce(DossierWindow &w, const QByteArray &moments, int count) {
    TripBenchService &service = w.service;
    testing::QmlHarness &harness = w.harness;
    AppNavigator &navigator = w.navigator;
    service.armJournal(moments);
    TripServices services;
    services.api = service.api.get();
    Session session;
    session.accessToken = QStringLiteral("tok");
    services.session = [session] { return session; };
    CatalogGroup trip;
    trip.id = QStringLiteral("t1");
    trip.kind = QStringLiteral("trip");
    trip.name = QStringLiteral("Red Sea");
    QCoro::Task<> shown = showTripDossierPage(services, trip);
    service.asked(harness);
    QQuickItem *page = harness.find(QStringLiteral("trip-dossier-page"));
    auto *state = page ? qobject_cast<TripDossierPageState *>(page->property("state").value<QObject *>()) : nullptr;
    const auto loaded = [&] { return state && !state->loading() && state->momentList().size() == count; };
    TripClock timer;
    TripFrameStamp stamp(harness.window(), timer);
    if (state) QObject::connect(state, &TripDossierPageState::changed, state, [&] { stamp.taken = loaded(); });
    service.answer(timer);
    tripWaitUntil(loaded);
    TripTimes times = tripDrawn(harness, stamp);
    times.redrawMs = tripRedrawn(harness);
    navigator.closeAll();
    QTest::qWait(50);
    return times;
}

QCoro::Task<> tripPlainLoad(HttpPelarvindeApi *api, QQuickItem *view, std::atomic<bool> *flag) {
    const TripMomentList got = co_await api->listTripMoments(QStringLiteral("tok"), QStringLiteral("t1"));
    QStringList rows;
    for (const TripMoment &m : got.items)
        rows << m.title;
    view->setProperty("rows", rows);
    *flag = true;
}

// The same rows through the same client, drawn as one line of text each.
struct PlainWindow {
    testing::FakePlatform platform;
    TripBenchService service;
    testing::QmlHarness harness{QSize(1280, 800)};
    QQuickItem *list = nullptr;
    explicit PlainWindow(const QByteArray &moments) : service(moments) {
        list = harness.loadData(R"(
import QtQuick
import Pelarvinde
ListView {
    anchors.fill: parent
    property var rows: []
    model: rows
    delegate: PelarText { required property string modelData; text: modelData }
})");
    }
};

TripTimes openPlainOnce(PlainWindow &w, const QByteArray &moments) {
    TripBenchService &service = w.service;
    testing::QmlHarness &harness = w.harness;
    QQuickItem *list = w.list;
    service.armJournal(moments);
    harness.settle();
    TripClock timer;
    TripFrameStamp stamp(harness.window(), timer);
    list->setProperty("rows", QStringList());
    harness.settle();
    QCoro::Task<> loading = tripPlainLoad(service.api.get(), list, &stamp.taken);
    service.asked(harness);
    service.answer(timer);
    tripWaitUntil([&] { return bool(stamp.taken); });
    TripTimes times = tripDrawn(harness, stamp);
    times.redrawMs = tripRedrawn(harness);
    return times;
}

double tripMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TripFigures {
    double dossier = 0, plain = 0, ratio = 0, dossierCpu = 0, plainCpu = 0, cpuRatio = 0;
    double dossierRedraw = 0, plainRedraw = 0, redrawRatio = 0;
    double dossierSync = 0, plainSync = 0;
};

TripFigures tripMeasure(int surface, int runs) {
    const QByteArray moments = tripBenchMoments(surface);
    const int count = kTripDives + surface;
    DossierWindow dw(moments);
    PlainWindow pw(moments);
    openDossierOnce(dw, moments, count); // the first opening also loads the QML types
    openPlainOnce(pw, moments);
    std::vector<double> dossier, plain, ratios, dossierCpu, plainCpu, cpuRatios, dossierRedraw, plainRedraw,
        redrawRatios, dossierSync, plainSync;
    for (int run = 0; run < runs; ++run) {
        TripTimes d, p;
        if (run % 2 == 0) {
            d = openDossierOnce(dw, moments, count);
            p = openPlainOnce(pw, moments);
        } else {
            p = openPlainOnce(pw, moments);
            d = openDossierOnce(dw, moments, count);
        }
        dossier.push_back(d.wallMs);
        plain.push_back(p.wallMs);
        ratios.push_back(d.wallMs / p.wallMs);
        dossierCpu.push_back(d.cpuMs);
        plainCpu.push_back(p.cpuMs);
        cpuRatios.push_back(d.cpuMs / p.cpuMs);
        dossierRedraw.push_back(d.redrawMs);
        plainRedraw.push_back(p.redrawMs);
        redrawRatios.push_back(d.redrawMs / p.redrawMs);
        dossierSync.push_back(d.syncMs);
        plainSync.push_back(p.syncMs);
    }
    return {tripMedian(dossier),       tripMedian(plain),       tripMedian(ratios),
            tripMedian(dossierCpu),    tripMedian(plainCpu),    tripMedian(cpuRatios),
            tripMedian(dossierRedraw), tripMedian(plainRedraw), tripMedian(redrawRatios),
            tripMedian(dossierSync),   tripMedian(plainSync)};
}

} // namespace

int main(int argc, char **argv) {
    // Frames asked for as the application asks for them (QT_QPA_UPDATE_IDLE_TIME=5 in the
    // environment times them as the platform's default does).
    platform::drawFramesWithoutIdleWait();
    QGuiApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    // "--runs N" for a profiler's slower runs: N openings of each, and no larger trip.
    const QStringList args = app.arguments();
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    const int runs = runsAt > 0 && runsAt + 1 < args.size() ? std::max(1, args[runsAt + 1].toInt()) : kTripRuns;
    const TripFigures trip = tripMeasure(200, runs);
    std::printf("answer to first frame, dossier of 300 dives and 200 moments over 30 days: %.1f ms; "
                "500 plain rows: %.1f ms; ratio %.2f (%d runs)\n",
                trip.dossier, trip.plain, trip.ratio, runs);
    std::printf("  of which: until the frame's scene was handed to the drawing: dossier %.1f ms; plain rows %.1f ms\n",
                trip.dossierSync, trip.plainSync);
    std::printf("processor time of the same: dossier %.1f ms; plain rows %.1f ms; ratio %.2f\n", trip.dossierCpu,
                trip.plainCpu, trip.cpuRatio);
    std::printf("the built screens drawn again in full: dossier %.1f ms; plain rows %.1f ms; ratio %.2f\n",
                trip.dossierRedraw, trip.plainRedraw, trip.redrawRatio);
    bench::figure("trip.dossier", {{"ms", trip.dossier}, {"ratio", trip.ratio}});
    std::printf("targets: ratio <= 2.00 and under 150 ms: %s\n",
                trip.ratio <= 2.0 && trip.dossier < 150 ? "met" : "missed");
    if (runs != kTripRuns) return 0;
    const TripFigures larger = tripMeasure(500, 5);
    std::printf("the same for 300 dives and 500 moments: dossier %.1f ms; 800 plain rows: %.1f ms; ratio %.2f "
                "(processor %.1f ms against %.1f ms, %.2f; 5 runs)\n",
                larger.dossier, larger.plain, larger.ratio, larger.dossierCpu, larger.plainCpu, larger.cpuRatio);
    return 0;
}
