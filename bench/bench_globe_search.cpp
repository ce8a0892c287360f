// One keystroke of the globe's search palette with 10,000 hits in hand, grouped and drawn:
// the real search state and palette in a window, timed from the key press to the frame
// that shows the palette anew. Two keys: the one that empties the field, after which the
// account's recent searches and the service's suggestions (10,000 of them) are grouped
// into the discovery rows; and a letter typed while the answer for the query before it is
// shown (10,000 hits, grouped by layer), whose own answer is still on its way; for the letter
// also its answer, held until the palette has drawn the key, from the moment it is let go to
// the frame that shows its hits grouped: what the user waits for after typing.
// The yardstick is a plain loop that filters the same hits by their label into rows of two
// texts, shown by the same row view in the same window, timed the same way; it has no answer
// to wait for, so its letter is its key.
// Targets: at most twice the plain loop, and under 16 ms (one frame). A frame of the same
// window with nothing changed is timed too, and one of the window emptied (the renderer's
// own floor): no keystroke's frame comes sooner. Frames are asked for as the application
// asks for them; QT_QPA_UPDATE_IDLE_TIME=5 in the environment gives the platform's default
// wait for the same figures. Run it under Xvfb for a real renderer:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/test/bench/bench_globe_search
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "benchsettle.h"
#include "benchtiming.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "framewatch.h"
#include "features/globe/globeselectioncontroller.h"
#include "features/globe/search/globesearchstate.h"
#include "l10n/uicopy.h"
#include "platform/framepacing.h"
#include "qmlharness.h"
#include "shell/globeselection.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

using testing::FakeReply;

