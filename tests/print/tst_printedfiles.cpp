// The printed logbook as a file, in both designs: every font it embeds is one the
// application carries, its document information names the diver and what it is, and the
// grid of the dark design's cover runs round the cover's words.
#include "printfixture.h"
#include "testregistry.h"

#include "api/json/jsonfull.h"
#include "print/printpdf.h"

#include <QColor>
#include <QImage>
#include <QTest>

using namespace printfixture;

namespace {

// The PDF bytes of a fixture logbook that differs between callers only in its design: both
// overlays are default-constructed and the two {} arguments stay empty.
QByteArray logbookPdf(const QString &design) {
    Json json = snapshot(3, 2, design);
    return buildPrintPdfNow(PrintSnapshotView::fromJson(json), {}, PrintOverlayNight(), PrintOverlayReef(), {});
}

// The bundled fonts' families as PDFs name them.
bool bundled(const QString &name) {
    // The match is on the front of the name, so a subset tag such as "ABCDEF+" must already be
    // gone. The hyphens matter too: "IBMPlexSansCondensed-Bold" is refused by "IBMPlexSans-",
    // while "Fraunces" takes any name that begins so.
    for (const char *family : {"IBMPlexSans-", "IBMPlexMono-", "Fraunces", "SourceSans3-"})
        if (name.startsWith(QLatin1String(family))) return true;
    return false;
}

} // namespace

// Qt Test runs a slot once for each row that its _data namesake adds. QFETCH finds a column by
// name and type, so a column and the variable that reads it have to be renamed together.
class PrintedFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bothDesigns_data() {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("title");
        QTest::newRow("reef folio") << QStringLiteral("reef_folio") << QStringLiteral("Reef Folio #001 Reef 1");
        QTest::newRow("night ledger") << QStringLiteral("night_ledger") << QStringLiteral("Night Ledger #001 Reef 1");
    }
    void bothDesigns() {
        QFETCH(QString, design);
        QFETCH(QString, title);
        const QByteArray pdf = logbookPdf(design);
        const QStringList fonts = pdfFonts(pdf);
        // Without this an empty font list would skip the loop and pass.
        QVERIFY(!fonts.isEmpty());
        // An entry is one text cut by "|": the name stands first and the embedded flag last.
        for (const QString &font : fonts) {
            const QString name = font.section(QLatin1Char('|'), 0, 0);
            QVERIFY2(bundled(name), qPrintable(name + QStringLiteral(" is not a bundled font")));
            QVERIFY2(font.endsWith(QStringLiteral("|yes")), qPrintable(name + QStringLiteral(" is not embedded")));
        }
        // A missing key gives an empty string from value(), so an entry left out of the PDF fails
        // its comparison as well.
        const QMap<QString, QString> info = pdfInfo(pdf);
        QCOMPARE(info.value(QStringLiteral("Title")), title);
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("Mara Visser"));
        QCOMPARE(info.value(QStringLiteral("Subject")), QStringLiteral("Pelarvinde dive logbook"));
        QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("Pelarvinde"));
        // The pages still read as they did.
        QVERIFY(pdfPages(pdf) > 5);
        QVERIFY(squeezed(pdfText(pdf, false, 1, 1)).contains(QStringLiteral("Mara Visser")));
    }

    void aCoverCountsOneDiveAndOneSite_data() {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("counts");
        QTest::newRow("reef folio") << QStringLiteral("reef_folio") << QStringLiteral("en") << QStringLiteral("1 dive");
        QTest::newRow("reef folio, Dutch") << QStringLiteral("reef_folio") << QStringLiteral("nl") << QStringLiteral("1 duik");
        QTest::newRow("night ledger") << QStringLiteral("night_ledger") << QStringLiteral("en") << QStringLiteral("1 dive / 1 site");
        QTest::newRow("night ledger, German") << QStringLiteral("night_ledger") << QStringLiteral("de")
                                              << QStringLiteral("1 Tauchgang / 1 Spot");
    }
    void aCoverCountsOneDiveAndOneSite() {
        QFETCH(QString, design);
        QFETCH(QString, locale);
        QFETCH(QString, counts);
        // The two counts are set on the Json before fromJson reads it, so the cover is tested with
        // ones whatever the fixture put in its stats.
        Json json = snapshot(1, 1, design, locale);
        json["stats"]["dive_count"] = 1;
        json["stats"]["site_count"] = 1;
        const QByteArray pdf =
            buildPrintPdfNow(PrintSnapshotView::fromJson(json), {}, PrintOverlayNight(), PrintOverlayReef(), {});
        const QString cover = squeezed(pdfText(pdf, false, 1, 1));
        QVERIFY2(cover.contains(counts), qPrintable(cover));
    }

    // Renders the cover as an image, lays each word's box over it and counts the pixels in the
    // grid's colour inside that box.
    void theDarkCoversGridRunsRoundItsWords() {
        const QByteArray pdf = logbookPdf(QStringLiteral("night_ledger"));
        constexpr int dpi = 144;
        const QImage cover = pagePicture(pdf, 1, dpi);
        QVERIFY(!cover.isNull());
        // Word boxes are in PDF points, 72 to the inch. At 144 dpi the scale is 2, so a box that
        // starts at 100 points starts at pixel 200.
        const double scale = dpi / 72.0;
        // The words drawn in white or the muted grey: the title, the name and the counts.
        int checked = 0;
        for (const auto &[word, box] : pageWords(pdf, 1)) {
            // White and grey have nearly equal channels, so these words' own strokes do not count
            // as grid pixels below.
            if (!QStringList{QStringLiteral("Night"), QStringLiteral("Ledger"), QStringLiteral("Mara"),
                             QStringLiteral("Visser"), QStringLiteral("dives"), QStringLiteral("sites")}
                     .contains(word))
                continue;
            ++checked;
            // Rounds outwards to whole pixels: 10.2 to 20.6 becomes left 10 and width 11. QRect's
            // right() is then 20, the last pixel inside, which is why the loops use <=.
            const QRect pixels = QRectF(box.topLeft() * scale, box.bottomRight() * scale).toAlignedRect();
            int phosphor = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    // White gives 0 for both differences. A line pixel of (20, 200, 160) gives 180
                    // and 140, and a half drawn one of (20, 110, 85) still gives 90 and 65, so
                    // both count.
                    const QColor c = cover.pixelColor(x, y);
                    // The grid's bright green-blue, also where a thin line is half drawn.
                    if (c.green() - c.red() > 70 && c.blue() - c.red() > 50) ++phosphor;
                }
            QVERIFY2(phosphor == 0, qPrintable(QStringLiteral("a grid line crosses \"%1\" (%2 pixels)").arg(word).arg(phosphor)));
        }
        // Six matches for the six listed words; a cover on which no word was found would otherwise
        // pass unchecked.
        QCOMPARE(checked, 6);
        // Reached only when the checks above held, since a failing check returns from the slot.
        renderPage(pdf, 1, QStringLiteral("night-cover-grid"));
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code from there.
PELARVINDE_TEST(PrintedFilesTest)
#include "tst_printedfiles.moc"
