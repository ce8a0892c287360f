// The chart writes its axis and temperature numbers itself, once per chart instead of
// through the locale per label: the text must be what the number format gives, in every
// locale, on ties and near ties, negative numbers included; and the lines of a profile with
// pressure at some samples only must still join those samples.
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dive_edit/profile/chart/profilechart.h"
#include "localescope.h"
#include "testregistry.h"

#include <QTest>

using LabelRole = ChartShape::Role;
using testing::LocaleScope;

namespace {

// The size goes straight into the layout function, so these tests need no window and no image.
const QSizeF kLabelsSize(636, 360);

// Texts come back in the order the scene holds its shapes. The comparisons below rely on that
// order: temperatures by sample, depths from the surface down, pressures from highest to lowest.
QStringList labelTexts(const ProfileChartScene &scene, LabelRole role) {
    QStringList out;
    for (const ChartShape &s : scene.shapes)
        if (s.role == role) out << s.text;
    return out;
}

// Stops at the first shape with the role, which is enough for charts of a single profile. An empty
// list means the scene has no such line.
QList<QPointF> linePoints(const ProfileChartScene &scene, LabelRole role) {
    for (const ChartShape &s : scene.shapes)
        if (s.role == role) return s.points;
    return {};
}

// Three samples: at the surface, at `deepest`, back up; each with its own temperature
// and pressure, so that every one gets a label.
DiveProfile threeSamples(double deepest, const QList<double> &celsius, const QList<double> &bars) {
    // Both lists are indexed for all three samples, so each needs at least three values. The
    // samples lie at 0, 60 and 120 seconds.
    DiveProfile p;
    const double depths[] = {0, deepest, 0};
    for (int i = 0; i < 3; ++i)
        p.points << DiveProfilePoint{qint64(i * 60), depths[i], celsius[i], bars[i]};
    return p;
}

} // namespace

