/*
 * Checks the geometry, text and colours of a dive profile chart without painting anything. Small
 * synthetic profiles go through the metrics or scene builder, and the tests compare the returned
 * shapes, picked by role, with positions computed from the same scene's metrics. Expected pixels
 * therefore follow the plot's margins, which the axis and layout tests pin down with plain
 * numbers. Qt Test runs each private slot on its own, and a slot with a matching _data slot runs
 * once per row. The remaining tests cover picking, nearest-sample lookup and clock text.
 */
#include "features/dive_edit/profile/chart/profilechart.h"
#include "localescope.h"
#include "testregistry.h"

#include <algorithm>

using Role = ChartShape::Role;
using testing::LocaleScope;

namespace {

// With the plain margins of 36 left, 12 right, 12 top and 24 bottom this leaves a plot of 588 by
// 324.
const QSizeF kSize(636, 360);

// Samples lie 10 s apart and the depth climbs 1 m per sample, falling back to 0 after 29 m. With
// 31 samples the dive lasts 300 s, is 29 m deep and ends at the surface. An omitted pressure
// leaves the samples without one.
DiveProfile profileOf(qsizetype count, std::optional<double> pressure = std::nullopt) {
    DiveProfile p;
    for (qsizetype i = 0; i < count; ++i)
        p.points << DiveProfilePoint{qint64(i * 10), double(i % 30), std::nullopt, pressure};
    return p;
}

// Depth stays at 10 m so that only the pressures vary. The time is raised before it is stored, so
// the first sample is at 10 s, not 0.
DiveProfile withPressures(std::initializer_list<double> bars) {
    DiveProfile p;
    qint64 t = 0;
    for (double bar : bars)
        p.points << DiveProfilePoint{t += 10, 10, std::nullopt, bar};
    return p;
}

// Keeps the scene's order, which the tests rely on when they index the result. A role that wasn't
// drawn gives an empty list, so check the size or be sure of the role before calling first().
QList<ChartShape> shapesOf(const ProfileChartScene &scene, Role role) {
    QList<ChartShape> out;
    std::copy_if(scene.shapes.begin(), scene.shapes.end(), std::back_inserter(out),
                 [role](const ChartShape &s) { return s.role == role; });
    return out;
}

// Three samples in which compartment 3 leads. At 60 s it holds the peak and the others half of it;
// at 0 and 120 s all are at 10. The fill has to come before the assignment to compartment 3, or it
// would overwrite the peak.
TissueLoadSeries tissuePeakingAt(double peak) {
    TissueLoadSeries series;
    for (qint64 t : {0, 60, 120}) {
        TissueLoadSample s;
        s.time = t;
        s.percents.fill(t == 60 ? peak / 2 : 10);
        s.percents[3] = t == 60 ? peak : 10;
        s.leadingCompartment = 3;
        s.leadingPercent = s.percents[3];
        series.samples << s;
    }
    return series;
}

} // namespace

