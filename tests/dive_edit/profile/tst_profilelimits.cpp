#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/inputlimits.h"
#include "features/dive_edit/import/readers/dumpprofile.h"
#include "features/dive_edit/import/readers/htmprofile.h"
#include "features/dive_edit/profile/profilepoints.h"
#include "features/dive_edit/profile/profiletablestate.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <limits>

namespace {

constexpr qint64 kMaxSeconds = std::numeric_limits<qint64>::max();
constexpr qint64 kMinSeconds = std::numeric_limits<qint64>::min();

QList<DiveProfilePoint> limitPoints(std::initializer_list<std::pair<qint64, double>> list) {
    QList<DiveProfilePoint> out;
    for (const auto &[t, d] : list)
        out << DiveProfilePoint{t, d, std::nullopt, std::nullopt};
    return out;
}

QList<qint64> limitTimes(const QList<DiveProfilePoint> &points) {
    QList<qint64> out;
    for (const auto &p : points)
        out << p.t;
    return out;
}

QByteArray limitDump(const QByteArray &samples, const QByteArray &events = "[]") {
    return R"({"format":"pelarvinde.libdc/1","model":"M","dives":[{"samples":)" + samples + R"(,"events":)" +
           events + "}]}";
}

QByteArray limitTable(const QList<QByteArray> &rows) {
    QByteArray html = "<table><tr><th>Time [sec]</th><th>Depth [m]</th></tr>";
    for (const QByteArray &row : rows) {
        const auto cells = row.split('|');
        html += "<tr><td>" + cells[0] + "</td><td>" + cells[1] + "</td></tr>";
    }
    return html + "</table>";
}

} // namespace

