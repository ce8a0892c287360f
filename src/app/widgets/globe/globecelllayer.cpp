#include "widgets/globe/globecelllayer.h"

#include "widgets/globe/globepointmodel.h"
#include "widgets/globe/globeringimages.h"

#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// How far past its circle a ring's picture can give a pixel any colour (its edge is
// smoothed, and the smoothed reading of a scaled picture reaches a pixel further).
constexpr double kOutset = 2.5;
// How far inside its edge a ring is opaque, likewise.
constexpr double kOpaqueInset = 3;
// The side of the squares in which the cover of opaque discs is kept.
constexpr int kBlock = 4;
// A ring is drawn in 4 × 4 pieces, each left out when the rings above hide it; the pieces
// that show in a row are drawn as one quad.
constexpr int kPieces = 4;
// The side of a site cell's view.
constexpr double cellBox = 104;

// One ring picture's place in the layer's atlas.
struct Ring {
    QRect slot; // in the atlas's pixels, without its padding
    double half = 0;
    bool smooth = false;
};

// Every ring picture the layer has drawn, side by side in one texture, so that rings of
// different colours still stack in the views' order within one node.
class LayerNode : public QSGNode {
public:
    ~LayerNode() override {
        // The geometry nodes go before the materials they point at.
        while (QSGNode *child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
    }
    double dpr = 0;
    QHash<QString, std::shared_ptr<Ring>> rings;
    QImage atlas;
    std::unique_ptr<QSGTexture> texture;
    bool atlasChanged = false;
    QSGTextureMaterial sharp;
    QSGTextureMaterial smooth;
    std::vector<uchar> cover;

    // Adds a picture; false when it does not draw.
    bool add(Ring &ring, const QImage &picture) {
        constexpr int columns = 8;
        const int count = int(rings.size()) - 1;
        // Slots of one size: a resting ring is at most 63 px wide.
        const int step = int(std::ceil(64 * dpr)) + 2;
        if (picture.width() + 2 > step || picture.height() + 2 > step) return false;
        const int need = step * (count / columns + 1);
        if (atlas.isNull() || atlas.width() < step * columns || atlas.height() < need) {
            QImage bigger(step * columns, std::max(need, atlas.height() * 2), QImage::Format_ARGB32_Premultiplied);
            bigger.fill(Qt::transparent);
            if (!atlas.isNull()) {
                QPainter copy(&bigger);
                copy.setCompositionMode(QPainter::CompositionMode_Source);
                copy.drawImage(0, 0, atlas);
            }
            atlas = bigger;
        }
        const QPoint at((count % columns) * step + 1, (count / columns) * step + 1);
        ring.slot = QRect(at, picture.size());
        QPainter paint(&atlas);
        paint.setCompositionMode(QPainter::CompositionMode_Source);
        // One pixel of the picture's own edge around it, as the scene graph's atlas pads.
        paint.drawImage(QRect(at - QPoint(1, 1), picture.size() + QSize(2, 2)), picture);
        paint.drawImage(at, picture);
        atlasChanged = true;
        return true;
    }
};

// Which squares of the view lie under the opaque discs of the rings drawn so far, from the
// topmost down.
class Cover {
public:
    Cover(std::vector<uchar> &cells, QSizeF view)
        : m_cells(cells)
        , m_columns(std::max(1, int(std::ceil(view.width() / kBlock))))
        , m_rows(std::max(1, int(std::ceil(view.height() / kBlock)))) {
        m_cells.assign(size_t(m_columns) * size_t(m_rows), 0);
    }

