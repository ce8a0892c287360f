// Signs in through the root state, with the host's secure storage, against a fake service
// whose answer carries the refresh token given, and prints "signed-in 0|1", then
// "kept 0|1" (whether the secure storage gives the token back).
#include "fakeplatform.h"
#include "fakeservice.h"
#include "platform/linux/keychainstorage.h"
#include "root/pelarvindeappstate.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <cstdio>

namespace {

// Runs the event loop in 20 ms slices so that coroutines and network replies can move on. The
// condition is asked once more after the 20 s deadline, so the answer is its state at the end and
// not merely "timed out".
bool waitUntil(const std::function<bool()> &done) {
    QDeadlineTimer deadline(20'000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
    return done();
}

// Both pointers are written after the suspension, so the caller's variables have to outlive the
// task. `finished` is set last: whoever sees it true can already rely on `kept`. A failed read, no
// item and an empty value all count as not kept.
QCoro::Task<> readBack(platform::SecureStorage &storage, bool *kept, bool *finished) {
    const auto result = co_await storage.read(QStringLiteral("refresh_token"));
    *kept = result.ok && result.value && !result.value->isEmpty();
    *finished = true;
}

QCoro::Task<> writesDone(PelarvindeAppState *state, bool *done) {
    co_await state->sessionWritesDone();
    *done = true;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: signinprobe REFRESH_TOKEN\n");
        return 2;
    }
    const QByteArray refresh(argv[1]);
    testing::FakePlatform fakes;
    platform::KeychainStorage keychain(QStringLiteral("Pelarvinde"));
    auto services = fakes.registry();
    // Replaces the fake storage before install(), so the state built further down works with the
    // real keychain while the other services stay fake.
    services.secureStorage = &keychain;
    fakes.install(services);

    testing::FakeService fake;
    fake.start();
    fake.route("POST", "/auth/login",
               testing::FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"ana@example.org\"},"
                                             "\"access_token\":\"acc\",\"refresh_token\":\"" +
                                                 refresh + "\"}"));
    fake.route("GET", "/client/update", testing::FakeReply::json(200, "{\"update\":\"none\"}"));

    PelarvindeAppState::Options options;
    options.api.baseUrl = fake.baseUrl().toString();
    PelarvindeAppState state(std::move(options));
    state.start();
    // Sign-in waits until the restore begun by start() is over, so the two do not overlap.
    waitUntil([&] { return !state.restoring(); });
    state.signInWithPassword(QStringLiteral("ana@example.org"), QStringLiteral("pw"));
    const bool signedIn = waitUntil([&] { return state.signedIn(); });
    std::printf("signed-in %d\n", signedIn ? 1 : 0);
    bool written = false;
    auto pending = writesDone(&state, &written);
    // The session's writes have to be finished before the read below; otherwise "kept 0" could
    // merely mean that it came too early.
    waitUntil([&] { return written; });
    bool kept = false;
    bool finished = false;
    auto reading = readBack(keychain, &kept, &finished);
    waitUntil([&] { return finished; });
    std::printf("kept %d\n", kept ? 1 : 0);
    std::fflush(stdout);
    // The exit code is 0 whether or not the sign-in worked; a caller has to read the two printed
    // lines.
    return 0;
}