// Times, depths and counts from files, answers and typed rows are held to what a real dive
// can be before anything adds or multiplies them; beyond, a value is read like a malformed one.
class ProfileLimitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Steps between times near either end of the range, or a mean over them, would overflow.
    void summariesPassOverPointsBeyondADive_data() {
        QTest::addColumn<QList<DiveProfilePoint>>("points");
        QTest::addColumn<double>("mean");  // -1: none
        QTest::addColumn<qint64>("stopS"); // -1: none
        QTest::newRow("mean over the largest times")
            << limitPoints({{0, 0}, {100, 10}, {200, 10}, {kMaxSeconds, 10}, {kMinSeconds, 10}}) << 7.5
            << qint64(-1);
        QTest::newRow("only times beyond a dive")
            << limitPoints({{kMinSeconds, 5}, {kMaxSeconds, 5}, {kMaxSeconds, 5}}) << -1.0 << qint64(-1);
        QTest::newRow("stop total from the far past to the far future")
            << limitPoints({{0, 10}, {60, 10}, {120, 5}, {kMinSeconds, 5}, {kMaxSeconds, 5}, {300, 0}}) << 5.0
            << qint64(180);
        QTest::newRow("a depth no dive reaches")
            << limitPoints({{0, 0}, {100, 10}, {150, 1e300}, {200, 10}}) << 7.5 << qint64(-1);
        QTest::newRow("the longest dive itself")
            << limitPoints({{0, 10}, {kLongestDiveS, 10}}) << 10.0 << qint64(-1);
    }
    void summariesPassOverPointsBeyondADive() {
        QFETCH(QList<DiveProfilePoint>, points);
        QFETCH(double, mean);
        QFETCH(qint64, stopS);
        QCOMPARE(meanDepthFromPoints(points).value_or(-1), mean);
        QCOMPARE(stopTimeFromPoints(points).value_or(-1), stopS);
    }

    // In a dump, a sample or event at such a time is skipped like one without a time.
    void dumpTimesBeyondADiveAreSkipped() {
        const QByteArray dump = limitDump(
            R"([{"time_s":0,"depth_m":0},{"time_s":60,"depth_m":10},{"time_s":1e300,"depth_m":5},)"
            R"({"time_s":-9.3e18,"depth_m":5},{"time_s":18446744073709551615,"depth_m":5},)"
            R"({"time_s":-9223372036854775808,"depth_m":5},{"time_s":90,"depth_m":20000},)"
            R"({"time_s":172801,"depth_m":5},{"time_s":120.9,"depth_m":0}])",
            R"([{"time_s":1e300,"type":"a"},{"time_s":-172800,"type":"b"},{"time_s":9223372036854775807}])");
        const auto profile = profileFromLibdcDump(dump, 0);
        QVERIFY(profile);
        QCOMPARE(limitTimes(profile->points), (QList<qint64>{0, 60, 120}));
        QCOMPARE(profile->events.size(), 1);
        QCOMPARE(profile->events.first().type, QStringLiteral("b"));

        const Json filled = json::parse(enrichLibdcDump(dump))["dives"][0];
        QCOMPARE(filled["duration_s"].get<qint64>(), qint64(120));
        QCOMPARE(filled["max_depth_m"].get<double>(), 10.0);
        QCOMPARE(filled["mean_depth_m"].get<double>(), 5.0);
    }

    // More samples than one profile holds spoil the dump, however few bytes they take.
    void tooManySamplesSpoilTheDump() {
        QByteArray samples = "[";
        for (qsizetype i = 0; i <= kMostProfileSamples; ++i)
            samples += i == 0 ? "0" : ",0";
        samples += "]";
        const QByteArray dump = limitDump(samples);
        QCOMPARE(enrichLibdcDump(dump), dump);
        QVERIFY(!profileFromLibdcDump(dump, 0));
    }

    // An exported table's clock or step beyond a dive is skipped like a cell that is no
    // time; the steps after it go on from the last readable row.
    void tableExportTimesBeyondADiveAreSkipped() {
        const auto profile = parsePelarvindeHtmProfile(
            limitTable({"0 (0:00)|0", "999999999999999999 (999999999999999999:0)|5", "60 (1:00)|10",
                        "9000000000000000000|5", "9000000000000000000|5", "30|8", "10 (2880:01)|3", "40|20000",
                        "-172801|4", "60 (2880:00)|1"}));
        QVERIFY(profile);
        QCOMPARE(limitTimes(profile->points), (QList<qint64>{0, 60, 90, 172800}));
    }

    void typedTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds"); // -1: no time
        QTest::newRow("huge minutes") << QStringLiteral("999999999999999999:0") << qint64(-1);
        QTest::newRow("huge seconds") << QStringLiteral("0:999999999999999999") << qint64(-1);
        QTest::newRow("huge bare seconds") << QStringLiteral("9223372036854775807") << qint64(-1);
        QTest::newRow("past the longest dive") << QStringLiteral("2880:01") << qint64(-1);
        QTest::newRow("the longest dive") << QStringLiteral("2880:00") << kLongestDiveS;
        QTest::newRow("the longest dive in seconds") << QStringLiteral("172800") << kLongestDiveS;
    }
    void typedTimes() {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        QCOMPARE(DiveProfileTableState::parseTime(text).value_or(-1), seconds);
    }

    // A row typed with such a time is dropped like one without a time, and the row added
    // after it starts over from nothing.
    void aTypedTimeBeyondADiveIsNoTime() {
        DiveProfile stored;
        stored.points << DiveProfilePoint{0, 0.0, std::nullopt, std::nullopt};
        DiveProfileTableState table(stored, false, false, false);
        table.addRow();
        table.setCell(1, DiveProfileTableState::TimeField, QStringLiteral("999999999999999999:0"));
        table.setCell(1, DiveProfileTableState::DepthField, QStringLiteral("12"));
        table.addRow();
        QCOMPARE(table.cell(2, DiveProfileTableState::TimeField), QStringLiteral("0:30"));
        table.setCell(2, DiveProfileTableState::DepthField, QStringLiteral("1e300"));
        QSignalSpy applied(&table, &DiveProfileTableState::applied);
        QVERIFY(table.apply());
        QCOMPARE(limitTimes(applied.first().first().value<DiveProfile>().points), QList<qint64>{0});
    }
};

PELARVINDE_TEST(ProfileLimitsTest)
#include "tst_profilelimits.moc"
