// A chat of 5,000 messages, the sheet open in a window against a fake service that answers
// from a thread of its own, as the service answers from a process of its own: the time from
// the service's answer (held until the sheet has asked) to the first drawn frame of the
// conversation at its end (the text read, the messages ordered with the shares, the rows
// and their drawn frame), and the same for one poll that brings 5 messages more, each
// against the same answer read through the same client into plain rows of the bodies, drawn
// in a window of their own the same way, turn about in the same rounds. Beside the poll's
// time, the longest stretch the window's thread went without a turn from the answer until
// the sheet held its messages (the drawing of the frame after it not counted), against the
// same for the plain rows, whose list lays out its new rows in that stretch too.
// Targets: a poll at most 2× the plain rows and under 16 ms, the window's thread held at most
// half as long again as the plain rows hold it. The opening is printed beside it without a
// target of its own.
#include "api/httppelarvindeapi.h"
#include "api/records/chatrecords.h"
#include "benchtiming.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/chat/chatsheetstate.h"
#include "framewatch.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "platform/detached.h"
#include "platform/framepacing.h"
#include "qmlharness.h"
#include "root/keyedlistmodel.h"
#include "widgets/navigator/appnavigator.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using testing::FakeReply;

namespace {

constexpr int kMessages = 5'000;
constexpr int kRuns = 11;

QByteArray answerOf(int count) {
    static const char *bodies[] = {"Saw a :manta: at the cleaning station!", "Tomorrow again?",
                                   "The current was strong at the corner, we turned early",
                                   "Bring the torch for the :murene:", "Ok 👍"};
    QByteArray out = "[";
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const bool mine = i % 2 == 0;
        const QByteArray at = start.addSecs(qint64(i) * 600).toString(Qt::ISODate).toUtf8();
        out += (i ? "," : "") + QByteArray(R"({"id":"0190a1b2-c3d4-7e5f-8a9b-)") +
               QByteArray::number(i).rightJustified(12, '0') + R"(","link_id":"L1","sender_id":")" +
               (mine ? "u1" : "u2") + R"(","body":")" + bodies[i % 5] + R"(","created_at":")" + at +
               R"(","mine":)" + (mine ? "true" : "false") + (mine ? QByteArray() : R"(,"read_at":")" + at + '"') +
               "}";
    }
    return out + "]";
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// The longest stretch the window's thread went without a turn of its loop, while it runs.
class LoopWatch {
public:
    LoopWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_since.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void start() {
        m_longestNs = 0;
        m_lastNs = 0;
        m_since.start();
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        return double(std::max(m_longestNs, m_since.nsecsElapsed() - m_lastNs)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_lastNs = 0, m_longestNs = 0;
};

// The fake service in a thread of its own: what it does to answer is not the window thread's.
class ApartService {
public:
    ApartService() {
        m_thread.start();
        m_home.moveToThread(&m_thread);
        inThread([this] {
            m_fake = std::make_unique<testing::FakeService>();
            m_fake->start();
        });
    }
    ~ApartService() {
        inThread([this] { m_fake.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    QUrl baseUrl() const { return m_fake->baseUrl(); }
    void route(const QByteArray &method, const QString &pattern, FakeReply reply) {
        inThread([&] { m_fake->route(method, pattern, std::move(reply)); });
    }
    void clearLog() {
        inThread([&] { m_fake->clearLog(); });
    }
    bool waitForRequests(int n, int timeoutMs) {
        return QTest::qWaitFor(
            [&] {
                int count = 0;
                inThread([&] { count = int(m_fake->requests().size()); });
                return count >= n;
            },
            timeoutMs);
    }

private:
    void inThread(const std::function<void()> &work) {
        QMetaObject::invokeMethod(&m_home, work, Qt::BlockingQueuedConnection);
    }
    QThread m_thread;
    QObject m_home;
    std::unique_ptr<testing::FakeService> m_fake;
};

struct Chat {
    testing::FakePlatform platform;
    ApartService fake;
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    AppNavigator navigator;
    testing::QmlHarness harness{QSize(1280, 900)};
    Chat() {
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        AppNavigator::setCurrent(&navigator);
        harness.hostNavigator(&navigator);
        fake.route("POST", "/me/chats/L1/read", FakeReply::json(200, R"({"marked":0})"));
        fake.route("GET", "/me/personal/disclosures/incoming", FakeReply::json(200, "[]"));
        harness.settle();
    }
    // The thread's answer, held until the gate opens when one is given.
    void answerWith(const QByteArray &messages, const std::shared_ptr<testing::ReplyGate> &gate) {
        FakeReply reply = FakeReply::json(200, messages);
        reply.gate = gate;
        fake.route("GET", "/me/chats/L1/messages", reply);
        fake.clearLog();
    }
    ChatSheetState *open() {
        ChatSheetOptions options;
        options.peerUserId = QStringLiteral("u2");
        runDetached(showChatSheet(api.get(), QStringLiteral("L1"), QStringLiteral("Lotte"), session, options),
                    "chat bench");
        QQuickItem *sheet = nullptr;
        QTest::qWaitFor([&] { return (sheet = harness.find(QStringLiteral("chat-sheet"))) != nullptr; }, 10'000);
        return sheet ? qobject_cast<ChatSheetState *>(sheet->property("state").value<QObject *>()) : nullptr;
    }
    void close() {
        navigator.closeAll();
        QTest::qWait(50);
        harness.settle();
    }
};

// The baseline's window: the bodies as plain rows.
struct Plain {
    testing::QmlHarness harness{QSize(1280, 900)};
    QQuickItem *list = nullptr;
    Plain() {
        list = harness.loadData(R"(
import QtQuick
import Pelarvinde
ListView {
    anchors.fill: parent
    property var rows: []
    model: rows
    delegate: PelarText { required property string modelData; text: modelData; height: 48 }
    onCountChanged: positionViewAtEnd()
})");
        harness.settle();
    }
};

QCoro::Task<> plainLoad(HttpPelarvindeApi *api, QQuickItem *list, std::shared_ptr<bool> done) {
    const QList<ChatMessage> messages = co_await api->listChatMessages(QStringLiteral("tok"), QStringLiteral("L1"));
    QStringList rows;
    rows.reserve(messages.size());
    for (const ChatMessage &m : messages)
        rows << m.body;
    list->setProperty("rows", rows);
    *done = true;
}

struct Times {
    double ms = -1, stallMs = -1, readyMs = -1;
};

// From the held answer let go to the drawn frame that shows `count` messages.
Times chatAnswered(Chat &chat, ChatSheetState *state, const std::shared_ptr<testing::ReplyGate> &gate, int count) {
    chat.harness.settle();
    LoopWatch loop;
    bench::FrameWatch watch(chat.harness.window());
    Times t;
    t.ms = watch.measure(
        [&] {
            loop.start();
            gate->open();
        },
        [&] {
            const bool held = state && state->messages().size() == count;
            if (held && t.stallMs < 0) t.stallMs = loop.stopMs();
            return held;
        });
    t.readyMs = watch.readyMs();
    return t;
}

Times openOnce(Chat &chat, const QByteArray &messages) {
    const auto gate = std::make_shared<testing::ReplyGate>();
    chat.answerWith(messages, gate);
    QPointer<ChatSheetState> state = chat.open();
    chat.fake.waitForRequests(1, 10'000);
    const Times t = chatAnswered(chat, state, gate, kMessages);
    chat.close();
    return t;
}

Times pollOnce(Chat &chat, const QByteArray &messages, const QByteArray &polled) {
    chat.answerWith(messages, nullptr);
    QPointer<ChatSheetState> state = chat.open();
    QTest::qWaitFor([&] { return state && state->messages().size() == kMessages && !state->refreshing(); }, 20'000);
    QTest::qWait(100);
    const auto gate = std::make_shared<testing::ReplyGate>();
    chat.answerWith(polled, gate);
    chat.platform.clock.advanceMs(ChatSheetState::pollMs);
    chat.fake.waitForRequests(1, 10'000);
    const Times t = chatAnswered(chat, state, gate, kMessages + 5);
    chat.close();
    return t;
}

Times plainOnce(Chat &chat, Plain &plain, const QByteArray &messages, int count) {
    const auto gate = std::make_shared<testing::ReplyGate>();
    chat.answerWith(messages, gate);
    plain.list->setProperty("rows", QStringList());
    plain.harness.settle();
    const auto done = std::make_shared<bool>(false);
    runDetached(plainLoad(chat.api.get(), plain.list, done), "plain chat rows");
    chat.fake.waitForRequests(1, 10'000);
    plain.harness.settle();
    LoopWatch loop;
    bench::FrameWatch watch(plain.harness.window());
    Times t;
    t.ms = watch.measure(
        [&] {
            loop.start();
            gate->open();
        },
        [&] {
            const bool held = *done && plain.list->property("count").toInt() == count;
            if (held && t.stallMs < 0) t.stallMs = loop.stopMs();
            return held;
        });
    t.readyMs = watch.readyMs();
    return t;
}

struct Paired {
    double ms = 0, baseMs = 0, ratio = 0, stallMs = 0, baseStallMs = 0, readyMs = 0, baseReadyMs = 0;
};

Paired paired(const std::function<Times()> &work, const std::function<Times()> &base) {
    std::vector<double> times, baseTimes, ratios, stalls, baseStalls, readies, baseReadies;
    for (int round = 0; round < kRuns; ++round) {
        Times w, b;
        if (round % 2 == 0) {
            w = work();
            b = base();
        } else {
            b = base();
            w = work();
        }
        times.push_back(w.ms);
        baseTimes.push_back(b.ms);
        ratios.push_back(w.ms / b.ms);
        stalls.push_back(w.stallMs);
        baseStalls.push_back(b.stallMs);
        readies.push_back(w.readyMs);
        baseReadies.push_back(b.readyMs);
    }
    return {bench::median(times),  bench::median(baseTimes), bench::median(ratios),     bench::median(stalls),
            bench::median(baseStalls), bench::median(readies), bench::median(baseReadies)};
}

} // namespace

int main(int argc, char **argv) {
    // Frames asked for as the application asks for them.
    platform::drawFramesWithoutIdleWait();
    QGuiApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    Chat chat;
    Plain plain;
    const QByteArray messages = answerOf(kMessages);
    const QByteArray polled = answerOf(kMessages + 5);
    std::printf("messages: %d (%.1f MB of answer), rounds: %d, load average at the start: %.2f\n", kMessages,
                messages.size() / 1e6, kRuns, loadAverage());
    // The first opening loads the sheet's types.
    openOnce(chat, messages);

    const Paired opened = paired([&] { return openOnce(chat, messages); },
                                 [&] { return plainOnce(chat, plain, messages, kMessages); });
    std::printf("the answer to the first drawn frame of the conversation: %.2f ms (plain rows %.2f ms, ratio %.2f)\n",
                opened.ms, opened.baseMs, opened.ratio);
    bench::figure("chat.open", {{"ms", opened.ms}, {"ratio", opened.ratio}});

    const Paired poll = paired([&] { return pollOnce(chat, messages, polled); },
                               [&] { return plainOnce(chat, plain, polled, kMessages + 5); });
    std::printf("a poll bringing 5 messages more, its answer to the drawn frame: %.2f ms (plain rows %.2f ms, "
                "ratio %.2f)\n",
                poll.ms, poll.baseMs, poll.ratio);
    std::printf("  of which the answer read and held by the sheet: %.2f ms (plain rows %.2f ms), the rest drawing\n",
                poll.readyMs, poll.baseReadyMs);
    std::printf("  the window's thread held at most %.2f ms at a time until the sheet held them (plain rows %.2f ms)\n",
                poll.stallMs, poll.baseStallMs);
    bench::figure("chat.poll", {{"ms", poll.ms}, {"ratio", poll.ratio}});
    bench::figure("chat.pollstall", {{"ms", poll.stallMs}, {"ratio", poll.stallMs / poll.baseStallMs}});
    std::printf("load average at the end: %.2f\n", loadAverage());
    std::printf("targets: poll ratio <= 2 and < 16 ms; the window's thread held at most 1.5 times the plain rows': %s\n",
                poll.ratio <= 2 && poll.ms < 16 && poll.stallMs <= 1.5 * poll.baseStallMs ? "met" : "NOT met");
    AppNavigator::setCurrent(nullptr);
    return 0;
}
