/*
 * Checks the calls that offer a dive to buddies, and resend, withdraw, list, accept or decline
 * such offers. A table maps each operation name to a coroutine that runs it with fixed arguments
 * and reduces its result to a string, so one runner can serve both data-driven tests. The first
 * test compares the request sent and the result, the second the error message and the status it
 * carries. Cases that end with another exception type, or that must send nothing, call the client
 * directly.
 */
#include "accesstoken.h"
#include "api/json/jsonread.h"
#include "endpointcases.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// Turns the optional result into one comparable string: an invite a1 that was withdrawn gives "a1
// withdrawn", and an absent one gives "none".
QString summary(const std::optional<DiveAdoptInvite> &invite) {
    return invite ? invite->id + QLatin1Char(' ') + invite->status : QStringLiteral("none");
}

QString inviteIds(const QList<DiveAdoptInvite> &list) {
    QStringList out;
    for (const auto &invite : list)
        out << invite.id;
    return joined(out);
}

// The names are the keys used in the data rows. The table is built on first use and then shared,
// which works because its lambdas capture nothing and get the client as an argument.
const EndpointRuns &adoptionRuns() {
    static const EndpointRuns table{
        {"inviteDiveAdopt",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             const QStringList buddies{QStringLiteral("b1"), QStringLiteral("b2")};
             co_await api.inviteDiveAdopt(tok, true, buddies, QStringLiteral("d1"));
             // An operation with nothing to return gives an empty string, so its rows expect ""
             // and rely on the request line for the real check.
             co_return QString();
         }},
        {"resendDiveAdopt",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return summary(co_await api.resendDiveAdopt(tok, QStringLiteral("a1"), QStringLiteral("d1")));
         }},
        {"withdrawDiveAdopt",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return summary(
                 co_await api.withdrawDiveAdopt(tok, QStringLiteral("a1"), QStringLiteral("d1")));
         }},
        {"listDiveAdopts",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return inviteIds(co_await api.listDiveAdopts(tok));
         }},
        {"listSentDiveAdopts",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return inviteIds(co_await api.listSentDiveAdopts(tok, QStringLiteral("d1")));
         }},
        {"acceptDiveAdopt",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return co_await api.acceptDiveAdopt(tok, QStringLiteral("a1"));
         }},
        {"declineDiveAdopt",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_await api.declineDiveAdopt(tok, QStringLiteral("a1"));
             co_return QString();
         }},
    };
    return table;
}

// Shared by the resend, withdraw and list rows, which expect the id and status written here.
const QByteArray invite = "{\"id\":\"a1\",\"status\":\"withdrawn\"}";

} // namespace

class AdoptionEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("result");
        // A bare literal enters a Qt Test row as a QString, which suits the text columns. The
        // answer column is a QByteArray, so its values have to be wrapped.
        QTest::newRow("invite")
            << "inviteDiveAdopt" << 200 << QByteArray("{}")
            << "POST /dives/d1/adopts {\"buddy_ids\":[\"b1\",\"b2\"],\"allow_media\":true}"
            << "";
        QTest::newRow("resend") << "resendDiveAdopt" << 200 << invite << "POST /dives/d1/adopts/a1/resend"
                                << "a1 withdrawn";
        // An empty body on a 200 is a success without an invite, and so is the object without an
        // invite in the withdraw row below.
        QTest::newRow("resend without invite")
            << "resendDiveAdopt" << 200 << QByteArray() << "POST /dives/d1/adopts/a1/resend"
            << "none";
        QTest::newRow("withdraw") << "withdrawDiveAdopt" << 200 << invite
                                  << "POST /dives/d1/adopts/a1/withdraw"
                                  << "a1 withdrawn";
        QTest::newRow("withdraw without invite") << "withdrawDiveAdopt" << 200 << QByteArray("{\"ok\":true}")
                                                 << "POST /dives/d1/adopts/a1/withdraw"
                                                 << "none";
        // The second element has only an id and is still listed, so a missing status does not drop
        // an invite.
        QTest::newRow("offered to me") << "listDiveAdopts" << 200 << "[" + invite + ",{\"id\":\"a2\"}]"
                                       << "GET /me/dive-adopts"
                                       << "a1,a2";
        // An object where a list is expected reads as an empty list. That is milder than a stray
        // element inside a real list, which makes the call fail.
        QTest::newRow("offered to me, not a list")
            << "listDiveAdopts" << 200 << invite << "GET /me/dive-adopts"
            << "";
        QTest::newRow("sent") << "listSentDiveAdopts" << 200 << "[" + invite + "]"
                              << "GET /dives/d1/adopts"
                              << "a1";
        // For the offers sent from a dive, a 404 or 405 means there are none. Other failures, such
        // as the 500 among the refusals, are reported.
        QTest::newRow("sent, 404") << "listSentDiveAdopts" << 404 << QByteArray("{}")
                                   << "GET /dives/d1/adopts"
                                   << "";
        QTest::newRow("sent, 405") << "listSentDiveAdopts" << 405 << QByteArray("{}")
                                   << "GET /dives/d1/adopts"
                                   << "";
        // The id arrives as a JSON number and must come back as the text "77".
        QTest::newRow("accept") << "acceptDiveAdopt" << 200 << QByteArray("{\"adopted_dive_id\":77}")
                                << "POST /me/dive-adopts/a1/accept"
                                << "77";
        QTest::newRow("decline") << "declineDiveAdopt" << 200 << QByteArray("{}")
                                 << "POST /me/dive-adopts/a1/decline"
                                 << "";
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, sent);
        QFETCH(QString, result);
        const EndpointOutcome out = runEndpoint(adoptionRuns(), op, FakeReply::json(status, answer));
        // Checked first, so that an unexpected failure prints its message instead of showing up as
        // a confusing mismatch further down.
        QVERIFY2(!out.failure, qPrintable(out.failure ? out.failure->message : QString()));
        QCOMPARE(out.requests.size(), 1);
        // Method, path and body are compared as a single line, which fixes the key order of the
        // body as well.
        QCOMPARE(sentLine(out.requests.first()), sent);
        QCOMPARE(out.requests.first().hasHeader("Content-Type"), !out.requests.first().body.isEmpty());
        QCOMPARE(out.result, result);
    }

    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("carried"); // -1: no status
        const QByteArray none("{}");
        // The text is pasted between the quotes without escaping, so it must not contain quotes or
        // backslashes itself.
        const auto detail = [](const char *text) { return QByteArray("{\"detail\":\"") + text + "\"}"; };
        // The mixed case shows that the detail is matched regardless of case and as part of a
        // longer sentence.
        QTest::newRow("invite 400 not tagged, any case")
            << "inviteDiveAdopt" << 400 << detail("Buddy is NOT TAGGED on this dive")
            << t("errAdoptNotTagged") << 400;
        QTest::newRow("invite already adopted")
            << "inviteDiveAdopt" << 400 << detail("Already adopted.") << t("errAdoptAlready") << 400;
        // The conflict status alone gives the same message as the detail in the row above.
        QTest::newRow("invite 409") << "inviteDiveAdopt" << 409 << none << t("errAdoptAlready") << 409;
        QTest::newRow("invite no account")
            << "inviteDiveAdopt" << 422 << detail("Buddy has no linked account") << t("errAdoptNoAccount")
            << 422;
        QTest::newRow("invite link pending")
            << "inviteDiveAdopt" << 422 << detail("Buddy link is not accepted") << t("errAdoptNoLink") << 422;
        QTest::newRow("invite 500") << "inviteDiveAdopt" << 500 << none << t("errAdoptInvite") << 500;
        // Only 200 is a success for an invite, so even a 201 ends as a failure and carries that
        // status.
        QTest::newRow("invite 201") << "inviteDiveAdopt" << 201 << none << t("errAdoptInvite") << 201;
        // The detail would point to the message about an adopted dive, but for a resend the 429 is
        // decided first.
        QTest::newRow("resend 429 over the detail")
            << "resendDiveAdopt" << 429 << detail("already adopted") << t("errAdoptResendSoon") << 429;
        // The status decides again: the detail about a missing link is ignored on a 409. In the
        // next row a 500 gives the general withdraw message whatever the detail says.
        QTest::newRow("withdraw 409")
            << "withdrawDiveAdopt" << 409 << detail("no linked") << t("errAdoptAlready") << 409;
        QTest::newRow("withdraw 500")
            << "withdrawDiveAdopt" << 500 << detail("not tagged") << t("errAdoptWithdraw") << 500;
        // The two lists share a message but differ in the status: the list of offers received
        // leaves it out, the list of offers sent carries it.
        QTest::newRow("offered 500") << "listDiveAdopts" << 500 << none << t("errInvitesLoad") << -1;
        QTest::newRow("sent 500") << "listSentDiveAdopts" << 500 << none << t("errInvitesLoad") << 500;
        QTest::newRow("accept 404") << "acceptDiveAdopt" << 404 << none << t("errAdoptGone") << 404;
        QTest::newRow("accept 409") << "acceptDiveAdopt" << 409 << none << t("errAdoptGone") << 409;
        // The general accept and decline failures carry no status, whereas the message for an
        // offer that is gone does.
        QTest::newRow("accept 201") << "acceptDiveAdopt" << 201 << none << t("errAdoptAccept") << -1;
        QTest::newRow("decline 409") << "declineDiveAdopt" << 409 << none << t("errAdoptGone") << 409;
        QTest::newRow("decline 204") << "declineDiveAdopt" << 204 << none << t("errAdoptReject") << -1;
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(int, carried);
        const EndpointOutcome out = runEndpoint(adoptionRuns(), op, FakeReply::json(status, answer));
        QVERIFY(out.failure);
        QCOMPARE(out.failure->message, message);
        // A missing status becomes -1, so a status that is carried by mistake fails the comparison
        // too.
        QCOMPARE(out.failure->statusCode.value_or(-1), carried);
    }

    // The first element is valid, but the 3 after it fails the whole list instead of being
    // skipped. This ends in a JsonReadError and not an ApiException, so it is tested outside the
    // table of refusals.
    void anOfferedListWithAStrayElementFails() {
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", "/me/dive-adopts", FakeReply::json(200, "[" + invite + ",3]"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, await(f.api->listDiveAdopts(tok)));
    }

    // An empty id would leave a gap in the path. The actions answer with their general failure
    // message, while the list of sent offers simply comes back empty.
    void noRequestForAnEmptyId() {
        ApiFixture f;
        signIn(f);
        const QStringList buddies{QStringLiteral("b1")};
        QCOMPARE(apiFailure(f.api->inviteDiveAdopt(tok, false, buddies, QString()))->message,
                 t("errAdoptInvite"));
        QCOMPARE(apiFailure(f.api->withdrawDiveAdopt(tok, QString(), QStringLiteral("d1")))->message,
                 t("errAdoptWithdraw"));
        QCOMPARE(apiFailure(f.api->acceptDiveAdopt(tok, QString()))->message, t("errAdoptAccept"));
        QVERIFY(await(f.api->listSentDiveAdopts(tok, QString())).isEmpty());
        // No routes are set up, and the request log must still be empty after the calls above,
        // which proves that the ids were checked before sending.
        QVERIFY(f.fake.requests().isEmpty());
    }
};

PELARVINDE_TEST(AdoptionEndpointsTest)
#include "tst_adoptionendpoints.moc"
