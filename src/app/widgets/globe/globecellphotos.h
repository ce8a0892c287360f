#pragma once

#include <QQuickAsyncImageProvider>

class QQmlNetworkAccessManagerFactory;

// A site cell's photo cut to the disc inside its ring: "image://globephoto/<side>/<address>",
// the side in pixels and the photo's address percent-encoded. The disc is drawn once, at the
// size it shows, so a cell needs neither a clip nor a layer of its own.
class GlobeCellPhotoProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *providerId = "globephoto";
    // Photos are fetched as the engine fetches its pictures: through the access the
    // engine's factory makes, when it has one.
    explicit GlobeCellPhotoProvider(QQmlNetworkAccessManagerFactory *networkFactory = nullptr);
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
    // The signed-in account's token, sent only with the service's own picture addresses,
    // which answer nobody without it; empty when signed out. Any thread may ask for it.
    static void setAccessToken(const QString &token);

private:
    QQmlNetworkAccessManagerFactory *m_networkFactory;
};
