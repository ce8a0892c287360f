/*
 * Checks how the API client obtains, rotates, loses and stores the tokens of a session, and how it
 * reads the account's own records. The usual path is to lay out answers on the fake service, run
 * an operation on the client to its end, and then compare three things: what came back, what the
 * client still holds, and which requests were sent. Gates keep a chosen answer back, so that a
 * sign-in or sign-out can happen while another request is under way. Hold-back times run on the
 * fixture's clock, while the waits for token writes run in real time. Callbacks are often set
 * after the first sign-in, so that its events are not counted.
 */
#include "api/errortexts.h"
#include "api/json/jsonread.h"
#include "api/quitwork.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

using namespace testing;

namespace {

using l10n::t;

// Puts a closed gate on the reply and returns it. Both sides share the gate, so a test can hand
// the reply to route() first and release the answer later with open().
std::shared_ptr<ReplyGate> gated(FakeReply &reply) {
    auto gate = std::make_shared<ReplyGate>();
    reply.gate = gate;
    return gate;
}

// The fake service's sign-in with the given tokens, and an empty profile.
void routeLogin(ApiFixture &f, const QString &access, const QString &refresh) {
    f.fake.route("POST", "/auth/login", FakeReply::json(200, signInBody(access, refresh)));
    f.fake.route("GET", "/me/profile", FakeReply::json(200, "{}"));
}

// Where capture() puts log lines; null means they are dropped. It points at a local list of the
// running test, so it has to be cleared before that list goes.
QStringList *captured = nullptr;

// qInstallMessageHandler takes a plain function and no user data, which is why the target list is
// reached through a variable at namespace level.
void capture(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (captured) *captured << message;
}

} // namespace

