#pragma once

#include "api/json/json.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace printfixture {

// A snapshot of `dives` dives (numbered from 1, at 20 sites of which the first is precise)
// and the given number of sites, in the template and language given. Dive 7 has one 12 L
// cylinder 200->50 bar of EAN32 and a SAC of 14.6; dive 8 two cylinders of air.
Json snapshot(int dives, int sites, const QString &templateId, const QString &locale = QStringLiteral("en"));
// A small JPEG of one colour.
QByteArray jpeg(const QColor &color, int width = 64, int height = 48);

// The text pdftotext reads from the PDF (with -layout when asked); empty when it fails.
QString pdfText(const QByteArray &pdf, bool layout = false, int firstPage = 0, int lastPage = 0);
// The page count pdfinfo reads; -1 when it fails.
int pdfPages(const QByteArray &pdf);
// The words of `pdftotext -bbox` with their boxes and the page boxes: words outside
// their page, as "page: word" lines.
QStringList wordsOutsidePages(const QByteArray &pdf);
// The fonts pdffonts lists, one "name|embedded" entry each (the subset tag cut off).
QStringList pdfFonts(const QByteArray &pdf);
// The document information pdfinfo reads ("Author" -> "Mara Visser").
QMap<QString, QString> pdfInfo(const QByteArray &pdf);
// The words of one page with their boxes in points, as `pdftotext -bbox` reads them.
QList<QPair<QString, QRectF>> pageWords(const QByteArray &pdf, int page);
// One page drawn at the resolution (dots an inch); null when it fails.
QImage pagePicture(const QByteArray &pdf, int page, int dpi);
// One page rendered to a PNG file (for looking at); its path, or empty.
QString renderPage(const QByteArray &pdf, int page, const QString &stem);
// Whitespace runs made single spaces.
QString squeezed(const QString &text);

} // namespace printfixture
