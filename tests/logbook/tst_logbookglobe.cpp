#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "shell/globeselection.h"
#include "shell/logbookscroll.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

using testing::LogbookFixture;

namespace {

// Ten dives; dives 1-3 at site "s-a", 4-5 at "s-b", the rest without a site id. Dive 7
// is locked, dive 8 another diver's.
struct GlobeFixture {
    GlobeFixture()
        : f(10) {
        for (int i = 0; i < f.dives.size(); ++i) {
            QJsonObject &dive = f.dives[i];
            if (i < 3)
                dive.insert(QStringLiteral("site_id"), QStringLiteral("s-a"));
            else if (i < 5)
                dive.insert(QStringLiteral("site_id"), QStringLiteral("s-b"));
            if (i == 6) dive.insert(QStringLiteral("locked"), true);
            if (i == 7) dive.insert(QStringLiteral("owner_id"), QStringLiteral("u2"));
        }
        state = f.makeState();
        state->setGlobe(&globe);
    }

    // The dive ids of the rows shown lit, in row order.
    QStringList litRows() const {
        QStringList out;
        const LogbookRowModel *rows = state->diveRows();
        const int active = rows->roleNames().key("active");
        const int id = rows->roleNames().key("dive_id");
        for (int r = 0; r < rows->count(); ++r)
            if (rows->data(rows->index(r), active).toBool()) out << rows->data(rows->index(r), id).toString();
        return out;
    }
    QString diveIdAtRow(int row) const {
        const LogbookRowModel *rows = state->diveRows();
        return rows->data(rows->index(row), rows->roleNames().key("dive_id")).toString();
    }

    LogbookFixture f;
    GlobeSelectionController globe;
    std::unique_ptr<LogbookPageState> state;
};

QString diveId(int n) {
    return QStringLiteral("d%1").arg(n, 5, 10, QLatin1Char('0'));
}

} // namespace

class LogbookGlobeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // What the globe lights up lights the rows: its dive alone, else every dive at its site.
    void theGlobeLightsRows_data() {
        QTest::addColumn<QString>("highlightDive");
        QTest::addColumn<QString>("highlightSite");
        QTest::addColumn<QString>("selectedSite");
        QTest::addColumn<QStringList>("lit");
        const QStringList none;
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "" << none;
        QTest::newRow("a dive") << diveId(2) << "s-a"
                                << "" << QStringList{diveId(2)};
        QTest::newRow("a dive without site") << diveId(9) << ""
                                             << "" << QStringList{diveId(9)};
        QTest::newRow("a site") << ""
                                << "s-b"
                                << "" << QStringList{diveId(5), diveId(4)};
        QTest::newRow("a selected site") << ""
                                         << ""
                                         << "s-a" << QStringList{diveId(3), diveId(2), diveId(1)};
        QTest::newRow("highlight beats selection") << ""
                                                   << "s-b"
                                                   << "s-a" << QStringList{diveId(5), diveId(4)};
    }
    void theGlobeLightsRows() {
        QFETCH(QString, highlightDive);
        QFETCH(QString, highlightSite);
        QFETCH(QString, selectedSite);
        QFETCH(QStringList, lit);
        GlobeFixture g;
        QVERIFY(g.litRows().isEmpty());
        if (!selectedSite.isEmpty()) g.globe.selectSite({selectedSite, QStringLiteral("A")});
        const std::optional<QString> site =
            highlightSite.isEmpty() ? std::nullopt : std::optional<QString>(highlightSite);
        if (!highlightDive.isEmpty())
            g.globe.highlightDive(highlightDive, site);
        else if (site)
            g.globe.highlightSite(*site);
        QCOMPARE(g.litRows(), lit);
    }

    // Once per newly lit dive the view is asked to bring its row into view; a change of
    // focus or the sort button asks again.
    void theActiveDiveIsScrolledToOnce() {
        GlobeFixture g;
        QSignalSpy scroll(g.state.get(), &LogbookPageState::scrollToRowRequested);
        g.globe.highlightDive(diveId(3), QStringLiteral("s-a"));
        QCOMPARE(scroll.size(), 1);
        QCOMPARE(g.diveIdAtRow(scroll.last().at(0).toInt()), diveId(3));
        g.state->reload(); // the reload brings the same dive back: no second scroll
        QVERIFY(LogbookFixture::waitIdle(*g.state));
        g.globe.highlightDive(diveId(3), QStringLiteral("s-a"));
        QCOMPARE(scroll.size(), 1);
        g.state->toggleSort();
        QCOMPARE(scroll.size(), 2);
        QCOMPARE(g.diveIdAtRow(scroll.last().at(0).toInt()), diveId(3));
        g.globe.highlightSite(QStringLiteral("s-b"));
        QCOMPARE(scroll.size(), 3);
        QCOMPARE(g.diveIdAtRow(scroll.last().at(0).toInt()), diveId(4)); // oldest first now
        g.state->setTab(LogbookPageState::sitesTab);
        g.globe.highlightDive(diveId(1), QStringLiteral("s-a"));
        QCOMPARE(scroll.size(), 3);
    }

    // Opening an own dive lights it on the globe; another diver's dive does not move it.
    void openingADiveHighlightsItOnTheGlobe() {
        GlobeFixture g;
        QSignalSpy changed(&g.globe, &GlobeSelectionController::changed);
        const auto rowOf = [&](const QString &id) {
            for (int r = 0; r < g.state->diveRows()->count(); ++r)
                if (g.diveIdAtRow(r) == id) return r;
            return -1;
        };
        g.state->activateRow(rowOf(diveId(4)));
        QCOMPARE(g.globe.highlightedDiveId(), diveId(4));
        QCOMPARE(g.globe.highlightedSiteId(), QStringLiteral("s-b"));
        g.state->activateRow(rowOf(diveId(4)));
        QCOMPARE(changed.size(), 1);
        g.state->activateRow(rowOf(diveId(8)));
        QCOMPARE(g.globe.highlightedDiveId(), diveId(4));
        QCOMPARE(g.litRows(), QStringList{diveId(4)});
    }

    // The globe's reload request reloads the page; nothing else does on a globe change.
    void theGlobesReloadRequestReloads() {
        GlobeFixture g;
        const int loads = g.f.ownOffsets().size();
        g.globe.highlightSite(QStringLiteral("s-a"));
        QCOMPARE(g.state->loading(), false);
        g.globe.requestReload();
        QVERIFY(g.state->loading());
        QVERIFY(LogbookFixture::waitIdle(*g.state));
        QCOMPARE(g.f.ownOffsets().size(), loads + 1);
    }

    // The list's scrolling folds the band only on a compact window, only while shown,
    // and the band opens again when the page goes.
    void scrollingFoldsTheGlobeBand() {
        LogbookScrollCollapse &collapse = LogbookScrollCollapse::instance();
        collapse.reset();
        {
            GlobeFixture g;
            g.state->setCompact(true);
            g.state->reportListScroll(3000, 400, 700, 500);
            QCOMPARE(collapse.value(), 0.0); // not shown
            g.state->setShown(true);
            g.state->reportListScroll(3000, 400, 700, 500);
            QVERIFY(collapse.value() > 0);
            g.state->setCompact(false);
            g.state->reportListScroll(3000, 400, 700, 500);
            QCOMPARE(collapse.value(), 0.0);
            g.state->setCompact(true);
            g.state->reportListScroll(3000, 400, 700, 500);
            QVERIFY(collapse.value() > 0);
        }
        QCOMPARE(collapse.value(), 0.0);
    }

    // Resting on an own dive for the pause fetches its detail ahead; passing over rows,
    // a locked dive and another diver's dive do not.
    void restingOnARowFetchesItsDetail() {
        GlobeFixture g;
        g.f.fake.clearLog();
        for (int n = 1; n <= 5; ++n) {
            g.state->hoverDive(diveId(n));
            QTest::qWait(LogbookPageState::hoverPrefetchMs / 4);
        }
        g.state->cancelHover();
        g.state->hoverDive(diveId(7)); // locked
        QTest::qWait(LogbookPageState::hoverPrefetchMs + 100);
        g.state->hoverDive(diveId(8)); // another diver's
        QTest::qWait(LogbookPageState::hoverPrefetchMs + 100);
        QCOMPARE(g.f.fake.requests().size(), 0);

        g.state->hoverDive(diveId(2));
        QTRY_VERIFY(g.f.fake.count("GET", QStringLiteral("/dives/") + diveId(2)) == 1);
        g.state->hoverSite(QStringLiteral("s-a"));
        QTRY_VERIFY(g.f.fake.count("GET", QStringLiteral("/sites/s-a")) == 1);
        for (const testing::FakeRequest &r : g.f.fake.requests())
            QVERIFY2(r.path.contains(diveId(2)) || r.path.contains(QStringLiteral("s-a")),
                     qPrintable(r.path));
    }
};

PELARVINDE_TEST(LogbookGlobeTest)
#include "tst_logbookglobe.moc"
