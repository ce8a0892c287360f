/*
 * Opens the dashboard page against a fake service and checks what the diver sees and can do there.
 * Each slot sets the reply for /me/dashboard first, then starts the page as a detached coroutine
 * and waits for a named item before it reads texts or clicks. Hooks stand in for the pages the
 * dashboard would open, and count how often they are called. The fixture holds the window, the
 * session and the preferences, so a page opened twice within one slot finds what the first one
 * stored.
 */
#include "features/dashboard/overview/dashboardpagestate.h"
#include "figuresfixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <functional>

using namespace testing;
using l10n::t;

namespace {

// A diver with a name but no dives, months or buddies: the reply that leads to the empty state.
const QByteArray emptyBoard = R"({"display_name":"Mara","stats":{"dive_count":0},"months":[],"buddy_accepted":0})";

// A board with dives that also carries awkward input: a month numbered 13, a site name of blanks
// and a species name with blanks around it. The empty gear list is there for the card that must
// stay hidden.
QByteArray fullBoard() {
    return R"({"display_name":"Mara","stats":{"dive_count":1234,"site_count":3,"country_count":2,
        "total_duration_s":3600,"dives_this_year":4,"max_depth_m":30.5},
        "months":[{"ym":"2025-03","dives":0},{"ym":"2025-04","dives":4},{"ym":"2025-13","dives":2}],
        "last_dive":{"id":"d9","started_at":"2025-04-02T09:00:00Z","site_name":"  ","duration_s":3900,"max_depth_m":18},
        "species_count":5,"last_species":{"scientific_name":"Sepia officinalis","vernacular_nl":" Zeekat "},
        "buddy_accepted":2,"buddy_pending_in":1,"gear_due":[]})";
}

} // namespace

