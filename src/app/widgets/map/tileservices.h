#pragma once

#include <QByteArray>
#include <QString>

// The outside map services: their base addresses and the contact they are told are build
// settings; tests may point the running client elsewhere.
namespace tileservices {

QString streetTileBase();
QString imageryBase();
void setServiceBases(const QString &streetBase, const QString &imageryBase);

// The one "User-Agent" every tile request carries: product, web address and contact.
QByteArray userAgent();

// A street-map tile: zoom, row, then column in the path.
QString basemapTileUrl(int x, int y, int z);
QString imageryTileUrl(int x, int y, int z);

} // namespace tileservices
