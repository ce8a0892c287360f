#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The fixed accents and measures of the dashboard, the statistics and the milestones,
// the same in both themes.
class DashboardLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor teal MEMBER teal CONSTANT)
    Q_PROPERTY(QColor tealDeep MEMBER tealDeep CONSTANT)
    Q_PROPERTY(QColor tealLight MEMBER tealLight CONSTANT)
    Q_PROPERTY(QColor tealDark MEMBER tealDark CONSTANT)
    Q_PROPERTY(QColor navy MEMBER navy CONSTANT)
    Q_PROPERTY(QColor blue MEMBER blue CONSTANT)
    Q_PROPERTY(QColor sky MEMBER sky CONSTANT)
    Q_PROPERTY(QColor mint MEMBER mint CONSTANT)
    Q_PROPERTY(QColor cyan MEMBER cyan CONSTANT)
    Q_PROPERTY(QColor violet MEMBER violet CONSTANT)
    Q_PROPERTY(QColor sacLine MEMBER sacLine CONSTANT)
    Q_PROPERTY(QColor airLine MEMBER airLine CONSTANT)
    Q_PROPERTY(QColor darkGlass MEMBER darkGlass CONSTANT)
    Q_PROPERTY(QColor white MEMBER white CONSTANT)
    Q_PROPERTY(QColor cardShadeTop MEMBER cardShadeTop CONSTANT)
    Q_PROPERTY(QColor cardShadeBottom MEMBER cardShadeBottom CONSTANT)
    Q_PROPERTY(double celebrationStamp MEMBER celebrationStamp CONSTANT)
    Q_PROPERTY(double detailStamp MEMBER detailStamp CONSTANT)
    Q_PROPERTY(double cellStamp MEMBER cellStamp CONSTANT)
    Q_PROPERTY(double cellWidth MEMBER cellWidth CONSTANT)
    Q_PROPERTY(double wideFrom MEMBER wideFrom CONSTANT)
    Q_PROPERTY(double statsBarMax MEMBER statsBarMax CONSTANT)
    Q_PROPERTY(double statsBarChart MEMBER statsBarChart CONSTANT)
    Q_PROPERTY(double statsRowBuffer MEMBER statsRowBuffer CONSTANT)
    Q_PROPERTY(double dashBarMax MEMBER dashBarMax CONSTANT)
    Q_PROPERTY(double dashBarChart MEMBER dashBarChart CONSTANT)
    Q_PROPERTY(double trendChart MEMBER trendChart CONSTANT)
    Q_PROPERTY(double donut MEMBER donut CONSTANT)
    Q_PROPERTY(double cardMaxWidth MEMBER cardMaxWidth CONSTANT)
    Q_PROPERTY(double certMaxWidth MEMBER certMaxWidth CONSTANT)
    Q_PROPERTY(double coverHeight MEMBER coverHeight CONSTANT)
    Q_PROPERTY(double cardRatio MEMBER cardRatio CONSTANT)
    Q_PROPERTY(double pageMaxWidth MEMBER pageMaxWidth CONSTANT)
    Q_PROPERTY(double glowReach MEMBER glowReach CONSTANT)
    Q_PROPERTY(double equalShare MEMBER equalShare CONSTANT)
    Q_PROPERTY(double stackGap MEMBER stackGap CONSTANT)
    Q_PROPERTY(double statsTileRatio MEMBER statsTileRatio CONSTANT)
    Q_PROPERTY(double statsTileRatioWide MEMBER statsTileRatioWide CONSTANT)
    Q_PROPERTY(double dashTileRatio MEMBER dashTileRatio CONSTANT)
    Q_PROPERTY(double dashTileRatioWide MEMBER dashTileRatioWide CONSTANT)
    Q_PROPERTY(double bodyLineHeight MEMBER bodyLineHeight CONSTANT)
    Q_PROPERTY(double emptyBarOpacity MEMBER emptyBarOpacity CONSTANT)

public:
    // A theme font with another weight, or struck through: a role's font stays whole when
    // one of its parts changes (setting font.bold on a text drops the role's size).
    Q_INVOKABLE QFont weighted(QFont font, int weight) const {
        font.setWeight(QFont::Weight(weight));
        return font;
    }
    Q_INVOKABLE QFont struck(QFont font, bool on) const {
        font.setStrikeOut(on);
        return font;
    }

public:
    using QObject::QObject;

    QColor teal{0x14, 0xB8, 0xA6};
    QColor tealDeep{0x0F, 0x76, 0x6E};
    QColor tealLight{0x5E, 0xEA, 0xD4};
    QColor tealDark{0x0D, 0x94, 0x88};
    QColor navy{0x0B, 0x1C, 0x2C};
    QColor blue{0x3B, 0x82, 0xF6};
    QColor sky{0x0E, 0xA5, 0xE9};
    QColor mint{0x2D, 0xD4, 0xBF};
    QColor cyan{0x08, 0x91, 0xB2};
    QColor violet{0x7C, 0x6F, 0xBF};
    QColor sacLine{0x0D, 0x94, 0x88};
    QColor airLine{0x02, 0x84, 0xC7};
    QColor darkGlass = QColor::fromRgbF(0x10 / 255.0f, 0x1E / 255.0f, 0x2C / 255.0f, 0.45f);
    QColor white{Qt::white};
    QColor cardShadeTop = QColor::fromRgbF(0, 0, 0, 0.05f);
    QColor cardShadeBottom = QColor::fromRgbF(0, 0, 0, 0.55f);
    double celebrationStamp = 132;
    double detailStamp = 88;
    double cellStamp = 72;
    double cellWidth = 108;
    double wideFrom = 720;
    double statsBarMax = 72;
    double statsBarChart = 104;
    // Beyond the view, far enough to hold every row of the statistics once made.
    double statsRowBuffer = 100000;
    double dashBarMax = 64;
    double dashBarChart = 88;
    double trendChart = 120;
    double donut = 96;
    double cardMaxWidth = 520;
    double certMaxWidth = 360;
    double coverHeight = 96;
    double cardRatio = 1.586;
    double pageMaxWidth = 1100;
    double glowReach = 32; // the glow's blur and spread
    double equalShare = 1; // the preferred width of cells that share a row equally
    double stackGap = 5; // between a panel's title and its chart, and a ranked name and its count
    double bodyLineHeight = 1.35;
    // An empty month or year is shown faintly.
    double emptyBarOpacity = 0.28;
    // Width to height of the key figures' tiles.
    double statsTileRatio = 1.55;
    double statsTileRatioWide = 1.7;
    double dashTileRatio = 1.45;
    double dashTileRatioWide = 1.55;
};
