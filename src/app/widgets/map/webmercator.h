#pragma once

#include "api/records/globerecords.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

// The one Web Mercator projection of the flat maps, on 256-pixel tiles. World pixels at zoom z
// span 256 × 2^z, x eastwards from longitude −180, y southwards from the latitude limit.
namespace webmercator {

inline constexpr double kLatitudeLimit = 85.05112878;
inline constexpr int kTileSize = 256;

// 256 × 2^zoom; exact for whole zooms of 0 or more.
double worldSize(double zoom);

QPointF mercatorProject(double zoom, double latitude, double longitude);
GeoPosition mercatorUnproject(double zoom, double x, double y);
// dx moved by whole world widths into −W/2..W/2: the short way across the date line.
double wrapMercatorDx(double zoom, double dx);
// Where the position lies in a view of the size centred on the centre; only x wraps.
QPointF mapScreenOffset(const GeoPosition &centre, QSizeF view, double zoom, double latitude, double longitude);

// The bounding box ("west,south,east,north") the markers are asked for around the centre of
// the street map at the zoom.
QString markersBboxForOsmZoom(const GeoPosition &centre, int zoom);
// Markers of one layer that would overlap on screen at the zoom, merged into one each.
QList<GlobeMarker> clusterOverlappingMarkers(const QList<GlobeMarker> &markers, int zoom);

} // namespace webmercator
