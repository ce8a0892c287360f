/*
 * Checks how the API client fetches media from a scripted fake server: the bytes of one variant
 * with retry and cache, an entity's media list with its address lookups, and the library page.
 * Each test builds its own ApiFixture, signs in, sets the routes on f.fake and then awaits the
 * client call, since the fake answers from those routes. Most tests that can load bytes call
 * freshCache first, so that bytes kept from an earlier test cannot change the request counts. The
 * checks cover both the returned value and the fake's request log, because a right value alone
 * would not show a needless or missing request.
 */
#include "api/json/jsonread.h"
#include "api/media/mediabytescache.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// A client whose cache starts empty on disk too, with a short pause before a second try.
void freshCache(ApiFixture &f) {
    // Tests sign in the same way and reuse ids such as m1, so bytes left over from one test could
    // answer the next one and its request count would fall short.
    f.api->mediaBytesCache().clear();
    // The pause is real waiting time in the rows that retry, and it must be set before the first
    // fetch that can fail.
    f.api->mediaBytesCache().retryDelay = std::chrono::milliseconds(20);
}

// Gives an empty string when the query has no such item, so a request without a variant fails the
// comparisons below instead of passing unnoticed.
QString variantOf(const FakeRequest &r) {
    return r.query.queryItemValue(QStringLiteral("variant"));
}

} // namespace

class MediaFetchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row lists the server's answers in order and the number of requests they should cause. A
    // 503 or a dropped connection leads to a second try, while a 200 or a 404 is final.
    void bytesOfAVariant_data() {
        QTest::addColumn<QList<int>>("statuses"); // per try; 0 drops the connection
        QTest::addColumn<QByteArray>("bytes");    // empty: none
        QTest::addColumn<int>("requests");
        QTest::newRow("200") << QList<int>{200} << QByteArray("jpeg") << 1;
        QTest::newRow("404 without a retry") << QList<int>{404} << QByteArray() << 1;
        // An empty body counts as no bytes at all: the result has no value although the status was
        // 200, and no second try is made.
        QTest::newRow("200 without a body") << QList<int>{200} << QByteArray() << 1;
        // The second 503 ends the call with an empty result and no exception, unlike two dropped
        // connections in transportFailuresTwiceReachTheCaller.
        QTest::newRow("503 twice") << QList<int>{503, 503} << QByteArray() << 2;
        QTest::newRow("503, then 200") << QList<int>{503, 200} << QByteArray("jpeg") << 2;
        QTest::newRow("dropped, then 200") << QList<int>{0, 200} << QByteArray("jpeg") << 2;
    }
    void bytesOfAVariant() {
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, bytes);
        QFETCH(int, requests);
        ApiFixture f;
        signIn(f);
        freshCache(f);
        QList<FakeReply> replies;
        // Makes one reply per try. For {503, 200} the first reply is a 503 with "{}" and the
        // second carries "jpeg", so an error body returned as media would not match the expected
        // bytes.
        for (int status : statuses)
            replies << (status == 0 ? FakeReply::drop()
                                    : FakeReply::text(status, status == 200 ? bytes : QByteArray("{}"),
                                                      "image/jpeg"));
        f.fake.routeSequence("GET", "/media/m1/content", replies);
        // The token passed here differs from the one the session holds, and no variant is passed,
        // which lets the checks on the sent request show what the client fills in itself.
        const auto got = await(f.api->getMediaBytes(QStringLiteral("stale"), QStringLiteral("m1")));
        QCOMPARE(got.value_or(QByteArray()), bytes);
        // The comparison above treats no value and an empty array alike. This one tells them
        // apart: without bytes the optional itself must be empty.
        QCOMPARE(got.has_value(), !bytes.isEmpty());
        const auto sent = f.fake.requests("GET", "/media/m1/content");
        QCOMPARE(sent.size(), requests);
        QCOMPARE(variantOf(sent.first()), QStringLiteral("card"));
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer tok")); // the held token
    }

    void transportFailuresTwiceReachTheCaller() {
        ApiFixture f;
        signIn(f);
        freshCache(f);
        f.fake.route("GET", "/media/m1/content", FakeReply::drop());
        // Any exception type is accepted, because the test fixes only that the failure is thrown
        // to the caller and not turned into an empty result.
        bool failed = false;
        try {
            (void)await(
                f.api->getMediaBytes(QStringLiteral("tok"), QStringLiteral("m1"), QStringLiteral("thumb")));
        } catch (...) {
            failed = true;
        }
        QVERIFY(failed);
        // Two tries; the network stack may resend a request on a dropped connection itself.
        QVERIFY(f.fake.count("GET", "/media/m1/content") >= 2);
    }

    // Follows one media id through two accounts by its request count, with a fetch served from the
    // cache adding nothing to it.
    void cachedPerAccountAndEmptiedBySignOut() {
        ApiFixture f;
        signIn(f);
        freshCache(f);
        QCOMPARE(f.api->mediaBytesCache().accountKey(), QStringLiteral("u1"));
        f.fake.route("GET", "/media/m1/content", FakeReply::text(200, "one", "image/jpeg"));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(*await(f.api->getMediaBytes(QStringLiteral("tok"), QStringLiteral("m1"))),
                     QByteArray("one"));
        // "original" is never kept.
        for (int i = 0; i < 2; ++i)
            (void)await(f.api->getMediaBytes(QStringLiteral("tok"), QStringLiteral("m1"),
                                             QStringLiteral("original")));
        // Two fetches of the default variant cost one request and two of "original" cost two,
        // which makes 3.
        QCOMPARE(f.fake.count("GET", "/media/m1/content"), 3);

        f.fake.route("POST", "/auth/logout", FakeReply::empty(204));
        await(f.api->logout(QStringLiteral("tok")));
        // Media ids are not tied to an account, so bytes that outlived the sign-out could be shown
        // to whoever signs in next.
        QCOMPARE(f.api->mediaBytesCache().memoryBytes(), 0);
        f.fake.route("POST", "/auth/login", FakeReply::json(200, signInBody("tok2", "r2", "u2")));
        (void)await(f.api->login(QStringLiteral("b@b.c"), QStringLiteral("pw")));
        QCOMPARE(f.api->mediaBytesCache().accountKey(), QStringLiteral("u2"));
        (void)await(f.api->getMediaBytes(QStringLiteral("tok2"), QStringLiteral("m1")));
        // The same id under u2 has to go to the server again. Had the bytes fetched for u1 been
        // used, the count would still be 3.
        QCOMPARE(f.fake.count("GET", "/media/m1/content"), 4);
    }

    // One list answer drives a set of lookups per item: an image asks for its card and original
    // addresses, a video for the original only, and an item whose lookups fail keeps what the list
    // gave. Preview bytes come only with the image whose card address is the server's own content
    // endpoint.
    void entityMediaWithAddressesAndPreviews() {
        ApiFixture f;
        signIn(f);
        freshCache(f);
        const QString own = f.fake.baseUrl().toString() + QStringLiteral("/media/i1/content?variant=card");
        // Of the six elements, the number and the string are not objects and are skipped, which
        // leaves 4 items. The addresses in the list are distinct markers such as "list-i1", so a
        // later comparison shows whether a value came from the list or from a lookup.
        f.fake.route(
            "GET", "/media",
            FakeReply::json(
                200, "[{\"id\":\"i1\",\"content_type\":\"image/jpeg\",\"url\":\"list-i1\"},\n                "
                     "        {\"id\":\"i2\",\"content_type\":\"image/png\",\"url\":\"list-i2\"},\n          "
                     "              "
                     "{\"id\":\"v1\",\"content_type\":\"video/"
                     "mp4\",\"url\":\"list-v1\",\"original_url\":\"orig-v1\"},\n                        "
                     "{\"id\":\"x1\",\"content_type\":\"image/"
                     "jpeg\",\"url\":\"list-x1\",\"original_url\":\"orig-x1\"},\n                        7, "
                     "\"skipped\"]"));
        // Answers by variant, so that url and originalUrl would differ if the two lookups were
        // swapped.
        f.fake.route("GET", "/media/i1/url", [own](const FakeRequest &r) {
            return variantOf(r) == QLatin1String("card")
                       ? FakeReply::json(200, "{\"url\":\"" + own.toUtf8() + "\"}")
                       : FakeReply::json(200, "{\"url\":\"https://cdn.example.net/i1-full.jpg\"}");
        });
        // Puts the requested variant into the address: asking for "card" yields a name ending in
        // i2-card.png, which shows which lookup filled which field.
        f.fake.route("GET", "/media/i2/url", [](const FakeRequest &r) {
            return FakeReply::json(200, "{\"url\":\"https://cdn.example.net/i2-" + variantOf(r).toUtf8() +
                                            ".png\"}");
        });
        f.fake.route("GET", "/media/v1/url",
                     FakeReply::json(200, "{\"url\":\"https://cdn.example.net/v1.mp4\"}"));
        f.fake.route("GET", "/media/x1/url", FakeReply::json(500, "{}"));
        f.fake.route("GET", "/media/i1/content", FakeReply::text(200, "card-bytes", "image/jpeg"));

        const QList<DiveMediaItem> items =
            await(f.api->listDiveMedia(QStringLiteral("tok"), QStringLiteral("d 1")));
        const auto list = f.fake.requests("GET", "/media");
        QCOMPARE(list.size(), 1);
        // The space in the id "d 1" must be percent-encoded, and the type comes before the id in
        // the query.
        QCOMPARE(list.first().rawQuery, QByteArray("entity_type=dive&entity_id=d%201"));
        QCOMPARE(items.size(), 4);

        QCOMPARE(*items[0].url, own);
        QCOMPARE(*items[0].originalUrl, QStringLiteral("https://cdn.example.net/i1-full.jpg"));
        QCOMPARE(*items[0].previewBytes, QByteArray("card-bytes"));
        QCOMPARE(variantOf(f.fake.requests("GET", "/media/i1/content").first()), QStringLiteral("card"));

        QCOMPARE(*items[1].url, QStringLiteral("https://cdn.example.net/i2-card.png"));
        QCOMPARE(*items[1].originalUrl, QStringLiteral("https://cdn.example.net/i2-original.png"));
        // The card address of i2 is on another host, so the item has no preview and the content
        // endpoint is not asked for it.
        QVERIFY(!items[1].previewBytes);
        QCOMPARE(f.fake.count("GET", "/media/i2/content"), 0);

        // A video: its original address only, and no bytes.
        const auto videoAsks = f.fake.requests("GET", "/media/v1/url");
        QCOMPARE(videoAsks.size(), 1);
        QCOMPARE(variantOf(videoAsks.first()), QStringLiteral("original"));
        // The single lookup fills both fields, replacing "list-v1" as well as "orig-v1".
        QCOMPARE(*items[2].url, QStringLiteral("https://cdn.example.net/v1.mp4"));
        QCOMPARE(*items[2].originalUrl, QStringLiteral("https://cdn.example.net/v1.mp4"));
        QVERIFY(!items[2].previewBytes);

        // Addresses that cannot be had leave the list's own.
        QCOMPARE(*items[3].url, QStringLiteral("list-x1"));
        QCOMPARE(*items[3].originalUrl, QStringLiteral("orig-x1"));
        QVERIFY(!items[3].previewBytes);
    }

    void entityMediaAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("items"); // -1: errMediaLoad
        // An object in place of the array gives an empty list and no error, even though it holds
        // an "items" array with one entry.
        QTest::newRow("a map is no list") << 200 << QByteArray("{\"items\":[{\"id\":\"a\"}]}") << 0;
        // The body is a valid empty list, so the status alone makes this a failure.
        QTest::newRow("refused") << 500 << QByteArray("[]") << -1;
        QTest::newRow("not found") << 404 << QByteArray("{}") << -1;
    }
    void entityMediaAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, items);
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/media", FakeReply::json(status, body));
        // The task is kept and awaited later, since the two branches consume it differently: one
        // expects it to throw, the other takes its list. The id comes before the entity type in
        // the arguments.
        auto task =
            f.api->listEntityMedia(QStringLiteral("tok"), QStringLiteral("s1"), QStringLiteral("site"));
        if (items < 0) {
            const auto failure = apiFailure(std::move(task));
            QVERIFY(failure);
            QCOMPARE(failure->message, t("errMediaLoad"));
            // The exception carries no status for a 500 or a 404 here, so callers cannot tell the
            // two apart.
            QVERIFY(!failure->statusCode);
        } else {
            QCOMPARE(await(std::move(task)).size(), items);
        }
    }

    // A failed address lookup must not cost the whole list: the item stays, with the "u" that the
    // list gave it.
    void urlAnswersThatAreNotJsonFailTheItemOnly() {
        ApiFixture f;
        signIn(f);
        freshCache(f);
        f.fake.route("GET", "/media",
                     FakeReply::json(200, "[{\"id\":\"a\",\"content_type\":\"image/jpeg\",\"url\":\"u\"}]"));
        f.fake.route("GET", "/media/a/url", FakeReply::text(200, "not json"));
        const auto items = await(
            f.api->listEntityMedia(QStringLiteral("tok"), QStringLiteral("s1"), QStringLiteral("site")));
        QCOMPARE(items.size(), 1);
        QCOMPARE(*items[0].url, QStringLiteral("u"));
    }

    void libraryPage() {
        ApiFixture f;
        signIn(f);
        f.fake.route(
            "GET", "/me/media",
            FakeReply::json(
                200,
                "{\"items\":[{\"id\":\"a\",\"content_type\":\"image/jpeg\"},3,{\"id\":\"b\"}],\"total\":2}"));
        const LogbookMediaList page = await(f.api->listLibraryMedia(QStringLiteral("tok"), 80));
        // The number 3 is skipped, while the entry with nothing but an id is kept.
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items[1].id, QStringLiteral("b"));
        const FakeRequest sent = f.fake.requests("GET", "/me/media").first();
        // Only the limit was passed, so the offset of 0 is the client's default.
        QCOMPARE(sent.rawQuery, QByteArray("limit=80&offset=0"));

        // A "total" of the wrong type makes the whole page fail with JsonReadError and is not read
        // as 2, whereas a wrong element inside "items" is merely skipped. Setting the route again
        // replaces its earlier reply.
        f.fake.route("GET", "/me/media", FakeReply::json(200, "{\"items\":[],\"total\":\"2\"}"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.api->listLibraryMedia(QStringLiteral("tok"), 200)));
        f.fake.route("GET", "/me/media", FakeReply::json(403, "{}"));
        const auto failure = apiFailure(f.api->listLibraryMedia(QStringLiteral("tok"), 200));
        QVERIFY(failure);
        QCOMPARE(failure->message, t("errMediaLoad"));
    }
};

PELARVINDE_TEST(MediaFetchTest)
#include "tst_mediafetch.moc"
