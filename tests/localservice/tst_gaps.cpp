// Which operations of the client the local service serves, and which still answer 501:
// every address the client builds is routed one way or the other, none is left unserved,
// and no served route fails on an id it does not know.
#include "router.h"
#include "service.h"
#include "servicerunner.h"
#include "testregistry.h"

#include <QDirIterator>
#include <QSet>
#include <QTest>

using namespace testing;

namespace {

// The service paths written in the client's sources, with "{}" for each id.
QStringList clientPaths() {
    // Matches a quoted text that opens with a slash and one of the listed names, followed by a
    // further slash or the closing quote. So "/dives/{}/x" is found, while "/divesite" or a path
    // with a query straight after the name is not.
    static const QRegularExpression literal(QStringLiteral(
        "\"(/"
        "(?:auth|me|dives|imports|validations|media|sites|globe|meteo|taxa|operators|categories|trips|shares|"
        "buddies|buddy-links|groups|client)(?:/[^\"]*)?)\""));
    QSet<QString> found;
    // The sources are read from the tree when the test runs, so it needs that directory and not
    // just the built program.
    QDirIterator it(QStringLiteral(PELARVINDE_SOURCE_DIR "/src/app"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        auto matches = literal.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const QString path = matches.next().captured(1);
            // A piece ending in a slash is not a whole address, since the id is still to be added,
            // and is left out.
            if (!path.endsWith(QLatin1Char('/'))) found.insert(path);
        }
    }
    QStringList out(found.begin(), found.end());
    // A set has no fixed order; sorting keeps the failure message the same from run to run.
    out.sort();
    return out;
}

// Client paths and route patterns are both put through this, so "/dives/{}" and "/dives/{id}"
// become the same "/dives/x1" whatever the placeholder is called. The same text serves as the
// unknown id in real requests.
QString concrete(QString pattern) {
    static const QRegularExpression placeholder(QStringLiteral("\\{[^}]*\\}"));
    return pattern.replace(placeholder, QStringLiteral("x1"));
}

} // namespace

// The first test holds the paths in the client's sources against the router, without a request.
// The other two take their operations from the router of a Service that is only constructed, and
// send them to a running LocalService with a signed-up token.
class GapsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyAddressOfTheClientIsServedOrNamedAsUnserved() {
        QTemporaryDir dir;
        localservice::Service service({dir.path()});
        const localservice::Router &router = service.router();
        QStringList patterns;
        for (const auto &route : router.routes())
            patterns << concrete(route.pattern);
        for (const auto &op : router.unservedOperations())
            patterns << concrete(op.pattern);
        const QStringList paths = clientPaths();
        // A floor, so that a wrong directory or a pattern that no longer matches cannot pass by
        // finding nothing to check.
        QVERIFY(paths.size() > 150);
        QStringList missing;
        for (const QString &path : paths) {
            const QString p = concrete(path);
            bool known = false;
            // The method is left aside: a path counts as known when it is so under at least one of
            // the five.
            for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
                known = known || router.match(method, p).pathKnown;
            // A piece the client completes with a further segment.
            for (const QString &pattern : patterns)
                known = known || pattern.startsWith(p + QLatin1Char('/'));
            // The slash added in the prefix test keeps to whole segments: "/dives" may be
            // completed to "/dives/x1", but not to "/dives-x".
            if (!known) missing << path;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    void theUnservedOperationsAnswer501WithTheirName() {
        LocalService svc;
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("gap@example.org"));
        QVERIFY(!token.isEmpty());
        QTemporaryDir dir;
        localservice::Service service({dir.path()});
        QStringList still;
        // Each unserved operation has to answer 501 and name itself in the body. The list has to
        // be empty by the end of the test, so these checks come into play when an operation is
        // entered as unserved.
        for (const auto &op : service.router().unservedOperations()) {
            const RawAnswer a =
                rawRequest(op.method, QUrl(svc.baseUrl() + concrete(op.pattern)),
                           op.method == "GET" || op.method == "DELETE" ? QByteArray() : "{}", bearer(token));
            QCOMPARE(a.status, 501);
            QVERIFY2(a.body.contains(op.operation.toUtf8()), a.body.constData());
            still << op.operation;
        }
        // One operation may stand under several patterns and is to be counted once.
        still.removeDuplicates();
        // The gap, in the log of every run.
        qInfo().noquote() << still.size()
                          << "client operations still answer 501:" << still.join(QStringLiteral(", "));
        QVERIFY(!still.contains(QStringLiteral("createDive")));
        // Every operation of the client is served.
        QVERIFY2(still.isEmpty(), qPrintable(still.join(QStringLiteral(", "))));
    }

    void servedRoutesAnswerAnUnknownIdWithoutFailing() {
        LocalService svc;
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("ids@example.org"));
        QTemporaryDir dir;
        localservice::Service service({dir.path()});
        for (const auto &route : service.router().routes()) {
            if (route.pattern.startsWith(QLatin1String("/auth/"))) continue;
            const RawAnswer a = rawRequest(
                route.method, QUrl(svc.baseUrl() + concrete(route.pattern)),
                route.method == "GET" || route.method == "DELETE" ? QByteArray() : "{}", bearer(token));
            // Put together before the checks, so that a failure names the route and shows the
            // start of its answer.
            const QString what = QString::fromLatin1(route.method) + QLatin1Char(' ') + route.pattern +
                                 QLatin1Char(' ') + QString::fromUtf8(a.body.left(200));
            // A refusal in the 400s passes, since x1 exists nowhere and the body is empty; a
            // status of 500 or more does not.
            QVERIFY2(a.status >= 200 && a.status < 500, qPrintable(what));
            // Only 200 and 204 may come without JSON, so every refusal has to carry a JSON body.
            QVERIFY2(a.status == 204 || a.contentType.startsWith("application/json") || a.status == 200,
                     qPrintable(what));
        }
        // Asked once all routes have been called, so a service that went down on the last of them
        // is noticed too.
        QVERIFY(svc.running());
    }
};

PELARVINDE_TEST(GapsTest)
#include "tst_gaps.moc"
