// Draws the frames of the two short clips the welcome deck and the logbook's tip strip play,
// and a still of each, from shapes of our own; the build encodes the frames with ffmpeg.
// Usage: pelarvinde-marketing-frames OUTPUT_DIR
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

namespace {

constexpr int width = 640;
constexpr int height = 360;
// The scenes turn a frame number into seconds by dividing by 24, so the last frame, 119, is at t ≈
// 4.96; a movement that ends later would be cut off.
constexpr int frames = 120; // five seconds at 24 a second

const QColor deep(6, 34, 61);
const QColor shallow(18, 110, 150);
const QColor sand(230, 206, 150);
const QColor coral(240, 112, 86);
const QColor paper(247, 244, 236);
const QColor ink(28, 52, 74);

// Smoothstep: the slope is zero at both ends, so movements start and stop gently. 0.25 gives
// 0.0625 × 2.5 ≈ 0.16, and 0.5 gives 0.5.
double ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The part of [from, to] that time t has covered.
double phase(double t, double from, double to) {
    // Clamping in ease makes this exactly 0 before `from` and exactly 1 after `to`, which the >= 1
    // tests in card and addSite rely on. The two bounds must differ, as their difference is the
    // divisor.
    return ease((t - from) / (to - from));
}

// Fills the whole picture, so it has to be drawn before anything else in the scene.
void water(QPainter &p, double t) {
    QLinearGradient sea(0, 0, 0, height);
    sea.setColorAt(0, shallow);
    sea.setColorAt(1, deep);
    p.fillRect(0, 0, width, height, sea);
    // Light from the surface, swaying.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // Adding i shifts each ray's swing, so the five don't move in step.
        const double x = 80 + i * 130 + 25 * std::sin(t * 2.2 + i);
        QPainterPath ray;
        ray.moveTo(x - 18, 0);
        ray.lineTo(x + 18, 0);
        ray.lineTo(x + 70, height);
        ray.lineTo(x - 10, height);
        ray.closeSubpath();
        QLinearGradient shine(0, 0, 0, height);
        shine.setColorAt(0, QColor(255, 255, 255, 46));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(shine);
        p.drawPath(ray);
    }
    // The bottom, with a few plants.
    QPainterPath bottom;
    bottom.moveTo(0, height);
    bottom.lineTo(0, height - 34);
    bottom.cubicTo(width * 0.3, height - 58, width * 0.6, height - 18, width, height - 44);
    bottom.lineTo(width, height);
    bottom.closeSubpath();
    p.setBrush(sand.darker(160));
    p.drawPath(bottom);
    p.setPen(QPen(QColor(40, 140, 90), 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 7; ++i) {
        const double x = 40 + i * 92;
        const double sway = 10 * std::sin(t * 3 + i * 0.8);
        QPainterPath weed;
        weed.moveTo(x, height - 30);
        // The control points lean to opposite sides, which bends the stalk into an S. It is rooted
        // at y = 330, just inside the sand, and tips end 100, 114 or 128 above the lower edge.
        weed.cubicTo(x + sway, height - 60, x - sway, height - 80, x + sway * 0.5,
                     height - 100 - (i % 3) * 14);
        p.setBrush(Qt::NoBrush);
        p.drawPath(weed);
    }
    // The helpers hand the painter back without a pen, because diver and card fill their shapes
    // under whatever pen they are given.
    p.setPen(Qt::NoPen);
}

// Keeps no state between frames: each bubble's age follows from t and wraps at 1.6, after a climb
// of 240 pixels, when it starts again at `from`. Bubble 0 at t = 2 has age 1.8 mod 1.6 = 0.2 and
// sits 30 pixels up.
void bubbles(QPainter &p, double t, QPointF from, int count) {
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
    p.setBrush(QColor(255, 255, 255, 40));
    for (int i = 0; i < count; ++i) {
        const double age = std::fmod(t * 0.9 + i * 0.37, 1.6);
        const double r = 3 + (i % 3) * 2 + age * 2;
        const QPointF at(from.x() + 8 * std::sin(age * 7 + i), from.y() - age * 150);
        if (at.y() > 0) p.drawEllipse(at, r, r);
    }
    p.setPen(Qt::NoPen);
}

// Drawn around its own origin with the head to the right; save and restore keep the shift and tilt
// from reaching later shapes. A kick of -1 to 1 moves the fin tips 12 pixels either way.
void diver(QPainter &p, QPointF at, double kick) {
    p.save();
    p.translate(at);
    p.rotate(-12);
    // Fins, body, tank and mask.
    p.setBrush(coral);
    QPainterPath fins;
    fins.moveTo(-70, 0);
    fins.lineTo(-104, -14 + kick * 12);
    fins.lineTo(-100, 12 + kick * 12);
    fins.closeSubpath();
    p.drawPath(fins);
    p.setBrush(QColor(20, 24, 30));
    p.drawRoundedRect(QRectF(-74, -12, 104, 24), 12, 12);
    p.setBrush(QColor(210, 214, 220));
    p.drawRoundedRect(QRectF(-50, -24, 58, 14), 7, 7);
    p.setBrush(QColor(230, 190, 150));
    p.drawEllipse(QPointF(42, -2), 15, 15);
    p.setBrush(QColor(120, 210, 240));
    p.drawRoundedRect(QRectF(44, -10, 14, 10), 3, 3);
    p.restore();
}

// `fill` runs from 0 to 1 and drives the writing. The box must be wider than 100, the room set
// aside beside the lines.
void card(QPainter &p, QRectF box, double fill, QColor accent) {
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(box.translated(0, 6), 16, 16);
    p.setBrush(paper);
    p.drawRoundedRect(box, 16, 16);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(box.left() + 20, box.top() + 20, 44, 44), 10, 10);
    // Lines of the entry, written one after another.
    p.setBrush(ink.lighter(150));
    const double lines[] = {0.85, 0.6, 0.72, 0.45};
    for (int i = 0; i < 4; ++i) {
        // Each line takes a quarter of the fill: at 0.6 the product is 2.4, so two lines are full,
        // the third is at 0.4 and the fourth is empty.
        const double shown = std::clamp(fill * 4 - i, 0.0, 1.0);
        const double full = (box.width() - 100) * lines[i];
        p.drawRoundedRect(QRectF(box.left() + 80, box.top() + 24 + i * 22, full * shown, 10), 5, 5);
    }
    if (fill >= 1) {
        p.setPen(QPen(accent, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(box.right() - 54, box.bottom() - 34);
        tick.lineTo(box.right() - 42, box.bottom() - 22);
        tick.lineTo(box.right() - 22, box.bottom() - 48);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        p.setPen(Qt::NoPen);
    }
}

// A diver goes down along the line, the depth ring fills, and the dive's entry writes itself.
QImage firstDive(int frame) {
    const double t = frame / 24.0;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    water(p, t);
    p.setPen(QPen(QColor(250, 220, 80), 2, Qt::DashLine));
    p.drawLine(QPointF(470, 0), QPointF(470, height - 40));
    p.setPen(Qt::NoPen);
    // One progress value moves both the diver and the depth ring, so they stay in step.
    const double down = phase(t, 0.2, 3.0);
    const QPointF at(380 + 40 * std::sin(t), 50 + down * 100);
    // Drawn before the diver so the bubbles pass behind; the offset puts their source near the
    // mask.
    bubbles(p, t, at + QPointF(50, -20), 9);
    diver(p, at, std::sin(t * 9));
    // The depth ring.
    p.setPen(QPen(QColor(255, 255, 255, 60), 10));
    p.drawEllipse(QPointF(560, 70), 38, 38);
    p.setPen(QPen(QColor(250, 220, 80), 10, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree from three o'clock, and negative spans run
    // clockwise. This starts at the top and reaches 300 degrees at full depth; half way down it is
    // 150.
    p.drawArc(QRectF(522, 32, 76, 76), 90 * 16, -int(down * 300 * 16));
    p.setPen(Qt::NoPen);
    const double slide = phase(t, 3.0, 3.6);
    // At slide 0 the box starts at x = -380 and is 360 wide, so it waits wholly outside the left
    // edge.
    card(p, QRectF(40 - (1 - slide) * 420, 200, 360, 130), phase(t, 3.4, 4.6), coral);
    return image;
}

void globe(QPainter &p, QPointF centre, double radius, double turn) {
    QRadialGradient sea(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.4);
    sea.setColorAt(0, QColor(70, 170, 210));
    sea.setColorAt(1, QColor(10, 60, 110));
    p.setBrush(sea);
    p.drawEllipse(centre, radius, radius);
    p.save();
    QPainterPath clip;
    clip.addEllipse(centre, radius, radius);
    // Blobs and parallels reach past the disc and are cut here; the restore below lifts the clip
    // again, or the pin and card would be cut too.
    p.setClipPath(clip);
    // Land as soft blobs drifting with the turn.
    p.setBrush(QColor(96, 170, 110));
    for (int i = 0; i < 6; ++i) {
        // For a radius of 140 the centre runs from -200 to 200 and wraps. The widest blob reaches
        // 52 from its centre, so the jump back happens outside the clip.
        const double x = std::fmod(turn * 60 + i * 83, 2 * radius + 120) - radius - 60;
        const double y = (i % 3 - 1) * radius * 0.45;
        p.drawEllipse(centre + QPointF(x, y), 34 + (i % 2) * 18, 22 + (i % 3) * 8);
    }
    // Meridians and parallels.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.2));
    // A meridian seen from the side is an ellipse narrowed by the cosine of its angle: at 60
    // degrees it is half the radius wide.
    for (int i = -2; i <= 2; ++i)
        p.drawEllipse(centre, radius * std::abs(std::cos((i * 30 + std::fmod(turn * 40, 30)) * M_PI / 180)),
                      radius);
    for (int i = -2; i <= 2; ++i)
        p.drawLine(QPointF(centre.x() - radius, centre.y() + i * radius * 0.4),
                   QPointF(centre.x() + radius, centre.y() + i * radius * 0.4));
    p.restore();
    p.setPen(Qt::NoPen);
}

// The tip is the origin, so scaling leaves it on the spot it marks.
void pin(QPainter &p, QPointF tip, double scale) {
    p.save();
    p.translate(tip);
    p.scale(scale, scale);
    QPainterPath shape;
    shape.moveTo(0, 0);
    shape.cubicTo(-6, -14, -20, -26, -20, -42);
    shape.arcTo(QRectF(-20, -62, 40, 40), 180, -180);
    shape.cubicTo(20, -26, 6, -14, 0, 0);
    p.setBrush(coral);
    p.drawPath(shape);
    p.setBrush(paper);
    p.drawEllipse(QPointF(0, -42), 8, 8);
    p.restore();
}

// The globe turns, a pin drops onto a new site with a ripple, and the site's card slides in.
QImage addSite(int frame) {
    const double t = frame / 24.0;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(12, 22, 44));
    sky.setColorAt(1, QColor(28, 58, 92));
    p.fillRect(0, 0, width, height, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPointF((i * 97) % width, (i * 53) % height), 1.2, 1.2);
    const QPointF centre(230, 185);
    // Blends from running time to the fixed value 2.2, so the globe slows to a stop and the land
    // stays put under the pin.
    globe(p, centre, 140, t * (1 - phase(t, 1.6, 2.2)) + 2.2 * phase(t, 1.6, 2.2));
    const QPointF site = centre + QPointF(36, -20);
    const double drop = phase(t, 2.0, 2.6);
    // The sine is zero at landing, so the bounce starts without a jump, and the exponential damps
    // it.
    const double bounce = drop >= 1 ? std::exp(-(t - 2.6) * 5) * std::sin((t - 2.6) * 20) * 8 : 0;
    // The tip starts 200 above the site, at y = -35, which hides the pin above the picture until
    // it drops.
    pin(p, site - QPointF(0, (1 - drop) * 200 + bounce), 1.0);
    if (t > 2.6) {
        const double ripple = std::fmod(t - 2.6, 1.2) / 1.2;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, int(200 * (1 - ripple))), 2));
        p.drawEllipse(site, 10 + ripple * 40, 4 + ripple * 14);
        p.setPen(Qt::NoPen);
    }
    const double slide = phase(t, 3.0, 3.6);
    card(p, QRectF(400 + (1 - slide) * 300, 120, 210, 130), phase(t, 3.3, 4.5), QColor(60, 160, 200));
    return image;
}

