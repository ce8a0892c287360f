// The media editor: the facts text of a library item, and the editor on the screen
// against a fake service: a new item picked and uploaded (with the upload's failures), an
// existing item's preview and title, and stepping through a list.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/media_library/mediaeditorpagestate.h"
#include "l10n/uicopy.h"
#include "localescope.h"
#include "media/mediaexif.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using testing::FakeReply;
using testing::QmlHarness;

namespace {

// Tests leave a key out of the JSON to make that fact unknown.
LogbookMedia mediaEditorItem(const char *json) { return LogbookMedia::fromJson(json::parse(QByteArray(json))); }

// A real PNG of known size, so the editor can show the picture and read its width and height.
QByteArray mediaEditorPng(int width, int height) {
    return testing::pngBytes(width, height, Qt::darkCyan);
}

// The id fills both the record and its address, since %1 stands twice. Both values go in with a
// single arg call, so a %1 inside a title would not be replaced again. Nothing is escaped: a title
// with a quote would break the JSON.
QByteArray mediaEditorJson(const QString &id, const QString &title) {
    return QStringLiteral(R"({"id":"%1","content_type":"image/png","title":"%2","byte_size":1200,)"
                          R"("created_at":"2024-03-12T10:00:00Z","url":"/media/%1/content?variant=card"})")
        .arg(id, title)
        .toUtf8();
}

// A fake service, a client and a signed-in session, and the editor's window.
struct MediaEditorRig {
    // The fake service starts first, because its address is read right afterwards for the client's
    // options.
    MediaEditorRig() {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        services.api = api.get();
        // Reads the session at each call, so a test may change it later. The captured this ties
        // the rig to its place in memory.
        services.session = [this] { return session; };
    }
    // Called after a test has set its routes and callbacks, and before it shows the page; a false
    // result ends the test there.
    bool open() { return bool(harness.hostNavigator(&navigator)); }

    testing::FakePlatform platform;
    testing::FakeService fake;
    // Members are destroyed in reverse order, so the client, which holds a pointer to this engine,
    // goes before it.
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    MediaEditorServices services;
    QmlHarness harness{QSize(1280, 900)};
    AppNavigator navigator;
};

// The co_return is never reached but makes this a coroutine. Without it the exception would leave
// the call itself; with it the exception is kept in the task and thrown where the task is awaited.
QCoro::Task<> failingShareSheet() {
    throw std::runtime_error("no share sheet");
    co_return;
}

} // namespace

