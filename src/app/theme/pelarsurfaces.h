#pragma once

#include <QColor>
#include <QMetaType>
#include <QtQmlIntegration/qqmlintegration.h>

// The theme's extra surface colours, one set for each appearance.
struct PelarSurfaces {
    Q_GADGET
    QML_VALUE_TYPE(pelarSurfaces)
    Q_PROPERTY(QColor chipFill MEMBER chipFill)
    Q_PROPERTY(QColor panelFill MEMBER panelFill)
    Q_PROPERTY(QColor panelBorder MEMBER panelBorder)
    Q_PROPERTY(QColor textStrong MEMBER textStrong)
    Q_PROPERTY(QColor textMuted MEMBER textMuted)
    Q_PROPERTY(QColor accent MEMBER accent)
    Q_PROPERTY(QColor sheetFill MEMBER sheetFill)
    Q_PROPERTY(QColor floatFill MEMBER floatFill)

public:
    QColor chipFill;    // chips, badges and small tiles
    QColor panelFill;   // glass panels
    QColor panelBorder; // hairline border of glass panels
    QColor textStrong;  // strong text and icons
    QColor textMuted;   // secondary text
    QColor accent;      // accent marks and highlights
    QColor sheetFill;   // sheets and the shell's main bezel
    // Glass that floats over the globe: dense enough that every text role on it reads over
    // the polar ice as over the night side.
    QColor floatFill;

    static PelarSurfaces light();
    static PelarSurfaces dark();
    // The colour-by-colour blend at `t` (0 gives this set, 1 gives `other`).
    PelarSurfaces lerp(const PelarSurfaces &other, double t) const;

    bool operator==(const PelarSurfaces &) const = default;
};

// A colour's linear blend, alpha included.
QColor lerpColor(const QColor &from, const QColor &to, double t);
// A less transparent version of `color`: opacity a becomes a + lessTransparent × (1 − a).
QColor denserPanel(const QColor &color, double lessTransparent = 0.2);
