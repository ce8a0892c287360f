// The outbox against the plain requests it stands for: 1,000 dive creates of about 1 KB
// are queued while the client holds no token (as after an offline start), then one
// replay sends them to the fake service on loopback. In the same run a plain loop sends
// the same 1,000 POSTs through the same transport without the engine. Each replay
// request checks, at intervals, that the removal of every earlier write is on disk
// before it is answered. Target: replay / plain loop at most 3.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/fileofflinestore.h"
#include "offline/offlineengine.h"
#include "taskwait.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace testing;

namespace {

constexpr int kDives = 1000;
constexpr int kCheckEvery = 100;

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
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
    const Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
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

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FakePlatform platform;
    FakeService fake;
    fake.start();

    int served = 0;
    bool everyAcknowledged = true;
    double checking = 0;
    QString folder; // set while the replay runs
    fake.route("POST", "/auth/login",
               FakeReply::json(200, R"({"user":{"id":"bench"},"access_token":"tok"})"));
    fake.route("POST", "/dives", [&](const FakeRequest &request) {
        if (!folder.isEmpty() && served % kCheckEvery == 0) {
            const auto c0 = std::chrono::steady_clock::now();
            if (const int w = waitingOnDisk(folder); w != kDives - served) {
                std::fprintf(stderr, "at %d: %d waiting on disk\n", served, w);
                everyAcknowledged = false;
            }
            checking += millis(std::chrono::steady_clock::now() - c0);
        }
        ++served;
        return created(request);
    });

    OfflineEngine engine;
    HttpPelarvindeApiOptions options;
    options.baseUrl = fake.baseUrl().toString();
    HttpPelarvindeApi api(QStringLiteral("macos"), &engine, options);
    await(engine.attachFileStore(QStringLiteral("bench")));

    std::vector<QByteArray> bodies;
    for (int i = 0; i < kDives; ++i)
        bodies.push_back(json::dump(draft(i).withId(QStringLiteral("plain-%1").arg(i)).toJson()));
    std::size_t averageBody = 0;
    for (const auto &b : bodies)
        averageBody += std::size_t(b.size());
    averageBody /= bodies.size();

    auto plainLoop = [&]() -> QCoro::Task<> {
        for (const auto &body : bodies) {
            HttpRequest request{"POST",
                                QUrl(fake.baseUrl().toString() + QStringLiteral("/dives")),
                                {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}},
                                body,
                                std::nullopt};
            const HttpResponse r = co_await api.http().send(std::move(request));
            if (r.status != 201) std::fprintf(stderr, "plain POST answered %d\n", r.status);
        }
    };

    // Warm the connection and the allocator for both kinds.
    await(plainLoop());
    fake.clearLog();

    auto t0 = std::chrono::steady_clock::now();
    await(plainLoop());
    const double plainFirst = millis(std::chrono::steady_clock::now() - t0);
    fake.clearLog();

    // Offline: no token is held, so each create is queued and nothing is sent.
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kDives; ++i) {
        const DiveListItem row = await(api.createDive(QString(), draft(i)));
        if (!row.pending) std::fprintf(stderr, "dive %d was not queued\n", i);
    }
    const double queued = millis(std::chrono::steady_clock::now() - t0);
    if (engine.pendingCount() != kDives)
        std::fprintf(stderr, "queued %d of %d\n", engine.pendingCount(), kDives);

    (void)await(api.login(QStringLiteral("a@b.c"), QStringLiteral("secret")));
    folder = QDir(home.path()).filePath(QStringLiteral(".local/share/Pelarvinde/offline/bench"));
    served = 0;
    t0 = std::chrono::steady_clock::now();
    await(api.flushOffline());
    // The checks read the store from disk; that is the benchmark's own cost.
    const double flushed = millis(std::chrono::steady_clock::now() - t0) - checking;
    folder.clear();
    const bool allSent = engine.pendingCount() == 0 && served == kDives;
    fake.clearLog();

    t0 = std::chrono::steady_clock::now();
    await(plainLoop());
    const double plainSecond = millis(std::chrono::steady_clock::now() - t0);
    const double plain = (plainFirst + plainSecond) / 2;

    std::printf("%d dive creates, %zu bytes of body each on average\n", kDives, averageBody);
    std::printf("queue (offline):       %8.3f ms per dive\n", queued / kDives);
    std::printf("replay:                %8.1f ms (%.3f ms per dive)\n", flushed, flushed / kDives);
    std::printf("plain loop of POSTs:   %8.1f ms (%.1f and %.1f)\n", plain, plainFirst, plainSecond);
    std::printf("ratio (replay / plain): %.2fx (target <= 3.00x)\n", flushed / plain);
    std::printf("all sent: %s; every earlier removal on disk before each checked send: %s\n",
                allSent ? "yes" : "no", everyAcknowledged ? "yes" : "no");
    return allSent && everyAcknowledged ? 0 : 1;
}
