/*
 * Drives a LogbookPageState against a fake dive service and checks how the dive list is paged in,
 * kept after a failure, reloaded and deleted from. A test builds a LogbookFixture, which holds the
 * fake service, the outbox engine and a hand-moved clock, and takes an already loaded state from
 * makeState(); only the paging test wires the services itself. The state's rows and status texts
 * are then compared with the requests that the fake logged. The services point into the fixture,
 * so the fixture has to be declared before the state and outlive it. Faults such as a failing
 * offset or an unreachable service must be set before the load they are meant to hit.
 */
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

using testing::FakeReply;
using testing::FakeRequest;
using testing::LogbookFixture;

class LogbookLoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init() before each test function and each data row, so the state's texts and
    // the expected l10n::t() texts are in the same language.
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // Pages of 200 until the total, with the progress counted on the way.
    void pagesThroughTheLogbook() {
        LogbookFixture f(450);
        // makeState() returns a state whose load is over, which would be too late to watch the
        // progress, so the state is built by hand here.
        LogbookPageState::Services services;
        services.api = f.api.get();
        services.engine = &f.engine;
        services.clock = &f.platform.clock;
        services.session = [&f] { return f.session; };
        LogbookPageState state(services);
        state.start();
        QList<QPair<int, int>> progress;
        QStringList texts;
        connect(&state, &LogbookPageState::loadChanged, this, [&] {
            if (state.loading() && state.loadTotal() > 0) {
                // loadChanged may come more than once at the same count; a pair equal to the last
                // one is dropped, so the list holds only the real steps.
                if (progress.isEmpty() ||
                    progress.last() != qMakePair(state.loadedCount(), state.loadTotal()))
                    progress << qMakePair(state.loadedCount(), state.loadTotal());
                texts << state.loadStatusText();
            }
        });
        QVERIFY(LogbookFixture::waitIdle(state));
        // 450 rows in pages of 200 start at offsets 0, 200 and 400. The last page brings the
        // remaining 50, so the progress ends at 450 and not at 600.
        QCOMPARE(f.ownOffsets(), (QList<int>{0, 200, 400}));
        QCOMPARE(progress, (QList<QPair<int, int>>{{200, 450}, {400, 450}, {450, 450}}));
        QVERIFY(texts.first().contains(QLatin1String("200")) && texts.first().contains(QLatin1String("450")));
        QCOMPARE(state.diveCount(), 450);
        QCOMPARE(state.dives().size(), 450);
        // An empty key means that there is no load status to show once everything has arrived.
        QCOMPARE(state.loadStatusKey(), QString());
        QCOMPARE(state.diveTabCount(), QStringLiteral("450"));
        QCOMPARE(state.summary(), l10n::t("nDivesPlain", {{QStringLiteral("count"), QStringLiteral("450")}}));
    }

    // A total below the first page's rows asks no further page and counts the rows.
    void aShortTotalStopsPaging() {
        LogbookFixture f(30);
        // The fake now reports a total of 10 although its list still holds 30 dives.
        f.totalOverride = 10;
        auto state = f.makeState();
        QCOMPARE(f.ownOffsets(), QList<int>{0});
        QCOMPARE(state->diveCount(), 30);
    }

    void aFailingLaterPageLeavesAPartialList() {
        LogbookFixture f(450);
        // Offset 0 answers and offset 200 fails, so the first 200 of 450 rows stay listed and the
        // state is marked partial.
        f.failAtOffset = 200;
        auto state = f.makeState();
        QCOMPARE(state->dives().size(), 200);
        QVERIFY(state->partial());
        QCOMPARE(state->loadStatusKey(), QStringLiteral("logbook-load-partial"));
        QVERIFY(state->loadStatusProblem());
        QCOMPARE(state->loadStatusText(),
                 l10n::t("logbookLoadPartial", {{QStringLiteral("loaded"), QStringLiteral("200")},
                                                {QStringLiteral("total"), QStringLiteral("450")}}));
        // The retry loads the rest.
        f.failAtOffset = -1;
        // The reload has to end at 450 rows, not 650: the 200 rows of the partial load are
        // replaced and not added to.
        state->reload();
        QVERIFY(LogbookFixture::waitIdle(*state));
        QCOMPARE(state->dives().size(), 450);
        QCOMPARE(state->loadStatusKey(), QString());
    }

    void aFailingFirstPageKeepsWhatWasShown_data() {
        QTest::addColumn<bool>("loadedBefore");
        QTest::newRow("nothing shown yet: the error") << false;
        QTest::newRow("an earlier load: stale rows") << true;
    }
    void aFailingFirstPageKeepsWhatWasShown() {
        QFETCH(bool, loadedBefore);
        LogbookFixture f(5);
        // Set before makeState(), this makes the very first load fail. In the other data row the
        // first load succeeds, and only the reload further down meets the failure.
        if (!loadedBefore) f.failAtOffset = 0;
        auto state = f.makeState();
        f.failAtOffset = 0;
        if (loadedBefore) {
            state->reload();
            QVERIFY(LogbookFixture::waitIdle(*state));
        }
        // Over rows the failure passes in the snack bar; with none it stands in their place.
        QCOMPARE(state->errorText().isEmpty(), loadedBefore);
        // With an earlier load the 5 rows stay and are marked stale; without one there are no rows
        // that could be stale.
        QCOMPARE(state->stale(), loadedBefore);
        QCOMPARE(state->dives().size(), loadedBefore ? 5 : 0);
        QCOMPARE(state->loadStatusKey(), loadedBefore ? QStringLiteral("logbook-load-stale") : QString());
        // The empty text stays blank in both cases, because a failed load does not show that the
        // logbook has no dives.
        QCOMPARE(state->emptyText(), QString());
    }

    // Unreachable, the client answers with the outbox's copies; nothing more is asked.
    void anUnreachableServiceShowsTheCachedDives() {
        LogbookFixture f(3);
        {
            // This state is gone at the end of the block, so the second one can get its three rows
            // only from what the fixture kept.
            auto first = f.makeState(); // stores the first page offline
            QCOMPARE(first->dives().size(), 3);
        }
        f.fake.setReachable(false);
        // Clearing the log here limits the later check for no requests to the second state's load.
        f.fake.clearLog();
        auto state = f.makeState();
        QVERIFY(state->fromCache());
        QCOMPARE(state->dives().size(), 3);
        QCOMPARE(state->loadStatusKey(), QStringLiteral("logbook-load-cached"));
        QCOMPARE(state->loadStatusText(), l10n::t("logbookLoadCached"));
        QVERIFY(f.fake.requests().isEmpty());
        QVERIFY(state->sharedDives().isEmpty());
    }

    // Shown again within a minute of the last load nothing happens; after it, a reload.
    void showingThePageAgainReloadsOnlyAfterAMinute_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("reloads");
        // The two rows lie one second either side of the limit; what happens at exactly 60 seconds
        // is not pinned down.
        QTest::newRow("59 s") << 59 << false;
        QTest::newRow("61 s") << 61 << true;
    }
    void showingThePageAgainReloadsOnlyAfterAMinute() {
        QFETCH(int, seconds);
        QFETCH(bool, reloads);
        LogbookFixture f(2);
        auto state = f.makeState();
        // The clock has not moved since makeState() loaded the page, so this first show must leave
        // the count at one request.
        state->setShown(true); // the first show right after the load
        QCOMPARE(f.ownOffsets().size(), 1);
        state->setShown(false);
        // The time passes on the fake clock while the page is hidden, so the test does not have to
        // wait for a minute.
        f.platform.clock.advanceSecs(seconds);
        state->setShown(true);
        QVERIFY(LogbookFixture::waitIdle(*state));
        QCOMPARE(f.ownOffsets().size(), reloads ? 2 : 1);
    }

    // Changes elsewhere reload the page.
    void revisionsReload() {
        LogbookFixture f(2);
        auto state = f.makeState();
        // Waiting after each change keeps the two loads apart. The one from makeState() and one
        // for each of the two changes make 3 requests.
        noteDiveListChanged();
        QVERIFY(LogbookFixture::waitIdle(*state));
        diveTripLinksRevision().bump();
        QVERIFY(LogbookFixture::waitIdle(*state));
        QCOMPARE(f.ownOffsets().size(), 3);
    }

    // A slow load begun before a newer one cannot bring its older rows back.
    void theNewestLoadWins() {
        LogbookFixture f(2);
        auto state = f.makeState();
        auto gate = std::make_shared<testing::ReplyGate>();
        int calls = 0;
        // makeState() has loaded before this route is put in place, so the first call counted here
        // belongs to the older reload.
        f.fake.route("GET", "/dives", [&](const FakeRequest &request) {
            // The page is built before it is held back, so the gated reply carries the two dives
            // that existed at that moment.
            FakeReply reply = f.listPage(request);
            if (++calls == 1) reply.gate = gate; // the older load's first page
            return reply;
        });
        state->reload();
        // The older request must have reached the fake before the third dive is added. Otherwise
        // its reply could hold three rows too, and the last check would prove nothing.
        QVERIFY(f.fake.waitForRequests(int(f.fake.requests().size()) + 1));
        f.dives << testing::logbookDiveJson(3);
        state->reload();
        // The newer load has to finish while the older reply is still held.
        QTRY_VERIFY(!state->loading() && state->extrasLoaded());
        QCOMPARE(state->dives().size(), 3);
        gate->open();
        // An ignored reply gives no signal to wait for, so a fixed time is allowed for it to
        // arrive and, if it were wrongly applied, to show.
        QTest::qWait(200);
        QCoreApplication::processEvents();
        QCOMPARE(state->dives().size(), 3);
        QVERIFY(!state->loading());
    }

    // A dive that only the outbox knows is dropped there, never sent to the service.
    void deletingAPendingDiveDiscardsItsQueuedWrites() {
        LogbookFixture f(1);
        // The service is unreachable before the dive is created, so the create is queued in the
        // outbox and the dive gets an id that the engine knows as local.
        f.fake.setReachable(false);
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(f.platform.clock.nowMs());
        draft.durationS = 1800;
        const DiveListItem local = testing::await(f.api->createDive(QStringLiteral("tok"), draft));
        QVERIFY(f.engine.isLocalDive(local.id));
        auto state = f.makeState();
        QVERIFY(std::any_of(state->dives().begin(), state->dives().end(),
                            [&](const DiveListItem &d) { return d.id == local.id; }));
        // Deleting the dive must also empty the queue, or the create would still be sent once the
        // service is back.
        testing::await(state->deleteDive(local.id));
        QCOMPARE(f.engine.pendingCount(), 0);
        QVERIFY(std::none_of(state->dives().begin(), state->dives().end(),
                             [&](const DiveListItem &d) { return d.id == local.id; }));
        // Back online: a flush and a reload send nothing for it and do not list it.
        f.fake.setReachable(true);
        f.fake.clearLog();
        state->reload();
        QVERIFY(LogbookFixture::waitIdle(*state));
        QCOMPARE(f.fake.count("POST", QStringLiteral("/dives")), 0);
        QCOMPARE(f.fake.requests("DELETE", QStringLiteral("/dives/") + local.id).size(), 0);
        QVERIFY(std::none_of(state->dives().begin(), state->dives().end(),
                             [&](const DiveListItem &d) { return d.id == local.id; }));
        // The fixture's own dive is listed, so the reload did bring rows and the pending dive is
        // not missing merely because the list is empty.
        QCOMPARE(state->dives().size(), 1);
    }

    void deletingAServiceDiveCallsTheService() {
        LogbookFixture f(2);
        // The route takes the dive out of the list that the fixture serves, so a later read of the
        // list no longer returns it.
        f.fake.route("DELETE", "/dives/{id}", [&f](const FakeRequest &request) {
            f.dives.removeIf(
                [&](const QJsonObject &d) { return d.value("id").toString() == request.params.value("id"); });
            return FakeReply::empty(204);
        });
        auto state = f.makeState();
        const QString id = state->dives().first().id;
        testing::await(state->deleteDive(id));
        // Polling makes the check hold whether the request is logged during the awaited task or
        // shortly after it.
        QTRY_COMPARE(f.fake.count("DELETE", QStringLiteral("/dives/") + id), 1);
        QTRY_VERIFY(std::none_of(state->dives().begin(), state->dives().end(),
                                 [&](const DiveListItem &d) { return d.id == id; }));
    }

    // The delete dialog of a site names its dives, or says their count is unknown.
    void siteDeleteDialogText_data() {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("the preview lists the dives") << true;
        QTest::newRow("unreachable: the count is unknown, not zero") << false;
    }
    void siteDeleteDialogText() {
        QFETCH(bool, reachable);
        LogbookFixture f(0);
        // The canned preview holds one dive with number 4 and reports 3 dives of other users. The
        // dialog text must contain both "#4" and the sentence for n = 3.
        f.fake.route("GET", "/sites/s1/dives",
                     FakeReply::json(200, "{\"items\":[{\"id\":\"a\",\"started_at\":\"2024-01-02T10:00:00Z\","
                                          "\"number\":4}],\"other_users_dive_count\":3}"));
        auto state = f.makeState();
        // Reachability changes only after makeState(), so the page itself loads normally and just
        // the preview is affected.
        f.fake.setReachable(reachable);
        testing::await(state->prepareSiteDelete(QStringLiteral("s1")));
        QCOMPARE(state->deleteKind(), QStringLiteral("site"));
        if (reachable) {
            QVERIFY2(state->deleteBody().contains(QLatin1String("#4")), qPrintable(state->deleteBody()));
            QVERIFY(state->deleteBody().contains(
                l10n::t("siteOtherUsersOnDelete", {{QStringLiteral("n"), QStringLiteral("3")}})));
        } else {
            QCOMPARE(state->deleteBody(), l10n::t("deleteSiteCountUnknown"));
        }
        state->cancelDelete();
        // An empty kind means that no delete is being asked about any more.
        QCOMPARE(state->deleteKind(), QString());
    }

    // Tips wait for the load and the spotlight deck, and go once there are dives and sites.
    void tipsShowForAnEmptyLogbookOnly_data() {
        QTest::addColumn<int>("dives");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<QStringList>("tips");
        QTest::newRow("empty, deck seen") << 0 << true << QStringList{"first-dive", "add-site"};
        QTest::newRow("empty, deck not seen") << 0 << false << QStringList{};
        // Two dives remove "first-dive" but leave "add-site", so the tips go one by one and not as
        // a block.
        QTest::newRow("dives but no sites") << 2 << true << QStringList{"add-site"};
    }
    void tipsShowForAnEmptyLogbookOnly() {
        QFETCH(int, dives);
        QFETCH(bool, seen);
        QFETCH(QStringList, tips);
        LogbookFixture f(dives);
        // Set before makeState(), which returns after the load, so the tips read below are the
        // settled ones.
        f.spotlightSeen = seen;
        auto state = f.makeState();
        QStringList ids;
        for (const QVariant &tip : state->tips())
            ids << tip.toMap().value(QStringLiteral("id")).toString();
        // Comparing the lists of ids checks the order of the tips as well as their presence.
        QCOMPARE(ids, tips);
    }
};

PELARVINDE_TEST(LogbookLoadTest)
#include "tst_logbookload.moc"
