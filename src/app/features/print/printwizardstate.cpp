/*
 * Collects the choices for a printed logbook and turns them into a PDF for the preview. Loading
 * fetches the stored settings, the dives and the sites, then fills two row models; later changes
 * to filter, picks or language rebuild those rows from the same lists. Each design has its own
 * overlay of settings, and most setters write to the overlay of the chosen template, while the
 * cover fields mirror that overlay's texts. A run copies all this into a value of its own, so the
 * long work of asking the server, fetching pictures and building the PDF does not read the
 * wizard's members. The loading and making flags keep runs from starting too early or overlapping.
 */
#include "features/print/printwizardstate.h"

#include "api/httppelarvindeapi.h"
#include "api/media/withtimeout.h"
#include "api/printjobs.h"
#include "data/dateformat.h"
#include "features/print/printpreviewstate.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "print/printmaps.h"
#include "print/printpdf.h"
#include "print/printtexts.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QLocale>
#include <QSet>
#include <QVariant>

using l10n::t;

namespace {

// Serves both as the size of one request and as the number of dives after which loading stops.
constexpr qint64 printDivePage = 200;

// After a load exactly one of prefs and prefsFailure is set, so the caller can tell stored
// settings from defaults.
struct WizardLoad {
    std::optional<PrintPrefs> prefs;
    std::exception_ptr prefsFailure;
    QList<DiveListItem> dives;
    QList<UserSite> sites;
};

// Only the settings may fail quietly. An exception from the dives or the sites leaves this
// coroutine and fails the whole load. The token is taken by value because it must outlive the
// suspensions.
QCoro::Task<WizardLoad> loadWizard(HttpPelarvindeApi *api, QString token) {
    WizardLoad out;
    try {
        out.prefs = co_await api->getPrintPrefs(token);
    } catch (...) {
        // The rest still loads; the stored choice is left alone (see the run).
        out.prefsFailure = std::current_exception();
    }
    // The offset is the number of dives already held, so a page shorter than the limit leaves no
    // gap. With 150 dives the first page reaches the total and ends the loop; with 500 the first
    // full page ends it at 200. The test for an empty page prevents an endless loop when the total
    // promises more than the server delivers.
    while (true) {
        DiveListQuery query;
        query.limit = printDivePage;
        query.offset = out.dives.size();
        const DiveListResult page = co_await api->listDives(token, query);
        out.dives += page.items;
        if (page.items.isEmpty() || out.dives.size() >= page.total || out.dives.size() >= printDivePage) break;
    }
    out.sites = co_await api->listMySites(token);
    co_return out;
}

// Everything a run needs, held by value apart from the api pointer, so that choices changed later
// cannot reach a run under way.
struct RunInputs {
    HttpPelarvindeApi *api = nullptr;
    QString token;
    bool savePrefs = false;
    QString templateId;
    PrintOverlayReef light;
    PrintOverlayNight dark;
    PrintJobRequest job;
    std::chrono::milliseconds jobTimeLimit{};
    std::chrono::milliseconds buildTimeLimit{};
};

// A free coroutine without access to the wizard. The order matters: the job's answer gives the
// snapshot, the snapshot tells which photos and maps to fetch, and the PDF needs all three.
// Exceptions travel to the caller, except one from storing the settings.
QCoro::Task<PrintPreviewInput> makePrintPdf(RunInputs in) {
    // One light-shaped overlay stands for the run whichever template is chosen; the map style
    // below and the preview both take it from here.
    const PrintOverlayReef printOverlay = overlayForPrint(in.dark, in.light, in.templateId);
    if (in.savePrefs) {
        try {
            const PrintPrefs saved = co_await in.api->putPrintPrefs(in.token, in.templateId, in.dark, in.light);
            Q_UNUSED(saved);
        } catch (...) {
            // Saving the choice is no reason not to print.
        }
    }
    // The job and the PDF building each have their own time limit, so a slow server does not eat
    // into the time for building.
    const PrintJobAnswer answer = co_await withTimeout(in.api->createPrintJob(in.token, in.job), in.jobTimeLimit);
    PrintPreviewInput made;
    made.snapshot = PrintSnapshotView::fromJson(answer.answer.get());
    const PrintImageMap photos = co_await fetchPrintCardPhotos(in.token, in.api, made.snapshot.photoMediaIds());
    const PrintImageMap maps = co_await fetchPrintMaps(made.snapshot, printOverlay.mapStyle);
    made.pdf = co_await withTimeout(buildPrintPdf(made.snapshot, maps, in.dark, in.light, photos), in.buildTimeLimit);
    made.light = printOverlay;
    made.dark = in.dark;
    // Named in the document's language, the one the diver reads it in.
    made.fileName = UiCopy::translate(printTextLanguage(made.snapshot.locale), QStringLiteral("printFileName"));
    co_return made;
}

// Each count takes its own singular or plural form ("1 dive · 2 sites").
QString printCountsLine(qint64 dives, qint64 sites) {
    return UiCopy::diveCountLabel(dives) + QStringLiteral(" · ") + UiCopy::siteCountLabel(sites);
}

// An empty site name is treated like a missing one. Trimming removes the space a label leaves at
// its edge when the dive has no number either.
QString diveTitle(const DiveListItem &dive) {
    if (dive.siteName && !dive.siteName->isEmpty()) return *dive.siteName;
    return t("diveNumberLabel", {{QStringLiteral("number"), dive.number ? QString::number(*dive.number) : QString()}}).trimmed();
}

} // namespace

