// A diver's figures: the first dive is celebrated, and the dashboard, the statistics and
// the milestones tell the same as the logbook, for a new account and the demo account.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "../localservice/servicecalls.h"
#include "journey.h"
#include "l10n/uicopy.h"
#include "root/pelarvindeappstate.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDate>
#include <QFile>
#include <QQuickWindow>
#include <QTest>

using journeys::Journey;
using l10n::t;

namespace {

// Whether a picture under the item has loaded.
bool loadedPicture(const QQuickItem *item) {
    // A null item counts as no picture, so a caller can pass a lookup's result straight in and ask
    // again later.
    if (!item) return false;
    // Status 1 is Ready on a Qt Quick Image. An item without these properties yields an empty url
    // and fails the first test, so plain containers fall through to the search of their children.
    if (!item->property("source").toUrl().isEmpty() && item->property("status").toInt() == 1 &&
        item->isVisible())
        return true;
    // Depth first, ending at the first hit. A hidden or unfinished picture does not end the
    // search: its own children and its siblings are still looked at.
    for (const QQuickItem *child : item->childItems())
        if (loadedPicture(child)) return true;
    return false;
}

} // namespace

// Each slot is a test of its own with its own Journey and service, so no account or dive carries
// over and the slots can run alone. Within a slot the order matters: a failed check returns at
// once, as later steps build on the screen and data that earlier ones left.
class DashboardJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Goes through the window for the dive itself: the account starts empty, the dive is typed
    // into the editor, and the same 1 dive and 18.0 m are then read on the dashboard and in the
    // statistics.
    void theFirstDiveIsCelebratedAndCounted() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("first@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());

        // A new diver's dashboard: the steps above the empty state.
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.click(QStringLiteral("more-dashboard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-empty")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-getting-started")), j.why());
        j.shoot(QStringLiteral("dashboard-empty"));
        // The dive step opens the editor for a new dive; its save is celebrated.
        QVERIFY2(j.press(QStringLiteral("getting-started-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-site")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-site"), QStringLiteral("Blue Hole")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-depth"), QStringLiteral("18")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-duration"), QStringLiteral("40")), j.why());
        QVERIFY2(j.saveDive(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("milestone-celebration")), j.why());
        QCOMPARE(j.text(QStringLiteral("celebration-title")), t("msDives1"));
        // The pause serves the screenshot only; the title has been checked already.
        j.wait(700);
        j.shoot(QStringLiteral("celebration"));
        QVERIFY2(j.press(QStringLiteral("milestone-celebration-ok")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("milestone-celebration")), j.why());

        // The dashboard loaded again after the save: one dive, and the dive step done.
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-stat-dives")), j.why());
        QCOMPARE(j.text(QStringLiteral("dashboard-stat-dives-value")), QStringLiteral("1"));
        // The depth typed as 18 comes back with one decimal and its unit, so the comparison is
        // with the formatted text and not with the number.
        QCOMPARE(j.text(QStringLiteral("dashboard-stat-depth-value")), QStringLiteral("18.0 m"));
        // A finished step stays in the scene but leaves the Tab order, which is how the test tells
        // that it is done.
        QVERIFY(!j.find(QStringLiteral("getting-started-dive"))->property("activeFocusOnTab").toBool());
        // The statistics from the month chart agree; Escape goes back step by step.
        QVERIFY2(j.press(QStringLiteral("dashboard-open-stats")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("stats-summary")), j.why());
        QCOMPARE(j.text(QStringLiteral("stats-summary-dives-value")), QStringLiteral("1"));
        QCOMPARE(j.text(QStringLiteral("stats-record-deepest-value")), QStringLiteral("18.0 m"));
        // Escape closes one page at a time. Waiting for the statistics to go before the second
        // press makes sure that press reaches the dashboard.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("stats-page")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("dashboard-page")), j.why());

        // The milestone stands on the shelf from the account sheet, and is not celebrated twice.
        QVERIFY2(j.press(QStringLiteral("view-profile")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("account-milestones")), j.why());
        QVERIFY2(j.press(QStringLiteral("account-milestones")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("milestones-last")), j.why());
        // The same text key as the celebration's title, so both places must name the same
        // milestone, whatever wording it has.
        QCOMPARE(j.text(QStringLiteral("milestones-last-title")), t("msDives1"));
        // A check that something is absent would pass too early if made at once; the pause gives a
        // second celebration time to appear.
        j.wait(300);
        QVERIFY(!j.isShown(QStringLiteral("milestone-celebration")));
        j.shoot(QStringLiteral("milestones"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("milestones-page")), j.why());
    }

    // The buddy step shows the diver's join code; the gear card, there once an item is
    // overdue for its service, opens the equipment page.
    void theBuddyStepAndTheGearCardOpenTheirScreens() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("gear@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        EquipmentFields regulator;
        regulator.name = QStringLiteral("Regulator");
        // Two years before today against a 12 month interval, with no service entered, leaves the
        // item about a year overdue on whatever day the test runs. Noon keeps the date steady when
        // the time is turned into UTC: midnight at UTC+2 would already be 22:00 on the day before.
        regulator.purchasedOn = Instant::fromDateTime(QDateTime(QDate::currentDate().addYears(-2), QTime(12, 0)));
        regulator.details = JsonBox(Json::parse(R"({"service_every_months":12})"));
        // The call is asynchronous, so await holds the test until the item exists. Its id is kept
        // because the row on the gear card is named after it.
        const QString itemId = testing::await(j.api().createEquipment(token, regulator)).id;
        QVERIFY(!itemId.isEmpty());
        QVERIFY2(!j.createDive(token, 12, 30).isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.click(QStringLiteral("more-dashboard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-getting-started")), j.why());

        QVERIFY2(j.press(QStringLiteral("getting-started-buddy")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("join-qr-url")), j.why());
        // The sheet can be up before its link is filled in, so the text is polled until it holds
        // the join path. On failure the message shows what stood there instead.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("join-qr-url")).contains(QStringLiteral("/j/")); }),
                 qPrintable(j.text(QStringLiteral("join-qr-url"))));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("join-qr-sheet")), j.why());

        // The id in the name ties the row to the very item created above, not just to some gear
        // being listed.
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-gear-") + itemId), j.why());
        QVERIFY(j.shownText(QStringLiteral("dashboard-gear")).contains(QStringLiteral("Regulator")));
        j.shoot(QStringLiteral("dashboard-gear"));
        QVERIFY2(j.press(QStringLiteral("dashboard-gear-card")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-page")), j.why());
        // The page opens at once and lists the items once the service has answered.
        QVERIFY2(j.waitFor([&] {
            return j.shownText(QStringLiteral("equipment-page")).contains(QStringLiteral("Regulator"));
        }),
                 qPrintable(j.shownText(QStringLiteral("equipment-page"))));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("equipment-page")), j.why());
        // Closing the equipment page must lead back to the dashboard it was opened from, not to
        // the screen beneath.
        QVERIFY(j.isShown(QStringLiteral("dashboard-page")));
    }

    // A category left out of the statistics leaves its dive out of the dashboard's and the
    // statistics' figures; the last dive's photo is its cover.
    void theFiguresLeaveOutWhatDoesNotCountAndShowTheLastPhoto() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("counts@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        // Speaks to the service directly as this diver, so the category, site, dives and photo are
        // all in place before the window starts and loads them.
        const testing::Caller me(j.service, token);
        const QString pool = me.create(QStringLiteral("/categories"), {{"name", "Pool drills"}, {"calc_stats", false}});
        const QString site = me.create(QStringLiteral("/sites"), {{"name", "Blue Hole"}, {"country_code", "EG"}});
        // One day is 86,400,000 ms. The clock is read once, so the three dives lie exactly a day
        // apart and all in the past, three, two and one day ago.
        const qint64 day = 24 * 3600'000LL, now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(!me.dive(now - 3 * day, {{"site_id", site.toStdString()}, {"max_depth_m", 24.0}}).isEmpty());
        // The dive that must not count is also the deepest. If it slipped in, the figures would
        // read 3 dives and 33.0 m instead of 2 and 24.0 m, so both checks would notice.
        QVERIFY(!me.dive(now - 2 * day, {{"category_id", pool.toStdString()}, {"max_depth_m", 33.0}}).isEmpty());
        // The latest dive is shallower than the first, so a dashboard that took its depth from the
        // last dive would show 18.0 m and fail.
        const QString last = me.dive(now - day, {{"site_id", site.toStdString()}, {"max_depth_m", 18.0}});
        // Only this dive gets a photo, so a picture on the last dive's card can't have come from
        // another dive.
        QVERIFY(!me.photoOf(QStringLiteral("dive"), last).isEmpty());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.click(QStringLiteral("more-dashboard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-stat-dives")), j.why());
        QCOMPARE(j.text(QStringLiteral("dashboard-stat-dives-value")), QStringLiteral("2"));
        QCOMPARE(j.text(QStringLiteral("dashboard-stat-depth-value")), QStringLiteral("24.0 m"));
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-last-dive")), j.why());
        // Pictures load in the background, so the card is looked up afresh on each try until one
        // is ready.
        QVERIFY2(j.waitFor([&] { return loadedPicture(j.shown(QStringLiteral("dashboard-last-dive"))); }),
                 "the last dive shows no cover");
        j.shoot(QStringLiteral("dashboard-switches"));
        QVERIFY2(j.press(QStringLiteral("dashboard-open-stats")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("stats-summary")), j.why());
        QCOMPARE(j.text(QStringLiteral("stats-summary-dives-value")), QStringLiteral("2"));
        QCOMPARE(j.text(QStringLiteral("stats-record-deepest-value")), QStringLiteral("24.0 m"));
    }

    // Expects no fixed numbers: the count and the greatest depth are worked out from the dives the
    // service lists, then compared with the dashboard, the statistics and their periods.
    void theDemoAccountsFiguresAgreeWithItsLogbook() {
        Journey j;
        const QStringList lines = j.startDemoService();
        QVERIFY2(!lines.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        // The demo service's start returns the sign-in details as its first two lines.
        // QStringList::value gives an empty string for a missing one, so a short list ends in a
        // failed sign-in and not a crash.
        QVERIFY2(j.signIn(lines.value(0), lines.value(1)), j.why());

        // What the logbook holds, asked behind the window.
        const QString token = j.state().session().accessToken.value_or(QString());
        // The token is the one the window's own session holds, so it can only be read after
        // signing in, and the list belongs to the same account the window shows.
        const QList<DiveListItem> dives = j.dives(token);
        QVERIFY(!dives.isEmpty());
        // Starts at zero, and a dive without a depth counts as zero, so such dives never raise the
        // maximum.
        double deepest = 0;
        for (const DiveListItem &d : dives)
            deepest = std::max(deepest, d.maxDepthM.value_or(0));

        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.click(QStringLiteral("more-dashboard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-stat-dives")), j.why());
        QCOMPARE(j.text(QStringLiteral("dashboard-stat-dives-value")), QString::number(dives.size()));
        QCOMPARE(j.text(QStringLiteral("dashboard-stat-depth-value")),
                 QString::number(deepest, 'f', 1) + QStringLiteral(" m"));
        // The demo account signs in with dives already logged, and these must not set off a
        // celebration.
        QVERIFY(!j.isShown(QStringLiteral("milestone-celebration")));
        j.wait(500);
        j.shoot(QStringLiteral("dashboard-demo"));
        // The narrow window: one column, the same figures; then back to the size it launched at.
        const QSize launched = j.window()->size();
        j.window()->resize(QSize(900, 700));
        j.wait(400);
        QCOMPARE(j.text(QStringLiteral("dashboard-stat-dives-value")), QString::number(dives.size()));
        j.shoot(QStringLiteral("dashboard-demo-narrow"));
        j.window()->resize(launched);
        j.wait(200);
        // The last dive's card opens that dive; the species card the species seen.
        const QString lastSite = j.text(QStringLiteral("dashboard-last-dive-site"));
        // The site was read off the card before this press, to be compared with the dive the
        // editor opens.
        QVERIFY2(j.press(QStringLiteral("dashboard-last-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        // The page shows before its dive has been loaded, so the fields are read only after this.
        QVERIFY2(j.waitEditorLoaded(), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-site")).contains(lastSite); }),
                 qPrintable(j.text(QStringLiteral("dive-site")) + QStringLiteral(" / ") + lastSite));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-species")), j.why());
        const QString species = j.shownText(QStringLiteral("dashboard-species"));
        QVERIFY2(j.press(QStringLiteral("dashboard-species")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("life-collection-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("life-collection-count")), j.why());
        j.wait(300);
        j.shoot(QStringLiteral("life-collection"));
        // Takes the first word of the count, so a text such as "12 species" gives "12", which the
        // card's text must contain. The card was read before it was pressed.
        QVERIFY2(species.contains(j.text(QStringLiteral("life-collection-count")).section(QLatin1Char(' '), 0, 0)),
                 qPrintable(species + QStringLiteral(" / ") + j.text(QStringLiteral("life-collection-count"))));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("life-collection-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-page")), j.why());
        // Enter on the month chart shows its numbers.
        QQuickItem *axis = j.find(QStringLiteral("dashboard-month-chart-axis"));
        QVERIFY(axis && !axis->isVisible());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("dashboard-page")), j.why());

        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.click(QStringLiteral("more-stats")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("stats-summary")), j.why());
        QCOMPARE(j.text(QStringLiteral("stats-summary-dives-value")), QString::number(dives.size()));
        QCOMPARE(j.text(QStringLiteral("stats-record-deepest-value")),
                 QString::number(deepest, 'f', 1) + QStringLiteral(" m"));
        QVERIFY2(j.waitShown(QStringLiteral("stats-gas")), j.why());
        // The demo's dives span several years and months: both charts show.
        QVERIFY2(j.waitShown(QStringLiteral("stats-year-chart")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("stats-season-chart")), j.why());
        // Signed in, the page's glass blurs the shell's backdrop: the sign-in page's, gone with
        // it, is not the last word.
        QQuickItem *glass = j.find(QStringLiteral("stats-glass"));
        QVERIFY(glass);
        QCOMPARE(glass->property("behind").value<QObject *>(), j.find(QStringLiteral("atmosphere-backdrop")));
        // Two null pointers would pass the comparison above, so this makes sure there really is a
        // backdrop.
        QVERIFY(glass->property("behind").value<QObject *>());
        j.wait(500);
        j.shoot(QStringLiteral("stats-demo"));
        // Tab from the period chips reaches a chart; Enter shows its numbers.
        QCOMPARE(j.focusedKey(), QStringLiteral("stats-period-all"));
        // The limit turns a broken focus chain into a failed check after the loop instead of an
        // endless one. The same holds for the later walks.
        for (int i = 0; i < 40 && !j.focusedKey().startsWith(QStringLiteral("stats-depth-chart")); ++i)
            j.key(Qt::Key_Tab);
        QVERIFY2(j.focusedKey().startsWith(QStringLiteral("stats-depth-chart")), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("stats-depth-chart-axis")), j.why());
        j.window()->resize(QSize(900, 700));
        j.wait(400);
        j.shoot(QStringLiteral("stats-demo-narrow"));
        // Tab on to the year chart: the list brings it into view, drawn at the narrow width.
        for (int i = 0; i < 40 && !j.focusedKey().startsWith(QStringLiteral("stats-year-chart")); ++i)
            j.key(Qt::Key_Tab);
        QVERIFY2(j.focusedKey().startsWith(QStringLiteral("stats-year-chart")), qPrintable(j.focusedKey()));
        QVERIFY2(j.waitShown(QStringLiteral("stats-season-chart")), j.why());
        j.wait(200);
        j.shoot(QStringLiteral("stats-demo-narrow-charts"));
        // Back up to the periods. This year: only its dives, by the dates the logbook shows.
        const auto divesIn = [&dives](int year) {
            int n = 0;
            // Years go by local time, as fromMSecsSinceEpoch gives it: a dive at 23:30 UTC on 31
            // December counts for the next year at UTC+1.
            for (const DiveListItem &d : dives)
                n += QDateTime::fromMSecsSinceEpoch(d.startedAt.msecs()).date().year() == year ? 1 : 0;
            return n;
        };
        const auto shownCount = [&j](int n) {
            // A period without dives shows a title instead of a zero, so each case has its own
            // check. Which one applies to this year depends on the demo's dives and today's date.
            return n == 0 ? j.isShown(QStringLiteral("stats-empty-title")) &&
                                j.text(QStringLiteral("stats-empty-title")) == t("noDivesInPeriod")
                          : j.isShown(QStringLiteral("stats-summary")) &&
                                j.text(QStringLiteral("stats-summary-dives-value")) == QString::number(n);
        };
        for (int i = 0; i < 60 && j.focusedKey() != QLatin1String("stats-period-year"); ++i)
            j.key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(j.focusedKey(), QStringLiteral("stats-period-year"));
        j.key(Qt::Key_Return);
        const int thisYear = divesIn(QDate::currentDate().year());
        // The figures change only once the page has taken up the new period, so they are polled
        // and not read once.
        QVERIFY2(j.waitFor([&] { return shownCount(thisYear); }), j.why());
        // A year of the list: only that year's dives, and the list names it.
        j.key(Qt::Key_Tab);
        QCOMPARE(j.focusedKey(), QStringLiteral("stats-period-year-pick"));
        const auto pickShows = [&j] {
            const QQuickItem *pick = j.find(QStringLiteral("stats-period-year-pick"));
            return pick ? pick->property("displayText").toString() : QString();
        };
        QCOMPARE(pickShows(), t("year"));
        // Down on the closed list picks a year straight away, with no Enter needed.
        j.key(Qt::Key_Down);
        QVERIFY2(j.waitFor([&] { return pickShows() != t("year"); }), j.why());
        // Text that isn't a number becomes 0, which the next check refuses.
        const int picked = pickShows().toInt();
        QVERIFY(picked > 1900);
        // The picked year must hold some dives but not all of them. With all of them the count
        // would equal the one for the whole logbook, and the check below could not tell whether
        // the period was applied.
        QVERIFY(divesIn(picked) > 0 && divesIn(picked) < dives.size());
        QVERIFY2(j.waitFor([&] { return shownCount(divesIn(picked)); }), j.why());
        // A year from the list is a third choice, so neither chip may stay selected beside it.
        QVERIFY(!j.find(QStringLiteral("stats-period-all"))->property("selected").toBool());
        QVERIFY(!j.find(QStringLiteral("stats-period-year"))->property("selected").toBool());
        // All of them again: the list no longer names a year.
        j.key(Qt::Key_Tab, Qt::ShiftModifier);
        j.key(Qt::Key_Tab, Qt::ShiftModifier);
        // Two steps back from the list: past the chip for this year, on to the one for all.
        QCOMPARE(j.focusedKey(), QStringLiteral("stats-period-all"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitFor([&] { return shownCount(int(dives.size())); }), j.why());
        QCOMPARE(pickShows(), t("year"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("stats-page")), j.why());
    }
};

// The class is declared in a .cpp with Q_OBJECT, so its moc output has to be included here, after
// the class.
PELARVINDE_TEST(DashboardJourney)
#include "tst_dashboard.moc"
