/*
 * Runs the media picking path against a fake platform: queued dialog answers go in, and the picked
 * files, their bytes and the notices raised on the way are checked. The first tests go through a
 * whole pick, from dialog to compressed result, while the later ones feed tables straight into the
 * functions for content types, notices and size texts. The picker gate and the notice hub are
 * shared by the whole process, so a pick has to leave the gate closed again and hub signals are
 * counted from the moment a spy is attached.
 */
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "mediafixtures.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QSignalSpy>

using namespace testing;

// Lets the optional quota travel through a QtTest data column, which hands its values around by
// meta type.
Q_DECLARE_METATYPE(std::optional<StorageQuota>)

namespace {

// The limit stays an optional, so a row can pass 0, which is a limit that is set, and not the same
// input as no limit.
StorageQuota quota(qint64 used, std::optional<qint64> limit) {
    StorageQuota q;
    q.usedBytes = used;
    q.limitBytes = limit;
    return q;
}

// The bytes are plain filler of the wanted size; only the name and type say video. Code that looks
// at the content needs movieLike instead, as noticeFor in noticeRules does.
PickedImageFile picked(const QString &name, qint64 size) {
    return {QByteArray(size, 'x'), name, QStringLiteral("video/mp4")};
}

} // namespace

class MediaPickTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCameraPickKeepsWhatCanBeUploadedWithOneNotice() {
        FakePlatform platform;
        QTemporaryDir dir;
        // Orientation 3 in EXIF means the picture is stored turned by 180 degrees, so a correct
        // result has to turn the pixels. The western longitude is negative, which also puts the
        // sign to the test.
        const QByteArray camera = withExif(cameraJpeg(QSize(5000, 3000), 3'000'000),
                                           {3, QStringLiteral("2023:07:14 09:41:05"), 12.1590, -68.2830});
        // The encoded size can only be steered roughly, so the test first makes sure that the
        // input really is a photo of about 3 MB.
        QVERIFY2(camera.size() > 2'500'000 && camera.size() < 3'500'000, QByteArray::number(camera.size()));
        // Padded to exactly 300,000 bytes after its end chunk, which readers ignore.
        QByteArray png300k = pngOf(cornerImage(QSize(1200, 800)));
        // resize() pads only when the PNG is shorter than the target; a longer one would be cut
        // and no longer decode.
        QVERIFY(png300k.size() < 300'000);
        png300k.resize(300'000, '\0');
        QCOMPARE(QImage::fromData(png300k).size(), QSize(1200, 800));
        const QByteArray heic = heicOf(cameraImage(QSize(2400, 1600)), 25 * 1024 * 1024);
        QVERIFY(!heic.isEmpty());
        QCOMPARE(heic.size(), 25 * 1024 * 1024);

        // The answer order matters: the results are read by position below, with the video dropped
        // from between the PNG and the HEIC.
        platform.fileDialogs.nextOpen << QStringList{
            writeFile(dir, QStringLiteral("reef.jpg"), camera),
            writeFile(dir, QStringLiteral("chart.png"), png300k),
            writeFile(dir, QStringLiteral("dive.mp4"), movieLike(100'000'001)),
            writeFile(dir, QStringLiteral("manta.HEIC"), heic),
        };
        QObject screen;
        QList<MediaPickNotice> notices;
        PickImagesOptions options;
        options.allowVideo = true;
        options.multiple = true;
        options.onNotice = [&notices](const MediaPickNotice &n) { notices << n; };
        const auto files = await(pickImages(&screen, options));

        QCOMPARE(platform.fileDialogs.openAsked.size(), 1);
        QVERIFY(platform.fileDialogs.openAsked.first().multiple);
        // Four files went in. The video is one byte over 100,000,000 and is left out, but the
        // other three still come through.
        QCOMPARE(files.size(), 3);
        QCOMPARE(files[0].name, QStringLiteral("reef.jpg"));
        QCOMPARE(files[0].contentType, QStringLiteral("image/jpeg"));
        const QImage scaled = QImage::fromData(files[0].bytes);
        // The long side is brought to 2048 and the other follows: 3000 * 2048 / 5000 = 1228.8,
        // rounded to 1229.
        QCOMPARE(scaled.size(), QSize(2048, 1229));
        // Stored upside down; the pixels now stand upright and the file says nothing more.
        QVERIFY(cornersAre(scaled, Qt::yellow, Qt::blue, Qt::green, Qt::red));
        const ExifFields exif = readExif(files[0].bytes);
        // A missing orientation and the value 1 both mean upright. If the old 3 survived, viewers
        // would turn the already upright pixels once more.
        QVERIFY(!exif.orientation || *exif.orientation == 1);
        QCOMPARE(exif.takenAt.value_or(QString()), QStringLiteral("2023:07:14 09:41:05"));
        // Compared with a tolerance, because EXIF stores degrees as fractions. A missing position
        // becomes 0 and fails by a wide margin.
        QVERIFY(std::abs(exif.latitude.value_or(0) - 12.1590) < 1e-4);
        QVERIFY(std::abs(exif.longitude.value_or(0) + 68.2830) < 1e-4);

        // The whole value is compared, padding included, so this proves that a small PNG is passed
        // on byte for byte and not encoded again.
        QCOMPARE(files[1],
                 (PickedImageFile{png300k, QStringLiteral("chart.png"), QStringLiteral("image/png")}));
        // The HEIC decodes, so it is fitted and re-encoded like any other camera photo.
        QCOMPARE(files[2].name, QStringLiteral("manta.jpg"));
        QCOMPARE(files[2].contentType, QStringLiteral("image/jpeg"));
        // 1600 * 2048 / 2400 = 1365.3, rounded to 1365. The name changed from .HEIC to .jpg
        // together with the type, so the two still agree.
        QCOMPARE(QImage::fromData(files[2].bytes).size(), QSize(2048, 1365));

        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].key, QStringLiteral("video-too-large-note"));
        QVERIFY(notices[0].isError);
        QVERIFY2(notices[0].message.contains(QStringLiteral("100.0 MB")), qPrintable(notices[0].message));
    }

    void oneDialogAtATime() {
        FakePlatform platform;
        // These dialogs stay open until answer() is called, which lets the test act while the
        // first pick is still waiting.
        HeldFileDialogs dialogs;
        auto services = platform.registry();
        services.fileDialogs = &dialogs;
        platform.install(services);
        QTemporaryDir dir;
        const QString small = writeFile(dir, QStringLiteral("a.png"), pngOf(cornerImage(QSize(40, 30))));

        QObject screen;
        std::optional<QList<PickedImageFile>> first;
        // Both pointers are parameters because a coroutine copies its parameters into its own
        // frame, while captures would stay behind in the lambda object.
        auto firstPick = [](QObject *screen, std::optional<QList<PickedImageFile>> *out) -> QCoro::Task<> {
            *out = co_await pickImages(screen, PickImagesOptions{});
        };
        // A QCoro task starts running at once and goes on when its handle is dropped. The dialog
        // is therefore already open on the next line, and the result arrives later through the
        // pointer, so the optional must outlive the pick.
        firstPick(&screen, &first);
        QCOMPARE(dialogs.opened, 1);
        QVERIFY(NativePickerGate::isOpen());

        // These picks set no onNotice, so a notice would have to show up here.
        QSignalSpy hub(&MediaPickNotices::instance(), &MediaPickNotices::noticeShown);
        const auto second = await(pickImages(&screen, PickImagesOptions{}));
        QVERIFY(second.isEmpty());
        QCOMPARE(dialogs.opened, 1); // no second dialog
        QCOMPARE(hub.count(), 0);
        // The refused second pick must not have ended or answered the first one.
        QVERIFY(!first);
        const QStringList json{QStringLiteral("json")};
        // The gate is shared between kinds of picker: asking for JSON files is turned down too
        // while the image dialog is open.
        QVERIFY(!await(pickPlatformFiles(json, true)));

        dialogs.answer({small});
        // The pick still has to read and process the file after the answer, so the test waits with
        // the event loop running.
        QTRY_VERIFY(first.has_value());
        QCOMPARE(first->size(), 1);
        QVERIFY(!NativePickerGate::isOpen());

        // Cancelled: nothing, no notice, and the gate is free for the next dialog.
        std::optional<QList<PickedImageFile>> cancelled;
        firstPick(&screen, &cancelled);
        dialogs.answer({});
        QTRY_VERIFY(cancelled.has_value());
        QVERIFY(cancelled->isEmpty());
        QCOMPARE(hub.count(), 0);
        QVERIFY(!NativePickerGate::isOpen());
    }

    void aFailingDialogFreesTheGate() {
        // The co_return is never reached, but it makes the lambda a coroutine. The exception is
        // therefore stored in the task and comes out where the task is awaited, not at the call.
        const std::function<QCoro::Task<int>()> failing = []() -> QCoro::Task<int> {
            throw std::runtime_error("dialog broke");
            co_return 0;
        };
        bool thrown = false;
        try {
            (void)await(runNativePicker<int>(failing));
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        // Were the gate left open by the exception, later picks would be refused as if a dialog
        // were still showing.
        QVERIFY(!NativePickerGate::isOpen());
    }

    void noticesGoToTheHubOnlyWhileTheScreenLives() {
        FakePlatform platform;
        QTemporaryDir dir;
        QSignalSpy hub(&MediaPickNotices::instance(), &MediaPickNotices::noticeShown);
        // 13 * 1024 * 1024 is 13,631,488 bytes: over the warning threshold of 12,582,912, but
        // under the 100,000,000 at which videos are refused. The file is kept and a warning is
        // raised.
        const QString video = writeFile(dir, QStringLiteral("big.mov"), movieLike(13 * 1024 * 1024, true));

        platform.fileDialogs.nextOpen << QStringList{video};
        QObject screen;
        PickImagesOptions options;
        options.allowVideo = true;
        auto kept = await(pickImages(&screen, options));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].contentType, QStringLiteral("video/quicktime"));
        QCOMPARE(hub.count(), 1);
        QCOMPARE(hub.at(0).at(0).value<MediaPickNotice>().key, QStringLiteral("media-large-warning"));

        // The screen closed while the files were compressed: the files, but no notice.
        auto *closing = new QObject;
        // A photo to decode keeps the compression busy while the screen goes.
        const QList<PickedImageFile> again{
            kept[0], {jpegOf(cameraImage(QSize(4000, 3000)), 90), QStringLiteral("p.jpg"), QStringLiteral("image/jpeg")}};
        // An empty handler sends notices to the hub, just as a pick without onNotice does.
        const MediaNoticeHandler toHub;
        auto task = applyClientCompress(closing, again, toHub);
        delete closing;
        kept = await(std::move(task));
        QCOMPARE(kept.size(), 2);
        // The large video in the list would have raised its warning again. The count stays at 1
        // because the screen was deleted before the work finished.
        QCOMPARE(hub.count(), 1);
    }

    void unreadableFilesAreSkippedAndForeignBytesRefused() {
        FakePlatform platform;
        QTemporaryDir dir;
        platform.fileDialogs.nextOpen << QStringList{
            writeFile(dir, QStringLiteral("empty.jpg"), {}),
            dir.filePath(QStringLiteral("missing.jpg")),
            writeFile(dir, QStringLiteral("notes.jpg"), "not a picture at all"),
        };
        QObject screen;
        QList<MediaPickNotice> notices;
        PickImagesOptions options;
        options.onNotice = [&notices](const MediaPickNotice &n) { notices << n; };
        QVERIFY(await(pickImages(&screen, options)).isEmpty());
        // The empty and the missing file drop out silently. Only notes.jpg, which has content that
        // is no picture, is worth a notice, and the message names it.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].key, QStringLiteral("media-unsupported-note"));
        QVERIFY(notices[0].isError);
        QVERIFY(notices[0].message.contains(QStringLiteral("notes.jpg")));
    }

    // Recognised bytes win over the name, as the lower rows show with misleading names. The name
    // is used only for unknown content, and whatever it does not settle becomes image/jpeg.
    void contentTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        const QByteArray unknown("just text");
        QTest::newRow("mov by name") << "clip.MOV" << unknown << "video/quicktime";
        // A .gif name alone is not enough: without GIF bytes the answer falls back to JPEG.
        QTest::newRow("gif by name") << "scan.gif" << unknown << "image/jpeg";
        QTest::newRow("no dot") << "photo" << unknown << "image/jpeg";
        QTest::newRow("heic by name") << "a.heic" << unknown << "image/heic";
        // Qt writes no GIF: the smallest one there is, by hand.
        const QByteArray gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02D\x01\0;",
                             35);
        QTest::newRow("gif bytes") << "scan.gif" << gif << "image/gif";
        QTest::newRow("bmp bytes") << "photo" << encodedAs(cornerImage(QSize(8, 8)), "bmp") << "image/bmp";
        QTest::newRow("tiff bytes") << "x.jpg" << encodedAs(cornerImage(QSize(8, 8)), "tiff") << "image/tiff";
        QTest::newRow("webp bytes") << "x.png" << encodedAs(cornerImage(QSize(8, 8)), "webp") << "image/webp";
        QTest::newRow("heic bytes") << "x.jpg" << heicOf(cornerImage(QSize(64, 64))) << "image/heic";
        QTest::newRow("mp4 bytes named jpg") << "x.jpg" << movieLike(64) << "video/mp4";
        QTest::newRow("png bytes named mov") << "x.mov" << pngOf(cornerImage(QSize(8, 8))) << "image/png";
    }
    void contentTypes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QCOMPARE(pickedContentType(name, bytes), type);
    }

    void largeVideoWarnings_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<std::optional<StorageQuota>>("quota");
        QTest::addColumn<QString>("expected");
        // Quotas are counted in binary units here, so 5 * GiB reads as 5 GB.
        const qint64 GiB = 1024LL * 1024 * 1024;
        QTest::newRow("quota") << qint64(13 * 1024 * 1024) << std::optional(quota(GiB, 5 * GiB))
                               << "This video is large (13 MB). You’ve used 1 GB of 5 GB.";
        // A limit of 0 is treated like a missing quota: the text gives no usage figures and only
        // says that the upload may be slow.
        QTest::newRow("limit 0") << qint64(13 * 1024 * 1024) << std::optional(quota(GiB, 0))
                                 << "This video is large (13 MB). Uploading may take a while.";
        QTest::newRow("no quota") << qint64(13 * 1024 * 1024) << std::optional<StorageQuota>()
                                  << "This video is large (13 MB). Uploading may take a while.";
    }
    void largeVideoWarnings() {
        QFETCH(qint64, size);
        QFETCH(std::optional<StorageQuota>, quota);
        QFETCH(QString, expected);
        // The expected texts are English, so the language is fixed before anything is compared.
        UiCopy::bind(QStringLiteral("en"));
        QCOMPARE(largeVideoWarning(nullptr, size, quota), expected);
    }

    void noticeRules() {
        UiCopy::bind(QStringLiteral("en"));
        QObject screen;
        // The compressor gets movie-like bytes of the same size as the filler, so each item counts
        // as a video while the notice still sees the sizes given by the caller.
        const auto noticeFor = [&screen](QList<PickedImageFile> files) {
            QList<MediaInput> inputs;
            for (const auto &f : files)
                inputs << MediaInput{movieLike(f.bytes.size()), f.contentType, f.name};
            return mediaPickNotice(&screen, files, compressMediaItems(inputs));
        };
        // The threshold is 12 * 1024 * 1024 = 12,582,912 bytes. That exact size passes without a
        // notice, and one byte more brings the warning.
        QVERIFY(!noticeFor({picked(QStringLiteral("a.mp4"), 12'582'912)}));
        const auto warning = noticeFor({picked(QStringLiteral("a.mp4"), 12'582'913)});
        QVERIFY(warning && warning->key == QStringLiteral("media-large-warning") && !warning->isError);
        // Two files of one name: the larger counts.
        const auto refused = noticeFor(
            {picked(QStringLiteral("a.mp4"), 100'400'000), picked(QStringLiteral("a.mp4"), 150'000'000)});
        // Both videos are over the limit. Had the smaller been looked up by the shared name, the
        // text would say 100.4 MB.
        QVERIFY(refused && refused->key == QStringLiteral("video-too-large-note"));
        QVERIFY2(refused->message.contains(QStringLiteral("150 MB")), qPrintable(refused->message));
    }

    // Megabytes are decimal here: 4,500,000 bytes are 4.5 MB. A decimal is shown for small values
    // and again just above 100, so 99.4 becomes 99 but 100,000,001 bytes become 100.0. At 150 it
    // is gone, and thousands get a comma.
    void videoMegabytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("4.5") << qint64(4'500'000) << "4.5 MB";
        QTest::newRow("35") << qint64(35'000'000) << "35 MB";
        QTest::newRow("99.4") << qint64(99'400'000) << "99 MB";
        QTest::newRow("100.0") << qint64(100'000'001) << "100.0 MB";
        QTest::newRow("100.4") << qint64(100'400'000) << "100.4 MB";
        QTest::newRow("150") << qint64(150'000'000) << "150 MB";
        QTest::newRow("1,500") << qint64(1'500'000'000) << "1,500 MB";
    }
    void videoMegabytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatVideoMegabytes(bytes), text);
    }
};

// Q_OBJECT in a .cpp file needs the generated moc code included after the class, as below.
PELARVINDE_TEST(MediaPickTest)
#include "tst_mediapick.moc"
