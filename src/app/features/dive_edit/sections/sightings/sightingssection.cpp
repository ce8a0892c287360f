/*
 * Keeps the species seen on a dive as drafts that the diver edits freely, and sends the
 * differences to the service once the dive itself has an id. Drafts come from the stored list,
 * from a species search or from the life known at the site. Removed drafts that were already
 * stored wait in a separate map until their deletion succeeds. Edits end in one rebuild of the
 * three row lists the screen shows. After the save, deletions go first, then missing ids are
 * looked up, then each draft is added and its photo uploaded, since an upload needs the sighting's
 * id.
 */
#include "features/dive_edit/sections/sightings/sightingssection.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"

#include <QPointer>
#include <QSet>

namespace {

// Hits, suggestions and chips share this row shape, so one set of roles serves all three models.
// The caller passes the key with its own prefix, while the bare taxon id travels separately under
// "taxon".
QVariantMap taxonRow(const QString &key, const TaxonHit &taxon, const QString &label, bool hasPhoto = false,
                     const QString &error = QString()) {
    return {{QStringLiteral("key"), key},
            {QStringLiteral("taxon"), taxon.id},
            {QStringLiteral("label"), label},
            {QStringLiteral("kingdom"), taxon.kingdomLabel()},
            {QStringLiteral("thumbnail"), taxon.thumbnailUrl.value_or(QString())},
            {QStringLiteral("photo"), hasPhoto},
            {QStringLiteral("error"), error}};
}

// These seven names must stay equal to the keys taxonRow writes: a value added there needs its
// role here too.
const QList<QByteArray> &taxonRoles() {
    static const QList<QByteArray> roles{"key", "taxon", "label", "kingdom", "thumbnail", "photo", "error"};
    return roles;
}

} // namespace

DiveSightingsSection::DiveSightingsSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_hitsModel("key", taxonRoles())
    , m_suggestionsModel("key", taxonRoles())
    , m_chipsModel("key", taxonRoles()) {
    // The dialog is reached through a stored callable, which pickSightingPhoto invokes. The
    // QPointer becomes null if the section is destroyed while a dialog is still open.
    picker = [this](PickImagesOptions options) {
        return pickImages(QPointer<QObject>(this), std::move(options));
    };
}

// An empty string stands for both a missing session source and a session without a token, so
// callers have one case to test.
QString DiveSightingsSection::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

void DiveSightingsSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    Q_UNUSED(dive);
    // Once true, the flag stays true: a later call with an unsaved context cannot undo it.
    m_storedBefore = m_storedBefore || context.stored;
    setReadOnly(context.readOnly);
}

// Replaces everything the diver had pending, including removals and errors. An empty list still
// marks the dive as stored before, because the answer itself shows the dive exists.
void DiveSightingsSection::setStoredSightings(const QList<DiveSighting> &sightings) {
    m_drafts.clear();
    m_removed.clear();
    m_errors.clear();
    for (const DiveSighting &s : sightings)
        m_drafts << SightingDraft{s.taxon, s.id, std::nullopt};
    m_storedBefore = true;
    touch();
}

QCoro::Task<> DiveSightingsSection::loadStoredSightings(QString diveId) {
    const QString tok = token();
    if (!m_services.api || tok.isEmpty()) co_return;
    QCoro::Task<QList<DiveSighting>> listing = m_services.api->listSightings(tok, diveId);
    std::function<void(QList<DiveSighting>)> take = [this](QList<DiveSighting> stored) {
        asLoad([&] { setStoredSightings(stored); });
    };
    (void)co_await load(m_storedLane, std::move(listing), std::move(take));
}

void DiveSightingsSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    QStringList parts;
    // Drafts are written in list order as taxon id and photo name, so a dive with t1 bare and t2
    // with a picked fish.jpg gives "t1:null|t2:fish.jpg". Sighting ids are left out, so learning
    // an id during a save does not count as an edit.
    for (const SightingDraft &d : m_drafts)
        parts << d.taxon.id + QLatin1Char(':') + (d.photo ? d.photo->name : QStringLiteral("null"));
    snapshot.insert(QStringLiteral("sightings"), parts.join(QLatin1Char('|')));
}

// Nothing goes into the dive's own record: sightings are separate entries that need the dive's id,
// so afterWrite sends them.
void DiveSightingsSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    Q_UNUSED(draft);
    Q_UNUSED(context);
}

void DiveSightingsSection::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    touch();
}

void DiveSightingsSection::setReadOnly(bool readOnly) {
    if (m_readOnly == readOnly) return;
    m_readOnly = readOnly;
    touch();
}