namespace {

constexpr int kHits = 10'000;
constexpr int kRounds = 9;

// The service's answer: sites of every layer, places and schools, in the sections the
// discovery rows group by.
QByteArray hitsAnswer() {
    const QString photo = QStringLiteral(
        "data:image/"
        "png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGPQyp8OAAH3ATEdPoPNAAAAAElFTkSuQmCC");
    static const char *kinds[] = {"site", "site", "place", "site", "site"};
    static const char *layers[] = {"own", "external", "", "other", "own"};
    static const char *sections[] = {"recent", "nearby", "popular", "last", ""};
    QByteArray items;
    for (int i = 0; i < kHits; ++i) {
        QString item =
            QStringLiteral(
                R"({"kind":"%1","label":"Reef %2 Zeeland","subtitle":"%3 duiklocaties · Nederland",)"
                R"("lat":%4,"lon":%5,"country_code":"NL","site_count":%6,"dive_count":%7)")
                .arg(QLatin1String(kinds[i % 5]))
                .arg(i)
                .arg(i % 40)
                .arg(51.0 + (i % 100) * 0.01)
                .arg(3.0 + (i % 100) * 0.01)
                .arg(i % 7)
                .arg(i % 11);
        if (i % 5 == 2)
            item += QStringLiteral(R"(,"place_kind":"city")");
        else
            item +=
                QStringLiteral(R"(,"site_id":"s-%1","layer":"%2")").arg(i).arg(QLatin1String(layers[i % 5]));
        if (i % 3 == 0) item += QStringLiteral(R"(,"region":"Zeeland")");
        // Every hit has a picture, inline: a row without one would show its country's flag
        // from the flag service outside.
        item += QStringLiteral(R"(,"photo_url":"%1")").arg(photo);
        if (*sections[i % 5])
            item += QStringLiteral(R"(,"section":"%1")").arg(QLatin1String(sections[i % 5]));
        items += (i ? "," : "") + item.toUtf8() + "}";
    }
    return "{\"items\":[" + items + "]}";
}

// The yardstick's rows: a title and a second line a row, nothing else worked out.
class PlainRows : public QAbstractListModel {
public:
    struct Row {
        QString title;
        QString subtitle;
    };
    void reset(std::vector<Row> rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        const Row &row = m_rows[size_t(index.row())];
        switch (role) {
        case Qt::UserRole:
            return QStringLiteral("plain-%1").arg(index.row());
        case Qt::UserRole + 2:
            return row.title;
        case Qt::UserRole + 3:
            return row.subtitle;
        case Qt::UserRole + 7:
            return index.row();
        case Qt::UserRole + 8:
            return false;
        default:
            return QString();
        }
    }
    QHash<int, QByteArray> roleNames() const override {
        return {{Qt::UserRole, "rowKey"},          {Qt::UserRole + 1, "key"},    {Qt::UserRole + 2, "title"},
                {Qt::UserRole + 3, "subtitle"},    {Qt::UserRole + 4, "photo"},  {Qt::UserRole + 5, "icon"},
                {Qt::UserRole + 6, "countryCode"}, {Qt::UserRole + 7, "entry"},  {Qt::UserRole + 8, "active"},
                {Qt::UserRole + 9, "catalogKey"},  {Qt::UserRole + 10, "header"}};
    }

private:
    std::vector<Row> m_rows;
};

void plainFilter(const QList<GlobeSearchHit> &hits, const QString &query, PlainRows &model) {
    std::vector<PlainRows::Row> rows;
    for (const GlobeSearchHit &hit : hits)
        if (hit.label.contains(query, Qt::CaseInsensitive))
            rows.push_back({hit.label, hit.subtitle.value_or(QString())});
    model.reset(std::move(rows));
}

struct Timing {
    double handledMs = -1; // the key's own handling
    double handledCpuMs = -1; // the window thread's processor time in it, steadier on a busy host
    double frameMs = -1;   // to the frame that shows what it changed
    // Where that frame's time went, each from the key press: the window's thread done
    // (handling, then polishing: the views make their rows there), the scene taken over,
    // its drawing recorded, and the swap, in which this renderer rasterizes.
    double syncStartMs = -1;
    double syncedMs = -1;
    double renderedMs = -1;
    // Frames swapped after the key whose scene was taken before its handling ended (none,
    // when the key's whole work runs in its press), and those that follow the shown one
    // within a quarter of a second (pictures read off the window's thread, a second
    // layout pass): each is a frame the user waits for too.
    double framesBefore = 0;
    double framesAfter = 0;
};

// Presses the key and waits for the first frame whose state was taken after its handling.
Timing keyToFrame(QQuickWindow *window, const std::function<void()> &press) {
    std::atomic<bool> handled = false, synced = false;
    std::atomic<qint64> swappedNs = -1, syncStartNs = -1, syncedNs = -1, renderedNs = -1;
    QElapsedTimer clock;
    const auto sync = QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            if (!synced && handled) {
                syncStartNs = clock.nsecsElapsed();
                synced = true;
            }
        },
        Qt::DirectConnection);
    // The first time each later step of that frame is reached.
    const auto stamp = [&](void (QQuickWindow::*step)(), std::atomic<qint64> &at) {
        return QObject::connect(
            window, step, window,
            [&] {
                if (synced && at < 0) at = clock.nsecsElapsed();
            },
            Qt::DirectConnection);
    };
    const auto syncEnd = stamp(&QQuickWindow::afterSynchronizing, syncedNs);
    const auto render = stamp(&QQuickWindow::afterRendering, renderedNs);
    const auto swap = stamp(&QQuickWindow::frameSwapped, swappedNs);
    std::atomic<int> before = 0, after = 0;
    const auto count = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (!synced) ++before;
            else if (swappedNs >= 0 && clock.nsecsElapsed() > swappedNs) ++after;
        },
        Qt::DirectConnection);
    Timing t;
    clock.start();
    const auto threadCpuNs = [] {
        timespec at{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
        return qint64(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
    };
    const qint64 cpuFrom = threadCpuNs();
    press();
    t.handledMs = double(clock.nsecsElapsed()) / 1e6;
    t.handledCpuMs = double(threadCpuNs() - cpuFrom) / 1e6;
    handled = true;
    window->update();
    // The loop waits for events and is woken every millisecond: a wait that sleeps between
    // its looks (QTest::qWaitFor sleeps 10 ms) would hold the frame back by as much.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    tick.start();
    QElapsedTimer limit;
    limit.start();
    while (swappedNs < 0 && limit.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (swappedNs < 0) std::printf("no frame came after the key\n");
    const qint64 shownNs = swappedNs;
    while (clock.nsecsElapsed() - shownNs < 250'000'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    for (const auto &connection : {sync, syncEnd, render, swap, count})
        QObject::disconnect(connection);
    t.framesBefore = before;
    t.framesAfter = after;
    const auto ms = [](qint64 ns) { return ns < 0 ? -1 : double(ns) / 1e6; };
    t.frameMs = ms(swappedNs);
    t.syncStartMs = ms(syncStartNs);
    t.syncedMs = ms(syncedNs);
    t.renderedMs = ms(renderedNs);
    return t;
}

// A key's press alone, handled as the window's events are, with nothing else run before
// its frame: QTest's key click runs the event loop between the press and the release, in
// which a frame for the press may start and hold back the one the timing waits for. A
// user's release comes long after the frame.
void press(QQuickWindow *window, int key) {
    const char ascii = QTest::keyToAscii(Qt::Key(key));
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier,
                      ascii ? QString(QChar::fromLatin1(ascii)) : QString());
}
void release(QQuickWindow *window, int key) {
    const char ascii = QTest::keyToAscii(Qt::Key(key));
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier,
                      ascii ? QString(QChar::fromLatin1(ascii)) : QString());
}

// The keys, named so that a profiler can tell the two apart.
[[gnu::noinline]] void paletteKey(QQuickWindow *window, int key) {
    press(window, key);
}
[[gnu::noinline]] void plainKey(QQuickWindow *window, int key, const std::function<void()> &edited) {
    press(window, key);
    edited();
}

} // namespace