// Ids the wizard was opened with also become the first picks, so their rows show as picked once
// the lists arrive.
PrintWizardState::PrintWizardState(Deps deps, QObject *parent)
    : ScreenState(parent)
    , m_deps(std::move(deps))
    , m_diveRows(new KeyedListModel("rowId", {"rowId", "title", "subtitle", "picked"}, this))
    , m_siteRows(new KeyedListModel("rowId", {"rowId", "title", "subtitle", "picked"}, this)) {
    setFailureKey("errPrintCreate");
    if (m_deps.diveIds) m_pickedDives = *m_deps.diveIds;
    if (m_deps.siteIds) m_pickedSites = *m_deps.siteIds;
}

// Gives one line for each kind of selection passed in, dives before sites, and no lines when the
// wizard was opened without one. A list that is present but empty still gets its line, with a
// count of 0.
QStringList PrintWizardState::entryLines() const {
    QStringList lines;
    if (m_deps.diveIds)
        lines << (m_deps.diveIds->size() == 1 ? t("printOneDiveSel")
                                               : t("printNDivesSel", {{QStringLiteral("count"), QString::number(m_deps.diveIds->size())}}));
    if (m_deps.siteIds)
        lines << (m_deps.siteIds->size() == 1 ? t("printOneSiteSel")
                                               : t("printNSitesSel", {{QStringLiteral("count"), QString::number(m_deps.siteIds->size())}}));
    return lines;
}

QString PrintWizardState::wholeSubtitle() const {
    return printCountsLine(m_dives.size(), visibleSites().size());
}

// Outside pick mode this is an invitation to choose; inside it the counts cover all picks,
// including those the filter hides.
QString PrintWizardState::pickSubtitle() const {
    if (!m_pickMode) return t("pickDivesOrSites");
    return printCountsLine(m_pickedDives.size(), m_pickedSites.size());
}

// Dive ids given at opening win over picks, and picks count only in pick mode. In the remaining
// cases the number of loaded dives is returned, which loading stops at around 200.
int PrintWizardState::effectiveDiveCount() const {
    if (m_deps.diveIds) return int(m_deps.diveIds->size());
    if (!entryLocked() && m_pickMode) return int(m_pickedDives.size());
    return int(m_dives.size());
}

// The rows are rebuilt before textsChanged goes out, so whatever reads the counts on that signal
// finds the models already filtered.
void PrintWizardState::setFilterText(const QString &text) {
    if (text == m_filterText) return;
    m_filterText = text;
    emit filterTextChanged();
    rebuildRows();
    emit textsChanged();
}

