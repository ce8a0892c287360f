#pragma once

#include <QQuickImageProvider>

// A compact pin as one small picture:
// "image://compactpin/<size>/<selected 0|1>/<photo 0|1>/<icon>/<icon colour>[/<side>]", where the
// icon is "sun" or "diver", the colour "#rrggbb" and the side, when given, the picture's width in
// device pixels for a view that asks for no size of its own. It holds the glow of a selected pin, the shadow,
// the ring and the fallback (the icon on a light disc) that a photo covers once it is there.
// Every pin of one kind shares one picture, so hundreds of pins cost no outlines of their own.
class CompactPinImageProvider : public QQuickImageProvider {
public:
    static constexpr const char *providerId = "compactpin";
    CompactPinImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    // The drawn pin, or a null image when `id` does not read.
    static QImage draw(const QString &id, const QSize &requestedSize);
};
