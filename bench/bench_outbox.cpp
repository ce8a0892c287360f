// The outbox against the plain requests it stands for, for n dive creates of about 1 KB
// (n is the argument; several give one line each, default 100, 1,000 and 5,000). Every round runs the
// three kinds in turn, so a busy moment of the machine meets all alike: a plain loop
// sending n POSTs through the client's transport, n creates queued while the client
// holds no token (as after an offline start) into a fresh store, and one replay sending
// them to the fake service on loopback. The replay checks, at intervals, that the
// removal of every earlier write is on disk before the service answers.
// Printed beside the times: the fsync latency of the store's disk, and the bytes the
// process wrote (/proc/self/io) while queueing and replaying.
// Targets: replay / plain loop at most 3; queueing per create flat (within 30 %) and the
// bytes written growing linearly from 100 to 5,000 creates. Each queued create waits for
// one sync of the disk, so its time is also shown in syncs of the disk measured beside it.
#include "api/httppelarvindeapi.h"
#include "benchtiming.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/fileofflinestore.h"
#include "offline/offlineengine.h"
#include "taskwait.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace testing;

namespace {

constexpr int kRounds = 3;
// A short queue is over in well under a second, where one slow sync of a busy disk shows;
// more rounds give its median the same footing as the long queues'.
int roundsFor(int dives) {
    return dives < 1000 ? 3 * kRounds : kRounds;
}
constexpr int kFsyncSamples = 30;
// A replay of thousands of writes waits on one sync each; a slow disk needs minutes.
constexpr std::chrono::minutes kReplayLimit{10};

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

DiveDraft draft(int i) {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(1'700'000'000'000 + qint64(i) * 7'200'000);
    d.durationS = 2400 + i % 900;
    d.siteId = QStringLiteral("site-%1").arg(i % 50);
    d.maxDepthM = 12.5 + (i % 250) / 10.0;
    d.meanDepthM = 9.25;
    d.logLevel = QStringLiteral("advanced");
    d.number = i + 1;
    d.waterTempC = 24.5;
    d.buddyIds = {QStringLiteral("buddy-%1").arg(i % 9), QStringLiteral("buddy-7")};
    d.categoryId = QStringLiteral("cat-3");
    d.notes = QString(620, QLatin1Char('n'))
                  .replace(0, 40, QStringLiteral("Drift along the wall, a turtle at 18 m. "));
    return d;
}

// The service's row for a created dive: its own id echoed with the start.
FakeReply created(const FakeRequest &request) {
    const Json body = json::parseOrNull(request.body);
    Json row = Json::object();
    row["id"] = body.is_object() && body.contains("id") ? body["id"] : Json("svc");
    row["started_at"] =
        body.is_object() && body.contains("started_at") ? body["started_at"] : Json("2024-01-01T00:00:00Z");
    row["number"] = body.value("number", 0);
    row["site_id"] = body.value("site_id", "");
    return FakeReply::json(201, QByteArray::fromStdString(row.dump()));
}

// The number of writes still waiting as the store's files hold them: what a start after
// a crash at this moment would send again.
int waitingOnDisk(const QString &folder) {
    const auto store = std::make_shared<FileOfflineStore>(folder);
    await(store->load());
    return store->pendingCount();
}

struct WriteCounts {
    qint64 written = 0; // bytes handed to write()
    qint64 stored = 0;  // bytes the process caused to be sent to the disk
};

WriteCounts writeCounts() {
    QFile io(QStringLiteral("/proc/self/io"));
    WriteCounts out;
    if (!io.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar: ")) out.written = line.mid(7).toLongLong();
        if (line.startsWith("write_bytes: ")) out.stored = line.mid(13).toLongLong();
    }
    return out;
}

// Median time of writing 4 KB to a file in the folder and syncing it.
double fsyncLatency(const QString &folder) {
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/fsync-probe"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -1;
    const QByteArray page(4096, 'p');
    std::vector<double> times;
    for (int i = 0; i < kFsyncSamples; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (::pwrite(fd, page.constData(), std::size_t(page.size()), 0) != page.size() || ::fsync(fd) != 0)
            break;
        times.push_back(millis(std::chrono::steady_clock::now() - t0));
    }
    ::close(fd);
    ::unlink(path.constData());
    return times.empty() ? -1 : median(times);
}

struct Figures {
    int dives = 0;
    double queuePerDive = 0;
    double replayPerDive = 0;
    double plainPerDive = 0;
    double fsync = 0;
    double queueWrittenPerDive = 0;
    double queueStoredPerDive = 0;
    double replayWrittenPerDive = 0;
    bool ok = true;
};

class Bench {
public:
    explicit Bench(const QString &home)
        : m_home(home) {
        m_fake.start();
        // Signing in names the account whose store holds the queue: another id would move the
        // engine to an empty store and the replay would send nothing.
        m_fake.route("POST", "/auth/login", [this](const FakeRequest &) {
            Json body = Json::object();
            body["user"]["id"] = m_account.toStdString();
            body["access_token"] = "tok";
            return FakeReply::json(200, QByteArray::fromStdString(body.dump()));
        });
        m_fake.route("POST", "/dives", [this](const FakeRequest &request) {
            if (!m_folder.isEmpty() && m_served % m_checkEvery == 0) {
                const auto c0 = std::chrono::steady_clock::now();
                if (const int w = waitingOnDisk(m_folder); w != m_expected - m_served) {
                    std::fprintf(stderr, "at %d: %d waiting on disk\n", m_served, w);
                    m_acknowledged = false;
                }
                m_checking += millis(std::chrono::steady_clock::now() - c0);
            }
            ++m_served;
            return created(request);
        });
    }

