#include "platform/linux/applicationlifecycle.h"
#include "platform/linux/desktopapplinks.h"
#include "platform/linux/desktopservices.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

namespace {

// A stand-in for "xdg-open" that writes down its argument and exits as told.
QString handlerScript(const QTemporaryDir &dir, const QString &body) {
    const QString path = dir.filePath(QStringLiteral("opener.sh"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + dir.filePath(QStringLiteral("opened")).toUtf8() +
            "\"\n" + body.toUtf8() + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList opened(const QTemporaryDir &dir) {
    QFile f(dir.filePath(QStringLiteral("opened")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Whether this process has a child that is not reaped yet.
bool hasChildProcesses() {
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile children(tasks.next() + QStringLiteral("/children"));
        if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty()) return true;
    }
    return false;
}

// Sends one request to a link channel and gives its answer.
QByteArray ask(const QString &socketPath, const QByteArray &request) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000)) return "no connection";
    socket.write(request);
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    // The channel answers from this thread's event loop.
    while (!answer.contains('\n') && socket.state() != QLocalSocket::UnconnectedState &&
           waited.elapsed() < 5000) {
        QTest::qWait(5);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

} // namespace

class DesktopPlatformTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void urlOpening_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("handler"); // the stand-in's last line
        QTest::addColumn<bool>("reachesHandler");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web page") << "https://example.org/a?b=c%20d"
                                  << "exit 0" << true << true;
        QTest::newRow("mail") << "mailto:diver@example.org"
                              << "exit 0" << true << true;
        QTest::newRow("phone") << "tel:+31201234567"
                               << "exit 0" << true << true;
        QTest::newRow("no handler for it") << "tel:+31201234567"
                                           << "exit 3" << true << false;
        QTest::newRow("handler failed") << "https://example.org"
                                        << "exit 4" << true << false;
        QTest::newRow("handler keeps running") << "https://example.org/b"
                                               << "sleep 2" << true << true;
        QTest::newRow("local file") << "file:///etc/passwd"
                                    << "exit 0" << false << false;
        QTest::newRow("own scheme") << "pelarvinde://auth/magic?token=x"
                                    << "exit 0" << false << false;
        QTest::newRow("script") << "javascript:alert(1)"
                                << "exit 0" << false << false;
        QTest::newRow("web without host") << "https:///path"
                                          << "exit 0" << false << false;
    }
    void urlOpening() {
        QFETCH(QString, url);
        QFETCH(QString, handler);
        QFETCH(bool, reachesHandler);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        platform::DesktopUrlOpener opener(handlerScript(dir, handler), 1000);
        QCOMPARE(testing::await(opener.openUrl(QUrl(url))), opened);
        QCOMPARE(::opened(dir),
                 reachesHandler ? QStringList{QUrl(url).toString(QUrl::FullyEncoded)} : QStringList{});
        // A handler left running outlives the call; its process object goes once it ends,
        // which must happen before the test does.
        QTRY_VERIFY_WITH_TIMEOUT(!hasChildProcesses(), 10000);
        testing::flushDeferredDeletes();
    }

    void fileOpeningTakesOnlyRegularFiles() {
        QTemporaryDir dir;
        platform::DesktopUrlOpener opener(handlerScript(dir, QStringLiteral("exit 0")), 1000);
        const QString saved = dir.filePath(QStringLiteral("-story card.png"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!testing::await(opener.openFile(dir.path())));
        QVERIFY(!testing::await(opener.openFile(dir.filePath(QStringLiteral("missing.png")))));
        QVERIFY(!testing::await(opener.openFile(QStringLiteral("relative.png"))));
        QVERIFY(::opened(dir).isEmpty());
        QVERIFY(testing::await(opener.openFile(saved)));
        QCOMPARE(::opened(dir), QStringList{QUrl::fromLocalFile(saved).toString(QUrl::FullyEncoded)});
    }

    void urlOpeningWithoutHandlerProgram() {
        platform::DesktopUrlOpener opener(QStringLiteral("/nonexistent/xdg-open"));
        QElapsedTimer took;
        took.start();
        QVERIFY(!testing::await(opener.openUrl(QUrl(QStringLiteral("https://example.org")))));
        // Told at once, not after a wait for a start that cannot come.
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    }

    void resumedIsTheReturnToTheForeground() {
        platform::ApplicationLifecycle lifecycle;
        int resumes = 0;
        lifecycle.resumed.add([&] { ++resumes; });
        lifecycle.stateChanged(Qt::ApplicationActive); // may be the first activation at start
        const int afterStart = resumes;
        lifecycle.stateChanged(Qt::ApplicationActive);
        QCOMPARE(resumes, afterStart);
        lifecycle.stateChanged(Qt::ApplicationInactive);
        lifecycle.stateChanged(Qt::ApplicationActive);
        QCOMPARE(resumes, afterStart + 1);
        lifecycle.stateChanged(Qt::ApplicationHidden);
        lifecycle.stateChanged(Qt::ApplicationSuspended);
        lifecycle.stateChanged(Qt::ApplicationActive);
        QCOMPARE(resumes, afterStart + 2);
    }

    void launchArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link"); // empty: none
        QTest::newRow("none") << QStringList{"Pelarvinde"} << "";
        QTest::newRow("own scheme") << QStringList{"Pelarvinde", "pelarvinde://auth/magic?token=abc"}
                                    << "pelarvinde://auth/magic?token=abc";
        QTest::newRow("web link") << QStringList{"Pelarvinde", "https://pelarvinde.app/j/tok"}
                                  << "https://pelarvinde.app/j/tok";
        QTest::newRow("first link wins")
            << QStringList{"Pelarvinde", "--verbose", "pelarvinde://auth/verify?token=1",
                           "pelarvinde://auth/magic?token=2"}
            << "pelarvinde://auth/verify?token=1";
        QTest::newRow("local file is no link") << QStringList{"Pelarvinde", "file:///tmp/x"} << "";
        QTest::newRow("program name is no link") << QStringList{"pelarvinde://auth/magic?token=abc"} << "";
        QTest::newRow("plain word") << QStringList{"Pelarvinde", "pelarvinde"} << "";
    }
    void launchArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        const auto found = platform::DesktopAppLinks::linkFromArguments(arguments);
        QCOMPARE(found ? found->toString() : QString(), link);
    }

