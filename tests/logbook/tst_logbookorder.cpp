/*
 * Checks the rules that turn loaded dives into the logbook's ordered, grouped and labelled rows,
 * without a service or a window. timedDive() places dives at offsets from one fixed start;
 * chronological() sorts them, and its result feeds the surface intervals and the running totals.
 * Grouping is tested directly through groupDives() and also through a LogbookPageState, which gets
 * its dives from applyLoad() and then a search text. The texts depend on the bound language:
 * init() binds English before each test, and the duration test binds its own.
 */
#include "features/logbook/logbookpagestate.h"
#include "features/logbook/logbookrules.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

namespace {

// A fixed time in UTC keeps the offsets free of the local zone and its clock changes.
const QDateTime kOrderBase(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

// The offset may be negative, for a dive before the base time, and the duration may be left unset.
// Fields not set here keep their defaults.
DiveListItem timedDive(const QString &id, qint64 startOffsetS, std::optional<qint64> durationS) {
    DiveListItem d;
    d.id = id;
    d.startedAt = Instant::fromDateTime(kOrderBase.addSecs(startOffsetS));
    d.durationS = durationS;
    return d;
}

// One column of the page's rows, top to bottom, read as the view reads it.
QStringList rowColumn(const LogbookRowModel &model, const QByteArray &role) {
    // A name that the model does not have would give 0, which is Qt's display role, so a misspelt
    // role reads other data instead of failing here.
    const int key = model.roleNames().key(role);
    QStringList out;
    for (int r = 0; r < model.count(); ++r)
        out << model.data(model.index(r), key).toString();
    return out;
}

} // namespace

class LogbookOrderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // The gap after the previous dive's end, in whole minutes, or none.
    void surfaceIntervals_data() {
        QTest::addColumn<qint64>("secondStartMs");
        QTest::addColumn<qint64>("expected"); // -1: none
        // The first dive runs 0 … 3600 s.
        QTest::newRow("30 minutes after the end") << qint64(3600 + 1800) * 1000 << qint64(30);
        // The gap is 2759 s, or 45.98 minutes, and comes out as 45: it is cut and not rounded.
        QTest::newRow("45 min 59 s drops the seconds") << qint64(3600 + 45 * 60 + 59) * 1000 << qint64(45);
        QTest::newRow("starts before the end: overlap") << qint64(3000) * 1000 << qint64(-1);
        // 43200 s are 720 minutes. The limit itself still counts as a surface interval.
        QTest::newRow("exactly 12 hours") << qint64(3600 + 43200) * 1000 << qint64(720);
        // Cut to whole seconds this gap would be exactly 12 hours and pass, so the limit has to be
        // compared in milliseconds.
        QTest::newRow("half a second more than 12 hours") << qint64(3600 + 43200) * 1000 + 500 << qint64(-1);
        QTest::newRow("a second more than 12 hours") << qint64(3600 + 43201) * 1000 << qint64(-1);
        // The gap is -500 ms, which integer division to seconds would turn into 0. The sign has to
        // be tested before any such rounding, or the overlap would look like a gap of no minutes.
        QTest::newRow("half a second before the end") << qint64(3600) * 1000 - 500 << qint64(-1);
    }
    void surfaceIntervals() {
        QFETCH(qint64, secondStartMs);
        QFETCH(qint64, expected);
        DiveListItem second = timedDive("b", 0, 1200);
        // timedDive() takes whole seconds, so the start is replaced to carry the milliseconds of
        // the data row.
        second.startedAt = Instant::fromDateTime(kOrderBase.addMSecs(secondStartMs));
        // The later dive is passed in first, so the result depends on chronological() sorting the
        // two.
        const QList<DiveListItem> dives = chronological({second, timedDive("a", 0, 3600)});
        // The leading :: is needed because the test method has the same name and would hide the
        // free function inside the class.
        const QHash<QString, qint64> si = ::surfaceIntervals(dives);
        // The first dive has no predecessor, so it has no entry at all, not an entry of 0.
        QVERIFY(!si.contains("a"));
        QCOMPARE(si.contains("b") ? si.value("b") : -1, expected);
    }

