#include "widgets/globe/globecellphotos.h"

#include "api/apibase.h"
#include "api/media/mediaurls.h"
#include "widgets/globe/compactpinimages.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlNetworkAccessManagerFactory>
#include <QThreadStorage>
#include <QUrl>

namespace {

QMutex tokenLock;
QString &sharedToken() {
    static QString token;
    return token;
}

QString accessToken() {
    const QMutexLocker locked(&tokenLock);
    return sharedToken();
}

// One access for each thread that asks (the engine's image reader has its own), made there,
// as the engine's own access cannot be used off its thread; deleted when that thread ends,
// before its event loop goes, and with it any reply still open.
QNetworkAccessManager *threadNetwork(QQmlNetworkAccessManagerFactory *factory) {
    static QThreadStorage<QNetworkAccessManager *> networks;
    if (!networks.hasLocalData())
        networks.setLocalData(factory ? factory->create(nullptr) : new QNetworkAccessManager);
    return networks.localData();
}

class CellPhotoResponse : public QQuickImageResponse {
public:
    CellPhotoResponse(const QUrl &address, int side, QQmlNetworkAccessManagerFactory *factory)
        : m_side(side) {
        if (!address.isValid() || address.isRelative() || side < 1) {
            fail(QStringLiteral("not a photo address"));
            return;
        }
        QNetworkAccessManager *network = threadNetwork(factory);
        if (!network) {
            fail(QStringLiteral("no network access"));
            return;
        }
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        if (const QString token = accessToken(); !token.isEmpty() && mediaUrlNeedsAuth(address.toString(), apiBaseInUse()))
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        m_reply = network->get(request);
        connect(m_reply, &QNetworkReply::finished, this, &CellPhotoResponse::arrived);
    }
    ~CellPhotoResponse() override {
        // The reply belongs to the thread's access, which outlives a response let go early.
        if (QNetworkReply *reply = m_reply.data()) {
            reply->disconnect(this);
            QMetaObject::invokeMethod(reply, [reply] {
                reply->abort();
                reply->deleteLater();
            });
        }
    }

    QQuickTextureFactory *textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    void cancel() override {
        if (m_reply) m_reply->abort();
    }

private:
    void arrived() {
        const QByteArray bytes = m_reply->error() == QNetworkReply::NoError ? m_reply->readAll() : QByteArray();
        const QString error = m_reply->errorString();
        m_reply->deleteLater();
        m_reply = nullptr;
        m_image = drawCompactPinPhoto(bytes, m_side);
        if (m_image.isNull())
            fail(bytes.isEmpty() ? error : QStringLiteral("the photo does not read"));
        else
            Q_EMIT finished();
    }
    void fail(const QString &error) {
        m_error = error.isEmpty() ? QStringLiteral("no photo") : error;
        // Told after the engine has taken the response, never from inside the request.
        QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
    }

    int m_side;
    QPointer<QNetworkReply> m_reply;
    QImage m_image;
    QString m_error;
};

} // namespace

void GlobeCellPhotoProvider::setAccessToken(const QString &token) {
    const QMutexLocker locked(&tokenLock);
    sharedToken() = token;
}

GlobeCellPhotoProvider::GlobeCellPhotoProvider(QQmlNetworkAccessManagerFactory *networkFactory)
    : m_networkFactory(networkFactory) {}

QQuickImageResponse *GlobeCellPhotoProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    bool ok = false;
    int side = slash > 0 ? id.left(slash).toInt(&ok) : 0;
    if (!ok) side = 0;
    // The size asked for wins: it is the shown size times the screen's pixel ratio.
    if (requestedSize.width() > 0) side = requestedSize.width();
    side = std::min(side, 1024);
    const QUrl address = slash > 0 ? QUrl(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8())) : QUrl();
    return new CellPhotoResponse(address, side, m_networkFactory);
}
