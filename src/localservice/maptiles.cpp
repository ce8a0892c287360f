/*
 * Turns vector map shapes and a world texture into street tiles, imagery tiles and imagery
 * exports, and encodes pictures as PNG or JPEG. Loading reads a topology, projects its arcs into
 * unit Mercator coordinates (the world as a 1 by 1 square, north at 0) and joins them into land
 * rings and border lines, each with its bounds. Drawing skips shapes whose bounds miss the view,
 * maps the others to pixels, cuts them down to the picture's surroundings and paints them. Imagery
 * is sampled from the texture; once that is enlarged at least twice, a mask made from the shapes
 * redraws the coast. Drawing only reads what loading stored.
 */
#include "maptiles.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace localservice {

namespace maptiles {

constexpr double pi = 3.14159265358979323846;
// The latitude where the Mercator world becomes square: unitMercator gives v = 0 at the northern
// limit and 1 at the southern.
constexpr double latLimit = 85.05112878;
constexpr int tileSize = 256;
// Drawn a little beyond the tile so that the cut edges of clipped shapes stay unseen.
constexpr double margin = 3;

// Longitude is linear (-180 gives 0, 0 gives 0.5) and latitude 0 gives v = 0.5. Without the clamp
// the logarithm would run off towards infinity at the poles.
QPointF unitMercator(double lon, double lat) {
    const double clamped = std::clamp(lat, -latLimit, latLimit) * pi / 180;
    const double v = (1 - std::log(std::tan(pi / 4 + clamped / 2)) / pi) / 2;
    return {(lon + 180) / 360, v};
}

// An empty list gives a null rectangle, which intersects nothing.
QRectF boundsOf(const std::vector<QPointF> &points) {
    if (points.empty()) return {};
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF &p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

using Arcs = std::vector<std::vector<QPointF>>;

// Reads the quantized form of TopoJSON, where points are integer steps to be scaled and translated
// into degrees; at() throws if the transform is absent. Projecting here, once, leaves the tiles
// only a linear map to pixels.
Arcs decodeArcs(const nlohmann::json &topology) {
    Arcs arcs;
    const auto &transform = topology.at("transform");
    const double sx = transform.at("scale").at(0).get<double>();
    const double sy = transform.at("scale").at(1).get<double>();
    const double tx = transform.at("translate").at(0).get<double>();
    const double ty = transform.at("translate").at(1).get<double>();
    for (const auto &arc : topology.at("arcs")) {
        std::vector<QPointF> points;
        points.reserve(arc.size());
        // Positions are running sums that restart with each arc: steps (10, 5) and (2, -1) stand
        // for the points (10, 5) and (12, 4).
        double qx = 0, qy = 0;
        for (const auto &delta : arc) {
            qx += delta.at(0).get<double>();
            qy += delta.at(1).get<double>();
            points.push_back(unitMercator(qx * sx + tx, qy * sy + ty));
        }
        arcs.push_back(std::move(points));
    }
    return arcs;
}

// Joins arcs end to end in the order listed. An index past the end of the arcs is passed over.
std::vector<QPointF> ringOf(const nlohmann::json &arcIndexes, const Arcs &arcs) {
    std::vector<QPointF> ring;
    for (const auto &value : arcIndexes) {
        const int index = value.get<int>();
        // A negative index is the complement of an arc to be walked backwards: -1 is arc 0
        // reversed and -3 is arc 2 reversed.
        const int arc = index >= 0 ? index : ~index;
        if (arc < 0 || arc >= int(arcs.size())) continue;
        const auto &points = arcs[size_t(arc)];
        // Each arc begins at the point where the one before it ended, so that point is left out
        // for all but the first.
        const size_t skip = ring.empty() ? 0 : 1;
        if (index >= 0) {
            ring.insert(ring.end(), points.begin() + long(std::min(skip, points.size())), points.end());
        } else {
            auto reversed = std::vector<QPointF>(points.rbegin(), points.rend());
            ring.insert(ring.end(), reversed.begin() + long(std::min(skip, reversed.size())), reversed.end());
        }
    }
    return ring;
}

// Every polygon's rings of a geometry, as arc index lists.
void forEachRing(const nlohmann::json &geometry, const std::function<void(const nlohmann::json &)> &take) {
    const std::string type = geometry.value("type", std::string());
    // A geometry without arcs has no ring to give; types other than the two below are ignored as
    // well.
    if (!geometry.contains("arcs")) return;
    const auto &arcs = geometry.at("arcs");
    if (type == "Polygon") {
        for (const auto &ring : arcs) take(ring);
    } else if (type == "MultiPolygon") {
        // Holes are handed over just like outer rings. The land is filled by winding, so a hole
        // stays open only because it runs the opposite way round.
        for (const auto &polygon : arcs)
            for (const auto &ring : polygon) take(ring);
    }
}

// A ring that crosses the date line jumps by the world's width; continued instead, so that
// it may reach beyond either edge.
std::vector<QPointF> unwrapped(std::vector<QPointF> ring) {
    double shift = 0;
    for (size_t i = 1; i < ring.size(); ++i) {
        // The previous point is already shifted, so this is the true step. From 0.99 to 0.01 the
        // step is -0.98, shift becomes 1 and the point moves to 1.01; a following 0.02 then steps
        // by 0.01 and lands on 1.02.
        const double step = ring[i].x() + shift - ring[i - 1].x();
        if (step > 0.5) shift -= 1;
        else if (step < -0.5) shift += 1;
        ring[i].rx() += shift;
    }
    return ring;
}

// Sutherland–Hodgman against one axis-aligned edge.
template <typename Inside, typename Cross>
std::vector<QPointF> clipEdge(const std::vector<QPointF> &in, Inside inside, Cross cross) {
    std::vector<QPointF> out;
    if (in.empty()) return out;
    out.reserve(in.size());
    // Starting from the last point makes the closing edge of the ring the first one tested.
    QPointF prev = in.back();
    bool prevIn = inside(prev);
    for (const QPointF &p : in) {
        const bool pIn = inside(p);
        // The crossing goes in before the point itself to keep the ring's order. It is asked for
        // only when the two ends lie on different sides, so the divisions in the cross functions
        // never meet a zero difference.
        if (pIn != prevIn) out.push_back(cross(prev, p));
        if (pIn) out.push_back(p);
        prev = p;
        prevIn = pIn;
    }
    return out;
}

// Clips to a square, with lo and hi serving both axes, one edge at a time with each pass feeding
// the next. Cut shapes then run along the square's edges, so callers choose a square larger than
// the visible tile.
std::vector<QPointF> clipRing(std::vector<QPointF> ring, double lo, double hi) {
    auto atX = [](double x) {
        return [x](const QPointF &a, const QPointF &b) {
            const double t = (x - a.x()) / (b.x() - a.x());
            return QPointF(x, a.y() + t * (b.y() - a.y()));
        };
    };
    auto atY = [](double y) {
        return [y](const QPointF &a, const QPointF &b) {
            const double t = (y - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + t * (b.x() - a.x()), y);
        };
    };
    ring = clipEdge(ring, [lo](const QPointF &p) { return p.x() >= lo; }, atX(lo));
    ring = clipEdge(ring, [hi](const QPointF &p) { return p.x() <= hi; }, atX(hi));
    ring = clipEdge(ring, [lo](const QPointF &p) { return p.y() >= lo; }, atY(lo));
    ring = clipEdge(ring, [hi](const QPointF &p) { return p.y() <= hi; }, atY(hi));
    return ring;
}

// Points closer than a fraction of a pixel to the last kept one add nothing visible.
void addThinned(QPainterPath &path, const std::vector<QPointF> &points, bool close) {
    // Rings clipped away to nothing end here and add no subpath.
    if (points.size() < 2) return;
    path.moveTo(points[0]);
    QPointF last = points[0];
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF d = points[i] - last;
        // Distance is measured from the last kept point, not the previous one, so small steps add
        // up: after 0, a point at 0.2 is dropped but one at 0.4 is kept. The final point is
        // exempt, so that an open line still ends where it should.
        if (i + 1 < points.size() && std::abs(d.x()) < 0.35 && std::abs(d.y()) < 0.35) continue;
        path.lineTo(points[i]);
        last = points[i];
    }
    if (close) path.closeSubpath();
}

// Blends the four texture pixels around a position counted from pixel centres. Scan lines are read
// as QRgb, so the texture must have 32 bits per pixel; MapArt::load converts it.
QColor bilinear(const QImage &texture, double fx, double fy) {
    const int w = texture.width();
    const int h = texture.height();
    // Columns wrap round the world while rows stop at the poles. With a width of 360, fx = -0.5
    // becomes 359.5, halfway between column 359 and column 0.
    fx = fx - std::floor(fx / w) * w;
    fy = std::clamp(fy, 0.0, double(h - 1));
    // Rounding can leave a tiny negative fx at exactly w after the wrap; the clamp then gives
    // column w - 1 with ax = 1, which puts the full weight on column 0.
    const int x0 = std::clamp(int(std::floor(fx)), 0, w - 1);
    const int y0 = std::clamp(int(std::floor(fy)), 0, h - 1);
    const int x1 = (x0 + 1) % w;
    const int y1 = std::min(y0 + 1, h - 1);
    const double ax = fx - x0;
    const double ay = fy - y0;
    const auto *r0 = reinterpret_cast<const QRgb *>(texture.constScanLine(y0));
    const auto *r1 = reinterpret_cast<const QRgb *>(texture.constScanLine(y1));
    auto mix = [&](int (*channel)(QRgb)) {
        const double top = channel(r0[x0]) * (1 - ax) + channel(r0[x1]) * ax;
        const double bottom = channel(r1[x0]) * (1 - ax) + channel(r1[x1]) * ax;
        return std::clamp(int(std::lround(top * (1 - ay) + bottom * ay)), 0, 255);
    };
    return QColor(mix(qRed), mix(qGreen), mix(qBlue));
}

// A grain in [-1, 1] on a lattice, smooth between its points, the same wherever it is drawn.
double latticeValue(qint64 ix, qint64 iy) {
    // Hashing the coordinates gives a repeatable value without a stored table or random state.
    // Unsigned arithmetic keeps the overflow well defined.
    quint64 h = quint64(ix) * 0x9E3779B97F4A7C15ULL ^ quint64(iy) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    // The low 16 bits are spread over the range: 0 gives -1 and 65535 gives 65535 / 32767.5 - 1 =
    // 1.
    return double(h & 0xFFFF) / 32767.5 - 1;
}

double grain(double x, double y) {
    const double fx = std::floor(x), fy = std::floor(y);
    const double ax = x - fx, ay = y - fy;
    // Smoothstep weights are flat at 0 and 1, so neighbouring cells meet without a visible crease.
    const double sx = ax * ax * (3 - 2 * ax), sy = ay * ay * (3 - 2 * ay);
    const auto ix = qint64(fx), iy = qint64(fy);
    const double top = latticeValue(ix, iy) * (1 - sx) + latticeValue(ix + 1, iy) * sx;
    const double bottom = latticeValue(ix, iy + 1) * (1 - sx) + latticeValue(ix + 1, iy + 1) * sx;
    return top * (1 - sy) + bottom * sy;
}

// A box blur of a grey picture, along the rows and then the columns.
QImage blurred(const QImage &grey, int radius) {
    const int w = grey.width(), h = grey.height();
    std::vector<int> pass(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            // The window shrinks at the picture's edge and n counts only the pixels inside it, so
            // the average does not darken there. With radius 2, column 0 averages columns 0 to 2.
            for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k, ++n) sum += line[k];
            pass[size_t(y) * size_t(w) + size_t(x)] = sum / n;
        }
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar *line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k, ++n)
                sum += pass[size_t(k) * size_t(w) + size_t(x)];
            line[x] = uchar(sum / n);
        }
    }
    return out;
}

