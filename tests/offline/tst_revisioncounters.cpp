/*
 * Exercises counters that go up by one for each change to a list and announce the new value. A
 * Scope makes one set of counters current, and free functions such as noteDiveListChanged and
 * diveListRevision then act on that set. Each test installs its own set, so its counts start from
 * zero.
 */
#include "offline/revisioncounters.h"
#include "testregistry.h"

class RevisionCountersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bumpsNotifyInOrderAndOnlyLaterListenersMissEarlierBumps() {
        RevisionCounters counters;
        RevisionCounters::Scope scope(counters);
        RevisionCounter &counter = diveListRevision();
        QCOMPARE(counter.value(), 0);
        QStringList heard;
        QObject first, second;
        connect(&counter, &RevisionCounter::changed, &first,
                [&](qint64 v) { heard << QStringLiteral("1:%1").arg(v); });
        noteDiveListChanged();
        connect(&counter, &RevisionCounter::changed, &second,
                [&](qint64 v) { heard << QStringLiteral("2:%1").arg(v); });
        noteDiveListChanged();
        QCOMPARE(counter.value(), 2);
        // A connection does not replay earlier values, so the second listener hears only 2. On
        // that bump the first is called before it because Qt runs slots in connection order.
        QCOMPARE(heard, (QStringList{"1:1", "1:2", "2:2"}));
    }

    void countersAreSeparate() {
        RevisionCounters counters;
        RevisionCounters::Scope scope(counters);
        QSignalSpy spy(&groupsRevision(), &RevisionCounter::changed);
        noteGroupsChanged();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(counters.groups.value(), 1);
        QCOMPARE(diveListRevision().value(), 0);
        QCOMPARE(diveTripLinksRevision().value(), 0);
    }

    void anOwnerInstallsItsCountersForItsLifetime() {
        RevisionCounters outer;
        RevisionCounters::Scope outerScope(outer);
        {
            RevisionCounters inner;
            RevisionCounters::Scope innerScope(inner);
            noteDiveListChanged();
            QCOMPARE(inner.diveList.value(), 1);
        }
        // The inner scope has ended, so this bump lands on outer; a value of 1 shows the one
        // inside the block never did.
        noteDiveListChanged();
        QCOMPARE(outer.diveList.value(), 1);
        QCOMPARE(&RevisionCounters::current(), &outer);
    }
};

PELARVINDE_TEST(RevisionCountersTest)
#include "tst_revisioncounters.moc"
