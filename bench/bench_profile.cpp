// Times laying out the dive profile chart for a 5,000-point profile (every line, dot and
// label the item draws) against copying the same points into a plain vector, in one run.
#include "benchtiming.h"
#include "features/dive_edit/profilechart.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::medianMs;
using bench::sink;

// A 5,000-sample dive with pressure and temperature at every sample and a few events.
DiveProfile longProfile() {
    DiveProfile profile;
    profile.diveId = QStringLiteral("bench");
    for (int i = 0; i < 5'000; ++i) {
        DiveProfilePoint p;
        p.t = i * 2;
        p.depthM = 25 + 8 * std::sin(i / 300.0);
        p.tempC = 18 - p.depthM / 10;
        p.pressureBar = 200 - i * 0.03;
        profile.points << p;
    }
    for (int i = 0; i < 5; ++i)
        profile.events << DiveProfileEvent{qint64(i * 2'000), QStringLiteral("info"), QStringLiteral("gas")};
    profile.sampleCount = profile.points.size();
    return profile;
}

} // namespace

int main() {
    const DiveProfile profile = longProfile();
    const QSizeF size(1200, 360);
    constexpr int kRuns = 401;

    const double copy = medianMs(kRuns, [&] {
        std::vector<DiveProfilePoint> points(profile.points.cbegin(), profile.points.cend());
        sink = sink + points.back().depthM;
    });
    // One line's worth of the chart's arithmetic, for scale: the chart builds about five.
    const ProfileChartMetrics metrics = ProfileChartMetrics::of(false, false, {profile}, 0, size);
    const double mapped = medianMs(kRuns, [&] {
        std::vector<QPointF> line;
        line.reserve(std::size_t(profile.points.size()));
        for (const auto &p : profile.points)
            line.emplace_back(metrics.xForTime(double(p.t)), metrics.yForDepth(p.depthM));
        sink = sink + line.back().y();
    });
    const auto layout = [&](bool detailed) {
        return medianMs(kRuns, [&] {
            ProfileChartInput input;
            input.profiles = {profile};
            input.detailed = detailed;
            input.selectedTime = 4'000;
            const ProfileChartScene scene = profileChartScene(input, size);
            sink = sink + double(scene.shapes.size());
        });
    };
    const double plain = layout(false);
    const double detailed = layout(true);

    std::printf("profile chart of %lld points:\n", static_cast<long long>(profile.points.size()));
    std::printf("  baseline, copying the points into a plain vector: %.3f ms\n", copy);
    std::printf("  one depth line mapped into a plain vector: %.3f ms; ratio %.2f\n", mapped, mapped / copy);
    std::printf("  plain chart: %.3f ms; ratio %.2f (target within 5)\n", plain, plain / copy);
    std::printf("  detailed chart with selection: %.3f ms; ratio %.2f\n", detailed, detailed / copy);
    return 0;
}
