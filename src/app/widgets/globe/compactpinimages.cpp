/*
 * Paints the pictures of compact pins and keeps them as textures per window. QPainter lays a
 * look's glow, shadow, ring, light disc and icon into one premultiplied image, while a photo is
 * decoded and cut to a disc separately. The texture cache is a child object of the window, found
 * again by its object name. It draws a look on first request, then hands out the same pointer
 * until the scene graph is invalidated, so a caller asks again at each paint.
 */
#include "widgets/globe/compactpinimages.h"

#include "media/imagecodec.h"

#include <QColor>
#include <QPainter>
#include <QRadialGradient>
#include <QQuickWindow>
#include <QSGTexture>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb compactPinCyan = 0xFF2EE6FF;
constexpr QRgb compactPinLight = 0xFFF4FBFF;

// Line icons on their 24 grid: the logbook's diver, and a sun for time above water.
const char *compactPinIconPath(const QString &name) {
    if (name == QLatin1String("diver")) return "M3.5 8.5h17v5a3 3 0 0 1-3 3H15l-3-2.5-3 2.5H6.5a3 3 0 0 1-3-3zM20.5 10.5h1.5v-7";
    if (name == QLatin1String("sun"))
        return "M12 7.5a4.5 4.5 0 1 0 0.01 0zM12 2v2.2M12 19.8V22M2 12h2.2M19.8 12H22M4.9 4.9l1.6 1.6M17.5 17.5l1.6 "
               "1.6M4.9 19.1l1.6-1.6M17.5 6.5l1.6-1.6";
    // An unknown name makes drawCompactPin return a null picture.
    return nullptr;
}

// Replaces the colour's alpha rather than scaling it.
QColor compactPinAlpha(QRgb rgb, double alpha) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

// A soft disc: `colour` up to `inner`, fading out by `outer`.
void compactPinSoftDisc(QPainter &p, QPointF centre, double inner, double outer, const QColor &colour) {
    QRadialGradient g(centre, outer);
    QColor clear = colour;
    clear.setAlpha(0);
    g.setColorAt(0, colour);
    // Stops are fractions of the outer radius: 20.75 of 22 gives 0.943, so only the last 6% fades.
    // The clamp keeps the stop within the 0 to 1 that setColorAt accepts.
    g.setColorAt(std::clamp(inner / outer, 0.0, 1.0), colour);
    g.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, outer, outer);
}

} // namespace

int CompactPinLook::side(double devicePixelRatio) const {
    // Rounded up so the picture is not smaller than its box: size 28 at ratio 1.1 gives 44 * 1.1 =
    // 48.4, so 49.
    return std::max(1, int(std::ceil((size + glowRoom) * devicePixelRatio)));
}

QString CompactPinLook::key(int side) const {
    // Reads like 28/0/1/sun/#ff2ee6ff/66. Whatever changes the picture must be part of it, or two
    // looks would share one texture.
    return QString::number(size) + QLatin1Char('/') + QLatin1Char(selected ? '1' : '0') + QLatin1Char('/') +
           QLatin1Char(photo ? '1' : '0') + QLatin1Char('/') + icon + QLatin1Char('/') +
           colour.name(QColor::HexArgb) + QLatin1Char('/') + QString::number(side);
}

