#include "fakeplatform.h"
#include "offline/fileofflinestore.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The run's seed and number of kills: PELARVINDE_CRASH_SEED and
// PELARVINDE_CRASH_ITERATIONS, 20260101 and 200 when unset. As one of the shards CTest
// runs side by side (PELARVINDE_SHARD "k/n"), shard k takes the seed plus k - 1 and an
// n-th of the kills. A long run sets a larger count.
struct Plan {
    quint32 seed = 20260101;
    int iterations = 200;
};

Plan plan() {
    Plan p;
    bool ok = false;
    if (const quint32 seed = qEnvironmentVariable("PELARVINDE_CRASH_SEED").toUInt(&ok); ok) p.seed = seed;
    if (const int n = qEnvironmentVariableIntValue("PELARVINDE_CRASH_ITERATIONS", &ok); ok && n > 0)
        p.iterations = n;
    const QStringList shard = qEnvironmentVariable("PELARVINDE_SHARD").split(QLatin1Char('/'));
    const int k = shard.size() == 2 ? shard[0].toInt() : 0;
    const int of = shard.size() == 2 ? shard[1].toInt() : 0;
    if (k >= 1 && of >= k) {
        p.seed += quint32(k - 1);
        p.iterations = (p.iterations + of - 1) / of;
    }
    return p;
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A writer killed at random moments, again and again on the same store: every load
    // must read a whole state, holding each write confirmed as stored, none confirmed as
    // removed and none twice, each with the status it was last confirmed to have.
    void killedWritersNeverLoseConfirmedWrites() {
        testing::FakePlatform platform;
        QTemporaryDir root;
        const QString dir = root.filePath(QStringLiteral("acct"));
        const Plan run = plan();
        qInfo("seed %u, %d kills", run.seed, run.iterations);
        QRandomGenerator random(run.seed);
        QSet<QString> present;
        QSet<QString> failed; // of the present ones
        int confirmedChanges = 0;
        const int iterations = run.iterations;
        // One server forks every writer (a kill costs a fork, not a program start).
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral(STORE_WRITER), {QStringLiteral("--serve")});
        QVERIFY2(server.waitForStarted(5000), "the writer server did not start");
        const auto answer = [&server](const QByteArray &command) {
            server.write(command + '\n');
            QElapsedTimer waited;
            waited.start();
            while (!server.canReadLine() && waited.elapsed() < 30000)
                server.waitForReadyRead(100);
            return server.readLine().trimmed();
        };
        const QString outPath = root.filePath(QStringLiteral("writer.out"));
        const auto readOut = [&outPath] {
            QFile file(outPath);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        for (int i = 0; i < iterations; ++i) {
            QFile::remove(outPath);
            const QByteArray started =
                answer("run\t" + dir.toLocal8Bit() + '\t' + root.path().toLocal8Bit() + '\t' +
                       QByteArray::number(random.generate()) + '\t' + outPath.toLocal8Bit());
            QVERIFY2(started.startsWith("S "), "the writer did not start");
            QByteArray out;
            QElapsedTimer ready;
            ready.start();
            // Generous: a sanitized writer on a loaded machine can take many seconds to start.
            while (!out.startsWith("R") && ready.elapsed() < 30000) {
                QThread::usleep(500);
                out = readOut();
            }
            QVERIFY2(out.startsWith("R"), "the writer did not load its store");
            // On a loaded machine a fixed delay can end before the first write; wait for one
            // confirmed change, then kill at a random moment after it.
            while (!out.contains("\nA ") && !out.contains("\nD ") && ready.elapsed() < 40000) {
                QThread::usleep(500);
                out = readOut();
            }
            QThread::usleep(random.bounded(0, 30000));
            QCOMPARE(answer("kill\t" + started.mid(2)), "K " + started.mid(2));
            out = readOut();

            QSet<QString> removed;
            QSet<QString> uncertain;
            QSet<QString> statusUncertain;
            for (const QByteArray &line : out.split('\n')) {
                const QString id = QString::fromUtf8(line.mid(2));
                if (line.startsWith("A ")) {
                    present.insert(id);
                    ++confirmedChanges;
                } else if (line.startsWith("d ")) {
                    uncertain.insert(id);
                } else if (line.startsWith("D ")) {
                    uncertain.remove(id);
                    present.remove(id);
                    failed.remove(id);
                    removed.insert(id);
                    ++confirmedChanges;
                } else if (line.startsWith("f ") || line.startsWith("p ")) {
                    statusUncertain.insert(id);
                } else if (line.startsWith("F ") || line.startsWith("P ")) {
                    statusUncertain.remove(id);
                    if (line.startsWith("F "))
                        failed.insert(id);
                    else
                        failed.remove(id);
                    ++confirmedChanges;
                }
            }

            const auto store = std::make_shared<FileOfflineStore>(dir, root.path());
            testing::await(store->load());
            QVERIFY2(!store->loadedDamaged(), qPrintable(QStringLiteral("iteration %1").arg(i)));
            QSet<QString> onDisk;
            QSet<QString> failedOnDisk;
            for (const auto &op : store->outbox()) {
                QVERIFY2(!onDisk.contains(op->id),
                         qPrintable(QStringLiteral("iteration %1 holds %2 twice").arg(i).arg(op->id)));
                onDisk.insert(op->id);
                if (op->isFailed()) failedOnDisk.insert(op->id);
                if (op->fileName)
                    QVERIFY2(testing::await(store->readBytes(op)).value_or(QByteArray()).size() == 4096,
                             qPrintable(op->id));
            }
            for (const auto &id : present)
                if (!uncertain.contains(id))
                    QVERIFY2(onDisk.contains(id),
                             qPrintable(QStringLiteral("iteration %1 lost %2").arg(i).arg(id)));
            for (const auto &id : removed)
                QVERIFY2(!onDisk.contains(id),
                         qPrintable(QStringLiteral("iteration %1 revived %2").arg(i).arg(id)));
            for (const auto &id : onDisk)
                if (!statusUncertain.contains(id))
                    QVERIFY2(failed.contains(id) == failedOnDisk.contains(id),
                             qPrintable(QStringLiteral("iteration %1 lost the status of %2").arg(i).arg(id)));
            // What is on disk now is what the next writer starts from.
            present = onDisk;
            failed = failedOnDisk;
        }
        server.closeWriteChannel();
        QVERIFY(server.waitForFinished(5000));
        QCOMPARE(server.exitCode(), 0);
        QVERIFY(QDir(dir).entryList({QStringLiteral("state.json.damaged-*")}).isEmpty());
        // The kills met writers that had confirmed changes, not only idle ones.
        QVERIFY(confirmedChanges >= iterations);
    }
};

PELARVINDE_TEST(CrashSafetyTest)
#include "tst_crashsafety.moc"
