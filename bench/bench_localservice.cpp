// The local service against the transport floor: 1,000 dive creates and 100 list pages
// of 200 dives through the client, first against the local service (SQLite, a
// transaction per write), then the same requests against the test suite's fake service
// answering canned bodies. Both sides run in turns, round after round, so a change in the
// machine's load hits both; the target (at most 2) applies to the median of the rounds'
// ratios. For comparison only, the same fake also answers from a thread of its own, as a
// separate peer does: each answer then costs another thread's wake-up, which the fake in
// the client's thread is spared. Usage: bench_localservice [--rounds N]
#include "api/httppelarvindeapi.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "servicerunner.h"
#include "taskwait.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace testing;

namespace {

constexpr int kCreates = 1000;
constexpr int kPages = 100;
constexpr int kPageSize = 200;
constexpr int kWarmCreates = 200;
constexpr int kWarmPages = 10;

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

DiveDraft draft(int i) {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(1'600'000'000'000 + qint64(i) * 7'200'000);
    d.durationS = 2400 + i % 900;
    d.maxDepthM = 12.5 + (i % 250) / 10.0;
    d.meanDepthM = 9.25;
    d.logLevel = QStringLiteral("advanced");
    d.number = i + 1;
    d.waterTempC = 24.5;
    d.notes = QStringLiteral("Drift along the wall, a turtle at 18 m.");
    return d;
}

// Time on a processor and time spent runnable but waiting for one, summed over a
// process's threads, in milliseconds (the scheduler's own accounts).
struct CpuUse {
    double onCpu = 0;
    double waiting = 0;
    CpuUse operator-(const CpuUse &o) const { return {onCpu - o.onCpu, waiting - o.waiting}; }
};

CpuUse cpuUse(qint64 pid) {
    CpuUse use;
    if (pid <= 0) return use;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        if (fields.size() < 2) continue;
        use.onCpu += fields[0].toDouble() / 1e6;
        use.waiting += fields[1].toDouble() / 1e6;
    }
    return use;
}

struct Run {
    double creates = 0;
    double lists = 0;
    CpuUse clientCreates, peerCreates;
};

