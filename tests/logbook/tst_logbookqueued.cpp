#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>

using testing::LogbookFixture;
using testing::QmlHarness;
using testing::await;

namespace {

// Every text shown under the item, one a line.
QString shownTexts(QQuickItem *item) {
    if (!item || !item->isVisible()) return {};
    QStringList lines;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty()) lines << text.toString();
    for (QQuickItem *child : item->childItems())
        if (const QString more = shownTexts(child); !more.isEmpty()) lines << more;
    return lines.join(QLatin1Char('\n'));
}

DiveDraft draftAt(const QString &id, const QString &siteId) {
    DiveDraft draft;
    draft.id = id;
    draft.startedAt = Instant::fromDateTime(QDateTime(QDate(2020, 1, 10), QTime(14, 0), Qt::UTC));
    draft.durationS = 2400;
    draft.siteId = siteId;
    draft.maxDepthM = 14.0;
    draft.number = 9;
    return draft;
}

[[nodiscard]] QCoro::Task<> accepted(OutboxOpRef) {
    co_return;
}

[[nodiscard]] QCoro::Task<> refused(OutboxOpRef) {
    throw ApiException(QStringLiteral("Refused"), 422);
    co_return;
}

} // namespace

// A dive the outbox holds is on the list the moment it is queued, between the loads, and
// leaves its waiting mark or the list as the outbox settles it.
class LogbookQueuedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    void aQueuedDiveShowsAtOnceWithItsSiteAndSettlesInPlace() {
        LogbookFixture f(3);
        auto state = f.makeState();
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00003")));
        const int loads = f.fake.count("GET", QStringLiteral("/dives"));

        DiveListItem row = await(f.engine.queueCreate(draftAt(QStringLiteral("local1"), QStringLiteral("s7"))));
        row.siteName = QStringLiteral("Den Osse");
        await(f.engine.upsertDive(row));
        // As the client leaves it when the service does not take the dive.
        f.engine.markWaiting();
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-local1"), 2'000));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        // Titled by its site, with the number it will get.
        const QStringList lines = shownTexts(h.find(QStringLiteral("logbook-dive-local1"))).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("Den Osse")), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(lines.filter(QStringLiteral("#9 · ")).size() == 1, qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(h.isShown(QStringLiteral("logbook-pending-local1")));
        QCOMPARE(state->property("diveCount").toInt(), 4);
        QCOMPARE(f.fake.count("GET", QStringLiteral("/dives")), loads);

        // Sent: the row stays where it is, without its waiting mark.
        await(f.engine.flush([](OutboxOpRef op) { return accepted(std::move(op)); }));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("logbook-pending-local1")); }, 2'000));
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-local1")));
        QCOMPARE(state->property("diveCount").toInt(), 4);
    }

    void aDiscardedQueuedDiveLeavesTheList() {
        LogbookFixture f(2);
        auto state = f.makeState();
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00002")));
        (void)await(f.engine.queueCreate(draftAt(QStringLiteral("local2"), QStringLiteral("s7"))));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-local2"), 2'000));
        await(f.engine.flush([](OutboxOpRef op) { return refused(std::move(op)); }));
        const QList<OutboxOpRef> failed = f.engine.failedOps();
        QCOMPARE(failed.size(), qsizetype(1));
        // Refused, it stays listed until the diver discards it.
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-local2")));
        await(f.engine.discardFailed(failed.first()->id));
        QVERIFY(h.waitFor([&] { return h.find(QStringLiteral("logbook-dive-local2")) == nullptr; }, 2'000));
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-d00002")));
        QCOMPARE(state->property("diveCount").toInt(), 2);
    }
};

PELARVINDE_TEST(LogbookQueuedTest)
#include "tst_logbookqueued.moc"
