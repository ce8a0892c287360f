/*
 * Checks the store that remembers, for each dive computer serial, the fingerprint and start time
 * of the last imported dive. Tests write a store file or start without one, pass a dump and a dive
 * index to rememberImportedDive, and read the result back through loadFingerprintStore. A record
 * may only move forward in time, and only when no dive between it and the new one is skipped. All
 * tests share one file on disk, which init removes before each of them. Others call the pure
 * functions for decoding, recording and contiguity directly.
 */
#include "data/divecomputers.h"
#include "data/fingerprintstore.h"
#include "data/jsonparse.h"
#include "data/libdcprofile.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Three dives of one morning: 07:00, 09:00 and 11:00.
const QByteArray kMorning = R"({"format":"pelarvinde.libdc/1","serial":" SN1 ","dives":[
    {"fingerprint":"AA01","started_at":"2024-05-01T07:00:00"},
    {"fingerprint":"bb02","started_at":" 2024-05-01T09:00:00 "},
    {"fingerprint":"cc03","started_at":"2024-05-01T11:00:00"}]})";

// Builds the expected path independently of fingerprintStoreFile, so that the two can be compared.
QString storePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/") +
           kFingerprintFileName;
}

// Gives an empty text when the file cannot be opened, so a missing store and an empty one look the
// same here.
QByteArray fileText() {
    QFile file(storePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QByteArray &text) {
    // The application data folder may not exist yet on a fresh run, and opening the file would
    // then fail.
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The index counts from 0 in the order of the dump's dives. Waiting here means the file can be
// examined as soon as this returns.
void remember(const QByteArray &dump, int index) {
    QCoro::waitFor(rememberImportedDive(dump, index));
}

FingerprintStore load() {
    return QCoro::waitFor(loadFingerprintStore());
}

// Builds the value stored under one serial: a map of texts with the fingerprint under "fp" and the
// start under "at".
FingerprintStore::mapped_type member(const char *fp, const char *at) {
    return {{QStringLiteral("fp"), QString::fromLatin1(fp)}, {QStringLiteral("at"), QString::fromLatin1(at)}};
}

} // namespace

class FingerprintStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts without a store file. Several of them depend on this, because a record left
    // by another test would change which dives count as new.
    void init() { QFile::remove(storePath()); }

    void fileLivesInTheApplicationDataFolder() {
        const QString path = QCoro::waitFor(fingerprintStoreFile());
        QCOMPARE(path, storePath());
        QVERIFY(path.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(path.endsWith(QStringLiteral("/libdc_fingerprints_v2.json")));
        QVERIFY(load().isEmpty());
    }

    void recordsOnlyAnUnbrokenRun() {
        remember(kMorning, 1); // 07:00 lies before it and was never recorded
        QVERIFY(!QFile::exists(storePath()));

        // The oldest dive needs no predecessor. The values are normalised on the way: " SN1 "
        // loses its blanks and "AA01" becomes "aa01".
        remember(kMorning, 0);
        QCOMPARE(load(), (FingerprintStore{{"SN1", member("aa01", "2024-05-01T07:00:00")}}));

        // Now accepted, because the 07:00 dive before it is on record.
        remember(kMorning, 1);
        QCOMPARE(load(), (FingerprintStore{{"SN1", member("bb02", "2024-05-01T09:00:00")}}));

        // Compares the raw bytes, so that a refused dive must leave the file's content as it was
        // and not just an equal record.
        const QByteArray before = fileText();
        remember(kMorning, 0); // not after the record
        QCOMPARE(fileText(), before);

        // The record survives a restart: it is read back from the file alone.
        QCOMPARE(decodeFingerprintStore(QString::fromUtf8(fileText())),
                 (FingerprintStore{{"SN1", member("bb02", "2024-05-01T09:00:00")}}));
        // The write left nothing beside the file.
        QCOMPARE(QDir(QFileInfo(storePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{kFingerprintFileName});
    }

    void aDiveInBetweenBlocksTheRecord() {
        writeFile(R"({"SN1":{"fp":"bb02","at":"2024-05-01T09:00:00"}})");
        const QByteArray dump = R"({"format":"pelarvinde.libdc/1","serial":"SN1","dives":[
            {"fingerprint":"dd04","started_at":"2024-05-01T10:00:00"},
            {"fingerprint":"cc03","started_at":"2024-05-01T11:00:00"}]})";
        // The record stands at 09:00 and this dive began at 11:00, with the 10:00 dive between
        // them, so the record stays. Once the 10:00 dive is taken in, the same call succeeds.
        remember(dump, 1);
        QCOMPARE(load().value("SN1").value("fp"), QStringLiteral("bb02"));
        remember(dump, 0);
        QCOMPARE(load().value("SN1").value("fp"), QStringLiteral("dd04"));
        remember(dump, 1);
        QCOMPARE(load().value("SN1").value("fp"), QStringLiteral("cc03"));
    }

    void instantsCompareAcrossZones() {
        // 09:30+02:00 is 07:30 UTC: after a record at 07:00 UTC.
        writeFile(R"({"SN1":{"fp":"aa01","at":"2024-05-01T07:00:00Z"}})");
        remember(R"({"format":"pelarvinde.libdc/1","serial":"SN1",
                     "dives":[{"fingerprint":"ee","started_at":"2024-05-01T09:30:00+02:00"}]})",
                 0);
        QCOMPARE(load().value("SN1").value("at"), QStringLiteral("2024-05-01T09:30:00+02:00"));
        // 08:00+02:00 is 06:00 UTC, which lies before the record at 07:30 UTC, so "ee" stays.
        remember(R"({"format":"pelarvinde.libdc/1","serial":"SN1",
                     "dives":[{"fingerprint":"ff","started_at":"2024-05-01T08:00:00+02:00"}]})",
                 0);
        QCOMPARE(load().value("SN1").value("fp"), QStringLiteral("ee"));
    }

    // The dive and the serial are raw JSON pieces, quotes included, so a row can hold a number,
    // null, a flag or a list. A start such as "x" is enough here: it must not be blank, but it is
    // not checked as a time at this stage.
    void entriesOfADump_data() {
        QTest::addColumn<QByteArray>("dive");
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QString>("fingerprint"); // empty for none
        QTest::newRow("upper case") << QByteArray(R"({"fingerprint":" ABCD ","started_at":"2024-05-01"})")
                                    << QByteArray("\"S\"") << "abcd";
        QTest::newRow("number serial")
            << QByteArray(R"({"fingerprint":"ab","started_at":"x"})") << QByteArray("12345") << "ab";
        // A fingerprint is whole bytes in hex, two digits each, so three digits are refused.
        QTest::newRow("odd length") << QByteArray(R"({"fingerprint":"abc","started_at":"2024-05-01"})")
                                    << QByteArray("\"S\"") << "";
        QTest::newRow("not hex") << QByteArray(R"({"fingerprint":"zz","started_at":"2024-05-01"})")
                                 << QByteArray("\"S\"") << "";
        QTest::newRow("no start") << QByteArray(R"({"fingerprint":"ab","started_at":" "})")
                                  << QByteArray("\"S\"") << "";
        QTest::newRow("blank serial")
            << QByteArray(R"({"fingerprint":"ab","started_at":"x"})") << QByteArray("\" \"") << "";
        QTest::newRow("no serial") << QByteArray(R"({"fingerprint":"ab","started_at":"x"})")
                                   << QByteArray("null") << "";
        QTest::newRow("dive not an object") << QByteArray("[]") << QByteArray("\"S\"") << "";
        // Only a text or a number names the computer.
        QTest::newRow("flag serial") << QByteArray(R"({"fingerprint":"ab","started_at":"x"})")
                                     << QByteArray("true") << "";
        QTest::newRow("list serial") << QByteArray(R"({"fingerprint":"ab","started_at":"x"})")
                                     << QByteArray("[\"S\"]") << "";
    }
    void entriesOfADump() {
        QFETCH(QByteArray, dive);
        QFETCH(QByteArray, serial);
        QFETCH(QString, fingerprint);
        const QByteArray dump =
            R"({"format":"pelarvinde.libdc/1","serial":)" + serial + R"(,"dives":[)" + dive + "]}";
        const auto entry = fingerprintOfDump(dump, 0);
        // No entry gives a null QString, which compares equal to the empty text in the column.
        QCOMPARE(entry ? entry->fingerprint : QString(), fingerprint);
        // The dump holds one dive, so index 0 is the only valid one. Both sides of the range must
        // give no entry instead of failing.
        QVERIFY(!fingerprintOfDump(dump, 1));
        QVERIFY(!fingerprintOfDump(dump, -1));
    }

    void numberSerialIsStoredAsText() {
        remember(R"({"format":"pelarvinde.libdc/1","serial":12345,
                     "dives":[{"fingerprint":"ab","started_at":"2024-05-01T07:00:00"}]})",
                 0);
        QVERIFY(load().contains(QStringLiteral("12345")));
        QVERIFY(fileText().contains("\"12345\""));
    }

    void malformedFilesAreReplaced() {
        // The root must be an object. Any other JSON reads as an empty store, and the next record
        // then replaces the file.
        writeFile("[1, 2]");
        QVERIFY(load().isEmpty());
        remember(kMorning, 0);
        QCOMPARE(load(), (FingerprintStore{{"SN1", member("aa01", "2024-05-01T07:00:00")}}));

        // Entries are judged one by one: "OLD" is dropped because its value is not an object,
        // while SN2 is kept and its number 3 is read as the text "3".
        writeFile(R"({"OLD":"text","SN2":{"fp":"01","at":"2024-01-01T00:00:00","n":3}})");
        QCOMPARE(load().keys(), QStringList{QStringLiteral("SN2")});
        QCOMPARE(load().value("SN2").value("n"), QStringLiteral("3"));
        remember(kMorning, 0);
        QCOMPARE(load().keys(), (QStringList{"SN1", "SN2"}));
        // Writing saves only what was read, so the dropped entry is gone from the file for good.
        QVERIFY(!fileText().contains("OLD"));

        writeFile("not json");
        QVERIFY(load().isEmpty());
        QVERIFY(decodeFingerprintStore(QString()).isEmpty());
    }

    // recordFingerprint returns a new store and leaves the given one alone, so each line starts
    // from the same 09:00 record. An earlier start, an equal start and a text that is no time all
    // return it unchanged.
    void recordsOnlyNewerEntries() {
        const FingerprintStore store{{"S", member("aa", "2024-05-01T09:00:00")}};
        QCOMPARE(recordFingerprint(store, {"S", "bb", "2024-05-01T08:00:00"}), store);
        QCOMPARE(recordFingerprint(store, {"S", "bb", "2024-05-01T09:00:00"}), store);
        QCOMPARE(recordFingerprint(store, {"S", "bb", "soon"}), store);
        QCOMPARE(recordFingerprint(store, {"S", "bb", "2024-05-01T10:00:00"}).value("S"),
                 member("bb", "2024-05-01T10:00:00"));
        // Times are compared within one serial only. "T" has no record yet, so a start in 2020 is
        // accepted beside S's entry from 2024.
        QCOMPARE(recordFingerprint(store, {"T", "cc", "2020-01-01"}).size(), 2);
    }

    // The second argument is the recorded start, or nullopt when there is none. Without a record
    // only the oldest dive, 07:00, may be taken; with 07:00 on record 09:00 may follow, but 11:00
    // would skip it.
    void contiguity() {
        QVERIFY(advancesContiguously(kMorning, std::nullopt, QStringLiteral("2024-05-01T07:00:00")));
        QVERIFY(!advancesContiguously(kMorning, std::nullopt, QStringLiteral("2024-05-01T09:00:00")));
        QVERIFY(advancesContiguously(kMorning, QStringLiteral("2024-05-01T07:00:00"),
                                     QStringLiteral("2024-05-01T09:00:00")));
        QVERIFY(!advancesContiguously(kMorning, QStringLiteral("2024-05-01T07:00:00"),
                                      QStringLiteral("2024-05-01T11:00:00")));
        QVERIFY(!advancesContiguously(kMorning, std::nullopt, QStringLiteral("later")));
        QVERIFY(
            !advancesContiguously(R"({"dives":{}})", std::nullopt, QStringLiteral("2024-05-01T07:00:00")));
        // A dump that cannot be read cannot show that no dive was skipped, so the answer is no.
        QVERIFY(!advancesContiguously("no json", std::nullopt, QStringLiteral("2024-05-01T07:00:00")));
    }

    // A dump file on the import path is parsed once: taken in as a dump, read, cut down to
    // the chosen dive, and its fingerprint and contiguity remembered, all from that parse.
    void aDumpFileIsParsedOnceOnTheImportPath() {
        IoLiveComputerScanner scanner(QDir::tempPath());
        // The counter keeps running across tests, so only its growth from this point says
        // anything.
        const quint64 before = jsonParseCount();
        const LibdcFile file =
            QCoro::waitFor(scanner.decodeDump(kMorning, QStringLiteral("any"), QStringLiteral("any")));
        const auto dump = readLibdcDump(file);
        const auto slice = sliceLibdcDump(file, 0);
        QCoro::waitFor(rememberImportedDive(file, 0)); // no store file yet: nothing else to read
        // Has to come before the checks below: reading the slice and loading the store parse
        // further JSON and would raise the count.
        QCOMPARE(jsonParseCount() - before, quint64(1));

        // QVERIFY leaves the test when it fails, so the two results are not dereferenced below
        // while empty.
        QVERIFY(file.isDump() && dump && slice);
        QCOMPARE(dump->dives.size(), 3);
        QCOMPARE(readLibdcDump(slice->bytes)->dives.size(), 1);
        QCOMPARE(load(), (FingerprintStore{{"SN1", member("aa01", "2024-05-01T07:00:00")}}));
    }

    // Dutch and English messages are both recognised. The two refused texts differ from the
    // accepted ones in letter case as well as in wording.
    void noNewDivesMessages() {
        QVERIFY(isNoNewDivesMessage(QStringLiteral("Geen nieuwe duiken gevonden")));
        QVERIFY(isNoNewDivesMessage(QStringLiteral("Computer has no new dives.")));
        QVERIFY(!isNoNewDivesMessage(QStringLiteral("No new dives")));
        QVERIFY(!isNoNewDivesMessage(QStringLiteral("geen nieuwe duiken")));
    }
};

PELARVINDE_TEST(FingerprintStoreTest)
#include "tst_fingerprintstore.moc"
