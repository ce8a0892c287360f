#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "platform/detached.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace testing {

// The screens of the figures against a fake service, in a window with the navigator.
struct FiguresFixture {
    explicit FiguresFixture(QSize window = QSize(1280, 800), bool dark = false)
        : harness(window, dark) {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        session.celebrations = true;
        previous = AppNavigator::current();
        AppNavigator::setCurrent(&navigator);
        harness.hostNavigator(&navigator);
    }
    ~FiguresFixture() { AppNavigator::setCurrent(previous); }

    FakePlatform platform;
    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    AppNavigator navigator;
    AppNavigator *previous = nullptr;
    QmlHarness harness;
};

} // namespace testing
