// The globe's timeline: the events from the diver's dives, sites and buddies and the
// feed, newest first and at most 16; one load at a time with one repeat queued; the heart
// of a buddy's dive at once and back on a refusal; what a card opens; the pins of the
// events' sites on the globe while the timeline is on.
#include "features/globe/timeline/globetimelinestate.h"
#include "features/globe/timeline/timelineevents.h"
#include "globefixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;

namespace {

// f1 has a dive, a site and a position, so it can be hearted, selected and pinned. f2 has none of
// these, only an address that must not be opened. With the one own dive from the fixture a load
// gives three events.
const QByteArray timelineFeed = R"json([
 {"id":"f1","kind":"buddy_dive","title":"Blue Hole","body":"","source":"Mira","at":"2024-06-02T08:00:00Z",
  "dive_id":"bd1","site_id":"s9","lat":28.5,"lon":34.5,"heart_count":0,"hearted":false},
 {"id":"f2","kind":"news","title":"Reef news","source":"Duikblad","at":"2024-06-01T08:00:00Z",
  "url":"javascript:alert(1)"}
])json";

// Answers the four requests of a timeline load. A test that needs another answer or a delay routes
// the same path again before it triggers the request.
struct TimelineFixture : GlobeFixture {
    TimelineFixture() {
        fake.route("GET", "/dives", FakeReply::json(200, R"({"items":[{"id":"d1","started_at":"2024-05-01T10:00:00Z",)"
                                                         R"("site_name":"Den Osse","number":3,"heart_count":2}],"total":1})"));
        fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[]})"));
        fake.route("GET", "/sites/mine", FakeReply::json(200, R"({"items":[]})"));
        fake.route("GET", "/me/timeline/feed", FakeReply::json(200, timelineFeed));
    }
    // Built on first use and then shared, so a test can change routes beforehand. A test that goes
    // through the page uses the page's own timeline and never creates this one.
    GlobeTimelineState &timeline() {
        if (!state_) {
            GlobeTimelineState::Services services;
            services.api = api.get();
            services.session = [this] { return session; };
            // Opened addresses and messages are only recorded, so tests can check them and no
            // browser starts.
            services.openUrl = [this](QUrl url) { opened << url; };
            services.snack = [this](QString text) { snacks << text; };
            state_ = std::make_unique<GlobeTimelineState>(std::move(services));
            state_->setSelectionController(&selection);
        }
        return *state_;
    }
    // Gives an empty map when the event isn't there, which lets tests poll with isEmpty until a
    // load has delivered it.
    QVariantMap row(const QString &id) {
        for (const QVariantMap &r : timeline().events()->rows())
            if (r.value(QStringLiteral("eventId")).toString() == id) return r;
        return {};
    }
    // Holds plain pointers to the api and the selection. Those live in the base fixture, which is
    // destroyed after this member, so they outlive the state.
    std::unique_ptr<GlobeTimelineState> state_;
    QList<QUrl> opened;
    QStringList snacks;
};

} // namespace

class GlobeTimelineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function, so the texts compared through l10n::t are in one known
    // language.
    void init() { UiCopy::bind(QStringLiteral("en")); }

    void eventsAreNewestFirstWithTheFeedErrorInFront() {
        QList<TimelineEvent> events;
        for (int i = 0; i < 20; ++i) {
            TimelineEvent e;
            e.id = QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0'));
            // Only five different times for 20 events: e04, e09, e14 and e19 all share the newest,
            // 4000 ms.
            e.at = Instant::fromMsecs(1000 * (i % 5));
            events << e;
        }
        const QList<TimelineEvent> capped = capTimelineEvents(events, true);
        // The limit includes the error entry, so 15 of the 20 events remain beside it.
        QCOMPARE(capped.size(), 16);
        QCOMPARE(capped.first().id, QStringLiteral("feed-error"));
        QCOMPARE(capped.at(1).id, QStringLiteral("e04"));
        // Events with equal times keep the order they were given in, so e09 follows e04.
        QCOMPARE(capped.at(2).id, QStringLiteral("e09"));
    }

    void askedThreeTimesWhileLoadingOneRepeatRuns() {
        TimelineFixture f;
        // The delay keeps the first load running while the repeats are asked for. It has to be
        // routed before setOn, which starts that load.
        f.fake.route("GET", "/me/timeline/feed", FakeReply::json(200, timelineFeed).after(300));
        f.timeline().setOn(true);
        QVERIFY(f.timeline().inFlight());
        f.timeline().load();
        f.timeline().load();
        f.timeline().load();
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.count("GET", "/me/timeline/feed"), 2, 5000);
        QTRY_VERIFY(!f.timeline().inFlight());
        // Longer than the 300 ms answer, so a wrongly queued third load would have shown up in the
        // counts below.
        QTest::qWait(400);
        QCOMPARE(f.fake.count("GET", "/me/timeline/feed"), 2);
        // The repeat is a whole load, not just the feed.
        QCOMPARE(f.fake.count("GET", "/sites/mine"), 2);
        // d1, f1 and f2 once each: the second load replaces the events of the first instead of
        // adding to them.
        QCOMPARE(f.timeline().count(), 3);
        // Own dives show their hearts but cannot be hearted; only the diver's own heart fills.
        const QVariantMap own = f.row(QStringLiteral("own-d1"));
        QCOMPARE(own.value(QStringLiteral("heartEnabled")).toBool(), false);
        QCOMPARE(own.value(QStringLiteral("heartFilled")).toBool(), false);
        QCOMPARE(own.value(QStringLiteral("heartCount")).toInt(), 2);
    }

    void aHeartShowsAtOnceAndRollsBackOnARefusal() {
        TimelineFixture f;
        // The refusal comes after 200 ms, which leaves time to check the row while the request is
        // still running.
        f.fake.route("PUT", "/dives/bd1/heart", FakeReply::json(500, "{}").after(200));
        f.fake.route("DELETE", "/dives/bd1/heart", FakeReply::json(500, "{}").after(200));
        f.timeline().setOn(true);
        QTRY_VERIFY(!f.row(QStringLiteral("f1")).isEmpty());
        // A load that finished later could replace the row and hide what the heart did to it.
        QTRY_VERIFY(!f.timeline().inFlight());
        f.timeline().toggleHeart(QStringLiteral("f1"));
        // Read without returning to the event loop, so the 1 can't come from an answer: it is 0
        // plus the diver's own heart.
        QCOMPARE(f.row(QStringLiteral("f1")).value(QStringLiteral("heartCount")).toInt(), 1);
        QCOMPARE(f.row(QStringLiteral("f1")).value(QStringLiteral("heartFilled")).toBool(), true);
        // A second tap while it is in flight is ignored.
        f.timeline().toggleHeart(QStringLiteral("f1"));
        QCOMPARE(f.row(QStringLiteral("f1")).value(QStringLiteral("heartCount")).toInt(), 1);
        // The refusal puts back both the count and the fill, and the diver gets one message
        // although the heart was tapped twice.
        QTRY_COMPARE(f.row(QStringLiteral("f1")).value(QStringLiteral("heartCount")).toInt(), 0);
        QCOMPARE(f.row(QStringLiteral("f1")).value(QStringLiteral("heartFilled")).toBool(), false);
        QCOMPARE(f.snacks.size(), 1);
    }

    void aCardOpensOnlyWebAddressesAndSelectsItsSite() {
        TimelineFixture f;
        f.timeline().setOn(true);
        QTRY_VERIFY(!f.row(QStringLiteral("f2")).isEmpty());
        f.timeline().select(QStringLiteral("f2"));
        // The card's address has a javascript scheme, so nothing is opened, and without a site id
        // nothing is selected either.
        QVERIFY(f.opened.isEmpty());
        QVERIFY(!f.selection.hasSelection());
        f.timeline().select(QStringLiteral("f1"));
        QVERIFY(f.selection.siteSelection());
        QCOMPARE(f.selection.siteSelection()->siteId, QStringLiteral("s9"));
        // The event's dive is highlighted along with its site, so the globe shows which dive the
        // card was about.
        QCOMPARE(f.selection.highlightedDiveId(), std::optional<QString>(QStringLiteral("bd1")));
        QVERIFY(GlobeTimelineState::isWebAddress(QStringLiteral("https://example.org/a")));
        QVERIFY(!GlobeTimelineState::isWebAddress(QStringLiteral("file:///etc/passwd")));
    }

    void theEventsSitesArePinnedOnTheGlobeWhileTheTimelineIsOn() {
        TimelineFixture f;
        f.fake.route("GET", "/globe/markers", FakeReply::json(200, markersAnswer({QStringLiteral("s1:own:51.6:3.9")})));
        GlobePageState &page = f.started();
        QTRY_COMPARE(page.displayMarkers().size(), 1);
        // Gives a null string when the site has no visible marker, which is how the end of this
        // test sees that the pin is gone.
        const auto layerOf = [&](const QString &id) {
            for (const GlobeMarker &m : page.visibleMarkers())
                if (m.siteId == id) return m.layer;
            return QString();
        };
        page.timeline()->toggle();
        // s9 isn't among the marker answers; it comes from f1, the only event with coordinates. It
        // has to be waited for because switching on starts a load.
        QTRY_COMPARE(layerOf(QStringLiteral("s9")), QStringLiteral("timeline"));
        QCOMPARE(layerOf(QStringLiteral("s1")), QStringLiteral("own"));
        // A tap on the pin selects the site under its own layer, not the timeline's.
        GlobeMarker pin;
        for (const GlobeMarker &m : page.visibleMarkers())
            if (m.siteId == QLatin1String("s9")) pin = m;
        page.onPinTap(pin);
        QVERIFY(f.selection.siteSelection());
        QCOMPARE(f.selection.siteSelection()->layer, QStringLiteral("other"));
        f.selection.clear();
        page.timeline()->toggle();
        // Checked without waiting: switching off takes the pins away at once, and the globe's own
        // marker stays.
        QCOMPARE(layerOf(QStringLiteral("s9")), QString());
        QCOMPARE(layerOf(QStringLiteral("s1")), QStringLiteral("own"));
    }

    void aProposedSourceMustBeAnHttpsAddress() {
        TimelineFixture f;
        // Spaces alone count as empty and get the message that an address is required, not the one
        // about the scheme.
        QCOMPARE(f.timeline().checkSourceUrl(QStringLiteral("  ")), l10n::t("timelineHttpsRequired"));
        QCOMPARE(f.timeline().checkSourceUrl(QStringLiteral("http://example.org/feed")), l10n::t("timelineHttpsOnly"));
        // The right scheme isn't enough, the address needs a host as well. An empty result, as in
        // the next check, means accepted.
        QCOMPARE(f.timeline().checkSourceUrl(QStringLiteral("https:///feed")), l10n::t("timelineHttpsOnly"));
        QCOMPARE(f.timeline().checkSourceUrl(QStringLiteral("https://example.org/feed")), QString());
        f.fake.route("POST", "/me/timeline/suggestions", FakeReply::json(201, R"({"id":"x","url":"u","status":"pending"})"));
        // The address is given with spaces around it and the country in small letters; the request
        // carries the country as NL and leaves the empty name out altogether.
        f.timeline().suggestSource(QStringLiteral(" https://example.org/feed "), QString(), QStringLiteral("nl"));
        QTRY_COMPARE(f.snacks, QStringList{l10n::t("thanksInReview")});
        const QByteArray body = f.fake.requests("POST", "/me/timeline/suggestions").first().body;
        QVERIFY(body.contains("\"country_code\":\"NL\""));
        QVERIFY(!body.contains("\"name\""));
        // A refused proposal says so instead of thanking.
        f.fake.route("POST", "/me/timeline/suggestions", FakeReply::json(500, "{}"));
        f.timeline().suggestSource(QStringLiteral("https://example.org/other"), QString(), QString());
        // The list keeps the earlier thanks, so the refusal must add exactly one message, the
        // error.
        QTRY_COMPARE(f.snacks, (QStringList{l10n::t("thanksInReview"), l10n::t("errSuggestUrl")}));
    }
};

PELARVINDE_TEST(GlobeTimelineTest)
#include "tst_globetimeline.moc"
