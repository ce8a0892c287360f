#pragma once

#include <QQuickAsyncImageProvider>

// A site cell's photo cut to the disc inside its ring: "image://globephoto/<side>/<address>",
// the side in pixels and the photo's address percent-encoded. The disc is drawn once, at the
// size it shows, so a cell needs neither a clip nor a layer of its own.
class GlobeCellPhotoProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *providerId = "globephoto";
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};
