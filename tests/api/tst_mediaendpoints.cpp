/*
 * Drives the API client's media calls against a fake HTTP server and checks both sides: the
 * requests that were sent, and the result or failure that the caller gets. Each test builds its
 * own fixture, signs in, sets the replies by method and path, awaits the call and then reads the
 * server's request log. The calls covered link, unlink and delete media, upload sighting photos
 * and upload library images or videos. Replies must be set before the call that needs them, and
 * the log is cleared midway where a later check counts requests afresh.
 */
#include "accesstoken.h"
#include "api/json/jsonfull.h"
#include "api/media/mediabytescache.h"
#include "api/milestoneunlocks.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "outboxfixtures.h"
#include "testregistry.h"

#include <stdexcept>

using namespace testing;

namespace {

using l10n::t;

// Lets the refusal rows pick a call by name. Anything other than "attach" or "detach" falls
// through to delete, so a misspelt name in a row would test that instead.
QCoro::Task<> linkOp(HttpPelarvindeApi &api, const QString &op) {
    if (op == QLatin1String("attach"))
        return api.attachMedia(tok, QStringLiteral("d1"), QStringLiteral("dive"), QStringLiteral("m1"));
    if (op == QLatin1String("detach"))
        return api.detachMedia(tok, QStringLiteral("d1"), QStringLiteral("dive"), QStringLiteral("m1"));
    return api.deleteMedia(tok, QStringLiteral("m1"));
}

} // namespace

class MediaEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void attachSendsTheLinkAndOffersUnlocks() {
        ApiFixture f;
        signIn(f);
        // Replies are set by the decoded path, with a plain space, while rawPath below shows the
        // encoded form "m%201" that was sent.
        f.fake.route("POST", "/media/m 1/attach",
                     FakeReply::json(200, "{\"newly_unlocked\":[{\"code\":\"first_group_photo\"}]}"));
        QStringList offered;
        int owner = 0;
        // The callback captures local variables by reference, so the slot is filled just before
        // the call and emptied under the same owner address before they go out of scope.
        CelebrationSlot::fill(&owner, [&](const QList<MilestoneUnlock> &unlocks) {
            for (const auto &u : unlocks)
                offered << u.code;
        });
        await(f.api->attachMedia(tok, QStringLiteral("g1"), QStringLiteral("group"), QStringLiteral("m 1"),
                                 QStringLiteral("hero"), 2));
        CelebrationSlot::empty(&owner);
        QCOMPARE(offered, QStringList{QStringLiteral("first_group_photo")});
        const FakeRequest sent = f.fake.requests().first();
        QCOMPARE(sent.rawPath, QByteArray("/media/m%201/attach"));
        // Compared byte for byte, so the order of the fields and the absence of spaces are part of
        // the expectation.
        QCOMPARE(sent.body,
                 QByteArray(
                     "{\"entity_type\":\"group\",\"entity_id\":\"g1\",\"role\":\"hero\",\"sort_order\":2}"));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));

        // Defaults, an empty answer and one that is no JSON are all fine.
        f.fake.routeSequence("POST", "/media/m2/attach", {FakeReply::empty(201), FakeReply::text(200, "ok")});
        await(f.api->attachMedia(tok, QStringLiteral("d1"), QStringLiteral("dive"), QStringLiteral("m2")));
        await(f.api->attachMedia(tok, QStringLiteral("d1"), QStringLiteral("dive"), QStringLiteral("m2")));
        // Role and sort order were not given, yet both are sent, as "gallery" and 0.
        QCOMPARE(
            f.fake.requests("POST", "/media/m2/attach").first().body,
            QByteArray(
                "{\"entity_type\":\"dive\",\"entity_id\":\"d1\",\"role\":\"gallery\",\"sort_order\":0}"));
    }

    void detachSendsTheEntityInTheQuery() {
        ApiFixture f;
        signIn(f);
        f.fake.route("DELETE", "/media/m1/attach", FakeReply::empty(204));
        await(f.api->detachMedia(tok, QStringLiteral("trip moment"), QStringLiteral("trip"),
                                 QStringLiteral("m1")));
        const FakeRequest sent = f.fake.requests().first();
        // The space must be sent as %20 and not as a plus sign. The entity travels in the query
        // alone, with no body.
        QCOMPARE(sent.rawQuery, QByteArray("entity_type=trip&entity_id=trip%20moment"));
        QVERIFY(sent.body.isEmpty());
    }

    // Not every 2xx status counts as success, and the accepted ones differ by call: 201 is fine
    // for attach but refused for detach, and 204 is fine for delete but refused for attach.
    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key"); // empty: accepted
        QTest::newRow("attach 201") << "attach" << QByteArray("POST") << "/media/m1/attach" << 201 << "";
        QTest::newRow("attach 204") << "attach" << QByteArray("POST") << "/media/m1/attach" << 204
                                    << "errMediaLink";
        QTest::newRow("attach 409") << "attach" << QByteArray("POST") << "/media/m1/attach" << 409
                                    << "errMediaLink";
        QTest::newRow("detach 200") << "detach" << QByteArray("DELETE") << "/media/m1/attach" << 200 << "";
        QTest::newRow("detach 201") << "detach" << QByteArray("DELETE") << "/media/m1/attach" << 201
                                    << "errMediaUnlink";
        QTest::newRow("delete 204") << "delete" << QByteArray("DELETE") << "/media/m1" << 204 << "";
        QTest::newRow("delete 404") << "delete" << QByteArray("DELETE") << "/media/m1" << 404
                                    << "errMediaDelete";
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, key);
        ApiFixture f;
        signIn(f);
        f.fake.route(method, path, FakeReply::json(status, "{\"detail\":\"no\"}"));
        const auto failure = apiFailure(linkOp(*f.api, op));
        // Exactly one request, so a refusal is not retried; in the accepted rows it proves that
        // the call really went out.
        QCOMPARE(f.fake.count(method, path), 1);
        // An empty key marks a row in which the call must succeed, so there is no failure to look
        // into.
        if (key.isEmpty()) {
            QVERIFY(!failure);
            return;
        }
        QVERIFY(failure);
        // The caller sees the app's own text for the action, not the "no" from the server's detail
        // field.
        QCOMPARE(failure->message, t(key.toLatin1().constData()));
        // These three calls report neither status nor code, unlike the uploads tested further
        // down, which pass the status on.
        QVERIFY(!failure->statusCode);
        QVERIFY(!failure->code);
    }

    // An empty id is caught before anything is sent, but fails with the same message as a refused
    // delete, so callers need no separate case.
    void emptyIdsAreRefusedUnsent() {
        ApiFixture f;
        signIn(f);
        const auto failure = apiFailure(f.api->deleteMedia(tok, QString()));
        QVERIFY(failure);
        QCOMPARE(failure->message, t("errMediaDelete"));
        QVERIFY(f.fake.requests().isEmpty());
    }

    void deletingDropsTheCachedRenditions() {
        ApiFixture f;
        signIn(f);
        // A reference to the very cache the client reads through, so the checks see the effect of
        // its calls directly.
        MediaBytesCache &cache = f.api->mediaBytesCache();
        // Starts from empty, so that what inMemory reports comes from the reads made in this test.
        cache.clear();
        f.fake.route("GET", "/media/m1/content", FakeReply::text(200, "jpeg", "image/jpeg"));
        f.fake.route("GET", "/media/m2/content", FakeReply::text(200, "jpeg", "image/jpeg"));
        for (const char *variant : {"thumb", "card", "hero"})
            (void)await(f.api->getMediaBytes(tok, QStringLiteral("m1"), QString::fromLatin1(variant)));
        (void)await(f.api->getMediaBytes(tok, QStringLiteral("m2"), QStringLiteral("card")));

        // Setting the same method and path again takes the place of the earlier reply. The delete
        // is first refused with 404 and then, after the second change below, accepted with 200.
        f.fake.route("DELETE", "/media/m1", FakeReply::json(404, "{}"));
        QVERIFY(apiFailure(f.api->deleteMedia(tok, QStringLiteral("m1"))));
        QVERIFY(cache.inMemory(QStringLiteral("m1"), QStringLiteral("card"))); // a refusal keeps them

        f.fake.route("DELETE", "/media/m1", FakeReply::json(200, "{}"));
        await(f.api->deleteMedia(tok, QStringLiteral("m1")));
        // One delete must drop all three renditions, while the other photo's entry, checked next,
        // has to stay.
        for (const char *variant : {"thumb", "card", "hero"})
            QVERIFY2(!cache.inMemory(QStringLiteral("m1"), QString::fromLatin1(variant)), variant);
        QVERIFY(cache.inMemory(QStringLiteral("m2"), QStringLiteral("card")));
        // The log already holds the first read of this photo; without clearing it the count below
        // would be 2.
        f.fake.clearLog();
        (void)await(f.api->getMediaBytes(tok, QStringLiteral("m1"), QStringLiteral("card")));
        QCOMPARE(f.fake.count("GET", "/media/m1/content"), 1); // not from disk either
    }

    // Two requests in a fixed order: the link needs the id from the upload's answer, which is why
    // "m9" turns up in the second path.
    void sightingPhotoIsUploadedThenLinked() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/media/upload", FakeReply::json(201, "{\"id\":\"m9\"}"));
        f.fake.route("POST", "/media/m9/attach", FakeReply::json(201, "{}"));
        await(f.api->uploadSightingMedia(tok, "JPEG", QStringLiteral("image/jpeg"),
                                         QStringLiteral("fish.jpg"), QStringLiteral("s1")));
        QCOMPARE(trail(f.fake), (QStringList{"POST /media/upload", "POST /media/m9/attach"}));
        const FakeRequest form = f.fake.requests()[0];
        QVERIFY(!form.hasHeader("idempotency-key"));
        QCOMPARE(form.header("authorization"), QByteArray("Bearer tok"));
        QVERIFY(form.header("content-type").startsWith("multipart/form-data; boundary="));
        // Pins the layout of the file part: the name and type come from the arguments, a blank
        // line ends the part's headers, and the bytes follow unchanged.
        QVERIFY(form.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"fish.jpg\"\r\n"
                                   "Content-Type: image/jpeg\r\n\r\nJPEG\r\n"));
        // Unlike attachMedia, this link carries no sort_order field.
        QCOMPARE(f.fake.requests()[1].body,
                 QByteArray("{\"entity_type\":\"dive_sighting\",\"entity_id\":\"s1\",\"role\":\"gallery\"}"));
    }

    // In the first three rows the upload itself fails and its status reaches the caller. In the
    // last one the upload succeeds and the link is refused, which gives another message and no
    // status, even though the server answered 404.
    void sightingPhotoRefusals_data() {
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<QByteArray>("uploadBody");
        QTest::addColumn<int>("linkStatus");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("status"); // 0: none
        QTest::newRow("too large") << 413 << QByteArray("{}") << 201 << "errMediaTooLarge" << 413;
        // The code in the body selects the quota message; the 403 status is passed on beside it.
        QTest::newRow("quota") << 403 << QByteArray("{\"detail\":{\"code\":\"storage_quota_exceeded\"}}")
                               << 201 << "errQuota" << 403;
        QTest::newRow("refused") << 500 << QByteArray("{}") << 201 << "errPhotoUpload" << 500;
        QTest::newRow("link refused") << 201 << QByteArray("{\"id\":\"m9\"}") << 404 << "errTaxonPhoto" << 0;
    }
    void sightingPhotoRefusals() {
        QFETCH(int, uploadStatus);
        QFETCH(QByteArray, uploadBody);
        QFETCH(int, linkStatus);
        QFETCH(QString, key);
        QFETCH(int, status);
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/media/upload", FakeReply::json(uploadStatus, uploadBody));
        f.fake.route("POST", "/media/m9/attach", FakeReply::json(linkStatus, "{}"));
        const auto failure = apiFailure(f.api->uploadSightingMedia(
            tok, "JPEG", QStringLiteral("image/jpeg"), QStringLiteral("f.jpg"), QStringLiteral("s1")));
        QVERIFY(failure);
        QCOMPARE(failure->message, t(key.toLatin1().constData()));
        // An unset status is read as 0, matching the 0 that the rows use for none.
        QCOMPARE(failure->statusCode.value_or(0), status);
    }

    void aContentTypeThatIsNoMediaTypeSendsNothing() {
        ApiFixture f;
        signIn(f);
        // One type without a slash, one with a line break and one empty. The type ends up in a
        // header line of the form part, where a line break would start another header, so the call
        // throws invalid_argument instead of sending.
        for (const char *type : {"jpeg", "image/jpeg\r\nX-Evil: 1", ""}) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(f.api->uploadSightingMedia(
                                                                tok, "x", QString::fromLatin1(type),
                                                                QStringLiteral("f"), QStringLiteral("s1"))));
        }
        QVERIFY(f.fake.requests().isEmpty());
    }

    // A title costs a second request, the PATCH, and is sent only if something is left after
    // trimming: " Reef " becomes "Reef", and three spaces count as no title.
    void libraryImage_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("trail");
        QTest::addColumn<QString>("kept");
        QTest::newRow("no title") << QString() << QStringList{"POST /media/upload"} << "";
        QTest::newRow("blank title") << "   " << QStringList{"POST /media/upload"} << "";
        QTest::newRow("title, trimmed")
            << " Reef " << QStringList{"POST /media/upload", "PATCH /media/m1"} << "Reef";
    }
    void libraryImage() {
        QFETCH(QString, title);
        QFETCH(QStringList, trail);
        QFETCH(QString, kept);
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/media/upload",
                     FakeReply::json(201, "{\"id\":\"m1\",\"content_type\":\"image/jpeg\"}"));
        f.fake.route("PATCH", "/media/m1", FakeReply::json(200, "{\"id\":\"m1\",\"title\":\"Reef\"}"));
        // A null string stands for an argument not given and becomes nullopt. The blank title is
        // not null, so it reaches the call as a real value.
        const std::optional<QString> given = title.isNull() ? std::nullopt : std::optional<QString>(title);
        const LogbookMedia media = await(f.api->uploadLibraryMedia(tok, "JPEG", QStringLiteral("image/jpeg"),
                                                                   QStringLiteral("r.jpg"), given));
        // The full qualification is needed because the fetched column named trail hides the
        // function of the same name.
        QCOMPARE(::testing::trail(f.fake), trail);
        QCOMPARE(media.id, QStringLiteral("m1"));
        // The server's answers contain no image data, so these are the bytes that were handed in.
        QCOMPARE(*media.bytes, QByteArray("JPEG"));
        QCOMPARE(media.title.value_or(QString()), kept);
        // A second request exists only in the row with a title; indexing it in the others would
        // run past the end of the log.
        if (!kept.isEmpty()) QCOMPARE(f.fake.requests()[1].body, QByteArray("{\"title\":\"Reef\"}"));
        QVERIFY(!f.fake.requests()[0].hasHeader("idempotency-key"));
    }

    void libraryRefusals() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/media/upload", FakeReply::json(500, "{}"));
        auto failure = apiFailure(
            f.api->uploadLibraryMedia(tok, "JPEG", QStringLiteral("image/png"), QStringLiteral("r.png")));
        QVERIFY(failure);
        QCOMPARE(failure->message, QStringLiteral("Photo or video could not be uploaded"));
        QCOMPARE(failure->statusCode.value_or(0), 500);

        // Forgets the refused image upload, so that the empty log at the end speaks for the video
        // alone.
        f.fake.clearLog();
        // Never filled: a refusal by size reads none of it.
        failure = apiFailure(f.api->uploadLibraryMedia(tok, QByteArray(100'000'001, Qt::Uninitialized),
                                                       QStringLiteral("video/mp4"), QStringLiteral("v.mp4")));
        QVERIFY(failure);
        QCOMPARE(failure->message, t("errVideoTooLarge"));
        // Nothing was sent, so this 413 is set by the client. Callers can treat the refusal like a
        // server's answer that the content is too large.
        QCOMPARE(failure->statusCode.value_or(0), 413);
        QVERIFY(f.fake.requests().isEmpty());
    }

    // A video takes four steps: ask for an intent, put the bytes at the address it returns, report
    // completion and read the record back. The blank title adds no PATCH.
    void libraryVideoIsReadBackWithoutATitle() {
        ApiFixture f;
        signIn(f);
        // The upload address is absolute and has to point at this same fake server, or the PUT
        // would go elsewhere and be missing from the trail.
        const QByteArray intent =
            "{\"id\":\"v1\",\"upload_url\":\"" + f.fake.baseUrl().toString().toUtf8() + "/upload/v1\"}";
        f.fake.route("POST", "/media/intents", FakeReply::json(201, intent));
        f.fake.route("PUT", "/upload/v1", FakeReply::empty(200));
        f.fake.route("POST", "/media/v1/complete", FakeReply::json(200, "{}"));
        f.fake.route("GET", "/media/v1",
                     FakeReply::json(200, "{\"id\":\"v1\",\"content_type\":\"video/mp4\"}"));
        const LogbookMedia media = await(f.api->uploadLibraryMedia(
            tok, "video", QStringLiteral("video/mp4"), QStringLiteral("v.mp4"), QStringLiteral(" ")));
        QCOMPARE(trail(f.fake), (QStringList{"POST /media/intents", "PUT /upload/v1",
                                             "POST /media/v1/complete", "GET /media/v1"}));
        QVERIFY(!f.fake.requests()[0].hasHeader("idempotency-key"));
        // The type comes from the record read back in the last step, while the bytes are again the
        // caller's own.
        QCOMPARE(media.contentType, QStringLiteral("video/mp4"));
        QCOMPARE(*media.bytes, QByteArray("video"));

        // Only the final read now fails, and the other three replies stay as they were. The call
        // still ends as a failed upload with status 404, although the bytes had already been
        // delivered.
        f.fake.route("GET", "/media/v1", FakeReply::json(404, "{}"));
        const auto failure = apiFailure(
            f.api->uploadLibraryMedia(tok, "video", QStringLiteral("video/mp4"), QStringLiteral("v.mp4")));
        QVERIFY(failure);
        QCOMPARE(failure->message, t("errPhotoUpload"));
        QCOMPARE(failure->statusCode.value_or(0), 404);
    }
};

PELARVINDE_TEST(MediaEndpointsTest)
#include "tst_mediaendpoints.moc"
