// The two smart dialogs against a fake service, seen on the screen: the order of their
// writes, the result snack bar and its undo, a failure half-way and its retry, the
// questions before a category is given, and the keyboard.
#include "api/httppelarvindeapi.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/catalog/smart/smartdivegroupdialogstate.h"
#include "features/catalog/smart/smarttripdialogstate.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "root/globefocus.h"
#include "smartfixture.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>

using testing::FakeReply;
using testing::FakeRequest;
using testing::QmlHarness;
using namespace smarttest;

namespace {

// The free dives of three gap clusters (days 1–2, 10–11, 20–21) and a lone one.
QList<DiveListItem> smartThreeClusters() { return divesOnMarchDays({1, 2, 10, 11, 20, 21, 28}); }

// The box is shared and held by the coroutine itself, so a dialog that ends after the test has
// moved on to a new box still writes to its own. An empty box means the dialog is still open; true
// or false is its answer.
QCoro::Task<> smartKeep(QCoro::Task<bool> shown, std::shared_ptr<std::optional<bool>> result) {
    *result = co_await std::move(shown);
}

// With exceptions turned off, a body that is not JSON gives a discarded value instead of a throw.
// That matters because the routed create handlers call this too, not just the tests.
nlohmann::json smartBody(const FakeRequest &r) { return nlohmann::json::parse(r.body.toStdString(), nullptr, false); }

} // namespace