// Blends each channel: t = 0 gives a, t = 1 gives b.
QRgb mixed(QRgb a, QRgb b, double t) {
    const auto ch = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

// Where the texture is coarser than the picture (a site or a trip seen close), the picture
// would be a blur of a few of its pixels: the shapes draw the coast instead, the land and
// the sea keep the texture's colour where it agrees with them, the sea pales into shallows
// along the coast, and a fine grain keeps it from looking flat. `grainAt` gives a pixel's
// place on the grain's lattice.
void addCoast(QImage &picture, const QImage &mask, const std::function<QPointF(int, int)> &grainAt) {
    // Blurring twice softens the fall-off from land to open sea. The radius follows the width: 256
    // / 48 gives 5, so the coast is felt up to about 10 pixels out.
    const QImage near = blurred(blurred(mask, std::max(2, picture.width() / 48)), std::max(2, picture.width() / 48));
    const QRgb sand = qRgb(0x9C, 0x93, 0x6C), deep = qRgb(0x1C, 0x4C, 0x6E), shallow = qRgb(0x4E, 0xB4, 0xAB);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        const uchar *land = mask.constScanLine(y);
        const uchar *coast = near.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb t = line[x];
            const bool seaLike = qBlue(t) > qRed(t) + 20;
            // The shapes decide what is land. Where the texture shows sea under land, sand stands
            // in for its colour; where it shows land under sea, the next line uses the deep tone.
            const QRgb ground = seaLike ? sand : t;
            // Beside a straight coast the blurred mask is near 0.5, which gives 0.5 * 1.6 * 0.7 =
            // 0.56 of the shallow colour; beyond the blur's reach it is 0 and the water keeps its
            // own.
            const QRgb water = mixed(seaLike ? t : deep, shallow, std::clamp(coast[x] / 255.0 * 1.6, 0.0, 1.0) * 0.7);
            // The mask is antialiased, so pixels on the coastline get a blend of both sides.
            QRgb c = mixed(water, ground, land[x] / 255.0);
            const QPointF at = grainAt(x, y);
            // A coarse and a finer grain together keep g within 0.89 and 1.11. One factor for the
            // three channels changes the brightness and hardly the hue.
            const double g = 1 + 0.07 * grain(at.x(), at.y()) + 0.04 * grain(at.x() * 3.1, at.y() * 3.1);
            c = qRgb(std::clamp(int(qRed(c) * g), 0, 255), std::clamp(int(qGreen(c) * g), 0, 255),
                     std::clamp(int(qBlue(c) * g), 0, 255));
            line[x] = c;
        }
    }
}

