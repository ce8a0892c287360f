#include "service.h"

#include "accounts.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

constexpr int loginFailureLimit = 10;
constexpr qint64 loginWindowMs = 15 * 60 * 1000;

} // namespace

Service::Service(ServiceConfig config)
    : m_config(std::move(config)) {
    addAuthRoutes(m_router);
    addMeRoutes(m_router);
    addAccountDeletionRoutes(m_router);
    addDiveRoutes(m_router);
    addSiteRoutes(m_router);
    addBuddyRoutes(m_router);
    addMediaRoutes(m_router);
    addImportRoutes(m_router);
    addClientRoutes(m_router);
    addExportRoutes(m_router);
    addTaxonRoutes(m_router);
    addUnservedOperations(m_router);
    addCatalogRoutes(m_router);
    addEquipmentRoutes(m_router);
    addAdoptRoutes(m_router);
    addValidationRoutes(m_router);
    addAccountOpsRoutes(m_router);
    addMeteoRoutes(m_router);
    addCredentialRoutes(m_router);
    addShareRoutes(m_router);
}

Service::~Service() = default;

bool Service::open(QString *error) {
    QDir dir(m_config.dataDir);
    if (!dir.mkpath(QStringLiteral(".")) || !dir.mkpath(QStringLiteral("media"))) {
        if (error) *error = QStringLiteral("cannot create the data folder ") + m_config.dataDir;
        return false;
    }
    m_mailbox = std::make_unique<Mailbox>(dir.filePath(QStringLiteral("mailbox.txt")));
    return m_store.open(dir.filePath(QStringLiteral("localservice.sqlite")), error);
}

QString Service::mediaDir() const {
    return QDir(m_config.dataDir).filePath(QStringLiteral("media"));
}

QString Service::baseUrl(const Request &request) {
    return QStringLiteral("http://") + request.host;
}

qint64 Service::now() {
    return QDateTime::currentMSecsSinceEpoch();
}

Reply Service::handle(const Request &request) {
    const Router::Match match = m_router.match(request.method, request.path);
    if (!match.route) {
        if (match.unserved)
            return Reply::detail(501, QStringLiteral("The local service does not serve %1 (%2 %3) yet")
                                          .arg(match.unserved->operation,
                                               QString::fromLatin1(match.unserved->method),
                                               match.unserved->pattern));
        if (match.pathKnown) return Reply::detail(405, QStringLiteral("Method Not Allowed"));
        return Reply::detail(404, QStringLiteral("Not found"));
    }
    const Route &route = *match.route;
    if (request.body.size() > route.options.maxBody)
        return Reply::json(413, Json{{"detail",
                                      {{"code", "payload too large"},
                                       {"message", QStringLiteral("The body may hold at most %1 bytes")
                                                       .arg(route.options.maxBody)
                                                       .toStdString()}}}});
    Call call{*this, request, match.params, {}, {}};
    try {
        if (route.options.signedIn) {
            const auto who = authenticate(*this, request.header("authorization"));
            if (!who) return Reply::detail(401, QStringLiteral("Not authenticated"));
            call.userId = who->userId;
            call.sessionId = who->sessionId;
        }
        return route.handler(call);
    } catch (const HttpError &e) {
        return e.reply();
    } catch (const std::exception &e) {
        qWarning().noquote() << request.method << request.path << "failed:" << e.what();
        return Reply::detail(500, QStringLiteral("Internal Server Error"));
    }
}

bool Service::loginBlocked(const QString &email, qint64 *retryAfterS) {
    auto &times = m_loginFailures[email.trimmed().toLower()];
    const qint64 cutoff = now() - loginWindowMs;
    times.erase(std::remove_if(times.begin(), times.end(), [&](qint64 t) { return t < cutoff; }),
                times.end());
    if (times.size() < loginFailureLimit) return false;
    if (retryAfterS) *retryAfterS = std::max<qint64>(1, (times.first() + loginWindowMs - now()) / 1000);
    return true;
}

void Service::noteLoginFailure(const QString &email) {
    m_loginFailures[email.trimmed().toLower()].append(now());
}

void Service::clearLoginFailures(const QString &email) {
    m_loginFailures.remove(email.trimmed().toLower());
}

} // namespace localservice
