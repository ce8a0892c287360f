/*
 * Paints the ring picture of a globe cell from the text of its id alone. requestImage passes the
 * id and the wanted size to the static draw, which checks the parts before it paints and answers a
 * null image when one fails. draw keeps nothing between calls, so it depends on its two arguments
 * only.
 */
#include "widgets/globe/globeringimages.h"

#include <QColor>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <cmath>

GlobeRingImageProvider::GlobeRingImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage GlobeRingImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    QImage image = draw(id, requestedSize);
    if (size) *size = image.size();
    return image;
}

QImage GlobeRingImageProvider::draw(const QString &id, const QSize &requestedSize) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 4 && parts.size() != 5) return {};
    // Four parts leave the glyph colour invalid, which skips the icon further down; with five, a
    // colour that does not parse rejects the whole id.
    const QColor glyph = parts.size() == 5 ? QColor::fromString(parts[4]) : QColor();
    if (parts.size() == 5 && !glyph.isValid()) return {};
    const QColor fill = QColor::fromString(parts[0]);
    const QColor border = QColor::fromString(parts[1]);
    bool ringRead = false, diameterRead = false;
    const double ring = parts[2].toDouble(&ringRead);
    const double diameter = parts[3].toDouble(&diameterRead);
    // A ring of half the diameter or more would leave no inner circle: with diameter 10, ring 5 is
    // refused and ring 4 leaves 2.
    if (!fill.isValid() || !border.isValid() || !ringRead || !diameterRead || ring < 0 || diameter <= 0 ||
        diameter > 512 || ring * 2 >= diameter)
        return {};
    // Drawn at the size asked for (the screen's pixels), in the cell's own units otherwise.
    const int side = requestedSize.width() > 0 ? qMin(requestedSize.width(), 1024) : int(std::ceil(diameter));
    // Diameter 40 and ring 2 asked for at 80 wide give scale 2, inset 4, a fill 72 wide and a
    // glyph 52 wide starting at 14.
    const double scale = side / diameter;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(border);
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.setBrush(fill);
    const double inset = ring * scale;
    painter.drawEllipse(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
    if (glyph.isValid()) {
        // The line icons' "diver", 26 units wide on its 24 grid, centred.
        const QByteArray svg =
            "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path fill='none' stroke='" +
            glyph.name().toLatin1() +
            "' stroke-width='1.8' stroke-linecap='round' stroke-linejoin='round' "
            "d='M3.5 8.5h17v5a3 3 0 0 1-3 3H15l-3-2.5-3 2.5H6.5a3 3 0 0 1-3-3zM20.5 10.5h1.5v-7'/></svg>";
        QSvgRenderer renderer(svg);
        const double icon = 26 * scale;
        renderer.render(&painter, QRectF((side - icon) / 2, (side - icon) / 2, icon, icon));
    }
    return image;
}
