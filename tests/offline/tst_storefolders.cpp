#include "offline/storefolders.h"
#include "testregistry.h"

#include <QDir>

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
        QTest::newRow("percent itself, so names stay apart") << "a%2Fb"
                                                             << "a%252Fb";
        QTest::newRow("spaces and non-ASCII") << "Zoë x"
                                              << "Zo%C3%AB%20x";
        QTest::newRow("backslash and colon") << "a\\b:c"
                                             << "a%5Cb%3Ac";
    }
    void segments() {
        QFETCH(QString, text);
        QFETCH(QString, segment);
        QCOMPARE(safePathSegment(text), segment);
        QVERIFY(isSafePathSegment(segment));
    }

    void accountFolders() {
        const QString root =
            QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral(".local/share/Pelarvinde/offline"));
        QCOMPARE(offlineRoot(), root);
        QCOMPARE(*offlineAccountFolder(QStringLiteral("u1")), root + QStringLiteral("/u1"));
        QCOMPARE(*offlineAccountFolder(QString()), root + QStringLiteral("/default"));
        QCOMPARE(*offlineAccountFolder(QStringLiteral("a/b")), root + QStringLiteral("/a%2Fb"));
        QVERIFY(!offlineAccountFolder(QStringLiteral(".")));
        QVERIFY(!offlineAccountFolder(QStringLiteral("..")));
    }

    void storedNamesThatCouldLeaveTheFolder() {
        for (const char *name : {"", ".", "..", "a/b", "..\\x", "é"})
            QVERIFY2(!isSafePathSegment(QString::fromUtf8(name)), name);
        QVERIFY(isSafePathSegment(QStringLiteral("d1-0190a1b2-c3d4-7e5f-8a9b-0123456789ab")));
    }
};

PELARVINDE_TEST(StoreFoldersTest)
#include "tst_storefolders.moc"