int main(int argc, char **argv) {
    // Frames asked for as the application asks for them (QT_QPA_UPDATE_IDLE_TIME=5 in the
    // environment times them as the platform's default does).
    platform::drawFramesWithoutIdleWait();
    QGuiApplication app(argc, argv);
    testing::FakePlatform platform;
    UiCopy::bind(QStringLiteral("en"));

    testing::FakeService service;
    if (!service.start()) {
        std::printf("the fake service did not start\n");
        return 1;
    }
    const QByteArray answer = hitsAnswer();
    // The suggestions of an empty field come late, so that their answer never lands inside
    // a timed keystroke; the answer of "re" waits for `held` while one is set.
    std::shared_ptr<testing::ReplyGate> held;
    service.route("GET", "/globe/search", [answer, &held](const testing::FakeRequest &request) {
        FakeReply reply = FakeReply::json(200, answer);
        const QString q = request.query.queryItemValue(QStringLiteral("q"));
        if (q == QLatin1String("re")) reply.gate = held;
        return q.isEmpty() ? reply.after(1'500) : reply;
    });
    service.route("GET", "/operators/directory/search", FakeReply::json(200, R"({"items":[]})"));
    const QList<GlobeSearchHit> hits =
        GlobeSearchResult::fromJson(nlohmann::ordered_json::parse(answer.toStdString())).items;

    HttpPelarvindeApi::Options options;
    options.baseUrl = service.baseUrl().toString();
    HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, options);
    Session session;
    session.accessToken = QStringLiteral("tok");
    session.userId = QStringLiteral("u1");
    GlobeSelectionController selection;
    selection.setActiveLayers({QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")});
    GlobeSearchState::Services services;
    services.api = &api;
    services.session = [&session] { return session; };
    services.prefs = &platform.preferences;
    GlobeSearchState search(std::move(services), &selection);
    GlobeSearchController opener;
    PlainRows plain;

    testing::QmlHarness harness(QSize(1600, 1000));
    QQuickItem *root =
        harness.loadData(R"(import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde
Item {
    id: root
    required property GlobeSearchState searchState
    required property GlobeSearchController searchOpener
    required property var plainRows
    GlobeSearchBar {
        x: 40
        y: 24
        width: 720
        state: root.searchState
        opener: root.searchOpener
    }
    TextField {
        objectName: "plain-field"
        x: 840
        y: 24
        width: 720
    }
    PelarListView {
        x: 840
        y: 90
        width: 720
        height: 760
        clip: true
        model: root.plainRows
        delegate: GlobeSearchRow {
            width: ListView.view.width
        }
    }
})",
                         {{QStringLiteral("searchState"), QVariant::fromValue(&search)},
                          {QStringLiteral("searchOpener"), QVariant::fromValue(&opener)},
                          {QStringLiteral("plainRows"), QVariant::fromValue<QObject *>(&plain)}});
    if (!root) {
        std::printf("the palette did not load: %s\n", qPrintable(harness.error()));
        return 1;
    }
    QQuickWindow *window = harness.window();
    QQuickItem *field = harness.find(QStringLiteral("search-field"));
    QQuickItem *plainField = harness.find(QStringLiteral("plain-field"));
    // The yardstick's field is filtered for by hand after each of its keys.
    auto plainEdited = [&] { plainFilter(hits, plainField->property("text").toString(), plain); };

    // The palette open on an empty field, the suggestions in.
    opener.open();
    field->forceActiveFocus();
    if (!bench::settleUntil(platform, [&] { return search.entryCount() > kHits / 2; })) {
        std::printf("the suggestions did not come: %d entries\n", search.entryCount());
        return 1;
    }
    const auto typed = [&](const QString &text) {
        return bench::settleUntil(
            platform, [&] { return !search.isBusy() && search.query() == text && search.entryCount() > 0; });
    };

    std::vector<Timing> emptyPalette, emptyPlain, letterPalette, letterPlain;
    std::vector<double> letterAnswer;
    for (int round = 0; round < kRounds + 1; ++round) {
        // The palette: "r" and its answer, then "e" typed, then the field emptied.
        field->forceActiveFocus();
        QTest::keyClick(window, 'r');
        if (!typed(QStringLiteral("r"))) {
            std::printf("no answer for the query\n");
            return 1;
        }
        harness.settle();
        held = std::make_shared<testing::ReplyGate>();
        service.clearLog();
        const Timing letter = keyToFrame(window, [&] { paletteKey(window, Qt::Key_E); });
        release(window, Qt::Key_E);
        if (search.query() != QStringLiteral("re")) std::printf("the letter was not handled in its press\n");
        // Its answer, once asked for and the palette drawn, to the frame with its hits grouped.
        if (!bench::settleUntil(platform, [&] {
                for (const testing::FakeRequest &r : service.requests())
                    if (r.query.queryItemValue(QStringLiteral("q")) == QLatin1String("re")) return true;
                return false;
            })) {
            std::printf("the letter's query was not asked\n");
            return 1;
        }
        harness.settle();
        bench::FrameWatch answered(window);
        const double answerMs = answered.measure([&] { held->open(); }, [&] { return !search.isBusy() && search.entryCount() > 0; });
        held.reset();
        QTest::keyClick(window, Qt::Key_Backspace);
        typed(QStringLiteral("r"));
        harness.settle();
        const Timing emptied = keyToFrame(window, [&] { paletteKey(window, Qt::Key_Backspace); });
        release(window, Qt::Key_Backspace);
        if (!search.query().isEmpty()) std::printf("the emptying key was not handled in its press\n");
        // The suggestions' late answer lands outside the timing.
        bench::settleUntil(platform, [&] { return !search.isBusy(); });
        QTest::qWait(1'700);

        // The plain loop, with the same keys.
        plainField->forceActiveFocus();
        QTest::keyClick(window, 'r');
        plainEdited();
        harness.settle();
        const Timing plainLetter = keyToFrame(window, [&] { plainKey(window, Qt::Key_E, plainEdited); });
        release(window, Qt::Key_E);
        QTest::keyClick(window, Qt::Key_Backspace);
        QTest::keyClick(window, Qt::Key_Backspace);
        plainEdited();
        QTest::keyClick(window, 'r');
        plainEdited();
        harness.settle();
        const Timing plainEmptied =
            keyToFrame(window, [&] { plainKey(window, Qt::Key_Backspace, plainEdited); });
        release(window, Qt::Key_Backspace);
        harness.settle();
        if (round == 0) continue; // warming up
        letterPalette.push_back(letter);
        letterAnswer.push_back(answerMs);
        emptyPalette.push_back(emptied);
        letterPlain.push_back(plainLetter);
        emptyPlain.push_back(plainEmptied);
    }
    // The floor under both: a frame of the same window with nothing changed, asked for the
    // same way.
    std::vector<Timing> unchanged;
    for (int round = 0; round < kRounds; ++round) {
        harness.settle();
        unchanged.push_back(keyToFrame(window, [] {}));
    }
    // The renderer's own floor: the same window with nothing in it, its frame asked for the
    // same way. No keystroke's frame can come sooner than this.
    const QList<QQuickItem *> shown = window->contentItem()->childItems();
    for (QQuickItem *item : shown)
        item->setVisible(false);
    std::vector<Timing> empty;
    for (int round = 0; round < kRounds; ++round) {
        harness.settle();
        empty.push_back(keyToFrame(window, [] {}));
    }
    for (QQuickItem *item : shown)
        item->setVisible(true);
    const auto median = [](const std::vector<Timing> &timings, double Timing::*field) {
        std::vector<double> values;
        for (const Timing &t : timings)
            values.push_back(t.*field);
        return bench::median(values);
    };
    const double ep = median(emptyPalette, &Timing::frameMs), eb = median(emptyPlain, &Timing::frameMs);
    const double lp = median(letterPalette, &Timing::frameMs), lb = median(letterPlain, &Timing::frameMs);
    std::printf("globe search, %d hits, one keystroke to its frame (median of %d rounds)\n", kHits, kRounds);
    std::printf("  emptying the field, discovery rows: %7.2f ms (handled in %6.2f ms), plain loop %7.2f ms "
                "(handled in %6.2f ms), ratio %.2f (target <= 2.00, < 16 ms)\n",
                ep, median(emptyPalette, &Timing::handledMs), eb, median(emptyPlain, &Timing::handledMs), ep / eb);
    std::printf("  a letter while the answer is shown: %7.2f ms (handled in %6.2f ms), plain loop %7.2f ms "
                "(handled in %6.2f ms), ratio %.2f\n",
                lp, median(letterPalette, &Timing::handledMs), lb, median(letterPlain, &Timing::handledMs),
                lp / lb);
    const double la = bench::median(letterAnswer);
    std::printf("  the letter's answer let go, grouped, to its frame: %7.2f ms, against the plain loop's letter %7.2f ms, "
                "ratio %.2f (target <= 2.00, < 16 ms)\n",
                la, lb, la / lb);
    bench::figure("globesearch.empty", {{"ms", ep}, {"ratio", ep / eb}});
    bench::figure("globesearch.letter", {{"ms", la}, {"ratio", la / lb}});
    std::printf("  processor time of the handling: emptying %6.2f ms (plain loop %6.2f), a letter %6.2f ms (plain loop %6.2f)\n",
                median(emptyPalette, &Timing::handledCpuMs), median(emptyPlain, &Timing::handledCpuMs),
                median(letterPalette, &Timing::handledCpuMs), median(letterPlain, &Timing::handledCpuMs));
    std::printf("  an unchanged frame of the same window: %7.2f ms; the window emptied: %7.2f ms\n",
                median(unchanged, &Timing::frameMs), median(empty, &Timing::frameMs));
    // Where each frame's time goes, from the key: the window's thread handed the scene over
    // (handling and polishing), it was taken over, its drawing recorded, and swapped (on this
    // renderer the rasterizing happens in the swap).
    std::printf("  from the key (medians): handed over / taken over / recorded / swapped; frames before, after\n");
    for (const auto &[name, timings] : {std::pair{"emptying, palette", &emptyPalette},
                                        std::pair{"emptying, plain", &emptyPlain},
                                        std::pair{"a letter, palette", &letterPalette},
                                        std::pair{"a letter, plain", &letterPlain},
                                        std::pair{"unchanged frame", &unchanged},
                                        std::pair{"window emptied", &empty}})
        std::printf("    %-18s %7.2f %7.2f %7.2f %7.2f ms; %3.0f %3.0f\n", name, median(*timings, &Timing::syncStartMs),
                    median(*timings, &Timing::syncedMs), median(*timings, &Timing::renderedMs),
                    median(*timings, &Timing::frameMs), median(*timings, &Timing::framesBefore),
                    median(*timings, &Timing::framesAfter));
    return 0;
}
