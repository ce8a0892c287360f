// The dark design read back from its PDF: its own words for gas and dives, the stop in
// the alert colour's pair, the ink saver's light paper and wordmark, and its pairing.
#include "printfixture.h"
#include "testregistry.h"

#include "api/json/jsonfull.h"
#include "print/printpdf.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace printfixture;

namespace {

// Leaves the other designs' settings at their defaults, so a test varies only the snapshot and the
// dark design's own options.
QByteArray nightPdf(const Json &json, PrintOverlayNight dark = {}) {
    return buildPrintPdfNow(PrintSnapshotView::fromJson(json), {}, dark, PrintOverlayReef(), {});
}

// Draws at 30 dots an inch, enough to read the colour of the paper. A null image comes back when
// the tool gives no picture.
QImage pageImage(const QByteArray &pdf, int page) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("n.pdf")));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(pdf);
    file.close();
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("30"),
                                                   QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                   QString::number(page), file.fileName(), dir.filePath(QStringLiteral("p"))});
    // The page number in the file name is padded to suit the document's length, p-5 or p-05, so
    // the file is found by pattern. Only one page is drawn, so the first match is the right one.
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("p*.png")});
    return pngs.isEmpty() ? QImage() : QImage(dir.filePath(pngs.first()));
}

} // namespace

