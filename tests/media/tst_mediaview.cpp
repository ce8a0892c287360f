/*
 * Checks the state behind the media viewer without any window: stepping between items, zooming a
 * photo, and turning a media record into an address with or without an access token. The two state
 * objects are driven as a view would do it, with keys, finger contacts and wheel factors, and are
 * read back through their properties and signals. Addresses and token headers are tested as plain
 * functions, since they decide what is loaded and where a token may go.
 */
#include "api/apibase.h"
#include "media/mediaview.h"
#include "testregistry.h"

#include <QSignalSpy>

class MediaViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steppingWrapsBothWays() {
        MediaViewerState viewer(
            {{QStringLiteral("a.jpg")}, {QStringLiteral("b.jpg")}, {QStringLiteral("c.mp4")}}, 2);
        // The counter starts at one, so index 2 reads as 3. A step right from there wraps to 0,
        // and a step left wraps back to 2.
        QCOMPARE(viewer.counterText(), QStringLiteral("3 / 3"));
        QVERIFY(viewer.handleKey(Qt::Key_Right, Qt::NoModifier));
        QCOMPARE(viewer.index(), 0);
        QVERIFY(viewer.handleKey(Qt::Key_Left, Qt::NoModifier));
        QCOMPARE(viewer.index(), 2);
        // A key with a modifier is not handled, which leaves shortcuts such as Ctrl+Left to
        // others.
        QVERIFY(!viewer.handleKey(Qt::Key_Left, Qt::ControlModifier));
        QCOMPARE(viewer.index(), 2);
        QVERIFY(viewer.items()[2].playsAsVideo());

        // Zoomed: no swiping, but the keys still step, and the next page starts unzoomed.
        viewer.zoomReported(2, true);
        viewer.zoomReported(1, false); // another page's report changes nothing
        QVERIFY(viewer.zoomed());
        QVERIFY(!viewer.swipeEnabled());
        viewer.go(-1);
        QCOMPARE(viewer.index(), 1);
        QVERIFY(!viewer.zoomed());