// How many of the picture's pixels one pixel of the texture spans, for pixels per degree.
double magnification(const QImage &texture, double pixelsPerDegree) {
    // A texture 3600 wide has 10 pixels per degree; a tile at zoom 5 has 8192 / 360 = 22.8, so the
    // result is about 2.28. No texture gives 0, below the threshold of the callers.
    return texture.isNull() ? 0 : pixelsPerDegree / (texture.width() / 360.0);
}

} // namespace maptiles

using namespace maptiles;

// Gives 255 for land, 0 for sea and values between along the coast. toPixel is a plain function
// pointer, so what it needs travels through place, which must stay alive during the call. unitView
// must cover the area that toPixel puts on the picture, because rings outside it are skipped.
QImage MapArt::landMask(int width, int height, const QRectF &unitView,
                        QPointF (*toPixel)(const QPointF &, const void *), const void *place) const {
    QImage mask(width, height, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainterPath land;
    // Winding fill keeps overlapping rings solid, where the odd-even rule would punch a hole in
    // the overlap.
    land.setFillRule(Qt::WindingFill);
    const double lo = -margin, hiX = width + margin, hiY = height + margin;
    for (const Line &ring : m_land) {
        if (!ring.bounds.intersects(unitView)) continue;
        std::vector<QPointF> points;
        points.reserve(ring.points.size());
        for (const QPointF &p : ring.points) points.push_back(toPixel(p, place));
        // Rings wholly inside the view need no clipping. The others are cut to a rectangle whose
        // sides may differ, which clipRing cannot do with its single range for both axes.
        if (!unitView.contains(ring.bounds)) {
            points = clipEdge(points, [lo](const QPointF &p) { return p.x() >= lo; },
                              [lo](const QPointF &a, const QPointF &b) {
                                  const double t = (lo - a.x()) / (b.x() - a.x());
                                  return QPointF(lo, a.y() + t * (b.y() - a.y()));
                              });
            points = clipEdge(points, [hiX](const QPointF &p) { return p.x() <= hiX; },
                              [hiX](const QPointF &a, const QPointF &b) {
                                  const double t = (hiX - a.x()) / (b.x() - a.x());
                                  return QPointF(hiX, a.y() + t * (b.y() - a.y()));
                              });
            points = clipEdge(points, [lo](const QPointF &p) { return p.y() >= lo; },
                              [lo](const QPointF &a, const QPointF &b) {
                                  const double t = (lo - a.y()) / (b.y() - a.y());
                                  return QPointF(a.x() + t * (b.x() - a.x()), lo);
                              });
            points = clipEdge(points, [hiY](const QPointF &p) { return p.y() <= hiY; },
                              [hiY](const QPointF &a, const QPointF &b) {
                                  const double t = (hiY - a.y()) / (b.y() - a.y());
                                  return QPointF(a.x() + t * (b.x() - a.x()), hiY);
                              });
        }
        addThinned(land, points, true);
    }
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(land);
    painter.end();
    return mask;
}

// The first call loads the files, and calls arriving meanwhile wait for it, as C++ guarantees for
// a local static. Afterwards the object is const, so worker threads draw from it without a lock.
const MapArt &MapArt::shared() {
    static const MapArt art = load(QStringLiteral(PELARVINDE_MAP_SHAPES), QStringLiteral(PELARVINDE_MAP_TEXTURE));
    return art;
}

// Shapes and texture are independent and either may be absent: without shapes a street tile is
// plain sea colour, without a texture the imagery is one flat colour.
MapArt MapArt::load(const QString &topologyPath, const QString &texturePath) {
    MapArt art;
    QFile file(topologyPath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // With exceptions turned off, malformed JSON gives a discarded value, which fails the
        // is_object test below.
        const auto topology = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (topology.is_object() && topology.contains("arcs") && topology.contains("objects")) {
            const Arcs arcs = decodeArcs(topology);
            const auto &objects = topology.at("objects");
            if (objects.contains("land"))
                for (const auto &geometry : objects.at("land").value("geometries", nlohmann::json::array()))
                    forEachRing(geometry, [&](const nlohmann::json &indexes) {
                        Line ring{unwrapped(ringOf(indexes, arcs)), {}};
                        // Fewer than three points enclose no area.
                        if (ring.points.size() < 3) return;
                        ring.bounds = boundsOf(ring.points);
                        // A ring across the date line shows on both edges of the world.
                        for (const double shift : {-1.0, 1.0}) {
                            const QRectF moved = ring.bounds.translated(shift, 0);
                            // Only copies that reach into the world's 0 to 1 are kept. A ring from
                            // 0.95 to 1.05 gains a copy at -0.05 to 0.05, while the one at 1.95 to
                            // 2.05 is dropped.
                            if (moved.right() <= 0 || moved.left() >= 1) continue;
                            Line copy{ring.points, moved};
                            for (QPointF &p : copy.points) p.rx() += shift;
                            art.m_land.push_back(std::move(copy));
                        }
                        // Must come after the copies, since it moves the ring's points away.
                        if (ring.bounds.right() > 0 && ring.bounds.left() < 1) art.m_land.push_back(std::move(ring));
                    });
            // An arc that two countries' rings use is the border between them.
            std::unordered_map<int, int> uses;
            if (objects.contains("countries"))
                for (const auto &geometry : objects.at("countries").value("geometries", nlohmann::json::array()))
                    forEachRing(geometry, [&](const nlohmann::json &indexes) {
                        for (const auto &value : indexes) {
                            const int index = value.get<int>();
                            // Both directions count for the same arc: index 7 in one country and
                            // -8 in its neighbour make uses[7] equal to 2.
                            ++uses[index >= 0 ? index : ~index];
                        }
                    });
            for (const auto &[arc, count] : uses) {
                // An arc used once is no shared border, such as a coast, which the land's outline
                // already draws.
                if (count < 2 || arc < 0 || arc >= int(arcs.size())) continue;
                // Broken where it jumps across the date line.
                Line border;
                const auto &points = arcs[size_t(arc)];
                // Runs one step past the last point so that the final piece is stored by the same
                // branch as the pieces before a jump.
                for (size_t i = 0; i <= points.size(); ++i) {
                    if (i == points.size() || (i > 0 && std::abs(points[i].x() - points[i - 1].x()) > 0.5)) {
                        border.bounds = boundsOf(border.points);
                        // Each stored border has at least two points; streetTile relies on this
                        // when it reads points[0].
                        if (border.points.size() > 1) art.m_borders.push_back(border);
                        border.points.clear();
                    }
                    if (i < points.size()) border.points.push_back(points[i]);
                }
            }
        }
    }
    QImage texture(texturePath);
    // bilinear reads the pixels as QRgb, which needs this format.
    if (!texture.isNull()) art.m_texture = texture.convertToFormat(QImage::Format_RGB32);
    return art;
}

QImage MapArt::streetTile(int z, int x, int y) const {
    QImage tile(tileSize, tileSize, QImage::Format_RGB32);
    tile.fill(QColor(0xAA, 0xD3, 0xDF));
    // The world's width in pixels at this zoom, 256 * 2^z. At zoom 1 it is 512, so in tile x = 1,
    // y = 0 the world's centre (0.5, 0.5) maps to (0, 256), the lower left corner.
    const double scale = std::ldexp(double(tileSize), z);
    const double ox = double(x) * tileSize;
    const double oy = double(y) * tileSize;
    const QRectF unitView((ox - margin) / scale, (oy - margin) / scale, (tileSize + 2 * margin) / scale,
                          (tileSize + 2 * margin) / scale);
    auto toTile = [&](const QPointF &p) { return QPointF(p.x() * scale - ox, p.y() * scale - oy); };

    QPainterPath land;
    land.setFillRule(Qt::WindingFill);
    for (const Line &ring : m_land) {
        if (!ring.bounds.intersects(unitView)) continue;
        std::vector<QPointF> points;
        points.reserve(ring.points.size());
        for (const QPointF &p : ring.points) points.push_back(toTile(p));
        // At zoom 19 the world is some 134 million pixels wide; clipping keeps the path's
        // coordinates close to the tile before they reach the painter.
        if (!unitView.contains(ring.bounds)) points = clipRing(std::move(points), -margin, tileSize + margin);
        addThinned(land, points, true);
    }
    QPainterPath borders;
    for (const Line &line : m_borders) {
        if (!line.bounds.intersects(unitView)) continue;
        // Only the runs of segments that come near the tile.
        const QRectF near(-margin, -margin, tileSize + 2 * margin, tileSize + 2 * margin);
        std::vector<QPointF> run;
        QPointF a = toTile(line.points[0]);
        for (size_t i = 1; i < line.points.size(); ++i) {
            const QPointF b = toTile(line.points[i]);
            // Two points in any order can give a rectangle of negative size, hence normalized. The
            // half pixel on each side gives level and upright segments an area, since an empty
            // rectangle intersects nothing.
            if (QRectF(a, b).normalized().adjusted(-0.5, -0.5, 0.5, 0.5).intersects(near)) {
                // A run starts with the segment's first point, so that a line entering the tile is
                // drawn from outside its edge.
                if (run.empty()) run.push_back(a);
                run.push_back(b);
            } else if (!run.empty()) {
                addThinned(borders, run, false);
                run.clear();
            }
            a = b;
        }
        // Stores a run that was still open when the line ended; an empty one adds nothing.
        addThinned(borders, run, false);
    }
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen also traces the edges made by clipping, but those lie 3 pixels outside the tile and
    // do not show.
    painter.setPen(QPen(QColor(0x8C, 0xB4, 0xC4), 0.9));
    painter.setBrush(QColor(0xF2, 0xEF, 0xE9));
    painter.drawPath(land);
    // Borders are open lines; with a brush still set, drawPath would close and fill them.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xA8, 0x9B, 0xB5), z < 5 ? 0.7 : 1.1));
    painter.drawPath(borders);
    painter.end();
    return tile;
}

QImage MapArt::imageryTile(int z, int x, int y) const {
    QImage tile(tileSize, tileSize, QImage::Format_RGB32);
    if (m_texture.isNull()) {
        tile.fill(QColor(0x1A, 0x2A, 0x1A));
        return tile;
    }
    const double scale = std::ldexp(double(tileSize), z);
    const double w = m_texture.width();
    const double h = m_texture.height();
    std::vector<double> columns(tileSize);
    // A column depends on x alone, so it is worked out once for all rows. The halves move between
    // pixel edges and pixel centres: at zoom 0 with a texture 1024 wide, i = 0 gives 0.5 / 256 *
    // 1024 - 0.5 = 1.5.
    for (int i = 0; i < tileSize; ++i) columns[size_t(i)] = ((x * double(tileSize) + i + 0.5) / scale) * w - 0.5;
    for (int j = 0; j < tileSize; ++j) {
        const double v = (y * double(tileSize) + j + 0.5) / scale;
        // The inverse of unitMercator. Tile rows are even in Mercator but texture rows are even in
        // latitude, so each row needs its own latitude; v = 0.5 gives 0 degrees, the middle of the
        // texture.
        const double lat = std::atan(std::sinh(pi * (1 - 2 * v))) * 180 / pi;
        const double fy = (90 - lat) / 180 * h - 0.5;
        auto *line = reinterpret_cast<QRgb *>(tile.scanLine(j));
        for (int i = 0; i < tileSize; ++i) line[i] = bilinear(m_texture, columns[size_t(i)], fy).rgb();
    }
    if (hasShapes() && magnification(m_texture, scale / 360) >= 2) {
        // Holds what the lambda needs, because only a lambda without captures converts to the
        // function pointer landMask takes.
        struct Place {
            double scale, ox, oy;
        } place{scale, double(x) * tileSize, double(y) * tileSize};
        const QRectF unitView((place.ox - margin) / scale, (place.oy - margin) / scale, (tileSize + 2 * margin) / scale,
                              (tileSize + 2 * margin) / scale);
        const QImage mask = landMask(tileSize, tileSize, unitView, [](const QPointF &p, const void *at) {
            const auto *pl = static_cast<const Place *>(at);
            return QPointF(p.x() * pl->scale - pl->ox, p.y() * pl->scale - pl->oy);
        }, &place);
        // The lattice is tied to world pixels, not to the tile, so the grain continues into the
        // next tile: column 256 here would be column 0 there.
        addCoast(tile, mask, [&place](int i, int j) { return QPointF((place.ox + i) / 5, (place.oy + j) / 5); });
    }
    return tile;
}

// Rows and columns are even in degrees here, unlike the Mercator rows of imageryTile. West must be
// less than east and south less than north, since both spans are divisors; refuseExport checks
// this.
QImage MapArt::imageryExport(double west, double south, double east, double north, int width, int height) const {
    QImage picture(width, height, QImage::Format_RGB32);
    if (m_texture.isNull()) {
        picture.fill(QColor(0x1A, 0x2A, 0x1A));
        return picture;
    }
    const double w = m_texture.width();
    const double h = m_texture.height();
    for (int j = 0; j < height; ++j) {
        const double lat = north - (j + 0.5) / height * (north - south);
        const double fy = (90 - lat) / 180 * h - 0.5;
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(j));
        for (int i = 0; i < width; ++i) {
            const double lon = west + (i + 0.5) / width * (east - west);
            line[i] = bilinear(m_texture, (lon + 180) / 360 * w - 0.5, fy).rgb();
        }
    }
    if (hasShapes() && magnification(m_texture, width / (east - west)) >= 2) {
        struct Place {
            double west, north, perLon, perLat;
        } place{west, north, width / (east - west), height / (north - south)};
        const QPointF corner = unitMercator(west, north), opposite = unitMercator(east, south);
        // The shapes are stored in Mercator, so the box is projected to be compared with their
        // bounds. It is widened by a millionth of the world on each side so that rounding does not
        // drop a ring at its edge.
        const QRectF unitView = QRectF(corner, opposite).normalized().adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
        const QImage mask = landMask(width, height, unitView, [](const QPointF &p, const void *at) {
            const auto *pl = static_cast<const Place *>(at);
            // Stored points go back to degrees first, so that the coast lines up with the texture
            // sampled above.
            const double lon = p.x() * 360 - 180;
            const double lat = std::atan(std::sinh(pi * (1 - 2 * p.y()))) * 180 / pi;
            return QPointF((lon - pl->west) * pl->perLon, (pl->north - lat) * pl->perLat);
        }, &place);
        // The grain about as fine in either shape of picture.
        const double cell = std::max(width, height) / 160.0;
        // The grain is tied to the picture, with 160 cells along its longer side: a picture 800
        // wide has cells of 5 pixels, as in the tiles.
        addCoast(picture, mask, [cell](int i, int j) { return QPointF(i / cell, j / cell); });
    }
    return picture;
}

// The buffer writes straight into bytes. PNG is lossless, which suits the flat colours and thin
// lines of street tiles.
QByteArray pngBytes(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Lossy, at quality 85 of 100, for photographic pictures and exports.
QByteArray jpegBytes(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

} // namespace localservice
