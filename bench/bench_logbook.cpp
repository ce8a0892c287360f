// The logbook page with 10,000 dives, in a window: the time from the service's answer to the
// first drawn frame of its rows (taking the dives over, ordering, grouping, the running
// figures and the search texts, then the rows in view drawn), and one search keystroke to
// its drawn frame (filter, group, the rows in view), each against a plain loop that copies
// the same rows, scans their texts for the query and shows the hits as plain rows in a
// window of its own, timed to its drawn frame the same way, turn about in the same rounds.
// The same keystrokes at 50,000 dives show how the worst grows from 10,000 (linearly: 5
// times). The plain rows show one line of text each where the page's rows show a card:
// the ratio includes what the page's rows draw beyond that, and the built page and the plain
// rows are each drawn again in full as well (nothing made, every item drawn): what no
// keystroke's frame can go below.
// Targets: a keystroke at most 2× that loop and under 16 ms; the first page under 16 ms; the
// worst keystroke at 50,000 dives at most 5× the one at 10,000.
#include "api/records/divelistitem.h"
#include "benchtiming.h"
#include "fakeplatform.h"
#include "features/logbook/logbookpagestate.h"
#include "framewatch.h"
#include "l10n/uicopy.h"
#include "platform/framepacing.h"
#include "qmlharness.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 15;

QList<DiveListItem> benchDives(int count) {
    static const char *sites[] = {"Blue Hole", "Ras Mohammed", "Thistlegorm", "Zeelandbrug", "Gavershoek"};
    static const char *countries[] = {"EG", "EG", "EG", "NL", "NL"};
    QList<DiveListItem> dives;
    dives.reserve(count);
    const QDateTime start(QDate(2005, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        DiveListItem d;
        d.id = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-%1").arg(i, 12, 10, QLatin1Char('0'));
        d.startedAt = Instant::fromDateTime(start.addSecs(qint64(i) * 21'600));
        d.number = i + 1;
        d.durationS = 2400 + i % 1800;
        d.maxDepthM = 8.0 + (i % 320) / 10.0;
        d.siteName = QString::fromLatin1(sites[i % 5]);
        d.siteCountryCode = QString::fromLatin1(countries[i % 5]);
        if (i % 3 == 0) d.notes = QStringLiteral("Turtle at the reef edge, current from the north");
        d.buddyNames = {QStringLiteral("Mara"), QStringLiteral("Joost")};
        if (i % 4 == 0) {
            d.tripId = QStringLiteral("trip-%1").arg(i / 40);
            d.tripName = QStringLiteral("Trip %1").arg(i / 40);
        }
        dives << d;
    }
    return dives;
}

// The baseline: copy the rows and scan their texts; the hits' site names are its rows.
QStringList plainScan(const QList<DiveListItem> &dives, const QString &query) {
    QList<DiveListItem> copy = dives;
    copy.detach();
    QStringList hits;
    for (const DiveListItem &d : std::as_const(copy)) {
        const bool hit = d.siteName.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.notes.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.tripName.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.buddyNames.join(QLatin1Char(' ')).contains(query, Qt::CaseInsensitive);
        if (hit) hits << d.siteName.value_or(QString());
    }
    return hits;
}

// The load average over the last minute, as the kernel reports it.
double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

// The page in a window of its own, with its state.
struct PageWindow {
    LogbookPageState state{LogbookPageState::Services{}};
    testing::QmlHarness harness{QSize(1600, 1000)};
    bool loaded = false;
    PageWindow() {
        loaded = harness.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}});
        harness.settle();
    }
    void take(const QList<DiveListItem> &dives) {
        LogbookPageState::LoadResult result;
        result.own = dives;
        result.total = dives.size();
        state.applyLoad(std::move(result));
    }
};

// The plain rows in a window of their own.
struct PlainWindow {
    testing::QmlHarness harness{QSize(1600, 1000)};
    QQuickItem *list = nullptr;
    PlainWindow() {
        list = harness.loadData(R"(
import QtQuick
import Pelarvinde
ListView {
    anchors.fill: parent
    property var rows: []
    model: rows
    delegate: PelarText { required property string modelData; text: modelData; height: 56 }
})");
        harness.settle();
    }
};

// The milliseconds of the last `toFrame` spent in `work` itself (the state's part); the rest
// is polishing, making the rows' items and drawing.
double lastHandledMs = 0;

// Runs `work` and the event loop to its drawn frame in `harness`'s window, once the window
// has drawn what `prepare` changed.
double toFrame(testing::QmlHarness &harness, const std::function<void()> &prepare, const std::function<void()> &work) {
    prepare();
    harness.settle();
    QTest::qWait(20);
    bench::FrameWatch watch(harness.window());
    return watch.measure(
        [&] {
            QElapsedTimer handled;
            handled.start();
            work();
            lastHandledMs = double(handled.nsecsElapsed()) / 1e6;
        },
        [] { return true; });
}

struct Paired {
    double ms = 0, baseMs = 0, ratio = 0, handledMs = 0;
};

// The window's items drawn again in full with nothing made: a change of the whole window's
// opacity, timed back at full opacity, as every first frame is drawn.
double redrawnMs(testing::QmlHarness &harness) {
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    bench::FrameWatch watch(harness.window());
    watch.measure([&] { root->setOpacity(0.999); }, [] { return true; });
    return watch.measure([&] { root->setOpacity(1); }, [] { return true; });
}