// Writes NAME/000.png onwards and NAME-thumb.jpg beside that folder. The first failure ends the
// run and leaves the files already written.
bool writeClip(const QString &folder, const QString &name, QImage (*draw)(int), int stillFrame) {
    const QString frameDir = folder + QLatin1Char('/') + name;
    if (!QDir().mkpath(frameDir)) return false;
    for (int i = 0; i < frames; ++i)
        if (!draw(i).save(QStringLiteral("%1/%2.png").arg(frameDir).arg(i, 3, 10, QLatin1Char('0')), "PNG"))
            return false;
    return draw(stillFrame).save(folder + QLatin1Char('/') + name + QStringLiteral("-thumb.jpg"), "JPEG", 85);
}

} // namespace

int main(int argc, char *argv[]) {
    // Has to be set before the application object, which picks its platform plugin when
    // constructed; with it no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelarvinde-marketing-frames OUTPUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Both stills are taken after the card's tick has appeared: frame 116 is t ≈ 4.83 against 4.6,
    // and 112 is t ≈ 4.67 against 4.5.
    if (!writeClip(out, QStringLiteral("first-dive"), firstDive, 116) ||
        !writeClip(out, QStringLiteral("add-site"), addSite, 112)) {
        std::fprintf(stderr, "pelarvinde-marketing-frames: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
