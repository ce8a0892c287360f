// Place look-ups and suggested temperatures through the real client against the local
// service: names to places, positions to countries, and figures that follow latitude and
// season; bad positions and times are refused.
#include "api/httppelarvindeapi.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>
#include <QTimeZone>

using namespace testing;

namespace {

// Builds the time in UTC, so the figures asked for do not shift with the zone of the machine
// running the test.
Instant meteoInstant(int year, int month, int day, int hour = 12) {
    return Instant::fromMsecs(
        QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc()).toMSecsSinceEpoch());
}

} // namespace

// The tests only ask questions and store nothing, so they share one service and one token and do
// not depend on each other's order.
class MeteoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("meteo@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    // An empty country means that no country is sent. The labels are listed in the order the
    // service must return them, with at most three to a query. Plain literals work here because Qt
    // Test turns them into QString for such a column.
    void placeNamesFindPlaces_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("island") << "Bonaire"
                                << ""
                                << QStringList{"Bonaire, Caribbean Netherlands",
                                               "Klein Bonaire, Caribbean Netherlands"};
        QTest::newRow("town, any case") << "dahab"
                                        << "" << QStringList{"Dahab, South Sinai, Egypt"};
        // The province matches by its own name and the other two through their region, so the
        // better match has to come first.
        QTest::newRow("province first, then its places")
            << "Zeeland"
            << "NL"
            << QStringList{"Zeeland, Netherlands", "Den Osse, Zeeland, Netherlands",
                           "Zierikzee, Zeeland, Netherlands"};
        QTest::newRow("without accents") << "curacao"
                                         << "" << QStringList{"Willemstad, Curaçao"};
        QTest::newRow("name with its region") << "Sharm, South Sinai"
                                              << "EG" << QStringList{"Sharm el-Sheikh, South Sinai, Egypt"};
        // The same name finds two places in the first row; with a country they are not in, it
        // finds none, and that is an empty answer, not an error.
        QTest::newRow("the country narrows") << "Bonaire"
                                             << "eg" << QStringList{};
        QTest::newRow("nothing like it") << "Atlantis"
                                         << "" << QStringList{};
        QTest::newRow("quotes and wildcards are plain text") << "' OR 1=1 --%"
                                                             << "" << QStringList{};
    }
    void placeNamesFindPlaces() {
        QFETCH(QString, query);
        QFETCH(QString, country);
        QFETCH(QStringList, labels);
        // The optional keeps "no country" apart from an empty code, which would be a different
        // question.
        const QList<GeoHit> hits = await(m_api->geocodePlaces(
            m_token, query, country.isEmpty() ? std::nullopt : std::optional<QString>(country)));
        QStringList got;
        for (const GeoHit &hit : hits)
            got << hit.label;
        // The lists are compared whole, so a wrong order or an extra hit fails as a missing one
        // does.
        QCOMPARE(got, labels);
        QVERIFY(hits.size() <= 3);
        if (!hits.isEmpty()) QVERIFY(hits.first().countryCode && hits.first().countryCode->size() == 2);
    }

    // A position in a known country gives a place and one in open ocean gives an empty result, not
    // a failed call. The latitude that comes back is the one asked about.
    void aPositionNamesItsCountry() {
        const auto dahab = await(m_api->reverseGeocode(m_token, 28.49, 34.52));
        QVERIFY(dahab);
        QCOMPARE(dahab->countryCode, std::optional<QString>(QStringLiteral("EG")));
        QCOMPARE(dahab->region, std::optional<QString>(QStringLiteral("South Sinai")));
        QCOMPARE(dahab->latitude, 28.49);
        const auto zeeland = await(m_api->reverseGeocode(m_token, 51.6, 3.8));
        QVERIFY(zeeland);
        QCOMPARE(zeeland->countryCode, std::optional<QString>(QStringLiteral("NL")));
        // The middle of the Pacific is nowhere.
        QVERIFY(!await(m_api->reverseGeocode(m_token, -30.0, -140.0)));
    }

    // The checks use ranges and margins, not exact figures, so the model behind them can be tuned
    // as long as seasons and latitudes keep their order. July and January are asked for the same
    // position, which leaves the season as the only difference.
    void temperaturesFollowLatitudeAndSeason() {
        const auto july = await(m_api->suggestAirTemp(m_token, meteoInstant(2024, 7, 15), 51.6, 3.9));
        const auto january = await(m_api->suggestAirTemp(m_token, meteoInstant(2024, 1, 15), 51.6, 3.9));
        // 18:00 UTC is early afternoon at this longitude: 68.27 / 15 is about 4.6 hours behind, so
        // roughly 13:30 by the sun.
        const auto tropics =
            await(m_api->suggestAirTemp(m_token, meteoInstant(2024, 1, 15, 18), 12.15, -68.27));
        const auto southJanuary =
            await(m_api->suggestAirTemp(m_token, meteoInstant(2024, 1, 15), -34.0, 18.4));
        QVERIFY(july && january && tropics && southJanuary);
        QVERIFY2(july->celsius > january->celsius + 8, qPrintable(QString::number(july->celsius)));
        QVERIFY(july->celsius > 12 && july->celsius < 30);
        QVERIFY(tropics->celsius > 24 && tropics->celsius < 33);
        // Both figures are for the same instant, so this holds only if the seasons are turned
        // round south of the equator.
        QVERIFY(southJanuary->celsius > january->celsius + 10);
        QVERIFY(tropics->surfaceCelsius && *tropics->surfaceCelsius > 24);
        QCOMPARE(tropics->latitude, std::optional<double>(12.15));
        // The same question gets the same answer.
        QCOMPARE(await(m_api->suggestAirTemp(m_token, meteoInstant(2024, 7, 15), 51.6, 3.9))->celsius,
                 july->celsius);
        // A lake has no sea surface: the client falls back to the air figure.
        const auto lake = await(m_api->suggestAirTemp(m_token, meteoInstant(2024, 8, 1), 45.88, 10.84));
        // The air figure must still arrive; only the surface one is left out, and the source names
        // the fallback.
        QVERIFY(lake && !lake->surfaceCelsius);
        QCOMPARE(lake->surfaceSource, std::optional<QString>(QStringLiteral("air-fallback")));
        // Without a longitude there is still an air figure.
        QVERIFY(await(m_api->suggestAirTemp(m_token, meteoInstant(2024, 7, 15), 51.6, std::nullopt)));
    }

    // The questions are written as raw addresses because the client's calls take numbers and
    // times, which could not carry "east" or "yesterday".
    void badQuestionsAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("latitude beyond the pole") << "/meteo/reverse?latitude=91&longitude=0" << 422;
        QTest::newRow("longitude not a number") << "/meteo/reverse?latitude=10&longitude=east" << 422;
        QTest::newRow("no longitude") << "/meteo/reverse?latitude=10" << 422;
        // "inf" can be read as a floating-point number, so a check that the text parses is not
        // enough to refuse it.
        QTest::newRow("infinite latitude") << "/meteo/air-temp?at=2024-07-01T10:00:00Z&latitude=inf" << 422;
        QTest::newRow("no time") << "/meteo/air-temp?latitude=10" << 422;
        QTest::newRow("not a time") << "/meteo/air-temp?at=yesterday&latitude=10" << 422;
        QTest::newRow("no latitude") << "/meteo/air-temp?at=2024-07-01T10:00:00Z" << 422;
        QTest::newRow("three-letter country") << "/meteo/geocode?q=Dahab&country_code=EGY" << 422;
        QTest::newRow("count out of range") << "/meteo/geocode?q=Dahab&count=1000" << 422;
        // One letter is a valid question and not a mistake, hence 200 among the refusals.
        QTest::newRow("too short to look up") << "/meteo/geocode?q=D" << 200;
    }
    void badQuestionsAreRefused() {
        QFETCH(QString, path);
        QFETCH(int, status);
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + path), {}, bearer(m_token));
        QCOMPARE(a.status, status);
        QVERIFY(a.contentType.startsWith("application/json"));
        // The same address without a token gets 401 even where its parameters are wrong, so
        // signing in is checked before the question is.
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + path)).status, 401);
    }

private:
    // Declared before the client so that it is destroyed after it.
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
};

PELARVINDE_TEST(MeteoTest)
#include "tst_meteo.moc"
