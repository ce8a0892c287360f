/*
 * Loads QML thumbnails and strips in an off-the-page harness and checks what they show and when
 * they ask the fake service for content. Two channels are observed: the request count per media
 * id, and the "shows" property, which names what a thumb currently displays. A fetch test needs
 * its route served and the views' context installed before the QML loads. Positive results are
 * awaited, while an expected absence of fetches gets a fixed pause and then a count.
 */
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "viewrig.h"
#include "widgets/media/mediaviews.h"

#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

// The views fetch with the fixture's client and token.
MediaViewsContext fixtureContext(ApiFixture &f, QString token = QStringLiteral("tok")) {
    // The client is looked up through a reference to the fixture at call time, so the fixture has
    // to outlive the context. The token is captured by value, so it may be a temporary.
    return MediaViewsContext{[&f] { return f.api.get(); }, [token] { return token; }};
}

// One route pattern answers for whatever id is asked for, always with a real 16 by 16 PNG. A count
// of zero therefore means that the view did not ask, not that the service had nothing to give.
void servePhotos(ApiFixture &f) {
    f.fake.route("GET", "/media/{id}/content", FakeReply::text(200, pngBytes(16, 16), "image/png"));
}

// Counts requests by the concrete path, for example /media/near/content, which is how a test tells
// one thumb's fetches from another's.
int fetchesOf(ApiFixture &f, const char *id) {
    return f.fake.count("GET", QStringLiteral("/media/%1/content").arg(QLatin1String(id)));
}

} // namespace

