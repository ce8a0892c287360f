#pragma once

#include "pelarsurfaces.h"

// The colours of one appearance, as the screens read them.
struct ThemeColors {
    Q_GADGET
    QML_VALUE_TYPE(themeColors)
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant)
    Q_PROPERTY(QColor outline MEMBER outline)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor onError MEMBER onError)
    Q_PROPERTY(QColor inversePrimary MEMBER inversePrimary)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor text MEMBER text)
    Q_PROPERTY(QColor divider MEMBER divider)
    Q_PROPERTY(QColor filledButton MEMBER filledButton)
    Q_PROPERTY(QColor onFilledButton MEMBER onFilledButton)
    Q_PROPERTY(QColor textButton MEMBER textButton)
    Q_PROPERTY(QColor inputLabel MEMBER inputLabel)
    Q_PROPERTY(QColor inputFloatingLabel MEMBER inputFloatingLabel)
    Q_PROPERTY(QColor inputHint MEMBER inputHint)
    Q_PROPERTY(QColor scrollTrack MEMBER scrollTrack)
    Q_PROPERTY(QColor scrollThumb MEMBER scrollThumb)
    Q_PROPERTY(QColor washTop MEMBER washTop)
    Q_PROPERTY(QColor washMiddle MEMBER washMiddle)
    Q_PROPERTY(QColor washBottom MEMBER washBottom)
    Q_PROPERTY(QColor brandPlate MEMBER brandPlate)
    Q_PROPERTY(PelarSurfaces surfaces MEMBER surfaces)

public:
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor error;
    QColor onError;
    // The accent on an inverted surface (the snack bar's on-surface fill): bright over the
    // light appearance's dark bar, deep over the dark appearance's light one.
    QColor inversePrimary;
    QColor background; // behind every screen
    QColor text;       // body and display text, icons, list rows
    QColor divider;
    QColor filledButton;
    QColor onFilledButton;
    QColor textButton; // content of text and outlined buttons
    QColor inputLabel; // labels, helper texts and field icons
    QColor inputFloatingLabel;
    QColor inputHint;
    QColor scrollTrack;
    QColor scrollThumb;
    // The wash over the backdrop picture, top to bottom.
    QColor washTop;
    QColor washMiddle;
    QColor washBottom;
    // Behind the dark wordmark: none in the light appearance, a light plate in the dark one.
    QColor brandPlate;
    PelarSurfaces surfaces;

    static ThemeColors forLight();
    static ThemeColors forDark();
    // The blend used while the appearance changes; `dark` is the target's from halfway.
    ThemeColors lerp(const ThemeColors &other, double t) const;

    bool operator==(const ThemeColors &) const = default;
};
