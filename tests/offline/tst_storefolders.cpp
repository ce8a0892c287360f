/*
 * Checks how an account id becomes the folder of its offline store. The id is escaped into a
 * single path segment, the root follows XDG_DATA_HOME or falls back to a place below HOME, and
 * stores found under the home folder are moved across once. EnvironmentScope redirects those
 * variables for one test, while write and read lay out and inspect the store files.
 */
#include "offline/storefolders.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Sets an environment variable for the life of the object; an empty value unsets it.
class EnvironmentScope {
public:
    // The old state is captured in the initialiser list, before the body changes the variable.
    EnvironmentScope(const char *name, const QString &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name)) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentScope() {
        // An unset variable and one set to nothing both leave m_old empty, so m_had decides
        // whether to put back an empty value or remove the variable.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, perhaps after another scope had set it.
    EnvironmentScope(const EnvironmentScope &) = delete;
    EnvironmentScope &operator=(const EnvironmentScope &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

void write(const QString &path, const QByteArray &bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes are flushed when the file closes on leaving the function, so a read after this
    // call sees them.
    file.write(bytes);
}

QByteArray read(const QString &path) {
    QFile file(path);
    // A marker text instead of empty bytes, so a missing file cannot pass for an empty one in a
    // comparison.
    if (!file.open(QIODevice::ReadOnly)) return "(missing)";
    return file.readAll();
}

} // namespace

class StoreFoldersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void segments_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("segment");
        QTest::newRow("kept as is") << "ana.de-vries_2@example.org"
                                    << "ana.de-vries_2@example.org";
        QTest::newRow("slashes") << "../../etc"
                                 << "..%2F..%2Fetc";
        // The id a/b becomes a%2Fb. If the percent sign were kept, the id a%2Fb would land in that
        // same folder; escaped as %25 it becomes a%252Fb.
        QTest::newRow("percent itself, so names stay apart") << "a%2Fb"
                                                             << "a%252Fb";
        // Escapes are per UTF-8 byte, so the one letter ë gives two of them, C3 and AB.
        QTest::newRow("spaces and non-ASCII") << "Zoë x"
                                              << "Zo%C3%AB%20x";
        QTest::newRow("backslash and colon") << "a\\b:c"
                                             << "a%5Cb%3Ac";
    }
    void segments() {
        QFETCH(QString, text);
        QFETCH(QString, segment);
        QCOMPARE(safePathSegment(text), segment);
        // The escaper and the checker must agree: whatever the first produces here, the second
        // accepts.
        QVERIFY(isSafePathSegment(segment));
    }

    void accountFolders() {
        QTemporaryDir dir;
        EnvironmentScope xdg("XDG_DATA_HOME", dir.path());
        const QString root = QDir(dir.path()).filePath(QStringLiteral("Pelarvinde/offline"));
        QCOMPARE(offlineRoot(), root);
        QCOMPARE(*offlineAccountFolder(QStringLiteral("u1")), root + QStringLiteral("/u1"));
        QCOMPARE(*offlineAccountFolder(QString()), root + QStringLiteral("/default"));
        QCOMPARE(*offlineAccountFolder(QStringLiteral("a/b")), root + QStringLiteral("/a%2Fb"));
        // Dots are not escaped, so these two ids would name the root itself and its parent. They
        // get no folder at all.
        QVERIFY(!offlineAccountFolder(QStringLiteral(".")));
        QVERIFY(!offlineAccountFolder(QStringLiteral("..")));
    }

    void theRootFollowsTheDataFolder_data() {
        QTest::addColumn<QString>("data"); // XDG_DATA_HOME below the temporary folder; "" unset
        QTest::addColumn<QString>("root"); // below the temporary folder
        QTest::newRow("data folder set") << "data"
                                         << "data/Pelarvinde/offline";
        QTest::newRow("not set") << ""
                                 << "home/.local/share/Pelarvinde/offline";
        QTest::newRow("relative: not honoured") << "relative"
                                                << "home/.local/share/Pelarvinde/offline";
    }
    void theRootFollowsTheDataFolder() {
        QFETCH(QString, data);
        QFETCH(QString, root);
        QTemporaryDir dir;
        EnvironmentScope home("HOME", dir.filePath(QStringLiteral("home")));
        // An empty value makes EnvironmentScope unset the variable. The relative case must not go
        // through dir.filePath, which would turn it into an absolute path.
        EnvironmentScope xdg("XDG_DATA_HOME", data.isEmpty()        ? QString()
                                              : data == u"relative" ? QStringLiteral("relative/data")
                                                                    : dir.filePath(data));
        QCOMPARE(offlineRoot(), dir.filePath(root));
    }

    void storesOfTheHomeFolderMoveToTheDataFolderOnce() {
        QTemporaryDir dir;
        EnvironmentScope home("HOME", dir.filePath(QStringLiteral("home")));
        EnvironmentScope xdg("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")));
        const QString old = dir.filePath(QStringLiteral("home/.local/share/Pelarvinde/offline"));
        const QString fresh = dir.filePath(QStringLiteral("data/Pelarvinde/offline"));
        write(old + QStringLiteral("/u1/state.json"), "one");
        write(old + QStringLiteral("/u1/blobs/b1"), "bytes");
        write(old + QStringLiteral("/u2/state.json"), "two, older");
        write(fresh + QStringLiteral("/u2/state.json"), "two");

        // Asking for one account's folder is enough to set off the move, which takes the whole u1
        // folder, blobs included.
        QCOMPARE(*offlineAccountFolder(QStringLiteral("u1")), fresh + QStringLiteral("/u1"));
        QCOMPARE(read(fresh + QStringLiteral("/u1/state.json")), QByteArray("one"));
        QCOMPARE(read(fresh + QStringLiteral("/u1/blobs/b1")), QByteArray("bytes"));
        QVERIFY(!QFileInfo::exists(old + QStringLiteral("/u1")));
        // An account with a store in both places keeps both; nothing is overwritten.
        QCOMPARE(read(fresh + QStringLiteral("/u2/state.json")), QByteArray("two"));
        QCOMPARE(read(old + QStringLiteral("/u2/state.json")), QByteArray("two, older"));

        // Once: a store that turns up in the old place later stays there.
        write(old + QStringLiteral("/u3/state.json"), "three");
        // The answer is the new folder even though the only u3 store lies in the old one, because
        // the move has already been done.
        QCOMPARE(*offlineAccountFolder(QStringLiteral("u3")), fresh + QStringLiteral("/u3"));
        QVERIFY(QFileInfo::exists(old + QStringLiteral("/u3/state.json")));
    }

    void storedNamesThatCouldLeaveTheFolder() {
        // Besides empty names, dot names and both kinds of separator, a raw é is refused: an
        // escaped segment would never contain one.
        for (const char *name : {"", ".", "..", "a/b", "..\\x", "é"})
            QVERIFY2(!isSafePathSegment(QString::fromUtf8(name)), name);
        QVERIFY(isSafePathSegment(QStringLiteral("d1-0190a1b2-c3d4-7e5f-8a9b-0123456789ab")));
    }
};

PELARVINDE_TEST(StoreFoldersTest)
#include "tst_storefolders.moc"
