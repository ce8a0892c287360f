#include "widgets/globe/compactpinbatch.h"

#include <QImage>
#include <QMutex>
#include <QPoint>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <memory>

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

namespace {

// A look's picture with, for each of its rows, the texels that are not clear and the run of
// opaque texels through its middle column; drawn once a run for each side.
struct PinPicture {
    QImage image;
    // The texels drawn (compactPinDrawnPart, in whole texels).
    QRect part;
    // Per row: first and one past the last texel drawn, and the opaque run (empty when none).
    QList<std::array<int, 4>> rows;
};

// Shared, not referred to in the table: a reference into a hash does not survive its growing.
std::shared_ptr<const PinPicture> compactPinPicture(const CompactPinLook &look, int side) {
    static QMutex guard;
    static QHash<QString, std::shared_ptr<const PinPicture>> pictures;
    const QString key = look.key(side);
    const QMutexLocker locked(&guard);
    auto found = pictures.find(key);
    if (found != pictures.end()) return *found;
    PinPicture picture;
    picture.image = drawCompactPin(look, side).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect part = compactPinDrawnPart(look, side).toAlignedRect() & picture.image.rect();
    picture.part = part;
    for (int y = 0; y < picture.image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.image.constScanLine(y));
        std::array<int, 4> row{0, 0, 0, 0};
        if (y >= part.top() && y <= part.bottom()) {
            row[0] = part.left();
            row[1] = part.right() + 1;
            const int middle = side / 2;
            if (qAlpha(line[middle]) == 255) {
                int left = middle, right = middle + 1;
                while (left > 0 && qAlpha(line[left - 1]) == 255) --left;
                while (right < side && qAlpha(line[right]) == 255) ++right;
                row[2] = left;
                row[3] = right;
            }
        }
        picture.rows << row;
    }
    return *pictures.insert(key, std::make_shared<const PinPicture>(std::move(picture)));
}

// `colour` scaled by `alpha`/255, on all four premultiplied channels at once.
inline quint32 byteMul(quint32 colour, quint32 alpha) {
    quint32 low = (colour & 0xff00ff) * alpha;
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 high = ((colour >> 8) & 0xff00ff) * alpha;
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

// Where a row of the picture is already opaque: sorted, apart, half-open runs.
using Covered = QVarLengthArray<std::pair<int, int>, 4>;

void cover(Covered &runs, int from, int to) {
    if (from >= to) return;
    qsizetype i = 0;
    while (i < runs.size() && runs[i].second < from) ++i;
    if (i == runs.size() || runs[i].first > to) {
        runs.insert(runs.begin() + i, {from, to});
        return;
    }
    runs[i].first = std::min(runs[i].first, from);
    runs[i].second = std::max(runs[i].second, to);
    qsizetype j = i + 1;
    while (j < runs.size() && runs[j].first <= runs[i].second)
        runs[i].second = std::max(runs[i].second, runs[j++].second);
    runs.erase(runs.begin() + i + 1, runs.begin() + j);
}

// The pins laid one over another in their order, each on whole device pixels around its place
// at `ratio`, on a picture as large as they cover; `at` is where that picture goes, in device
// pixels of the pins' item.
struct CompactPinLayer {
    QImage image;
    QPoint at;
};

// The pins are laid from the front back, each under what lies already: a pixel that is opaque
// takes nothing more, and the rows keep where that is. Where hundreds of pins crowd, this
// blends each pixel a few times instead of once a pin, and gives what laying them in their
// order gives.
CompactPinLayer composeCompactPins(const QList<CompactPinBatch::Pin> &pins, double ratio) {
    struct Placed {
        const PinPicture *picture;
        QPoint at;
    };
    QList<Placed> placed;
    placed.reserve(pins.size());
    QRect bounds;
    // Hundreds of pins share a few looks: each look's picture is looked up by its name once.
    struct Look {
        const CompactPinLook *look;
        std::shared_ptr<const PinPicture> picture;
        int side;
    };
    QVarLengthArray<Look, 8> looks;
    for (const CompactPinBatch::Pin &pin : pins) {
        auto look = std::find_if(looks.begin(), looks.end(), [&pin](const Look &l) { return *l.look == pin.look; });
        if (look == looks.end()) {
            const int side = pin.look.side(ratio);
            looks.append({&pin.look, compactPinPicture(pin.look, side), side});
            look = looks.end() - 1;
        }
        if (look->picture->image.isNull() || look->picture->part.isEmpty()) continue;
        const QPoint at = (pin.centre * ratio - QPointF(look->side / 2.0, look->side / 2.0)).toPoint();
        bounds |= look->picture->part.translated(at);
        placed.append({look->picture.get(), at});
    }
    CompactPinLayer out;
    if (bounds.isEmpty()) return out;
    out.at = bounds.topLeft();
    out.image = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    out.image.fill(Qt::transparent);
    QList<Covered> covered(bounds.height());
    for (auto p = placed.crbegin(); p != placed.crend(); ++p) {
        const QPoint at = p->at - out.at;
        const QImage &image = p->picture->image;
        for (int y = 0; y < image.height(); ++y) {
            const std::array<int, 4> &row = p->picture->rows[y];
            if (row[0] >= row[1]) continue;
            const int line = at.y() + y;
            Covered &runs = covered[line];
            const auto *from = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            auto *to = reinterpret_cast<quint32 *>(out.image.scanLine(line));
            // The gaps of the row's opaque runs within what the pin draws there.
            int x = at.x() + row[0];
            const int end = at.x() + row[1];
            for (qsizetype r = 0; r <= runs.size() && x < end; ++r) {
                const int gapEnd = r < runs.size() ? std::min(end, runs[r].first) : end;
                for (; x < gapEnd; ++x) {
                    const quint32 s = from[x - at.x()];
                    if (!s) continue;
                    const quint32 d = to[x];
                    to[x] = d + byteMul(s, 255 - (d >> 24));
                }
                if (r < runs.size()) x = std::max(x, runs[r].second);
            }
            cover(runs, at.x() + row[2], at.x() + row[3]);
        }
    }
    return out;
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
    const bool same = sameKeys && std::equal(pins.begin(), pins.end(), m_pins.begin(), [](const Pin &a, const Pin &b) {
                          return a.centre == b.centre && a.look == b.look;
                      });
    m_pins = std::move(pins);
    if (!sameKeys) Q_EMIT pinsChanged();
    if (same) return;
    m_dirty = true;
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
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        m_dirty = true;
        update();
    }
}

// One image node showing the pins laid together: the parts of crowded pins that lie under
// others are never blended, where drawing each pin as a node of its own blended them all.
QSGNode *CompactPinBatch::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    if (node && !m_dirty) return node;
    m_dirty = false;
    const double ratio = window()->effectiveDevicePixelRatio();
    const CompactPinLayer layer = composeCompactPins(m_pins, ratio);
    if (layer.image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
        node->setOwnsTexture(true);
    }
    node->setTexture(window()->createTextureFromImage(layer.image, QQuickWindow::TextureHasAlphaChannel));
    node->setRect(QRectF(QPointF(layer.at) / ratio, QSizeF(layer.image.size()) / ratio));
    return node;
}
