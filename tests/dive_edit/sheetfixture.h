#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/namedentity.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/dive_edit/editor/editorsection.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "settlerequests.h"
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
    // The editor's loads and follow-ups that are still on their way get their answers
    // before the client goes: a request cut off half-way would strand its coroutines.
    ~SheetFixture() { settleRequests(); }

    // And before the test's window closes: an editor torn down while one of its lists was
    // still loading has crashed test programs (a posted event left for a freed object).
    QmlHarness::SettleRequestsOnClose settleFirst;

    // What the dive editor's sections are built with, over this fixture.
    DiveEditorServices editorServices() {
        DiveEditorServices services;
        services.api = api.get();
        services.engine = &outbox;
        services.clock = &platform.clock;
        Session *signedIn = &session;
        services.session = [signedIn] { return *signedIn; };
        return services;
    }

    FakePlatform platform;
    FakeService fake;
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
};

inline NamedEntity namedEntity(const QString &id, const QString &name, const QString &source) {
    NamedEntity entity;
    entity.id = id;
    entity.name = name;
    entity.source = source;
    return entity;
}

} // namespace testing
