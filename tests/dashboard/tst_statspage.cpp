/*
 * Drives the statistics page in a test window against a fake server. A test routes an answer for
 * /me/stats, opens the page with showStatsPage, waits until an item with a known key is shown, and
 * then compares texts, chart layouts and the page's StatsPageState with the numbers in that
 * answer. The requests the fake has recorded show which period was asked for. A route must be in
 * place before the step that makes the page ask, which is opening it, choosing a period or year,
 * or pressing Enter after a failure. Two tests hold an answer back behind a gate to fix the order
 * of events.
 */
#include "features/dashboard/charts/chartitems.h"
#include "features/dashboard/stats/statspagestate.h"
#include "figuresfixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"
#include "zonescope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <optional>

using namespace testing;
using l10n::t;

namespace {

// Builds an answer in which just the dive count and the year list vary; years is pasted in as raw
// JSON, so it must be a valid array. The sections stay filled even with dives at 0, so an empty
// page in a test follows from the summary's count and not from missing sections.
QByteArray statsOf(int dives, const QByteArray &years = "[2024, 2023]") {
    // Some entries lack a field, and the tests below read what the page makes of the gap: the
    // longest dive has no value, the last depth band has no upper limit, the gas point has no air
    // figure, and there is no coldest record at all.
    return QByteArray(R"({"years_available":)") + years + R"(,"summary":{"dive_count":)" + QByteArray::number(dives) +
           R"(,"total_duration_s":5400,"site_count":2,"country_count":1},
        "records":{"deepest":{"dive_id":"d1","started_at":"2023-05-01T09:00:00Z","site_name":"  Zeelandbrug ","value_m":31.5},
                   "longest":{"dive_id":"d2","started_at":"2024-01-02T09:00:00Z"}},
        "aggregates":{"sac_ml_min":{"min":12340,"avg":15460,"max":21000}},
        "depth_bands":[{"lo_m":0,"hi_m":10,"dives":2},{"lo_m":40,"dives":1}],
        "years":[{"year":2023,"dives":1},{"year":2024,"dives":2}],
        "season":[{"month":5,"dives":1}],
        "gas":{"air":2,"nitrox":1,"trimix":0,"unknown":0},
        "top_sites":[{"name":"Zeelandbrug","dives":2},{"name":"Blue Hole","dives":1}],
        "top_countries":[{"code":"nl","name":"x","dives":3}],
        "gas_series":[{"started_at":"2023-05-01T09:00:00Z","sac_l_min":15.2}]})";
}

// Gives null while there is no page item, so call it after waiting for something on the page to be
// shown.
StatsPageState *openedState(FiguresFixture &f) {
    QQuickItem *page = f.harness.find(QStringLiteral("stats-page"));
    return page ? page->property("state").value<StatsPageState *>() : nullptr;
}

} // namespace

