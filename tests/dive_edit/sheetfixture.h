#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/offlineengine.h"
#include "taskwait.h"

#include <memory>

namespace testing {

// A sheet's state needs the client against a fake service, the fake platform (with its
// manual clock) and a signed-in session.
struct SheetFixture {
    SheetFixture() {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.firstName = QStringLiteral("Ana");
        session.userId = QStringLiteral("u1");
    }

    FakePlatform platform;
    FakeService fake;
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
};

} // namespace testing