// `peer` is the process answering (0 when it is this one).
Run measure(HttpPelarvindeApi &api, const QString &token, int creates, int pages, qint64 peer = 0) {
    Run run;
    const qint64 self = QCoreApplication::applicationPid();
    const CpuUse client0 = cpuUse(self), peer0 = cpuUse(peer);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < creates; ++i)
        (void)await(api.createDive(token, draft(i), WriteRoute::direct));
    run.creates = millis(std::chrono::steady_clock::now() - t0);
    run.clientCreates = cpuUse(self) - client0;
    run.peerCreates = cpuUse(peer) - peer0;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < pages; ++i) {
        DiveListQuery q;
        q.limit = kPageSize;
        q.offset = (i * kPageSize) % creates;
        const DiveListResult page = await(api.listDives(token, q));
        if (page.items.size() != kPageSize)
            std::fprintf(stderr, "short page: %lld\n", qlonglong(page.items.size()));
    }
    run.lists = millis(std::chrono::steady_clock::now() - t0);
    return run;
}

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FakePlatform platform;
    int rounds = 5;
    const QStringList args = app.arguments();
    if (const auto at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());
    const QByteArray loadBefore = loadAverage();

    LocalService svc;
    if (!svc.start()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    HttpPelarvindeApi::Options options;
    options.baseUrl = svc.baseUrl();
    HttpPelarvindeApi local(QStringLiteral("macos"), nullptr, options);
    // Each round gets an account of its own, so every round stores and lists the same dives.
    const auto account = [&](const QString &name) {
        const QString token = signUp(svc, name + QStringLiteral("@example.org"));
        if (token.isEmpty()) {
            std::fprintf(stderr, "signing up %s failed\n", qPrintable(name));
            std::exit(1);
        }
        return token;
    };
    const QString warmToken = account(QStringLiteral("warm-up"));
    (void)measure(local, warmToken, kWarmCreates, kWarmPages);

    // The canned bodies are the service's own answers, so both sides read the same bytes.
    const RawAnswer created =
        rawRequest("POST", QUrl(svc.baseUrl() + QStringLiteral("/dives")),
                   R"({"started_at":"2030-01-01T08:00:00Z","number":5000,"notes":"x"})", bearer(warmToken));
    const RawAnswer page = rawRequest(
        "GET", QUrl(svc.baseUrl() + QStringLiteral("/dives?limit=200&offset=0")), {}, bearer(warmToken));
    FakeService fake;
    fake.start();
    fake.route("POST", "/dives", FakeReply::json(201, created.body));
    fake.route("GET", "/dives", FakeReply::json(200, page.body));
    HttpPelarvindeApi::Options fakeOptions;
    fakeOptions.baseUrl = fake.baseUrl().toString();
    HttpPelarvindeApi floorClient(QStringLiteral("macos"), nullptr, fakeOptions);
    (void)measure(floorClient, QStringLiteral("tok"), kWarmCreates, kWarmPages);

    QThread fakeThread;
    fakeThread.start();
    QObject fakeHome;
    fakeHome.moveToThread(&fakeThread);
    std::unique_ptr<FakeService> apartFake;
    QMetaObject::invokeMethod(
        &fakeHome,
        [&] {
            apartFake = std::make_unique<FakeService>();
            apartFake->start();
            apartFake->route("POST", "/dives", FakeReply::json(201, created.body));
            apartFake->route("GET", "/dives", FakeReply::json(200, page.body));
        },
        Qt::BlockingQueuedConnection);
    HttpPelarvindeApi::Options apartOptions;
    apartOptions.baseUrl = apartFake->baseUrl().toString();
    HttpPelarvindeApi apartClient(QStringLiteral("macos"), nullptr, apartOptions);
    (void)measure(apartClient, QStringLiteral("tok"), kWarmCreates, kWarmPages);

    std::printf("dive creates: %d, list pages: %d of %d dives, %d rounds after a warm-up round\n", kCreates,
                kPages, kPageSize, rounds);
    std::vector<double> createRatios, listRatios, apartCreateRatios, apartListRatios;
    for (int r = 0; r < rounds; ++r) {
        const QString token = account(QStringLiteral("round-%1").arg(r + 1));
        const Run service = measure(local, token, kCreates, kPages, svc.processId());
        const Run floor = measure(floorClient, QStringLiteral("tok"), kCreates, kPages);
        const Run apart = measure(apartClient, QStringLiteral("tok"), kCreates, kPages);
        createRatios.push_back(service.creates / floor.creates);
        listRatios.push_back(service.lists / floor.lists);
        apartCreateRatios.push_back(service.creates / apart.creates);
        apartListRatios.push_back(service.lists / apart.lists);
        std::printf(
            "round %d  creates %8.1f ms / fake %8.1f ms = %.2f   lists %8.1f ms / fake %8.1f ms = %.2f\n",
            r + 1, service.creates, floor.creates, createRatios.back(), service.lists, floor.lists,
            listRatios.back());
        // Where a create's time goes, per create: the client process (with the fake in it for
        // the floor), the service process, and the time their threads waited for a processor.
        const auto perCreate = [](double ms) { return ms * 1000.0 / kCreates; };
        std::printf("         per create, microseconds: service side: client cpu %.0f (waited %.0f), "
                    "service cpu %.0f (waited %.0f); fake side: client+fake cpu %.0f (waited %.0f)\n",
                    perCreate(service.clientCreates.onCpu), perCreate(service.clientCreates.waiting),
                    perCreate(service.peerCreates.onCpu), perCreate(service.peerCreates.waiting),
                    perCreate(floor.clientCreates.onCpu), perCreate(floor.clientCreates.waiting));
        std::printf(
            "         fake in a thread of its own: creates %8.1f ms (service / it = %.2f), lists %8.1f ms"
            " (service / it = %.2f)\n",
            apart.creates, apartCreateRatios.back(), apart.lists, apartListRatios.back());
        std::fflush(stdout);
    }
    svc.stop();
    QMetaObject::invokeMethod(
        &fakeHome, [&] { apartFake.reset(); }, Qt::BlockingQueuedConnection);
    fakeThread.quit();
    fakeThread.wait();

    const double createMedian = median(createRatios);
    const double listMedian = median(listRatios);
    std::printf("load average before %s, after %s\n", loadBefore.constData(), loadAverage().constData());
    std::printf("median ratio (the figure the target applies to): creates %.2f, lists %.2f\n", createMedian,
                listMedian);
    std::printf("target: each median ratio at most 2.00 -> creates %s, lists %s\n",
                createMedian <= 2.0 ? "met" : "NOT met", listMedian <= 2.0 ? "met" : "NOT met");
    std::printf(
        "for comparison, against the fake in a thread of its own: median ratio creates %.2f, lists %.2f\n",
        median(apartCreateRatios), median(apartListRatios));
    return 0;
}
