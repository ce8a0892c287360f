/*
 * Tests the reader that turns an HTML table of dive samples into a profile. Pages come from
 * table() or are written by hand, and are read along two routes: parsePelarvindeHtmProfile gives a
 * DiveProfile, pelarvindeHtmToLibdcDump gives JSON text in the pelarvinde.libdc/1 format. The
 * slots pin down how cells become numbers, which rows are dropped, what counts as an event and
 * when there is no profile at all. They share no state, so their order does not matter.
 */
#include "features/dive_edit/import/readers/htmprofile.h"
#include "testregistry.h"

namespace {

// Cells are joined by '|' in the arguments, so a cell cannot hold that character itself. They go
// into the page unescaped, which lets a test pass bold tags or entities as a real export would
// hold them. An empty part still yields an empty cell, so later columns keep their place.
QByteArray table(const QByteArray &header, const QList<QByteArray> &rows) {
    QByteArray html = "<html><body><table>\n<tr>";
    for (const QByteArray &cell : header.split('|'))
        html += "<th>" + cell + "</th>";
    html += "</tr>\n";
    for (const QByteArray &row : rows) {
        html += "<tr class=\"s\">";
        for (const QByteArray &cell : row.split('|'))
            html += "<td>" + cell + "</td>";
        html += "</tr>\n";
    }
    return html + "</table></body></html>";
}

QList<qint64> times(const DiveProfile &p) {
    QList<qint64> out;
    for (const auto &point : p.points)
        out << point.t;
    return out;
}

} // namespace

class HtmProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dumpOfAnExport() {
        const QByteArray html =
            table("Time [sec]|Depth [m]|Temp [&deg;C]|Pressure [bar]|Information|Tank",
                  {"0 (0:00)|0,0|0|200|-|T1", "10 (0:10)|<b>12,5</b>|21,5||Deco &amp; stop|T1",
                   "abc|5|20|150||T1", "20 (0:20)|5|22|150|n/a|T2", "30"});
        QVERIFY(looksLikePelarvindeHtmProfile(html));
        // Three of the five rows survive: "abc" is no time and "30" has no depth cell. A
        // temperature of 0 and a blank pressure are left out of their samples, while a depth of 0
        // is kept. The mean depth is weighted by time: (0 + 12.5) / 2 * 10 s plus (12.5 + 5) / 2 *
        // 10 s is 150, and 150 / 20 s gives 7.5.
        QCOMPARE(pelarvindeHtmToLibdcDump(html),
                 QByteArray(R"({"format":"pelarvinde.libdc/1","model":"Pelarvinde","dives":[{"samples":[)"
                            R"({"time_s":0,"depth_m":0.0,"pressure_bar":200.0},)"
                            R"({"time_s":10,"depth_m":12.5,"temp_c":21.5},)"
                            R"({"time_s":20,"depth_m":5.0,"temp_c":22.0,"pressure_bar":150.0}],)"
                            R"("events":[{"time_s":10,"type":"info","name":"Deco & stop"},)"
                            R"({"time_s":20,"type":"info","name":"T2"}],)"
                            R"("max_depth_m":12.5,"duration_s":20,"mean_depth_m":7.5,)"
                            R"("cylinders":[{"start_bar":200.0,"end_bar":150.0}]}]})"));

