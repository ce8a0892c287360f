#pragma once

#include <QQuickImageProvider>

// The ring of a site cell as one small picture: "image://globering/<fill>/<border>/<ring>/<diameter>",
// with "/<colour>" for a cell without a photo, which shows the diver glyph of the line icons in
// that colour (colours as "#rrggbb", sizes in pixels). Thousands of cells then draw as textured quads from
// one atlas instead of rounded rectangles whose outlines the scene graph rebuilds as they move.
class GlobeRingImageProvider : public QQuickImageProvider {
public:
    static constexpr const char *providerId = "globering";
    GlobeRingImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    // The drawn ring, or a null image when `id` does not read.
    static QImage draw(const QString &id, const QSize &requestedSize);
};
