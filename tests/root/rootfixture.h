/*
 * Sets up the root app state against a fake HTTP service and fake platform storage, so that tests
 * can run start-up, restore and sign-in without a real account. The constructor starts the service
 * and gives it default answers. A test then adds its own routes or a stored session, and calls
 * make or start to build the state. signIn needs that state to exist. The member order and the
 * destructor see to it that requests end before the objects they use go away.
 */
#pragma once

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "auth/sessionsnapshot.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/offlineengine.h"
#include "root/pelarvindeappstate.h"
#include "settlerequests.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace testing {

// The pointer is a parameter, so it is copied into the coroutine. A coroutine lambda would instead
// reach its captures through the lambda object, which might be gone by then.
[[nodiscard]] inline QCoro::Task<> countCall(int *calls) {
    ++*calls;
    co_return;
}

// The root state against the fake service, with fake platform services.
struct RootFixture {
    RootFixture() {
        // The service must be running before make reads its base URL.
        fake.start();
        // Ana went through the first run on this computer before.
        platform.preferences.setValue(QStringLiteral("spotlight_seen_build_u1"), 1);
        // Both preference keys end in the user id u1, which must match the id in the /me and
        // sign-in answers.
        platform.preferences.setValue(QStringLiteral("intent_wizard_done_u1"), true);
        fake.route("GET", "/client/update", FakeReply::json(200, "{\"update\":\"none\"}"));
        fake.route("GET", "/me/profile", FakeReply::json(200, "{\"locale\":\"en\"}"));
        fake.route("GET", "/me/logbook", FakeReply::json(200, "{}"));
        fake.route("GET", "/me", FakeReply::json(200, "{\"id\":\"u1\"}"));
        fake.route("GET", "/dives", FakeReply::json(200, "[]"));
        fake.route("POST", "/auth/logout", FakeReply::json(200, "{}"));
    }

    // Runs before any member is destroyed, so requests still under way can settle while the
    // service and the state exist.
    ~RootFixture() { settleRequests(); }

    PelarvindeAppState &make() {
        PelarvindeAppState::Options options;
        options.api.baseUrl = fake.baseUrl().toString();
        options.videoCacheFolder = videos.path();
        // Points into this fixture. The state that holds the callback is declared last and so
        // destroyed first, which keeps the pointer valid.
        int *calls = &mediaCacheClears;
        options.clearMediaCaches = [calls] { return countCall(calls); };
        state = std::make_unique<PelarvindeAppState>(std::move(options));
        return *state;
    }
    // Made and started; returns once the restore has ended.
    void start() {
        make().start();
        // QTRY_VERIFY leaves the function with a plain return on failure, so it can only stand in
        // a function that returns void.
        QTRY_VERIFY(!state->restoring());
    }

    // Call this before start, since the restore reads what is stored. Either part can be left out
    // to set up a session with only a token or only a snapshot.
    void storeSession(const std::optional<QString> &refreshToken, const std::optional<Session> &snapshot) {
        if (refreshToken) platform.secureStorage.items.insert("refresh_token", *refreshToken);
        if (snapshot)
            platform.secureStorage.items.insert("session_snapshot",
                                                QString::fromUtf8(json::dump(sessionSnapshot(*snapshot))));
    }

    // Signs in through the client, as the sign-in form does.
    void signIn(const QString &access = QStringLiteral("acc1"),
                const QString &refresh = QStringLiteral("r1")) {
        fake.route("POST", "/auth/login", FakeReply::json(200, signInAnswer(access, refresh)));
        state->signInWithPassword(QStringLiteral("ana@example.org"), QStringLiteral("pw"));
        QTRY_VERIFY(state->signedIn());
        // Being signed in does not mean the session is stored yet. The log is cleared last, so a
        // test afterwards sees only the requests it caused itself.
        await(state->sessionWritesDone());
        fake.clearLog();
    }

    // The tokens go into the JSON text without escaping, so they must not contain quotes or
    // backslashes.
    static QByteArray signInAnswer(const QString &access, const QString &refresh, bool groups = false) {
        return QByteArray("{\"user\":{\"id\":\"u1\",\"email\":\"ana@example.org\",\"first_name\":\"Ana\","
                          "\"terms_ok\":true,"
                          "\"flags\":{\"groups\":") +
               (groups ? "true" : "false") + "}},\"access_token\":\"" + access.toUtf8() +
               "\",\"refresh_token\":\"" + refresh.toUtf8() + "\"}";
    }

    std::optional<Session> storedSnapshot() const {
        const QString text = platform.secureStorage.items.value("session_snapshot");
        // Nothing stored reads as no session; without this check, the empty text would go to the
        // JSON parser.
        if (text.isEmpty()) return std::nullopt;
        return sessionFromSnapshot(json::parse(text.toUtf8()));
    }

    // Members are destroyed in reverse order, so state must stay last: it goes before the video
    // folder, the service and the platform.
    FakePlatform platform;
    FakeService fake;
    QTemporaryDir videos;
    int mediaCacheClears = 0;
    std::unique_ptr<PelarvindeAppState> state;
};

} // namespace testing
