// The light design read back from its PDF: the page order, the texts a diver checks, the
// paper, and that nothing lies outside a page.
#include "printfixture.h"
#include "testregistry.h"

#include "api/json/jsonfull.h"
#include "print/printdesign.h"
#include "print/printpdf.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

using namespace printfixture;

namespace {

// Photos come before maps here, but buildPrintPdfNow wants maps first. Both are PrintImageMap, so
// the compiler would accept a swap without a word; keep the two orders in mind when adding an
// argument. The night overlay stays at its defaults, since these tests set only the light one.
QByteArray reefPdf(const Json &json, PrintOverlayReef light = {}, PrintImageMap photos = {}, PrintImageMap maps = {}) {
    return buildPrintPdfNow(PrintSnapshotView::fromJson(json), maps, PrintOverlayNight(), light, photos);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name. Apart from the title test, the slots build a PDF from a fixture snapshot and
// judge it by its pages, its text or what pdfinfo reports.
class ReefFolioTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The page numbers below follow from the order of the parts: cover 1, contents 2 and 3,
    // statistics 4, dives 5 to 33, sites 34 to 36, index 37. Dive n is therefore on page n + 4. A
    // change to the number of dives or sites, or to the length of the contents, moves the fixed
    // page numbers too.
    void aLogbookOfTwentyNineDives() {
        PrintImageMap photos{{QStringLiteral("p1"), jpeg(QColor(40, 120, 160), 320, 240)},
                             {QStringLiteral("p2"), jpeg(QColor(200, 120, 60), 320, 240)}};
        Json json = snapshot(29, 3, QStringLiteral("reef_folio"));
        // The id "gone" has no entry in the photos map, so the first dive also covers a photo
        // whose picture is absent: the document must still be built, with the same 37 pages.
        json["dives"][0]["photos"] = Json::array({{{"media_id", "p1"}}, {{"media_id", "p2"}}, {{"media_id", "gone"}}});
        const PrintSnapshotView view = PrintSnapshotView::fromJson(json);
        // The map is stored under a key made from a position, and the same position is expected in
        // print further down with four decimals, 12.1100, -68.2000.
        PrintImageMap maps{{printMapKey(12.11, -68.2), jpeg(QColor(90, 160, 90), 640, 480)}};
        const QByteArray pdf = buildPrintPdfNow(view, maps, PrintOverlayNight(), PrintOverlayReef(), photos);
        // Cover, two contents pages, statistics, 29 dives, 3 sites, the index.
        renderPage(pdf, 1, QStringLiteral("reef-cover"));
        renderPage(pdf, 5, QStringLiteral("reef-dive-photos"));
        renderPage(pdf, 4, QStringLiteral("reef-stats"));
        renderPage(pdf, 34, QStringLiteral("reef-site-map"));
        renderPage(pdf, 3, QStringLiteral("reef-toc"));
        QCOMPARE(pdfPages(pdf), 1 + 2 + 1 + 29 + 3 + 1);
        QCOMPARE(printPdfPageCount(pdf), 37);
        const QString contents2 = squeezed(pdfText(pdf, false, 3, 3));
        QVERIFY2(contents2.contains(QStringLiteral("Contents continued 2")), qPrintable(contents2));
        // Only the last dive runs over to the second contents page, so these two checks pin the
        // break between 28 and 29. A change in row height or in the margins shows up here first.
        QVERIFY(contents2.contains(QStringLiteral("#029")));
        QVERIFY(!contents2.contains(QStringLiteral("#028")));
        // Dive 7 is on page 7 + 4 = 11, and dive 8 below is on page 12.
        const QString dive7 = squeezed(pdfText(pdf, false, 11, 11));
        QVERIFY2(dive7.contains(QStringLiteral("#007")), qPrintable(dive7));
        // pdftotext gives the two spaces between the parts as one.
        QVERIFY2(dive7.contains(QStringLiteral("tank 12 L 200->50 bar EAN32 SAC 15 L/min")), qPrintable(dive7));
        QVERIFY(dive7.contains(QStringLiteral("stop 3 min")));
        // Air is "lucht" in every language of this design.
        const QString dive8 = squeezed(pdfText(pdf, true, 12, 12));
        QVERIFY2(dive8.contains(QStringLiteral("tank 1 12.0 L lucht")), qPrintable(dive8));
        QVERIFY(dive8.contains(QStringLiteral("tank 2 11.1 L Tx 21/1")));
        QVERIFY(dive8.contains(QStringLiteral("Ana, signed by Bo in Pelarvinde")));
        const QString all = squeezed(pdfText(pdf));
        QVERIFY(all.contains(QStringLiteral("Personal overview from Pelarvinde; acceptance is up to your dive centre or instructor")));
        QVERIFY(all.contains(QStringLiteral("Summary")));
        QVERIFY(all.contains(QStringLiteral("Index")));
        QVERIFY(all.contains(QStringLiteral("12.1100, -68.2000")));
        // Page numbers from 1: the cover's footer says 1, the last page 37.
        QVERIFY(squeezed(pdfText(pdf, false, 1, 1)).trimmed().endsWith(QStringLiteral(" 1")));
        // The space in front of the number matters: without it a footer ending in 137 would also
        // pass for 37.
        QVERIFY(squeezed(pdfText(pdf, false, 37, 37)).trimmed().endsWith(QStringLiteral(" 37")));
        QCOMPARE(wordsOutsidePages(pdf), QStringList());
        renderPage(pdf, 1, QStringLiteral("reef-cover"));
        renderPage(pdf, 5, QStringLiteral("reef-dive-photos"));
        renderPage(pdf, 4, QStringLiteral("reef-stats"));
        renderPage(pdf, 34, QStringLiteral("reef-site-map"));
    }

    // The rows cover a plain language, a language with a region, which must still find the German
    // texts, and a language that gets the English ones. The legal line and the notice for an empty
    // selection are checked together, so both must follow the same locale.
    void theLegalLineSpeaksTheSnapshotsLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("legal");
        QTest::addColumn<QString>("empty");
        QTest::newRow("nl") << "nl" << "acceptatie is aan je duikcentrum" << "Nog geen duiken in deze selectie.";
        QTest::newRow("de-AT") << "de-AT" << "entscheidet dein Tauchcenter" << "Keine Tauchgänge in dieser Auswahl.";
        QTest::newRow("pt falls back to English") << "pt" << "acceptance is up to your dive centre" << "No dives in this selection.";
    }
    void theLegalLineSpeaksTheSnapshotsLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, legal);
        QFETCH(QString, empty);
        // With no dives and no sites the contents, statistics and index add no pages, which is why
        // the count below is 2 although the overlay leaves those parts at their defaults.
        const QByteArray pdf = reefPdf(snapshot(0, 0, QStringLiteral("reef_folio"), locale));
        // An empty selection: the cover and the page that says so.
        QCOMPARE(pdfPages(pdf), 2);
        const QString text = squeezed(pdfText(pdf));
        QVERIFY2(text.contains(legal), qPrintable(text));
        QVERIFY(text.contains(empty));
    }

    // Pairing keeps the order of the dives. Dive 1 is light, but its only following neighbour is
    // heavy, and it may not reach past dive 2 to join dive 3, so it stays alone as well.
    void compactPairsAllButHeavyDives() {
        Json json = snapshot(4, 0, QStringLiteral("reef_folio"));
        // Dive 2 is professional with two cylinders and a photo: alone, and so is dive 1.
        json["dives"][1]["log_level"] = "professional";
        json["dives"][1]["cylinders"] = Json::array({{{"position", 0}}, {{"position", 1}}});
        json["dives"][1]["photos"] = Json::array({{{"media_id", "x"}}});
        PrintOverlayReef light;
        light.density = QStringLiteral("compact");
        // Contents and statistics are switched off so that the page count speaks for the dive
        // pages alone: 1 cover + 3 sheets = 4.
        light.showToc = false;
        light.showStats = false;
        const QByteArray pdf = reefPdf(json, light);
        // Cover, 1 alone, 2 alone, 3 with 4.
        QCOMPARE(pdfPages(pdf), 4);
        const QString last = squeezed(pdfText(pdf, false, 4, 4));
        QVERIFY2(last.contains(QStringLiteral("#003")) && last.contains(QStringLiteral("#004")), qPrintable(last));
        QVERIFY(!squeezed(pdfText(pdf, false, 2, 2)).contains(QStringLiteral("#002")));
        // The pairs hold positions in the dives list, counted from 0, not dive numbers. Three
        // light dives give {0, 1} and then {2}: an odd one at the end gets a sheet to itself.
        QCOMPARE(printCompactPairs(PrintSnapshotView::fromJson(snapshot(3, 0, QStringLiteral("reef_folio"))).dives),
                 (QList<QList<int>>{{0, 1}, {2}}));
    }

    // Letter wins from whichever side asks for it, and A4 comes out only when both say a4. The
    // sizes are in points of 1/72 inch: letter is 8.5 x 72 = 612 by 11 x 72 = 792, and A4's 210 mm
    // comes to about 595.
    void theSnapshotsLetterPaperWins_data() {
        QTest::addColumn<QString>("snapshotPaper");
        QTest::addColumn<QString>("overlayPaper");
        QTest::addColumn<QString>("size");
        QTest::newRow("snapshot letter") << "letter" << "a4" << "612 x 792 pts (letter)";
        QTest::newRow("overlay letter") << "a4" << "letter" << "612 x 792 pts (letter)";
        QTest::newRow("both a4") << "a4" << "a4" << "595 x 842 pts (A4)";
    }
    void theSnapshotsLetterPaperWins() {
        QFETCH(QString, snapshotPaper);
        QFETCH(QString, overlayPaper);
        QFETCH(QString, size);
        Json json = snapshot(0, 0, QStringLiteral("reef_folio"));
        json["paper"] = snapshotPaper.toStdString();
        PrintOverlayReef light;
        light.paper = overlayPaper;
        const QByteArray pdf = reefPdf(json, light);
        QProcess info;
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(pdf);
        // pdfinfo is another process that opens the file by name, so bytes still in the write
        // buffer would be lost to it. The file object must also outlive the process, because its
        // destructor removes the file.
        file.flush();
        info.start(QStringLiteral("pdfinfo"), {file.fileName()});
        // This is false when pdfinfo can't be started or doesn't end within the default wait, so
        // the test needs that program on the machine.
        QVERIFY(info.waitForFinished());
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(size), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Reef Folio")), qPrintable(out));
    }

    void anIndexLongerThanAPageGoesOn() {
        // The lambda is called on the spot to set one field of the overlay. Map drawing is off, as
        // 300 site pages need none for this check.
        const QByteArray pdf = reefPdf(snapshot(0, 300, QStringLiteral("reef_folio")), [] {
            PrintOverlayReef light;
            light.mapStyle = QStringLiteral("off");
            return light;
        }());
        const int pages = pdfPages(pdf);
        // Cover, 300 site pages, then the index over more than one sheet.
        QVERIFY2(pages > 1 + 300 + 1, qPrintable(QString::number(pages)));
        QCOMPARE(wordsOutsidePages(pdf), QStringList());
        const QString lastIndex = squeezed(pdfText(pdf, false, pages, pages));
        // Sorted as text, "Site 99" comes after "Site 100" and "Site 300", so it is the name to
        // look for on the last sheet. Sorting by number would put 300 there.
        QVERIFY2(lastIndex.contains(QStringLiteral("Site 99")), qPrintable(lastIndex));
    }

    void theDocumentTitleNamesTheFirstDive() {
        Json json = snapshot(1, 0, QStringLiteral("reef_folio"));
        json["dives"][0]["number"] = 7;
        json["dives"][0]["site_name"] = "Blue Hole";
        const PrintSnapshotView view = PrintSnapshotView::fromJson(json);
        // A title of spaces counts as no title, so one is put together from the design's name, the
        // dive number padded to three digits (7 gives #007) and the site. A real title is trimmed
        // and used alone, which the next check shows with an empty snapshot.
        QCOMPARE(printDocumentTitle(QStringLiteral("   "), QStringLiteral("Reef Folio"), view), QStringLiteral("Reef Folio #007 Blue Hole"));
        QCOMPARE(printDocumentTitle(QStringLiteral(" Logboek "), QStringLiteral("Reef Folio"), PrintSnapshotView()),
                 QStringLiteral("Logboek"));
    }
};

PELARVINDE_TEST(ReefFolioTest)
#include "tst_reeffolio.moc"
