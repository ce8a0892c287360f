// Times laying out the dive profile chart for a 5,000-point profile (every line, dot and
// label the item draws) against copying the same points into a plain vector, in one run.
#include "features/dive_edit/profilechart.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

volatile double g_sink = 0; // keeps the work from being optimised away

// The median of several runs, in milliseconds.
double medianMs(int runs, const std::function<void()> &work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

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
        g_sink = g_sink + points.back().depthM;
    });
    // One line's worth of the chart's arithmetic, for scale: the chart builds about five.
    const ProfileChartMetrics metrics = ProfileChartMetrics::of(false, false, {profile}, 0, size);
    const double mapped = medianMs(kRuns, [&] {
        std::vector<QPointF> line;
        line.reserve(std::size_t(profile.points.size()));
        for (const auto &p : profile.points)
            line.emplace_back(metrics.xForTime(double(p.t)), metrics.yForDepth(p.depthM));
        g_sink = g_sink + line.back().y();
    });
    const auto layout = [&](bool detailed) {
        return medianMs(kRuns, [&] {
            ProfileChartInput input;
            input.profiles = {profile};
            input.detailed = detailed;
            input.selectedTime = 4'000;
            const ProfileChartScene scene = profileChartScene(input, size);
            g_sink = g_sink + double(scene.shapes.size());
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
