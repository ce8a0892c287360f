/*
 * Gathers the inputs of one print job, loads the assets of the chosen design and has that design's
 * skin turn them into PDF bytes. Both builders fill a PdfJob, pass it through loadAssets and then
 * render it; one awaits a worker thread, the other stays on the calling thread. loadAssets has to
 * come first, because it also sets the flag by which render picks the skin. The page count is read
 * back from finished bytes by a text search.
 */
#include "print/printpdf.h"

#include "print/night_ledger/nightledgerskin.h"
#include "print/printassets.h"
#include "print/reef_folio/reeffolioskin.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>

namespace {

struct PdfJob {
    PrintSnapshotView snapshot;
    PrintImageMap maps;
    PrintOverlayNight dark;
    PrintOverlayReef light;
    PrintImageMap photos;
    // Set by loadAssets from the snapshot, not by the builders.
    bool night = false;
    NightLedgerFonts nightFonts;
    ReefFolioFonts reefFonts;
    std::optional<QByteArray> wordmark;
    std::optional<QByteArray> cover;
    std::optional<QByteArray> wash;
};

// Loaded in order, each before the next: the wordmark, the fonts, the cover, the wash.
void loadAssets(PdfJob &job) {
    // Only this exact id gives the night design; an unknown one prints as reef.
    job.night = job.snapshot.templateId == QLatin1String("night_ledger");
    job.wordmark = loadPrintWordmark();
    const QString folder = job.night ? QStringLiteral("assets/print/night_ledger/") : QStringLiteral("assets/print/reef_folio/");
    // The other design's fonts stay default-constructed, so render must branch on the same flag.
    if (job.night) job.nightFonts = NightLedgerFonts::load();
    else job.reefFonts = ReefFolioFonts::load();
    job.cover = loadPrintRaster(folder + QStringLiteral("cover-hero.jpg"));
    job.wash = loadPrintRaster(folder + QStringLiteral("page-wash.jpg"));
}

QByteArray render(const PdfJob &job) {
    if (job.night)
        return NightLedgerSkin(job.nightFonts, job.wordmark, job.cover, job.wash).build(job.snapshot, job.maps, job.dark, job.photos);
    return ReefFolioSkin(job.reefFonts, job.wordmark, job.cover, job.wash).build(job.snapshot, job.maps, job.light, job.photos);
}

// What the worker hands back: the bytes or its failure.
struct PdfResult {
    QByteArray bytes;
    std::exception_ptr failure;
};

// The worker's half: the job is its own as long as it runs.
PdfResult renderPrintPdfJob(std::shared_ptr<const PdfJob> job) {
    PdfResult out;
    try {
        out.bytes = render(*job);
    } catch (...) {
        // The exception leaves the worker as a plain value and is thrown again, type intact, on
        // the awaiting side.
        out.failure = std::current_exception();
    }
    return out;
}

} // namespace

PrintOverlayReef overlayForPrint(const PrintOverlayNight &dark, const PrintOverlayReef &light, const QString &templateId) {
    if (templateId != QLatin1String("night_ledger")) return light;
    PrintOverlayReef out;
    // The accent and the stats switch are fixed here; the other values come from the dark overlay.
    out.accent = QStringLiteral("teal");
    out.coverTitle = dark.coverTitle;
    out.coverSubtitle = dark.coverSubtitle;
    out.density = dark.density;
    out.photos = dark.photos;
    out.showToc = dark.showToc;
    out.showStats = true;
    out.showCoords = dark.showCoords;
    out.includePrice = dark.includePrice;
    out.paper = dark.paper;
    out.mapStyle = dark.mapStyle;
    return out;
}

QByteArray buildPrintPdfNow(const PrintSnapshotView &snapshot, const PrintImageMap &maps, const PrintOverlayNight &dark,
                            const PrintOverlayReef &light, const PrintImageMap &photos) {
    PdfJob job;
    job.snapshot = snapshot;
    job.maps = maps;
    job.dark = dark;
    job.light = light;
    job.photos = photos;
    loadAssets(job);
    return render(job);
}

QCoro::Task<QByteArray> buildPrintPdf(PrintSnapshotView snapshot, PrintImageMap maps, PrintOverlayNight dark,
                                      PrintOverlayReef light, PrintImageMap photos) {
    auto job = std::make_shared<PdfJob>();
    job->snapshot = std::move(snapshot);
    job->maps = std::move(maps);
    job->dark = std::move(dark);
    job->light = std::move(light);
    job->photos = std::move(photos);
    // Runs before the first suspension, so still on the caller's thread.
    loadAssets(*job);
    // Started in a statement of its own: GCC 12 destroys a temporary of an awaited
    // statement twice when it suspends, and a closure holding the job in there freed the
    // job under the worker.
    const QFuture<PdfResult> rendering = QtConcurrent::run(&renderPrintPdfJob, std::shared_ptr<const PdfJob>(job));
    const PdfResult result = co_await rendering;
    if (result.failure) std::rethrow_exception(result.failure);
    co_return result.bytes;
}

int printPdfPageCount(const QByteArray &pdf) {
    // [^>] keeps the match inside one dictionary: "/Type /Pages /Count 12 >>" gives 12. A count
    // written before the type is not found and gives 1.
    static const QRegularExpression pages(QStringLiteral(R"(/Type\s*/Pages[^>]*?/Count\s+(\d+))"));
    const QRegularExpressionMatch match = pages.match(QString::fromLatin1(pdf));
    if (!match.hasMatch()) return 1;
    bool ok = false;
    // A number too large for int clears ok and gives 1 as well.
    const int count = match.captured(1).toInt(&ok);
    return ok ? count : 1;
}