// The dashboard as the diver meets it: figures, months, cards and the getting-started steps.
class DashboardPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figuresAndCards() {
        FiguresFixture f;
        f.fake.route("GET", "/me/dashboard", FakeReply::json(200, fullBoard()));
        int statsOpened = 0;
        DashboardPageState::Hooks hooks;
        hooks.openStats = [&statsOpened]() -> QCoro::Task<> {
            ++statsOpened;
            co_return;
        };
        // Returns while the page is still loading, so nothing may be read before the wait below
        // has succeeded.
        runDetached(showDashboardPage(f.api.get(), f.session, hooks), "dashboard");
        QVERIFY(f.harness.waitForShown(QStringLiteral("dashboard-stats")));
        QVERIFY(f.harness.text(QStringLiteral("dashboard-greeting")).endsWith(QStringLiteral(", Mara")));
        QCOMPARE(f.harness.text(QStringLiteral("dashboard-stat-dives-value")), QStringLiteral("1,234"));
        QCOMPARE(f.harness.text(QStringLiteral("dashboard-stat-time-value")), QStringLiteral("1 h 0 min"));
        QCOMPARE(f.harness.text(QStringLiteral("dashboard-stat-depth-value")), QStringLiteral("30.5 m"));
        // A site name of blanks counts as no name at all.
        QCOMPARE(f.harness.text(QStringLiteral("dashboard-last-dive-site")), t("withoutSite"));
        QCOMPARE(f.harness.text(QStringLiteral("dashboard-buddies-count")), QStringLiteral("2"));
        QVERIFY(f.harness.isShown(QStringLiteral("dashboard-month-bar-2025-04")));
        // The month without dives keeps the minimum height of 4, and the month with 4 dives, the
        // largest, reaches the full 64.
        QCOMPARE(f.harness.find(QStringLiteral("dashboard-month-bar-2025-03"))->height(), 4.0);
        QCOMPARE(f.harness.find(QStringLiteral("dashboard-month-bar-2025-04"))->height(), 64.0);
        // The months and the last species are worded in the interface's language; the
        // species keeps the name the service gives it.
        // The bars' labels are painted by the chart's plot.
        QStringList months;
        // Walks the item tree depth first and takes the first non-empty string list called labels.
        // The type is checked because another item may have a labels property of a different kind.
        // It is a std::function because the lambda has to call itself by name.
        const std::function<void(QQuickItem *)> findPlot = [&](QQuickItem *item) {
            if (!item || !months.isEmpty()) return;
            if (item->property("labels").typeId() == QMetaType::QStringList) months = item->property("labels").toStringList();
            for (QQuickItem *child : item->childItems()) findPlot(child);
        };
        findPlot(f.harness.find(QStringLiteral("dashboard-month-chart")));
        // Month 13 has no name, so the digits after the dash are shown as they came.
        QCOMPARE(months, (QStringList{QStringLiteral("Mar"), QStringLiteral("Apr"), QStringLiteral("13")}));
        QVERIFY2(testing::shownTextUnder(f.harness.find(QStringLiteral("dashboard-species"))).contains(QStringLiteral("Last: Zeekat")),
                 qPrintable(testing::shownTextUnder(f.harness.find(QStringLiteral("dashboard-species")))));
        // The gear card exists but is hidden, so find has to return it; isShown alone could not
        // tell hidden from absent.
        QVERIFY(!f.harness.find(QStringLiteral("dashboard-gear"))->isVisible());
        QVERIFY(!f.harness.isShown(QStringLiteral("dashboard-cert-card")));
        // The buddy step is done, the dive step too: two of four.
        QCOMPARE(f.harness.text(QStringLiteral("getting-started-title")),
                 t("gettingStartedTitle", {{QStringLiteral("done"), QStringLiteral("2")}, {QStringLiteral("total"), QStringLiteral("4")}}));
        QVERIFY(f.harness.click(QStringLiteral("dashboard-open-stats")));
        // Read straight after the click without waiting, so the hook has to run as part of the
        // click itself.
        QCOMPARE(statsOpened, 1);
        QVERIFY2(f.harness.inaccessibleItems().isEmpty(), qPrintable(f.harness.inaccessibleItems().join("; ")));
    }

    void aNewDiverSeesTheStepsAboveTheEmptyState() {
        FiguresFixture f;
        f.fake.route("GET", "/me/dashboard", FakeReply::json(200, emptyBoard));
        int opened = 0;
        DashboardPageState::Hooks hooks;
        // Stands in for the dive editor and answers true, as after a save, when no existing dive
        // was passed. That answer is what makes the dashboard load again.
        hooks.figures.openDive = [&opened](FiguresHooks::DiveOpening opening) -> QCoro::Task<bool> {
            ++opened;
            co_return !opening.existingDiveId.has_value();
        };
        runDetached(showDashboardPage(f.api.get(), f.session, hooks), "dashboard");
        QVERIFY(f.harness.waitForShown(QStringLiteral("dashboard-empty")));
        QVERIFY(f.harness.isShown(QStringLiteral("dashboard-getting-started")));
        QVERIFY(!f.harness.isShown(QStringLiteral("dashboard-stats")));
        // The dive step opens a new dive, and after a save the dashboard loads again.
        QVERIFY(f.harness.click(QStringLiteral("getting-started-dive")));
        // The first request is the opening load, the second the reload after the save.
        QVERIFY(f.fake.waitForRequests(2));
        QCOMPARE(opened, 1);
        // The hide button hides the card at once and for later openings, and opens nothing.
        QVERIFY(f.harness.waitForShown(QStringLiteral("getting-started-hide")));
        QVERIFY(f.harness.click(QStringLiteral("getting-started-hide")));
        // Waits for the card to go, then checks that the rest of the page stayed and that the
        // click did not also reach the dive step.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("dashboard-getting-started")); }));
        QVERIFY(f.harness.isShown(QStringLiteral("dashboard-empty")));
        QCOMPARE(opened, 1);
        // The flag is stored under the account's id, here u1, so another diver on the same device
        // keeps the card.
        QCOMPARE(f.platform.preferences.value(QStringLiteral("getting_started_hidden_u1")), QVariant(true));
        f.harness.press(Qt::Key_Escape);
        // The first page has to be gone before the second opens, or the lookups below could find
        // items of the old one.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("dashboard-page")); }));
        runDetached(showDashboardPage(f.api.get(), f.session, hooks), "dashboard");
        QVERIFY(f.harness.waitForShown(QStringLiteral("dashboard-empty")));
        // The empty state is already shown here, so the card is missing because of the stored flag
        // and not because the page is still loading.
        QVERIFY(!f.harness.isShown(QStringLiteral("dashboard-getting-started")));
    }

    // A board taller than the window scrolls with the bar in a gutter of its own, in the
    // narrow layout and the wide one.
    void theScrollBarSitsBesideTheCards_data() {
        // One window for each layout, both too low for the full board.
        QTest::addColumn<QSize>("window");
        QTest::newRow("narrow") << QSize(800, 600);
        QTest::newRow("wide") << QSize(1600, 700);
    }
    void theScrollBarSitsBesideTheCards() {
        QFETCH(QSize, window);
        // A gutter that came and went with the bar would feed the cards' height back to it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Polish loop|Binding loop")));
        // Built after the warning filter is in place, so that warnings from the first layout fail
        // the slot too.
        FiguresFixture f(window);
        f.fake.route("GET", "/me/dashboard", FakeReply::json(200, fullBoard()));
        runDetached(showDashboardPage(f.api.get(), f.session, {}), "dashboard");
        QVERIFY(f.harness.waitForShown(QStringLiteral("dashboard-stats")));
        f.harness.settle();
        QQuickItem *scroll = f.harness.find(QStringLiteral("dashboard-scroll"));
        // Without this the check below would prove nothing: a board that fits has no bar for a
        // card to lie under.
        QVERIFY(scroll && scroll->property("hasSomethingToScroll").toBool());
        // Gives the names of the items that reach under the bar, so a failure says which ones they
        // are.
        const QStringList under = itemsUnderTheScrollBar(scroll);
        QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral(", "))));
    }

    void aFailedLoadShowsItsText() {
        FiguresFixture f;
        // A refused load brings no display name, so the greeting falls back to Diver while the
        // page shows its error text.
        f.fake.route("GET", "/me/dashboard", FakeReply::json(503, "{}"));
        runDetached(showDashboardPage(f.api.get(), f.session, {}), "dashboard");
        QVERIFY(f.harness.waitForShown(QStringLiteral("dashboard-error")));
        QCOMPARE(f.harness.text(QStringLiteral("dashboard-error")), QStringLiteral("Dashboard could not be loaded"));
        QVERIFY(f.harness.text(QStringLiteral("dashboard-greeting")).endsWith(QStringLiteral(", Diver")));
    }
};

PELARVINDE_TEST(DashboardPageTest)
#include "tst_dashboardpage.moc"
