#pragma once

#include "themecolors.h"
#include "themecontroller.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QUrl>

class QQmlEngine;
class QJSEngine;
class QVariantAnimation;

// The theme as QML reads it: the colours of the appearance in effect (blended while it
// changes), the type scale, the spacing and radii, and the controller behind them.
// Screens take every colour, font and size from here.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(ThemeController *controller READ controller CONSTANT)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
    Q_PROPERTY(ThemeColors colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(PelarSurfaces surfaces READ surfaces NOTIFY colorsChanged)
    // The item glass panels blur when they are given none: the newest backdrop still shown.
    // Each backdrop holds itself while it lives, so the shell's comes back when a page's goes.
    Q_PROPERTY(QObject *backdrop READ backdrop NOTIFY backdropChanged)

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QFont displayLarge READ displayLarge CONSTANT)
    Q_PROPERTY(QFont displayMedium READ displayMedium CONSTANT)
    Q_PROPERTY(QFont displaySmall READ displaySmall CONSTANT)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge CONSTANT)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(QFont titleSmall READ titleSmall CONSTANT)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(QFont bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(QFont labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(QFont labelMedium READ labelMedium CONSTANT)
    Q_PROPERTY(QFont labelSmall READ labelSmall CONSTANT)
    // The weights the screens add to the scale: section headings, strong lines, badges.
    Q_PROPERTY(QFont headingFont READ headingFont CONSTANT)
    Q_PROPERTY(QFont strongFont READ strongFont CONSTANT)
    Q_PROPERTY(QFont captionStrongFont READ captionStrongFont CONSTANT)
    Q_PROPERTY(QFont badgeFont READ badgeFont CONSTANT)

    // Tints and scrims over the colours in effect.
    Q_PROPERTY(QColor accentTint READ accentTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor accentTintStrong READ accentTintStrong NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorTint READ errorTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(QColor scrimLight READ scrimLight CONSTANT)
    Q_PROPERTY(QColor onMedia READ onMedia CONSTANT)
    Q_PROPERTY(QColor onMediaMuted READ onMediaMuted CONSTANT)
    // Marks over the filled accent: a filled button's text, a switch's knob.
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    // Text and icons on a fill of the accent: whichever of white and the dark navy reads on it.
    Q_PROPERTY(QColor onAccentFill READ onAccentFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor invitedInk READ invitedInk CONSTANT)
    Q_PROPERTY(QColor qrPlate READ qrPlate CONSTANT)
    Q_PROPERTY(QColor extraFrame READ extraFrame CONSTANT)

    Q_PROPERTY(int spaceXs MEMBER spaceXs CONSTANT)
    Q_PROPERTY(int spaceS MEMBER spaceS CONSTANT)
    Q_PROPERTY(int spaceM MEMBER spaceM CONSTANT)
    Q_PROPERTY(int spaceL MEMBER spaceL CONSTANT)
    Q_PROPERTY(int spaceXl MEMBER spaceXl CONSTANT)
    Q_PROPERTY(int spaceXxl MEMBER spaceXxl CONSTANT)
    Q_PROPERTY(int panelRadius MEMBER panelRadius CONSTANT)
    Q_PROPERTY(int controlRadius MEMBER controlRadius CONSTANT)
    Q_PROPERTY(int panelBlur MEMBER panelBlur CONSTANT)
    Q_PROPERTY(qreal panelBlurResolution MEMBER panelBlurResolution CONSTANT)
    Q_PROPERTY(int scrollBarThickness MEMBER scrollBarThickness CONSTANT)
    Q_PROPERTY(int scrollBarRadius MEMBER scrollBarRadius CONSTANT)
    Q_PROPERTY(int shapeAnimationMs MEMBER shapeAnimationMs CONSTANT)
    Q_PROPERTY(int themeAnimationMs MEMBER themeAnimationMs CONSTANT)

    Q_PROPERTY(int hairline MEMBER hairline CONSTANT)
    Q_PROPERTY(int focusRing MEMBER focusRing CONSTANT)
    Q_PROPERTY(int smallRadius MEMBER smallRadius CONSTANT)
    Q_PROPERTY(int mediumRadius MEMBER mediumRadius CONSTANT)
    Q_PROPERTY(int largeRadius MEMBER largeRadius CONSTANT)
    Q_PROPERTY(int controlHeight MEMBER controlHeight CONSTANT)
    Q_PROPERTY(int compactControlHeight MEMBER compactControlHeight CONSTANT)
    Q_PROPERTY(int chipHeight MEMBER chipHeight CONSTANT)
    Q_PROPERTY(int fieldHeight MEMBER fieldHeight CONSTANT)
    Q_PROPERTY(int denseFieldHeight MEMBER denseFieldHeight CONSTANT)
    Q_PROPERTY(int rowHeight MEMBER rowHeight CONSTANT)
    Q_PROPERTY(int barHeight MEMBER barHeight CONSTANT)
    Q_PROPERTY(int iconSmall MEMBER iconSmall CONSTANT)
    Q_PROPERTY(int iconMedium MEMBER iconMedium CONSTANT)
    Q_PROPERTY(int iconLarge MEMBER iconLarge CONSTANT)
    Q_PROPERTY(int iconXLarge MEMBER iconXLarge CONSTANT)
    Q_PROPERTY(int touchTarget MEMBER touchTarget CONSTANT)
    Q_PROPERTY(int qrSize MEMBER qrSize CONSTANT)
    Q_PROPERTY(int thumbWidth MEMBER thumbWidth CONSTANT)
    Q_PROPERTY(int thumbHeight MEMBER thumbHeight CONSTANT)
    Q_PROPERTY(int fieldMinWidth MEMBER fieldMinWidth CONSTANT)
    Q_PROPERTY(int fieldMaxWidth MEMBER fieldMaxWidth CONSTANT)
    Q_PROPERTY(int dialogWidth MEMBER dialogWidth CONSTANT)
    Q_PROPERTY(int dialogContentWidth MEMBER dialogContentWidth CONSTANT)
    Q_PROPERTY(int snackBarWidth MEMBER snackBarWidth CONSTANT)
    Q_PROPERTY(int narrowWidth MEMBER narrowWidth CONSTANT)
    Q_PROPERTY(int compactWidth MEMBER compactWidth CONSTANT)
    Q_PROPERTY(int wideWidth MEMBER wideWidth CONSTANT)
    Q_PROPERTY(qreal disabledOpacity MEMBER disabledOpacity CONSTANT)

public:
    // The engine's singleton: it follows the controller handed to the engine with
    // `useThemeController`, else one of its own, loaded from the preferences.
    static AppTheme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    static void useThemeController(QQmlEngine &engine, ThemeController *controller);

    explicit AppTheme(ThemeController *controller, QObject *parent = nullptr);
    ~AppTheme() override;

    // The two appearances.
    static ThemeColors lightColors() { return ThemeColors::forLight(); }
    static ThemeColors darkColors() { return ThemeColors::forDark(); }

    ThemeController *controller() const { return m_controller; }
    bool dark() const { return m_target.dark; }
    QString modeName() const;
    void setModeName(const QString &name);
    const ThemeColors &colors() const { return m_shown; }
    const PelarSurfaces &surfaces() const { return m_shown.surfaces; }
    QObject *backdrop() const;
    Q_INVOKABLE void holdBackdrop(QObject *item);
    Q_INVOKABLE void releaseBackdrop(QObject *item);

    QString fontFamily() const;
    QFont displayLarge() const { return font(57, QFont::Normal); }
    QFont displayMedium() const { return font(45, QFont::Normal); }
    QFont displaySmall() const { return font(36, QFont::Normal); }
    QFont headlineLarge() const { return font(32, QFont::Normal); }
    QFont headlineMedium() const { return font(28, QFont::Normal); }
    QFont headlineSmall() const { return font(24, QFont::Normal); }
    QFont titleLarge() const { return font(22, QFont::Normal); }
    QFont titleMedium() const { return font(16, QFont::Medium); }
    QFont titleSmall() const { return font(14, QFont::Medium); }
    QFont bodyLarge() const { return font(16, QFont::Normal); }
    QFont bodyMedium() const { return font(14, QFont::Normal); }
    QFont bodySmall() const { return font(12, QFont::Normal); }
    QFont labelLarge() const { return font(14, QFont::Medium); }
    QFont labelMedium() const { return font(12, QFont::Medium); }
    QFont labelSmall() const { return font(11, QFont::Medium); }
    QFont headingFont() const { return font(15, QFont::Bold); }
    QFont strongFont() const { return font(14, QFont::DemiBold); }
    QFont captionStrongFont() const { return font(12, QFont::DemiBold); }
    QFont badgeFont() const { return font(11, QFont::DemiBold); }

    QColor accentTint() const { return tint(m_shown.surfaces.accent, 0.12); }
    QColor accentTintStrong() const { return tint(m_shown.surfaces.accent, 0.28); }
    QColor errorTint() const { return tint(m_shown.error, 0.14); }
    QColor scrim() const { return QColor::fromRgbF(0, 0, 0, 0.45f); }
    QColor scrimLight() const { return QColor::fromRgbF(0, 0, 0, 0.25f); }
    QColor onMedia() const { return QColor::fromRgbF(1, 1, 1, 0.86f); }
    QColor onMediaMuted() const { return QColor::fromRgbF(1, 1, 1, 0.7f); }
    QColor onAccent() const { return QColor(Qt::white); }
    QColor onAccentFill() const;
    // A buddy invited but not yet linked: orange in either appearance.
    QColor invitedInk() const { return QColor(0xF5, 0x7C, 0x00); }
    // What a QR code is drawn on, in either theme, so that every camera reads it.
    QColor qrPlate() const { return QColor(Qt::white); }
    // The frame of the editor's fields that create a new record on save: amber in either theme.
    QColor extraFrame() const { return QColor(0xD9, 0x77, 0x06); }

    Q_INVOKABLE void toggle();
    Q_INVOKABLE QColor denserPanel(const QColor &color, double lessTransparent = 0.2) const;
    // A bundled file by its path under "assets/".
    Q_INVOKABLE QUrl asset(const QString &name) const;

    int spaceXs = 4;
    int spaceS = 8;
    int spaceM = 12;
    int spaceL = 16;
    int spaceXl = 24;
    int spaceXxl = 32;
    int panelRadius = 28;
    int controlRadius = 12;
    int panelBlur = 12;
    // The share of a glass panel's size its blur is drawn at before it is scaled up.
    qreal panelBlurResolution = 0.25;
    int scrollBarThickness = 10;
    int scrollBarRadius = 6;
    int shapeAnimationMs = 200;
    int themeAnimationMs = 200;

    int hairline = 1;
    int focusRing = 2;
    int smallRadius = 4;
    int mediumRadius = 8;
    int largeRadius = 16;
    int controlHeight = 40;
    int compactControlHeight = 32;
    int chipHeight = 28;
    int fieldHeight = 44;
    int denseFieldHeight = 36;
    int rowHeight = 56;
    int barHeight = 48; // a snack bar's, a pinned footer's
    int iconSmall = 16;
    int iconMedium = 18;
    int iconLarge = 20;
    int iconXLarge = 24;
    int touchTarget = 44;
    // A QR code to be scanned from another device's camera.
    int qrSize = 248;
    // A picked photo's thumbnail.
    int thumbWidth = 88;
    int thumbHeight = 72;
    int fieldMinWidth = 320;
    // A form's fields and buttons stop widening here; a line of text reads no wider.
    int fieldMaxWidth = 480;
    int dialogWidth = 440;
    int dialogContentWidth = 360;
    int snackBarWidth = 560;
    // Window widths where layouts change: one column below narrow, a side panel from wide.
    int narrowWidth = 520;
    int compactWidth = 720;
    int wideWidth = 1100;
    qreal disabledOpacity = 0.5;

Q_SIGNALS:
    void darkChanged();
    void modeChanged();
    void colorsChanged();
    void backdropChanged();

private:
    QFont font(int pixelSize, QFont::Weight weight) const;
    static QColor tint(QColor color, float alpha) {
        color.setAlphaF(alpha);
        return color;
    }
    void follow(bool animate);

    QPointer<ThemeController> m_controller;
    ThemeColors m_from;
    ThemeColors m_target;
    ThemeColors m_shown;
    QVariantAnimation *m_animation = nullptr;
    QList<QPointer<QObject>> m_backdrops;
};
