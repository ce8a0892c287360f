// A chat of 5,000 messages: the time from the service's answer to the first screen of the
// conversation (taking the messages over, ordering them with the shares, the rows and the
// texts of the rows in view at its end), and one poll that brings 5 messages more, each
// against a plain loop that builds a row of the same texts for every message, timed turn
// about in the same rounds.
// Targets: a poll at most 2× that loop and under 16 ms.
#include "api/records/chatrecords.h"
#include "benchtiming.h"
#include "data/dateformat.h"
#include "features/chat/chatsheetstate.h"
#include "l10n/uicopy.h"
#include "root/keyedlistmodel.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kMessages = 5'000;
constexpr int kRuns = 21;
constexpr int kRowsInView = 14;

QList<ChatMessage> benchMessages(int count) {
    static const char *bodies[] = {"Saw a :manta: at the cleaning station!", "Tomorrow again?",
                                   "The current was strong at the corner, we turned early",
                                   "Bring the torch for the :murene:", "Ok 👍"};
    QList<ChatMessage> messages;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        ChatMessage m;
        m.id = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-%1").arg(i, 12, 10, QLatin1Char('0'));
        m.body = QString::fromUtf8(bodies[i % 5]);
        m.mine = i % 2 == 0;
        m.createdAt = Instant::fromDateTime(start.addSecs(qint64(i) * 600));
        if (!m.mine) m.readAt = m.createdAt;
        messages << m;
    }
    return messages;
}

// What a view reads of the rows it shows: the last ones, where the conversation opens.
void readRowsAtTheEnd(const KeyedListModel &model) {
    const QHash<int, QByteArray> roles = model.roleNames();
    for (int r = std::max(0, model.count() - kRowsInView); r < model.count(); ++r)
        for (auto it = roles.begin(); it != roles.end(); ++it)
            bench::sink = bench::sink + model.data(model.index(r), it.key()).toString().size();
}

// The baseline: one row of the same texts for every message.
int plainRows(const QList<ChatMessage> &messages) {
    QList<QVariantMap> rows;
    rows.reserve(messages.size());
    for (const ChatMessage &m : messages)
        rows.append({{QStringLiteral("key"), QStringLiteral("chat-msg-") + m.id},
                     {QStringLiteral("body"), m.body},
                     {QStringLiteral("mine"), m.mine},
                     {QStringLiteral("stamp"), formatDateTime(m.createdAt.toLocal().toDateTime())}});
    return int(rows.size());
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

struct Paired {
    double ms, baseMs, ratio;
};

// The work and the baseline, one after the other in each round, in turns.
Paired paired(int runs, const std::function<void()> &prepare, const std::function<void()> &work,
              const std::function<void()> &base) {
    std::vector<double> times, baseTimes, ratios;
    for (int round = 0; round < runs; ++round) {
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
    const QList<ChatMessage> messages = benchMessages(kMessages);
    const QList<ChatMessage> polled = benchMessages(kMessages + 5);

    Session session; // no token: the state fetches nothing itself
    std::printf("messages: %d, rounds: %d, load average at the start: %.2f\n", kMessages, kRuns, loadAverage());

    std::unique_ptr<ChatSheetState> state;
    const auto fresh = [&] {
        state = std::make_unique<ChatSheetState>(nullptr, session, QStringLiteral("L1"), QStringLiteral("Lotte"),
                                                 ChatSheetOptions{});
    };
    const Paired first = paired(
        kRuns, fresh,
        [&] {
            state->applyThread(messages, {});
            readRowsAtTheEnd(*state->thread());
        },
        [&] { bench::sink = bench::sink + plainRows(messages); });
    std::printf("first screen after the answer: %.2f ms (plain rows %.2f ms, ratio %.2f)\n", first.ms, first.baseMs,
                first.ratio);

    const Paired poll = paired(
        kRuns,
        [&] {
            fresh();
            state->applyThread(messages, {});
        },
        [&] {
            bench::sink = bench::sink + (state->applyPoll(polled) ? 1 : 0);
            readRowsAtTheEnd(*state->thread());
        },
        [&] { bench::sink = bench::sink + plainRows(polled); });
    std::printf("poll adding 5 messages: %.2f ms (plain rows %.2f ms, ratio %.2f, %d rows)\n", poll.ms, poll.baseMs,
                poll.ratio, state->thread()->count());
    std::printf("load average at the end: %.2f\n", loadAverage());
    std::printf("poll: %.2f ms, ratio %.2f (targets: ratio <= 2, < 16 ms) %s\n", poll.ms, poll.ratio,
                poll.ratio <= 2.0 && poll.ms < 16.0 ? "met" : "NOT met");
    return 0;
}