    Figures run(int dives) {
        std::vector<double> queue, replay, plain, fsync;
        std::vector<double> queueWritten, queueStored, replayWritten;
        Figures out;
        out.dives = dives;
        m_checkEvery = std::max(1, dives / 10);
        std::vector<QByteArray> bodies;
        for (int i = 0; i < dives; ++i)
            bodies.push_back(json::dump(draft(i).withId(QStringLiteral("plain-%1").arg(i)).toJson()));
        // Warms the connection and the allocator.
        plainLoop(bodies);
        for (int round = 0; round < roundsFor(dives); ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            plainLoop(bodies);
            plain.push_back(millis(std::chrono::steady_clock::now() - t0) / dives);

            const QString account = QStringLiteral("bench-%1-%2").arg(dives).arg(round);
            m_account = account;
            const QString folder =
                QDir(m_home).filePath(QStringLiteral(".local/share/Pelarvinde/offline/") + account);
            fsync.push_back(fsyncLatency(folder));

            OfflineEngine engine;
            HttpPelarvindeApiOptions options;
            options.baseUrl = m_fake.baseUrl().toString();
            HttpPelarvindeApi api(QStringLiteral("macos"), &engine, options);
            await(engine.attachFileStore(account));

            // Offline: no token is held, so each create is queued and nothing is sent.
            const WriteCounts q0 = writeCounts();
            auto t1 = std::chrono::steady_clock::now();
            for (int i = 0; i < dives; ++i) {
                const DiveListItem row = await(api.createDive(QString(), draft(i)));
                if (!row.pending) std::fprintf(stderr, "dive %d was not queued\n", i);
            }
            queue.push_back(millis(std::chrono::steady_clock::now() - t1) / dives);
            const WriteCounts q1 = writeCounts();
            queueWritten.push_back(double(q1.written - q0.written) / dives);
            queueStored.push_back(double(q1.stored - q0.stored) / dives);
            if (engine.pendingCount() != dives) {
                std::fprintf(stderr, "queued %d of %d\n", engine.pendingCount(), dives);
                out.ok = false;
            }

            (void)await(api.login(QStringLiteral("a@b.c"), QStringLiteral("secret")));
            m_folder = folder;
            m_served = 0;
            m_expected = dives;
            m_checking = 0;
            m_acknowledged = true;
            const WriteCounts r0 = writeCounts();
            t1 = std::chrono::steady_clock::now();
            await(api.flushOffline(), kReplayLimit);
            // The checks read the store from disk; that is the benchmark's own cost.
            replay.push_back((millis(std::chrono::steady_clock::now() - t1) - m_checking) / dives);
            replayWritten.push_back(double(writeCounts().written - r0.written) / dives);
            m_folder.clear();
            if (engine.pendingCount() != 0 || m_served != dives || !m_acknowledged) out.ok = false;
            await(engine.clearAccount());
        }
        out.queuePerDive = median(queue);
        out.replayPerDive = median(replay);
        out.plainPerDive = median(plain);
        out.fsync = median(fsync);
        out.queueWrittenPerDive = median(queueWritten);
        out.queueStoredPerDive = median(queueStored);
        out.replayWrittenPerDive = median(replayWritten);
        return out;
    }

private:
    void plainLoop(const std::vector<QByteArray> &bodies) {
        OfflineEngine engine;
        HttpPelarvindeApiOptions options;
        options.baseUrl = m_fake.baseUrl().toString();
        HttpPelarvindeApi api(QStringLiteral("macos"), &engine, options);
        await(sendAll(api, m_fake.baseUrl().toString() + QStringLiteral("/dives"), bodies), kReplayLimit);
        m_fake.clearLog();
    }

