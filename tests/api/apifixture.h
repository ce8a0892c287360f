#pragma once

#include "api/httppelarvindeapi.h"
#include "api/outboxengine.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/offlineengine.h"
#include "taskwait.h"

#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace testing {

// The outbox engine, recording the accounts it is switched to.
class RecordingOutbox final : public OfflineEngine {
public:
    QCoro::Task<> setAccount(QString accountKey) override {
        accounts << accountKey;
        co_await OfflineEngine::setAccount(accountKey);
    }
    QStringList accounts;
};

// The client against a fake service on loopback, with fake platform services.
struct ApiFixture {
    explicit ApiFixture(const QString &clientId = QStringLiteral("macos"),
                        HttpPelarvindeApi::Options options = {}) {
        fake.start();
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(clientId, &outbox, options);
        // Media bytes stay on disk between clients; each test starts without any.
        api->mediaBytesCache().clear();
    }

    FakePlatform platform;
    FakeService fake;
    RecordingOutbox outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
};

// A sign-in answer of the service.
inline QByteArray signInBody(const QString &access, const QString &refresh = QString(),
                             const QString &userId = QStringLiteral("u1")) {
    QByteArray body = R"({"user":{"id":")" + userId.toUtf8() +
                      R"(","email":"ana@example.org"},"access_token":")" + access.toUtf8() + '"';
    if (!refresh.isEmpty()) body += R"(,"refresh_token":")" + refresh.toUtf8() + '"';
    return body + '}';
}

// Signs the fixture's client in, so that it holds an access token (and replays the outbox).
inline void signIn(ApiFixture &f, const QString &access = QStringLiteral("tok")) {
    f.fake.route("POST", "/auth/login", FakeReply::json(200, signInBody(access, QStringLiteral("r1"))));
    await(f.api->login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    f.fake.clearLog();
}

// The headers a request carried besides those Qt's HTTP stack adds to every request,
// as "name: value" with the name in lower case, sorted.
inline QStringList ownHeaders(const FakeRequest &request) {
    static const QList<QByteArray> stack{
        "host", "connection", "content-length", "accept-encoding", "accept-language", "user-agent"};
    QStringList out;
    for (const auto &[name, value] : request.headers)
        if (!stack.contains(name.toLower())) out << QString::fromUtf8(name.toLower() + ": " + value);
    out.sort();
    return out;
}

// Runs the task to its end; the ApiException it failed with, or none.
template <typename T> std::optional<ApiException> apiFailure(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    return std::nullopt;
}

// Runs the task to its end and drops whatever it gives or throws.
template <typename T> void settle(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (...) {
    }
}

} // namespace testing