// Both sides in the same rounds, turn about, so that a busy machine slows both alike; the
// ratio is the median of the rounds' own ratios.
Paired paired(int rounds, const std::function<double()> &work, const std::function<double()> &base) {
    std::vector<double> times, baseTimes, ratios, handled;
    for (int round = 0; round < rounds; ++round) {
        double ms = 0, baseMs = 0, handledMs = 0;
        if (round % 2 == 0) {
            ms = work();
            handledMs = lastHandledMs;
            baseMs = base();
        } else {
            baseMs = base();
            ms = work();
            handledMs = lastHandledMs;
        }
        times.push_back(ms);
        baseTimes.push_back(baseMs);
        ratios.push_back(ms / baseMs);
        handled.push_back(handledMs);
    }
    return {bench::median(times), bench::median(baseTimes), bench::median(ratios), bench::median(handled)};
}

QStringList kQueries{QStringLiteral("r"),       QStringLiteral("re"),    QStringLiteral("reef"),
                     QStringLiteral("ras moh"), QStringLiteral(">= 20"), QStringLiteral("20 m"),
                     QStringLiteral("2011"),    QStringLiteral("trip 12")};

// The worst keystroke of the queries: each typed after the text before it.
Paired worstKeystroke(PageWindow &page, PlainWindow &plain, const QList<DiveListItem> &dives, bool print) {
    Paired worst;
    for (const QString &q : kQueries) {
        const QString before = q.left(q.size() - 1);
        const Paired key = paired(
            kRuns,
            [&] {
                return toFrame(page.harness, [&] { page.state.setSearchText(before); },
                               [&] { page.state.setSearchText(q); });
            },
            [&] {
                return toFrame(plain.harness, [&] { plain.list->setProperty("rows", plainScan(dives, before)); },
                               [&] { plain.list->setProperty("rows", plainScan(dives, q)); });
            });
        if (print)
            std::printf("keystroke \"%s\": %.2f ms (handled in %.2f ms; plain %.2f ms, ratio %.2f, %d rows)\n",
                        qPrintable(q), key.ms, key.handledMs, key.baseMs, key.ratio, page.state.diveRows()->count());
        if (key.ratio > worst.ratio) worst.ratio = key.ratio;
        if (key.ms > worst.ms) worst.ms = key.ms;
    }
    page.state.setSearchText(QString());
    return worst;
}

} // namespace

int main(int argc, char **argv) {
    // Frames asked for as the application asks for them.
    platform::drawFramesWithoutIdleWait();
    QGuiApplication app(argc, argv);
    testing::FakePlatform platform;
    UiCopy::bind(QStringLiteral("en"));
    const QList<DiveListItem> dives = benchDives(10'000);
    // "--query Q" for a profiler: that keystroke alone, at 10,000 dives.
    const QStringList args = app.arguments();
    const qsizetype queryAt = args.indexOf(QStringLiteral("--query"));
    const bool oneQuery = queryAt > 0 && queryAt + 1 < args.size();
    if (oneQuery) kQueries = {args[queryAt + 1]};

    PageWindow page;
    PlainWindow plain;
    if (!page.loaded || !plain.list) {
        std::fprintf(stderr, "the logbook page did not load: %s\n", qPrintable(page.harness.error()));
        return 1;
    }
    std::printf("dives: %d, rounds: %d, load average at the start: %.2f\n", int(dives.size()), kRuns, loadAverage());
    // The first answer loads the rows' types.
    page.take(dives);
    page.harness.settle();
    const Paired firstPage = oneQuery ? Paired{} : paired(
        kRuns,
        [&] { return toFrame(page.harness, [&] { page.take({}); }, [&] { page.take(dives); }); },
        [&] {
            return toFrame(plain.harness, [&] { plain.list->setProperty("rows", QStringList()); },
                           [&] { plain.list->setProperty("rows", plainScan(dives, QString())); });
        });
    std::printf("first page after the answer, to its drawn frame: %.2f ms (taken in %.2f ms; plain copy, scan and "
                "rows %.2f ms, ratio %.2f)\n",
                firstPage.ms, firstPage.handledMs, firstPage.baseMs, firstPage.ratio);
    bench::figure("logbook.firstpage", {{"ms", firstPage.ms}, {"ratio", firstPage.ratio}});

    const Paired worst = worstKeystroke(page, plain, dives, true);
    std::printf("worst keystroke at 10,000 dives: %.2f ms, ratio %.2f (targets: ratio <= 2, < 16 ms) %s\n", worst.ms,
                worst.ratio, worst.ratio <= 2.0 && worst.ms < 16.0 ? "met" : "NOT met");
    bench::figure("logbook.keystroke", {{"ms", worst.ms}, {"ratio", worst.ratio}});
    if (oneQuery) return 0;

    // The floor: both windows as the last keystroke left them, drawn again in full.
    std::vector<double> pageRedraws, plainRedraws, redrawRatios;
    plain.list->setProperty("rows", plainScan(dives, QString()));
    for (int round = 0; round < kRuns; ++round) {
        pageRedraws.push_back(redrawnMs(page.harness));
        plainRedraws.push_back(redrawnMs(plain.harness));
        redrawRatios.push_back(pageRedraws.back() / plainRedraws.back());
    }
    std::printf("the built page and the plain rows drawn again in full: %.2f ms and %.2f ms, ratio %.2f\n",
                bench::median(pageRedraws), bench::median(plainRedraws), bench::median(redrawRatios));

    const QList<DiveListItem> more = benchDives(50'000);
    page.take(more);
    page.harness.settle();
    const Paired larger = worstKeystroke(page, plain, more, false);
    std::printf("worst keystroke at 50,000 dives: %.2f ms, %.2f times the one at 10,000 (target <= 5)\n", larger.ms,
                larger.ms / worst.ms);
    bench::figure("logbook.keystroke50k", {{"ms", larger.ms}, {"ratio", larger.ms / worst.ms}});
    std::printf("load average at the end: %.2f\n", loadAverage());
    return 0;
}
