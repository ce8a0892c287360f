/*
 * Tests DivePlaceSection, which holds a dive's site, coordinates, country and altitude, against a
 * fake service. A test routes replies on SheetFixture, builds the section from the fixture's
 * services, acts as the diver would, then checks the section's state and the requests counted.
 * Typing delays run on the fixture's clock, which the tests advance by hand, while replies and
 * screens need the real event loop, hence the mix of advanceMs and qWait. Replies held by a
 * ReplyGate let an older answer arrive after a newer one.
 */
#include "api/json/jsonfull.h"
#include "api/records/divedraft.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "widgets/navigator/appnavigator.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

// Builds a site search answer from comma-separated names, numbering the ids by position:
// "Reef,Reef North" gives s1 for Reef and s2 for Reef North. Names go into the JSON unescaped, so
// they must not hold quotes or backslashes.
QByteArray placeSiteHits(const QString &names) {
    QByteArray items;
    int n = 0;
    for (const QString &name : names.split(QLatin1Char(','))) {
        if (!items.isEmpty()) items += ',';
        items += R"({"id":"s)" + QByteArray::number(++n) + R"(","name":")" + name.toUtf8() + R"("})";
    }
    return R"({"items":[)" + items + "]}";
}

// Runs the event loop until the service has seen `n` requests on a path.
bool placeWaitFor(FakeService &fake, const QByteArray &method, const QString &path, int n) {
    QElapsedTimer timer;
    timer.start();
    while (fake.count(method, path) < n && timer.elapsed() < 5000)
        QTest::qWait(5);
    // Counting again turns a timeout into false. More than n requests pass too, so a test that
    // needs an exact number compares the count itself.
    return fake.count(method, path) >= n;
}

// A navigator hosted in a window, current while it lives, for the screens the section opens.
struct PlacePinNavigator {
    PlacePinNavigator()
        : previous(AppNavigator::current()) {
        // The initialiser list has already read the old navigator; setting the new one before that
        // would lose what the destructor has to restore.
        AppNavigator::setCurrent(&navigator);
        hosted = harness.hostNavigator(&navigator) != nullptr;
    }
    // A destructor body runs before the members go, so the old navigator is current again by the
    // time this one is destroyed.
    ~PlacePinNavigator() { AppNavigator::setCurrent(previous); }
    // Declared before the harness and therefore destroyed after it, so the window that shows the
    // navigator goes first.
    AppNavigator navigator;
    AppNavigator *previous;
    QmlHarness harness{QSize(900, 900)};
    bool hosted = false;
};

} // namespace

