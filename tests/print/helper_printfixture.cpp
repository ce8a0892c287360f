/*
 * Builds snapshot data for print tests and reads finished PDFs back through the Poppler
 * command-line tools. The text, font and information readers hand their arguments to one helper,
 * which writes the PDF to a temporary file and returns what the tool printed; each reader then
 * parses that. The two picture functions call pdftoppm themselves, because its result is a file
 * and not printed text. No state is kept between calls. A failed tool does not stop the test: it
 * shows up as an empty value, -1, a null image or a line saying so, which the caller has to check.
 */
#include "printfixture.h"

#include "api/json/jsonfull.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace printfixture {

namespace {

// Replaces {in} in the arguments with the path of the temporary PDF and returns the tool's
// standard output. A file that can't be written, a program that can't start, a run over 60 seconds
// and a non-zero exit all give an empty array, so callers can't tell a failure from a tool that
// printed nothing.
QByteArray run(const QString &program, const QStringList &args, const QByteArray &pdf) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(pdf);
    // Closing flushes the data; without it the tool could read a PDF that is cut short.
    file.close();
    QProcess process;
    QStringList all = args;
    for (QString &a : all)
        a.replace(QStringLiteral("{in}"), in).replace(QStringLiteral("{dir}"), dir.path());
    // The arguments go as a list without a shell, so a space in the temporary path needs no
    // quoting.
    process.start(program, all);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) return {};
    const QByteArray out = process.readAllStandardOutput();
    return out;
}

} // namespace

// Values follow from the running number, so a test can work out what a given dive must print. The
// statistics are set apart from the dives and are not their sum: one dive gives a total of 2700
// seconds, while that dive itself lasts 2730. Changing a number here can break tests that look for
// the printed text.
Json snapshot(int dives, int sites, const QString &templateId, const QString &locale) {
    Json out = {{"diver", {{"display_name", "Mara Visser"}, {"units", "metric"}}},
                {"template_id", templateId.toStdString()},
                {"locale", locale.toStdString()},
                {"paper", "a4"},
                {"stats",
                 {{"dive_count", dives}, {"site_count", sites}, {"country_count", 3}, {"total_duration_s", dives * 2700},
                  {"max_depth_m", 31.5}}},
                {"dives", Json::array()},
                {"sites", Json::array()}};
    // Each remainder keeps its part of the date to one digit: dive 7 gives 2022-08-17, from 7 % 3
    // + 1 = 2, 7 % 9 + 1 = 8 and 7 % 9 = 7. Dates therefore don't rise with the dive number. Dives
    // 20 apart share a site, so 1 and 21 are both at Reef 1 and both have precise coordinates.
    for (int i = 1; i <= dives; ++i) {
        Json d = {{"id", std::string("d").append(std::to_string(i))},
                  {"number", i},
                  {"started_at", QStringLiteral("202%1-0%2-1%3T09:30:00Z").arg(i % 3 + 1).arg(i % 9 + 1).arg(i % 9).toStdString()},
                  {"log_level", "basic"},
                  {"duration_s", 2700 + i * 30},
                  {"max_depth_m", 10.0 + i},
                  {"site_name", "Reef " + std::to_string(i % 20)},
                  {"site_country_code", "NL"},
                  {"coords_precise", i % 20 == 1},
                  {"site_latitude", 12.1 + (i % 20) * 0.01},
                  {"site_longitude", -68.2},
                  {"rating", i % 6},
                  {"notes", "Calm water, a turtle at the drop-off."},
                  {"spark", Json::array({{{"t", 0}, {"d", 0.0}}, {{"t", 600}, {"d", 9.0 + i}}, {{"t", 2400}, {"d", 5.0}}, {{"t", 2700}, {"d", 0.0}}})},
                  {"party", Json::array({{{"name", "Ana"}, {"validated", false}}, {{"name", "Bo"}, {"validated", true}}})},
                  {"sightings", Json::array({{{"scientific_name", "Asteroidea"}, {"vernacular_nl", "Zeester"}}})}};
        // The one dive with a stop and an air consumption. The stop of 185 seconds reads as 03:05
        // in print, and 14.6 tests the rounding to 15.
        if (i == 7) {
            d["cylinders"] = Json::array({{{"position", 0}, {"size_l", 12.0}, {"start_bar", 200.0}, {"end_bar", 50.0}, {"o2", 0.32}}});
            d["sac_l_min"] = 14.6;
            d["log_level"] = "professional";
            d["stop_time_s"] = 185;
        }
        // The helium shares lie on either side of half a percent: 0.004 rounds to 0 and counts as
        // air, 0.006 rounds to 1 and makes a trimix.
        if (i == 8) {
            d["cylinders"] = Json::array({{{"position", 0}, {"size_l", 12.0}, {"o2", 0.21}, {"he", 0.004}},
                                          {{"position", 1}, {"size_l", 11.1}, {"o2", 0.21}, {"he", 0.006}}});
            d["log_level"] = "professional";
        }
        out["dives"].push_back(d);
    }
    // Site i names dives i and i + 20, the pair that shares a reef above. The numbers are written
    // whether or not the snapshot holds such dives, so a snapshot without dives can still have
    // sites that refer to them.
    for (int i = 1; i <= sites; ++i)
        out["sites"].push_back({{"id", std::string("s").append(std::to_string(i))},
                                {"name", "Site " + std::to_string(i)},
                                {"country_code", "BQ"},
                                {"coords_precise", i == 1},
                                {"latitude", 12.11},
                                {"longitude", -68.2},
                                {"own_printable_dive_count", 2},
                                {"depth_max_m", 24.0},
                                {"dive_numbers", Json::array({i, i + 20})}});
    return out;
}