QImage drawCompactPin(const CompactPinLook &look, int side) {
    const double s = look.size;
    // Written as a negation so that a NaN size is turned away too.
    if (!(s >= 4) || s > 256 || side < 1) return {};
    const bool selected = look.selected;
    const bool photo = look.photo;
    const char *iconPath = compactPinIconPath(look.icon);
    const QColor iconColour = look.colour;
    if (!iconPath || !iconColour.isValid()) return {};

    // The pin's box is 16 px wider than the pin, for the glow and the shadow.
    const double box = s + CompactPinLook::glowRoom;
    // The cap can make the picture smaller than asked: size 256 at ratio 4 asks for 1088 and gets
    // 1024. The scale below uses the capped side, so the whole box still fits.
    side = std::min(side, 1024);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on lengths are in the pin's own units: for size 28 the box is 44, and a side of 66
    // scales by 1.5.
    p.scale(side / box, side / box);
    const QPointF centre(box / 2, box / 2);
    const double ring = selected ? 3 : 2.4;
    const double outer = s / 2 + ring;

    if (selected) {
        // For size 28 the glow is full up to 20.75 and gone at 22, the edge of the box, so it is
        // not cut off.
        compactPinSoftDisc(p, centre, (s + 12) / 2 + 0.75, box / 2, compactPinAlpha(compactPinCyan, 0.42));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(compactPinAlpha(compactPinCyan, 0.7), 2));
        p.drawEllipse(centre, (s + 12) / 2 - 1, (s + 12) / 2 - 1);
    }
    // Lies under the ring, so only its rim shows. For a selected pin of 28 it ends 17 + 3 + 2 = 22
    // below the centre, just inside the box.
    compactPinSoftDisc(p, centre + QPointF(0, 2), outer - 1, outer + 3, QColor(0, 0, 0, 102));
    p.setPen(Qt::NoPen);
    if (photo && !selected) {
        p.setBrush(compactPinAlpha(0xFFFFFFFF, 0.55));
        p.drawEllipse(centre, outer + 0.6, outer + 0.6);
    }
    const QColor ringColour = photo ? (selected ? QColor(Qt::white) : QColor::fromRgba(compactPinLight))
                                    : compactPinAlpha(compactPinCyan, selected ? 1 : 0.92);
    p.setBrush(ringColour);
    p.drawEllipse(centre, outer, outer);
    p.setBrush(QColor::fromRgba(compactPinLight));
    // Covers the ring's middle and leaves a band 2.4 or 3 wide.
    p.drawEllipse(centre, s / 2, s / 2);

    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path fill='none' stroke='" +
                           iconColour.name().toLatin1() +
                           "' stroke-width='1.8' stroke-linecap='round' stroke-linejoin='round' d='" + iconPath +
                           "'/></svg>";
    QSvgRenderer renderer(svg);
    const double icon = 0.55 * s;
    renderer.render(&p, QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon));
    return image;
}

QImage drawCompactPinPhoto(const QByteArray &bytes, int side) {
    if (bytes.isEmpty() || side < 1 || side > 1024) return {};
    // Read near the size it shows at, turned upright as everywhere else, HEIF included: a
    // camera's photo need not be decoded whole for a pin.
    const QImage photo = decodeUprightCovering(bytes, 2 * side);
    if (photo.isNull() || photo.width() < 1 || photo.height() < 1) return {};

    QImage disc(side, side, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Covering: the shorter side fills the disc, the longer one is cut evenly at both ends.
    const double scale = double(side) / std::min(photo.width(), photo.height());
    QBrush brush(photo);
    // The scale acts first, so the offset is in disc pixels: a 400x300 photo on a side of 60
    // scales by 0.2 to 80x60 and moves 10 to the left.
    brush.setTransform(QTransform::fromTranslate((side - photo.width() * scale) / 2, (side - photo.height() * scale) / 2)
                           .scale(scale, scale));
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(QRectF(0, 0, side, side));
    return disc;
}

CompactPinTextures *CompactPinTextures::find(QQuickWindow *window) {
    // Found by name: the class has no meta-object of its own for findChild to tell it by.
    return window ? static_cast<CompactPinTextures *>(
                        window->findChild<QObject *>(QStringLiteral("compact-pin-textures"), Qt::FindDirectChildrenOnly))
                  : nullptr;
}

// Makes the cache on first use, as a child that the window deletes; a null window gives null.
CompactPinTextures *CompactPinTextures::of(QQuickWindow *window) {
    CompactPinTextures *found = find(window);
    return found || !window ? found : new CompactPinTextures(window);
}

CompactPinTextures::CompactPinTextures(QQuickWindow *window)
    : QObject(window)
    , m_window(window) {
    setObjectName(QStringLiteral("compact-pin-textures"));
    // Direct, so the textures go on the thread that emits the signal, while their graphics context
    // is still there; a queued call would come too late.
    connect(window, &QQuickWindow::sceneGraphInvalidated, this, &CompactPinTextures::clear, Qt::DirectConnection);
}

CompactPinTextures::~CompactPinTextures() {
    clear();
}

void CompactPinTextures::clear() {
    qDeleteAll(m_textures);
    // Without this, texture() would hand out the deleted pointers.
    m_textures.clear();
}

QSGTexture *CompactPinTextures::texture(const CompactPinLook &look, int side) {
    const QString key = look.key(side);
    if (QSGTexture *t = m_textures.value(key)) return t;
    const QImage image = drawCompactPin(look, side);
    // A failure is not stored, so the same look is tried again at the next call.
    if (image.isNull()) return nullptr;
    // In the shared atlas the looks compare equal, so a map's pins merge into one draw whatever
    // their order.
    QSGTexture *t = m_window->createTextureFromImage(
        image, QQuickWindow::CreateTextureOptions(QQuickWindow::TextureHasAlphaChannel | QQuickWindow::TextureCanUseAtlas));
    m_textures.insert(key, t);
    return t;
}
