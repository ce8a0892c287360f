/*
 * Holds the horizon board for the page and turns it into the maps and lists that QML draws. User
 * actions start detached coroutines that ask through sheets or dialogs, then queue a job; the
 * queue sends one job at a time, and a job normally ends in sendBoard(), which swaps in the board
 * the service answers with. The actions share m_board, so a pointer from siteById() or tripById()
 * dies when a new board arrives. For that reason the flows copy ids and texts before they suspend,
 * and look entries up again afterwards. An empty access token ends a change before any request is
 * made.
 */
#include "features/horizon/page/horizonpagestate.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "features/horizon/page/horizonprompts.h"
#include "features/horizon/search/horizonsitesearchstate.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/sheets/editorsheet.h"

namespace {

using l10n::t;

// A chip as the map the trips list carries; teal is set for the count of dived sites and left off
// for the other chips.
QVariantMap horizonChip(const QString &text, bool teal = false) {
    return {{QStringLiteral("text"), text}, {QStringLiteral("teal"), teal}};
}

// Default site picker: opens the site search and reduces the hit to its site id. A dismissed
// search, a hit without an id and a hit with an empty id all come back as nothing, so callers have
// one case to handle.
QCoro::Task<std::optional<QString>> horizonPickSiteBySearch(HttpPelarvindeApi *api, QString token) {
    const std::optional<GlobeSearchHit> hit = co_await showHorizonSiteSearch(api, std::move(token));
    if (!hit || !hit->siteId || hit->siteId->isEmpty()) co_return std::nullopt;
    co_return *hit->siteId;
}

} // namespace

// Fills in the site search when the caller supplied no pickSite, so runAddSite() can call it
// without a check. openSite gets no such default, which is why openSite() tests for it.
HorizonPageState::HorizonPageState(Services services, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services)) {
    setFailureKey("errHorizonLoad");
    if (!m_services.pickSite) {
        // Read from m_services because the parameter has been moved from. The lambda captures the
        // api pointer and not this, so it doesn't depend on the page state.
        HttpPelarvindeApi *api = m_services.api;
        m_services.pickSite = [api](QString token) { return horizonPickSiteBySearch(api, std::move(token)); };
    }
}

QString HorizonPageState::headerLine() const {
    if (m_board.sites.isEmpty()) return t("sitesYouWant");
    return t("nSitesTrips", {{QStringLiteral("sites"), QString::number(m_board.sites.size())},
                             {QStringLiteral("trips"), QString::number(m_board.trips.size())}});
}

// Flattens a site for QML: optional texts become empty strings and a nameless site gets the
// generic label. The sheets take their title from the same map, so the fallback name is the same
// there.
QVariantMap HorizonPageState::siteCard(const HorizonSiteView &site) const {
    return {{QStringLiteral("id"), site.id},
            {QStringLiteral("name"), site.name.isEmpty() ? t("site") : site.name},
            {QStringLiteral("note"), site.note.value_or(QString())},
            {QStringLiteral("priority"), site.priority},
            {QStringLiteral("dived"), site.dived},
            {QStringLiteral("photo"), site.photoUrl.value_or(QString())}};
}

// Builds the envelopes anew on each read, in board order, by scanning all sites once per trip. A
// trip with 4 sites, target year 2027, no season note, no operator and 1 dived site gets three
// chips: the site count, the year, and the dived count in teal.
QVariantList HorizonPageState::trips() const {
    QVariantList out;
    for (const HorizonTripView &trip : m_board.trips) {
        QVariantList chips{horizonChip(t("nSitesPlain", {{QStringLiteral("count"), QString::number(trip.siteCount)}}))};
        if (trip.targetYear) chips << horizonChip(QString::number(*trip.targetYear));
        if (trip.seasonNote && !trip.seasonNote->isEmpty()) chips << horizonChip(*trip.seasonNote);
        // The optional is tested before the text, because an operator name may be present and
        // still empty; either way no chip is added.
        if (trip.operatorName && !trip.operatorName->isEmpty()) chips << horizonChip(*trip.operatorName);
        if (trip.divedCount > 0)
            chips << horizonChip(t("nDivedPlain", {{QStringLiteral("count"), QString::number(trip.divedCount)}}), true);
        QVariantList sites;
        // tripId is optional, and an empty one is unequal to any trip id, so sites without a trip
        // are left to looseSites().
        for (const HorizonSiteView &site : m_board.sites)
            if (site.tripId == trip.id) sites << siteCard(site);
        // Only the first country decides the flag. A trip without countries, or with a code
        // countryByCode() doesn't find, gets an empty flag text.
        const QString code = trip.countryCodes.isEmpty() ? QString() : trip.countryCodes.first();
        const QString name = trip.operatorName.value_or(QString());
        // Without an operator name the button text falls back to the invitation to link a school.
        // "linked" below is decided by the operator id instead, so the two can differ when an id
        // comes without a name.
        const QString schoolText = name.isEmpty() ? t("linkSchool") : name;
        out << QVariantMap{{QStringLiteral("id"), trip.id},
                           {QStringLiteral("title"), trip.title},
                           {QStringLiteral("flag"), countryByCode(code) ? code.toUpper() : QString()},
                           {QStringLiteral("photos"), QVariant(trip.photoUrls.mid(0, 3))},
                           {QStringLiteral("chips"), chips},
                           {QStringLiteral("open"), m_openTripId == trip.id},
                           {QStringLiteral("linked"), trip.operatorId.has_value()},
                           {QStringLiteral("school"), schoolText},
                           {QStringLiteral("sites"), sites}};
    }
    return out;
}