    void channelTakesLinksAndRefusesTheRest() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("links"));
        platform::DesktopAppLinks links(std::nullopt, path);
        QCOMPARE(links.claim(), platform::DesktopAppLinks::Claim::First);
        QVERIFY(!links.initialLink());
        QSignalSpy activations(&links, &platform::DesktopAppLinks::activationRequested);

        // Before anyone listens, links wait; the first listener gets them in order.
        QCOMPARE(ask(path, "link pelarvinde://auth/magic?token=abc\n"), QByteArray("ok\n"));
        QCOMPARE(ask(path, "link https://pelarvinde.app/j/t1\n"), QByteArray("ok\n"));
        QList<QUrl> received;
        const int id = links.listen([&](const QUrl &url) { received << url; });
        QCOMPARE(received, (QList<QUrl>{QUrl(QStringLiteral("pelarvinde://auth/magic?token=abc")),
                                        QUrl(QStringLiteral("https://pelarvinde.app/j/t1"))}));

        QCOMPARE(ask(path, "activate\n"), QByteArray("ok\n"));
        QCOMPARE(ask(path, "link file:///etc/passwd\n"), QByteArray("refused\n"));
        QCOMPARE(ask(path, "open the pod bay doors\n"), QByteArray("refused\n"));
        QCOMPARE(received.size(), 2);
        QCOMPARE(activations.size(), 3);
        links.unlisten(id);

        // The socket is the user's alone.
        QCOMPARE(QFile::permissions(path) &
                     (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
    }

    void oversizedRequestIsDropped() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("links"));
        platform::DesktopAppLinks links(std::nullopt, path);
        QCOMPARE(links.claim(), platform::DesktopAppLinks::Claim::First);
        QList<QUrl> received;
        links.listen([&](const QUrl &url) { received << url; });
        const QByteArray answer =
            ask(path, "link pelarvinde://auth/magic?token=" + QByteArray(64 * 1024, 'a'));
        QVERIFY(!answer.startsWith("ok"));
        QVERIFY(received.isEmpty());
    }
};

PELARVINDE_TEST(DesktopPlatformTest)
#include "tst_desktopplatform.moc"
