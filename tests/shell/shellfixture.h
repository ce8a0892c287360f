/*
 * Builds a shell state on a real HTTP client that talks to a fake service, with an offline engine
 * of its own. The constructor starts the service first, because the client's base address comes
 * from it, and make() then wires a new state to the fixture's fields by pointer. A state from
 * make() must not be used after the fixture is gone.
 */
#pragma once

#include "api/httppelarvindeapi.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/offlineengine.h"
#include "offline/revisioncounters.h"
#include "platform/buildinfo.h"
#include "shell/appexit.h"
#include "shell/appshellstate.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace testing {

// The shell's state against the fake service, with an outbox in memory.
struct ShellFixture {
    ShellFixture() {
        fake.start();
        fake.route("POST", "/me/activity/heartbeat", FakeReply::empty(204));
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(platform::platformId(), &engine, options);
        session.accessToken = QStringLiteral("acc1");
        session.userId = QStringLiteral("u1");
        session.firstName = QStringLiteral("Ana");
        session.lastName = QStringLiteral("Reef");
    }
    // The handler sits in one shared object and points at this fixture's counter, so it is cleared
    // before the counter goes.
    ~ShellFixture() { AppExit::instance().setLeaveHandler({}); }

    std::unique_ptr<AppShellState> make() {
        AppShellDeps deps;
        deps.api = api.get();
        deps.engine = &engine;
        deps.diveListRevision = &diveList;
        // The callbacks read through pointers at each call, so a change to session or languageCode
        // after make() still reaches the state.
        Session *current = &session;
        deps.session = [current] { return *current; };
        int *outs = &signOuts;
        deps.onSignOut = [outs] { ++*outs; };
        QString *code = &languageCode;
        deps.languageCode = [code] { return *code; };
        auto state = std::make_unique<AppShellState>(std::move(deps));
        // Every creation screen, none of which saves; tests that need less offer less.
        state->setActionHandler(notSaved,
                                {ShellAction::newDive, ShellAction::newSite, ShellAction::newBuddy});
        return state;
    }
    static QCoro::Task<bool> notSaved(ShellAction) { co_return false; }

    // Counts the platform's quit instead of ending the test.
    void countLeaves() {
        int *left = &leaves;
        AppExit::instance().setLeaveHandler([left] { ++*left; });
    }

    // Fields are destroyed in reverse order, so api goes before the engine and the service it was
    // built on.
    FakePlatform platform;
    FakeService fake;
    OfflineEngine engine;
    RevisionCounter diveList;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    QString languageCode = QStringLiteral("en");
    int signOuts = 0;
    int leaves = 0;
};

} // namespace testing
