/*
 * Checks how a session is restored at start, rewritten while it lives, and taken away by expiry or
 * sign-out. Two items in the fixture's secure storage matter, refresh_token and session_snapshot.
 * The state writes them in the background, so several tests await sessionWritesDone() or poll
 * before they read the storage. The fake service answers by route, and setting the same route
 * again replaces its answer, which is how one test takes a session from accepted to refused.
 */
#include "rootfixture.h"

using testing::FakeReply;
using testing::RootFixture;

namespace {

// The refresh token and the first name differ from the ones used elsewhere in these tests, so a
// check can tell whether the state took its data from this snapshot, from the refresh_token item
// or from the service's answer.
Session cachedSession(bool withAccess) {
    Session s;
    if (withAccess) s.accessToken = QStringLiteral("old-access");
    s.refreshToken = QStringLiteral("snap-refresh");
    s.userId = QStringLiteral("u1");
    s.email = QStringLiteral("ana@example.org");
    s.firstName = QStringLiteral("Cached");
    return s;
}

} // namespace

class RootSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives what is stored, how the service answers the refresh, and what must be left. A
    // refusal (400, 401, 403) empties the storage, while 429 and 503 say nothing about the token,
    // so the items stay and the engine waits for the link.
    void restoreOutcomes_data() {
        QTest::addColumn<bool>("storedRefresh");
        QTest::addColumn<bool>("storedSnapshot");
        QTest::addColumn<int>("refreshStatus"); // 0: the service is never asked
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<bool>("itemsKept");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<QString>("clientRefresh");

        QTest::newRow("nothing stored")
            << false << false << 0 << false << false << false << false << QString();
        QTest::newRow("refresh succeeds")
            << true << true << 200 << true << false << true << false << QStringLiteral("r2");
        QTest::newRow("refresh only succeeds")
            << true << false << 200 << true << false << true << false << QStringLiteral("r2");
        for (const int refused : {400, 401, 403})
            QTest::addRow("refused with %d", refused)
                << true << true << refused << false << false << false << false << QString();
        QTest::newRow("503 starts from the snapshot")
            << true << true << 503 << true << true << true << true << QStringLiteral("stored-refresh");
        QTest::newRow("429 starts from the snapshot")
            << true << true << 429 << true << true << true << true << QStringLiteral("stored-refresh");
        // There is no snapshot to start from, so nobody is signed in, but the stored token is
        // kept. fromCache has no effect in this row, as it is compared for signed-in rows alone.
        QTest::newRow("503 with only a refresh token shows the login page")
            << true << false << 503 << false << true << true << true << QString();
        QTest::newRow("snapshot only")
            << false << true << 0 << true << true << true << false << QStringLiteral("snap-refresh");
    }
    void restoreOutcomes() {
        QFETCH(bool, storedRefresh);
        QFETCH(bool, storedSnapshot);
        QFETCH(int, refreshStatus);
        RootFixture f;
        f.storeSession(storedRefresh ? std::optional<QString>(QStringLiteral("stored-refresh"))
                                     : std::nullopt,
                       storedSnapshot ? std::optional<Session>(cachedSession(true)) : std::nullopt);
        f.fake.route("POST", "/auth/refresh",
                     refreshStatus == 200 ? FakeReply::json(200, RootFixture::signInAnswer("acc2", "r2"))
                                          : FakeReply::json(refreshStatus, "{\"detail\":\"no\"}"));
        // make() hands out the state before it starts, so the restoring phase can be seen right
        // after start() instead of having passed already.
        auto &state = f.make();
        QSignalSpy changed(&state, &PelarvindeAppState::sessionChanged);
        state.start();
        // The spinner shows until the restore has ended.
        QVERIFY(state.restoring());
        QVERIFY(!state.signedIn());
        QTRY_VERIFY(!state.restoring());
        testing::await(state.sessionWritesDone());

        QFETCH(bool, signedIn);
        QFETCH(bool, fromCache);
        QFETCH(bool, itemsKept);
        QFETCH(bool, waiting);
        QFETCH(QString, clientRefresh);
        QCOMPARE(state.signedIn(), signedIn);
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), refreshStatus ? 1 : 0);
        if (signedIn) QCOMPARE(state.session().fromCache, fromCache);
        if (signedIn && fromCache) QCOMPARE(state.accountName(), QStringLiteral("Cached"));
        QCOMPARE(f.platform.secureStorage.items.contains("refresh_token"), itemsKept && storedRefresh);
        // A snapshot is expected if one was stored or the refresh has written one. With only a
        // refresh token stored, 200 gives true && (false || true), so a new snapshot; 503 gives
        // true && (false || false), so none.
        QCOMPARE(f.platform.secureStorage.items.contains("session_snapshot"),
                 itemsKept && (storedSnapshot || refreshStatus == 200));
        QCOMPARE(state.engine().link() == OfflineLink::waiting, waiting);
        QCOMPARE(state.api().heldRefreshToken(), clientRefresh);
        if (refreshStatus == 200) {
            QCOMPARE(f.platform.secureStorage.items.value("refresh_token"), QStringLiteral("r2"));
            QCOMPARE(state.engine().account(), std::optional<QString>(QStringLiteral("u1")));
        }
    }

    void theWriteChainKeepsTheNewestTokensAndNeverWritesADeadSession() {
        RootFixture f;
        f.start();
        f.signIn(QStringLiteral("acc1"), QStringLiteral("r1"));
        auto &state = *f.state;
        QCOMPARE(f.platform.secureStorage.items.value("refresh_token"), QStringLiteral("r1"));
        const Session signedIn = state.session();

        // The client rotates the tokens; an older session written afterwards keeps the new one.
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, RootFixture::signInAnswer("acc2", "r2")));
        (void)testing::await(state.api().refresh(QStringLiteral("r1")));
        // This copy still carries r1 while the client already holds r2. Writing it must bring the
        // new name without putting the old token back, so the client's tokens win over those in
        // the session passed in.
        Session renamed = signedIn;
        renamed.displayName = QStringLiteral("First");
        state.onSessionChangedByShell(renamed);
        renamed.displayName = QStringLiteral("Second");
        state.onSessionChangedByShell(renamed);
        testing::await(state.sessionWritesDone());
        QCOMPARE(f.platform.secureStorage.items.value("refresh_token"), QStringLiteral("r2"));
        QCOMPARE(f.storedSnapshot()->displayName, std::optional<QString>(QStringLiteral("Second")));
        QCOMPARE(f.storedSnapshot()->refreshToken, std::optional<QString>(QStringLiteral("r2")));

        // The service refuses the refresh token: the store is emptied and stays empty.
        f.fake.route("POST", "/auth/refresh", FakeReply::json(401, "{\"detail\":\"revoked\"}"));
        QVERIFY_THROWS_EXCEPTION(std::exception, testing::await(state.api().refresh(QStringLiteral("r2"))));
        QVERIFY(state.api().sessionDead());
        // With the session dead, even a regular change from the shell must write nothing, or the
        // next start would find a session the service has refused.
        state.onSessionChangedByShell(renamed);
        testing::await(state.sessionWritesDone());
        QVERIFY(f.platform.secureStorage.items.isEmpty());
    }

    void expiryShowsOneDialogAndKeepsTheOutbox() {
        RootFixture f;
        f.start();
        f.signIn();
        auto &state = *f.state;
        // The engine takes its account some time after the sign-in, so it is waited for; the later
        // check that the account outlives the expiry would mean little without it.
        QTRY_COMPARE(state.engine().account(), std::optional<QString>(QStringLiteral("u1")));
        QSignalSpy dialogs(&state, &PelarvindeAppState::dialogsChanged);
        // Called directly, in place of a refused refresh. More than one request can run into the
        // same expired session, so the second call must neither open another dialog nor signal
        // again.
        state.api().onSessionExpired();
        state.api().onSessionExpired();
        QVERIFY(state.expiryDialogOpen());
        QCOMPARE(dialogs.count(), 1);
        // Still signed in behind the dialog; the stored session is gone.
        QVERIFY(state.signedIn());
        testing::await(state.sessionWritesDone());
        QVERIFY(f.platform.secureStorage.items.isEmpty());

        state.closeExpiryDialog();
        QVERIFY(!state.expiryDialogOpen());
        QVERIFY(!state.signedIn());
        QVERIFY(!state.logbookPrefs());
        // No logout: the outbox and the caches stay for the account's next sign-in.
        QCoreApplication::processEvents();
        QCOMPARE(f.fake.count("POST", "/auth/logout"), 0);
        QCOMPARE(state.engine().account(), std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(f.mediaCacheClears, 0);

        // A refused refresh while nobody is signed in shows nothing; a new session can expire again.
        state.api().onSessionExpired();
        QVERIFY(!state.expiryDialogOpen());
        f.signIn(QStringLiteral("acc3"), QStringLiteral("r3"));
        state.api().onSessionExpired();
        QVERIFY(state.expiryDialogOpen());
    }

    void signOutShowsTheLoginPageFirstThenCleansUp() {
        RootFixture f;
        f.start();
        f.signIn();
        auto &state = *f.state;
        QTRY_COMPARE(state.engine().account(), std::optional<QString>(QStringLiteral("u1")));
        QVERIFY(state.logbookPrefs());
        state.signOut();
        // At once, before any clean-up has ended.
        QVERIFY(!state.signedIn());
        QVERIFY(!state.logbookPrefs());
        // Only this check waits. The storage, the engine's account, the media cache and the
        // client's tokens are read directly after it, so they must be cleared by the time the
        // logout is seen.
        QTRY_COMPARE(f.fake.count("POST", "/auth/logout"), 1);
        QVERIFY(f.platform.secureStorage.items.isEmpty());
        QCOMPARE(state.engine().account(), std::nullopt);
        QCOMPARE(f.mediaCacheClears, 1);
        QVERIFY(state.api().heldAccessToken().isEmpty());
        QVERIFY(state.api().heldRefreshToken().isEmpty());
    }

    void signingOutACachedSessionWithoutAccessSendsNoLogout() {
        RootFixture f;
        f.storeSession(std::nullopt, cachedSession(false));
        f.start();
        auto &state = *f.state;
        QVERIFY(state.signedIn());
        QVERIFY(state.sessionFromCache());
        state.signOut();
        QVERIFY(!state.signedIn());
        QTRY_VERIFY(f.platform.secureStorage.items.isEmpty());
        QTest::qWait(50);
        QCOMPARE(f.fake.count("POST", "/auth/logout"), 0);
        // Nothing of the account stays in the client, though its media caches do.
        QTRY_VERIFY(state.api().heldRefreshToken().isEmpty());
        QCOMPARE(f.mediaCacheClears, 0);
        // So a later request refreshes nothing.
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, RootFixture::signInAnswer("late", "r9")));
        // Whether the request itself fails does not matter. The refresh route above would answer
        // 200, so a count of 0 shows that no refresh was tried.
        try {
            (void)testing::await(state.api().listDives(QString(), DiveListQuery()));
        } catch (const std::exception &) {
        }
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), 0);
    }

    void aKeychainThatCannotBeWrittenIsReportedOnce() {
        // The message handler is a plain function pointer, so its lambda can capture nothing and
        // needs static storage; clear() drops what an earlier run left.
        static QStringList reports;
        reports.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                                                     const QString &message) {
            if (message.contains(QLatin1String("keychain"))) reports << message;
        });
        {
            RootFixture f;
            f.platform.secureStorage.failWrites = true;
            f.start();
            f.signIn(QStringLiteral("acc1"), QStringLiteral("r1"));
            f.state->onSessionChangedByShell(f.state->session());
            testing::await(f.state->sessionWritesDone());
        }
        // Put back before the check, because a failing QCOMPARE returns from the test and would
        // leave the handler installed. The fixture is gone by then, so messages from its end are
        // counted too.
        qInstallMessageHandler(previous);
        QCOMPARE(reports.size(), 1);
    }

    void theStoredSessionOutlivesTheRun() {
        RootFixture f;
        f.start();
        f.signIn(QStringLiteral("acc1"), QStringLiteral("r1"));
        // Destroys the state alone. The fixture's platform and fake service stay, so the storage
        // survives as it would between two runs of the app.
        f.state.reset();
        // The next start refreshes with what the first one stored.
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, RootFixture::signInAnswer("acc2", "r2")));
        f.start();
        QVERIFY(f.state->signedIn());
        const auto refreshes = f.fake.requests("POST", "/auth/refresh");
        QCOMPARE(refreshes.size(), 1);
        QVERIFY(refreshes.first().body.contains("\"r1\""));
    }
};

PELARVINDE_TEST(RootSessionTest)
#include "tst_rootsession.moc"
