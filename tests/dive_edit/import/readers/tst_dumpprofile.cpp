/*
 * Checks the functions that derive dive figures from samples and the two that apply them to a
 * libdc JSON dump. Stop time, mean depth and tank pressures are first tested on bare point lists.
 * enrichLibdcDump then has to write such figures into a dump where they are lacking, keep the rest
 * of the text, and hand back the same bytes when the dump is unfit. profileFromLibdcDump reads one
 * dive by its index into a profile for display, thinned to 800 points, or gives nothing.
 */
#include "features/dive_edit/import/readers/dumpprofile.h"
#include "features/dive_edit/profile/profilepoints.h"
#include "testregistry.h"

namespace {

QList<DiveProfilePoint> points(std::initializer_list<std::pair<qint64, double>> list) {
    QList<DiveProfilePoint> out;
    for (const auto &[t, d] : list)
        out << DiveProfilePoint{t, d, std::nullopt, std::nullopt};
    return out;
}

// The depth is the same for every point because only the pressures matter to the tests that use
// this.
DiveProfilePoint withPressure(qint64 t, std::optional<double> bar) {
    return {t, 10, std::nullopt, bar};
}

// Sample i stands at 2 * i seconds, so the last of count samples is at (count - 1) * 2. The
// thinning test relies on this to recognise the end of the dive.
QByteArray dumpOfSamples(int count) {
    QByteArray samples;
    for (int i = 0; i < count; ++i) {
        if (i) samples += ',';
        samples += "{\"time_s\":" + QByteArray::number(i * 2) + ",\"depth_m\":5}";
    }
    return "{\"format\":\"pelarvinde.libdc/1\",\"model\":\"Perdix\",\"dives\":[{\"samples\":[" + samples +
           "]}]}";
}

} // namespace

class DumpProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cases pin down the rules: time is added up leg by leg after the last deep point, the leg
    // coming up from depth is not part of it, and a total under 30 s is no stop.
    void stopTime_data() {
        QTest::addColumn<QList<DiveProfilePoint>>("profile");
        QTest::addColumn<qint64>("stop"); // -1: none
        QTest::newRow("29 s of stop") << points({{0, 0}, {100, 10}, {110, 5}, {139, 5}}) << qint64(-1);
        QTest::newRow("30 s of stop") << points({{0, 0}, {100, 10}, {110, 5}, {140, 5}}) << qint64(30);
        QTest::newRow("6.5 m and 6.5 m count")
            << points({{0, 0}, {100, 10}, {110, 6.5}, {140, 6.5}}) << qint64(30);
        QTest::newRow("6.6 m and 6.5 m do not")
            << points({{0, 0}, {100, 10}, {110, 6.6}, {140, 6.5}}) << qint64(-1);
        QTest::newRow("2.4 m counts") << points({{0, 0}, {100, 20}, {101, 2.4}, {131, 2.4}}) << qint64(30);
        // The 7 m point does not count as deep, otherwise the 90 s spent at 5 m would make a stop.
        QTest::newRow("never deeper than 7 m")
            << points({{0, 0}, {100, 7}, {110, 5}, {200, 5}}) << qint64(-1);
        QTest::newRow("deepest at the end") << points({{0, 0}, {100, 5}, {200, 5}, {300, 12}}) << qint64(-1);
        // The 40 s at 5 m come before the 10 m point and are ignored. The 20 s after it are too
        // few.
        QTest::newRow("only the time after the last deep point")
            << points({{0, 0}, {50, 5}, {90, 5}, {100, 10}, {110, 5}, {130, 5}}) << qint64(-1);
        // The leg from 140 back to 120 is dropped, but the point at 120 still starts the next leg:
        // 30 s from 110 to 140 plus 30 s from 120 to 150 make 60. Skipping the point itself would
        // give 40.
        QTest::newRow("steps back in time are left out")
            << points({{0, 0}, {100, 10}, {110, 5}, {140, 5}, {120, 5}, {150, 5}}) << qint64(60);
        // 25 s at 5 m plus the 5 s leg from 5 m to the surface just reach 30.
        QTest::newRow("the surfacing leg counts when shallow enough")
            << points({{0, 0}, {100, 10}, {110, 5}, {135, 5}, {140, 0}}) << qint64(30);
        QTest::newRow("two points") << points({{0, 10}, {100, 5}}) << qint64(-1);
    }
    void stopTime() {
        QFETCH(QList<DiveProfilePoint>, profile);
        QFETCH(qint64, stop);
        const auto got = stopTimeFromPoints(profile);
        if (stop < 0)
            QVERIFY(!got);
        else
            QCOMPARE(got, stop);
    }

    void meanDepth() {
        // Each leg weighs its average depth by its length: 60 s at 5 m and 60 s at 10 m make 900,
        // and 900 / 120 is 7.5. The jump to 40 m takes no time and adds nothing; a plain average
        // of the four depths would be 15.
        QCOMPARE(meanDepthFromPoints(points({{0, 0}, {60, 10}, {120, 10}, {120, 40}})), 7.5);
        QVERIFY(!meanDepthFromPoints(points({{0, 3}})));
        // Two points at the same second span no time, so there is nothing to divide by.
        QVERIFY(!meanDepthFromPoints(points({{5, 3}, {5, 9}})));
    }

    void tankPressures() {
        // The first and last pressures present are taken, and points without one are passed over,
        // even at the end.
        const auto [start, end] =
            tankPressureFromPoints({withPressure(0, 200), withPressure(1, std::nullopt), withPressure(2, 150),
                                    withPressure(3, 90), withPressure(4, std::nullopt)});
        QCOMPARE(start, 200.0);
        QCOMPARE(end, 90.0);
        // A single pressure cannot be both start and end, so neither is given.
        const auto [one, none] =
            tankPressureFromPoints({withPressure(0, 200), withPressure(1, std::nullopt)});
        QVERIFY(!one && !none);
    }

    // The time 150.9 is cut to 150, which shows in the mean: 617.3 + 86.73 + 200 + 25 = 929.03,
    // and over 160 s that is 5.81, where the uncut time would give 5.82. The stop is 40 s at 5 m
    // plus the 10 s surfacing leg. New keys go at the end of the dive, and the event with a bad
    // time neither stops the filling nor is altered.
    void fillsWhatTheDumpLacks() {
        const QByteArray dump =
            R"({"format":"pelarvinde.libdc/1","dives":[{"n":1,"samples":[)"
            R"({"time_s":0,"depth_m":0,"pressure_bar":200},{"time_s":100,"depth_m":12.346},)"
            R"({"time_s":110,"depth_m":5,"pressure_bar":150.5},{"time_s":150.9,"depth_m":5},)"
            R"({"time_s":160,"depth_m":0,"pressure_bar":120}],"events":[{"time_s":"bad"}]}],"serial":"7"})";
        QCOMPARE(enrichLibdcDump(dump),
                 QByteArray(R"({"format":"pelarvinde.libdc/1","dives":[{"n":1,"samples":[)"
                            R"({"time_s":0,"depth_m":0,"pressure_bar":200},{"time_s":100,"depth_m":12.346},)"
                            R"({"time_s":110,"depth_m":5,"pressure_bar":150.5},{"time_s":150.9,"depth_m":5},)"
                            R"({"time_s":160,"depth_m":0,"pressure_bar":120}],"events":[{"time_s":"bad"}],)"
                            R"("max_depth_m":12.35,"duration_s":160,"mean_depth_m":5.81,"stop_time_s":50,)"
                            R"("cylinders":[{"start_bar":200.0,"end_bar":120.0}]}],"serial":"7"})"));
    }

    void keepsWhatTheDumpHas_data() {
        QTest::addColumn<QByteArray>("dive");
        QTest::addColumn<QByteArray>("filled");
        // These samples give a maximum of 10 m, 60 s, pressures from 200 to 100 bar and no stop,
        // so a filled value in the cases below can be traced back to them.
        const QByteArray samples = R"("samples":[{"time_s":0,"depth_m":0,"pressure_bar":200},)"
                                   R"({"time_s":60,"depth_m":10,"pressure_bar":100}])";
        QTest::newRow("a zero maximum depth is a number")
            << R"({"max_depth_m":0,"duration_s":9,"mean_depth_m":1,)" + samples + "}"
            << R"({"max_depth_m":0,"duration_s":9,"mean_depth_m":1,)" + samples +
                   R"(,"cylinders":[{"start_bar":200.0,"end_bar":100.0}]})";
        QTest::newRow("a text in place of a number is replaced where it stands")
            << R"({"max_depth_m":"deep","duration_s":null,"mean_depth_m":2,)" + samples + "}"
            << R"({"max_depth_m":10.0,"duration_s":60,"mean_depth_m":2,)" + samples +
                   R"(,"cylinders":[{"start_bar":200.0,"end_bar":100.0}]})";
        QTest::newRow("a stored stop time stays when the samples show none")
            << R"({"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"stop_time_s":180,)" + samples + "}"
            << R"({"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"stop_time_s":180,)" + samples +
                   R"(,"cylinders":[{"start_bar":200.0,"end_bar":100.0}]})";
        // One cylinder with both pressures is enough to keep the list as it stands, including the
        // empty entry before it.
        QTest::newRow("one full cylinder keeps the list")
            << R"({"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"cylinders":[{},{"start_bar":210,"end_bar":60}],)" +
                   samples + "}"
            << R"({"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"cylinders":[{},{"start_bar":210,"end_bar":60}],)" +
                   samples + "}";
        // A cylinder with just one of its two pressures does not count as filled. The whole list
        // gives way to a single new entry, so the size is lost too.
        QTest::newRow("cylinders without pressures are replaced")
            << R"({"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"cylinders":[{"start_bar":null,"end_bar":50},{"size":12}],)" +
                   samples + "}"
            << R"({"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"cylinders":[{"start_bar":200.0,"end_bar":100.0}],)" +
                   samples + "}";
        QTest::newRow("without two sample pressures the cylinders stay")
            << QByteArray(
                   R"({"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"cylinders":[{"size":12}],)"
                   R"("samples":[{"time_s":0,"depth_m":0,"pressure_bar":200},{"time_s":60,"depth_m":10}]})")
            << QByteArray(
                   R"({"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"cylinders":[{"size":12}],)"
                   R"("samples":[{"time_s":0,"depth_m":0,"pressure_bar":200},{"time_s":60,"depth_m":10}]})");
        // Without samples there is nothing to work from, so even the text standing in for a depth
        // stays.
        QTest::newRow("a dive without samples is not touched")
            << QByteArray(R"({"samples":null,"max_depth_m":"x"})")
            << QByteArray(R"({"samples":null,"max_depth_m":"x"})");
        // Entries without a numeric time are skipped one by one. That differs from a readable
        // point with a text temperature, which makes the whole dump unfit.
        QTest::newRow("samples that are not readable points count as none")
            << QByteArray(R"({"samples":[1,{"time_s":"0","depth_m":3},{"depth_m":4}]})")
            << QByteArray(R"({"samples":[1,{"time_s":"0","depth_m":3},{"depth_m":4}]})");
    }
    void keepsWhatTheDumpHas() {
        QFETCH(QByteArray, dive);
        QFETCH(QByteArray, filled);
        // The wrapper has no format key, so these cases also show that filling does not ask for
        // one.
        QCOMPARE(enrichLibdcDump(R"({"dives":[)" + dive + "]}"), QByteArray(R"({"dives":[)" + filled + "]}"));
    }

    // The filled dump is the dump's own text with the values written in, unless a key
    // stands twice (or escaped) in a dive or at the top, where the text is written anew as
    // the tree reads it (the last of a repeated key).
    void fillsWriteIntoTheDumpsOwnText_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<QByteArray>("filled");
        const QByteArray samples = R"([{"time_s":0,"depth_m":0,"pressure_bar":200},)"
                                   R"({"time_s":60,"depth_m":10,"pressure_bar":100}])";
        const QByteArray cylinders = R"("cylinders":[{"start_bar":200.0,"end_bar":100.0}])";
        // Only the text "deep" is exchanged and the cylinders added right after the samples,
        // before the space that precedes the brace. The number 1E0 keeps its form, and the
        // brackets and quotes inside the note must not be taken for structure.
        QTest::newRow("white space and number forms stay as written")
            << "{ \"dives\" : [ {\"max_depth_m\" : \"deep\" , \"duration_s\":9 ,\"mean_depth_m\":1E0,\n"
               " \"samples\" : " + samples + " } ,\n {\"note\":\"a \\\"quoted\\\" [word]\"} ] , \"serial\": 7 }"
            << "{ \"dives\" : [ {\"max_depth_m\" : 10.0 , \"duration_s\":9 ,\"mean_depth_m\":1E0,\n"
               " \"samples\" : " + samples + "," + cylinders + " } ,\n {\"note\":\"a \\\"quoted\\\" [word]\"} ] , \"serial\": 7 }";
        // The first and third dives both grow, so a place found in the third must still be right
        // after text has been added ahead of it.
        QTest::newRow("a dive between filled ones stays as it is")
            << R"({"dives":[{"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"samples":)" + samples +
                   R"(},{"samples":[]},{"duration_s":"x","max_depth_m":1,"mean_depth_m":1,"samples":)" + samples + "}]}"
            << R"({"dives":[{"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"samples":)" + samples + "," + cylinders +
                   R"(},{"samples":[]},{"duration_s":60,"max_depth_m":1,"mean_depth_m":1,"samples":)" + samples + "," +
                   cylinders + "}]}";
        // The key keeps its first place and takes its last value, so n is written once, as 2.
        QTest::newRow("a key twice in a dive")
            << R"({"dives":[{"n":1,"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"n":2,"samples":)" + samples + "}]}"
            << R"({"dives":[{"n":2,"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"samples":)" + samples + "," +
                   cylinders + "}]}";
        QTest::newRow("an escaped key in a dive")
            << R"({"dives":[{"max_depth_m":1,"dura\u0074ion_s":"x","mean_depth_m":1,"samples":)" + samples + "}]}"
            << R"({"dives":[{"max_depth_m":1,"duration_s":60,"mean_depth_m":1,"samples":)" + samples + "," +
                   cylinders + "}]}";
        // The later list replaces the empty one but stands in its place, ahead of n.
        QTest::newRow("the dives twice")
            << R"({"dives":[],"n":1,"dives":[{"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"samples":)" + samples +
                   "}]}"
            << R"({"dives":[{"max_depth_m":1,"duration_s":9,"mean_depth_m":1,"samples":)" + samples + "," + cylinders +
                   R"(}],"n":1})";
    }
    void fillsWriteIntoTheDumpsOwnText() {
        QFETCH(QByteArray, dump);
        QFETCH(QByteArray, filled);
        QCOMPARE(enrichLibdcDump(dump), filled);
    }

    void badDumpsComeBackUnchanged_data() {
        QTest::addColumn<QByteArray>("dump");
        // The first dive could be filled, yet it is left alone too: one unfit dive holds back the
        // entire dump, so no half-filled text comes out.
        QTest::newRow("a text temperature in the second dive")
            << QByteArray(R"({"dives":[{"samples":[{"time_s":0,"depth_m":3},{"time_s":9,"depth_m":1}]},)"
                          R"({"samples":[{"time_s":0,"depth_m":3,"temp_c":"warm"}]}]})");
        QTest::newRow("a text pressure")
            << QByteArray(R"({"dives":[{"samples":[{"time_s":0,"depth_m":3,"pressure_bar":"1"}]}]})");
        // A text as a cylinder pressure makes the dump unfit, unlike a text as the maximum depth,
        // which is simply replaced.
        QTest::newRow("a text cylinder pressure") << QByteArray(
            R"({"dives":[{"cylinders":[{"start_bar":"200"}],"samples":[{"time_s":0,"depth_m":3}]}]})");
        QTest::newRow("samples that are not a list")
            << QByteArray(R"({"dives":[{"samples":{"time_s":0,"depth_m":3}}]})");
        QTest::newRow("no dives list") << QByteArray(R"({"dives":{}})");
        QTest::newRow("not an object") << QByteArray(R"([{"dives":[]}])");
        // The byte C3 opens a two-byte character and 28 cannot continue it. Apart from that the
        // JSON is well formed.
        QTest::newRow("malformed UTF-8") << QByteArray(
            "{\"model\":\"\xC3\x28\",\"dives\":[{\"samples\":[{\"time_s\":0,\"depth_m\":3}]}]}");
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\"dives\":[{\"samples\":[{\"time_s\":0,\"depth_m\":3}]}]}");
        QTest::newRow("not JSON") << QByteArray("dives");
    }
    void badDumpsComeBackUnchanged() {
        QFETCH(QByteArray, dump);
        QCOMPARE(enrichLibdcDump(dump), dump);
    }

    // The dive asked for is the second one, after a dive without samples, yet the position
    // expected in the profile is 0: the index chooses the dive and is not carried over.
    void profileOfOneDive() {
        const QByteArray dump =
            R"({"model":"Perdix","dives":[{"samples":[]},{"samples":[)"
            R"({"time_s":0,"depth_m":0,"temp_c":24.5},{"time_s":30.7,"depth_m":8.25,"pressure_bar":190}],)"
            R"("events":[{"time_s":30,"type":"gaschange","name":"EAN32"},{"time_s":31},{"type":"x"},7]}]})";
        const auto profile = profileFromLibdcDump(dump, 1);
        QVERIFY(profile);
        QCOMPARE(profile->diveId, QStringLiteral("pending"));
        QVERIFY(!profile->computerId);
        QCOMPARE(profile->sampleCount, 2);
        QVERIFY(!profile->downsampled);
        QCOMPARE(profile->label, QStringLiteral("Perdix"));
        QCOMPARE(profile->position, 0);
        // The time 30.7 is cut to 30, and an absent temperature or pressure stays empty rather
        // than becoming zero.
        QCOMPARE(profile->points,
                 (QList<DiveProfilePoint>{{0, 0, 24.5, std::nullopt}, {30, 8.25, std::nullopt, 190}}));
        // An event without a type becomes "info", while the one without a time and the bare 7 are
        // left out.
        QCOMPARE(profile->events,
                 (QList<DiveProfileEvent>{{30, QStringLiteral("gaschange"), QStringLiteral("EAN32")},
                                          {31, QStringLiteral("info"), std::nullopt}}));
        // A label passed in takes precedence over the dump's model.
        QCOMPARE(profileFromLibdcDump(dump, 1, QStringLiteral("Computer 2"))->label,
                 QStringLiteral("Computer 2"));
    }

    void noProfile_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<int>("index");
        const QByteArray one = R"({"dives":[{"samples":[{"time_s":0,"depth_m":1}]}]})";
        QTest::newRow("index past the end") << one << 1;
        QTest::newRow("negative index") << one << -1;
        QTest::newRow("a dive without points") << QByteArray(R"({"dives":[{"samples":[]}]})") << 0;
        QTest::newRow("a dive that is not an object") << QByteArray(R"({"dives":[[]]})") << 0;
        // An event lacking a type is accepted, but a type of the wrong kind costs the whole
        // profile. The same holds for the model and the temperature below.
        QTest::newRow("an event type that is not a text")
            << QByteArray(
                   R"({"dives":[{"samples":[{"time_s":0,"depth_m":1}],"events":[{"time_s":0,"type":3}]}]})")
            << 0;
        QTest::newRow("a model that is not a text")
            << QByteArray(R"({"model":5,"dives":[{"samples":[{"time_s":0,"depth_m":1}]}]})") << 0;
        QTest::newRow("a text temperature")
            << QByteArray(R"({"dives":[{"samples":[{"time_s":0,"depth_m":1,"temp_c":"x"}]}]})") << 0;
    }
    void noProfile() {
        QFETCH(QByteArray, dump);
        QFETCH(int, index);
        QVERIFY(!profileFromLibdcDump(dump, index));
    }

    void longProfilesAreThinned() {
        const auto kept = profileFromLibdcDump(dumpOfSamples(800), 0);
        // 800 is the most points a profile keeps, so this dump comes through whole.
        QCOMPARE(kept->points.size(), 800);
        QCOMPARE(kept->sampleCount, 800);

        // 801 is the smallest count that needs thinning: just one sample may go, where careless
        // rounding could easily pick a neighbour twice. 5000 tests wide steps.
        for (const int count : {801, 5000}) {
            const auto thinned = profileFromLibdcDump(dumpOfSamples(count), 0);
            QCOMPARE(thinned->points.size(), 800);
            // The count stays that of the dump, not of the points kept.
            QCOMPARE(thinned->sampleCount, count);
            QCOMPARE(thinned->points.first().t, 0);
            // The end of the dive must survive the thinning: 1600 s for 801 samples and 9998 s for
            // 5000.
            QCOMPARE(thinned->points.last().t, qint64(count - 1) * 2);
            // Times in the dump rise strictly, so two equal times here would mean that one sample
            // was picked twice.
            for (qsizetype i = 1; i < thinned->points.size(); ++i)
                QVERIFY2(thinned->points[i].t > thinned->points[i - 1].t, "repeated or out of order");
        }
    }
};

PELARVINDE_TEST(DumpProfileTest)
#include "tst_dumpprofile.moc"
