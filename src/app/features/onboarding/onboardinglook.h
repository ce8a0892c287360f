/*
 * Publishes a fixed set of colours and numbers to QML through one singleton object, built with the
 * constructor inherited from QObject. Each property is tied by MEMBER to a public field, so the
 * initialisers further down are the values that QML reads, and a new entry needs both a Q_PROPERTY
 * and its field. The properties are CONSTANT and have no change signal: a field altered at run
 * time would not refresh bindings that have already read it.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The first-run screens' fixed colours and measures, the same in both themes.
class OnboardingLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor teal MEMBER teal CONSTANT)
    Q_PROPERTY(QColor navy MEMBER navy CONSTANT)
    Q_PROPERTY(QColor washDark MEMBER washDark CONSTANT)
    Q_PROPERTY(QColor washLight MEMBER washLight CONSTANT)
    Q_PROPERTY(QColor boxDark MEMBER boxDark CONSTANT)
    Q_PROPERTY(QColor boxLight MEMBER boxLight CONSTANT)
    Q_PROPERTY(QColor panelDark MEMBER panelDark CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    Q_PROPERTY(QColor errorRed MEMBER errorRed CONSTANT)
    Q_PROPERTY(double panelMaxWidth MEMBER panelMaxWidth CONSTANT)
    Q_PROPERTY(double panelHeightShare MEMBER panelHeightShare CONSTANT)
    Q_PROPERTY(double panelRadius MEMBER panelRadius CONSTANT)
    Q_PROPERTY(double panelBlur MEMBER panelBlur CONSTANT)
    Q_PROPERTY(double compactBelow MEMBER compactBelow CONSTANT)
    Q_PROPERTY(double sideMargin MEMBER sideMargin CONSTANT)
    Q_PROPERTY(double compactSideMargin MEMBER compactSideMargin CONSTANT)
    Q_PROPERTY(double brandHeight MEMBER brandHeight CONSTANT)
    Q_PROPERTY(double boxRadius MEMBER boxRadius CONSTANT)
    Q_PROPERTY(double dot MEMBER dot CONSTANT)
    Q_PROPERTY(double dotSmall MEMBER dotSmall CONSTANT)
    Q_PROPERTY(double dotFade MEMBER dotFade CONSTANT)
    Q_PROPERTY(double disc MEMBER disc CONSTANT)
    Q_PROPERTY(double discCompact MEMBER discCompact CONSTANT)
    Q_PROPERTY(double thumb MEMBER thumb CONSTANT)
    Q_PROPERTY(double thumbCompact MEMBER thumbCompact CONSTANT)
    Q_PROPERTY(double compactCardBelow MEMBER compactCardBelow CONSTANT)
    Q_PROPERTY(double badge MEMBER badge CONSTANT)
    Q_PROPERTY(double bullet MEMBER bullet CONSTANT)
    Q_PROPERTY(double pageMs MEMBER pageMs CONSTANT)
    Q_PROPERTY(double fadeMs MEMBER fadeMs CONSTANT)
    Q_PROPERTY(double tourCardRadius MEMBER tourCardRadius CONSTANT)
    Q_PROPERTY(double ringRadius MEMBER ringRadius CONSTANT)
    Q_PROPERTY(double ringWidth MEMBER ringWidth CONSTANT)
    Q_PROPERTY(double thickRingFrom MEMBER thickRingFrom CONSTANT)
    Q_PROPERTY(double thickRing MEMBER thickRing CONSTANT)
    Q_PROPERTY(double thinRing MEMBER thinRing CONSTANT)
    Q_PROPERTY(double bodyLines MEMBER bodyLines CONSTANT)
    Q_PROPERTY(double tourLines MEMBER tourLines CONSTANT)
    Q_PROPERTY(double selectedTint MEMBER selectedTint CONSTANT)
    Q_PROPERTY(double disabledTeal MEMBER disabledTeal CONSTANT)

public:
    using QObject::QObject;

    // The same RGB as spotlightTeal in spotlightcatalogue.cpp, which keeps its own copy, so change
    // the two together.
    QColor teal{0x14, 0xB8, 0xA6};
    // The same RGB, there at 40% alpha, is written out as the barrier colour in showSpotlightPage
    // and showTermsPage.
    QColor navy{0x0B, 0x1C, 0x2C};
    // fromRgba reads 0xAARRGGBB, alpha first: 0xE0 is 224 of 255, about 88% opaque. The three dark
    // fills share the RGB 101E2C and differ in alpha alone: 88% here, 64% for boxDark, 30% for
    // panelDark.
    QColor washDark = QColor::fromRgba(0xE0101E2C);
    // The light counterparts share F7FBFF, at about 95% here and 90% for boxLight.
    QColor washLight = QColor::fromRgba(0xF2F7FBFF);
    QColor boxDark = QColor::fromRgba(0xA3101E2C);
    QColor boxLight = QColor::fromRgba(0xE6F7FBFF);
    QColor panelDark = QColor::fromRgba(0x4D101E2C);
    // Alpha 0xA6 is 166 of 255, so about 65% opaque.
    QColor scrim = QColor::fromRgba(0xA6061421);
    QColor errorRed{0xD6, 0x45, 0x45};
    double panelMaxWidth = 480;
    double panelHeightShare = 0.92;
    double panelRadius = 28;
    double panelBlur = 20;
    double compactBelow = 720;
    double sideMargin = 24;
    double compactSideMargin = 16;
    double brandHeight = 44;
    double boxRadius = 16;
    double dot = 8;
    double dotSmall = 6;
    double dotFade = 0.28;
    double disc = 88;
    double discCompact = 56;
    double thumb = 148;
    double thumbCompact = 110;
    double compactCardBelow = 300;
    double badge = 36;
    double bullet = 7;
    double pageMs = 280;
    double fadeMs = 220;
    double tourCardRadius = 18;
    double ringRadius = 16;
    double ringWidth = 2;
    double thickRingFrom = 72;
    double thickRing = 2.5;
    double thinRing = 1.5;
    double bodyLines = 1.4;
    double tourLines = 1.35;
    double selectedTint = 0.18;
    double disabledTeal = 0.35;
};