    static QCoro::Task<> sendAll(HttpPelarvindeApi &api, QString url, const std::vector<QByteArray> &bodies) {
        for (const auto &body : bodies) {
            HttpRequest request{"POST",
                                QUrl(url),
                                {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}},
                                body,
                                std::nullopt};
            const HttpResponse r = co_await api.http().send(std::move(request));
            if (r.status != 201) std::fprintf(stderr, "plain POST answered %d\n", r.status);
        }
    }

    QString m_home;
    FakeService m_fake;
    QString m_account; // the account of the round, as the service names it at sign-in
    QString m_folder;  // set while a replay runs
    int m_served = 0;
    int m_expected = 0;
    int m_checkEvery = 100;
    double m_checking = 0;
    bool m_acknowledged = true;
};

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FakePlatform platform;

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        if (const int n = QByteArray(argv[i]).toInt(); n > 0) counts.push_back(n);
    if (counts.empty()) counts = {100, 1000, 5000};

    Bench bench(home.path());
    std::vector<Figures> all;
    bool ok = true;
    std::printf("median of %d rounds (%d below 1,000 dives); per dive create of about 1 KB\n", kRounds,
                roundsFor(1));
    std::printf("%6s %10s %10s %10s %8s %9s %12s %12s %12s\n", "dives", "queue ms", "replay ms", "plain ms",
                "replay/", "fsync ms", "queue bytes", "queue disk", "replay bytes");
    std::printf("%6s %10s %10s %10s %8s %9s %12s %12s %12s\n", "", "", "", "", "plain", "", "written",
                "bytes", "written");
    for (const int n : counts) {
        const Figures f = bench.run(n);
        all.push_back(f);
        ok = ok && f.ok;
        std::printf("%6d %10.3f %10.3f %10.3f %7.2fx %9.3f %12.0f %12.0f %12.0f\n", f.dives, f.queuePerDive,
                    f.replayPerDive, f.plainPerDive, f.replayPerDive / f.plainPerDive, f.fsync,
                    f.queueWrittenPerDive, f.queueStoredPerDive, f.replayWrittenPerDive);
        std::fflush(stdout);
    }
    if (all.size() > 1) {
        const Figures &first = all.front();
        for (const Figures &f : all)
            std::printf(
                "%d against %d dives: queue per dive %.2fx (%.2fx in syncs of the disk), queue bytes per "
                "dive %.2fx\n",
                f.dives, first.dives, f.queuePerDive / first.queuePerDive,
                (f.queuePerDive / f.fsync) / (first.queuePerDive / first.fsync),
                f.queueWrittenPerDive / first.queueWrittenPerDive);
        std::printf("targets: replay/plain <= 3.00x; queue per dive within 0.70x to 1.30x\n");
        bench::figure("outbox.queue", {{"ms", all.back().queuePerDive}, {"ratio", all.back().queuePerDive / first.queuePerDive}});
    } else {
        std::printf("target: replay/plain <= 3.00x\n");
    }
    // The replay's figure is that of 1,000 creates where they were sent, else of the first count.
    const auto replayed = std::find_if(all.begin(), all.end(), [](const Figures &f) { return f.dives == 1000; });
    const Figures &replay = replayed != all.end() ? *replayed : all.front();
    bench::figure("outbox.replay", {{"ms", replay.replayPerDive * replay.dives}, {"ratio", replay.replayPerDive / replay.plainPerDive}});
    std::printf("all sent, every earlier removal on disk before each checked send: %s\n", ok ? "yes" : "no");
    return ok ? 0 : 1;
}
