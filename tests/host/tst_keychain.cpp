/*
 * Runs the storage and sign-in probes as child processes against a D-Bus session bus started for
 * this test, and judges them by their output and by the files left under a temporary home.
 * initTestCase starts the bus and builds the environment that the children share. The first two
 * tests find no Secret Service on that bus and expect refusals, with the secret in no file and in
 * no diagnostics. The last one starts gnome-keyring on the same bus, waits for its name and
 * expects the item to come back and then to be gone.
 */
#include "testregistry.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A session bus of our own, with no service that D-Bus could start on demand.
constexpr const char *busConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// Every file under `root` whose bytes contain `needle`.
QStringList filesHolding(const QString &root, const QByteArray &needle) {
    QStringList found;
    // Hidden entries have to be asked for: .config, .cache and .local are just where a secret
    // would land, and QDirIterator leaves them out by default.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // A file that cannot be opened is passed over, so the list covers what this user can read.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) found << f.fileName();
    }
    return found;
}

} // namespace

// The host's secure storage in its own processes, on a private session bus: without a Secret
// Service every call fails and no file anywhere under HOME holds the secret; with one, the
// item goes there and comes back.
class KeychainTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Lives from initTestCase to cleanupTestCase; the probes and the keyring daemon reach each
    // other through it.
    QProcess m_bus;
    QString m_busAddress;
    QProcessEnvironment m_env;

    // Returns the probe's output lines, four for a complete run. After 60 s the process is killed
    // and a single "timed out" line comes back, so a comparison fails with a readable reason;
    // `diagnostics` is left untouched then. It may be null when the caller has no use for stderr.
    QStringList probe(const QString &key, const QString &value, QString *diagnostics) {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral(PELARVINDE_KEYCHAIN_PROBE), {key, value});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {QStringLiteral("timed out")};
        }
        if (diagnostics) *diagnostics = QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // A skip in initTestCase skips the whole class, since no test here makes sense without the
        // private bus.
        if (dbus.isEmpty()) QSKIP("dbus-daemon is not installed (scripts/setup installs it)");
        QDir(m_dir.path()).mkpath(QStringLiteral("home/.local/share"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Fills the single %1 with the temporary folder, where the daemon then creates its socket.
        config.write(QString::fromLatin1(busConfig).arg(m_dir.path()).toUtf8());
        config.close();
        // --nofork keeps the daemon as our direct child, so that terminate() in cleanupTestCase
        // reaches it. The address goes to stdout (descriptor 1), where the lines below read it.
        m_bus.start(dbus, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        // Waits for a complete line, as readLine could otherwise return half an address. The
        // socket's name is chosen by the daemon, so the address is not known before.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_busAddress.isEmpty());

        const QString home = m_dir.filePath(QStringLiteral("home"));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        m_env.insert(QStringLiteral("HOME"), home);
        // The XDG folders are set explicitly under the temporary home. Values inherited from the
        // session would send files elsewhere, where filesHolding does not look.
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        // Keeps the children away from the developer's X display.
        m_env.remove(QStringLiteral("DISPLAY"));
    }

    void cleanupTestCase() {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void withoutSecretServiceNothingIsStored() {
        const QString secret = QStringLiteral("rt-9f3c2a-never-on-disk");
        QString diagnostics;
        const QStringList steps = probe(QStringLiteral("refresh_token"), secret, &diagnostics);
        // Checked first because at(0) to at(2) below need those entries to exist; a timed-out
        // probe returns one line.
        QCOMPARE(steps.size(), 4);
        QVERIFY2(steps.at(0).startsWith(QLatin1String("write 0 ")), qPrintable(steps.at(0)));
        // Unreadable, not "no item": the caller must not take it for an empty store.
        QVERIFY2(steps.at(1).startsWith(QLatin1String("read 0 ")), qPrintable(steps.at(1)));
        QVERIFY2(steps.at(2).startsWith(QLatin1String("remove 0 ")), qPrintable(steps.at(2)));
        // Several operations fail in this run, yet the message is expected once: it is given per
        // process, not per call.
        QCOMPARE(diagnostics.count(QStringLiteral("secure storage unavailable")), 1);
        QVERIFY(!diagnostics.contains(secret));
        QCOMPARE(filesHolding(m_dir.filePath(QStringLiteral("home")), secret.toUtf8()), QStringList());
    }

    void withoutSecretServiceSignInLastsForTheRunOnly() {
        const QString secret = QStringLiteral("rt-5d1e-signed-in-never-on-disk");
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral(PELARVINDE_SIGNIN_PROBE), {secret});
        QVERIFY(p.waitForFinished(60000));
        const QString diagnostics = QString::fromUtf8(p.readAllStandardError());
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The pair is the point of the test: the sign-in succeeds although the storage refuses the
        // token, and reading it back finds nothing.
        QCOMPARE(lines, (QStringList{QStringLiteral("signed-in 1"), QStringLiteral("kept 0")}));
        QVERIFY(!diagnostics.contains(secret));
        QCOMPARE(filesHolding(m_dir.filePath(QStringLiteral("home")), secret.toUtf8()), QStringList());
    }

    // The service is started inside this test and not in initTestCase, so the tests above see a
    // bus without one. Qt Test runs the slots in the order of their declaration.
    void withSecretServiceTheItemRoundTrips() {
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty()) QSKIP("gnome-keyring is not installed (scripts/setup installs it)");
        QProcess daemon;
        daemon.setProcessEnvironment(m_env);
        daemon.start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        QVERIFY(daemon.waitForStarted());
        daemon.write("test-keyring-password");
        // With --unlock the daemon reads the keyring password from stdin up to its end, so the
        // channel has to be closed before it goes on.
        daemon.closeWriteChannel();
        // The service is there once its name is taken on the bus.
        QProcess ask;
        bool up = false;
        // A started process does not mean a reachable service, so the bus itself is asked who owns
        // the name: up to 100 times, with 100 ms between the questions.
        for (int i = 0; i < 100 && !up; ++i) {
            ask.setProcessEnvironment(m_env);
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                       QStringLiteral("string:org.freedesktop.secrets")});
            ask.waitForFinished(5000);
            up = ask.readAllStandardOutput().contains("boolean true");
            if (!up) QTest::qWait(100);
        }
        QVERIFY2(up, "the Secret Service did not come up");

        // The value has quotes and braces but no line break; probe() splits the output at line
        // breaks, so one inside the value would add a step.
        const QString secret = QStringLiteral("{\"access_token\":\"at-77\",\"refresh_token\":\"rt-77\"}");
        QString diagnostics;
        const QStringList steps = probe(QStringLiteral("session_snapshot"), secret, &diagnostics);
        // The daemon is stopped before the comparisons, because a failing one leaves the function
        // at once.
        daemon.terminate();
        daemon.waitForFinished(5000);
        // The probe prints "%s %d %s", so a step without detail ends in a space: "write 1 " and
        // "remove 1 ". The last read gives "-", which means readable and without an item, unlike
        // the "read 0" of the first test.
        QCOMPARE(steps, QStringList({QStringLiteral("write 1 "), QStringLiteral("read 1 ") + secret,
                                     QStringLiteral("remove 1 "), QStringLiteral("read 1 -")}));
        QVERIFY(!diagnostics.contains(QStringLiteral("secure storage unavailable")));
    }
};

PELARVINDE_TEST(KeychainTest)
#include "tst_keychain.moc"