// The needle is trimmed and compared in lower case with site name and notes. The number matches as
// text, so "12" finds dives 12, 112 and 120. A blank filter returns every loaded dive.
QList<DiveListItem> PrintWizardState::visibleDives() const {
    const QString needle = m_filterText.trimmed().toLower();
    if (needle.isEmpty()) return m_dives;
    QList<DiveListItem> out;
    for (const DiveListItem &dive : m_dives) {
        const bool hit = dive.siteName.value_or(QString()).toLower().contains(needle) ||
                         (dive.number ? QString::number(*dive.number) : QString()).contains(needle) ||
                         dive.notes.value_or(QString()).toLower().contains(needle);
        if (hit) out << dive;
    }
    return out;
}

// Joins the diver's own sites with sites known only from a dive. The own list goes first, so its
// name and dive count win when an id occurs in both, and each id appears once.
QList<PrintWizardState::SiteEntry> PrintWizardState::visibleSites() const {
    QList<SiteEntry> all;
    QSet<QString> seen;
    for (const UserSite &site : m_sites) {
        if (seen.contains(site.id)) continue;
        seen.insert(site.id);
        all.append({site.id, site.name, site.diveCount});
    }
    for (const DiveListItem &dive : m_dives) {
        if (!dive.siteId || seen.contains(*dive.siteId)) continue;
        seen.insert(*dive.siteId);
        all.append({*dive.siteId, dive.siteName.value_or(t("location")), 1});
    }
    // Filtering comes after the merge, so a site without a name can be found by the translated
    // fallback it is shown with.
    const QString needle = m_filterText.trimmed().toLower();
    if (needle.isEmpty()) return all;
    QList<SiteEntry> out;
    for (const SiteEntry &entry : all)
        if (entry.name.toLower().contains(needle)) out << entry;
    return out;
}

// Both models are made anew from the loaded lists, the filter and the picks. Call it after a
// change to any of these, or the tick marks and rows fall behind. The picks themselves are not
// touched, so one hidden by the filter returns still ticked when the filter is cleared.
void PrintWizardState::rebuildRows() {
    QList<QVariantMap> dives;
    for (const DiveListItem &dive : visibleDives()) {
        QStringList subtitle;
        // A dive without a number shows its date alone; with one it reads "#12 · " and then the
        // date.
        if (dive.number) subtitle << QStringLiteral("#") + QString::number(*dive.number);
        subtitle << formatDate(dive.startedAt.toDateTime().toLocalTime());
        dives << QVariantMap{{QStringLiteral("rowId"), dive.id},
                             {QStringLiteral("title"), diveTitle(dive)},
                             {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" · "))},
                             {QStringLiteral("picked"), m_pickedDives.contains(dive.id)}};
    }
    m_diveRows->setRows(dives);
    QList<QVariantMap> sites;
    for (const SiteEntry &site : visibleSites())
        sites << QVariantMap{{QStringLiteral("rowId"), site.id},
                             {QStringLiteral("title"), site.name},
                             {QStringLiteral("subtitle"), site.diveCount == 1 ? t("logbookOneDive")
                                                                              : t("nDivesPlain", {{QStringLiteral("count"), QString::number(site.diveCount)}})},
                             {QStringLiteral("picked"), m_pickedSites.contains(site.id)}};
    m_siteRows->setRows(sites);
}

// The rows hold finished translated strings, so the signal alone would leave them in the old
// language.
void PrintWizardState::retranslate() {
    rebuildRows();
    emit textsChanged();
}

// Copies the chosen design's cover texts into the two fields being edited. It must run after the
// template or the overlays change; otherwise the next edit would be compared with the other
// design's text.
void PrintWizardState::refillCover() {
    m_coverTitle = night() ? m_dark.coverTitle : m_light.coverTitle;
    m_coverSubtitle = night() ? m_dark.coverSubtitle : m_light.coverSubtitle;
    emit coverTextsChanged();
}