QVariantList HorizonPageState::looseSites() const {
    QVariantList out;
    for (const HorizonSiteView &site : m_board.sites)
        if (!site.tripId) out << siteCard(site);
    return out;
}

QVariantList HorizonPageState::allSites() const {
    QVariantList out;
    for (const HorizonSiteView &site : m_board.sites) out << siteCard(site);
    return out;
}

// Points into m_board, so the result holds until the board is next replaced. Don't keep it across
// a co_await; copy what is needed. Null when no entry has that id. The id is the entry's own, not
// the id of the dive site that the search returns.
const HorizonSiteView *HorizonPageState::siteById(const QString &entryId) const {
    for (const HorizonSiteView &site : m_board.sites)
        if (site.id == entryId) return &site;
    return nullptr;
}

// Same rule as siteById(): the pointer is into m_board and must be looked up again after a
// suspension. Null for an unknown id.
const HorizonTripView *HorizonPageState::tripById(const QString &tripId) const {
    for (const HorizonTripView &trip : m_board.trips)
        if (trip.id == tripId) return &trip;
    return nullptr;
}

// Takes over the board that a change was answered with. The new board must be in place before the
// open trip is checked, since tripById() searches m_board.
void HorizonPageState::setBoard(HorizonBoard board) {
    m_board = std::move(board);
    // A trip that went takes its open envelope with it.
    if (m_openTripId && !tripById(*m_openTripId)) m_openTripId.reset();
    Q_EMIT changed();
}

// Fetches the whole board. Without a token it stops with the sign-in text and makes no request.
// Success and failure both end in the loaded lambda, so the loading flag is cleared either way;
// after a failure the board shown before stays.
QCoro::Task<> HorizonPageState::reload() {
    if (token().isEmpty()) {
        m_loading = false;
        setErrorText(t("notSignedIn"));
        Q_EMIT changed();
        co_return;
    }
    m_loading = true;
    Q_EMIT changed();
    QCoro::Task<HorizonBoard> fetch = m_services.api->getHorizon(token());
    const auto loaded = [this] {
        m_loading = false;
        Q_EMIT changed();
    };
    RunStyle style;
    // Set before style is moved into load(); without it a failed fetch would leave m_loading true.
    style.afterFailure = loaded;
    (void)co_await load<HorizonBoard>(
        std::move(fetch),
        [this, loaded](HorizonBoard board) {
            // The board goes in before loaded() emits changed(), so listeners read the new board
            // together with the cleared flag.
            m_board = std::move(board);
            loaded();
        },
        std::move(style));
}

// Accepts "trips" and "cards" and ignores other words, so m_view holds one of the two. Choosing
// the current view emits nothing.
void HorizonPageState::setView(const QString &view) {
    if (view != u"trips" && view != u"cards") return;
    if (view == m_view) return;
    m_view = view;
    Q_EMIT changed();
}

// One optional id holds the open envelope, so opening trip B while A is open closes A, and tapping
// B again closes B.
void HorizonPageState::toggleTrip(const QString &tripId) {
    if (m_openTripId == tripId) m_openTripId.reset();
    else m_openTripId = tripId;
    Q_EMIT changed();
}

// Style for user actions: the failure text goes to a snack bar, so the board stays in view.
// runPickSchool() takes a copy and changes its failure key.
ScreenState::RunStyle HorizonPageState::snackStyle() const {
    return RunStyle{false, nullptr, [](const QString &text) { showSnackBar(text); }};
}