// Qt Test runs a slot once per row of the _data slot with the same name. The fixture is local to
// the slot, so no routes or section state carry over between rows.
class PlaceSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected texts are looked up through UiCopy::t as well, so the language has to be bound
    // before the first test runs.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // An empty source in a row stands for no source, since the test reads a missing one as an
    // empty string.
    void coordinatesPastedOrTyped_data() {
        QTest::addColumn<bool>("intoLatitude");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("otherField");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("latText");
        QTest::addColumn<QString>("lonText");
        QTest::addColumn<QString>("source");
        // One field takes a whole pair: 52.3, 4.9 is split, both coordinates are set, and the
        // texts are rewritten with five decimals.
        QTest::newRow("pair pasted into latitude") << true << "52.3, 4.9"
                                                   << "" << true << "52.30000"
                                                   << "4.90000"
                                                   << "paste";
        // Latitude comes first in a pair even in the longitude field, so -8.5 ends up as the
        // latitude. A semicolon separates as well as a comma.
        QTest::newRow("pair pasted into longitude") << false << "-8.5;115.2"
                                                    << "" << true << "-8.50000"
                                                    << "115.20000"
                                                    << "paste";
        // A single number keeps its text while it is typed, so 52.3 is not turned into 52.30000
        // under the cursor; the two fields together still give a position.
        QTest::newRow("typed numbers stay as typed") << true << "52.3"
                                                     << "4.9" << true << "52.3"
                                                     << "4.9"
                                                     << "manual";
        // Past 90 there is no latitude and no source, yet the text stays in the field and can
        // still be corrected.
        QTest::newRow("latitude beyond 90 refused") << true << "95"
                                                    << "4.9" << false << "95"
                                                    << "4.9"
                                                    << "";
        QTest::newRow("no number") << true << "reef"
                                   << "4.9" << false << "reef"
                                   << "4.9"
                                   << "";
    }
    void coordinatesPastedOrTyped() {
        QFETCH(bool, intoLatitude);
        QFETCH(QString, typed);
        QFETCH(QString, otherField);
        QFETCH(bool, accepted);
        QFETCH(QString, latText);
        QFETCH(QString, lonText);
        QFETCH(QString, source);
        SheetFixture f;
        f.session.accessToken.reset(); // no reverse look-up in this table
        DivePlaceSection place(f.editorServices());
        if (intoLatitude) {
            place.setLonText(otherField);
            place.setLatText(typed);
        } else {
            place.setLatText(otherField);
            place.setLonText(typed);
        }
        QCOMPARE(place.siteLat().has_value(), accepted);
        QCOMPARE(place.latText(), latText);
        QCOMPARE(place.lonText(), lonText);
        QCOMPARE(place.coordSource().value_or(QString()), source);
        if (source == QLatin1String("paste")) {
            // A pasted position names no source under the coordinates.
            QCOMPARE(place.chosenCoordsText(),
                     UiCopy::t("chosenCoords", {{"lat", latText.left(latText.size() - 1)},
                                                {"lon", lonText.left(lonText.size() - 1)}}));
        }
    }

    // Formatting on leaving a field checks the range of that field's axis. The argument is true
    // for latitude and false for longitude: 181 lies past 180 and is left as typed, while 12.5
    // becomes 12.50000.
    void blurFormatsOnlyNumbersOfTheAxis() {
        SheetFixture f;
        f.session.accessToken.reset();
        DivePlaceSection place(f.editorServices());
        place.setLonText(QStringLiteral("181"));
        place.formatCoordOnBlur(false);
        QCOMPARE(place.lonText(), QStringLiteral("181"));
        place.setLatText(QStringLiteral("12.5"));
        place.formatCoordOnBlur(true);
        QCOMPARE(place.latText(), QStringLiteral("12.50000"));
    }

    // A chosen site survives edits that leave its name the same apart from case and outer spaces.
    // A real change of name drops the site id and its position and emits siteCleared once.
    void choosingThenTypingKeepsOrClearsTheSite() {
        SheetFixture f;
        f.fake.route("GET", "/sites/{id}",
                     FakeReply::json(200, R"({"id":"s1","name":"Reef","latitude":1,"longitude":2})"));
        f.fake.route("GET", "/sites", FakeReply::json(200, R"({"items":[]})"));
        DivePlaceSection place(f.editorServices());
        QSignalSpy cleared(&place, &DivePlaceSection::siteCleared);
        NamedEntity reef = namedEntity(QStringLiteral("s1"), QStringLiteral("Reef"), QStringLiteral("own"));
        reef.latitude = 1;
        reef.longitude = 2;
        place.chooseSite(reef);
        QCOMPARE(place.siteQuery(), QStringLiteral("Reef"));

        place.onSiteText(QStringLiteral("reef "));
        QCOMPARE(place.siteId(), QStringLiteral("s1"));
        QCOMPARE(cleared.count(), 0);

        place.onSiteText(QStringLiteral("Reef2"));
        QCOMPARE(place.siteId(), std::nullopt);
        QCOMPARE(place.siteLat(), std::nullopt);
        QCOMPARE(cleared.count(), 1);
        // Losing the site does not start a new one; that takes confirmNewSite.
        QVERIFY(!place.creatingSite());
    }

    // Editing the name after confirmNewSite withdraws the confirmation, and the region entered for
    // that new site goes with it. The altitude is kept.
    void typingAfterConfirmingANewSiteClearsItsFieldsButNotTheAltitude() {
        SheetFixture f;
        f.fake.route("GET", "/meteo/geocode", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/sites", FakeReply::json(200, R"({"items":[]})"));
        DivePlaceSection place(f.editorServices());
        // The section keeps the leading space; aTypedSiteIsCreatedOnceAcrossSaves shows that the
        // name is trimmed when it is sent.
        place.onSiteText(QStringLiteral(" Blue Hole"));
        place.confirmNewSite();
        QVERIFY(place.creatingSite());
        QCOMPARE(place.siteName(), QStringLiteral(" Blue Hole"));
        place.setSiteRegion(QStringLiteral("Dahab"));
        place.setAltitude(QStringLiteral("0..850"));
        place.onSiteText(QStringLiteral(" Blue Hol"));
        QVERIFY(!place.creatingSite());
        QCOMPARE(place.siteRegion(), QString());
        QCOMPARE(place.altitude(), QStringLiteral("0..850"));
    }

    // Covers the 220 ms pause before a search and the merge of its hits with the markers.
    void siteSearchWaitsForTheLastKeystrokeAndMergesMarkers() {
        SheetFixture f;
        f.fake.route("GET", "/sites", FakeReply::json(200, placeSiteHits(QStringLiteral("Reef,Reef North"))));
        DivePlaceSection place(f.editorServices());
        NamedEntity marker =
            namedEntity(QStringLiteral("s2"), QStringLiteral("Reef North"), QStringLiteral("other"));
        NamedEntity other =
            namedEntity(QStringLiteral("m9"), QStringLiteral("Old Reef"), QStringLiteral("external"));
        // Wreck contains re but not ree, so its absence shows that markers are matched against the
        // latest text. Old Reef contains ree once case is ignored.
        NamedEntity far =
            namedEntity(QStringLiteral("m8"), QStringLiteral("Wreck"), QStringLiteral("external"));
        place.setMarkers({marker, other, far});
        place.onSiteText(QStringLiteral("re"));
        f.platform.clock.advanceMs(100);
        // Restarts the pause: 100 ms have passed since the first keystroke, so a pause counted
        // from there would end 120 ms from now.
        place.onSiteText(QStringLiteral("ree"));
        // Now 319 ms after the first keystroke but 219 after the second, one short of the pause.
        f.platform.clock.advanceMs(219);
        // Gives a request sent too early real time to reach the service before the count is
        // checked.
        QTest::qWait(30);
        QCOMPARE(f.fake.count("GET", "/sites"), 0);
        f.platform.clock.advanceMs(1);
        QVERIFY(placeWaitFor(f.fake, "GET", "/sites", 1));
        QTRY_COMPARE(place.siteHits().size(), 3);
        QTest::qWait(30);
        QCOMPARE(f.fake.count("GET", "/sites"), 1);
        QCOMPARE(f.fake.requests("GET", "/sites").first().query.queryItemValue("q"), QStringLiteral("ree"));
        // Service hits come first in their own order, and the remaining markers follow.
        QCOMPARE(place.siteHits().at(0).name, QStringLiteral("Reef"));
        QCOMPARE(place.siteHits().at(1).id, QStringLiteral("s2")); // the marker of the same id is dropped
        QCOMPARE(place.siteHits().at(2).id, QStringLiteral("m9"));
    }

    // Two reverse look-ups overlap, and the answer to the earlier one arrives last. It belongs to
    // a position that has been replaced, so it must be dropped.
    void olderReverseLookUpNeverSetsTheCountryOfANewerPosition() {
        SheetFixture f;
        auto first = std::make_shared<ReplyGate>();
        f.fake.route("GET", "/meteo/reverse", [first](const FakeRequest &request) {
            // Picks out the first position, 52.3, and holds its reply; the second, 28.5, is
            // answered at once.
            if (request.query.queryItemValue("latitude").startsWith("52")) {
                FakeReply reply = FakeReply::json(
                    200, R"({"label":"NL","latitude":52.3,"longitude":4.9,"country_code":"NL"})");
                reply.gate = first;
                return reply;
            }
            return FakeReply::json(
                200,
                R"({"label":"EG","latitude":28.5,"longitude":34.5,"country_code":"EG","region":"Sinai"})");
        });
        DivePlaceSection place(f.editorServices());
        place.setLatText(QStringLiteral("52.3, 4.9"));
        // The first request has to be out before the position changes, or the two look-ups might
        // not overlap.
        QVERIFY(placeWaitFor(f.fake, "GET", "/meteo/reverse", 1));
        place.setLatText(QStringLiteral("28.5, 34.5"));
        QVERIFY(placeWaitFor(f.fake, "GET", "/meteo/reverse", 2));
        QTRY_COMPARE(place.siteCountryCode(), QStringLiteral("EG"));
        QCOMPARE(place.siteRegion(), QStringLiteral("Sinai"));
        first->open();
        // The expected result is that nothing changes, so there is no condition to wait for; a
        // fixed pause lets the late answer be handled.
        QTest::qWait(100);
        QCOMPARE(place.siteCountryCode(), QStringLiteral("EG"));
    }

    // A country the diver typed outranks one derived from a position, whether it comes from the
    // reverse look-up or from a hit passed to applyCoords.
    void aTypedCountryStaysWhenThePositionNamesAnother() {
        SheetFixture f;
        f.fake.route(
            "GET", "/meteo/reverse",
            FakeReply::json(200, R"({"label":"EG","latitude":28.5,"longitude":34.5,"country_code":"EG"})"));
        f.fake.route("GET", "/meteo/geocode", FakeReply::json(200, R"({"items":[]})"));
        DivePlaceSection place(f.editorServices());
        place.onSiteText(QStringLiteral("Home reef"));
        place.confirmNewSite();
        place.setSiteCountryText(QStringLiteral("Jordan"));
        place.setLatText(QStringLiteral("28.5, 34.5"));
        QVERIFY(placeWaitFor(f.fake, "GET", "/meteo/reverse", 1));
        // The count rises when the request arrives, before its answer is handled, so the pause
        // gives EG time to reach the section.
        QTest::qWait(100);
        QCOMPARE(place.siteCountry(), QStringLiteral("Jordan"));
        // A look-up hit's country does not replace it either.
        place.applyCoords(29.5, 34.9, QStringLiteral("geocode"), QStringLiteral("EG"),
                          QStringLiteral("Dahab"));
        QCOMPARE(place.siteCountry(), QStringLiteral("Jordan"));
    }

    // A place look-up starts 280 ms after the name was last set. Changing the name while one is
    // running makes its answer stale, even if that answer arrives last.
    void newestPlaceLookUpWins() {
        SheetFixture f;
        auto slow = std::make_shared<ReplyGate>();
        f.fake.route("GET", "/meteo/geocode", [slow](const FakeRequest &request) {
            if (request.query.queryItemValue("q") == QLatin1String("Blue")) {
                FakeReply reply =
                    FakeReply::json(200, R"({"items":[{"label":"Old","latitude":1,"longitude":1}]})");
                reply.gate = slow;
                return reply;
            }
            return FakeReply::json(
                200,
                R"({"items":[{"label":"Blue Hole, Dahab","latitude":28.57,"longitude":34.54,"country_code":"EG"}]})");
        });
        f.fake.route("GET", "/sites", FakeReply::json(200, R"({"items":[]})"));
        DivePlaceSection place(f.editorServices());
        place.onSiteText(QStringLiteral("Blue"));
        place.confirmNewSite();
        f.platform.clock.advanceMs(280);
        QVERIFY(placeWaitFor(f.fake, "GET", "/meteo/geocode", 1));
        place.onExtraSiteName(QStringLiteral("Blue Hole"));
        // Still busy: the first answer is held at the gate and the second request waits for its
        // pause.
        QVERIFY(place.geocoding());
        f.platform.clock.advanceMs(280);
        // Done refers to the newest look-up; the first is still held at this point.
        QTRY_VERIFY(place.geocodeDone());
        QCOMPARE(place.geoHits().size(), 1);
        QCOMPARE(place.geoHits().first().label, QStringLiteral("Blue Hole, Dahab"));
        slow->open();
        QTest::qWait(100);
        QCOMPARE(place.geoHits().first().label, QStringLiteral("Blue Hole, Dahab"));
        // Taking a hit copies its country code and marks the position as looked up rather than
        // pasted or typed.
        place.chooseGeoHit(0);
        QCOMPARE(place.siteCountryCode(), QStringLiteral("EG"));
        QCOMPARE(place.coordSource(), QStringLiteral("geocode"));
    }

    // A repeated save runs prepareWrite again. The id of the site created by the first run is
    // kept, so the second run sends no POST.
    void aTypedSiteIsCreatedOnceAcrossSaves() {
        SheetFixture f;
        f.fake.route("POST", "/sites", FakeReply::json(201, R"({"id":"new1","name":"Home reef"})"));
        f.fake.route("GET", "/meteo/geocode", FakeReply::json(200, R"({"items":[]})"));
        DivePlaceSection place(f.editorServices());
        DiveEditorContext context;
        QStringList missing;
        place.addMissingFields(missing, context);
        QCOMPARE(missing, QStringList{"reqSite"});

        place.onSiteText(QStringLiteral(" Home reef "));
        place.confirmNewSite();
        // Takes the first entry of the country list. Which country that is does not matter, as the
        // test checks that a code is sent, not its value.
        place.chooseCountry(0);
        place.setAltitude(QStringLiteral("850..1650"));
        place.setLatText(QStringLiteral("52.3, 4.9"));
        await(place.prepareWrite(context));
        await(place.prepareWrite(context));
        QCOMPARE(f.fake.count("POST", "/sites"), 1);
        const Json sent = Json::parse(f.fake.requests("POST", "/sites").first().body.toStdString());
        QCOMPARE(sent.value("name", ""), "Home reef");
        QCOMPARE(sent.value("altitude_class", ""), "850..1650");
        QVERIFY(sent.contains("country_code"));
        DiveDraft draft;
        place.writeDraft(draft, context);
        // The draft carries the id from the service's reply, so writeDraft has to follow
        // prepareWrite.
        QCOMPARE(draft.siteId, QStringLiteral("new1"));
    }

    void anOwnPinIsWrittenOnlyToTheDiversOwnSite_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("patches");
        QTest::newRow("own copy of the buddy's site") << "own" << 1;
        QTest::newRow("still the buddy's site") << "shared" << 0;
    }
    // A pin set on a buddy's site is held in the section until afterWrite. For an own site it is
    // sent to the service and then let go; for a site still shared nothing is sent and the pin
    // stays with the section.
    void anOwnPinIsWrittenOnlyToTheDiversOwnSite() {
        QFETCH(QString, source);
        QFETCH(int, patches);
        SheetFixture f;
        f.fake.route("GET", "/sites/{id}",
                     FakeReply::json(200, R"({"id":"s1","name":"Reef","source":"shared"})"));
        f.fake.route("PATCH", "/sites/{id}", FakeReply::json(200, R"({"id":"s1","name":"Reef"})"));
        DivePlaceSection place(f.editorServices());
        place.chooseSite(namedEntity(QStringLiteral("s1"), QStringLiteral("Reef"), source));
        place.setBuddyPin(12.5, 45.25);
        QVERIFY(place.ownBuddyPin());
        await(place.afterWrite(DiveEditorContext{}));
        QCOMPARE(f.fake.count("PATCH", "/sites/s1"), patches);
        QCOMPARE(place.ownBuddyPin(), patches == 0);
    }

    // A buddy's site without a position opens the pin picker once its detail says so; the
    // pin confirmed there is the diver's own, and the set-pin button re-pins at it.
    void aBuddysSiteWithoutAPositionIsPinnedOnThePicker() {
        SheetFixture f;
        // The detail has no latitude or longitude, which is what makes the picker open.
        f.fake.route("GET", "/sites/{id}",
                     FakeReply::json(200, R"({"id":"s1","name":"Reef","source":"shared","owner_name":"Ann"})"));
        // The navigator must be current before chooseSite, since the picker opens without a
        // further call once the detail arrives. Declared ahead of the section, it also outlives
        // it.
        PlacePinNavigator host;
        QVERIFY(host.hosted);
        DivePlaceSection place(f.editorServices());
        place.chooseSite(namedEntity(QStringLiteral("s1"), QStringLiteral("Reef"), QStringLiteral("shared")));
        QVERIFY(place.offersBuddyPin());
        QVERIFY(host.harness.waitForShown(QStringLiteral("site-pin-picker-map")));
        QCOMPARE(host.harness.text(QStringLiteral("site-pin-picker-title")), QStringLiteral("Reef"));
        QVERIFY(!host.harness.property(QStringLiteral("site-pin-picker-use"), "enabled").toBool());
        // Enter on the map pins its centre: with no region known, the whole world's.
        host.harness.press(Qt::Key_Return);
        QVERIFY(host.harness.waitFor([&] { return place.ownBuddyPin() && !place.pickingPin(); }));
        // The centre is 20, 0. A missing coordinate falls back to 99, far from both values, so it
        // fails the check.
        QVERIFY(qAbs(place.siteLat().value_or(99) - 20) < 1e-6);
        QVERIFY(qAbs(place.siteLon().value_or(99)) < 1e-6);
        QCOMPARE(place.buddyHint(), UiCopy::t(QStringLiteral("siteBuddyOwnPin")));
        QVERIFY(place.offersBuddyPin());

        place.pickBuddyPin();
        QVERIFY(host.harness.waitForShown(QStringLiteral("site-pin-picker-map")));
        QVERIFY2(host.harness.text(QStringLiteral("site-pin-picker-hint")).contains(QStringLiteral("20.00000, 0.00000")),
                 qPrintable(host.harness.text(QStringLiteral("site-pin-picker-hint"))));
        // Going back cancels the re-pin: the earlier pin and its coordinates stay.
        QVERIFY(host.harness.click(QStringLiteral("site-pin-picker-back")));
        QVERIFY(host.harness.waitFor([&] { return !place.pickingPin(); }));
        QVERIFY(place.ownBuddyPin());
        QVERIFY(qAbs(place.siteLat().value_or(99) - 20) < 1e-6);
    }

    // The site-info button: the service's answer decides between the page and the editor;
    // without one, the source the site was chosen with does.
    void theSiteInfoOpensThePageOrTheEditor_data() {
        // The rows set the service's reply against the source known beforehand. In the second row
        // the site was chosen as own but the service says catalog, so the page opens; can_edit
        // opens the editor even for a shared site.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("chosenSource");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<QString>("layer");
        QTest::newRow("own site") << 200 << QByteArray(R"({"id":"s1","name":"Reef","source":"own"})") << "own" << true
                                  << "external";
        QTest::newRow("catalogue site") << 200 << QByteArray(R"({"id":"s1","name":"Reef","source":"catalog"})") << "own"
                                        << false << "external";
        QTest::newRow("buddy's site the service lets edit")
            << 200 << QByteArray(R"({"id":"s1","name":"Reef","source":"shared","can_edit":true})") << "shared" << true
            << "other";
        // With a 404 the chosen source is what is left to go by: shared gives the page, own in the
        // next row the editor.
        QTest::newRow("look-up fails on a buddy's site") << 404 << QByteArray(R"({"detail":"Not found"})") << "shared"
                                                        << false << "other";
        QTest::newRow("look-up fails on an own site") << 404 << QByteArray(R"({"detail":"Not found"})") << "own" << true
                                                     << "external";
    }
    void theSiteInfoOpensThePageOrTheEditor() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, chosenSource);
        QFETCH(bool, editor);
        QFETCH(QString, layer);
        SheetFixture f;
        f.fake.route("GET", "/sites/{id}", FakeReply::json(status, answer));
        DiveEditorServices services = f.editorServices();
        std::optional<SiteInfoTarget> opened;
        bool openingWhileOpen = false;
        // The callback is written before the section exists, so it reaches the section through a
        // pointer filled in later.
        DivePlaceSection *placeSeen = nullptr;
        services.openSiteInfo = [&](SiteInfoTarget target) -> QCoro::Task<SiteInfoOutcome> {
            opened = target;
            // Read while the page is open, to show that the flag is set during the call; after the
            // await it must be false again.
            openingWhileOpen = placeSeen && placeSeen->openingSiteInfo();
            co_return SiteInfoOutcome{};
        };
        DivePlaceSection place(services);
        placeSeen = &place;
        place.chooseSite(namedEntity(QStringLiteral("s1"), QStringLiteral("Reef"), chosenSource));
        await(place.runSiteInfo());
        QVERIFY(opened);
        QCOMPARE(opened->siteId, QStringLiteral("s1"));
        QCOMPARE(opened->title, QStringLiteral("Reef"));
        QCOMPARE(opened->editor, editor);
        QCOMPARE(opened->layer, layer);
        QVERIFY(openingWhileOpen);
        QVERIFY(!place.openingSiteInfo());
    }

    // A copy made on the site page is taken over by a dive without an id, and by a stored
    // dive only when the diver moved the dives to it.
    void aCopyFromTheSitePageIsTakenOverWhenItShould_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("new dive") << false << false << true;
        QTest::newRow("stored dive, dives moved") << true << true << true;
        QTest::newRow("stored dive, dives stayed") << true << false << false;
    }
    void aCopyFromTheSitePageIsTakenOverWhenItShould() {
        QFETCH(bool, stored);
        QFETCH(bool, moved);
        QFETCH(bool, adopted);
        SheetFixture f;
        f.fake.route("GET", "/sites/{id}", FakeReply::json(200, R"({"id":"c1","name":"Pier","source":"catalog"})"));
        DiveEditorServices services = f.editorServices();
        // A coroutine lambda reads its captures from the lambda object, which therefore has to
        // live until the coroutine ends; the await below finishes it in time.
        services.openSiteInfo = [moved](SiteInfoTarget) -> QCoro::Task<SiteInfoOutcome> {
            SiteInfoOutcome outcome;
            NamedEntity copy = namedEntity(QStringLiteral("s9"), QStringLiteral("Pier (mine)"), QStringLiteral("own"));
            copy.latitude = 12.5;
            copy.longitude = 45.25;
            outcome.copy = copy;
            outcome.moved = moved;
            co_return outcome;
        };
        DivePlaceSection place(services);
        // The context carries a dive id for a stored dive; leaving it out is what makes the dive a
        // new one.
        place.setContextSource([stored] {
            DiveEditorContext context;
            if (stored) context.diveId = QStringLiteral("d1");
            return context;
        });
        place.chooseSite(namedEntity(QStringLiteral("c1"), QStringLiteral("Pier"), QStringLiteral("catalog")));
        await(place.runSiteInfo());
        // Id, name, source and position change together: s9 replaces c1 as a whole or not at all.
        QCOMPARE(place.siteId(), std::optional<QString>(adopted ? QStringLiteral("s9") : QStringLiteral("c1")));
        QCOMPARE(place.siteQuery(), adopted ? QStringLiteral("Pier (mine)") : QStringLiteral("Pier"));
        QCOMPARE(place.siteSource(), std::optional<QString>(adopted ? QStringLiteral("own") : QStringLiteral("catalog")));
        if (adopted) QCOMPARE(place.siteLat(), std::optional<double>(12.5));
    }
};

PELARVINDE_TEST(PlaceSectionTest)
#include "tst_placesection.moc"
