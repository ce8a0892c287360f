// Times drawing the dive profile chart item for a 5,000-point profile (scene and strokes
// into a picture of its size) against copying the same points into a plain vector, in one
// run, and against the 16.7 ms of one frame at 60 Hz.
#include "benchtiming.h"
#include "features/dive_edit/profilechartitem.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using bench::medianMs;
using bench::sink;

DiveProfile drawnProfile() {
    DiveProfile profile;
    for (int i = 0; i < 5'000; ++i)
        profile.points << DiveProfilePoint{qint64(i * 2), 25 + 8 * std::sin(i / 300.0), 18.0, 200 - i * 0.03};
    for (int i = 0; i < 5; ++i)
        profile.events << DiveProfileEvent{qint64(i * 2'000), QStringLiteral("info"), QStringLiteral("gas")};
    return profile;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const DiveProfile profile = drawnProfile();
    constexpr int kRuns = 101;
    constexpr double kFrameMs = 1000.0 / 60;

    const double copy = medianMs(kRuns, [&] {
        std::vector<DiveProfilePoint> points(profile.points.cbegin(), profile.points.cend());
        sink = sink + points.back().depthM;
    });
    ProfileChartItem item;
    item.setSize(QSizeF(1200, 360));
    item.setProfiles({profile});
    item.setDetailed(true);
    QImage picture(2400, 720, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(2);
    const auto draw = [&](bool fresh) {
        return medianMs(kRuns, [&] {
            // A new selection makes the item lay the scene out again, as hovering does.
            if (fresh) item.setSelectedTime(qint64(sink) % 9'000);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            item.paint(&painter);
            sink = sink + 1;
        });
    };
    const double repaint = draw(false);
    const double hover = draw(true);

    std::printf("profile chart item, %lld points at 1200x360 and scale 2:\n",
                static_cast<long long>(profile.points.size()));
    std::printf("  baseline, copying the points into a plain vector: %.3f ms\n", copy);
    std::printf("  repaint of a laid-out chart: %.3f ms; ratio %.1f; %.0f %% of a frame\n", repaint,
                repaint / copy, repaint / kFrameMs * 100);
    std::printf("  layout and paint after a hover: %.3f ms; ratio %.1f; %.0f %% of a frame\n", hover,
                hover / copy, hover / kFrameMs * 100);
    return 0;
}
