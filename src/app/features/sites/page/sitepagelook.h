/*
 * Holds the fixed colours, sizes and fractions that QML reads from one shared object. Each value
 * is a public member initialised at the bottom, with a Q_PROPERTY line of the same name at the
 * top, so a new one needs both to be seen from QML. The properties are constant and have no change
 * signal: a binding would not notice a member written later, so the values have to stay as
 * initialised.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The site page's fixed colours and measures, the same in both themes: the colours carry
// meaning (the site, the user, shared dives, water temperature, the warning levels).
class SitePageLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor teal MEMBER teal CONSTANT)
    Q_PROPERTY(QColor amber MEMBER amber CONSTANT)
    Q_PROPERTY(QColor purple MEMBER purple CONSTANT)
    Q_PROPERTY(QColor blue MEMBER blue CONSTANT)
    Q_PROPERTY(QColor navy MEMBER navy CONSTANT)
    Q_PROPERTY(QColor warnRed MEMBER warnRed CONSTANT)
    Q_PROPERTY(QColor white MEMBER white CONSTANT)
    Q_PROPERTY(QColor headerButton MEMBER headerButton CONSTANT)
    Q_PROPERTY(QColor worldShade MEMBER worldShade CONSTANT)
    Q_PROPERTY(QColor oddBand MEMBER oddBand CONSTANT)
    Q_PROPERTY(double headerHeight MEMBER headerHeight CONSTANT)
    Q_PROPERTY(double headerInset MEMBER headerInset CONSTANT)
    Q_PROPERTY(double dayTileWidth MEMBER dayTileWidth CONSTANT)
    Q_PROPERTY(double hourTileWidth MEMBER hourTileWidth CONSTANT)
    Q_PROPERTY(double forecastHeight MEMBER forecastHeight CONSTANT)
    Q_PROPERTY(double hourlyHeight MEMBER hourlyHeight CONSTANT)
    Q_PROPERTY(double timezoneMapHeight MEMBER timezoneMapHeight CONSTANT)
    Q_PROPERTY(double thumb MEMBER thumb CONSTANT)
    Q_PROPERTY(double spinner MEMBER spinner CONSTANT)
    Q_PROPERTY(double chartMin MEMBER chartMin CONSTANT)
    Q_PROPERTY(double chartMax MEMBER chartMax CONSTANT)
    Q_PROPERTY(double chartShare MEMBER chartShare CONSTANT)
    Q_PROPERTY(double stubHeight MEMBER stubHeight CONSTANT)
    Q_PROPERTY(double diveBarShare MEMBER diveBarShare CONSTANT)
    Q_PROPERTY(double newDiveHeight MEMBER newDiveHeight CONSTANT)
    Q_PROPERTY(double dot MEMBER dot CONSTANT)
    Q_PROPERTY(double pageMaxWidth MEMBER pageMaxWidth CONSTANT)
    Q_PROPERTY(double bandOpacity MEMBER bandOpacity CONSTANT)
    Q_PROPERTY(double chipFill MEMBER chipFill CONSTANT)
    Q_PROPERTY(double chipEdge MEMBER chipEdge CONSTANT)
    Q_PROPERTY(double lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(double siteDot MEMBER siteDot CONSTANT)
    Q_PROPERTY(double linkDialogWidth MEMBER linkDialogWidth CONSTANT)
    Q_PROPERTY(double linkHitsHeight MEMBER linkHitsHeight CONSTANT)
    // The page's panel: opaque, since a nested page lies over another one.
    Q_PROPERTY(QColor panelLight MEMBER panelLight CONSTANT)
    Q_PROPERTY(QColor panelDark MEMBER panelDark CONSTANT)

public:
    using QObject::QObject;

    QColor teal{0x14, 0xB8, 0xA6};
    QColor amber{0xE8, 0xB8, 0x6D};
    QColor purple{0x7C, 0x6F, 0xBF};
    QColor blue{0x3B, 0x82, 0xF6};
    QColor navy{0x0B, 0x1C, 0x2C};
    QColor warnRed{0x8B, 0x3A, 0x3A};
    QColor white{Qt::white};
    // fromRgbF takes each channel from 0 to 1 with alpha last, so this is black at 45 percent.
    QColor headerButton = QColor::fromRgbF(0, 0, 0, 0.45f);
    // fromRgba reads the bytes as alpha, red, green, blue: 0x8A is 138 of 255, about 54 percent,
    // with the same 0B 1C 2C as navy. The two are not linked, so a new navy does not reach this
    // one.
    QColor worldShade = QColor::fromRgba(0x8A0B1C2C);
    QColor oddBand = QColor::fromRgbF(0, 0, 0, 0.1f);
    // The leading FF is the full alpha that keeps both panels opaque; a lower byte would let the
    // page beneath show through.
    QColor panelLight = QColor::fromRgba(0xFFF7FBFF);
    QColor panelDark = QColor::fromRgba(0xFF101E2C);
    double headerHeight = 196;
    double headerInset = 48;
    double dayTileWidth = 96;
    double hourTileWidth = 56;
    double forecastHeight = 132;
    double hourlyHeight = 92;
    double timezoneMapHeight = 140;
    double thumb = 52;
    double spinner = 22;
    double chartMin = 56;
    double chartMax = 88;
    // The share equals chartMin at a height of 700 (56) and chartMax at 1100 (88); a height of 900
    // gives 72, between the two.
    double chartShare = 0.08; // of the window's height
    double stubHeight = 18;
    double diveBarShare = 0.42;
    double newDiveHeight = 48;
    double dot = 10;
    double pageMaxWidth = 960;
    // This and the two chip values are fractions of 1, not lengths like the width above.
    double bandOpacity = 0.36;
    double chipFill = 0.14;
    double chipEdge = 0.55;
    double lineHeight = 1.4;
    double siteDot = 11;
    double linkDialogWidth = 420;
    double linkHitsHeight = 240;
};
