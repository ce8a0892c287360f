// The site page against a fake service, seen on the screen: what the detail cache spares,
// a failed board kept empty, a site that is not found, a catalogue site's read-only
// actions, a copy that then shows the copy, cut notes, a newer load that wins, and the
// dive schools nearby with their adoption and the turn of the globe.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/sites/page/sitedetailpagestate.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include "widgets/feedback/snackbars.h"

#include <QBuffer>
#include <cmath>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QJsonObject>
#include <nlohmann/json.hpp>
#include <QTest>
#include <memory>

using testing::FakeReply;
using testing::FakeRequest;
using testing::QmlHarness;

namespace {

// An own site with coordinates and no dives. The nearby schools test expects exactly this latitude
// and longitude, 52.5 and -4.25, in the directory query, so a change here has to be made there
// too.
const QByteArray ownSite = R"({"id":"s1","name":"Reef","source":"own","latitude":52.5,"longitude":-4.25,
  "country_code":"NL","own_dive_count":0})";
// Both can_suggest_change and suggest_change_pending are true, so a page that looked at the first
// flag alone would still offer a new suggestion. The read-only test depends on this pair. There is
// no own_dive_count here, which is why the copy dialog opened from this site has no dives to offer
// to move.
const QByteArray catalogSite = R"({"id":"c1","name":"Salt Pier","source":"catalog","external_source":"marlofeen",
  "latitude":12.086,"longitude":-68.282,"can_suggest_change":true,"suggest_change_pending":true,
  "catalog":{"source":"marlofeen","typical_current":2}})";

} // namespace

