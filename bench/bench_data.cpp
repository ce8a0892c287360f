// Times the tissue model over a four-hour profile sampled every second, and the dump
// reader over a 20 MB dump, each against a baseline measured in the same run; and the
// import path's steps over that dump (recognise, read, fingerprint, contiguity) from one
// parse against each parsing the bytes itself.
#include "benchtiming.h"
#include "data/fingerprintstore.h"
#include "data/libdcdump.h"
#include "data/tissuemodel.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using bench::medianMs;
using bench::sink;

// The four hours are 14,400 points, t = 0 to 14,399, one a second. The bottom swings between 20
// and 40 m over about 57 minutes (2π × 9), so the tissue model meets loading and unloading rather
// than one settled depth.
QList<TimeDepth> fourHourProfile() {
    QList<TimeDepth> points;
    for (int t = 0; t < 14'400; ++t) {
        const double minutes = t / 60.0;
        double depth = 30 + 10 * std::sin(minutes / 9);
        // The first three minutes go down at 10 m a minute and the last ten come up at 3 m a
        // minute: t = 60 gives 10 m, t = 14,100 (minute 235) gives 15 m, and the last point lies
        // at 0.05 m.
        if (minutes < 3)
            depth = minutes * 10;
        else if (minutes > 230)
            depth = std::max(0.0, (240 - minutes) * 3);
        points << TimeDepth{t, depth};
    }
    return points;
}

// The plain form of the same arithmetic: every factor worked out at every step.
void referenceTissuePass(const QList<TimeDepth> &points, std::vector<double> &loads) {
    // The three tables are read by one index, so their order must stay the same. The half-times
    // are in minutes, the unit the time step is turned into below.
    static constexpr double halfTimes[16] = {4,   8,   12.5, 18.5, 27,  38.3, 54.3, 77,
                                             109, 146, 187,  239,  305, 390,  498,  635};
    static constexpr double a[16] = {1.2599, 1.0,  0.8618, 0.7562, 0.62,   0.5043, 0.441, 0.4,
                                     0.375,  0.35, 0.3295, 0.3065, 0.2835, 0.261,  0.248, 0.2327};
    static constexpr double b[16] = {0.505,  0.6514, 0.7222, 0.7825, 0.8126, 0.8434, 0.8693, 0.891,
                                     0.9092, 0.9222, 0.9319, 0.9403, 0.9477, 0.9544, 0.9602, 0.9653};
    std::array<double, 16> n2;
    // Every compartment starts in balance with the surface: (1 - 0.0627) × 0.79 = 0.7405 bar of
    // nitrogen.
    n2.fill((1 - 0.0627) * 0.79);
    // Starting from the first point's own time makes the first step zero long: its factor is
    // exp(0) = 1 and the starting loads stand. The list must hold at least one point.
    qint64 previous = points.first().timeS;
    std::size_t k = 0;
    for (const auto &p : points) {
        const double minutes = double(p.timeS - previous) / 60;
        previous = p.timeS;
        const double ambient = p.depthM / 10 + 1;
        const double inspired = std::max(ambient - 0.0627, 0.0) * 0.79;
        for (int i = 0; i < 16; ++i) {
            // The gap to the inspired pressure halves with every half-time. Four minutes in the
            // 4-minute compartment give a factor of 0.5; a one-second step gives about 0.9971.
            n2[i] = inspired + (n2[i] - inspired) * std::exp(-0.6931471805599453 / halfTimes[i] * minutes);
            // The load as a percentage of the pressure tolerated at this depth: at the surface the
            // first compartment has 0.7405 / (1.2599 + 1 / 0.505), about 22.9 %. Sixteen values
            // are written for each point, one point after another, so the caller must size `loads`
            // to 16 times the points.
            loads[k++] = n2[i] / (a[i] + ambient / b[i]) * 100;
        }
    }
}

