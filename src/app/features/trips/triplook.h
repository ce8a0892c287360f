/*
 * Holds the trip screens' measures and colours as plain data members with in-class initialisers,
 * and hands them to QML as properties of one singleton. The properties are CONSTANT, so there is
 * no change signal: a binding would not notice a member altered at run time, and a new value
 * belongs in the initialiser. A further measure needs both the member and its Q_PROPERTY line,
 * because QML sees only the property.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The trip screens' fixed measures and the colours that carry meaning (dive teal, surface
// sand, the shades over photos), the same in both themes.
class TripLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double chipStripHeight MEMBER chipStripHeight CONSTANT)
    Q_PROPERTY(double chipGap MEMBER chipGap CONSTANT)
    Q_PROPERTY(double tileStripHeight MEMBER tileStripHeight CONSTANT)
    Q_PROPERTY(double tileGap MEMBER tileGap CONSTANT)
    Q_PROPERTY(double tileWidth MEMBER tileWidth CONSTANT)
    Q_PROPERTY(double stripCache MEMBER stripCache CONSTANT)
    Q_PROPERTY(double cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(double rowRadius MEMBER rowRadius CONSTANT)
    Q_PROPERTY(double photoRowHeight MEMBER photoRowHeight CONSTANT)
    Q_PROPERTY(double selectedBorder MEMBER selectedBorder CONSTANT)
    Q_PROPERTY(double mapHeight MEMBER mapHeight CONSTANT)
    Q_PROPERTY(double peekMapHeight MEMBER peekMapHeight CONSTANT)
    Q_PROPERTY(double mapRadius MEMBER mapRadius CONSTANT)
    Q_PROPERTY(double mapEmptyText MEMBER mapEmptyText CONSTANT)
    Q_PROPERTY(double attributionText MEMBER attributionText CONSTANT)
    Q_PROPERTY(double zoomRadius MEMBER zoomRadius CONSTANT)
    Q_PROPERTY(double pinRing MEMBER pinRing CONSTANT)
    Q_PROPERTY(double pinRingLit MEMBER pinRingLit CONSTANT)
    Q_PROPERTY(double pinPad MEMBER pinPad CONSTANT)
    Q_PROPERTY(double thumb MEMBER thumb CONSTANT)
    Q_PROPERTY(double chartHeight MEMBER chartHeight CONSTANT)
    Q_PROPERTY(double chartRadius MEMBER chartRadius CONSTANT)
    Q_PROPERTY(double star MEMBER star CONSTANT)
    Q_PROPERTY(double peekGap MEMBER peekGap CONSTANT)
    Q_PROPERTY(double pickerHeight MEMBER pickerHeight CONSTANT)
    Q_PROPERTY(double revealMs MEMBER revealMs CONSTANT)
    Q_PROPERTY(double dayChipPadLeft MEMBER dayChipPadLeft CONSTANT)
    Q_PROPERTY(double dayChipPadRight MEMBER dayChipPadRight CONSTANT)
    Q_PROPERTY(double dayChipPadV MEMBER dayChipPadV CONSTANT)
    Q_PROPERTY(double dayChipText MEMBER dayChipText CONSTANT)
    Q_PROPERTY(QColor teal MEMBER teal CONSTANT)
    Q_PROPERTY(QColor sand MEMBER sand CONSTANT)
    Q_PROPERTY(QColor starColour MEMBER starColour CONSTANT)
    Q_PROPERTY(QColor zoomPanel MEMBER zoomPanel CONSTANT)
    Q_PROPERTY(QColor attribution MEMBER attribution CONSTANT)
    Q_PROPERTY(QColor textShadow MEMBER textShadow CONSTANT)
    Q_PROPERTY(QColor cardShadeSelected MEMBER cardShadeSelected CONSTANT)
    Q_PROPERTY(QColor cardShade MEMBER cardShade CONSTANT)
    Q_PROPERTY(QColor cardShadeBottom MEMBER cardShadeBottom CONSTANT)
    Q_PROPERTY(QColor rowShadeLeft MEMBER rowShadeLeft CONSTANT)
    Q_PROPERTY(QColor rowShadeRight MEMBER rowShadeRight CONSTANT)
    Q_PROPERTY(QColor failedVeil MEMBER failedVeil CONSTANT)
    Q_PROPERTY(QColor uploadVeil MEMBER uploadVeil CONSTANT)

public:
    using QObject::QObject;

    double chipStripHeight = 40;
    double chipGap = 8;
    double tileStripHeight = 108;
    double tileGap = 10;
    // With tileGap a card takes 168 + 10 = 178, so the stripCache of 400 reaches a little over two
    // cards past an edge.
    double tileWidth = 168;
    // Beyond the strip's edges: enough for the next chips and cards, not a month of them.
    double stripCache = 400;
    double cardRadius = 16;
    double rowRadius = 14;
    double photoRowHeight = 76;
    double selectedBorder = 2;
    double mapHeight = 220;
    double peekMapHeight = 160;
    // TripMapCanvas::paint cuts its corners with its own literal 16, so the two have to change
    // together.
    double mapRadius = 16;
    double mapEmptyText = 13;
    double attributionText = 9;
    double zoomRadius = 12;
    double pinRing = 2;
    double pinRingLit = 3;
    double pinPad = 16;
    double thumb = 72;
    double chartHeight = 140;
    double chartRadius = 12;
    double star = 20;
    double peekGap = 12;
    double pickerHeight = 360;
    double revealMs = 240;
    // A day chip: the map's chips' padding and label size.
    double dayChipPadLeft = 10;
    double dayChipPadRight = 12;
    double dayChipPadV = 6;
    double dayChipText = 12;
    // fromRgba reads 0xAARRGGBB and keeps the alpha byte, here FF for opaque. The map canvas has
    // the same teal as a constant of its own, tripMapTeal, and does not read this one.
    QColor teal = QColor::fromRgba(0xFF14B8A6);
    QColor sand = QColor::fromRgba(0xFFE8C07A);
    QColor starColour = QColor::fromRgba(0xFF0B7C72);
    // The alpha byte 0x99 is 153, and 153 / 255 gives 0.6.
    QColor zoomPanel = QColor::fromRgba(0x9908141F);
    // fromRgbF takes each channel as a fraction of one, so an alpha of 0.85 is about 217 of 255.
    QColor attribution = QColor::fromRgbF(1, 1, 1, 0.85f);
    QColor textShadow = QColor::fromRgbF(0, 0, 0, 0.6f);
    // The selected shade is the weaker black, 0.12 against 0.28, so more of the photo shows
    // through it.
    QColor cardShadeSelected = QColor::fromRgbF(0, 0, 0, 0.12f);
    QColor cardShade = QColor::fromRgbF(0, 0, 0, 0.28f);
    QColor cardShadeBottom = QColor::fromRgbF(0, 0, 0, 0.72f);
    // Both row shades share one dark blue and differ only in alpha, 0.8 against 0.4. Change the
    // three channels in both, or a blend between them would shift in hue as well as in strength.
    QColor rowShadeLeft = QColor::fromRgbF(0.02f, 0.06f, 0.14f, 0.8f);
    QColor rowShadeRight = QColor::fromRgbF(0.02f, 0.06f, 0.14f, 0.4f);
    QColor failedVeil = QColor::fromRgbF(0.86f, 0.15f, 0.15f, 0.28f);
    QColor uploadVeil = QColor::fromRgbF(0, 0, 0, 0.5f);
};