// Takes a function, not a started task: a QCoro task begins to run when it is created, so a
// ready-made task would send its request at once and skip the queue. With a pump already running,
// the job is just appended and the loop reaches it later.
void HorizonPageState::enqueue(HorizonJob job) {
    m_jobs.push_back(std::move(job));
    if (!m_pumping) runDetached(pumpJobs(), "horizon changes");
}

// Sends queued jobs in order, waiting for each to finish. m_pumping is set before the first
// suspension, so a second enqueue() in the meantime can't start another pump. Jobs added while one
// is being sent are picked up by the same loop.
QCoro::Task<> HorizonPageState::pumpJobs() {
    m_pumping = true;
    while (!m_jobs.empty()) {
        // Moved into a local and popped before it runs: enqueue() may grow the deque during the
        // wait, and the local keeps the captured values alive until the task is done.
        const HorizonJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        QCoro::Task<> sending = job();
        // When the wait ends because the page is no longer open, the remaining jobs are not sent.
        // m_pumping stays true on this path, so later enqueue() calls start no new pump.
        if (!co_await whileOpen(std::move(sending))) co_return;
    }
    m_pumping = false;
}

// Last step of a change: waits for the call and shows its board. The call is already under way
// when it arrives here, so it must be created inside a queued job to keep the order. On failure
// the board is left as it was and the snack bar tells the user.
QCoro::Task<> HorizonPageState::sendBoard(QCoro::Task<HorizonBoard> call) {
    (void)co_await act<HorizonBoard>(std::move(call), [this](HorizonBoard board) { setBoard(std::move(board)); },
                                     snackStyle());
}

void HorizonPageState::addSite(const QString &tripId) {
    if (token().isEmpty()) return;
    runDetached(runAddSite(tripId), "adding a horizon site");
}

// An empty tripId means the site goes on the horizon without a trip. The search runs outside the
// queue, so a user who takes long to choose doesn't hold up changes already waiting.
QCoro::Task<> HorizonPageState::runAddSite(QString tripId) {
    const QString accessToken = token();
    QCoro::Task<std::optional<QString>> picking = m_services.pickSite(accessToken);
    // Two optionals are nested: the outer one is empty when whileOpen() gave up the wait, the
    // inner one when nothing was picked. Both must hold a value before **siteId may be read.
    const std::optional<std::optional<QString>> siteId = co_await whileOpen(std::move(picking));
    if (!siteId || !*siteId) co_return;
    const std::optional<QString> trip = tripId.isEmpty() ? std::nullopt : std::optional<QString>(tripId);
    const QString chosen = **siteId;
    enqueue([this, accessToken, chosen, trip] {
        return sendBoard(m_services.api->addHorizonSite(accessToken, chosen, trip));
    });
}

void HorizonPageState::siteActions(const QString &entryId) {
    if (siteById(entryId)) runDetached(runSiteActions(entryId), "horizon site actions");
}

// Asks what to do with one site and passes the answer on. Unlinking is queued right here; linking
// and removing ask a further question in their own coroutines.
QCoro::Task<> HorizonPageState::runSiteActions(QString entryId) {
    const HorizonSiteView *found = siteById(entryId);
    if (!found) co_return;
    // A copy, because the sheet can stay open while a queued change replaces the board that found
    // points into.
    const HorizonSiteView site = *found;
    QList<HorizonChoiceRow> rows;
    rows.append({QStringLiteral("assign"), QStringLiteral("horizon-assign-") + site.id, t("linkToTrip"), QString(),
                 QStringLiteral("sailing"), true, false});
    // Unlinking is offered just for a site that has a trip.
    if (site.tripId)
        rows.append({QStringLiteral("detach"), QStringLiteral("horizon-detach-") + site.id, t("unlinkTrip"), QString(),
                     QStringLiteral("close"), false, false});
    rows.append({QStringLiteral("remove"), QStringLiteral("horizon-remove-") + site.id, t("fromHorizon"), QString(),
                 QStringLiteral("delete"), false, false});
    const QString sheetKey = QStringLiteral("horizon-site-actions");
    const QString title = siteCard(site)[QStringLiteral("name")].toString();
    const QString subtitle = site.tripId ? t("linkedToTrip") : t("noTripYet");
    QCoro::Task<QString> asking = askHorizonChoice(sheetKey, title, subtitle, rows);
    const std::optional<QString> picked = co_await whileOpen(std::move(asking));
    if (!picked) co_return;
    const QString choice = *picked;
    // A dismissed sheet gives an empty text, which matches none of the branches, so nothing
    // happens.
    if (choice == u"assign") {
        co_await runAssignSite(site.id);
    } else if (choice == u"detach") {
        if (token().isEmpty()) co_return;
        const QString accessToken = token();
        const QString id = site.id;
        enqueue([this, accessToken, id] {
            // Unlinking is no trip id plus true as the last argument; linking, in runAssignSite(),
            // is a trip id plus false.
            return sendBoard(m_services.api->patchHorizonSite(accessToken, id, std::nullopt, true));
        });
    } else if (choice == u"remove") {
        co_await runConfirmRemove(site.id);
    }
}