// JPEG is lossy and has no alpha, so the decoded colour may differ slightly from the one asked
// for; compare it with some tolerance.
QByteArray jpeg(const QColor &color, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A page number of 0 or less leaves its option out, so the defaults read the whole document. The
// same number for both reads that one page.
QString pdfText(const QByteArray &pdf, bool layout, int firstPage, int lastPage) {
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    if (firstPage > 0) args << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0) args << QStringLiteral("-l") << QString::number(lastPage);
    // The dash sends the text to standard output, the only place the helper reads from; without it
    // pdftotext would write a file next to the PDF.
    args << QStringLiteral("{in}") << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args, pdf));
}

int pdfPages(const QByteArray &pdf) {
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {QStringLiteral("{in}")}, pdf));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
    // Empty output has no match, so a failed tool gives -1 and not a believable 0.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Reads the boxes as XML and compares each word with the page it stands in. An empty list means
// that every word is inside its page.
QStringList wordsOutsidePages(const QByteArray &pdf) {
    const QByteArray html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("{in}"), QStringLiteral("-")}, pdf);
    QStringList out;
    // Without this line a failed tool would look like a PDF with no stray words, and the tests
    // that expect an empty list would pass.
    if (html.isEmpty()) return {QStringLiteral("pdftotext -bbox gave nothing")};
    QXmlStreamReader xml(html);
    int page = 0;
    double w = 0;
    double h = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            // A page element comes before its words, so the number and size set here hold for the
            // words up to the next page.
            ++page;
            w = a.value(QLatin1String("width")).toDouble();
            h = a.value(QLatin1String("height")).toDouble();
        } else if (xml.name() == QLatin1String("word")) {
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            // Half a point of slack on each side keeps rounding in the box figures from being
            // reported.
            if (x0 < -0.5 || y0 < -0.5 || x1 > w + 0.5 || y1 > h + 0.5)
                out << QStringLiteral("%1: %2").arg(page).arg(xml.readElementText());
        }
    }
    return out;
}

QStringList pdfFonts(const QByteArray &pdf) {
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("pdffonts"), {QStringLiteral("{in}")}, pdf))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList out;
    // Two heading lines, then one font a line: its name, type words, encoding, emb sub uni, object.
    for (const QString &line : lines.mid(2)) {
        // Cells are counted from the end, since the type may be one word or two. In "ABCDEF+Sans
        // CID TrueType Identity-H yes yes yes 12 0" there are nine cells, and 9 - 5 = 4 is the
        // first "yes", the embedded column.
        const QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cells.size() < 6) continue;
        QString name = cells.first();
        // A subset tag is six letters and a plus sign, so a plus at index 6 means that the first
        // seven characters go: "ABCDEF+Sans" becomes "Sans".
        if (name.size() > 7 && name.at(6) == QLatin1Char('+')) name = name.mid(7);
        out << name + QLatin1Char('|') + cells.at(cells.size() - 5);
    }
    return out;
}

QMap<QString, QString> pdfInfo(const QByteArray &pdf) {
    QMap<QString, QString> out;
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {QStringLiteral("{in}")}, pdf));
    for (const QString &line : info.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The first colon divides name and value, so a time such as 09:30:00 stays whole in the
        // value. Lines without a colon, or starting with one, are left out.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0) out.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return out;
}

QList<QPair<QString, QRectF>> pageWords(const QByteArray &pdf, int page) {
    const QByteArray html = run(QStringLiteral("pdftotext"),
                                {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                 QString::number(page), QStringLiteral("{in}"), QStringLiteral("-")},
                                pdf);
    QList<QPair<QString, QRectF>> out;
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("word")) continue;
        const auto a = xml.attributes();
        // Built from two corner points, because the tool gives the far corner and not a width and
        // height. It is read before readElementText, which moves the reader on past the word.
        const QRectF box(QPointF(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble()),
                         QPointF(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble()));
        out << qMakePair(xml.readElementText(), box);
    }
    return out;
}

// Uses -singlefile so that the picture is named exactly page.png, without a page number that
// depends on the length of the document. The image is loaded before the temporary folder is
// removed on return.
QImage pagePicture(const QByteArray &pdf, int page, int dpi) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("in.pdf")));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(pdf);
    file.close();
    const QString stem = dir.filePath(QStringLiteral("page"));
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                       QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                       file.fileName(), stem});
    return QImage(stem + QStringLiteral(".png"));
}

// Does nothing unless the environment variable names a folder, so ordinary runs leave no files
// behind. The PDF is kept beside the picture. The path returned is the common stem, without the
// page number and extension that pdftoppm adds.
QString renderPage(const QByteArray &pdf, int page, const QString &stem) {
    const QString folder = qEnvironmentVariable("PELARVINDE_PRINT_SHOTS");
    if (folder.isEmpty()) return {};
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + stem;
    QFile file(target + QStringLiteral(".pdf"));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(pdf);
    file.close();
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                   QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                   QString::number(page), target + QStringLiteral(".pdf"), target});
    return target;
}

// Line breaks become spaces too, so a phrase that wraps on the page can be found as one string.
// The ends are not trimmed: a run there leaves one space.
QString squeezed(const QString &text) {
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

} // namespace printfixture
