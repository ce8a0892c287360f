// The statistics for 10,000 dives. First the local service's answer (the scan and every
// figure, as JSON text) against one bare SQLite scan of the same rows and columns in the
// same run (target: within 3 times the scan and under 150 ms). Then the statistics page
// from the service's answer (held until the page waits for it) to its first complete
// frame, against the page of an empty answer (target: within 2 times), and the floors under
// it: a frame of the page with all of it made, and that frame after the answer is held (the
// page as it would be were its rows free to make), against the same empty page.
// Usage: bench_stats [--dives N] [--page-only] [--narrow] (a 900 x 700 window, where more
// of the page lies below its edge, instead of 1600 x 1000)
#include "accounts.h"
#include "api/httppelarvindeapi.h"
#include "api/records/statsrecords.h"
#include "data/jsonparse.h"
#include "benchtiming.h"
#include "framewatch.h"
#include "dives.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/dashboard/stats/statspagestate.h"
#include "platform/detached.h"
#include "platform/framepacing.h"
#include "qmlharness.h"
#include "service.h"
#include "statsscan.h"
#include "widgets/navigator/appnavigator.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <string>
#include <nlohmann/json.hpp>

namespace {

constexpr qint64 kBaseMs = 1'420'000'000'000; // January 2015

QByteArray statsAnswer(localservice::Service &svc, const QString &userId) {
    nlohmann::json years = localservice::yearsAvailable(svc, userId);
    const auto dives = localservice::scanDives(svc, userId, std::nullopt, std::nullopt);
    return QByteArray::fromStdString(localservice::statsOf(dives, std::move(years)).dump());
}

// The page opens on its spinner and asks; from the moment the service's held answer goes
// to the first frame that shows it. `heldMs`: until the state holds the answer's figures
// (the bytes arrive within about a millisecond, then reading and working out);
// `madeMs`: until the rows it shows are made too, which happens inside the state's notice
// of its new rows. With `againMs`, also the frame after its sections are all made: the
// list moved by one pixel, so that all of it is drawn anew.
double pageFrameMs(testing::QmlHarness &harness, testing::FakeService &fake, HttpPelarvindeApi &api,
                   const Session &session, const QByteArray &answer, double *heldMs = nullptr,
                   double *madeMs = nullptr, double *againMs = nullptr) {
    const auto gate = std::make_shared<testing::ReplyGate>();
    testing::FakeReply reply = testing::FakeReply::json(200, answer);
    reply.gate = gate;
    fake.route("GET", "/me/stats", reply);
    fake.clearLog();
    runDetached(showStatsPage(&api, session, FiguresHooks{}), "stats");
    QQuickItem *page = nullptr;
    if (!QTest::qWaitFor([&] { return (page = harness.find(QStringLiteral("stats-page"))) != nullptr; }, 10'000) ||
        !fake.waitForRequests(1, 10'000))
        return -1;
    auto *state = page->property("state").value<StatsPageState *>();
    // The page fades in as it opens. Timed once it shows in full, the empty page as the other:
    // a frame drawn mid-fade blends every part and the whole barrier under them.
    const auto shownInFull = [page] {
        for (const QQuickItem *item = page; item; item = item->parentItem())
            if (item->opacity() < 1) return false;
        return true;
    };
    if (!QTest::qWaitFor(shownInFull, 5'000)) return -1;
    harness.settle();
    QElapsedTimer sinceOpened;
    double held = -1;
    QObject context;
    QObject::connect(state, &StatsPageState::viewChanged, &context, [&] {
        if (held < 0 && state->body() != QLatin1String("loading")) held = double(sinceOpened.nsecsElapsed()) / 1e6;
    });
    bench::FrameWatch watch(harness.window());
    const double ms = watch.measure([&] {
        sinceOpened.start();
        gate->open();
    }, [&] { return state->body() != QLatin1String("loading"); });
    if (ms < 0) std::fprintf(stderr, "no frame after the answer\n");
    if (heldMs) *heldMs = held;
    if (madeMs) *madeMs = watch.readyMs();
    if (againMs) {
        QQuickItem *list = harness.find(QStringLiteral("stats-scroll"));
        harness.settle();
        *againMs = !list ? -1 : watch.measure([&] { list->setProperty("contentY", list->property("contentY").toDouble() + 1); },
                                              [] { return true; });
    }
    AppNavigator::current()->closeAll();
    QTest::qWait(50);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    // Frames asked for as the application asks for them.
    platform::drawFramesWithoutIdleWait();
    QGuiApplication app(argc, argv);
    int count = 10'000;
    bool pageOnly = false, narrow = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--dives" && i + 1 < argc) count = QByteArray(argv[i + 1]).toInt();
        pageOnly = pageOnly || QByteArray(argv[i]) == "--page-only";
        narrow = narrow || QByteArray(argv[i]) == "--narrow";
    }

    QTemporaryDir dir;
    localservice::ServiceConfig config;
    config.dataDir = dir.path();
    config.passwordRounds = 1;
    localservice::Service svc(config);
    QString error;
    if (!svc.open(&error)) {
        std::fprintf(stderr, "the service did not open: %s\n", qPrintable(error));
        return 1;
    }
    const QString userId = localservice::createUser(svc, QStringLiteral("bench@example.org"), QStringLiteral("x"), true);
    svc.store().write([&] {
        QStringList sites;
        for (int s = 0; s < 60; ++s) {
            const QString id = localservice::newId();
            svc.store().exec(QStringLiteral("INSERT INTO sites (id, user_id, name, country_code, created_at)"
                                            " VALUES (?, ?, ?, ?, 0)"),
                             {id, userId, QStringLiteral("Site %1").arg(s),
                              QStringList{"NL", "EG", "ID", "PH", "MX", "ES"}.at(s % 6)});
            sites << id;
        }
        for (int i = 0; i < count; ++i) {
            localservice::Json doc = {{"duration_s", 2400 + i % 1200},
                                      {"max_depth_m", 6 + (i * 7) % 400 / 10.0},
                                      {"mean_depth_m", 4 + (i * 7) % 200 / 10.0},
                                      {"water_temp_c", 8 + (i % 200) / 10.0},
                                      {"site_id", sites[i % sites.size()].toStdString()},
                                      {"cylinders",
                                       {{{"size_l", 12}, {"start_bar", 200}, {"end_bar", 50 + i % 40},
                                         {"gasmix", {{"o2", i % 3 ? 0.21 : 0.32}, {"he", i % 17 ? 0 : 0.2}}}}}}};
            localservice::insertDive(svc, userId, localservice::newId(), kBaseMs + qint64(i) * 8 * 3600'000, doc);
        }
    });

    QByteArray answer = statsAnswer(svc, userId);
    if (!pageOnly) {
        // One bare scan: the same statement and columns, every value read, nothing worked out.
        const double scanMs = bench::medianMs(9, [&] {
            const auto rows = svc.store().rows(localservice::diveScanSql(),
                                               {userId, std::numeric_limits<qint64>::min(),
                                                std::numeric_limits<qint64>::max()});
            bench::sink = bench::sink + double(rows.size());
        });
        const double answerMs = bench::medianMs(9, [&] { answer = statsAnswer(svc, userId); });
        std::printf("statistics of %d dives: answer %.1f ms, bare scan %.1f ms, ratio %.2f (target <= 3, < 150 ms)\n",
                    count, answerMs, scanMs, answerMs / scanMs);
        if (count == 10'000) bench::figure("stats.answer", {{"ms", answerMs}, {"ratio", answerMs / scanMs}});
        QList<localservice::ScannedDive> scanned;
        const double readMs = bench::medianMs(5, [&] {
            scanned = localservice::scanDives(svc, userId, std::nullopt, std::nullopt);
        });
        const double figuresMs = bench::medianMs(5, [&] {
            bench::sink = bench::sink + double(localservice::statsOf(scanned, nlohmann::json::array()).size());
        });
        nlohmann::json figures;
        const double yearsMs = bench::medianMs(5, [&] {
            bench::sink = bench::sink + double(localservice::yearsAvailable(svc, userId).size());
        });
        figures = localservice::statsOf(scanned, nlohmann::json::array());
        const double textMs = bench::medianMs(5, [&] { bench::sink = bench::sink + double(figures.dump().size()); });
        std::printf("  of which: reading the dives %.1f ms, the figures %.1f ms, the years %.1f ms, the JSON text %.1f ms\n",
                    readMs, figuresMs, yearsMs, textMs);
    }

    // The page, against a fake service that hands over this answer or an empty one.
    testing::FakePlatform platform;
    testing::FakeService fake;
    fake.start();
    HttpPelarvindeApi::Options options;
    options.baseUrl = fake.baseUrl().toString();
    HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, options);
    Session session;
    session.accessToken = QStringLiteral("tok");
    AppNavigator navigator;
    AppNavigator::setCurrent(&navigator);
    const QSize window = narrow ? QSize(900, 700) : QSize(1600, 1000);
    testing::QmlHarness harness(window);
    harness.hostNavigator(&navigator);
    const QByteArray empty = R"({"years_available":[],"summary":{"dive_count":0}})";
    QList<double> full, bare, fullHeld, bareHeld, fullMade, bareMade, again, unmade;
    // The first opening loads the page's types.
    pageFrameMs(harness, fake, api, session, answer);
    for (int round = 0; round < 15; ++round) {
        double held = -1, made = -1;
        bare << pageFrameMs(harness, fake, api, session, empty, &held, &made);
        bareHeld << held;
        bareMade << made;
        double moved = -1;
        full << pageFrameMs(harness, fake, api, session, answer, &held, &made, &moved);
        fullHeld << held;
        fullMade << made;
        again << moved;
        unmade << held + moved;
    }
    for (QList<double> *list : {&full, &bare, &fullHeld, &bareHeld, &fullMade, &bareMade, &again, &unmade})
        std::sort(list->begin(), list->end());
    const double f = full[full.size() / 2], b = bare[bare.size() / 2];
    std::printf("statistics page at %d x %d, answer to first complete frame: %.1f ms, empty page %.1f ms, ratio %.2f"
                " (target <= 2)\n", window.width(), window.height(), f, b, f / b);
    // The figure of 10,000 dives is "stats.page", that of 50,000 "stats.page50k".
    const std::string pageKey = count == 10'000 ? "stats.page" : "stats.page" + std::to_string(count / 1000) + "k";
    bench::figure(pageKey.c_str(), {{"ms", f}, {"ratio", f / b}});
    const auto mid = [](const QList<double> &list) { return list[list.size() / 2]; };
    std::printf("  of which: until the page's state holds the answer's figures %.1f ms (empty %.1f ms), until the rows"
                " it shows are made %.1f ms (empty %.1f ms), then to the frame's swap\n",
                mid(fullHeld), mid(bareHeld), mid(fullMade), mid(bareMade));
    // The floor: a frame of the whole page with nothing left to make or read.
    const double floorMs = again[again.size() / 2];
    std::printf("  the page's frame once made (moved by a pixel): %.1f ms, ratio to the empty page %.2f\n", floorMs,
                floorMs / b);
    // What the page would take were its rows free to make: holding the answer, then that frame.
    const double unmadeMs = mid(unmade);
    std::printf("  with its rows free to make (held, then that frame): %.1f ms, ratio to the empty page %.2f\n", unmadeMs,
                unmadeMs / b);
    // What of it is reading the answer's text into the page's record, against reading it
    // through a whole tree.
    const double readMs = bench::medianMs(5, [&] {
        bench::sink = bench::sink + double(LogbookStatsView::fromJsonText(answer).gasSeries.size());
    });
    const double treeMs = bench::medianMs(5, [&] {
        Json body;
        parseJsonText(answer, body);
        bench::sink = bench::sink + double(LogbookStatsView::fromJson(body).gasSeries.size());
    });
    std::printf("  of which: reading the answer (%lld bytes) %.1f ms (through a whole tree %.1f ms)\n",
                static_cast<long long>(answer.size()), readMs, treeMs);
    AppNavigator::setCurrent(nullptr);
    return 0;
}
