#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QTest>

using testing::FakeReply;
using testing::LogbookFixture;
using testing::QmlHarness;

namespace {

// What the list shows of its current row: the row's key, where it sits in the window,
// and its date line.
struct CurrentRow {
    int index = -1;
    QString key;
    double y = 0;
    QString when;
};

CurrentRow currentRow(QmlHarness &h) {
    // The list moves to keep its current row in view: read once it has stopped.
    h.settle();
    for (double y = -1, last = -2; y != last;) {
        last = y;
        QTest::qWait(60);
        h.settle();
        const auto *item = h.find(QStringLiteral("logbook-list"))->property("currentItem").value<QQuickItem *>();
        y = item ? item->mapToScene(QPointF()).y() : 0;
    }
    QQuickItem *list = h.find(QStringLiteral("logbook-list"));
    CurrentRow row;
    row.index = list->property("currentIndex").toInt();
    const auto *loader = list->property("currentItem").value<QQuickItem *>();
    auto *item = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    if (!item) return row;
    row.key = item->objectName();
    row.y = item->mapToScene(QPointF()).y();
    row.when = h.text(QStringLiteral("logbook-dive-when-") + row.key.mid(QStringLiteral("logbook-dive-").size()));
    return row;
}

} // namespace

class LogbookReloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // A reload of a long logbook leaves the diver where they were: the same dive is the
    // current row at the same place in the window, and only what changed is redrawn.
    // A dive the catalogue listed in a trip, whose trip has gone (an undone grouping), shows
    // no trip once the page loads again: the new catalogue is laid over the service's own
    // fields, not over what the old one added.
    void aDiveThatLeftATripShowsNoTripAfterTheReload() {
        LogbookFixture f(3);
        f.fake.route("GET", "/trips", FakeReply::json(200, R"({"items":[{"id":"t1","name":"Egypt","dive_ids":["d00002"]}]})"));
        f.fake.route("GET", "/categories", FakeReply::json(200, R"({"items":[]})"));
        auto state = f.makeState();
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-trip-d00002")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-dive-trip-d00001")));
        f.fake.route("GET", "/trips", FakeReply::json(200, R"({"items":[]})"));
        state->reload();
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/trips") >= 2; }));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("logbook-dive-trip-d00002")); }));
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-d00002")));
    }

    void aReloadKeepsTheCurrentRowAndTheScroll_data() {
        QTest::addColumn<bool>("newDive");
        QTest::addColumn<bool>("editCurrent");
        QTest::addColumn<bool>("dropOldest");
        QTest::newRow("the same dives") << false << false << false;
        QTest::newRow("the current dive edited") << false << true << false;
        QTest::newRow("a new dive on top, the oldest gone") << true << false << true;
        QTest::newRow("all at once") << true << true << true;
    }
    void aReloadKeepsTheCurrentRowAndTheScroll() {
        QFETCH(bool, newDive);
        QFETCH(bool, editCurrent);
        QFETCH(bool, dropOldest);
        LogbookFixture f(450);
        auto state = f.makeState();
        QAbstractItemModelTester tester(state->diveRows());
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00450")));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        h.find(QStringLiteral("logbook-list"))->forceActiveFocus();
        for (int i = 0; i < 30; ++i)
            h.press(Qt::Key_Down);
        const CurrentRow before = currentRow(h);
        QCOMPARE(before.index, 30);
        QCOMPARE(before.key, QStringLiteral("logbook-dive-d00420"));
        QVERIFY(h.property(QStringLiteral("logbook-list"), "contentY").toDouble() > 0); // scrolled down

        if (editCurrent) f.dives[419].insert(QStringLiteral("max_depth_m"), 61.0);
        if (newDive) f.dives << testing::logbookDiveJson(451);
        if (dropOldest) f.dives.removeFirst();
        state->reload();
        QVERIFY(LogbookFixture::waitIdle(*state));
        const CurrentRow after = currentRow(h);

        QCOMPARE(after.key, before.key);
        QCOMPARE(after.index, before.index + (newDive ? 1 : 0));
        QCOMPARE(after.y, before.y);
        QCOMPARE(state->diveRows()->count(), 450 + (newDive ? 1 : 0) - (dropOldest ? 1 : 0));
        if (editCurrent) {
            QVERIFY2(after.when.contains(QStringLiteral("61")), qPrintable(after.when));
        } else {
            QCOMPARE(after.when, before.when);
        }
        if (newDive) QCOMPARE(state->diveRows()->entries().first().key, QStringLiteral("logbook-dive-d00451"));
    }

    // A search, and clearing it, keep the rows that still match, delegates and all.
    void aSearchKeepsTheRowsThatStillMatch() {
        LogbookFixture f(30);
        auto state = f.makeState();
        QAbstractItemModelTester tester(state->diveRows());
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00030")));
        QPointer<QQuickItem> row = h.find(QStringLiteral("logbook-dive-d00030"));
        // Dive 30 lies at site 13, dive 29 at site 12.
        QVERIFY(h.type(QStringLiteral("logbook-search"), QStringLiteral("Site 13")));
        h.settle();
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        QVERIFY(state->diveRows()->count() < 30);
        QVERIFY(!h.find(QStringLiteral("logbook-dive-d00029")));
        QCOMPARE(h.find(QStringLiteral("logbook-dive-d00030")), row.data());
        QVERIFY(h.click(QStringLiteral("logbook-search-clear")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00029")));
        QCOMPARE(h.find(QStringLiteral("logbook-dive-d00030")), row.data());
    }
};

PELARVINDE_TEST(LogbookReloadTest)
#include "tst_logbookreload.moc"
