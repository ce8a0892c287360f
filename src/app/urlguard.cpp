/*
 * Decides which addresses the QML engine may load and applies the decision in two places: when the
 * engine resolves an address and when its network manager creates a request. Both compare against
 * a cached list of bases, guarded by a mutex because requests may come from another thread. A
 * refused address is swapped for one that cannot be served, so callers see an ordinary failed
 * load.
 */
#include "urlguard.h"

#include "api/apibase.h"
#include "widgets/flags/flagimage.h"
#include "widgets/map/tileservices.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QThread>

namespace urlguard {

namespace {

int effectivePort(const QUrl &url) {
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

bool isNetworkScheme(const QString &scheme) {
    return scheme == u"http" || scheme == u"https";
}

bool isLocalFile(const QUrl &url) {
    return url.scheme() == u"file" && (url.host().isEmpty() || url.host() == u"localhost");
}

} // namespace

QStringList configuredBases() {
    QStringList bases;
    for (QString base : {apiBaseInUse(), resolveCompiledApiBase(), resolveCompiledPublicSiteUrl(),
                         tileservices::streetTileBase(), tileservices::imageryBase(), flagImageBase()}) {
        base = withoutTrailingSlashes(base.trimmed());
        if (!base.isEmpty() && !bases.contains(base)) bases << base;
    }
    return bases;
}

bool underBases(const QUrl &url, const QStringList &bases) {
    if (!url.isValid() || !isNetworkScheme(url.scheme()) || url.host().isEmpty()) return false;
    // Resolves "." and ".." first; otherwise "/api/../x" would seem to lie below "/api".
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path();
    for (const QString &text : bases) {
        const QUrl base(text);
        if (!base.isValid() || base.host().isEmpty() || base.scheme() != url.scheme() ||
            base.host() != url.host() || effectivePort(base) != effectivePort(url))
            continue;
        const QString below = withoutTrailingSlashes(base.path());
        // The added slash makes the match end at a segment: base "/api" admits "/api/x" but not
        // "/apix". A base without a path admits its whole host.
        if (below.isEmpty() || path == below || path.startsWith(below + u'/')) return true;
    }
    return false;
}

bool allowsResource(const QUrl &url, const QStringList &bases) {
    if (url.isEmpty() || url.scheme().isEmpty()) return true;
    const QString scheme = url.scheme();
    if (scheme == u"qrc" || scheme == u"image" || scheme == u"data") return true;
    if (scheme == u"file") return isLocalFile(url);
    // Schemes other than http and https also end here and are refused by underBases.
    return underBases(url, bases);
}

// Network addresses are refused even below a configured base, unlike in allowsResource.
bool allowsCode(const QUrl &url) {
    return url.isEmpty() || url.scheme().isEmpty() || url.scheme() == u"qrc" || isLocalFile(url);
}

} // namespace urlguard

namespace {

// The bases as last seen on the window's thread, for the picture reader's thread, which
// must not read the settings while they change.
QMutex basesLock;
QStringList &seenBases() {
    static QStringList bases;
    return bases;
}

void refreshBases() {
    // Gathered before locking, so the mutex is held only for the assignment.
    const QStringList now = urlguard::configuredBases();
    const QMutexLocker locked(&basesLock);
    seenBases() = now;
}

// Returns a copy, so the caller can walk the list after the lock is released.
QStringList bases() {
    const QMutexLocker locked(&basesLock);
    return seenBases();
}

QUrl refused() {
    // A scheme no access serves: the request fails at once, and nothing leaves the machine.
    return QUrl(QStringLiteral("refused:address"));
}

class GuardedNetwork : public QNetworkAccessManager {
public:
    explicit GuardedNetwork(QObject *parent)
        : QNetworkAccessManager(parent) {}

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *outgoingData) override {
        QNetworkRequest request(original);
        // Only a manager living and called on the application's thread renews the list; others use
        // the last one stored.
        if (QThread::currentThread() == thread() && qApp && thread() == qApp->thread()) refreshBases();
        if (!urlguard::allowsResource(request.url(), bases())) {
            // The base class still creates a reply, so the caller gets its error in the usual way.
            request.setUrl(refused());
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        }
        // A redirect is followed only to where the request itself could have gone.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
        // Under this policy a redirect waits for redirectAllowed. The test is underBases, not
        // allowsResource, so a redirect to a file or data address is aborted too.
        connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &to) {
            if (urlguard::underBases(to, bases()))
                Q_EMIT reply->redirectAllowed();
            else
                reply->abort();
        });
        return reply;
    }
};

class GuardedNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override { return new GuardedNetwork(parent); }
};

class Interceptor : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl &url, DataType type) override {
        // Every type but UrlString is something the engine loads as code or module description, so
        // the stricter rule applies.
        if (type != UrlString) return urlguard::allowsCode(url) ? url : refused();
        if (url.scheme() == u"http" || url.scheme() == u"https") refreshBases();
        return urlguard::allowsResource(url, bases()) ? url : refused();
    }
};

} // namespace

void installUrlGuard(QQmlEngine &engine) {
    // Both hold no state of their own and serve every engine of the process.
    static GuardedNetworkFactory factory;
    static Interceptor interceptor;
    // Fills the list before the first request; while it is empty, every network address is
    // refused.
    refreshBases();
    engine.setNetworkAccessManagerFactory(&factory);
    engine.addUrlInterceptor(&interceptor);
}
