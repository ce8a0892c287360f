#include "offline/revisioncounters.h"
#include "testregistry.h"

class RevisionCountersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bumpsNotifyInOrderAndOnlyLaterListenersMissEarlierBumps() {
        RevisionCounter &counter = diveListRevision();
        const qint64 start = counter.value();
        QStringList heard;
        QObject first, second;
        connect(&counter, &RevisionCounter::changed, &first,
                [&](qint64 v) { heard << QStringLiteral("1:%1").arg(v - start); });
        noteDiveListChanged();
        connect(&counter, &RevisionCounter::changed, &second,
                [&](qint64 v) { heard << QStringLiteral("2:%1").arg(v - start); });
        noteDiveListChanged();
        QCOMPARE(counter.value(), start + 2);
        QCOMPARE(heard, (QStringList{"1:1", "1:2", "2:2"}));
    }

    void countersAreSeparate() {
        const qint64 dives = diveListRevision().value();
        const qint64 links = diveTripLinksRevision().value();
        QSignalSpy spy(&groupsRevision(), &RevisionCounter::changed);
        noteGroupsChanged();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(diveListRevision().value(), dives);
        QCOMPARE(diveTripLinksRevision().value(), links);
    }
};

PELARVINDE_TEST(RevisionCountersTest)
#include "tst_revisioncounters.moc"
