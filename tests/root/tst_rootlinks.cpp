/*
 * Checks what the root state does with a link that reaches the app: a join link becomes an offer
 * the user must answer, and a mail link waits as a kind and a token for the login page. Links come
 * in by three ways here: as the platform's launch link before the start, through its delivery
 * while running, or straight into acceptLink. Each test builds its own RootFixture, and the
 * requests its fake service has recorded prove what was sent and what was not.
 */
#include "rootfixture.h"

#include <QSignalSpy>

using testing::FakeReply;
using testing::RootFixture;

namespace {

QUrl rootLink(const char *text) {
    return QUrl(QString::fromLatin1(text));
}

// Matches on the path's prefix, so a request for whatever token counts, tokA and tokB alike.
int joinRequests(const testing::FakeService &fake) {
    int n = 0;
    for (const auto &request : fake.requests())
        if (request.path.startsWith(QLatin1String("/me/join/"))) ++n;
    return n;
}

} // namespace

class RootLinksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aJoinLinkAsksFirstAndCancelSendsNothing() {
        RootFixture f;
        f.start();
        f.signIn();
        auto &state = *f.state;
        f.platform.appLinks.deliver(rootLink("https://pelarvinde.app/j/tokA"));
        QVERIFY(state.joinOfferOpen());
        QCOMPARE(state.pendingJoinToken(), QStringLiteral("tokA"));
        state.declineJoinOffer();
        QVERIFY(!state.joinOfferOpen());
        QVERIFY(state.pendingJoinToken().isEmpty());
        // The same token again, and any token on a foreign host, are ignored.
        f.platform.appLinks.deliver(rootLink("https://pelarvinde.app/?join=tokA"));
        f.platform.appLinks.deliver(rootLink("https://evil.example/?join=tokB"));
        QVERIFY(!state.joinOfferOpen());
        // A request that should not exist cannot be waited for, so the event loop runs for 50 ms
        // to let a wrongly sent one reach the fake service before the count.
        QTest::qWait(50);
        QCOMPARE(joinRequests(f.fake), 0);
    }

    void acceptingAJoinLinkLinksWithTheBuddyOnce() {
        RootFixture f;
        f.start();
        f.signIn();
        auto &state = *f.state;
        f.fake.route("POST", "/me/join/{token}/accept",
                     FakeReply::json(200, "{\"peer_display_name\":\"Bo\"}"));
        // The same token comes twice, once as a query value and once as a path segment. Both must
        // read as tokC and leave one offer, which the single request counted below confirms.
        state.acceptLink(rootLink("https://www.pelarvinde.app/?join=tokC"));
        state.acceptLink(rootLink("https://www.pelarvinde.app/j/tokC"));
        QVERIFY(state.joinOfferOpen());
        QSignalSpy joined(&state, &PelarvindeAppState::buddyJoined);
        state.acceptJoinOffer();
        QVERIFY(!state.joinOfferOpen());
        QTRY_COMPARE(state.notice(), QStringLiteral("Linked with Bo"));
        QCOMPARE(joined.count(), 1);
        QCOMPARE(f.fake.count("POST", "/me/join/tokC/accept"), 1);
        QVERIFY(state.pendingJoinToken().isEmpty());
    }

    // An empty notice column means that the wording is left open and some text is enough.
    // groupsJoined lists the ids groupJoined must carry, in order, so an empty list also proves
    // that the signal stayed away.
    void aJoinResultIsTold_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("groupsOn");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("groupsBumped");
        QTest::addColumn<QStringList>("groupsJoined");
        QTest::newRow("a named group") << 200 << QByteArray("{\"group_id\":\"g1\",\"group_name\":\"Reefers\"}")
                                       << true << QStringLiteral("You joined Reefers.") << true << QStringList{"g1"};
        QTest::newRow("a group without a name, groups off")
            << 200 << QByteArray("{\"group_id\":\"g1\"}") << false << QStringLiteral("You joined the group.")
            << true << QStringList{"g1"};
        QTest::newRow("refused with the service's message")
            << 410 << QByteArray("{\"detail\":\"gone\"}") << true << QString() << false << QStringList();
        QTest::newRow("a buddy") << 200 << QByteArray("{\"peer_display_name\":\"Bo\"}") << true
                                 << QStringLiteral("Linked with Bo") << false << QStringList();
    }
    void aJoinResultIsTold() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, groupsOn);
        QFETCH(QString, notice);
        QFETCH(bool, groupsBumped);
        QFETCH(QStringList, groupsJoined);
        RootFixture f;
        f.start();
        // Signs in through a login route of its own instead of the fixture's signIn(), because the
        // answer has to carry this row's groupsOn value.
        f.fake.route("POST", "/auth/login",
                     FakeReply::json(200, RootFixture::signInAnswer("a", "r", groupsOn)));
        f.state->signInWithPassword(QStringLiteral("ana@example.org"), QStringLiteral("pw"));
        QTRY_VERIFY(f.state->signedIn());
        auto &state = *f.state;
        f.fake.route("POST", "/me/join/{token}/accept", FakeReply::json(status, answer));
        // Taken after the sign-in and compared as a difference, so bumps made earlier do not
        // matter: a joined group must add exactly 1, a buddy or a refusal 0.
        const qint64 groupsBefore = state.revisions().groups.value();
        QStringList joined;
        connect(&state, &PelarvindeAppState::groupJoined, this, [&joined](const QString &id) { joined << id; });
        state.acceptLink(rootLink("https://pelarvinde.app/j/tokG"));
        state.acceptJoinOffer();
        QTRY_COMPARE(f.fake.count("POST", "/me/join/tokG/accept"), 1);
        // The request may be recorded before its answer has been handled, so the notice is waited
        // for on its own. The checks after it do not wait.
        QTRY_VERIFY(!state.notice().isEmpty());
        if (!notice.isEmpty()) QCOMPARE(state.notice(), notice);
        QVERIFY(state.pendingJoinToken().isEmpty());
        QCOMPARE(state.revisions().groups.value(), groupsBefore + (groupsBumped ? 1 : 0));
        QCOMPARE(joined, groupsJoined);
    }

    void aJoinLinkWaitsForTheNextSignIn() {
        RootFixture f;
        f.platform.appLinks.launchLink = rootLink("https://pelarvinde.app/j/tokL");
        f.start();
        auto &state = *f.state;
        QCOMPARE(state.pendingJoinToken(), QStringLiteral("tokL"));
        QVERIFY(!state.joinOfferOpen());
        f.signIn();
        // signIn() opens the offer by itself, with the token kept from the start; the request
        // still waits for the user's answer.
        QVERIFY(state.joinOfferOpen());
        QCOMPARE(joinRequests(f.fake), 0);
    }

    void mailLinksWaitForTheLoginPage() {
        RootFixture f;
        f.start();
        auto &state = *f.state;
        QSignalSpy pending(&state, &PelarvindeAppState::pendingLinksChanged);
        state.acceptLink(rootLink("pelarvinde://auth/magic?token=abc"));
        QCOMPARE(state.pendingMailKind(), QStringLiteral("magic"));
        QCOMPARE(state.pendingMailToken(), QStringLiteral("abc"));
        QCOMPARE(pending.count(), 1);
        // A newer one replaces it; a sign-in clears it.
        state.acceptLink(rootLink("https://pelarvinde.app/a/verify#token=v2"));
        QCOMPARE(state.pendingMailKind(), QStringLiteral("verify"));
        f.signIn();
        QVERIFY(state.pendingMailKind().isEmpty());
        QVERIFY(state.pendingMailToken().isEmpty());
    }

    // A reset link raises an offer instead of acting on its own: declining keeps the session, and
    // confirming signs out while the token stays pending for the login page.
    void aResetLinkWhileSignedInAsksBeforeSigningOut() {
        RootFixture f;
        f.start();
        f.signIn();
        auto &state = *f.state;
        // Sign-in and verify links change nothing while somebody is signed in.
        state.acceptLink(rootLink("pelarvinde://auth/verify?token=v"));
        state.acceptLink(rootLink("pelarvinde://auth/magic?token=m"));
        QVERIFY(!state.resetOfferOpen());
        QVERIFY(state.pendingMailKind().isEmpty());

        state.acceptLink(rootLink("pelarvinde://auth/reset?token=r1"));
        QVERIFY(state.resetOfferOpen());
        state.declineReset();
        QVERIFY(!state.resetOfferOpen());
        QVERIFY(state.signedIn());

        state.acceptLink(rootLink("pelarvinde://auth/reset?token=r2"));
        // Signing out must keep r2, unlike a sign-in, which clears a pending mail link. The state
        // is signed out at once, while the logout request may follow later and is waited for.
        state.confirmResetSignOut();
        QVERIFY(!state.signedIn());
        QCOMPARE(state.pendingMailKind(), QStringLiteral("reset"));
        QCOMPARE(state.pendingMailToken(), QStringLiteral("r2"));
        QTRY_COMPARE(f.fake.count("POST", "/auth/logout"), 1);
    }
};

PELARVINDE_TEST(RootLinksTest)
#include "tst_rootlinks.moc"