QCoro::Task<> PrintWizardState::load() {
    const std::optional<QString> token = m_deps.session.accessToken;
    if (!token || token->isEmpty() || !m_deps.api) co_return;
    // The lambda applies the result in one go, and the signals come last so that listeners read
    // the complete new state.
    const bool applied = co_await ScreenState::load<WizardLoad>(loadWizard(m_deps.api, *token), [this](WizardLoad loaded) {
        const PrintPrefs prefs = loaded.prefs.value_or(PrintPrefs());
        // Remembered because defaults take the place of settings that could not be read; a run
        // then does not store them over the diver's own choice.
        m_prefsRead = loaded.prefs.has_value();
        m_templateId = prefs.lastTemplate.value_or(QStringLiteral("reef_folio"));
        m_light = prefs.reef;
        m_dark = prefs.night;
        m_dives = loaded.dives;
        m_sites = loaded.sites;
        m_pickMode = entryLocked();
        // Counts the dives chosen at opening, or else the loaded ones. At 80 the stored photo
        // setting stays, from 81 it starts at 0 in both designs; the diver can still raise it
        // afterwards.
        const int count = m_deps.diveIds ? int(m_deps.diveIds->size()) : int(m_dives.size());
        if (count > 80) {
            m_light.photos = 0;
            m_dark.photos = 0;
        }
        refillCover();
        rebuildRows();
        if (loaded.prefsFailure) showFailure(loaded.prefsFailure, "errPrintPrefs");
        m_loading = false;
        emit loadingChanged();
        emit optionsChanged();
        emit textsChanged();
    });
    // Reached with m_loading still set when the load failed while the page is open. The flag is
    // cleared so the page stops waiting, though with no lists to show.
    if (!applied && !isClosed() && m_loading) {
        m_loading = false;
        emit loadingChanged();
        emit optionsChanged();
    }
}

// Edits are kept in the overlay of the design they were made for, so switching away and back
// brings the earlier cover texts back.
void PrintWizardState::chooseTemplate(const QString &id) {
    m_templateId = id;
    refillCover();
    emit optionsChanged();
}

// The text goes into both the edited field and the chosen overlay. No signal is emitted here;
// coverTextsChanged comes from refillCover alone.
void PrintWizardState::editCoverTitle(const QString &text) {
    if (text == m_coverTitle) return;
    m_coverTitle = text;
    if (night()) m_dark.coverTitle = text;
    else m_light.coverTitle = text;
}

void PrintWizardState::editCoverSubtitle(const QString &text) {
    if (text == m_coverSubtitle) return;
    m_coverSubtitle = text;
    if (night()) m_dark.coverSubtitle = text;
    else m_light.coverSubtitle = text;
}

// An unknown key returns before the signal and changes nothing, so the keys used by the page must
// match these strings exactly.
void PrintWizardState::setInclude(const QString &which, bool on) {
    if (which == QLatin1String("dives")) m_includeDives = on;
    else if (which == QLatin1String("sites")) m_includeSites = on;
    else if (which == QLatin1String("shared")) m_includeShared = on;
    else if (which == QLatin1String("nonprintable")) m_includeNonprintable = on;
    else if (which == QLatin1String("buddy_names")) m_includeBuddyNames = on;
    else if (which == QLatin1String("buddy_photos")) m_includeBuddyPhotos = on;
    else return;
    emit optionsChanged();
}

// This setter and those below for map style, density, coordinates, price and contents write only
// to the chosen design's overlay; the other design keeps its own value.
void PrintWizardState::choosePhotos(int photos) {
    if (night()) m_dark.photos = photos;
    else m_light.photos = photos;
    emit optionsChanged();
}

void PrintWizardState::chooseMapStyle(const QString &style) {
    if (night()) m_dark.mapStyle = style;
    else m_light.mapStyle = style;
    emit optionsChanged();
}

void PrintWizardState::setCompact(bool on) {
    const QString density = on ? QStringLiteral("compact") : QStringLiteral("comfortable");
    if (night()) m_dark.density = density;
    else m_light.density = density;
    emit optionsChanged();
}

// Paper mode exists for the dark design only, so it is written there whichever template is chosen.
void PrintWizardState::setInkSaver(bool on) {
    m_dark.paperMode = on ? QStringLiteral("ink_saver") : QStringLiteral("slate");
    emit optionsChanged();
}

void PrintWizardState::setShowCoords(bool on) {
    if (night()) m_dark.showCoords = on;
    else m_light.showCoords = on;
    emit optionsChanged();
}

