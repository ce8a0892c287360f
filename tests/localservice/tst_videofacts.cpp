// A video's own facts: its length, picture size and time read from the MP4 or QuickTime
// boxes when it is stored, whatever shape the boxes come in; files cut short, boxes that
// lie about their size and bytes that are no movie at all give fewer facts, never a crash
// or a hang; and a video stored through the upload steps comes back with its facts.
#include "api/httppelarvindeapi.h"
#include "mediavideo.h"
#include "moviefile.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <nlohmann/json.hpp>

using localservice::readStoredVideoFacts;
using localservice::StoredVideoFacts;
using namespace testing;

namespace {

const qint64 kPhoneMadeMs = QDateTime(QDate(2024, 3, 12), QTime(9, 5), Qt::UTC).toMSecsSinceEpoch();

QByteArray withBytes(QByteArray bytes, qint64 at, const QByteArray &replacement) {
    bytes.replace(at, replacement.size(), replacement);
    return bytes;
}

// Where the movie box of a plain file starts (after the 24-byte file type box).
constexpr qint64 kMoovAt = 24;

// Every fact the reader gives must be the true one or absent.
bool videoFactsAreTrueOrAbsent(const StoredVideoFacts &facts, const StoredVideoFacts &truth) {
    return (!facts.durationS || facts.durationS == truth.durationS) &&
           (!facts.widthPx || facts.widthPx == truth.widthPx) && (!facts.heightPx || facts.heightPx == truth.heightPx) &&
           (!facts.createdAtMs || facts.createdAtMs == truth.createdAtMs);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class VideoFactsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theBoxesAreRead_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<std::optional<qint64>>("width");
        QTest::addColumn<std::optional<qint64>>("height");
        QTest::addColumn<std::optional<qint64>>("made");
        using D = std::optional<double>;
        using I = std::optional<qint64>;
        const MovieFile phone = phoneMovie();
        QTest::addRow("a phone's clip, its sound track first") << movieFile(phone) << D(12.5) << I(1920) << I(1080)
                                                               << I(kPhoneMadeMs);
        MovieFile wide = phone;
        wide.wideHeader = true;
        wide.framesFirst = true;
        wide.tracks = {MovieTrack{1280, 720, false, "vide", true}};
        QTest::addRow("64-bit headers, the frames first in a 64-bit box")
            << movieFile(wide) << D(12.5) << I(1280) << I(720) << I(kPhoneMadeMs);
        MovieFile upright = phone;
        upright.tracks = {MovieTrack{1920, 1080, true, "vide"}};
        QTest::addRow("held upright: turned a quarter") << movieFile(upright) << D(12.5) << I(1080) << I(1920)
                                                        << I(kPhoneMadeMs);
        MovieFile handlerless = phone;
        handlerless.tracks = {MovieTrack{0, 0, false, "soun"}, MovieTrack{640, 480, false, "meta"},
                              MovieTrack{320, 240, false, "vide"}};
        QTest::addRow("the video track before any other with a picture")
            << movieFile(handlerless) << D(12.5) << I(320) << I(240) << I(kPhoneMadeMs);
        MovieFile noTime = phone;
        noTime.created = 0;
        noTime.timescale = 0;
        QTest::addRow("no time and no timescale") << movieFile(noTime) << D() << I(1920) << I(1080) << I();
        MovieFile unknownLength = phone;
        unknownLength.duration = 0xFFFF'FFFFu;
        unknownLength.created = 1'000; // 1904: a clock never set
        QTest::addRow("a length not known, a clock not set") << movieFile(unknownLength) << D() << I(1920)
                                                             << I(1080) << I();
        MovieFile farFuture = phone;
        farFuture.wideHeader = true;
        farFuture.created = ~quint64(0);
        QTest::addRow("a time past the year 9999") << movieFile(farFuture) << D(12.5) << I(1920) << I(1080) << I();
        MovieFile silent = phone;
        silent.tracks = {MovieTrack{0, 0, false, "soun"}};
        QTest::addRow("sound alone") << movieFile(silent) << D(12.5) << I() << I() << I(kPhoneMadeMs);

        const QByteArray plain = movieFile(phone);
        QTest::addRow("a movie box sized 0 runs to the end")
            << withBytes(plain, kMoovAt, movieBigEndian(0, 4)) << D(12.5) << I(1920) << I(1080) << I(kPhoneMadeMs);
        QTest::addRow("a movie box claiming 4 GB is cut at the end")
            << withBytes(plain, kMoovAt, movieBigEndian(0xFFFF'FFFFu, 4)) << D(12.5) << I(1920) << I(1080)
            << I(kPhoneMadeMs);
        QTest::addRow("a first box claiming 16 EB hides the rest")
            << withBytes(plain, 0, movieBigEndian(1, 4) + "ftyp" + movieBigEndian(~quint64(0), 8)) << D() << I()
            << I() << I();
        QTest::addRow("a 64-bit size smaller than its header")
            << withBytes(plain, 0, movieBigEndian(1, 4) + "ftyp" + movieBigEndian(9, 8)) << D() << I() << I() << I();
        QTest::addRow("a box smaller than its header") << withBytes(plain, 0, movieBigEndian(7, 4)) << D() << I()
                                                       << I() << I();
        // The movie header's size says 12 bytes: too short for its fields.
        QTest::addRow("a movie header too short for its fields")
            << withBytes(plain, kMoovAt + 8, movieBigEndian(12, 4)) << D() << I() << I() << I();
        QTest::addRow("no movie box") << movieBox("ftyp", "isom") + movieBox("mdat", QByteArray(40, 1)) << D() << I()
                                      << I() << I();
        QTest::addRow("a WebM file") << QByteArray::fromHex("1a45dfa3a3428681") + QByteArray(64, 0) << D() << I()
                                     << I() << I();
        QTest::addRow("nothing") << QByteArray() << D() << I() << I() << I();
    }

    void theBoxesAreRead() {
        QFETCH(QByteArray, file);
        QFETCH(std::optional<double>, duration);
        QFETCH(std::optional<qint64>, width);
        QFETCH(std::optional<qint64>, height);
        QFETCH(std::optional<qint64>, made);
        const StoredVideoFacts facts = readStoredVideoFacts(file);
        QCOMPARE(facts.durationS, duration);
        QCOMPARE(facts.widthPx, width);
        QCOMPARE(facts.heightPx, height);
        QCOMPARE(facts.createdAtMs, made);
    }

    // Cut at every length, and with every byte turned into a few lying values: the facts
    // that survive are the true ones, and each read ends at once.
    void damagedFilesGiveOnlyTrueFacts() {
        const QByteArray whole = movieFile(phoneMovie());
        const StoredVideoFacts truth = readStoredVideoFacts(whole);
        QVERIFY(truth.durationS && truth.widthPx && truth.createdAtMs);
        for (qint64 length = 0; length < whole.size(); ++length) {
            const StoredVideoFacts facts = readStoredVideoFacts(whole.left(length));
            QVERIFY2(videoFactsAreTrueOrAbsent(facts, truth), qPrintable(QStringLiteral("cut at %1").arg(length)));
        }
        // A box's size turned to nothing, too small, empty or far too large keeps where its
        // body starts: such damage can only lose facts.
        QList<qint64> sizeFields;
        for (qint64 at = 0; at + 8 <= whole.size(); ++at) {
            const QByteArray type = whole.mid(at + 4, 4);
            if (type == "ftyp" || type == "moov" || type == "mvhd" || type == "trak" || type == "tkhd" ||
                type == "mdia" || type == "hdlr" || type == "mdat")
                sizeFields << at;
        }
        QCOMPARE(sizeFields.size(), 12);
        for (const qint64 at : sizeFields)
            for (const quint64 lie : {quint64(0), quint64(7), quint64(8), quint64(0x7FFF'FFFF), quint64(0xFFFF'FFFF)}) {
                const StoredVideoFacts facts = readStoredVideoFacts(withBytes(whole, at, movieBigEndian(lie, 4)));
                QVERIFY2(videoFactsAreTrueOrAbsent(facts, truth),
                         qPrintable(QStringLiteral("size %1 at %2").arg(lie).arg(at)));
            }
        // Any byte of the file turned to anything: no crash, no hang.
        QRandomGenerator rng(53);
        QElapsedTimer clock;
        clock.start();
        for (qint64 at = 0; at < whole.size(); ++at)
            for (int round = 0; round < 4; ++round) {
                const char value = round == 0 ? '\0' : round == 1 ? '\xFF' : char(rng.bounded(256));
                (void)readStoredVideoFacts(withBytes(whole, at, QByteArray(1, value)));
            }
        QVERIFY2(clock.elapsed() < 5'000, qPrintable(QString::number(clock.elapsed())));
    }

    // A movie box of nothing but the smallest boxes, and boxes nested as deep as the file
    // allows: read in one pass.
    void manyAndDeepBoxesEndQuickly() {
        QByteArray tiny;
        for (int i = 0; i < 200'000; ++i) tiny += movieBox("free", QByteArray());
        QByteArray deep = movieBox("tkhd", QByteArray(4, 0));
        for (int i = 0; i < 2'000; ++i) deep = movieBox(i % 2 ? "trak" : "mdia", deep);
        QElapsedTimer clock;
        clock.start();
        const StoredVideoFacts many = readStoredVideoFacts(movieBox("moov", tiny));
        const StoredVideoFacts nested = readStoredVideoFacts(movieBox("moov", deep));
        QVERIFY(!many.durationS && !nested.widthPx);
        QVERIFY2(clock.elapsed() < 2'000, qPrintable(QString::number(clock.elapsed())));
    }

    // Through the upload steps the client takes for a video: the item carries its facts.
    void aStoredVideoCarriesItsFacts() {
        LocalService service;
        QVERIFY(service.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = service.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("macos"), nullptr, options);
        const QString token = signUp(service, QStringLiteral("video.facts@example.org"));
        QVERIFY(!token.isEmpty());
        MovieFile movie = phoneMovie();
        movie.tracks = {MovieTrack{1920, 1080, true, "vide"}};
        const QByteArray clip = movieFile(movie);
        const LogbookMedia stored = await(api.uploadLibraryMedia(token, clip, QStringLiteral("video/mp4"),
                                                                 QStringLiteral("clip.mp4"), QStringLiteral("Manta")));
        LogbookMedia listed;
        for (const LogbookMedia &item : await(api.listLibraryMedia(token, 200)).items)
            if (item.id == stored.id) listed = item;
        QCOMPARE(listed.id, stored.id);
        QCOMPARE(listed.widthPx, std::optional<qint64>(1080));
        QCOMPARE(listed.heightPx, std::optional<qint64>(1920));
        QVERIFY(listed.exifTakenAt);
        QCOMPARE(listed.exifTakenAt->msecs(), kPhoneMadeMs);
        const auto &exif = listed.exif.get();
        QCOMPARE(exif.value("duration_s", 0.0), 12.5);
        QCOMPARE(exif.value("source", std::string()), std::string("container"));

        // A video file of bytes no container reader knows: stored, with its size alone.
        const LogbookMedia opaque = await(api.uploadLibraryMedia(token, QByteArray(300, '\x11'),
                                                                 QStringLiteral("video/webm"), QStringLiteral("x.webm")));
        QVERIFY(!opaque.widthPx && !opaque.exifTakenAt);
        QVERIFY(opaque.exif->empty());
        QCOMPARE(opaque.byteSize, std::optional<qint64>(300));
    }
};

PELARVINDE_TEST(VideoFactsTest)
#include "tst_videofacts.moc"