        const auto profile = parsePelarvindeHtmProfile(html);
        QCOMPARE(profile->diveId, QStringLiteral("pending"));
        QCOMPARE(profile->label, QStringLiteral("Pelarvinde"));
        QCOMPARE(profile->sampleCount, 3);
        QVERIFY(!profile->downsampled);
    }

    void samplesWithoutTemperatureOrPressure() {
        // The second 5 is a step, so the samples lie at 5 s and 10 s. The duration is the last
        // time, 10, and not the span of 5 between the samples. Without any pressure the
        // "cylinders" key is absent, whereas "events" stays as an empty list.
        const QByteArray html = table("time [sec]|depth [m]", {"5|3", "5|4"});
        QCOMPARE(pelarvindeHtmToLibdcDump(html),
                 QByteArray(R"({"format":"pelarvinde.libdc/1","model":"Pelarvinde","dives":[{"samples":[)"
                            R"({"time_s":5,"depth_m":3.0},{"time_s":10,"depth_m":4.0}],"events":[],)"
                            R"("max_depth_m":4.0,"duration_s":10,"mean_depth_m":3.5}]})"));
    }

    void cells_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<double>>("depths");
        // The clock wins over the number before it: "99 (1:05)" is 65 s, not 99.
        QTest::newRow("clock in parentheses")
            << table("Time|Depth", {"10 (0:10)|1", "20 (0:20)|2", "99 (1:05)|3"}) << QList<qint64>{10, 20, 65}
            << QList<double>{1, 2, 3};
        QTest::newRow("plain steps add up") << table("Time|Depth", {"10|1", "10 s|2", " 10 |3"})
                                            << QList<qint64>{10, 20, 30} << QList<double>{1, 2, 3};
        QTest::newRow("decimal commas and group blanks")
            << table("Time|Depth", {"1|12,5", "1|1 234,5", "1|&nbsp;7.25 "}) << QList<qint64>{1, 2, 3}
            << QList<double>{12.5, 1234.5, 7.25};
        // A row whose depth cannot be read must not advance the time either. Of the five rows only
        // the first and last count, so the last lies at 10 + 10 = 20 s and not at 40 or 50.
        QTest::newRow("unreadable rows leave the clock alone")
            << table("Time|Depth", {"10|1", "x|2", "10|", "10|deep", "10|4"}) << QList<qint64>{10, 20}
            << QList<double>{1, 4};
        QTest::newRow("columns found by their words in any case")
            << table("Nr|DEPTH (m)|Elapsed TIME", {"1|3|60", "2|4|60"}) << QList<qint64>{60, 120}
            << QList<double>{3, 4};
    }
    void cells() {
        QFETCH(QByteArray, html);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<double>, depths);
        const auto profile = parsePelarvindeHtmProfile(html);
        QVERIFY(profile);
        // The fetched variable hides the helper of the same name, hence the leading "::".
        QCOMPARE(::times(*profile), times);
        QList<double> got;
        for (const auto &p : profile->points)
            got << p.depthM;
        QCOMPARE(got, depths);
    }

    void zeroMeansNotMeasured() {
        const auto profile = parsePelarvindeHtmProfile(
            table("Time|Depth|Temp|Pressure", {"1|3|0|0", "1|3|0,0|0.0", "1|3|-1,5|12"}));
        QVERIFY(!profile->points[0].tempC && !profile->points[0].pressureBar);
        QVERIFY(!profile->points[1].tempC && !profile->points[1].pressureBar);
        QCOMPARE(profile->points[2].tempC, -1.5);
        QCOMPARE(profile->points[2].pressureBar, 12.0);
    }

    void events() {
        const auto profile =
            parsePelarvindeHtmProfile(table("Time|Depth|Information|Warning|Alarm|Tank",
                                            {"1|3|-|n/a|NO MEMO given|T1", "1|3|no photo|No point|ascent|T1",
                                             "1|3|note|deco|| T2 ", "1|3|||n/A|T2", "1|3||||-"}));
        // Placeholder texts give no event, whatever their case. The first tank, T1, is only the
        // starting point; an event comes when the tank differs from the last one named, so T2 is
        // reported once, at 3 s, and the closing "-" is no change. Within one row the info and
        // warning columns come before the tank.
        QCOMPARE(profile->events,
                 (QList<DiveProfileEvent>{{2, QStringLiteral("alarm"), QStringLiteral("ascent")},
                                          {3, QStringLiteral("info"), QStringLiteral("note")},
                                          {3, QStringLiteral("warning"), QStringLiteral("deco")},
                                          {3, QStringLiteral("info"), QStringLiteral("T2")}}));
    }

    void noProfile_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::newRow("only a header") << table("Time [sec]|Depth [m]", {});
        QTest::newRow("no depth column") << table("Time [sec]|Temp", {"1|20"});
        QTest::newRow("no readable row") << table("Time [sec]|Depth [m]", {"x|1", "1|y"});
        // The text holds both column titles with their units, so finding those words is not
        // enough; there has to be a table.
        QTest::newRow("no table") << QByteArray("<p>time [sec] depth [m]</p>");
        QTest::newRow("empty") << QByteArray();
    }
    void noProfile() {
        QFETCH(QByteArray, html);
        QVERIFY(!parsePelarvindeHtmProfile(html));
        QVERIFY(!pelarvindeHtmToLibdcDump(html));
    }

    void oneRowIsAProfile() {
        const auto profile = parsePelarvindeHtmProfile(table("Time [sec]|Depth [m]", {"4|2"}));
        QCOMPARE(profile->points.size(), 1);
    }

    void recognised() {
        QVERIFY(looksLikePelarvindeHtmProfile("<td>DEPTH [M]</td><td>Time [Sec]</td>"));
        // Both titles need their units here, although the reader itself also accepts bare "Time"
        // and "Depth" headers.
        QVERIFY(!looksLikePelarvindeHtmProfile("<td>depth [m]</td><td>time</td>"));
        QVERIFY(!looksLikePelarvindeHtmProfile(QByteArray()));
    }

    void latin1File() {
        // The bytes B0, E9, E0 and EE stand alone here, which is not valid UTF-8, so the text has
        // to be read as Latin-1. The literal is broken after \xB0 because the C that follows is a
        // hex digit and would be drawn into the escape.
        const QByteArray html =
            "<table><tr><th>Time [sec]</th><th>Depth [m]</th><th>Temp [\xB0"
            "C]</th><th>Information</th></tr>"
            "<tr><td>5</td><td>3</td><td>20</td><td>Caf\xE9 \xE0 l'\xEEle</td></tr></table>";
        QVERIFY(decodePelarvindeHtm(html).contains(QStringLiteral("Temp [°C]")));
        const auto profile = parsePelarvindeHtmProfile(html);
        QVERIFY(profile);
        QCOMPARE(profile->events.first().name, QStringLiteral("Café à l'île"));
        // Valid UTF-8 must still be read as such: C3 A9 is one letter, not two Latin-1 ones.
        QCOMPARE(decodePelarvindeHtm("Caf\xC3\xA9"), QStringLiteral("Café"));
    }
};

PELARVINDE_TEST(HtmProfileTest)
#include "tst_htmprofile.moc"
