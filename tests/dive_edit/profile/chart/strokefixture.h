#pragma once

// The pictures the chart's long-line drawing is checked against: a canvas, Qt's own
// antialiased round stroke of a line, and the chart's lines of a long jagged dive.
#include "features/dive_edit/profile/chart/profilechart.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace testing {

inline const QSize kStrokeCanvas(400, 160);

inline QImage strokeCanvas(double ratio, QColor ground = Qt::white) {
    QImage image((QSizeF(kStrokeCanvas) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(ground);
    return image;
}

inline QImage qtStroked(const QList<QPointF> &line, double width, double ratio, QColor ink = Qt::black,
                        QColor ground = Qt::white) {
    QImage image = strokeCanvas(ratio, ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(line.constData(), int(line.size()));
    return image;
}

// A chart's line as drawn: a long jagged dive cut down per device-pixel column, with a
// tissue load rising and falling when `withTissue`.
inline QList<QPointF> jaggedChartLine(ChartShape::Role role, double ratio, bool withTissue = false) {
    DiveProfile dive;
    TissueLoadSeries tissue;
    for (int i = 0; i < 5'000; ++i) {
        const double depth = 20 + 8 * std::sin(i / 250.0) + (i % 7 == 3 ? 2.5 : 0);
        dive.points << DiveProfilePoint{qint64(i * 2), depth, std::nullopt,
                                        200 - i * 0.03 + (i % 11 == 5 ? 4 : 0)};
        if (!withTissue) continue;
        TissueLoadSample s;
        s.time = i * 2;
        s.percents.fill(60 + 50 * std::sin(i / 700.0));
        s.leadingPercent = s.percents[0];
        tissue.samples << s;
    }
    ProfileChartInput input;
    input.profiles = {dive};
    input.devicePixelRatio = ratio;
    if (withTissue) input.tissue = &tissue;
    const ProfileChartScene scene = profileChartCurves(input, QSizeF(kStrokeCanvas));
    for (const ChartShape &s : scene.shapes)
        if (s.role == role) return s.points;
    return {};
}

} // namespace testing