        QSignalSpy closing(&viewer, &MediaViewerState::closeRequested);
        // Escape only emits a request; closing is left to whoever listens.
        QVERIFY(viewer.handleKey(Qt::Key_Escape, Qt::NoModifier));
        QCOMPARE(closing.count(), 1);
    }

    void aSingleItemStaysPut() {
        MediaViewerState viewer({{QStringLiteral("placeholder:m1")}}, 5);
        // The start index 5 lies beyond the only item and is brought back into range.
        QCOMPARE(viewer.index(), 0);
        QVERIFY(!viewer.many());
        QVERIFY(!viewer.swipeEnabled());
        // With nothing to step to, the key is reported as not handled, where wrapping would have
        // claimed it without any effect.
        QVERIFY(!viewer.handleKey(Qt::Key_Right, Qt::NoModifier));
        QCOMPARE(viewer.counterText(), QStringLiteral("1 / 1"));
    }

    void pinchEndingJustAboveOneSnapsBack() {
        PhotoZoomState zoom;
        QSignalSpy zoomed(&zoom, &PhotoZoomState::zoomedChanged);
        zoom.contactDown(1, {100, 100});
        zoom.contactDown(2, {200, 100});
        // The second finger alone counts as zoomed, before the scale has changed.
        QVERIFY(zoom.zoomed()); // two fingers down
        zoom.contactMoved(2, {201, 100});
        // The scale follows the finger distance: it grew from 100 to 101, which gives 1.01.
        QCOMPARE(zoom.scale(), 1.01);
        zoom.contactUp(2);
        // On release a scale this close to 1 goes back to exactly 1, which would otherwise leave
        // the photo zoomed by an amount nobody can see.
        QCOMPARE(zoom.scale(), 1.0);
        QCOMPARE(zoom.offset(), QPointF());
        QVERIFY(!zoom.zoomed());
        // One change when the second finger came down and one on release, none for the move
        // between them.
        QCOMPARE(zoomed.count(), 2);

        zoom.contactDown(1, {100, 100});
        zoom.contactDown(2, {110, 100});
        zoom.contactMoved(2, {1000, 100});
        // The distance went from 10 to 900, a factor of 90, which is held at the maximum of 4.
        QCOMPARE(zoom.scale(), 4.0);
        zoom.contactMoved(2, {101, 100});
        // A distance of 1 gives 0.1 of the start, held at the minimum of 1.
        QCOMPARE(zoom.scale(), 1.0);
        zoom.contactUp(1);
        zoom.contactUp(2);
    }

    void doubleTapAndPan() {
        PhotoZoomState zoom;
        zoom.pan({30, 0});
        QCOMPARE(zoom.offset(), QPointF()); // no panning at 1.0
        zoom.doubleTap();
        QCOMPARE(zoom.scale(), 2.5);
        zoom.pan({30, -10});
        QCOMPARE(zoom.offset(), QPointF(30, -10));
        // The second double tap also clears the offset, so the photo is centred again.
        zoom.doubleTap();
        QCOMPARE(zoom.scale(), 1.0);
        QCOMPARE(zoom.offset(), QPointF());
    }

    void aWheelZoomEndingAt101Snaps() {
        PhotoZoomState zoom;
        // Shortens the pause after which a wheel zoom counts as finished, so the test need not
        // wait long.
        zoom.wheelSettleMs = 20;
        zoom.wheelZoom(1.2);
        // Factors multiply: 1.2 * (1.01 / 1.2) = 1.01. A wheel has no release, so the snap comes
        // from the timer.
        zoom.wheelZoom(1.01 / 1.2);
        QCOMPARE(zoom.scale(), 1.01);
        QTRY_COMPARE(zoom.scale(), 1.0);
        zoom.wheelZoom(1.5);
        // Twice the settle time, enough to show that 1.5 is left alone.
        QTest::qWait(40);
        QCOMPARE(zoom.scale(), 1.5);
        QVERIFY(zoom.zoomed());
    }

    // Videos are never put inline: they give their trimmed web address, or a bare clip name that
    // still tells the type. Images with bytes become a data address, where "ab" encodes to YWI=.
    // With neither, a placeholder carries the id.
    void references_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reference");
        QTest::newRow("quicktime address") << "video/quicktime" << QByteArray() << ""
                                           << "  https://x.org/v.mov  "
                                           << "https://x.org/v.mov";
        QTest::newRow("quicktime bare") << "video/quicktime" << QByteArray("v") << ""
                                        << ""
                                        << "clip.mov";
        QTest::newRow("mp4 bare") << "video/mp4" << QByteArray() << ""
                                  << "/media/1"
                                  << "clip.mp4";
        QTest::newRow("png with parameter") << "image/png; q=1" << QByteArray("ab") << ""
                                            << ""
                                            << "data:image/png;base64,YWI=";
        // A type that is no image is labelled as JPEG in the data address.
        QTest::newRow("not an image type") << "application/octet-stream" << QByteArray("ab") << ""
                                           << ""
                                           << "data:image/jpeg;base64,YWI=";
        QTest::newRow("nothing") << "image/jpeg" << QByteArray() << ""
                                 << ""
                                 << "placeholder:media";
        QTest::newRow("id") << "image/jpeg" << QByteArray() << "m9"
                            << ""
                            << "placeholder:m9";
    }
    void references() {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, id);
        QFETCH(QString, url);
        QFETCH(QString, reference);
        // An empty cell means that the value is absent, not that it is an empty text.
        const auto opt = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional(s); };
        QCOMPARE(
            mediaViewerUrl(type, bytes.isEmpty() ? std::nullopt : std::optional(bytes), opt(id), opt(url)),
            reference);
    }

    void videosAndTokens() {
        // The ending is found in capitals too, and in front of the query.
        QVERIFY(isMediaVideo(QStringLiteral("https://x.org/DIVE.MOV?sig=1")));
        QVERIFY(!isMediaVideo(QStringLiteral("https://x.org/dive.jpg")));
        const QString base = resolveCompiledApiBase();
        const auto header =
            mediaAuthHeaders(QStringLiteral("/media/m1/content?variant=card"), QStringLiteral("t"));
        QVERIFY(header);
        QCOMPARE(header->value(QStringLiteral("Authorization")), QStringLiteral("Bearer t"));
        // A foreign host gets no token, even though the path looks the same.
        QVERIFY(!mediaAuthHeaders(QStringLiteral("https://elsewhere.example/media/m1/content"),
                                  QStringLiteral("t")));
        QVERIFY(!mediaAuthHeaders(QStringLiteral("/media/m1/content"), QString()));
        // Only addresses of the content itself carry the token, not the record.
        QVERIFY(!mediaAuthHeaders(QStringLiteral("/media/m1"), QStringLiteral("t")));
        QVERIFY(!mediaAuthHeaders(std::nullopt, QStringLiteral("t")));
        // A full address under the own API base is treated like the relative path.
        QVERIFY(mediaAuthHeaders(base + QStringLiteral("/media/m1/content"), QStringLiteral("t")));
    }
};

PELARVINDE_TEST(MediaViewTest)
#include "tst_mediaview.moc"
