/*
 * Builds the fixed light and dark colour sets and blends one set into another. Each builder starts
 * from a default ThemeColors, assigns the fields one by one and takes its nested set from
 * PelarSurfaces. lerp walks the same fields into a fresh value. A new field therefore needs a line
 * in both builders and in lerp: left out of a builder it stays an invalid QColor, and left out of
 * lerp it is lost from every blend, even at t = 1.
 */
#include "themecolors.h"

namespace {

// The value reads 0xAARRGGBB, alpha first. fromRgba keeps that alpha, whereas the QColor
// constructor taking a QRgb would make every colour opaque.
QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

} // namespace

ThemeColors ThemeColors::forLight() {
    ThemeColors c;
    c.dark = false;
    c.primary = argb(0xFF14B8A6);
    c.onPrimary = argb(0xFF0B1C2C);
    c.secondary = argb(0xFF0B7C72);
    c.onSecondary = argb(0xFFFFFFFF);
    c.surface = argb(0xFFF4F8FC);
    c.onSurface = argb(0xFF0B1C2C);
    c.onSurfaceVariant = argb(0xFF3A4E60);
    c.outline = argb(0xFF4E6476);
    c.outlineVariant = argb(0xFFB0C2D0);
    c.error = argb(0xFFBA1A1A);
    c.onError = argb(0xFFFFFFFF);
    c.inversePrimary = argb(0xFF4FDBC8);
    c.background = argb(0xFFE8F0F6);
    c.text = argb(0xFF0B1C2C);
    c.divider = argb(0x473A4E60); // 28 % of the secondary text colour
    c.filledButton = argb(0xFF14B8A6);
    c.onFilledButton = argb(0xFF0B1C2C);
    c.textButton = argb(0xFF0B7C72);
    c.inputLabel = argb(0xFF3A4E60);
    c.inputFloatingLabel = argb(0xFF0B7C72);
    c.inputHint = argb(0xFF4E6476);
    // The text colour at alpha 0x1F, 31 of 255 or about 12 %; the thumb below uses 0x8C, about 55
    // %, so it stands out from its track.
    c.scrollTrack = argb(0x1F0B1C2C);
    c.scrollThumb = argb(0x8C3A4E60);
    // The wash grows denser downwards: alpha 0x55, 0x88 and 0xAA are about 33, 53 and 67 %.
    c.washTop = argb(0x55F4F8FC);
    c.washMiddle = argb(0x88FFFFFF);
    c.washBottom = argb(0xAAE8F0F6);
    c.brandPlate = argb(0x00F4F8FC);
    c.surfaces = PelarSurfaces::light();
    return c;
}

// The dark scheme's tones not set below come from the seed 0xFF14B8A6's tonal palettes.
ThemeColors ThemeColors::forDark() {
    ThemeColors c;
    c.dark = true;
    c.primary = argb(0xFF14B8A6);
    c.onPrimary = argb(0xFF003731);
    c.secondary = argb(0xFFB1CCC6);
    c.onSecondary = argb(0xFF1C3531);
    c.surface = argb(0xFF102132);
    c.onSurface = argb(0xFFDDE4E1);
    c.onSurfaceVariant = argb(0xFFBEC9C6);
    c.outline = argb(0xFF899390);
    c.outlineVariant = argb(0xFF3F4947);
    c.error = argb(0xFFFFB4AB);
    c.onError = argb(0xFF690005);
    c.inversePrimary = argb(0xFF006B5F);
    c.background = argb(0xFF0B1C2C);
    c.text = argb(0xFFDDE4E1);
    // Opaque here but translucent in the light set, so a blend between the two changes the alpha
    // as well as the tone.
    c.divider = argb(0xFF3F4947);
    c.filledButton = argb(0xFF14B8A6);
    c.onFilledButton = argb(0xFF003731);
    c.textButton = argb(0xFF14B8A6);
    c.inputLabel = argb(0xFFBEC9C6);
    c.inputFloatingLabel = argb(0xFF14B8A6);
    c.inputHint = argb(0xFFBEC9C6);
    c.scrollTrack = argb(0x1FE8F1F8);
    c.scrollThumb = argb(0x8C9BB0C3);
    // Much thinner than the light wash: about 8, 13 and 33 % from top to bottom.
    c.washTop = argb(0x1408141F);
    c.washMiddle = argb(0x220B1C2C);
    c.washBottom = argb(0x55071018);
    // The dark theme draws the wordmark with light letters, on no plate.
    c.brandPlate = argb(0x00F4F8FC);
    c.surfaces = PelarSurfaces::dark();
    return c;
}

ThemeColors ThemeColors::lerp(const ThemeColors &o, double t) const {
    ThemeColors c;
    // A flag cannot be mixed, so it switches once: t = 0.49 still gives this set's value, t = 0.5
    // already the other's.
    c.dark = t < 0.5 ? dark : o.dark;
    const auto mix = [t](const QColor &a, const QColor &b) { return lerpColor(a, b, t); };
    c.primary = mix(primary, o.primary);
    c.onPrimary = mix(onPrimary, o.onPrimary);
    c.secondary = mix(secondary, o.secondary);
    c.onSecondary = mix(onSecondary, o.onSecondary);
    c.surface = mix(surface, o.surface);
    c.onSurface = mix(onSurface, o.onSurface);
    c.onSurfaceVariant = mix(onSurfaceVariant, o.onSurfaceVariant);
    c.outline = mix(outline, o.outline);
    c.outlineVariant = mix(outlineVariant, o.outlineVariant);
    c.error = mix(error, o.error);
    c.onError = mix(onError, o.onError);
    c.inversePrimary = mix(inversePrimary, o.inversePrimary);
    c.background = mix(background, o.background);
    c.text = mix(text, o.text);
    c.divider = mix(divider, o.divider);
    c.filledButton = mix(filledButton, o.filledButton);
    c.onFilledButton = mix(onFilledButton, o.onFilledButton);
    c.textButton = mix(textButton, o.textButton);
    c.inputLabel = mix(inputLabel, o.inputLabel);
    c.inputFloatingLabel = mix(inputFloatingLabel, o.inputFloatingLabel);
    c.inputHint = mix(inputHint, o.inputHint);
    c.scrollTrack = mix(scrollTrack, o.scrollTrack);
    c.scrollThumb = mix(scrollThumb, o.scrollThumb);
    c.washTop = mix(washTop, o.washTop);
    c.washMiddle = mix(washMiddle, o.washMiddle);
    c.washBottom = mix(washBottom, o.washBottom);
    c.brandPlate = mix(brandPlate, o.brandPlate);
    // The nested set blends its own members; it gets the same t so that it keeps step with the
    // colours above.
    c.surfaces = surfaces.lerp(o.surfaces, t);
    return c;
}
