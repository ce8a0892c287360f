// Times drawing one 9:16 story card off screen into a 1080 × 1920 PNG (a profile card with
// a satellite backdrop, the wordmark and a 1,200-sample profile) against drawing an empty
// item of the same size the same way, in one run. Target: at most 3 times the empty item
// and under 400 ms.
#include "benchtiming.h"
#include "features/story/storycardpng.h"
#include "l10n/uicopy.h"
#include "print/printassets.h"
#include "qmlharness.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using bench::medianMs;
using bench::sink;

// Takes the first three fields of /proc/loadavg. Where that file cannot be opened the extractions
// fail, the strings stay empty and the result is "unknown", so the benchmark still runs on such a
// system.
std::string storyBenchLoad() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one.empty() ? std::string("unknown") : one + " " + five + " " + fifteen;
}

// A computed gradient in the card's own 9:16 shape, returned as JPEG bytes so that it enters the
// card through the same decoder as the wordmark.
QByteArray storyBenchStill() {
    QImage image(720, 1280, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x + y) % 256));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return out;
}

StoryCardInputs storyBenchCard() {
    StoryCardView view;
    view.diveId = QStringLiteral("d1");
    view.number = 42;
    view.title = QStringLiteral("Blue Hole");
    view.maxDepthM = 31.5;
    view.durationS = 2520;
    view.startedAt = Instant::fromMsecs(1'710'244'800'000);
    view.siteLatitude = 52.1;
    view.siteLongitude = 4.3;
    view.diverName = QStringLiteral("Mara Visser");
    view.locale = QStringLiteral("en");
    // Half a sine wave with both ends included: depth 0 at i = 0, the full 31.5 m at i = 600
    // (1,200 s), and back to about 0 at i = 1200 (2,400 s). The peak therefore agrees with
    // maxDepthM.
    for (int i = 0; i <= 1200; ++i) view.depthSamples << StoryDepthPoint{qint64(i) * 2, 31.5 * std::sin(i / 1200.0 * M_PI)};
    StoryCardInputs in;
    in.view = view;
    in.aspect = StoryCardAspect::story916;
    in.kind = StoryCardKind::profile;
    // Both pictures are decoded while the inputs are built, before any clock runs, so the timed
    // runs leave this cost out.
    in.backdrop = decodeStoryStillNow(storyBenchStill());
    in.wordmark = decodeStoryStillNow(loadPrintWordmark());
    in.showPin = true;
    return in;
}

// The same off-screen path for an item that draws nothing.
QImage storyBenchEmpty() {
    // Window and item are made anew on each call, so the baseline includes their setup and
    // teardown as well as the grab. The window is never shown.
    QQuickWindow window;
    window.setColor(Qt::transparent);
    window.resize(1080, 1920);
    QQuickItem item;
    item.setSize(QSizeF(360, 640));
    // Scaling by 3 about the default centre would put the 360 × 640 item's corner at (-360, -640).
    // From the top left it covers exactly 0 to 1080 by 0 to 1920.
    item.setTransformOrigin(QQuickItem::TopLeft);
    item.setScale(3);
    item.setParentItem(window.contentItem());
    QImage image = window.grabWindow();
    // The item is a local and the window's content item is only its visual parent, so it is
    // detached before either is destroyed.
    item.setParentItem(nullptr);
    return image;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    testing::QmlHarness harness(QSize(400, 400));
    const StoryCardInputs card = storyBenchCard();
    constexpr int kRuns = 15;
    QSize cardSize;
    QSize emptySize;
    // One of each first: the first drawing also compiles the card's view.
    sink = sink + encodeStoryPng(renderStoryCard(&harness.engine(), card)).size();
    sink = sink + encodeStoryPng(storyBenchEmpty()).size();
    // The lambda covers drawing and PNG encoding alike, as the card's does below, so the ratio
    // compares equal work. Adding the byte count to sink gives the result a use.
    const double empty = medianMs(kRuns, [&] {
        const QImage image = storyBenchEmpty();
        emptySize = image.size();
        sink = sink + encodeStoryPng(image).size();
    });
    const double drawn = medianMs(kRuns, [&] {
        const QImage image = renderStoryCard(&harness.engine(), card);
        cardSize = image.size();
        sink = sink + encodeStoryPng(image).size();
    });
    // Asked only after windows have been built, because Qt reflects a backend requested through
    // the environment only from then on. An empty name means that none was requested.
    const QString backend = QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("default (rhi)")
                                                                         : QQuickWindow::sceneGraphBackend();
    std::printf("scene graph: %s; load average: %s\n", qPrintable(backend), storyBenchLoad().c_str());
    std::printf("empty item %dx%d to PNG: %.1f ms (baseline)\n", emptySize.width(), emptySize.height(), empty);
    std::printf("story card %dx%d to PNG: %.1f ms, %.2fx the baseline (target <= 3x and < 400 ms)\n", cardSize.width(),
                cardSize.height(), drawn, drawn / empty);
    // The ratio divides one median by the other. A missed target changes only the printed figures,
    // as the exit code is 0 either way.
    bench::figure("storycard.png", {{"ms", drawn}, {"ratio", drawn / empty}});
    return 0;
}
