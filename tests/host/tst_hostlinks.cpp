/*
 * Checks how a second start of the host passes its link to the one already running, and what
 * happens after that one was killed. The host program and the probe library are copied into a
 * temporary folder, which also serves as home and runtime directory, so the hosts find each other
 * there and not in the developer's session. The tests follow events through the log that the probe
 * appends to: startFirst waits for a new "ready" line, runLater expects a quick clean exit, and
 * closeFirst ends the running host by a link of its own.
 */
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

// Real hosts in their own processes, with a stand-in library that writes down what the host
// hands it.
class HostLinksTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the copied host in the temporary folder; set in initTestCase, before a process is
    // prepared.
    QString m_host;

    // A log that does not exist yet reads as empty, so the polling tests can ask before the probe
    // has written its first line.
    QString log() const {
        QFile f(m_dir.filePath(QStringLiteral("probe.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList logLines() const { return log().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    void prepare(QProcess &p) const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PELARVINDE_PROBE_LOG"), m_dir.filePath(QStringLiteral("probe.log")));
        // Without the bus address the hosts are not pointed at the developer's session bus; the
        // private runtime directory above is what they have in common.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        p.setProcessEnvironment(env);
        p.setProgram(m_host);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    // Starts a host and waits until its library listens for links.
    void startFirst(QProcess &first, const QStringList &arguments) {
        // The log is appended to, so an earlier host's "ready" may still be in it. After a killed
        // first host the count is already 1, and the next start has to bring it to 2.
        const int readyBefore = int(logLines().count(QStringLiteral("ready")));
        prepare(first);
        first.setArguments(arguments);
        first.start();
        QVERIFY(first.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(int(logLines().count(QStringLiteral("ready"))), readyBefore + 1, 20000);
    }

    // A later start: it must end by itself, with 0.
    void runLater(const QStringList &arguments) {
        QProcess later;
        prepare(later);
        later.setArguments(arguments);
        later.start();
        QVERIFY(later.waitForFinished(15000));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
    }

    // The close link travels the same way as other links, through a later start, so this also
    // shows that the running host still receives them.
    void closeFirst(QProcess &first) {
        runLater({QStringLiteral("pelarvinde://probe/close")});
        QVERIFY(first.waitForFinished(15000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QDir dir(m_dir.path());
        QVERIFY(dir.mkpath(QStringLiteral("run")) && dir.mkpath(QStringLiteral("home")));
        // A runtime directory is expected to be accessible to its owner alone (mode 0700), which
        // mkpath does not ensure.
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The host loads the library that lies beside it.
        m_host = dir.filePath(QStringLiteral("Pelarvinde"));
        QVERIFY(QFile::copy(QStringLiteral(PELARVINDE_HOST_PROGRAM), m_host));
        QVERIFY(QFile::copy(QStringLiteral(PELARVINDE_PROBE_LIBRARY), dir.filePath(QStringLiteral("libApp.so"))));
    }

    // Each test starts with an empty log, which the exact line counts and link lists depend on.
    void init() { QFile::remove(m_dir.filePath(QStringLiteral("probe.log"))); }

    void secondStartHandsItsLinkToTheFirst() {
        QProcess first;
        startFirst(first, {QStringLiteral("pelarvinde://auth/verify?token=first")});
        QVERIFY(logLines().contains(QStringLiteral("initial pelarvinde://auth/verify?token=first")));

        runLater({QStringLiteral("pelarvinde://auth/magic?token=abc")});
        QTRY_VERIFY_WITH_TIMEOUT(logLines().contains(QStringLiteral("link pelarvinde://auth/magic?token=abc")),
                                 10000);
        // Web links pass too; which hosts count is the application's business.
        runLater({QStringLiteral("https://elsewhere.example/j/xyz")});
        QTRY_VERIFY_WITH_TIMEOUT(logLines().contains(QStringLiteral("link https://elsewhere.example/j/xyz")), 10000);
        // A start without a link, or with an argument that is no link, only asks for the window.
        runLater({});
        runLater({QStringLiteral("file:///etc/passwd")});
        runLater({QStringLiteral("--not-a-link")});

        closeFirst(first);
        // The exact list, in order, proves that the three starts without a usable link delivered
        // none. The "initial" line does not contain "link " and so is filtered out.
        const QStringList links = logLines().filter(QStringLiteral("link "));
        QCOMPARE(links, QStringList({QStringLiteral("link pelarvinde://auth/magic?token=abc"),
                                     QStringLiteral("link https://elsewhere.example/j/xyz"),
                                     QStringLiteral("link pelarvinde://probe/close")}));
        // One "ready" means that none of the later starts ran the application library itself.
        QCOMPARE(logLines().count(QStringLiteral("ready")), 1);
    }

    void startWithoutLinkHasNoInitialLink() {
        QProcess first;
        startFirst(first, {QStringLiteral("--not-a-link")});
        QVERIFY(logLines().contains(QStringLiteral("initial none")));
        closeFirst(first);
    }

    void anInstanceThatDiedLeavesNoStaleChannel() {
        QProcess first;
        startFirst(first, {});
        ::kill(pid_t(first.processId()), SIGKILL);
        // SIGKILL leaves the host no chance to tidy up, so whatever it had put into the runtime
        // directory is still there when the next one starts.
        QVERIFY(first.waitForFinished(5000));

        // The next start runs the application itself, and later starts reach it.
        QProcess next;
        startFirst(next, {});
        runLater({QStringLiteral("pelarvinde://auth/reset?token=r1")});
        QTRY_VERIFY_WITH_TIMEOUT(logLines().contains(QStringLiteral("link pelarvinde://auth/reset?token=r1")), 10000);
        closeFirst(next);
    }
};

PELARVINDE_TEST(HostLinksTest)
#include "tst_hostlinks.moc"
