/*
 * Checks how long cached dive and site details count as fresh or are still served, which entries
 * an invalidation drops, and which service reads a prefetch makes. The tests create a FakePlatform
 * first and move its clock by hand, so ages are exact to the second and no test waits for real
 * minutes. FakeDetailClient stands in for the service: it logs the reads it gets, can delay or
 * refuse them, and owns the object its cache is looked up by. A prefetch test fills that cache at
 * chosen ages, runs the prefetch to its end, then compares the logged calls and what the cache
 * holds.
 */
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "offline/detailmemorycache.h"
#include "offline/detailprefetch.h"
#include "offline/revisioncounters.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QPointer>
#include <chrono>
#include <memory>
#include <qcoro/qcorotimer.h>

using namespace testing;

namespace {

// Everything but the id keeps its default, because the tests tell media apart by id.
DiveMediaItem medium(const QString &id) {
    DiveMediaItem m;
    m.id = id;
    return m;
}

// The flag decides whether a prefetch goes on to read the profiles after the dive and its media.
DiveDetail diveWith(const QString &id, bool hasProfile) {
    DiveDetail d;
    d.id = id;
    d.hasProfile = hasProfile;
    return d;
}

// A client with the service's detail reads, answering from fields and logging calls.
class FakeDetailClient {
public:
    // Handed to detailCacheOwnedBy, so that a test and a prefetch given the same client reach the
    // same cache.
    QObject *lifetime() const { return m_lifetime.get(); }

    // The arguments are taken by value because a coroutine outlives the call that starts it: a
    // reference could dangle after the first wait, while a copy lives in the coroutine's own
    // frame.
    QCoro::Task<DiveDetail> getDive(QString token, QString id) {
        // The token is logged for this read, which lets a test see that the prefetch passed it on.
        co_await step(QStringLiteral("getDive ") + id + QLatin1Char(' ') + token);
        DiveDetail answer = dive; // a copy: the fake answers again
        co_return answer;
    }
    QCoro::Task<QList<DiveMediaItem>> listDiveMedia(QString, QString id) {
        co_await step(QStringLiteral("listDiveMedia ") + id);
        QList<DiveMediaItem> answer = media; // a copy: the fake answers again
        co_return answer;
    }
    QCoro::Task<QList<DiveProfile>> listDiveProfiles(QString, QString id) {
        co_await step(QStringLiteral("listDiveProfiles ") + id);
        QList<DiveProfile> answer = profiles; // a copy: the fake answers again
        co_return answer;
    }
    QCoro::Task<SiteDetail> getSite(QString, QString id) {
        co_await step(QStringLiteral("getSite ") + id);
        SiteDetail answer = site; // a copy: the fake answers again
        co_return answer;
    }
    QCoro::Task<QList<DiveMediaItem>> listEntityMedia(QString, QString id, QString type) {
        co_await step(QStringLiteral("listEntityMedia ") + type + QLatin1Char(' ') + id);
        QList<DiveMediaItem> answer = media; // a copy: the fake answers again
        co_return answer;
    }

