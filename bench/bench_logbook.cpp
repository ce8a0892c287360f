// The logbook with 10,000 dives: the time from the service's answer to the first screen
// of rows (taking the dives over, ordering, grouping, the running figures and the search
// texts, then the texts of the rows in view), and one search keystroke (filter, group and
// the rows in view), each against a plain loop that copies the same rows and scans their
// texts for the query, timed turn about in the same rounds.
// Targets: a keystroke at most 2× that loop and under 16 ms.
#include "api/records/divelistitem.h"
#include "benchtiming.h"
#include "features/logbook/logbookpagestate.h"
#include "l10n/uicopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kDives = 10'000;
constexpr int kRuns = 21;
constexpr int kRowsInView = 14;

QList<DiveListItem> benchDives() {
    static const char *sites[] = {"Blue Hole", "Ras Mohammed", "Thistlegorm", "Zeelandbrug", "Gavershoek"};
    static const char *countries[] = {"EG", "EG", "EG", "NL", "NL"};
    QList<DiveListItem> dives;
    const QDateTime start(QDate(2005, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < kDives; ++i) {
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

// What a view reads of the rows it shows.
void readRows(const LogbookRowModel &model) {
    const QHash<int, QByteArray> roles = model.roleNames();
    for (int r = 0; r < std::min(kRowsInView, model.count()); ++r)
        for (auto it = roles.begin(); it != roles.end(); ++it)
            bench::sink = bench::sink + model.data(model.index(r), it.key()).toString().size();
}

// The baseline: copy the rows and scan their texts.
int plainScan(const QList<DiveListItem> &dives, const QString &query) {
    QList<DiveListItem> copy = dives;
    int hits = 0;
    for (const DiveListItem &d : copy) {
        const bool hit = d.siteName.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.notes.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.tripName.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.buddyNames.join(QLatin1Char(' ')).contains(query, Qt::CaseInsensitive);
        hits += hit ? 1 : 0;
    }
    return hits;
}

// The load average over the last minute, as the kernel reports it.
double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both sides timed in the same rounds, turn about, so that a busy machine slows both
// alike; the ratio is the median of the rounds' own ratios.
struct Paired {
    double ms = 0, baseMs = 0, ratio = 0;
};

Paired paired(int rounds, const std::function<void()> &prepare, const std::function<void()> &work,
              const std::function<void()> &base) {
    std::vector<double> times, baseTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        double ms = 0, baseMs = 0;
        const auto timeWork = [&] {
            prepare();
            const auto start = std::chrono::steady_clock::now();
            work();
            ms = msSince(start);
        };
        const auto timeBase = [&] {
            const auto start = std::chrono::steady_clock::now();
            base();
            baseMs = msSince(start);
        };
        if (round % 2 == 0) {
            timeWork();
            timeBase();
        } else {
            timeBase();
            timeWork();
        }
        times.push_back(ms);
        baseTimes.push_back(baseMs);
        ratios.push_back(ms / baseMs);
    }
    return {median(times), median(baseTimes), median(ratios)};
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    const QList<DiveListItem> dives = benchDives();

    LogbookPageState::Services services; // no session: the state loads nothing itself
    LogbookPageState state(services);

    std::printf("dives: %d, rounds: %d, load average at the start: %.2f\n", kDives, kRuns, loadAverage());
    const Paired firstPage = paired(
        kRuns, [] {},
        [&] {
            LogbookPageState::LoadResult result;
            result.own = dives;
            result.total = dives.size();
            state.applyLoad(std::move(result));
            readRows(*state.diveRows());
        },
        [&] { bench::sink = bench::sink + plainScan(dives, QString()); });
    std::printf("first page after the answer: %.2f ms (plain copy and scan %.2f ms, ratio %.2f)\n",
                firstPage.ms, firstPage.baseMs, firstPage.ratio);

    const QStringList queries{QStringLiteral("r"),       QStringLiteral("re"),     QStringLiteral("reef"),
                              QStringLiteral("ras moh"), QStringLiteral(">= 20"),  QStringLiteral("20 m"),
                              QStringLiteral("2011"),    QStringLiteral("trip 12")};
    double worstRatio = 0;
    double worstMs = 0;
    for (const QString &q : queries) {
        const Paired key = paired(
            kRuns, [&] { state.setSearchText(q.left(q.size() - 1)); },
            [&] {
                state.setSearchText(q);
                readRows(*state.diveRows());
            },
            [&] { bench::sink = bench::sink + plainScan(dives, q); });
        std::printf("keystroke \"%s\": %.2f ms (plain %.2f ms, ratio %.2f, %d rows)\n", qPrintable(q), key.ms,
                    key.baseMs, key.ratio, state.diveRows()->count());
        worstRatio = std::max(worstRatio, key.ratio);
        worstMs = std::max(worstMs, key.ms);
    }
    state.setSearchText(QString());
    std::printf("load average at the end: %.2f\n", loadAverage());
    std::printf("worst keystroke: %.2f ms, ratio %.2f (targets: ratio <= 2, < 16 ms) %s\n", worstMs,
                worstRatio, worstRatio <= 2.0 && worstMs < 16.0 ? "met" : "NOT met");
    return 0;
}