// Filters on every call and leaves m_life whole, so a suggestion disappears when its species is
// drafted and returns when that draft is removed.
QList<TaxonHit> DiveSightingsSection::openLifeSuggestions() const {
    QSet<QString> drafted;
    for (const SightingDraft &d : m_drafts)
        drafted.insert(d.taxon.id);
    QList<TaxonHit> open;
    for (const TaxonHit &t : m_life)
        if (!drafted.contains(t.id)) open << t;
    return open;
}

// Rebuilds all three models from the members, so a method that changes hits, suggestions, drafts
// or errors has to end here for the screen to follow. Hits beyond shownHits stay in m_hits but get
// no row.
void DiveSightingsSection::touch() {
    QList<QVariantMap> hits;
    for (const TaxonHit &t : m_hits.mid(0, shownHits))
        hits << taxonRow(QStringLiteral("dive-taxon-hit-") + t.id, t, t.label());
    m_hitsModel.setRows(hits);
    QList<QVariantMap> suggestions;
    if (m_lifeShown)
        for (const TaxonHit &t : openLifeSuggestions())
            suggestions << taxonRow(QStringLiteral("dive-life-suggest-") + t.id, t, t.label());
    m_suggestionsModel.setRows(suggestions);
    QList<QVariantMap> chips;
    for (const SightingDraft &d : m_drafts) {
        QString label = d.taxon.label();
        if (d.photo) label += QStringLiteral(" · ") + UiCopy::t(QStringLiteral("photo")).toLower();
        chips << taxonRow(QStringLiteral("dive-sighting-") + d.taxon.id, d.taxon, label, d.photo.has_value(),
                          m_errors.value(d.taxon.id));
    }
    m_chipsModel.setRows(chips);
    Q_EMIT changed();
}

void DiveSightingsSection::setTaxonQuery(const QString &text) {
    if (text == m_query) return;
    m_query = text;
    queryChanged();
    // queryChanged returns early when there is no search or result to drop, and then this is the
    // one signal that announces the new text.
    Q_EMIT changed();
}

void DiveSightingsSection::retranslate() {
    // The chips name their photo in the bound language.
    touch();
}

// Leaves m_searching and the hits as they are; callers reset those themselves.
void DiveSightingsSection::dropSearch() {
    // A newer ticket on the lane leaves the running search's answer unused.
    beginLoad(m_searchLane);
}

// Answered, failed and refused searches all end here, which is what takes the searching flag down
// again.
void DiveSightingsSection::showHits(QList<TaxonHit> hits) {
    m_hits = std::move(hits);
    m_searching = false;
    touch();
}

// Typing never searches; it drops a running search and the shown results.
void DiveSightingsSection::queryChanged() {
    if (!m_searching && m_hits.isEmpty()) return;
    dropSearch();
    showHits({});
}

void DiveSightingsSection::submitSearch() {
    runDetached(runTaxonSearch(m_query), "species search");
}

// The text is taken by value because the coroutine outlives the call that started it. At least two
// characters must remain after trimming: " a " counts as one, so it clears the results and ends
// without asking the service.
QCoro::Task<> DiveSightingsSection::runTaxonSearch(QString text) {
    const QString q = text.trimmed();
    const QString tok = token();
    if (tok.isEmpty() || q.size() < 2 || !m_services.api) {
        dropSearch();
        showHits({});
        co_return;
    }
    m_searching = true;
    // Old hits go before the request starts, so rows of the previous query are not shown beside
    // the searching state.
    m_hits.clear();
    touch();
    QCoro::Task<QList<TaxonHit>> search = m_services.api->searchTaxa(tok, q);
    std::function<void(QList<TaxonHit>)> apply = [this](QList<TaxonHit> hits) { showHits(std::move(hits)); };
    // A failed search ends as one without hits.
    RunStyle style{false, nullptr, [this](const QString &) { showHits({}); }};
    co_await load(m_searchLane, std::move(search), std::move(apply), std::move(style));
}

// The id may come from a hit row or a suggestion row, so both lists are tried, hits first. An id
// found in neither is ignored.
void DiveSightingsSection::addTaxon(const QString &taxonId) {
    if (!editable()) return;
    for (const TaxonHit &t : std::as_const(m_hits))
        if (t.id == taxonId) return addSighting(t);
    for (const TaxonHit &t : std::as_const(m_life))
        if (t.id == taxonId) return addSighting(t);
}