    // The running bottom time includes the dive itself and skips what does not count.
    void runningTotalsFollowTheStatsSwitch() {
        CatalogGroup training;
        training.id = QStringLiteral("c-train");
        training.name = QStringLiteral("Training");
        training.kind = QStringLiteral("category");
        training.calcStats = false;
        CatalogGroup listedOnly;
        listedOnly.id = QStringLiteral("t-x");
        listedOnly.kind = QStringLiteral("trip");
        listedOnly.calcStats = false;
        listedOnly.diveIds = {"c"}; // being listed does not count, only the dive's own ids
        const LogbookCatalog catalog({training, listedOnly});
        DiveListItem pool = timedDive("b", 7200, 1800);
        pool.categoryId = QStringLiteral("c-train");
        const QList<DiveListItem> dives = chronological(
            {timedDive("a", 0, 2700), pool, timedDive("c", 20000, 600), timedDive("d", 30000, {})});
        const QHash<QString, qint64> totals = runningDurations(dives, catalog);
        // a adds 2700 s. b is in Training, which does not count, and repeats 2700. c adds 600 and
        // makes 3300, and d has no duration and repeats 3300. Dives that add nothing still get an
        // entry.
        QCOMPARE(totals.value("a"), 2700);
        QCOMPARE(totals.value("b"), 2700);
        QCOMPARE(totals.value("c"), 3300);
        QCOMPARE(totals.value("d"), 3300);
    }

    // Equal starts order by id; the newest-first list is the reverse.
    void chronologicalTiesByIdText() {
        const QList<DiveListItem> dives =
            chronological({timedDive("b", 0, 60), timedDive("a", 0, 60), timedDive("c", -60, 60)});
        QStringList ids;
        for (const DiveListItem &d : dives)
            ids << d.id;
        // c starts a minute earlier and comes first. a and b start together, so their ids decide,
        // although b was passed in before a.
        QCOMPARE(ids, (QStringList{"c", "a", "b"}));
    }

