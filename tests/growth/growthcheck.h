#pragma once

// Times one operation at a size and at ten times that size in this process and says how the
// cost grew: linear work grows about 10 times, n log n about 13, quadratic work 100. It
// is a check of shape, not of speed:
// - each size takes the least of several tries of the thread's processor time, which
//   another program on a busy machine stretches far less than wall time, and a ratio over
//   the limit is measured once more before it counts;
// - every try starts with the processor's caches emptied, so a small size does not run
//   from them while a large one cannot;
// - beside the operation a plain pass over the same rows (`reference`) is timed the same
//   way: what ten times the rows cost this machine's memory (a larger heap, more pages)
//   beyond ten times the work, up to half as much again, is taken out of the operation's
//   growth; the test area runs its heap in large pages, which keeps most of that away.
#include <QString>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <unistd.h>
#include <vector>

namespace growth {

// Above this a path grows faster than about n log n.
inline constexpr double limit = 25;

// One try: `prepare` sets the scene and is not timed, `work` is; `reference`, when given,
// reads the same rows once, as plainly as the work could.
struct Trial {
    std::function<void()> prepare;
    std::function<void()> work;
    std::function<void()> reference;
};

struct Figures {
    int n = 0;
    double smallMs = 0, largeMs = 0;
    double referenceGrowth = 10; // of the plain pass, 10 without one
    double ratio = 0;            // the operation's growth, with the memory's share taken out
    QString text(const QString &what) const {
        return QStringLiteral("%1: %2 ms at %3, %4 ms at %5 (%6 times); the rows read once grew %7 times; "
                              "ratio %8 (at most %9)")
            .arg(what)
            .arg(smallMs, 0, 'f', 3)
            .arg(n)
            .arg(largeMs, 0, 'f', 3)
            .arg(10 * n)
            .arg(largeMs / std::max(smallMs, 0.001), 0, 'f', 1)
            .arg(referenceGrowth, 0, 'f', 1)
            .arg(ratio, 0, 'f', 1)
            .arg(limit, 0, 'f', 0);
    }
};

inline double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Writes over more memory than the processor caches hold.
inline void emptyCaches() {
    static std::vector<char> wipe = [] {
        const long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
        return std::vector<char>(std::size_t(std::clamp(4 * l3, 32L << 20, 128L << 20)));
    }();
    for (std::size_t i = 0; i < wipe.size(); i += 64)
        wipe[i] = char(wipe[i] + 1);
}

// The least time of `work` over `tries` tries.
inline double leastMs(const std::function<void()> &prepare, const std::function<void()> &work, int tries) {
    double least = std::numeric_limits<double>::max();
    for (int i = 0; i < tries; ++i) {
        if (prepare) prepare();
        emptyCaches();
        const double start = threadMs();
        work();
        least = std::min(least, threadMs() - start);
    }
    return least;
}

// Below a microsecond a size measures the clock.
inline double grewBy(double small, double large) {
    return large / std::max(small, 0.001);
}

// `make(size)` builds what a size needs (not timed) and gives its trial.
inline Figures measure(int n, const std::function<Trial(int size)> &make, int tries = 7) {
    Figures best;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Figures f;
        f.n = n;
        double smallReference = 0, largeReference = 0;
        {
            const Trial small = make(n);
            f.smallMs = leastMs(small.prepare, small.work, tries);
            if (small.reference) smallReference = leastMs({}, small.reference, tries);
        }
        {
            const Trial large = make(10 * n);
            f.largeMs = leastMs(large.prepare, large.work, tries);
            if (large.reference) largeReference = leastMs({}, large.reference, tries);
        }
        if (smallReference > 0) f.referenceGrowth = grewBy(smallReference, largeReference);
        f.ratio = grewBy(f.smallMs, f.largeMs) * 10 / std::clamp(f.referenceGrowth, 10.0, 15.0);
        if (attempt == 0 || f.ratio < best.ratio) best = f;
        if (best.ratio <= limit) break;
    }
    return best;
}

} // namespace growth

// Fails the test when the cost grew faster than about n log n; says the figures either way.
#define GROWTH_VERIFY(figures, what)                                                                         \
    do {                                                                                                     \
        const growth::Figures growthFigures = (figures);                                                     \
        const QString growthText = growthFigures.text(what);                                                 \
        qInfo("%s", qPrintable(growthText));                                                                 \
        QVERIFY2(growthFigures.ratio <= growth::limit, qPrintable(growthText));                              \
    } while (false)
