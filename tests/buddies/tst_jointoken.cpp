// A typed or pasted join link or code gives its token, or nothing the service is sent.
#include "features/buddies/joining/jointoken.h"
#include "testregistry.h"

#include <QTest>

// Runs two functions that turn pasted text into a join token. The table feeds
// buddyJoinTokenFromScan, which returns an optional and refuses what cannot be a token;
// extractJoinToken is called directly and returns a plain string. The rows fix the accepted length
// at 8 to 256 characters.
class JoinTokenTest : public QObject {
    Q_OBJECT
private slots:
    void pasted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token"); // empty: refused
        const QString t = QStringLiteral("Ab3_k-9Zq");
        QTest::newRow("bare") << t << t;
        QTest::newRow("bare, padded") << QStringLiteral("  ") + t + QStringLiteral("\n") << t;
        QTest::newRow("https path with query and fragment")
            << QStringLiteral("https://pelarvinde.app/j/") + t + QStringLiteral("?x=1#top") << t;
        QTest::newRow("http query join") << QStringLiteral("http://pelarvinde.app/welcome?join=") + t << t;
        QTest::newRow("path ends in /j/") << QStringLiteral("https://pelarvinde.app/j/") << QString();
        QTest::newRow("other scheme") << QStringLiteral("pelarvinde://app/j/") + t << QString();
        QTest::newRow("ftp") << QStringLiteral("FTP://pelarvinde.app/j/") + t << QString();
        QTest::newRow("no scheme, trailing slash") << QStringLiteral("pelarvinde.app/j/") + t + QStringLiteral("/") << t;
        QTest::newRow("white space inside") << QStringLiteral("Ab3_k 9Zq") << QString();
        QTest::newRow("seven") << QStringLiteral("abcdefg") << QString();
        QTest::newRow("eight") << QStringLiteral("abcdefgh") << QStringLiteral("abcdefgh");
        QTest::newRow("256") << QString(256, QLatin1Char('a')) << QString(256, QLatin1Char('a'));
        QTest::newRow("257") << QString(257, QLatin1Char('a')) << QString();
        // The lower limit of eight also holds for a token cut out of a link.
        QTest::newRow("five after j in a link") << QStringLiteral("https://pelarvinde.app/j/abcde") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void pasted() {
        QFETCH(QString, text);
        QFETCH(QString, token);
        const auto got = buddyJoinTokenFromScan(text);
        if (token.isEmpty()) {
            // A refusal must be an empty optional; the message shows the token that was wrongly
            // accepted.
            QVERIFY2(!got, qPrintable(got.value_or(QString())));
        } else {
            // QVERIFY returns from the test on failure, so the optional is not dereferenced while
            // empty.
            QVERIFY(got);
            QCOMPARE(*got, token);
        }
    }

    void extracted() {
        // The last /j/ counts, so the earlier "b" is not taken, and the outer spaces and the
        // closing slash are dropped.
        QCOMPARE(extractJoinToken(QStringLiteral(" a/j/b/j/tok123456/ ")), QStringLiteral("tok123456"));
        // One character is enough here: the length limits are not applied at this level.
        QCOMPARE(extractJoinToken(QStringLiteral("x?y#z")), QStringLiteral("x"));
        QCOMPARE(extractJoinToken(QStringLiteral("  ")), QString());
    }
};

PELARVINDE_TEST(JoinTokenTest)
#include "tst_jointoken.moc"
