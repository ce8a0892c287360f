// Times the printed logbook: a 500-dive snapshot with 200 photos read and made into a PDF
// in each design, against a bare QPdfWriter loop that writes the same pages without any
// layout: every word that pdftotext finds in the finished PDF at its place and height, and
// every picture the PDF holds at its pixel size, decoded from the same JPEG bytes. Both in
// one run; the ratio is the figure, the seconds are for the target of under 5 s.
#include "api/json/jsonfull.h"
#include "benchtiming.h"
#include "print/printassets.h"
#include "print/printpdf.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using bench::medianMs;
using bench::sink;

constexpr int kDives = 500;
// Must be even and at most twice kDives: logbook() hands the photos out two at a time to the first
// kPhotos / 2 dives.
constexpr int kPhotos = 200;

// The index shifts the hues and the ellipses, so the photos differ. 37 shares no factor with 360,
// so 200 photos in a row never repeat a starting hue: photo 1 starts at 37, photo 10 at 370 % 360
// = 10.
QByteArray photoJpeg(int i) {
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 800, 600);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 200));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    for (int k = 0; k < 40; ++k) painter.drawEllipse(QPointF((k * 97 + i * 13) % 800, (k * 61 + i * 7) % 600), 20, 14);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

Json logbook(const QString &templateId) {
    Json out = {{"diver", {{"display_name", "Mara Visser"}, {"units", "metric"}}},
                {"template_id", templateId.toStdString()},
                {"locale", "en"},
                {"paper", "a4"},
                {"stats", {{"dive_count", kDives}, {"site_count", 60}, {"country_count", 7}, {"total_duration_s", kDives * 2800}}},
                {"dives", Json::array()},
                {"sites", Json::array()}};
    for (int i = 1; i <= kDives; ++i) {
        // The remainders keep month and day to one digit after their fixed prefix, so the date
        // stays valid: dive 12 gives year 15 + 2, month 3 + 1 and day digit 3, or 2017-04-13.
        Json d = {{"id", std::string("d").append(std::to_string(i))},
                  {"number", i},
                  {"started_at", QStringLiteral("20%1-0%2-1%3T09:30:00Z").arg(15 + i % 10).arg(i % 9 + 1).arg(i % 9).toStdString()},
                  {"log_level", i % 5 == 0 ? "professional" : "basic"},
                  {"duration_s", 2400 + i * 7 % 1800},
                  {"max_depth_m", 8.0 + i % 30},
                  {"site_name", "Reef " + std::to_string(i % 60)},
                  {"site_country_code", "BQ"},
                  {"coords_precise", false},
                  {"rating", i % 6},
                  {"notes", "Calm water, a turtle at the drop-off and a school of jacks in the blue."},
                  {"party", Json::array({{{"name", "Ana"}, {"validated", i % 2 == 0}}, {{"name", "Bo"}}})},
                  {"sightings", Json::array({{{"scientific_name", "Chelonia mydas"}, {"vernacular_en", "Green turtle"}}})}};
        Json profile = Json::array();
        // 121 samples, 25 s apart, follow half a sine wave that peaks at max_depth_m: dive 5
        // reaches 8 + 5 = 13 m at t = 60, which is 1500 s.
        for (int t = 0; t <= 120; ++t) profile.push_back({{"t", t * 25}, {"d", (8.0 + i % 30) * std::sin(t * 3.14159 / 120)}});
        d["spark"] = profile;
        if (i % 5 == 0)
            d["cylinders"] = Json::array({{{"position", 0}, {"size_l", 12.0}, {"start_bar", 200.0}, {"end_bar", 60.0}, {"o2", 0.32}}});
        // Dive i takes photos 2i - 1 and 2i, so dive 1 has p1 and p2, and dive 100 has p199 and
        // p200. These ids must match the keys main() puts in the photo map.
        if (i <= kPhotos / 2)
            d["photos"] = Json::array({{{"media_id", std::string("p").append(std::to_string(2 * i - 1))}}, {{"media_id", std::string("p").append(std::to_string(2 * i))}}});
        out["dives"].push_back(d);
    }
    for (int i = 0; i < 60; ++i)
        out["sites"].push_back({{"id", std::string("s").append(std::to_string(i))}, {"name", "Reef " + std::to_string(i)}, {"country_code", "BQ"},
                                {"coords_precise", false}, {"own_printable_dive_count", 8}, {"depth_max_m", 30.0},
                                {"dive_numbers", Json::array({i + 1, i + 61, i + 121})}});
    return out;
}

// Blocks for up to two minutes and returns standard output only. A program that can't be started
// gives an empty array, which pagesOf() turns into no pages or no pictures.
QByteArray runTool(const QString &program, const QStringList &args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(120'000);
    return process.readAllStandardOutput();
}

// What the bare loop draws, read back from a finished PDF.
struct Word {
    // In points from the page's top left corner, as pdftotext reports it.
    QRectF box;
    QString text;
};
struct Picture {
    // The PDF's object number; a picture shown on several pages has the same number each time,
    // which lets bareLoop() decode it once.
    int object = 0;
    QSize size;
};
struct Page {
    QList<Word> words;
    QList<Picture> pictures;
};

QList<Page> pagesOf(const QByteArray &pdf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    // Closing flushes the bytes to disk before the outside tools open the file.
    file.close();
    QList<Page> pages;
    const QString bbox = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    static const QRegularExpression wordLine(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (const QString &line : bbox.split(QLatin1Char('\n'))) {
        // A page tag opens a new entry and the words after it go to the last one, so pages without
        // words still count and keep their index for the pictures below.
        if (line.contains(QLatin1String("<page "))) pages.append(Page());
        const auto m = wordLine.match(line);
        if (m.hasMatch() && !pages.isEmpty())
            pages.last().words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                              QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                                       m.captured(5)});
    }
    const QStringList list = QString::fromUtf8(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})).split(QLatin1Char('\n'));
    // The first two lines are the column titles and a rule.
    for (const QString &line : list.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // Columns used: 0 page, 2 type, 3 and 4 width and height, 10 object. The field count drops
        // the blank last line, and a soft mask has a row of its own that would count its picture
        // twice.
        if (f.size() < 12 || f[2] == QLatin1String("smask")) continue;
        const int page = f[0].toInt() - 1;
        if (page >= 0 && page < pages.size()) pages[page].pictures.append({f[10].toInt(), QSize(f[3].toInt(), f[4].toInt())});
    }
    return pages;
}

