/*
 * Checks that folders and files made through the helpers end up readable by their owner alone:
 * mode 700 for folders and 600 for files. The tests cover new paths under several umasks, existing
 * paths with wider modes, and a plain file standing where a folder is wanted. Each works in its
 * own temporary directory and reads the modes back from disk.
 */
#include "data/privatefiles.h"
#include "filemodes.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace testing;

class PrivateFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownerOnlyWhateverTheUmask_data() {
        QTest::addColumn<int>("mask");
        QTest::newRow("nothing masked") << 0;
        QTest::newRow("usual") << 022;
        QTest::newRow("strict") << 077;
        // Under this mask an ordinary mkdir would give 500, and the owner could not create the
        // next level inside it. The helper must still reach 700.
        QTest::newRow("owner write masked") << 0277;
    }
    void ownerOnlyWhateverTheUmask() {
        QFETCH(int, mask);
        // Created before the mask changes, so the temporary directory itself stays writable under
        // the strict rows.
        QTemporaryDir dir;
        const UmaskScope scope{mode_t(mask)};
        const QString deep = dir.filePath(QStringLiteral("a/b/c"));
        QVERIFY(makePrivateFolder(deep));
        // The folders in between count as well as the last one, since one call creates all three.
        for (const char *level : {"a", "a/b", "a/b/c"})
            QCOMPARE(modeOf(dir.filePath(QString::fromLatin1(level))), QStringLiteral("700"));

        QFile fresh(deep + QStringLiteral("/state.json"));
        QVERIFY(openPrivate(fresh, QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(fresh.write("{}"), qint64(2));
        fresh.close();
        QCOMPARE(modeOf(fresh.fileName()), QStringLiteral("600"));
    }

    // Folders and files an earlier run left open to others are closed when used again.
    void earlierOpenOnesAreClosed() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("store"));
        QVERIFY(QDir().mkdir(folder));
        // Qt keeps permissions as one hex digit per class, owner, user, group and other, so 0x7755
        // is the Unix mode 755.
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        const QString path = folder + QStringLiteral("/journal");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("one\n");
        }
        QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x6644)));
        QCOMPARE(modeOf(path), QStringLiteral("644"));

        QVERIFY(makePrivateFolder(folder));
        QCOMPARE(modeOf(folder), QStringLiteral("700"));
        QFile again(path);
        // Append keeps what is already there, so the final read also proves that tightening the
        // mode did not truncate or replace the file.
        QVERIFY(openPrivate(again, QIODevice::Append));
        again.write("two\n");
        again.close();
        QCOMPARE(modeOf(path), QStringLiteral("600"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("one\ntwo\n"));
    }

    void aFileInTheWayIsNoFolder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("taken"));
        QFile blocker(path);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!makePrivateFolder(path));
        // Also refused one level down, since a plain file cannot hold a folder.
        QVERIFY(!makePrivateFolder(path + QStringLiteral("/below")));
    }
};

PELARVINDE_TEST(PrivateFilesTest)
#include "tst_privatefiles.moc"
