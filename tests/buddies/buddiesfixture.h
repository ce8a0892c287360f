/*
 * Sets up a signed-in session, an API client pointed at the running fake service, and a navigator
 * hosted in a window. The constructor makes that navigator the current one and the destructor puts
 * the earlier one back.
 */
#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "widgets/navigator/appnavigator.h"

#include <memory>

namespace testing {

// The buddy screens against a fake service, on a navigator in an offscreen window, with
// the fake platform's manual clock.
struct BuddiesFixture {
    explicit BuddiesFixture(QSize size = QSize(900, 900))
        : previous(AppNavigator::current())
        , harness(size) {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.firstName = QStringLiteral("Ana");
        session.userId = QStringLiteral("u1");
        session.email = QStringLiteral("ana@example.org");
        session.emailVerified = true;
        AppNavigator::setCurrent(&navigator);
        hosted = harness.hostNavigator(&navigator) != nullptr;
    }
    ~BuddiesFixture() { AppNavigator::setCurrent(previous); }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // harness goes before the navigator it hosts, and the api before the outbox it points to.
    FakePlatform platform;
    FakeService fake;
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    AppNavigator navigator;
    AppNavigator *previous;
    QmlHarness harness;
    bool hosted = false;
};

} // namespace testing