    // Runs of one key make a group; the same trip again later is a new group.
    // The page groups what the search keeps: a run that a non-match split joins up again.
    void thePageGroupsTheMatches_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<int>("groups");
        const QString d = QStringLiteral("dive");
        const QString h = QStringLiteral("header");
        // Newest first the trips read none, none, A, B, A, A. Dives without a trip form a group
        // but get no header, hence four groups and three headers.
        QTest::newRow("everything") << QString() << QStringList{d, d, h, d, h, d, h, d, d}
                                    << QStringList{"Trip A", "Trip B", "Trip A"} << 4;
        // Without the Wreck dive the two runs of Trip A touch and become one group of three under
        // a single header.
        QTest::newRow("the wreck left out")
            << QStringLiteral("reef") << QStringList{d, d, h, d, d, d} << QStringList{"Trip A"} << 2;
        QTest::newRow("only the wreck")
            << QStringLiteral("wreck") << QStringList{h, d} << QStringList{"Trip B"} << 1;
        QTest::newRow("nothing") << QStringLiteral("kelp") << QStringList{} << QStringList{} << 0;
    }

    void thePageGroupsTheMatches() {
        QFETCH(QString, query);
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, headers);
        QFETCH(int, groups);
        // Oldest first: A, A, B, A, none, none; the page lists the newest first.
        const QStringList trips{"ta", "ta", "tb", "ta", "", ""};
        LogbookPageState::LoadResult load;
        // The starts are 10000 s apart and the dives last 600 s, so the loop index is also the
        // order in time.
        for (int i = 0; i < trips.size(); ++i) {
            DiveListItem dive = timedDive(QStringLiteral("d%1").arg(i), i * 10000, 600);
            dive.siteName =
                trips[i] == QLatin1String("tb") ? QStringLiteral("Wreck") : QStringLiteral("Reef");
            // A dive without a trip keeps its trip fields unset instead of getting an empty id.
            if (!trips[i].isEmpty()) {
                dive.tripId = trips[i];
                dive.tripName =
                    trips[i] == QLatin1String("ta") ? QStringLiteral("Trip A") : QStringLiteral("Trip B");
            }
            load.own << dive;
        }
        load.total = load.own.size();
        // The services stay empty because the dives are handed over through applyLoad() and the
        // test starts no load of its own.
        LogbookPageState state(LogbookPageState::Services{});
        state.applyLoad(load);
        state.setSearchText(query);
        const LogbookRowModel &rows = *state.diveRows();
        QCOMPARE(rowColumn(rows, "kind"), kinds);
        QStringList shownHeaders;
        const QStringList texts = rowColumn(rows, "header_text");
        // Using the row number as an index into kinds is in range, since the comparison above ends
        // the test when the two lists differ.
        for (int r = 0; r < rows.count(); ++r)
            if (kinds[r] == QLatin1String("header")) shownHeaders << texts[r];
        QCOMPARE(shownHeaders, headers);
        QCOMPARE(state.visibleGroups().size(), groups);
        if (query == QLatin1String("reef")) {
            // Row 2 is the header, below the two dives without a trip, and it counts the three
            // joined dives. Among the groups the same trip has index 1, after the group without a
            // trip.
            QCOMPARE(rowColumn(rows, "header_count")[2],
                     l10n::t("logbookNDives", {{QStringLiteral("count"), "3"}}));
            QCOMPARE(state.visibleGroups()[1].dives.size(), 3);
            // Choosing a header searches for its trip.
            state.activateRow(2);
            QCOMPARE(state.searchText(), QStringLiteral("Trip A"));
        }
    }

    void groupingByRuns() {
        CatalogGroup a;
        a.id = "ta";
        a.name = "Trip A";
        a.kind = "trip";
        CatalogGroup wreck;
        wreck.id = "cw";
        wreck.name = "Wrecks";
        wreck.kind = "category";
        const LogbookCatalog catalog({a, wreck});
        QList<DiveListItem> dives;
        const QStringList keys{"ta", "ta", "ta", "tb", "ta", "ta"};
        for (int i = 0; i < keys.size(); ++i) {
            DiveListItem d = timedDive(QStringLiteral("d%1").arg(i), i * 10000, 600);
            d.tripId = keys[i];
            // The catalog knows "ta" but not "tb", so Trip B's label can only come from the name
            // stored on the dive.
            if (keys[i] == QLatin1String("tb")) d.tripName = QStringLiteral("Trip B");
            // This dive has a trip and a category. The trip decides its group, and the category is
            // left for categoriesBeside() to report.
            if (i == 1) d.categoryId = QStringLiteral("cw");
            dives << d;
        }
        DiveListItem loose = timedDive("loose", 90000, 600);
        dives << loose;
        // The rows are indexes into the dive list; listing all seven stands for a search that
        // leaves nothing out.
        const QList<int> rows{0, 1, 2, 3, 4, 5, 6};
        const QList<DiveGroup> groups = groupDives(dives, rows, catalog);
        // The keys run ta three times, tb once, ta twice and then none, which makes four groups;
        // the second run of ta does not rejoin the first.
        QCOMPARE(groups.size(), 4);
        QCOMPARE(groups[0].dives.size(), 3);
        QCOMPARE(groups[0].label, std::optional<QString>("Trip A"));
        QVERIFY(groups[0].trip);
        QCOMPARE(groups[1].label, std::optional<QString>("Trip B"));
        QCOMPARE(groups[2].dives.size(), 2);
        QCOMPARE(groups[3].key, QStringLiteral("none"));
        // The missing label marks the group without a trip or category, which has the key "none".
        QVERIFY(!groups[3].label);
        QCOMPARE(categoriesBeside(dives, groups[0].dives, catalog), std::optional<QString>("Wrecks"));
        // Only d1 in the first run carries a category, so the later run of the same trip has none
        // to name.
        QCOMPARE(categoriesBeside(dives, groups[2].dives, catalog), std::nullopt);
    }

    void catalogKeys_data() {
        QTest::addColumn<QString>("tripId");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("tripName");
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<QString>("key");
        // An id is preferred to a stored name. The different prefixes keep a trip and a category
        // apart even when their ids or names are equal.
        QTest::newRow("trip id before category id") << "t1"
                                                    << "c1"
                                                    << ""
                                                    << ""
                                                    << "t:t1";
        QTest::newRow("category id") << ""
                                     << "c1"
                                     << ""
                                     << ""
                                     << "c:c1";
        QTest::newRow("a stored trip name") << ""
                                            << ""
                                            << "Bonaire"
                                            << ""
                                            << "tn:Bonaire";
        QTest::newRow("a stored category name") << ""
                                                << ""
                                                << ""
                                                << "Night"
                                                << "cn:Night";
        QTest::newRow("neither") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "none";
    }
    void catalogKeys() {
        QFETCH(QString, tripId);
        QFETCH(QString, categoryId);
        QFETCH(QString, tripName);
        QFETCH(QString, categoryName);
        QFETCH(QString, key);
        DiveListItem d = timedDive("x", 0, 60);
        // A blank column leaves the field unset, as on a dive without that value.
        if (!tripId.isEmpty()) d.tripId = tripId;
        if (!categoryId.isEmpty()) d.categoryId = categoryId;
        if (!tripName.isEmpty()) d.tripName = tripName;
        if (!categoryName.isEmpty()) d.categoryName = categoryName;
        // The catalog is empty, so the key has to come from the dive's own fields.
        QCOMPARE(LogbookCatalog().catalogKey(d), key);
    }

    // Minutes round halves away from zero; running totals read in hours and minutes.
    void durationTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 s") << "en" << qint64(0) << "0 min";
        // 3599 s are 59.98 minutes and show as 59: this label cuts the seconds off, unlike
        // roundedMinutes().
        QTest::newRow("3599 s") << "en" << qint64(3599) << "59 min";
        // A full hour is written without a "0 min" part.
        QTest::newRow("3600 s nl") << "nl" << qint64(3600) << "1 u";
        // 12300 s are 3 × 3600 + 1500 s, which is 3 hours and 25 minutes; the rows that follow
        // differ only in the language's units.
        QTest::newRow("12300 s nl") << "nl" << qint64(12300) << "3 u 25 min";
        QTest::newRow("12300 s en") << "en" << qint64(12300) << "3 h 25 min";
        QTest::newRow("12300 s de") << "de" << qint64(12300) << "3 Std. 25 Min.";
        QTest::newRow("12300 s fr") << "fr" << qint64(12300) << "3 h 25 min";
        QTest::newRow("12300 s es") << "es" << qint64(12300) << "3 h 25 min";
    }
    void durationTexts() {
        QFETCH(QString, language);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // Replaces the English bound by init(), which binds it again before the next data row.
        UiCopy::bind(language);
        QCOMPARE(logDurationLabel(seconds), text);
    }

    void roundedMinutesHalvesAwayFromZero() {
        // 2730 s are 45.5 minutes and round up to 46, while one second less gives 45. Under half a
        // minute the result is 0.
        QCOMPARE(roundedMinutes(45 * 60 + 30), 46);
        QCOMPARE(roundedMinutes(45 * 60 + 29), 45);
        QCOMPARE(roundedMinutes(29), 0);
    }

    // The accent of a trip is the same in every run and build.
    void accentsAreStable() {
        // The colours are written out because a hash seeded anew in each process, as Qt's qHash
        // can be, would give a trip another colour on the next start.
        QCOMPARE(catalogAccent(QStringLiteral("t1")), QRgb(0xFFDB2777));
        QCOMPARE(catalogAccent(QStringLiteral("c-wreck")), QRgb(0xFF7C6FBF));
        QCOMPARE(catalogAccent(QStringLiteral("egypt")), QRgb(0xFF14B8A6));
    }

    void tabCounts() {
        // 999 is the largest count written out; from 1000 on the text stays "999+", which keeps
        // the tab's width bounded.
        QCOMPARE(tabCountText(999), QStringLiteral("999"));
        QCOMPARE(tabCountText(1000), QStringLiteral("999+"));
        QCOMPARE(tabCountText(1234), QStringLiteral("999+"));
    }
};

PELARVINDE_TEST(LogbookOrderTest)
#include "tst_logbookorder.moc"