// Runs the real page, navigator and HTTP client against a local fake service, and checks both what
// stands on the screen and what was asked. A test first replaces the routes it cares about, then
// calls open(), and from there finds items by their keys and reads the requests the fake service
// has counted. Routes, the session and the callbacks have to be set before open(), because the
// page starts loading at once and gets its services as they are at that moment.
class SitePageViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so cache
    // contents, request counts and clock changes start afresh. The routes below are the defaults
    // for a page that loads without errors; a test that registers the same method and pattern
    // again gets its own answer instead.
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_fake = std::make_unique<testing::FakeService>();
        // The service has to be running before its base URL is read into the client's options.
        // When this check fails, Qt Test skips the test function.
        QVERIFY(m_fake->start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_fake->baseUrl().toString();
        m_outbox = std::make_unique<OfflineEngine>();
        // The client takes a plain pointer to the outbox and does not own it, so the outbox is
        // made first here and is released after the client in cleanup().
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), m_outbox.get(), options);
        m_session.accessToken = QStringLiteral("tok");
        m_session.userId = QStringLiteral("u1");
        m_session.communityBoard = true;
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, ownSite));
        m_fake->route("GET", "/dives", FakeReply::json(200, R"({"items":[],"total":0})"));
        m_fake->route("GET", "/buddies", FakeReply::json(200, R"({"items":[]})"));
        m_fake->route("GET", "/me/horizon", FakeReply::json(200, R"({"trips":[],"sites":[]})"));
        m_fake->route("GET", "/sites/{id}/life", FakeReply::json(200, R"({"animals":[],"plants":[]})"));
        m_fake->route("GET", "/sites/{id}/season", FakeReply::json(200, R"({"months":[]})"));
        m_fake->route("GET", "/sites/{id}/board", FakeReply::json(200, R"({"own_log_count":2})"));
    }
    void cleanup() {
        // A test's callback captures that test's local variables by reference, so it must not stay
        // here for the page of the next test.
        m_openTaxon = {};
        // Torn down from the user inwards: the window with its page goes first, then the navigator
        // it hosts, then the client the page calls, then the outbox the client points to. Turning
        // the order round would leave one of them holding a pointer to something already
        // destroyed.
        m_harness.reset();
        m_navigator.reset();
        m_api.reset();
        m_outbox.reset();
        m_fake.reset();
        m_platform.reset();
    }

    // The two ages stand on either side of the cache's freshness limit. At 30 s the kept records
    // are used and the service is asked 0 times for them; at 300 s the records are still shown
    // first, but each of the listed paths is asked once more.
    void aFreshCacheAsksOnlyForTheBuddiesAndTheWishList_data() {
        QTest::addColumn<int>("ageSecs");
        QTest::addColumn<int>("siteRequests");
        QTest::newRow("30 s") << 30 << 0;
        QTest::newRow("5 min") << 300 << 1;
    }
    void aFreshCacheAsksOnlyForTheBuddiesAndTheWishList() {
        QFETCH(int, ageSecs);
        QFETCH(int, siteRequests);
        // The cache belongs to this client object. The page is given the same m_api in open(), so
        // it finds what is put here.
        DetailMemoryCache &cache = detailCacheFor(*m_api);
        SiteDetail cached = SiteDetail::fromJson(Json::parse(ownSite.constData()));
        // The cached name differs from the "Reef" the service answers with, so the title tells
        // which of the two the page is showing.
        cached.name = QStringLiteral("Cached reef");
        cache.sites.put(QStringLiteral("s1"), cached);
        // Empty records are put in on purpose. A kept empty answer counts as an answer, so the
        // fresh row expects no request for dives, life, season or board either.
        cache.siteDives.put(QStringLiteral("s1"), {});
        cache.siteLife.put(QStringLiteral("s1"), SiteLife{});
        cache.siteSeason.put(QStringLiteral("s1"), SiteSeason{});
        cache.siteBoard.put(QStringLiteral("s1"), SiteBoard{});
        // The records are stored before the fake clock moves, which makes them ageSecs old when
        // the page opens. No real time passes. Advancing the clock first would leave them brand
        // new in both rows.
        m_platform->clock.advanceSecs(ageSecs);
        // A reload's answer comes late enough to check what was shown first.
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, ownSite).after(300));
        open(QStringLiteral("s1"));
        // Shown at once, without a spinner.
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-title")), QStringLiteral("Cached reef"));
        // Holds in the 300 s row too: a reload behind records that are already on the screen does
        // not show the busy sign.
        QVERIFY(!m_harness->isShown(QStringLiteral("site-detail-busy")));
        // The wish list is asked for in both rows, so its request is a sign that the page has
        // begun loading. The counts below would prove little if they were read before that.
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("GET", "/me/horizon") == 1; }));
        // An absent request can't be waited for, so this leaves time for an unwanted one to arrive
        // before the counts are compared.
        QTest::qWait(200);
        QCOMPARE(m_fake->count("GET", "/buddies"), 1);
        // The buddies are left out of this loop because they are asked for once whatever the age.
        // The dives have a path of their own outside /sites, yet follow the same rule as the other
        // kept records.
        for (const char *path : {"/sites/s1", "/sites/s1/life", "/sites/s1/season", "/sites/s1/board", "/dives"})
            QCOMPARE(m_fake->count("GET", QString::fromLatin1(path)), siteRequests);
        // With old records the title goes from "Cached reef" to "Reef" once the delayed answer is
        // in. With fresh ones nothing was asked, so there is no change to wait for.
        if (siteRequests > 0)
            QVERIFY(m_harness->waitFor([&] { return m_harness->text(QStringLiteral("site-detail-title")) == QStringLiteral("Reef"); }));
    }

    // A board that can't be loaded is treated as one with too few logs: the page shows the same
    // text as for an empty board, with no error of its own. The rest of the page is unaffected
    // because the other routes still answer.
    void aFailedBoardIsKeptEmpty() {
        m_fake->route("GET", "/sites/{id}/board", FakeReply::json(500, R"({"detail":"down"})"));
        open(QStringLiteral("s1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-board-empty")));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-board-empty")), l10n::t("tooFewRecentLogs"));
        const auto kept = detailCacheFor(*m_api).siteBoard.get(QStringLiteral("s1"));
        // The first half tells a kept empty board from no entry at all. It matters because a kept
        // one spares the next request while it is fresh, so a failing board is not asked for again
        // on each opening.
        QVERIFY(kept && kept->isEmpty());
    }

    // The label passed to open() is the name the user saw in the list. With a 404 there is no
    // record to take a name from, so the title has to fall back on that label while the error
    // stands below it.
    void aSiteNotFoundSaysSo() {
        m_fake->route("GET", "/sites/{id}", FakeReply::json(404, R"({"detail":"Not found"})"));
        open(QStringLiteral("s1"), QStringLiteral("Reef from the list"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-error")));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-error")), l10n::t("errSiteLoad"));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-title")), QStringLiteral("Reef from the list"));
        // Without a loaded site there are no figures, so the depth must not appear as an empty or
        // zero value next to the error.
        QVERIFY(!m_harness->isShown(QStringLiteral("site-detail-stat-depth")));
    }

    // A catalogue site can be copied but not edited. As a suggestion is already waiting, the
    // button for making one is replaced by a disabled one that says so.
    void aCatalogueSiteIsReadOnlyWithItsPendingSuggestion() {
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, catalogSite));
        open(QStringLiteral("c1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-origin-catalog")));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-origin-hint")), l10n::t("siteCatalogReadOnly"));
        QVERIFY(m_harness->isShown(QStringLiteral("site-detail-make-copy")));
        // The edit and suggest buttons must not be found at all, which asks more than their being
        // hidden.
        QVERIFY(!m_harness->find(QStringLiteral("site-detail-edit")));
        QVERIFY(!m_harness->find(QStringLiteral("site-detail-suggest-change")));
        QVERIFY(m_harness->isShown(QStringLiteral("site-detail-suggest-pending")));
        // The pending mark takes the place of a button, so being visible is not enough: it must
        // also refuse presses, or a second suggestion could be started.
        QVERIFY(!m_harness->find(QStringLiteral("site-detail-suggest-pending"))->isEnabled());
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-suggest-pending")), l10n::t("siteSuggestPending"));
    }

    // With no dives of the account's the dialog has no switch and the copy moves nothing;
    // the page then shows and loads the copy.
    // A buddy's site: who shared it, read-only with the copy button, and what the buddy
    // shared there. With PELARVINDE_SHOTS set it is also photographed, light and dark.
    void aBuddysSiteNamesItsOwnerAndOffersACopy() {
        // The owner's name comes in twice: owner_name fills the origin line and its hint, while
        // the entry in shares gives the row of what the buddy shared. That row's key carries its
        // index, so the first one ends in 0.
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, R"({"id":"b1","name":"Den Osse","source":"shared",
          "owner_name":"Lotte","latitude":51.7,"longitude":3.87,"country_code":"NL","region":"Zeeland",
          "shares":[{"owner_id":"u2","display_name":"Lotte","dive_count":3,"last_started_at":"2026-06-01T09:00:00Z","last_max_depth_m":14}]})"));
        open(QStringLiteral("b1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-origin-shared")));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-origin-shared")),
                 l10n::t("siteOriginFromBuddy", {{QStringLiteral("name"), QStringLiteral("Lotte")}}));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-origin-hint")),
                 l10n::t("siteBuddyReadOnly", {{QStringLiteral("name"), QStringLiteral("Lotte")}}));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-make-copy")));
        QVERIFY(!m_harness->find(QStringLiteral("site-detail-edit")));
        // Looks for the row without asking that it is on the screen, as it may lie below the lower
        // edge of the window.
        QVERIFY(m_harness->waitFor([&] { return m_harness->find(QStringLiteral("site-detail-share-0")) != nullptr; }));
        // Has to stay the last step of the test, because with pictures switched on it replaces the
        // harness and the navigator, and item pointers taken earlier are then no longer valid.
        shoot(QStringLiteral("site-buddy"));
    }

    void aCopyShowsTheCopy() {
        // One handler serves both sites, telling them apart by the id in the path: c1 gives the
        // catalogue site, and any other id gives the own copy n1. This lets the page move from the
        // one to the other without a change of routes halfway.
        m_fake->route("GET", "/sites/{id}", [](const FakeRequest &r) {
            return FakeReply::json(200, r.params.value(QStringLiteral("id")) == u"c1" ? catalogSite
                                                                                       : R"({"id":"n1","name":"Salt Pier",
              "source":"own","copied_from":{"kind":"catalog","site_id":"c1","name":"Salt Pier"}})");
        });
        m_fake->route("POST", "/sites/{id}/copy", FakeReply::json(200, R"({"id":"n1","name":"Salt Pier","moved_dives":0})"));
        open(QStringLiteral("c1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-make-copy")));
        QVERIFY(m_harness->click(QStringLiteral("site-detail-make-copy")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-copy-dialog")));
        // The site reports no dives of the account's, so there is nothing to ask about moving and
        // the switch must stay away.
        QVERIFY(!m_harness->isShown(QStringLiteral("site-copy-move")));
        QVERIFY(m_harness->click(QStringLiteral("site-copy-confirm")));
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("POST", "/sites/c1/copy") == 1; }));
        const QJsonDocument sent = QJsonDocument::fromJson(m_fake->requests("POST", "/sites/c1/copy").first().body);
        // The default for a missing value is true, so the check also fails when the field is left
        // out of the body. With a default of false, an absent field would pass unnoticed.
        QCOMPARE(sent.object().value(QStringLiteral("move_my_dives")).toBool(true), false);
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-origin-own")));
        // The body's key contains the site id, so this shows that the page itself has changed over
        // to n1. The title could not tell, since both sites are called "Salt Pier".
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-body-n1")));
        QVERIFY(m_harness->isShown(QStringLiteral("site-detail-edit")));
        QCOMPARE(m_navigator->snackBars()->text(), l10n::t("siteCopyMade"));
    }

    // A copy or a wish-list change the service refuses says so in the snack bar, leaves the
    // page as it was and gives its button back for another try.
    void aRefusedChangeSaysSoAndFreesItsButton_data() {
        // A row names the site to open, the button to press, the request to refuse and the message
        // to expect. An empty confirm means that the button sends its request directly, with no
        // dialog between.
        QTest::addColumn<QString>("siteId");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("snack");
        QTest::addRow("copy") << QStringLiteral("c1") << QStringLiteral("site-detail-make-copy")
                              << QByteArray("POST") << QStringLiteral("/sites/c1/copy")
                              << QStringLiteral("site-copy-confirm") << l10n::t("errSiteCopy");
        QTest::addRow("wish list") << QStringLiteral("s1") << QStringLiteral("site-detail-horizon")
                                   << QByteArray("POST") << QStringLiteral("/me/horizon/sites") << QString()
                                   << l10n::t("errHorizonAdd");
    }
    void aRefusedChangeSaysSoAndFreesItsButton() {
        QFETCH(QString, siteId);
        QFETCH(QString, button);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, confirm);
        QFETCH(QString, snack);
        m_fake->route("GET", "/sites/{id}", [](const FakeRequest &r) {
            return FakeReply::json(200,
                                   r.params.value(QStringLiteral("id")) == u"c1" ? catalogSite : ownSite);
        });
        // Registered last, under the full path and not a pattern, so that just this change is
        // refused and the page itself still loads.
        m_fake->route(method, path, FakeReply::json(500, "{}"));
        open(siteId);
        QVERIFY(m_harness->waitForShown(button));
        // Being shown does not yet mean being ready. A key press on a disabled button would do
        // nothing, and the test would then wait for a message that never comes.
        QVERIFY(m_harness->waitFor([&] { return m_harness->property(button, "enabled").toBool(); }));
        pressByKeyboard(button);
        if (!confirm.isEmpty()) {
            QVERIFY(m_harness->waitForShown(confirm));
            QVERIFY(m_harness->click(confirm));
        }
        QVERIFY(m_harness->waitFor([&] { return m_navigator->snackBars()->text() == snack; }));
        // One press leads to one request: the refused change is not sent again by itself.
        QCOMPARE(m_fake->count(method, path), 1);
        // Once the failure is known the button must be enabled again, or the user could not try a
        // second time without leaving the page.
        QVERIFY(m_harness->waitFor([&] { return m_harness->property(button, "enabled").toBool(); }));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-title")),
                 siteId == u"c1" ? QStringLiteral("Salt Pier") : QStringLiteral("Reef"));
    }

    void longNotesAreCutUntilAsked() {
        // One character over the limit, the smallest length that has to be cut. The page then
        // shows exactly 2000 characters, so nothing such as an ellipsis is added to the text
        // itself.
        const QString notes(2001, QLatin1Char('n'));
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, QStringLiteral(R"({"id":"c1","name":"Pier","source":"catalog",
          "catalog":{"source":"marlofeen","notes":"%1"}})").arg(notes).toUtf8()));
        open(QStringLiteral("c1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-notes-more")));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-notes-text")).size(), 2000);
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-notes-more")), l10n::t("moreShort"));
        QQuickItem *scroll = m_harness->find(QStringLiteral("site-detail-scroll"));
        QQuickItem *more = m_harness->find(QStringLiteral("site-detail-notes-more"));
        QVERIFY(scroll && more);
        // The layout has to be at rest before positions are read, or the scroll offset below would
        // be worked out from an old place of the button.
        m_harness->settle();
        QQuickItem *content = scroll->property("contentItem").value<QQuickItem *>();
        // Scrolls so that the button stands 200 pixels below the top edge of the view. The
        // position is taken relative to the scrolled content, so it does not depend on where the
        // page stands now. A click needs the button inside the window, and 2000 characters of
        // notes push it far down.
        scroll->setProperty("contentY", more->mapToItem(content, QPointF(0, 0)).y() - 200);
        QVERIFY(m_harness->click(QStringLiteral("site-detail-notes-more")));
        QVERIFY(m_harness->waitFor([&] { return !m_harness->isShown(QStringLiteral("site-detail-notes-more")); }));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-notes-text")), notes);
    }

    // The catalogue link: one letter asks nothing and empties the hits, two ask; only the
    // catalogue's hits are offered; a refused link says why and leaves the page as it was.
    void linkingToTheCatalogue() {
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, R"({"id":"s1","name":"Reef","source":"own","can_edit":true,"own_dive_count":2})"));
        // One hit of each source, all of them matching the letters typed. The service does not
        // filter by source here, so leaving out s1 and b1 has to be done on this side.
        m_fake->route("GET", "/sites", FakeReply::json(200, R"({"items":[{"id":"s1","name":"Reef","source":"own"},
          {"id":"c1","name":"Reef Point","source":"catalog","country_code":"NL"},{"id":"b1","name":"Reefy","source":"shared"}]})"));
        m_fake->route("POST", "/sites/{id}/link-catalog", FakeReply::json(404, R"({"detail":"not yours"})"));
        open(QStringLiteral("s1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-link-catalog")));
        pressByKeyboard(QStringLiteral("site-detail-link-catalog"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("link-catalog-dialog")));
        QVERIFY(m_harness->type(QStringLiteral("link-catalog-search"), QStringLiteral("R")));
        // Gives a search for the single letter time to be sent, so that the count of 0 means
        // something. The page's own request for /sites/s1 does not count towards /sites.
        QTest::qWait(100);
        QCOMPARE(m_fake->count("GET", "/sites"), 0);
        // Typing adds to what is in the field, so the search text is now "Re", which the first
        // request must carry as q.
        QVERIFY(m_harness->type(QStringLiteral("link-catalog-search"), QStringLiteral("e")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("link-catalog-hit-c1")));
        QVERIFY(!m_harness->find(QStringLiteral("link-catalog-hit-s1")));
        QVERIFY(!m_harness->find(QStringLiteral("link-catalog-hit-b1")));
        QCOMPARE(m_fake->requests("GET", "/sites").first().query.queryItemValue(QStringLiteral("q")), QStringLiteral("Re"));
        QVERIFY(m_harness->click(QStringLiteral("link-catalog-hit-c1")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("link-catalog-confirm")));
        QVERIFY(m_harness->click(QStringLiteral("link-catalog-confirm-yes")));
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("POST", "/sites/s1/link-catalog") == 1; }));
        QCOMPARE(QJsonDocument::fromJson(m_fake->requests("POST", "/sites/s1/link-catalog").first().body).object(),
                 QJsonObject({{"catalog_site_id", "c1"}}));
        // The service's own wording, "not yours", is not shown; a 404 on this request gets the
        // app's message about own sites.
        QVERIFY(m_harness->waitFor([&] { return m_navigator->snackBars()->text() == l10n::t("errOwnSitesOnly"); }));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-title")), QStringLiteral("Reef"));
        // Cancelling the confirmation sends nothing.
        pressByKeyboard(QStringLiteral("site-detail-link-catalog"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("link-catalog-search")));
        // The dialog has been opened anew with an empty field, so both letters are typed this
        // time.
        QVERIFY(m_harness->type(QStringLiteral("link-catalog-search"), QStringLiteral("Re")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("link-catalog-hit-c1")));
        QVERIFY(m_harness->click(QStringLiteral("link-catalog-hit-c1")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("link-catalog-confirm-cancel")));
        QVERIFY(m_harness->click(QStringLiteral("link-catalog-confirm-cancel")));
        QTest::qWait(100);
        // The count is still the 1 from the refused attempt above, after time was left for another
        // request to arrive.
        QCOMPARE(m_fake->count("POST", "/sites/s1/link-catalog"), 1);
    }

    // "Set pin" on an own site copied from a buddy without a precise pin opens the editor
    // with its pin picker over it, at the approximate pin; the edit button opens the editor alone.
    void setPinOpensTheEditorAtItsPin() {
        // The set-pin button depends on precise being false inside copied_from. The coordinates
        // are there all the same, but they are approximate, which the origin hint says.
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, R"({"id":"s2","name":"Den Osse","source":"own","can_edit":true,
          "latitude":51.7,"longitude":3.87,"copied_from":{"kind":"buddy","site_id":"b1","owner_name":"Lotte","precise":false}})"));
        m_fake->route("GET", "/sites/{id}/media", FakeReply::json(200, "[]"));
        open(QStringLiteral("s2"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-set-pin")));
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-origin-hint")), l10n::t("sitePinApprox"));
        QVERIFY(m_harness->click(QStringLiteral("site-detail-set-pin")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-pin-picker")));
        QVERIFY(m_harness->find(QStringLiteral("edit-site-page")));
        // The picker lies over the editor, so going back closes the picker alone and the editor
        // must still be there. Escape then closes the editor too.
        QVERIFY(m_harness->click(QStringLiteral("site-pin-picker-back")));
        QVERIFY(m_harness->waitFor([&] { return !m_harness->find(QStringLiteral("site-pin-picker")); }));
        QVERIFY(m_harness->isShown(QStringLiteral("edit-site-page")));
        m_harness->press(Qt::Key_Escape);
        QVERIFY(m_harness->waitFor([&] { return !m_harness->find(QStringLiteral("edit-site-page")); }));

        QVERIFY(m_harness->click(QStringLiteral("site-detail-edit")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("edit-site-page")));
        // The picker would open after the editor, so its absence is checked after a pause and not
        // straight away.
        QTest::qWait(200);
        QVERIFY(!m_harness->find(QStringLiteral("site-pin-picker")));
    }

    // The clock strip's line for the user stands at the user's own longitude once the device
    // tells it, not where the device's clock alone would put it.
    void theClockStripMarksTheUserWhereTheyAre() {
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, R"({"id":"s1","name":"Amed","source":"own",
          "latitude":-8.34,"longitude":115.66,"country_code":"ID","country":{"code":"ID","name":"Indonesia",
          "timezones":["UTC+07:00","UTC+08:00","UTC+09:00"],"region":"Asia"}})"));
        m_platform->location.available = true;
        // The device's answer has to be in place before the page opens, as the page asks for the
        // position itself. The longitude is far from Indonesia's, so a line drawn at the site's
        // place would not pass.
        m_platform->location.answer = {platform::Location::Status::Ok, 18.47, -69.9, 10, {}};
        open(QStringLiteral("s1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-timezone-you")));
        QQuickItem *line = m_harness->find(QStringLiteral("site-detail-timezone-you"));
        QQuickItem *map = m_harness->find(QStringLiteral("site-detail-timezone-map"));
        // The strip covers 360 degrees from -180, so -69.9 lies at 110.1 / 360, about 0.306 of its
        // width. The tolerance of 0.01 is 3.6 degrees. The meridian of UTC-4, at 60 degrees west,
        // would be at 0.333 and so fail.
        const double expected = (-69.9 + 180) / 360;
        QVERIFY2(m_harness->waitFor([&] {
                     // The middle of the line is compared, not its left edge. The width is checked
                     // first because the map has none until it is laid out, and dividing by zero
                     // would give no usable number.
                     return map->width() > 0 && std::abs((line->x() + line->width() / 2) / map->width() - expected) < 0.01;
                 }),
                 qPrintable(QString::number((line->x() + line->width() / 2) / std::max(1.0, map->width()))));
        QCOMPARE(m_platform->location.requests, 1);
    }

    // A selected month's species tiles show their pictures and open their species cards.
    void aSeasonMonthsSpeciesOpenTheirCards() {
        m_fake->route("GET", "/sites/{id}/season", FakeReply::json(200, R"({"months":[{"month":6,"observations":4,"relative":1}],
          "month_life":{"6":{"animals":[{"id":"t1","scientific_name":"Sepia officinalis","vernacular_nl":"Zeekat","score":3}],
          "plants":[{"id":"t2","scientific_name":"Zostera marina","kingdom":"plantae"}]}}})"));
        QStringList opened;
        // Collects the ids in the order in which the cards are opened. It must be set before
        // open(), which hands a copy of the callback to the page.
        m_openTaxon = [&opened](TaxonHit taxon) { opened << taxon.id; };
        open(QStringLiteral("s1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-season-month-6")));
        pressByKeyboard(QStringLiteral("site-detail-season-month-6"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-life-t1")));
        // The month keeps the focus it was pressed with: the months are not made again.
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("site-detail-season-month-6"));
        QVERIFY(m_harness->isShown(QStringLiteral("site-detail-life-t2")));
        for (const char *key : {"site-detail-life-t1", "site-detail-life-t2"}) {
            QQuickItem *tile = m_harness->find(QString::fromLatin1(key));
            QVERIFY(tile->property("activeFocusOnTab").toBool());
            // Each tile is focused and opened with Return, which tests the keyboard path and also
            // spares scrolling the tile into reach of a click.
            tile->forceActiveFocus(Qt::TabFocusReason);
            m_harness->press(Qt::Key_Return);
        }
        QCOMPARE(opened, (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    }

    // The suggestion's map stands at the typed position and takes taps: a tap moves the pin
    // there, written into the two fields with 6 decimals.
    void aTapOnTheSuggestionsMapMovesItsPin() {
        m_fake->route("GET", "/sites/{id}", FakeReply::json(200, R"({"id":"c1","name":"Salt Pier","source":"catalog",
          "latitude":12.086,"longitude":-68.282,"can_suggest_change":true})"));
        open(QStringLiteral("c1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-suggest-change")));
        pressByKeyboard(QStringLiteral("site-detail-suggest-change"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-suggest-map")));
        QCOMPARE(m_harness->text(QStringLiteral("site-suggest-lat")), QStringLiteral("12.086000"));
        QQuickItem *map = m_harness->find(QStringLiteral("site-suggest-map"));
        // Checked apart because the tap below is raised directly on the map item and would get
        // through even if the map did not take real taps.
        QVERIFY(map->property("tappable").toBool());
        // Raising the signal by name gives an exact position, without depending on how pixels map
        // to coordinates. The call returns false, and the check fails, if the map has no such
        // signal taking two doubles.
        QVERIFY(QMetaObject::invokeMethod(map, "tapped", Q_ARG(double, 12.0912344), Q_ARG(double, -68.2751)));
        // The seventh decimal is dropped by rounding: 12.0912344 becomes 12.091234. The longitude
        // shows the other case, where -68.2751 is filled up with zeros to -68.275100.
        QTRY_COMPARE(m_harness->text(QStringLiteral("site-suggest-lat")), QStringLiteral("12.091234"));
        QCOMPARE(m_harness->text(QStringLiteral("site-suggest-lon")), QStringLiteral("-68.275100"));
    }

    // A slow first load that ends after a newer one does not bring its site back, and the
    // newer load clears the error of a failed one.
    void theNewestLoadWins() {
        // Holds the first answer back until the test lets it go, so the order of the two answers
        // is fixed and does not hang on timing.
        auto gate = std::make_shared<testing::ReplyGate>();
        int calls = 0;
        m_fake->route("GET", "/sites/{id}", [&calls, gate](const FakeRequest &) {
            ++calls;
            if (calls == 1) {
                FakeReply slow = FakeReply::json(200, R"({"id":"s1","name":"Old","source":"own"})");
                slow.gate = gate;
                return slow;
            }
            return FakeReply::json(200, R"({"id":"s1","name":"New","source":"own"})");
        });
        open(QStringLiteral("s1"));
        // The first request must have reached the service before the second load starts. Otherwise
        // the reload could be the one that gets the held answer.
        QVERIFY(m_harness->waitFor([&] { return calls == 1; }));
        detailCacheFor(*m_api).invalidateSite(QStringLiteral("s1"));
        SiteDetailPageState *state = pageState();
        QVERIFY(state);
        QCoro::Task<> again = state->reload();
        // The newer answer is on the screen while the older load is still waiting, which is the
        // situation the test is about.
        QVERIFY(m_harness->waitFor([&] { return m_harness->text(QStringLiteral("site-detail-title")) == QStringLiteral("New"); }));
        gate->open();
        // Leaves the late answer time to arrive and be handled. Without the pause the title would
        // be read before "Old" had a chance to replace it.
        QTest::qWait(300);
        QCOMPARE(m_harness->text(QStringLiteral("site-detail-title")), QStringLiteral("New"));
    }

    void theSchoolsNearbyAreListedAdoptedAndTurnTheGlobe() {
        // The school's place, 52.6 and -4.2, differs slightly from the site's 52.5 and -4.25, so
        // it can be seen which of the two the globe is turned to.
        m_fake->route("GET", "/operators/directory/nearby",
                      FakeReply::json(200, R"({"items":[{"id":"op1","name":"Reef School","lat":52.6,"lon":-4.2,)"
                                           R"("distance_m":3460,"city":"Harlech","already_in_logbook":false}],)"
                                           R"("stale":false,"attribution":"Directory"})"));
        m_fake->route("POST", "/operators/adopt", FakeReply::json(200, R"({"operator":{"id":"o-1","name":"Reef School"}})"));
        std::optional<GeoPosition> turnedTo;
        m_focus = [&turnedTo](GeoPosition at) { turnedTo = at; };
        open(QStringLiteral("s1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-operators")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-nearby-operators-list-op1")));
        // Asked around the site's own place, once.
        const FakeRequest asked = m_fake->requests("GET", "/operators/directory/nearby").first();
        QCOMPARE(asked.query.queryItemValue(QStringLiteral("lat")).toDouble(), 52.5);
        QCOMPARE(asked.query.queryItemValue(QStringLiteral("lon")).toDouble(), -4.25);
        QVERIFY(m_harness->click(QStringLiteral("site-detail-nearby-operators-list-op1")));
        // Read straight after the click with no waiting, so the row has to call the globe callback
        // while it handles the click.
        QVERIFY(turnedTo.has_value());
        QCOMPARE(turnedTo->latitude, 52.6);
        QVERIFY(m_harness->isShown(QStringLiteral("site-detail-operator-adopt-op1")));
        QVERIFY(m_harness->click(QStringLiteral("site-detail-operator-adopt-op1")));
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("POST", "/operators/adopt") == 1; }));
        // The adopted school loses its button on the answer to the adoption alone. The next check
        // confirms that the directory was not asked a second time for it.
        QVERIFY(m_harness->waitFor([&] { return !m_harness->isShown(QStringLiteral("site-detail-operator-adopt-op1")); }));
        QCOMPARE(m_fake->count("GET", "/operators/directory/nearby"), 1);
    }

    // Tab walks the whole page; the control it reaches always lies inside the window, the
    // page scrolling to it.
    void tabKeepsTheFocusedControlInTheWindow() {
        // Two dives add rows to the page, which gives Tab more stops and helps to make the page
        // taller than the window.
        m_fake->route("GET", "/dives",
                      FakeReply::json(200, R"({"items":[{"id":"d1","started_at":"2024-03-12T09:00:00Z","site_id":"s1"},
                          {"id":"d2","started_at":"2024-03-11T09:00:00Z","site_id":"s1","max_depth_m":18}],"total":2})"));
        open(QStringLiteral("s1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-dive-d2")));
        m_harness->settle();
        QQuickItem *scroll = m_harness->find(QStringLiteral("site-detail-scroll"));
        QVERIFY(scroll);
        // A precondition: on a page that fits the window nothing would have to scroll, and the
        // checks below would pass without testing anything.
        QVERIFY2(scroll->property("contentHeight").toDouble() > scroll->height(), "the page is taller than the window");
        QQuickWindow *window = m_harness->window();
        QList<QQuickItem *> seen;
        QStringList reached;
        double furthest = 0;
        // Normally ends when the focus comes round to a control already seen; 80 presses is the
        // upper bound that keeps the loop from running on.
        for (int i = 0; i < 80; ++i) {
            m_harness->press(Qt::Key_Tab);
            m_harness->settle();
            QQuickItem *focused = window->activeFocusItem();
            // Focus can rest for a moment on nothing or on the window's root item. Neither is a
            // control with a place to check, so the walk goes on.
            if (!focused || focused == window->contentItem()) continue;
            if (seen.contains(focused)) break;
            seen << focused;
            const QString key = m_harness->focusedKey();
            reached << key;
            const QRectF box = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            // Allows 1 pixel at either edge for fractional positions. The box is in scene
            // coordinates, so scrolling is already taken into account.
            QVERIFY2(box.top() >= -1 && box.bottom() <= window->height() + 1,
                     qPrintable(key + QStringLiteral(" at ") + QString::number(box.top())));
            furthest = std::max(furthest, scroll->property("contentY").toDouble());
        }
        // Shows that the page did scroll during the walk. If Tab had stayed among the controls at
        // the top, the position checks alone would have passed. The message lists the controls
        // that were reached.
        QVERIFY2(furthest > 0, qPrintable(reached.join(u' ')));
    }

