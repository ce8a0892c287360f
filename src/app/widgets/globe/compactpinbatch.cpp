#include "widgets/globe/compactpinbatch.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QVarLengthArray>
#include <algorithm>

namespace {

QRectF compactPinBox(const CompactPinBatch::Pin &pin) {
    const double box = pin.look.size + CompactPinLook::glowRoom;
    return {pin.centre.x() - box / 2, pin.centre.y() - box / 2, box, box};
}

} // namespace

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
    QSGNode *child = root->firstChild();
    // Hundreds of pins share a few looks: each look's texture is looked up by its name once a
    // pass, not once a pin, while the main thread waits for this.
    QVarLengthArray<std::pair<const CompactPinLook *, QSGTexture *>, 8> looks;
    for (const Pin &pin : m_pins) {
        const auto seen = std::find_if(looks.begin(), looks.end(),
                                       [&pin](const auto &look) { return *look.first == pin.look; });
        QSGTexture *texture = seen != looks.end() ? seen->second : textures->texture(pin.look, pin.look.side(ratio));
        if (seen == looks.end() && looks.size() < 8) looks.append({&pin.look, texture});
        if (!texture) continue;
        if (auto *node = static_cast<QSGImageNode *>(child)) {
            child = child->nextSibling();
            if (node->texture() != texture) node->setTexture(texture);
            node->setRect(compactPinBox(pin));
            continue;
        }
        // Whole before it joins the tree: the software renderer reads a node as it comes in.
        QSGImageNode *node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(texture);
        node->setRect(compactPinBox(pin));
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