// The statistics page as the diver meets it: periods, years, sections and empty states.
class StatsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A section that reads what it is not yet given breaks silently but for these warnings,
    // and so does a size that feeds itself, and a focused chart that leaves the tab chain.
    void init() {
        // Qt Test runs init before every test function and data row, and drops these triggers when
        // that run ends, so they have to be set again here each time.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("activeFocusOnTab")));
    }

    void periodsAndSections() {
        FiguresFixture f;
        f.fake.route("GET", "/me/stats", FakeReply::json(200, statsOf(3)));
        // The page runs on beside the test from here; the wait on the next line is what holds the
        // checks back until the answer has been drawn.
        runDetached(showStatsPage(f.api.get(), f.session, FiguresHooks{}), "stats");
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-summary")));
        QCOMPARE(f.fake.requests("GET", "/me/stats").first().query.queryItemValue(QStringLiteral("period")),
                 QStringLiteral("all"));
        // The summary's 5400 seconds are 1 hour and 30 minutes.
        QVERIFY(f.harness.text(QStringLiteral("stats-subtitle")).contains(t("durationHoursMinutes",
            {{QStringLiteral("h"), QStringLiteral("1")}, {QStringLiteral("m"), QStringLiteral("30")}})));
        QCOMPARE(f.harness.text(QStringLiteral("stats-record-deepest-value")), QStringLiteral("31.5 m"));
        // A record without a value is still shown, as zero, while a record that is absent from the
        // answer gets no item, as the next check shows.
        QCOMPARE(f.harness.text(QStringLiteral("stats-record-longest-value")), QStringLiteral("0 min"));
        QVERIFY(!f.harness.find(QStringLiteral("stats-record-coldest")));
        QVERIFY(f.harness.isShown(QStringLiteral("stats-depth-chart")));
        // The chart's bars are laid out from the state's numbers.
        QQuickItem *depthAxis = f.harness.find(QStringLiteral("stats-depth-chart-axis"));
        QVERIFY(depthAxis && depthAxis->parentItem());
        // The layout object is reached through the axis, whose parent item is the chart; findChild
        // then searches that chart's children by type.
        auto *bars = depthAxis->parentItem()->findChild<CountBarLayout *>();
        QVERIFY(bars);
        QCOMPARE(bars->values(), (QList<int>{2, 1}));
        QVERIFY(bars->barWidth() > 0);
        // The bars are painted, so a screen reader hears their labels and numbers from the chart.
        QCOMPARE(descriptionAScreenReaderHears(depthAxis->parentItem()), QStringLiteral("0\u201310: 2, 40 m+: 1"));
        // The rows below the window's edge follow the first frame.
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-gas")));
        QVERIFY(f.harness.isShown(QStringLiteral("stats-sac-chart")));
        // The one point of the gas series has a SAC figure and no air figure, so just one of the
        // two trends has something to draw.
        QVERIFY(!f.harness.isShown(QStringLiteral("stats-air-chart")));
        QVERIFY(f.harness.isShown(QStringLiteral("stats-year-chart")));
        QVERIFY(f.harness.isShown(QStringLiteral("stats-season-chart")));
        // Reads a chart's spoken description by its axis key. A missing chart gives a plain text,
        // so that the comparison fails with a readable message instead of following a null
        // pointer.
        const auto chartHeard = [&](const char *axisKey) {
            QQuickItem *axis = f.harness.find(QString::fromLatin1(axisKey));
            return axis ? descriptionAScreenReaderHears(axis->parentItem()) : QStringLiteral("no chart");
        };
        QCOMPARE(chartHeard("stats-year-chart-axis"), QStringLiteral("2023: 1, 2024: 2"));
        // Month 5 in the answer is the fifth name of the comma-separated list, at index 4; the
        // trim drops a blank left by the split.
        QCOMPARE(chartHeard("stats-season-chart-axis"),
                 t("statsMonthsShort").split(QLatin1Char(',')).at(4).trimmed() + QStringLiteral(": 1"));
        QVERIFY(f.harness.isShown(QStringLiteral("stats-top-countries")));
        QCOMPARE(f.harness.text(QStringLiteral("stats-aggregate-0")), QStringLiteral("SAC"));
        StatsPageState *state = openedState(f);
        QVERIFY(state);
        // The answer's average is in millilitres: 15460 ml/min is 15.46 l/min, shown with one
        // decimal as 15.5.
        QCOMPARE(state->aggregates().first().toMap().value(QStringLiteral("avg")).toString(), QStringLiteral("15.5 l/min"));
        // A band with both limits is labelled as a range, and the one without an upper limit as
        // its lower limit and a plus.
        QCOMPARE(state->depthChart().value(QStringLiteral("labels")).toStringList(),
                 (QStringList{QStringLiteral("0\u201310"), QStringLiteral("40 m+")}));
        QVERIFY(f.harness.isShown(QStringLiteral("stats-period-year-pick")));
        // With the whole log selected the picker shows the general word; after a year is chosen
        // further down it shows that year.
        QCOMPARE(f.harness.property(QStringLiteral("stats-period-year-pick"), "displayText").toString(), t("year"));
        QVERIFY(f.harness.property(QStringLiteral("stats-period-all"), "selected").toBool());

        // An imperial account sees feet without a new request.
        const int asked = f.fake.count("GET", "/me/stats");
        // The state converts the figures it already holds, so the count of requests taken just
        // above must not move.
        state->setImperial(true);
        f.harness.settle();
        // 31.5 m * 3.28084 = 103.35 ft, shown with one decimal. The band limits become whole feet:
        // 10 m is 32.8, shown as 33, and 40 m is 131.2, shown as 131.
        QCOMPARE(f.harness.text(QStringLiteral("stats-record-deepest-value")), QStringLiteral("103.3 ft"));
        QCOMPARE(state->depthChart().value(QStringLiteral("labels")).toStringList().last(), QStringLiteral("131 ft+"));
        QCOMPARE(chartHeard("stats-depth-chart-axis"), QStringLiteral("0\u201333: 2, 131 ft+: 1"));
        QCOMPARE(f.fake.count("GET", "/me/stats"), asked);

        // This year: a period without dives keeps the year picker.
        f.fake.route("GET", "/me/stats", FakeReply::json(200, statsOf(0)));
        // The route was swapped before this click, because the click sends the request that has to
        // meet the new answer.
        QVERIFY(f.harness.click(QStringLiteral("stats-period-year")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-empty")));
        // The title depends on the year list as well as the count. No dives with years available
        // means an empty period; no dives and no years, as in theNewestChoiceWins, means an empty
        // log and asks for a first dive.
        QCOMPARE(f.harness.text(QStringLiteral("stats-empty-title")), t("noDivesInPeriod"));
        QVERIFY(f.harness.isShown(QStringLiteral("stats-period-year-pick")));
        QCOMPARE(f.fake.requests("GET", "/me/stats").last().query.queryItemValue(QStringLiteral("period")),
                 QStringLiteral("year"));
        QVERIFY(f.harness.property(QStringLiteral("stats-period-year"), "selected").toBool());

        // A year from the list.
        f.fake.route("GET", "/me/stats", FakeReply::json(200, statsOf(2)));
        // The argument is an index into the answer's year list, [2024, 2023], so 1 is 2023, which
        // the request's period confirms.
        state->chooseYear(1);
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-summary")));
        QCOMPARE(f.fake.requests("GET", "/me/stats").last().query.queryItemValue(QStringLiteral("period")),
                 QStringLiteral("2023"));
        QCOMPARE(f.harness.property(QStringLiteral("stats-period-year-pick"), "displayText").toString(),
                 QStringLiteral("2023"));
    }

    // A long gas series is shown as one mean a local month, as bucketGasTrend gives it,
    // whether or not the series comes in time order, in a zone with summer time too: dives
    // just past a local midnight that opens a month count in that month.
    void aLongGasSeriesIsMonthlyMeans_data() {
        // Order and zone vary independently, which gives four rows.
        QTest::addColumn<bool>("shuffled");
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("in time order") << false << QByteArray();
        QTest::newRow("out of order") << true << QByteArray();
        QTest::newRow("summer time, in time order") << false << QByteArray("Europe/Amsterdam");
        QTest::newRow("summer time, out of order") << true << QByteArray("Europe/Amsterdam");
    }
    void aLongGasSeriesIsMonthlyMeans() {
        QFETCH(bool, shuffled);
        QFETCH(QByteArray, zone);
        // The scope must open before any local time is worked out and stay open to the end: the
        // samples made here, the page's own months and bucketGasTrend all have to use the same
        // zone.
        const ZoneScope inZone(zone);
        FiguresFixture f;
        QJsonArray series;
        QList<statstexts::TrendSample> sacLocal, airLocal;
        // Records a dive twice: as a JSON point in UTC for the page to read, and as a local-time
        // sample for the expected months. A dive without air leaves the key out of its point and
        // adds nothing to airLocal, so the two lists may differ in length.
        const auto add = [&](qint64 ms, double sac, std::optional<double> air) {
            // ISODate writes whole seconds. The times used below have no milliseconds, so both
            // copies of a dive name the same moment.
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
            QJsonObject point{{QStringLiteral("started_at"), at.toString(Qt::ISODate)},
                              {QStringLiteral("sac_l_min"), sac}};
            sacLocal.append({at.toLocalTime(), sac});
            if (air) {
                point[QStringLiteral("air_l_min")] = *air;
                airLocal.append({at.toLocalTime(), *air});
            }
            series.append(point);
        };
        const qint64 start = QDateTime(QDate(2022, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        for (int n = 0; n < 120; ++n) {
            // 120 and 7 share no factor: every dive once, the months interleaved.
            const int i = shuffled ? (n * 7) % 120 : n;
            constexpr qint64 hourMs = 3600 * 1000;
            // Dives lie five days apart and the hour moves on with i. Dive 119 falls 595 days
            // after the start, on 19 August 2023 at 23:00 UTC; the last dive with air, 69, falls
            // on 12 December 2022.
            const qint64 ms = start + qint64(i) * 5 * 24 * hourMs + qint64(i % 24) * hourMs;
            // Fewer months of air than of SAC: the two trends' months differ.
            add(ms, 10 + i % 7, i < 70 ? std::optional<double>(30 + i % 5) : std::nullopt);
        }
        // Half an hour past the local midnight of a month's first day in Amsterdam, in
        // summer and in winter time, and the day the clocks go back.
        for (const char *iso : {"2022-03-31T22:30:00Z", "2022-04-30T22:30:00Z", "2022-10-30T00:30:00Z",
                                "2022-10-31T23:30:00Z"})
            add(QDateTime::fromString(QLatin1String(iso), Qt::ISODate).toMSecsSinceEpoch(), 90, 90);
        // 124 is the loop's 120 dives plus the four placed near a month's edge. The built-in
        // one-point series is replaced below; the rest of the answer is kept so that the page has
        // its other sections.
        QJsonObject answer = QJsonDocument::fromJson(statsOf(124)).object();
        answer[QStringLiteral("gas_series")] = series;
        const QByteArray body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        f.fake.route("GET", "/me/stats", FakeReply::json(200, body));
        runDetached(showStatsPage(f.api.get(), f.session, FiguresHooks{}), "stats");
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-sac-chart")));
        StatsPageState *state = openedState(f);
        QVERIFY(state);
        // The expected months come from bucketGasTrend itself, so this proves that the page agrees
        // with that function, not that the function is right. The four edge dives carry 90,
        // against 10 to 16 for the other SAC figures and 30 to 34 for air, so one counted in the
        // wrong month moves a mean far beyond the tolerance.
        for (const auto &[trend, local] : {std::pair(state->sacTrend(), sacLocal), std::pair(state->airTrend(), airLocal)}) {
            const QList<statstexts::TrendSample> months = statstexts::bucketGasTrend(local);
            const QVariantList values = trend.value(QStringLiteral("values")).toList();
            // Comes before the loop because a failed QCOMPARE leaves the test, which keeps
            // values[i] within range.
            QCOMPARE(values.size(), months.size());
            for (int i = 0; i < months.size(); ++i)
                QVERIFY2(std::abs(values[i].toDouble() - months[i].value) < 1e-9, qPrintable(QString::number(i)));
            QCOMPARE(trend.value(QStringLiteral("labels")).toStringList(), statstexts::trendLabels(months));
        }
    }

    // The answer's year list makes the header taller; the list makes its rows with the answer
    // already in the height it is drawn with, so that it makes none for the strip the header
    // takes, only to drop it again.
    void theRowsAreMadeForTheListsHeightWithTheAnswer() {
        FiguresFixture f;
        // The answer stays behind the gate until it is opened below. The gate is shared because
        // the reply handed to the fake and this test both hold it.
        auto gate = std::make_shared<ReplyGate>();
        FakeReply reply = FakeReply::json(200, statsOf(3));
        reply.gate = gate;
        f.fake.route("GET", "/me/stats", reply);
        runDetached(showStatsPage(f.api.get(), f.session, FiguresHooks{}), "stats");
        QVERIFY(f.fake.waitForRequests(1));
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-loading")));
        // Lets the layout come to rest without the year picker, so that the header is at its lower
        // height when the answer arrives.
        f.harness.settle();
        QVERIFY(!f.harness.isShown(QStringLiteral("stats-period-year-pick")));
        StatsPageState *state = openedState(f);
        QQuickItem *list = f.harness.find(QStringLiteral("stats-scroll"));
        QVERIFY(state && list);
        // Stays empty if the signal never comes, which a plain number could not tell from a height
        // of zero.
        std::optional<double> heightWhenMade;
        QObject context;
        // The context is declared after heightWhenMade and so is destroyed before it. That cuts
        // the connection before the variable goes, while the fixture, declared first, is still
        // there and could emit. If the signal comes more than once, the last height counts.
        connect(state, &StatsPageState::sectionRowsChanged, &context, [&] { heightWhenMade = list->height(); });
        gate->open();
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-summary")));
        f.harness.settle();
        QVERIFY(f.harness.isShown(QStringLiteral("stats-period-year-pick")));
        QVERIFY(heightWhenMade);
        // Rows made before the header grew would have seen a taller list than the settled one. The
        // picker check above proves that the header did take in the year list.
        QCOMPARE(*heightWhenMade, list->height());
    }

    // The sections scroll with the bar in a gutter of its own, in the narrow layout and the
    // wide one.
    void theScrollBarSitsBesideTheSections_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("narrow") << QSize(800, 600);
        QTest::newRow("wide") << QSize(1600, 700);
    }
    void theScrollBarSitsBesideTheSections() {
        QFETCH(QSize, window);
        FiguresFixture f(window);
        f.fake.route("GET", "/me/stats", FakeReply::json(200, statsOf(3)));
        runDetached(showStatsPage(f.api.get(), f.session, FiguresHooks{}), "stats");
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-summary")));
        f.harness.settle();
        // Gets the offending items by name, so that a failure lists them.
        const QStringList under = itemsUnderTheScrollBar(f.harness.find(QStringLiteral("stats-scroll")));
        QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral(", "))));
    }

    void theNewestChoiceWins() {
        FiguresFixture f;
        auto gate = std::make_shared<ReplyGate>();
        // The reply is chosen per request: the opening request for the whole log waits at the gate
        // with 7 dives, and any other period is answered at once with no dives and no years. The
        // two outcomes can't be mistaken for each other.
        f.fake.route("GET", "/me/stats", [gate](const FakeRequest &request) {
            const QString period = request.query.queryItemValue(QStringLiteral("period"));
            if (period == QLatin1String("all")) {
                FakeReply slow = FakeReply::json(200, statsOf(7));
                slow.gate = gate;
                return slow;
            }
            return FakeReply::json(200, statsOf(0, "[]"));
        });
        runDetached(showStatsPage(f.api.get(), f.session, FiguresHooks{}), "stats");
        // The first request must be on its way before the period is changed, or there would be no
        // older answer left to arrive late.
        QVERIFY(f.fake.waitForRequests(1));
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-period-year")));
        QVERIFY(f.harness.click(QStringLiteral("stats-period-year")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-empty")));
        QCOMPARE(f.harness.text(QStringLiteral("stats-empty-title")), t("logFirstDive"));
        gate->open();
        // Nothing visible happens when a late answer is ignored, so there is no item to wait for;
        // a fixed pause gives it time to do harm before the checks are repeated.
        QTest::qWait(100);
        QCOMPARE(f.harness.text(QStringLiteral("stats-empty-title")), t("logFirstDive"));
        QCOMPARE(openedState(f)->stats().summary.diveCount, 0);
    }

    void aFailureShowsInPlaceAndKeyboardWorks() {
        FiguresFixture f;
        f.fake.route("GET", "/me/stats", FakeReply::json(500, "{}"));
        runDetached(showStatsPage(f.api.get(), f.session, FiguresHooks{}), "stats");
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-error")));
        QCOMPARE(f.harness.text(QStringLiteral("stats-error")), QStringLiteral("Statistics could not be loaded"));
        f.fake.route("GET", "/me/stats", FakeReply::json(200, statsOf(3)));
        // Focus rests on the selected period, so Enter chooses the same period again. That sends a
        // new request, which now meets the good answer.
        QCOMPARE(f.harness.focusedKey(), QStringLiteral("stats-period-all"));
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-summary")));
        QVERIFY2(f.harness.inaccessibleItems().isEmpty(), qPrintable(f.harness.inaccessibleItems().join("; ")));
        // Tab reaches the charts; Enter shows their numbers.
        QString focused;
        // The limit of 30 keeps a broken tab chain from looping for ever; the comparison after the
        // loop then reports where focus stopped.
        for (int i = 0; i < 30 && focused != QStringLiteral("stats-depth-chart-axis"); ++i) {
            f.harness.press(Qt::Key_Tab);
            QQuickItem *item = f.harness.window()->activeFocusItem();
            // Charts are told from other focusable items by their axisKey property; anything else
            // yields an empty string and the search goes on.
            focused = item && item->property("axisKey").isValid() ? item->property("axisKey").toString() : QString();
        }
        QCOMPARE(focused, QStringLiteral("stats-depth-chart-axis"));
        // The chart has focus while its axis is still hidden: Enter shows the axis and a second
        // Enter hides it.
        QVERIFY(!f.harness.isShown(QStringLiteral("stats-depth-chart-axis")));
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-depth-chart-axis")));
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("stats-depth-chart-axis")); }));
        // On to the SAC trend: Enter shows its three levels.
        for (int i = 0; i < 10 && focused != QStringLiteral("stats-sac-chart-axis"); ++i) {
            // focused still holds the depth chart's key on entry, so at least one Tab is pressed.
            f.harness.press(Qt::Key_Tab);
            QQuickItem *item = f.harness.window()->activeFocusItem();
            focused = item && item->property("axisKey").isValid() ? item->property("axisKey").toString() : QString();
        }
        QCOMPARE(focused, QStringLiteral("stats-sac-chart-axis"));
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitForShown(QStringLiteral("stats-sac-chart-axis")));
        f.harness.settle();
        // Children of the axis without a text, or without a text property at all, read as an empty
        // string and are not counted as levels.
        QStringList levels;
        for (QQuickItem *label : f.harness.find(QStringLiteral("stats-sac-chart-axis"))->childItems())
            if (!label->property("text").toString().isEmpty()) levels << label->property("text").toString();
        QCOMPARE(levels.size(), 3);
        f.harness.press(Qt::Key_Escape);
        // Waits for the page item to be gone altogether, not just hidden.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("stats-page")); }));
    }
};

PELARVINDE_TEST(StatsPageTest)
#include "tst_statspage.moc"