void PrintWizardState::setIncludePrice(bool on) {
    if (night()) m_dark.includePrice = on;
    else m_light.includePrice = on;
    emit optionsChanged();
}

void PrintWizardState::setShowToc(bool on) {
    if (night()) m_dark.showToc = on;
    else m_light.showToc = on;
    emit optionsChanged();
}

// Goes to the light overlay whichever design is chosen, unlike its neighbours.
void PrintWizardState::setShowStats(bool on) {
    m_light.showStats = on;
    emit optionsChanged();
}

// A selection made at opening cannot be swapped for picking. Switching pick mode off keeps the
// picks; they are merely left out of the job until it is on again.
void PrintWizardState::setPickMode(bool on) {
    if (entryLocked() || on == m_pickMode) return;
    m_pickMode = on;
    emit optionsChanged();
    emit textsChanged();
}

// Works in one direction for sites: picking a dive may add its site, but unpicking it leaves the
// site picked, as another picked dive or the diver may have chosen it.
void PrintWizardState::togglePickDive(const QString &id) {
    if (m_pickedDives.contains(id)) {
        m_pickedDives.removeAll(id);
    } else {
        m_pickedDives << id;
        // The dive's site comes along when sites are printed too.
        if (m_includeSites)
            for (const DiveListItem &dive : m_dives)
                if (dive.id == id && dive.siteId && !m_pickedSites.contains(*dive.siteId)) m_pickedSites << *dive.siteId;
    }
    rebuildRows();
    emit optionsChanged();
    emit textsChanged();
}

void PrintWizardState::togglePickSite(const QString &id) {
    if (m_pickedSites.contains(id)) m_pickedSites.removeAll(id);
    else m_pickedSites << id;
    rebuildRows();
    emit optionsChanged();
    emit textsChanged();
}

// Adds what the filter shows to the picks already made. With "rif" typed, dives on other sites
// keep their state. Unlike a single toggle, it does not bring the sites along.
void PrintWizardState::pickAllDives() {
    for (const DiveListItem &dive : visibleDives())
        if (!m_pickedDives.contains(dive.id)) m_pickedDives << dive.id;
    rebuildRows();
    emit optionsChanged();
    emit textsChanged();
}

// Clears every pick, also those the filter hides, so it is not the exact reverse of picking all.
void PrintWizardState::pickNoDives() {
    m_pickedDives.clear();
    rebuildRows();
    emit optionsChanged();
    emit textsChanged();
}

// Follows the filter as picking all dives does, over the merged list, so sites known only from a
// dive are included.
void PrintWizardState::pickAllSites() {
    for (const SiteEntry &site : visibleSites())
        if (!m_pickedSites.contains(site.id)) m_pickedSites << site.id;
    rebuildRows();
    emit textsChanged();
}

void PrintWizardState::pickNoSites() {
    m_pickedSites.clear();
    rebuildRows();
    emit textsChanged();
}

// Builds the request from copies and leaves the wizard unchanged. Both overlays receive the
// current cover texts, so the merged overlay carries them whichever template it follows.
PrintJobRequest PrintWizardState::jobRequest() const {
    PrintOverlayReef light = m_light;
    PrintOverlayNight dark = m_dark;
    light.coverTitle = dark.coverTitle = m_coverTitle;
    light.coverSubtitle = dark.coverSubtitle = m_coverSubtitle;
    const PrintOverlayReef printOverlay = overlayForPrint(dark, light, m_templateId);
    PrintJobRequest job;
    job.templateId = m_templateId;
    job.includeDives = m_includeDives;
    job.includeSites = m_includeSites;
    job.includeNonprintableCategories = m_includeNonprintable;
    job.includeShared = m_includeShared;
    job.includeBuddyNames = m_includeBuddyNames;
    job.includeBuddyPhotos = m_includeBuddyPhotos;
    // The ids from opening come first, then the picks, and without either both lists stay unset.
    // In pick mode both are set even when empty, so picking dives alone sends an empty site list
    // rather than none.
    if (entryLocked()) {
        job.diveIds = m_deps.diveIds;
        job.siteIds = m_deps.siteIds;
    } else if (m_pickMode) {
        job.diveIds = m_pickedDives;
        job.siteIds = m_pickedSites;
    }
    job.includePrice = printOverlay.includePrice;
    job.photosPerDive = printOverlay.photos;
    job.paper = printOverlay.paper;
    // Without a bound language the system's locale name is sent, such as "nl_NL".
    const QString language = m_deps.language ? m_deps.language() : QString();
    job.locale = language.isEmpty() ? QLocale().name() : language;
    return job;
}