    // Whether every square that the part of `piece` within `reach` of `c` touches is
    // covered (squares off the view count as covered: nothing shows there).
    bool hides(const QRectF &piece, QPointF c, double reach) const {
        const int x0 = std::max(0, int(std::floor(piece.left() / kBlock)));
        const int x1 = std::min(m_columns - 1, int(std::floor(piece.right() / kBlock)));
        const int y0 = std::max(0, int(std::floor(piece.top() / kBlock)));
        const int y1 = std::min(m_rows - 1, int(std::floor(piece.bottom() / kBlock)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                if (m_cells[size_t(y) * size_t(m_columns) + size_t(x)]) continue;
                // The nearest point to the centre of the square's share of the piece.
                const double nx = std::clamp(c.x(), std::max(piece.left(), double(x * kBlock)),
                                             std::min(piece.right(), double((x + 1) * kBlock)));
                const double ny = std::clamp(c.y(), std::max(piece.top(), double(y * kBlock)),
                                             std::min(piece.bottom(), double((y + 1) * kBlock)));
                if ((nx - c.x()) * (nx - c.x()) + (ny - c.y()) * (ny - c.y()) < reach * reach) return false;
            }
        return true;
    }

    // Marks the squares wholly inside the disc of `radius` around `c`.
    void add(QPointF c, double radius) {
        const int x0 = std::max(0, int(std::ceil((c.x() - radius) / kBlock)));
        const int x1 = std::min(m_columns - 1, int(std::floor((c.x() + radius) / kBlock)) - 1);
        const int y0 = std::max(0, int(std::ceil((c.y() - radius) / kBlock)));
        const int y1 = std::min(m_rows - 1, int(std::floor((c.y() + radius) / kBlock)) - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // The square's farthest corner from the centre.
                const double fx = std::max(std::abs(x * kBlock - c.x()), std::abs((x + 1) * kBlock - c.x()));
                const double fy = std::max(std::abs(y * kBlock - c.y()), std::abs((y + 1) * kBlock - c.y()));
                if (fx * fx + fy * fy <= radius * radius) m_cells[size_t(y) * size_t(m_columns) + size_t(x)] = 1;
            }
    }

private:
    std::vector<uchar> &m_cells;
    int m_columns;
    int m_rows;
};

} // namespace

GlobeCellLayer::GlobeCellLayer(QQuickItem *parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void GlobeCellLayer::setPoints(GlobePointModel *points) {
    if (m_points == points) return;
    if (m_points) disconnect(m_points, nullptr, this, nullptr);
    m_points = points;
    if (m_points) {
        connect(m_points, &GlobePointModel::placementChanged, this, &QQuickItem::update);
        connect(m_points, &GlobePointModel::heldChanged, this, &QQuickItem::update);
        connect(m_points, &QAbstractItemModel::dataChanged, this, &QQuickItem::update);
        connect(m_points, &QAbstractItemModel::rowsInserted, this, &QQuickItem::update);
        connect(m_points, &QAbstractItemModel::rowsRemoved, this, &QQuickItem::update);
        connect(m_points, &QAbstractItemModel::rowsMoved, this, &QQuickItem::update);
        connect(m_points, &QAbstractItemModel::modelReset, this, &QQuickItem::update);
    }
    update();
    Q_EMIT pointsChanged();
}

void GlobeCellLayer::setLevel(int level) {
    if (m_level == level) return;
    m_level = level;
    update();
    Q_EMIT levelChanged();
}

QSGNode *GlobeCellLayer::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *root = static_cast<LayerNode *>(old);
    if (!m_points || !window()) {
        delete root;
        return nullptr;
    }
    const double dpr = window()->effectiveDevicePixelRatio();
    if (root && root->dpr != dpr) {
        delete root;
        root = nullptr;
    }
    if (!root) {
        root = new LayerNode;
        root->dpr = dpr;
    }

    // The rings this layer shows, in the views' stacking order.
    struct Drawn {
        const Ring *ring;
        QPointF at;
    };
    std::vector<Drawn> drawn;
    drawn.reserve(size_t(m_points->points().size()));
    for (const GlobePoint &p : m_points->points()) {
        if (p.z != m_level || !p.shown || !p.plainCell() || m_points->isHeld(p.id)) continue;
        const double ringWidth = GlobeCellLayer::ringWidth(p.horizon);
        const double side = restingDiameter + 2 * ringWidth;
        const int drawnSide = int(std::ceil(side));
        const QColor glyph = p.colour.isValid() ? p.colour : QColor(Qt::black);
        const QString picture =
            QStringLiteral("#163044/%1/%2/%3/%4")
                .arg(p.horizon ? QStringLiteral("#e8b86d") : QStringLiteral("#f4fbff"), QString::number(ringWidth),
                     QString::number(drawnSide), glyph.name(glyph.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb));
        std::shared_ptr<Ring> &ring = root->rings[picture];
        if (!ring) {
            const int px = int(std::ceil(drawnSide * dpr));
            const QImage image = GlobeRingImageProvider::draw(picture, QSize(px, px));
            ring = std::make_shared<Ring>();
            ring->half = side / 2;
            // Read pixel for pixel at the side it was drawn at, as a cell's view reads it.
            ring->smooth = std::abs(side - drawnSide) > 0.01;
            if (!image.isNull() && !root->add(*ring, image)) ring->slot = QRect();
        }
        if (!ring->slot.isEmpty()) drawn.push_back({ring.get(), QPointF(p.x, p.y)});
    }

    if (root->atlasChanged) {
        root->atlasChanged = false;
        root->texture.reset(window()->createTextureFromImage(root->atlas, QQuickWindow::TextureHasAlphaChannel));
        root->sharp.setTexture(root->texture.get());
        root->sharp.setFiltering(QSGTexture::Nearest);
        root->smooth.setTexture(root->texture.get());
        root->smooth.setFiltering(QSGTexture::Linear);
    }

    // From the top down: the pieces of a ring that the rings above hide are left out; a
    // ring's row of pieces is a bit set.
    Cover cover(root->cover, size());
    std::vector<std::array<quint8, kPieces>> shows(drawn.size());
    std::vector<bool> keep(drawn.size(), false);
    for (size_t i = drawn.size(); i-- > 0;) {
        const Drawn &d = drawn[i];
        const double half = d.ring->half, piece = 2 * half / kPieces;
        for (int row = 0; row < kPieces; ++row) {
            quint8 bits = 0;
            for (int column = 0; column < kPieces; ++column) {
                const QRectF at(d.at.x() - half + column * piece, d.at.y() - half + row * piece, piece, piece);
                if (!cover.hides(at, d.at, half + kOutset)) bits |= quint8(1u << column);
            }
            shows[i][size_t(row)] = bits;
            if (bits) keep[i] = true;
        }
        if (keep[i]) cover.add(d.at, half - kOpaqueInset);
    }

    // The quads of a ring: each run of pieces that show in a row.
    const auto runs = [](quint8 bits, auto each) {
        for (int column = 0; column < kPieces;) {
            if (!(bits & (1u << column))) {
                ++column;
                continue;
            }
            int end = column;
            while (end < kPieces && (bits & (1u << end))) ++end;
            each(column, end);
            column = end;
        }
    };

    // The rings in order, one node for each run of rings read alike (sharp or smoothed).
    while (QSGNode *child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }
    const QSizeF atlasSize = root->atlas.size();
    for (size_t from = 0; from < drawn.size();) {
        if (!keep[from]) {
            ++from;
            continue;
        }
        const bool smooth = drawn[from].ring->smooth;
        size_t to = from;
        int quads = 0;
        for (; to < drawn.size() && (!keep[to] || drawn[to].ring->smooth == smooth); ++to) {
            if (!keep[to]) continue;
            for (quint8 bits : shows[to]) runs(bits, [&](int, int) { ++quads; });
        }
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4 * quads, 6 * quads,
                                         QSGGeometry::UnsignedIntType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        QSGGeometry::TexturedPoint2D *v = geometry->vertexDataAsTexturedPoint2D();
        quint32 *index = geometry->indexDataAsUInt();
        quint32 base = 0;
        for (size_t i = from; i < to; ++i) {
            if (!keep[i]) continue;
            const Ring &ring = *drawn[i].ring;
            const QPointF at = drawn[i].at;
            const QRectF slot = ring.slot;
            const double half = ring.half, piece = 2 * half / kPieces;
            // The same sums for a piece's edge wherever it is used, so that pieces meet
            // without a seam or an overlap.
            // Where a cell's view puts its ring: centred in its box of `cellBox`, on a whole
            // pixel of the box (anchors centre so).
            const double inset = std::ceil((cellBox - 2 * half) / 2 - 0.5);
            const double left = at.x() - cellBox / 2 + inset;
            const double top = at.y() - cellBox / 2 + inset;
            const auto x = [&](int column) { return float(left + column * piece); };
            const auto y = [&](int row) { return float(top + row * piece); };
            const auto u = [&](int column) {
                return float((slot.x() + slot.width() * column / kPieces) / atlasSize.width());
            };
            const auto w = [&](int row) {
                return float((slot.y() + slot.height() * row / kPieces) / atlasSize.height());
            };
            for (int row = 0; row < kPieces; ++row)
                runs(shows[i][size_t(row)], [&](int first, int end) {
                    (v++)->set(x(first), y(row), u(first), w(row));
                    (v++)->set(x(end), y(row), u(end), w(row));
                    (v++)->set(x(end), y(row + 1), u(end), w(row + 1));
                    (v++)->set(x(first), y(row + 1), u(first), w(row + 1));
                    for (quint32 k : {0u, 1u, 2u, 0u, 2u, 3u}) *index++ = base + k;
                    base += 4;
                });
        }
        auto *node = new QSGGeometryNode;
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(smooth ? &root->smooth : &root->sharp);
        root->appendChildNode(node);
        from = to;
    }
    return root;
}