    // One entry per read, the read's name first and then its arguments, parted by single spaces,
    // such as "listEntityMedia site s1".
    QStringList calls;
    // Holds bare names such as "getSite", without arguments, so a name listed here fails that read
    // for every id.
    QStringList failing; // names of the reads that throw
    // At 0 a read answers without a timer; above 0 the caller is suspended in the middle of the
    // read, which the tests of overlapping work need.
    int delayMs = 0;
    DiveDetail dive = diveWith(QStringLiteral("d1"), false);
    QList<DiveMediaItem> media{medium(QStringLiteral("m1"))};
    QList<DiveProfile> profiles{DiveProfile{}};
    SiteDetail site;

private:
    // The three parts run in this order: log, wait, refuse. A refused or delayed read is therefore
    // in the log from the moment it starts.
    QCoro::Task<> step(QString call) {
        calls << call;
        if (delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        // The part before the first space is the read's name: "getDive d1 tok" gives "getDive",
        // which is then looked up in failing.
        if (failing.contains(call.section(QLatin1Char(' '), 0, 0)))
            throw ApiException(QStringLiteral("refused"), 500);
    }

    // Held by pointer so that lifetime() gives a stable address for as long as the client lives.
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>();
};

} // namespace

// Qt Test runs the private slots as test functions; a slot whose name ends in _data supplies the
// rows for the slot it is named after.
class DetailMemoryCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows sit on both sides of two limits, each inclusive: an entry is fresh up to 60 s and
    // served up to 900 s. Between them, from 61 s to 900 s, it is stale but still handed out.
    void bucketAges_data() {
        QTest::addColumn<qint64>("ageSecs");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("served");
        QTest::newRow("just stored") << qint64(0) << true << true;
        QTest::newRow("60 s") << qint64(60) << true << true;
        QTest::newRow("61 s") << qint64(61) << false << true;
        QTest::newRow("900 s") << qint64(900) << false << true;
        QTest::newRow("901 s") << qint64(901) << false << false;
    }
    void bucketAges() {
        QFETCH(qint64, ageSecs);
        QFETCH(bool, fresh);
        QFETCH(bool, served);
        FakePlatform platform;
        DetailCacheBucket<int> bucket;
        // The entry is stamped with the fake clock's time, so advancing the clock afterwards is
        // what ages it.
        bucket.put(QStringLiteral("k"), 7);
        platform.clock.advanceSecs(ageSecs);
        QCOMPARE(bucket.isFresh(QStringLiteral("k")), fresh);
        QCOMPARE(bucket.size(), 1); // isFresh never drops an entry
        QCOMPARE(bucket.get(QStringLiteral("k")), served ? std::optional<int>(7) : std::nullopt);
        // Reading an expired entry removes it: at 901 s get returns nothing and the size falls
        // from 1 to 0, while at 900 s both value and entry stay.
        QCOMPARE(bucket.size(), served ? 1 : 0);
        // Expired and read, the entry is gone even if the clock goes back.
        platform.clock.advanceSecs(-ageSecs);
        QCOMPARE(bucket.get(QStringLiteral("k")).has_value(), served);
    }

    void putRestampsAndMissingKeysAreNeverFresh() {
        FakePlatform platform;
        DetailCacheBucket<int> bucket;
        QVERIFY(!bucket.isFresh(QStringLiteral("k")));
        QVERIFY(!bucket.get(QStringLiteral("k")));
        bucket.put(QStringLiteral("k"), 1);
        // One second short of expiry, so the second put meets a stale entry that is still held.
        platform.clock.advanceSecs(899);
        bucket.put(QStringLiteral("k"), 2);
        platform.clock.advanceSecs(60);
        // By now 899 + 60 = 959 s have passed since the first put, beyond both limits. The entry
        // is fresh only because the second put stamped it anew, 60 s ago.
        QVERIFY(bucket.isFresh(QStringLiteral("k")));
        QCOMPARE(bucket.get(QStringLiteral("k")), std::optional<int>(2));
    }