void PrintWizardState::setMaking(bool on) {
    if (on == m_making) return;
    m_making = on;
    emit makingChanged();
}

void PrintWizardState::startPreview() {
    runDetached(runPreview(), "print run");
}

// Does nothing without a token or api, while loading, or while a run is under way. The flag is
// raised before the first suspension, so a second press cannot slip in between.
QCoro::Task<> PrintWizardState::runPreview() {
    const std::optional<QString> token = m_deps.session.accessToken;
    if (!token || token->isEmpty() || m_making || m_loading || !m_deps.api) co_return;
    setMaking(true);
    setErrorText(QString());
    RunInputs in;
    in.api = m_deps.api;
    in.token = *token;
    // Settings are stored only when the load managed to read them.
    in.savePrefs = m_prefsRead;
    in.templateId = m_templateId;
    in.light = m_light;
    in.dark = m_dark;
    in.light.coverTitle = in.dark.coverTitle = m_coverTitle;
    in.light.coverSubtitle = in.dark.coverSubtitle = m_coverSubtitle;
    in.job = jobRequest();
    in.jobTimeLimit = m_deps.jobTimeLimit;
    in.buildTimeLimit = m_deps.buildTimeLimit;
    // The wizard adopts the run's overlays, so from here both designs carry the same cover texts
    // and switching template after a run keeps the title.
    m_light = in.light;
    m_dark = in.dark;
    std::optional<PrintPreviewInput> made;
    RunStyle style;
    style.failureKey = "errPrintCreate";
    style.failed = [this](const QString &text) {
        setErrorText(text);
        showSnackBar(text);
    };
    // A failed run must lower the flag here, because the early return below skips the last line
    // and the wizard would stay blocked.
    style.afterFailure = [this] { setMaking(false); };
    // Holds a reference to a local of this coroutine, which stays valid because the coroutine
    // itself waits for act to finish.
    std::function<void(PrintPreviewInput)> keep = [&made](PrintPreviewInput value) { made = std::move(value); };
    QCoro::Task<PrintPreviewInput> making = makePrintPdf(in);
    // Failed, it has said so; closed, nothing more is shown.
    if (!co_await act(std::move(making), std::move(keep), std::move(style))) co_return;
    // The wizard offers nothing more until its preview closes.
    if (made && m_deps.openPreview) {
        // The flag stays up while this waits, so no new run starts behind the open preview. If the
        // wizard closes meanwhile, the return leaves its members untouched.
        QCoro::Task<> previewing = m_deps.openPreview(std::move(*made));
        if (!co_await whileOpen(std::move(previewing))) co_return;
    }
    setMaking(false);
}

// Completes when the wizard page closes. An unset id list means no selection of that kind, which
// differs from an empty one.
QCoro::Task<> showPrintWizardPage(HttpPelarvindeApi *api, Session session, std::optional<QStringList> diveIds,
                                  std::optional<QStringList> siteIds) {
    if (!AppNavigator::current()) co_return;
    PrintWizardState::Deps deps;
    deps.api = api;
    deps.session = std::move(session);
    deps.diveIds = std::move(diveIds);
    deps.siteIds = std::move(siteIds);
    // Passed in as functions, so the state itself depends on neither the preview page nor the
    // bound language.
    deps.openPreview = [](PrintPreviewInput input) { return showPrintPreviewPage(std::move(input)); };
    deps.language = [] { return UiCopy::boundLanguage(); };
    auto *state = new PrintWizardState(std::move(deps));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("PrintWizardPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = QStringLiteral("print-wizard-route");
    // Started detached before the route is awaited, so the page can appear while the lists are
    // still being fetched.
    runDetached(state->load(), "print wizard");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}
