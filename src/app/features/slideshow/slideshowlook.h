/*
 * Gives the slideshow's QML one shared set of sizes, fractions, times and colours. The QML engine
 * makes the single instance itself, and the views read the public members through properties of
 * the same name. Those properties are constant: they have no change signal and QML cannot write
 * them, so a value altered from C++ after a binding has read it would not reach the view. Nothing
 * here depends on the theme or on any other state.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The slideshow's fixed measures and the player's stage colours, the same in both themes:
// the player is always a dark stage.
class SlideshowLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double ring MEMBER ring CONSTANT)
    Q_PROPERTY(double ringStroke MEMBER ringStroke CONSTANT)
    Q_PROPERTY(double chevron MEMBER chevron CONSTANT)
    Q_PROPERTY(double pin MEMBER pin CONSTANT)
    Q_PROPERTY(double pinShadowOffset MEMBER pinShadowOffset CONSTANT)
    Q_PROPERTY(double pinLift MEMBER pinLift CONSTANT)
    Q_PROPERTY(double titleSide MEMBER titleSide CONSTANT)
    Q_PROPERTY(double titleTop MEMBER titleTop CONSTANT)
    Q_PROPERTY(double titleBottom MEMBER titleBottom CONSTANT)
    Q_PROPERTY(double kickerSize MEMBER kickerSize CONSTANT)
    Q_PROPERTY(double kickerSpacing MEMBER kickerSpacing CONSTANT)
    Q_PROPERTY(double titleSize MEMBER titleSize CONSTANT)
    Q_PROPERTY(double titleLine MEMBER titleLine CONSTANT)
    Q_PROPERTY(double rangeSize MEMBER rangeSize CONSTANT)
    Q_PROPERTY(double countsSize MEMBER countsSize CONSTANT)
    Q_PROPERTY(double numberSize MEMBER numberSize CONSTANT)
    Q_PROPERTY(double siteSize MEMBER siteSize CONSTANT)
    Q_PROPERTY(double dateSize MEMBER dateSize CONSTANT)
    Q_PROPERTY(double factSize MEMBER factSize CONSTANT)
    Q_PROPERTY(double slideSide MEMBER slideSide CONSTANT)
    Q_PROPERTY(double slideEnd MEMBER slideEnd CONSTANT)
    Q_PROPERTY(double stepMs MEMBER stepMs CONSTANT)
    Q_PROPERTY(double fadeMs MEMBER fadeMs CONSTANT)
    Q_PROPERTY(double diveListMax MEMBER diveListMax CONSTANT)
    Q_PROPERTY(double spinner MEMBER spinner CONSTANT)
    Q_PROPERTY(double contentMax MEMBER contentMax CONSTANT)
    Q_PROPERTY(double shadeMiddle MEMBER shadeMiddle CONSTANT)
    Q_PROPERTY(double shotThumb MEMBER shotThumb CONSTANT)
    Q_PROPERTY(double thumbTint MEMBER thumbTint CONSTANT)
    Q_PROPERTY(QColor stage MEMBER stage CONSTANT)
    Q_PROPERTY(QColor teal MEMBER teal CONSTANT)
    Q_PROPERTY(QColor track MEMBER track CONSTANT)
    Q_PROPERTY(QColor light MEMBER light CONSTANT)
    Q_PROPERTY(QColor muted MEMBER muted CONSTANT)
    Q_PROPERTY(QColor blank MEMBER blank CONSTANT)
    Q_PROPERTY(QColor pinColour MEMBER pinColour CONSTANT)
    Q_PROPERTY(QColor pinShadow MEMBER pinShadow CONSTANT)
    Q_PROPERTY(QColor shadeTop MEMBER shadeTop CONSTANT)
    Q_PROPERTY(QColor shadeClear MEMBER shadeClear CONSTANT)
    Q_PROPERTY(QColor shadeBottom MEMBER shadeBottom CONSTANT)
    Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
    Q_PROPERTY(QColor capRed MEMBER capRed CONSTANT)
    Q_PROPERTY(QColor clear MEMBER clear CONSTANT)

public:
    using QObject::QObject;

    // QML sees a member through its Q_PROPERTY line and not by being public, so a new measure
    // needs both, under the same name.
    double ring = 22;
    double ringStroke = 2.6;
    double chevron = 32;
    double pin = 52;
    double pinShadowOffset = 2;
    // How far above the middle the pin of a globe slide sits, as a part of half the height.
    double pinLift = 0.08;
    double titleSide = 28;
    double titleTop = 48;
    double titleBottom = 36;
    double kickerSize = 13;
    double kickerSpacing = 0.6;
    double titleSize = 32;
    double titleLine = 1.15;
    double rangeSize = 16;
    double countsSize = 15;
    double numberSize = 13;
    double siteSize = 26;
    double dateSize = 15;
    double factSize = 18;
    double slideSide = 22;
    double slideEnd = 28;
    double stepMs = 300;
    double fadeMs = 250;
    double diveListMax = 240;
    double spinner = 16;
    double contentMax = 760;
    double shadeMiddle = 0.38;
    // The shot picker's photos.
    double shotThumb = 64;
    double thumbTint = 0.12;
    // fromRgba reads 0xAARRGGBB, with the opacity in the first byte: FF is opaque. The six-digit
    // web form would leave that byte at 00 and give an invisible colour.
    QColor stage = QColor::fromRgba(0xFF0B1C2C);
    QColor teal = QColor::fromRgba(0xFF14B8A6);
    // White at a third of full opacity (0x55 is 85 of 255), so whatever lies behind shows through.
    QColor track = QColor::fromRgba(0x55FFFFFF);
    QColor light = QColor::fromRgba(0xFFE8F1F8);
    QColor muted = QColor::fromRgba(0xFFD5D0C6);
    QColor blank = QColor::fromRgba(0xFF102132);
    QColor pinColour = QColor::fromRgba(0xFFE11D48);
    // Black at 80 percent (0xCC is 204 of 255).
    QColor pinShadow = QColor::fromRgba(0xCC000000);
    // The three shade colours share the red, green and blue of stage and differ in opacity alone:
    // 0x66 is 40 percent, 0x00 none and 0xF2 about 95 percent. A blend between them therefore
    // changes how much of the picture shows without shifting the hue. If stage changes, these
    // three have to change with it.
    QColor shadeTop = QColor::fromRgba(0x660B1C2C);
    QColor shadeClear = QColor::fromRgba(0x000B1C2C);
    QColor shadeBottom = QColor::fromRgba(0xF20B1C2C);
    QColor ink = QColor::fromRgba(0xFFFFFFFF);
    QColor capRed = QColor::fromRgba(0xFFDC2626);
    // Transparent black, unlike shadeClear, which is the transparent form of the stage colour; the
    // two are not interchangeable inside a gradient.
    QColor clear = Qt::transparent;
};
