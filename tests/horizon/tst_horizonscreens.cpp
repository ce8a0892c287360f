// The horizon page and its site search as a diver meets them, against a fake service.
#include "../mediaviews/viewrig.h"
#include "../onboarding/onboardingfixture.h"
#include "features/horizon/page/horizonpagestate.h"
#include "features/horizon/search/horizonsitesearchstate.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/media/mediaviews.h"

#include <QQuickItem>
#include <QTest>

using l10n::t;
using testing::FakeReply;
using testing::FakeRequest;
using testing::OnboardingFixture;

namespace {

// Drives the horizon page and its site search through the fixture's harness, and checks both what
// is on screen and which requests reached the fake service. The helpers build JSON answers; a test
// sets its routes first, because showing the page or the search already sends a request, then acts
// by mouse and keyboard. Showing gives back a task that lives as long as the dialog, so a test
// makes it end by choosing, cancelling or closing, and then awaits it. The typing pause runs on
// the fixture's clock, moved by hand, while delayed answers are waited for in real time.
QByteArray horizonHitJson(const QString &siteId, const QString &label, const QString &layer,
                          const QString &section = QString()) {
    // Left without its closing brace so that the section can still be appended; the return adds
    // the brace. The values go in unescaped, so a quote in a label would break the JSON.
    QString hit = QStringLiteral(R"({"kind":"site","site_id":"%1","label":"%2","layer":"%3","lat":12.1,"lon":-68.2)")
                      .arg(siteId, label, layer);
    if (!section.isEmpty()) hit += QStringLiteral(R"(,"section":"%1")").arg(section);
    return (hit + QLatin1Char('}')).toUtf8();
}

// Takes complete JSON objects, so a place written by hand fits in as well as a site hit. No hits
// give {"items":[]}, a successful but empty answer.
QByteArray horizonHits(const QByteArrayList &hits) {
    return R"({"items":[)" + hits.join(",") + "]}";
}

// A board of one trip and one site; `tripTitle` tells the boards apart.
QByteArray horizonBoardJson(const QString &tripTitle, bool siteInTrip = false, bool school = false) {
    // The title goes in before the count, in two separate steps, so a title must not hold a marker
    // such as %1 itself. The count follows `siteInTrip`, which keeps it in step with the site's
    // own trip_id below.
    QString trip = QStringLiteral(R"({"id":"t1","title":"%1","site_count":%2,"dived_count":0,"country_codes":["NL"],"photo_urls":[])")
                       .arg(tripTitle)
                       .arg(siteInTrip ? 1 : 0);
    // The object is still open here, so the school can be added or left out; without it the trip
    // has no operator fields at all.
    if (school) trip += QStringLiteral(R"(,"operator_id":"s1","operator_name":"Duikschool")");
    trip += QLatin1Char('}');
    QString site = QStringLiteral(R"({"id":"e1","site_id":"cat-1","name":"Zeelandbrug","latitude":51.6,"longitude":3.9,)"
                                  R"("priority":false,"dived":false)");
    // Without a trip_id the site belongs to no trip, and the page lists it under its heading for
    // such sites.
    if (siteInTrip) site += QStringLiteral(R"(,"trip_id":"t1")");
    site += QLatin1Char('}');
    return QStringLiteral(R"({"trips":[%1],"sites":[%2]})").arg(trip, site).toUtf8();
}

// A request without a q parameter reads as an empty string, so passing QString() counts the
// requests for suggestions.
int horizonSearchesFor(const testing::FakeService &fake, const QString &q) {
    int n = 0;
    for (const FakeRequest &r : fake.requests("GET", QStringLiteral("/globe/search")))
        if (r.query.queryItemValue(QStringLiteral("q")) == q) ++n;
    return n;
}

// The page shown and its one trip opened from the keyboard; `opened` says whether it opened.
QCoro::Task<> showWithTripOpened(OnboardingFixture &f, bool *opened) {
    // This is a plain function, not a coroutine: it has run to its end when the caller gets the
    // task, so `opened` is set by then. The result goes out through a pointer because QVERIFY
    // returns without a value and can't be used in a function that returns a task.
    HorizonPageState::Services services;
    services.api = f.api.get();
    services.session = f.session;
    QCoro::Task<> shown = showHorizonPage(services);
    *opened = f.harness.waitForShown(QStringLiteral("horizon-trip-t1"));
    // The item found below is used at once, so it must exist; if the trip never showed, the caller
    // learns it from `opened` instead.
    if (*opened) {
        f.harness.find(QStringLiteral("horizon-trip-t1"))->forceActiveFocus();
        f.harness.press(Qt::Key_Return);
        *opened = f.harness.waitForShown(QStringLiteral("horizon-trip-strip-t1"));
    }
    // The task is handed on still pending. The caller has to close the page before awaiting it.
    return shown;
}

} // namespace