// Lets the user pick a trip for the site, with the current one marked, or name a new one. The
// entry is looked up afresh, since the board may have changed while the actions sheet was open.
QCoro::Task<> HorizonPageState::runAssignSite(QString entryId) {
    const HorizonSiteView *found = siteById(entryId);
    if (!found) co_return;
    // Copied now; found isn't used after the first suspension.
    const std::optional<QString> current = found->tripId;
    QList<HorizonChoiceRow> rows;
    for (const HorizonTripView &trip : m_board.trips)
        rows.append({trip.id, QStringLiteral("horizon-pick-trip-") + trip.id, trip.title, QString(),
                     QStringLiteral("sailing"), false, current == trip.id});
    rows.append({QStringLiteral("new"), QStringLiteral("horizon-pick-trip-new"), t("newTrip"), QString(),
                 QStringLiteral("addCircle"), true, false});
    const QString sheetKey = QStringLiteral("horizon-trip-picker");
    const QString title = t("pickATrip");
    const QString noSubtitle;
    QCoro::Task<QString> asking = askHorizonChoice(sheetKey, title, noSubtitle, rows);
    const std::optional<QString> picked = co_await whileOpen(std::move(asking));
    // The empty text of a dismissed sheet has to stop here, because below any text other than
    // "new" is taken as a trip id.
    if (!picked || picked->isEmpty()) co_return;
    const QString choice = *picked;
    if (choice == u"new") {
        const QString promptTitle = t("newTrip");
        const QString hint = t("newTripHint");
        QCoro::Task<std::optional<QString>> naming = askHorizonName(promptTitle, hint);
        const std::optional<std::optional<QString>> name = co_await whileOpen(std::move(naming));
        if (!name || !*name) co_return;
        const QString tripTitle = (*name)->trimmed();
        if (tripTitle.isEmpty() || token().isEmpty()) co_return;
        // Creating the trip and moving the site form one job, so no other queued change can come
        // between the two requests.
        enqueue([this, tripTitle, entryId] { return sendNewTripWithSite(tripTitle, entryId); });
        co_return;
    }
    if (token().isEmpty()) co_return;
    const QString accessToken = token();
    enqueue([this, accessToken, entryId, choice] {
        return sendBoard(m_services.api->patchHorizonSite(accessToken, entryId, choice, false));
    });
}

// Creates the trip, finds its id in the returned board, then moves the site into it. When both
// steps succeed, only the board from the move is shown. If creation fails, the move isn't
// attempted.
QCoro::Task<> HorizonPageState::sendNewTripWithSite(QString title, QString entryId) {
    const QString accessToken = token();
    std::optional<HorizonBoard> created;
    QCoro::Task<HorizonBoard> creation = m_services.api->createHorizonTrip(accessToken, title);
    // Given the board only while the page is open.
    (void)co_await act<HorizonBoard>(std::move(creation),
                                     [&created](HorizonBoard board) { created = std::move(board); }, snackStyle());
    if (!created) co_return;
    // The service may list two trips of that title: the one listed last is the new one.
    std::optional<QString> tripId;
    for (const HorizonTripView &trip : created->trips)
        if (trip.title == title) tripId = trip.id;
    // No trip carries exactly this title, so there is nothing to move the site into; the created
    // board is shown and the site stays where it was.
    if (!tripId) {
        setBoard(std::move(*created));
        co_return;
    }
    QCoro::Task<HorizonBoard> move = m_services.api->patchHorizonSite(accessToken, entryId, tripId, false);
    co_await sendBoard(std::move(move));
}

