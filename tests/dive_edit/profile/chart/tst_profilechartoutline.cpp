// Long lines are filled as their stroke's outline instead of being stroked: the picture
// must be the one the stroke paints, whatever the line's steepness, width and scale.
#include "features/dive_edit/profile/chart/profilechart.h"
#include "strokefixture.h"
#include "testregistry.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTest>
#include <cmath>

namespace {

QImage filled(const QList<QPointF> &outline, double ratio) {
    QImage image = testing::strokeCanvas(ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(outline.constData(), int(outline.size()), Qt::WindingFill);
    return image;
}

// Pixels inked by either picture, and those whose grey differs by more than a quarter.
struct InkDifference {
    int inked = 0;
    int differing = 0;
};

InkDifference compareInk(const QImage &a, const QImage &b) {
    InkDifference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int ga = qGray(a.pixel(x, y));
            const int gb = qGray(b.pixel(x, y));
            d.inked += ga < 250 || gb < 250;
            d.differing += std::abs(ga - gb) > 64;
        }
    return d;
}

} // namespace

class ProfileChartOutlineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paintsWhatTheStrokePaints_data() {
        QTest::addColumn<QList<QPointF>>("line");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::newRow("depth line at scale 2")
            << testing::jaggedChartLine(ChartShape::Role::depthLine, 2) << 2.0 << 2.0;
        QTest::newRow("depth line at scale 1")
            << testing::jaggedChartLine(ChartShape::Role::depthLine, 1) << 2.0 << 1.0;
        QTest::newRow("pressure line at scale 1.5")
            << testing::jaggedChartLine(ChartShape::Role::pressureLine, 1.5) << 1.6 << 1.5;
        QTest::newRow("thin line at scale 2")
            << testing::jaggedChartLine(ChartShape::Role::depthLine, 2) << 1.0 << 2.0;
        QTest::newRow("sparse steep zigzag, 2.2 px at scale 2")
            << QList<QPointF>{{10, 20}, {40, 140}, {60, 20}, {200, 150}, {260, 30}, {390, 30}} << 2.2 << 2.0;
        QTest::newRow("flat line, 8 px wide") << QList<QPointF>{{20, 80}, {380, 80}} << 8.0 << 1.0;
        QTest::newRow("repeated points")
            << QList<QPointF>{{20, 80}, {20, 80}, {100, 40}, {100, 40}} << 4.0 << 2.0;
    }
    void paintsWhatTheStrokePaints() {
        QFETCH(QList<QPointF>, line);
        QFETCH(double, width);
        QFETCH(double, ratio);
        const QList<QPointF> outline = strokeOutline(line, width, ratio);
        QVERIFY(!outline.isEmpty());
        const InkDifference d = compareInk(testing::qtStroked(line, width, ratio), filled(outline, ratio));
        QVERIFY(d.inked > 0);
        // Along the edges only: the antialiasing, and the sides of spikes narrower than a
        // sample column, which move by part of a pixel. A wrong side or a lost cap costs far more.
        QVERIFY2(d.differing * 20 <= d.inked,
                 qPrintable(QStringLiteral("%1 of %2").arg(d.differing).arg(d.inked)));
    }

    // A line that turns back on itself has cuts of several spans: it is left to the stroke.
    void leavesLinesThatTurnBack_data() {
        QTest::addColumn<QList<QPointF>>("line");
        QTest::newRow("turns back") << QList<QPointF>{{10, 10}, {100, 10}, {50, 40}};
        QTest::newRow("one point") << QList<QPointF>{{10, 10}};
        QTest::newRow("no point") << QList<QPointF>{};
    }
    void leavesLinesThatTurnBack() {
        QFETCH(QList<QPointF>, line);
        QVERIFY(strokeOutline(line, 2, 2).isEmpty());
    }

    // One vertex per device-pixel column on each side: the outline of a long line is not
    // longer than the line cut down per column.
    void outlineSizeFollowsTheColumns() {
        const QList<QPointF> line = testing::jaggedChartLine(ChartShape::Role::depthLine, 2);
        const QList<QPointF> outline = strokeOutline(line, 2, 2);
        const double columns = (line.last().x() - line.first().x() + 2) * 2;
        QVERIFY2(outline.size() <= 2 * qsizetype(columns) + 6, qPrintable(QString::number(outline.size())));
        QCOMPARE(outline.first(), QPointF(line.first().x() - 1, line.first().y()));
    }
};

PELARVINDE_TEST(ProfileChartOutlineTest)
#include "tst_profilechartoutline.moc"
