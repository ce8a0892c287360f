/*
 * Checks the gas arithmetic of the gear section against worked numbers, from the compressibility
 * factor through the free gas of each tank to the rates for the whole dive. Missing or senseless
 * input must give an empty result rather than a wrong figure, and much of the file is about where
 * that line runs. Tank volumes in the diver's units and absolute pressure are covered at the end.
 */
#include "features/dive_edit/sections/gear/gasusage.h"
#include "testregistry.h"

#include <cmath>

namespace {

// The limit itself counts as near. A NaN on either side makes the comparison false, so it fails
// the check.
bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// Volume and pressures may be missing. The oxygen share defaults to that of air, and the last
// value of the reading is 0 in all tests.
TankReading tank(std::optional<double> liters, std::optional<double> start, std::optional<double> end,
                 double o2 = 0.21) {
    return {liters, start, end, o2, 0};
}

} // namespace

class GasUsageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compressibility_data() {
        QTest::addColumn<double>("o2");
        QTest::addColumn<double>("bar");
        QTest::addColumn<double>("z");
        QTest::newRow("air at 200 bar") << 0.21 << 200.0 << 0.99773;
        QTest::newRow("air at 50 bar") << 0.21 << 50.0 << 0.97578;
        QTest::newRow("nitrox 32 at 200 bar") << 0.32 << 200.0 << 0.98665;
        QTest::newRow("air at 300 bar") << 0.21 << 300.0 << 1.06197;
    }
    void compressibility() {
        QFETCH(double, o2);
        QFETCH(double, bar);
        QFETCH(double, z);
        const double got = gasCompressibilityFactor(o2, bar);
        // The tolerance is half a unit in the fifth decimal, the precision of the expected values.
        QVERIFY2(near(got, z, 5e-6), qPrintable(QString::number(got, 'f', 6)));
    }

    void compressibilityOutsideTheRange() {
        // Above 500 bar the factor stays at its value for 500. Zero, negative and non-finite
        // pressures give 1.0, which leaves a volume as it is.
        QCOMPARE(gasCompressibilityFactor(0.21, 600), gasCompressibilityFactor(0.21, 500));
        QCOMPARE(gasCompressibilityFactor(0.21, 0), 1.0);
        QCOMPARE(gasCompressibilityFactor(0.21, -20), 1.0);
        QCOMPARE(gasCompressibilityFactor(0.21, std::nan("")), 1.0);
        QCOMPARE(gasCompressibilityFactor(0.21, INFINITY), 1.0);
    }

    void oneTankDive() {
        const QList<TankReading> tanks{tank(12, 200, 50)};
        const DiveGasUsage atMean = diveGasUsage(3000, 20, 15, tanks);
        // The figure fits 12 × (200 / 0.99773 − 50 / 0.97578), about 1790.6 liters, where an ideal
        // gas would give 1800. Over 50 minutes that is 35.81 a minute, and divided by 2.5 for 15 m
        // it is 14.32.
        QVERIFY(near(*atMean.freeLiters, 1790.56, 0.005));
        QVERIFY(near(*atMean.litersPerMinute, 35.81, 0.005));
        QVERIFY(near(*atMean.sacLitersPerMinute, 14.32, 0.005));
        QVERIFY(atMean.sacAtMeanDepth);

        const DiveGasUsage atMax = diveGasUsage(3000, 20, std::nullopt, tanks);
        // Without a mean depth the maximum of 20 m is used, so 35.81 is divided by 3, and the flag
        // tells which depth it was.
        QVERIFY(near(*atMax.sacLitersPerMinute, 11.94, 0.005));
        QVERIFY(!atMax.sacAtMeanDepth);

        const DiveGasUsage noDepth = diveGasUsage(3000, std::nullopt, std::nullopt, tanks);
        QVERIFY(noDepth.freeLiters);
        QVERIFY(!noDepth.sacLitersPerMinute);
        QVERIFY(!noDepth.sacAtMeanDepth);

        // A negative mean depth is no depth: the maximum depth stands in.
        const DiveGasUsage badMean = diveGasUsage(3000, 20, -1, tanks);
        QVERIFY(near(*badMean.sacLitersPerMinute, 11.94, 0.005));
        QVERIFY(!badMean.sacAtMeanDepth);
    }

    void tanksThatDoNotCount() {
        // One tank without a capacity spoils the sum rather than giving a part of it.
        const DiveGasUsage unsized =
            diveGasUsage(3000, 20, 15, {tank(12, 200, 50), tank(std::nullopt, 200, 100)});
        // The second tank lost 100 bar but has no capacity, so its share is unknown and every
        // total stays empty.
        QVERIFY(!unsized.freeLiters);
        QVERIFY(!unsized.litersPerMinute);
        QVERIFY(!unsized.sacLitersPerMinute);
        QVERIFY(!unsized.sacAtMeanDepth);

        // A tank with no pressure drop, or with no end pressure, gives the same result as no usage
        // at all.
        QCOMPARE(diveGasUsage(3000, 20, 15, {tank(12, 200, 200)}), DiveGasUsage());
        QCOMPARE(diveGasUsage(3000, 20, 15, {tank(12, 200, std::nullopt)}), DiveGasUsage());
        // A tank without a drop is left out beside one that has one.
        const DiveGasUsage mixed =
            diveGasUsage(3000, 20, 15, {tank(12, 200, 50), tank(std::nullopt, 200, 200)});
        QVERIFY(near(*mixed.freeLiters, 1790.56, 0.005));
    }

    void noDurationNoRates() {
        const DiveGasUsage usage = diveGasUsage(0, 20, 15, {tank(12, 200, 50)});
        // The volume does not depend on time and stays; the rates would need a division by zero
        // minutes and are left out.
        QVERIFY(near(*usage.freeLiters, 1790.56, 0.005));
        QVERIFY(!usage.litersPerMinute);
        QVERIFY(!usage.sacLitersPerMinute);

        const auto consumption = tankConsumption(tank(12, 200, 50), 0);
        QVERIFY(consumption);
        QCOMPARE(consumption->barUsed, 150.0);
        QVERIFY(near(consumption->liters, 1790.56, 0.005));
        QVERIFY(!consumption->barPerMinute);
        QVERIFY(!consumption->litersPerMinute);
    }

    void consumptionOfOneTank() {
        const auto full = tankConsumption(tank(12, 200, 50), 3000);
        // 150 bar over 50 minutes.
        QVERIFY(near(*full->barPerMinute, 3.0, 1e-9));
        QVERIFY(near(*full->litersPerMinute, 35.81, 0.005));

        const auto unsized = tankConsumption(tank(std::nullopt, 200, 50), 3000);
        // An unknown capacity gives 0.0 liters here, not an empty value. The missing rate in
        // liters is what tells it from a true zero.
        QCOMPARE(unsized->liters, 0.0);
        QVERIFY(unsized->barPerMinute);
        QVERIFY(!unsized->litersPerMinute);

        // A pressure that rises, or one that is missing, gives no consumption at all.
        QVERIFY(!tankConsumption(tank(12, 50, 200), 3000));
        QVERIFY(!tankConsumption(tank(12, std::nullopt, 50), 3000));
    }

    void tankVolumeInTheUsersUnits() {
        QCOMPARE(tankLitersToDisplay(false, 207, 11.1), 11.1);
        QCOMPARE(tankDisplayToLiters(false, 207, 11.1), 11.1);
        // In imperial units the size is the free gas in cubic feet at working pressure: 11.1 × 207
        // / 1.01325 / 28.3168 is about 80.08. In metric units the liters pass through unchanged.
        QVERIFY(near(tankLitersToDisplay(true, 207, 11.1), 80.08, 0.005));
        QVERIFY(near(tankDisplayToLiters(true, 207, 80.08), 11.1, 0.001));
        const double atDefault = tankLitersToDisplay(true, std::nullopt, 11.1);
        // Working pressures of 450 and 99 bar are out of range and fall back to the default, while
        // 400 is still used as given.
        QCOMPARE(tankLitersToDisplay(true, 450, 11.1), atDefault);
        QCOMPARE(tankLitersToDisplay(true, 99, 11.1), atDefault);
        QCOMPARE(tankLitersToDisplay(true, kDefaultWorkingPressureBar, 11.1), atDefault);
        QVERIFY(tankLitersToDisplay(true, 400, 11.1) != atDefault);
    }

    void absolutePressure() {
        QCOMPARE(ataFromDepthM(0), 1.0);
        // Each 10 m of water adds one unit to the 1.0 at the surface.
        QCOMPARE(ataFromDepthM(15), 2.5);
    }
};

PELARVINDE_TEST(GasUsageTest)
#include "tst_gasusage.moc"