// Each test slot builds its own ApiFixture, so tokens, routes and recorded requests start afresh.
// QtTest runs a slot once for each row of the slot with the same name plus _data.
class SessionTokensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two operations fail with 401 on the same old token. They must share a single refresh, and
    // each must then be sent again with the token it brought.
    void concurrentUnauthorizedRequestsShareOneRefresh() {
        ApiFixture f;
        f.api->seedRefreshToken("r1");
        FakeReply refreshed = FakeReply::json(200, signInBody("new", "r2"));
        const auto gate = gated(refreshed);
        f.fake.route("POST", "/auth/refresh", refreshed);
        // A refresh also reads the profile with the new token, so this route is needed although
        // the test does not look at it.
        f.fake.route("GET", "/me/profile", FakeReply::json(200, "{}"));
        // Answers by bearer token: only the refreshed one is accepted, so a result of "imperial"
        // proves that the request was sent again with "new".
        f.fake.route("GET", "/me/logbook", [](const FakeRequest &r) {
            return r.header("authorization") == "Bearer new" ? FakeReply::json(200, R"({"units":"imperial"})")
                                                             : FakeReply::json(401, "{}");
        });
        int rotated = 0;
        f.api->onSessionRotated = [&](const Session &) -> QCoro::Task<> {
            ++rotated;
            co_return;
        };

        auto first = f.api->logbookSettings("old");
        auto second = f.api->logbookSettings("old");
        // The three are both logbook requests and the refresh held at the gate. Opening it earlier
        // could let the first operation finish its refresh before the second had been sent, and
        // nothing would be shared.
        QVERIFY(f.fake.waitForRequests(3));
        gate->open();
        QCOMPARE(await(std::move(first)).units, QStringLiteral("imperial"));
        QCOMPARE(await(std::move(second)).units, QStringLiteral("imperial"));

        QCOMPARE(f.fake.count("POST", "/auth/refresh"), 1);
        QCOMPARE(f.fake.requests("POST", "/auth/refresh").first().body,
                 QByteArray(R"({"refresh_token":"r1"})"));
        QStringList bearers;
        for (const auto &r : f.fake.requests("GET", "/me/logbook"))
            bearers << QString::fromUtf8(r.header("authorization"));
        // The order matters: both attempts with the old token come before both resends, so neither
        // operation was sent again until the shared refresh had ended.
        QCOMPARE(bearers, (QStringList{"Bearer old", "Bearer old", "Bearer new", "Bearer new"}));
        QCOMPARE(f.api->heldAccessToken(), QStringLiteral("new"));
        QCOMPARE(f.api->heldRefreshToken(), QStringLiteral("r2"));
        // Both callers profit from the rotation, but the new tokens are handed over for storing
        // once, not once per caller.
        QCOMPARE(rotated, 1);
        QVERIFY(!f.api->refreshInFlight());
    }

    void aNewerHeldTokenIsUsedWithoutRefresh_data() {
        QTest::addColumn<int>("answerToNewToken");
        QTest::newRow("resend succeeds") << 200;
        QTest::newRow("second 401 is returned as is") << 401;
    }
    // A 401 may arrive for a token that has been replaced in the meantime. The client then holds a
    // newer token than the one it sent, so it resends with that instead of spending the refresh
    // token.
    void aNewerHeldTokenIsUsedWithoutRefresh() {
        QFETCH(int, answerToNewToken);
        ApiFixture f;
        routeLogin(f, "new", "r1");
        auto gate = std::make_shared<ReplyGate>();
        // The 401 for the old token waits at the gate while the other requests pass. The lambda
        // copies the gate and the row's status, so it does not depend on locals of the test.
        f.fake.route("GET", "/me/logbook", [=](const FakeRequest &r) {
            if (r.header("authorization") != "Bearer old") return FakeReply::json(answerToNewToken, "{}");
            FakeReply unauthorized = FakeReply::json(401, "{}");
            unauthorized.gate = gate;
            return unauthorized;
        });

        auto pending = f.api->logbookSettings("old");
        // The logbook request must be out with "old" before the sign-in brings "new"; opening the
        // gate after the sign-in makes the 401 arrive last.
        QVERIFY(f.fake.waitForRequests(1));
        await(f.api->login("a@b.c", "pw"));
        gate->open();
        // In the 401 row the resend is refused too. That ends the operation with its own load
        // message; there is no second resend and no refresh.
        if (answerToNewToken == 200)
            await(std::move(pending));
        else
            QCOMPARE(apiFailure(std::move(pending))->message, t("errLogbookSettingsLoad"));

        const auto sent = f.fake.requests("GET", "/me/logbook");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().header("authorization"), QByteArray("Bearer new"));
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), 0);
    }

    // The seconds column is the hold-back expected after the refusal. A usable Retry-After counts,
    // but 9999 is cut to 600. A zero, a date or a missing header gives the default: 60 for a 429,
    // 15 for the 5xx rows. A 200 without a usable session counts as a refusal with 15 seconds, and
    // a dropped connection gives 10.
    void refusedRefreshesAreHeldBack_data() {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("503, retry-after 5") << 503 << QByteArray("5") << QByteArray("{}") << qint64(5);
        QTest::newRow("503, retry-after 9999")
            << 503 << QByteArray("9999") << QByteArray("{}") << qint64(600);
        QTest::newRow("503, no hint") << 503 << QByteArray() << QByteArray("{}") << qint64(15);
        QTest::newRow("429, no hint") << 429 << QByteArray() << QByteArray("{}") << qint64(60);
        QTest::newRow("429, retry-after 0") << 429 << QByteArray("0") << QByteArray("{}") << qint64(60);
        QTest::newRow("502, HTTP date")
            << 502 << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << QByteArray("{}") << qint64(15);
        QTest::newRow("200 without access token")
            << 200 << QByteArray() << QByteArray(R"({"user":{}})") << qint64(15);
        QTest::newRow("200, not JSON") << 200 << QByteArray() << QByteArray("<html>") << qint64(15);
        QTest::newRow("no answer") << 0 << QByteArray() << QByteArray() << qint64(10);
    }
    // A refresh that fails without a verdict on the token keeps the token and the session, but
    // bars further refreshes until the hold-back is over. The test stops one second before the end
    // and again exactly at it.
    void refusedRefreshesAreHeldBack() {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QByteArray, body);
        QFETCH(qint64, seconds);
        ApiFixture f;
        f.api->seedRefreshToken("r1");
        FakeReply reply = status == 0 ? FakeReply::drop() : FakeReply::json(status, body);
        if (!retryAfter.isEmpty()) reply.withHeader("Retry-After", retryAfter);
        f.fake.route("POST", "/auth/refresh", reply);
        f.fake.route("GET", "/me/logbook", FakeReply::json(401, "{}"));
        // Read before the refresh, because the deadline is compared exactly: with a Retry-After of
        // 5 it has to be start + 5000. That holds only while the fixture's clock stands still
        // between its explicit advances.
        const qint64 start = f.platform.clock.nowMs();

        // Without an answer the refresh throws a TransportError. An answer that cannot be used
        // becomes an ApiException with the status received, even when that status is 200.
        if (status == 0) {
            QVERIFY_THROWS_EXCEPTION(TransportError, await(f.api->refresh("r1")));
        } else {
            const auto refused = apiFailure(f.api->refresh("r1"));
            QVERIFY(refused);
            QCOMPARE(refused->message, t("errSessionRetryLater"));
            QCOMPARE(refused->statusCode, std::optional<int>(status));
        }
        QCOMPARE(f.api->refreshBackoffUntil(), std::optional<qint64>(start + seconds * 1000));
        // Qt's network stack itself may resend once on a dropped connection.
        const int sent = f.fake.count("POST", "/auth/refresh");
        QVERIFY(!f.api->sessionDead());
        QCOMPARE(f.api->heldRefreshToken(), QStringLiteral("r1"));

        // One second short of the deadline, so 4 seconds in the row of 5. The 429 comes from the
        // client itself, whatever the service answered before; the request count below stays as it
        // was.
        f.platform.clock.advanceSecs(seconds - 1);
        const auto held = apiFailure(f.api->refresh("r1"));
        QCOMPARE(held->statusCode, std::optional<int>(429));
        QCOMPARE(held->message, t("errSessionRetryLater"));
        // A 401 during the hold-back reaches the operation without a refresh.
        QCOMPARE(apiFailure(f.api->logbookSettings("a"))->message, t("errLogbookSettingsLoad"));
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), sent);

        // Brings the clock exactly to the deadline, which no longer belongs to the hold-back. The
        // route still refuses, so only the sending of a new request matters here, not how it ends.
        f.platform.clock.advanceSecs(1);
        settle(f.api->refresh("r1"));
        QVERIFY(f.fake.count("POST", "/auth/refresh") > sent);
    }

    void aRejectedRefreshTokenEndsTheSessionOnce_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("400") << 400;
        QTest::newRow("401") << 401;
        QTest::newRow("403") << 403;
    }
    // Unlike the failures in refusedRefreshesAreHeldBack, a 400, 401 or 403 is a verdict on the
    // refresh token itself. The client drops both tokens, marks the session dead and reports the
    // expiry a single time.
    void aRejectedRefreshTokenEndsTheSessionOnce() {
        QFETCH(int, status);
        ApiFixture f;
        routeLogin(f, "a1", "r1");
        await(f.api->login("a@b.c", "pw"));
        int expired = 0;
        f.api->onSessionExpired = [&] { ++expired; };
        f.fake.route("POST", "/auth/refresh", FakeReply::json(status, R"({"detail":"invalid"})"));
        f.fake.route("GET", "/me/logbook", FakeReply::json(401, "{}"));

        const auto refused = apiFailure(f.api->refresh("r1"));
        QCOMPARE(refused->message, t("errSessionExpired"));
        QCOMPARE(refused->statusCode, std::optional<int>(status));
        QCOMPARE(expired, 1);
        QVERIFY(f.api->sessionDead());
        QVERIFY(f.api->heldAccessToken().isEmpty());
        QVERIFY(f.api->heldRefreshToken().isEmpty());

        // A dead session answers without asking the service. The status is then 401 in all rows,
        // also where the service had said 400 or 403, and the expiry is not reported again.
        const auto again = apiFailure(f.api->refresh("r1"));
        QCOMPARE(again->statusCode, std::optional<int>(401));
        QCOMPARE(again->message, t("errSessionExpired"));
        // A 401 on an ordinary operation does not try to refresh a dead session either; the
        // operation fails with its own message.
        QCOMPARE(apiFailure(f.api->logbookSettings("a1"))->message, t("errLogbookSettingsLoad"));
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), 1);
        QCOMPARE(expired, 1);

        // Seeding changes nothing of a dead session; a new sign-in revives refreshing.
        f.api->seedRefreshToken("r-old");
        QVERIFY(f.api->sessionDead());
        // Routing the same method and path again replaces the earlier answer, so this sign-in gets
        // the second pair of tokens.
        routeLogin(f, "a2", "r2");
        await(f.api->login("a@b.c", "pw"));
        QVERIFY(!f.api->sessionDead());
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, signInBody("a3", "r3")));
        QCOMPARE(await(f.api->refresh("r2")).accessToken, std::optional<QString>("a3"));
        // One request is the rejected refresh from the start, the other the one after the new
        // sign-in. Nothing was sent while the session was dead.
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), 2);
    }

    void seedingTakesOnlyAMissingToken_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("after");
        QTest::newRow("fills an empty slot") << ""
                                             << "r9"
                                             << "r9";
        QTest::newRow("ignores an empty token") << ""
                                                << ""
                                                << "";
        QTest::newRow("keeps a held token") << "r1"
                                            << "r9"
                                            << "r1";
    }
    // Seeds twice: the first call sets up what is held, the second is the one under test. A seed
    // fills a gap but does not overwrite a token, since the held one may be newer than the stored
    // one.
    void seedingTakesOnlyAMissingToken() {
        QFETCH(QString, held);
        QFETCH(QString, seed);
        QFETCH(QString, after);
        ApiFixture f;
        f.api->seedRefreshToken(held);
        f.api->seedRefreshToken(seed);
        QCOMPARE(f.api->heldRefreshToken(), after);
        QVERIFY(f.api->heldAccessToken().isEmpty());
        QVERIFY(!f.api->refreshBackoffUntil());
        // Seeding is purely local: it neither checks the token with the service nor starts a
        // refresh.
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // A refresh reads the profile while it is itself still in flight. If a 401 on that read joined
    // the running refresh as other operations do, the refresh would wait for its own end and
    // neither would finish.
    void aRefreshNeverWaitsForItself() {
        ApiFixture f;
        f.api->seedRefreshToken("r1");
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, signInBody("a2", "r2")));
        f.fake.route("GET", "/me/profile", FakeReply::json(401, "{}"));
        const Session session = await(f.api->refresh("r1"));
        QCOMPARE(session.accessToken, std::optional<QString>("a2"));
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), 1);
        // One read and no resend: the refused profile is let go, and the refresh still succeeds
        // with the new token.
        QCOMPARE(f.fake.count("GET", "/me/profile"), 1);
    }

    // The outcome is "mfa" or "verify" where an exception type of its own is expected, otherwise
    // the exact message. A 403 or 400 is told apart by its detail text, with a fallback message
    // for other details.
    void signInOutcomes_data() {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QString>("outcome");
        // The hint comes last with an empty default because a single row sends a Retry-After
        // header.
        const auto row = [](const char *name, int status, const char *body, QString outcome,
                            QByteArray hint = {}) {
            QTest::newRow(name) << status << QByteArray(body) << hint << outcome;
        };
        row("403 second factor", 403, R"({"detail":"MFA required"})", "mfa");
        row("403 unverified e-mail", 403, R"({"detail":"Email verification required"})", "verify");
        row("403 disabled", 403, R"({"detail":"Account is disabled"})", t("errAccountDisabled"));
        row("403 other detail", 403, R"({"detail":"nope"})", t("errBadCredentials"));
        row("403 human check first", 403, R"({"detail":"Turnstile required"})", t("errTurnstileRequired"));
        row("400 human check failed", 400, R"({"detail":"Turnstile verification failed"})",
            t("errTurnstileFailed"));
        row("400 other detail", 400, R"({"detail":"bad"})", t("errLoginLater"));
        row("401", 401, "{}", t("errBadCredentials"));
        // The wait comes from the answer's body or its header if either names one, here 90 and 120
        // seconds, and is 60 without a hint.
        row("429 without hint", 429, "{}", rateLimitWaitMessage(60));
        row("429 with body hint", 429, R"({"retry_after_s":90})", rateLimitWaitMessage(90));
        row("429 with header hint", 429, "{}", rateLimitWaitMessage(120), "120");
        row("500", 500, "{}", t("errLoginLater"));
        row("200 without access token", 200, R"({"user":{"id":"u1"}})", t("errorLoginFailed"));
        row("200 not JSON", 200, "<html>", t("errorLoginFailed"));
        // Sign-in turns a dropped connection into an ApiException with a readable message, whereas
        // a refresh lets the TransportError through.
        row("no answer", 0, "", t("errorServerLocal"));
    }
    void signInOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QString, outcome);
        ApiFixture f;
        FakeReply reply = status == 0 ? FakeReply::drop() : FakeReply::json(status, body);
        if (!retryAfter.isEmpty()) reply.withHeader("Retry-After", retryAfter);
        f.fake.route("POST", "/auth/login", reply);
        QString seen;
        try {
            await(f.api->login("a@b.c", "pw"));
            // No row expects this text, so a sign-in that succeeds by mistake fails the comparison
            // below instead of going unnoticed.
            seen = QStringLiteral("signed in");
        } catch (const MfaRequiredException &) {
            seen = QStringLiteral("mfa");
        } catch (const EmailVerificationRequiredException &) {
            seen = QStringLiteral("verify");
        } catch (const ApiException &e) {
            // Failures of a sign-in carry no status code, not even a 401 or 429; the message is
            // all the caller gets.
            QVERIFY(!e.statusCode);
            seen = e.message;
        }
        QCOMPARE(seen, outcome);
        QVERIFY(f.api->heldAccessToken().isEmpty());
    }

    // A sign-in goes on when the account's offline store cannot be opened. The failure is logged
    // and the outbox is left without an account.
    void anAccountWhoseStoreDoesNotOpenIsReported() {
        ApiFixture f;
        // Another account is attached first. Otherwise the last check would hold from the start
        // and could not show that the former account was let go.
        await(f.outbox.attachFileStore(QStringLiteral("u1")));
        // The ".." is what keeps the store from opening, as the expected warnings show.
        f.fake.route("POST", "/auth/login", FakeReply::json(200, signInBody("a1", "r1", "..")));
        f.fake.route("GET", "/me/profile", FakeReply::json(200, R"({"first_name":"Ana"})"));
        // One ignoreMessage call covers one message, and the test fails if an expected message
        // does not come. The warning is therefore awaited twice, matching the two account entries
        // per sign-in in signInTakesTheSessionOn.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "offline store of the account could not be opened")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "offline store of the account could not be opened")));
        const Session session = await(f.api->login("ana@example.org", "pw", QString()));
        QCOMPARE(session.firstName, std::optional<QString>("Ana"));
        QVERIFY(!f.outbox.account());
    }

    // The accounts column lists what the outbox is told, in order. The e-mail stands in for a
    // missing id, but an id that is present and empty yields no account at all, even with an
    // e-mail beside it.
    void signInTakesTheSessionOn_data() {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QStringList>("accounts");
        QTest::newRow("user id") << QByteArray(R"({"id":"u1","email":"ana@example.org"})")
                                 << QStringList{"u1", "u1"};
        QTest::newRow("e-mail without id") << QByteArray(R"({"email":"ana@example.org"})")
                                           << QStringList{"ana@example.org", "ana@example.org"};
        QTest::newRow("empty id") << QByteArray(R"({"id":"","email":"ana@example.org"})") << QStringList{};
    }
    void signInTakesTheSessionOn() {
        QFETCH(QByteArray, user);
        QFETCH(QStringList, accounts);
        ApiFixture f;
        // Written out by hand because the user object differs from row to row; the tokens are the
        // same in all of them.
        f.fake.route(
            "POST", "/auth/login",
            FakeReply::json(200, R"({"user":)" + user + R"(,"access_token":"a1","refresh_token":"r1"})"));
        f.fake.route("GET", "/me/profile", FakeReply::json(200, R"({"first_name":"Ana"})"));
        QList<Session> changed;
        f.api->onSessionChanged = [&](const Session &s) { changed << s; };

        const Session session = await(f.api->login("ana@example.org", "pw", QString()));
        QCOMPARE(session.firstName, std::optional<QString>("Ana"));
        QCOMPARE(f.api->heldAccessToken(), QStringLiteral("a1"));
        QCOMPARE(f.api->heldRefreshToken(), QStringLiteral("r1"));
        // The session is announced as soon as the tokens are there, still without a first name,
        // and again once the profile has been read. The second announcement equals the session
        // that login() returns.
        QCOMPARE(changed.size(), 2);
        QVERIFY(!changed.first().firstName);
        QCOMPARE(changed.last(), session);
        QCOMPARE(f.outbox.accounts, accounts);
        QCOMPARE(f.fake.requests("POST", "/auth/login").first().body,
                 QByteArray(R"({"email":"ana@example.org","password":"pw"})"));
        QCOMPARE(f.fake.requests("GET", "/me/profile").first().header("authorization"),
                 QByteArray("Bearer a1"));

        // The first sign-in passed an empty code and its body had no mfa_code member; a given code
        // is added at the end. Bodies are compared as bytes, so the order of the keys counts.
        await(f.api->login("ana@example.org", "pw", QStringLiteral("123456")));
        QCOMPARE(f.fake.requests("POST", "/auth/login").last().body,
                 QByteArray(R"({"email":"ana@example.org","password":"pw","mfa_code":"123456"})"));
    }

    void signOutAlwaysForgetsTheTokens_data() {
        QTest::addColumn<int>("answer"); // 0: no answer
        QTest::newRow("answered 200") << 200;
        QTest::newRow("answered 500") << 500;
        QTest::newRow("answered 401") << 401;
        QTest::newRow("no answer") << 0;
    }
    // Signing out forgets both tokens whatever becomes of the request. It leaves no dead session
    // and no hold-back behind, so it differs from a rejected refresh token.
    void signOutAlwaysForgetsTheTokens() {
        QFETCH(int, answer);
        ApiFixture f;
        routeLogin(f, "a1", "r1");
        await(f.api->login("a@b.c", "pw"));
        f.fake.route("POST", "/auth/logout", answer == 0 ? FakeReply::drop() : FakeReply::json(answer, "{}"));
        // This refresh would succeed if it were asked for. The zero count at the end therefore
        // shows that neither a 401 on the sign-out nor a late 401 starts one.
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, signInBody("a2", "r2")));
        f.fake.route("GET", "/me/logbook", FakeReply::json(401, "{}"));

        // The caller still learns that the service could not be reached, while answers such as 500
        // or 401 pass without an exception.
        if (answer == 0)
            QVERIFY_THROWS_EXCEPTION(TransportError, await(f.api->logout("a1")));
        else
            await(f.api->logout("a1"));
        QCOMPARE(f.fake.requests("POST", "/auth/logout").first().header("authorization"),
                 QByteArray("Bearer a1"));
        QVERIFY(f.api->heldAccessToken().isEmpty());
        QVERIFY(f.api->heldRefreshToken().isEmpty());
        QVERIFY(!f.api->sessionDead());
        QVERIFY(!f.api->refreshBackoffUntil());

        // A late 401 of the signed-out account cannot bring it back.
        QCOMPARE(apiFailure(f.api->logbookSettings("a1"))->message, t("errLogbookSettingsLoad"));
        QCOMPARE(f.fake.count("POST", "/auth/refresh"), 0);
    }

    void signOutWithoutAnAccessTokenStillForgets() {
        ApiFixture f;
        f.api->seedRefreshToken("r1");
        // Without an access token there is nothing to authorize a request with, so only the local
        // part of the sign-out takes place.
        await(f.api->logout(QString()));
        QVERIFY(f.api->heldRefreshToken().isEmpty());
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // A refresh that was under way when the user signed out must not put its tokens back. Its
    // caller gets a 401, and no session change is announced.
    void aRefreshAnsweredAfterSignOutIsDropped() {
        ApiFixture f;
        routeLogin(f, "a1", "r1");
        await(f.api->login("a@b.c", "pw"));
        FakeReply refreshed = FakeReply::json(200, signInBody("a2", "r2"));
        const auto gate = gated(refreshed);
        f.fake.route("POST", "/auth/refresh", refreshed);
        f.fake.route("POST", "/auth/logout", FakeReply::empty(204));
        int changed = 0;
        // Set after the sign-in, whose own announcements would otherwise be counted.
        f.api->onSessionChanged = [&](const Session &) { ++changed; };

        auto pending = f.api->refresh("r1");
        // The three are the sign-in, its profile read and the refresh now held at the gate. Only
        // then is it certain that the sign-out overtakes a request already sent.
        QVERIFY(f.fake.waitForRequests(3));
        await(f.api->logout("a1"));
        gate->open();
        const auto dropped = apiFailure(std::move(pending));
        QVERIFY(dropped);
        QCOMPARE(dropped->statusCode, std::optional<int>(401));
        QVERIFY(f.api->heldAccessToken().isEmpty());
        QVERIFY(f.api->heldRefreshToken().isEmpty());
        QCOMPARE(changed, 0);
        // The one read belongs to the sign-in. The refresh is dropped before it would go on to
        // fetch the profile.
        QCOMPARE(f.fake.count("GET", "/me/profile"), 1);
    }

    // Follows the pending mark through three cases: a write that throws, one that takes too long,
    // and one that finishes late. In none of them does the refresh itself fail, because the new
    // tokens are already valid and held.
    void rotatedTokensStayPendingUntilWritten() {
        HttpPelarvindeApi::Options options;
        // Shortens the time a refresh waits for the write, so that the slow case below costs the
        // test about 100 ms.
        options.rotatedPersistWaitMs = 100;
        ApiFixture f(QStringLiteral("macos"), options);
        routeLogin(f, "a1", "r1");
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, signInBody("a2", "r2")));
        bool failing = true;
        QList<Session> written;
        f.api->onSessionRotated = [&](const Session &s) -> QCoro::Task<> {
            if (failing) throw std::runtime_error("keychain locked");
            written << s;
            co_return;
        };
        await(f.api->login("a@b.c", "pw"));
        // The handler would throw at this point, yet nothing is pending: a sign-in with no rotated
        // tokens outstanding leaves no write behind.
        QVERIFY(!f.api->hasPendingSessionWrite());

        await(f.api->refresh("r1"));
        QVERIFY(f.api->hasPendingSessionWrite());
        QVERIFY(written.isEmpty());

        // The next session change writes again, with the newest tokens.
        failing = false;
        routeLogin(f, "a3", "r3");
        await(f.api->login("a@b.c", "pw"));
        QVERIFY(!f.api->hasPendingSessionWrite());
        // One write is enough: it carries r3 from the new sign-in, and r2, whose write had failed,
        // is not written afterwards.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().refreshToken, std::optional<QString>("r3"));

        // A write that does not finish in time is left pending; quitting writes it again.
        auto gate = std::make_shared<ReplyGate>();
        // This write hangs until the gate opens, so the refresh below can return only because its
        // wait runs out.
        f.api->onSessionRotated = [gate](const Session &) -> QCoro::Task<> {
            co_await qCoro(gate.get(), &ReplyGate::opened);
        };
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, signInBody("a4", "r4")));
        QElapsedTimer clock;
        clock.start();
        await(f.api->refresh("r3"));
        // Measured in real time, since this wait does not follow the fixture's clock. Asking for
        // 90 of the 100 ms leaves room for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 90);
        QVERIFY(f.api->hasPendingSessionWrite());

        f.api->onSessionRotated = [&](const Session &s) -> QCoro::Task<> {
            written << s;
            co_return;
        };
        await(f.api->persistPendingSession());
        QVERIFY(!f.api->hasPendingSessionWrite());
        QCOMPARE(written.last().refreshToken, std::optional<QString>("r4"));
        // Lets the write that was given up on finish after all. Its late end must not change the
        // pending mark, which by now belongs to the newer write.
        gate->open();
        QCoreApplication::processEvents();
        QVERIFY(!f.api->hasPendingSessionWrite());
    }

    // The write started at quit ends before the process, though the event loop has stopped.
    void theRotatedTokenPendingAtQuitIsWrittenBeforeTheEnd() {
        HttpPelarvindeApi::Options options;
        options.rotatedPersistWaitMs = 100;
        ApiFixture f(QStringLiteral("macos"), options);
        routeLogin(f, "a1", "r1");
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, signInBody("a2", "r2")));
        // Stands for a write that hangs: it makes the first attempt run out of time and leaves r2
        // pending for the quit.
        auto never = std::make_shared<ReplyGate>();
        f.api->onSessionRotated = [never](const Session &) -> QCoro::Task<> {
            co_await qCoro(never.get(), &ReplyGate::opened);
        };
        await(f.api->login("a@b.c", "pw"));
        await(f.api->refresh("r1"));
        QVERIFY(f.api->hasPendingSessionWrite());

        // The keychain answers only after a while.
        auto slow = std::make_shared<ReplyGate>();
        QList<Session> written;
        // The gate's state is checked first because the signal comes only on opening. Waiting on a
        // gate that is already open would not end.
        f.api->onSessionRotated = [slow, &written](const Session &s) -> QCoro::Task<> {
            if (!slow->isOpen()) co_await qCoro(slow.get(), &ReplyGate::opened);
            written << s;
        };
        QTimer::singleShot(50, slow.get(), &ReplyGate::open);
        // Runs what is connected to aboutToQuit without ending the test process. The direct
        // connection makes those slots run before the call returns, so the write has been started
        // by the next line.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(written.isEmpty());
        // Has to keep timers going while it waits, as the gate opens only through the 50 ms timer
        // above. Five seconds is the upper limit, not the usual duration.
        QVERIFY(finishQuitWork(5'000));
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().refreshToken, std::optional<QString>("r2"));
        QVERIFY(!f.api->hasPendingSessionWrite());
        // The write that was given up on ends too, before the client it belongs to goes.
        never->open();
        QCoreApplication::processEvents();
        QVERIFY(!f.api->hasPendingSessionWrite());
    }

    // Checks that a change sends only the members that were set, and that each operation has its
    // own message when it fails.
    void accountRecords() {
        ApiFixture f;
        f.fake.route("PATCH", "/me/profile", FakeReply::json(200, R"({"first_name":"Ana","locale":"de"})"));
        f.fake.route("PATCH", "/me/logbook", FakeReply::json(200, R"({"units":"imperial"})"));
        ProfileChanges profile;
        // The members are set in another order than the body below lists them, which shows that
        // the order of the keys is fixed by the client.
        profile.locale = QStringLiteral("de");
        profile.firstName = QStringLiteral("Ana");
        profile.profilePublic = true;
        QCOMPARE(await(f.api->patchProfile("tok", profile)).locale, QStringLiteral("de"));
        QCOMPARE(f.fake.requests().last().body,
                 QByteArray(R"({"first_name":"Ana","profile_public":true,"locale":"de"})"));

        LogbookSettingsChanges settings;
        settings.units = QStringLiteral("imperial");
        QVERIFY(await(f.api->patchLogbookSettings("tok", settings)).imperial());
        QCOMPARE(f.fake.requests().last().body, QByteArray(R"({"units":"imperial"})"));
        // A change with nothing set is still sent, as an empty object; the client does not skip
        // the request.
        const LogbookSettingsChanges nothing;
        await(f.api->patchLogbookSettings("tok", nothing));
        QCOMPARE(f.fake.requests().last().body, QByteArray("{}"));

        // The wildcard replaces the routes above, so the same four operations now all meet a 500.
        f.fake.route("*", "/me/*", FakeReply::json(500, "{}"));
        QCOMPARE(apiFailure(f.api->getProfile("tok"))->message, t("errProfileLoad"));
        QCOMPARE(apiFailure(f.api->patchProfile("tok", profile))->message, t("errProfileSave"));
        QCOMPARE(apiFailure(f.api->logbookSettings("tok"))->message, t("errLogbookSettingsLoad"));
        QCOMPARE(apiFailure(f.api->patchLogbookSettings("tok", settings))->message,
                 t("errLogbookSettingsSave"));
    }

    // Both profile paths bring the account's own picture; a picture that does not load
    // leaves the profile without one rather than failing it.
    void profilesCarryTheirOwnPicture() {
        ApiFixture f;
        const QByteArray withPicture = R"({"first_name":"Ana","avatar_media_id":"m7"})";
        f.fake.route("GET", "/me/profile", FakeReply::json(200, withPicture));
        f.fake.route("PATCH", "/me/profile", FakeReply::json(200, withPicture));
        f.fake.route("GET", "/media/m7/content", FakeReply::text(200, "thumb!", "image/jpeg"));
        QCOMPARE(await(f.api->getProfile("tok")).avatarBytes, std::optional<QByteArray>("thumb!"));
        // The picture is asked for as a thumbnail, not in full size.
        QCOMPARE(f.fake.requests("GET", "/media/m7/content").value(0).rawQuery, QByteArray("variant=thumb"));
        ProfileChanges changes;
        changes.firstName = QStringLiteral("Ana");
        QCOMPARE(await(f.api->patchProfile("tok", changes)).avatarBytes, std::optional<QByteArray>("thumb!"));

        // The second picture cannot be loaded. The profile keeps its id, so the caller can tell
        // that there is a picture, but has no bytes for it.
        f.fake.route("GET", "/me/profile", FakeReply::json(200, R"({"avatar_media_id":"m8"})"));
        f.fake.route("GET", "/media/m8/content", FakeReply::json(404, "{}"));
        const ProfileMe missing = await(f.api->getProfile("tok"));
        QCOMPARE(missing.avatarMediaId, std::optional<QString>("m8"));
        QVERIFY(!missing.avatarBytes);

        // Requests for both pictures up to here. A profile that names no picture must leave the
        // sum unchanged.
        const int fetched =
            f.fake.count("GET", "/media/m7/content") + f.fake.count("GET", "/media/m8/content");
        f.fake.route("GET", "/me/profile", FakeReply::json(200, R"({"first_name":"Bo"})"));
        QVERIFY(!await(f.api->getProfile("tok")).avatarBytes);
        QCOMPARE(f.fake.count("GET", "/media/m7/content") + f.fake.count("GET", "/media/m8/content"),
                 fetched);
    }

    void storageFigure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("used"); // -1: none
        QTest::newRow("with storage") << 200 << QByteArray(R"({"storage":{"used_bytes":5}})") << qint64(5);
        QTest::newRow("without storage") << 200 << QByteArray(R"({"id":"u1"})") << qint64(-1);
        QTest::newRow("storage not an object") << 200 << QByteArray(R"({"storage":"full"})") << qint64(-1);
        QTest::newRow("a list") << 200 << QByteArray("[]") << qint64(-1);
        QTest::newRow("refused") << 500 << QByteArray("{}") << qint64(-1);
    }
    // The storage figure is optional: a refusal, a missing member or one of the wrong kind gives
    // no figure instead of an error. Here -1 stands for "none", so that the absence fits into the
    // same column as a number.
    void storageFigure() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, used);
        ApiFixture f;
        f.fake.route("GET", "/me", FakeReply::json(status, body));
        const auto quota = await(f.api->getMeLimits("tok"));
        QCOMPARE(quota ? quota->usedBytes : -1, used);
    }

    // Text that is not JSON at all is treated more strictly than JSON of another shape, such as
    // the list in storageFigure_data, and fails the call.
    void storageFigureOfAnAnswerThatIsNotJsonFails() {
        ApiFixture f;
        f.fake.route("GET", "/me", FakeReply::text(200, "<html>"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.api->getMeLimits("tok")));
    }

    // All the values to be kept out of the log contain the same word, so one search over the
    // captured lines covers the password, the codes and the tokens alike.
    void secretsStayOutOfTheLog() {
        ApiFixture f;
        f.fake.route("POST", "/auth/login",
                     FakeReply::json(200, signInBody("ACCESS-SECRET", "REFRESH-SECRET")));
        f.fake.route("GET", "/me/profile", FakeReply::json(200, "{}"));
        f.fake.route("POST", "/auth/refresh",
                     FakeReply::json(200, signInBody("ACCESS-SECRET-2", "REFRESH-SECRET-2")));
        f.fake.route("POST", "/auth/mfa/setup", FakeReply::json(200, R"({"secret":"MFA-SECRET"})"));
        f.fake.route("POST", "/auth/magic-link/request",
                     FakeReply::empty(204).withHeader("x-dev-email-token", "DEV-SECRET"));
        QStringList lines;
        // The target is set before the handler is installed, and the handler is put back before
        // the target is cleared. No message can then go through capture() to a list that is gone.
        captured = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const Session session =
            await(f.api->login("a@b.c", "PASSWORD-SECRET", QStringLiteral("MFACODE-SECRET")));
        await(f.api->refresh("REFRESH-SECRET"));
        const MfaSetup setup = await(f.api->setupMfa("ACCESS-SECRET-2"));
        // The token from the response header does reach the caller; only the log must not show it.
        QCOMPARE(await(f.api->requestMagicLink("a@b.c")), std::optional<QString>("DEV-SECRET"));
        // Prints both objects on purpose, because their debug output must leave the secrets out as
        // well.
        qDebug() << session << setup;
        qInstallMessageHandler(previous);
        captured = nullptr;
        // Without this check the search would also pass if capturing had not worked and no line
        // had been recorded.
        QVERIFY(!lines.isEmpty());
        QVERIFY(!lines.join('\n').contains(QLatin1String("SECRET")));
    }
};

PELARVINDE_TEST(SessionTokensTest)
#include "tst_sessiontokens.moc"
