// The map tiles: the local service drawing street tiles (ms per tile at zooms 2, 6 and 10,
// p50 and p95) against decoding the same PNG from memory, and the client's map of a
// 1600 × 1000 window painted cold (every tile fetched from the local service) and again
// from its cache. Targets: a street tile's p95 under 40 ms; a cached repaint under 8 ms.
#include "benchtiming.h"
#include "maptiles.h"
#include "servicerunner.h"
#include "widgets/map/maptilecache.h"
#include "widgets/map/sitemapcanvas.h"
#include "widgets/map/tileservices.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Sorts its own copy, so the caller's order is kept, then picks one sample without interpolating:
// with 60 times, p 0.5 gives index 30 and p 0.95 index 57. The cap keeps p = 1 in range. The list
// must not be empty, since size() - 1 would wrap around.
double percentile(std::vector<double> times, double p) {
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, size_t(p * double(times.size())))];
}

double elapsedMs(const std::chrono::steady_clock::time_point &start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[]) {
    // Qt picks its platform plugin when the application object is constructed, so this has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const localservice::MapArt &art = localservice::MapArt::shared();
    if (!art.hasShapes()) {
        std::fprintf(stderr, "bench_tiles: the map shapes are missing (scripts/setup)\n");
        return 1;
    }
    // A fixed seed, reduced with a plain remainder, gives the same tiles on every run, so figures
    // from separate runs can be compared.
    std::mt19937 random(7);
    std::printf("street tiles drawn by the local service, against decoding the same PNG:\n");
    double worstP95 = 0, worstRatio = 0;
    for (const int z : {2, 6, 10}) {
        // A zoom level has 2^z tiles a side: 4, 64 and 1024 here.
        const int side = 1 << z;
        std::vector<double> draw, decode;
        // Rows within ±70° of latitude, where the coasts and borders are.
        const int rowFrom = side * 22 / 100, rowTo = std::max(rowFrom + 1, side * 78 / 100);
        for (int i = 0; i < 60; ++i) {
            const int x = int(random() % unsigned(side));
            // rowTo is exclusive. Zoom 2 draws from rows 0 to 2, zoom 6 from 14 to 48 and zoom 10
            // from 225 to 797. At zoom 2 that leaves 12 different tiles, so the 60 samples repeat
            // some.
            const int y = rowFrom + int(random() % unsigned(rowTo - rowFrom));
            auto start = std::chrono::steady_clock::now();
            // Encoding to PNG counts as part of the drawing time. The same bytes are then decoded
            // from memory under a restarted clock.
            const QByteArray png = localservice::pngBytes(art.streetTile(z, x, y));
            draw.push_back(elapsedMs(start));
            start = std::chrono::steady_clock::now();
            QImage decoded;
            decoded.loadFromData(png, "PNG");
            decode.push_back(elapsedMs(start));
            bench::sink = bench::sink + decoded.width();
        }
        const double p50 = percentile(draw, 0.5), p95 = percentile(draw, 0.95);
        const double d50 = percentile(decode, 0.5);
        std::printf("  zoom %2d: p50 %6.2f ms  p95 %6.2f ms  (decode p50 %5.2f ms, draw/decode %5.1fx)  target p95 < 40 ms: %s\n",
                    z, p50, p95, d50, p50 / d50, p95 < 40 ? "met" : "MISSED");
        // The two maxima are kept apart, so the reported time and ratio may come from different
        // zooms. The time is a p95, the ratio one of medians.
        worstP95 = std::max(worstP95, p95);
        worstRatio = std::max(worstRatio, p50 / d50);
    }
    bench::figure("tiles.street", {{"ms", worstP95}, {"ratio", worstRatio}});

    testing::LocalService service;
    if (!service.start()) {
        std::fprintf(stderr, "bench_tiles: the local service did not start\n");
        return 1;
    }
    tileservices::setServiceBases(service.baseUrl(), service.baseUrl());
    // A new, empty folder makes the first painting cold. It is declared before the cache, and the
    // cache before the canvas, so each outlives what uses it.
    QTemporaryDir folder;
    MapTileCache cache(folder.path(), MapTileCache::defaultMaxBytes);
    SiteMapCanvas canvas;
    canvas.setTileCache(&cache);
    canvas.setSatellite(false);
    canvas.setLatitude(52.1);
    canvas.setLongitude(4.3);
    // The clock starts just before the canvas gets its size, with position, layer and cache
    // already set.
    const auto start = std::chrono::steady_clock::now();
    canvas.setSize(QSizeF(1600, 1000));
    QElapsedTimer limit;
    limit.start();
    // Both conditions are needed: nothing pending does not yet mean that every wanted tile is
    // shown. Events are processed here because the main thread would otherwise block them. After
    // 60 s the loop gives up and the time so far is reported.
    while ((cache.pendingCount() > 0 || canvas.shownTiles() < canvas.tileKeys().size()) && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double cold = elapsedMs(start);
    QImage frame(1600, 1000, QImage::Format_RGB32);
    // Each run paints the whole canvas into the same image, with the painter's setup included.
    const double cached = bench::medianMs(50, [&] {
        QPainter painter(&frame);
        canvas.paint(&painter);
    });
    std::printf("client map of 1600 x 1000 at zoom 12, %lld tiles:\n", (long long)canvas.tileKeys().size());
    std::printf("  cold (fetched, decoded, painted): %7.1f ms\n", cold);
    std::printf("  cached repaint:                   %7.2f ms  (cold/cached %6.0fx)  target < 8 ms: %s\n", cached,
                cold / cached, cached < 8 ? "met" : "MISSED");
    bench::figure("tiles.cached", {{"ms", cached}});
    // Called while the temporary folder still exists, as it is removed when main returns.
    cache.waitForDisk();
    return 0;
}
