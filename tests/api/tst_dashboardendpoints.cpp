/*
 * Runs the dashboard, statistics and timeline feed calls against a fake server and checks both the
 * records returned and the requests sent. Each test registers its routes on a fresh ApiFixture,
 * awaits the call and then reads the fake's request log. Dashboard pictures are expected one after
 * the other, feed avatars at the same time. Refusals are compared as the short text that outcomeOf
 * makes of whatever the call threw.
 */
#include "accesstoken.h"
#include "apifixture.h"
#include "endpointcheck.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// Names one picture per card, "front" for the certification and "cover" for the dive, so a full
// load makes three requests.
const char *fullDashboard =
    R"({"display_name":"Ana",)"
    R"("last_dive":{"id":"d1","started_at":"2025-06-01T09:00:00Z","cover_media_id":"cover"},)"
    R"("latest_certification":{"id":"c1","agency":"PADI","front_media_id":"front"}})";

} // namespace

class DashboardEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, so the next one starts with
    // English copy bound.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void theDashboardFetchesItsTwoCardPicturesInTurn() {
        ApiFixture f;
        f.fake.route("GET", "/me/dashboard", FakeReply::json(200, fullDashboard));
        f.fake.route("GET", "/media/front/content", FakeReply::text(200, "front-card", "image/jpeg"));
        f.fake.route("GET", "/media/cover/content", FakeReply::text(200, "cover-card", "image/jpeg"));
        const DashboardView view = await(f.api->getDashboard(tok));
        QCOMPARE(view.displayName, QStringLiteral("Ana"));
        QCOMPARE(view.latestCertification->frontBytes, QByteArray("front-card"));
        QCOMPARE(view.lastDive->coverBytes, QByteArray("cover-card"));
        QStringList order;
        // Path and query are joined with '?', so the dashboard's own entry, which has no query,
        // ends in a bare '?'. The list also pins the order: the certification front comes before
        // the dive cover, each as the card variant.
        for (const auto &r : f.fake.requests())
            order << r.path + '?' + QString::fromUtf8(r.rawQuery);
        QCOMPARE(order, (QStringList{"/me/dashboard?", "/media/front/content?variant=card",
                                     "/media/cover/content?variant=card"}));
    }

    void aDashboardWithoutPicturesFetchesNothingAndAMissingPictureStaysMissing() {
        ApiFixture f;
        f.fake.route("GET", "/me/dashboard", FakeReply::json(200, R"({"display_name":"Ana"})"));
        const DashboardView bare = await(f.api->getDashboard(tok));
        // With neither card in the reply there is no media id to follow, so the log holds the
        // dashboard request alone.
        QVERIFY(!bare.lastDive && !bare.latestCertification);
        QCOMPARE(f.fake.requests().size(), 1);

        // This reply takes the place of the bare one on the same path. No route serves the two
        // media paths, so both pictures stay nullopt while the dashboard itself still succeeds.
        f.fake.route("GET", "/me/dashboard", FakeReply::json(200, fullDashboard));
        const DashboardView view = await(f.api->getDashboard(tok));
        QCOMPARE(view.latestCertification->frontBytes, std::nullopt);
        QCOMPARE(view.lastDive->coverBytes, std::nullopt);
    }

    void aFailedPictureFetchFailsTheDashboard() {
        ApiFixture f;
        // The cache's second try follows at once; its pause is not what this test checks.
        f.api->mediaBytesCache().retryDelay = std::chrono::milliseconds(20);
        f.fake.route("GET", "/me/dashboard", FakeReply::json(200, fullDashboard));
        // A dropped connection, unlike a picture that is not there, is passed on: the whole call
        // ends as "transport" and no partial view is returned.
        f.fake.route("GET", "/media/front/content", FakeReply::drop());
        QCOMPARE(outcomeOf([&] { (void)await(f.api->getDashboard(tok)); }), QStringLiteral("transport"));
    }

    void statisticsSendThePeriodUnchanged() {
        ApiFixture f;
        f.fake.route("GET", "/me/stats", FakeReply::json(200, R"({"years_available":[2024,2025]})"));
        const LogbookStatsView v = await(f.api->getStats(tok, QStringLiteral("last 12m")));
        QCOMPARE(v.yearsAvailable, (QList<qint64>{2024, 2025}));
        // The space must arrive as %20; the period is otherwise passed on as given, with no check
        // against a list of known periods.
        QCOMPARE(f.fake.requests().first().rawQuery, QByteArray("period=last%2012m"));
    }

    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("dashboard 500")
            << "dashboard"
            << "/me/dashboard" << 500 << QByteArray("{}") << "Dashboard could not be loaded";
        // 204 counts as success, so the empty body is still parsed and the call ends in a decoding
        // failure instead of the load message.
        QTest::newRow("dashboard 204 is read") << "dashboard"
                                               << "/me/dashboard" << 204 << QByteArray("") << "decoding";
        QTest::newRow("stats 404") << "stats"
                                   << "/me/stats" << 404 << QByteArray("{}")
                                   << "Statistics could not be loaded";
        QTest::newRow("feed 503") << "feed"
                                  << "/me/timeline/feed" << 503 << QByteArray("{}")
                                  << t("errTimeline") + "|503";
        // A 200 with an object where a list belongs gives the same message as a refusal, and the
        // exception keeps its status, hence the "|200" suffix. The dashboard and statistics
        // refusals above have no such suffix.
        QTest::newRow("feed object") << "feed"
                                     << "/me/timeline/feed" << 200 << QByteArray("{}")
                                     << t("errTimeline") + "|200";
        QTest::newRow("feed empty") << "feed"
                                    << "/me/timeline/feed" << 200 << QByteArray("[]") << "ok";
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiFixture f;
        f.fake.route("GET", path, FakeReply::json(status, body));
        QCOMPARE(outcomeOf([&] {
                     if (op == "dashboard")
                         (void)await(f.api->getDashboard(tok));
                     else if (op == "stats")
                         (void)await(f.api->getStats(tok, "year"));
                     else
                         (void)await(f.api->listTimelineFeed(tok));
                 }),
                 outcome);
    }

    // Of the five elements the number 42 is dropped, which leaves cards a, b, c and d. Three of
    // them name an avatar.
    void feedCardsSkipNonObjectsAndLoadAvatarsSideBySide() {
        ApiFixture f;
        f.fake.route("GET", "/me/timeline/feed",
                     FakeReply::json(200, R"([{"id":"a","avatar_media_id":"m1"},42,)"
                                          R"({"id":"b"},{"id":"c","avatar_media_id":"m2"},)"
                                          R"({"id":"d","avatar_media_id":"m3"}])"));
        // Every avatar is held back: loaded one after another, only the first would be asked for.
        const auto gate = std::make_shared<ReplyGate>();
        // All three replies share one gate, so a single open() releases them together.
        const auto held = [&gate](FakeReply reply) {
            reply.gate = gate;
            return reply;
        };
        f.fake.route("GET", "/media/m1/content", held(FakeReply::text(200, "one", "image/jpeg")));
        f.fake.route("GET", "/media/m2/content", held(FakeReply::text(200, "two", "image/jpeg")));
        // A 404 for an avatar costs the card only its picture: d stays in the list with
        // avatarBytes unset.
        f.fake.route("GET", "/media/m3/content", held(FakeReply::empty(404)));
        auto loading = f.api->listTimelineFeed(tok);
        // Four requests are the feed plus m1, m2 and m3. The wait has to come before the gate
        // opens, or loading one by one would pass too; the await has to come after it, as the held
        // replies cannot finish earlier.
        QVERIFY(f.fake.waitForRequests(4));
        gate->open();
        const QList<TimelineFeedCard> cards = await(std::move(loading));
        QStringList ids;
        for (const auto &c : cards)
            ids << c.id;
        // Cards keep the order of the feed, and each avatar must land on the card that named it.
        QCOMPARE(ids, (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(cards[0].avatarBytes, QByteArray("one"));
        QCOMPARE(cards[1].avatarBytes, std::nullopt);
        QCOMPARE(cards[2].avatarBytes, QByteArray("two"));
        QCOMPARE(cards[3].avatarBytes, std::nullopt);
        QCOMPARE(f.fake.requests().size(), 4); // the card without an avatar asks for none
    }
};

PELARVINDE_TEST(DashboardEndpointsTest)
#include "tst_dashboardendpoints.moc"
