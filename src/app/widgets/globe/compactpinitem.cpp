/*
 * Keeps one compact pin's state and turns it into at most two scene graph nodes: the shared
 * picture of its look and, above it, its own photo disc. Setters store a changed value, emit a
 * signal and call the helpers that depend on it; the helpers do nothing until componentComplete,
 * which runs them all once. Photo bytes come from the thumbnail, which wins, or from a network
 * fetch. The helpers only record the look and the decoded disc and call update(); updatePaintNode
 * reads them later.
 */
#include "widgets/globe/compactpinitem.h"

#include "api/media/mediaurls.h"
#include "widgets/globe/compactpinimages.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <cmath>

CompactPinItem::CompactPinItem(QQuickItem *parent)
    : QQuickItem(parent) {
    // Without this flag the scene graph would not call updatePaintNode.
    setFlag(ItemHasContents);
    // Named in full because this class's own setSize(double) hides it.
    QQuickItem::setSize(QSizeF(m_size + glowRoomPx, m_size + glowRoomPx));
}

CompactPinItem::~CompactPinItem() {
    // The network manager owns the reply, so the download would otherwise go on without the pin.
    if (m_reply) m_reply->abort();
}

void CompactPinItem::setPhotoUrl(const QString &url) {
    if (url == m_photoUrl) return;
    m_photoUrl = url;
    photoInputsChanged();
}

void CompactPinItem::setMediaId(const QString &id) {
    if (id == m_mediaId) return;
    m_mediaId = id;
    // The bytes were the thumbnail's of the media that went.
    if (m_mediaId.isEmpty()) m_photoBytes.clear();
    photoInputsChanged();
}

void CompactPinItem::setPhotoBytes(const QByteArray &bytes) {
    if (bytes == m_photoBytes) return;
    m_photoBytes = bytes;
    Q_EMIT photoChanged();
    updatePicture();
    decodePhoto();
}

void CompactPinItem::photoInputsChanged() {
    const QString trimmed = m_photoUrl.trimmed();
    const QString before = m_remoteUrl;
    // A media id rules out the remote photo, and an address that does not resolve counts as none.
    // Set before photoChanged, since hasPhoto reads it.
    m_remoteUrl = m_mediaId.isEmpty() && !trimmed.isEmpty() ? resolveRemoteUrl(trimmed).value_or(QString()) : QString();
    Q_EMIT photoChanged();
    updatePicture();
    updatePhotoView();
    // Compares the resolved address, so a space added to photoUrl does not load the photo again.
    if (m_remoteUrl != before) fetchRemote();
}

void CompactPinItem::setSelected(bool on) {
    if (on == m_selected) return;
    m_selected = on;
    Q_EMIT lookChanged();
    updatePicture();
}

void CompactPinItem::setSize(double size) {
    // The width is checked too: if something else resized the item, setting the same size puts the
    // box back, 44 for size 28.
    if (size == m_size && width() == size + glowRoomPx) return;
    m_size = size;
    QQuickItem::setSize(QSizeF(size + glowRoomPx, size + glowRoomPx));
    Q_EMIT lookChanged();
    updatePicture();
    decodePhoto();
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

void CompactPinItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // The cache is made here, on the window's thread, because updatePaintNode may run on the
    // render thread and only looks it up.
    if (change == ItemSceneChange && value.window) CompactPinTextures::of(value.window);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        updatePicture();
        // Going from ratio 1 to 2 takes a pin of 28 from 28 to 56 pixels, so the disc is cut again
        // from the bytes in hand.
        if (photoSide() != m_photo.width()) decodePhoto();
    }
}

int CompactPinItem::photoSide() const {
    return std::max(1, int(std::ceil(m_size * (window() ? window()->effectiveDevicePixelRatio() : 1))));
}

void CompactPinItem::fetchRemote() {
    if (!isComponentComplete()) return;
    if (m_reply) {
        // Disconnected first, because abort() emits finished and would run the handler below. The
        // handler then cannot free the reply, so it is done here.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_remoteBytes.clear();
    // With no bytes left this drops the old address's disc, and the fallback shows until the new
    // photo is in. Thumbnail bytes take precedence, so their disc stays.
    if (m_photoBytes.isEmpty()) decodePhoto();
    QQmlEngine *engine = qmlEngine(this);
    QNetworkAccessManager *network = engine ? engine->networkAccessManager() : nullptr;
    if (m_remoteUrl.isEmpty() || !network) return;
    // The engine's own access, as an image view of the address would load it.
    QNetworkRequest request{QUrl(m_remoteUrl)};
    // Follows redirects, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Only the latest fetch may set the bytes.
        if (reply != m_reply) return;
        m_reply = nullptr;
        // A photo that does not come leaves the fallback.
        if (reply->error() != QNetworkReply::NoError || !reply->isReadable()) return;
        m_remoteBytes = reply->readAll();
        decodePhoto();
    });
}