QByteArray generatedDump(std::size_t targetBytes) {
    QByteArray out = R"({"format":"pelarvinde.libdc/1","model":"Bench","serial":"B1","dives":[)";
    int dive = 0;
    // The size is looked at only between dives, so the last dive is always whole and the text ends
    // somewhat past the target, never cut inside an object.
    while (std::size_t(out.size()) < targetBytes) {
        if (dive > 0) out += ',';
        out +=
            R"({"fingerprint":"0a1b2c3d","started_at":"2024-05-01T10:00:00","max_depth_m":31.2,"samples":[)";
        // Each dive carries 1,800 samples, one every two seconds, and all dives repeat the same
        // text; the dump grows by their number alone.
        for (int t = 0; t < 3600; t += 2) {
            if (t > 0) out += ',';
            char sample[160];
            std::snprintf(sample, sizeof sample,
                          R"({"time_s":%d,"depth_m":%.2f,"temp_c":%.1f,"pressure_bar":%.1f})", t,
                          30 + 8 * std::sin(t / 300.0), 24.5 - t / 3600.0, 200 - t / 24.0);
            out += sample;
        }
        out += R"(],"events":[{"time_s":600,"type":"info","name":"bookmark"}]})";
        ++dive;
    }
    return out + "]}";
}

} // namespace

int main() {
    const QList<TimeDepth> profile = fourHourProfile();
    const InspiredGas air;
    // 14,400 × 16 = 230,400 values, allocated once outside the timing, so the baseline pays for
    // its arithmetic and not for memory.
    std::vector<double> loads(std::size_t(profile.size()) * 16);
    const double baselineTissue = medianMs(21, [&] {
        referenceTissuePass(profile, loads);
        sink = sink + loads.back();
    });
    const double tissue = medianMs(21, [&] {
        const auto series = computeTissueLoad(air, profile, QStringLiteral("ZH-L16C"));
        sink = sink + series.maxPercent();
    });
    std::printf("tissue pass, %lld one-second steps: %.2f ms (target < 5 ms)\n",
                static_cast<long long>(profile.size()), tissue);
    std::printf("  baseline, the plain arithmetic: %.2f ms; ratio %.2f\n", baselineTissue,
                tissue / baselineTissue);
    bench::figure("data.tissue", {{"ms", tissue}, {"ratio", tissue / baselineTissue}});

    const QByteArray dump = generatedDump(20u << 20);
    // The baseline builds the whole JSON tree and drops it again within the timed body. What the
    // typed read costs beyond that shows as a ratio above 1.
    const double raw = medianMs(5, [&] {
        const auto parsed = nlohmann::json::parse(dump.constBegin(), dump.constEnd());
        sink = sink + double(parsed.size());
    });
    const double read = medianMs(5, [&] {
        const auto parsed = readLibdcDump(dump);
        sink = sink + double(parsed ? parsed->dives.size() : 0);
    });
    const double recognise = medianMs(5, [&] { sink = sink + (looksLikeLibdcJson(dump) ? 1 : 0); });
    std::printf("dump of %.1f MB:\n", dump.size() / 1048576.0);
    std::printf("  baseline, nlohmann's raw parse: %.1f ms\n", raw);
    std::printf("  typed read of every dive: %.1f ms; ratio %.2f (target within 1.5)\n", read, read / raw);
    bench::figure("data.dump", {{"ms", read}, {"ratio", read / raw}});
    std::printf("  recognising the format: %.1f ms; ratio %.2f\n", recognise, recognise / raw);

    const QString start = QStringLiteral("2024-05-01T07:00:00");
    // Here every step is handed the bytes. The steps and their order match the block below, so the
    // two differ only in what is passed to them.
    const double separately = medianMs(5, [&] {
        sink = sink + (looksLikeLibdcJson(dump) ? 1 : 0);
        sink = sink + double(readLibdcDump(dump)->dives.size());
        sink = sink + (fingerprintOfDump(dump, 0) ? 1 : 0);
        sink = sink + (advancesContiguously(dump, std::nullopt, start) ? 1 : 0);
    });
    // The file object is made inside the timed body, so its one parse counts towards this side
    // too.
    const double once = medianMs(5, [&] {
        const LibdcFile file(dump);
        sink = sink + (file.isDump() ? 1 : 0);
        sink = sink + double(readLibdcDump(file)->dives.size());
        sink = sink + (fingerprintOfDump(file, 0) ? 1 : 0);
        sink = sink + (advancesContiguously(file, std::nullopt, start) ? 1 : 0);
    });
    std::printf("  import path, each step parsing the bytes: %.1f ms (baseline)\n", separately);
    std::printf("  import path from one parse: %.1f ms; ratio %.2f\n", once, once / separately);
    return 0;
}
