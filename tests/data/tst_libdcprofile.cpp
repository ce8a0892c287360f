/*
 * Checks that sliceLibdcDump cuts a dump down to the one dive at a given index, or returns
 * nothing. A row gives the dump, the index and the exact bytes expected, with empty bytes standing
 * for no result. The comparison is on bytes, so everything outside the dives list has to come
 * through unchanged.
 */
#include "data/libdcprofile.h"
#include "testregistry.h"

class LibdcProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slicing_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("sliced"); // empty: none
        const QByteArray three =
            "{\"format\":\"pelarvinde.libdc/1\",\"dives\":[{\"n\":0},{\"n\":1},{\"n\":2}],\"model\":\"X\"}";
        // The odd blanks and the 1.50 would be lost if the dump were parsed and written anew, so
        // they show that the text is kept.
        const QByteArray one = "{ \"dives\" : [ {\"n\": 1.50} ] }";
        QTest::newRow("third of three, other keys in place")
            << three << 2
            << QByteArray("{\"format\":\"pelarvinde.libdc/1\",\"dives\":[{\"n\":2}],\"model\":\"X\"}");
        QTest::newRow("one dive comes back byte for byte") << one << 0 << one;
        QTest::newRow("index past the end") << three << 3 << QByteArray();
        QTest::newRow("negative index") << three << -1 << QByteArray();
        QTest::newRow("no dives list") << QByteArray("{\"dives\":{}}") << 0 << QByteArray();
        QTest::newRow("not an object") << QByteArray("[{\"dives\":[]}]") << 0 << QByteArray();
        QTest::newRow("not JSON") << QByteArray("dives") << 0 << QByteArray();
        QTest::newRow("malformed UTF-8")
            << QByteArray("{\"dives\":[{\"n\":\"\xC3\x28\"}]}") << 0 << QByteArray();
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"dives\":[{}]}") << 0 << QByteArray();
    }
    void slicing() {
        QFETCH(QByteArray, dump);
        QFETCH(int, index);
        QFETCH(QByteArray, sliced);
        const auto slice = sliceLibdcDump(dump, index);
        if (sliced.isEmpty()) {
            QVERIFY(!slice);
            return;
        }
        QVERIFY(slice);
        QCOMPARE(slice->bytes, sliced);
        // The slice holds a single dive, so its index is 0 whatever was asked for.
        QCOMPARE(slice->index, 0);
    }
};

PELARVINDE_TEST(LibdcProfileTest)
#include "tst_libdcprofile.moc"
