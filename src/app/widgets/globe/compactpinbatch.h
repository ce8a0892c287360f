#pragma once

#include "widgets/globe/compactpinimages.h"

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqml.h>

// The part of a look's picture `side` texels wide, in its texels, that a pin draws: every
// texel outside it that the linear sampler can reach is clear. Empty for a clear picture.
QRectF compactPinDrawnPart(const CompactPinLook &look, int side);

// Compact pins without a photo, all drawn by one item: a map of hundreds of moments would
// otherwise make an item, its bindings and its node for each. The pins draw in their order,
// each from its look's shared picture, laid together into one picture that the item shows;
// they take no input of their own.
class CompactPinBatch : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The keys of the pins drawn, in their order.
    Q_PROPERTY(QStringList pinKeys READ pinKeys NOTIFY pinsChanged)

public:
    struct Pin {
        QString key;
        // Where the pin's place lies, in the item.
        QPointF centre;
        CompactPinLook look;
    };

    explicit CompactPinBatch(QQuickItem *parent = nullptr);
    ~CompactPinBatch() override;

    void setPins(QList<Pin> pins);
    const QList<Pin> &pins() const { return m_pins; }
    QStringList pinKeys() const;
    // The box a pin covers, glow included; empty for a key it does not draw.
    Q_INVOKABLE QRectF pinBounds(const QString &key) const;

Q_SIGNALS:
    void pinsChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    QList<Pin> m_pins;
    // Set when the pins changed since their picture was laid.
    bool m_dirty = true;
};
