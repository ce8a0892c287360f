#pragma once

#include "http.h"
#include "mailbox.h"
#include "router.h"
#include "store.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

namespace localservice {

struct ServiceConfig {
    QString dataDir;
    qint64 accessTtlS = 15 * 60;
    qint64 refreshTtlS = 30 * 24 * 3600;
};

// The service without its HTTP front: state, routes and the handling of one request.
class Service {
public:
    explicit Service(ServiceConfig config);
    ~Service();

    bool open(QString *error);
    Reply handle(const Request &request);

    Store &store() { return m_store; }
    Mailbox &mailbox() { return *m_mailbox; }
    Router &router() { return m_router; }
    const ServiceConfig &config() const { return m_config; }
    QString mediaDir() const;
    // The address the client used for this service, for links it hands out.
    static QString baseUrl(const Request &request);
    static qint64 now();

    // Login throttling: failures per address within the last quarter hour.
    bool loginBlocked(const QString &email, qint64 *retryAfterS);
    void noteLoginFailure(const QString &email);
    void clearLoginFailures(const QString &email);

    // Dive rows as last sent, valid while the store's revision is the one noted.
    struct KeptRows {
        quint64 revision = 0;
        QHash<QString, QByteArray> rows;
    };
    KeptRows &keptDiveRows() { return m_keptDiveRows; }

private:
    ServiceConfig m_config;
    Store m_store;
    std::unique_ptr<Mailbox> m_mailbox;
    Router m_router;
    QHash<QString, QList<qint64>> m_loginFailures;
    KeptRows m_keptDiveRows;
};

} // namespace localservice