// Being a Q_OBJECT class defined in a .cpp, it needs the generated .moc file included after its
// definition.
class ProfileChartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The names and types of the columns must agree with the QFETCH lines of the matching slot,
    // which looks them up by name at run time.
    void pressureAxis_data() {
        QTest::addColumn<DiveProfile>("profile");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("hasPressure");
        // A narrow range gets 10 bar of room on both sides: 180 - 10 = 170 and 185 + 10 = 195.
        QTest::newRow("180 to 185 bar") << withPressures({180, 183, 185}) << 170.0 << 195.0 << true;
        // The same 10 bar below 5 would give -5, so the low end stops at 0.
        QTest::newRow("only 5 bar") << withPressures({5, 5}) << 0.0 << 15.0 << true;
        // A spread of 140 bar is wide enough to be used as it is, without extra room.
        QTest::newRow("a wide range stays") << withPressures({200, 60}) << 60.0 << 200.0 << true;
        QTest::newRow("no pressure") << profileOf(5) << 0.0 << 200.0 << false;
    }
    void pressureAxis() {
        QFETCH(DiveProfile, profile);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, hasPressure);
        const auto m = ProfileChartMetrics::of(false, false, {profile}, 0, kSize);
        QCOMPARE(m.minPressure, low);
        QCOMPARE(m.maxPressure, high);
        QCOMPARE(m.hasPressure, hasPressure);
        // The right margin grows from 12 to 44 when there are pressures, so the plot ends at 592
        // instead of 624.
        QCOMPARE(m.plot.right(), kSize.width() - (hasPressure ? 44 : 12));
        // Pressure rises upwards, unlike depth: the high end of the axis is the top edge of the
        // plot.
        QCOMPARE(m.yForPressure(high), m.plot.top());
        QCOMPARE(m.yForPressure(low), m.plot.bottom());

        const auto scene = profileChartScene({.profiles = {profile}}, kSize);
        QCOMPARE(shapesOf(scene, Role::pressureLabel).size(), hasPressure ? 3 : 0);
    }

    void pressureLabels() {
        LocaleScope locale(QStringLiteral("en_US"));
        const auto scene = profileChartScene({.profiles = {withPressures({180, 186})}}, kSize);
        const auto labels = shapesOf(scene, Role::pressureLabel);
        // The labels come from top to bottom. 180 to 186 bar widens to 170 to 196, and the middle
        // label is the mean, (170 + 196) / 2 = 183, written without its unit.
        QCOMPARE(labels[0].text, QStringLiteral("196 bar"));
        QCOMPARE(labels[1].text, QStringLiteral("183"));
        QCOMPARE(labels[2].text, QStringLiteral("170 bar"));
        QCOMPARE(labels[0].points.first(),
                 QPointF(scene.metrics.plot.right() + 4, scene.metrics.plot.top() - 2));
        QCOMPARE(labels[0].paint.color, QColor::fromRgba(profilechart::violet));
    }

    void layout() {
        // A single sample has neither duration nor depth. Both spans are then 1 rather than 0, so
        // a position on the axis can still be worked out as a share of the span.
        const auto flat = ProfileChartMetrics::of(false, false, {profileOf(1)}, 0, kSize);
        QCOMPARE(flat.timeSpan, 1.0);
        QCOMPARE(flat.depthSpan, 1.0);
        QCOMPARE(flat.plot, QRectF(36, 12, kSize.width() - 36 - 12, kSize.height() - 12 - 24));
        const auto detailed = ProfileChartMetrics::of(false, true, {profileOf(31)}, 0, kSize);
        QCOMPARE(detailed.plot.top(), 16.0);
        QCOMPARE(detailed.timeSpan, 300.0);
        // The deepest of the 31 samples is the 30th, at 29 m; the last one is back at 0 m, at 300
        // s.
        QCOMPARE(detailed.depthSpan, 29.0);
        QCOMPARE(detailed.xForTime(150), detailed.plot.center().x());
        QCOMPARE(detailed.yForDepth(29), detailed.plot.bottom());
        // Positions outside the plot are clamped: x = 0 lies in the left margin and gives the
        // start, a far too large x gives the end.
        QCOMPARE(detailed.timeAtX(0), 0.0);
        QCOMPARE(detailed.timeAtX(10'000), 300.0);
        // Margins of 48 and 36 would make a 10 by 10 chart negative in size, so the plot keeps at
        // least 8 by 8.
        const auto tiny = ProfileChartMetrics::of(false, false, {profileOf(2)}, 0, QSizeF(10, 10));
        QCOMPARE(tiny.plot.size(), QSizeF(8, 8));
        // The selected index is clamped to the list.
        DiveProfile second = profileOf(3);
        second.label = QStringLiteral("second");
        // Index 7 in a list of two becomes 1, and the selected profile is the one the metrics list
        // first.
        QCOMPARE(
            ProfileChartMetrics::of(false, false, {profileOf(2), second}, 7, kSize).profiles.first().label,
            QStringLiteral("second"));
    }

    void comparingDrawsOnlyTheCurves() {
        // The first profile gets pressure, a temperature and an event, and the input a tissue
        // load, so that each has something to draw if comparing failed to leave it out.
        DiveProfile a = profileOf(10, 200);
        a.points[2].tempC = 20;
        a.events << DiveProfileEvent{20, QStringLiteral("info"), QStringLiteral("mark")};
        const TissueLoadSeries tissue = tissuePeakingAt(150);
        ProfileChartInput input{.profiles = {a, profileOf(10), profileOf(10), profileOf(10)},
                                .compare = true,
                                .detailed = true,
                                .selectedTime = 30,
                                .tissue = &tissue};
        const auto scene = profileChartScene(input, kSize);
        // Four profiles go in and three are kept. The right edge is the plain one although the
        // first profile has pressures.
        QCOMPARE(scene.metrics.profiles.size(), 3);
        QCOMPARE(scene.metrics.plot.right(), kSize.width() - 12);
        QSet<int> roles;
        for (const auto &s : scene.shapes)
            roles.insert(int(s.role));
        // The sets must be equal, so one extra role fails as well as a missing one. Sample dots
        // are absent too, even though the input is detailed and each profile has only 10 points.
        QCOMPARE(roles, (QSet<int>{int(Role::grid), int(Role::depthLabel), int(Role::depthArea),
                                   int(Role::depthLine), int(Role::selectionLine), int(Role::selectionHalo),
                                   int(Role::selectionRing), int(Role::selectionDot)}));
        const auto lines = shapesOf(scene, Role::depthLine);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].paint.color, QColor::fromRgba(profilechart::teal));
        QCOMPARE(lines[1].paint.color, QColor::fromRgba(profilechart::amber));
        QCOMPARE(lines[2].paint.color, QColor::fromRgba(profilechart::violet));
        QCOMPARE(shapesOf(scene, Role::selectionRing).size(), 3);
    }

    void oneProfileDrawsEverything() {
        DiveProfile p = profileOf(10, 200);
        p.points[9].pressureBar = 150;
        p.events << DiveProfileEvent{41, QStringLiteral("gaschange"), std::nullopt}
                 << DiveProfileEvent{90, QStringLiteral("info"), QStringLiteral("Deco")};
        const auto scene = profileChartScene({.profiles = {p}, .selectedTime = 44}, kSize);
        const auto &m = scene.metrics;
        // The area is the 10 samples closed along the surface by a corner at each end, hence 12
        // points running from the top left to the top right of the plot.
        const auto area = shapesOf(scene, Role::depthArea).first();
        QCOMPARE(area.points.first(), QPointF(m.plot.left(), m.plot.top()));
        QCOMPARE(area.points.last(), m.plot.topRight());
        QCOMPARE(area.points.size(), 12);
        QCOMPARE(area.paint.opacity, 0.18);
        QCOMPARE(shapesOf(scene, Role::pressureLine).first().points.size(), 10);

        const auto eventLabels = shapesOf(scene, Role::eventLabel);
        // An event without a label shows its type; one with a label shows the label instead.
        QCOMPARE(eventLabels[0].text, QStringLiteral("gaschange"));
        QCOMPARE(eventLabels[1].text, QStringLiteral("Deco"));
        // The event's dot sits at its own time, at the depth of the nearest sample.
        QCOMPARE(shapesOf(scene, Role::eventDot)[0].points.first(), QPointF(m.xForTime(41), m.yForDepth(4)));

        const auto ring = shapesOf(scene, Role::selectionRing).first();
        // The ring snaps to the nearest sample, 40 s for a selection at 44 s, while the selection
        // line below stays at the 44 s asked for.
        QCOMPARE(ring.points.first(), QPointF(m.xForTime(40), m.yForDepth(4)));
        QCOMPARE(shapesOf(scene, Role::selectionPressureDot).first().points.first(),
                 QPointF(m.xForTime(40), m.yForPressure(200)));
        QCOMPARE(shapesOf(scene, Role::selectionLine).first().points.first().x(), m.xForTime(44));

        // A selection beyond the end keeps its line on the plot.
        const auto late = profileChartScene({.profiles = {p}, .selectedTime = 9000}, kSize);
        QCOMPARE(shapesOf(late, Role::selectionLine).first().points.first().x(), late.metrics.plot.right());
    }

    void sampleDots_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("detailed");
        QTest::addColumn<int>("dots");
        // The limit of 80 points is inclusive, and dots need the detailed chart as well.
        QTest::newRow("80 points, detailed") << 80 << true << 80;
        QTest::newRow("81 points, detailed") << 81 << true << 0;
        QTest::newRow("80 points, plain") << 80 << false << 0;
    }
    void sampleDots() {
        QFETCH(int, count);
        QFETCH(bool, detailed);
        QFETCH(int, dots);
        const auto scene = profileChartScene({.profiles = {profileOf(count)}, .detailed = detailed}, kSize);
        QCOMPARE(shapesOf(scene, Role::sampleDot).size(), dots);
    }

    void temperatureLabels_data() {
        QTest::addColumn<bool>("detailed");
        QTest::addColumn<QList<double>>("xs");
        QTest::newRow("detailed: every third") << true << QList<double>{0, 3, 6, 9, 12, 15, 18};
        QTest::newRow("plain: every sixth") << false << QList<double>{0, 6, 12, 18};
    }
    void temperatureLabels() {
        QFETCH(bool, detailed);
        QFETCH(QList<double>, xs);
        LocaleScope locale(QStringLiteral("en_US"));
        // The first five samples have no temperature, which shows that the spacing of labels
        // counts readings, not samples.
        DiveProfile p = profileOf(25);
        for (int i = 0; i < 20; ++i)
            p.points[i + 5].tempC = 20 + i;
        const auto scene =
            profileChartScene({.profiles = {p}, .detailed = detailed, .fahrenheit = true}, kSize);
        const auto labels = shapesOf(scene, Role::temperatureLabel);
        // Turns label positions back into reading numbers: take off the 4 px offset, convert to
        // time, divide by the 10 s step and subtract the five samples without a reading. A label
        // at 80 s gives 80 / 10 - 5 = 3. Rounding removes floating-point error.
        QList<double> at;
        for (const auto &l : labels)
            at << double(qRound(scene.metrics.timeAtX(l.points.first().x() - 4) / 10) - 5);
        QCOMPARE(at, xs);
        // The first reading is 20 °C, and 20 × 9 / 5 + 32 = 68.
        QCOMPARE(labels.first().text, QStringLiteral("68.0°"));
        QCOMPARE(labels.first().fontSize, detailed ? 10.0 : 9.0);
        QVERIFY(labels.first().semiBold);
    }

    void tissueOverlay() {
        // Thirteen samples last 120 s, the same as the tissue series, so both cover the whole
        // plot.
        const DiveProfile p = profileOf(13);
        const TissueLoadSeries high = tissuePeakingAt(150);
        const auto scene = profileChartScene({.profiles = {p}, .tissue = &high}, kSize);
        const QRectF plot = scene.metrics.plot;
        const auto full = shapesOf(scene, Role::fullLoadLine);
        QCOMPARE(full.size(), 1);
        // The scale reaches up to the peak of 150 %, so the 100 % line lies (150 - 100) / 150 =
        // 1/3 of the height below the top, and the leading line touches the top at its middle
        // sample.
        QVERIFY(qFuzzyCompare(full.first().points.first().y(), plot.top() + plot.height() / 3));
        QCOMPARE(shapesOf(scene, Role::fullLoadLabel).first().text, QStringLiteral("100 %M"));
        const auto compartments = shapesOf(scene, Role::tissueLine);
        QCOMPARE(compartments.size(), 16);
        QCOMPARE(compartments.first().paint.color, QColor::fromRgba(profilechart::tissueFirst));
        QCOMPARE(compartments.last().paint.color, QColor::fromRgba(profilechart::tissueLast));
        QCOMPARE(compartments.last().compartment, 15);
        QCOMPARE(shapesOf(scene, Role::leadingTissueLine).first().points[1].y(), plot.top());

        const TissueLoadSeries low = tissuePeakingAt(95);
        // A peak below 100 % doesn't shrink the scale to fit: it ends at 120, which puts the 100 %
        // line (120 - 100) / 120 = 1/6 below the top.
        QCOMPARE(tissuePercentScale(low), 120.0);
        const auto lowScene = profileChartScene({.profiles = {p}, .tissue = &low}, kSize);
        const double y = shapesOf(lowScene, Role::fullLoadLine).first().points.first().y();
        QVERIFY(qFuzzyCompare(y, plot.top() + plot.height() / 6));

        // One sample can't form a line, and then the 100 % line is left out too.
        TissueLoadSeries one = high;
        one.samples.resize(1);
        const auto oneScene = profileChartScene({.profiles = {p}, .tissue = &one}, kSize);
        QVERIFY(shapesOf(oneScene, Role::fullLoadLine).isEmpty());
        QVERIFY(shapesOf(oneScene, Role::tissueLine).isEmpty());
    }

    void picking() {
        const auto m = ProfileChartMetrics::of(false, false, {profileOf(10)}, 0, kSize);
        const double midY = m.plot.center().y();
        // A pointer slightly outside the plot still picks: 5 px to the left gives the first sample
        // and 8 px above is accepted further down, while 10 px to the left and 9 px below are
        // refused.
        QCOMPARE(pickProfileTime(m, QPointF(m.plot.left() - 5, midY)), 0);
        QVERIFY(!pickProfileTime(m, QPointF(m.plot.left() - 10, midY)));
        QVERIFY(!pickProfileTime(m, QPointF(m.plot.center().x(), m.plot.bottom() + 9)));
        // The time under the pointer snaps to a sample: 44 s gives 40 and 46 s gives 50.
        QCOMPARE(pickProfileTime(m, QPointF(m.xForTime(44), midY)), 40);
        QCOMPARE(pickProfileTime(m, QPointF(m.xForTime(46), m.plot.top() - 8)), 50);
        QVERIFY(!pickProfileTime(ProfileChartMetrics::of(false, false, {DiveProfile()}, 0, kSize),
                                 m.plot.center()));
    }

    void noProfile() {
        const auto scene = profileChartScene({}, kSize);
        QVERIFY(scene.empty);
        QVERIFY(scene.shapes.isEmpty());
        QCOMPARE(noProfileText(), QStringLiteral("No profile"));
    }

    void themeInks() {
        const ChartPaint muted{ChartInk::mutedText, QColor(), 0.25};
        const QColor resolved = muted.resolved(Qt::black, QColor(100, 100, 100));
        // rgb() leaves the alpha out, so the opacity is compared separately: 0.25 × 255 = 63.75,
        // rounded to 64.
        QCOMPARE(resolved.rgb(), QColor(100, 100, 100).rgb());
        QCOMPARE(resolved.alpha(), 64);
        const ChartPaint fixed{ChartInk::fixed, QColor::fromRgba(profilechart::rose), 1};
        QCOMPARE(fixed.resolved(Qt::black, Qt::white), QColor::fromRgba(profilechart::rose));
    }

    void nearestAndEvents() {
        DiveProfile p;
        p.points = {{0, 0, {}, {}}, {10, 5, {}, {}}, {20, 8, {}, {}}};
        // Each event belongs to its nearest sample. 14 and the tie at 15 go to the sample at 10 s;
        // 16 and 99, which is past the end, go to the one at 20 s.
        p.events = {{14, "a", {}}, {15, "b", {}}, {16, "c", {}}, {99, "d", {}}};
        QCOMPARE(nearestProfilePoint(p, 15)->t, 10); // a tie goes to the earlier point
        QCOMPARE(nearestProfilePoint(p, -50)->t, 0);
        QVERIFY(!nearestProfilePoint(DiveProfile(), 3));
        QStringList at10;
        for (const auto &e : eventsForSample(p, p.points[1]))
            at10 << e.type;
        QCOMPARE(at10, (QStringList{"a", "b"}));
        QCOMPARE(eventsForSample(p, p.points[2]).size(), 2);
    }

    // The drawing finds nearest samples its own way on ordered profiles; it must land on
    // the same sample as the plain rule, ties and repeated times included.
    void markersSitOnTheNearestSample_data() {
        QTest::addColumn<QList<DiveProfilePoint>>("points");
        const auto at = [](qint64 t, double depth) { return DiveProfilePoint{t, depth, {}, {}}; };
        QTest::newRow("ordered") << QList<DiveProfilePoint>{at(0, 0), at(10, 5), at(20, 8), at(30, 2)};
        // Samples sharing a time differ in depth, so the marker's height reveals which of them was
        // chosen.
        QTest::newRow("repeated times")
            << QList<DiveProfilePoint>{at(0, 0), at(10, 5), at(10, 9), at(20, 8), at(20, 3), at(30, 1)};
        QTest::newRow("out of order") << QList<DiveProfilePoint>{at(20, 8), at(0, 0), at(30, 2), at(10, 5)};
    }
    void markersSitOnTheNearestSample() {
        QFETCH(QList<DiveProfilePoint>, points);
        DiveProfile profile;
        profile.points = points;
        // Covers times before the start and after the end, exact hits, the ties at 5, 15 and 25,
        // and the seconds beside the first two ties.
        const QList<qint64> times{-5, 0, 4, 5, 6, 10, 14, 15, 16, 25, 30, 99};
        for (qint64 t : times)
            profile.events << DiveProfileEvent{t, QStringLiteral("info"), {}};
        for (qint64 selected : times) {
            ProfileChartInput input;
            input.profiles = {profile};
            input.selectedTime = selected;
            const ProfileChartScene scene = profileChartScene(input, kSize);
            // An event dot keeps its own time for x and takes only its depth from the nearest
            // sample. The ring checked below takes both from the sample.
            const auto expected = [&](qint64 t) {
                const auto p = *nearestProfilePoint(profile, double(t));
                return QPointF(scene.metrics.xForTime(double(t)), scene.metrics.yForDepth(p.depthM));
            };
            const auto dots = shapesOf(scene, Role::eventDot);
            QCOMPARE(dots.size(), times.size());
            for (qsizetype i = 0; i < times.size(); ++i)
                QCOMPARE(dots[i].points.first(), expected(times[i]));
            const auto point = *nearestProfilePoint(profile, double(selected));
            const QPointF ring(scene.metrics.xForTime(double(point.t)),
                               scene.metrics.yForDepth(point.depthM));
            QCOMPARE(shapesOf(scene, Role::selectionRing).first().points.first(), ring);
        }
        // The index a hover searches: the same sample as the plain rule at every half second,
        // so ties between two neighbours are met too.
        const ProfileSampleIndex index(profile);
        // Steps of 0.5 are exact in binary, so the loop really meets the ties at 5, 15 and 25 and
        // ends on 35 itself.
        for (double t = -5; t <= 35; t += 0.5) {
            const auto got = index.nearest(t);
            QVERIFY(got);
            const auto want = *nearestProfilePoint(profile, t);
            // Time alone wouldn't tell repeated samples apart, so the depth must agree as well.
            QVERIFY2(got->t == want.t && got->depthM == want.depthM, qPrintable(QString::number(t)));
        }
        QVERIFY(!ProfileSampleIndex(DiveProfile()).nearest(3));
    }

    void clock_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Negative times are shown as zero.
        QTest::newRow("negative") << qint64(-5) << "0:00";
        QTest::newRow("zero") << qint64(0) << "0:00";
        QTest::newRow("245 s") << qint64(245) << "4:05";
        QTest::newRow("last second of the hour") << qint64(3599) << "59:59";
        QTest::newRow("an hour") << qint64(3600) << "1:00:00";
        // 3725 = 3600 + 2 × 60 + 5. Minutes get a leading zero only once there is an hour in
        // front; compare 4:05 above.
        QTest::newRow("3725 s") << qint64(3725) << "1:02:05";
    }
    void clock() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatProfileClock(seconds), text);
    }
};

PELARVINDE_TEST(ProfileChartTest)
#include "tst_profilechart.moc"
