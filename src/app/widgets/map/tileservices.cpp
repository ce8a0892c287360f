/*
 * Builds tile addresses from a base address, a fixed path and the tile's numbers. Both bases live
 * in one shared object that starts from the build settings; after setServiceBases, addresses built
 * from then on use the new ones.
 */
#include "widgets/map/tileservices.h"

namespace tileservices {

namespace {

// The tile paths begin with a slash, so all trailing ones are cut here: "host//" becomes "host".
QString trimmedBase(QString address) {
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

struct Bases {
    QString street = trimmedBase(QStringLiteral(PELARVINDE_TILE_BASE));
    QString imagery = trimmedBase(QStringLiteral(PELARVINDE_IMAGERY_BASE));
};

Bases &bases() {
    // Made on first use, so the order of static initialisation does not matter.
    static Bases inUse;
    return inUse;
}

} // namespace

QString streetTileBase() {
    return bases().street;
}

QString imageryBase() {
    return bases().imagery;
}

void setServiceBases(const QString &streetBase, const QString &imageryBase) {
    bases().street = trimmedBase(streetBase);
    bases().imagery = trimmedBase(imageryBase);
}

QByteArray userAgent() {
    return QStringLiteral("Pelarvinde/1.0 (%1; %2)")
        .arg(QStringLiteral(PELARVINDE_SITE_URL), QStringLiteral(PELARVINDE_CONTACT_EMAIL))
        .toUtf8();
}

QString basemapTileUrl(int x, int y, int z) {
    // Row comes before column: x 5, y 3, z 8 ends in "8/3/5".
    return streetTileBase() + QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/tile/%1/%2/%3")
                                  .arg(z)
                                  .arg(y)
                                  .arg(x);
}

QString imageryTileUrl(int x, int y, int z) {
    return imageryBase() + QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/%1/%2/%3")
                               .arg(z)
                               .arg(y)
                               .arg(x);
}

} // namespace tileservices
