/*
 * Runs the account sheet's state against a fake HTTP service, so a test can drive it without a
 * real account. The constructor signs in Ana and sets the answers to the opening loads; open()
 * then builds the state, wires its callbacks to the lists and counters below and waits for the
 * loads. Tests change routes, hooks or the session before open(), act on the state it returns, and
 * read what was reported from the fixture.
 */
#pragma once

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "l10n/uicopy.h"
#include "shell/account/accountsheetstate.h"
#include "widgets/feedback/snackbars.h"
#include "taskwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <memory>

namespace testing {

inline Json accountBodyOf(const FakeRequest &request) {
    return json::parseOrNull(request.body);
}

// The sheet's state on a fake service that answers the opening loads, with every
// reported session, sign-out and confirmation question kept.
struct AccountFixture {
    // The service starts before its address is read for the API client. The routes stand ready
    // before open(), as the loads begin there.
    AccountFixture() {
        UiCopy::bind(QStringLiteral("en"));
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        session.accessToken = QStringLiteral("tok");
        session.refreshToken = QStringLiteral("ref");
        session.userId = QStringLiteral("u1");
        session.email = QStringLiteral("ana@example.org");
        session.emailVerified = true;
        session.firstName = QStringLiteral("Ana");
        session.lastName = QStringLiteral("Diver");
        fake.route("GET", "/auth/challenge", FakeReply::json(200, R"({"microsoft":false})"));
        fake.route("GET", "/me/profile",
                   FakeReply::json(200, R"({"first_name":"Ana","last_name":"Diver","locale":"en"})"));
        fake.route("GET", "/me/privacy", FakeReply::json(200, R"({"product_analytics":true})"));
        fake.route("GET", "/me/auth-methods", FakeReply::json(200, R"({"password":true})"));
        fake.route("GET", "/me",
                   FakeReply::json(200, R"({"email":"ana@example.org","email_verified":true})"));
    }
    // Ends the state while everything its callbacks write to still exists. Left to member order,
    // the lists and hooks declared after it would be destroyed first.
    ~AccountFixture() { state.reset(); }

    // Opens the sheet and, unless told not to, waits for its loads; `adjust` adds what the
    // opener hands in.
    AccountSheetState &open(const std::function<void(AccountSheetDeps &)> &adjust = {}, bool waitForLoads = true) {
        AccountSheetDeps deps;
        deps.api = api.get();
        deps.session = session;
        deps.onSession = [this](Session s) { sessions << s; };
        deps.onSignOut = [this] { ++signOuts; };
        deps.outerMessenger = &outer;
        deps.confirm = [this](AccountConfirm question) { return answer(question); };
        deps.clearCaches = clearCaches;
        deps.pickAvatar = pickAvatar;
        deps.engine = engine;
        // Runs after the defaults are set, so a test can replace any of them as well as add to
        // them.
        if (adjust) adjust(deps);
        state = std::make_unique<AccountSheetState>(std::move(deps));
        QObject::connect(state.get(), &AccountSheetState::closeRequested, [this] { ++closes; });
        state->startLoads();
        // The outcome is not checked: after five seconds without the loads finishing, the state is
        // returned still loading.
        if (waitForLoads) until([this] { return !state->loading(); });
        return *state;
    }

    // Keeps the question and replies at once with confirmAnswer, so no dialog is needed.
    QCoro::Task<bool> answer(AccountConfirm question) {
        asked << question;
        co_return confirmAnswer;
    }

    // Keeps the event loop turning while it waits, since replies arrive through it. Returns false
    // once the limit has passed; the caller decides whether that fails the test.
    static bool until(const std::function<bool()> &condition, int limitMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5);
        }
        return true;
    }
    QString lastMessage() const {
        return state && !state->messages().isEmpty() ? state->messages().last() : QString();
    }

    FakePlatform platform;
    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    SnackBars outer;
    std::unique_ptr<AccountSheetState> state;
    QList<Session> sessions;
    QList<AccountConfirm> asked;
    // Set to false before the action to play a user who backs out.
    bool confirmAnswer = true;
    int signOuts = 0;
    int closes = 0;
    // Copied into the state's dependencies by open(), so this and the two members after it must be
    // set before that call.
    std::function<QCoro::Task<>()> clearCaches;
    std::function<QCoro::Task<QList<PickedImageFile>>()> pickAvatar;
    QPointer<OfflineEngine> engine;
};

} // namespace testing
