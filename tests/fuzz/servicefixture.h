#pragma once

#include "http.h"
#include "service.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

namespace fuzzing {

// The local service on a store in memory with one signed-in account, whose token requests
// carry unless they name their own. Signing up goes through the service's mail as a client's
// does and takes a while under the sanitizers, so it happens once: the store as it was then
// is kept and put back every few thousand requests, so that what the inputs create never
// piles up.
class ServiceFixture {
public:
    ServiceFixture() {
        open();
        signUp();
        m_service.reset();
        copyFolder(m_dir.filePath(QStringLiteral("live")), m_dir.filePath(QStringLiteral("start")));
        open();
    }

    localservice::Service &service() {
        if (++m_requests % 4000 == 0) {
            m_service.reset();
            QDir(m_dir.filePath(QStringLiteral("live"))).removeRecursively();
            copyFolder(m_dir.filePath(QStringLiteral("start")), m_dir.filePath(QStringLiteral("live")));
            open();
        }
        return *m_service;
    }
    const QByteArray &token() const { return m_token; }

    // The answer as a client gets it: work the service hands off its thread (password
    // hashing, packing an export) is done here and now, as the HTTP front's worker would.
    localservice::Reply answer(const localservice::Request &request) {
        localservice::Reply reply = service().handle(request);
        if (!reply.deferred) return reply;
        const std::shared_ptr<localservice::Deferred> deferred = reply.deferred;
        deferred->work();
        return m_service->finish(request, *deferred);
    }

private:
    static void copyFolder(const QString &from, const QString &to) {
        QDir().mkpath(to);
        for (const QString &name : QDir(from).entryList(QDir::Files))
            QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
    }

    void open() {
        localservice::ServiceConfig config{m_dir.filePath(QStringLiteral("live"))};
        config.accessTtlS = 10LL * 365 * 24 * 3600; // the token outlives any run
        // Inputs that sign in or change a password hash too; at the full count each would
        // take seconds under the sanitizers.
        config.passwordRounds = 1000;
        m_service = std::make_unique<localservice::Service>(config);
        QString error;
        if (!m_service->open(&error)) qFatal("the service does not open: %s", qPrintable(error));
    }

    localservice::Reply send(const QByteArray &method, const QString &path, const QByteArray &body) {
        localservice::Request r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.host = QStringLiteral("127.0.0.1:8787");
        r.headers = {qMakePair(QByteArray("content-type"), QByteArray("application/json"))};
        return answer(r);
    }

    void signUp() {
        const QByteArray account =
            R"({"email":"fuzz@example.org","password":"coral-reef-2024!","terms_version":1})";
        const auto signedUp = send("POST", QStringLiteral("/auth/register"), account);
        if (signedUp.status != 201) qFatal("the service refuses the sign-up: %s", signedUp.body.constData());
        QFile mail(m_service->mailbox().file());
        if (!mail.open(QIODevice::ReadOnly))
            qFatal("the service mailed no code to %s", qPrintable(mail.fileName()));
        static const QRegularExpression code(QStringLiteral("kind=verify code=(\\S+)"));
        const QString verify = code.match(QString::fromUtf8(mail.readAll())).captured(1);
        const auto verified =
            send("POST", QStringLiteral("/auth/verify-email"), R"({"token":")" + verify.toUtf8() + R"("})");
        if (verified.status >= 300) qFatal("the mailed code confirms nothing: %s", verified.body.constData());
        const auto login = send("POST", QStringLiteral("/auth/login"),
                                R"({"email":"fuzz@example.org","password":"coral-reef-2024!"})");
        const auto session = nlohmann::ordered_json::parse(login.body.toStdString(), nullptr, false);
        if (session.is_object() && session.contains("access_token") && session["access_token"].is_string())
            m_token = QByteArray::fromStdString(session["access_token"].get<std::string>());
        if (m_token.isEmpty()) qFatal("no account to fuzz the routes with: %s", login.body.constData());
    }

    QTemporaryDir m_dir{QStringLiteral("/dev/shm/pelarvinde-fuzz-XXXXXX")};
    std::unique_ptr<localservice::Service> m_service;
    QByteArray m_token;
    quint64 m_requests = 0;
};

} // namespace fuzzing