// Qt Test runs the private slots as separate tests. Within a slot the order of the locals matters:
// fixture, then context scope, then harness. They are destroyed in reverse, so the views go before
// the context and client they fetch with.
class ThumbViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The viewport is 600 px high, so at rest its lower edge is at 600. The thumb at 850 is 250 px
    // below it and fetches; the one at 950 is 350 px below and must wait.
    void fetchesWithin300PixelsOfTheVisibleList() {
        ApiFixture f;
        servePhotos(f);
        MediaViewsContextScope scope(fixtureContext(f));
        QmlHarness harness(QSize(400, 600));
        QVERIFY2(harness.loadData(
                     "import QtQuick\nimport Pelarvinde\n"
                     "Flickable { id: list; objectName: 'list'; anchors.fill: parent; contentHeight: 3000\n"
                     " LibraryMediaThumb { y: 850; mediaId: 'near'; contentType: 'image/jpeg'; size: 72 }\n"
                     " LibraryMediaThumb { y: 950; mediaId: 'far'; contentType: 'image/jpeg'; size: 72 }\n"
                     " LibraryMediaThumb { y: 0; mediaId: 'clip'; contentType: 'video/mp4'; size: 72 }\n"
                     "}"),
                 qPrintable(harness.error()));
        QVERIFY(harness.waitFor([&] { return fetchesOf(f, "near") == 1; }));
        QVERIFY(harness.waitForShown(QStringLiteral("library-media-thumb-near")));
        QVERIFY(harness.waitFor([&] {
            return harness.property(QStringLiteral("library-media-thumb-near"), "shows").toString() ==
                   QLatin1String("picture");
        }));
        // No condition can signal that a fetch will not happen, so the test allows 200 ms for a
        // wrong one to arrive before it counts.
        QTest::qWait(200);
        QCOMPARE(fetchesOf(f, "far"), 0);
        // A video never fetches and shows its placeholder.
        QCOMPARE(fetchesOf(f, "clip"), 0);
        QCOMPARE(harness.property(QStringLiteral("library-media-thumb-clip"), "shows").toString(),
                 QStringLiteral("video"));
        // The bearer token goes with the service's own media route.
        QCOMPARE(f.fake.requests().constFirst().header("Authorization"), QByteArray("Bearer tok"));

        // Scrolled 60 px, the second comes within reach.
        harness.root()->setProperty("contentY", 60);
        // With contentY at 60 the lower edge is at 660, and 950 - 660 = 290 is under the 300 px
        // limit. The count for the first thumb must stay at 1, since scrolling may not fetch again
        // what is already loaded.
        QVERIFY(harness.waitFor([&] { return fetchesOf(f, "far") == 1; }));
        QCOMPARE(fetchesOf(f, "near"), 1);
    }

    // Covers the same reach sideways, then a thumb that is handed its bytes and so has nothing to
    // ask the service for.
    void aHorizontalListMeasuresAlongItsWidthAndCarriedBytesNeverFetch() {
        ApiFixture f;
        servePhotos(f);
        MediaViewsContextScope scope(fixtureContext(f));
        QmlHarness harness(QSize(600, 300));
        // The large cacheBuffer makes the list create delegates well past its visible 600 px.
        // Without it k and l might not exist at all, and their zero counts would say nothing about
        // the distance rule. With 100 px items, j starts at 900, exactly 300 px past the edge, so
        // the limit is inclusive; k starts at 1000 and is out.
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                  "ListView { anchors.fill: parent; orientation: ListView.Horizontal\n"
                                  " model: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l']\n"
                                  " cacheBuffer: 2000\n"
                                  " delegate: LibraryMediaThumb { required property string modelData\n"
                                  "  mediaId: modelData; contentType: 'image/png'; size: 100 } }"),
                 qPrintable(harness.error()));
        // 600 px wide: items starting up to 900 px fetch (a to j), those beyond do not.
        QVERIFY(harness.waitFor([&] { return fetchesOf(f, "j") == 1; }));
        QTest::qWait(200);
        QCOMPARE(fetchesOf(f, "a"), 1);
        QCOMPARE(fetchesOf(f, "k"), 0);
        QCOMPARE(fetchesOf(f, "l"), 0);

        // This thumb sits at the origin of its own window, well within reach, and the context with
        // its token is still installed. The carried bytes are thus the one reason for it not to
        // fetch.
        QmlHarness carried(QSize(300, 300));
        QVERIFY(carried.loadData(
            "import QtQuick\nimport Pelarvinde\n"
            "LibraryMediaThumb { objectName: 'own'; mediaId: 'own'; contentType: 'image/png'; size: 72 }",
            {{QStringLiteral("carriedBytes"), pngBytes(8, 8)}}));
        QTest::qWait(200);
        QCOMPARE(fetchesOf(f, "own"), 0);
        QCOMPARE(carried.property(QStringLiteral("library-media-thumb-own"), "shows").toString(),
                 QStringLiteral("picture"));
    }

    // The thumb is in view and the route would answer, so the null token alone holds the fetch
    // back. The thumb then stays on its photo placeholder instead of reporting a broken picture.
    void withoutATokenNothingIsFetched() {
        ApiFixture f;
        servePhotos(f);
        MediaViewsContextScope scope(fixtureContext(f, QString()));
        QmlHarness harness(QSize(300, 300));
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "LibraryMediaThumb { mediaId: 'm1'; contentType: 'image/jpeg'; size: 40 }"));
        QTest::qWait(200);
        QCOMPARE(fetchesOf(f, "m1"), 0);
        QCOMPARE(harness.property(QStringLiteral("library-media-thumb-m1"), "shows").toString(),
                 QStringLiteral("photo"));
    }

    // Needs no fixture or context, because the thumbs get their bytes directly and the strip's
    // items are not service media. The root's two aliases let loadData hand bytes to the inner
    // thumbs by name.
    void bytesThumbsAndStripTiles() {
        QmlHarness harness(QSize(600, 300));
        QVERIFY2(harness.loadData(
                     "import QtQuick\nimport Pelarvinde\n"
                     "Item { property alias good: good.bytes; property alias bad: bad.bytes\n"
                     " Row { BytesThumb { id: good; objectName: 'good'; size: 40 }\n"
                     "  BytesThumb { id: bad; objectName: 'bad'; size: 39 }\n"
                     "  BytesThumb { objectName: 'none'; size: 40 }\n"
                     "  VideoPlaceholder { objectName: 'narrow'; tileWidth: 49 }\n"
                     "  VideoPlaceholder { objectName: 'wide'; tileWidth: 50 } }\n"
                     " MediaStrip { objectName: 'strip'; y: 100; width: 600; keyPrefix: 'taxon-photo'\n"
                     "  items: ['placeholder:x', 'data:image/png', 'https://example.org/a.MOV?x=1'] } }",
                     {{QStringLiteral("good"), pngBytes(10, 10)},
                      {QStringLiteral("bad"), QByteArray("not a picture")}}),
                 qPrintable(harness.error()));
        QVERIFY(harness.waitFor([&] {
            return harness.property(QStringLiteral("good"), "shows").toString() == QLatin1String("picture");
        }));
        // Bytes that are present but do not decode give "broken", while a thumb that got no bytes
        // gives "photo". The two cases must stay distinct.
        QVERIFY(harness.waitFor([&] {
            return harness.property(QStringLiteral("bad"), "shows").toString() == QLatin1String("broken");
        }));
        QCOMPARE(harness.property(QStringLiteral("none"), "shows").toString(), QStringLiteral("photo"));
        QQuickItem *good = harness.find(QStringLiteral("good"));
        QQuickItem *bad = harness.find(QStringLiteral("bad"));
        // The symbol size steps with the tile size, and the test pins both sides of each step: a
        // 40 px thumb has a 22 px symbol and a 39 px one has 18.
        QCOMPARE(
            good->findChild<QQuickItem *>(QStringLiteral("bytes-thumb-symbol"))->property("size").toDouble(),
            22.0);
        QCOMPARE(
            bad->findChild<QQuickItem *>(QStringLiteral("bytes-thumb-symbol"))->property("size").toDouble(),
            18.0);
        // The video placeholder has its own step, between a tile width of 49 (symbol 20) and 50
        // (symbol 32).
        QCOMPARE(harness.property(QStringLiteral("narrow"), "symbolSize").toDouble(), 20.0);
        QCOMPARE(harness.property(QStringLiteral("wide"), "symbolSize").toDouble(), 32.0);

        // The checks below read the tiles once without waiting, so the strip must have built its
        // cells first.
        QVERIFY(harness.waitForShown(QStringLiteral("taxon-photo-0")));
        QQuickItem *strip = harness.find(QStringLiteral("strip"));
        // isVisible() also takes hidden ancestors into account, so a part inside a hidden parent
        // counts as not shown. A cell or part that does not exist gives false as well.
        const auto shownIn = [&](int i, const char *part) {
            QQuickItem *cell = harness.find(QStringLiteral("taxon-photo-%1").arg(i));
            QQuickItem *child = cell ? cell->findChild<QQuickItem *>(QString::fromLatin1(part)) : nullptr;
            return child && child->isVisible();
        };
        QVERIFY(shownIn(0, "media-thumb-tile"));
        QVERIFY(shownIn(1, "media-thumb-tile")); // a data address without a comma
        QVERIFY(!shownIn(1, "video-placeholder"));
        // The video is recognised by its file extension although that is in capitals and followed
        // by a query.
        QVERIFY(shownIn(2, "video-placeholder"));
        QVERIFY(!shownIn(2, "media-thumb-tile"));
        // Cell 1 starting at x = 128 fixes the distance from one tile's start to the next.
        QCOMPARE(harness.find(QStringLiteral("taxon-photo-1"))->x(), 128.0);
        // The strip is held as a plain QQuickItem, so the signal is named as a string and looked
        // up in the meta-object at run time.
        QSignalSpy opened(strip, SIGNAL(openItem(int)));
        QVERIFY(harness.click(QStringLiteral("taxon-photo-2")));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toInt(), 2);

        // A screen reader hears which item of how many each tile is, and presses it.
        const auto heard = [&](int i) {
            return testing::nameAScreenReaderHears(harness.find(QStringLiteral("taxon-photo-%1").arg(i)));
        };
        // The spoken number counts from 1 while the keys and openItem count from 0: tile 0 is
        // heard as 1 of 3, tile 2 as 3 of 3.
        QCOMPARE(heard(0), UiCopy::t("mediaStripItem", {{QStringLiteral("kind"), UiCopy::t("photo")},
                                                         {QStringLiteral("number"), QStringLiteral("1")},
                                                         {QStringLiteral("count"), QStringLiteral("3")}}));
        QCOMPARE(heard(2), UiCopy::t("mediaStripItem", {{QStringLiteral("kind"), UiCopy::t("video")},
                                                         {QStringLiteral("number"), QStringLiteral("3")},
                                                         {QStringLiteral("count"), QStringLiteral("3")}}));
        // The accessible press must take the same path as a click, so the spy goes from one entry
        // to two and the new entry carries index 1.
        QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(harness.find(QStringLiteral("taxon-photo-1")));
        QVERIFY(tile && tile->actionInterface());
        tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last().first().toInt(), 1);
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file has
// its meta-object code compiled as part of that same file. Qt Test finds the slots through it.
PELARVINDE_TEST(ThumbViewsTest)
#include "tst_thumbviews.moc"
