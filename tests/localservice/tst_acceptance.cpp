// The whole road through the real client against the running local service: register,
// confirm by the mailed code, sign in, log a dive while the service is down, see the
// replay create it, sign out and in again; the refresh chain and the second factor.
#include "accounts.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "auth/login/mailcodes.h"
#include "fakeplatform.h"
#include "offline/offlineengine.h"
#include "offline/storefolders.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"
#include "totp.h"

#include <QDateTime>
#include <QDir>
#include <QMessageAuthenticationCode>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

const QString password = QStringLiteral("coral-reef-2024!");

// Only the start time varies. The 2700 seconds (45 minutes) and the notes are compared again after
// the replay, so changing either here means changing the checks that read them back.
DiveDraft draftAt(qint64 ms) {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(ms);
    d.durationS = 2700;
    d.maxDepthM = 18.4;
    d.number = 1;
    d.notes = QStringLiteral("Logged with the service down");
    return d;
}

// The engine stands before the api because the api is handed its address. Members are destroyed in
// reverse order, so the api goes first and does not outlive the engine it points to.
struct Client {
    explicit Client(const QString &base) {
        HttpPelarvindeApi::Options options;
        options.baseUrl = base;
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &engine, options);
        api->mediaBytesCache().clear();
    }
    OfflineEngine engine;
    std::unique_ptr<HttpPelarvindeApi> api;
};

// Returns the mailed code, or an empty string when no mail was found, in which case the address
// stays unconfirmed. Callers wrap the result in QVERIFY themselves, since that macro returns
// without a value and cannot be used in a function returning a string.
QString registerAndConfirm(LocalService &svc, Client &c, const QString &email) {
    await(c.api->registerAccount(email, password, std::nullopt));
    const QString code = svc.mailCode(email, QStringLiteral("verify"));
    if (code.isEmpty()) return {};
    await(c.api->verifyEmail(code));
    return code;
}

} // namespace

class AcceptanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function, so no queued dive or stored data of an earlier
    // test is found by the next client.
    void init() { QDir(offlineRoot()).removeRecursively(); }

    void aDiveLoggedOfflineReachesTheServiceAndStaysAcrossSignIns() {
        LocalService svc;
        QVERIFY(svc.start());
        // The client's base address is fixed when it is built, so the port is kept here and given
        // to the second start. On another port the replay would not find the service.
        const quint16 port = svc.port();
        Client c(svc.baseUrl());
        const QString email = QStringLiteral("ana@example.org");

        // Unconfirmed, the address cannot sign in yet.
        await(c.api->registerAccount(email, password, std::nullopt));
        QVERIFY_THROWS_EXCEPTION(EmailVerificationRequiredException, await(c.api->login(email, password)));
        const QString code = svc.mailCode(email, QStringLiteral("verify"));
        QVERIFY(!code.isEmpty());
        QVERIFY(svc.output().contains(QStringLiteral("pelarvinde://auth/verify?token=") + code));
        await(c.api->verifyEmail(code));
        // A mailed code works once.
        QCOMPARE(apiStatus([&] { await(c.api->verifyEmail(code)); }), 400);

        const Session session = await(c.api->login(email, password));
        QCOMPARE(session.email, email);
        QVERIFY(session.termsOk);
        // The store is opened per user, so this needs the id from the sign-in and has to come
        // before the service goes down and the dive is queued.
        await(c.engine.attachFileStore(*session.userId));

        svc.stop();
        // Three hours back is 10,800,000 ms. With a duration of 45 minutes the dive ended two and
        // a quarter hours ago, so it lies wholly in the past.
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 3 * 3600 * 1000;
        const DiveListItem local = await(c.api->createDive(*session.accessToken, draftAt(start)));
        // With the service down the call still returns an item instead of throwing. The pending
        // mark, the waiting link and the count of one show that it was queued rather than sent.
        QVERIFY(local.pending);
        QCOMPARE(c.engine.link(), OfflineLink::waiting);
        QCOMPARE(c.engine.pendingCount(), 1);

        QVERIFY(svc.start(port));
        await(c.api->flushOffline());
        QCOMPARE(c.engine.pendingCount(), 0);
        // The token is asked of the client instead of taken from the session, because a refresh
        // along the way replaces the one the sign-in returned.
        DiveListResult list = await(c.api->listDives(c.api->heldAccessToken(), DiveListQuery{}));
        QCOMPARE(list.total, 1);
        QCOMPARE(list.items.size(), 1);
        // The id given offline is still the dive's id at the service, so anything that referred to
        // the local item stays valid after the replay.
        QCOMPARE(list.items[0].id, local.id);
        QVERIFY(!list.items[0].pending);
        // Without this check a list served from the local store could pass for proof that the dive
        // had arrived.
        QVERIFY(!list.fromCache);
        QCOMPARE(list.items[0].notes, QStringLiteral("Logged with the service down"));
        const DiveDetail detail = await(c.api->getDive(c.api->heldAccessToken(), local.id));
        QCOMPARE(detail.durationS, 2700);

        // Signing out ends the session at the service.
        const QString oldAccess = c.api->heldAccessToken();
        await(c.api->logout(oldAccess));
        // The request goes around the client on purpose: the client answers an expired token with
        // a refresh, which could hide the refusal expected here.
        QCOMPARE(rawRequest("GET", QUrl(svc.baseUrl() + QStringLiteral("/me")), {}, bearer(oldAccess)).status,
                 401);

        const Session again = await(c.api->login(email, password));
        // One item, not two, also shows that the replay and the new sign-in did not create the
        // dive a second time.
        list = await(c.api->listDives(*again.accessToken, DiveListQuery{}));
        QCOMPARE(list.items.size(), 1);
        QCOMPARE(list.items[0].id, local.id);
    }

    void aRefreshReplacesTheTokenAndARefreshTokenUsedTwiceEndsTheSession() {
        LocalService svc;
        QVERIFY(svc.start());
        Client c(svc.baseUrl());
        const QString email = QStringLiteral("bo@example.org");
        QVERIFY(!registerAndConfirm(svc, c, email).isEmpty());
        const Session first = await(c.api->login(email, password));
        const QString r1 = *first.refreshToken;

        const Session second = await(c.api->refresh(r1));
        // The new refresh token is read from the client, which shows that it took over the
        // replacement and did not keep the spent one.
        const QString r2 = c.api->heldRefreshToken();
        QVERIFY(!r2.isEmpty());
        QVERIFY(r2 != r1);
        QVERIFY(*second.accessToken != *first.accessToken);
        QCOMPARE(second.email, email);

        const QUrl refresh(svc.baseUrl() + QStringLiteral("/auth/refresh"));
        const auto body = [](const QString &token) {
            return QByteArray::fromStdString(nlohmann::json{{"refresh_token", token.toStdString()}}.dump());
        };
        // The replaced token again: refused, and the chain it belongs to is ended.
        QCOMPARE(rawRequest("POST", refresh, body(r1)).status, 401);
        // The order matters. Sent before the replay of r1, r2 would be a valid token and be
        // exchanged; sent after it, the refusal shows that the whole chain ended and not just r1.
        QCOMPARE(rawRequest("POST", refresh, body(r2)).status, 401);
        // The access token of the second session was still unspent and recent, so its refusal
        // comes from the ended chain.
        QCOMPARE(
            rawRequest("GET", QUrl(svc.baseUrl() + QStringLiteral("/me")), {}, bearer(*second.accessToken))
                .status,
            401);
        // A new sign-in is not affected.
        const Session fresh = await(c.api->login(email, password));
        QCOMPARE(rawRequest("POST", refresh, body(*fresh.refreshToken)).status, 200);
    }

    void anExpiredAccessTokenIsRefreshedByTheClient() {
        LocalService svc;
        // Long enough that the refreshed token outlives the retry on a loaded, sanitized run.
        QVERIFY(svc.start(0, {QStringLiteral("--access-ttl"), QStringLiteral("3")}));
        Client c(svc.baseUrl());
        const QString email = QStringLiteral("cy@example.org");
        QVERIFY(!registerAndConfirm(svc, c, email).isEmpty());
        const Session session = await(c.api->login(email, password));
        // The wait is half a second longer than the token's three seconds, and the raw request
        // after it confirms the expiry. Otherwise the profile call could succeed with the old
        // token and prove nothing.
        QTest::qWait(3500);
        QCOMPARE(
            rawRequest("GET", QUrl(svc.baseUrl() + QStringLiteral("/me")), {}, bearer(*session.accessToken))
                .status,
            401);
        const ProfileMe profile = await(c.api->getProfile(*session.accessToken));
        Q_UNUSED(profile);
        // A successful profile call alone would not show how it succeeded. A different held token
        // shows that a refresh took place in between.
        QVERIFY(c.api->heldAccessToken() != *session.accessToken);
    }

    // The login page cleans a pasted code; a mailed code must come through whole, or one
    // mail in a few fails to confirm. Link tokens that are never typed come through too.
    void mailedCodesSurviveTheLoginPagesCleaning() {
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        // Codes vary from draw to draw, so one pass proves little. If one code in a hundred were
        // damaged, 2000 independent draws would miss it with a chance of about two in a billion.
        for (int i = 0; i < 2000; ++i) {
            const QString code = localservice::newMailCode();
            QVERIFY2(sixDigits.match(code).hasMatch(), qPrintable(code));
            QCOMPARE(normalizeEmailCode(code), code);
            const QString token = localservice::mailToken();
            QCOMPARE(token.size(), 24);
            QCOMPARE(normalizeEmailCode(token), token);
        }
    }

    void twoFactorSignInTakesACodeOfTheAppOrARecoveryCodeOnce() {
        LocalService svc;
        QVERIFY(svc.start());
        Client c(svc.baseUrl());
        const QString email = QStringLiteral("di@example.org");
        QVERIFY(!registerAndConfirm(svc, c, email).isEmpty());
        const Session session = await(c.api->login(email, password));
        const MfaSetup setup = await(c.api->setupMfa(*session.accessToken));
        QVERIFY(setup.otpauthUrl.startsWith(QStringLiteral("otpauth://totp/")));
        QVERIFY(setup.otpauthUrl.contains(QStringLiteral("secret=") + setup.secret));
        // The time is read once so that the codes below belong to known steps. A step is 30
        // seconds: for a time of 1000 the step is 33, and for 1030 it is 34, so adding 30 lands in
        // the next step.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(apiStatusOf(
            [&] { (void)await(c.api->confirmMfa(*session.accessToken, QStringLiteral("000000"))); }));
        // Confirming takes a real code and also spends its step, which is why the same code is
        // refused at the sign-in further down.
        const QStringList recovery =
            await(c.api->confirmMfa(*session.accessToken, totpCode(setup.secret, now)));
        QCOMPARE(recovery.size(), 10);
        await(c.api->logout(*session.accessToken));

        // A missing code has an exception type of its own, so a caller can tell that it should ask
        // for one. A wrong or spent code comes as an ApiException.
        QVERIFY_THROWS_EXCEPTION(MfaRequiredException, await(c.api->login(email, password)));
        QVERIFY_THROWS_EXCEPTION(ApiException,
                                 await(c.api->login(email, password, QStringLiteral("123456"))));
        // The code of the step just used is spent; the next step's is taken.
        QVERIFY_THROWS_EXCEPTION(ApiException,
                                 await(c.api->login(email, password, totpCode(setup.secret, now))));
        const Session withCode = await(c.api->login(email, password, totpCode(setup.secret, now + 30)));
        QVERIFY(withCode.mfaEnabled);
        await(c.api->logout(*withCode.accessToken));

        // The fourth code is used while the three before it are untouched, so recovery codes need
        // not be taken in order.
        const Session withRecovery = await(c.api->login(email, password, recovery[3]));
        QVERIFY(!withRecovery.accessToken->isEmpty());
        QVERIFY_THROWS_EXCEPTION(ApiException, await(c.api->login(email, password, recovery[3])));
    }

private:
    FakePlatform m_platform;
    // Gives 0 when nothing was thrown and -1 when the exception carries no status, so neither can
    // be mistaken for an HTTP status. Other exception types pass through and fail the test.
    template <typename F> static int apiStatus(F f) {
        try {
            f();
        } catch (const ApiException &e) {
            return e.statusCode.value_or(-1);
        }
        return 0;
    }
    // Tells only whether the call was refused with an ApiException, for places where the status
    // does not matter.
    template <typename F> static bool apiStatusOf(F f) {
        try {
            f();
        } catch (const ApiException &) {
            return true;
        }
        return false;
    }
};

PELARVINDE_TEST(AcceptanceTest)
#include "tst_acceptance.moc"