// Each test lays out a scene with profileChartCurves and checks the texts or points of its shapes,
// so a failure here concerns the layout and not the painting.
class ProfileChartLabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbersAsTheNumberFormatWritesThem_data() {
        QTest::addColumn<QString>("locale");
        for (const char *name : {"en_US", "nl_NL", "de_DE", "fr_FR", "es_ES", "sv_SE", "ar_EG", "fa_IR"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void numbersAsTheNumberFormatWritesThem() {
        QFETCH(QString, locale);
        // Must stay alive to the end of the test: the chart's labels and the expected texts both
        // have to be written in this locale.
        LocaleScope scope(locale);
        struct Case {
            double deepest;
            QList<double> celsius;
            QList<double> bars;
        };
        // Exact ties round away from zero (12.5, 18.25, 0.125 · 10); values just under a
        // tie in binary (0.15, 18.35 is just over) round by their exact value.
        const Case cases[] = {
            {12.5, {18.25, 0.15, 18.35}, {200.5, 60, 150}},
            {29.5, {20.05, 0.05, 1e-9}, {232.5, 100.5, 0.4}},
            {1234.5, {-1.25, -0.04, -0.0}, {301, 299.49999, 250}},
            {0.2, {0.125 * 10, 99.95, 4.999999}, {17.5, 12.5, 16}},
        };
        // Besides ties, the rows hold values that carry into the next digit, such as 4.999999,
        // which becomes 5.0 at one decimal, and values that round to zero from either side, such
        // as 1e-9 and -0.04.
        for (const Case &c : cases) {
            // The conversion to Fahrenheit moves the values, so the same samples test other
            // roundings in the second pass.
            for (const bool fahrenheit : {false, true}) {
                const DiveProfile profile = threeSamples(c.deepest, c.celsius, c.bars);
                const auto scene =
                    profileChartCurves({.profiles = {profile}, .fahrenheit = fahrenheit}, kLabelsSize);
                // The axis limits are read back from the scene, so the checks below cover how the
                // numbers are written and not which limits the chart picks.
                const ProfileChartMetrics &m = scene.metrics;
                QStringList temperatures;
                for (double celsius : c.celsius)
                    temperatures << formatTempValue(fahrenheit, celsius, 1) + QStringLiteral("°");
                const QStringList written = labelTexts(scene, LabelRole::temperatureLabel);
                QVERIFY2(written == temperatures,
                         qPrintable(written.join(u' ') + QStringLiteral(" instead of ") +
                                    temperatures.join(u' ')));
                QCOMPARE(labelTexts(scene, LabelRole::depthLabel),
                         QStringList({QStringLiteral("0 m"),
                                      formatDecimal(m.depthSpan, 0, false) + QStringLiteral(" m")}));
                // Only the two outer labels carry the unit. The middle one is the mean of the
                // limits, which can itself be a tie: limits of 191 and 200 give 195.5.
                QCOMPARE(labelTexts(scene, LabelRole::pressureLabel),
                         QStringList({formatDecimal(m.maxPressure, 0, false) + QStringLiteral(" bar"),
                                      formatDecimal((m.maxPressure + m.minPressure) / 2, 0, false),
                                      formatDecimal(m.minPressure, 0, false) + QStringLiteral(" bar")}));
            }
        }
    }

    void aLocaleChangeShowsOnTheNextChart() {
        const DiveProfile profile = threeSamples(20, {18.25, 18.25, 18.25}, {200, 150, 100});
        QStringList seen;
        QString arabic;
        // Neighbouring locales write 18.25 differently (point, comma, point, Arabic digits,
        // comma), so a format kept from the previous chart would show in the next text.
        for (const char *name : {"en_US", "de_DE", "en_GB", "ar_EG", "nl_NL"}) {
            LocaleScope scope(QString::fromLatin1(name));
            seen << labelTexts(profileChartCurves({.profiles = {profile}}, kLabelsSize),
                               LabelRole::temperatureLabel)
                        .first();
            // The fourth pass is ar_EG, and the expected text has to be formatted while that
            // locale is still in force.
            if (seen.size() == 4) arabic = formatTempValue(false, 18.25, 1) + QStringLiteral("°");
        }
        // Without this check the comparison below would also pass if both sides fell back to
        // Western digits.
        QVERIFY(arabic.startsWith(QChar(u'\u0661'))); // Arabic-Indic digits
        QCOMPARE(seen, QStringList({QStringLiteral("18.3°"), QStringLiteral("18,3°"), QStringLiteral("18.3°"),
                                    arabic, QStringLiteral("18,3°")}));
    }

    void pressureAtSomeSamplesJoinsThose() {
        DiveProfile profile;
        // Samples 0, 3, 6 and 9 get 200, 197, 194 and 191 bar; the others have none.
        for (int i = 0; i < 12; ++i)
            profile.points << DiveProfilePoint{qint64(i * 30), double(i % 5) * 3, std::nullopt,
                                               i % 3 == 0 ? std::optional<double>(200 - i) : std::nullopt};
        const auto scene = profileChartCurves({.profiles = {profile}}, kLabelsSize);
        const ProfileChartMetrics &m = scene.metrics;
        QList<QPointF> depth;
        QList<QPointF> bars;
        // The depth line should pass through all 12 samples and the pressure line through 4. So
        // few samples lie many pixels apart, so none are merged.
        for (const auto &p : profile.points) {
            depth << QPointF(m.xForTime(double(p.t)), m.yForDepth(p.depthM));
            if (p.pressureBar) bars << QPointF(m.xForTime(double(p.t)), m.yForPressure(*p.pressureBar));
        }
        QCOMPARE(linePoints(scene, LabelRole::depthLine), depth);
        QCOMPARE(linePoints(scene, LabelRole::pressureLine), bars);
        // The last sample with a pressure is number 9, hence 200 - 9. Counting a missing pressure
        // as 0 would pull this limit down.
        QCOMPARE(m.minPressure, 191.0);
        QCOMPARE(m.maxPressure, 200.0);
    }
};

PELARVINDE_TEST(ProfileChartLabelsTest)
#include "tst_profilechartlabels.moc"
