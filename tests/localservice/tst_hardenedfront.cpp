// What no client can do to the service: nest JSON deep enough to end it, fill its memory
// with bodies it would refuse anyway, hold all its connections, keep everyone waiting on a
// password hash, or post to it from a page of another site.
#include "fields.h"
#include "rawhttp.h"
#include "router.h"
#include "service.h"
#include "servicerunner.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

using namespace testing;

namespace {

// Drives a running service over HTTP and raw sockets with requests that are too deep, too large,
// not signed in or too many, and checks the status, the connection and at times the process's own
// figures. The free functions build nested bodies and measure them; tests send them to the shared
// service in m_svc with the session in m_token, both set up by initTestCase before the first test.
// Tests that need other start options or production hashing start a service of their own. Dives
// stored by one test stay for the next, so counts are compared before and after.
QByteArray nested(int depth, const QByteArray &startedAt = "2024-05-01T08:30:00Z") {
    // The object and its extras are two levels and the lists come on top, so nested(80) is 82 deep
    // and nested(kJsonMaxDepth - 2) lands exactly on the limit. The brackets balance, so the text
    // is valid JSON and its depth is the one thing to refuse.
    return "{\"started_at\":\"" + startedAt + "\",\"extras\":{\"a\":" + QByteArray(depth, '[') +
           QByteArray(depth, ']') + "}}";
}

// How deep the text nests its objects and lists.
int depthOf(const QByteArray &text) {
    // Counts brackets without parsing, so a text of 100,000 levels costs no recursion here. For
    // {"a":["["]} the result is 2: the bracket inside the string does not count.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char ch : text) {
        // Inside a string a backslash takes the next character with it, so an escaped quote does
        // not end the string and brackets after it are still text.
        if (escaped)
            escaped = false;
        else if (inString && ch == '\\')
            escaped = true;
        else if (ch == '"')
            inString = !inString;
        else if (!inString && (ch == '{' || ch == '['))
            deepest = std::max(deepest, ++depth);
        else if (!inString && (ch == '}' || ch == ']'))
            --depth;
    }
    return deepest;
}

// A figure of the process from /proc: bytes it read ("rchar" of io), or its resident
// kilobytes ("VmRSS" of status).
qint64 procFigure(qint64 pid, const char *file, const QByteArray &key) {
    // A line such as "VmRSS: 5120 kB" is cut after the colon, trimmed and split at the space,
    // giving 5120. A file that cannot be opened or lacks the key gives -1, which the caller must
    // rule out before taking differences.
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Turns a route's pattern into a path that can be requested: "/dives/{id}/attach-import" becomes
// "/dives/x/attach-import". The x need not name a stored record, since the caller expects the body
// to be refused before one is looked up.
QString filled(QString pattern) {
    static const QRegularExpression placeholder(QStringLiteral("\\{[^}]+\\}"));
    return pattern.replace(placeholder, QStringLiteral("x"));
}

} // namespace

class HardenedFrontTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_token = signUp(m_svc, QStringLiteral("front@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    void deepJsonIsRefusedOnEveryRouteThatReadsIt() {
        QTemporaryDir dir;
        // Built in this process for its route table alone, on a temporary folder of its own; the
        // requests below go to m_svc. Reading the table means a route added later is tested
        // without a change here.
        localservice::Service routes({dir.path()});
        int checked = 0;
        for (const localservice::Route &route : routes.router().routes()) {
            if (route.method == "GET" || route.options.rawBody) continue;
            const QString path = filled(route.pattern);
            // The session is sent where the route asks for one, or the answer would be about the
            // missing session and not the depth.
            const RawAnswer a = rawRequest(route.method, QUrl(m_svc.baseUrl() + path), nested(80),
                                           route.options.signedIn ? bearer(m_token) : HeaderPairsForTest{});
            QVERIFY2(a.status == 422, qPrintable(QStringLiteral("%1 %2: %3")
                                                     .arg(QString::fromLatin1(route.method), path)
                                                     .arg(a.status)));
            ++checked;
        }
        // Guards against a table that comes back short: with no routes the loop would pass without
        // having sent anything.
        QVERIFY(checked > 40);
        // As deep as the one that ended the process, well within the route's size limit.
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")), nested(60'000),
                            bearer(m_token))
                     .status,
                 422);
        // Lists nest as objects do, and JSON inside a form is held to the same depth.
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                            "{\"started_at\":\"2024-05-01T08:30:00Z\",\"cylinders\":" + QByteArray(5'000, '[') +
                                QByteArray(5'000, ']') + "}",
                            bearer(m_token))
                     .status,
                 422);
        QCOMPARE(importForm(QByteArray(R"({"format":"pelarvinde.libdc/1","dives":)") + QByteArray(3'000, '[') +
                            QByteArray(3'000, ']') + "}"),
                 422);
        // A depth within the limit is stored as it came.
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")), nested(20), bearer(m_token))
                     .status,
                 201);
        QVERIFY(m_svc.running());
    }

    // The service takes in JSON as deep as the client reads and no deeper, and what it keeps
    // at that depth comes back in answers the client can still read.
    void jsonAsDeepAsTheClientReadsIsKeptAndServedBack() {
        // Each body sits on the limit or one level past it. The cylinders bodies have an object, a
        // list and an object around the inner lists, three levels in place of two, hence
        // kJsonMaxDepth - 3 for the accepted one.
        const struct {
            QByteArray body;
            int status;
        } cases[] = {
            {nested(kJsonMaxDepth - 2, "2024-09-01T08:30:00Z"), 201},
            {nested(kJsonMaxDepth - 1, "2024-09-02T08:30:00Z"), 422},
            {R"({"started_at":"2024-09-03T08:30:00Z","cylinders":[{"a":)" + QByteArray(kJsonMaxDepth - 3, '[') +
                 QByteArray(kJsonMaxDepth - 3, ']') + "}]}",
             201},
            {R"({"started_at":"2024-09-04T08:30:00Z","cylinders":[{"a":)" + QByteArray(kJsonMaxDepth - 2, '[') +
                 QByteArray(kJsonMaxDepth - 2, ']') + "}]}",
             422},
        };
        QStringList kept;
        for (const auto &c : cases) {
            // Checks the bodies themselves first: a miscounted bracket would otherwise look like a
            // service that is one level off.
            QCOMPARE(depthOf(c.body), c.status == 201 ? kJsonMaxDepth : kJsonMaxDepth + 1);
            const RawAnswer a = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")), c.body,
                                           bearer(m_token));
            QCOMPARE(a.status, c.status);
            if (a.status == 201)
                kept << QString::fromStdString(
                    nlohmann::json::parse(a.body.toStdString())["id"].get<std::string>());
        }
        // The lists are read besides each dive's own address, because an answer that wraps a dive
        // adds levels to what was stored at the limit.
        QStringList paths{QStringLiteral("/dives"), QStringLiteral("/dives?shared=true")};
        for (const QString &id : kept)
            paths << QStringLiteral("/dives/") + id;
        for (const QString &path : paths) {
            const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + path), {}, bearer(m_token));
            QCOMPARE(a.status, 200);
            QVERIFY2(depthOf(a.body) <= kJsonMaxDepth,
                     qPrintable(path + QStringLiteral(" nests %1 deep").arg(depthOf(a.body))));
        }
    }

    // A dump handed over as a text inside the body is held to the same depth when it is read.
    void aDumpInsideTheBodyIsHeldToTheDepth() {
        const RawAnswer dive = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                                          R"({"started_at":"2024-08-01T08:30:00Z"})", bearer(m_token));
        QCOMPARE(dive.status, 201);
        const QString id =
            QString::fromStdString(nlohmann::json::parse(dive.body.toStdString())["id"].get<std::string>());
        // The object is one level and the lists under x make up the rest: dump(100) has 99 lists.
        // The dives part is itself four deep, so the count holds from depth 4 up.
        const auto dump = [](int depth) {
            return R"({"format":"pelarvinde.libdc/1","dives":[{"samples":[]}],"x":)" + QByteArray(depth - 1, '[') +
                   QByteArray(depth - 1, ']') + "}";
        };
        const struct {
            int depth;
            int status;
        } cases[] = {{kJsonMaxDepth, 200}, {kJsonMaxDepth + 1, 422}, {100'000, 422}};
        for (const auto &c : cases) {
            QCOMPARE(depthOf(dump(c.depth)), c.depth);
            // The pairs become a JSON object and the dump goes in as a string with its quotes
            // escaped. The outer body is therefore one level deep and passes a check on the
            // request itself; the depth shows when the dump's text is parsed.
            const nlohmann::json body{{"kind", "libdivecomputer"}, {"dump", dump(c.depth).toStdString()}};
            const RawAnswer a = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives/") + id +
                                                        QStringLiteral("/attach-import")),
                                           QByteArray::fromStdString(body.dump()), bearer(m_token));
            QVERIFY2(a.status == c.status, qPrintable(QStringLiteral("%1 deep: %2 %3")
                                                          .arg(c.depth)
                                                          .arg(a.status)
                                                          .arg(QString::fromUtf8(a.body))));
        }
        QVERIFY(m_svc.running());
    }

    // A raw socket lets the test announce 99 MB and send none of it. An answer within five seconds
    // shows that the service judged the head alone; one that waited for the body would run into
    // the timeout.
    void aBodyOverTheLimitIsRefusedBeforeItIsSent() {
        QTcpSocket socket;
        QVERIFY(connectTo(socket, m_svc.port()));
        socket.write("POST /dives HTTP/1.1\r\n" + hostHeader(m_svc.port()) + "Authorization: Bearer " +
                     m_token.toLatin1() + "\r\nContent-Type: application/json\r\nContent-Length: 99000000\r\n\r\n");
        const WireAnswer a = readAnswer(socket, 5'000);
        QCOMPARE(a.status, 413);
        QVERIFY(a.body.contains("payload too large"));
        // The announced body might still follow on this connection and would be taken for the next
        // request, so the connection cannot be kept for another one.
        QVERIFY(a.head.contains("Connection: close"));
    }

    // No body bytes follow these heads, so a service that read the body before judging the session
    // or the upload would not answer in time.
    void aBodyWithoutASessionIsRefusedBeforeItIsRead() {
        // The PUT carries an upload's id and token in place of a session. No such upload is
        // pending, so it gets 404 and not 401.
        const struct {
            QByteArray request;
            int status;
        } cases[] = {
            {"POST /dives HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 400000\r\n", 401},
            {"POST /dives HTTP/1.1\r\nAuthorization: Bearer pla_forged\r\nContent-Type: application/json\r\n"
             "Content-Length: 400000\r\n",
             401},
            {"PUT /media/not-pending/bytes HTTP/1.1\r\nX-Upload-Token: guess\r\nContent-Type: video/mp4\r\n"
             "Content-Length: 90000000\r\n",
             404},
        };
        for (const auto &c : cases) {
            QTcpSocket socket;
            QVERIFY(connectTo(socket, m_svc.port()));
            socket.write(c.request + hostHeader(m_svc.port()) + "\r\n");
            const WireAnswer a = readAnswer(socket, 5'000);
            QCOMPARE(a.status, c.status);
        }
    }

    // Refused by its headers, an upload is answered and its body left unread: a dozen
    // clients pushing 99 MB each cost the service neither reading nor memory, and each
    // connection ends soon after its answer.
    void refusedBodiesAreNotRead() {
        const qint64 pid = m_svc.processId();
        const qint64 readBefore = procFigure(pid, "io", "rchar");
        const qint64 residentBefore = procFigure(pid, "status", "VmRSS");
        QVERIFY(readBefore >= 0 && residentBefore > 0);
        constexpr qint64 bodySize = 99'000'000;
        std::vector<std::unique_ptr<QTcpSocket>> uploads;
        for (int i = 0; i < 12; ++i) {
            uploads.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectTo(*uploads.back(), m_svc.port()));
            // The head goes out first and promises 99,000,000 bytes. Together the twelve promise
            // about 1.19 GB, far above the 64 MiB of reading allowed below.
            uploads.back()->write("PUT /media/not-pending/bytes HTTP/1.1\r\n" + hostHeader(m_svc.port()) +
                                  "X-Upload-Token: guess\r\nContent-Type: video/mp4\r\nContent-Length: " +
                                  QByteArray::number(bodySize) + "\r\n\r\n");
        }
        const QByteArray chunk(1 << 20, 'x');
        std::vector<qint64> sent(uploads.size(), 0);
        std::vector<QByteArray> answers(uploads.size());
        QElapsedTimer clock;
        clock.start();
        // Each client keeps its socket's buffer filled for as long as the service lets it.
        while (clock.elapsed() < 8'000) {
            bool open = false;
            for (size_t i = 0; i < uploads.size(); ++i) {
                QTcpSocket &socket = *uploads[i];
                // Read before the state is looked at, so that an answer which arrived together
                // with the close is kept.
                answers[i] += socket.readAll();
                if (socket.state() != QAbstractSocket::ConnectedState) continue;
                open = true;
                // Less than 4 MiB waiting lets one more chunk of 1 MiB in, so a socket queues
                // under 5 MiB in this process however slowly the service takes it. Without the
                // bound the whole upload would pile up here.
                if (socket.bytesToWrite() < 4 * chunk.size() && sent[i] < bodySize)
                    sent[i] += socket.write(chunk);
            }
            if (!open) break;
            // Runs the event loop: without it the sockets would neither send what they hold nor
            // notice that the service closed them.
            QTest::qWait(10);
        }
        for (size_t i = 0; i < uploads.size(); ++i) {
            answers[i] += uploads[i]->readAll();
            QVERIFY2(answers[i].startsWith("HTTP/1.1 404"), answers[i].left(80).constData());
            QCOMPARE(uploads[i]->state(), QAbstractSocket::UnconnectedState);
        }
        const qint64 read = procFigure(pid, "io", "rchar") - readBefore;
        const qint64 grown = procFigure(pid, "status", "VmRSS") - residentBefore;
        QVERIFY2(read < 64LL * 1024 * 1024, qPrintable(QStringLiteral("read %1 bytes").arg(read)));
        // VmRSS is counted in kilobytes, so 64 * 1024 is 64 MiB, the same bound as for the bytes
        // read.
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(grown)));
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/client/update"))).status, 200);
    }

    // Both requests go over one connection, so the 201 must leave it open and the first body must
    // be consumed to its last byte, or the second head would be misread.
    void aClientThatAsksBeforeSendingIsAnswered() {
        const QByteArray body = R"({"started_at":"2024-06-01T08:30:00Z"})";
        QTcpSocket socket;
        QVERIFY(connectTo(socket, m_svc.port()));
        socket.write("POST /dives HTTP/1.1\r\n" + hostHeader(m_svc.port()) + "Authorization: Bearer " +
                     m_token.toLatin1() + "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n" +
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        // The body waits for the 100. Written earlier, it would no longer show that the service
        // asks for a body it is willing to take.
        QCOMPARE(readAnswer(socket, 5'000, true).status, 100);
        socket.write(body);
        QCOMPARE(readAnswer(socket, 5'000).status, 201);
        // Asked for a body it would refuse, it says so instead of inviting it.
        socket.write("POST /dives HTTP/1.1\r\n" + hostHeader(m_svc.port()) + "Authorization: Bearer " +
                     m_token.toLatin1() + "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n" +
                     "Content-Length: 9000000\r\n\r\n");
        QCOMPARE(readAnswer(socket, 5'000, true).status, 413);
    }

    void pagesOfOtherSitesCannotWrite() {
        const QUrl dives(m_svc.baseUrl() + QStringLiteral("/dives"));
        const QByteArray dive = R"({"started_at":"2024-07-01T08:30:00Z","notes":"from a page"})";
        const int before = total();
        // The session is valid, so a refusal here is not about signing in.
        auto headers = bearer(m_token);
        headers.append(qMakePair(QByteArray("Origin"), QByteArray("https://evil.example")));
        QCOMPARE(rawRequest("POST", dives, dive, headers).status, 403);
        // Plain text needs no permission of the browser; the service takes none.
        for (const QByteArray &type : {QByteArray("text/plain"), QByteArray("application/x-www-form-urlencoded")}) {
            auto typed = bearer(m_token);
            typed.append(qMakePair(QByteArray("Content-Type"), type));
            QCOMPARE(rawRequest("POST", dives, dive, typed).status, 415);
        }
        // A status alone could hide a dive stored before the refusal; the unchanged count rules
        // that out.
        QCOMPARE(total(), before);
        // The service's own address is let through as Origin, so the check is on the header's
        // value and not on its being there.
        auto own = bearer(m_token);
        own.append(qMakePair(QByteArray("Origin"), m_svc.baseUrl().toLatin1()));
        QCOMPARE(rawRequest("POST", dives, dive, own).status, 201);
        QCOMPARE(total(), before + 1);
    }

    void idleConnectionsAreClosedAndABusyOneIsNot() {
        LocalService svc;
        QVERIFY(svc.start(0, {QStringLiteral("--idle-timeout"), QStringLiteral("1")}));
        QTcpSocket idle;
        QTcpSocket talking;
        QVERIFY(connectTo(idle, svc.port()));
        QVERIFY(connectTo(talking, svc.port()));
        // Six rounds with a pause of 400 ms take at least 2.4 seconds, longer than the one second
        // limit, while each pause stays under it. The connection lasts only if a request starts
        // the count again.
        for (int i = 0; i < 6; ++i) {
            talking.write("GET /client/update HTTP/1.1\r\n" + hostHeader(svc.port()) + "\r\n");
            QCOMPARE(readAnswer(talking).status, 200);
            QTest::qWait(400);
        }
        QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 3'000);
        QCOMPARE(talking.state(), QAbstractSocket::ConnectedState);
    }

    void manyConnectionsLeaveTheServiceReachable() {
        LocalService svc;
        QVERIFY(svc.start(0, {QStringLiteral("--max-connections"), QStringLiteral("20")}));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 60; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectTo(*held.back(), svc.port()));
        }
        QTest::qWait(200);
        // The sixty sockets are still held here, so this request gets in only if the service makes
        // room for a newcomer instead of leaving it to wait.
        QCOMPARE(rawRequest("GET", QUrl(svc.baseUrl() + QStringLiteral("/client/update")), {}, {}, 3'000).status,
                 200);
        int open = 0;
        for (const auto &s : held) {
            // Gives the socket a moment to take in a close from the other side; its state could
            // otherwise still say connected. The result is ignored, as these connections asked for
            // nothing.
            s->waitForReadyRead(1);
            if (s->state() == QAbstractSocket::ConnectedState) ++open;
        }
        QVERIFY2(open <= 20, qPrintable(QString::number(open)));
    }

    // Each hash takes a noticeable part of a second; a question that needs none is answered
    // while they run.
    void passwordHashesDoNotHoldUpOtherClients() {
        LocalService svc;
        svc.setProductionHashing(true);
        QVERIFY(svc.start());
        QNetworkAccessManager network;
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> hashedAt;
        std::vector<QNetworkReply *> replies;
        // QNetworkAccessManager runs up to six requests at once to one host, so these four and the
        // plain one go out side by side and none waits in the client.
        for (int i = 0; i < 4; ++i) {
            QNetworkRequest request(QUrl(svc.baseUrl() + QStringLiteral("/auth/register")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply *reply = network.post(
                request, QStringLiteral(R"({"email":"hash-%1@example.org","password":"coral-reef-2024!",)"
                                        R"("terms_version":1})")
                             .arg(i)
                             .toUtf8());
            // Times are appended as the answers come, so front() is the first registration to
            // finish, not necessarily the first one sent.
            connect(reply, &QNetworkReply::finished, this, [&hashedAt, &clock] { hashedAt.push_back(clock.elapsed()); });
            replies.push_back(reply);
        }
        // A head start that lets the registrations reach the service, so the plain request finds
        // them at work.
        QTest::qWait(30);
        qint64 answeredAt = -1;
        QNetworkReply *plain = network.get(QNetworkRequest(QUrl(svc.baseUrl() + QStringLiteral("/client/update"))));
        connect(plain, &QNetworkReply::finished, this, [&answeredAt, &clock] { answeredAt = clock.elapsed(); });
        QTRY_VERIFY_WITH_TIMEOUT(answeredAt >= 0 && hashedAt.size() == 4, 20'000);
        QCOMPARE(plain->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        for (QNetworkReply *r : replies)
            QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        // Compared with the earliest hash, since an answer given between two of them could already
        // have waited behind one.
        QVERIFY2(answeredAt < hashedAt.front(),
                 qPrintable(QStringLiteral("answered at %1 ms, first hash done at %2 ms").arg(answeredAt).arg(hashedAt.front())));
        qDeleteAll(replies);
        delete plain;
    }

    // Drawing and packing run on workers of their own: with a single one of them, busy with
    // exports queued one behind another, a sign-in is answered long before the last of them.
    void signingInDoesNotWaitBehindDrawing() {
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
        // A check of time: under the sanitizers the drawing alone outlasts it. The drawing's
        // memory is checked by the map tile tests.
        QSKIP("timed in the plain suite");
#endif
        LocalService svc;
        QVERIFY(svc.start(0, {QStringLiteral("--workers"), QStringLiteral("1")}));
        const QString account = QStringLiteral("lanes@example.org");
        QVERIFY(!signUp(svc, account).isEmpty());
        QNetworkAccessManager network;
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> drawnAt;
        // Declared after the manager and so destroyed before it. A reply is also a child of its
        // manager, which would otherwise delete it a second time.
        std::vector<std::unique_ptr<QNetworkReply>> exports;
        // Large pictures of the imagery, each of a box of its own: enough to keep the one
        // worker drawing for seconds, few enough that a loaded machine finishes them well
        // within the test.
        const int drawings = 4;
        const QString size = QStringLiteral("2048,2048");
        for (int i = 0; i < drawings; ++i) {
            // The first box runs from -120,-40 to -112,-34 and the fourth from -30,-13 to -19,-4.
            // They differ in place and size, so one picture cannot answer for another.
            const double west = -120 + i * 30, south = -40 + i * 9;
            QNetworkRequest request(
                QUrl(svc.baseUrl() + QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/export"
                                                    "?bbox=%1,%2,%3,%4&size=%5")
                                         .arg(west)
                                         .arg(south)
                                         .arg(west + 8 + i)
                                         .arg(south + 6 + i)
                                         .arg(size)));
            request.setRawHeader("User-Agent", "Pelarvinde/1.0 (test)");
            exports.emplace_back(network.get(request));
            connect(exports.back().get(), &QNetworkReply::finished, this,
                    [&] { drawnAt.push_back(clock.elapsed()); });
        }
        QTest::qWait(50);
        QNetworkRequest login(QUrl(svc.baseUrl() + QStringLiteral("/auth/login")));
        login.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // The password has to be the one signUp registered, or the answer would be a refusal and
        // its time would prove nothing.
        std::unique_ptr<QNetworkReply> signIn(network.post(
            login, QStringLiteral(R"({"email":"%1","password":"coral-reef-2024!"})").arg(account).toUtf8()));
        qint64 signedInAt = -1;
        connect(signIn.get(), &QNetworkReply::finished, this, [&] { signedInAt = clock.elapsed(); });
        QTRY_VERIFY_WITH_TIMEOUT(signedInAt >= 0 && drawnAt.size() == exports.size(), 120'000);
        QCOMPARE(signIn->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        for (const auto &e : exports)
            QCOMPARE(e->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // Measured against the last export: the sign-in may come after some of the drawings and
        // still pass, but not after the whole queue.
        QVERIFY2(signedInAt < drawnAt.back(),
                 qPrintable(QStringLiteral("signed in at %1 ms, exports done at %2 ms")
                                .arg(signedInAt)
                                .arg(drawnAt.back())));
    }

private:
    using HeaderPairsForTest = QList<QPair<QByteArray, QByteArray>>;

    // Asks with m_token, so the figure is that account's own. An answer that is not JSON makes
    // parse throw.
    int total() {
        const RawAnswer a = rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")), {}, bearer(m_token));
        return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd())["total"].get<int>();
    }

    int importForm(const QByteArray &file) {
        const QByteArray boundary = "pelarvinde-test-boundary";
        // Each part is headers, an empty line and content, and the last boundary ends in two
        // dashes. The file goes in as it is, so it must not contain the boundary text.
        const QByteArray body = "--" + boundary +
                                "\r\nContent-Disposition: form-data; name=\"kind\"\r\n\r\nlibdc\r\n--" + boundary +
                                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"d.json\"\r\n"
                                "Content-Type: application/json\r\n\r\n" +
                                file + "\r\n--" + boundary + "--\r\n";
        auto headers = bearer(m_token);
        headers.append(qMakePair(QByteArray("Content-Type"), "multipart/form-data; boundary=" + boundary));
        return rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/imports/preview")), body, headers).status;
    }

    LocalService m_svc;
    QString m_token;
};

PELARVINDE_TEST(HardenedFrontTest)
#include "tst_hardenedfront.moc"
