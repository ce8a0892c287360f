// Times drawing the dive profile chart item for a 5,000-point profile at scale 2 (its
// curves after a resize, with and without the tissue overlay, the selection after a hover,
// the whole chart into a picture) against copying the same points into a plain vector, in
// one run, and against the 16.7 ms of one frame at 60 Hz.
#include "benchtiming.h"
#include "features/dive_edit/profile/chart/profilechartitem.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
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

// The machine is shared: the figures mean little without the load they were taken under.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one.empty() ? std::string("unknown") : one + " " + five + " " + fifteen;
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
    constexpr double kRatio = 2;
    // What a resize costs: the curves laid out and drawn into their texture again.
    bool wide = false;
    const double curves = medianMs(kRuns, [&] {
        wide = !wide;
        item.setWidth(wide ? 1201 : 1200);
        sink = sink + item.curvesImage(kRatio).width();
    });
    item.setWidth(1200);
    sink = sink + item.curvesImage(kRatio).width();
    // What a hover costs: a new selection drawn into its own small texture over the curves.
    const int drawnBefore = item.curveDrawings();
    const double hover = medianMs(kRuns, [&] {
        item.setSelectedTime(qint64(sink) % 9'000);
        QRectF where;
        sink = sink + item.selectionImage(kRatio, &where).width() + item.curvesImage(kRatio).width();
    });
    const bool hoverKeptCurves = item.curveDrawings() == drawnBefore;
    // The whole chart stroked into a picture, as when it is printed or saved.
    QImage picture(2400, 720, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(kRatio);
    const double full = medianMs(kRuns, [&] {
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        item.paint(&painter);
        sink = sink + 1;
    });

    // The viewer's tissue overlay: sixteen compartment lines and the leading load over it.
    TissueLoadSeries tissue;
    for (const DiveProfilePoint &p : profile.points) {
        TissueLoadSample s;
        s.time = p.t;
        for (int c = 0; c < kTissueCompartments; ++c)
            s.percents[std::size_t(c)] = 40 + 50 * std::sin(double(p.t) / (900.0 + 60 * c));
        s.leadingPercent = *std::max_element(s.percents.cbegin(), s.percents.cend());
        tissue.samples << s;
    }
    item.setSelectedTime(std::nullopt);
    item.setTissue(tissue);
    const double withTissue = medianMs(11, [&] {
        wide = !wide;
        item.setWidth(wide ? 1201 : 1200);
        sink = sink + item.curvesImage(kRatio).width();
    });

    std::printf("profile chart item, %lld points at 1200x360 and scale 2:\n",
                static_cast<long long>(profile.points.size()));
    std::printf("  baseline, copying the points into a plain vector: %.3f ms\n", copy);
    std::printf("  curves laid out and drawn after a resize: %.3f ms; ratio %.1f; %.0f %% of a frame\n",
                curves, curves / copy, curves / kFrameMs * 100);
    std::printf("  hover, selection drawn over the kept curves: %.3f ms; ratio %.1f; %.0f %% of a frame%s\n",
                hover, hover / copy, hover / kFrameMs * 100,
                hoverKeptCurves ? "" : " (curves were redrawn!)");
    std::printf("  whole chart painted into a picture: %.3f ms; ratio %.1f; %.0f %% of a frame\n", full,
                full / copy, full / kFrameMs * 100);
    std::printf("  curves with the tissue overlay after a resize: %.3f ms; ratio %.1f; %.0f %% of a frame\n",
                withTissue, withTissue / copy, withTissue / kFrameMs * 100);
    std::printf("  load average: %s\n", loadAverage().c_str());
    bench::figure("profile.drawing", {{"ms", curves}, {"ratio", curves / copy}});
    return 0;
}
