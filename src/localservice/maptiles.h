#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

namespace localservice {

// The pictures behind the map tiles: Natural Earth's land and country shapes for the
// street map and the globe's day texture for the imagery, read once and shared by every
// request (read-only afterwards, so worker threads may draw from them).
class MapArt {
public:
    // The art of the paths compiled in; read on first use.
    static const MapArt &shared();
    // Reads a TopoJSON topology with the objects "land" and "countries" and an
    // equirectangular picture of the whole world. Missing files leave that part empty.
    static MapArt load(const QString &topologyPath, const QString &texturePath);

    bool hasShapes() const { return !m_land.empty(); }
    bool hasTexture() const { return !m_texture.isNull(); }

    // A 256 × 256 street tile; the caller has checked 0 ≤ x, y < 2^z.
    QImage streetTile(int z, int x, int y) const;
    // A 256 × 256 imagery tile, Web Mercator, bilinear from the texture.
    QImage imageryTile(int z, int x, int y) const;
    // The texture's part inside the box (degrees), width × height, equirectangular.
    QImage imageryExport(double west, double south, double east, double north, int width, int height) const;

    struct Line {
        std::vector<QPointF> points; // the world as the unit square, Web Mercator, y down
        QRectF bounds;
    };

private:
    // The land of the unit-square view as the picture's pixels: 255 on land, 0 at sea,
    // its edges smoothed; `toPixel` places a point of the unit square on the picture.
    QImage landMask(int width, int height, const QRectF &unitView, QPointF (*toPixel)(const QPointF &, const void *),
                    const void *place) const;

    std::vector<Line> m_land;    // closed rings
    std::vector<Line> m_borders; // the arcs two countries share
    QImage m_texture;            // RGB32
};

// Encodes for an answer; the caller has an image of the asked size.
QByteArray pngBytes(const QImage &image);
QByteArray jpegBytes(const QImage &image);

} // namespace localservice
