#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class QQuickWindow;
class QSGTexture;

// How a compact pin looks without its photo: the glow of a selected pin, the shadow, the
// ring and the fallback (the icon on a light disc) that a photo covers once it is there.
// Every pin of one look shares one picture, so hundreds of pins cost no outlines of their own.
struct CompactPinLook {
    // The diameter of the picture; the box is 16 px wider for the glow and the shadow.
    double size = 28;
    bool selected = false;
    bool photo = false;
    // "diver" or "sun".
    QString icon;
    QColor colour;

    static constexpr double glowRoom = 16;
    // The square side, in device pixels, that a pin of this look covers at the ratio.
    int side(double devicePixelRatio) const;
    // Names the look and the side it is drawn at.
    QString key(int side) const;

    bool operator==(const CompactPinLook &) const = default;
};

// The pin drawn `side` pixels wide; null when the look has no icon of that name or no size.
QImage drawCompactPin(const CompactPinLook &look, int side);

// The photo in `bytes` scaled to cover a disc `side` pixels wide and cut to it, with soft
// edges; null when the bytes decode to no picture.
QImage drawCompactPinPhoto(const QByteArray &bytes, int side);

// One window's pin pictures, one texture per look and side. Made on the window's thread or
// the render thread while the window's thread waits, emptied with the scene graph.
class CompactPinTextures : public QObject {
public:
    static CompactPinTextures *find(QQuickWindow *window);
    static CompactPinTextures *of(QQuickWindow *window);
    ~CompactPinTextures() override;

    // Owned here: a node showing it must not delete it.
    QSGTexture *texture(const CompactPinLook &look, int side);

private:
    explicit CompactPinTextures(QQuickWindow *window);
    void clear();

    QQuickWindow *m_window;
    QHash<QString, QSGTexture *> m_textures;
};