// The same words and pictures written with no layout at all.
QByteArray bareLoop(const QList<Page> &pages, const QList<QByteArray> &jpegs) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so with zero margins the boxes from
    // pdftotext serve as coordinates unchanged.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter painter(&writer);
    QHash<int, QImage> pictures; // one image per PDF object, as the PDF keeps it once
    int nextJpeg = 0;
    QFont font(QStringLiteral("IBM Plex Sans"));
    for (int i = 0; i < pages.size(); ++i) {
        // The writer already starts on a first page; a call for page 0 would leave a blank one in
        // front.
        if (i > 0) writer.newPage();
        qreal y = 40;
        for (const Picture &picture : pages[i].pictures) {
            auto found = pictures.find(picture.object);
            if (found == pictures.end()) {
                // JPEGs are handed out in order of first use and start over when they run out, so
                // a picture matches in size and decoding work, not in what it shows. The aspect
                // ratio is ignored to hit the exact pixel size.
                const QImage decoded = decodePrintImage(jpegs[nextJpeg++ % jpegs.size()], 1600);
                found = pictures.insert(picture.object, decoded.scaled(picture.size, Qt::IgnoreAspectRatio,
                                                                       Qt::SmoothTransformation));
            }
            const QSizeF shown = QSizeF(picture.size).scaled(QSizeF(515, 300), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(QPointF(40, y), shown), *found);
            // An 800x600 picture is shown at 400x300, so y goes from 40 to 340, then 640 wraps to
            // 140. Starting below 500 with at most 300 of height, every picture stays on the
            // 842-point page, though pictures may overlap.
            y = std::fmod(y + shown.height(), 500);
        }
        for (const Word &word : pages[i].words) {
            // The floor keeps the size positive, which setPointSizeF needs, even for a box without
            // height.
            font.setPointSizeF(std::max(4.0, word.box.height() * 0.78));
            painter.setFont(font);
            // drawText wants the baseline, taken as 22 % of the height above the bottom: a box
            // from 100 to 112 gets 9.36-point text at 109.36.
            painter.drawText(QPointF(word.box.left(), word.box.bottom() - word.box.height() * 0.22), word.text);
        }
    }
    // Ending the painter writes the closing parts of the PDF, so bytes must not be returned before
    // it.
    painter.end();
    return bytes;
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one.empty() ? std::string("unknown") : one + " " + five + " " + fifteen;
}

} // namespace

int main(int argc, char **argv) {
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    PrintImageMap photos;
    QList<QByteArray> jpegs;
    for (int i = 1; i <= kPhotos; ++i) {
        jpegs << photoJpeg(i);
        photos.insert(QStringLiteral("p%1").arg(i), jpegs.last());
    }
    constexpr int kRuns = 3;
    constexpr double kRatio = 2;
    constexpr double kSecondsTarget = 5;
    std::printf("load average: %s\n", loadAverage().c_str());
    bool allMet = true;
    for (const QString &templateId : {QStringLiteral("reef_folio"), QStringLiteral("night_ledger")}) {
        const Json json = logbook(templateId);
        QByteArray pdf;
        // Reading the snapshot from JSON is timed too, but building that JSON is not. The last
        // run's PDF is kept for pagesOf().
        const double ours = medianMs(kRuns, [&] {
            pdf = buildPrintPdfNow(PrintSnapshotView::fromJson(json), {}, PrintOverlayNight(), PrintOverlayReef(), photos);
            sink = sink + pdf.size();
        });
        const QList<Page> pages = pagesOf(pdf);
        qsizetype words = 0;
        qsizetype pictures = 0;
        for (const Page &page : pages) {
            words += page.words.size();
            pictures += page.pictures.size();
        }
        const double bare = medianMs(kRuns, [&] { sink = sink + bareLoop(pages, jpegs).size(); });
        const double ratio = ours / bare;
        // Both limits must hold: 3000 ms against a bare 1400 ms is within 5 s but misses at a
        // ratio of 2.14.
        const bool met = ratio <= kRatio && ours < kSecondsTarget * 1000;
        bench::figure(qPrintable(QStringLiteral("print.") + templateId), {{"ms", ours}, {"ratio", ratio}});
        allMet = allMet && met;
        std::printf("%s: %d pages, %lld words, %lld pictures; PDF %.0f ms, bare loop %.0f ms, ratio %.2f "
                    "(target <= %.0fx and < %.0f s) %s\n",
                    qPrintable(templateId), printPdfPageCount(pdf), qlonglong(words), qlonglong(pictures), ours, bare,
                    ratio, kRatio, kSecondsTarget, met ? "met" : "MISSED");
    }
    // One missed design fails the run, but only after both have been measured and printed.
    return allMet ? 0 : 1;
}
