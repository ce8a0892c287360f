// The slideshow's screens against a fake service: the wizard's facets and hand-off, the
// shot picker's cap and public link, and the player's hold, steps and keys.
#include "fakeservice.h"
#include "manualclock.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "features/slideshow/slideshowplayerstate.h"
#include "features/slideshow/slideshowshotsstate.h"
#include "features/slideshow/slideshowwizardstate.h"
#include "l10n/uicopy.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>
#include <memory>

using testing::FakeReply;
using testing::FakeRequest;
using testing::FakeService;

namespace {

// The site always has a name and coordinates here, so turning globes on adds a globe for the first
// picked dive at each site.
DiveListItem viewDive(const QString &id, int day, const QString &site, std::optional<qint64> number = std::nullopt) {
    DiveListItem d;
    d.id = id;
    d.startedAt = Instant::fromMsecs(QDateTime(QDate(2024, 3, day), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());
    d.siteId = site;
    d.siteName = QStringLiteral("Site ") + site;
    d.siteLatitude = 12.1;
    d.siteLongitude = -68.2;
    d.number = number;
    // 18.04 m and 2520 s are values whose labels need work: the depth loses its decimals and the
    // time becomes 2520 / 60 = 42 minutes.
    d.maxDepthM = 18.04;
    d.durationS = 2520;
    return d;
}

DiveMediaItem viewMedia(const QString &id) {
    DiveMediaItem m;
    m.id = id;
    m.contentType = QStringLiteral("image/jpeg");
    m.scanStatus = QStringLiteral("clean");
    return m;
}

// The link for another selection comes first, and the matching one lists its dives in reverse.
// Taking the first item, or comparing the ids in order, would therefore give the wrong link.
const char *const slideshowTwoHeldLinks =
    R"({"items":[{"active":true,"id":"9","url":"https://pelarvinde.test/slideshows/other","selection":["x"]},)"
    R"({"active":true,"id":"7","url":"https://pelarvinde.test/slideshows/abc","selection":["d2","d1"]}]})";

// Every visible text at or under the item, one a line.
QString slideshowTextsUnder(QQuickItem *item) {
    // A hidden item ends its branch, so text below it is left out even if the child itself is
    // marked visible. A null item, as from a failed lookup, gives an empty string.
    if (!item || !item->isVisible()) return {};
    QString out;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty()) out += text.toString() + QLatin1Char('\n');
    for (QQuickItem *child : item->childItems())
        out += slideshowTextsUnder(child);
    return out;
}

Json bodyOf(const FakeRequest &request) {
    return Json::parse(request.body.toStdString());
}

// The shot picker's page in a test window, with a real client talking to the fake service. What
// the page asks of its surroundings is recorded in played, stills and copied instead of being
// carried out.
struct Shots {
    // `dives` dives of `photos` clean photos each, the first picked.
    Shots(int dives, int photos, const QString &existingLinks = QString::fromUtf8(R"({"items":[]})")) {
        // The service is started first because the client is built with its address.
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        // This is the answer loadLink reads further down, so existingLinks decides whether a test
        // begins with the link on or off.
        fake.route("GET", QStringLiteral("/me/slideshow-links"), FakeReply::json(200, existingLinks.toUtf8()));
        // The id comes as a number here and as a string in other answers. The tests expect later
        // updates at /me/slideshow-links/7 either way.
        fake.route("POST", QStringLiteral("/me/slideshow-links"),
                   FakeReply::json(200, R"({"active":true,"id":7,"url":"https://pelarvinde.test/slideshows/abc"})"));
        // The answer repeats the id from the path, so an update never seems to change which link
        // is held.
        fake.route("PUT", QStringLiteral("/me/slideshow-links/{id}"), [](const FakeRequest &r) {
            return FakeReply::json(200, QByteArray(R"({"active":true,"id":")") + r.params.value(QStringLiteral("id")).toUtf8() +
                                            R"(","url":"https://pelarvinde.test/slideshows/abc"})");
        });
        fake.route("DELETE", QStringLiteral("/me/slideshow-links/{id}"), FakeReply::empty(204));
        // The callbacks below capture this, so the fixture has to stay at the address where it was
        // built for as long as the state lives.
        SlideshowShotsState::Deps deps;
        deps.api = api.get();
        deps.session.accessToken = QStringLiteral("tok");
        deps.session.userId = QStringLiteral("u1");
        // Dive i is on day i, at its own site "si" and with number i. Photo 3 of dive 2 is "d2m3",
        // and the item names in the page are built from these ids. Separate sites mean one globe
        // for each picked dive.
        for (int i = 1; i <= dives; ++i) {
            const QString id = QStringLiteral("d%1").arg(i);
            deps.input.dives << viewDive(id, i, QStringLiteral("s%1").arg(i), i);
            for (int p = 1; p <= photos; ++p)
                deps.input.mediaByDive[id] << viewMedia(id + QStringLiteral("m%1").arg(p));
            deps.input.picks[id] = {id + QStringLiteral("m1")};
            // Bytes are handed over only for the first photo of a dive, which is also the picked
            // one.
            deps.input.photos.insert(id + QStringLiteral("m1"), QByteArray("jpeg"));
        }
        deps.input.title = QStringLiteral("Bonaire");
        // No player opens; the plan is kept so a test can count the plays and look at the slides.
        deps.openPlayer = [this](QString, SlideshowPlan plan) -> QCoro::Task<> {
            played << plan;
            co_return;
        };
        // Only the size is recorded, as the coordinates are the same for all dives. The fixed
        // bytes let a test recognise the still on a globe slide.
        deps.fetchSatelliteStill = [this](double, double, int w, int h) -> QCoro::Task<std::optional<QByteArray>> {
            stills << QSize(w, h);
            co_return QByteArray("still");
        };
        deps.copyText = [this](QString text) { copied << text; };
        deps.language = [] { return QStringLiteral("en"); };
        // The state has to exist before the page loads, because the page is handed a plain pointer
        // to it.
        state = std::make_unique<SlideshowShotsState>(std::move(deps));
        QVERIFY(harness.hostNavigator(&navigator));
        QVERIFY(harness.load(QStringLiteral("SlideshowShotsPage"),
                             {{QStringLiteral("state"), QVariant::fromValue(state.get())}}));
        // Loading the link is awaited so that a test starts with a known link state; settling then
        // lets the page show it.
        testing::await(state->loadLink());
        harness.settle();
    }

    QString snack() { return navigator.snackBars()->text(); }
    // Counts only requests for link 7. Creating a link goes to the collection path, so the tests
    // count POST separately.
    int count(const char *method) const { return fake.count(method, QStringLiteral("/me/slideshow-links/7")); }

    // The order of these members matters, since they are destroyed from last to first: the harness
    // with its page goes before the state the page points to, the state before the client it uses,
    // and the client before the service.
    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    AppNavigator navigator;
    std::unique_ptr<SlideshowShotsState> state;
    QList<SlideshowPlan> played;
    QList<QSize> stills;
    QStringList copied;
    testing::QmlHarness harness{QSize(1000, 3000)};
};

// Slide 1 has a short number and a depth, later slides a long number and no depth, so one plan
// covers both ways of labelling. With 0 slides the range stays unset.
SlideshowPlan viewPlan(int slides) {
    SlideshowPlan plan;
    plan.title = QStringLiteral("Bonaire");
    plan.diveCount = slides;
    for (int i = 1; i <= slides; ++i) {
        SlideshowSlide s;
        s.diveId = QStringLiteral("d%1").arg(i);
        s.key = QStringLiteral("m%1").arg(i);
        s.siteLabel = QStringLiteral("Salt Pier");
        s.number = i == 1 ? 7 : 1234;
        s.maxDepthM = i == 1 ? std::optional<double>(18.04) : std::nullopt;
        s.durationS = 2520;
        s.startedAt = Instant::fromMsecs(QDateTime(QDate(2024, 3, 12), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());
        plan.slides << s;
    }
    if (slides > 0) {
        plan.from = plan.slides.first().startedAt;
        // The slides share one start, so the end is moved three days on, from 12 to 15 March, to
        // give the title page a range with two different dates.
        plan.to = plan.slides.last().startedAt.addSecs(3 * 86400);
    }
    return plan;
}

// The player page with a clock that moves only when a test moves it, so hold times are exact and
// no test has to sit through them.
struct Player {
    explicit Player(int slides, bool reduceMotion = false)
        : state(viewPlan(slides), QStringLiteral("en"), clock, reduceMotion) {
        QVERIFY(harness.load(QStringLiteral("SlideshowPlayerPage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}));
        harness.settle();
    }
    // A second is 25 steps of 40 ms, so hold(3) makes 75 steps. Moving in small steps resembles
    // running frames, where one big jump could pass several page turns at once.
    void hold(int seconds) {
        for (int i = 0; i < seconds * 25; ++i)
            clock.advanceMs(40);
        harness.settle();
    }
    // The clock is declared before the state because the state receives it while being
    // constructed, and it must also outlive the state. The harness comes last so its page is gone
    // before the state is.
    testing::ManualClock clock;
    SlideshowPlayerState state;
    testing::QmlHarness harness{QSize(1280, 720), true};
};

} // namespace

class SlideshowViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Many checks compare the page's text with l10n::t, so the language is bound once before the
    // first test runs.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // 40 picks: one more is refused; the cap line and the warning show.
    void theCapRefusesAFortyFirstShot() {
        Shots s(10, 5);
        // The ten dives start with one pick each. Adding photos 2 to 4 gives 10 + 30 = 40 and
        // leaves the fifth photo of a dive free for the attempt that must fail.
        for (int i = 1; i <= 10; ++i)
            for (int m = 2; m <= 4; ++m)
                QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d%1-d%1m%2").arg(i).arg(m)));
        QCOMPARE(s.state->count(), 40);
        // The warning is already up when the count reaches 40, not only when a further shot is
        // refused.
        QVERIFY(s.harness.isShown(QStringLiteral("slideshow-over-cap")));
        QCOMPARE(s.harness.text(QStringLiteral("slideshow-cap")), l10n::t("slideshowCap", {{"count", "40"}, {"max", "40"}}));
        // The chip can still be clicked at the cap, so the click itself succeeds. The refusal
        // shows in the unchanged count, the message and the chip staying unselected.
        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d1-d1m5")));
        QCOMPARE(s.state->count(), 40);
        QCOMPARE(s.snack(), l10n::t("slideshowOverCap"));
        QVERIFY(!s.harness.property(QStringLiteral("slideshow-shot-d1-d1m5"), "selected").toBool());
        // Removing is always possible.
        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d1-d1m2")));
        // One below the cap the warning has to go away again.
        QCOMPARE(s.state->count(), 39);
        QVERIFY(!s.harness.isShown(QStringLiteral("slideshow-over-cap")));
    }

    // Each shot shows its photo: the one handed over, else its small picture from the
    // service; a tap on the photo picks it as the chip does.
    void eachShotShowsItsPhoto() {
        // This test opens the page through showSlideshowShotsPage with empty hooks instead of the
        // Shots fixture, so the loading of pictures goes the way it does in the program.
        FakeService fake;
        QVERIFY(fake.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, options);
        fake.route("GET", QStringLiteral("/me/slideshow-links"), FakeReply::json(200, R"({"items":[]})"));
        fake.route("GET", QStringLiteral("/media/{id}/content"), FakeReply::text(200, testing::pngBytes(60, 40), "image/png"));
        // Ids of this run alone: the client keeps the bytes it read on disk.
        const QString m1 = QStringLiteral("m1-%1").arg(QDateTime::currentMSecsSinceEpoch());
        const QString m2 = QStringLiteral("m2-%1").arg(QDateTime::currentMSecsSinceEpoch());
        SlideshowShotsInput input;
        input.dives << viewDive(QStringLiteral("d1"), 1, QStringLiteral("s1"), 1);
        input.mediaByDive[QStringLiteral("d1")] << viewMedia(m1) << viewMedia(m2);
        // The first photo is picked and comes with its bytes; the second is neither, so it has to
        // be fetched and is free to be picked by a tap.
        input.picks[QStringLiteral("d1")] = {m1};
        input.photos.insert(m1, testing::pngBytes(60, 40, Qt::darkYellow));
        input.title = QStringLiteral("Bonaire");
        Session session;
        session.accessToken = QStringLiteral("tok");
        testing::QmlHarness harness{QSize(1000, 900)};
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        // The current navigator is shared by the whole program, so the old one is kept and put
        // back at the end; otherwise later tests would be left with a pointer to a destroyed
        // local.
        AppNavigator *previous = AppNavigator::current();
        AppNavigator::setCurrent(&navigator);
        // The task stays unfinished while the page is open, so it is held here and not awaited.
        // Awaiting it at this point would block the test before it could look at the page.
        QCoro::Task<> shown = showSlideshowShotsPage(&api, session, input, SlideshowHooks());
        for (const QString &media : {m1, m2}) {
            const QString picture = QStringLiteral("slideshow-shot-picture-d1-") + media;
            // Pictures arrive asynchronously, the second one over HTTP, so the test polls until
            // the image is there, visible and loaded.
            QVERIFY2(harness.waitFor([&] {
                QQuickItem *image = harness.find(picture);
                return image && harness.isShown(picture) && image->property("status").toInt() == 1;
            }),
                     qPrintable(picture));
        }
        // Only the photo that came without bytes was asked for, and as the small picture.
        const auto asked = fake.requests("GET", QStringLiteral("/media/") + m2 + QStringLiteral("/content"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("variant")), QStringLiteral("thumb"));
        // Bytes that were handed over must not be fetched a second time.
        QCOMPARE(fake.count("GET", QStringLiteral("/media/") + m1 + QStringLiteral("/content")), 0);
        const QString chip = QStringLiteral("slideshow-shot-d1-") + m2;
        QVERIFY(!harness.property(chip, "selected").toBool());
        // The tap goes to the picture, while the result is read from the chip, which shows that
        // both work on the same pick.
        QVERIFY(harness.click(QStringLiteral("slideshow-shot-thumb-d1-") + m2));
        QVERIFY(harness.waitFor([&] { return harness.property(chip, "selected").toBool(); }));
        navigator.closeAll();
        AppNavigator::setCurrent(previous);
        // The page's task has the client's address, so it must finish before the locals of this
        // test are destroyed.
        QVERIFY(harness.waitFor([&] { return shown.isReady(); }));
    }

    // The arrows of a dive's picks: the first cannot go earlier; moving reorders the plan.
    void movingShots() {
        // A dive with a single pick has nothing to reorder, so its arrows are not shown at all.
        Shots s(1, 3);
        QVERIFY(!s.harness.isShown(QStringLiteral("slideshow-shot-up-d1-d1m1")));
        // A new pick is added at the end, giving m1, m3. Now the arrows appear, and the first
        // pick's is visible but disabled.
        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d1-d1m3")));
        QVERIFY(s.harness.isShown(QStringLiteral("slideshow-shot-up-d1-d1m1")));
        QVERIFY(!s.harness.find(QStringLiteral("slideshow-shot-up-d1-d1m1"))->isEnabled());
        // Moving m3 up swaps the two, so m3 becomes the pick that cannot go any earlier.
        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-up-d1-d1m3")));
        QCOMPARE(s.state->picks().value(QStringLiteral("d1")), QStringList({"d1m3", "d1m1"}));
        QVERIFY(!s.harness.find(QStringLiteral("slideshow-shot-up-d1-d1m3"))->isEnabled());
    }

    // Link on: each toggle, move and globe change sends one update with the new slides;
    // the aspect sends nothing; off sends one delete.
    void theLinkFollowsEveryChange() {
        // Two dives with one pick each, so the link is created with two slides. The counts below
        // grow from there: 3 with another photo, 5 with globes.
        Shots s(2, 2);
        QVERIFY(s.harness.click(QStringLiteral("slideshow-make-link")));
        QVERIFY(s.harness.waitForShown(QStringLiteral("slideshow-link-ready")));
        QCOMPARE(s.harness.text(QStringLiteral("slideshow-link-url")), QStringLiteral("https://pelarvinde.test/slideshows/abc"));
        const auto posts = s.fake.requests("POST", QStringLiteral("/me/slideshow-links"));
        QCOMPARE(posts.size(), 1);
        const Json created = bodyOf(posts.first());
        QVERIFY(created["title"] == "Bonaire");
        QVERIFY(created["slides"].size() == 2u);
        // The selection sent is the list of dive ids, which is what a held link is matched by when
        // the picker is opened again.
        QVERIFY(created["selection"] == Json::array({"d1", "d2"}));

        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d1-d1m2")));
        QVERIFY(s.fake.waitForRequests(3));
        QVERIFY(s.harness.waitFor([&] { return s.count("PUT") == 1; }));
        // The update carries the whole set of slides, not just the change: d1m1, d1m2 and d2m1.
        QVERIFY(bodyOf(s.fake.requests("PUT", QStringLiteral("/me/slideshow-links/7")).last())["slides"].size() == 3u);
        // The aspect is changed right before the globe. If it sent an update of its own, the count
        // would go to 3 instead of 2.
        QVERIFY(s.harness.click(QStringLiteral("slideshow-aspect-916")));
        QVERIFY(s.harness.click(QStringLiteral("slideshow-globe")));
        QVERIFY(s.harness.waitFor([&] { return s.count("PUT") == 2; }));
        const Json withGlobes = bodyOf(s.fake.requests("PUT", QStringLiteral("/me/slideshow-links/7")).last());
        // Three photos plus a globe for each of the two sites. The first slide is the globe of the
        // first dive's site.
        QVERIFY(withGlobes["slides"].size() == 5u);
        QVERIFY(withGlobes["slides"][0]["kind"] == "globe");
        // A late extra update would arrive after the wait above has ended, so the count is checked
        // again after a short pause.
        QTest::qWait(100);
        QCOMPARE(s.count("PUT"), 2);

        QVERIFY(s.harness.click(QStringLiteral("slideshow-copy-link")));
        QCOMPARE(s.copied, QStringList{QStringLiteral("https://pelarvinde.test/slideshows/abc")});
        QCOMPARE(s.snack(), l10n::t("copied"));
        s.navigator.snackBars()->dismiss();

        // The same switch turns the link off. The link box has to disappear as well, and the
        // switch has to end up unchecked.
        QVERIFY(s.harness.click(QStringLiteral("slideshow-make-link")));
        QVERIFY(s.harness.waitFor([&] { return s.count("DELETE") == 1; }));
        QVERIFY(s.harness.waitFor([&] { return !s.harness.isShown(QStringLiteral("slideshow-link-ready")); }));
        QVERIFY(s.harness.waitFor([&] { return s.snack() == l10n::t("slideshowLinkOff"); }));
        QVERIFY(!s.harness.property(QStringLiteral("slideshow-make-link"), "checked").toBool());
    }

    // Changes made while an update is on its way go out after it, one at a time, the last
    // one carrying the latest slides.
    void updatesGoOutOneAtATime() {
        // The service already holds a link for these three dives, listed in reverse, so the link
        // is on from the start and no click is needed to create it.
        Shots s(3, 2, QString::fromUtf8("{\"items\":[{\"active\":true,\"id\":7,\"url\":\"https://pelarvinde.test/slideshows/abc\",\"selection\":[\"d3\",\"d2\",\"d1\"]}]}"));
        QVERIFY(s.state->linkOn());
        // The first update's answer held back: the later changes wait for the update on its
        // way, however long the clicks take.
        const auto held = std::make_shared<testing::ReplyGate>();
        // The answer and the test share the gate: the service holds the reply back until the test
        // opens it, which keeps the first update on its way for as long as needed.
        FakeReply answer = FakeReply::json(200, "{\"active\":true,\"id\":\"7\",\"url\":\"https://pelarvinde.test/slideshows/abc\"}");
        answer.gate = held;
        // This takes the place of the fixture's route and has to be set before the first click, or
        // the first update would be answered at once.
        s.fake.route("PUT", QStringLiteral("/me/slideshow-links/{id}"), answer);
        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d1-d1m2")));
        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d2-d2m2")));
        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d3-d3m2")));
        QVERIFY(s.harness.waitFor([&] { return s.count("PUT") == 1; }, 5000));
        // With the gate still closed, a second update sent too early would have time to arrive and
        // be counted here.
        QTest::qWait(200);
        QCOMPARE(s.count("PUT"), 1);
        held->open();
        // Three changes lead to two updates: the first is held, and the changes made meanwhile go
        // out together in the second. Waiting for linkBusy to fall as well makes sure the second
        // has been answered.
        QVERIFY(s.harness.waitFor([&] { return s.count("PUT") == 2 && !s.state->property("linkBusy").toBool(); }, 5000));
        // The pause gives a needless third update time to show itself.
        QTest::qWait(400);
        QCOMPARE(s.count("PUT"), 2);
        // Three dives with both photos picked make 6 slides, so the last update contains the
        // changes made during the wait.
        QVERIFY(bodyOf(s.fake.requests("PUT", QStringLiteral("/me/slideshow-links/7")).last())["slides"].size() == 6u);
    }

    // Reopened, the picker shows the link the service holds for these dives and can
    // withdraw it; another selection's link is the fallback only when none matches.
    void theHeldLinkIsShownAndCanBeRevoked() {
        Shots s(2, 1, QString::fromUtf8(slideshowTwoHeldLinks));
        QVERIFY(s.harness.isShown(QStringLiteral("slideshow-link-ready")));
        // Link 9 comes first in the answer, but 7 is the one made for d1 and d2.
        QCOMPARE(s.state->linkId(), std::optional<QString>(QStringLiteral("7")));
        QVERIFY(s.harness.property(QStringLiteral("slideshow-make-link"), "checked").toBool());
        QVERIFY(s.harness.click(QStringLiteral("slideshow-make-link")));
        QVERIFY(s.harness.waitFor([&] { return s.count("DELETE") == 1; }));
        // Turning off a link found at the service must work without creating one first.
        QCOMPARE(s.fake.count("POST", QStringLiteral("/me/slideshow-links")), 0);
        QVERIFY(s.harness.waitFor([&] { return !s.harness.isShown(QStringLiteral("slideshow-link-ready")); }));

        // The only held link is for dive "x", which this picker does not show. With no match, that
        // link is taken rather than none.
        Shots fallback(1, 1, QString::fromUtf8("{\"items\":[{\"active\":true,\"id\":\"9\",\"url\":\"https://pelarvinde.test/slideshows/other\",\"selection\":[\"x\"]}]}"));
        QCOMPARE(fallback.state->linkId(), std::optional<QString>(QStringLiteral("9")));
    }

    void aFailedDeleteLeavesTheLinkOn() {
        Shots s(1, 1, QString::fromUtf8("{\"items\":[{\"active\":true,\"id\":\"7\",\"url\":\"https://pelarvinde.test/slideshows/abc\",\"selection\":[\"d1\"]}]}"));
        // Replaces the fixture's successful delete with a server error.
        s.fake.route("DELETE", QStringLiteral("/me/slideshow-links/{id}"), FakeReply::json(500, "{}"));
        QVERIFY(s.harness.click(QStringLiteral("slideshow-make-link")));
        QVERIFY(s.harness.waitFor([&] { return s.snack() == l10n::t("errDiveSave"); }));
        QVERIFY(s.state->linkOn());
        // Checking the state is not enough: the click was on the switch itself, so it must be seen
        // to stand at on again after the failure.
        QVERIFY(s.harness.waitFor([&] { return s.harness.property(QStringLiteral("slideshow-make-link"), "checked").toBool(); }));
        QVERIFY(s.harness.isShown(QStringLiteral("slideshow-link-ready")));
    }

    void nothingToShowSendsNothing() {
        Shots s(1, 1);
        // Takes away the only pick, so there are no slides left to send or play.
        QVERIFY(s.harness.click(QStringLiteral("slideshow-shot-d1-d1m1")));
        QVERIFY(s.harness.click(QStringLiteral("slideshow-make-link")));
        QVERIFY(s.harness.waitFor([&] { return s.snack() == l10n::t("slideshowEmpty"); }));
        // The empty selection is caught before a request is made, and the switch does not stay on.
        QCOMPARE(s.fake.count("POST", QStringLiteral("/me/slideshow-links")), 0);
        QVERIFY(!s.harness.property(QStringLiteral("slideshow-make-link"), "checked").toBool());
        QVERIFY(s.harness.click(QStringLiteral("slideshow-play")));
        // Play does nothing without slides, and no player is opened.
        QVERIFY(s.played.isEmpty());
    }

    // Portrait stills for each site with picks, fetched once across plays.
    void playingFetchesStillsOnce() {
        Shots s(2, 1);
        // The portrait shape is chosen before playing because it decides the size asked for: 720
        // by 1280.
        QVERIFY(s.harness.click(QStringLiteral("slideshow-aspect-916")));
        QVERIFY(s.harness.click(QStringLiteral("slideshow-globe")));
        QVERIFY(s.harness.click(QStringLiteral("slideshow-play")));
        QVERIFY(s.harness.waitFor([&] { return s.played.size() == 1; }));
        // One still for each of the two sites, both in portrait.
        QCOMPARE(s.stills, QList<QSize>({QSize(720, 1280), QSize(720, 1280)}));
        // Two globes and two photos. A globe slide comes first, so its image is the fetched still.
        QCOMPARE(s.played.first().slides.size(), 4);
        QCOMPARE(s.played.first().slides.first().image, std::optional<QByteArray>("still"));
        // The button is disabled while a play is being prepared, so the test waits for it before
        // clicking again.
        QVERIFY(s.harness.waitFor([&] { return s.harness.find(QStringLiteral("slideshow-play"))->isEnabled(); }));
        QVERIFY(s.harness.click(QStringLiteral("slideshow-play")));
        QVERIFY(s.harness.waitFor([&] { return s.played.size() == 2; }));
        // The second play uses the stills it already has, so the number of fetches stays at two.
        QCOMPARE(s.stills.size(), 2);
        QVERIFY(s.harness.click(QStringLiteral("slideshow-export")));
        QVERIFY(s.harness.waitFor([&] { return s.snack() == l10n::t("slideshowExportWeb"); }));
    }

    // Held 4 s each; the last page pauses and nothing wraps.
    void thePlayerHoldsAndPausesOnTheLastPage() {
        // Two slides make three pages, as the title page comes first at index 0. This is why the
        // progress reads "1 / 3".
        Player p(2);
        QCOMPARE(p.harness.text(QStringLiteral("slideshow-progress")), QStringLiteral("1 / 3"));
        QCOMPARE(p.harness.text(QStringLiteral("slideshow-title")), QStringLiteral("Bonaire"));
        QCOMPARE(p.harness.text(QStringLiteral("slideshow-counts")), l10n::t("slideshowSummary", {{"photos", "2"}, {"dives", "2"}}));
        QVERIFY(p.harness.text(QStringLiteral("slideshow-range")).contains(QStringLiteral(" – ")));
        // The test waits until the player is running before it moves the clock, so the seconds
        // that follow all count towards the first page's hold.
        QVERIFY(p.harness.waitFor([&] { return p.state.running(); }));
        // Three seconds are not enough; the fourth completes the hold and turns the page.
        p.hold(3);
        QCOMPARE(p.state.index(), 0);
        p.hold(1);
        QCOMPARE(p.state.index(), 1);
        QCOMPARE(p.harness.text(QStringLiteral("slideshow-progress")), QStringLiteral("2 / 3"));
        p.hold(4);
        QCOMPARE(p.state.index(), 2);
        // When the hold of the last page runs out, the player pauses instead of going on or back
        // to the start.
        p.hold(4);
        QCOMPARE(p.state.index(), 2);
        QVERIFY(p.state.paused());
        QVERIFY(!p.harness.find(QStringLiteral("slideshow-next"))->isEnabled());
        // Twice the hold time passes and the page stays, so the pause is lasting.
        p.hold(8);
        QCOMPARE(p.state.index(), 2);
    }

    void theHoldClampsAndRestarts() {
        Player p(3);
        QVERIFY(p.harness.waitFor([&] { return p.state.running(); }));
        // Three of the four seconds are used up before the hold changes. If that time were kept,
        // the page would turn too early in the next step.
        p.hold(3);
        QVERIFY(p.harness.click(QStringLiteral("slideshow-hold-faster")));
        QCOMPARE(p.harness.text(QStringLiteral("slideshow-hold")), l10n::t("slideshowHoldValue", {{"seconds", "5"}}));
        // The slide starts its hold again with the new time.
        p.hold(4);
        // Seven seconds have gone by in total, but only four since the change, so the 5-second
        // hold is not over yet.
        QCOMPARE(p.state.index(), 0);
        p.hold(1);
        QCOMPARE(p.state.index(), 1);
        // Six steps down from 5 would go below zero, but the hold stops at 2 and its button is
        // disabled there.
        for (int i = 0; i < 6; ++i)
            p.state.nudgeHold(-1);
        QCOMPARE(p.state.holdSeconds(), 2);
        QVERIFY(!p.harness.find(QStringLiteral("slideshow-hold-slower"))->isEnabled());
        // Nine steps up from 2 would give 11; the hold stops at 8, with the other button disabled.
        for (int i = 0; i < 9; ++i)
            p.state.nudgeHold(1);
        QCOMPARE(p.state.holdSeconds(), 8);
        QVERIFY(!p.harness.find(QStringLiteral("slideshow-hold-faster"))->isEnabled());
    }

    // Keys: arrows step (clamped), Space pauses and stepping keeps it paused, Escape closes.
    void theKeyboard() {
        Player p(2);
        QVERIFY(p.harness.waitFor([&] { return p.state.running(); }));
        // On the title page there is nothing before it, so Left leaves the index at 0.
        p.harness.press(Qt::Key_Left);
        QCOMPARE(p.state.index(), 0);
        p.harness.press(Qt::Key_Right);
        QCOMPARE(p.state.index(), 1);
        p.harness.press(Qt::Key_Space);
        QVERIFY(p.state.paused());
        QVERIFY(!p.state.running());
        // Stepping by hand while paused changes the page but must not start the timer again.
        p.harness.press(Qt::Key_Right);
        QCOMPARE(p.state.index(), 2);
        QVERIFY(p.state.paused());
        // The last page is the end for the keys too; Right does not wrap round to the title.
        p.harness.press(Qt::Key_Right);
        QCOMPARE(p.state.index(), 2);
        p.hold(10);
        QCOMPARE(p.state.index(), 2);
        // The spy is set up before the key press so the signal is not missed. The state only asks
        // to be closed; closing is left to whoever opened the player.
        QSignalSpy closing(&p.state, &SlideshowPlayerState::closeRequested);
        p.harness.press(Qt::Key_Escape);
        QCOMPARE(closing.size(), 1);
    }

    void underReducedMotionNothingAdvances() {
        Player p(2, true);
        // Ten seconds would be enough for more than two holds of 4 s, yet the title page stays.
        p.hold(10);
        QCOMPARE(p.state.index(), 0);
        // The remaining part stays full in the state and in the page's bar, because no time is
        // being counted.
        QCOMPARE(p.state.remaining(), 1.0);
        QCOMPARE(p.harness.property(QStringLiteral("slideshow-remain"), "part").toDouble(), 1.0);
        // Only the automatic advance is off; stepping by hand still works.
        QVERIFY(p.harness.click(QStringLiteral("slideshow-next")));
        QCOMPARE(p.state.index(), 1);
    }

    void aSlideShowsItsDive() {
        Player p(2);
        // Page 1 is the first slide, since the title page has index 0. The item is then found by
        // the slide's key, m1.
        p.state.go(1);
        p.harness.settle();
        QVERIFY(p.harness.waitForShown(QStringLiteral("slideshow-slide-m1")));
        const QString shown = slideshowTextsUnder(p.harness.find(QStringLiteral("slideshow-slide-m1")));
        // The number 7 is padded to three digits, and the depth and time are rounded for display:
        // 18.04 becomes "18 m" and 2520 s becomes "42 min".
        QVERIFY2(shown.contains(QStringLiteral("#007")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("18 m")));
        QVERIFY(shown.contains(QStringLiteral("42 min")));
        p.state.go(2);
        p.harness.settle();
        QVERIFY(p.harness.waitForShown(QStringLiteral("slideshow-slide-m2")));
        const QString second = slideshowTextsUnder(p.harness.find(QStringLiteral("slideshow-slide-m2")));
        // A number of four digits is shown as it is, and the missing depth gives a dash instead of
        // an empty space.
        QVERIFY2(second.contains(QStringLiteral("#1234")) && second.contains(QStringLiteral("—")), qPrintable(second));
    }

    void labels() {
        QCOMPARE(slideshowDepthLabel(std::nullopt), QStringLiteral("—"));
        // 18.02 has no tenths worth showing and becomes a whole number, while 18.5 keeps its
        // decimal.
        QCOMPARE(slideshowDepthLabel(18.02), QStringLiteral("18 m"));
        QCOMPARE(slideshowDepthLabel(18.5), QStringLiteral("18.5 m"));
        // Noon by the local clock, whose day the label gives in any zone.
        const Instant when = Instant::fromMsecs(QDateTime(QDate(2024, 3, 12), QTime(12, 0)).toMSecsSinceEpoch());
        // The language decides the order of day and month as well as the month's name.
        QCOMPARE(slideshowDateLabel(when, QStringLiteral("en")), QStringLiteral("Mar 12, 2024"));
        QCOMPARE(slideshowDateLabel(when, QString()), QStringLiteral("12 mrt 2024"));
    }

    void emptyPlanShowsOnlyTheTitle() {
        // With no slides the title page is both first and last, so neither button has anywhere to
        // go, and the unset range is not shown.
        Player p(0);
        QCOMPARE(p.harness.text(QStringLiteral("slideshow-progress")), QStringLiteral("1 / 1"));
        QVERIFY(!p.harness.find(QStringLiteral("slideshow-prev"))->isEnabled());
        QVERIFY(!p.harness.find(QStringLiteral("slideshow-next"))->isEnabled());
        QVERIFY(!p.harness.isShown(QStringLiteral("slideshow-range")));
        // The title page is still held like any other. When its 4 seconds are over it is treated
        // as the last page and the player pauses.
        QVERIFY(p.harness.waitFor([&] { return p.state.running(); }));
        p.hold(4);
        QVERIFY(p.state.paused());
    }
};

PELARVINDE_TEST(SlideshowViewsTest)
#include "tst_slideshowviews.moc"
