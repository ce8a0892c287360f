/*
 * Drives the API client against a local fake service and compares what goes over the wire, and
 * what comes back, with fixed expectations. Requests are checked for their headers, path and query
 * encoding, body and destination. Answers are checked for status handling, charset decoding and
 * the failure that reaches the caller. Tests with a _data partner run once per row, and most set
 * up a fresh ApiFixture whose routes must be in place before the call is made. The last test needs
 * no service, as it works on addresses alone.
 */
#include "api/apibase.h"
#include "api/apipath.h"
#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "apifixture.h"
#include "data/jsonparse.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

// Reaches the request core's own verbs, which endpoint code uses and screens never call.
class HttpPelarvindeApiProbe {
public:
    static QCoro::Task<HttpResponse> authedPost(HttpPelarvindeApi &api, QString path, QString token,
                                                std::optional<QByteArray> body, HttpHeaders extra) {
        return api.authedPost(std::move(path), std::move(token), std::move(body), std::move(extra));
    }
    static Json decodeJson(const HttpPelarvindeApi &api, const HttpResponse &r, const QString &message) {
        return api.decodeJson(r, message);
    }
};

namespace {

// The values travel through the test table as plain int and are cast back in the test, which
// spares registering the enum as a metatype.
enum class Call {
    Challenge,
    VerifyEmail,
    ResetRequest,
    Refresh,
    AuthMethods,
    SetupMfa,
    ConfirmMfa,
    PatchSettings,
    DeletePasskey,
    OidcStartWithToken,
    OidcStartWithoutToken,
};

// Makes one client call and discards its outcome, since only the recorded request matters to the
// caller. A new Call value needs a case here: without one nothing is sent, and the check for
// exactly one request fails.
void issue(HttpPelarvindeApi &api, Call call) {
    const QString tok = QStringLiteral("tok");
    switch (call) {
    case Call::Challenge:
        return settle(api.authChallenge());
    case Call::VerifyEmail:
        return settle(api.verifyEmail(QStringLiteral("v")));
    case Call::ResetRequest:
        return settle(api.requestPasswordReset(QStringLiteral("a@b.c")));
    case Call::Refresh:
        return settle(api.refresh(QStringLiteral("r1")));
    case Call::AuthMethods:
        return settle(api.authMethods(tok));
    case Call::SetupMfa:
        return settle(api.setupMfa(tok));
    case Call::ConfirmMfa:
        return settle(api.confirmMfa(tok, QStringLiteral("123456")));
    case Call::PatchSettings: {
        LogbookSettingsChanges changes;
        changes.units = QStringLiteral("imperial");
        return settle(api.patchLogbookSettings(tok, changes));
    }
    case Call::DeletePasskey:
        return settle(api.deletePasskey(tok, QStringLiteral("pk1")));
    case Call::OidcStartWithToken:
        return settle(api.oidcStart(QStringLiteral("google"), tok, QStringLiteral("https://x/cb")));
    case Call::OidcStartWithoutToken:
        return settle(api.oidcStart(QStringLiteral("google"), std::nullopt, QStringLiteral("https://x/cb")));
    }
}

// An empty contentType leaves the header out altogether instead of sending it blank, which is how
// the charset test gets an answer with no type.
HttpResponse response(int status, QByteArray body, QByteArray contentType = "application/json") {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    if (!contentType.isEmpty()) r.headers << qMakePair(QByteArray("content-type"), contentType);
    return r;
}

} // namespace

class RequestCoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The lists are compared in order, so a row must name its headers in the order ownHeaders
    // reports them, here alphabetical with lower-case names.
    void headerSetsPerRequestKind_data() {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<int>("call");
        QTest::addColumn<QStringList>("headers");
        const QString json = QStringLiteral("content-type: application/json");
        const QString bearer = QStringLiteral("authorization: Bearer tok");
        const QString accept = QStringLiteral("accept: application/json");
        QTest::newRow("bare") << "macos" << int(Call::Challenge) << QStringList{};
        QTest::newRow("plain") << "macos" << int(Call::VerifyEmail) << QStringList{json};
        QTest::newRow("api") << "macos" << int(Call::ResetRequest)
                             << QStringList{accept, json, QStringLiteral("x-pelarvinde-client: macos")};
        // Without a client id the client header is missing, not present with an empty value.
        QTest::newRow("api without client id") << "" << int(Call::ResetRequest) << QStringList{accept, json};
        // The refresh token r1 does not appear as a bearer header; this call carries the JSON type
        // only.
        QTest::newRow("refresh") << "macos" << int(Call::Refresh) << QStringList{json};
        QTest::newRow("authenticated GET") << "macos" << int(Call::AuthMethods) << QStringList{bearer};
        // The content type depends on there being a body, not on the method: this POST has none,
        // while the next row sends a code and gains the header.
        QTest::newRow("authenticated POST, no body") << "macos" << int(Call::SetupMfa) << QStringList{bearer};
        QTest::newRow("authenticated POST, body")
            << "macos" << int(Call::ConfirmMfa) << QStringList{bearer, json};
        QTest::newRow("PATCH") << "macos" << int(Call::PatchSettings) << QStringList{bearer, json};
        QTest::newRow("DELETE") << "macos" << int(Call::DeletePasskey) << QStringList{bearer};
        QTest::newRow("provider start with token")
            << "macos" << int(Call::OidcStartWithToken) << QStringList{bearer, json};
        QTest::newRow("provider start without token")
            << "macos" << int(Call::OidcStartWithoutToken) << QStringList{json};
    }
    void headerSetsPerRequestKind() {
        QFETCH(QString, clientId);
        QFETCH(int, call);
        QFETCH(QStringList, headers);
        ApiFixture f(clientId);
        // One answer for every path is enough, because the headers are recorded before the outcome
        // matters. The 500 also shows that a failed call is not repeated, as one request is
        // expected.
        f.fake.route("*", "/*", FakeReply::json(500, "{}"));
        issue(*f.api, Call(call));
        QCOMPARE(f.fake.requests().size(), 1);
        QCOMPARE(ownHeaders(f.fake.requests().first()), headers);
    }

    // An extra header replaces a standard one of the same name and is otherwise added. Here
    // text/csv takes the place of the JSON type that a body brings, the key is appended, and the
    // bearer header stays.
    void extraHeadersGoOverTheBearerSet() {
        ApiFixture f;
        f.fake.route("POST", "/x", FakeReply::empty(204));
        await(HttpPelarvindeApiProbe::authedPost(*f.api, "/x", "tok", R"({"a":1})",
                                                 {{"Content-Type", "text/csv"}, {"Idempotency-Key", "k1"}}));
        QCOMPARE(ownHeaders(f.fake.requests().first()),
                 (QStringList{"authorization: Bearer tok", "content-type: text/csv", "idempotency-key: k1"}));
        QCOMPARE(f.fake.requests().first().body, QByteArray(R"({"a":1})"));
    }

    // Goes straight through the HTTP client, so it shows that the transport itself passes on a
    // DELETE body, whatever the endpoints do.
    void deleteCarriesAJsonBody() {
        ApiFixture f;
        f.fake.route("DELETE", "/me", FakeReply::empty(204));
        HttpRequest request{"DELETE",
                            QUrl(f.api->baseUrl() + "/me"),
                            {{"Content-Type", "application/json"}},
                            QByteArray(R"({"password":"p"})"),
                            std::nullopt};
        const HttpResponse r = await(f.api->http().send(request));
        QCOMPARE(r.status, 204);
        QCOMPARE(f.fake.requests().first().body, QByteArray(R"({"password":"p"})"));
    }

    void decodeJson_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("200 object") << 200 << QByteArray(R"({"a":1})") << "decoded";
        QTest::newRow("201 list") << 201 << QByteArray("[1]") << "decoded";
        // 204 lies in the success range, so the empty body gets as far as the parser and fails
        // there, unlike 304 below, which is refused for its status.
        QTest::newRow("204 empty") << 204 << QByteArray() << "decoding failure";
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>") << "decoding failure";
        QTest::newRow("304") << 304 << QByteArray() << "refused";
        QTest::newRow("404") << 404 << QByteArray(R"({"detail":"Not found"})") << "refused";
    }
    void decodeJson() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiFixture f;
        QString seen;
        try {
            HttpPelarvindeApiProbe::decodeJson(*f.api, response(status, body), QStringLiteral("the message"));
            seen = QStringLiteral("decoded");
        } catch (const JsonReadError &) {
            seen = QStringLiteral("decoding failure");
        } catch (const ApiException &e) {
            // A refusal holds the caller's message and nothing from the answer: for the 404 row
            // neither the status nor the detail "Not found" is passed on.
            QCOMPARE(e.message, QStringLiteral("the message"));
            QVERIFY(!e.statusCode);
            QVERIFY(!e.code);
            seen = QStringLiteral("refused");
        }
        QCOMPARE(seen, outcome);
    }

    void idsTravelAsOneEncodedSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("rawPath");
        // An unescaped slash would split the id into two segments and miss the route; as %2F it
        // stays within one.
        QTest::newRow("slash and space") << "a/b c" << QByteArray("/me/auth-methods/passkeys/a%2Fb%20c");
        QTest::newRow("query marks") << "x?y#z" << QByteArray("/me/auth-methods/passkeys/x%3Fy%23z");
        // Dots are special only when they make up the whole segment, so this id goes out
        // unchanged.
        QTest::newRow("dots inside") << "a..b" << QByteArray("/me/auth-methods/passkeys/a..b");
        // Characters outside ASCII are escaped byte by byte from their UTF-8 form, so ü becomes
        // the two bytes C3 BC.
        QTest::newRow("unicode") << QString::fromUtf8("ü") << QByteArray("/me/auth-methods/passkeys/%C3%BC");
    }
    void idsTravelAsOneEncodedSegment() {
        QFETCH(QString, id);
        QFETCH(QByteArray, rawPath);
        ApiFixture f;
        QString seenId;
        f.fake.route("DELETE", "/me/auth-methods/passkeys/{id}", [&](const FakeRequest &r) {
            // The decoded parameter shows that the service gets the id back intact, while rawPath
            // further down pins the exact bytes sent.
            seenId = r.params.value("id");
            return FakeReply::empty(204);
        });
        await(f.api->deletePasskey("tok", id));
        QCOMPARE(f.fake.requests().size(), 1);
        QCOMPARE(seenId, id);
        QCOMPARE(f.fake.requests().first().rawPath, rawPath);
    }

    // An empty id would address the collection instead of one entry, and "." or ".." would be
    // resolved as path steps. Escaping cannot help with dots, since they are unreserved
    // characters, so such ids have to be refused before sending.
    void unusableIdsAreNeverSent_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << ".";
        QTest::newRow("two dots") << "..";
    }
    void unusableIdsAreNeverSent() {
        QFETCH(QString, id);
        ApiFixture f;
        // The route would answer any request with success, so a failure here can only come from
        // the client's own check.
        f.fake.route("*", "/*", FakeReply::empty(204));
        const auto failure = apiFailure(f.api->deletePasskey("tok", id));
        QVERIFY(failure);
        QCOMPARE(failure->message, UiCopy::t("errPasskeyDelete"));
        // The second endpoint refuses the same ids but reports its own text.
        QCOMPARE(apiFailure(f.api->unlinkOidc("tok", id))->message, UiCopy::t("errUnlink"));
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void queryValuesAreEncodedAsComponents() {
        ApiFixture f;
        f.fake.route("GET", "/auth/oidc/{provider}/pending", FakeReply::empty(204));
        await(f.api->oidcPending("google", QString::fromUtf8("a b&c=d+é")));
        // A bare & or = would break the value into further parameters, and many servers read a
        // bare + as a space, so all three are escaped. The space itself becomes %20.
        QCOMPARE(f.fake.requests().first().rawQuery, QByteArray("state=a%20b%26c%3Dd%2B%C3%A9"));
    }

    void pathAndQueryBuilding() {
        // The placeholders are filled from left to right and each value is escaped by itself, so
        // "v/2" adds no segment.
        QCOMPARE(apiPath("/dives/{}/validations/{}/qr", {"d 1", "v/2"}),
                 std::optional<QString>("/dives/d%201/validations/v%2F2/qr"));
        // One unusable value voids the whole path: the result is nullopt, not a path with a gap.
        QVERIFY(!apiPath("/dives/{}/validations/{}/qr", {"d1", ""}));
        // An empty value is written as the bare name without an equals sign, and the unreserved
        // characters -._~ stay as they are.
        QCOMPARE(encodeQuery({{"q", "a b"}, {"flag", ""}, {"n", "-._~"}}), QByteArray("q=a%20b&flag&n=-._~"));
    }

    // The second service stands for a foreign host and would answer anything with 200. Two ways of
    // reaching it are tried, a redirect and ids shaped like addresses, and the request count at
    // the end covers both.
    void theBearerNeverLeavesTheBase() {
        ApiFixture f;
        FakeService other;
        QVERIFY(other.start());
        other.route("*", "/*", FakeReply::json(200, "{}"));
        const QByteArray elsewhere = other.baseUrl().toEncoded() + "/me/auth-methods";
        f.fake.route("GET", "/me/auth-methods", FakeReply::empty(302).withHeader("Location", elsewhere));
        f.fake.route("DELETE", "/me/auth-methods/passkeys/{id}", FakeReply::empty(204));

        // The redirect is not followed, so the 302 itself counts as a failed load with this
        // endpoint's message.
        const auto failure = apiFailure(f.api->authMethods("tok"));
        QVERIFY(failure);
        QCOMPARE(failure->message, UiCopy::t("errMethodsLoad"));

        // Ids that would name another host stay one segment of the service's own path.
        const QString port = QString::number(other.port());
        for (const QString &id :
             {"@127.0.0.1:" + port, "//127.0.0.1:" + port + "/x", "http://127.0.0.1:" + port})
            await(f.api->deletePasskey("tok", id));
        // The id with the @ sign arrived at the service's own route as a single segment.
        QCOMPARE(f.fake.count("DELETE", "/me/auth-methods/passkeys/@127.0.0.1:" + port), 1);
        QCOMPARE(other.requests().size(), 0);
    }

    void aSilentServerTimesOutAsANetworkFailure() {
        HttpPelarvindeApi::Options options;
        // A short limit keeps the test quick, as the silent route gives no answer to end the wait.
        options.transferTimeoutMs = 300;
        ApiFixture f(QStringLiteral("macos"), options);
        f.fake.route("*", "/*", FakeReply::silent());
        QElapsedTimer clock;
        clock.start();
        try {
            // This endpoint lets the transport error through with its kind intact, whereas login
            // further down converts it to an API failure.
            await(f.api->authMethods("tok"));
            // Without this line a call that returned normally would skip the handler and its
            // checks unnoticed.
            QFAIL("no failure");
        } catch (const TransportError &e) {
            QCOMPARE(e.kind(), TransportError::Kind::TimedOut);
            QVERIFY(isTransientNetworkError(e));
            QCOMPARE(describeFailure(e), UiCopy::t("errorServerLocal"));
        }
        QVERIFY(clock.elapsed() < 5000);
        // Sign-in turns it into the text of a server that cannot be reached.
        QCOMPARE(apiFailure(f.api->login("a@b.c", "pw"))->message, UiCopy::t("errorServerLocal"));
    }

    // A named charset wins, with or without quotes. Failing that, JSON types, including those with
    // a +json suffix, are read as UTF-8, and other or absent types as Latin-1. The ä tells them
    // apart: it is C3 A4 in UTF-8 but the single byte E4 in Latin-1.
    void answerTextFollowsItsCharset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const QByteArray utf8 = QString::fromUtf8("Tauchgänge").toUtf8();
        const QByteArray latin1 = QString::fromUtf8("Tauchgänge").toLatin1();
        QTest::newRow("JSON without charset") << QByteArray("application/json") << utf8 << "Tauchgänge";
        QTest::newRow("JSON suffix type") << QByteArray("application/problem+json") << utf8 << "Tauchgänge";
        QTest::newRow("text without charset") << QByteArray("text/plain") << latin1 << "Tauchgänge";
        QTest::newRow("no type at all") << QByteArray() << latin1 << "Tauchgänge";
        QTest::newRow("named UTF-8") << QByteArray("text/plain; charset=\"UTF-8\"") << utf8 << "Tauchgänge";
        QTest::newRow("named Latin-1 on JSON")
            << QByteArray("application/json; charset=ISO-8859-1") << latin1 << "Tauchgänge";
    }
    void answerTextFollowsItsCharset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(response(200, body, contentType).text(), text);
    }

    // The bytes read as JSON hold what the answer's text holds, whatever it came in.
    void jsonBytesHoldTheText_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const QByteArray utf8 = QString::fromUtf8(R"({"name":"Tauchgänge"})").toUtf8();
        const QByteArray latin1 = QString::fromUtf8(R"({"name":"Tauchgänge"})").toLatin1();
        QTest::newRow("UTF-8") << QByteArray("application/json") << utf8;
        QTest::newRow("named UTF-8") << QByteArray("application/json; charset=utf-8") << utf8;
        QTest::newRow("named Latin-1") << QByteArray("application/json; charset=ISO-8859-1") << latin1;
        // The lone E4 byte is not valid UTF-8. The test compares with the decoded text and not
        // with the original word, so both readings must treat the broken byte alike.
        QTest::newRow("broken UTF-8") << QByteArray("application/json") << latin1;
        // A JSON parser expects no byte order mark in front of the object, and one left in the
        // text would shift the offsets used in the test.
        QTest::newRow("byte order mark") << QByteArray("application/json") << "\xEF\xBB\xBF" + utf8;
        QTest::newRow("text without charset") << QByteArray("text/plain") << latin1;
    }
    void jsonBytesHoldTheText() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        const HttpResponse answer = response(200, body, contentType);
        Json fromBytes, fromText;
        QVERIFY(parseJsonText(answer.jsonBytes(), fromBytes));
        QVERIFY(parseJsonText(answer.text().toUtf8(), fromText));
        QVERIFY(fromBytes == fromText);
        // The prefix {"name":" is 9 characters long and the word after it 10, so mid(9, 10) cuts
        // the name out of the text without parsing it.
        QCOMPARE(QString::fromStdString(fromBytes.at("name").get<std::string>()), answer.text().mid(9, 10));
    }

    void baseAddress() {
        // The host is trimmed and compared without regard to case, and both the bare domain and
        // names below it match. The third check shows that the domain must come at the end of the
        // name, not just somewhere in it.
        QVERIFY(isHostedPelarvindeHost(QStringLiteral("  API.Pelarvinde.App ")));
        QVERIFY(isHostedPelarvindeHost(QStringLiteral("pelarvinde.app")));
        QVERIFY(!isHostedPelarvindeHost(QStringLiteral("pelarvinde.app.example.org")));
        // Scheme and host are kept, while port 8443 and the page path are dropped.
        QCOMPARE(apiBaseFor(QUrl(QStringLiteral("https://www.pelarvinde.app:8443/app/index.html"))),
                 QStringLiteral("https://www.pelarvinde.app"));
        // A file address has no host to derive a base from, so the compiled one is used.
        const QString compiled = apiBaseFor(QUrl::fromLocalFile(QStringLiteral("/opt/pelarvinde/App")));
        QCOMPARE(compiled, resolveCompiledApiBase());
        // Paths are appended with their own leading slash, as in baseUrl() + "/me", so a slash at
        // the end would be doubled.
        QVERIFY(!compiled.endsWith(QLatin1Char('/')));
        QVERIFY(compiled.startsWith(QLatin1String("http")));
        QVERIFY(!resolveCompiledPublicSiteUrl().isEmpty());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
PELARVINDE_TEST(RequestCoreTest)
#include "tst_requestcore.moc"
