/*
 * Resolves an image id to a bundled file, decodes it just large enough for the requested size and
 * wraps the pixels in a texture factory. The first texture takes the pixels out of the factory; a
 * later one decodes them again from the stored path and size. What Qt may still ask about the
 * picture is copied at construction, so it can be answered once the pixels are gone.
 */
#include "backdropimages.h"

#include "platform/assets.h"

#include <QColorSpace>
#include <QDir>
#include <QImageReader>
#include <QMutex>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QSGTexture>
#include <cmath>

namespace {

// Hands its pixels to the texture and keeps only what it needs to decode them again.
class ReleasingTextureFactory : public QQuickTextureFactory {
public:
    ReleasingTextureFactory(QImage image, QString path, QSize cover)
        : m_image(std::move(image))
        , m_path(std::move(path))
        , m_cover(cover)
        , m_size(m_image.size())
        , m_bytes(int(m_image.sizeInBytes()))
        , m_colorSpace(m_image.colorSpace()) {}

    QSGTexture *createTexture(QQuickWindow *window) const override {
        // The lock is held only while the pixels are taken, not during a new decode, which can be
        // slow.
        QImage pixels = take();
        if (pixels.isNull()) pixels = BackdropImageProvider::decodeCovering(m_path, m_cover);
        return window->createTextureFromImage(pixels);
    }
    QSize textureSize() const override { return m_size; }
    int textureByteCount() const override { return m_bytes; }
    // Once the texture exists only the picture's colour space is left to read (a second item
    // showing the same picture asks for it); the pixels are not decoded again for that.
    QImage image() const override {
        QMutexLocker lock(&m_mutex);
        if (!m_image.isNull()) return m_image;
        QImage colourOnly(1, 1, QImage::Format_RGB32);
        colourOnly.setColorSpace(m_colorSpace);
        return colourOnly;
    }

private:
    QImage take() const {
        QMutexLocker lock(&m_mutex);
        // Leaves a null image behind, which is how the other methods know that the pixels have
        // been handed over.
        return std::exchange(m_image, QImage());
    }

    mutable QMutex m_mutex;
    // Declared before the size, byte count and colour space, whose initialisers read it after the
    // constructor argument has been moved from.
    mutable QImage m_image;
    const QString m_path;
    const QSize m_cover;
    const QSize m_size;
    const int m_bytes;
    const QColorSpace m_colorSpace;
};

} // namespace

BackdropImageProvider::BackdropImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Texture,
                          QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

QQuickTextureFactory *BackdropImageProvider::requestTexture(const QString &id, QSize *size,
                                                            const QSize &requestedSize) {
    const QString path = pathFor(id);
    QImage image = decodeCovering(path, requestedSize);
    if (image.isNull()) return nullptr;
    // Reports the decoded size, which can be smaller than the file's own.
    if (size) *size = image.size();
    return new ReleasingTextureFactory(std::move(image), path, requestedSize);
}

QString BackdropImageProvider::pathFor(const QString &id) {
    const QString clean = QDir::cleanPath(id);
    // Cleaning folds inner steps first, so "a/../../b" has become "../b" and a look at the start
    // is enough.
    if (clean.isEmpty() || QDir::isAbsolutePath(clean) || clean == QLatin1String("..") ||
        clean.startsWith(QLatin1String("../")))
        return {};
    return platform::assetPath(clean);
}

QImage BackdropImageProvider::decodeCovering(const QString &path, const QSize &cover) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && cover.width() > 0 && cover.height() > 0) {
        // The larger ratio makes both sides reach the cover: 4000×2000 for 1000×1000 gives
        // max(0.25, 0.5) = 0.5, so 2000×1000. Rounding up keeps a side from falling a pixel short,
        // and a scale of 1 or more is skipped so that small pictures are not enlarged.
        const qreal scale =
            std::max(qreal(cover.width()) / full.width(), qreal(cover.height()) / full.height());
        if (scale < 1)
            reader.setScaledSize(
                QSize(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale))));
    }
    return reader.read();
}
