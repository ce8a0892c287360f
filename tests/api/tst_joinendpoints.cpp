/*
 * Runs the three join-code calls, mint, revoke and accept, against a fake server. joinRuns maps an
 * operation name to a coroutine that makes the call with fixed arguments and folds its answer into
 * one text; runEndpoint is given that table, a name and a reply, and hands back result, failure
 * and recorded requests. One data table covers what is sent and decoded on success, the other
 * which message and status a refusal carries. Empty codes are tested apart, since they must fail
 * without a request.
 */
#include "accesstoken.h"
#include "api/errortexts.h"
#include "endpointcases.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

// Lets FakeReply be a column type in the refusal table. The macro must stand outside any
// namespace, hence its place here and the qualified name.
Q_DECLARE_METATYPE(testing::FakeReply)

namespace {

using l10n::t;

const EndpointRuns &joinRuns() {
    static const EndpointRuns table{
        {"mintJoin",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // The two empty texts are optional fields; the mint row shows that they are left out
             // of the body instead of being sent empty.
             const JoinMint mint =
                 co_await api.mintJoin(tok, QStringLiteral("b1"), QString(), QStringLiteral("g1"),
                                       QStringLiteral("buddy"), QString());
             co_return mint.id + QLatin1Char(' ') + mint.url;
         }},
        {"revokeJoin",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_await api.revokeJoin(tok, QStringLiteral("j1"));
             co_return QString();
         }},
        {"acceptJoin",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             const JoinAccept joined = co_await api.acceptJoin(tok, QStringLiteral("AB 12/x"));
             co_return joined.peerDisplayName + QLatin1Char(' ') + joined.groupName.value_or(QString());
         }},
    };
    return table;
}

} // namespace

class JoinEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("result");
        QTest::newRow("mint")
            << "mintJoin" << 201
            << QByteArray("{\"id\":\"j1\",\"url\":\"https://x/j/1\","
                          "\"expires_at\":\"2030-01-01T00:00:00Z\"}")
            << "POST /me/join-codes {\"intent\":\"buddy\",\"buddy_id\":\"b1\",\"group_id\":\"g1\"}"
            << "j1 https://x/j/1";
        QTest::newRow("revoke") << "revokeJoin" << 204 << QByteArray() << "DELETE /me/join-codes/j1"
                                << "";
        // The token is one path segment, its space and slash encoded.
        QTest::newRow("accept") << "acceptJoin" << 200
                                << QByteArray("{\"peer_display_name\":\"Ann\",\"group_name\":\"Reef\"}")
                                << "POST /me/join/AB%2012%2Fx/accept {}"
                                << "Ann Reef";
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, sent);
        QFETCH(QString, result);
        const EndpointOutcome out = runEndpoint(joinRuns(), op, FakeReply::json(status, answer));
        // The message argument may be evaluated even when the check passes, so failure is tested
        // before it is read.
        QVERIFY2(!out.failure, qPrintable(out.failure ? out.failure->message : QString()));
        // Exactly one request: a silent retry would fail here, and first() below needs a non-empty
        // list.
        QCOMPARE(out.requests.size(), 1);
        QCOMPARE(sentLine(out.requests.first()), sent);
        // Content-Type goes with a body: accept sends {} and has the header, revoke sends nothing
        // and must not have it.
        QCOMPARE(out.requests.first().hasHeader("Content-Type"), !out.requests.first().body.isEmpty());
        QCOMPARE(out.result, result);
    }

    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("carried"); // -1: no status
        const auto json = [](int status, const char *body) { return FakeReply::json(status, body); };
        // The expected text for 90 seconds, shared by the rows that give the wait in the body and
        // in the Retry-After header.
        const QString wait90 =
            UiCopy::t(QStringLiteral("errQrQuotaWait"), {{QStringLiteral("wait"), formatWait(90)}});
        // For a 403 the detail decides: group_frozen has its own message, while the sentence in
        // the next row leads to errConfirmEmailInviteBuddy.
        QTest::newRow("mint 403 frozen")
            << "mintJoin" << json(403, "{\"detail\":\"group_frozen\"}") << t("errGroupFrozen") << -1;
        QTest::newRow("mint 403") << "mintJoin" << json(403, "{\"detail\":\"Email verification required\"}")
                                  << t("errConfirmEmailInviteBuddy") << -1;
        QTest::newRow("mint 429 body wait")
            << "mintJoin" << json(429, "{\"retry_after_s\":90}") << wait90 << 429;
        QTest::newRow("mint 429 header wait")
            << "mintJoin" << FakeReply::json(429, "{}").withHeader("Retry-After", "90") << wait90 << 429;
        QTest::newRow("mint 429 no wait") << "mintJoin" << json(429, "{}") << t("errQrQuota") << 429;
        // A wait of zero counts as no wait given, so the message without a time is used.
        QTest::newRow("mint 429 zero wait")
            << "mintJoin" << json(429, "{\"retry_after_s\":0}") << t("errQrQuota") << 429;
        QTest::newRow("mint 201 not an object") << "mintJoin" << json(201, "[]") << t("errJoinMint") << -1;
        QTest::newRow("mint 201 not json")
            << "mintJoin" << FakeReply::text(201, "ok") << t("errJoinMint") << -1;
        // The server's stock phrase is not passed on, whereas the written reason in the 400 row
        // below is used word for word.
        QTest::newRow("mint 500 stock detail")
            << "mintJoin" << json(500, "{\"detail\":\"Internal Server Error\"}") << t("errJoinMint") << -1;
        QTest::newRow("mint 404 no body") << "mintJoin" << FakeReply::empty(404) << t("errJoinMint404") << -1;
        QTest::newRow("mint 400 reason")
            << "mintJoin" << json(400, "{\"detail\":\"Dive is not yours.\"}") << "Dive is not yours." << -1;
        // Minting needs 201 and revoking 204, so a 200 is a failure for both even with a JSON
        // object as body.
        QTest::newRow("mint 200") << "mintJoin" << json(200, "{\"id\":\"j1\"}") << t("errJoinMint") << -1;
        QTest::newRow("revoke 200") << "revokeJoin" << json(200, "{}") << t("errInviteRevoke") << -1;
        QTest::newRow("accept 200 not an object")
            << "acceptJoin" << json(200, "[]") << t("errBuddyLink") << -1;
        QTest::newRow("accept 403 group code")
            << "acceptJoin" << json(403, "{\"detail\":\"group_member_blocked\"}") << t("errGroupBlocked")
            << -1;
        QTest::newRow("accept 403 reason")
            << "acceptJoin" << json(403, "{\"detail\":\"Group is closed.\"}") << "Group is closed." << -1;
        QTest::newRow("accept 403 bare") << "acceptJoin" << json(403, "{}") << t("errBuddyLink") << -1;
        // With no wait in the reply, accepting falls back to 60 seconds; minting uses a text
        // without a time instead.
        QTest::newRow("accept 429 no wait")
            << "acceptJoin" << json(429, "{}") << rateLimitWaitMessage(60) << 429;
        // At 410 the detail tells an invitation of one's own from an expired one, which gets
        // errJoinInvalid in the row after next.
        QTest::newRow("accept 410 own")
            << "acceptJoin" << json(410, "{\"detail\":\"Dit is je eigen uitnodiging.\"}") << t("errJoinSelf")
            << 410;
        QTest::newRow("accept 400 own, exact")
            << "acceptJoin" << json(400, "{\"detail\":\"Je kunt je eigen uitnodiging niet koppelen.\"}")
            << t("errJoinSelf") << 400;
        QTest::newRow("accept 410") << "acceptJoin" << json(410, "{\"detail\":\"Expired\"}")
                                    << t("errJoinInvalid") << 410;
        QTest::newRow("accept 404") << "acceptJoin" << json(404, "{}") << t("errJoinInvalid") << 404;
        QTest::newRow("accept 500") << "acceptJoin" << json(500, "{}") << t("errBuddyLink") << 500;
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(int, carried);
        const EndpointOutcome out = runEndpoint(joinRuns(), op, reply);
        QVERIFY(out.failure);
        QCOMPARE(out.failure->message, message);
        QCOMPARE(out.failure->statusCode.value_or(-1), carried);
    }

    void noRequestForAnEmptyCode() {
        ApiFixture f;
        signIn(f);
        // An empty code would leave a blank path segment, as in /me/join//accept, so both calls
        // refuse it themselves.
        QCOMPARE(apiFailure(f.api->revokeJoin(tok, QString()))->message, t("errInviteRevoke"));
        QCOMPARE(apiFailure(f.api->acceptJoin(tok, QString()))->message, t("errJoinInvalid"));
        QVERIFY(f.fake.requests().isEmpty());
    }
};

PELARVINDE_TEST(JoinEndpointsTest)
#include "tst_joinendpoints.moc"
