/*
 * Checks a picture provider from three sides: the size it decodes to, the ids it turns into paths,
 * and what its texture factory still holds once a texture exists. QtTest runs each _data slot
 * first and then the slot of the same name once per row. The expected sizes are measured against
 * the real picture, so these tests need the assets in place, and the texture test also needs a
 * window that can be shown.
 */
#include "platform/assets.h"
#include "testregistry.h"
#include "theme/backdropimages.h"

#include <QImageReader>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QSGTexture>
#include <memory>

// The backdrop pictures: decoded just large enough to cover the window, only from the bundled
// folder, and not kept in memory once they are a texture.
class BackdropImagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesJustLargeEnoughToCover_data() {
        QTest::addColumn<QSize>("cover");
        QTest::addColumn<QSize>("expected");
        const QSize full = QImageReader(platform::assetPath(QStringLiteral("shell/atmosphere.jpg"))).size();
        // The rows below are worked out for a picture of exactly 1.6 : 1 and wider than 1600, so
        // that 1600x1000 is a true reduction. Another picture in its place needs new rows.
        QVERIFY(full.width() > 1600 && qFuzzyCompare(qreal(full.width()) / full.height(), 1.6));
        QTest::newRow("the screen's shape") << QSize(1600, 1000) << QSize(1600, 1000);
        // At 800 high the picture is 1280 wide and covers the square; fitted to the width it would
        // be 800x500 and leave 300 lines bare.
        QTest::newRow("square: the height decides") << QSize(800, 800) << QSize(1280, 800);
        QTest::newRow("tall: the height decides") << QSize(400, 1000) << QSize(1600, 1000);
        // Fitted to the height of 500 it would be only 800 wide, so the width decides and the
        // height comes to 1600 / 1.6 = 1000.
        QTest::newRow("wide: the width decides") << QSize(1600, 500) << QSize(1600, 1000);
        QTest::newRow("nothing asked: its own size") << QSize() << full;
        QTest::newRow("larger than the file: never enlarged") << full * 3 << full;
    }
    void decodesJustLargeEnoughToCover() {
        QFETCH(QSize, cover);
        QFETCH(QSize, expected);
        const QImage image = BackdropImageProvider::decodeCovering(
            platform::assetPath(QStringLiteral("shell/atmosphere.jpg")), cover);
        QCOMPARE(image.size(), expected);
    }

    void readsOnlyTheBundledFolder_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("bundled") << "shell/atmosphere.jpg" << true;
        QTest::newRow("inside, with a detour") << "shell/../shell/atmosphere.jpg" << true;
        QTest::newRow("parent") << "../secret.jpg" << false;
        // The first ".." only cancels "shell" and the second leaves the folder, so looking at the
        // start of the id is not enough.
        QTest::newRow("escaping detour") << "shell/../../secret.jpg" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void readsOnlyTheBundledFolder() {
        QFETCH(QString, id);
        QFETCH(bool, allowed);
        const QString path = BackdropImageProvider::pathFor(id);
        // An empty path is how pathFor refuses an id.
        QCOMPARE(!path.isEmpty(), allowed);
        // Both allowed rows must give the same path, so the detour has to be resolved and not just
        // let through.
        if (allowed) QCOMPARE(path, platform::assetPath(QStringLiteral("shell/atmosphere.jpg")));
    }

    void letsThePixelsGoOnceTheyAreATexture() {
        BackdropImageProvider provider;
        // Qt's reader thread loads from it whatever the item asks.
        QCOMPARE(provider.flags() & QQmlImageProviderBase::ForceAsynchronousImageLoading,
                 QQmlImageProviderBase::ForceAsynchronousImageLoading);
        QSize size;
        std::unique_ptr<QQuickTextureFactory> factory(
            provider.requestTexture(QStringLiteral("shell/atmosphere.jpg"), &size, QSize(800, 500)));
        QVERIFY(factory);
        QCOMPARE(size, QSize(800, 500));
        QCOMPARE(factory->textureSize(), QSize(800, 500));
        // Before the first texture the factory still holds all the pixels; this is the state the
        // 1x1 check further down is compared with.
        QCOMPARE(factory->image().size(), QSize(800, 500));

        QQuickWindow window;
        window.resize(100, 100);
        window.show();
        // A texture belongs to the window's scene graph, which is not up before the window is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::unique_ptr<QSGTexture> texture(factory->createTexture(&window));
        QVERIFY(texture);
        QCOMPARE(texture->textureSize(), QSize(800, 500));
        // Only the colour space is left, and the size the items lay out by.
        QCOMPARE(factory->image().size(), QSize(1, 1));
        QCOMPARE(factory->textureSize(), QSize(800, 500));
        // A window that rebuilds its textures gets the picture again.
        std::unique_ptr<QSGTexture> again(factory->createTexture(&window));
        // The pixels are gone by now, so the factory has to fetch them anew; a texture made from
        // what it kept would be 1x1.
        QVERIFY(again);
        QCOMPARE(again->textureSize(), QSize(800, 500));
    }

    void aMissingPictureIsAnError() {
        BackdropImageProvider provider;
        QSize size;
        // The first id leaves the folder, the second stays inside but names no file; both must
        // give a null factory.
        QVERIFY(!provider.requestTexture(QStringLiteral("../outside.jpg"), &size, QSize(800, 500)));
        QVERIFY(!provider.requestTexture(QStringLiteral("shell/none.jpg"), &size, QSize(800, 500)));
    }
};

PELARVINDE_TEST(BackdropImagesTest)
#include "tst_backdropimages.moc"
