/*
 * Defines the light and dark surface colours and the arithmetic that blends them or makes them
 * denser. A field added to the struct has to be set in light(), dark() and lerp() alike, because
 * one left out stays an invalid colour.
 */
#include "pelarsurfaces.h"

#include <algorithm>
#include <cmath>

namespace {

QColor surfaceArgb(quint32 value) {
    // Values read as AARRGGBB: 0x66FFFFFF is white at alpha 102 of 255, or 40%. Building a QColor
    // straight from the number would drop the alpha.
    return QColor::fromRgba(value);
}

} // namespace

PelarSurfaces PelarSurfaces::light() {
    return {
        .chipFill = surfaceArgb(0x66FFFFFF),
        .panelFill = surfaceArgb(0xC9F1F6FB),
        .panelBorder = surfaceArgb(0x8A6A8498),
        .textStrong = surfaceArgb(0xFF0B1C2C),
        .textMuted = surfaceArgb(0xFF3A4E60),
        .accent = surfaceArgb(0xFF0B7C72),
        .sheetFill = surfaceArgb(0xB8EEF4FA),
        .floatFill = surfaceArgb(0xFAF1F6FB),
    };
}

PelarSurfaces PelarSurfaces::dark() {
    return {
        .chipFill = surfaceArgb(0x14101E2C),
        .panelFill = surfaceArgb(0x3D101E2C),
        .panelBorder = surfaceArgb(0x40D6EEFF),
        .textStrong = surfaceArgb(0xFFE8F1F8),
        .textMuted = surfaceArgb(0xFF9BB0C3),
        .accent = surfaceArgb(0xFF14B8A6),
        .sheetFill = surfaceArgb(0x24101E2C),
        .floatFill = surfaceArgb(0xFA101E2C),
    };
}

QColor lerpColor(const QColor &from, const QColor &to, double t) {
    // Blends whole 8-bit channels and rounds to the nearest: 11 to 20 at 0.5 is 15.5, which gives
    // 16.
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

PelarSurfaces PelarSurfaces::lerp(const PelarSurfaces &other, double t) const {
    return {
        .chipFill = lerpColor(chipFill, other.chipFill, t),
        .panelFill = lerpColor(panelFill, other.panelFill, t),
        .panelBorder = lerpColor(panelBorder, other.panelBorder, t),
        .textStrong = lerpColor(textStrong, other.textStrong, t),
        .textMuted = lerpColor(textMuted, other.textMuted, t),
        .accent = lerpColor(accent, other.accent, t),
        .sheetFill = lerpColor(sheetFill, other.sheetFill, t),
        .floatFill = lerpColor(floatFill, other.floatFill, t),
    };
}

QColor denserPanel(const QColor &color, double lessTransparent) {
    QColor result = color;
    const double a = color.alphaF();
    // Removes a share of the remaining transparency: opacity 0.5 with 0.2 becomes 0.6, and an
    // opaque colour stays opaque.
    result.setAlphaF(float(std::clamp(a + lessTransparent * (1.0 - a), 0.0, 1.0)));
    return result;
}
