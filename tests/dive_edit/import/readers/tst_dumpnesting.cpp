#include "features/dive_edit/import/diveimportfill.h"
#include "features/dive_edit/import/readers/dumpprofile.h"
#include "testregistry.h"

#include <QDateTime>
#include <functional>

namespace {

QByteArray nestedDumpArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// A one-dive dump that carries `extra` along in the dive; "@" in `extra` is left for the
// deep value.
QByteArray dumpCarryingExtra(const QByteArray &extra) {
    return R"({"format":"pelarvinde.libdc/1","model":"M","dives":[{"samples":[{"time_s":0,"depth_m":0},)"
           R"({"time_s":60,"depth_m":10},{"time_s":120,"depth_m":0}],"x":)" +
           extra + "}]}";
}

DiveProfile oneStepProfile() {
    DiveProfile profile;
    profile.points << DiveProfilePoint{0, 1.0, std::nullopt, std::nullopt};
    return profile;
}

} // namespace

// The editor reads a dump the user picked and writes it back out (filled, dated, with its
// samples replaced). 100,000 nested arrays, bare or carried along inside a dive, are no
// dump to any of these steps: each gives back the bytes untouched or nothing, as it does
// for any text that is not JSON, and none of them builds or writes the deep value.
class DumpNestingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStepTakesItForNoDump_data() {
        // The step's result for the bytes; "same" when it gave them back untouched.
        QTest::addColumn<std::function<QByteArray(const QByteArray &)>>("step");
        using Step = std::function<QByteArray(const QByteArray &)>;
        const auto orNone = [](const std::optional<QByteArray> &bytes) {
            return bytes ? *bytes : QByteArray("none");
        };
        QTest::newRow("fill") << Step([](const QByteArray &b) { return enrichLibdcDump(b); });
        QTest::newRow("fill if a dump")
            << Step([orNone](const QByteArray &b) { return orNone(enrichIfLibdcDump(b)); });
        QTest::newRow("profile") << Step([](const QByteArray &b) {
            return profileFromLibdcDump(b, 0) ? QByteArray("profile") : QByteArray("none");
        });
        QTest::newRow("dated") << Step([](const QByteArray &b) {
            return ensureDumpStarted(b, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
        });
        QTest::newRow("samples replaced")
            << Step([](const QByteArray &b) { return rewriteDumpSamples(b, 0, oneStepProfile()); });
    }
    void everyStepTakesItForNoDump() {
        QFETCH(std::function<QByteArray(const QByteArray &)>, step);
        const QByteArray shallow = dumpCarryingExtra("[[1]]");
        // Shallow, every step reads the dump and changes it or makes a profile of it.
        QVERIFY(step(shallow) != shallow && step(shallow) != "none");
        for (const QByteArray &bytes :
             {nestedDumpArrays(100'000), dumpCarryingExtra(nestedDumpArrays(100'000))}) {
            const QByteArray out = step(bytes);
            QVERIFY(out == bytes || out == "none");
        }
    }
};

PELARVINDE_TEST(DumpNestingTest)
#include "tst_dumpnesting.moc"
