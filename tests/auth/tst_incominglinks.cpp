/*
 * Runs incoming addresses through two parsers and compares the results with tables.
 * AuthMailLink::fromUri has to give a kind and a token for a mail link, joinTokenOfLink a token
 * for a join link. Each data method fills the table that the test method of the same name reads,
 * one row per run. An empty text in the deciding column, kind for mail links and token for join
 * links, marks an address that must be turned down.
 */
#include "auth/incominglinks.h"
#include "testregistry.h"

#include <QTest>

class IncomingLinksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mailLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("kind"); // empty: not a mail link
        QTest::addColumn<QString>("token");

        QTest::newRow("own scheme, kind as path") << QStringLiteral("pelarvinde://auth/magic?token=abc")
                                                  << QStringLiteral("magic") << QStringLiteral("abc");
        // The fragment is read like a query here, so both values are found although the address
        // has no path segment and no query.
        QTest::newRow("own scheme, kind and token in the fragment")
            << QStringLiteral("pelarvinde://auth#kind=magic&token=t1") << QStringLiteral("magic")
            << QStringLiteral("t1");
        // The segment open is no kind, so the kind parameter decides.
        QTest::newRow("own scheme, other first segment, kind parameter")
            << QStringLiteral("pelarvinde://auth/open?kind=verify&token=v2") << QStringLiteral("verify")
            << QStringLiteral("v2");
        // Path and query equal those of the first row; the host join instead of auth is enough to
        // refuse the link.
        QTest::newRow("own scheme, another host") << QStringLiteral("pelarvinde://join/magic?token=abc")
                                                  << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("web, a/verify with the token in the fragment")
            << QStringLiteral("https://pelarvinde.app/a/verify#token=v3") << QStringLiteral("verify")
            << QStringLiteral("v3");
        QTest::newRow("web, kind and token as parameters")
            << QStringLiteral("https://pelarvinde.app/x?kind=reset&token=r4") << QStringLiteral("reset")
            << QStringLiteral("r4");
        // Compare the next row: a fragment such as /start is a route and must not be taken for a
        // token, while plain9 as a whole is one.
        QTest::newRow("web, a/magic with a route fragment and no token")
            << QStringLiteral("https://pelarvinde.app/a/magic#/start") << QStringLiteral("")
            << QStringLiteral("");
        QTest::newRow("web, a/magic with a plain fragment")
            << QStringLiteral("https://pelarvinde.app/a/magic#plain9") << QStringLiteral("magic")
            << QStringLiteral("plain9");
        // Mail links are read on x.example too, whereas a join link must name the app's own host.
        QTest::newRow("web, the fragment's token wins")
            << QStringLiteral("https://x.example/a/reset?token=q#token=f") << QStringLiteral("reset")
            << QStringLiteral("f");
        // The %20 decodes to a space, which trims to nothing, so the query's q is used.
        QTest::newRow("web, a blank fragment token falls back to the query")
            << QStringLiteral("https://x.example/a/reset?token=q#token=%20") << QStringLiteral("reset")
            << QStringLiteral("q");
        QTest::newRow("web, trimmed values")
            << QStringLiteral("https://x.example/p?kind=%20magic%20&token=%20t%20") << QStringLiteral("magic")
            << QStringLiteral("t");
        QTest::newRow("web, no kind") << QStringLiteral("https://pelarvinde.app/a/login?token=t")
                                      << QStringLiteral("") << QStringLiteral("");
        // Path and query would do for a web link; the scheme alone rules it out.
        QTest::newRow("a file address")
            << QStringLiteral("file:///a/magic?token=t") << QStringLiteral("") << QStringLiteral("");
    }
    void mailLinks() {
        QFETCH(QString, link);
        QFETCH(QString, kind);
        QFETCH(QString, token);
        const auto mail = AuthMailLink::fromUri(QUrl(link));
        QCOMPARE(mail.has_value(), !kind.isEmpty());
        // A refused link has no value to look into, so its token column is not compared.
        if (!mail) return;
        QCOMPARE(mail->kind, kind);
        QCOMPARE(mail->token, token);
    }

    void joinLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("token"); // empty: not a join link

        QTest::newRow("parameter") << QStringLiteral("https://pelarvinde.app/?join=abc")
                                   << QStringLiteral("abc");
        QTest::newRow("path after j")
            << QStringLiteral("https://www.pelarvinde.app/j/xyz") << QStringLiteral("xyz");
        // QUrl lowercases the host while parsing, so case there must not matter.
        QTest::newRow("host in any case")
            << QStringLiteral("https://WWW.Pelarvinde.App/j/xyz") << QStringLiteral("xyz");
        QTest::newRow("plain http") << QStringLiteral("http://pelarvinde.app/?join=abc")
                                    << QStringLiteral("abc");
        QTest::newRow("a foreign host")
            << QStringLiteral("https://evil.example/?join=abc") << QStringLiteral("");
        // The host begins with the app's own name but belongs to another domain, so a comparison
        // of the beginning would not be enough.
        QTest::newRow("a look-alike host")
            << QStringLiteral("https://pelarvinde.app.evil.example/j/abc") << QStringLiteral("");
        // Host and path are those of a valid web link; only the scheme differs.
        QTest::newRow("own scheme") << QStringLiteral("pelarvinde://pelarvinde.app/j/abc")
                                    << QStringLiteral("");
        QTest::newRow("no token") << QStringLiteral("https://pelarvinde.app/j") << QStringLiteral("");
        QTest::newRow("blank parameter")
            << QStringLiteral("https://pelarvinde.app/?join=%20") << QStringLiteral("");
    }
    void joinLinks() {
        QFETCH(QString, link);
        QFETCH(QString, token);
        const auto found = joinTokenOfLink(QUrl(link));
        // A missing result becomes a null QString, which compares equal to the empty text of the
        // refused rows.
        QCOMPARE(found.value_or(QString()), token);
    }
};

PELARVINDE_TEST(IncomingLinksTest)
#include "tst_incominglinks.moc"
