/*
 * Exercises photo and video uploads against a fake server, from the idempotency key through the
 * order of requests to the message for each tested failure. A photo is posted as multipart data,
 * then attached to its entity, then patched if it has a title. A video first asks for an intent,
 * puts its bytes at the address it is given, reports completion and is then attached. The helper
 * upload serves the cases that succeed and uploadFailure those that throw, while trail gives the
 * fake's requests in order. The last test sends photos through the offline outbox instead of
 * directly.
 */
#include "api/errortexts.h"
#include "api/json/jsonfull.h"
#include "api/media/mediauploadtracker.h"
#include "api/milestoneunlocks.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

#include <QCryptographicHash>

using namespace testing;

namespace {

using l10n::t;

// Listens to every upload while installed.
struct RecordingTracker final : MediaUploadTracker {
    // The installed tracker is shared by the whole process, so it has to be created before the
    // upload it should record.
    RecordingTracker() { install(this); }
    // Clears the shared pointer before the object is gone. Otherwise an upload in a later test
    // would call a destroyed tracker.
    ~RecordingTracker() override { install(nullptr); }
    // Receives a function and not a running task, so it must call upload itself or nothing is
    // sent, and it has to pass the resulting string on. Both parameters are taken by value, which
    // keeps them alive in the coroutine frame while it is suspended.
    QCoro::Task<QString> track(std::function<QCoro::Task<QString>()> upload, QString name) override {
        names << name;
        co_return co_await upload();
    }
    void reportPercent(int percent) override { percents << percent; }
    QStringList names;
    QList<int> percents;
};

QString key(const QString &scope, const QByteArray &bytes) {
    return await(HttpPelarvindeApi::mediaIdempotencyKey(scope, bytes));
}

// Uploads to the fixed dive d1, which is why the key checks below use the scope "dive:d1". A
// failed upload leaves here as an exception.
QString upload(ApiFixture &f, const QByteArray &bytes, const QString &type,
               std::optional<QString> title = std::nullopt,
               const QString &fileName = QStringLiteral("reef.jpg")) {
    MediaUploadOptions options;
    options.title = std::move(title);
    return await(f.api->uploadEntityMedia(QStringLiteral("tok"), bytes, type, QStringLiteral("d1"),
                                          QStringLiteral("dive"), fileName, options));
}

// Turns the thrown ApiException into a value whose message, status and code can be compared. The
// file name is v.mp4 for images too: the content type alone decides between the photo and the
// video path.
std::optional<ApiException> uploadFailure(ApiFixture &f, const QByteArray &bytes, const QString &type) {
    MediaUploadOptions options;
    return apiFailure(f.api->uploadEntityMedia(QStringLiteral("tok"), bytes, type, QStringLiteral("d1"),
                                               QStringLiteral("dive"), QStringLiteral("v.mp4"), options));
}

} // namespace

class MediaUploadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A key is "v1:", the scope, a colon and the hex SHA-256 of all the bytes. Were only part of
    // the content hashed, two different files could share a key and the service could take the
    // second for a repeat of the first.
    void keysCoverTheWholeContent() {
        // The digest is written out here, so this check does not depend on the lambda below that
        // computes the others.
        QCOMPARE(
            key(QStringLiteral("dive:1"), "abc"),
            QStringLiteral("v1:dive:1:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        const auto sha = [](const QByteArray &b) {
            return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
        };
        // Exactly 8 MiB, 8,388,608 bytes, hashed in one go by the lambda for comparison with the
        // client's result.
        const QByteArray exact(8 * 1024 * 1024, 'a');
        QCOMPARE(key(QStringLiteral("s"), exact), QStringLiteral("v1:s:") + sha(exact));
        // Two large videos alike at both ends and in length still get their own keys.
        QByteArray one(9 * 1024 * 1024 + 1, 'v');
        QByteArray two = one;
        // Writing detaches the copy, so "one" stays as it was. The changed byte is at offset
        // 4,194,321 of 9,437,185, far from either end, where a hash of the length and the two ends
        // would miss it.
        two[4 * 1024 * 1024 + 17] = 'w';
        QCOMPARE(key(QStringLiteral("s"), one), QStringLiteral("v1:s:") + sha(one));
        QVERIFY(key(QStringLiteral("s"), one) != key(QStringLiteral("s"), two));
    }

    void anImageIsUploadedAttachedAndTitled() {
        ApiFixture f;
        signIn(f);
        RecordingTracker tracker;
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m1"})"));
        f.fake.route("POST", "/media/m1/attach",
                     FakeReply::json(201, R"({"newly_unlocked":[{"code":"first_photo"}]})"));
        f.fake.route("PATCH", "/media/m1", FakeReply::json(200, R"({"id":"m1","title":"Reef"})"));
        QStringList offered;
        int owner = 0;
        // The address of owner identifies who filled the slot, and the same address is passed to
        // empty it. The callback refers to the local list, so it must not stay in the slot longer
        // than that list lives.
        CelebrationSlot::fill(&owner, [&](const QList<MilestoneUnlock> &unlocks) {
            for (const auto &u : unlocks)
                offered << u.code;
        });
        // The title has blanks around it, and the file name holds a quote and a line break, the
        // characters that need care in a multipart header.
        QCOMPARE(upload(f, "JPEG", QStringLiteral("image/jpeg"), QStringLiteral("  Reef  "),
                        QStringLiteral("re\"ef\r\n.jpg")),
                 QStringLiteral("m1"));
        CelebrationSlot::empty(&owner);
        // The order is forced by the data: attach and patch both need the id that the upload
        // returns.
        QCOMPARE(trail(f.fake),
                 (QStringList{"POST /media/upload", "POST /media/m1/attach", "PATCH /media/m1"}));
        const FakeRequest &sent = f.fake.requests()[0];
        QCOMPARE(sent.header("idempotency-key"), key(QStringLiteral("dive:d1"), "JPEG").toUtf8());
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer tok"));
        const QByteArray type = sent.header("content-type");
        QVERIFY(type.startsWith("multipart/form-data; boundary="));
        // The boundary is taken from the header because the body has to use that same one. The
        // expected body is then built around it and compared byte for byte.
        const QByteArray boundary = type.mid(type.indexOf('=') + 1);
        // The quote, CR and LF arrive as %22, %0D and %0A. Sent raw, the quote would end the file
        // name early and the line break would start a new header line.
        QCOMPARE(sent.body,
                 "--" + boundary +
                     "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"re%22ef%0D%0A.jpg\""
                     "\r\nContent-Type: image/jpeg\r\n\r\nJPEG\r\n--" +
                     boundary + "--\r\n");
        QCOMPARE(QString::fromUtf8(f.fake.requests()[1].body),
                 QStringLiteral(R"({"entity_type":"dive","entity_id":"d1","role":"gallery"})"));
        // The title is trimmed before it is sent: "  Reef  " becomes "Reef".
        QCOMPARE(QString::fromUtf8(f.fake.requests()[2].body), QStringLiteral(R"({"title":"Reef"})"));
        QCOMPARE(offered, QStringList{"first_photo"});
        // The tracker gets the file name as the caller gave it, since the escaping belongs to the
        // multipart header only.
        QCOMPARE(tracker.names, QStringList{"re\"ef\r\n.jpg"});
    }

    void titlesAndAttachments() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m1"})"));
        // An empty body is accepted from attach, so an upload must not depend on reading unlocks
        // from it.
        f.fake.route("POST", "/media/m1/attach", FakeReply::json(200, ""));
        // Every patch is refused, so the upload with the blank title would throw if that title
        // were sent at all.
        f.fake.route("PATCH", "/media/m1", FakeReply::json(500, "{}"));
        upload(f, "JPEG", QStringLiteral("image/png"), QStringLiteral("   "));
        QCOMPARE(f.fake.count("PATCH", "/media/m1"), 0);
        // A refused title fails the upload after the photo was attached.
        MediaUploadOptions titled;
        titled.title = QStringLiteral("Reef");
        const auto failed = apiFailure(f.api->uploadEntityMedia(
            QStringLiteral("tok"), "JPEG", QStringLiteral("image/png"), QStringLiteral("d1"),
            QStringLiteral("dive"), QStringLiteral("a.png"), titled));
        QCOMPARE(failed->message, t("errMediaEdit"));
        // One attach for each of the two uploads: the refused title leaves the second photo
        // attached, although its caller sees a failure.
        QCOMPARE(f.fake.count("POST", "/media/m1/attach"), 2);

        f.fake.route("POST", "/media/m1/attach", FakeReply::json(403, "{}"));
        const auto unlinked = uploadFailure(f, "JPEG", QStringLiteral("image/png"));
        // By now the photo is stored but not linked, which has its own message, and the status of
        // the attach request is passed on.
        QCOMPARE(unlinked->message, t("errPhotoLink"));
        QCOMPARE(*unlinked->statusCode, 403);
    }

    // A row gives the server's answer together with the message and code the caller should see.
    // The same status can mean different things for a photo and for a video intent.
    void refusedUploads_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        // Only 201 counts as stored. A 200 fails even with a usable id in its body.
        QTest::newRow("image answered 200")
            << "image/jpeg" << 200 << QByteArray(R"({"id":"m1"})") << t("errPhotoUpload") << "";
        QTest::newRow("image stored without an id")
            << "image/jpeg" << 201 << QByteArray("{}") << t("errPhotoUpload") << "";
        QTest::newRow("too many, no hint")
            << "image/jpeg" << 429 << QByteArray("{}") << rateLimitWaitMessage(3600) << "";
        // The detail text becomes the exception's code and selects the message, since a plain 400
        // says nothing about the reason.
        QTest::newRow("storage full")
            << "image/jpeg" << 400 << QByteArray(R"({"detail":"storage_quota_exceeded"})") << t("errQuota")
            << "storage_quota_exceeded";
        QTest::newRow("image too large")
            << "image/jpeg" << 413 << QByteArray("{}") << t("errMediaTooLarge") << "";
        // The detail text selects the message here too, but it is not passed on as a code, so the
        // expected code is empty.
        QTest::newRow("too large by its code")
            << "image/jpeg" << 400 << QByteArray(R"({"detail":"Payload Too Large"})") << t("errMediaTooLarge")
            << "";
        QTest::newRow("image 422") << "image/jpeg" << 422 << QByteArray("{}") << t("errPhotoUpload") << "";
        // For a video intent a 422 is read as too large, whereas for an image it gives the general
        // upload message.
        QTest::newRow("video intent 422")
            << "video/mp4" << 422 << QByteArray("{}") << t("errVideoTooLarge") << "";
        QTest::newRow("video intent refused")
            << "video/mp4" << 500 << QByteArray("{}") << t("errPhotoUpload") << "";
    }
    void refusedUploads() {
        QFETCH(QString, type);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        ApiFixture f;
        signIn(f);
        // Both routes get the same answer, because the content type of the row decides which of
        // them is asked.
        f.fake.route("POST", "/media/upload", FakeReply::json(status, body));
        f.fake.route("POST", "/media/intents", FakeReply::json(status, body));
        const auto failure = uploadFailure(f, "bytes", type);
        QVERIFY(failure);
        QCOMPARE(failure->message, message);
        QCOMPARE(*failure->statusCode, status);
        QCOMPARE(failure->code.value_or(QString()), code);
        // A refusal ends the upload at once, with no second try and no attach.
        QCOMPARE(f.fake.requests().size(), 1);
    }

    void aVideoGoesToItsUploadAddressInChunks() {
        ApiFixture f;
        signIn(f);
        RecordingTracker tracker;
        // One header value is the number 2 in the JSON, and the checks below expect it to be sent
        // as the text "2".
        const QByteArray intent = "{\"id\":\"v1\",\"scan_status\":\"pending\",\"upload_url\":\"" +
                                  f.fake.baseUrl().toString().toUtf8() +
                                  "/upload/v1\",\"headers\":{\"x-meta\":\"a\",\"x-n\":2}}";
        f.fake.route("POST", "/media/intents", FakeReply::json(201, intent));
        f.fake.route("PUT", "/upload/v1", FakeReply::empty(200));
        f.fake.route("POST", "/media/v1/complete", FakeReply::json(200, "{}"));
        f.fake.route("POST", "/media/v1/attach", FakeReply::json(200, "{}"));
        const QByteArray video(2'621'440, 'v');
        QCOMPARE(upload(f, video, QStringLiteral("video/mp4")), QStringLiteral("v1"));
        QCOMPARE(trail(f.fake), (QStringList{"POST /media/intents", "PUT /upload/v1",
                                             "POST /media/v1/complete", "POST /media/v1/attach"}));
        QCOMPARE(QString::fromUtf8(f.fake.requests()[0].body),
                 QStringLiteral(R"({"content_type":"video/mp4","byte_size":2621440})"));
        QCOMPARE(f.fake.requests()[0].header("idempotency-key"),
                 key(QStringLiteral("dive:d1"), video).toUtf8());
        const FakeRequest &put = f.fake.requests()[1];
        QCOMPARE(put.body.size(), video.size());
        QCOMPARE(put.header("x-meta"), QByteArray("a"));
        QCOMPARE(put.header("x-n"), QByteArray("2"));
        // The session token must stay out of this request, because its address comes from the
        // intent's answer and need not belong to the API.
        QVERIFY(!put.hasHeader("authorization"));
        QCOMPARE(f.fake.requests()[2].body, QByteArray("{}"));
        // After 1,048,576 of 2,621,440 bytes the progress is 40, after 2,097,152 it is 80. The end
        // of the data gives 99 and not 100, because completing and attaching are still to come.
        QCOMPARE(tracker.percents, (QList<int>{40, 80, 99}));
    }

    void aVideoTheServiceAlreadyHasIsOnlyAttached() {
        ApiFixture f;
        signIn(f);
        // With the status "clean" and no upload address, the client skips both the PUT and the
        // completion. An intent without any status, as in videoRefusals, is still uploaded.
        f.fake.route("POST", "/media/intents", FakeReply::json(201, R"({"id":"v1","scan_status":"clean"})"));
        f.fake.route("POST", "/media/v1/attach", FakeReply::json(200, "{}"));
        QCOMPARE(upload(f, "video", QStringLiteral("video/mp4")), QStringLiteral("v1"));
        QCOMPARE(trail(f.fake), (QStringList{"POST /media/intents", "POST /media/v1/attach"}));
    }

    void videoRefusals() {
        ApiFixture f;
        signIn(f);
        // Never filled: a refusal by size reads none of it.
        const auto tooLarge =
            uploadFailure(f, QByteArray(100'000'001, Qt::Uninitialized), QStringLiteral("video/quicktime"));
        QCOMPARE(tooLarge->message, t("errVideoTooLarge"));
        // The client makes up this 413 itself: the size is checked before anything is sent, so the
        // request log stays empty.
        QCOMPARE(*tooLarge->statusCode, 413);
        QVERIFY(f.fake.requests().isEmpty());

        // An address that is not HTTP could make the upload write a local file.
        f.fake.route(
            "POST", "/media/intents",
            FakeReply::json(
                201, "{\"id\":\"v1\",\"scan_status\":\"pending\",\"upload_url\":\"file:\\/\\/\\/tmp/x\"}"));
        const auto notHttp = uploadFailure(f, "video", QStringLiteral("video/mp4"));
        QCOMPARE(notHttp->message, t("errVideoUpload"));
        // Only the intent was requested. The address is rejected by its scheme, which is "file"
        // once the JSON escapes are read, before the upload starts.
        QCOMPARE(f.fake.requests().size(), 1);

        f.fake.clearLog();
        const QByteArray intent =
            "{\"id\":\"v1\",\"upload_url\":\"" + f.fake.baseUrl().toString().toUtf8() + "/upload/v1\"}";
        f.fake.route("POST", "/media/intents", FakeReply::json(201, intent));
        f.fake.route("PUT", "/upload/v1", FakeReply::empty(403));
        // A refused PUT keeps the server's 403 and gives the general upload message. A lost
        // connection, tried next, gives the video message and has no status to report.
        const auto putRefused = uploadFailure(f, "video", QStringLiteral("video/mp4"));
        QCOMPARE(putRefused->message, t("errPhotoUpload"));
        QCOMPARE(*putRefused->statusCode, 403);
        f.fake.route("PUT", "/upload/v1", FakeReply::drop());
        const auto putLost = uploadFailure(f, "video", QStringLiteral("video/mp4"));
        QCOMPARE(putLost->message, t("errVideoUpload"));
        QVERIFY(!putLost->statusCode);
        // Holds for the refused and the lost PUT alike: completion must not be reported for bytes
        // that did not arrive.
        QCOMPARE(f.fake.count("POST", "/media/v1/complete"), 0);
    }

    void diveMediaGoThroughTheOutbox() {
        ApiFixture f;
        signIn(f);
        f.fake.setReachable(false);
        // While the server cannot be reached this call queues the photo and returns normally, so
        // the caller sees no exception.
        await(f.api->uploadDiveMedia(QStringLiteral("tok"), "JPEG", QStringLiteral("image/jpeg"),
                                     QStringLiteral("d1"), QStringLiteral("a.jpg"), QStringLiteral("Title")));
        QCOMPARE(outboxTargets(f.outbox), QStringList{"uploadMedia:d1"});
        // The payload describes the photo by name, type and title, and the image bytes are not
        // part of it.
        QCOMPARE(QString::fromStdString(f.outbox.store().outbox().first()->payload->dump()),
                 QStringLiteral(R"({"filename":"a.jpg","content_type":"image/jpeg","title":"Title"})"));
        QCOMPARE(f.outbox.link(), OfflineLink::waiting);

        f.fake.setReachable(true);
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m1"})"));
        f.fake.route("POST", "/media/m1/attach", FakeReply::json(200, "{}"));
        f.fake.route("PATCH", "/media/m1", FakeReply::json(200, R"({"id":"m1","title":"Title"})"));
        // Uploading the next photo also gets the waiting one sent, which is why nothing is pending
        // afterwards and two uploads are counted.
        await(f.api->uploadDiveMedia(QStringLiteral("tok"), "PNG", QStringLiteral("image/png"),
                                     QStringLiteral("d2"), QStringLiteral("b.png")));
        QCOMPARE(f.outbox.pendingCount(), 0);
        QCOMPARE(f.fake.count("POST", "/media/upload"), 2);
        // The queued photo's title reached the service; the one sent later had none.
        QCOMPARE(f.fake.count("PATCH", "/media/m1"), 1);
        QCOMPARE(QString::fromUtf8(f.fake.requests("PATCH", "/media/m1").first().body),
                 QStringLiteral(R"({"title":"Title"})"));
        QCOMPARE(f.outbox.link(), OfflineLink::online);
    }
};

PELARVINDE_TEST(MediaUploadTest)
#include "tst_mediaupload.moc"
