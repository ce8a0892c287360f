// Shows a map's tiles from a tile service and quits the moment the last one is in memory,
// while their writes to the disk still run: a person closing the window right after a map
// showed. The cache folder is given a few thousand tiles first, so every write's sweep of
// it takes a while. Prints "shown N" once the tiles are in memory.
// Usage: map_tile_exit <folder>
#include "fakeservice.h"
#include "testpictures.h"
#include "widgets/map/maptilecache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

// The cache names the product in its requests; nothing here reads it.
namespace tileservices {
QByteArray userAgent() {
    return QByteArrayLiteral("Pelarvinde/1.0 (tile exit)");
}
} // namespace tileservices

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (int i = 0; i < 4000; ++i) {
        QFile seen(QStringLiteral("%1/seen-%2.tile").arg(folder).arg(i));
        if (!seen.open(QIODevice::WriteOnly) || seen.write("tile") != 4) return 3;
    }

    testing::FakeService service;
    if (!service.start()) return 4;
    service.route("GET", QStringLiteral("/tile/*"),
                  testing::FakeReply::text(200, testing::pngBytes(256, 256), "image/png"));
    const int count = 40;
    MapTileCache cache(folder, MapTileCache::defaultMaxBytes);
    for (int i = 0; i < count; ++i)
        cache.request(service.baseUrl().toString() + QStringLiteral("/tile/%1").arg(i));
    QElapsedTimer waited;
    waited.start();
    while (cache.pendingCount() > 0 && waited.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    int shown = 0;
    for (int i = 0; i < count; ++i)
        shown += cache.image(service.baseUrl().toString() + QStringLiteral("/tile/%1").arg(i)) != nullptr;
    std::printf("shown %d\n", shown);
    std::fflush(stdout);
    return 0;
}
