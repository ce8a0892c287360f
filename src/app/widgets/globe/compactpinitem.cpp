#include "widgets/globe/compactpinitem.h"

#include "api/media/mediaurls.h"
#include "widgets/globe/compactpinimages.h"

#include <QHash>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <cmath>

namespace {

// The pictures of one window's pins, one texture per kind. Made on the window's thread, used
// on the render thread only (while the window's thread waits), emptied with the scene graph.
class CompactPinTextures : public QObject {
public:
    // Found by name: the class has no meta-object of its own for findChild to tell it by.
    static CompactPinTextures *find(QQuickWindow *window) {
        return window ? static_cast<CompactPinTextures *>(
                            window->findChild<QObject *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
                      : nullptr;
    }
    static CompactPinTextures *of(QQuickWindow *window) {
        CompactPinTextures *found = find(window);
        return found ? found : new CompactPinTextures(window);
    }
    ~CompactPinTextures() override { clear(); }

    QSGTexture *texture(const QString &id) {
        if (QSGTexture *t = m_textures.value(id)) return t;
        const QImage image = CompactPinImageProvider::draw(id, QSize());
        if (image.isNull()) return nullptr;
        QSGTexture *t = m_window->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel);
        m_textures.insert(id, t);
        return t;
    }

private:
    explicit CompactPinTextures(QQuickWindow *window)
        : QObject(window)
        , m_window(window) {
        setObjectName(QLatin1String(name));
        connect(window, &QQuickWindow::sceneGraphInvalidated, this, &CompactPinTextures::clear, Qt::DirectConnection);
    }
    void clear() {
        qDeleteAll(m_textures);
        m_textures.clear();
    }

    static constexpr const char *name = "compact-pin-textures";
    QQuickWindow *m_window;
    QHash<QString, QSGTexture *> m_textures;
};

} // namespace

CompactPinItem::CompactPinItem(QQuickItem *parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
    QQuickItem::setSize(QSizeF(m_size + glowRoomPx, m_size + glowRoomPx));
}

CompactPinItem::~CompactPinItem() = default;

void CompactPinItem::setPhotoUrl(const QString &url) {
    if (url == m_photoUrl) return;
    m_photoUrl = url;
    photoInputsChanged();
}

void CompactPinItem::setMediaId(const QString &id) {
    if (id == m_mediaId) return;
    m_mediaId = id;
    // The bytes were the thumbnail's of the media that went.
    if (m_mediaId.isEmpty()) m_bytesLoaded = false;
    photoInputsChanged();
}

void CompactPinItem::setBytesLoaded(bool loaded) {
    if (loaded == m_bytesLoaded) return;
    m_bytesLoaded = loaded;
    Q_EMIT photoChanged();
    updatePicture();
}

void CompactPinItem::photoInputsChanged() {
    const QString trimmed = m_photoUrl.trimmed();
    m_remoteUrl = m_mediaId.isEmpty() && !trimmed.isEmpty() ? resolveRemoteUrl(trimmed).value_or(QString()) : QString();
    Q_EMIT photoChanged();
    updatePicture();
    updatePhotoView();
}

void CompactPinItem::setSelected(bool on) {
    if (on == m_selected) return;
    m_selected = on;
    Q_EMIT lookChanged();
    updatePicture();
}

void CompactPinItem::setSize(double size) {
    if (size == m_size && width() == size + glowRoomPx) return;
    m_size = size;
    QQuickItem::setSize(QSizeF(size + glowRoomPx, size + glowRoomPx));
    Q_EMIT lookChanged();
    updatePicture();
}

void CompactPinItem::setIconColour(const QColor &colour) {
    if (colour == m_iconColour) return;
    m_iconColour = colour;
    Q_EMIT lookChanged();
    updatePicture();
}

void CompactPinItem::setFallbackIcon(const QString &icon) {
    if (icon == m_fallbackIcon) return;
    m_fallbackIcon = icon;
    Q_EMIT lookChanged();
    updatePicture();
}

void CompactPinItem::setThumbPhoto(QQmlComponent *component) {
    if (component == m_thumbPhoto) return;
    m_thumbPhoto = component;
    Q_EMIT photoViewsChanged();
    updatePhotoView();
}

void CompactPinItem::setRemotePhoto(QQmlComponent *component) {
    if (component == m_remotePhoto) return;
    m_remotePhoto = component;
    Q_EMIT photoViewsChanged();
    updatePhotoView();
}

void CompactPinItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window) CompactPinTextures::of(value.window);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) updatePicture();
}

void CompactPinItem::updatePicture() {
    // Worked out once all the pin's properties are in, then on each change.
    if (!isComponentComplete()) return;
    const QString colour = m_iconColour.name(m_iconColour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    // As a view asking for the device size would get it: drawn at the ratio once more, then
    // scaled down smoothly.
    const int side = qRound(std::ceil((m_size + glowRoomPx) * ratio) * ratio);
    const QString id = QString::number(m_size) + QLatin1Char('/') + QLatin1Char(m_selected ? '1' : '0') +
                       QLatin1Char('/') + QLatin1Char(hasPhoto() ? '1' : '0') + QLatin1Char('/') + m_fallbackIcon +
                       QLatin1Char('/') + colour + QLatin1Char('/') + QString::number(side);
    if (id == m_pictureId) return;
    m_pictureId = id;
    Q_EMIT pictureChanged();
    update();
}

QSGNode *CompactPinItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    CompactPinTextures *textures = CompactPinTextures::find(window());
    QSGTexture *texture = textures && !m_pictureId.isEmpty() ? textures->texture(m_pictureId) : nullptr;
    if (!texture) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
    }
    // The texture is shared: the node must not delete it.
    if (node->texture() != texture) node->setTexture(texture);
    node->setRect(boundingRect());
    return node;
}

void CompactPinItem::componentComplete() {
    QQuickItem::componentComplete();
    updatePicture();
    updatePhotoView();
}

void CompactPinItem::updatePhotoView() {
    if (!isComponentComplete()) return;
    const PhotoView wanted = !m_mediaId.isEmpty()   ? PhotoView::Thumb
                             : !m_remoteUrl.isEmpty() ? PhotoView::Remote
                                                      : PhotoView::None;
    if (wanted == m_photoView && (wanted == PhotoView::None || m_photoItem)) return;
    if (m_photoItem) {
        m_photoItem->setParentItem(nullptr);
        m_photoItem->deleteLater();
        m_photoItem = nullptr;
    }
    m_photoView = wanted;
    QQmlComponent *component = wanted == PhotoView::Thumb    ? m_thumbPhoto.data()
                               : wanted == PhotoView::Remote ? m_remotePhoto.data()
                                                             : nullptr;
    if (!component) return;
    QQmlContext *context = component->creationContext() ? component->creationContext() : qmlContext(this);
    QObject *made = component->beginCreate(context);
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        delete made;
        return;
    }
    item->setParent(this);
    item->setParentItem(this);
    component->completeCreate();
    m_photoItem = item;
}
