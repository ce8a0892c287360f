/*
 * Connects a real API client to a fake service and hosts a navigator in a test window, with a
 * filled-in session ready for the screens. The constructor makes its navigator the current one,
 * and the destructor puts the earlier one back.
 */
#pragma once

#include "../shellsheets/sheettask.h"
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "widgets/navigator/appnavigator.h"

#include <memory>

namespace testing {

// The chat and notice screens against a fake service, on a navigator in an offscreen
// window, with the fake platform's manual clock and lifecycle.
struct ChatFixture {
    explicit ChatFixture(QSize size = QSize(900, 900), bool dark = false)
        : previous(AppNavigator::current())
        , harness(size, dark) {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.firstName = QStringLiteral("Mara");
        session.userId = QStringLiteral("u1");
        session.emailVerified = true;
        session.diveValidation = true;
        AppNavigator::setCurrent(&navigator);
        // A failed hosting does not stop construction, so a test has to check this flag itself.
        hosted = harness.hostNavigator(&navigator) != nullptr;
    }
    ~ChatFixture() { AppNavigator::setCurrent(previous); }

    FakePlatform platform;
    FakeService fake;
    // Declared before the client, which holds a pointer to it: members are destroyed in reverse,
    // so it outlives the client.
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    AppNavigator navigator;
    AppNavigator *previous;
    QmlHarness harness;
    bool hosted = false;
};

} // namespace testing