// A test opens a dialog through openTrips or openGroups, works it by object name, and waits for
// m_result to be filled, which marks the end of the dialog's task. The fake's log then shows which
// writes went out and in what order. The ids handed out by the create routes, numbered by
// m_created, link each later request to the create it belongs to.
class SmartDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The zone is set before anything else, so that the dives' local times and the dialogs' day
    // arithmetic agree on any machine. The harness is not made here because the window size
    // differs from test to test; host makes it.
    void init() {
        m_zone = std::make_unique<ZoneScope>();
        m_platform = std::make_unique<testing::FakePlatform>();
        m_fake = std::make_unique<testing::FakeService>();
        QVERIFY(m_fake->start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_fake->baseUrl().toString();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        // Both counters belong to the one test object that all the tests share, so they have to be
        // put back or the ids would not start at 1.
        m_created = 0;
        m_failCreate = -1;
        // Each new group gets the next id; one create may be made to fail.
        const auto create = [this](const char *prefix) {
            return [this, prefix](const FakeRequest &r) {
                // One count serves trips and categories alike. A dialog that makes a trip and a
                // category for each of two clusters therefore gets t1, c2, t3 and c4. A create
                // that fails uses up its number too.
                const int n = ++m_created;
                if (n == m_failCreate) return FakeReply::json(500, R"({"detail":"down"})");
                // The reply is the request's own body with an id added, so the dialog gets back
                // the name and dates it sent.
                nlohmann::json out = smartBody(r);
                out["id"] = std::string(prefix) + std::to_string(n);
                return FakeReply::json(201, QByteArray::fromStdString(out.dump()));
            };
        };
        m_fake->route("POST", "/trips", create("t"));
        m_fake->route("POST", "/categories", create("c"));
        m_fake->route("POST", "/trips/{t}/dives", FakeReply::json(200, R"({"updated":2})"));
        m_fake->route("POST", "/trips/{t}/dives/detach", FakeReply::json(200, R"({"updated":2})"));
        m_fake->route("DELETE", "/trips/{t}", FakeReply::empty(204));
        m_fake->route("DELETE", "/categories/{c}", FakeReply::empty(204));
        // The reply takes its id from the path, so each patched dive gets an answer for itself.
        // The start is the same for all of them: 09:00 UTC on 1 March is 10:00 in Amsterdam, the
        // fixture's default time.
        m_fake->route("PATCH", "/dives/{d}", [](const FakeRequest &r) {
            return FakeReply::json(200, QByteArray::fromStdString(
                                            nlohmann::json{{"id", r.params.value("d").toStdString()},
                                                           {"started_at", "2024-03-01T09:00:00Z"}}
                                                .dump()));
        });
    }
    // Dialogs are closed while the API and the fake still stand, and the harness goes before the
    // navigator it hosts. The zone comes last, so nothing taken down before it sees local time
    // change.
    void cleanup() {
        if (m_navigator) m_navigator->closeAll();
        m_shown.reset();
        m_harness.reset();
        m_navigator.reset();
        m_api.reset();
        m_fake.reset();
        m_platform.reset();
        m_zone.reset();
    }

    void threeGapClustersBecomeThreeNamedTripsInOrderAndTheUndoPutsAllBack() {
        // With a gap of 3, days 1 and 2 belong together, as do 10 and 11, and 20 and 21, since the
        // steps between the pairs are 8 and 9 days. Day 28 lies 7 days after the 21st and stays
        // alone, so it gets no row: the rows are 0 to 2.
        openTrips(smartThreeClusters(), {});
        QCOMPARE(m_harness->text(QStringLiteral("smart-trip-gap-value")), QStringLiteral("3"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-trip-cluster-2")));
        QVERIFY(!m_harness->find(QStringLiteral("smart-trip-cluster-3")));
        QVERIFY(!m_harness->find(QStringLiteral("smart-trip-confirm"))->isEnabled());
        for (int i = 0; i < 3; ++i) QVERIFY(m_harness->click(QStringLiteral("smart-trip-cluster-%1").arg(i)));
        QCOMPARE(m_harness->text(QStringLiteral("smart-trip-confirm")), l10n::t("smartTripCreateSelected"));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-confirm")));
        QVERIFY(m_harness->waitFor([&] { return m_result->has_value(); }));
        // The first star reaches through the shared pointer, the second through the optional. The
        // wait above must come first, because reading an empty optional is undefined.
        QVERIFY(**m_result);

        // Create, assign, one cluster after the other, named after its dates.
        QStringList order;
        // The whole log is listed, not just the trip calls, so an unexpected read or a repeated
        // write would fail the comparison as well.
        for (const FakeRequest &r : m_fake->requests()) order << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        QCOMPARE(order, QStringList({"POST /trips", "POST /trips/t1/dives", "POST /trips", "POST /trips/t2/dives",
                                     "POST /trips", "POST /trips/t3/dives"}));
        const QList<FakeRequest> creates = m_fake->requests("POST", "/trips");
        const nlohmann::json second = smartBody(creates[1]);
        QVERIFY(second["started_on"] == "2024-03-10");
        QVERIFY(second["ended_on"] == "2024-03-11");
        QCOMPARE(QString::fromStdString(second["name"].get<std::string>()),
                 l10n::t("smartTripName", {{QStringLiteral("start"), formatDate(QDateTime(QDate(2024, 3, 10), QTime(10, 0)))},
                                           {QStringLiteral("end"), formatDate(QDateTime(QDate(2024, 3, 11), QTime(10, 0)))}}));
        // The third trip gets the dives of its own cluster and nothing more; the lone d28 is not
        // swept up with its nearest neighbours.
        QVERIFY(smartBody(m_fake->requests("POST", "/trips/t3/dives").first())["dive_ids"] == nlohmann::json::array({"d20", "d21"}));

        // The result stays with its undo; the undo takes the dives out and the empty trips away.
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-apply-snackbar")));
        QCOMPARE(m_harness->text(QStringLiteral("snack-bar-text")),
                 l10n::t("smartTripDone", {{QStringLiteral("count"), QStringLiteral("3")}}));
        QVERIFY(m_harness->isShown(QStringLiteral("smart-apply-undo")));
        // Clearing the log lets the undo be counted from zero: three detaches and three deletes
        // make the six awaited below.
        m_fake->clearLog();
        QVERIFY(m_harness->click(QStringLiteral("smart-apply-undo")));
        QVERIFY(m_harness->waitFor([&] { return m_fake->requests().size() == 6; }));
        order.clear();
        for (const FakeRequest &r : m_fake->requests()) order << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        // The detaches come before the first delete, so every trip has been emptied by the time
        // one is removed.
        QCOMPARE(order, QStringList({"POST /trips/t1/dives/detach", "POST /trips/t2/dives/detach",
                                     "POST /trips/t3/dives/detach", "DELETE /trips/t1", "DELETE /trips/t2",
                                     "DELETE /trips/t3"}));
    }

    void aFailureOnTheSecondTripKeepsTheDialogAndARetryWritesOnlyTheRest() {
        // The second create is the trip for days 10 and 11. The first cluster has by then been
        // created and given its dives, so the failure falls between two complete steps.
        m_failCreate = 2;
        openTrips(smartThreeClusters(), {});
        for (int i = 0; i < 3; ++i) QVERIFY(m_harness->click(QStringLiteral("smart-trip-cluster-%1").arg(i)));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-confirm")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-trip-error")));
        QVERIFY(!m_harness->text(QStringLiteral("smart-trip-error")).isEmpty());
        // The box is still empty, so the failure has not ended the dialog's task; the error is
        // shown inside the open dialog.
        QVERIFY(!m_result->has_value());
        QCOMPARE(m_fake->count("POST", "/trips/t1/dives"), 1);
        // The first cluster is written and gone; the two left stay checked.
        QVERIFY(m_harness->waitFor([&] { return !m_harness->find(QStringLiteral("smart-trip-cluster-2")); }));
        // The rows are numbered anew once the first cluster is gone: days 10 and 11 are now row 0,
        // and days 20 and 21 row 1.
        QVERIFY(m_harness->property(QStringLiteral("smart-trip-cluster-0"), "checked").toBool());
        QVERIFY(m_harness->property(QStringLiteral("smart-trip-cluster-1"), "checked").toBool());
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-confirm")));
        QVERIFY(m_harness->waitFor([&] { return m_result->has_value(); }));
        QVERIFY(**m_result);
        // Four creates in all: t1, the one that failed, and two from the retry. The failed one
        // used up number 2, so the retry's trips are t3 and t4.
        QCOMPARE(m_fake->count("POST", "/trips"), 4);
        QCOMPARE(m_fake->count("POST", "/trips/t3/dives"), 1);
        QCOMPARE(m_fake->count("POST", "/trips/t4/dives"), 1);
        QVERIFY(smartBody(m_fake->requests("POST", "/trips/t3/dives").first())["dive_ids"] == nlohmann::json::array({"d10", "d11"}));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-apply-snackbar")));
        // The count covers both attempts. The retry wrote two trips, but the message speaks of all
        // three made while the dialog was open.
        QCOMPARE(m_harness->text(QStringLiteral("snack-bar-text")),
                 l10n::t("smartTripDone", {{QStringLiteral("count"), QStringLiteral("3")}}));
    }

    void theStepperFollowsTheArrowKeysEnterConfirmsAndEscapeCancels() {
        // The dives are 4 days apart. With the starting gap of 3 none of them join; at 4 they do,
        // so a step exactly as long as the gap still counts as together.
        openTrips(divesOnMarchDays({1, 5, 9}), {});
        QVERIFY(m_harness->isShown(QStringLiteral("smart-no-clusters")));
        m_harness->find(QStringLiteral("smart-trip-gap-field"))->forceActiveFocus();
        m_harness->press(Qt::Key_Up);
        QCOMPARE(m_harness->text(QStringLiteral("smart-trip-gap-value")), QStringLiteral("4"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-trip-cluster-0")));
        m_harness->press(Qt::Key_Down);
        m_harness->press(Qt::Key_Down);
        QCOMPARE(m_harness->text(QStringLiteral("smart-trip-gap-value")), QStringLiteral("2"));
        QVERIFY(m_harness->waitFor([&] { return !m_harness->isShown(QStringLiteral("smart-trip-cluster-0")); }));
        QVERIFY(m_harness->isShown(QStringLiteral("smart-no-clusters")));
        // The value stood at 2. The first press takes it to 1 and the second changes nothing,
        // since 1 is the lowest gap.
        m_harness->press(Qt::Key_Down);
        m_harness->press(Qt::Key_Down);
        QCOMPARE(m_harness->text(QStringLiteral("smart-trip-gap-value")), QStringLiteral("1"));
        QVERIFY(!m_harness->find(QStringLiteral("smart-trip-gap-dec"))->isEnabled());
        // Right counts up just as Up does. Forty presses from 1 would reach 41, so stopping at 30
        // shows the upper limit.
        for (int i = 0; i < 40; ++i) m_harness->press(Qt::Key_Right);
        QCOMPARE(m_harness->text(QStringLiteral("smart-trip-gap-value")), QStringLiteral("30"));
        QVERIFY(!m_harness->find(QStringLiteral("smart-trip-gap-inc"))->isEnabled());
        // Enter with nothing checked writes nothing; with a check it confirms.
        m_harness->press(Qt::Key_Return);
        // No request is expected, so there is nothing to wait for. Settling lets pending events
        // run before the log is found empty.
        m_harness->settle();
        QCOMPARE(m_fake->requests().size(), 0);
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-cluster-0")));
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->waitFor([&] { return m_result->has_value(); }));
        QVERIFY(**m_result);
        QCOMPARE(m_fake->count("POST", "/trips"), 1);

        // init does not run between the two halves, so the fake's log still holds the create from
        // above. The count of 1 at the end therefore means that Escape added none.
        openTrips(smartThreeClusters(), {});
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-cluster-0")));
        m_harness->press(Qt::Key_Escape);
        QVERIFY(m_harness->waitFor([&] { return m_result->has_value(); }));
        // Cancelling fills the box with false. That differs from an empty box, which would mean
        // the dialog was still open.
        QVERIFY(!**m_result);
        QCOMPARE(m_fake->count("POST", "/trips"), 1);
    }

    void countryAssignWaitsForATripAndWindowRowsFollowTheTrips() {
        // The times probe the edges of the window around a trip of 10 to 12 March, which runs from
        // the start of the 9th to the start of the 14th. Dive a at 08:00 on the 9th and c at 20:00
        // on the 13th fall inside; z, at midnight on the 14th, is just out.
        QList<DiveListItem> dives{dive("a", QDate(2024, 3, 9), QTime(8, 0), "eg"), dive("b", QDate(2024, 3, 10), QTime(8, 0), "EG"),
                                  dive("c", QDate(2024, 3, 13), QTime(20, 0)), dive("z", QDate(2024, 3, 14), QTime(0, 0))};
        CatalogGroup redSea;
        redSea.id = QStringLiteral("rs");
        redSea.kind = QStringLiteral("trip");
        redSea.name = QStringLiteral("Red Sea");
        redSea.startedOn = localAt(QDate(2024, 3, 10), QTime(0, 0));
        redSea.endedOn = localAt(QDate(2024, 3, 12), QTime(0, 0));
        CatalogGroup undated;
        undated.id = QStringLiteral("u");
        undated.kind = QStringLiteral("trip");
        undated.name = QStringLiteral("Someday");
        // The category is there to be left out: three groups go in, and the two trips are what the
        // dialog offers as choices.
        CatalogGroup category;
        category.id = QStringLiteral("cat");
        category.kind = QStringLiteral("category");
        openTrips(dives, {redSea, undated, category});
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-mode-country")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-trip-cluster-0")));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-cluster-0")));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-country-assign")));
        // Still checked, but nothing to send it to yet.
        QVERIFY(m_harness->property(QStringLiteral("smart-trip-cluster-0"), "checked").toBool());
        QVERIFY(!m_harness->find(QStringLiteral("smart-trip-confirm"))->isEnabled());
        QCOMPARE(m_harness->text(QStringLiteral("smart-trip-confirm")), l10n::t("smartTripAssignSelected"));
        // The trip is picked through the dialog's state object, as this test is about when
        // confirming is allowed. The picking itself, by keyboard in the list, has its own test
        // below.
        auto *state = qobject_cast<SmartTripDialogState *>(
            m_harness->find(QStringLiteral("smart-trip-dialog"))->property("state").value<QObject *>());
        QCOMPARE(state->tripChoices().size(), 2);
        state->setPickedTrip(QStringLiteral("rs"));
        m_harness->settle();
        QVERIFY(m_harness->find(QStringLiteral("smart-trip-confirm"))->isEnabled());

        // The window of the dated trip: a day before to two days after, not the undated one.
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-mode-window")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-trip-window-dive-a")));
        QVERIFY(m_harness->isShown(QStringLiteral("smart-trip-window-dive-c")));
        QVERIFY(!m_harness->find(QStringLiteral("smart-trip-window-dive-z")));
        // The country row was still checked when the mode changed. The disabled button shows that
        // this check does not carry over into the window mode.
        QVERIFY(!m_harness->find(QStringLiteral("smart-trip-confirm"))->isEnabled());
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-window-dive-c")));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-confirm")));
        QVERIFY(m_harness->waitFor([&] { return m_result->has_value(); }));
        QCOMPARE(m_fake->count("POST", "/trips/rs/dives"), 1);
        // Only c is sent, although a and b were checked under their country before. The dives come
        // from the mode on screen at the moment of confirming.
        QVERIFY(smartBody(m_fake->requests("POST", "/trips/rs/dives").first())["dive_ids"] == nlohmann::json::array({"c"}));
        QCOMPARE(m_fake->count("POST", "/trips"), 0);
    }

    // A country's dives go to the trip the diver picks in the list, by keyboard.
    void aCountrysDivesGoToTheTripPickedInTheList() {
        // The country codes differ in case, "eg" and "EG", yet both dives land in one row, as the
        // two ids in the request show. The trip has no dates here, so being a target for a
        // country's dives does not need them.
        QList<DiveListItem> dives{dive("a", QDate(2024, 3, 9), QTime(8, 0), "eg"), dive("b", QDate(2024, 3, 10), QTime(8, 0), "EG")};
        CatalogGroup redSea;
        redSea.id = QStringLiteral("rs");
        redSea.kind = QStringLiteral("trip");
        redSea.name = QStringLiteral("Red Sea");
        openTrips(dives, {redSea});
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-mode-country")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-trip-cluster-0")));
        QVERIFY(!m_harness->isShown(QStringLiteral("smart-trip-assign-trip")));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-cluster-0")));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-country-assign")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-trip-assign-trip")));
        QCOMPARE(m_harness->property(QStringLiteral("smart-trip-assign-trip"), "displayText").toString(),
                 l10n::t("smartTripPickTrip"));
        // The focus is given with the Tab reason, as if the diver had reached the list by
        // keyboard. Down then picks the first trip without the list being opened.
        m_harness->find(QStringLiteral("smart-trip-assign-trip"))->forceActiveFocus(Qt::TabFocusReason);
        m_harness->press(Qt::Key_Down);
        QVERIFY(m_harness->waitFor([&] {
            return m_harness->property(QStringLiteral("smart-trip-assign-trip"), "displayText").toString() == QStringLiteral("Red Sea");
        }));
        // The shown text and the button are awaited one after the other, because the button
        // follows from the pick and may change a moment later.
        QVERIFY(m_harness->waitFor([&] { return m_harness->find(QStringLiteral("smart-trip-confirm"))->isEnabled(); }));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-confirm")));
        QVERIFY(m_harness->waitFor([&] { return m_result->has_value(); }));
        QCOMPARE(m_fake->count("POST", "/trips/rs/dives"), 1);
        QVERIFY(smartBody(m_fake->requests("POST", "/trips/rs/dives").first())["dive_ids"] == nlohmann::json::array({"a", "b"}));
        QCOMPARE(m_fake->count("POST", "/trips"), 0);
    }

    void theGroupDialogAsksThenWritesTripCategoryTripCategory() {
        QList<DiveListItem> dives = divesOnMarchDays({1, 2, 10, 11});
        openGroups(dives);
        QVERIFY(m_harness->property(QStringLiteral("smart-dive-group-create-trip"), "checked").toBool());
        QVERIFY(!m_harness->property(QStringLiteral("smart-dive-group-create-category"), "checked").toBool());
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-cluster-0")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-cluster-1")));
        // This click takes the trip box off while the category box is still off. Checked clusters
        // alone are not enough: with neither kind chosen there is nothing to write, so the button
        // is disabled.
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-create-trip")));
        QVERIFY(!m_harness->find(QStringLiteral("smart-dive-group-confirm"))->isEnabled());
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-create-trip")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-create-category")));

        // No to the question writes nothing and keeps the checks.
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-confirm")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-dive-group-confirm-dialog")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-confirm-dialog-cancel")));
        QVERIFY(m_harness->waitFor([&] { return !m_harness->isShown(QStringLiteral("smart-dive-group-confirm-dialog")); }));
        // The question comes before the first request. An empty log after "no" shows that nothing
        // had been sent ahead of the answer.
        QCOMPARE(m_fake->requests().size(), 0);
        QVERIFY(m_harness->property(QStringLiteral("smart-dive-group-cluster-1"), "checked").toBool());

        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-confirm")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-dive-group-confirm-yes")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-confirm-yes")));
        QVERIFY(m_harness->waitFor([&] { return m_result->has_value(); }));
        QVERIFY(**m_result);
        QStringList order;
        for (const FakeRequest &r : m_fake->requests()) order << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        // One cluster is finished before the next begins. A trip takes its dives in a single
        // request, while a category is given dive by dive with a PATCH each. The shared count
        // gives t1 and c2 to the first cluster, t3 and c4 to the second.
        QCOMPARE(order, QStringList({"POST /trips", "POST /trips/t1/dives", "POST /categories", "PATCH /dives/d1",
                                     "PATCH /dives/d2", "POST /trips", "POST /trips/t3/dives", "POST /categories",
                                     "PATCH /dives/d10", "PATCH /dives/d11"}));
        QVERIFY(smartBody(m_fake->requests("PATCH", "/dives/d10").first())["category_id"] == "c4");
        // Trip and category of one cluster share the name; a category has no dates.
        const nlohmann::json trip = smartBody(m_fake->requests("POST", "/trips").first());
        const nlohmann::json cat = smartBody(m_fake->requests("POST", "/categories").first());
        QVERIFY(trip["name"] == cat["name"]);
        QVERIFY(!cat.contains("started_on"));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-apply-snackbar")));
        QCOMPARE(m_harness->text(QStringLiteral("snack-bar-text")),
                 l10n::t("smartDiveGroupDone", {{QStringLiteral("count"), QStringLiteral("4")}}));
    }

    void diveWithACategoryAsksToReplaceAndTheUndoGivesItBack() {
        QList<DiveListItem> dives = divesOnMarchDays({1, 2});
        // Only the second dive has a category already. That makes the replace question necessary,
        // and its title must count 1 rather than both dives of the cluster.
        dives[1].categoryId = QStringLiteral("old");
        openGroups(dives);
        // The trip box goes off and the category box on, so the run makes a category alone. Its id
        // is c1, because no trip has used up a number before it.
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-create-trip")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-create-category")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-cluster-0")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-confirm")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-dive-group-confirm-yes")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-confirm-yes")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-dive-group-replace-dialog")));
        QCOMPARE(m_harness->find(QStringLiteral("smart-dive-group-replace-dialog"))->property("title").toString(),
                 l10n::t("smartDiveGroupReplaceTitle", {{QStringLiteral("count"), QStringLiteral("1")}}));
        // Cancelled: nothing written.
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-replace-dialog-cancel")));
        QVERIFY(m_harness->waitFor([&] { return !m_harness->isShown(QStringLiteral("smart-dive-group-replace-dialog")); }));
        // The replace question was the last step before writing. Settling gives any write that
        // slipped past the cancel a chance to show up in the log.
        m_harness->settle();
        QCOMPARE(m_fake->requests().size(), 0);
        QVERIFY(!m_result->has_value());

        // The dialog begins again with the first question; the earlier "yes" is not remembered
        // after the second question was cancelled.
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-confirm")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-dive-group-confirm-yes")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-confirm-yes")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-dive-group-replace-yes")));
        QVERIFY(m_harness->click(QStringLiteral("smart-dive-group-replace-yes")));
        QVERIFY(m_harness->waitFor([&] { return m_result->has_value(); }));
        QCOMPARE(m_fake->count("PATCH", "/dives/d2"), 1);

        // The undo puts back the category each dive had, then deletes the empty category.
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-apply-undo")));
        m_fake->clearLog();
        QVERIFY(m_harness->click(QStringLiteral("smart-apply-undo")));
        // Three requests make up the undo: one PATCH for each of the two dives and one DELETE for
        // the category. Dive d1 had no category and goes back to null, d2 goes back to "old".
        QVERIFY(m_harness->waitFor([&] { return m_fake->requests().size() == 3; }));
        QVERIFY(smartBody(m_fake->requests("PATCH", "/dives/d1").first())["category_id"] == nullptr);
        QVERIFY(smartBody(m_fake->requests("PATCH", "/dives/d2").first())["category_id"] == "old");
        QCOMPARE(m_fake->count("DELETE", "/categories/c1"), 1);
    }

    void anUndoThatStopsHalfWaySaysSoAndSendsNothingAfter() {
        // This replaces the answer set in init, so the trips are still made and filled as usual
        // and just the detach fails.
        m_fake->route("POST", "/trips/{t}/dives/detach", FakeReply::json(500, R"({"detail":"down"})"));
        openTrips(smartThreeClusters(), {});
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-cluster-0")));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-cluster-1")));
        QVERIFY(m_harness->click(QStringLiteral("smart-trip-confirm")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-apply-undo")));
        m_fake->clearLog();
        QVERIFY(m_harness->click(QStringLiteral("smart-apply-undo")));
        QVERIFY(m_harness->waitFor([&] {
            return m_harness->text(QStringLiteral("snack-bar-text")) == l10n::t("smartUndoIncomplete");
        }));
        // Two trips were made, so a full undo would send four requests: two detaches and two
        // deletes. It stops at the first refusal. Going on to delete t1 would remove a trip that
        // still has its dives.
        QCOMPARE(m_fake->requests().size(), 1);
        QCOMPARE(m_fake->count("DELETE", "/trips/t1"), 0);
    }

    void aResultWithNothingToUndoHasNoAction() {
        // No dialog is opened here. The snack bar is called directly, so the harness and navigator
        // that host would otherwise set up are made in the test itself.
        m_harness = std::make_unique<QmlHarness>(QSize(1000, 800));
        m_navigator = std::make_unique<AppNavigator>();
        QVERIFY(m_harness->hostNavigator(m_navigator.get()));
        showSmartApplyUndoSnackBar(m_api.get(), QStringLiteral("0 trips updated."), [] { return Session(); },
                                   SmartApplied(), nullptr);
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-apply-snackbar")));
        QVERIFY(!m_harness->isShown(QStringLiteral("smart-apply-undo")));
        QVERIFY(!m_harness->isShown(QStringLiteral("snack-bar-action")));
    }

    void theSheetIsSeventyPercentOfAWideWindowAndAllOfANarrowOne() {
        openTrips(smartThreeClusters(), {}, QSize(1000, 800));
        // Seventy percent of 1000 is 700, and the extra half pixel leaves room for rounding.
        QVERIFY(m_harness->find(QStringLiteral("smart-trip-dialog"))->width() <= 700.5);
        openTrips(smartThreeClusters(), {}, QSize(700, 800));
        // At a window width of 700 the seventy percent rule would give 490, so anything above 650
        // shows that the narrow layout is in use, with some room left for margins.
        QVERIFY(m_harness->find(QStringLiteral("smart-trip-dialog"))->width() > 650);
    }

private:
    // The session is handed over as a function. The lambda holds its own copy, because the local
    // variable is gone by the time a dialog asks for it.
    SmartGroupingServices services() {
        SmartGroupingServices s;
        s.api = m_api.get();
        Session session;
        session.accessToken = QStringLiteral("tok");
        s.session = [session] { return session; };
        return s;
    }
    // Some tests open two dialogs, so the earlier one is closed and its task let go first. The old
    // harness is then replaced before the old navigator, which keeps the hosted navigator alive
    // for as long as its harness.
    void host(QSize size) {
        if (m_navigator) m_navigator->closeAll();
        m_shown.reset();
        m_harness = std::make_unique<QmlHarness>(size);
        m_navigator = std::make_unique<AppNavigator>();
        QVERIFY(m_harness->hostNavigator(m_navigator.get()));
    }
    // Each dialog gets a fresh box, so an answer left from an earlier dialog in the same test
    // cannot end the next wait too soon.
    void openTrips(QList<DiveListItem> dives, QList<CatalogGroup> groups, QSize size = QSize(1280, 900)) {
        host(size);
        m_result = std::make_shared<std::optional<bool>>();
        m_shown = std::make_unique<QCoro::Task<>>(smartKeep(showSmartTripDialog(services(), dives, groups), m_result));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-trip-dialog")));
    }
    void openGroups(QList<DiveListItem> dives) {
        host(QSize(1280, 900));
        m_result = std::make_shared<std::optional<bool>>();
        m_shown = std::make_unique<QCoro::Task<>>(smartKeep(showSmartDiveGroupDialog(services(), dives), m_result));
        QVERIFY(m_harness->waitForShown(QStringLiteral("smart-dive-group-dialog")));
    }

    std::unique_ptr<ZoneScope> m_zone;
    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<testing::FakeService> m_fake;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<QmlHarness> m_harness;
    std::unique_ptr<AppNavigator> m_navigator;
    std::unique_ptr<QCoro::Task<>> m_shown;
    // It starts as an empty box rather than a null pointer, so looking through it is defined even
    // before a dialog has been opened.
    std::shared_ptr<std::optional<bool>> m_result = std::make_shared<std::optional<bool>>();
    int m_created = 0;
    // Creates are counted from 1, so -1 matches none of them and no create fails unless a test
    // sets a number.
    int m_failCreate = -1;
};

// The include below brings in the code moc generates. A Q_OBJECT class declared in a .cpp file
// needs it there, after the class.
PELARVINDE_TEST(SmartDialogsTest)
#include "tst_smartdialogs.moc"