// Each slot is a test case with a fixture of its own, so routes, recorded requests and the clock
// never carry over from one case to the next.
class HorizonScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows one search dialog from its suggestions through a typed search and back to the
    // suggestions, counting requests at each stage. The pause is tested on both sides of its
    // limit: nothing is sent at debounceMs - 1, and one millisecond more sends the search.
    void typingSearchesOnceTheTypingPauses() {
        OnboardingFixture f;
        f.fake.route("GET", QStringLiteral("/globe/search"), [](const FakeRequest &request) {
            const QString q = request.query.queryItemValue(QStringLiteral("q"));
            // An empty query means suggestions. Their one hit, cat-9, is in neither typed answer,
            // so seeing it tells which answer is on screen.
            if (q.isEmpty())
                return FakeReply::json(200, horizonHits({horizonHitJson("cat-9", "Blue Hole", "external", "popular")}));
            return FakeReply::json(200, horizonHits({horizonHitJson("own-1", "Own " + q, "own"),
                                                     horizonHitJson("cat-1", "Catalogue " + q, "external")}));
        });
        auto shown = showHorizonSiteSearch(f.api.get(), f.session.accessToken.value());
        // The suggestions come without typing.
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-cat-9")));
        QCOMPARE(horizonSearchesFor(f.fake, QString()), 1);
        // Compared in the raw query, where the commas are still written as %2C: the three layers
        // travel as one parameter.
        QVERIFY(f.fake.requests("GET", QStringLiteral("/globe/search")).first().rawQuery.contains("layers=own%2Cexternal%2Cother"));

        // Three keystrokes, yet only "abc" may be searched for; the counts below would also catch
        // a search for "a" or "ab".
        QVERIFY(f.harness.type(QStringLiteral("horizon-search-field"), QStringLiteral("abc")));
        f.platform.clock.advanceMs(HorizonSiteSearchState::debounceMs - 1);
        // Real time for a request sent too early to arrive. Without this wait the count below
        // would hold even if one were on its way.
        QTest::qWait(50);
        QCOMPARE(f.fake.requests("GET", QStringLiteral("/globe/search")).size(), 1);
        // Progress shows during the pause already, before the request for "abc" has been sent.
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-search-progress")));
        f.platform.clock.advanceMs(1);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-cat-1")));
        // One request for the suggestions and one for "abc".
        QCOMPARE(f.fake.requests("GET", QStringLiteral("/globe/search")).size(), 2);
        QCOMPARE(horizonSearchesFor(f.fake, QStringLiteral("abc")), 1);
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-own-1")));
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-search-progress")));

        // Emptied, the field asks for the suggestions again at once.
        f.harness.press(Qt::Key_A, Qt::ControlModifier);
        f.harness.press(Qt::Key_Backspace);
        // The clock isn't moved after the field is emptied, so this second request can't have come
        // from the typing pause running out.
        QTRY_COMPARE(horizonSearchesFor(f.fake, QString()), 2);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-cat-9")));

        // Chosen by keyboard: the hit comes back.
        f.harness.press(Qt::Key_Down);
        // Down has moved from the field to the list, and Return chooses the hit there, the only
        // one in the suggestions.
        f.harness.press(Qt::Key_Return);
        // The task ends with the chosen hit, or with an empty optional when the dialog is
        // cancelled, as other tests here check.
        const std::optional<GlobeSearchHit> hit = testing::await(std::move(shown));
        QVERIFY(hit.has_value());
        QCOMPARE(hit->siteId.value_or(QString()), QStringLiteral("cat-9"));
    }

    // Two searches are under way at once and their answers come back in the opposite order. The
    // list has to follow the latest query, not the latest answer.
    void anOvertakenAnswerIsDropped() {
        OnboardingFixture f;
        f.fake.route("GET", QStringLiteral("/globe/search"), [](const FakeRequest &request) {
            const QString q = request.query.queryItemValue(QStringLiteral("q"));
            // Held back for 600 ms, while "fast" is answered at once. The 900 ms wait further down
            // outlasts this delay, so the slow answer has had time to come in before the list is
            // checked again.
            if (q == u"slow") return FakeReply::json(200, horizonHits({horizonHitJson("cat-slow", "Slow", "external")})).after(600);
            if (q == u"fast") return FakeReply::json(200, horizonHits({horizonHitJson("cat-fast", "Fast", "external")}));
            return FakeReply::json(200, horizonHits({}));
        });
        auto shown = showHorizonSiteSearch(f.api.get(), f.session.accessToken.value());
        // An empty answer to the suggestions shows the "none" text, which also tells that the
        // first request is finished before typing starts.
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-none")));
        QCOMPARE(f.harness.text(QStringLiteral("horizon-search-none")), t("noSitesFound"));
        QVERIFY(f.harness.type(QStringLiteral("horizon-search-field"), QStringLiteral("slow")));
        f.platform.clock.advanceMs(HorizonSiteSearchState::debounceMs);
        // The slow request must have reached the service before anything else is typed. Otherwise
        // the new text would replace "slow" within the pause, and no answer would be overtaken.
        QTRY_COMPARE(horizonSearchesFor(f.fake, QStringLiteral("slow")), 1);
        // Selects the old text so that typing replaces it; without this the query would become
        // "slowfast".
        f.harness.press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(f.harness.type(QStringLiteral("horizon-search-field"), QStringLiteral("fast")));
        f.platform.clock.advanceMs(HorizonSiteSearchState::debounceMs);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-cat-fast")));
        // The slow answer lands after the fast one and changes nothing.
        QTest::qWait(900);
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-cat-fast")));
        // Asks find() rather than isShown(), so the slow hit must not exist at all, not even
        // hidden.
        QVERIFY(!f.harness.find(QStringLiteral("horizon-search-hit-cat-slow")));
        // Cancelled: nothing.
        QVERIFY(f.harness.click(QStringLiteral("horizon-search-cancel")));
        QVERIFY(!testing::await(std::move(shown)).has_value());
    }

    // A search that cannot reach the service lists nothing and stops searching; typing again
    // searches.
    void aFailedSearchListsNothing() {
        OnboardingFixture f;
        f.fake.route("GET", QStringLiteral("/globe/search"), [](const FakeRequest &request) {
            // Only "reef" gets an answer. The suggestions asked for on opening have an empty
            // query, so they are the search that fails.
            if (request.query.queryItemValue(QStringLiteral("q")) == u"reef")
                return FakeReply::json(200, horizonHits({horizonHitJson("cat-1", "Reef", "external")}));
            return FakeReply::drop();
        });
        auto shown = showHorizonSiteSearch(f.api.get(), f.session.accessToken.value());
        // A failed search shows the same text as one that found nothing.
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-none")));
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-search-progress")));
        // The field still works after the failure, and a normal pause leads to a normal search.
        QVERIFY(f.harness.type(QStringLiteral("horizon-search-field"), QStringLiteral("reef")));
        f.platform.clock.advanceMs(HorizonSiteSearchState::debounceMs);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-cat-1")));
        QVERIFY(f.harness.click(QStringLiteral("horizon-search-cancel")));
        QVERIFY(!testing::await(std::move(shown)).has_value());
    }

    // A board the service cannot give says so in place of the board, and stops loading.
    void aBoardThatCannotBeReadSaysSo() {
        OnboardingFixture f;
        f.fake.route("GET", QStringLiteral("/me/horizon"), FakeReply::json(500, R"({"detail":"down"})"));
        HorizonPageState::Services services;
        services.api = f.api.get();
        services.session = f.session;
        auto shown = showHorizonPage(services);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-error")));
        // The text is the app's own wording, not the "down" that the service sent along.
        QCOMPARE(f.harness.text(QStringLiteral("horizon-error")), t("errHorizonLoad"));
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-loading")));
        // A failed load must not pass for a diver without any trips or sites.
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-empty")));
        // Closing the page is what lets its task end, so it has to come before the await.
        f.navigator.closeAll();
        testing::await(std::move(shown));
    }

    // A place carries its sites with it in `preview`. Opening the place and going back again
    // therefore works on the answer already received, which the request count near the end
    // confirms.
    void aPlaceListsItsSites() {
        OnboardingFixture f;
        const QByteArray place = R"({"kind":"place","place_kind":"country","country_code":"EG","label":"Egypt","lat":27,"lon":34,)"
                                 R"("site_count":2,"preview":[{"site_id":"eg-1","label":"Ras Mohammed","lat":27.7,"lon":34.2},)"
                                 R"({"site_id":"eg-2","label":"Thistlegorm","lat":27.8,"lon":33.9}]})";
        f.fake.route("GET", QStringLiteral("/globe/search"), [place](const FakeRequest &request) {
            // The suggestions are empty, so the place can only come from the typed search.
            if (request.query.queryItemValue(QStringLiteral("q")).isEmpty()) return FakeReply::json(200, horizonHits({}));
            return FakeReply::json(200, horizonHits({place}));
        });
        auto shown = showHorizonSiteSearch(f.api.get(), f.session.accessToken.value());
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-none")));
        QVERIFY(f.harness.type(QStringLiteral("horizon-search-field"), QStringLiteral("egy")));
        f.platform.clock.advanceMs(HorizonSiteSearchState::debounceMs);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-place-Egypt")));
        // The first place shows its sites under it.
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-eg-1")));
        // Choosing a place doesn't end the dialog: the list narrows to the sites of that place,
        // and a row for going back to everything appears.
        QVERIFY(f.harness.click(QStringLiteral("horizon-search-place-Egypt")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-all")));
        QTRY_VERIFY(!f.harness.isShown(QStringLiteral("horizon-search-place-Egypt")));
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-search-hit-eg-2")));
        QVERIFY(f.harness.click(QStringLiteral("horizon-search-all")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-search-place-Egypt")));
        // Still only the suggestions and "egy": neither opening the place nor going back asked the
        // service again.
        QCOMPARE(f.fake.requests("GET", QStringLiteral("/globe/search")).size(), 2);
        // Back in the full list, the preview's sites can be chosen like other hits, and the result
        // carries the site_id from the preview.
        QVERIFY(f.harness.click(QStringLiteral("horizon-search-hit-eg-2")));
        QCOMPARE(testing::await(std::move(shown))->siteId.value_or(QString()), QStringLiteral("eg-2"));
    }

    // Making a trip from the picker takes two requests in a row: a POST creates the trip, then a
    // PATCH moves the site into it under the id found in the POST's answer.
    void aNewTripFromThePickerTakesTheSite() {
        OnboardingFixture f;
        // The site starts outside the trip, so the page has something to assign and shows its
        // heading for sites without one.
        f.fake.route("GET", QStringLiteral("/me/horizon"), FakeReply::json(200, horizonBoardJson("Zeeland")));
        // Two trips carry the title: the one listed last is the new one.
        f.fake.route("POST", QStringLiteral("/me/horizon/trips"),
                     FakeReply::json(201, R"({"trips":[{"id":"t1","title":"Bonaire"},{"id":"t2","title":"Bonaire"}],)"
                                          R"("sites":[{"id":"e1","site_id":"cat-1","name":"Zeelandbrug"}]})"));
        // This answer no longer holds t1. When t1 disappears from the page below, the board must
        // have been taken from here and not patched together from earlier answers.
        f.fake.route("PATCH", QStringLiteral("/me/horizon/sites/e1"),
                     FakeReply::json(200, R"({"trips":[{"id":"t2","title":"Bonaire","site_count":1}],)"
                                          R"("sites":[{"id":"e1","site_id":"cat-1","name":"Zeelandbrug","trip_id":"t2"}]})"));
        HorizonPageState::Services services;
        services.api = f.api.get();
        services.session = f.session;
        auto shown = showHorizonPage(services);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-trip-t1")));
        QCOMPARE(f.harness.text(QStringLiteral("horizon-header-line")),
                 t("nSitesTrips", {{QStringLiteral("sites"), QStringLiteral("1")}, {QStringLiteral("trips"), QStringLiteral("1")}}));
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-no-trip")));
        QVERIFY(f.harness.click(QStringLiteral("horizon-site-menu-e1")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-assign-e1")));
        // A site in no trip has nothing to be detached from, so its menu leaves that entry out.
        QVERIFY(!f.harness.find(QStringLiteral("horizon-detach-e1")));
        QVERIFY(f.harness.click(QStringLiteral("horizon-assign-e1")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-pick-trip-new")));
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-pick-trip-t1")));
        QVERIFY(f.harness.click(QStringLiteral("horizon-pick-trip-new")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-name-field")));
        // Typed with spaces around it; the POST checked below must carry the bare "Bonaire".
        QVERIFY(f.harness.type(QStringLiteral("horizon-name-field"), QStringLiteral("  Bonaire ")));
        f.harness.press(Qt::Key_Return);
        // The PATCH needs the id from the POST's answer, so once it has been counted both requests
        // are on record and can be read.
        QTRY_COMPARE(f.fake.count("PATCH", QStringLiteral("/me/horizon/sites/e1")), 1);
        const FakeRequest created = f.fake.requests("POST", QStringLiteral("/me/horizon/trips")).first();
        QVERIFY(created.body.contains(R"("title":"Bonaire")"));
        const FakeRequest moved = f.fake.requests("PATCH", QStringLiteral("/me/horizon/sites/e1")).first();
        // The answer to the POST lists t1 and then t2 under the same title, so t2 shows that the
        // last match was taken and not the first.
        QVERIFY(moved.body.contains(R"("trip_id":"t2")"));
        // The site is moved into a trip, so the flag that would take it out of its trip goes along
        // as false.
        QVERIFY(moved.body.contains(R"("clear_trip":false)"));
        // The move's answer is the board shown.
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-trip-t2")));
        QVERIFY(!f.harness.find(QStringLiteral("horizon-trip-t1")));
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-no-trip")));
        QVERIFY(f.harness.click(QStringLiteral("horizon-close")));
        testing::await(std::move(shown));
    }

    // Two changes are made in quick succession. The second request may only leave once the first
    // has been answered, and the board then shows the second answer.
    void changesAreSentOneAtATimeAndTheLastAnswerShows() {
        OnboardingFixture f;
        f.fake.route("GET", QStringLiteral("/me/horizon"), FakeReply::json(200, horizonBoardJson("Start", true, true)));
        // Counts the PATCH calls so that the route can tell them apart. The handler holds it by
        // reference, so it has to live as long as the route is in use.
        int patches = 0;
        f.fake.route("PATCH", QStringLiteral("/me/horizon/trips/t1"), [&patches](const FakeRequest &) {
            ++patches;
            // Call 1 answers "First" with the school still set, after 400 ms; call 2 answers
            // "Second" without a school, at once. Sent together, the second answer would arrive
            // first and "First" would end up on the board.
            return FakeReply::json(200, horizonBoardJson(patches == 1 ? QStringLiteral("First") : QStringLiteral("Second"),
                                                         true, patches == 1))
                .after(patches == 1 ? 400 : 0);
        });
        bool opened = false;
        auto shown = showWithTripOpened(f, &opened);
        // Checked before anything else, since the steps below work on the opened trip.
        QVERIFY(opened);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-trip-school-clear-t1")));
        QCOMPARE(f.harness.property(QStringLiteral("horizon-trip-school-t1"), "text").toString(), QStringLiteral("Duikschool"));
        QVERIFY(f.harness.click(QStringLiteral("horizon-trip-school-clear-t1")));
        // Clicked again without waiting, so the second change is made while the first answer is
        // still held back.
        QVERIFY(f.harness.click(QStringLiteral("horizon-trip-school-clear-t1")));
        QTRY_COMPARE(f.fake.count("PATCH", QStringLiteral("/me/horizon/trips/t1")), 1);
        // The second waits for the first one's answer.
        QTest::qWait(200);
        // After 200 ms of the 400 ms delay the first answer is still out, and the second change
        // has not been sent.
        QCOMPARE(f.fake.count("PATCH", QStringLiteral("/me/horizon/trips/t1")), 1);
        QTRY_COMPARE(f.fake.count("PATCH", QStringLiteral("/me/horizon/trips/t1")), 2);
        QTRY_COMPARE(f.harness.text(QStringLiteral("horizon-trip-title-t1")), QStringLiteral("Second"));
        // Removing the school is sent as an explicit flag in the body.
        QVERIFY(f.fake.requests("PATCH", QStringLiteral("/me/horizon/trips/t1")).first().body.contains(R"("clear_operator":true)"));
        // The open envelope stays open through the answers.
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-trip-strip-t1")));
        f.navigator.closeAll();
        testing::await(std::move(shown));
    }

    // The trip's school button offers the diver's schools, or says they could not be read.
    void theSchoolButtonOffersTheSchools_data() {
        // Qt Test runs the test below once for each row. An empty `snack` stands for the row where
        // the picker opens; otherwise it is the message expected in its place.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("listed") << 200 << QString();
        QTest::newRow("unreadable") << 500 << t("errSchoolsLoad");
    }
    void theSchoolButtonOffersTheSchools() {
        QFETCH(int, status);
        QFETCH(QString, snack);
        OnboardingFixture f;
        // The board has no school on its trip, so the button has none to show and is there to pick
        // one.
        f.fake.route("GET", QStringLiteral("/me/horizon"), FakeReply::json(200, horizonBoardJson("Start", true)));
        // The body is the same in both rows and only the status differs. With status 500 the
        // listed school must be ignored although it could be parsed.
        f.fake.route("GET", QStringLiteral("/operators"),
                     FakeReply::json(status, R"({"items":[{"id":"s2","name":"Blauwe Haai"}]})"));
        bool opened = false;
        auto shown = showWithTripOpened(f, &opened);
        QVERIFY(opened);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-trip-school-t1")));
        QVERIFY(f.harness.click(QStringLiteral("horizon-trip-school-t1")));
        if (snack.isEmpty()) {
            QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-pick-school-s2")));
            // Beside the schools from the service, the picker offers to add a new one.
            QVERIFY(f.harness.isShown(QStringLiteral("horizon-pick-school-new")));
        } else {
            QTRY_COMPARE(f.navigator.snackBars()->text(), snack);
            // When the schools can't be read the picker doesn't open at all, so its entry for a
            // new school is missing too.
            QVERIFY(!f.harness.find(QStringLiteral("horizon-pick-school-new")));
        }
        f.navigator.closeAll();
        testing::await(std::move(shown));
    }

    // Both deletions are tried twice, first cancelled and then confirmed. Each answer carries the
    // board that remains, and the page is expected to show it.
    void removingASiteAndDeletingATripAskFirst() {
        OnboardingFixture f;
        f.fake.route("GET", QStringLiteral("/me/horizon"), FakeReply::json(200, horizonBoardJson("Zeeland", true)));
        // The site is gone from this answer but the trip stays, so the second half of the test
        // still has a trip to delete.
        f.fake.route("DELETE", QStringLiteral("/me/horizon/sites/e1"),
                     FakeReply::json(200, R"({"trips":[{"id":"t1","title":"Zeeland"}],"sites":[]})"));
        f.fake.route("DELETE", QStringLiteral("/me/horizon/trips/t1"), FakeReply::json(200, R"({"trips":[],"sites":[]})"));
        HorizonPageState::Services services;
        services.api = f.api.get();
        services.session = f.session;
        auto shown = showHorizonPage(services);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-trip-t1")));
        // The site cards with their menus appear once the trip is open.
        QVERIFY(f.harness.click(QStringLiteral("horizon-trip-t1")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-site-menu-e1")));

        // The cancelled pass comes first, while the site is still there for the confirmed pass to
        // remove.
        for (const bool sure : {false, true}) {
            QVERIFY(f.harness.click(QStringLiteral("horizon-site-menu-e1")));
            QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-remove-e1")));
            // This site is in a trip, so its menu offers to detach it as well as to remove it.
            QVERIFY(f.harness.isShown(QStringLiteral("horizon-detach-e1")));
            f.harness.find(QStringLiteral("horizon-remove-e1"))->forceActiveFocus();
            f.harness.press(Qt::Key_Return);
            QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-remove-confirm")));
            // The question names the site, so the diver can see which one is about to go.
            QCOMPARE(f.harness.text(QStringLiteral("horizon-remove-confirm-body")),
                     t("siteLeavesHorizon", {{QStringLiteral("name"), QStringLiteral("Zeelandbrug")}}));
            QVERIFY(f.harness.click(sure ? QStringLiteral("horizon-remove-confirm-yes") : QStringLiteral("horizon-remove-confirm-cancel")));
            // Waits until the dialog is gone; otherwise the next pass could meet the old one still
            // closing.
            QTRY_VERIFY(!f.harness.find(QStringLiteral("horizon-remove-confirm")));
        }
        // One request after both passes: the confirmed one. A cancel that deleted as well would
        // have made it two.
        QTRY_COMPARE(f.fake.count("DELETE", QStringLiteral("/me/horizon/sites/e1")), 1);
        QTRY_VERIFY(!f.harness.find(QStringLiteral("horizon-site-e1")));

        for (const bool sure : {false, true}) {
            QVERIFY(f.harness.click(QStringLiteral("horizon-trip-delete-t1")));
            QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-trip-delete-confirm")));
            QVERIFY(f.harness.click(sure ? QStringLiteral("horizon-trip-delete-confirm-yes")
                                         : QStringLiteral("horizon-trip-delete-confirm-cancel")));
            QTRY_VERIFY(!f.harness.find(QStringLiteral("horizon-trip-delete-confirm")));
            // Checked right after the cancel, before the confirmed pass adds the one request that
            // is expected.
            if (!sure) QCOMPARE(f.fake.count("DELETE", QStringLiteral("/me/horizon/trips/t1")), 0);
        }
        QTRY_COMPARE(f.fake.count("DELETE", QStringLiteral("/me/horizon/trips/t1")), 1);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-empty-add")));
        // With nothing left on the board, the header changes from its counts to a general line.
        QCOMPARE(f.harness.text(QStringLiteral("horizon-header-line")), t("sitesYouWant"));
        f.navigator.closeAll();
        testing::await(std::move(shown));
    }

    // What the diver keeps with a trip and a site shows on the envelope and the cards; the
    // service's photos come through the client, with the session.
    void aTripAndItsSitesShowWhatTheDiverKeeps() {
        OnboardingFixture f;
        const QString base = f.fake.baseUrl().toString();
        // Builds addresses on the fake service itself, so that the photo requests are recorded and
        // their headers can be read afterwards.
        const auto photo = [&base](const char *id) {
            return base + QStringLiteral("/media/%1/content?variant=card").arg(QLatin1String(id));
        };
        // One route answers for all photo ids with the same small picture; the tests below tell
        // the photos apart by path.
        f.fake.route("GET", "/media/{id}/content", FakeReply::text(200, testing::pngBytes(8, 8), "image/png"));
        // An earlier run's pictures stay in the cache on disk.
        f.api->mediaBytesCache().clear();
        // Trip t1 has every field filled in and t2 hardly any, and the sites e1 and e2 differ in
        // the same way, so each detail is checked both present and absent. The first photo is used
        // twice, for the trip and for site e1.
        const QString board =
            QStringLiteral(
                R"({"trips":[{"id":"t1","title":"Raja Ampat","season_note":"October to April","target_year":2027,)"
                R"("operator_id":"s1","operator_name":"Papua Divers","site_count":2,"dived_count":1,)"
                R"("country_codes":["ID"],"photo_urls":["%1","%2","%3","%4"]},)"
                R"({"id":"t2","title":"Somewhere","site_count":0,"country_codes":["ZZ","NL"],"photo_urls":[]}],)"
                R"("sites":[{"id":"e1","site_id":"cat-1","name":"Cape Kri","trip_id":"t1","note":"Reef hook",)"
                R"("priority":true,"dived":true,"photo_url":"%1","latitude":-0.5,"longitude":130.7},)"
                R"({"id":"e2","site_id":"cat-2","name":"Manta Sandy","trip_id":"t1","priority":false,"dived":false}]})")
                .arg(photo("p1"), photo("p2"), photo("p3"), photo("p4"));
        f.fake.route("GET", QStringLiteral("/me/horizon"), FakeReply::json(200, board.toUtf8()));
        // Gives the media views their client and token while the scope lives. It is declared after
        // the fixture and so is destroyed before it, which keeps the captured reference valid.
        MediaViewsContextScope scope(MediaViewsContext{[&f] { return f.api.get(); }, [] { return QStringLiteral("tok"); }});
        HorizonPageState::Services services;
        services.api = f.api.get();
        services.session = f.session;
        auto shown = showHorizonPage(services);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-trip-t1")));

        // The chips in their order, the year and the season among them; the dived count last.
        const QStringList chips{t("nSitesPlain", {{QStringLiteral("count"), QStringLiteral("2")}}), QStringLiteral("2027"),
                                QStringLiteral("October to April"), QStringLiteral("Papua Divers"),
                                t("nDivedPlain", {{QStringLiteral("count"), QStringLiteral("1")}})};
        // The chip's index is part of its name, so this checks the order as well as the texts.
        for (qsizetype i = 0; i < chips.size(); ++i)
            QCOMPARE(f.harness.text(QStringLiteral("horizon-trip-chip-t1-%1").arg(i)), chips[i]);
        // Five chips take the indexes 0 to 4, so a chip 5 would be one too many. Trip t2 has no
        // year, season, school or dived count, and so has no chip 1.
        QVERIFY(!f.harness.find(QStringLiteral("horizon-trip-chip-t1-5")));
        QVERIFY(!f.harness.find(QStringLiteral("horizon-trip-chip-t2-1")));
        // The first three photos, and the flag only of a known first country.
        QTRY_VERIFY(f.harness.property(QStringLiteral("horizon-trip-photo-t1-2"), "hasPhoto").toBool());
        QVERIFY(!f.harness.find(QStringLiteral("horizon-trip-photo-t1-3")));
        QVERIFY(!f.harness.find(QStringLiteral("horizon-trip-photo-t2-0")));
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-trip-flag-t1")));
        // The first code, ZZ, is unknown, and the NL after it isn't used in its place.
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-trip-flag-t2")));

        // Open, the cards: the star, the note and the pill of each.
        QVERIFY(f.harness.click(QStringLiteral("horizon-trip-t1")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-site-e2")));
        QVERIFY(f.harness.isShown(QStringLiteral("horizon-site-star-e1")));
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-site-star-e2")));
        QCOMPARE(f.harness.text(QStringLiteral("horizon-site-note-e1")), QStringLiteral("Reef hook"));
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-site-note-e2")));
        QCOMPARE(f.harness.text(QStringLiteral("horizon-site-pill-e1")), t("dived"));
        // A site not yet dived carries the horizon's pill instead of the dived one.
        QCOMPARE(f.harness.text(QStringLiteral("horizon-site-pill-e2")), t("moreHorizon"));
        QTRY_VERIFY(f.harness.property(QStringLiteral("horizon-site-photo-e1"), "hasPhoto").toBool());
        QVERIFY(!f.harness.property(QStringLiteral("horizon-site-photo-e2"), "hasPhoto").toBool());
        const QList<FakeRequest> fetched = f.fake.requests("GET", QStringLiteral("/media/p1/content"));
        QVERIFY(!fetched.isEmpty());
        // "tok" is the token given to the media scope above, so the picture was fetched with the
        // token that the scope supplies.
        QCOMPARE(fetched.first().header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(fetched.first().rawQuery.contains("variant=card"));
        // The trip lists four photos but shows three, and the fourth isn't even downloaded.
        QCOMPARE(f.fake.count("GET", QStringLiteral("/media/p4/content")), 0);
        f.navigator.closeAll();
        testing::await(std::move(shown));
    }

    // Without a token the page must say so by itself. No route is set up, and the request list at
    // the end must be empty for every method and path.
    void withoutATokenNothingIsAsked() {
        OnboardingFixture f;
        HorizonPageState::Services services;
        services.api = f.api.get();
        // The diver's session, without a token ever set.
        services.session.userId = f.session.userId;
        auto shown = showHorizonPage(std::move(services));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("horizon-error")));
        // The message says that the diver isn't signed in, unlike the one for a board that failed
        // to load.
        QCOMPARE(f.harness.text(QStringLiteral("horizon-error")), t("notSignedIn"));
        QVERIFY(!f.harness.isShown(QStringLiteral("horizon-loading")));
        QVERIFY(f.harness.click(QStringLiteral("horizon-add-site")));
        // There is no event to wait for when nothing should happen, so the search dialog simply
        // gets time to appear before it is looked for.
        QTest::qWait(50);
        QVERIFY(!f.harness.find(QStringLiteral("horizon-search-dialog")));
        QVERIFY(f.fake.requests().isEmpty());
        f.navigator.closeAll();
        testing::await(std::move(shown));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its meta-object code compiled together with it.
PELARVINDE_TEST(HorizonScreensTest)
#include "tst_horizonscreens.moc"
