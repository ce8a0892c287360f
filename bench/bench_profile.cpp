// Times building the dive profile chart's geometry for a 5,000-point profile (every line,
// dot and label of its curves, and the selection a hover adds) against copying the same
// points into a plain vector, in one run.
#include "benchtiming.h"
#include "features/dive_edit/profile/chart/profilechart.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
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

// The machine is shared: the figures mean little without the load they were taken under.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one.empty() ? std::string("unknown") : one + " " + five + " " + fifteen;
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
    ProfileChartInput input;
    input.profiles = {profile};
    input.devicePixelRatio = 2;
    // The geometry built once per input, size or scale change: every curve, dot and label.
    const auto curves = [&](bool detailed) {
        input.detailed = detailed;
        return medianMs(kRuns, [&] {
            const ProfileChartScene scene = profileChartCurves(input, size);
            sink = sink + double(scene.shapes.size());
        });
    };
    const double plain = curves(false);
    const double detailed = curves(true);
    // What a hover adds: the cursor line and markers, found by binary search.
    const ProfileSampleIndex index(profile);
    qint64 at = 0;
    const double selection = medianMs(kRuns, [&] {
        at = (at + 997) % 10'000;
        sink = sink + double(profileChartSelection(metrics, at, {index}).size());
    });

    std::printf("profile chart of %lld points at scale 2:\n", static_cast<long long>(profile.points.size()));
    std::printf("  baseline, copying the points into a plain vector: %.3f ms\n", copy);
    std::printf("  one depth line mapped into a plain vector: %.3f ms; ratio %.2f\n", mapped, mapped / copy);
    std::printf("  plain chart's geometry: %.3f ms; ratio %.2f (target within 5)\n", plain, plain / copy);
    bench::figure("profile.geometry", {{"ms", plain}, {"ratio", plain / copy}});
    std::printf("  detailed chart's geometry: %.3f ms; ratio %.2f\n", detailed, detailed / copy);
    std::printf("  selection over it: %.4f ms; ratio %.3f\n", selection, selection / copy);
    std::printf("  load average: %s\n", loadAverage().c_str());
    return 0;
}
