/*
 * Checks what becomes of files dropped on the media stage, from the drag events of a window to the
 * list of kept files and the notice. readDroppedMedia is called directly for the rules on what is
 * kept; the QML stage is then loaded in a window and sent drag events, to cover the path through
 * its signals. DropFolder supplies real files on disk, since a drop carries URLs and not contents.
 * Reading may end after the drop event has returned, so the window test waits for the stage's
 * properties to change.
 */
#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "mediafixtures.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDir>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

// A folder with a photo, a small PNG, a video, a text file, an empty file and a folder.
struct DropFolder {
    // The empty file and the folder both end in .jpg, so the name alone does not tell them from a
    // photo.
    DropFolder() {
        photo = writeFile(dir, QStringLiteral("reef.JPG"), cameraJpeg(QSize(4000, 3000), 2'500'000));
        png = writeFile(dir, QStringLiteral("chart.png"), pngOf(cornerImage(QSize(300, 200))));
        video = writeFile(dir, QStringLiteral("manta.mov"), movieLike(200'000, true));
        text = writeFile(dir, QStringLiteral("notes.txt"), QByteArrayLiteral("not a picture"));
        empty = writeFile(dir, QStringLiteral("empty.jpg"), QByteArray());
        QDir(dir.path()).mkdir(QStringLiteral("folder.jpg"));
        folder = dir.filePath(QStringLiteral("folder.jpg"));
    }
    static QUrl url(const QString &path) { return QUrl::fromLocalFile(path); }

    // Removes the folder with its files when the struct goes, so the struct has to live until
    // reading has ended.
    QTemporaryDir dir;
    QString photo, png, video, text, empty, folder;
};

const QByteArray stageView =
    "import QtQuick\nimport Pelarvinde\n"
    "MediaStageDrop {\n"
    "    id: stage\n"
    "    objectName: \"dive-media-stage\"\n"
    "    property var got: []\n"
    "    property string noticeKey: \"\"\n"
    "    onFilesDropped: (files) => got = files\n"
    "    onNoticeShown: (notice) => noticeKey = notice.key\n"
    "    Rectangle { anchors.fill: parent; anchors.margins: 24; color: \"steelblue\" }\n"
    "}\n";

// Sends a drag of the files over the window's centre and drops it; whether the drop
// was taken.
bool dropOn(QQuickWindow *window, const QList<QUrl> &urls) {
    // sendEvent returns after the event was handled, so the mime data can live on the stack. It is
    // gone once dropOn returns, so a stage that reads files later has to take the URLs out during
    // the drop.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    // A refused drag ends with a leave event and no drop, so that the window does not go on
    // treating it as hovering.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

} // namespace

class MediaDropTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and data row, so the texts compared below are in English
    // whichever test ran before.
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // Photos and videos are kept in drop order (a big photo re-encoded, a small PNG as it
    // is); anything else is left out with one notice.
    void keepsPhotosAndVideosInDropOrder() {
        DropFolder f;
        QObject context;
        QList<MediaPickNotice> notices;
        // The video stands between two pictures, so a result grouped by kind would have the wrong
        // order.
        const QList<QUrl> urls{DropFolder::url(f.text),   DropFolder::url(f.photo),
                               DropFolder::url(f.empty),  DropFolder::url(f.video),
                               DropFolder::url(f.folder), QUrl(QStringLiteral("https://example.com/a.jpg")),
                               DropFolder::url(f.png)};
        const DroppedMedia dropped = await(
            readDroppedMedia(&context, urls, [&](const MediaPickNotice &notice) { notices << notice; }));
        QStringList names, types;
        for (const PickedImageFile &file : dropped.files) {
            names << file.name;
            types << file.contentType;
        }
        // reef.JPG becomes reef.jpg because the 4000 pixel photo is re-encoded and gets a new
        // name; the other two keep theirs.
        QCOMPARE(names, (QStringList{QStringLiteral("reef.jpg"), QStringLiteral("manta.mov"),
                                     QStringLiteral("chart.png")}));
        QCOMPARE(types, (QStringList{QStringLiteral("image/jpeg"), QStringLiteral("video/quicktime"),
                                     QStringLiteral("image/png")}));
        QCOMPARE(QImage::fromData(dropped.files[0].bytes).width(), 2048);
        QCOMPARE(dropped.files[2].bytes, pngOf(cornerImage(QSize(300, 200))));
        // These are the text file, the empty file, the folder and the web address, which is no
        // local file.
        QCOMPARE(dropped.skipped, 4);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].key, QStringLiteral("media-drop-skipped-note"));
        QCOMPARE(notices[0].message, UiCopy::t(QStringLiteral("mediaDropSkipped")));
        QVERIFY(notices[0].isError);
    }

    // The pick's own notice wins over the skipped files; a clean drop says nothing, and a
    // stage that went away hears nothing.
    void givesOneNotice() {
        DropFolder f;
        // The size of this movie draws a warning, and the text file dropped with it would draw the
        // skipped note, yet only one notice may come.
        const QString big = writeFile(f.dir, QStringLiteral("long.mp4"), movieLike(13 * 1024 * 1024));
        QList<MediaPickNotice> notices;
        const auto collect = [&](const MediaPickNotice &notice) { notices << notice; };
        QObject context;
        await(readDroppedMedia(&context, {DropFolder::url(big), DropFolder::url(f.text)}, collect));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].key, QStringLiteral("media-large-warning"));
        notices.clear();
        await(readDroppedMedia(&context, {DropFolder::url(f.png)}, collect));
        QVERIFY(notices.isEmpty());
        // A null context stands for a stage that is gone. Reading still runs to its end and counts
        // the skipped file; only the callback is left out.
        const DroppedMedia gone = await(readDroppedMedia(nullptr, {DropFolder::url(f.text)}, collect));
        QVERIFY(notices.isEmpty());
        QCOMPARE(gone.skipped, 1);
    }

    // Files dropped on the stage in a window arrive through its signals; a stage that does
    // not accept drops refuses the drag.
    void theStageTakesDroppedFiles() {
        DropFolder f;
        QmlHarness harness(QSize(400, 300));
        QQuickItem *stage = harness.loadData(stageView);
        QVERIFY2(stage, qPrintable(harness.error()));
        harness.settle();
        QVERIFY(dropOn(harness.window(), {DropFolder::url(f.png), DropFolder::url(f.text)}));
        QTRY_COMPARE(stage->property("noticeKey").toString(), QStringLiteral("media-drop-skipped-note"));
        QTRY_COMPARE(stage->property("got").toList().size(), 1);
        const QList<PickedImageFile> files = MediaDropReader::filesOf(stage->property("got").toList());
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].name, QStringLiteral("chart.png"));

        // Cleared first, as the file from the drop before would otherwise hide whether the refused
        // one delivered anything.
        stage->setProperty("got", QVariantList());
        stage->setProperty("acceptsDrops", false);
        QVERIFY(!dropOn(harness.window(), {DropFolder::url(f.png)}));
        // Files can arrive after the events have been handled, so one wrongly taken gets 100 ms to
        // show up.
        QTest::qWait(100);
        QVERIFY(stage->property("got").toList().isEmpty());
    }

    // The stage outlined under a hovering drag, for a look (PELARVINDE_SHOTS_DIR).
    void drawsTheDropHint_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("large light") << QSize(1600, 1000) << false;
        QTest::newRow("large dark") << QSize(1600, 1000) << true;
        QTest::newRow("small light") << QSize(420, 320) << false;
        QTest::newRow("small dark") << QSize(420, 320) << true;
    }
    void drawsTheDropHint() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        DropFolder f;
        QmlHarness harness(size, dark);
        QQuickItem *stage = harness.loadData(stageView);
        QVERIFY2(stage, qPrintable(harness.error()));
        QMimeData data;
        data.setUrls({DropFolder::url(f.png)});
        const QPoint at(size.width() / 2, size.height() / 2);
        // An enter event alone starts the hover. With no drop after it, the drag stays open and
        // the hint visible until the leave event below.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &enter);
        QVERIFY(harness.waitForShown(QStringLiteral("dive-media-stage-drop-hint")));
        harness.settle();
        // Without the variable the test still checks that the hint comes and goes; only the
        // picture is not written. Size and theme go into the name, as in
        // media-stage-drop-420x320-dark.png, so the rows do not overwrite each other.
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            QVERIFY(harness.grab().save(
                QDir(folder).filePath(QStringLiteral("media-stage-drop-%1x%2-%3.png")
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))));
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(harness.window(), &leave);
        QVERIFY(
            harness.waitFor([&] { return !harness.isShown(QStringLiteral("dive-media-stage-drop-hint")); }));
    }
};

PELARVINDE_TEST(MediaDropTest)
#include "tst_mediadrop.moc"