void DiveSightingsSection::openSpeciesCard(const QString &taxonId) {
    if (!m_services.openTaxon) return;
    for (const TaxonHit &t : std::as_const(m_hits))
        if (t.id == taxonId) return m_services.openTaxon(t);
}

// A species can be drafted once; adding it again changes nothing, not even the query. If it was
// removed earlier in this edit, its stored sighting id is taken back out of m_removed, so the next
// save neither deletes nor re-adds it.
void DiveSightingsSection::addSighting(const TaxonHit &taxon) {
    for (const SightingDraft &d : std::as_const(m_drafts))
        if (d.taxon.id == taxon.id) return;
    std::optional<QString> kept;
    for (auto it = m_removed.begin(); it != m_removed.end(); ++it)
        if (it.value().id == taxon.id) {
            kept = it.key();
            m_removed.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            break;
        }
    // The draft copies the taxon before m_hits is cleared below: addTaxon passes a reference into
    // that very list, which is dangling after the clear.
    m_drafts << SightingDraft{taxon, kept, std::nullopt};
    // Without this, the answer of a search still running would fill the results again after the
    // pick.
    dropSearch();
    m_searching = false;
    m_hits.clear();
    m_query.clear();
    touch();
}

void DiveSightingsSection::removeSighting(const QString &taxonId) {
    if (!editable()) return;
    for (int i = 0; i < m_drafts.size(); ++i) {
        if (m_drafts[i].taxon.id != taxonId) continue;
        const SightingDraft gone = m_drafts.takeAt(i);
        m_errors.remove(taxonId);
        // A sighting with an id exists on the service and is queued for deletion. One without an
        // id is simply forgotten, as there is nothing known to delete.
        if (gone.sightingId) m_removed.insert(*gone.sightingId, gone.taxon);
        touch();
        return;
    }
}

void DiveSightingsSection::pickPhoto(const QString &taxonId) {
    runDetached(pickSightingPhoto(taxonId), "sighting photo");
}

QCoro::Task<> DiveSightingsSection::pickSightingPhoto(QString taxonId) {
    if (!editable()) co_return;
    // The hold is shared with the editor's other file dialogs; when it is not granted, the pick
    // ends without opening anything.
    EditorFileDialogGuard::Hold dialog = fileDialogs().hold();
    if (!dialog) co_return;
    PickImagesOptions options;
    QCoro::Task<QList<PickedImageFile>> pick = picker(options);
    // The hold lives in this coroutine's frame, so capturing it by reference is valid while the
    // act below is awaited. It is released before the photo is attached.
    std::function<void(QList<PickedImageFile>)> apply = [&dialog, this, taxonId](QList<PickedImageFile> files) {
        dialog.release();
        attachPhoto(taxonId, files);
    };
    // A dialog that failed to open ends the pick without a photo (and drops the hold).
    RunStyle style{false, nullptr, [](const QString &) {}};
    co_await act(std::move(pick), std::move(apply), std::move(style));
}

// Takes the first file and replaces any photo the draft already had. An empty list, as after a
// cancelled dialog, leaves the draft's photo alone.
void DiveSightingsSection::attachPhoto(const QString &taxonId, const QList<PickedImageFile> &files) {
    if (!files.isEmpty()) {
        for (SightingDraft &d : m_drafts) {
            if (d.taxon.id != taxonId) continue;
            PendingMedia photo;
            photo.name = files.first().name;
            photo.bytes = files.first().bytes;
            photo.contentType = files.first().contentType;
            photo.origin = QStringLiteral("pick");
            // Each pick gets a new serial, by which syncSightings tells a photo it has uploaded
            // from one picked meanwhile.
            photo.serial = m_nextSerial++;
            d.photo = photo;
        }
    }
    touch();
}

// Site life handed in by the caller is used as it is; a fetch happens only for a known site with
// nothing given, a token and a service.
QCoro::Task<> DiveSightingsSection::prefillSiteLife(std::optional<QString> siteId,
                                                    std::optional<SiteLife> given) {
    const bool fetches = siteId && !siteId->isEmpty() && (!given || given->isEmpty()) &&
                         !token().isEmpty() && m_services.api;
    if (!fetches) {
        // Whatever an earlier site still fetches is not this dive's any more.
        beginLoad(m_lifeLane);
        if (siteId && !siteId->isEmpty() && given) offerLife(*given);
        co_return;
    }
    QCoro::Task<SiteLife> fetch = m_services.api->getSiteLife(token(), *siteId);
    std::function<void(SiteLife)> apply = [this](SiteLife life) { offerLife(life); };
    // Without the site's life there is simply nothing to suggest.
    RunStyle quiet{false, nullptr, {}};
    co_await load(m_lifeLane, std::move(fetch), std::move(apply), std::move(quiet));
}