private:
    // A control below the fold: focused, then Space, as the keyboard reaches it.
    // A dive's people show as avatars: a known buddy with the picture of their media, then
    // the dive's own name for a buddy the list does not know.
    // Each row: its buddies' pictures, and the signed-off mark only on a signed-off dive.
    void theDiveRowsShowTheBuddiesPictures() {
        m_session.diveValidation = true;
        m_fake->route("GET", "/dives",
                      FakeReply::json(200, R"({"items":[{"id":"d1","started_at":"2024-03-12T09:00:00Z","site_id":"s1",
                          "buddy_ids":["b1","b9"],"buddy_names":["Ann","Bert"]},
                          {"id":"d2","started_at":"2024-03-11T09:00:00Z","site_id":"s1","max_depth_m":18,
                          "confirmed_roles":["instructor"]}],"total":2})"));
        m_fake->route("GET", "/buddies",
                      FakeReply::json(200, R"({"items":[{"id":"b1","name":"Anna Vos","avatar_media_id":"av1"}]})"));
        QByteArray png = testing::pngBytes(16, 16, QColor(200, 40, 40));
        m_fake->route("GET", "/media/{id}/content", FakeReply::text(200, png, "image/png"));
        open(QStringLiteral("s1"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-dive-people-d1")));
        QVERIFY(m_harness->waitFor([&] {
            QQuickItem *first = m_harness->find(QStringLiteral("site-detail-dive-avatar-d1"));
            return first && first->property("hasPhoto").toBool();
        }));
        QCOMPARE(m_harness->find(QStringLiteral("site-detail-dive-avatar-d1"))->property("name").toString(),
                 QStringLiteral("Anna Vos"));
        QQuickItem *second = m_harness->find(QStringLiteral("person-avatar-stack-1"));
        QVERIFY(second);
        QCOMPARE(second->property("name").toString(), QStringLiteral("Bert"));
        QVERIFY(!second->property("hasPhoto").toBool());
        QCOMPARE(m_fake->count("GET", "/media/av1/content"), 1);

        QVERIFY(m_harness->isShown(QStringLiteral("site-detail-validated-d2")));
        QVERIFY(!m_harness->find(QStringLiteral("site-detail-validated-d1")));
        // The mark stands between the texts and the edit icon, the texts clear of it.
        QQuickItem *mark = m_harness->find(QStringLiteral("site-detail-validated-d2"));
        QQuickItem *row = m_harness->find(QStringLiteral("site-detail-dive-d2"));
        const QRectF markBox = mark->mapRectToItem(row, QRectF(0, 0, mark->width(), mark->height()));
        QVERIFY(markBox.right() < row->width() && markBox.left() > row->width() / 2);
    }

    // Focus is given with the Tab reason, so the page scrolls the control into view as it does for
    // a real Tab. That makes this work where a click would need the control inside the window
    // first. The caller must have waited until the item exists.
    void pressByKeyboard(const QString &key) {
        QQuickItem *item = m_harness->find(key);
        QVERIFY(item);
        item->forceActiveFocus(Qt::TabFocusReason);
        m_harness->press(Qt::Key_Space);
    }
    // Opens the page in a new 900 by 700 window and returns once the page item is shown. That does
    // not mean its data has arrived, so tests wait for the items they need. A check that fails in
    // here ends just this helper by default, while the test that called it goes on.
    void open(const QString &siteId, const QString &label = QString()) {
        m_harness = std::make_unique<QmlHarness>(QSize(900, 700));
        m_navigator = std::make_unique<AppNavigator>();
        QVERIFY(m_harness->hostNavigator(m_navigator.get()));
        SiteDetailServices services;
        services.api = m_api.get();
        // The page gets a copy of the session as it is now. Later changes to m_session do not
        // reach a page that is already open.
        const Session session = m_session;
        services.session = [session] { return session; };
        services.focusGlobe = m_focus;
        services.openTaxon = m_openTaxon;
        SiteOpening opening;
        opening.siteId = siteId;
        opening.label = label;
        // Showing the page is a coroutine, and its task is kept in a member because the page is
        // still open when this function returns.
        m_shown = std::make_unique<QCoro::Task<>>(showSiteDetailPage(services, opening));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-page")));
    }
    // With PELARVINDE_SHOTS=DIR: the page at both window sizes, light and dark, scrolled
    // down a window at a time.
    void shoot(const QString &name) {
        const QString dir = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        // Read before the loop, since the page that knows the id is destroyed in the first round.
        const QString siteId = pageState()->siteId();
        for (const QSize size : {QSize(1600, 1000), QSize(900, 700)})
            for (const bool dark : {false, true}) {
                // The theme and the size are given when the harness is made, so each combination
                // gets a new window and a new navigator. The fake service and the client stay,
                // with the routes and cached records of the test.
                m_harness.reset();
                m_navigator.reset();
                m_harness = std::make_unique<QmlHarness>(size, dark);
                m_navigator = std::make_unique<AppNavigator>();
                QVERIFY(m_harness->hostNavigator(m_navigator.get()));
                SiteDetailServices services;
                services.api = m_api.get();
                const Session session = m_session;
                services.session = [session] { return session; };
                SiteOpening opening;
                opening.siteId = siteId;
                m_shown = std::make_unique<QCoro::Task<>>(showSiteDetailPage(services, opening));
                QVERIFY(m_harness->waitForShown(QStringLiteral("site-detail-page")));
                // The page item appears before its data has been loaded, so this gives the
                // sections time to fill before the first picture.
                QTest::qWait(600);
                QQuickItem *scroll = m_harness->find(QStringLiteral("site-detail-scroll"));
                for (int n = 0; n < 6 && scroll; ++n) {
                    const double end = scroll->property("contentHeight").toDouble() - scroll->height();
                    // A step is one view less 80 pixels, so neighbouring pictures overlap and
                    // nothing is lost at a cut. With a view of 700 and a content height of 1800
                    // the end is 1100, and the offsets are 0, 620 and then 1240 held back to 1100.
                    // The inner maximum keeps a page shorter than the view at 0.
                    scroll->setProperty("contentY", std::min(n * (scroll->height() - 80), std::max(0.0, end)));
                    m_harness->settle();
                    m_harness->grab().save(QDir(dir).filePath(QStringLiteral("%1-%2x%3-%4-%5.png")
                                                                  .arg(name)
                                                                  .arg(size.width())
                                                                  .arg(size.height())
                                                                  .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                                  .arg(n)));
                    // Stops after the picture that reached the end: in the example above 1240 is
                    // past 1100, so there are three pictures. A page that fits the view gives one.
                    // The loop's bound limits a long page to six.
                    if (n * (scroll->height() - 80) >= end) break;
                }
            }
    }
    // Reaches the C++ object behind the page through the page item's state property, for tests
    // that call it directly. Returns null when the page is not there or its state is of another
    // type, so the result needs checking. The object belongs to the page and must not be used
    // after the harness is replaced.
    SiteDetailPageState *pageState() const {
        QQuickItem *page = m_harness->find(QStringLiteral("site-detail-page"));
        return page ? qobject_cast<SiteDetailPageState *>(page->property("state").value<QObject *>()) : nullptr;
    }

    // Stands in for the device. Tests move its clock to age cached records and set its location
    // answer before the page opens.
    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<testing::FakeService> m_fake;
    std::unique_ptr<OfflineEngine> m_outbox;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<QmlHarness> m_harness;
    std::function<void(GeoPosition)> m_focus;
    // Left empty by most tests, in which case the page gets an empty callback.
    std::function<void(TaxonHit)> m_openTaxon;
    std::unique_ptr<AppNavigator> m_navigator;
    std::unique_ptr<QCoro::Task<>> m_shown;
    // The account the page is opened for. open() takes a copy, so a test that needs other rights
    // or settings has to change it before that call.
    Session m_session;
};

// The class has Q_OBJECT but is defined in a source file, so the moc output is included below;
// without it the test slots would not be known to Qt.
PELARVINDE_TEST(SitePageViewTest)
#include "tst_sitepageview.moc"