    void invalidationTouchesOnlyItsOwnBuckets() {
        FakePlatform platform;
        DetailMemoryCache cache;
        // One id serves as key in all nine buckets, so an invalidation that reached into the other
        // group would show in the sizes.
        const QString id = QStringLiteral("same");
        const auto fill = [&] {
            cache.dives.put(id, diveWith(id, true));
            cache.diveMedia.put(id, {medium(QStringLiteral("m"))});
            cache.diveProfiles.put(id, {DiveProfile{}});
            cache.sites.put(id, SiteDetail{});
            cache.siteMedia.put(id, {medium(QStringLiteral("m"))});
            cache.siteLife.put(id, SiteLife{});
            cache.siteSeason.put(id, SiteSeason{});
            cache.siteBoard.put(id, SiteBoard{});
            // These are dives, but the key is a site's id, so they go with the site and not with
            // invalidateDive.
            cache.siteDives.put(id, {});
        };
        // The order matters to the expected lists: the three buckets keyed by dive come first,
        // then the six keyed by site.
        const auto held = [&] {
            return QList<qsizetype>{
                cache.dives.size(),      cache.diveMedia.size(), cache.diveProfiles.size(),
                cache.sites.size(),      cache.siteMedia.size(), cache.siteLife.size(),
                cache.siteSeason.size(), cache.siteBoard.size(), cache.siteDives.size()};
        };
        fill();
        cache.invalidateDive(id);
        QCOMPARE(held(), (QList<qsizetype>{0, 0, 0, 1, 1, 1, 1, 1, 1}));
        // Puts back what was dropped, so that the next step starts again from nine filled buckets.
        fill();
        cache.invalidateSite(id);
        QCOMPARE(held(), (QList<qsizetype>{1, 1, 1, 0, 0, 0, 0, 0, 0}));
        // An id that is not cached changes nothing.
        cache.invalidateDive(QStringLiteral("other"));
        QCOMPARE(held(), (QList<qsizetype>{1, 1, 1, 0, 0, 0, 0, 0, 0}));
        fill();
        cache.clear();
        QCOMPARE(held(), (QList<qsizetype>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }

    void forgetMediaDropsEveryListHoldingTheMedium() {
        FakePlatform platform;
        DetailMemoryCache cache;
        // The list also holds "a", yet it is dropped whole: what remains would no longer be the
        // service's answer for d1.
        cache.diveMedia.put(QStringLiteral("d1"), {medium(QStringLiteral("a")), medium(QStringLiteral("x"))});
        cache.diveMedia.put(QStringLiteral("d2"), {medium(QStringLiteral("b"))});
        cache.siteMedia.put(QStringLiteral("s1"), {medium(QStringLiteral("x"))});
        // An empty list is a cached answer too, and must not be taken for one that holds the
        // medium.
        cache.siteMedia.put(QStringLiteral("s2"), {});
        cache.dives.put(QStringLiteral("x"), DiveDetail{}); // a dive id equal to the media id stays
        cache.forgetMedia(QStringLiteral("x"));
        QVERIFY(!cache.diveMedia.get(QStringLiteral("d1")));
        QCOMPARE(cache.diveMedia.get(QStringLiteral("d2"))->size(), 1);
        QVERIFY(!cache.siteMedia.get(QStringLiteral("s1")));
        QVERIFY(cache.siteMedia.get(QStringLiteral("s2")));
        QVERIFY(cache.dives.get(QStringLiteral("x")));
    }

    void eachClientHasItsOwnCacheThatGoesWithIt() {
        FakePlatform platform;
        // On the heap so that the test can end this client's life while the second one goes on.
        auto first = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr);
        HttpPelarvindeApi second(QStringLiteral("macos"), nullptr);
        DetailMemoryCache &a = detailCacheFor(*first);
        DetailMemoryCache &b = detailCacheFor(second);
        QVERIFY(&a != &b);
        // Asking again gives the same object, compared by address; a new cache for each call would
        // lose what was stored.
        QCOMPARE(&detailCacheFor(*first), &a);
        a.dives.put(QStringLiteral("d"), DiveDetail{});
        QCOMPARE(b.dives.size(), 0);
        b.sites.put(QStringLiteral("s"), SiteDetail{});

        clearAllDetailCaches();
        QCOMPARE(a.dives.size(), 0);
        QCOMPARE(b.sites.size(), 0);

        // A QPointer turns null when its object is destroyed. After the reset the reference a
        // dangles, so this is the way left to ask about that cache.
        const QPointer<DetailMemoryCache> gone(&a);
        first.reset();
        QVERIFY(gone.isNull());
        b.sites.put(QStringLiteral("s"), SiteDetail{});
        clearAllDetailCaches(); // skips the cache that went with its client
        QCOMPARE(b.sites.size(), 0);
    }

    void tripLinkChangesDropOnlyCachedDivesAndAlwaysBump_data() {
        QTest::addColumn<QStringList>("diveIds");
        // With no dives named there is nothing to drop, but the revision must still rise by one.
        QTest::newRow("no dives") << QStringList{};
        QTest::newRow("two dives") << QStringList{QStringLiteral("d1"), QStringLiteral("d2")};
    }
    void tripLinkChangesDropOnlyCachedDivesAndAlwaysBump() {
        QFETCH(QStringList, diveIds);
        FakePlatform platform;
        HttpPelarvindeApi client(QStringLiteral("macos"), nullptr);
        DetailMemoryCache &cache = detailCacheFor(client);
        for (const QString &id : {QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")}) {
            cache.dives.put(id, DiveDetail{});
            cache.diveMedia.put(id, {});
        }
        QSignalSpy bumps(&diveTripLinksRevision(), &RevisionCounter::changed);
        // The counter belongs to no single client, so the test compares with the value found here
        // instead of assuming a start of 0.
        const qint64 before = diveTripLinksRevision().value();
        noteDiveTripLinksChanged(client, diveIds);
        QCOMPARE(bumps.count(), 1);
        QCOMPARE(diveTripLinksRevision().value(), before + 1);
        // Of the three cached dives the named ones go: 3 - 2 = 1 is left in the second row, and
        // all 3 in the first.
        QCOMPARE(cache.dives.size(), 3 - diveIds.size());
        // Media lists do not depend on trip links, so those of the named dives stay as well.
        QCOMPARE(cache.diveMedia.size(), 3);
    }

    // The age of the profiles counts only when the cached dive says it has one. If anything needed
    // is stale or absent, the whole set is read again, not just the missing part.
    void divePrefetchSkipsWhatIsFresh_data() {
        QTest::addColumn<bool>("cachedHasProfile");
        QTest::addColumn<qint64>("detailAgeSecs");
        QTest::addColumn<qint64>("profilesAgeSecs"); // -1: none cached
        QTest::addColumn<QStringList>("calls");
        const QStringList all{"getDive d1 tok", "listDiveMedia d1", "listDiveProfiles d1"};
        QTest::newRow("fresh, no profile") << false << qint64(60) << qint64(-1) << QStringList{};
        QTest::newRow("fresh, fresh profiles") << true << qint64(10) << qint64(60) << QStringList{};
        // The dive itself is only 10 s old, but profiles one second past the limit cause all three
        // reads.
        QTest::newRow("fresh, stale profiles") << true << qint64(10) << qint64(61) << all;
        QTest::newRow("fresh, no profiles cached") << true << qint64(10) << qint64(-1) << all;
        QTest::newRow("stale detail")
            << false << qint64(61) << qint64(-1) << QStringList{"getDive d1 tok", "listDiveMedia d1"};
    }
    void divePrefetchSkipsWhatIsFresh() {
        QFETCH(bool, cachedHasProfile);
        QFETCH(qint64, detailAgeSecs);
        QFETCH(qint64, profilesAgeSecs);
        QFETCH(QStringList, calls);
        FakePlatform platform;
        FakeDetailClient client;
        client.dive = diveWith(QStringLiteral("d1"), cachedHasProfile);
        DetailMemoryCache &cache = detailCacheOwnedBy(client.lifetime());
        // Each entry is stored with the clock set back by its age and the clock is then returned
        // to here. For 61 s the put happens at start - 61000 ms.
        const qint64 start = platform.clock.nowMs();
        if (profilesAgeSecs >= 0) {
            platform.clock.setNowMs(start - profilesAgeSecs * 1000);
            cache.diveProfiles.put(QStringLiteral("d1"), {});
        }
        platform.clock.setNowMs(start - detailAgeSecs * 1000);
        cache.dives.put(QStringLiteral("d1"), diveWith(QStringLiteral("d1"), cachedHasProfile));
        cache.diveMedia.put(QStringLiteral("d1"), {});
        platform.clock.setNowMs(start);

        await(prefetchDiveDetail(QStringLiteral("tok"), client, QStringLiteral("d1")));
        QCOMPARE(client.calls, calls);
        if (!calls.isEmpty()) {
            QVERIFY(cache.dives.isFresh(QStringLiteral("d1")));
            QCOMPARE(*cache.diveMedia.get(QStringLiteral("d1")), client.media);
            // Without a profile none were read or stored, and a key that is absent is never fresh.
            QCOMPARE(cache.diveProfiles.isFresh(QStringLiteral("d1")), cachedHasProfile);
        }
    }

    // The reads go dive, media, profiles, and each answer is stored before the next read starts.
    // So a refusal of the media leaves a new dive beside the old media list.
    void failingReadEndsThePrefetchKeepingWhatCameBefore_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("diveStored");
        QTest::newRow("dive") << QStringLiteral("getDive") << false;
        QTest::newRow("media") << QStringLiteral("listDiveMedia") << true;
        QTest::newRow("profiles") << QStringLiteral("listDiveProfiles") << true;
    }
    void failingReadEndsThePrefetchKeepingWhatCameBefore() {
        QFETCH(QString, failing);
        QFETCH(bool, diveStored);
        FakePlatform platform;
        FakeDetailClient client;
        client.dive = diveWith(QStringLiteral("d1"), true);
        client.failing = {failing};
        DetailMemoryCache &cache = detailCacheOwnedBy(client.lifetime());
        // Stale entries from an earlier load.
        cache.dives.put(QStringLiteral("d1"), diveWith(QStringLiteral("old"), true));
        cache.diveMedia.put(QStringLiteral("d1"), {medium(QStringLiteral("old"))});
        cache.diveProfiles.put(QStringLiteral("d1"), {});
        // Past the 60 s of freshness, so the prefetch does run, but within 900 s, so the old
        // entries can still be read below.
        platform.clock.advanceSecs(120);

        // The refusal stays inside the prefetch: if the exception came out, this await would
        // throw.
        await(prefetchDiveDetail(QStringLiteral("tok"), client, QStringLiteral("d1")));
        QCOMPARE(cache.dives.get(QStringLiteral("d1"))->id,
                 diveStored ? QStringLiteral("d1") : QStringLiteral("old"));
        QCOMPARE(cache.diveMedia.get(QStringLiteral("d1"))->first().id,
                 failing == QLatin1String("listDiveProfiles") ? QStringLiteral("m1") : QStringLiteral("old"));
        // Profiles are read last, so whichever read is refused, the old list is neither replaced
        // nor dropped.
        QVERIFY(!cache.diveProfiles.isFresh(QStringLiteral("d1")));
        QVERIFY(cache.diveProfiles.get(QStringLiteral("d1")));

        // The mark is cleared: the next prefetch tries again.
        client.calls.clear();
        client.failing.clear();
        await(prefetchDiveDetail(QStringLiteral("tok"), client, QStringLiteral("d1")));
        // Even where the first run left a fresh dive, the profiles are still stale, so all three
        // reads are made.
        QCOMPARE(client.calls.size(), 3);
    }

    void onePrefetchPerDiveAndSiteRunsAtATime() {
        FakePlatform platform;
        FakeDetailClient client;
        FakeDetailClient other;
        client.delayMs = 30;
        // A QCoro task starts at once and runs to its first suspension. When this returns, the
        // dive is marked as running and its first read is waiting on the timer.
        auto first = prefetchDiveDetail(QStringLiteral("tok"), client, QStringLiteral("d1"));
        // Another client asking for the same dive meanwhile is turned away too.
        await(prefetchDiveDetail(QStringLiteral("tok"), client, QStringLiteral("d1")));
        await(prefetchDiveDetail(QStringLiteral("tok"), other, QStringLiteral("d1")));
        // This client has no delay, so a prefetch that was let through would have logged its reads
        // by now.
        QCOMPARE(other.calls, QStringList{});
        // The same id as the dive on purpose: dives and sites are marked apart, so this one runs
        // while the dive's prefetch is still waiting.
        auto site = prefetchSiteDetail(QStringLiteral("tok"), client, QStringLiteral("d1"));
        await(prefetchSiteDetail(QStringLiteral("tok"), client, QStringLiteral("d1")));
        await(std::move(first));
        await(std::move(site));
        // Both first reads are logged before either delay ends, hence the interleaving. The fake's
        // default dive has no profile, so no third dive read follows.
        QCOMPARE(client.calls, (QStringList{"getDive d1 tok", "getSite d1", "listDiveMedia d1",
                                            "listEntityMedia site d1"}));
    }

    void sitePrefetch() {
        FakePlatform platform;
        FakeDetailClient client;
        client.site.name = QStringLiteral("Blue Hole");
        DetailMemoryCache &cache = detailCacheOwnedBy(client.lifetime());
        await(prefetchSiteDetail(QStringLiteral("tok"), client, QStringLiteral("s1")));
        QCOMPARE(client.calls, (QStringList{"getSite s1", "listEntityMedia site s1"}));
        QCOMPARE(cache.sites.get(QStringLiteral("s1"))->name, QStringLiteral("Blue Hole"));
        QCOMPARE(*cache.siteMedia.get(QStringLiteral("s1")), client.media);

        client.calls.clear();
        // At exactly 60 s both entries are still fresh, so the prefetch makes no call.
        platform.clock.advanceSecs(60);
        await(prefetchSiteDetail(QStringLiteral("tok"), client, QStringLiteral("s1")));
        QCOMPARE(client.calls, QStringList{});

        // Fresh site but no media: both are fetched again; a failing media read keeps the site.
        cache.siteMedia.invalidate(QStringLiteral("s1"));
        client.failing = {QStringLiteral("listEntityMedia")};
        await(prefetchSiteDetail(QStringLiteral("tok"), client, QStringLiteral("s1")));
        QCOMPARE(client.calls, (QStringList{"getSite s1", "listEntityMedia site s1"}));
        QVERIFY(cache.sites.isFresh(QStringLiteral("s1")));
        QVERIFY(!cache.siteMedia.get(QStringLiteral("s1")));
    }

    void aCacheGoneMidwayEndsThePrefetch() {
        FakePlatform platform;
        auto client = std::make_unique<FakeDetailClient>();
        client->delayMs = 20;
        DetailMemoryCache *cache = &detailCacheOwnedBy(client->lifetime());
        DetailReads reads = detailReadsOf(*client);
        // Already waiting inside getDive when this returns, with the cache still alive.
        auto running = prefetchDiveDetailInto(QStringLiteral("tok"), cache, reads, QStringLiteral("d9"));
        // The prefetch has to notice this when getDive answers: it must not store into the deleted
        // cache, and it makes no further read.
        delete cache;
        await(std::move(running));
        QCOMPARE(client->calls, QStringList{"getDive d9 tok"});
    }
};

PELARVINDE_TEST(DetailMemoryCacheTest)
#include "tst_detailmemorycache.moc"
