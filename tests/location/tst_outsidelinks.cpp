/*
 * Checks that directions, review searches and contact links leave through the platform's URL
 * opener, and that the location source returns the platform's position or nothing. Tests that open
 * links or ask for a position create a FakePlatform first, set how it answers, await the call and
 * then read what the fake recorded. The fake is not passed to the calls under test, so it has to
 * exist before they are made. The review search table needs no fake, since it only builds and
 * compares links.
 */
#include "fakeplatform.h"
#include "location/geolocatorlocationsource.h"
#include "location/outsidelinks.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QUrlQuery>

using testing::await;

class OutsideLinksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The QVariant columns keep three cases apart: QVariant() is invalid and means no name,
    // QVariant(QString()) is valid and means an empty one, and the rest hold text.
    void siteDirections_data() {
        QTest::addColumn<QVariant>("name"); // invalid: no name
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("daddr");
        QTest::addColumn<QVariant>("q"); // invalid: no "q"
        QTest::newRow("five decimals") << QVariant() << 12.3 << -4.0 << "12.30000,-4.00000" << QVariant();
        // Coordinates are rounded to five decimals and keep their trailing zeros: -8.123456
        // becomes -8.12346 and 115.000004 becomes 115.00000.
        QTest::newRow("rounded") << QVariant() << -8.123456 << 115.000004 << "-8.12346,115.00000"
                                 << QVariant();
        // Unencoded, the ampersand would end "q" after "Tulamben " and start another parameter.
        // Blanks may not be written as plus signs either, because QUrlQuery leaves a plus sign as
        // it is and the comparison would fail.
        QTest::newRow("name with & and blanks")
            << QVariant(QStringLiteral("Tulamben & USAT Liberty")) << 1.0 << 2.0 << "1.00000,2.00000"
            << QVariant(QStringLiteral("Tulamben & USAT Liberty"));
        QTest::newRow("plus sign in name") << QVariant(QStringLiteral("C+ reef")) << 0.0 << 0.0
                                           << "0.00000,0.00000" << QVariant(QStringLiteral("C+ reef"));
        // An empty name still produces a "q" parameter with an empty value; only a missing name
        // leaves it out.
        QTest::newRow("empty name") << QVariant(QString()) << 0.0 << 0.0 << "0.00000,0.00000"
                                    << QVariant(QString());
    }
    void siteDirections() {
        QFETCH(QVariant, name);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, daddr);
        QFETCH(QVariant, q);
        testing::FakePlatform fake;
        std::optional<QString> given;
        // toString() on an invalid QVariant would give an empty string, so the test is needed to
        // keep "no name" as an empty optional.
        if (name.isValid()) given = name.toString();
        QVERIFY(await(openSiteDirections(given, latitude, longitude)));
        // QCOMPARE returns from the test on a mismatch, which keeps first() below from running on
        // an empty list.
        QCOMPARE(fake.urlOpener.opened.size(), 1);
        const QUrl url = fake.urlOpener.opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("daddr"), QUrl::FullyDecoded), daddr);
        QCOMPARE(query.hasQueryItem(QStringLiteral("q")), q.isValid());
        if (q.isValid())
            QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), q.toString());
        // Only the two parameters: a name cannot add one of its own.
        QCOMPARE(query.queryItems().size(), q.isValid() ? 2 : 1);
    }

    void addressDirections() {
        testing::FakePlatform fake;
        // An address of blanks is refused before the opener is reached, so the result is false and
        // nothing is recorded.
        QVERIFY(!await(openAddressDirections(QStringLiteral("   "))));
        QVERIFY(fake.urlOpener.opened.isEmpty());

        QVERIFY(await(openAddressDirections(QStringLiteral(" Strandweg 1, Zoutelande "))));
        // The refused call recorded nothing, so index 0 is the second call. If that list were
        // empty, value(0) would give an empty QUrl instead of asserting.
        const QUrlQuery query(fake.urlOpener.opened.value(0));
        QCOMPARE(query.queryItemValue(QStringLiteral("daddr"), QUrl::FullyDecoded),
                 QStringLiteral("Strandweg 1, Zoutelande"));
        QVERIFY(!query.hasQueryItem(QStringLiteral("q")));
    }

    // Makes the opener fail and expects each kind of link to pass that failure on to its caller.
    void openersReportWhatThePlatformSays() {
        testing::FakePlatform fake;
        fake.urlOpener.succeed = false;
        QVERIFY(!await(launchContactUri(QUrl(QStringLiteral("tel:+31201234567")))));
        QVERIFY(!await(openSiteDirections(std::nullopt, 1, 2)));
        QVERIFY(!await(openTripadvisor(QStringLiteral("Egypt"), QStringLiteral("Blue Hole"))));
        // The fake records attempts that fail too. Three entries show that each false came from
        // the opener and not from an earlier refusal.
        QCOMPARE(fake.urlOpener.opened.size(), 3);
    }

    // The search text is name, city and country in that order, and an empty part leaves no extra
    // plus sign.
    void reviewSearch_data() {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query"); // as written in the link
        QTest::newRow("two-word name and country") << ""
                                                   << "Egypt"
                                                   << "Blue Hole"
                                                   << "q=Blue+Hole+Egypt";
        // Only the ends of each part are trimmed: the two blanks inside "Blue  Hole" become two
        // plus signs.
        QTest::newRow("with city, trimmed") << " Dahab "
                                            << "Egypt"
                                            << " Blue  Hole"
                                            << "q=Blue++Hole+Dahab+Egypt";
        // A plus sign stands for a blank in this query, so a real one has to be written as %2B.
        QTest::newRow("signs encoded") << ""
                                       << ""
                                       << "Reef & Wreck+Co"
                                       << "q=Reef+%26+Wreck%2BCo";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "q=";
    }
    void reviewSearch() {
        QFETCH(QString, city);
        QFETCH(QString, country);
        QFETCH(QString, name);
        QFETCH(QString, query);
        const QUrl url = tripadvisorSearchUri(city, country, name);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/Search"));
        // Compared in encoded form, because decoding would turn %2B into a plus sign and hide the
        // difference from a blank.
        QCOMPARE(url.query(QUrl::FullyEncoded), query);
        QCOMPARE(tripadvisorOpenUri(city, country, name), url);
    }

    void reviewLinkOpensOutside() {
        testing::FakePlatform fake;
        // openTripadvisor takes country, name, city, while tripadvisorSearchUri takes city,
        // country, name. All are strings, so a swapped argument compiles and only this comparison
        // shows it.
        QVERIFY(await(
            openTripadvisor(QStringLiteral("Egypt"), QStringLiteral("Blue Hole"), QStringLiteral("Dahab"))));
        QCOMPARE(fake.urlOpener.opened,
                 QList<QUrl>{tripadvisorSearchUri(QStringLiteral("Dahab"), QStringLiteral("Egypt"),
                                                  QStringLiteral("Blue Hole"))});
    }

    void currentPosition_data() {
        QTest::addColumn<bool>("serviceOn");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("position");
        QTest::addColumn<int>("requests");
        QTest::newRow("answered") << true << int(platform::Location::Status::Ok) << true << 1;
        // The fake is set to answer Ok, yet no position and no request are expected: current() has
        // to check the service by itself first.
        QTest::newRow("service off: nothing asked")
            << false << int(platform::Location::Status::Ok) << false << 0;
        // In this row and the two below, the platform is asked once and its status alone rules out
        // a position.
        QTest::newRow("refused") << true << int(platform::Location::Status::Denied) << false << 1;
        QTest::newRow("timed out") << true << int(platform::Location::Status::TimedOut) << false << 1;
        QTest::newRow("failed") << true << int(platform::Location::Status::Failed) << false << 1;
    }
    void currentPosition() {
        QFETCH(bool, serviceOn);
        QFETCH(int, status);
        QFETCH(bool, position);
        QFETCH(int, requests);
        testing::FakePlatform fake;
        fake.location.available = serviceOn;
        // The coordinates are filled in for each status, so a source that ignored the status would
        // return a position and fail the refused rows.
        fake.location.answer = {.status = platform::Location::Status(status),
                                .latitude = 52.1,
                                .longitude = 4.3,
                                .accuracyM = 0,
                                .error = {}};
        const GeolocatorLocationSource source;
        QCOMPARE(await(source.isAvailable()), serviceOn);
        const auto here = await(source.current());
        QCOMPARE(here.has_value(), position);
        if (here) {
            QCOMPARE(here->latitude, 52.1);
            QCOMPARE(here->longitude, 4.3);
        }
        QCOMPARE(fake.location.requests, requests);
    }
};

PELARVINDE_TEST(OutsideLinksTest)
#include "tst_outsidelinks.moc"
