#include "widgets/globe/compactpinitem.h"

#include "api/media/mediaurls.h"
#include "widgets/globe/compactpinimages.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <cmath>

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
    const CompactPinLook look{m_size, m_selected, hasPhoto(), m_fallbackIcon, m_iconColour};
    const int side = look.side(window() ? window()->effectiveDevicePixelRatio() : 1);
    if (side == m_side && look.size == m_look.size && look.selected == m_look.selected &&
        look.photo == m_look.photo && look.icon == m_look.icon && look.colour == m_look.colour)
        return;
    m_look = look;
    m_side = side;
    update();
}

QSGNode *CompactPinItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    CompactPinTextures *textures = CompactPinTextures::find(window());
    QSGTexture *texture = textures && m_side > 0 ? textures->texture(m_look, m_side) : nullptr;
    if (!texture) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
    }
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
