#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace bench {

inline volatile double sink = 0; // keeps the work from being optimised away

// The middle value (the upper one of an even count); -1 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of several runs, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &work) {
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

// One figure as scripts/bench reads it, "figure KEY NAME=VALUE ...", beside the benchmark's
// own sentences; bench/README.md holds the targets of the keys.
inline void figure(const char *key, std::initializer_list<std::pair<const char *, double>> values) {
    std::printf("figure %s", key);
    for (const auto &[name, value] : values)
        std::printf(" %s=%.4g", name, value);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace bench
