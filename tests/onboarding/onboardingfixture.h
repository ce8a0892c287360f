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

// The first-run and species screens on a navigator in an offscreen window, against a fake
// service.
struct OnboardingFixture {
    // `content`: QML items of the view under the navigator's routes.
    explicit OnboardingFixture(QSize size = QSize(1280, 800), const QByteArray &content = QByteArray())
        : previous(AppNavigator::current())
        , harness(size) {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        session.termsOk = false;
        session.termsCurrentVersion = 3;
        AppNavigator::setCurrent(&navigator);
        hosted = harness.hostNavigator(&navigator, content) != nullptr;
    }
    ~OnboardingFixture() { AppNavigator::setCurrent(previous); }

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
