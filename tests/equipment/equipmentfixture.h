/*
 * Builds a signed-in client against a fake service started first, then hands out callbacks that
 * record into the fixture what the screens report. Those callbacks hold plain pointers to its
 * members, so the fixture must stay in place and outlive every user of services().
 */
#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/equipment/equipmentservices.h"
#include "offline/offlineengine.h"
#include "taskwait.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace testing {

// The equipment screens against a fake service, signed in; what they would show in the
// snack bar is kept in `said`, the last upload failure's retry in `retry`.
struct EquipmentFixture {
    EquipmentFixture() {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
    }

    EquipmentServices services() {
        EquipmentServices s;
        s.api = api.get();
        Session *signedIn = &session;
        // Reads the session at each call, so a test that changes it after services() is still
        // seen.
        s.session = [signedIn] { return *signedIn; };
        QStringList *out = &said;
        s.toast = [out](const QString &text) { *out << text; };
        EquipmentFixture *self = this;
        s.showRetry = [self](const QString &message, std::function<void()> again, bool canRetry) {
            self->said << message;
            // A failure that can't be retried clears the previous action, leaving retry empty;
            // check offeredRetry before calling it.
            self->retry = canRetry ? std::move(again) : std::function<void()>();
            self->offeredRetry = canRetry;
        };
        return s;
    }

    FakePlatform platform;
    FakeService fake;
    // Declared before api, which holds its address, so it is destroyed after it.
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    QStringList said;
    std::function<void()> retry;
    bool offeredRetry = false;
};

} // namespace testing
