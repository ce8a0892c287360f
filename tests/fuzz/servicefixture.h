#pragma once

#include "accounts.h"
#include "http.h"
#include "router.h"
#include "seeddemo.h"
#include "service.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

namespace fuzzing {

// The local service on a store in memory with the demo account signed in, whose token
// requests carry unless they name their own, and whose real ids (its dives, sites, trips,
// groups, media and the rest) fill the parameters of the routes' paths. Seeding takes a
// while under the sanitizers, so it happens once: the store as it was then is kept and put
// back every few thousand requests, so that what the inputs create never piles up.
class ServiceFixture {
public:
    ServiceFixture() {
        open();
        signIn();
        collectIds();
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
    // Real values for a path parameter of that name ("dive", "trip", ...); empty for a name
    // the account has nothing of.
    QStringList idsFor(const QString &name) const { return m_ids.value(name); }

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
        // The media beside the database.
        for (const QString &name : QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            copyFolder(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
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

    void signIn() {
        const localservice::DemoAccount demo = localservice::seedDemo(*m_service);
        const auto login =
            send("POST", QStringLiteral("/auth/login"),
                 QStringLiteral(R"({"email":"%1","password":"%2"})").arg(demo.email, demo.password).toUtf8());
        const auto session = nlohmann::ordered_json::parse(login.body.toStdString(), nullptr, false);
        if (session.is_object() && session.contains("access_token") && session["access_token"].is_string())
            m_token = QByteArray::fromStdString(session["access_token"].get<std::string>());
        if (m_token.isEmpty()) qFatal("no account to fuzz the routes with: %s", login.body.constData());
        const auto me = localservice::authenticate(*m_service, "Bearer " + m_token);
        if (!me) qFatal("the demo account's token signs nobody in");
        m_userId = me->userId;
    }

    // The account's own ids per path parameter, as the routes name them.
    void collectIds() {
        static const QList<QPair<const char *, const char *>> sources{
            {"dive", "SELECT id FROM dives WHERE user_id = ?1"},
            {"site", "SELECT id FROM sites WHERE user_id = ?1 UNION ALL SELECT id FROM catalog_sites"},
            {"trip", "SELECT id FROM catalog_groups WHERE user_id = ?1 AND kind = 'trip'"},
            {"category", "SELECT id FROM catalog_groups WHERE user_id = ?1 AND kind = 'category'"},
            {"media", "SELECT id FROM media WHERE user_id = ?1"},
            {"buddy", "SELECT id FROM buddies WHERE user_id = ?1"},
            {"link", "SELECT id FROM buddy_links WHERE from_user = ?1 OR to_user = ?1"},
            {"group", "SELECT group_id FROM group_members WHERE user_id = ?1"},
            {"post", "SELECT p.id FROM group_posts p JOIN group_members m ON m.group_id = p.group_id"
                     " WHERE m.user_id = ?1"},
            {"event", "SELECT e.id FROM group_events e JOIN group_members m ON m.group_id = e.group_id"
                      " WHERE m.user_id = ?1"},
            {"comment", "SELECT id FROM group_comments UNION ALL SELECT id FROM trip_moment_comments"},
            {"moment", "SELECT id FROM trip_moments WHERE user_id = ?1"},
            {"sighting",
             "SELECT s.id FROM dive_sightings s JOIN dives d ON d.id = s.dive_id WHERE d.user_id = ?1"},
            {"operator", "SELECT id FROM operators WHERE user_id = ?1"},
            {"item", "SELECT id FROM equipment WHERE user_id = ?1"},
            {"set", "SELECT id FROM equipment_sets WHERE user_id = ?1"},
            {"user", "SELECT id FROM users WHERE id <> ?1"},
            {"viewer", "SELECT id FROM users WHERE id <> ?1"},
            {"notice", "SELECT id FROM notifications WHERE user_id = ?1"},
            {"taxon", "SELECT id FROM taxa"},
            {"z", "SELECT 3"},
            {"x", "SELECT 4"},
            {"y", "SELECT 2"},
            {"file", "SELECT 'first-dive-thumb.jpg'"},
        };
        for (const auto &[name, sql] : sources) {
            QString bound = QString::fromLatin1(sql);
            bound.replace(QStringLiteral("?1"), QStringLiteral("'%1'").arg(m_userId));
            QStringList ids;
            for (const localservice::Row &r : m_service->store().rows(bound))
                ids << r.value(0).toString();
            m_ids.insert(QString::fromLatin1(name), ids);
        }
    }

    QTemporaryDir m_dir{QStringLiteral("/dev/shm/pelarvinde-fuzz-XXXXXX")};
    std::unique_ptr<localservice::Service> m_service;
    QByteArray m_token;
    QString m_userId;
    QHash<QString, QStringList> m_ids;
    quint64 m_requests = 0;
};

} // namespace fuzzing
