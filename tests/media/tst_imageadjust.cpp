/*
 * Checks cropping, quarter turns and PNG output of a photo, and the geometry of a crop frame
 * dragged over it on a stage. Crops are fractions of the photo in the order left, top, right,
 * bottom, so one frame serves both the full-size photo and its fitted picture. Test photos have a
 * red, green, blue and yellow corner, which tells a turn from a flip by four spots. Calls that
 * return tasks are run to their end with await.
 */
#include "media/imageadjust.h"
#include "mediafixtures.h"
#include "taskwait.h"
#include "testregistry.h"

using namespace testing;

class ImageAdjustTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cropToTheLowerMiddle() {
        const QImage photo = cornerImage(QSize(4000, 3000));
        const QString name = pngFilename(QStringLiteral("IMG_0042.HEIC"));
        QCOMPARE(name, QStringLiteral("IMG_0042.png"));
        // Of 4000 by 3000 pixels these fractions keep columns 1000 to 2999 and rows 1500 to 2999,
        // hence the 2000 by 1500 below. Pixel (0, 1499) of the result is then (1000, 2999) of the
        // photo.
        const CropFractions lowerMiddle{0.25, 0.5, 0.75, 1.0};
        const QByteArray png = await(applyImageAdjust(lowerMiddle, 0, photo));
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage out = QImage::fromData(png, "png");
        QCOMPARE(out.size(), QSize(2000, 1500));
        QCOMPARE(QColor(out.pixel(0, 1499)), QColor(Qt::gray)); // inside, just right of the blue corner
        QCOMPARE(QColor(out.pixel(1999, 0)), QColor(Qt::gray));
    }

    void turns_data() {
        QTest::addColumn<int>("turns");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QColor>>("corners"); // top left, top right, bottom left, bottom right
        const QColor r(Qt::red), g(Qt::green), b(Qt::blue), y(Qt::yellow);
        QTest::newRow("0") << 0 << QSize(40, 20) << QList<QColor>{r, g, b, y};
        // One turn is a quarter clockwise: the bottom left blue moves to the top left, red goes to
        // the top right, and width and height change places.
        QTest::newRow("1") << 1 << QSize(20, 40) << QList<QColor>{b, r, y, g};
        QTest::newRow("2") << 2 << QSize(40, 20) << QList<QColor>{y, b, g, r};
        QTest::newRow("3") << 3 << QSize(20, 40) << QList<QColor>{g, y, r, b};
        QTest::newRow("4 is 0") << 4 << QSize(40, 20) << QList<QColor>{r, g, b, y};
        // Turns count modulo four in both directions. A plain % in C++ gives -1 here and not 3, so
        // the negative row guards that case.
        QTest::newRow("-1 is 3") << -1 << QSize(20, 40) << QList<QColor>{g, y, r, b};
    }
    void turns() {
        QFETCH(int, turns);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, corners);
        const QImage turned = rotateUiImage(cornerImage(QSize(40, 20)), turns);
        QCOMPARE(turned.size(), size);
        QVERIFY(cornersAre(turned, corners[0], corners[1], corners[2], corners[3]));
    }

    void theWholePhotoIsNotRenderedAgain() {
        const QImage photo = cornerImage(QSize(30, 20));
        const QImage same = cropUiImage(rotateUiImage(photo, 0), {});
        // Equal addresses show that both calls handed back the shared pixel data; an equal but
        // fresh copy would fail here.
        QCOMPARE(same.constBits(), photo.constBits());
        QCOMPARE(QImage::fromData(applyImageAdjustNow({}, 0, photo)),
                 photo.convertToFormat(QImage::Format_RGB32));
    }

    void cropIsHeldInsideThePhoto() {
        const QImage photo = cornerImage(QSize(100, 50));
        // The left edge lies at 99.5 of 100 columns and the right one at 150. Held inside, the
        // crop still has one pixel instead of being empty.
        QCOMPARE(cropUiImage(photo, {0.995, 0.995, 1.5, 1.5}).size(), QSize(1, 1));
        QCOMPARE(cropUiImage(photo, {0.1, 0.1, 0.1, 0.1}).size(), QSize(1, 1));
        QCOMPARE(cropUiImage(photo, {0.125, 0, 0.375, 1}).size(), QSize(25, 50)); // 12.5 rounds up
    }

    void failuresReachTheCaller() {
        bool thrown = false;
        try {
            const CropFractions whole;
            // A null image has nothing to encode, so the task throws, and await has to pass that
            // exception on to the catch below. Decoding differs: unreadable bytes give a null
            // image and no exception.
            const QImage nothing;
            (void)await(applyImageAdjust(whole, 1, nothing));
        } catch (const std::runtime_error &e) {
            thrown = QByteArray(e.what()) == "png encode failed";
        }
        QVERIFY(thrown);
        QVERIFY(await(decodeUiImage("no picture")).isNull());
        QCOMPARE(await(decodeUiImage(heicOf(cornerImage(QSize(64, 48))))).size(), QSize(64, 48));
    }

    void handlesUnderAPress_data() {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("handle");
        // The frame from (100, 100) to (300, 250).
        QTest::newRow("22 px from the top left corner") << QPointF(100 + 22, 100) << int(CropHandle::nw);
        QTest::newRow("diagonally in reach") << QPointF(100 - 15, 100 - 15) << int(CropHandle::nw);
        QTest::newRow("top right") << QPointF(300, 100) << int(CropHandle::ne);
        // This point is also inside the frame, so a corner in reach has to win over moving the
        // whole frame.
        QTest::newRow("bottom left") << QPointF(110, 240) << int(CropHandle::sw);
        QTest::newRow("bottom right") << QPointF(290, 245) << int(CropHandle::se);
        QTest::newRow("23 px from a corner, inside") << QPointF(100 + 23, 100) << int(CropHandle::move);
        QTest::newRow("8 px outside an edge") << QPointF(92, 175) << int(CropHandle::move);
        QTest::newRow("9 px outside an edge") << QPointF(91, 175) << int(CropHandle::none);
        QTest::newRow("far off") << QPointF(10, 10) << int(CropHandle::none);
    }
    void handlesUnderAPress() {
        QFETCH(QPointF, at);
        QFETCH(int, handle);
        const QRectF frame(QPointF(100, 100), QPointF(300, 250));
        QCOMPARE(int(cropHandleAt(frame, at)), handle);
    }

    void draggedFramesKeepTheirLeastSizeAndStayInside() {
        // A corner dragged past the opposite one stops 0.08 short in both directions.
        const CropFractions whole;
        const CropFractions squeezed = dragCropFrame(whole, CropHandle::nw, QPointF(1.5, 1.5));
        QCOMPARE(squeezed.left, 1 - 0.08);
        QCOMPARE(squeezed.top, 1 - 0.08);
        QCOMPARE(squeezed.right, 1.0);
        const CropFractions small{0.2, 0.3, 0.4, 0.5};
        const CropFractions pulled = dragCropFrame(small, CropHandle::se, QPointF(-1, -1));
        // The top left corner stays put and the least size is added to it: 0.2 + 0.08 and 0.3 +
        // 0.08.
        QVERIFY(qFuzzyCompare(pulled.right, 0.28));
        QVERIFY(qFuzzyCompare(pulled.bottom, 0.38));
        // The whole frame pushed past an edge stops at it, its size unchanged.
        const CropFractions moved = dragCropFrame(small, CropHandle::move, QPointF(-0.5, 0.9));
        // The push would put left at -0.3 and bottom at 1.4. Each is held at its limit and the
        // opposite edge follows 0.2 away, so the frame is not squeezed.
        QCOMPARE(moved.left, 0.0);
        QVERIFY(qFuzzyCompare(moved.right, 0.2));
        QCOMPARE(moved.bottom, 1.0);
        QVERIFY(qFuzzyCompare(moved.top, 0.8));
        QCOMPARE(dragCropFrame(small, CropHandle::none, QPointF(0.1, 0.1)), small);
    }

    void thePhotoFitsTheStageWhole() {
        // The scale is the smaller of 400 / 4000 and 300 / 1000, that is 0.1, and the 200 px left
        // over in height are split evenly above and below.
        QCOMPARE(fittedPhotoRect(QSizeF(400, 300), QSizeF(4000, 1000)), QRectF(0, 100, 400, 100));
        QCOMPARE(fittedPhotoRect(QSizeF(400, 300), QSizeF(1000, 3000)), QRectF(150, 0, 100, 300));
        QVERIFY(fittedPhotoRect(QSizeF(0, 300), QSizeF(10, 10)).isEmpty());
        QVERIFY(fittedPhotoRect(QSizeF(400, 300), QSizeF()).isEmpty());
        QCOMPARE(cropFrameOnStage(QRectF(0, 100, 400, 100), CropFractions{0.25, 0.5, 0.75, 1}),
                 QRectF(100, 150, 200, 50));
    }

    void pngNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("png");
        QTest::newRow("heic") << "IMG_0042.HEIC"
                              << "IMG_0042.png";
        QTest::newRow("blank") << " "
                               << "photo.png";
        QTest::newRow("hidden") << ".card"
                                << ".card.png";
        QTest::newRow("no dot") << "scan"
                                << "scan.png";
    }
    void pngNames() {
        QFETCH(QString, name);
        QFETCH(QString, png);
        QCOMPARE(pngFilename(name), png);
    }
};

PELARVINDE_TEST(ImageAdjustTest)
#include "tst_imageadjust.moc"
