#include "data/oxygenformat.h"
#include "data/units.h"
#include "localescope.h"
#include "testregistry.h"

using testing::LocaleScope;

namespace {
std::optional<double> valueUnlessNan(double value) {
    return std::isnan(value) ? std::nullopt : std::optional(value);
}
} // namespace

class UnitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsDepths_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("metres"); // NaN for absent
        QTest::addColumn<bool>("imperial");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        const double absent = std::nan("");
        QTest::newRow("metres") << "en_US" << 18.0 << false << 1 << "18.0 m";
        QTest::newRow("feet grouped") << "en_US" << 1000.0 << true << 1 << "3,280.8 ft";
        QTest::newRow("zero feet") << "en_US" << 0.0 << true << 1 << "0.0 ft";
        QTest::newRow("no decimals") << "en_US" << 18.4 << false << 0 << "18 m";
        QTest::newRow("two decimals") << "en_US" << 18.0 << false << 2 << "18.00 m";
        QTest::newRow("de") << "de_DE" << 18.5 << false << 1 << "18,5 m";
        QTest::newRow("nl feet") << "nl_NL" << 1000.0 << true << 1 << "3.280,8 ft";
        QTest::newRow("a little above the surface") << "en_US" << -0.04 << false << 1 << "0.0 m";
        QTest::newRow("a little above, no decimals") << "de_DE" << -0.4 << false << 0 << "0 m";
        QTest::newRow("above the surface") << "en_US" << -0.06 << false << 1 << "-0.1 m";
        QTest::newRow("absent metres") << "en_US" << absent << false << 1 << "\u2014";
        QTest::newRow("absent feet") << "en_US" << absent << true << 1 << "\u2014";
    }
    void formatsDepths() {
        QFETCH(QString, locale);
        QFETCH(double, metres);
        QFETCH(bool, imperial);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        LocaleScope scope(locale);
        QCOMPARE(formatDepth(valueUnlessNan(metres), imperial, decimals), expected);
    }

    void convertsForDisplayOnly() {
        QCOMPARE(metersToDisplay(false, 30), 30.0);
        QCOMPARE(metersToDisplay(true, 30), 30 * 3.280839895);
        QCOMPARE(depthUnit(true), QStringLiteral("ft"));
        QCOMPARE(depthUnit(false), QStringLiteral("m"));
        QCOMPARE(tempUnit(true), QStringLiteral("°F"));
        QCOMPARE(tempUnit(false), QStringLiteral("°C"));
    }

    void formatsTemperatures_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fahrenheit") << "en_US" << 25.0 << true << "77.0 °F";
        QTest::newRow("celsius") << "en_US" << 26.5 << false << "26.5 °C";
        QTest::newRow("de celsius") << "de_DE" << 26.5 << false << "26,5 °C";
        QTest::newRow("below zero") << "en_US" << -40.0 << true << "-40.0 °F";
        QTest::newRow("just below zero") << "en_US" << -0.01 << false << "0.0 °C";
        QTest::newRow("absent") << "en_US" << std::nan("") << true << "\u2014";
    }
    void formatsTemperatures() {
        QFETCH(QString, locale);
        QFETCH(double, celsius);
        QFETCH(bool, fahrenheit);
        QFETCH(QString, expected);
        LocaleScope scope(locale);
        QCOMPARE(formatTemp(valueUnlessNan(celsius), fahrenheit), expected);
    }

    void temperatureInputValues() {
        LocaleScope scope(QStringLiteral("nl_NL"));
        QCOMPARE(formatTempValue(true, 25), QStringLiteral("77,0"));
        QCOMPARE(formatTempValue(false, 1234.5), QStringLiteral("1234,5"));
        QCOMPARE(formatTempValue(false, 21, 0), QStringLiteral("21"));
    }

    void convertsBandLabels_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below") << "< 18 °C" << true << "< 64 °F";
        QTest::newRow("range") << "18–22 °C" << true << "64–72 °F";
        QTest::newRow("hyphen range") << "18-22 °C" << true << "64–72 °F";
        QTest::newRow("and above") << "28 °C+" << true << "82 °F+";
        QTest::newRow("single") << "  22 °C " << true << "72 °F";
        QTest::newRow("decimal comma") << "18,5°C" << true << "65 °F";
        QTest::newRow("rounds halves up") << "20.5 °C" << true << "69 °F";
        QTest::newRow("celsius kept") << "18–22 °C" << false << "18–22 °C";
        QTest::newRow("celsius trimmed") << " < 18 °C " << false << "< 18 °C";
        QTest::newRow("no degree sign") << "18-22 C" << true << "18-22 C";
        QTest::newRow("other text") << "warm" << true << "warm";
        QTest::newRow("lower-case c") << "18 °c" << true << "18 °c";
    }
    void convertsBandLabels() {
        QFETCH(QString, label);
        QFETCH(bool, fahrenheit);
        QFETCH(QString, expected);
        QCOMPARE(formatTempBandLabel(label, fahrenheit), expected);
    }

    void roundsOxygen() {
        QCOMPARE(roundO2Percent(20.95), 21.0);
        QCOMPARE(roundO2Percent(32.44), 32.4);
        QCOMPARE(o2PercentFromFraction(0.209), 20.9);
        QCOMPARE(o2PercentFromFraction(0.32), 32.0);
    }

    void labelsOxygen_data() {
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"en_US", "nl_NL", "de_DE"})
            QTest::newRow(locale) << locale;
    }
    void labelsOxygen() {
        QFETCH(QString, locale);
        LocaleScope scope(locale);
        QCOMPARE(eanPercentLabel(0.32), QStringLiteral("32"));
        QCOMPARE(eanPercentLabel(0.325), QStringLiteral("32.5"));
        QCOMPARE(eanPercentLabel(0.2095), QStringLiteral("21"));
        const QString mark = locale == u"en_US" ? QStringLiteral(".") : QStringLiteral(",");
        QCOMPARE(formatO2Percent(32.5), QStringLiteral("32") + mark + QStringLiteral("5"));
        QCOMPARE(formatO2Percent(32), QStringLiteral("32"));
        QCOMPARE(formatO2Percent(32.04), QStringLiteral("32"));
    }
};

PELARVINDE_TEST(UnitsTest)
#include "tst_units.moc"
