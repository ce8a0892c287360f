/*
 * Takes one HTTP request at a time and turns it into a reply, guarding the routes with checks on
 * origin, body size, media type and session. The constructor registers the routes, and open() must
 * then succeed before requests are served, since it creates the mailbox, key and store that they
 * reach through the service. A request may first pass screen() on its headers alone, then handle()
 * with its body, and finish() when the reply was deferred. Sign-in throttling is kept in limiters
 * that outlive single requests and count per client, per address or per pair of both.
 */
#include "service.h"

#include "accounts.h"
#include "fields.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Together with the next line: ten failures within fifteen minutes for one pair of client and
// address.
constexpr int loginFailureLimit = 10;
constexpr qint64 loginWindowMs = 15 * 60 * 1000;
// Enough for a crowd of people signing in behind one address; attempts on ever new
// addresses reuse the oldest slots.
constexpr int throttleKeys = 10'000;
// Clients get a higher limit than addresses because several people may share one client address,
// while one account rarely needs many sign-ins a minute.
constexpr int hashesPerPeer = 120;
constexpr int hashesPerAddress = 30;
constexpr qint64 hashWindowMs = 60 * 1000;
// Far above anyone typing, well below a script.
constexpr int chatSendsPerWindow = 30;
constexpr qint64 chatSendWindowMs = 60 * 1000;
// What a request may carry before its route is known.
constexpr qint64 unroutedBodyLimit = 64 * 1024;

// Drops parameters and case, so "Application/JSON; charset=utf-8" compares as "application/json".
// A missing header is expected to come out as a type that matches neither JSON nor a form.
QByteArray mediaTypeOf(const Request &r) {
    return r.header("content-type").split(';').first().trimmed().toLower();
}

// The suffix test also admits structured types such as "application/problem+json".
bool isJsonType(const QByteArray &type) {
    return type == "application/json" || type.endsWith("+json");
}

bool isFormType(const QByteArray &type) {
    return type == "multipart/form-data";
}

// A browser page of another site may send requests here but never names this service
// as its origin.
bool foreignOrigin(const Request &r) {
    // Names are compared as they stand, so this relies on header names stored in lower case. The
    // first Origin found decides.
    for (const auto &[name, value] : r.headers)
        if (name == "origin")
            return QString::fromLatin1(value).trimmed().toLower() != QLatin1String("http://") + r.host;
    // Clients that send no Origin, as programs other than browsers usually do, are not treated as
    // foreign.
    return false;
}

// Here "detail" is an object with a code and a message, not the plain text used by the other
// refusals.
Reply tooLarge(qint64 limit) {
    return Reply::json(413, Json{{"detail",
                                  {{"code", "payload too large"},
                                   {"message", QStringLiteral("The body may hold at most %1 bytes")
                                                   .arg(limit)
                                                   .toStdString()}}}});
}

Reply unauthenticated() {
    return Reply::detail(401, QStringLiteral("Not authenticated"));
}

Reply foreign() {
    return Reply::detail(403, QStringLiteral("Requests from pages of other sites are refused"));
}

Reply tooMany(qint64 wait) {
    return Reply::json(429, Json{{"detail", "Too many sign-in attempts"}, {"retry_after_s", wait}});
}

// Returns whatever type the body returns, so it serves both handlers giving a Reply and checks
// giving an optional one. An HttpError keeps its own status; any other standard exception is
// logged and answered with a bare 500, so its text stays out of the reply.
template <typename F> auto guarded(const Request &request, F &&body) -> decltype(body()) {
    try {
        return body();
    } catch (const HttpError &e) {
        return e.reply();
    } catch (const std::exception &e) {
        qWarning().noquote() << request.method << request.path << "failed:" << e.what();
        return Reply::detail(500, QStringLiteral("Internal Server Error"));
    }
}

} // namespace

