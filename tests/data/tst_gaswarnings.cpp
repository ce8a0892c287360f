/*
 * Checks the oxygen warnings, once from a partial pressure directly and once from an oxygen
 * percentage and a depth. The rows sit on both sides of each threshold, and a missing value must
 * give no warning. Columns hold NaN for a missing value, which unlessNan turns into an empty
 * optional just before the call.
 */
#include "data/gaswarnings.h"
#include "testregistry.h"

#include <cmath>
#include <limits>

// Lets test columns hold the enum. The macro has to stand outside any namespace and before the
// first use of the type in a column.
Q_DECLARE_METATYPE(Ppo2Warning)

namespace {
std::optional<double> unlessNan(double value) {
    return std::isnan(value) ? std::nullopt : std::optional(value);
}
} // namespace

class GasWarningsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void partialPressure_data() {
        QTest::addColumn<double>("ppo2"); // NaN for none
        QTest::addColumn<Ppo2Warning>("expected");
        QTest::newRow("none") << std::nan("") << Ppo2Warning::none;
        QTest::newRow("1.40") << 1.40 << Ppo2Warning::none;
        // The thresholds leave room for rounding: 1.4049 still counts as 1.40, while 1.405 is
        // already above it. The same holds at 1.605 for the upper limit.
        QTest::newRow("1.4049") << 1.4049 << Ppo2Warning::none;
        QTest::newRow("1.405") << 1.405 << Ppo2Warning::aboveRecommended;
        QTest::newRow("1.41") << 1.41 << Ppo2Warning::aboveRecommended;
        QTest::newRow("1.60") << 1.60 << Ppo2Warning::aboveRecommended;
        QTest::newRow("1.605") << 1.605 << Ppo2Warning::aboveLimit;
        QTest::newRow("1.61") << 1.61 << Ppo2Warning::aboveLimit;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << Ppo2Warning::none;
    }
    void partialPressure() {
        QFETCH(double, ppo2);
        QFETCH(Ppo2Warning, expected);
        // Compared as text, so that a failure prints the names. textForms makes sure the three
        // names differ.
        QCOMPARE(toString(ppo2WarningFor(unlessNan(ppo2))), toString(expected));
    }

    void maximumOperatingDepth_data() {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("depth");
        QTest::addColumn<Ppo2Warning>("expected");
        // With 1 bar at the surface and 1 more for each 10 m, 32% gives 4.3 * 0.32 = 1.376 at 33 m
        // and 4.4 * 0.32 = 1.408 at 34 m. At 40 m it is exactly 1.60, which is not yet above the
        // limit.
        QTest::newRow("32% at 33 m") << 32.0 << 33.0 << Ppo2Warning::none;
        QTest::newRow("32% at 34 m") << 32.0 << 34.0 << Ppo2Warning::aboveRecommended;
        QTest::newRow("32% at 40 m (1.60)") << 32.0 << 40.0 << Ppo2Warning::aboveRecommended;
        QTest::newRow("32% at 41 m") << 32.0 << 41.0 << Ppo2Warning::aboveLimit;
        QTest::newRow("air at 56 m") << 21.0 << 56.0 << Ppo2Warning::none;
        QTest::newRow("air at 57 m") << 21.0 << 57.0 << Ppo2Warning::aboveRecommended;
        QTest::newRow("no depth") << 32.0 << std::nan("") << Ppo2Warning::none;
        QTest::newRow("no gas") << std::nan("") << 40.0 << Ppo2Warning::none;
        QTest::newRow("zero percent") << 0.0 << 40.0 << Ppo2Warning::none;
    }
    void maximumOperatingDepth() {
        QFETCH(double, percent);
        QFETCH(double, depth);
        QFETCH(Ppo2Warning, expected);
        QCOMPARE(toString(modWarningFor(unlessNan(percent), unlessNan(depth))), toString(expected));
    }

    void textForms() {
        QCOMPARE(toString(Ppo2Warning::none), QStringLiteral("Ppo2Warning.none"));
        QCOMPARE(toString(Ppo2Warning::aboveRecommended), QStringLiteral("Ppo2Warning.aboveRecommended"));
        QCOMPARE(toString(Ppo2Warning::aboveLimit), QStringLiteral("Ppo2Warning.aboveLimit"));
    }
};

PELARVINDE_TEST(GasWarningsTest)
#include "tst_gaswarnings.moc"
