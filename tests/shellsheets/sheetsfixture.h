#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "taskwait.h"
#include "widgets/navigator/appnavigator.h"

#include <QTest>
#include <memory>

namespace testing {

// The shell's sheets need the client against a fake service, the fake platform with its
// manual clock, a signed-in session and a navigator for their snack bars.
struct SheetsFixture {
    SheetsFixture() {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        session.emailVerified = true;
        previous = AppNavigator::current();
        AppNavigator::setCurrent(&navigator);
    }
    ~SheetsFixture() { AppNavigator::setCurrent(previous); }

    // Settings as the service keeps them, loaded into the shared object.
    std::unique_ptr<LogbookPrefs> loadedPrefs(const QByteArray &settings) {
        fake.route("GET", "/me/logbook", FakeReply::json(200, settings));
        // The units were seeded from the region long ago; the settings stand as sent.
        platform.preferences.setValue(LogbookPrefs::seedKey(session), true);
        auto prefs = std::make_unique<LogbookPrefs>(*api, session);
        testing::await(prefs->load());
        return prefs;
    }

    // The requests of one method and path so far.
    int sent(const QByteArray &method, const QString &path) const { return fake.count(method, path); }

    FakePlatform platform;
    FakeService fake;
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    AppNavigator navigator;
    AppNavigator *previous = nullptr;
};

// Lets the event loop run until the condition holds or the time is up.
inline bool settleUntil(const std::function<bool()> &condition, int limitMs = 5000) {
    return QTest::qWaitFor(condition, limitMs);
}

} // namespace testing