// Asks before removing a site. The name is taken from the entry before the dialog opens;
// afterwards just the id is used, so a board replaced in the meantime does no harm.
QCoro::Task<> HorizonPageState::runConfirmRemove(QString entryId) {
    const HorizonSiteView *found = siteById(entryId);
    if (!found) co_return;
    const QString name = siteCard(*found)[QStringLiteral("name")].toString();
    const QString question = t("fromHorizonQ");
    const QString body = t("siteLeavesHorizon", {{QStringLiteral("name"), name}});
    const QString confirm = t("delete");
    const QString key = QStringLiteral("horizon-remove-confirm");
    QCoro::Task<bool> asking = askHorizonConfirm(question, body, confirm, key);
    const std::optional<bool> sure = co_await whileOpen(std::move(asking));
    if (!sure || !*sure || token().isEmpty()) co_return;
    const QString accessToken = token();
    enqueue([this, accessToken, entryId] { return sendBoard(m_services.api->deleteHorizonSite(accessToken, entryId)); });
}

// Opens the site's page, provided the entry exists, has both coordinates and the caller supplied
// an openSite service; otherwise the tap does nothing.
void HorizonPageState::openSite(const QString &entryId) {
    const HorizonSiteView *site = siteById(entryId);
    if (!site || !site->latitude || !site->longitude || !m_services.openSite) return;
    // Passed by value, so the coroutine has its own site and doesn't depend on m_board.
    runDetached(runOpenSite(*site), "a horizon site's page");
}

QCoro::Task<> HorizonPageState::runOpenSite(HorizonSiteView site) {
    QCoro::Task<> opening = m_services.openSite(std::move(site));
    if (!co_await whileOpen(std::move(opening))) co_return;
    // The board is fetched again once the site's page has closed, so changes made there show up
    // here.
    co_await reload();
}

void HorizonPageState::newTrip() {
    runDetached(runNewTrip(), "a new horizon trip");
}

// A cancelled dialog and a name of nothing but spaces both end here without a request; otherwise
// the trimmed name becomes the title.
QCoro::Task<> HorizonPageState::runNewTrip() {
    const QString promptTitle = t("newTrip");
    const QString hint = t("newTripHint");
    QCoro::Task<std::optional<QString>> naming = askHorizonName(promptTitle, hint);
    const std::optional<std::optional<QString>> name = co_await whileOpen(std::move(naming));
    if (!name || !*name) co_return;
    const QString title = (*name)->trimmed();
    if (title.isEmpty() || token().isEmpty()) co_return;
    const QString accessToken = token();
    enqueue([this, accessToken, title] { return sendBoard(m_services.api->createHorizonTrip(accessToken, title)); });
}

void HorizonPageState::pickSchool(const QString &tripId) {
    if (token().isEmpty() || !tripById(tripId)) return;
    runDetached(runPickSchool(tripId), "a horizon trip's school");
}

// Loads the schools first, then shows them in a sheet with rows to unlink or to create one. If the
// list can't be loaded, the user gets the schools message and no sheet opens.
QCoro::Task<> HorizonPageState::runPickSchool(QString tripId) {
    const QString accessToken = token();
    QList<DiveSchool> schools;
    QCoro::Task<QList<DiveSchool>> listing = m_services.api->listDiveSchools(accessToken);
    RunStyle style = snackStyle();
    style.failureKey = "errSchoolsLoad";
    if (!co_await act<QList<DiveSchool>>(
            std::move(listing), [&schools](QList<DiveSchool> found) { schools = std::move(found); },
            std::move(style)))
        co_return;
    // Looked up after the request, not before: the trip may have gone, or moved in memory with a
    // new board, during the wait.
    const HorizonTripView *trip = tripById(tripId);
    if (!trip) co_return;
    QList<HorizonChoiceRow> rows;
    if (trip->operatorId)
        rows.append({QStringLiteral("clear"), QStringLiteral("horizon-pick-school-clear"), t("unlinkSchool"), QString(),
                     QStringLiteral("close"), false, false});
    // operatorId is optional; an empty one equals no school id, so a trip without a school has no
    // row marked.
    for (const DiveSchool &school : std::as_const(schools))
        rows.append({school.id, QStringLiteral("horizon-pick-school-") + school.id, school.name,
                     school.city.value_or(QString()), QStringLiteral("store"), false, trip->operatorId == school.id});
    rows.append({QStringLiteral("new"), QStringLiteral("horizon-pick-school-new"), t("newSchoolOnTrip"), QString(),
                 QStringLiteral("addCircle"), true, false});
    const QString sheetKey = QStringLiteral("horizon-school-picker");
    const QString title = t("pickASchool");
    const QString noSubtitle;
    QCoro::Task<QString> asking = askHorizonChoice(sheetKey, title, noSubtitle, rows);
    const std::optional<QString> picked = co_await whileOpen(std::move(asking));
    if (!picked || picked->isEmpty()) co_return;
    const QString choice = *picked;
    // School ids share the row value with the fixed words "clear" and "new", so those two are
    // tested before the rest is taken as an id.
    if (choice == u"clear") {
        clearSchool(tripId);
    } else if (choice == u"new") {
        const QString promptTitle = t("newSchoolOnTrip");
        const QString hint = t("diveSchoolName");
        QCoro::Task<std::optional<QString>> naming = askHorizonName(promptTitle, hint);
        const std::optional<std::optional<QString>> name = co_await whileOpen(std::move(naming));
        if (!name || !*name || (*name)->trimmed().isEmpty()) co_return;
        const QString schoolName = (*name)->trimmed();
        // Creating the school and linking it are one job, as with a new trip and its site.
        enqueue([this, tripId, schoolName] { return sendNewSchool(tripId, schoolName); });
    } else {
        enqueue([this, accessToken, tripId, choice] {
            return sendBoard(m_services.api->patchHorizonTrip(accessToken, tripId, choice, false));
        });
    }
}

