#include "data/tissuemodel.h"
#include "testregistry.h"

#include <cmath>

namespace {

constexpr double kSurfaceN2 = 0.740467; // (1 − 0.0627) × 0.79

const InspiredGas kAir{};

// The load of a tension against the M-value a + P/b, in percent.
double load(double tension, double a, double b, double ambient) {
    return tension / (a + ambient / b) * 100;
}

QList<TimeDepth> profile(std::initializer_list<std::pair<qint64, double>> points) {
    QList<TimeDepth> out;
    for (const auto &[t, d] : points)
        out << TimeDepth{t, d};
    return out;
}

} // namespace

class TissueModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyProfile() {
        const auto series = computeTissueLoad(kAir, {}, QStringLiteral("ZH-L16C"));
        QVERIFY(series.samples.isEmpty());
        QVERIFY(!series.atTime(0));
        QCOMPARE(series.maxPercent(), 0.0);
    }

    void airAtTheSurfaceIsSaturated() {
        const auto series = computeTissueLoad(kAir, profile({{0, 0}, {86400, 0}}), QString());
        QCOMPARE(series.samples.size(), 2);
        for (const auto &s : series.samples) {
            // Published ZH-L16C values of three compartments (1a, 5 and 16).
            QVERIFY(std::abs(s.percents[0] - load(kSurfaceN2, 1.2599, 0.5050, 1)) < 1e-9);
            QVERIFY(std::abs(s.percents[4] - load(kSurfaceN2, 0.6200, 0.8126, 1)) < 1e-9);
            QVERIFY(std::abs(s.percents[15] - load(kSurfaceN2, 0.2327, 0.9653, 1)) < 1e-9);
            QCOMPARE(s.leadingCompartment, 15);
            QCOMPARE(s.leadingPercent, s.percents[15]);
        }
        QCOMPARE(series.samples[1].time, 86400);
        QCOMPARE(series.maxPercent(), series.samples[0].percents[15]);
    }

    void variantsDifferWhereTheirCoefficientsDo() {
        const auto surface = profile({{0, 0}});
        const auto a = computeTissueLoad(kAir, surface, QStringLiteral("ZH-L16A")).samples[0].percents;
        const auto b = computeTissueLoad(kAir, surface, QStringLiteral("ZH-L16B")).samples[0].percents;
        const auto c = computeTissueLoad(kAir, surface, QStringLiteral("ZH-L16C")).samples[0].percents;
        for (int i = 0; i < kTissueCompartments; ++i) {
            const bool bDiffers = i == 5 || i == 6 || i == 7 || i == 12;
            const bool cDiffers = i >= 4 && i <= 14;
            QVERIFY2((a[i] != b[i]) == bDiffers, qPrintable(QString::number(i + 1)));
            QVERIFY2((a[i] != c[i]) == cDiffers, qPrintable(QString::number(i + 1)));
        }
        QVERIFY(std::abs(a[4] - load(kSurfaceN2, 0.6667, 0.8126, 1)) < 1e-9);
    }

    void tensionsFollowTheExponentialLaw() {
        // Four minutes at 30 m: one half-time of the fastest compartment.
        const auto series = computeTissueLoad(kAir, profile({{0, 0}, {240, 30}}), QStringLiteral("ZH-L16C"));
        const double inspired = (4.0 - 0.0627) * 0.79;
        const double tension = inspired + (kSurfaceN2 - inspired) * 0.5;
        QVERIFY(std::abs(series.samples[1].percents[0] - load(tension, 1.2599, 0.5050, 4)) < 1e-9);
        const double slowest = inspired + (kSurfaceN2 - inspired) * std::exp(-std::log(2.0) / 635 * 4);
        QVERIFY(std::abs(series.samples[1].percents[15] - load(slowest, 0.2327, 0.9653, 4)) < 1e-9);
    }

    void stepsWithoutElapsedTimeChangeNothing() {
        const auto base = computeTissueLoad(kAir, profile({{0, 0}, {600, 30}}), QString()).samples;
        const auto repeated =
            computeTissueLoad(kAir, profile({{0, 0}, {600, 30}, {600, 30}}), QString()).samples;
        const auto backward =
            computeTissueLoad(kAir, profile({{0, 0}, {600, 30}, {300, 30}}), QString()).samples;
        QCOMPARE(repeated[2].percents, base[1].percents);
        QCOMPARE(backward[2].percents, base[1].percents);
        QCOMPARE(backward[2].time, 300);

        // Going on after a backward stamp counts the time from that stamp.
        const auto resumed =
            computeTissueLoad(kAir, profile({{0, 0}, {600, 30}, {300, 30}, {900, 30}}), QString()).samples;
        const auto straight =
            computeTissueLoad(kAir, profile({{0, 0}, {600, 30}, {1200, 30}}), QString()).samples;
        for (int i = 0; i < kTissueCompartments; ++i)
            QVERIFY(std::abs(resumed[3].percents[i] - straight[2].percents[i]) < 1e-9);
    }

    void unevenStepsMatchEvenOnes() {
        // The decay of one step length is reused; a change of step length must not be.
        QList<TimeDepth> even;
        for (int t = 0; t <= 1200; t += 10)
            even << TimeDepth{t, 20};
        const auto a = computeTissueLoad(kAir, even, QString()).samples.last();
        const auto b =
            computeTissueLoad(kAir, profile({{0, 20}, {10, 20}, {400, 20}, {410, 20}, {1200, 20}}), QString())
                .samples.last();
        for (int i = 0; i < kTissueCompartments; ++i)
            QVERIFY(std::abs(a.percents[i] - b.percents[i]) < 1e-9);
    }

    void heliumLoadsToo() {
        const InspiredGas trimix{0.18, 0.45};
        const auto series = computeTissueLoad(trimix, profile({{0, 0}, {1200, 50}}), QString()).samples;
        // Both gases start saturated at the surface; their coefficients mix by tension.
        const double n2 = (1 - 0.0627) * 0.37;
        const double he = (1 - 0.0627) * 0.45;
        const double a = (1.2599 * n2 + 1.7424 * he) / (n2 + he);
        const double b = (0.5050 * n2 + 0.4245 * he) / (n2 + he);
        QVERIFY(std::abs(series[0].percents[0] - load(n2 + he, a, b, 1)) < 1e-9);
        const auto air = computeTissueLoad(kAir, profile({{0, 0}, {1200, 50}}), QString()).samples;
        QVERIFY(series[1].percents[0] > air[1].percents[0] * 0.5);
        QVERIFY(series[1].leadingPercent > 0);
    }

    void nearestSample() {
        const auto series = computeTissueLoad(kAir, profile({{0, 0}, {10, 5}, {20, 10}}), QString());
        QCOMPARE(series.atTime(4)->time, 0);
        QCOMPARE(series.atTime(5)->time, 0); // a tie keeps the earlier one
        QCOMPARE(series.atTime(15)->time, 10);
        QCOMPARE(series.atTime(16)->time, 20);
        QCOMPARE(series.atTime(-100)->time, 0);
        QCOMPARE(series.atTime(1000)->time, 20);
    }

    void modelNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("b lower case") << "zh-l16b"
                                      << "ZH-L16B";
        QTest::newRow("ends in b") << " buhlmann b "
                                   << "ZH-L16B";
        QTest::newRow("a") << "ZH-L16A"
                           << "ZH-L16A";
        QTest::newRow("ends in a") << "gf-a"
                                   << "ZH-L16A";
        QTest::newRow("c") << "ZH-L16C"
                           << "ZH-L16C";
        QTest::newRow("empty") << ""
                               << "ZH-L16C";
        QTest::newRow("unknown") << "vpm"
                                 << "ZH-L16C";
    }
    void modelNames() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(normalizeTissueModel(name), expected);
    }

    void gasOfACylinder_data() {
        QTest::addColumn<double>("oxygen"); // NaN for none
        QTest::addColumn<double>("expected");
        QTest::newRow("none") << std::nan("") << 0.21;
        QTest::newRow("percentage") << 32.0 << 0.32;
        QTest::newRow("fraction") << 0.32 << 0.32;
        QTest::newRow("1.5 is a fraction") << 1.5 << 1.0;
        QTest::newRow("2 is a percentage") << 2.0 << 0.05;
        QTest::newRow("zero") << 0.0 << 0.21;
        QTest::newRow("negative") << -5.0 << 0.21;
        QTest::newRow("pure oxygen") << 100.0 << 1.0;
    }
    void gasOfACylinder() {
        QFETCH(double, oxygen);
        QFETCH(double, expected);
        const auto gas = inspiredGasFromCylinder(std::isnan(oxygen) ? std::nullopt : std::optional(oxygen));
        QCOMPARE(gas.oxygen, expected);
        QCOMPARE(gas.helium, 0.0);
    }
};

PELARVINDE_TEST(TissueModelTest)
#include "tst_tissuemodel.moc"
