// The local service against the transport floor: 1,000 dive creates and 100 list pages
// of 200 dives through the client, first against the local service (SQLite, a
// transaction per write), then the same requests against the test suite's fake service
// answering canned bodies. Target: local service / fake at most 2 for both.
#include "api/httppelarvindeapi.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "servicerunner.h"
#include "taskwait.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace testing;

namespace {

constexpr int kCreates = 1000;
constexpr int kPages = 100;
constexpr int kPageSize = 200;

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

struct Run {
    double creates = 0;
    double lists = 0;
};

Run measure(HttpPelarvindeApi &api, const QString &token) {
    Run run;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCreates; ++i)
        (void)await(api.createDive(token, draft(i), WriteRoute::direct));
    run.creates = millis(std::chrono::steady_clock::now() - t0);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPages; ++i) {
        DiveListQuery q;
        q.limit = kPageSize;
        q.offset = (i * kPageSize) % kCreates;
        const DiveListResult page = await(api.listDives(token, q));
        if (page.items.size() != kPageSize)
            std::fprintf(stderr, "short page: %lld\n", qlonglong(page.items.size()));
    }
    run.lists = millis(std::chrono::steady_clock::now() - t0);
    return run;
}

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FakePlatform platform;

    LocalService svc;
    if (!svc.start()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    const QString token = signUp(svc, QStringLiteral("bench@example.org"));
    HttpPelarvindeApi::Options options;
    options.baseUrl = svc.baseUrl();
    HttpPelarvindeApi local(QStringLiteral("macos"), nullptr, options);
    const Run service = measure(local, token);

    // The canned bodies are the service's own answers, so both sides read the same bytes.
    const RawAnswer created =
        rawRequest("POST", QUrl(svc.baseUrl() + QStringLiteral("/dives")),
                   R"({"started_at":"2030-01-01T08:00:00Z","number":5000,"notes":"x"})", bearer(token));
    const RawAnswer page = rawRequest(
        "GET", QUrl(svc.baseUrl() + QStringLiteral("/dives?limit=200&offset=0")), {}, bearer(token));
    svc.stop();

    FakeService fake;
    fake.start();
    fake.route("POST", "/dives", FakeReply::json(201, created.body));
    fake.route("GET", "/dives", FakeReply::json(200, page.body));
    options.baseUrl = fake.baseUrl().toString();
    HttpPelarvindeApi floorClient(QStringLiteral("macos"), nullptr, options);
    const Run floor = measure(floorClient, QStringLiteral("tok"));

    std::printf("dive creates: %d, list pages: %d of %d dives\n", kCreates, kPages, kPageSize);
    std::printf("creates  local service %8.1f ms  fake %8.1f ms  ratio %.2f\n", service.creates,
                floor.creates, service.creates / floor.creates);
    std::printf("lists    local service %8.1f ms  fake %8.1f ms  ratio %.2f\n", service.lists, floor.lists,
                service.lists / floor.lists);
    std::printf("target: each ratio at most 2.00\n");
    return 0;
}
