/*
 * Checks how picked media is prepared: photos are fitted to 2048 pixels on the long side and
 * re-encoded where that saves bytes, while other files pass through or are left out and listed by
 * reason. compressImageBytes handles one picture, compressMediaItems sorts a batch, and
 * compressMediaItemsOffThread has to give the same result as the direct call. The fixtures are
 * encoded in memory, so the tests can decode the output again and compare pixels and metadata, not
 * only names and types.
 */
#include "media/imagecodec.h"
#include "media/mediacompress.h"
#include "media/mediaworkers.h"
#include "mediafixtures.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>

using namespace testing;

namespace {

MediaInput input(QByteArray bytes, QString type, QString name) {
    return {std::move(bytes), std::move(type), std::move(name)};
}

// Decodes the JPEG with its orientation tag applied to the pixels. This gives the tests an
// expected picture that does not come from the code being tested.
QImage referenceUpright(const QByteArray &jpeg) {
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

class MediaCompressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The leak check at exit stops every thread; idle pool threads left waiting out their
    // expiry have made its tracer crash, so they end first.
    void cleanupTestCase() {
        // waitForDone does not just wait for the tasks but also ends the pool's threads.
        mediaWorkers().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
    }

    void photoSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("result");
        QTest::newRow("2048 square stays") << QSize(2048, 2048) << QSize(2048, 2048);
        QTest::newRow("2049 square fits") << QSize(2049, 2049) << QSize(2048, 2048);
        // The long side sets the scale: 2048 / 5000 = 0.4096, and 3000 * 0.4096 = 1228.8 rounds to
        // 1229.
        QTest::newRow("portrait") << QSize(3000, 5000) << QSize(1229, 2048);
        QTest::newRow("landscape") << QSize(5000, 3000) << QSize(2048, 1229);
    }
    void photoSizes() {
        QFETCH(QSize, size);
        QFETCH(QSize, result);
        const QByteArray jpeg = jpegOf(cameraImage(size), 90);
        const auto out = compressImageBytes(jpeg, QStringLiteral("image/jpeg"), QStringLiteral("a.jpeg"));
        QVERIFY(out);
        QCOMPARE(QImage::fromData(out->bytes).size(), result);
        if (size != result) {
            QCOMPARE(out->filename, QStringLiteral("a.jpg"));
            QCOMPARE(out->contentType, QStringLiteral("image/jpeg"));
        }
    }

