// The round photos of the trip map's pins and the globe's site cells read what the rest of
// the app reads: HEIF, and a camera's large JPEG turned as its EXIF says, decoded near the
// size they show at. Bytes that are no photo leave the pin's icon and the cell's bare ring.
#include "mediafixtures.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>
#include <QUrl>

using namespace testing;

namespace {

constexpr const char *roundPhotoScene = R"(import QtQuick
import Pelarvinde
Item {
    id: root
    // The cell's own address for its photo.
    required property string cellPhoto
    Rectangle { anchors.fill: parent; color: "#0b3d5c" }
    CompactGlobePin { objectName: "pin"; x: 10; y: 10; size: 64 }
    Image {
        objectName: "cell-photo"
        x: 120; y: 10; width: 96; height: 96
        asynchronous: true
        visible: status === Image.Ready
        source: root.cellPhoto
        sourceSize.width: 96
        sourceSize.height: 96
    }
})";

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 70 && std::abs(a.green() - b.green()) < 70 &&
           std::abs(a.blue() - b.blue()) < 70;
}

// As a site cell asks for its photo, 96 pixels wide.
QString cellPhoto(const QString &file) {
    return QStringLiteral("image://globephoto/96/") +
           QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromLocalFile(file).toString()));
}

} // namespace

class RoundPhotosTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPinAndACellShowThePhotoTheAppReads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("bottomRight");
        const QColor none;
        const QByteArray heic = heicOf(cornerImage(QSize(640, 640)));
        QVERIFY(!heic.isEmpty());
        QTest::newRow("HEIF") << heic << QColor(Qt::red) << QColor(Qt::yellow);
        QTest::newRow("a large JPEG") << jpegOf(cornerImage(QSize(4000, 4000)), 90) << QColor(Qt::red)
                                      << QColor(Qt::yellow);
        // Turned a quarter to the right: the bottom left comes to the top left.
        QTest::newRow("a large JPEG turned by EXIF")
            << withExif(jpegOf(cornerImage(QSize(4000, 4000)), 90), {6, {}, {}, {}}) << QColor(Qt::blue)
            << QColor(Qt::green);
        QTest::newRow("no photo") << QByteArray("not a picture at all, only words") << none << none;
    }
    void aPinAndACellShowThePhotoTheAppReads() {
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, bottomRight);
        const bool shown = topLeft.isValid();
        QTemporaryDir dir;
        const QString file = writeFile(dir, QStringLiteral("photo"), bytes);
        QmlHarness harness(QSize(240, 120));
        QVERIFY2(harness.loadData(roundPhotoScene, {{QStringLiteral("cellPhoto"), cellPhoto(file)}}),
                 qPrintable(harness.error()));
        QQuickItem *pin = harness.find(QStringLiteral("pin"));
        QVERIFY(pin);
        pin->setProperty("photoBytes", bytes);
        const QString cell = QStringLiteral("cell-photo");
        QVERIFY(harness.waitFor([&] { return harness.property(cell, "status").toInt() != 2; })); // not loading
        QCOMPARE(harness.property(cell, "status").toInt() == 1, shown);                           // ready
        QCOMPARE(pin->property("photoShown").toBool(), shown);
        harness.settle();
        const QImage drawn = harness.grab();
        // Inside the disc, within the photo's corner squares.
        const auto at = [&](QQuickItem *item, double inset, double side, double fx, double fy) {
            const QPointF p = item->mapToScene(QPointF(inset + fx * side, inset + fy * side));
            return drawn.pixelColor(int(p.x()), int(p.y()));
        };
        QQuickItem *photo = harness.find(cell);
        for (const auto &[item, inset, side] : {std::tuple{pin, 8.0, 64.0}, std::tuple{photo, 0.0, 96.0}}) {
            const QColor tl = at(item, inset, side, 0.18, 0.18), br = at(item, inset, side, 0.82, 0.82);
            const QString seen = item->objectName() + QLatin1Char(' ') + tl.name() + QLatin1Char(' ') + br.name();
            if (shown) {
                QVERIFY2(near(tl, topLeft) && near(br, bottomRight), qPrintable(seen));
            } else {
                // The pin's light disc, or the sea where the cell's photo would be.
                QVERIFY2(!near(tl, Qt::red) && !near(br, Qt::yellow), qPrintable(seen));
                QVERIFY2(item == photo ? near(tl, QColor(0x0b, 0x3d, 0x5c)) : tl.lightness() > 200, qPrintable(seen));
            }
        }
    }
};

PELARVINDE_TEST(RoundPhotosTest)
#include "tst_roundphotos.moc"