// Looks at the first ten animals and first ten plants, so at most twenty suggestions result. The
// cut comes before the filter: with three of those animals already drafted, seven remain and the
// eleventh does not move up. When nothing new is left, the earlier suggestions stay.
void DiveSightingsSection::offerLife(const SiteLife &life) {
    if (life.isEmpty()) return;
    QSet<QString> seen;
    for (const SightingDraft &d : std::as_const(m_drafts))
        seen.insert(d.taxon.id);
    QList<TaxonHit> fresh;
    QList<SiteLifeItem> candidates = life.animals.mid(0, 10);
    candidates += life.plants.mid(0, 10);
    for (const SiteLifeItem &item : std::as_const(candidates)) {
        if (seen.contains(item.taxon.id)) continue;
        seen.insert(item.taxon.id);
        fresh << item.taxon;
    }
    if (fresh.isEmpty()) return;
    m_life = fresh;
    m_lifeShown = true;
    touch();
}

void DiveSightingsSection::clearLifeSuggestions() {
    // Comes before the early return because a fetch may be running while nothing is shown yet, and
    // its answer would bring suggestions back.
    beginLoad(m_lifeLane);
    if (m_life.isEmpty() && !m_lifeShown) return;
    m_life.clear();
    m_lifeShown = false;
    touch();
}

namespace {

// Maps taxon id to sighting id. Should a taxon be listed twice, the later entry wins.
QCoro::Task<QMap<QString, QString>> storedSightingIds(HttpPelarvindeApi *api, QString token, QString diveId) {
    QMap<QString, QString> ids;
    const QList<DiveSighting> stored = co_await api->listSightings(token, diveId);
    for (const DiveSighting &s : stored)
        ids.insert(s.taxon.id, s.id);
    co_return ids;
}

// The id of the taxon's sighting on the dive once added; a conflict means an earlier save
// added it already, and the stored one is taken. None when neither tells it.
QCoro::Task<std::optional<QString>> addedSightingId(HttpPelarvindeApi *api, QString token, QString diveId,
                                                    QString taxonId) {
    try {
        const DiveSighting added = co_await api->addSighting(token, diveId, taxonId);
        co_return added.id;
    } catch (const ApiException &e) {
        if (e.statusCode != 409) throw;
    }
    // The listing stands after the try block because C++ does not allow co_await inside a catch
    // handler.
    const QMap<QString, QString> ids = co_await storedSightingIds(api, token, diveId);
    if (!ids.contains(taxonId)) co_return std::nullopt;
    co_return ids.value(taxonId);
}

} // namespace

QCoro::Task<std::optional<QString>> DiveSightingsSection::afterWrite(DiveEditorContext context) {
    if (!context.diveId || !m_services.api) co_return std::nullopt;
    // Read before the member is set below: the sync must know whether the dive existed before this
    // save, not that it exists now.
    const bool storedBefore = m_storedBefore || context.storedBeforeSave;
    if (context.logLevel == QLatin1String("basic") && !storedBefore && m_drafts.isEmpty() &&
        m_removed.isEmpty())
        co_return std::nullopt;
    // Set before the sync, so that a save repeated after a partial failure looks up what the first
    // one managed to add.
    m_storedBefore = true;
    const QStringList failures = co_await syncSightings(token(), *context.diveId, storedBefore);
    if (failures.isEmpty()) co_return std::nullopt;
    co_return UiCopy::t(QStringLiteral("sightingsPartialSaved"),
                        {{QStringLiteral("items"), failures.join(QStringLiteral("; "))}});
}

// The flag is held by reference, so it must outlive the awaited act; each caller keeps it in its
// own coroutine frame.
ScreenState::RunStyle DiveSightingsSection::noting(bool &refused) {
    // Each write of the sync fails on its own: the sync goes on and names it.
    return RunStyle{false, nullptr, [&refused](const QString &) { refused = true; }};
}

std::optional<QString> DiveSightingsSection::draftSightingId(const QString &taxonId) const {
    for (const SightingDraft &d : m_drafts)
        if (d.taxon.id == taxonId) return d.sightingId;
    return std::nullopt;
}