Service::Service(ServiceConfig config)
    : m_config(std::move(config))
    , m_loginFailures(loginFailureLimit, loginWindowMs, throttleKeys)
    , m_hashingByPeer(hashesPerPeer, hashWindowMs, throttleKeys)
    , m_hashingByAddress(hashesPerAddress, hashWindowMs, throttleKeys)
    , m_chatSends(chatSendsPerWindow, chatSendWindowMs, throttleKeys) {
    addAuthRoutes(m_router);
    addMeRoutes(m_router);
    addAccountDeletionRoutes(m_router);
    addDiveRoutes(m_router);
    addSiteRoutes(m_router);
    addSitePageRoutes(m_router);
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
    addDossierRoutes(m_router);
    addShareRoutes(m_router);
    addMilestoneRoutes(m_router);
    addStatsRoutes(m_router);
    addPageRoutes(m_router);
    addJoinRoutes(m_router);
    addProviderRoutes(m_router);
    addMapRoutes(m_router);
    addNoticeRoutes(m_router);
    addPrintRoutes(m_router);
    addStoryRoutes(m_router);
    addGlobeRoutes(m_router);
    addGlobeSearchRoutes(m_router);
    addGroupRoutes(m_router);
    addTripMomentRoutes(m_router);
    addSlideshowRoutes(m_router);
}

Service::~Service() = default;

