#include "widgets/globe/globecellphotos.h"

#include "widgets/globe/compactpinimages.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

namespace {

class CellPhotoResponse : public QQuickImageResponse {
public:
    CellPhotoResponse(const QUrl &address, int side)
        : m_side(side) {
        if (!address.isValid() || address.isRelative() || side < 1) {
            fail(QStringLiteral("not a photo address"));
            return;
        }
        // Made in the thread that asks, whose event loop then carries the reply.
        m_network = new QNetworkAccessManager(this);
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        m_reply = m_network->get(request);
        connect(m_reply, &QNetworkReply::finished, this, &CellPhotoResponse::arrived);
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
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QImage m_image;
    QString m_error;
};

} // namespace

QQuickImageResponse *GlobeCellPhotoProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    bool ok = false;
    int side = slash > 0 ? id.left(slash).toInt(&ok) : 0;
    if (!ok) side = 0;
    // The size asked for wins: it is the shown size times the screen's pixel ratio.
    if (requestedSize.width() > 0) side = requestedSize.width();
    side = std::min(side, 1024);
    const QUrl address = slash > 0 ? QUrl(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8())) : QUrl();
    return new CellPhotoResponse(address, side);
}
