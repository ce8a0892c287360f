#pragma once

#include "http.h"
#include "mailbox.h"
#include "router.h"
#include "store.h"
#include "throttle.h"

#include <QByteArray>
#include <QHash>
#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

namespace localservice {

struct ServiceConfig {
    QString dataDir;
    qint64 accessTtlS = 15 * 60;
    qint64 refreshTtlS = 30 * 24 * 3600;
    int passwordRounds = 600'000; // PBKDF2-SHA256, as currently recommended
    // The version of the terms in force: accounts that accepted an older one are asked again.
    qint64 termsVersion = 1;
};

// The service without its HTTP front: state, routes and the handling of one request.
class Service {
public:
    explicit Service(ServiceConfig config);
    ~Service();

    bool open(QString *error);
    Reply handle(const Request &request);
    // The answer of a deferred reply once its work is done.
    Reply finish(const Request &request, const Deferred &deferred);
    // The refusal of a request known only by its headers, before its body is read: a body
    // over the route's limit, one without a session where the route needs one, a foreign
    // origin. None when the body is worth reading.
    std::optional<Reply> screen(const Request &head, qint64 contentLength);

    Store &store() { return m_store; }
    Mailbox &mailbox() { return *m_mailbox; }
    Router &router() { return m_router; }
    const ServiceConfig &config() const { return m_config; }
    QString mediaDir() const;
    // The address the client used for this service, for links it hands out.
    static QString baseUrl(const Request &request);
    static qint64 now();

    // Sign-in throttling: failures per client and address together within the last
    // quarter hour, so failures from elsewhere do not lock the owner out.
    bool loginBlocked(const Request &request, const QString &email, qint64 *retryAfterS);
    void noteLoginFailure(const Request &request, const QString &email);
    void clearLoginFailures(const Request &request, const QString &email);
    // Requests that hash a password (registrations, sign-ins), per client and per address:
    // a refusal when either made too many lately.
    std::optional<Reply> hashingRefusal(const Request &request, const QString &email);
    // Chat messages per sending account within the last minute, over all its chats, so a
    // linked buddy cannot flood the other's client.
    AttemptLimiter &chatSends() { return m_chatSends; }
    // A random text made at each start and written to the data folder, so whoever reads
    // that folder can tell this running service from any other answering on the port.
    QString instanceToken() const { return m_instanceToken; }
    // The key that seals secrets in the database, kept in a file of its own (0600).
    const QByteArray &secretKey() const { return m_secretKey; }
    // True at most once a minute: spent tokens are swept on the way.
    bool purgeDue();

    // Dive list rows as last sent, without their numbers, valid while the dive's and the
    // account's marks are the ones noted; the text is cut after the row's start.
    struct KeptRow {
        qint64 diveMark = 0;
        qint64 accountMark = 0;
        QByteArray head;
        QByteArray tail;
    };
    QHash<QString, KeptRow> &keptDiveRows() { return m_keptDiveRows; }

    // Sessions as found by their bearer header, valid while nothing has been written since
    // (the store's revision) and the token has not expired: a request is screened by its
    // head and then handled, and a client sends one token many times over.
    struct KeptSession {
        quint64 revision = 0;
        qint64 expiresAt = 0;
        QString userId;
        QString sessionId;
    };
    QHash<QByteArray, KeptSession> &keptSessions() { return m_keptSessions; }

private:
    bool loadSecretKey(const QString &path, QString *error);

    ServiceConfig m_config;
    Store m_store;
    std::unique_ptr<Mailbox> m_mailbox;
    Router m_router;
    AttemptLimiter m_loginFailures;
    AttemptLimiter m_hashingByPeer;
    AttemptLimiter m_hashingByAddress;
    AttemptLimiter m_chatSends;
    std::unique_ptr<QLockFile> m_lock;
    QString m_instanceToken;
    QByteArray m_secretKey;
    qint64 m_lastPurge = 0;
    QHash<QString, KeptRow> m_keptDiveRows;
    QHash<QByteArray, KeptSession> m_keptSessions;
};

} // namespace localservice
