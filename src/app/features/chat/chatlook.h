/*
 * Hands QML one set of fixed sizes, fonts and colours for the chat. Sizes and colours are plain
 * members exposed as constant properties, while the fonts are built by sized() on each read. The
 * tints are two base colours at different opacities, so a change of a base colour has to be
 * repeated in each line that spells it out.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The chat's own measures and tints, the same in both themes: bubbles, glyphs, the emoji
// panel and the message text.
class ChatLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double bubbleWidth MEMBER bubbleWidth CONSTANT)
    Q_PROPERTY(double shareWidth MEMBER shareWidth CONSTANT)
    Q_PROPERTY(double bubbleRadius MEMBER bubbleRadius CONSTANT)
    Q_PROPERTY(double glyphSize MEMBER glyphSize CONSTANT)
    Q_PROPERTY(double panelGlyphSize MEMBER panelGlyphSize CONSTANT)
    Q_PROPERTY(double panelHeight MEMBER panelHeight CONSTANT)
    Q_PROPERTY(double pickHeight MEMBER pickHeight CONSTANT)
    Q_PROPERTY(double thumbSize MEMBER thumbSize CONSTANT)
    Q_PROPERTY(double rowAvatarRadius MEMBER rowAvatarRadius CONSTANT)
    Q_PROPERTY(double statusIconSize MEMBER statusIconSize CONSTANT)
    Q_PROPERTY(double bodyLineHeight MEMBER bodyLineHeight CONSTANT)
    Q_PROPERTY(QFont bodyFont READ bodyFont CONSTANT)
    Q_PROPERTY(QFont emojiFont READ emojiFont CONSTANT)
    Q_PROPERTY(QFont stampFont READ stampFont CONSTANT)
    Q_PROPERTY(QFont subtitleFont READ subtitleFont CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor mineFill MEMBER mineFill CONSTANT)
    Q_PROPERTY(QColor sendingFill MEMBER sendingFill CONSTANT)
    Q_PROPERTY(QColor failedFill MEMBER failedFill CONSTANT)
    Q_PROPERTY(QColor failedInk MEMBER failedInk CONSTANT)
    Q_PROPERTY(QColor failedBorder MEMBER failedBorder CONSTANT)
    Q_PROPERTY(QColor shareBorder MEMBER shareBorder CONSTANT)
public:
    explicit ChatLook(QObject *parent = nullptr)
        : QObject(parent) {}

    // Sizes are in pixels, not points, so they do not follow the screen's dots per inch. The
    // family stays that of the default font.
    static QFont sized(int pixels, QFont::Weight weight = QFont::Normal) {
        QFont f;
        f.setPixelSize(pixels);
        f.setWeight(weight);
        return f;
    }
    QFont bodyFont() const { return sized(15); }
    QFont emojiFont() const { return sized(22); }
    QFont stampFont() const { return sized(10); }
    QFont subtitleFont() const { return sized(11); }

    // The properties are CONSTANT and have no change signal: a value altered at run time would not
    // reach bindings that have already read it.
    double bubbleWidth = 260;
    double shareWidth = 280;
    double bubbleRadius = 14;
    double glyphSize = 22;
    double panelGlyphSize = 26;
    double panelHeight = 196;
    double pickHeight = 36;
    double thumbSize = 44;
    double rowAvatarRadius = 12;
    double statusIconSize = 11;
    double bodyLineHeight = 1.25;
    QColor accent = QColor(0x14, 0xB8, 0xA6);
    // The accent's channels, 0x14, 0xB8 and 0xA6, scaled to the range 0 to 1, with an alpha of
    // 0.22, which is about 56 of 255. What lies beneath shows through.
    QColor mineFill = QColor::fromRgbF(0x14 / 255.0f, 0xB8 / 255.0f, 0xA6 / 255.0f, 0.22f);
    // Fainter than mineFill, 0.14 against 0.22, so a message on its way looks paler than a
    // delivered one.
    QColor sendingFill = QColor::fromRgbF(0x14 / 255.0f, 0xB8 / 255.0f, 0xA6 / 255.0f, 0.14f);
    // The fill of a failed message is still the accent, fainter again; the red is in failedInk and
    // failedBorder.
    QColor failedFill = QColor::fromRgbF(0x14 / 255.0f, 0xB8 / 255.0f, 0xA6 / 255.0f, 0.10f);
    QColor failedInk = QColor(0xE5, 0x39, 0x35);
    QColor failedBorder = QColor::fromRgbF(0xE5 / 255.0f, 0x39 / 255.0f, 0x35 / 255.0f, 0.6f);
    QColor shareBorder = QColor::fromRgbF(0x14 / 255.0f, 0xB8 / 255.0f, 0xA6 / 255.0f, 0.35f);
};
