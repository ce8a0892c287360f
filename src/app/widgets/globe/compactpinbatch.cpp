#include "widgets/globe/compactpinbatch.h"

#include <QMutex>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QVarLengthArray>
#include <algorithm>

namespace {

QRectF compactPinBox(const CompactPinBatch::Pin &pin) {
    const double box = pin.look.size + CompactPinLook::glowRoom;
    return {pin.centre.x() - box / 2, pin.centre.y() - box / 2, box, box};
}

// The texels of a pin's picture that are not clear, widened by the reach of the linear
// sampler (a texel colours points within one texel of its centre) and a little for rounding.
// A point outside reads only clear texels, which blend to nothing: drawing the pin over just
// this part leaves the same pixels, with about a sixth fewer blended a pin.
QRectF drawnPartOf(const QImage &image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    constexpr double reach = 0.5 + 0.25;
    return QRectF(QPointF(std::max(0.0, left - reach), std::max(0.0, top - reach)),
                  QPointF(std::min(double(image.width()), right + 1 + reach),
                          std::min(double(image.height()), bottom + 1 + reach)));
}

} // namespace

// Read once a run for each look and side: every dossier opened makes a new batch, and its
// first frame should not draw the pictures again.
QRectF compactPinDrawnPart(const CompactPinLook &look, int side) {
    static QMutex guard;
    static QHash<QString, QRectF> parts;
    const QString key = look.key(side);
    const QMutexLocker locked(&guard);
    auto part = parts.find(key);
    if (part == parts.end())
        part = parts.insert(key, drawnPartOf(drawCompactPin(look, side).convertToFormat(
                                     QImage::Format_ARGB32_Premultiplied)));
    return *part;
}

CompactPinBatch::CompactPinBatch(QQuickItem *parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

CompactPinBatch::~CompactPinBatch() = default;

void CompactPinBatch::setPins(QList<Pin> pins) {
    const bool sameKeys = std::equal(pins.begin(), pins.end(), m_pins.begin(), m_pins.end(),
                                     [](const Pin &a, const Pin &b) { return a.key == b.key; });
    m_pins = std::move(pins);
    if (!sameKeys) Q_EMIT pinsChanged();
    update();
}

QStringList CompactPinBatch::pinKeys() const {
    QStringList keys;
    keys.reserve(m_pins.size());
    for (const Pin &p : m_pins)
        keys << p.key;
    return keys;
}

QRectF CompactPinBatch::pinBounds(const QString &key) const {
    for (const Pin &p : m_pins)
        if (p.key == key) return compactPinBox(p);
    return {};
}

void CompactPinBatch::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window) CompactPinTextures::of(value.window);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) update();
}

// One image node a pin, under one parent: the software renderer draws no custom geometry,
// and the batch renderer merges nodes that share a texture into one draw anyway.
QSGNode *CompactPinBatch::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    CompactPinTextures *textures = CompactPinTextures::find(window());
    if (!textures || m_pins.isEmpty()) {
        delete old;
        return nullptr;
    }
    QSGNode *root = old ? old : new QSGNode;
    const double ratio = window()->effectiveDevicePixelRatio();
    // The software renderer paints a part of a picture through a path of its own: it draws
    // the whole picture, as ever.
    const bool trimmed = window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
    QSGNode *child = root->firstChild();
    // Hundreds of pins share a few looks: each look's texture is looked up by its name once a
    // pass, not once a pin, while the main thread waits for this.
    struct Look {
        const CompactPinLook *look;
        QSGTexture *texture;
        QRectF part;
        int side;
    };
    QVarLengthArray<Look, 8> looks;
    for (const Pin &pin : m_pins) {
        const auto seen =
            std::find_if(looks.begin(), looks.end(), [&pin](const Look &look) { return *look.look == pin.look; });
        Look look = seen != looks.end() ? *seen : Look{&pin.look, nullptr, {}, pin.look.side(ratio)};
        if (seen == looks.end()) {
            look.texture = textures->texture(pin.look, look.side);
            look.part = QRectF(0, 0, look.side, look.side);
            if (look.texture && trimmed) look.part = compactPinDrawnPart(pin.look, look.side);
            if (looks.size() < 8) looks.append(look);
        }
        if (!look.texture || look.part.isEmpty()) continue;
        const QRectF box = compactPinBox(pin);
        const double scale = box.width() / look.side;
        const QRectF rect = trimmed ? QRectF(box.x() + look.part.x() * scale, box.y() + look.part.y() * scale,
                                             look.part.width() * scale, look.part.height() * scale)
                                    : box;
        if (auto *node = static_cast<QSGImageNode *>(child)) {
            child = child->nextSibling();
            if (node->texture() != look.texture) node->setTexture(look.texture);
            if (trimmed) node->setSourceRect(look.part);
            node->setRect(rect);
            continue;
        }
        // Whole before it joins the tree: the software renderer reads a node as it comes in.
        QSGImageNode *node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(look.texture);
        if (trimmed) node->setSourceRect(look.part);
        node->setRect(rect);
        root->appendChildNode(node);
    }
    // Pins that went take their nodes with them.
    while (child) {
        QSGNode *next = child->nextSibling();
        root->removeChildNode(child);
        delete child;
        child = next;
    }
    return root;
}
