/*
 * Tests plain functions that turn media addresses into something loadable, without a client or a
 * network. They resolve a value against the API's base, strip a size suffix from an image name,
 * list the addresses to try in turn, and decide whether a request needs the bearer token. Most
 * checks come from tables, where an empty expected string stands for no result.
 */
#include "api/media/mediaurls.h"
#include "testregistry.h"

#include <QTest>

namespace {
// The table-driven tests fetch a local variable of the same name, which hides this one inside
// them, so a row can bring its own base.
const QString base = QStringLiteral("https://api.example.org");
}

class MediaUrlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolve_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("resolved"); // empty: nothing to load
        QTest::newRow("blanks") << base << "   "
                                << "";
        // The leading blank shows that trimming comes before the check for the placeholder prefix.
        QTest::newRow("placeholder") << base << " placeholder:diver"
                                     << "";
        QTest::newRow("asset, trimmed") << base << "  asset:images/logo.png "
                                        << "asset:images/logo.png";
        QTest::newRow("inline data") << base << "data:image/png;base64,AAAA"
                                     << "data:image/png;base64,AAAA";
        QTest::newRow("no scheme takes the base's") << base << "//cdn.example.net/a.jpg"
                                                    << "https://cdn.example.net/a.jpg";
        QTest::newRow("relative path under the base")
            << base << "/media/m1/content?variant=card"
            << "https://api.example.org/media/m1/content?variant=card";
        // A loopback address is of no use on another device, so scheme, host and port are taken
        // from the base, while path, query and fragment stay. The base names no port, and its
        // scheme's default 443 is written out.
        QTest::newRow("loopback moves to the base")
            << base << "http://localhost:8000/media/m1/content?variant=thumb#x"
            << "https://api.example.org:443/media/m1/content?variant=thumb#x";
        // The numeric loopback address is treated like "localhost", and its port 9 gives way to
        // the 8080 of the base.
        QTest::newRow("loopback with an explicit base port") << "http://svc.example.org:8080"
                                                             << "http://127.0.0.1:9/a.png"
                                                             << "http://svc.example.org:8080/a.png";
        // With a loopback base nothing is moved, and even the differing port 9000 is kept.
        QTest::newRow("loopback base keeps loopback") << "http://localhost:8000"
                                                      << "http://localhost:9000/a.png"
                                                      << "http://localhost:9000/a.png";
        // Another host keeps its http scheme here. Trying https is left to remoteImageFallbacks.
        QTest::newRow("other host as it is") << base << "http://photos.example.net/a.jpg"
                                             << "http://photos.example.net/a.jpg";
    }
    void resolve() {
        QFETCH(QString, base);
        QFETCH(QString, value);
        QFETCH(QString, resolved);
        const auto got = resolveRemoteUrl(value, base);
        if (resolved.isEmpty())
            QVERIFY2(!got, qPrintable(got.value_or(QString())));
        else
            QCOMPARE(got.value_or(QStringLiteral("<none>")), resolved);
    }

    void absentValue() {
        QVERIFY(!resolveRemoteUrl(std::nullopt, base));
        QVERIFY(remoteImageFallbacks(std::nullopt, base).isEmpty());
        QVERIFY(remoteImageFallbacks(QStringLiteral("placeholder:x"), base).isEmpty());
    }

    void sizeSuffix_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("stripped");
        // The "-300x200" directly before the extension is removed and the query is kept.
        QTest::newRow("with query") << "https://x.org/wp/reef-300x200.jpg?v=2"
                                    << "https://x.org/wp/reef.jpg?v=2";
        QTest::newRow("without query") << "https://x.org/reef-1024x768.png"
                                       << "https://x.org/reef.png";
        QTest::newRow("no suffix") << "https://x.org/reef.jpg"
                                   << "";
        // The last path segment is "b", so a size in an earlier segment is left alone.
        QTest::newRow("size not at the end") << "https://x.org/a-10x10.jpg/b"
                                             << "";
        QTest::newRow("upper-case x is no size") << "https://x.org/a-10X10.jpg"
                                                 << "";
    }
    void sizeSuffix() {
        QFETCH(QString, url);
        QFETCH(QString, stripped);
        const auto got = stripWpImageSize(url);
        QCOMPARE(got.value_or(QString()), stripped);
    }

    void fallbacks() {
        // The order matters, as these are tried in turn: the full name over https, then as given,
        // then without the size suffix over http and last over https.
        QCOMPARE(remoteImageFallbacks(QStringLiteral("http://x.org/reef-300x200.jpg?v=1"), base),
                 (QStringList{QStringLiteral("https://x.org/reef-300x200.jpg?v=1"),
                              QStringLiteral("http://x.org/reef-300x200.jpg?v=1"),
                              QStringLiteral("http://x.org/reef.jpg?v=1"),
                              QStringLiteral("https://x.org/reef.jpg?v=1")}));
        // An https address without a suffix has no alternatives, and the list must not repeat it.
        QCOMPARE(remoteImageFallbacks(QStringLiteral("https://x.org/reef.jpg"), base),
                 QStringList{QStringLiteral("https://x.org/reef.jpg")});
        QCOMPARE(remoteImageFallbacks(QStringLiteral("https://x.org/reef-3x2.jpg"), base),
                 (QStringList{QStringLiteral("https://x.org/reef-3x2.jpg"),
                              QStringLiteral("https://x.org/reef.jpg")}));
    }

    // The token goes along only if scheme, host and port match the base and the path is a content
    // endpoint under the base path. A looser match would send the token to a server that is not
    // the API.
    void bearerOnlyForTheOwnContentEndpoint_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("needsAuth");
        QTest::newRow("own content") << base << "https://api.example.org/media/m1/content?variant=card"
                                     << true;
        QTest::newRow("relative content") << base << "/media/m1/content" << true;
        // An explicit 443 equals the port that https implies, so the ports must be compared by
        // their effective value and not as text.
        QTest::newRow("explicit default port")
            << base << "https://api.example.org:443/media/m1/content" << true;
        QTest::newRow("own, not content") << base << "https://api.example.org/media/m1/url" << false;
        QTest::newRow("other host") << base << "https://cdn.example.net/media/m1/content" << false;
        // The base is a textual prefix of this address, so only a comparison of the whole host
        // tells them apart.
        QTest::newRow("host that only starts alike")
            << base << "https://api.example.org.evil.net/media/m1/content" << false;
        QTest::newRow("other scheme") << base << "http://api.example.org/media/m1/content" << false;
        QTest::newRow("other port") << base << "https://api.example.org:8443/media/m1/content" << false;
        QTest::newRow("under the base path") << "https://x.org/api"
                                             << "https://x.org/api/media/m/content" << true;
        // "/api" is a textual prefix of "/apix", so the base path has to end at a segment
        // boundary.
        QTest::newRow("beside the base path") << "https://x.org/api"
                                              << "https://x.org/apix/media/m/content" << false;
    }
    void bearerOnlyForTheOwnContentEndpoint() {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QFETCH(bool, needsAuth);
        QCOMPARE(mediaUrlNeedsAuth(address, base), needsAuth);
    }
};

PELARVINDE_TEST(MediaUrlsTest)
#include "tst_mediaurls.moc"
