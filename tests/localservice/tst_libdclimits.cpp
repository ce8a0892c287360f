#include "libdc.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

// A dump's sample and event times are held to the longest dive before the service turns
// them into whole seconds or spans between them; beyond, a time is read like one that is
// no number and its sample or event is skipped.
class LibdcLimitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timesBeyondADiveAreSkipped_data() {
        QTest::addColumn<QByteArray>("farTime");
        QTest::newRow("1e300") << QByteArray("1e300");
        QTest::newRow("-1e300") << QByteArray("-1e300");
        QTest::newRow("the largest whole number") << QByteArray("9223372036854775807");
        QTest::newRow("the smallest whole number") << QByteArray("-9223372036854775808");
        QTest::newRow("past 2^64") << QByteArray("18446744073709551616");
        QTest::newRow("a second past the longest dive") << QByteArray("172801");
    }
    void timesBeyondADiveAreSkipped() {
        QFETCH(QByteArray, farTime);
        const QByteArray bytes =
            QByteArray(
                R"({"format":"pelarvinde.libdc/1","dives":[{"samples":[{"time_s":0,"depth_m":0},)"
                R"({"time_s":@,"depth_m":30},{"time_s":-9.2e18,"depth_m":30},{"time_s":60,"depth_m":10},)"
                R"({"time_s":120,"depth_m":0}],"events":[{"time_s":@,"type":"far"},)"
                R"({"time_s":30,"type":"near"}]}]})")
                .replace("@", farTime);
        const auto dump = localservice::readDump(bytes);
        QVERIFY(dump);
        const auto &dive = dump->dives.first();
        QCOMPARE(dive.points->size(), std::size_t(3));
        QCOMPARE((*dive.points)[1]["t"].get<qint64>(), qint64(60));
        QCOMPARE(dive.durationS, qint64(120));
        QCOMPARE(dive.maxDepthM, 10.0);
        QCOMPARE(dive.meanDepthM, 5.0);
        QCOMPARE(dive.events->size(), std::size_t(1));
        QCOMPARE((*dive.events)[0]["type"].get<std::string>(), std::string("near"));
    }
};

PELARVINDE_TEST(LibdcLimitsTest)
#include "tst_libdclimits.moc"
