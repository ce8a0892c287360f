#include "fakeplatform.h"
#include "offline/fileofflinestore.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

class CrashSafetyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A writer killed at random moments, again and again on the same store: every load
    // must read a whole state, holding each write confirmed as stored and none confirmed
    // as removed.
    void killedWritersNeverLoseConfirmedWrites() {
        testing::FakePlatform platform;
        QTemporaryDir root;
        const QString dir = root.filePath(QStringLiteral("acct"));
        QRandomGenerator random(20260101);
        QSet<QString> present;
        int confirmedChanges = 0;
        constexpr int iterations = 200;
        for (int i = 0; i < iterations; ++i) {
            QProcess writer;
            writer.start(QStringLiteral(STORE_WRITER),
                         {dir, root.path(), QString::number(random.generate())});
            QVERIFY2(writer.waitForStarted(5000), "the writer did not start");
            QByteArray out;
            QElapsedTimer ready;
            ready.start();
            while (!out.startsWith("R") && ready.elapsed() < 10000) {
                writer.waitForReadyRead(100);
                out += writer.readAllStandardOutput();
            }
            QVERIFY2(out.startsWith("R"), "the writer did not load its store");
            // On a loaded machine a fixed delay can end before the first write; wait for one
            // confirmed change, then kill at a random moment after it.
            while (!out.contains("\nA ") && !out.contains("\nD ") && ready.elapsed() < 20000) {
                writer.waitForReadyRead(20);
                out += writer.readAllStandardOutput();
            }
            QThread::usleep(random.bounded(0, 30000));
            writer.kill();
            QVERIFY(writer.waitForFinished(5000));
            out += writer.readAllStandardOutput();

            QSet<QString> removed;
            QSet<QString> uncertain;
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
                    removed.insert(id);
                    ++confirmedChanges;
                }
            }

            const auto store = std::make_shared<FileOfflineStore>(dir, root.path());
            testing::await(store->load());
            QVERIFY2(!store->loadedDamaged(), qPrintable(QStringLiteral("iteration %1").arg(i)));
            QSet<QString> onDisk;
            for (const auto &op : store->outbox()) {
                onDisk.insert(op->id);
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
            // What is on disk now is what the next writer starts from.
            present = onDisk;
        }
        QVERIFY(QDir(dir).entryList({QStringLiteral("state.json.damaged-*")}).isEmpty());
        // The kills met writers that had confirmed changes, not only idle ones.
        QVERIFY(confirmedChanges >= iterations);
    }
};

PELARVINDE_TEST(CrashSafetyTest)
#include "tst_crashsafety.moc"