class MediaEditorTest : public QObject {
    Q_OBJECT
private slots:
    void theFactsText_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::addRow("nothing known") << QByteArray(R"({"id":"m"})") << QString();
        // Sizes count in steps of 1024: 5,000,000 / 1,048,576 is 4.77, shown with one decimal.
        QTest::addRow("megabytes") << QByteArray(R"({"id":"m","byte_size":5000000})") << QStringLiteral("4.8 MB");
        // 800,000 / 1024 is 781.25, and kilobytes are shown without decimals.
        QTest::addRow("kilobytes") << QByteArray(R"({"id":"m","byte_size":800000})") << QStringLiteral("781 kB");
        // 300 bytes would round to 0 kB, so the text never goes below 1 for a known size.
        QTest::addRow("a few bytes") << QByteArray(R"({"id":"m","byte_size":300})") << QStringLiteral("1 kB");
        // 1,048,166 is 410 bytes short of a megabyte, yet 1023.6 kB would round to 1024 kB. The
        // text moves on to megabytes instead.
        QTest::addRow("rounds up into megabytes")
            << QByteArray(R"({"id":"m","byte_size":1048166})") << QStringLiteral("1.0 MB");
        // An empty model adds neither text nor a trailing blank.
        QTest::addRow("make alone") << QByteArray(R"({"id":"m","exif":{"camera_make":"OM","camera_model":""}})")
                                    << QStringLiteral("Camera OM");
        // Make and model are simply joined; a make repeated in the model is not removed.
        QTest::addRow("a model repeating the make")
            << QByteArray(R"({"id":"m","exif":{"camera_make":"Sony","camera_model":"Sony A7"}})")
            << QStringLiteral("Camera Sony Sony A7");
        // The latitude is a string, so the whole line is dropped although the longitude is a
        // number.
        QTest::addRow("gps that is not two numbers")
            << QByteArray(R"({"id":"m","exif":{"gps":{"lat":"12.1","lon":4.2}}})") << QString();
        // Without coordinates on the item itself the ones in the exif map are used, written with
        // five decimals.
        QTest::addRow("gps of the map") << QByteArray(R"({"id":"m","exif":{"gps":{"lat":12.1,"lon":-68.25}}})")
                                        << QStringLiteral("GPS 12.10000, -68.25000");
        // The item's own coordinates, 52.1 and 4.3, win over the 1 and 1 in the exif map. The
        // duration 41.6 is rounded to 42, and the source comes last.
        QTest::addRow("every line in its order")
            << QByteArray(R"({"id":"m","byte_size":2048,"width_px":4000,"height_px":3000,
                 "exif_taken_at":"2024-03-12T09:05:00","gps_latitude":52.1,"gps_longitude":4.3,
                 "exif":{"camera_make":"OM","camera_model":"TG-7","duration_s":41.6,"source":"exif",
                         "gps":{"lat":1,"lon":1}}})")
            << QStringLiteral("Taken Mar 12, 2024 09:05\nCamera OM TG-7\nSize 4000 × 3000\nDuration 42 s\n"
                              "GPS 52.10000, 4.30000\n2 kB\n") +
                   UiCopy::t(QStringLiteral("sourceExif"));
        // With no exif_taken_at on the item, the time in the map is used. A duration of 0 gives no
        // line.
        QTest::addRow("the map's time and a video file")
            << QByteArray(R"({"id":"m","exif":{"taken_at":"2023-07-01T18:30:00","duration_s":0,"source":"container"}})")
            << QStringLiteral("Taken Jul 1, 2023 18:30\n") + UiCopy::t(QStringLiteral("sourceVideoFile"));
        QTest::addRow("another source adds nothing") << QByteArray(R"({"id":"m","exif":{"source":"guess"}})")
                                                     << QString();
    }
    void theFactsText() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        // Fixes the language for the month names and number formats, so the result does not depend
        // on the machine's settings.
        testing::LocaleScope locale(QStringLiteral("en_US"));
        QCOMPARE(formatMediaExif(mediaEditorItem(json.constData())), expected);
    }

    // A new item: nothing to save before a pick; the pick shows the file and its facts;
    // a full storage offers no retry, another failure does, and the retry uploads again.
    void aNewItemIsPickedAndUploaded() {
        MediaEditorRig rig;
        const QByteArray png = mediaEditorPng(40, 30);
        // Answers without waiting, so the pick needs no system dialog. The task gives a list, here
        // with a single file.
        rig.services.pickFiles = [png](MediaNoticeHandler) -> QCoro::Task<QList<PickedImageFile>> {
            co_return QList<PickedImageFile>{PickedImageFile{png, QStringLiteral("reef.png"), QStringLiteral("image/png")}};
        };
        // Each upload takes the next reply: a full storage, another refusal, then success. The
        // created item comes back with an empty title, so the typed one has to be written
        // separately.
        rig.fake.routeSequence("POST", "/media/upload",
                               {FakeReply::json(413, R"({"detail":"storage_quota_exceeded"})"),
                                FakeReply::json(422, "{}"), FakeReply::json(201, mediaEditorJson("n1", ""))});
        rig.fake.route("PATCH", "/media/n1", FakeReply::json(200, mediaEditorJson("n1", "Reef")));
        QVERIFY(rig.open());
        QmlHarness &h = rig.harness;
        // The task is kept and not awaited yet: the page stays open while the test works on it,
        // and the result arrives once it closes.
        QCoro::Task<bool> shown = showMediaEditorPage(rig.services);
        QVERIFY(h.waitForShown(QStringLiteral("new-media-page")));
        QVERIFY(h.isShown(QStringLiteral("media-editor-page")));
        QCOMPARE(h.text(QStringLiteral("media-editor-heading")), UiCopy::t(QStringLiteral("moreNewMedia")));
        QCOMPARE(h.text(QStringLiteral("media-editor-exif")), UiCopy::t(QStringLiteral("pickFileForExif")));
        // Before a pick there is no file to share, and the icon stands in the picture's place.
        QVERIFY(!h.isShown(QStringLiteral("media-editor-share")));
        QVERIFY(h.isShown(QStringLiteral("media-editor-photo-icon")));

        QVERIFY(h.click(QStringLiteral("media-editor-save")));
        QVERIFY(h.waitFor([&] {
            return h.text(QStringLiteral("media-editor-save-error")) == UiCopy::t(QStringLiteral("pickFileFirst"));
        }));
        // The missing file is noticed in the editor; nothing was sent.
        QCOMPARE(rig.fake.count("POST", "/media/upload"), 0);

        QCOMPARE(h.text(QStringLiteral("media-editor-pick")), UiCopy::t(QStringLiteral("pickPhotoOrVideo")));
        QVERIFY(h.click(QStringLiteral("media-editor-pick")));
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-picture")));
        QCOMPARE(h.text(QStringLiteral("media-editor-pick")), UiCopy::t(QStringLiteral("pickOther")));
        // Only the start is compared, because the line after it depends on how small the PNG came
        // out.
        QVERIFY(h.text(QStringLiteral("media-editor-exif")).startsWith(QStringLiteral("Size 40 × 30\n")));
        QVERIFY(h.isShown(QStringLiteral("media-editor-share")));
        QVERIFY(h.type(QStringLiteral("media-editor-title"), QStringLiteral("Reef")));

        QVERIFY(h.click(QStringLiteral("media-editor-save")));
        QVERIFY(h.waitForShown(QStringLiteral("media-upload-failed-inline")));
        // The text joins the general message and the reason for this failure.
        QCOMPARE(h.text(QStringLiteral("media-upload-failed-text")),
                 UiCopy::t(QStringLiteral("uploadFailed")) + QLatin1Char(' ') + UiCopy::t(QStringLiteral("errQuota")));
        QVERIFY(!h.isShown(QStringLiteral("media-upload-retry-inline")));

        // The save button stays usable after the full storage, and pressing it starts the second
        // upload, which gets the 422.
        QVERIFY(h.click(QStringLiteral("media-editor-save")));
        // Waits for the second request first, so the following checks cannot pass on the first
        // failure still on the screen.
        QVERIFY(h.waitFor([&] { return rig.fake.count("POST", "/media/upload") == 2; }));
        QVERIFY(h.waitForShown(QStringLiteral("media-upload-retry-inline")));
        // The retry finishes the whole save: a third upload succeeds, the title is written and the
        // page closes with true.
        QVERIFY(h.click(QStringLiteral("media-upload-retry-inline")));
        QVERIFY(testing::await(std::move(shown)));
        QCOMPARE(rig.fake.count("POST", "/media/upload"), 3);
        const auto patches = rig.fake.requests("PATCH", QStringLiteral("/media/n1"));
        // One write only: the two failed uploads had no item whose title could be set.
        QCOMPARE(patches.size(), 1);
        QCOMPARE(json::parse(patches.first().body)["title"].get<std::string>(), std::string("Reef"));
    }

    // An existing photo shows the photo icon until its full-size file came, then the
    // picture and its facts; the title is written and the sheet closes with true.
    void anExistingItemShowsItselfAndSavesItsTitle() {
        MediaEditorRig rig;
        const QByteArray png = mediaEditorPng(64, 40);
        rig.fake.route("GET", "/media/m1/content", FakeReply::text(200, png, "image/png"));
        // Refused at first; the route is replaced further down, while the same page is still open.
        rig.fake.route("PATCH", "/media/m1", FakeReply::json(422, "{}"));
        QVERIFY(rig.open());
        QmlHarness &h = rig.harness;
        const LogbookMedia item = mediaEditorItem(
            R"({"id":"m1","content_type":"image/png","title":"Old","byte_size":5000000,
                "url":"/media/m1/content?variant=card"})");
        QCoro::Task<bool> shown = showMediaEditorPage(rig.services, item);
        QVERIFY(h.waitForShown(QStringLiteral("edit-media-page")));
        QCOMPARE(h.text(QStringLiteral("media-editor-heading")), UiCopy::t(QStringLiteral("editMedia")));
        QCOMPARE(h.text(QStringLiteral("media-editor-title")), QStringLiteral("Old"));
        // The size comes from the record, so it is shown before the file has arrived.
        QCOMPARE(h.text(QStringLiteral("media-editor-exif")), QStringLiteral("4.8 MB"));
        // The control may be missing altogether or merely hidden; both count as not offering
        // another file.
        QVERIFY(!h.find(QStringLiteral("media-editor-pick")) || !h.isShown(QStringLiteral("media-editor-pick")));
        QVERIFY(!h.isShown(QStringLiteral("media-step-row")));
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-picture")));
        // The record's address names the card variant, but the editor asks for the original.
        QCOMPARE(rig.fake.requests("GET", QStringLiteral("/media/m1/content")).first().query.queryItemValue(
                     QStringLiteral("variant")),
                 QStringLiteral("original"));
        QVERIFY(h.isShown(QStringLiteral("media-editor-preview-open")));

        // A failed write keeps the text as typed and says why in the footer.
        QVERIFY(h.type(QStringLiteral("media-editor-title"), QStringLiteral(" and new")));
        QVERIFY(h.click(QStringLiteral("media-editor-save")));
        QVERIFY(h.waitFor([&] { return !h.text(QStringLiteral("media-editor-save-error")).isEmpty(); }));
        QCOMPARE(h.text(QStringLiteral("media-editor-title")), QStringLiteral("Old and new"));
        // The inline panel belongs to uploads; a refused title is reported in the footer alone.
        QVERIFY(!h.isShown(QStringLiteral("media-upload-failed-inline")));
        // The page stayed open after the refusal, so saving again ends the same task, now with
        // true.
        rig.fake.route("PATCH", "/media/m1", FakeReply::json(200, mediaEditorJson("m1", "Old and new")));
        QVERIFY(h.click(QStringLiteral("media-editor-save")));
        QVERIFY(testing::await(std::move(shown)));
        // The last request, because the refused one was recorded before it.
        QCOMPARE(json::parse(rig.fake.requests("PATCH", QStringLiteral("/media/m1")).last().body)["title"].get<std::string>(),
                 std::string("Old and new"));
    }

    // A share sheet that fails says so in the footer and lets the diver try again.
    void aFailedShareSaysSo() {
        MediaEditorRig rig;
        const QByteArray png = mediaEditorPng(64, 40);
        rig.fake.route("GET", "/media/m1/content", FakeReply::text(200, png, "image/png"));
        int shares = 0;
        // Counts the call before the task fails, so the test can tell a failed share from one
        // never started.
        rig.services.share = [&shares](QByteArray, QString, QString, std::optional<QString>) {
            ++shares;
            return failingShareSheet();
        };
        QVERIFY(rig.open());
        QmlHarness &h = rig.harness;
        const LogbookMedia item = mediaEditorItem(R"({"id":"m1","content_type":"image/png","title":"Old",
                "url":"/media/m1/content?variant=card"})");
        QCoro::Task<bool> shown = showMediaEditorPage(rig.services, item);
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-picture")));
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-share")));
        QVERIFY(h.click(QStringLiteral("media-editor-share")));
        // The same footer text that reports save errors also carries the share failure.
        QVERIFY(h.waitFor([&] {
            return h.text(QStringLiteral("media-editor-save-error")) == UiCopy::t(QStringLiteral("shareFileFail"));
        }));
        QCOMPARE(shares, 1);
        // The button must leave its busy state on failure too, or no second try would be possible.
        QVERIFY(!h.property(QStringLiteral("media-editor-share"), "busy").toBool());
        QVERIFY(h.property(QStringLiteral("media-editor-share"), "enabled").toBool());
    }

    // A video the library lists without an address shows its icon until the service names
    // the address of its original file, then plays from there. One with an address plays at
    // once and asks for nothing.
    void aVideoWithoutAnAddressAsksTheServiceForOne() {
        MediaEditorRig rig;
        // Answered late enough to see the icon first.
        rig.fake.route("GET", "/media/v1/url",
                       FakeReply::json(200, R"({"url":"/media/v1/content?variant=original"})").after(600));
        QVERIFY(rig.open());
        QmlHarness &h = rig.harness;
        // No url key at all, which is what makes the editor ask for one.
        const LogbookMedia bare = mediaEditorItem(R"({"id":"v1","content_type":"video/mp4","byte_size":9000})");
        QCoro::Task<bool> shown = showMediaEditorPage(rig.services, bare);
        QVERIFY(h.waitForShown(QStringLiteral("edit-media-page")));
        QVERIFY(h.isShown(QStringLiteral("media-editor-video-icon")));
        QVERIFY(!h.isShown(QStringLiteral("media-editor-video")));
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-video")));
        QVERIFY(!h.isShown(QStringLiteral("media-editor-video-icon")));
        // Asked exactly once, and for the original variant.
        const auto asked = rig.fake.requests("GET", QStringLiteral("/media/v1/url"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("variant")), QStringLiteral("original"));
        QVERIFY(h.click(QStringLiteral("media-editor-close")));
        // Closed without a save, so the opener gets false and has nothing to reload.
        QVERIFY(!testing::await(std::move(shown)));

        const LogbookMedia addressed = mediaEditorItem(
            R"({"id":"v2","content_type":"video/mp4","url":"/media/v2/content?variant=original"})");
        QCoro::Task<bool> again = showMediaEditorPage(rig.services, addressed);
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-video")));
        // Gives an unwanted request time to arrive; without the wait the count of 0 could pass too
        // early.
        QTest::qWait(200);
        QCOMPARE(rig.fake.count("GET", "/media/v2/url"), 0);
        QVERIFY(h.click(QStringLiteral("media-editor-close")));
        QVERIFY(!testing::await(std::move(again)));
    }

    // Stepping: an unchanged title moves at once; a changed one asks, and "save" writes
    // it before the next item opens; the opener learns of the save after a plain close.
    void steppingAsksBeforeAChangedTitleIsLeft() {
        MediaEditorRig rig;
        // The pictures are all missing on purpose: stepping and saving must work without them.
        rig.fake.route("GET", "/media/m1/content", FakeReply::empty(404));
        rig.fake.route("GET", "/media/m2/content", FakeReply::empty(404));
        rig.fake.route("GET", "/media/m3/content", FakeReply::empty(404));
        // The answer's title differs from what is typed below, so a later check can tell the
        // service's record from the typed text.
        rig.fake.route("PATCH", "/media/m2", FakeReply::json(200, mediaEditorJson("m2", "Turtle")));
        QVERIFY(rig.open());
        QmlHarness &h = rig.harness;
        QList<LogbookMedia> items;
        // Each title equals its id, so the title field shows which item is open.
        for (const char *id : {"m1", "m2", "m3"})
            items << LogbookMedia::fromJson(json::parse(mediaEditorJson(QString::fromLatin1(id), QString::fromLatin1(id))));
        QCoro::Task<bool> shown = showMediaEditorPage(rig.services, items[0], items);
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-m1")));
        QVERIFY(h.isShown(QStringLiteral("media-step-row")));
        // The first item has nothing above it.
        QVERIFY(!h.property(QStringLiteral("media-step-up"), "enabled").toBool());
        QVERIFY(h.click(QStringLiteral("media-step-down")));
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-m2")));
        QVERIFY(!h.find(QStringLiteral("media-step-unsaved")));
        QCOMPARE(h.text(QStringLiteral("media-editor-title")), QStringLiteral("m2"));

        QVERIFY(h.type(QStringLiteral("media-editor-title"), QStringLiteral(" turtle")));
        QVERIFY(h.click(QStringLiteral("media-step-down")));
        QVERIFY(h.waitForShown(QStringLiteral("media-step-unsaved")));
        // Cancelling stays on m2 and keeps the typed title, which is why the next step asks again.
        QVERIFY(h.click(QStringLiteral("media-step-cancel")));
        QVERIFY(h.waitFor([&] { return !h.find(QStringLiteral("media-step-unsaved")); }));
        QVERIFY(h.isShown(QStringLiteral("media-editor-m2")));
        QVERIFY(h.click(QStringLiteral("media-step-down")));
        QVERIFY(h.waitForShown(QStringLiteral("media-step-save")));
        QVERIFY(h.click(QStringLiteral("media-step-save")));
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-m3")));
        // The typed text was sent as it stood, the old title with the addition.
        QCOMPARE(json::parse(rig.fake.requests("PATCH", QStringLiteral("/media/m2")).first().body)["title"].get<std::string>(),
                 std::string("m2 turtle"));
        // Back up: the list holds the saved title.
        QVERIFY(h.click(QStringLiteral("media-step-up")));
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-m2")));
        // "Turtle" is the service's answer, not the typed "m2 turtle": the list took over the
        // returned record.
        QCOMPARE(h.text(QStringLiteral("media-editor-title")), QStringLiteral("Turtle"));
        // The title now matches the saved one, so closing asks nothing. The result is true because
        // of the earlier save, though this item was left unchanged since.
        QVERIFY(h.click(QStringLiteral("media-editor-close")));
        QVERIFY(testing::await(std::move(shown)));
    }

    // One item in the list, or a list without the item: the plain editor.
    void aListThatCannotStepOpensThePlainEditor() {
        MediaEditorRig rig;
        rig.fake.route("GET", "/media/m1/content", FakeReply::empty(404));
        QVERIFY(rig.open());
        const LogbookMedia one = LogbookMedia::fromJson(json::parse(mediaEditorJson("m1", "One")));
        const LogbookMedia other = LogbookMedia::fromJson(json::parse(mediaEditorJson("m9", "Other")));
        // The second list has two entries, enough to step through, but the opened m1 is not among
        // them, so it has no place to step from.
        for (const QList<LogbookMedia> &list : {QList<LogbookMedia>{one}, QList<LogbookMedia>{other, other}}) {
            QCoro::Task<bool> shown = showMediaEditorPage(rig.services, one, list);
            QVERIFY(rig.harness.waitForShown(QStringLiteral("edit-media-page")));
            QVERIFY(!rig.harness.isShown(QStringLiteral("media-step-row")));
            QVERIFY(rig.harness.click(QStringLiteral("media-editor-close")));
            // Nothing was saved, so each round ends with false before the next page opens.
            QVERIFY(!testing::await(std::move(shown)));
        }
    }
};

PELARVINDE_TEST(MediaEditorTest)
#include "tst_mediaeditor.moc"
