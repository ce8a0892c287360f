/*
 * Checks how a libdc dump is recognised and how it is turned into typed dives. looksLikeLibdcJson
 * and readLibdcDump get the same bytes: both must refuse what lacks the right top-level format,
 * while a dump with malformed dives is recognised but not read. Inside a dive, faults weigh
 * differently: an incomplete sample or a duration of the wrong type is left out, whereas a wrongly
 * typed temperature or a time out of range makes the reader return nothing for the whole dump.
 */
#include "data/libdcdump.h"
#include "testregistry.h"

#include <limits>

class LibdcDumpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recognisesDumps_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dump");
        QTest::newRow("minimal") << QByteArray(R"({"format":"pelarvinde.libdc/1"})") << true;
        // The format inside extra must not override the one at the top, and a blank after the
        // colon makes no difference.
        QTest::newRow("saved dump") << QByteArray(R"({"format": "pelarvinde.libdc/1", "model": "Perdix",
            "dives": [{"samples": [{"time_s": 0, "depth_m": 0.0}], "extra": {"format": "x"}}]})")
                                    << true;
        QTest::newRow("nested format does not count")
            << QByteArray(R"({"dives":[{"format":"pelarvinde.libdc/1"}]})") << false;
        QTest::newRow("last of a repeated key")
            << QByteArray(R"({"format":"x","format":"pelarvinde.libdc/1"})") << true;
        QTest::newRow("repeated key, wrong last")
            << QByteArray(R"({"format":"pelarvinde.libdc/1","format":"x"})") << false;
        QTest::newRow("other version") << QByteArray(R"({"format":"pelarvinde.libdc/2"})") << false;
        QTest::newRow("other case") << QByteArray(R"({"format":"Pelarvinde.libdc/1"})") << false;
        QTest::newRow("not text") << QByteArray(R"({"format":["pelarvinde.libdc/1"]})") << false;
        QTest::newRow("array") << QByteArray(R"([{"format":"pelarvinde.libdc/1"}])") << false;
        QTest::newRow("text") << QByteArray(R"("pelarvinde.libdc/1")") << false;
        // The right format has been read by the time the text breaks off, yet only a complete JSON
        // text counts.
        QTest::newRow("truncated") << QByteArray(R"({"format":"pelarvinde.libdc/1","dives":[)") << false;
        QTest::newRow("trailing garbage") << QByteArray(R"({"format":"pelarvinde.libdc/1"} x)") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\"format\":\"pelarvinde.libdc/1\"}") << false;
        QTest::newRow("invalid utf-8")
            << QByteArray("{\"format\":\"pelarvinde.libdc/1\",\"model\":\"\xC3\x28\"}") << false;
        QTest::newRow("binary dump") << QByteArray("\x00\x01\x02\xFF", 4) << false;
        // A 200 KB file whose nesting would overflow the stack once read whole.
        QTest::newRow("nested 90,000 deep")
            << QByteArray(R"({"format":"pelarvinde.libdc/1","dives":[{"x":)") + QByteArray(90000, '[') +
                   QByteArray(90000, ']') + "}]}"
            << false;
        const QString text = QStringLiteral(R"({"format":"pelarvinde.libdc/1"})");
        // utf16() gives two-byte units in the machine's own order, hence size() * 2 bytes.
        QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QTest::newRow("utf-16") << utf16 << false;
        QTest::newRow("utf-16 with mark") << (QByteArray("\xFF\xFE") + utf16) << false;
    }
    void recognisesDumps() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dump);
        QCOMPARE(looksLikeLibdcJson(bytes), dump);
        QCOMPARE(readLibdcDump(bytes).has_value(), dump);
    }

    void readsDives() {
        const auto dump =
            readLibdcDump(R"({"format":"pelarvinde.libdc/1","model":"Teric","serial":12345,"dives":[
            {"samples":[{"time_s":0,"depth_m":0},{"time_s":10.9,"depth_m":3.5,"temp_c":24.5,"pressure_bar":200},
                        {"time_s":"20","depth_m":5},{"depth_m":6},{"time_s":30,"depth_m":null},{"time_s":40,"depth_m":4}],
             "events":[{"time_s":12,"type":"warning","name":"ascent"},{"time_s":15},{"type":"info"}],
             "max_depth_m":5.5,"duration_s":"40","mean_depth_m":3,"stop_time_s":180.7,
             "cylinders":[{"start_bar":200,"end_bar":"50"},7],
             "fingerprint":" AB01Cd ","started_at":"2024-05-01T10:23:00"},
            {"fingerprint":"abc","started_at":"yesterday","note":"kept as it is"}
        ]})");
        QVERIFY(dump);
        QCOMPARE(dump->model, std::optional(QStringLiteral("Teric")));
        QCOMPARE(dump->serial, std::optional(QStringLiteral("12345")));
        QCOMPARE(dump->dives.size(), 2);

        const LibdcDive &first = dump->dives[0];
        // Six samples are written and three kept, those at 0, 10.9 and 40. A time given as text,
        // no time, and a null depth each cost only their own sample.
        QCOMPARE(first.samples.size(), 3);
        // Fractions of a second are cut off, not rounded: 10.9 gives 10.
        QCOMPARE(first.samples[1].timeS, 10);
        QCOMPARE(first.samples[1].depthM, 3.5);
        QCOMPARE(first.samples[1].tempC, std::optional(24.5));
        QCOMPARE(first.samples[1].pressureBar, std::optional(200.0));
        QVERIFY(!first.samples[0].tempC && !first.samples[2].pressureBar);
        QCOMPARE(first.samples[2].timeS, 40);
        // An event needs a type but not a time: the one with only a time is dropped, the one with
        // only a type is kept.
        QCOMPARE(first.events.size(), 2);
        QCOMPARE(first.events[0].type, QStringLiteral("warning"));
        QCOMPARE(first.events[0].name, std::optional(QStringLiteral("ascent")));
        QCOMPARE(first.events[1].type, QStringLiteral("info"));
        QVERIFY(!first.events[1].name);
        QCOMPARE(first.maxDepthM, std::optional(5.5));
        // A number written as text counts as absent here; it is neither converted nor a reason to
        // refuse the dump.
        QVERIFY(!first.durationS);
        QCOMPARE(first.meanDepthM, std::optional(3.0));
        QCOMPARE(first.stopTimeS, std::optional<qint64>(180));
        QCOMPARE(first.cylinders.size(), 1);
        QCOMPARE(first.cylinders[0].startBar, std::optional(200.0));
        QVERIFY(!first.cylinders[0].endBar);
        // Blanks are trimmed and letters lowered, so " AB01Cd " becomes "ab01cd".
        QCOMPARE(first.fingerprint, std::optional(QStringLiteral("ab01cd")));
        QCOMPARE(first.startedAt, Instant::parseIso(u"2024-05-01T10:23:00"));

        const LibdcDive &second = dump->dives[1];
        QVERIFY(second.samples.isEmpty() && second.events.isEmpty());
        // The fingerprint abc and the start time yesterday are not accepted as such, but the dive
        // itself stays.
        QVERIFY(!second.fingerprint);
        QVERIFY(!second.startedAt);
    }

    void givesUpOnMalformedDives_data() {
        QTest::addColumn<QByteArray>("dives");
        // In contrast to a time given as text, which loses one sample, a reading of the wrong type
        // loses the whole dump.
        QTest::newRow("temperature as text")
            << QByteArray(R"([{"samples":[{"time_s":0,"depth_m":1,"temp_c":"20"}]}])");
        QTest::newRow("pressure as text")
            << QByteArray(R"([{"samples":[{"time_s":0,"depth_m":1,"pressure_bar":true}]}])");
        QTest::newRow("dive not an object") << QByteArray(R"([{}, 3])");
        QTest::newRow("samples not a list") << QByteArray(R"([{"samples":{}}])");
        QTest::newRow("dives not a list") << QByteArray(R"({"0":{}})");
        // Seconds that no whole number holds.
        QTest::newRow("sample time of 2^63 as a real")
            << QByteArray(R"([{"samples":[{"time_s":9.3e18,"depth_m":1}]}])");
        // 2^63 is one more than a qint64 holds, though it would still fit an unsigned 64-bit
        // integer.
        QTest::newRow("sample time of 2^63 as an integer")
            << QByteArray(R"([{"samples":[{"time_s":9223372036854775808,"depth_m":1}]}])");
        QTest::newRow("sample time far below")
            << QByteArray(R"([{"samples":[{"time_s":-1e300,"depth_m":1}]}])");
        // The event has no type and would be dropped for that alone, but its time out of range
        // still refuses the dump.
        QTest::newRow("event time") << QByteArray(R"([{"events":[{"time_s":1e19}]}])");
        QTest::newRow("stop time") << QByteArray(R"([{"stop_time_s":-9.3e18}])");
    }
    void secondsAtTheEdgeOfTheRange() {
        const auto dump = readLibdcDump(
            R"({"format":"pelarvinde.libdc/1","dives":[{"samples":[{"time_s":9223372036854775807,"depth_m":1},)"
            R"({"time_s":-9.2e18,"depth_m":2}]}]})");
        QVERIFY(dump);
        // 2^63-1 has to arrive exactly. Going through a double would round it up to 2^63, which is
        // out of range.
        QCOMPARE(dump->dives.first().samples.first().timeS, std::numeric_limits<qint64>::max());
        QCOMPARE(dump->dives.first().samples.last().timeS, qint64(-9.2e18));
    }

    void givesUpOnMalformedDives() {
        QFETCH(QByteArray, dives);
        const QByteArray bytes = R"({"format":"pelarvinde.libdc/1","dives":)" + dives + "}";
        // Shows that the refusal below comes from the dives, not from the format or from broken
        // JSON.
        QVERIFY(looksLikeLibdcJson(bytes));
        QVERIFY(!readLibdcDump(bytes));
    }

    void serialTextForms() {
        // Takes the serial as raw JSON text and dereferences the result unchecked, so the value
        // must leave a readable dump.
        const auto serial = [](const char *value) {
            return readLibdcDump(QByteArray(R"({"format":"pelarvinde.libdc/1","serial":)") + value + "}")
                ->serial;
        };
        QCOMPARE(serial("\" A1 \""), std::optional(QStringLiteral("A1")));
        // A number is given as its JSON text, so a real keeps its .0.
        QCOMPARE(serial("7.0"), std::optional(QStringLiteral("7.0")));
        // Nothing is left after trimming, and an empty serial counts as none.
        QCOMPARE(serial("\"  \""), std::nullopt);
        QCOMPARE(serial("null"), std::nullopt);
        // Only a text or a number is a serial number.
        QCOMPARE(serial("true"), std::nullopt);
        QCOMPARE(serial("{\"n\":1}"), std::nullopt);
    }
};

PELARVINDE_TEST(LibdcDumpTest)
#include "tst_libdcdump.moc"