bool Service::open(QString *error) {
    QDir dir(m_config.dataDir);
    // The path "." creates the data folder itself, with any missing parents.
    if (!dir.mkpath(QStringLiteral(".")) || !dir.mkpath(QStringLiteral("media"))) {
        if (error) *error = QStringLiteral("cannot create the data folder ") + m_config.dataDir;
        return false;
    }
    // The account's data is nobody else's business on a shared machine.
    const auto privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(dir.absolutePath(), privateFolder);
    QFile::setPermissions(dir.filePath(QStringLiteral("media")), privateFolder);
    // Taken before the token, key and database are touched, so a second service on the same folder
    // stops here without changing the first one's files. The lock is held as long as the member
    // lives.
    m_lock = std::make_unique<QLockFile>(dir.filePath(QStringLiteral("localservice.lock")));
    // Zero means no waiting: a folder in use is reported at once.
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        m_lock->getLockInfo(&pid, &host, &app);
        if (error)
            *error = QStringLiteral("the data folder %1 is in use by another running local service%2")
                         .arg(dir.absolutePath(),
                              pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString());
        m_lock.reset();
        return false;
    }
    m_instanceToken = randomToken(18);
    // QSaveFile replaces the file only on commit, so a reader sees the old token or the new one,
    // not half of one.
    QSaveFile instance(dir.filePath(QStringLiteral("instance")));
    if (instance.open(QIODevice::WriteOnly)) {
        instance.write(m_instanceToken.toLatin1() + '\n');
        instance.commit();
    }
    if (!loadSecretKey(dir.filePath(QStringLiteral("secret.key")), error)) return false;
    m_mailbox = std::make_unique<Mailbox>(dir.filePath(QStringLiteral("mailbox.txt")));
    if (!m_store.open(dir.filePath(QStringLiteral("localservice.sqlite")), error)) return false;
    // Needs the opened store. Noting the time afterwards makes purgeDue() wait a full minute
    // before the next sweep.
    purgeSpentTokens(*this);
    m_lastPurge = now();
    // Files an older run made readable by others (the folder now keeps them out as well).
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden))
        QFile::setPermissions(file.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Reads the key, or makes one when the file cannot be opened for reading. It is stored as base64
// with a newline, hence the trimming.
bool Service::loadSecretKey(const QString &path, QString *error) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        m_secretKey = QByteArray::fromBase64(file.readAll().trimmed());
        // A key of the wrong length is an error and is not replaced, because secrets sealed with
        // the old key could not be opened with a new one.
        if (m_secretKey.size() == 32) return true;
        if (error) *error = QStringLiteral("the key file %1 is damaged").arg(path);
        return false;
    }
    m_secretKey = randomBytes(32);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(m_secretKey.toBase64() + '\n') < 0 || !out.commit()) {
        if (error) *error = QStringLiteral("cannot write the key file ") + path;
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Answering true also starts the next interval, so the caller must do the sweep itself. After
// 59,999 ms the answer is still false, at 60,000 ms it is true.
bool Service::purgeDue() {
    const qint64 at = now();
    if (at - m_lastPurge < 60'000) return false;
    m_lastPurge = at;
    return true;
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

// Works from the announced length only; no value means the body may be read, not that the request
// will succeed.
std::optional<Reply> Service::screen(const Request &head, qint64 contentLength) {
    if (foreignOrigin(head)) return foreign();
    const Router::Match match = m_router.match(head.method, head.path);
    // Small bodies pass even without a route, leaving the choice between 501, 405 and 404 to
    // handle().
    if (!match.route) {
        if (contentLength > unroutedBodyLimit) return tooLarge(unroutedBodyLimit);
        return std::nullopt;
    }
    const RouteOptions &options = match.route->options;
    if (contentLength > options.maxBody) return tooLarge(options.maxBody);
    // Without a body there is nothing to save by refusing early, so handle() does the session
    // check alone.
    if (contentLength <= 0) return std::nullopt;
    // The session lookup and the route's own test may throw, and this runs outside the guard in
    // handle().
    return guarded(head, [&]() -> std::optional<Reply> {
        if (options.signedIn && !authenticate(*this, head.header("authorization"))) return unauthenticated();
        if (options.admits && !options.admits(*this, head)) return Reply::detail(404, QStringLiteral("Not found"));
        return std::nullopt;
    });
}

Reply Service::handle(const Request &request) {
    if (foreignOrigin(request)) return foreign();
    const Router::Match match = m_router.match(request.method, request.path);
    if (!match.route) {
        // From most to least specific: a known operation that is not served gives 501, a known
        // path with another method 405, anything else 404.
        if (match.unserved)
            return Reply::detail(501, QStringLiteral("The local service does not serve %1 (%2 %3) yet")
                                          .arg(match.unserved->operation,
                                               QString::fromLatin1(match.unserved->method),
                                               match.unserved->pattern));
        if (match.pathKnown) return Reply::detail(405, QStringLiteral("Method Not Allowed"));
        return Reply::detail(404, QStringLiteral("Not found"));
    }
    const Route &route = *match.route;
    // Checked again on the real size, as screen() saw only the announced one.
    if (request.body.size() > route.options.maxBody) return tooLarge(route.options.maxBody);
    const QByteArray type = mediaTypeOf(request);
    // A page can send plain text anywhere without asking first; JSON and forms it cannot.
    if (!request.body.isEmpty() && !route.options.rawBody && !isJsonType(type) && !isFormType(type))
        return Reply::detail(415, QStringLiteral("The body must be JSON or a multipart form"));
    // The two empty fields are the user and session; they stay empty on routes that need no
    // sign-in.
    Call call{*this, request, match.params, {}, {}};
    return guarded(request, [&] {
        if (route.options.signedIn) {
            const auto who = authenticate(*this, request.header("authorization"));
            if (!who) return unauthenticated();
            call.userId = who->userId;
            call.sessionId = who->sessionId;
        }
        // Comes after the session check, so nothing is spent on scanning bodies from callers who
        // are not signed in, and before the handler gets to the JSON.
        if (isJsonType(type)) requireJsonDepth(request.body);
        return route.handler(call);
    });
}

// The deferred work's answer is built after handle() has returned, outside its guard, so
// exceptions need catching here again.
Reply Service::finish(const Request &request, const Deferred &deferred) {
    return guarded(request, [&] { return deferred.then(); });
}

namespace {

// Trimming and lower case keep spelling variants of one address on a single count.
QString throttleKey(const Request &request, const QString &email) {
    return request.peer + QLatin1Char('|') + email.trimmed().toLower();
}

} // namespace

// Only asks; the count grows through noteLoginFailure(), which the caller must call after a failed
// sign-in.
bool Service::loginBlocked(const Request &request, const QString &email, qint64 *retryAfterS) {
    return m_loginFailures.blocked(throttleKey(request, email), now(), retryAfterS);
}

void Service::noteLoginFailure(const Request &request, const QString &email) {
    m_loginFailures.note(throttleKey(request, email), now());
}

// Frees just this pair of client and address; the hashing counts are left alone.
void Service::clearLoginFailures(const Request &request, const QString &email) {
    m_loginFailures.clear(throttleKey(request, email));
}

// Meant to be called before the costly hash. Unlike the failure count, it counts each admitted
// attempt, whether or not the password turns out right.
std::optional<Reply> Service::hashingRefusal(const Request &request, const QString &email) {
    const qint64 at = now();
    const QString address = email.trimmed().toLower();
    qint64 wait = 0;
    // Both limits are asked before either is noted, so a refused attempt adds to neither count.
    // The wait reported is that of the first limit that blocks.
    if (m_hashingByPeer.blocked(request.peer, at, &wait) || m_hashingByAddress.blocked(address, at, &wait))
        return tooMany(wait);
    m_hashingByPeer.note(request.peer, at);
    m_hashingByAddress.note(address, at);
    return std::nullopt;
}

} // namespace localservice
