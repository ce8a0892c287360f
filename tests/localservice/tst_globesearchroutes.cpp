// The globe's search, the timeline feed and proposed news sources through the real client
// against the local service: own and catalogue sites and gazetteer places with the sites
// inside them, the discovery rows of an empty search, what a linked buddy shares in the
// feed with the account's own hearts, the season of an area of the globe, and bad input
// refused without harm.
#include "api/httppelarvindeapi.h"
#include "api/sitewrites.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QImage>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

// Searches, feed proposals and area seasons are asked of one running service by one account, with
// a second account joining for the season. The slots run in the order they stand and build on each
// other's data: the discovery rows are asked for at the very spot where the first slot stored a
// site. Most checks go through the client; seasonDive and the bad input rows speak HTTP directly,
// which lets them set the exact body and see the bare status. A refusal shows as an exception in
// the client and as a 4xx status in a raw answer.
class GlobeSearchRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("searcher@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    void aQueryFindsOwnSitesCatalogueSitesAndPlaces() {
        NewSite site;
        // The percent sign in the name serves the literal searches further down, and the first
        // word is also the name of a gazetteer place.
        site.name = QStringLiteral("Zeeland 100% Reef");
        site.countryCode = QStringLiteral("NL");
        site.latitude = 51.6;
        site.longitude = 3.9;
        (void)await(m_api->createSite(m_token, site));
        const GlobeSearchResult found = await(m_api->searchGlobe(
            m_token, QStringLiteral("Zeeland"), {QStringLiteral("own"), QStringLiteral("external")}, std::nullopt,
            std::nullopt, 30));
        QStringList kinds;
        // Points into found.items, so it is good only as long as found lives and is not changed.
        const GlobeSearchHit *place = nullptr;
        for (const GlobeSearchHit &h : found.items) {
            // Kind and layer are joined so that one list answers both questions, as in site/own. A
            // hit without a layer ends in the slash.
            kinds << h.kind + QLatin1Char('/') + h.layer.value_or(QString());
            // The label must match in full: a hit that merely contains the word, such as the own
            // site, is not the place.
            if (h.isPlace() && h.label == QLatin1String("Zeeland")) place = &h;
        }
        QVERIFY2(kinds.contains(QStringLiteral("site/own")), qPrintable(kinds.join(' ')));
        QVERIFY2(kinds.contains(QStringLiteral("site/external")), qPrintable(kinds.join(' ')));
        QVERIFY(place);
        // The account has stored one site so far, so two or more can be reached only with a site
        // that is not its own.
        QVERIFY(place->siteCount >= 2);
        QVERIFY(!place->preview.isEmpty());
        QVERIFY(!place->bbox.isEmpty());
        // The user's percent sign is taken as it stands, not as a wildcard.
        const GlobeSearchResult literal = await(m_api->searchGlobe(m_token, QStringLiteral("100%"),
                                                                   {QStringLiteral("own")}, std::nullopt, std::nullopt, 30));
        // One hit exactly: the search is held to the own layer, and this is the one site the
        // account has stored by now.
        QCOMPARE(literal.items.size(), 1);
        const GlobeSearchResult none = await(m_api->searchGlobe(m_token, QStringLiteral("0%Z"),
                                                                {QStringLiteral("own")}, std::nullopt, std::nullopt, 30));
        QVERIFY(none.items.isEmpty());
    }

    // An own site's hit shows the site's photo, at an address a picture view loads without the token.
    void anOwnSitesHitCarriesItsPhoto() {
        NewSite pictured;
        pictured.name = QStringLiteral("Lantern Wall");
        pictured.latitude = 28.2;
        pictured.longitude = 33.6;
        const QString siteId = await(m_api->createSite(m_token, pictured)).id;
        // Copied from the first site, so the two differ in name, longitude and, after the
        // attachment below, in the photo.
        NewSite bare = pictured;
        bare.name = QStringLiteral("Lantern Cove");
        bare.longitude = 33.7;
        (void)await(m_api->createSite(m_token, bare));
        const QString photo = await(m_api->uploadLibraryMedia(m_token, pngBytes(600, 400, Qt::magenta),
                                                              QStringLiteral("image/png"), QStringLiteral("wall.png")))
                                  .id;
        await(m_api->attachMedia(m_token, siteId, QStringLiteral("site"), photo));

        const GlobeSearchResult found = await(m_api->searchGlobe(m_token, QStringLiteral("Lantern"),
                                                                 {QStringLiteral("own")}, std::nullopt, std::nullopt, 30));
        QHash<QString, QString> photos;
        // Keyed by label, which differs between the two sites. A hit without a photo is stored
        // with an empty string.
        for (const GlobeSearchHit &h : found.items) photos.insert(h.label, h.photoUrl.value_or(QString()));
        // Without two entries a missing hit would look the same as a site without a photo in the
        // next check.
        QCOMPARE(photos.size(), 2);
        QCOMPARE(photos.value(QStringLiteral("Lantern Cove")), QString());
        // No bearer token goes along; the address alone has to open the picture.
        const RawAnswer loaded = rawRequest("GET", QUrl(photos.value(QStringLiteral("Lantern Wall"))));
        QCOMPARE(loaded.status, 200);
        // The uploaded 600 by 400 picture is about 256 by 171 as a thumbnail, which puts this
        // pixel in its middle.
        const QColor middle = QImage::fromData(loaded.body).pixelColor(128, 85);
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() > 200, qPrintable(middle.name()));
    }

    // The coordinates are those of the Zeeland site from the first slot, so there is a site at no
    // distance at all to be named as nearby. Run without that slot, the test would rest on the
    // catalogue.
    void anEmptyQueryGivesTheDiscoveryRows() {
        const GlobeSearchResult found = await(m_api->searchGlobe(
            m_token, QString(), {QStringLiteral("own"), QStringLiteral("external")}, 51.6, 3.9, 12));
        QStringList sections;
        // A hit outside a section gives an empty string, which matches neither name looked for.
        for (const GlobeSearchHit &h : found.items) sections << h.section.value_or(QString());
        QVERIFY2(sections.contains(QStringLiteral("nearby")), qPrintable(sections.join(' ')));
        QVERIFY2(sections.contains(QStringLiteral("popular")), qPrintable(sections.join(' ')));
        // The distance is optional, so its presence is part of the check: a nearby hit without one
        // fails. Hits of other sections are passed over.
        for (const GlobeSearchHit &h : found.items)
            if (h.section == QLatin1String("nearby")) QVERIFY(h.nearbyKm && *h.nearbyKm <= 300);
    }

    void theFeedIsAListAndSourcesMustBeHttps() {
        const QList<TimelineFeedCard> cards = await(m_api->listTimelineFeed(m_token));
        // The account has no linked buddy, and no cards come for it; the call must still answer
        // with a list and not with an error.
        QVERIFY(cards.isEmpty());
        (void)await(m_api->suggestTimelineFeed(m_token, QStringLiteral("https://example.org/feed"), QString(),
                                               QStringLiteral("NL")));
        // The accepted proposal above would have thrown if refused. Here the exception is the
        // expected outcome, caught so that the test can go on to check it.
        bool refused = false;
        try {
            (void)await(m_api->suggestTimelineFeed(m_token, QStringLiteral("http://example.org/feed"), QString(),
                                                   QString()));
        } catch (const std::exception &) {
            refused = true;
        }
        QVERIFY(refused);
    }

    void anAreaSeasonCountsWhatWasLoggedInside() {
        NewSite site;
        site.name = QStringLiteral("Karpata");
        site.countryCode = QStringLiteral("BQ");
        site.latitude = 12.22;
        // Latitude 12.22 and longitude -68.35 lie inside the box asked for below, which runs from
        // 12.0 to 12.4 and from -68.5 to -68.1.
        site.longitude = -68.35;
        const QString siteId = await(m_api->createSite(m_token, site)).id;
        QVERIFY(!siteId.isEmpty());
        // Two dives fall in May 2024 and one in August 2023, so the season has to sort by calendar
        // month across years. Only this first dive's id is kept, as the sighting is logged on it.
        const QString may1 = seasonDive(m_token, siteId, QStringLiteral("2024-05-03"));
        seasonDive(m_token, siteId, QStringLiteral("2024-05-20"));
        seasonDive(m_token, siteId, QStringLiteral("2023-08-11"));
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives/") + may1 + QStringLiteral("/sightings")),
                            R"({"taxon_id":"t-chelonia-mydas"})", bearer(m_token))
                     .status,
                 201);

        const QString box = QStringLiteral("-68.5000,12.0000,-68.1000,12.4000");
        const SiteSeason mine = await(m_api->getGlobeSeason(m_token, box));
        QVERIFY(!mine.tooWide);
        // The box comes back as the same text, four decimals included, so a caller can tell which
        // area an answer belongs to.
        QCOMPARE(mine.bbox.value_or(QString()), box);
        QCOMPARE(mine.months.size(), 12);
        // The months list counts from 0, so index 4 is May; diveFor and lifeFor take the calendar
        // number, so there May is 5.
        QCOMPARE(mine.months[4].observations, 1);
        // May holds the one sighting in this box and so has the full relative value.
        QCOMPARE(mine.months[4].relative, 1.0);
        // Both entries must exist before the next lines look inside them.
        QVERIFY(mine.diveFor(5) && mine.diveFor(8));
        // The two dives of May 2024; the sighting on one of them does not add to the number.
        QCOMPARE(mine.diveFor(5)->own, 2);
        QCOMPARE(mine.diveFor(8)->own, 1);
        // A month without dives has no entry at all, rather than one with a count of 0.
        QVERIFY(!mine.diveFor(1));
        QCOMPARE(mine.climate.size(), 12);
        QVERIFY(!mine.lifeFor(5).animals.isEmpty());

        // Another account sees the sightings there, but none of these dives.
        const QString stranger = signUp(m_svc, QStringLiteral("season.stranger@example.org"));
        // The box is the same, so whatever differs from the first answer comes from who is asking.
        const SiteSeason theirs = await(m_api->getGlobeSeason(stranger, box));
        QCOMPARE(theirs.months[4].observations, 1);
        QVERIFY(!theirs.hasDives());

        // Outside the box nothing counts; a box too wide has no season.
        const SiteSeason elsewhere = await(m_api->getGlobeSeason(m_token, QStringLiteral("10.0000,40.0000,11.0000,41.0000")));
        QVERIFY(!elsewhere.hasDives());
        // The list still has a place for May outside the logged area, with a count of 0.
        QCOMPARE(elsewhere.months[4].observations, 0);
        // The box spans 100 by 50 degrees. It is answered with a flag and no exception, unlike the
        // malformed boxes in the rows below.
        const SiteSeason wide = await(m_api->getGlobeSeason(m_token, QStringLiteral("-100.0000,0.0000,0.0000,50.0000")));
        QVERIFY(wide.tooWide);
        QVERIFY(!wide.hasDives());
    }

    void badInputIsRefused_data() {
        // The column names must be those QFETCH asks for. Method and body are wrapped in
        // QByteArray because Qt Test stores a bare literal as a QString, which fits only the path
        // column.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("latitude not a number") << QByteArray("GET") << "/globe/search?q=&lat=north&lon=3" << QByteArray();
        QTest::newRow("latitude past the pole") << QByteArray("GET") << "/globe/search?lat=91&lon=3" << QByteArray();
        QTest::newRow("season without a box") << QByteArray("GET") << "/globe/season" << QByteArray();
        QTest::newRow("season box of three") << QByteArray("GET") << "/globe/season?bbox=1,2,3" << QByteArray();
        QTest::newRow("season box of words") << QByteArray("GET") << "/globe/season?bbox=a,b,c,d" << QByteArray();
        // West 5 lies beyond east 1 and south 5 above north 1, so both pairs are reversed.
        QTest::newRow("season box inside out") << QByteArray("GET") << "/globe/season?bbox=5,5,1,1" << QByteArray();
        QTest::newRow("limit too high") << QByteArray("GET") << "/globe/search?q=a&limit=5000" << QByteArray();
        QTest::newRow("not JSON") << QByteArray("POST") << "/me/timeline/suggestions" << QByteArray("{url");
        QTest::newRow("url of a wrong type") << QByteArray("POST") << "/me/timeline/suggestions"
                                             << QByteArray(R"({"url":12})");
        QTest::newRow("no url") << QByteArray("POST") << "/me/timeline/suggestions" << QByteArray(R"({"name":"x"})");
        // In JSON an escaped slash is a plain slash, so the url is an ordinary https one and the
        // country is what is wrong with this row.
        QTest::newRow("country of three letters") << QByteArray("POST") << "/me/timeline/suggestions"
                                                  << QByteArray("{\"url\":\"https:\\/\\/a.example/f\",\"country_code\":\"NLD\"}");
    }
    void badInputIsRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // The token is valid, so the refusal is about the input and not about who sends it.
        const RawAnswer answer = rawRequest(method, QUrl(m_svc.baseUrl() + path), body, bearer(m_token));
        // Which 4xx it is stays open; a 5xx fails.
        QVERIFY2(answer.status >= 400 && answer.status < 500, qPrintable(QString::number(answer.status)));
        // Still serving.
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/globe/search?q=x")), {}, bearer(m_token)).status,
                 200);
    }

private:
    // Logs a dive of 2400 seconds starting at 10:00 UTC on the given day and returns its id, or an
    // empty string if the answer is not a JSON object. The day must be written year-month-day, and
    // both values go into the body as they are, without JSON escaping.
    QString seasonDive(const QString &token, const QString &siteId, const QString &day) {
        const RawAnswer a = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                                       QStringLiteral(R"({"started_at":"%1T10:00:00.000Z","duration_s":2400,"site_id":"%2"})")
                                           .arg(day, siteId)
                                           .toUtf8(),
                                       bearer(token));
        // QVERIFY returns without a value and cannot stand in a function that has a result, so a
        // refused dive is written to the log; the counts checked later would then not add up.
        if (a.status != 201) qWarning() << "dive refused" << a.status << a.body;
        // With the last argument false a parse error gives a discarded value instead of an
        // exception, and that value is no object.
        const auto doc = nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
        return doc.is_object() ? QString::fromStdString(doc.value("id", std::string())) : QString();
    }

    LocalService m_svc;
    // Built after the service has started, since its base address comes from there. Declared after
    // m_svc, it is destroyed before it.
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
};

PELARVINDE_TEST(GlobeSearchRoutesTest)
#include "tst_globesearchroutes.moc"