void CompactPinItem::decodePhoto() {
    if (!isComponentComplete()) return;
    const QByteArray &bytes = !m_photoBytes.isEmpty() ? m_photoBytes : m_remoteBytes;
    const bool wasShown = photoShown();
    // New bytes that do not decode leave the picture there was.
    QImage photo = drawCompactPinPhoto(bytes, photoSide());
    // Empty bytes do clear the disc; only bytes that fail to decode keep it.
    if (photo.isNull() && !bytes.isEmpty() && !m_photo.isNull()) return;
    m_photo = std::move(photo);
    m_photoDirty = true;
    update();
    if (wasShown != photoShown()) Q_EMIT photoShownChanged();
}

void CompactPinItem::updatePicture() {
    // Worked out once all the pin's properties are in, then on each change.
    if (!isComponentComplete()) return;
    // hasPhoto() is true as soon as an address is known, so the ring takes its photo style before
    // the disc is decoded.
    const CompactPinLook look{m_size, m_selected, hasPhoto(), m_fallbackIcon, m_iconColour};
    const int side = look.side(window() ? window()->effectiveDevicePixelRatio() : 1);
    // m_side starts at 0 and a look's side is at least 1, so the first call gets past this check.
    if (side == m_side && look.size == m_look.size && look.selected == m_look.selected &&
        look.photo == m_look.photo && look.icon == m_look.icon && look.colour == m_look.colour)
        return;
    m_look = look;
    m_side = side;
    update();
}

// The look's picture, and the photo's disc as a node of its own above it, inset by the glow's
// room and the ring.
QSGNode *CompactPinItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    CompactPinTextures *textures = CompactPinTextures::find(window());
    QSGTexture *texture = textures && m_side > 0 ? textures->texture(m_look, m_side) : nullptr;
    if (!texture) {
        // Takes the photo node, its child, along.
        delete node;
        m_photoDirty = true;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
    }
    // The node does not own this texture: the window's cache does, and other pins may show it.
    if (node->texture() != texture) node->setTexture(texture);
    node->setRect(boundingRect());

    // The photo is the only child ever added, so the first child is the photo or null.
    auto *photo = static_cast<QSGImageNode *>(node->firstChild());
    if (m_photoDirty || m_photo.isNull()) {
        // The node owns its texture, so both go together and a changed photo gets new ones.
        delete photo;
        photo = nullptr;
    }
    m_photoDirty = false;
    if (!m_photo.isNull() && !photo) {
        // Whole before it joins the tree: the software renderer reads a node as it comes in.
        photo = window()->createImageNode();
        photo->setFiltering(QSGTexture::Linear);
        photo->setTexture(window()->createTextureFromImage(m_photo, QQuickWindow::TextureHasAlphaChannel));
        photo->setOwnsTexture(true);
        // Inset by 8, so a pin of 28 has its photo from 8 to 36 in the box of 44: over the light
        // disc and icon, inside the ring.
        photo->setRect(QRectF(glowRoomPx / 2, glowRoomPx / 2, m_size, m_size));
        node->appendChildNode(photo);
    } else if (photo) {
        photo->setRect(QRectF(glowRoomPx / 2, glowRoomPx / 2, m_size, m_size));
    }
    return node;
}

void CompactPinItem::componentComplete() {
    // Must come first: isComponentComplete() turns true in here, and the calls below return early
    // without it.
    QQuickItem::componentComplete();
    updatePicture();
    updatePhotoView();
    fetchRemote();
    // Needed for thumbnail bytes set during creation, which fetchRemote does not decode.
    decodePhoto();
}

// The thumbnail's fetcher lives while the pin shows a service media; it follows a new media id.
void CompactPinItem::updatePhotoView() {
    if (!isComponentComplete()) return;
    const bool wanted = !m_mediaId.isEmpty();
    // An existing fetcher is kept when the media id or the component changes. With no component
    // yet, setThumbPhoto comes back here.
    if (wanted == bool(m_photoItem)) return;
    if (m_photoItem) {
        m_photoItem->setParentItem(nullptr);
        m_photoItem->deleteLater();
        m_photoItem = nullptr;
    }
    QQmlComponent *component = wanted ? m_thumbPhoto.data() : nullptr;
    if (!component) return;
    // The component's own context lets it reach the ids of the document that declares it.
    QQmlContext *context = component->creationContext() ? component->creationContext() : qmlContext(this);
    // Created in two steps so that the parents are set before its bindings and completion handlers
    // run.
    QObject *made = component->beginCreate(context);
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        delete made;
        return;
    }
    // The object parent deletes it with the pin; the parent item places it in the scene.
    item->setParent(this);
    item->setParentItem(this);
    component->completeCreate();
    m_photoItem = item;
}
