/*
 * Gives the sign-in tests a login page state that talks to a fake service over HTTP, with a
 * platform clock the test moves by hand. Small builders make the service's answers and a passkey
 * credential, and a scripted authenticator stands in for the platform's prompt. A test sets up
 * routes, starts an action on the state, then lets the event loop run with until, idle or advance
 * before it checks sessions and recorded requests.
 */
#pragma once

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/session.h"
#include "auth/login/loginpagestate.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "platform/passkeys.h"
#include "settlerequests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <memory>

namespace testing {

// A sign-in answer of the service for `email`.
inline QByteArray loginAnswer(const QString &access, bool verified = true,
                              const QString &email = QStringLiteral("ana@example.org")) {
    // The refresh token is derived from the access token, so "o1" comes with "r-o1" and sessions
    // of different answers can be told apart.
    const Json body = {{"user", {{"id", "u1"}, {"email", json::from(email)}, {"email_verified", verified}}},
                       {"access_token", json::from(access)},
                       {"refresh_token", "r-" + access.toStdString()}};
    return json::dump(body);
}

inline FakeReply mfaRequired() {
    return FakeReply::json(403, R"({"detail":"MFA required"})");
}

inline Json bodyOf(const FakeRequest &request) {
    return json::parseOrNull(request.body);
}

// The platform authenticator as a test scripts it: an answer per ceremony, or one held
// open until the test releases it.
class ScriptedPasskeys final : public QObject, public platform::Passkeys {
    Q_OBJECT
public:
    bool isSupported() const override { return supported; }
    // The options are noted before the wait, so a test can see that a prompt is open while its
    // answer is still held back.
    QCoro::Task<Result> authenticate(QString optionsJson) override {
        requests << optionsJson;
        co_return co_await answer();
    }
    QCoro::Task<Result> registerCredential(QString optionsJson) override {
        requests << optionsJson;
        co_return co_await answer();
    }
    // Ends the ceremonies held open with `next`.
    void release() {
        // Cleared before the signal, so a ceremony that starts in response is not held. The answer
        // is copied from next only after the wake-up, so next can still be changed until this
        // call.
        hold = false;
        Q_EMIT released();
    }

    bool supported = true;
    bool hold = false;
    Result next;
    QStringList requests;

Q_SIGNALS:
    void released();

private:
    QCoro::Task<Result> answer();
};

inline platform::Passkeys::Result assertion(const QString &userHandle = QStringLiteral("uh")) {
    platform::Passkeys::Result r;
    r.ok = true;
    Json response = {{"clientDataJSON", "cd"}, {"authenticatorData", "ad"}, {"signature", "sig"}};
    // An empty handle leaves the key out altogether instead of sending an empty string.
    if (!userHandle.isEmpty()) response["userHandle"] = json::from(userHandle);
    r.credentialJson =
        QString::fromUtf8(json::dump(Json{{"id", "cred1"}, {"rawId", "cred1"}, {"response", response}}));
    return r;
}

// The page's state wired to a fake service, with every session it hands over kept.
struct LoginFixture {
    // Pass false to set routes first or to call make with mail or join tokens. The service starts
    // before its address is read for the options.
    explicit LoginFixture(bool start = true) {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        if (start) make();
    }
    ~LoginFixture() {
        // Requests still under way are settled while the state exists, and the state goes before
        // the API it refers to.
        settleRequests();
        state.reset();
    }

    void make(const QString &mailKind = {}, const QString &mailToken = {}, const QString &joinToken = {}) {
        state = std::make_unique<LoginPageState>(
            *api, [this](Session s) { sessions << s; }, joinToken, mailKind, mailToken);
    }

    // Lets requests and queued work run until the condition holds.
    static bool until(const std::function<bool()> &condition, int limitMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            // The limit is real time, not the platform clock. The condition is tested first, so
            // one that already holds costs no wait.
            if (timer.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5);
        }
        return true;
    }
    bool idle(int limitMs = 5000) const {
        return until([this] { return !state->busy(); }, limitMs);
    }
    // Moves the platform clock in steps, letting requests run between them.
    void advance(qint64 ms, qint64 step = 250) {
        // The last step is cut to fit: 600 ms moves by 250, 250 and 100. The step must be above
        // zero or the loop does not end.
        for (qint64 moved = 0; moved < ms; moved += step) {
            platform.clock.advanceMs(std::min(step, ms - moved));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(2);
        }
    }

    // The order of the members matters: the state is destroyed first, then the session list its
    // callback fills, the API, the service and the platform.
    FakePlatform platform;
    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    QList<Session> sessions;
    std::unique_ptr<LoginPageState> state;
};

} // namespace testing