QCoro::Task<QStringList> DiveSightingsSection::syncSightings(QString token, QString diveId,
                                                             bool storedBefore) {
    HttpPelarvindeApi *api = m_services.api;
    QStringList failures;
    const auto named = [](const char *key, const TaxonHit &taxon) {
        return UiCopy::t(QString::fromLatin1(key), {{QStringLiteral("name"), taxon.label()}});
    };

    // Every write below ends either applied, refused (named and kept for the next save), or
    // with the editor gone, when the sync stops without touching it.
    const QMap<QString, TaxonHit> removed = m_removed;
    for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
        const QString sightingId = it.key();
        const TaxonHit taxon = it.value();
        bool refused = false;
        QCoro::Task<> deletion = api->deleteSighting(token, diveId, sightingId);
        std::function<void()> forget = [this, sightingId] { m_removed.remove(sightingId); };
        RunStyle style = noting(refused);
        const bool done = co_await act(std::move(deletion), std::move(forget), std::move(style));
        if (!done && !refused) co_return failures;
        if (refused) failures << named("errTaxonDeleteNamed", taxon);
    }

    bool anyWithoutId = false;
    for (const SightingDraft &d : std::as_const(m_drafts))
        anyWithoutId = anyWithoutId || !d.sightingId;
    // A dive new with this save has no sightings to find, so the listing is skipped. Otherwise it
    // fills in ids for species already stored, which keeps the loop below from adding them again.
    if (storedBefore && anyWithoutId) {
        bool refused = false;
        QCoro::Task<QMap<QString, QString>> listing = storedSightingIds(api, token, diveId);
        std::function<void(QMap<QString, QString>)> fill = [this](QMap<QString, QString> ids) {
            for (SightingDraft &d : m_drafts)
                if (!d.sightingId && ids.contains(d.taxon.id)) d.sightingId = ids.value(d.taxon.id);
        };
        // Unlisted, the adds below find out themselves.
        RunStyle style = noting(refused);
        const bool done = co_await act(std::move(listing), std::move(fill), std::move(style));
        if (!done && !refused) co_return failures;
    }

    QMap<QString, QString> errors;
    // The diver's list can change while a request is awaited, so the loop walks a copy and the
    // callbacks find the live draft by taxon id.
    const QList<SightingDraft> drafts = m_drafts;
    for (const SightingDraft &draft : drafts) {
        const QString taxonId = draft.taxon.id;
        if (!draft.sightingId) {
            bool refused = false;
            QCoro::Task<std::optional<QString>> adding = addedSightingId(api, token, diveId, taxonId);
            std::function<void(std::optional<QString>)> keep = [this, taxonId](std::optional<QString> id) {
                if (!id) return;
                for (SightingDraft &d : m_drafts)
                    if (d.taxon.id == taxonId) d.sightingId = id;
            };
            RunStyle style = noting(refused);
            const bool done = co_await act(std::move(adding), std::move(keep), std::move(style));
            if (!done && !refused) co_return failures;
        }
        // Read from the live list, since an id just stored by the callback above is not in the
        // copy.
        const std::optional<QString> id = draftSightingId(taxonId);
        // Covers a refused add as well as a conflict whose sighting was not in the listing. The
        // photo is skipped too and stays with the draft.
        if (!id) {
            const QString text = named("errTaxonAddNamed", draft.taxon);
            failures << text;
            errors.insert(taxonId, text);
            continue;
        }
        if (draft.photo && draft.photo->isImage()) {
            bool refused = false;
            const quint64 serial = draft.photo->serial;
            QCoro::Task<> upload = api->uploadSightingMedia(token, draft.photo->bytes, draft.photo->contentType,
                                                            draft.photo->name, *id);
            // The photo is dropped only if it is still the one sent: if serial 4 was uploading and
            // the diver picked serial 5 meanwhile, 5 stays for the next save.
            std::function<void()> sent = [this, taxonId, serial] {
                for (SightingDraft &d : m_drafts)
                    if (d.taxon.id == taxonId && d.photo && d.photo->serial == serial) d.photo.reset();
            };
            RunStyle style = noting(refused);
            const bool done = co_await act(std::move(upload), std::move(sent), std::move(style));
            if (!done && !refused) co_return failures;
            // The photo remains on the draft, which has its id by now, so the next save goes
            // straight to the upload.
            if (refused) {
                const QString text = named("errSightingPhotoNamed", draft.taxon);
                failures << text;
                errors.insert(taxonId, text);
            }
        }
    }
    // Replaces the whole map, so errors of an earlier save vanish for species that now succeeded.
    // Refused deletions appear only in the returned list, as their chips are gone.
    m_errors = errors;
    touch();
    co_return failures;
}
