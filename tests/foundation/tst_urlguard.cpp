// What the views may load: the application's own resources, local files and inline data,
// and over the network only what lies under the bases it is configured with; a picture
// named anywhere else, in an image, in styled text or behind a redirect, is never asked for.
#include "fakeservice.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"
#include "urlguard.h"
#include "widgets/map/tileservices.h"

#include <QQuickItem>
#include <QTest>

using testing::FakeReply;

class UrlGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatMayLoad_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("resource");
        QTest::addColumn<bool>("code");
        QTest::newRow("own resource") << "qrc:/Pelarvinde/x.png" << true << true;
        QTest::newRow("relative") << "icons/x.png" << true << true;
        QTest::newRow("image provider") << "image://globe-ring/1" << true << false;
        QTest::newRow("inline data") << "data:image/png;base64,iVBOR" << true << false;
        QTest::newRow("local file") << "file:///tmp/photo.jpg" << true << true;
        QTest::newRow("file on another machine") << "file://server/share/p.jpg" << false << false;
        QTest::newRow("the service") << "https://api.example.org/media/1/content" << true << false;
        QTest::newRow("the service in capitals") << "https://API.Example.org/media/1" << true << false;
        QTest::newRow("the service without TLS") << "http://api.example.org/media/1" << false << false;
        QTest::newRow("another port") << "https://api.example.org:8443/media/1" << false << false;
        QTest::newRow("a longer host") << "https://api.example.org.tracker.net/p.png" << false << false;
        QTest::newRow("the base as user name") << "https://api.example.org@tracker.net/p.png" << false << false;
        QTest::newRow("the base in the query") << "https://tracker.net/p.png?u=https://api.example.org" << false << false;
        QTest::newRow("under a base's path") << "https://tiles.example/maps/1/2/3" << true << false;
        QTest::newRow("beside a base's path") << "https://tiles.example/mapsmore/1" << false << false;
        QTest::newRow("out of a base's path") << "https://tiles.example/maps/../private/1" << false << false;
        QTest::newRow("another scheme") << "ftp://api.example.org/p.png" << false << false;
        QTest::newRow("a script") << "javascript:alert(1)" << false << false;
    }
    void whatMayLoad() {
        QFETCH(QString, address);
        QFETCH(bool, resource);
        QFETCH(bool, code);
        const QStringList bases{QStringLiteral("https://api.example.org"), QStringLiteral("https://tiles.example/maps")};
        QCOMPARE(urlguard::allowsResource(QUrl(address), bases), resource);
        QCOMPARE(urlguard::allowsCode(QUrl(address)), code);
    }

    // Pictures from the configured tiles load; one elsewhere, one in styled text and one
    // a configured address redirects to are never asked for.
    void theViewsLoadOnlyFromTheBases() {
        testing::FakeService own;
        testing::FakeService outside;
        QVERIFY(own.start());
        QVERIFY(outside.start());
        const QString streetWas = tileservices::streetTileBase();
        const QString imageryWas = tileservices::imageryBase();
        tileservices::setServiceBases(own.baseUrl().toString(), imageryWas);
        own.route("GET", "/p.png", FakeReply::text(200, testing::pngBytes(4, 4), "image/png"));
        own.route("GET", "/moved",
                  FakeReply::empty(302).withHeader("Location", outside.baseUrl().toString().toUtf8() + "/m.png"));
        outside.route("GET", "/{name}", FakeReply::text(200, testing::pngBytes(4, 4), "image/png"));

        testing::QmlHarness harness(QSize(400, 300));
        QQuickItem *root = harness.loadData(R"(
import QtQuick
Column {
    property string own
    property string outside
    Image { objectName: "own"; source: own + "/p.png" }
    Image { objectName: "elsewhere"; source: outside + "/o.png" }
    Image { objectName: "moved"; source: own + "/moved" }
    Text { textFormat: Text.RichText; text: '<img src="' + outside + '/r.png"> styled' }
}
)",
                                            {{QStringLiteral("own"), own.baseUrl().toString()},
                                             {QStringLiteral("outside"), outside.baseUrl().toString()}});
        QVERIFY2(root, qPrintable(harness.error()));
        QVERIFY(harness.waitFor([&] { return harness.property(QStringLiteral("own"), "status").toInt() == 1; }));
        QVERIFY(harness.waitFor([&] { return own.count("GET", QStringLiteral("/moved")) == 1; }));
        QVERIFY(!harness.waitFor([&] { return !outside.requests().isEmpty(); }, 1500));
        QVERIFY(outside.requests().isEmpty());
        QVERIFY(harness.property(QStringLiteral("elsewhere"), "status").toInt() != 1);
        QVERIFY(harness.property(QStringLiteral("moved"), "status").toInt() != 1);
        tileservices::setServiceBases(streetWas, imageryWas);
    }
};

PELARVINDE_TEST(UrlGuardTest)
#include "tst_urlguard.moc"
