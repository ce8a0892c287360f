// A diver prints the logbook from the more sheet: the wizard loads the dives and sites,
// the diver picks the dark design with the ink saver, types a cover title and makes the
// PDF; the preview counts its pages, opens it in the viewer and saves it where asked. The
// next visit starts from the choices the run stored.
#include "../localservice/servicecalls.h"
#include "journey.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"
#include "widgets/map/tileservices.h"

#include <QFile>
#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;

namespace {

// Runs pdftotext with "-" as its output, so the text comes back on standard output. simplified()
// turns line breaks and runs of blanks into single spaces, so a phrase that wraps on the page
// still matches. If the program can't be started, the result is an empty string.
QString pdfTextOf(const QString &path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // This wait blocks the thread without running the application's event loop, so the window
    // stands still until the tool ends or the minute is over.
    process.waitForFinished(60'000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// The pictures the PDF holds.
int pdfPicturesOf(const QString &path) {
    // Counts the rows pdfimages lists: with one picture there are three lines, and 3 - 2 gives 1.
    // Trimming drops the last line break, which would otherwise count as a row. Empty output still
    // splits into one empty string, so 1 - 2 gives -1 and the lower bound makes it 0. A soft mask
    // has a row of its own, so the count can be higher than the number of photos.
    QProcess process;
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    process.waitForFinished(60'000);
    // Two lines of header, then one a picture.
    return std::max(0, int(QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size()) - 2);
}

} // namespace

// Each slot has its own Journey, service and account, so none relies on what another stored. The
// order is the same in all of them: start the service, create the account and its dives through
// it, then open the window and sign in.
class PrintJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A dive of a category that is not printable stays out of the logbook until the wizard's
    // switch lets it in; a dive's photo is printed with it.
    void theSwitchesAndThePhotosReachThePrintedLogbook() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("print.switches@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const testing::Caller me(j.service, token);
        const QString drafts = me.create(QStringLiteral("/categories"), {{"name", "Drafts"}, {"printable", false}});
        // A day is 86,400,000 ms; the two dives below start three days and two days before now.
        const qint64 day = 24 * 3600'000LL, now = QDateTime::currentMSecsSinceEpoch();
        const QString shown = me.dive(now - 3 * day, {{"notes", "Turtles on the wall"}, {"max_depth_m", 20.0}});
        // The dive must really exist: were it missing, the later check that its notes are not
        // printed would pass without testing the category.
        QVERIFY(!me.dive(now - 2 * day, {{"notes", "Skills in the quarry"}, {"category_id", drafts.toStdString()},
                                         {"max_depth_m", 8.0}})
                     .isEmpty());
        // The photo belongs to the printable dive, so the first print already has to hold it.
        QVERIFY(!me.photoOf(QStringLiteral("dive"), shown).isEmpty());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.press(QStringLiteral("more-print")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-preview")), j.why());
        // The button can be in view before it can be used, so being enabled is waited for
        // separately.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("print-preview"))->isEnabled(); }), j.why());
        // Without maps a picture in the PDF can't be a map, which the picture count below relies
        // on.
        QVERIFY2(j.press(QStringLiteral("print-map-off")), j.why());

        // One full round from the wizard: make the preview, print it, read the file and come back.
        // It returns false where a step fails, as QVERIFY holds a bare return that a lambda with a
        // bool result can't use; the caller does the reporting. The two results are written only
        // once a file was opened.
        const auto printed = [&](QString *text, int *pictures) {
            if (!j.press(QStringLiteral("print-preview")) || !j.waitShown(QStringLiteral("print-preview-page"), 60'000))
                return false;
            // Forgets the file of an earlier round. Otherwise the wait below would end at once on
            // the second call and the old PDF would be read again.
            j.platform.urlOpener.opened.clear();
            if (!j.press(QStringLiteral("print-preview-print")) ||
                !j.waitFor([&] { return !j.platform.urlOpener.opened.isEmpty(); }))
                return false;
            const QString file = j.platform.urlOpener.opened.last().toLocalFile();
            *text = pdfTextOf(file);
            *pictures = pdfPicturesOf(file);
            // Ends where the round began, in the wizard with its button enabled, so that the
            // lambda can be called again.
            return j.press(QStringLiteral("print-preview-back")) && j.waitGone(QStringLiteral("print-preview-page")) &&
                   j.waitFor([&] { return j.find(QStringLiteral("print-preview"))->isEnabled(); });
        };
        QString text;
        int pictures = 0;
        QVERIFY2(printed(&text, &pictures), j.why());
        // This check comes before the one for the missing notes: an empty text, as from a failed
        // pdftotext, would satisfy that one but fails here.
        QVERIFY2(text.contains(QStringLiteral("Turtles on the wall")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Skills in the quarry")), qPrintable(text));
        // The photo, the one picture of a logbook without maps.
        QVERIFY2(pictures >= 1, qPrintable(QString::number(pictures)));

        // The switch may be folded away under the further options, which are opened only when it
        // isn't in view yet.
        if (!j.isShown(QStringLiteral("print-include-nonprintable")))
            QVERIFY2(j.press(QStringLiteral("print-more-options")), j.why());
        QVERIFY2(j.press(QStringLiteral("print-include-nonprintable")), j.why());
        QVERIFY2(printed(&text, &pictures), j.why());
        // The same notes were missing a round ago and only the switch has changed since, so it is
        // the switch that lets the dive in.
        QVERIFY2(text.contains(QStringLiteral("Skills in the quarry")), qPrintable(text));
    }

    void aLogbookFromTheMoreSheet() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        // Both tile bases are set to the test's own service before the window opens.
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("print.diver@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString site = j.createSite(token, QStringLiteral("Blue Hole"));
        QVERIFY2(!site.isEmpty(), j.why());
        // Only the first dive has a site. The filter below depends on that difference, and so does
        // the single site page in the page count.
        QVERIFY2(!j.createDive(token, 18, 45, {}, 3, site).isEmpty(), j.why());
        QVERIFY2(!j.createDive(token, 24, 38, {}, 2).isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-print")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-print")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-wizard-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("print-wizard-page")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("print-wizard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-preview")), j.why());
        // The count appears once the dives have loaded, so the text is polled rather than read
        // once.
        QVERIFY2(j.waitFor([&] { return j.shownText(QStringLiteral("print-scope-all")).contains(QStringLiteral("2 dives")); }),
                 qPrintable(j.shownText(QStringLiteral("print-scope-all"))));
        j.shoot(QStringLiteral("print-wizard"));

        // The picked selection lists both dives; the filter narrows them.
        QVERIFY2(j.press(QStringLiteral("print-scope-pick")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-selection-query")), j.why());
        QVERIFY2(j.waitFor([&] { return j.shownKeys(QStringLiteral("print-select-dive-")).size() == 2; }), j.why());
        // Typed in lower case against "Blue Hole", so the match must ignore case; the dive without
        // a site drops out.
        QVERIFY2(j.type(QStringLiteral("print-selection-query"), QStringLiteral("blue")), j.why());
        QVERIFY2(j.waitFor([&] { return j.shownKeys(QStringLiteral("print-select-dive-")).size() == 1; }), j.why());
        // Selecting all while the filter is on takes just the row still listed, so the scope reads
        // one dive and not two.
        QVERIFY2(j.press(QStringLiteral("print-select-all-dives")), j.why());
        QVERIFY2(j.waitFor([&] { return j.shownText(QStringLiteral("print-scope-pick")).contains(QStringLiteral("1 dive ·")); }),
                 qPrintable(j.shownText(QStringLiteral("print-scope-pick"))));
        // Back to the whole logbook: the seven pages expected below count both dives.
        QVERIFY2(j.press(QStringLiteral("print-scope-all")), j.why());

        // The dark design, light pages, a title of the diver's own.
        QVERIFY2(j.press(QStringLiteral("print-template-night_ledger")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-ink-saver")), j.why());
        // Needs no wait of its own, since the ink saver shown above proves that this design's
        // options are already in place.
        QVERIFY(!j.isShown(QStringLiteral("print-stats")));
        QVERIFY2(j.press(QStringLiteral("print-ink-saver")), j.why());
        QVERIFY2(j.type(QStringLiteral("print-cover-title"), QStringLiteral("Bonaire 2026")), j.why());
        QVERIFY2(j.press(QStringLiteral("print-map-off")), j.why());
        j.shoot(QStringLiteral("print-wizard-night"));

        QVERIFY2(j.press(QStringLiteral("print-preview")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-preview-page"), 60'000), j.why());
        // Cover, contents, statistics, two dives, one site, the index.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("print-preview-pages")).startsWith(QStringLiteral("7 pages")); }),
                 qPrintable(j.text(QStringLiteral("print-preview-pages"))));
        QVERIFY2(j.shownText(QStringLiteral("print-preview-page-1")).contains(QStringLiteral("Bonaire 2026")),
                 qPrintable(j.shownText(QStringLiteral("print-preview-page-1"))));
        // The comparison is case-sensitive: this design shows the site, created as "Blue Hole", in
        // capitals.
        QVERIFY2(j.shownText(QStringLiteral("print-preview-page-2")).contains(QStringLiteral("BLUE HOLE")),
                 qPrintable(j.shownText(QStringLiteral("print-preview-page-2"))));
        j.shoot(QStringLiteral("print-preview"));

        // Print: the viewer opens the file written in a private folder.
        QVERIFY2(j.press(QStringLiteral("print-preview-print")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.platform.urlOpener.opened.isEmpty(); }), "the viewer was not asked");
        const QString opened = j.platform.urlOpener.opened.last().toLocalFile();
        QVERIFY2(opened.endsWith(QStringLiteral("/pelarvinde-logbook.pdf")), qPrintable(opened));
        // QFileInfo gives size 0 for a file that doesn't exist, so this covers a missing file as
        // well as an empty one.
        QVERIFY2(QFileInfo(opened).size() > 0, qPrintable(opened));
        const QString text = pdfTextOf(opened);
        QVERIFY2(text.contains(QStringLiteral("DIVE 001 / 2")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Bonaire 2026")));

        // Save as: written where the diver picked.
        QTemporaryDir target;
        const QString chosen = target.filePath(QStringLiteral("mine.pdf"));
        // The answer to the save dialog is queued before the button is pressed, as the fake dialog
        // has no diver to ask.
        j.platform.fileDialogs.nextSave << chosen;
        QVERIFY2(j.press(QStringLiteral("print-preview-download")), j.why());
        QVERIFY2(j.waitFor([&] { return QFileInfo::exists(chosen); }), "the PDF was not saved");
        // The saved copy is compared by its extracted text, not byte by byte.
        QCOMPARE(pdfTextOf(chosen), text);

        // Back to the wizard, which can run again; the run stored the dark design.
        QVERIFY2(j.press(QStringLiteral("print-preview-back")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("print-preview-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("print-preview"))->isEnabled(); }), j.why());
        // Read from the service and not from the page, so this shows what was stored rather than
        // what the wizard still holds.
        const PrintPrefs stored = testing::await(j.api().getPrintPrefs(token));
        QCOMPARE(stored.lastTemplate, std::optional<QString>(QStringLiteral("night_ledger")));
        QCOMPARE(stored.night.paperMode, QStringLiteral("ink_saver"));
        QCOMPARE(stored.night.coverTitle, QStringLiteral("Bonaire 2026"));
        // The title was typed under the dark design only, yet it is stored for the other one too.
        QCOMPARE(stored.reef.coverTitle, QStringLiteral("Bonaire 2026"));
        QVERIFY2(j.press(QStringLiteral("print-back")), j.why());
        // The old page has to be gone first, or the checks after reopening could read its controls
        // instead of the new page's.
        QVERIFY2(j.waitGone(QStringLiteral("print-wizard-page")), j.why());

        // Opened again: the stored design and its options.
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.press(QStringLiteral("more-print")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-ink-saver")), j.why());
        // Nothing was picked on this visit, so the checked switch and the title can only come from
        // the stored choices.
        QVERIFY(j.find(QStringLiteral("print-ink-saver"))->property("checked").toBool());
        QCOMPARE(j.find(QStringLiteral("print-cover-title"))->property("text").toString(), QStringLiteral("Bonaire 2026"));
    }

    // From the logbook: a dive row's print action locks the wizard to that dive, and the
    // toolbar's print opens it for the whole logbook; at a narrow window too.
    void oneDiveFromTheLogbook() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("print.row@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString site = j.createSite(token, QStringLiteral("Salt Pier"));
        const QString first = j.createDive(token, 12, 50, {}, 4, site);
        const QString second = j.createDive(token, 21, 40, {}, 2, site);
        QVERIFY2(!first.isEmpty() && !second.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        // The print action's key holds the dive's id, so its row must be there before the click.
        QVERIFY2(j.waitRow(second), j.why());

        QVERIFY2(j.click(QStringLiteral("logbook-print-dive-") + second), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-entry-line-0")), j.why());
        // Checked only after the entry line is shown; before the wizard opened, the scope choice
        // would be missing anyway.
        QVERIFY(!j.isShown(QStringLiteral("print-scope-all")));
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("print-preview"))->isEnabled(); }), j.why());
        QVERIFY2(j.press(QStringLiteral("print-map-off")), j.why());
        QVERIFY2(j.press(QStringLiteral("print-preview")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-preview-page"), 60'000), j.why());
        // Case is ignored here, as this test leaves the design as it finds it and so doesn't fix
        // how the site name is set.
        QVERIFY2(j.waitFor([&] { return j.shownText(QStringLiteral("print-preview-page-2")).contains(QStringLiteral("Salt Pier"), Qt::CaseInsensitive); }),
                 qPrintable(j.shownText(QStringLiteral("print-preview-page-2"))));
        // One dive: cover, contents, statistics, the dive, its site and the index.
        QVERIFY2(j.text(QStringLiteral("print-preview-pages")).startsWith(QStringLiteral("6 pages")),
                 qPrintable(j.text(QStringLiteral("print-preview-pages"))));
        QVERIFY2(j.press(QStringLiteral("print-preview-back")), j.why());
        QVERIFY2(j.press(QStringLiteral("print-back")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("print-wizard-page")), j.why());

        QVERIFY2(j.click(QStringLiteral("logbook-print")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-scope-all")), j.why());
        // Two dives again: the lock to a single dive ended with the visit before.
        QVERIFY2(j.waitFor([&] { return j.shownText(QStringLiteral("print-scope-all")).contains(QStringLiteral("2 dives")); }),
                 qPrintable(j.shownText(QStringLiteral("print-scope-all"))));
        QVERIFY2(j.press(QStringLiteral("print-back")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("print-wizard-page")), j.why());
    }

    // A narrow window: the wizard and the preview as a phone-sized screen shows them.
    void aNarrowWindow() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("print.narrow@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString site = j.createSite(token, QStringLiteral("Karpata"));
        QVERIFY2(!j.createDive(token, 16, 44, {}, 3, site).isEmpty(), j.why());
        // The same 900 by 700 window size is kept for the wizard and the preview.
        QVERIFY2(j.launch(QSize(900, 700)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        // The narrow shell's more sheet opens from the top bar.
        QVERIFY2(j.click(QStringLiteral("top-more")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-print")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-preview")), j.why());
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("print-preview"))->isEnabled(); }), j.why());
        j.shoot(QStringLiteral("print-wizard-narrow"));
        QVERIFY2(j.press(QStringLiteral("print-map-off")), j.why());
        QVERIFY2(j.press(QStringLiteral("print-preview")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-preview-page"), 60'000), j.why());
        j.shoot(QStringLiteral("print-preview-narrow"));
        // Saving must still be within reach at this width.
        QVERIFY2(j.isShown(QStringLiteral("print-preview-download")), j.why());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below
// it.
PELARVINDE_TEST(PrintJourney)
#include "tst_print.moc"
