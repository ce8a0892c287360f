// Long lines drawn into the chart's image are painted as one span per device-pixel column
// straight into its pixels: the picture must be the one Qt's stroke paints, for the chart's
// own lines at every scale, and over what is already there.
#include "features/dive_edit/profile/chart/profilechart.h"
#include "strokefixture.h"
#include "testregistry.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTest>
#include <cmath>

namespace {

QImage paintedBySpans(const QList<QPointF> &line, double width, double ratio, QColor ink, QColor ground) {
    QImage image = testing::strokeCanvas(ratio, ground);
    if (!paintStrokeSpans(image, line, width, ratio, QPoint(0, 0), qPremultiply(ink.rgba()))) return QImage();
    return image;
}

// Pixels either picture changed from the ground, and those more than a quarter apart in
// any channel.
struct SpanDifference {
    int inked = 0;
    int differing = 0;
};

SpanDifference spanDifference(const QImage &a, const QImage &b, QColor ground) {
    SpanDifference d;
    const QRgb g = ground.rgba();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            d.inked += pa != g || pb != g;
            d.differing += std::abs(qRed(pa) - qRed(pb)) > 64 || std::abs(qGreen(pa) - qGreen(pb)) > 64 ||
                           std::abs(qBlue(pa) - qBlue(pb)) > 64 || std::abs(qAlpha(pa) - qAlpha(pb)) > 64;
        }
    return d;
}

enum class SpanLine { depth, pressure, tissue };

// The chart's lines as drawn, with a tissue load rising and falling.
QList<QPointF> spanChartLine(SpanLine which, double ratio) {
    const ChartShape::Role role = which == SpanLine::depth      ? ChartShape::Role::depthLine
                                  : which == SpanLine::pressure ? ChartShape::Role::pressureLine
                                                                : ChartShape::Role::leadingTissueLine;
    return testing::jaggedChartLine(role, ratio, true);
}

} // namespace

class ProfileChartSpansTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paintsWhatTheStrokePaints_data() {
        QTest::addColumn<QList<QPointF>>("line");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("ground");
        const QColor black(Qt::black);
        const QColor white(Qt::white);
        const QColor clear(Qt::transparent);
        const QColor tissue = QColor::fromRgba(qRgba(0xF9, 0x73, 0x16, 97)); // 0.38 opaque
        QTest::newRow("depth line at scale 2")
            << spanChartLine(SpanLine::depth, 2) << 2.0 << 2.0 << black << white;
        QTest::newRow("depth line at scale 1")
            << spanChartLine(SpanLine::depth, 1) << 2.0 << 1.0 << black << white;
        QTest::newRow("pressure line at scale 1.5")
            << spanChartLine(SpanLine::pressure, 1.5) << 1.6 << 1.5 << black << white;
        QTest::newRow("tissue line, see-through, on a clear image")
            << spanChartLine(SpanLine::tissue, 2) << 1.0 << 2.0 << tissue << clear;
        QTest::newRow("leading load, 2.2 px at scale 3")
            << spanChartLine(SpanLine::tissue, 3) << 2.2 << 3.0 << black << white;
        QTest::newRow("flat line, 8 px wide")
            << QList<QPointF>{{20, 80}, {380, 80}} << 8.0 << 1.0 << black << white;
    }
    void paintsWhatTheStrokePaints() {
        QFETCH(QList<QPointF>, line);
        QFETCH(double, width);
        QFETCH(double, ratio);
        QFETCH(QColor, ink);
        QFETCH(QColor, ground);
        QVERIFY(line.size() >= 2);
        const QImage painted = paintedBySpans(line, width, ratio, ink, ground);
        QVERIFY(!painted.isNull());
        const SpanDifference d =
            spanDifference(testing::qtStroked(line, width, ratio, ink, ground), painted, ground);
        QVERIFY(d.inked > 0);
        // Along the edges only: the antialiasing of steep parts, which moves by part of a
        // pixel. A lost cap, a gap or a wrong blend costs far more.
        QVERIFY2(d.differing * 20 <= d.inked,
                 qPrintable(QStringLiteral("%1 of %2").arg(d.differing).arg(d.inked)));
    }

    // A shift by whole pixels moves the picture and nothing else; what lies outside the
    // image is left out.
    void offsetShiftsThePicture() {
        const QList<QPointF> line{{-20, 30}, {100, 50}, {420, 40}};
        QImage plain = testing::strokeCanvas(1, Qt::white);
        QImage shifted = testing::strokeCanvas(1, Qt::white);
        const QRgb ink = qPremultiply(QColor(Qt::black).rgba());
        QVERIFY(paintStrokeSpans(plain, line, 3, 1, QPoint(0, 0), ink));
        QVERIFY(paintStrokeSpans(shifted, line, 3, 1, QPoint(-7, 11), ink));
        for (int y = 0; y + 11 < plain.height(); ++y)
            for (int x = 7; x < plain.width(); ++x)
                QCOMPARE(shifted.pixel(x - 7, y + 11), plain.pixel(x, y));
    }

    void leavesWhatItCannotPaint() {
        const QRgb ink = qPremultiply(QColor(Qt::black).rgba());
        QImage plain = testing::strokeCanvas(1, Qt::white);
        const QImage before = plain;
        QVERIFY(!paintStrokeSpans(plain, {{10, 10}, {100, 10}, {50, 40}}, 2, 1, QPoint(), ink)); // turns back
        QVERIFY(!paintStrokeSpans(plain, {{10, 10}}, 2, 1, QPoint(), ink));
        QImage rgb(testing::kStrokeCanvas, QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QVERIFY(!paintStrokeSpans(rgb, {{10, 10}, {100, 10}}, 2, 1, QPoint(), ink));
        QCOMPARE(plain, before);
    }
};

PELARVINDE_TEST(ProfileChartSpansTest)
#include "tst_profilechartspans.moc"
