// pelarvinde-localservice: a stand-in for the online service on this machine, for
// scripts/run and the end-to-end tests. Listens on 127.0.0.1 only.
#include "httpfront.h"
#include "maptiles.h"
#include "seeddemo.h"
#include "service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QThreadPool>
#include <cstdio>
#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace localservice;

int main(int argc, char *argv[]) {
#ifdef __GLIBC__
    // Answers of a few hundred kilobytes are built for each request; handing that memory
    // back to the system after every one costs more in page faults than building them.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
#endif
    // Qt's own event loop instead of GLib's: each answer's write turns the socket's write
    // watch on and off, which GLib's loop pays for with two wake-up writes and one more pass.
    qputenv("QT_NO_GLIB", "1");
    // The database, its journal, media and keys are the user's alone.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelarvinde-localservice"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local Pelarvinde service for development and tests."));
    parser.addHelpOption();
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                            QStringLiteral("port"), QStringLiteral("8787"));
    QCommandLineOption data(QStringLiteral("data"),
                            QStringLiteral("Folder of the database, media and mailbox."),
                            QStringLiteral("dir"),
                            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                QStringLiteral("/pelarvinde-localservice"));
    QCommandLineOption seed(QStringLiteral("seed-demo"), QStringLiteral("Create the demo account once."));
    QCommandLineOption accessTtl(QStringLiteral("access-ttl"),
                                 QStringLiteral("Lifetime of access tokens in seconds."),
                                 QStringLiteral("seconds"), QStringLiteral("900"));
    QCommandLineOption idle(QStringLiteral("idle-timeout"),
                            QStringLiteral("Seconds a connection may stay idle before it is closed."),
                            QStringLiteral("seconds"), QStringLiteral("60"));
    QCommandLineOption connections(QStringLiteral("max-connections"),
                                   QStringLiteral("Connections held at once; the longest idle makes room."),
                                   QStringLiteral("count"), QStringLiteral("256"));
    QCommandLineOption terms(QStringLiteral("terms-version"),
                             QStringLiteral("The version of the terms in force; accounts that accepted an older"
                                            " one are asked to accept it at their next sign-in."),
                             QStringLiteral("version"), QStringLiteral("1"));
    QCommandLineOption workers(QStringLiteral("workers"),
                               QStringLiteral("Threads that draw maps and pack exports (0: one less than the"
                                              " cores); password hashing has threads of its own."),
                               QStringLiteral("count"), QStringLiteral("0"));
    parser.addOptions({port, data, seed, accessTtl, idle, connections, terms, workers});
    parser.process(app);

    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    const qint64 ttl = parser.value(accessTtl).toLongLong();
    const double idleS = parser.value(idle).toDouble();
    const int maxConnections = parser.value(connections).toInt();
    bool termsOk = false;
    const qint64 termsVersion = parser.value(terms).toLongLong(&termsOk);
    bool workersOk = false;
    const int workerCount = parser.value(workers).toInt(&workersOk);
    if (!ok || portNumber > 65535 || ttl < 1 || idleS <= 0 || maxConnections < 1 || !termsOk ||
        termsVersion < 1 || termsVersion > 1000 || !workersOk || workerCount < 0 || workerCount > 64) {
        std::fprintf(stderr,
                     "pelarvinde-localservice: bad --port, --access-ttl, --idle-timeout, --max-connections,"
                     " --terms-version or --workers\n");
        return 2;
    }
    ServiceConfig config;
    config.dataDir = parser.value(data);
    config.accessTtlS = ttl;
    config.termsVersion = termsVersion;
    // The test suite starts this program some thousand times, each start signing in a few
    // times: it may hash with fewer rounds. Never more than the default, and unset it keeps it.
    bool roundsOk = false;
    const int rounds = qEnvironmentVariableIntValue("PELARVINDE_TEST_PASSWORD_ROUNDS", &roundsOk);
    if (roundsOk && rounds >= 1 && rounds < config.passwordRounds) config.passwordRounds = rounds;
    Service service(config);
    QString error;
    if (!service.open(&error)) {
        std::fprintf(stderr, "pelarvinde-localservice: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(seed)) {
        const DemoAccount demo = seedDemo(service);
        std::printf("demo account: %s password: %s\n", qPrintable(demo.email), qPrintable(demo.password));
        std::printf("linked buddy account: %s (same password)\n", qPrintable(demo.buddyEmail));
    }
    FrontLimits limits;
    limits.idleTimeoutMs = int(idleS * 1000);
    limits.maxConnections = maxConnections;
    limits.heavyWorkers = workerCount;
    HttpFront front(service, limits);
    const quint16 listening = front.start(quint16(portNumber));
    if (!listening) {
        std::fprintf(stderr, "pelarvinde-localservice: cannot listen on 127.0.0.1:%u\n", portNumber);
        return 1;
    }
    // The map shapes and the imagery are read beside the requests, so the service answers at
    // once; a tile asked for meanwhile waits for them.
    QThreadPool::globalInstance()->start([] { (void)MapArt::shared(); });
    std::printf("data: %s\n", qPrintable(config.dataDir));
    std::printf("listening on http://127.0.0.1:%u\n", unsigned(listening));
    std::fflush(stdout);
    return app.exec();
}
