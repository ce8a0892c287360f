// The slideshow wizard against a fake service: a trip whose dives lie past the first page
// of the logbook, the cap of dives handed on, the facets of pick mode and the title.
#include "fakeservice.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"
#include "features/slideshow/slideshowwizardstate.h"
#include "l10n/uicopy.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

using testing::FakeReply;
using testing::FakeRequest;
using testing::FakeService;

namespace {

// Brings the wizard page up on a fake service and finishes its load inside the constructor, so a
// test starts from a loaded page. The service invents the logbook from two numbers, and `handed`
// collects what the wizard passes on to the shots. The lambdas capture `this`, so the object has
// to stay where it was built.
struct Wizard {
    // `dives` dives in the logbook; those from `tripFrom` on (1-based) belong to trip t1.
    Wizard(int dives, int tripFrom, SlideshowOpening opening) {
        // The server has to run first, because its base URL goes into the options of the API
        // client.
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        // Serves one page of the logbook by offset and limit. With 250 dives, offset 200 and limit
        // 200 the loop runs from 201 to 250. A request without a limit reads as 0 and gets an
        // empty page.
        fake.route("GET", QStringLiteral("/dives"), [dives, tripFrom](const FakeRequest &r) {
            const int offset = r.query.queryItemValue(QStringLiteral("offset")).toInt();
            const int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt();
            QJsonArray items;
            for (int i = offset + 1; i <= std::min(dives, offset + limit); ++i) {
                // Ids are padded to three digits, so dive 1 is d001. Odd dives are at s1 and even
                // ones at s2; multiples of three were dived with b2, the others with b1. The facet
                // counts further down rest on this pattern.
                QJsonObject d{{"id", QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0'))},
                              {"started_at", QDateTime(QDate(2023, 1, 1), QTime(9, 0), Qt::UTC).addDays(i).toString(Qt::ISODate)},
                              {"number", i},
                              {"site_id", i % 2 ? "s1" : "s2"},
                              {"site_name", i % 2 ? "Salt Pier" : "Karpata 12"},
                              {"buddy_ids", QJsonArray{i % 3 ? "b1" : "b2"}}};
                // A `tripFrom` beyond `dives` leaves the trip without a single dive.
                if (i >= tripFrom) d.insert("trip_id", "t1");
                items.append(d);
            }
            // `total` is the size of the whole logbook, not of this page, so a short page can be
            // told from the end.
            return FakeReply::json(200, QJsonDocument(QJsonObject{{"items", items}, {"total", dives}}).toJson());
        });
        fake.route("GET", QStringLiteral("/categories"), FakeReply::json(200, R"({"items":[{"id":"c1","name":"Wrecks"}]})"));
        // The trip's own count of 12 is fixed and independent of the dives served above.
        fake.route("GET", QStringLiteral("/trips"),
                   FakeReply::json(200, R"({"items":[{"id":"t1","name":"Reef week","dive_count":12,"started_on":"2023-08-01","ended_on":"2023-08-09"}]})"));
        fake.route("GET", QStringLiteral("/sites/mine"),
                   FakeReply::json(200, R"({"items":[{"id":"s1","name":"Salt Pier"},{"id":"s2","name":"Karpata 12"}]})"));
        fake.route("GET", QStringLiteral("/buddies"), FakeReply::json(200, R"({"items":[{"id":"b1","name":"Lotte"},{"id":"b2","name":"Bo"}]})"));
        // Gives any dive a single clean photo whose id comes from the dive's, so d231 owns d231-p.
        fake.route("GET", QStringLiteral("/media"), [](const FakeRequest &r) {
            const QString dive = r.query.queryItemValue(QStringLiteral("entity_id"));
            return FakeReply::json(200, QString::fromUtf8(R"([{"id":"%1-p","content_type":"image/jpeg","scan_status":"clean"}])")
                                            .arg(dive)
                                            .toUtf8());
        });
        fake.route("GET", QStringLiteral("/media/{id}/content"), FakeReply::text(200, "jpeg", "image/jpeg"));
        SlideshowWizardState::Deps deps;
        deps.api = api.get();
        deps.session.accessToken = QStringLiteral("tok");
        deps.session.userId = QStringLiteral("u1");
        deps.opening = std::move(opening);
        // Takes the place of opening the shots: it notes the input and finishes at once, so
        // `handed.size()` counts how often the wizard moved on.
        deps.openShots = [this](SlideshowShotsInput input) -> QCoro::Task<> {
            handed << input;
            co_return;
        };
        state = std::make_unique<SlideshowWizardState>(std::move(deps));
        // A QVERIFY that fails here returns from the constructor only; the test body then still
        // runs, on a page that was not loaded.
        QVERIFY(harness.hostNavigator(&navigator));
        QVERIFY(harness.load(QStringLiteral("SlideshowWizardPage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}}));
        testing::await(state->load());
        harness.settle();
    }

    // Members are destroyed in reverse order: the harness with its page goes before the state
    // shown on it, the state before the API client it points to, and the client before the server.
    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    AppNavigator navigator;
    std::unique_ptr<SlideshowWizardState> state;
    QList<SlideshowShotsInput> handed;
    testing::QmlHarness harness{QSize(1000, 3000)};
};

// With `skipToShots` set the wizard moves on when its load is done, without a click on the next
// button.
SlideshowOpening tripOpening() {
    SlideshowOpening o;
    o.tripId = QStringLiteral("t1");
    o.title = QStringLiteral("Reef week");
    o.skipToShots = true;
    return o;
}

} // namespace

class SlideshowWizardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // The trip's dives lie past the first 200 of the logbook; the wizard goes on by itself.
    void aTripPastTheFirstPageGoesStraightToTheShots() {
        // Dives 231 to 250 make the 20 expected below, and all of them lie on the second page.
        Wizard w(250, 231, tripOpening());
        QVERIFY(w.harness.waitFor([&] { return w.handed.size() == 1; }));
        const SlideshowShotsInput &in = w.handed.first();
        QCOMPARE(in.dives.size(), 20);
        QCOMPARE(in.dives.first().id, QStringLiteral("d231"));
        QCOMPARE(in.title, QStringLiteral("Reef week"));
        // `picks` leads from a dive id to its photo ids, `photos` from a photo id to the bytes.
        QCOMPARE(in.picks.value(QStringLiteral("d231")), QStringList{QStringLiteral("d231-p")});
        QCOMPARE(in.photos.value(QStringLiteral("d231-p")), QByteArray("jpeg"));
        QVERIFY(in.rangeStart && in.rangeEnd);
        QCOMPARE(w.fake.count("GET", QStringLiteral("/dives")), 2);
        QVERIFY(w.harness.isShown(QStringLiteral("slideshow-trip-card")));
        QVERIFY(!w.harness.isShown(QStringLiteral("slideshow-block-trip")));
        QVERIFY(w.harness.waitFor([&] { return w.harness.find(QStringLiteral("slideshow-shots"))->isEnabled(); }));
    }

    void atMostEightyDivesReachTheShots() {
        // Dives 26 to 120 are 95 in the trip. The cap keeps the first 80, d026 to d105, and drops
        // the last fifteen.
        Wizard w(120, 26, tripOpening());
        QVERIFY(w.harness.waitFor([&] { return w.handed.size() == 1; }));
        QCOMPARE(w.handed.first().dives.size(), 80);
        QCOMPARE(w.handed.first().dives.last().id, QStringLiteral("d105"));
        // Photos are listed once per dive handed on, so the fifteen dropped dives cost no request.
        QCOMPARE(w.fake.count("GET", QStringLiteral("/media")), 80);
    }

    // A trip without dives: the card says so and the next button refuses.
    void aTripWithoutDives() {
        SlideshowOpening o = tripOpening();
        o.skipToShots = false;
        Wizard w(5, 99, o);
        QVERIFY(w.harness.isShown(QStringLiteral("slideshow-trip-empty")));
        // The line takes its 12 from the trip record, even though no dive of the trip was found.
        QVERIFY(w.harness.text(QStringLiteral("slideshow-trip-line")).startsWith(l10n::t("slideshowTripDives", {{"count", "12"}})));
        QVERIFY(w.harness.click(QStringLiteral("slideshow-shots")));
        QVERIFY(w.harness.waitFor([&] { return w.navigator.snackBars()->text() == l10n::t("slideshowTripAssign"); }));
        QVERIFY(w.handed.isEmpty());
    }

    // Pick mode: nothing chosen picks nothing; a site ticks its dives; a buddy narrows them;
    // the title names both; the query filters rows only.
    void pickModeFacets() {
        Wizard w(6, 99, SlideshowOpening());
        QVERIFY(w.harness.isShown(QStringLiteral("slideshow-block-trip")));
        QCOMPARE(w.harness.text(QStringLiteral("slideshow-summary")), l10n::t("slideshowSummary", {{"photos", "0"}, {"dives", "0"}}));
        QVERIFY(w.harness.click(QStringLiteral("slideshow-shots")));
        QVERIFY(w.harness.waitFor([&] { return w.navigator.snackBars()->text() == l10n::t("slideshowEmpty"); }));

        // Of the six dives, d001, d003 and d005 are at s1.
        QVERIFY(w.harness.click(QStringLiteral("slideshow-pick-site-s1")));
        QCOMPARE(w.state->selectedDives().size(), 3);
        QVERIFY(w.harness.property(QStringLiteral("slideshow-select-dive-d001"), "checked").toBool());
        QVERIFY(w.harness.waitFor([&] { return !w.harness.isShown(QStringLiteral("slideshow-select-dive-d002")); }));
        // Buddy b1 was on dives 1, 2, 4 and 5; together with the site that leaves d001 and d005,
        // as d003 was dived with b2.
        QVERIFY(w.harness.click(QStringLiteral("slideshow-pick-buddy-b1")));
        QStringList ids;
        for (const DiveListItem &d : w.state->selectedDives())
            ids << d.id;
        QCOMPARE(ids, QStringList({"d001", "d005"}));
        QCOMPARE(w.state->title(), QStringLiteral("Salt Pier · Lotte"));
        QVERIFY(w.harness.click(QStringLiteral("slideshow-select-dive-d005")));
        QCOMPARE(w.state->selectedDives().size(), 1);

        // A second click on a facet takes it back. Clearing both also undoes the single untick of
        // d005.
        QVERIFY(w.harness.click(QStringLiteral("slideshow-pick-site-s1")));
        QVERIFY(w.harness.click(QStringLiteral("slideshow-pick-buddy-b1")));
        // No facet left: every dive is ticked again.
        QCOMPARE(w.state->selectedDives().size(), 6);
        QVERIFY(w.harness.click(QStringLiteral("slideshow-select-none")));
        // "12" occurs in the site name "Karpata 12", so the rows of the even dives stay and those
        // at Salt Pier go.
        QVERIFY(w.harness.type(QStringLiteral("slideshow-selection-query"), QStringLiteral("12")));
        QVERIFY(w.harness.waitFor([&] { return !w.harness.isShown(QStringLiteral("slideshow-select-dive-d001")); }));
        QVERIFY(w.harness.isShown(QStringLiteral("slideshow-select-dive-d002")));

        // Select all ticks just the rows the query leaves, d002, d004 and d006, hence three and
        // not six.
        QVERIFY(w.harness.click(QStringLiteral("slideshow-select-all")));
        QCOMPARE(w.state->selectedDives().size(), 3);
        QVERIFY(w.harness.click(QStringLiteral("slideshow-shots")));
        QVERIFY(w.harness.waitFor([&] { return w.handed.size() == 1; }));
        QCOMPARE(w.handed.first().title, l10n::t("slideshow"));
    }

    void withoutATokenNothingLoads() {
        // The first wizard is here for its service and client. Its own load has already made
        // requests, so the log is cleared before the state without a token is tried.
        Wizard w(3, 99, SlideshowOpening());
        SlideshowWizardState::Deps deps;
        deps.api = w.api.get();
        SlideshowWizardState signedOut(std::move(deps));
        w.fake.clearLog();
        testing::await(signedOut.load());
        QCOMPARE(signedOut.errorText(), l10n::t("notSignedIn"));
        QVERIFY(w.fake.requests().isEmpty());
    }
};

PELARVINDE_TEST(SlideshowWizardTest)
#include "tst_slideshowwizard.moc"
