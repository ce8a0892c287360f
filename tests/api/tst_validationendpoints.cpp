/*
 * Runs the dive-validation calls of HttpPelarvindeApi against canned answers and checks both sides
 * of the exchange: the request line and body that went out, and the value or failure that came
 * back. A table maps an operation name to a coroutine that makes the call and flattens its answer
 * into one string. The data rows name such an operation in their op column, and runEndpoint gets
 * the table, that name and the fake reply. The names in the rows must therefore match the table
 * keys exactly, since the compiler does not check them. A last test leaves the table aside and
 * calls the API directly with empty ids.
 */
#include "accesstoken.h"
#include "endpointcases.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// Flattens a list to its ids so that a row can state the expected result as plain text: v1 and v2
// become "v1,v2", and an empty list becomes an empty string.
QString validationIds(const QList<DiveValidation> &list) {
    QStringList out;
    for (const auto &v : list)
        out << v.id;
    return joined(out);
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid for a coroutine that is still suspended. The lambdas capture nothing; what a call
// needs comes in through api or is written out inside it.
const EndpointRuns &validationRuns() {
    static const EndpointRuns table{
        {"requestDiveValidation",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // 23:30 local time on 5 March: the day sent is the 5th whatever the zone.
             const Instant startedAt = *Instant::parseIso(QStringLiteral("2024-03-05T23:30:00"));
             const QStringList channels{QStringLiteral("qr")};
             // The argument order is not the order on the wire: the dive id d1 ends up in the
             // path, while b1, the role, the channels and the day go into the body.
             const DiveValidation v =
                 co_await api.requestDiveValidation(tok, QStringLiteral("b1"), channels, QStringLiteral("d1"),
                                                    QStringLiteral("instructor"), startedAt);
             co_return v.id + QLatin1Char(' ') + v.status;
         }},
        {"listDiveValidations",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return validationIds(co_await api.listDiveValidations(tok, QStringLiteral("d1")));
         }},
        {"getDiveValidationQr",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             const ValidationQr qr =
                 co_await api.getDiveValidationQr(tok, QStringLiteral("d1"), QStringLiteral("v1"));
             co_return qr.url + QLatin1Char(' ') + qr.pin;
         }},
        {"refreshDiveValidation",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             const ValidationQr qr =
                 co_await api.refreshDiveValidation(tok, QStringLiteral("d1"), QStringLiteral("v1"));
             co_return qr.url + QLatin1Char(' ') + qr.pin;
         }},
        {"scanDiveValidation",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // The blanks around the PIN are deliberate. The "scan" row expects them in the body
             // unchanged, unlike the member id and the remark further down, which are trimmed.
             const ValidationPreview p =
                 co_await api.scanDiveValidation(tok, QStringLiteral(" 12 "), QStringLiteral("code-1"));
             co_return p.factsHash;
         }},
        {"scanDiveValidation without pin",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // A null string rather than std::nullopt, which noRequestForAnEmptyId passes for the
             // same parameter. An empty PIN must leave the pin field out of the body instead of
             // sending it as "".
             const ValidationPreview p =
                 co_await api.scanDiveValidation(tok, QString(), QStringLiteral("code-1"));
             co_return p.factsHash;
         }},
        {"confirmDiveValidation",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // Covers three ways of treating optional text at once: the blank first text and the
             // std::nullopt must add no field, and " M-7 " must arrive trimmed. The body is then
             // only facts_hash and member_id.
             const DiveValidation v = co_await api.confirmDiveValidation(
                 tok, QStringLiteral("   "), QStringLiteral("h1"), QStringLiteral(" M-7 "), std::nullopt,
                 QStringLiteral("v1"));
             co_return v.id + QLatin1Char(' ') + v.status;
         }},
        {"listMyValidations",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             co_return validationIds(co_await api.listMyValidations(tok, QStringLiteral("pending")));
         }},
        {"listMyValidations without status",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // An empty status must drop the whole query, giving /me/validations and not
             // /me/validations?status=.
             co_return validationIds(co_await api.listMyValidations(tok, QString()));
         }},
        {"declineDiveValidation",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             const DiveValidation v = co_await api.declineDiveValidation(
                 tok, QStringLiteral("h1"), QStringLiteral("v1"), QStringLiteral(" Not me. "));
             co_return v.id + QLatin1Char(' ') + v.status;
         }},
        {"declineDiveValidation bare",
         [](HttpPelarvindeApi &api) -> QCoro::Task<QString> {
             // With no hash and a blank remark nothing is left to send, yet the body is still the
             // empty object {} and not absent.
             const DiveValidation v = co_await api.declineDiveValidation(tok, QString(), QStringLiteral("v1"),
                                                                         QStringLiteral("  "));
             co_return v.id;
         }},
    };
    return table;
}

const QByteArray validation = "{\"id\":\"v1\",\"status\":\"requested\"}";
// Only url and pin reach the flattened result, so the expiry time is parsed input that no row here
// compares.
const QByteArray qr =
    "{\"url\":\"https://x/v/1\",\"pin\":\"1234\",\"live_expires_at\":\"2030-01-01T00:00:00Z\"}";

} // namespace

class ValidationEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the operation, the fake answer's status and body, the request expected on the
    // wire and the flattened result. Qt Test looks columns up by name and type, so a changed
    // column needs the same change in the QFETCH lines of requests().
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("result");
        // The sent column is compared as one string, so the order of the JSON fields written here
        // counts as well as their values.
        QTest::newRow("request") << "requestDiveValidation" << 201 << validation
                                 << "POST /dives/d1/validations {\"buddy_id\":\"b1\",\"role\":\"instructor\","
                                    "\"channels\":[\"qr\"],\"started_on\":\"2024-03-05\"}"
                                 << "v1 requested";
        // Same call and same expectations as above: 200 must be taken as success just like 201.
        QTest::newRow("request answered 200")
            << "requestDiveValidation" << 200 << validation
            << "POST /dives/d1/validations {\"buddy_id\":\"b1\",\"role\":"
               "\"instructor\",\"channels\":[\"qr\"],\"started_on\":\"2024-03-05\"}"
            << "v1 requested";
        // The stray number 2 must be skipped without failing the list, and an entry with an id but
        // no status still counts, which leaves v1,v2.
        QTest::newRow("list") << "listDiveValidations" << 200 << "[" + validation + ",2,{\"id\":\"v2\"}]"
                              << "GET /dives/d1/validations"
                              << "v1,v2";
        // A single object where an array belongs is read as an empty list, not reported as a
        // failure.
        QTest::newRow("list not a list")
            << "listDiveValidations" << 200 << validation << "GET /dives/d1/validations"
            << "";
        QTest::newRow("qr") << "getDiveValidationQr" << 200 << qr << "GET /dives/d1/validations/v1/qr"
                            << "https://x/v/1 1234";
        QTest::newRow("refresh") << "refreshDiveValidation" << 200 << qr
                                 << "POST /dives/d1/validations/v1/refresh"
                                 << "https://x/v/1 1234";
        QTest::newRow("scan") << "scanDiveValidation" << 200 << QByteArray("{\"facts_hash\":\"h1\"}")
                              << "POST /validations/scan {\"token\":\"code-1\",\"pin\":\" 12 \"}"
                              << "h1";
        QTest::newRow("scan without pin")
            << "scanDiveValidation without pin" << 200 << QByteArray("{\"facts_hash\":\"h1\"}")
            << "POST /validations/scan {\"token\":\"code-1\"}"
            << "h1";
        QTest::newRow("confirm")
            << "confirmDiveValidation" << 200 << validation
            << "POST /validations/v1/confirm {\"facts_hash\":\"h1\",\"member_id\":\"M-7\"}"
            << "v1 requested";
        QTest::newRow("mine") << "listMyValidations" << 200 << "[" + validation + "]"
                              << "GET /me/validations?status=pending"
                              << "v1";
        QTest::newRow("mine without status")
            << "listMyValidations without status" << 200 << QByteArray("[]") << "GET /me/validations"
            << "";
        QTest::newRow("decline")
            << "declineDiveValidation" << 200 << validation
            << "POST /validations/v1/decline {\"facts_hash\":\"h1\",\"remark\":\"Not me.\"}"
            << "v1 requested";
        QTest::newRow("decline bare")
            << "declineDiveValidation bare" << 200 << validation << "POST /validations/v1/decline {}"
            << "v1";
    }
    void requests() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, sent);
        QFETCH(QString, result);
        const EndpointOutcome out = runEndpoint(validationRuns(), op, FakeReply::json(status, answer));
        // Checked first so that an unexpected failure shows its own message. The conditional keeps
        // the message expression from dereferencing an empty failure when the call succeeded.
        QVERIFY2(!out.failure, qPrintable(out.failure ? out.failure->message : QString()));
        // Must come before the first() calls below: a mismatch leaves the test here, so they never
        // run on an empty list.
        QCOMPARE(out.requests.size(), 1);
        QCOMPARE(sentLine(out.requests.first()), sent);
        // Content-Type must be there exactly when a body is. The GET rows and refresh go without
        // it, while the bare decline needs it for its {}.
        QCOMPARE(out.requests.first().hasHeader("Content-Type"), !out.requests.first().body.isEmpty());
        QCOMPARE(out.result, result);
    }

    // Rows pair a refused status and body with the text the user gets. The carried column is the
    // status kept in the failure, with -1 standing for none because the column is a plain int.
    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("carried"); // -1: no status
        const QByteArray none("{}");
        const QByteArray factsChanged("{\"detail\":\"facts_changed\"}");
        // Here detail is an object with a code, while factsChanged has a bare string, so both
        // shapes must be understood. The expected text is always errLiveToken, never the server's
        // own "gone".
        const QByteArray liveGone("{\"detail\":{\"code\":\"live_token_unavailable\",\"message\":\"gone\"}}");
        // The mapper every signing operation shares, with each operation's own fallback.
        QTest::newRow("request 500") << "requestDiveValidation" << 500 << none << t("errValidationRequest")
                                     << -1;
        // 409 has a text of its own, as 404 has below, whereas a 500 falls back to the text of the
        // operation that was called.
        QTest::newRow("request 409") << "requestDiveValidation" << 409 << none << t("errValidationConflict")
                                     << -1;
        QTest::newRow("list 404") << "listDiveValidations" << 404 << none << t("errValidation404") << -1;
        QTest::newRow("list 500") << "listDiveValidations" << 500 << none << t("errValidationsLoad") << -1;
        QTest::newRow("qr 500") << "getDiveValidationQr" << 500 << none << t("errValidationQr") << -1;
        QTest::newRow("qr live gone") << "getDiveValidationQr" << 410 << liveGone << t("errLiveToken") << -1;
        QTest::newRow("refresh 500") << "refreshDiveValidation" << 500 << none
                                     << t("errValidationCodeRefresh") << -1;
        QTest::newRow("confirm 400") << "confirmDiveValidation" << 400 << none << t("errConfirmFailed") << -1;
        QTest::newRow("confirm facts changed")
            << "confirmDiveValidation" << 409 << factsChanged << t("errFactsChanged") << -1;
        QTest::newRow("mine 500") << "listMyValidations" << 500 << none << t("errValidationsLoad") << -1;
        QTest::newRow("decline 500") << "declineDiveValidation" << 500 << none << t("errValidationDecline")
                                     << -1;
        // The detail outranks the status: a plain 409 would give errValidationConflict, but
        // facts_changed turns it into errFactsChanged.
        QTest::newRow("decline facts changed over 409")
            << "declineDiveValidation" << 409 << factsChanged << t("errFactsChanged") << -1;
        QTest::newRow("decline 404") << "declineDiveValidation" << 404 << none << t("errValidation404") << -1;
        // Scanning has PIN texts of its own first, and carries the status.
        QTest::newRow("scan facts changed")
            << "scanDiveValidation" << 404 << factsChanged << t("errFactsChanged") << 404;
        QTest::newRow("scan PIN required")
            << "scanDiveValidation" << 403 << QByteArray("{\"detail\":\"PIN required\"}")
            << t("errPinRequired") << 403;
        // "Wrong PiN." has to be recognised whatever its letter case, and as part of a longer
        // sentence.
        QTest::newRow("scan 400 pin any case")
            << "scanDiveValidation" << 400 << QByteArray("{\"detail\":\"Wrong PiN.\"}") << t("errPinRequired")
            << 400;
        // The word pin in the detail does not count on a 404; the answer stays errScanUnknown.
        QTest::newRow("scan 404") << "scanDiveValidation" << 404
                                  << QByteArray("{\"detail\":\"pin mismatch\"}") << t("errScanUnknown")
                                  << 404;
        QTest::newRow("scan 409") << "scanDiveValidation" << 409 << none << t("errValidationConflict") << 409;
        QTest::newRow("scan live gone")
            << "scanDiveValidation" << 400 << liveGone << t("errLiveToken") << 400;
        QTest::newRow("scan 500") << "scanDiveValidation" << 500 << none << t("errScanCheck") << 500;
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(int, carried);
        const EndpointOutcome out = runEndpoint(validationRuns(), op, FakeReply::json(status, answer));
        QVERIFY(out.failure);
        QCOMPARE(out.failure->message, message);
        // value_or maps a missing status to the -1 of the rows, so one comparison covers both the
        // scan rows and the others.
        QCOMPARE(out.failure->statusCode.value_or(-1), carried);
        // No code may surface in the failure, not even for liveGone, whose answer does contain
        // one.
        QVERIFY(!out.failure->code);
    }

    // An empty id has to be refused before anything is sent, since it would otherwise yield a
    // broken path. The failure carries the text of the operation, as if the server had refused.
    void noRequestForAnEmptyId() {
        ApiFixture f;
        signIn(f);
        QCOMPARE(apiFailure(f.api->listDiveValidations(tok, QString()))->message, t("errValidationsLoad"));
        QCOMPARE(apiFailure(f.api->getDiveValidationQr(tok, QStringLiteral("d1"), QString()))->message,
                 t("errValidationQr"));
        // The empty argument is the scanned code itself, and the text is the one for an unknown
        // code, not the general errScanCheck.
        QCOMPARE(apiFailure(f.api->scanDiveValidation(tok, std::nullopt, QString()))->message,
                 t("errScanUnknown"));
        QCOMPARE(apiFailure(f.api->declineDiveValidation(tok, std::nullopt, QString()))->message,
                 t("errValidationDecline"));
        // Holds for all four calls together, and also requires that signIn leaves no request
        // recorded.
        QVERIFY(f.fake.requests().isEmpty());
    }
};

PELARVINDE_TEST(ValidationEndpointsTest)
#include "tst_validationendpoints.moc"