// Creates the school and links the trip to the id in the answer, not to the "new" set on the
// outgoing record. If creation fails, schoolId stays empty and the trip is left alone.
QCoro::Task<> HorizonPageState::sendNewSchool(QString tripId, QString name) {
    const QString accessToken = token();
    DiveSchool school;
    school.id = QStringLiteral("new");
    school.name = name;
    std::optional<QString> schoolId;
    QCoro::Task<DiveSchool> creation = m_services.api->createDiveSchool(accessToken, school);
    (void)co_await act<DiveSchool>(std::move(creation), [&schoolId](DiveSchool made) { schoolId = made.id; },
                                   snackStyle());
    if (!schoolId) co_return;
    QCoro::Task<HorizonBoard> link = m_services.api->patchHorizonTrip(accessToken, tripId, schoolId, false);
    co_await sendBoard(std::move(link));
}

// Reached from QML and from the school sheet's unlink row. It asks nothing further: the change is
// queued at once.
void HorizonPageState::clearSchool(const QString &tripId) {
    if (token().isEmpty()) return;
    const QString accessToken = token();
    enqueue([this, accessToken, tripId] {
        return sendBoard(m_services.api->patchHorizonTrip(accessToken, tripId, std::nullopt, true));
    });
}

void HorizonPageState::deleteTrip(const QString &tripId) {
    if (token().isEmpty() || !tripById(tripId)) return;
    runDetached(runDeleteTrip(tripId), "deleting a horizon trip");
}

// Asked first, as removing a site is: a trip is planned work the diver would lose.
QCoro::Task<> HorizonPageState::runDeleteTrip(QString tripId) {
    const HorizonTripView *trip = tripById(tripId);
    if (!trip) co_return;
    // The title is copied before the dialog, since trip may not outlive the wait.
    const QString title = trip->title;
    const QString question = t("deleteTripQ");
    const QString body = t("horizonTripLeaves", {{QStringLiteral("name"), title}});
    const QString confirm = t("delete");
    const QString key = QStringLiteral("horizon-trip-delete-confirm");
    QCoro::Task<bool> asking = askHorizonConfirm(question, body, confirm, key);
    const std::optional<bool> sure = co_await whileOpen(std::move(asking));
    if (!sure || !*sure || token().isEmpty()) co_return;
    const QString accessToken = token();
    enqueue([this, accessToken, tripId] { return sendBoard(m_services.api->deleteHorizonTrip(accessToken, tripId)); });
}

// Creates the state and hands it to the route as ownedState, so the page's life decides the
// state's. The result of the route is not used.
QCoro::Task<> showHorizonPage(HorizonPageState::Services services) {
    auto *state = new HorizonPageState(std::move(services));
    RouteSpec routeSpec = overlayGlassRouteSpec(QStringLiteral("HorizonPage"),
                                                {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}},
                                                QStringLiteral("horizon-route"));
    routeSpec.ownedState = state;
    // Started before the route is shown; reload() runs up to its first wait at once, so the page
    // opens on the loading state, or on the sign-in text when there is no token.
    runDetached(state->reload(), "the horizon");
    (void)co_await showRoute(std::move(routeSpec));
}
