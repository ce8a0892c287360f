// Refused input: malformed and mistyped bodies, bodies over a route's limit, unknown
// routes and methods, missing or foreign tokens. Each answers a 4xx with a JSON detail,
// the service keeps running, and nothing of a refused write is stored. A connection ends when
// its client asks.
#include "servicerunner.h"
#include "testregistry.h"

#include <QTcpSocket>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;
using nlohmann::json;

// One service and one account serve the whole class, and Qt Test runs the slots in the order they
// are declared. The order matters: nothingOfARefusedWriteIsStored expects an empty dive list to
// begin with, and theServiceIsStillRunning stands last so that it asks after all the bad input.
class BadInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_token = signUp(m_svc, QStringLiteral("careful@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    // Qt Test calls this before refusals() and runs that slot once for each row. The column names
    // and types must match the QFETCH lines there.
    void refusals_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        // The typed parameters turn string literals into the QByteArray that the columns declare,
        // since Qt Test checks each streamed value against its column's type.
        const auto row = [](const char *name, QByteArray method, QString path, QByteArray body, bool signedIn,
                            int status) {
            QTest::newRow(name) << method << path << body << signedIn << status;
        };
        const QString dives = QStringLiteral("/dives");
        // The text breaks off after the colon and cannot be parsed, hence 400. The rows below that
        // parse but hold a wrong value expect 422.
        row("malformed JSON", "POST", dives, "{\"started_at\": ", true, 400);
        row("a list, not an object", "POST", dives, "[1,2]", true, 422);
        row("start missing", "POST", dives, R"({"duration_s":60})", true, 422);
        row("start not a date", "POST", dives, R"({"started_at":"yesterday"})", true, 422);
        row("start a number", "POST", dives, R"({"started_at":17})", true, 422);
        // From here on the dive bodies carry a valid started_at, so that only the field under test
        // can be the cause of the refusal.
        row("depth as text", "POST", dives, R"({"started_at":"2024-05-01T08:30:00Z","max_depth_m":"18"})",
            true, 422);
        row("whole number with a fraction", "POST", dives,
            R"({"started_at":"2024-05-01T08:30:00Z","duration_s":60.5})", true, 422);
        row("depth out of range", "POST", dives, R"({"started_at":"2024-05-01T08:30:00Z","max_depth_m":-3})",
            true, 422);
        row("unknown log level", "POST", dives,
            R"({"started_at":"2024-05-01T08:30:00Z","log_level":"expert"})", true, 422);
        row("a tank that is no object", "POST", dives,
            R"({"started_at":"2024-05-01T08:30:00Z","cylinders":[3]})", true, 422);
        row("an id that is a path", "POST", dives, R"({"started_at":"2024-05-01T08:30:00Z","id":"../../x"})",
            true, 422);
        // Long for a note, yet within the route's body limit: the answer is 422 for the field, not
        // 413 for the size.
        row("notes too long", "POST", dives,
            QByteArray(R"({"started_at":"2024-05-01T08:30:00Z","notes":")") + QByteArray(30000, 'n') + "\"}",
            true, 422);
        // The padding sits in a field of no meaning, so that the size of over 600,000 bytes is
        // what gets refused.
        row("body over the route's limit", "POST", dives,
            QByteArray(R"({"started_at":"2024-05-01T08:30:00Z","x":")") + QByteArray(600000, 'x') + "\"}",
            true, 413);
        // A name of blanks alone counts as no name.
        row("site without name", "POST", QStringLiteral("/sites"), R"({"name":"  "})", true, 422);
        row("latitude off the globe", "POST", QStringLiteral("/sites"), R"({"name":"A","latitude":91})", true,
            422);
        row("buddy birthday not a day", "POST", QStringLiteral("/buddies"),
            R"({"name":"Bo","birthday":"soon"})", true, 422);
        row("list limit too large", "GET", QStringLiteral("/dives?limit=100000"), {}, true, 422);
        row("list offset not a number", "GET", QStringLiteral("/dives?offset=abc"), {}, true, 422);
        row("upload that is no form", "POST", QStringLiteral("/media/upload"), "{}", true, 400);
        row("unknown route", "GET", QStringLiteral("/nowhere"), {}, true, 404);
        // The path exists for GET and POST, so the answer is 405 and not the 404 of an unknown
        // route.
        row("wrong method", "PUT", dives, "{}", true, 405);
        row("no token", "GET", dives, {}, false, 401);
        // Decodes to x' OR '1'='1, which has to be looked up as a plain id. No dive has it, hence
        // 404.
        row("quoted id", "GET", QStringLiteral("/dives/x%27%20OR%20%271%27=%271"), {}, true, 404);
        row("short password", "POST", QStringLiteral("/auth/register"),
            R"({"email":"x@example.org","password":"short","terms_version":1})", false, 400);
        row("login without password", "POST", QStringLiteral("/auth/login"), R"({"email":"x@example.org"})",
            false, 422);
    }

    void refusals() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        const RawAnswer a = rawRequest(method, QUrl(m_svc.baseUrl() + path), body,
                                       signedIn ? bearer(m_token) : QList<QPair<QByteArray, QByteArray>>{});
        QCOMPARE(a.status, status);
        QVERIFY(a.contentType.startsWith("application/json"));
        // The last argument makes a parse failure return a discarded value instead of throwing, so
        // a body that is not JSON fails the check below.
        const json detail = json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
        QVERIFY(detail.is_object() && detail.contains("detail"));
    }

    void nothingOfARefusedWriteIsStored() {
        // Zero here also covers the dive rows of refusals(), which ran before with the same
        // account.
        QCOMPARE(total(), 0);
        // The last field is wrong: none of the earlier ones may be kept.
        const RawAnswer refused = rawRequest(
            "POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
            R"({"started_at":"2024-05-01T08:30:00Z","notes":"kept?","extras":{"a":1},"sac_ml_min":"x"})",
            bearer(m_token));
        QCOMPARE(refused.status, 422);
        QCOMPARE(total(), 0);
        // Text that looks like SQL is stored as text.
        const QByteArray tricky =
            "{\"started_at\":\"2024-05-01T08:30:00Z\",\"notes\":\"\'); DROP TABLE dives; --\"}";
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")), tricky, bearer(m_token))
                     .status,
                 201);
        // One dive, and a list that still answers, show that the text was not run as a statement.
        QCOMPARE(total(), 1);
        const RawAnswer list =
            rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")), {}, bearer(m_token));
        QVERIFY(list.body.contains("DROP TABLE dives"));
    }

    // The connection goes to the service as usual and only the Host header differs. The same route
    // answers 200 without a token in theServiceIsStillRunning, so the 421 comes from the header
    // alone.
    void aForeignHostNameIsRefused() {
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/client/update")), {},
                                       {{"Host", "evil.example:80"}});
        QCOMPARE(a.status, 421);
    }

    // A probe that reads to the end of the connection (scripts/run's) must see the end; a
    // kept-alive connection goes on answering.
    void aConnectionEndsOnlyWhenAsked() {
        // Ends after the Host line without the blank line that closes the headers. Each use adds
        // its own headers and then that line.
        const QByteArray get =
            "GET /client/update HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_svc.port()) + "\r\n";
        QTcpSocket kept;
        kept.connectToHost(QHostAddress::LocalHost, m_svc.port());
        QVERIFY(kept.waitForConnected(5'000));
        // The second round uses the same socket, which works only if the first answer left it
        // open.
        for (int i = 0; i < 2; ++i) {
            kept.write(get + "\r\n");
            // peek() leaves the bytes in place for readAll() below. The closing brace marks the
            // end of the JSON body, so the answer has to fit in the 4096 bytes looked at.
            QTRY_VERIFY_WITH_TIMEOUT(kept.bytesAvailable() > 0 && kept.peek(4096).endsWith("}"), 5'000);
            QVERIFY(!kept.readAll().toLower().contains("connection: close"));
        }
        QCOMPARE(kept.state(), QAbstractSocket::ConnectedState);

        // Connection holds a comma-separated list whose words ignore case, so the second value
        // asks for the end too, although it names Keep-Alive first.
        for (const QByteArray &option : {QByteArray("close"), QByteArray("Keep-Alive, Close")}) {
            QTcpSocket closing;
            closing.connectToHost(QHostAddress::LocalHost, m_svc.port());
            QVERIFY(closing.waitForConnected(5'000));
            closing.write(get + "Connection: " + option + "\r\n\r\n");
            QByteArray answer;
            // The comma expression collects what has arrived on each poll and then tests the
            // state, so the wait ends only when the service has closed the connection.
            QTRY_VERIFY_WITH_TIMEOUT(
                (answer += closing.readAll(), closing.state() == QAbstractSocket::UnconnectedState), 5'000);
            answer += closing.readAll();
            QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
            QVERIFY(answer.contains("\r\nConnection: close\r\n"));
            QVERIFY(answer.endsWith("}"));
        }
    }

    void theServiceIsStillRunning() {
        QVERIFY(m_svc.running());
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/client/update")), {}).status, 200);
    }

private:
    // Counts the dives of the signed-in account as the service reports them. Unlike in refusals(),
    // parsing throws here when the answer is not JSON.
    int total() {
        const RawAnswer a =
            rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")), {}, bearer(m_token));
        return json::parse(a.body.constBegin(), a.body.constEnd())["total"].get<int>();
    }

    LocalService m_svc;
    QString m_token;
};

PELARVINDE_TEST(BadInputTest)
#include "tst_badinput.moc"