// Each slot builds a PDF from a numbered snapshot and checks its page count and the text of chosen
// pages. Page numbers are written out by hand, so a change in the order or number of the front
// pages shifts them all.
class NightLedgerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSameLogbookInTheDarkDesign() {
        Json json = snapshot(29, 3, QStringLiteral("night_ledger"));
        // Differs from the 29 dives printed, so the 120 in "DIVE 007 / 120" shows that the total
        // is taken from the statistics and not counted.
        json["stats"]["dive_count"] = 120;
        const QByteArray pdf = nightPdf(json);
        // Cover, two contents pages, statistics, 29 dives, three sites and the site index make 37.
        // Dives therefore start on page 5, dive n stands on page n + 4, and the first site is on
        // page 34.
        QCOMPARE(pdfPages(pdf), 1 + 2 + 1 + 29 + 3 + 1);
        QVERIFY(squeezed(pdfText(pdf, false, 3, 3)).contains(QStringLiteral("continued 2")));
        const QString dive7 = squeezed(pdfText(pdf, false, 11, 11));
        QVERIFY2(dive7.contains(QStringLiteral("DIVE 007 / 120")), qPrintable(dive7));
        QVERIFY2(dive7.contains(QStringLiteral("GAS 12.0L 200->50 bar EAN32 SAC 15 L/min")), qPrintable(dive7));
        // 185 seconds are 3 minutes and 5 seconds.
        QVERIFY(dive7.contains(QStringLiteral("STOP 03:05")));
        const QString dive8 = squeezed(pdfText(pdf, false, 12, 12));
        // Both cylinders hold 21% oxygen; just the helium differs. 0.4% rounds away and prints as
        // air, 0.6% becomes the 1 in "Tx 21/1" below.
        QVERIFY2(dive8.contains(QStringLiteral("GAS 12.0L AIR")), qPrintable(dive8));
        QVERIFY(dive8.contains(QStringLiteral("GAS 11.1L Tx 21/1")));
        // A basic dive prints no gas lines.
        QVERIFY(!squeezed(pdfText(pdf, false, 5, 5)).contains(QStringLiteral("GAS")));
        QVERIFY(squeezed(pdfText(pdf)).contains(QStringLiteral("Personal overview from Pelarvinde")));
        QCOMPARE(wordsOutsidePages(pdf), QStringList());
        renderPage(pdf, 1, QStringLiteral("night-cover"));
        renderPage(pdf, 11, QStringLiteral("night-dive"));
        renderPage(pdf, 34, QStringLiteral("night-site"));
        // The dark paper (its corner, where only the paper and the page wash lie).
        const QColor corner = pageImage(pdf, 5).pixelColor(2, 2);
        // Lightness runs from 0 to 255, so the limit asks for dark paper without fixing its exact
        // colour.
        QVERIFY2(corner.lightness() < 40, qPrintable(corner.name()));
    }

    // Compares the light pages with the dark ones for the same single dive, by paper colour and by
    // how the wordmark is drawn.
    void theInkSaverTurnsThePagesLight() {
        PrintOverlayNight dark;
        dark.paperMode = QStringLiteral("ink_saver");
        const QByteArray pdf = nightPdf(snapshot(1, 0, QStringLiteral("night_ledger")), dark);
        // No page wash over the light paper.
        QCOMPARE(pageImage(pdf, 2).pixelColor(2, 2).name(), QStringLiteral("#f4efe6"));
        // The wordmark picture stands where the dark pages print the word.
        QVERIFY(!squeezed(pdfText(pdf, false, 2, 2)).contains(QStringLiteral("PELARVINDE")));
        // The default pages are checked in the same place, so the missing word above can't come
        // from looking at the wrong page.
        QVERIFY(squeezed(pdfText(nightPdf(snapshot(1, 0, QStringLiteral("night_ledger"))), false, 2, 2))
                    .contains(QStringLiteral("PELARVINDE")));
        renderPage(pdf, 4, QStringLiteral("night-ink-saver"));
    }

    void compactPairsAsTheExampleSays() {
        // A basic, B professional with two cylinders and a photo, C and D basic.
        Json json = snapshot(4, 0, QStringLiteral("night_ledger"));
        // The array counts from 0 and the dives from 1, so index 1 is dive 2, called B above.
        json["dives"][1]["log_level"] = "professional";
        json["dives"][1]["cylinders"] = Json::array({{{"position", 0}}, {{"position", 1}}});
        json["dives"][1]["photos"] = Json::array({{{"media_id", "x"}}});
        PrintOverlayNight dark;
        dark.density = QStringLiteral("compact");
        // Without contents pages the first dive is on page 3, after the cover and the statistics.
        dark.showToc = false;
        const QByteArray pdf = nightPdf(json, dark);
        // Cover, statistics, A, B, C with D.
        QCOMPARE(pdfPages(pdf), 5);
        const QString cd = squeezed(pdfText(pdf, false, 5, 5));
        QVERIFY2(cd.contains(QStringLiteral("DIVE 003")) && cd.contains(QStringLiteral("DIVE 004")), qPrintable(cd));
        // A stands alone although it is basic, because its neighbour B needs a whole page; only C
        // and D, basic dives next to each other, share one.
        QVERIFY(!squeezed(pdfText(pdf, false, 3, 3)).contains(QStringLiteral("DIVE 002")));
    }

    void sitesWithoutDivesHaveNoContentsOrStatistics() {
        PrintOverlayNight dark;
        dark.mapStyle = QStringLiteral("off");
        const QByteArray pdf = nightPdf(snapshot(0, 2, QStringLiteral("night_ledger")), dark);
        // Cover, two site pages and the index. With no dives, both the contents and the statistics
        // are left out.
        QCOMPARE(pdfPages(pdf), 1 + 2 + 1);
        const QByteArray empty = nightPdf(snapshot(0, 0, QStringLiteral("night_ledger")));
        // With neither dives nor sites the cover is followed by one page with the message, so the
        // PDF is never just a cover.
        QCOMPARE(pdfPages(empty), 2);
        QVERIFY(squeezed(pdfText(empty, false, 2, 2)).contains(QStringLiteral("No dives in this selection.")));
    }

    void anIndexOfThreeHundredSitesStaysOnItsPages() {
        PrintOverlayNight dark;
        dark.mapStyle = QStringLiteral("off");
        const QByteArray pdf = nightPdf(snapshot(0, 300, QStringLiteral("night_ledger")), dark);
        // Cover, 300 site pages and a single index page would make 302, so a higher count shows
        // that the index runs on to further pages and does not overflow its first.
        QVERIFY(pdfPages(pdf) > 1 + 300 + 1);
        QCOMPARE(wordsOutsidePages(pdf), QStringList());
    }
};

PELARVINDE_TEST(NightLedgerTest)
#include "tst_nightledger.moc"
