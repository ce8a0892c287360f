/*
 * Checks what avatars, avatar stacks and photo frames show and where their pictures come from, by
 * loading small QML snippets and reading the items' properties. A fake service answers the media
 * requests, and its log tells which variants were asked for, in what order and with which headers.
 * The media tests install a context holding the fixture's client and a token before the QML loads,
 * wait for the picture, then compare the log. The avatar cache and the tile service bases are
 * shared beyond one test, so tests that depend on them clear or restore them.
 */
#include "apifixture.h"
#include "media/avatarcache.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "viewrig.h"
#include "widgets/media/mediaviews.h"
#include "widgets/map/tileservices.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QTest>
#include <memory>

using namespace testing;

namespace {

// The client is looked up through the fixture at the time of the call, so the fixture has to
// outlive the context. The token is copied into its function; an empty one gives a context without
// a token, which a photo frame case below relies on.
MediaViewsContext avatarContext(ApiFixture &f, QString token = QStringLiteral("tok")) {
    return MediaViewsContext{[&f] { return f.api.get(); }, [token] { return token; }};
}

// Gives an empty string when the query has no variant, and the two helpers below sort requests by
// that.
QString variantOf(const FakeRequest &request) {
    return request.query.queryItemValue(QStringLiteral("variant"));
}

// The client's fetches of a variant; a picture loaded directly names none.
QStringList mediaAsked(ApiFixture &f) {
    // Log order and repeats are kept, so callers can check the order of the fallbacks. Other query
    // items are dropped: a fetch of /media/c1/content with v=2 and variant=thumb is listed as
    // "/media/c1/content?thumb".
    QStringList asked;
    for (const FakeRequest &request : f.fake.requests())
        if (!variantOf(request).isEmpty()) asked << request.path + QLatin1Char('?') + variantOf(request);
    return asked;
}

// Covers the requests that reached the fake service; a load from another host is not in this log.
// A log without direct loads gives true.
bool directLoadsCarryNoToken(ApiFixture &f) {
    for (const FakeRequest &request : f.fake.requests())
        if (variantOf(request).isEmpty() && request.hasHeader("Authorization")) return false;
    return true;
}

} // namespace

class AvatarViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Loads three avatars through a repeater and one stack, then changes the stack's people from
    // outside through the alias properties. Setting the names after loading makes the repeater
    // build the avatars, so they are looked up only after settling.
    void initialsAndStackWidths() {
        QmlHarness harness(QSize(400, 200));
        QVERIFY2(harness.loadData(
                     "import QtQuick\nimport Pelarvinde\n"
                     "Item { property alias names: repeater.model; property alias stack: stack.people\n"
                     " Row { Repeater { id: repeater; PersonAvatar {\n"
                     "   required property string modelData; required property int index\n"
                     "   objectName: 'avatar-' + index; name: modelData; radius: 20 } } }\n"
                     " PersonAvatarStack { id: stack; objectName: 'stack'; y: 60; firstKey: "
                     "'logbook-dive-buddy-d1' } }"),
                 qPrintable(harness.error()));
        harness.root()->setProperty("names",
                                    QStringList{QStringLiteral("   "), QStringLiteral("ana"), QString()});
        harness.settle();
        // A name of blanks and an empty name both fall back to "D", while "ana" gives its first
        // letter in upper case. With a radius of 20 the letter is 17 px high.
        const QStringList initials{QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("D")};
        for (int i = 0; i < initials.size(); ++i) {
            QQuickItem *avatar = harness.find(QStringLiteral("avatar-%1").arg(i));
            QVERIFY(avatar);
            auto *initial = avatar->findChild<QQuickItem *>(QStringLiteral("person-avatar-initial"));
            QCOMPARE(initial->property("text").toString(), initials.at(i));
            QCOMPARE(initial->property("font").value<QFont>().pixelSize(), 17);
        }

        const auto person = [](const char *name) {
            return QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)}};
        };
        // One person takes 27 px and three take 66.6, so the two further pictures add 19.8 px
        // apiece: 27 + 2 × 19.8 = 66.6. No people means no width at all.
        const QList<QPair<QVariantList, double>> stacks{
            {{person("a"), person("b"), person("c")}, 66.6}, {{person("a")}, 27.0}, {{}, 0.0}};
        for (const auto &[people, width] : stacks) {
            harness.root()->setProperty("stack", people);
            harness.settle();
            // qFuzzyCompare is relative and cannot match against zero, so 1 is added to both sides
            // for the sake of the empty stack.
            QVERIFY(
                qFuzzyCompare(1 + harness.property(QStringLiteral("stack"), "width").toDouble(), 1 + width));
        }
        // The stack was left empty by the last case. Filling it again makes an item named by
        // firstKey appear.
        harness.root()->setProperty("stack", QVariantList{person("a"), person("b")});
        QVERIFY(harness.waitForShown(QStringLiteral("logbook-dive-buddy-d1")));
    }

    // Compares an avatar without a photo, which stays inert, with one that has a photo and a media
    // id. Tapping the second pushes a viewer page, and the viewer tries the card variant before
    // the original.
    void aTappableAvatarOpensTheLargestPictureItFinds() {
        ApiFixture f;
        const QByteArray original = pngBytes(30, 30, Qt::yellow);
        // Anything but the original is answered with a 500, which forces the viewer past its first
        // choice. The original is a yellow 30 × 30 picture, so it cannot be mistaken for the 8 × 8
        // bytes the avatar already holds.
        f.fake.route("GET", "/media/av9/content", [original](const FakeRequest &r) {
            return variantOf(r) == QLatin1String("original") ? FakeReply::text(200, original, "image/png")
                                                             : FakeReply::empty(500);
        });
        MediaViewsContextScope scope(avatarContext(f));
        QmlHarness harness(QSize(600, 500));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(
            &navigator, "TappablePersonAvatar { objectName: 'plain'; name: 'Ana' }\n"
                        "TappablePersonAvatar { objectName: 'photo'; x: 100; name: 'Ana'; mediaId: 'av9' }"));
        QVERIFY(harness.waitForShown(QStringLiteral("plain")));
        // Gives the avatar its photo by hand, so it can be tapped without a fetch of its own
        // picture beforehand.
        harness.find(QStringLiteral("photo"))->setProperty("bytes", pngBytes(8, 8));
        // Without a photo: no button, and a click does nothing.
        QVERIFY(!harness.property(QStringLiteral("plain"), "opens").toBool());
        // The click itself succeeds because the item is there to be hit; it is the navigator's
        // depth that shows nothing was opened.
        QVERIFY(harness.click(QStringLiteral("plain")));
        // A page pushed a little later would still be caught, since the depth is read after this
        // pause.
        QTest::qWait(100);
        QCOMPARE(navigator.depth(), 0);

        QVERIFY(harness.property(QStringLiteral("photo"), "opens").toBool());
        QVERIFY(harness.click(QStringLiteral("photo")));
        QVERIFY(harness.waitFor([&] { return navigator.depth() == 1; }));
        // The viewer's state hangs on the frame item as a property, which exists once the page has
        // been pushed; hence the wait for the depth first.
        auto *viewer = harness.find(QStringLiteral("site-photo-viewer-frame"))
                           ->property("viewer")
                           .value<MediaViewerState *>();
        QVERIFY(viewer);
        // The card failed; the original is shown.
        QCOMPARE(viewer->items().constFirst().url,
                 QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(original.toBase64()));
        QStringList variants = mediaAsked(f);
        variants.removeDuplicates(); // the media cache tries a failing variant more than once
        QCOMPARE(variants, QStringList({QStringLiteral("/media/av9/content?card"),
                                        QStringLiteral("/media/av9/content?original")}));
    }

    // Shows a media avatar and a remote circle photo side by side. The avatar's fetches go to the
    // fake service with the bearer token, the circle's load goes to a separate local host, and
    // that host's recorded request head must hold no authorization.
    void mediaAvatarsCarryTheTokenAndOtherPicturesDoNot() {
        ApiFixture f;
        // A picture of av1 left over in the shared cache would let the avatar show without a
        // request, and the expected list of variants would not match.
        avatarCache().clear();
        // The thumb is a success with an empty body, not an error status, so the avatar has to
        // judge the bytes and not just the status.
        f.fake.route("GET", "/media/av1/content", [](const FakeRequest &r) {
            return variantOf(r) == QLatin1String("card") ? FakeReply::text(200, pngBytes(12, 12), "image/png")
                                                         : FakeReply::text(200, "", "image/png");
        });
        PictureHost elsewhere;
        QVERIFY(elsewhere.listening());
        // A base the application loads pictures from, though not the service's.
        const QString streetWas = tileservices::streetTileBase();
        const QString imageryWas = tileservices::imageryBase();
        tileservices::setServiceBases(elsewhere.address(QString()), imageryWas);
        // A shared_ptr runs its deleter even for a null pointer, so the old bases come back on
        // leaving the test, including when a failed QVERIFY returns early. Being declared before
        // the harness, it is destroyed after it, and the QML is gone by the time the bases change.
        const std::shared_ptr<void> basesBack(nullptr, [streetWas, imageryWas](void *) {
            tileservices::setServiceBases(streetWas, imageryWas);
        });
        MediaViewsContextScope scope(avatarContext(f));
        QmlHarness harness(QSize(400, 200));
        QVERIFY2(harness.loadData(
                     "import QtQuick\nimport Pelarvinde\n"
                     "Row { property alias remote: circle.url\n"
                     " MediaPersonAvatar { objectName: 'media-avatar'; mediaId: 'av1'; name: 'Bo' }\n"
                     " RemoteCirclePhoto { id: circle; objectName: 'circle'; color: 'teal' } }",
                     {{QStringLiteral("remote"), elsewhere.address(QStringLiteral("/pictures/p.png"))}}),
                 qPrintable(harness.error()));
        // An empty "thumb" answer moves on to the "card" picture.
        QVERIFY(harness.waitFor(
            [&] { return harness.property(QStringLiteral("media-avatar"), "hasPhoto").toBool(); }));
        QCOMPARE(mediaAsked(f), QStringList({QStringLiteral("/media/av1/content?thumb"),
                                             QStringLiteral("/media/av1/content?card")}));
        // Both variant fetches are checked, so the fallback carries the token as well as the first
        // attempt.
        for (const FakeRequest &request : f.fake.requests())
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        // The two pictures load independently, so the avatar being ready says nothing about the
        // circle; its request needs a wait of its own.
        QVERIFY(harness.waitFor([&] { return elsewhere.heads.size() == 1; }));
        QVERIFY(elsewhere.heads.constFirst().startsWith("GET /pictures/p.png "));
        // Header names are case-insensitive, so the whole head is lowered before the search.
        QVERIFY(!elsewhere.heads.constFirst().toLower().contains("authorization"));

        // A second avatar of the same media id shows at once without asking again.
        f.fake.clearLog();
        QmlHarness again(QSize(200, 200));
        QVERIFY(again.loadData("import QtQuick\nimport Pelarvinde\nMediaPersonAvatar { mediaId: 'av1' }"));
        // Read straight after loading, without waiting: the photo has to come out of the cache
        // during creation. The pause that follows catches a request sent late.
        QVERIFY(again.root()->property("hasPhoto").toBool());
        QTest::qWait(50);
        QVERIFY(f.fake.requests().isEmpty());
    }

    // An avatar whose media id comes later, or changes, shows the photo of the id it has
    // now; an empty id shows the initials again.
    void aMediaAvatarFollowsItsMediaId() {
        // Walks one avatar through no id, a first id, a second id and an empty id, checking its
        // photo after each step.
        ApiFixture f;
        avatarCache().clear();
        f.fake.route("GET", "/media/{id}/content", [](const FakeRequest &r) {
            // The two ids get pictures of different sizes, 24 × 12 and 12 × 12, so their bytes
            // differ and the test can tell which one is shown.
            const bool wide = r.path.contains(QLatin1String("av-wide"));
            return FakeReply::text(200, pngBytes(wide ? 24 : 12, 12), "image/png");
        });
        MediaViewsContextScope scope(avatarContext(f));
        QmlHarness harness(QSize(200, 200));
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                  "MediaPersonAvatar { objectName: 'media-avatar'; name: 'Bo' }"),
                 qPrintable(harness.error()));
        QTest::qWait(50);
        QVERIFY(!harness.property(QStringLiteral("media-avatar"), "hasPhoto").toBool());
        QVERIFY(f.fake.requests().isEmpty());
        harness.root()->setProperty("mediaId", QStringLiteral("av-square"));
        QVERIFY(harness.waitFor(
            [&] { return harness.property(QStringLiteral("media-avatar"), "hasPhoto").toBool(); }));
        const QByteArray square = harness.root()->property("bytes").toByteArray();
        harness.root()->setProperty("mediaId", QStringLiteral("av-wide"));
        // hasPhoto cannot serve here because it was already true for the first id. Comparing bytes
        // waits for the actual change, and a moment with no bytes in between does not count as
        // one.
        QVERIFY(harness.waitFor([&] {
            const QByteArray shown = harness.root()->property("bytes").toByteArray();
            return !shown.isEmpty() && shown != square;
        }));
        harness.root()->setProperty("mediaId", QString());
        QVERIFY(harness.waitFor(
            [&] { return !harness.property(QStringLiteral("media-avatar"), "hasPhoto").toBool(); }));
    }

    // Runs the same frame over four addresses. A service address with a token is fetched by the
    // client as a thumb; one without a token, or an address elsewhere, is handed to the cover as a
    // plain URL; a blank address gives no photo.
    void photoFramesFetchTheThumbOnlyForServiceAddressesWithAToken() {
        ApiFixture f;
        f.fake.route("GET", "/media/{id}/content", FakeReply::text(200, pngBytes(20, 12), "image/png"));
        // The v=2 makes this an address with a query of its own, to which the variant still has to
        // be added.
        const QString own = f.fake.baseUrl().toString() + QStringLiteral("/media/c1/content?v=2");
        // The expected outcome of one address: asked lists the client's fetches, hasPhoto tells
        // whether the frame counts as having a picture, and useUrl whether the cover loads the
        // address itself.
        struct Case {
            const char *name;
            QString url;
            QString token;
            QStringList asked;
            bool hasPhoto;
            bool useUrl;
        };
        const QList<Case> cases{
            {"service address with a token",
             own,
             QStringLiteral("tok"),
             {QStringLiteral("/media/c1/content?thumb")},
             true,
             false},
            {"service address without a token", own, QString(), {}, true, true},
            {"another site",
             QStringLiteral("https://pictures.example.org/reef.jpg"),
             QStringLiteral("tok"),
             {},
             true,
             true},
            {"no address", QStringLiteral("  "), QStringLiteral("tok"), {}, false, false},
        };
        for (const Case &c : cases) {
            // The fixture is shared by all cases. Without emptying both, requests of an earlier
            // case would be counted again, and cached bytes could hide a fetch.
            f.fake.clearLog();
            f.api->mediaBytesCache().clear();
            MediaViewsContextScope scope(avatarContext(f, c.token));
            QmlHarness harness(QSize(400, 200));
            QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                      "LogbookPhotoFrame { width: 300; height: 80; accent: 'orange' }",
                                      {{QStringLiteral("photoUrl"), c.url}}),
                     qPrintable(harness.error()));
            QObject *cover = harness.root()->property("cover").value<QObject *>();
            // Only a case that expects a fetch has bytes to wait for; the others get just the
            // pause below, long enough for an unwanted request to show up.
            if (!c.asked.isEmpty())
                QVERIFY2(harness.waitFor([&] { return !cover->property("bytes").toByteArray().isEmpty(); }),
                         c.name);
            QTest::qWait(50);
            QCOMPARE(mediaAsked(f), c.asked);
            QVERIFY2(harness.root()->property("hasPhoto").toBool() == c.hasPhoto, c.name);
            QVERIFY2(cover->property("useUrl").toBool() == c.useUrl, c.name);
            const QColor text = harness.root()->property("primaryText").value<QColor>();
            // The text is white exactly when there is a photo behind it, so the blank address must
            // give some other colour.
            QVERIFY2((text == QColor(Qt::white)) == c.hasPhoto, c.name);
            // The accent border, until the row is selected; neither fetches again.
            QQuickItem *border = harness.find(QStringLiteral("logbook-photo-frame-border"));
            QVERIFY(border->isVisible());
            harness.root()->setProperty("selected", true);
            // The accent is changed after selecting, so the colour read below proves that
            // selection wins over the accent, here over red.
            harness.root()->setProperty("accent", QColor(Qt::red));
            harness.settle();
            QCOMPARE(border->property("border").value<QObject *>()->property("width").toDouble(), 1.6);
            QCOMPARE(border->property("border").value<QObject *>()->property("color").value<QColor>(),
                     QColor::fromRgba(0xFF14B8A6));
            // A fetch set off by the change of selection or accent would reach the log during this
            // pause.
            QTest::qWait(50);
            QCOMPARE(mediaAsked(f), c.asked);
            QVERIFY2(directLoadsCarryNoToken(f), c.name);
        }
    }
};

PELARVINDE_TEST(AvatarViewsTest)
#include "tst_avatarviews.moc"
