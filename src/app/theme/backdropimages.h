#pragma once

#include <QQuickImageProvider>

// Large bundled pictures shown as backdrops, under "image://backdrop/<path under assets/>".
// Decoded on a worker thread no larger than needed to cover the size asked for; once the
// picture is a texture its decoded pixels are let go (a backdrop is only drawn, never read
// back as an image), and decoded again only if the window has to rebuild its textures.
// Qt's own image reader thread asks for it (loading is forced asynchronous), so no request
// outlives the engine that made it.
class BackdropImageProvider : public QQuickImageProvider {
public:
    static constexpr const char *providerId = "backdrop";

    BackdropImageProvider();
    QQuickTextureFactory *requestTexture(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The bundled file behind an id, empty for ids that leave the assets folder.
    static QString pathFor(const QString &id);
    // The picture at `path`, scaled with its proportions kept to just cover `cover` (at its own
    // size when `cover` is empty); a null image when it cannot be read.
    static QImage decodeCovering(const QString &path, const QSize &cover);
};
