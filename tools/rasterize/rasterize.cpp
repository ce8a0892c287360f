// Renders one of the application's SVG drawings to a PNG or JPEG file at build time.
//   rasterize [--font FILE.ttf]... IN.svg OUT.(png|jpg) WIDTH HEIGHT
// Text in the drawing uses the fonts given, so the result does not depend on the machine.
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    while (args.size() >= 2 && args.first() == QLatin1String("--font")) {
        if (QFontDatabase::addApplicationFont(args.at(1)) < 0) {
            std::fprintf(stderr, "rasterize: cannot load the font %s\n", qPrintable(args.at(1)));
            return 1;
        }
        args = args.mid(2);
    }
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: rasterize [--font FILE]... IN.svg OUT.(png|jpg) WIDTH HEIGHT\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(0));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "rasterize: %s is not a drawing it can read\n", qPrintable(args.at(0)));
        return 1;
    }
    const int width = args.at(2).toInt();
    const int height = args.at(3).toInt();
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "rasterize: the size must be positive\n");
        return 2;
    }
    const bool jpeg = QFileInfo(args.at(1)).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0;
    QImage image(width, height, jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(jpeg ? Qt::black : Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                               QPainter::TextAntialiasing);
        renderer.render(&painter);
    }
    if (!image.save(args.at(1), nullptr, jpeg ? 88 : -1)) {
        std::fprintf(stderr, "rasterize: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