    void reencodingKeepsOnlyWhatSaves() {
        // A large PNG that JPEG shrinks becomes a JPEG; a small one stays as it is.
        const QByteArray big = pngOf(cameraImage(QSize(1200, 800)));
        // Guards the fixture: if the picture counted as small it would stay a PNG, and the test
        // would say nothing about re-encoding.
        QVERIFY(big.size() > 409'600);
        const auto shrunk = compressImageBytes(big, QStringLiteral("image/png"), QStringLiteral("beach.png"));
        QVERIFY(shrunk && shrunk->contentType == QStringLiteral("image/jpeg"));
        QCOMPARE(shrunk->filename, QStringLiteral("beach.jpg"));
        QVERIFY(shrunk->bytes.size() < big.size());
        // A JPEG at a lower quality than ours gains nothing from a re-encode.
        const QByteArray lean = jpegOf(cameraImage(QSize(2000, 2000)), 60);
        QVERIFY2(lean.size() > 409'600, QByteArray::number(lean.size()));
        const auto kept = compressImageBytes(lean, QStringLiteral("image/jpeg"), QStringLiteral("lean.jpeg"));
        // 2000 by 2000 needs no fitting, so only a gain in bytes could justify a new encoding.
        // Without one, the bytes, the type and even the .jpeg ending stay as they came.
        QCOMPARE(*kept, (CompressedMedia{lean, QStringLiteral("lean.jpeg"), QStringLiteral("image/jpeg")}));
    }

    void everyOrientationStandsUpright_data() {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::newRow(qPrintable(QString::number(o))) << o;
    }
    void everyOrientationStandsUpright() {
        QFETCH(int, orientation);
        const QByteArray jpeg =
            withExif(jpegOf(cornerImage(QSize(2400, 1200)), 90), {orientation, {}, {}, {}});
        const QImage expected = referenceUpright(jpeg); // Qt's own reading of the tag
        const auto out = compressImageBytes(jpeg, QStringLiteral("image/jpeg"), QStringLiteral("o.jpg"));
        QVERIFY(out);
        const QImage got = QImage::fromData(out->bytes);
        // Orientations 5 to 8 swap the sides, so the upright picture is 1200 by 2400 and fits as
        // 1024 by 2048; 1 to 4 give 2048 by 1024.
        QCOMPARE(got.size(), fittedSize(expected.size(), 2048));
        const QImage small = expected.scaled(got.size());
        // Samples at a fraction of the width and height, so that one pair of numbers works for
        // upright and lying pictures. 0.06 and 0.94 lie a little inside the corners, away from the
        // border pixels.
        const auto colour = [](const QImage &image, double fx, double fy) {
            return QColor(image.pixel(int(fx * (image.width() - 1)), int(fy * (image.height() - 1))));
        };
        QVERIFY(cornersAre(got, colour(small, 0.06, 0.06), colour(small, 0.94, 0.06),
                           colour(small, 0.06, 0.94), colour(small, 0.94, 0.94)));
        const ExifFields exif = readExif(out->bytes);
        // The pixels already stand upright, so a tag other than 1 would make a viewer turn them a
        // second time.
        QVERIFY(!exif.orientation || *exif.orientation == 1);
    }

    void transparencyIsNeverFlattened() {
        QImage clear(3000, 1000, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        // The left half is opaque and the right half clear. After fitting by 2048 / 3000, column
        // 2000 comes from about column 2930 and column 100 from about 146, one on each side of the
        // divide.
        for (int x = 0; x < 1500; ++x)
            for (int y = 0; y < 1000; ++y)
                clear.setPixel(x, y, qRgba(10, 200, 30, 255));
        const QByteArray png = pngOf(clear);
        const auto fitted = compressImageBytes(png, QStringLiteral("image/png"), QStringLiteral("logo.png"));
        QVERIFY(fitted);
        QCOMPARE(fitted->contentType, QStringLiteral("image/png"));
        QCOMPARE(fitted->filename, QStringLiteral("logo.png"));
        const QImage out = QImage::fromData(fitted->bytes);
        QCOMPARE(out.size(), QSize(2048, 683));
        QCOMPARE(qAlpha(out.pixel(2000, 300)), 0);
        QCOMPARE(qAlpha(out.pixel(100, 300)), 255);

        // Not fitted but large: kept as it is rather than turned into a JPEG on black.
        QImage noisy = cameraImage(QSize(1000, 800)).convertToFormat(QImage::Format_ARGB32);
        // One clear pixel among 800,000 has to be enough to rule out JPEG, which has no alpha
        // channel.
        noisy.setPixel(0, 0, qRgba(0, 0, 0, 0));
        const QByteArray bigPng = pngOf(noisy);
        QVERIFY(bigPng.size() > 409'600);
        const auto same = compressImageBytes(bigPng, QStringLiteral("image/png"), QStringLiteral("n.png"));
        QCOMPARE(same->bytes, bigPng);
        QCOMPARE(same->contentType, QStringLiteral("image/png"));
    }

    void theItemsAreSortedIntoTheirLists() {
        const QByteArray photo = jpegOf(cameraImage(QSize(2500, 2000)), 90);
        // The first two videos lie on either side of the 100,000,000 byte limit, and the large PDF
        // is one byte over 20 MiB. The last item is declared a JPEG but holds a movie, so its type
        // has to come from the bytes.
        const QList<MediaInput> items{
            input(movieLike(100'000'000), QStringLiteral("video/mp4"), QStringLiteral("limit.mp4")),
            input(movieLike(100'000'001), QStringLiteral("video/mp4"), QStringLiteral("over.mp4")),
            input(movieLike(500), QStringLiteral("video/mp4"), QStringLiteral("tiny.mp4")),
            input(photo, QStringLiteral("image/jpeg"), QStringLiteral("photo.jpg")),
            input("%PDF-1.4 not media", QStringLiteral("application/pdf"), QStringLiteral("log.pdf")),
            input(QByteArray(20'971'521, 'x'), QStringLiteral("application/pdf"), QStringLiteral("huge.pdf")),
            input("garbage", QStringLiteral("image/jpeg"), QStringLiteral("broken.jpg")),
            input(QByteArray("\xFF\xD8\xFF\xE0 truncated", 14), QStringLiteral("image/jpeg"),
                  QStringLiteral("cut.jpg")),
            input(movieLike(600), QStringLiteral("image/jpeg"), QStringLiteral("renamed.jpg")),
        };
        const MediaCompressResult result = compressMediaItems(items);
        // A large video is reported here and still kept among the items; the other three lists
        // name files that were left out.
        QCOMPARE(result.largeVideos, QStringList({QStringLiteral("limit.mp4")}));
        QCOMPARE(result.tooLargeVideos, QStringList({QStringLiteral("over.mp4")}));
        QCOMPARE(result.tooLarge, QStringList({QStringLiteral("huge.pdf")}));
        QCOMPARE(result.unsupported, QStringList({QStringLiteral("broken.jpg"), QStringLiteral("cut.jpg")}));
        QStringList kept;
        for (const auto &item : result.items)
            kept << item.filename + QLatin1Char(' ') + item.contentType;
        QCOMPARE(kept, QStringList(
                           {QStringLiteral("limit.mp4 video/mp4"), QStringLiteral("tiny.mp4 video/mp4"),
                            QStringLiteral("photo.jpg image/jpeg"), QStringLiteral("log.pdf application/pdf"),
                            QStringLiteral("renamed.jpg video/mp4")}));
        // The same address means that the result shares the input's buffer, which matters with
        // videos of 100 MB.
        QCOMPARE(result.items[0].bytes.constData(), items[0].bytes.constData()); // never copied
    }

    void offThreadGivesTheSameResult() {
        QList<MediaInput> items;
        // Widths from 2100 to 3600 can make the photos take different times, so a result gathered
        // in order of completion might not match the direct one.
        for (int i = 0; i < 6; ++i)
            items << input(jpegOf(cameraImage(QSize(2100 + 300 * i, 1600), quint32(i)), 92),
                           QStringLiteral("image/jpeg"), QStringLiteral("p%1.jpg").arg(i));
        items << input(heicOf(cameraImage(QSize(640, 480))), QStringLiteral("image/heic"),
                       QStringLiteral("h.heic"));
        items << input(movieLike(13'000'000), QStringLiteral("video/mp4"), QStringLiteral("v.mp4"));
        const MediaCompressResult sync = compressMediaItems(items);
        const MediaCompressResult async = await(compressMediaItemsOffThread(items));
        QCOMPARE(async, sync);
        QCOMPARE(async.items.size(), 8);
        QCOMPARE(async.items[6].contentType, QStringLiteral("image/heic")); // small, so left as it is
    }

    void heicCarriesItsCaptureTimeOver() {
        // The EXIF block is made by way of a JPEG: withExif writes the fields, and
        // readImageMetadata hands back the block that the HEIC then carries.
        const QByteArray exifTiff = [] {
            const QByteArray jpeg =
                withExif(jpegOf(cornerImage(QSize(16, 16)), 90),
                         {std::nullopt, QStringLiteral("2022:02:02 10:00:00"), 28.5, 34.5});
            return readImageMetadata(jpeg).keptExif;
        }();
        QVERIFY(!exifTiff.isEmpty());
        const QByteArray heic = heicOf(cameraImage(QSize(2600, 1300)), 0, exifTiff);
        const auto out = compressImageBytes(heic, QStringLiteral("image/heic"), QStringLiteral("IMG_1.HEIC"));
        QVERIFY(out);
        QCOMPARE(out->filename, QStringLiteral("IMG_1.jpg"));
        QCOMPARE(QImage::fromData(out->bytes).size(), QSize(2048, 1024));
        const ExifFields exif = readExif(out->bytes);
        QCOMPARE(exif.takenAt.value_or(QString()), QStringLiteral("2022:02:02 10:00:00"));
        // EXIF stores coordinates as fractions, so the value is compared with a tolerance. A
        // missing latitude reads as 0 and fails.
        QVERIFY(std::abs(exif.latitude.value_or(0) - 28.5) < 1e-4);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("jpeg");
        QTest::newRow("png") << "beach.png"
                             << "beach.jpg";
        // Only the last suffix is replaced, and the row below shows that a leading dot does not
        // start one.
        QTest::newRow("two dots") << "a.b.webp"
                                  << "a.b.jpg";
        QTest::newRow("hidden") << ".hidden"
                                << ".hidden.jpg";
        QTest::newRow("blank") << "  "
                               << "photo.jpg";
        QTest::newRow("spaces") << " IMG 1.HEIC "
                                << "IMG 1.jpg";
    }
    void fileNames() {
        QFETCH(QString, name);
        QFETCH(QString, jpeg);
        QCOMPARE(jpegFilename(name), jpeg);
    }
};

PELARVINDE_TEST(MediaCompressTest)
#include "tst_mediacompress.moc"
