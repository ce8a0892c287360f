/*
 * Keeps the list of species seen on one dive while it is edited, and brings the service's list in
 * line once the dive is written. Search hits and site life feed the drafts; removals of stored
 * entries wait in a separate map until the sync. Changes to that state end in touch(), which
 * rebuilds the three row models and emits changed. Network and dialog steps are coroutines, so
 * after an await they check that the section still exists, and the search and site-life loads also
 * compare a generation counter to drop outdated answers.
 */
#include "sightingsection.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"

#include <QPointer>
#include <QSet>

// The list is flat, so a valid parent, meaning a row asked for children, has none.
int DiveTaxonListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DiveTaxonListModel::data(const QModelIndex &index, int role) const {
    if (index.row() < 0 || index.row() >= m_rows.size()) return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KeyRole:
        return row.key;
    case TaxonIdRole:
        return row.taxon.id;
    case LabelRole:
        return row.label;
    case KingdomRole:
        return row.taxon.kingdomLabel();
    case ThumbRole:
        return row.taxon.thumbnailUrl.value_or(QString());
    case HasPhotoRole:
        return row.hasPhoto;
    case ErrorRole:
        return row.error;
    default:
        return {};
    }
}

QHash<int, QByteArray> DiveTaxonListModel::roleNames() const {
    return {{KeyRole, "key"},         {TaxonIdRole, "taxon"}, {LabelRole, "label"},
            {KingdomRole, "kingdom"}, {ThumbRole, "thumbnail"}, {HasPhotoRole, "photo"},
            {ErrorRole, "error"}};
}

// Replaces all rows with a model reset, even when they are equal. countChanged comes after the
// reset has ended, so a listener that reads the count gets the new one.
void DiveTaxonListModel::setRows(QList<Row> rows) {
    const bool countMoved = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countMoved) Q_EMIT countChanged();
}

// ---------------------------------------------------------------------------------------

DiveSightingsSection::DiveSightingsSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services)) {
    picker = [this](PickImagesOptions options) {
        return pickImages(QPointer<QObject>(this), std::move(options));
    };
}

// Empty when there is no session callback or no access token; the search and the site life load
// then send no request.
QString DiveSightingsSection::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

void DiveSightingsSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    Q_UNUSED(dive);
    // Sticky: once the dive has been stored, a later context with stored false does not undo it.
    m_storedBefore = m_storedBefore || context.stored;
    setReadOnly(context.readOnly);
}

// Starts over from the stored list: unsaved additions, pending deletions, picked photos and error
// texts are all dropped.
void DiveSightingsSection::setStoredSightings(const QList<DiveSighting> &sightings) {
    m_drafts.clear();
    m_removed.clear();
    m_errors.clear();
    for (const DiveSighting &s : sightings)
        m_drafts << SightingDraft{s.taxon, s.id, std::nullopt};
    m_storedBefore = true;
    touch();
}

// Joins taxon id and photo name per draft, so adding, removing or picking a photo with another
// name changes the value. Two drafts, the second with a photo, give "a:null|b:reef.jpg".
void DiveSightingsSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    QStringList parts;
    for (const SightingDraft &d : m_drafts)
        parts << d.taxon.id + QLatin1Char(':') + (d.photo ? d.photo->name : QStringLiteral("null"));
    snapshot.insert(QStringLiteral("sightings"), parts.join(QLatin1Char('|')));
}

// Writes nothing into the dive itself: sightings go out as separate requests in afterWrite(),
// which need the dive's id.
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

// Filters on each call instead of shrinking m_life, so a suggestion disappears when its taxon is
// drafted and comes back when that sighting is removed.
QList<TaxonHit> DiveSightingsSection::openLifeSuggestions() const {
    QSet<QString> drafted;
    for (const SightingDraft &d : m_drafts)
        drafted.insert(d.taxon.id);
    QList<TaxonHit> open;
    for (const TaxonHit &t : m_life)
        if (!drafted.contains(t.id)) open << t;
    return open;
}

void DiveSightingsSection::touch() {
    QList<DiveTaxonListModel::Row> hits;
    // Limits only the rows shown. With 9 hits the list has 6 rows, while addTaxon() still looks
    // through all 9.
    for (const TaxonHit &t : m_hits.mid(0, shownHits))
        hits << DiveTaxonListModel::Row{t, QStringLiteral("dive-taxon-hit-") + t.id, t.label(), false, {}};
    m_hitsModel.setRows(hits);
    QList<DiveTaxonListModel::Row> suggestions;
    if (m_lifeShown)
        for (const TaxonHit &t : openLifeSuggestions())
            suggestions << DiveTaxonListModel::Row{
                t, QStringLiteral("dive-life-suggest-") + t.id, t.label(), false, {}};
    m_suggestionsModel.setRows(suggestions);
    QList<DiveTaxonListModel::Row> chips;
    for (const SightingDraft &d : m_drafts) {
        QString label = d.taxon.label();
        if (d.photo) label += QStringLiteral(" · ") + UiCopy::t(QStringLiteral("photo")).toLower();
        // Errors are keyed by taxon id; a draft without one gets an empty text.
        chips << DiveTaxonListModel::Row{d.taxon, QStringLiteral("dive-sighting-") + d.taxon.id, label,
                                         d.photo.has_value(), m_errors.value(d.taxon.id)};
    }
    m_chipsModel.setRows(chips);
    Q_EMIT changed();
}

void DiveSightingsSection::setTaxonQuery(const QString &text) {
    if (text == m_query) return;
    m_query = text;
    queryChanged();
    Q_EMIT changed();
}

// Typing never searches; it drops a running search and the shown results.
void DiveSightingsSection::queryChanged() {
    if (!m_searching && m_hits.isEmpty()) return;
    // A search still waiting holds the older number, so its answer is thrown away when it arrives.
    ++m_searchGeneration;
    m_hits.clear();
    m_searching = false;
    touch();
}

void DiveSightingsSection::submitSearch() {
    runDetached(runTaxonSearch(m_query), "species search");
}

QCoro::Task<> DiveSightingsSection::runTaxonSearch(QString text) {
    // Taken before the checks below, so even a query too short to send cancels the search already
    // running.
    const int generation = ++m_searchGeneration;
    const QString q = text.trimmed();
    const QString tok = token();
    // The length is measured after trimming: " a " counts as one character and only clears the
    // results.
    if (tok.isEmpty() || q.size() < 2 || !m_services.api) {
        m_hits.clear();
        m_searching = false;
        touch();
        co_return;
    }
    QPointer<DiveSightingsSection> self(this);
    m_searching = true;
    m_hits.clear();
    touch();
    QList<TaxonHit> answer;
    try {
        answer = co_await m_services.api->searchTaxa(tok, q);
    } catch (...) {
        // A failed search ends like one without hits: an empty list and no error text.
        answer.clear();
    }
    // The pointer has to be tested first, because the counter is a member and may be gone after
    // the await. If search 4 is waiting and typing raises the counter to 5, the answer to 4 stops
    // here and leaves the newer state alone.
    if (!self || generation != m_searchGeneration) co_return;
    m_hits = answer;
    m_searching = false;
    touch();
}

void DiveSightingsSection::addTaxon(const QString &taxonId) {
    if (!editable()) return;
    for (const TaxonHit &t : std::as_const(m_hits))
        if (t.id == taxonId) return addSighting(t);
    for (const TaxonHit &t : std::as_const(m_life))
        if (t.id == taxonId) return addSighting(t);
}

// A taxon can be drafted once; a second add returns early and leaves the search as it is.
void DiveSightingsSection::addSighting(const TaxonHit &taxon) {
    for (const SightingDraft &d : std::as_const(m_drafts))
        if (d.taxon.id == taxon.id) return;
    std::optional<QString> kept;
    // Adding back a stored sighting that was removed takes its id out of the pending deletions.
    // Remove taxon t stored as s1, add t again, and the draft carries s1, so the sync neither
    // deletes nor adds it.
    for (auto it = m_removed.begin(); it != m_removed.end(); ++it)
        if (it.value().id == taxon.id) {
            kept = it.key();
            m_removed.erase(it);
            break;
        }
    // The copy must be made before m_hits is cleared below, since addTaxon() passes a reference to
    // an element of that list.
    m_drafts << SightingDraft{taxon, kept, std::nullopt};
    ++m_searchGeneration;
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
        // Only a stored sighting needs a delete request; a draft without an id just disappears.
        if (gone.sightingId) m_removed.insert(*gone.sightingId, gone.taxon);
        touch();
        return;
    }
}

void DiveSightingsSection::pickPhoto(const QString &taxonId) {
    runDetached(pickSightingPhoto(taxonId), "sighting photo");
}

QCoro::Task<> DiveSightingsSection::pickSightingPhoto(QString taxonId) {
    // One file dialog at a time, and none while saving or read-only.
    if (m_nativePicking || !editable()) co_return;
    QPointer<DiveSightingsSection> self(this);
    m_nativePicking = true;
    touch();
    QList<PickedImageFile> files;
    // The exception is held back so that the picking flag is reset and the rows are refreshed
    // first; it is rethrown at the end.
    std::exception_ptr failure;
    try {
        PickImagesOptions options;
        files = co_await picker(options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    m_nativePicking = false;
    // An empty result keeps the photo the draft already had. Of several files only the first is
    // used, and if the sighting was removed while the dialog was open, no draft matches and the
    // file is dropped.
    if (!failure && !files.isEmpty()) {
        for (SightingDraft &d : m_drafts) {
            if (d.taxon.id != taxonId) continue;
            PendingMedia photo;
            photo.name = files.first().name;
            photo.bytes = files.first().bytes;
            photo.contentType = files.first().contentType;
            photo.origin = QStringLiteral("pick");
            // A new number per pick lets the sync tell an uploaded photo from one picked later for
            // the same taxon.
            photo.serial = m_nextSerial++;
            d.photo = photo;
        }
    }
    touch();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> DiveSightingsSection::prefillSiteLife(std::optional<QString> siteId,
                                                    std::optional<SiteLife> given) {
    // Raised before the site check, so a call without a site still cancels a load under way.
    const int generation = ++m_lifeGeneration;
    if (!siteId || siteId->isEmpty()) co_return;
    QPointer<DiveSightingsSection> self(this);
    SiteLife life = given.value_or(SiteLife{});
    if (life.isEmpty()) {
        if (token().isEmpty() || !m_services.api) co_return;
        try {
            life = co_await m_services.api->getSiteLife(token(), *siteId);
        } catch (...) {
            co_return;
        }
    }
    if (!self || generation != m_lifeGeneration || life.isEmpty()) co_return;
    QSet<QString> seen;
    for (const SightingDraft &d : std::as_const(m_drafts))
        seen.insert(d.taxon.id);
    QList<TaxonHit> fresh;
    // At most 10 animals followed by at most 10 plants: 14 animals and 3 plants give 13
    // candidates. Drafted taxa and repeats are then skipped.
    QList<SiteLifeItem> candidates = life.animals.mid(0, 10);
    candidates += life.plants.mid(0, 10);
    for (const SiteLifeItem &item : std::as_const(candidates)) {
        if (seen.contains(item.taxon.id)) continue;
        seen.insert(item.taxon.id);
        fresh << item.taxon;
    }
    if (fresh.isEmpty()) co_return;
    m_life = fresh;
    m_lifeShown = true;
    touch();
}

void DiveSightingsSection::clearLifeSuggestions() {
    // Must come before the early return: a load may be running while nothing is shown yet, and its
    // answer must not appear after the clear.
    ++m_lifeGeneration;
    if (m_life.isEmpty() && !m_lifeShown) return;
    m_life.clear();
    m_lifeShown = false;
    touch();
}

// Maps taxon id to sighting id; if a taxon is listed twice, the later entry wins. A failed request
// throws to the caller.
QCoro::Task<QMap<QString, QString>> DiveSightingsSection::storedIds(QString token, QString diveId) {
    QMap<QString, QString> ids;
    const QList<DiveSighting> stored = co_await m_services.api->listSightings(token, diveId);
    for (const DiveSighting &s : stored)
        ids.insert(s.taxon.id, s.id);
    co_return ids;
}

QCoro::Task<std::optional<QString>> DiveSightingsSection::afterWrite(DiveEditorContext context) {
    if (!context.diveId || !m_services.api) co_return std::nullopt;
    const bool storedBefore = m_storedBefore;
    // A basic log of a dive not stored before, with nothing drafted or removed, has nothing to
    // sync.
    if (context.logLevel == QLatin1String("basic") && !storedBefore && m_drafts.isEmpty() &&
        m_removed.isEmpty())
        co_return std::nullopt;
    QPointer<DiveSightingsSection> self(this);
    const QStringList failures = co_await syncSightings(token(), *context.diveId, storedBefore);
    if (!self) co_return std::nullopt;
    // Set even after partial failures, so the next save first looks up ids for drafts that still
    // lack one.
    m_storedBefore = true;
    if (failures.isEmpty()) co_return std::nullopt;
    co_return UiCopy::t(QStringLiteral("sightingsPartialSaved"),
                        {{QStringLiteral("items"), failures.join(QStringLiteral("; "))}});
}

// Works in a fixed order: deletions, then ids for drafts without one, then add and photo upload
// draft by draft. One failed request does not stop the rest; its text joins the returned list.
QCoro::Task<QStringList> DiveSightingsSection::syncSightings(QString token, QString diveId,
                                                             bool storedBefore) {
    QPointer<DiveSightingsSection> self(this);
    HttpPelarvindeApi *api = m_services.api;
    QStringList failures;
    const auto named = [](const char *key, const TaxonHit &taxon) {
        return UiCopy::t(QString::fromLatin1(key), {{QStringLiteral("name"), taxon.label()}});
    };

    // Iterates over a copy, because entries are erased from m_removed in the loop and it can
    // change during an await. A failed deletion stays in m_removed and is tried again by the next
    // sync.
    const QMap<QString, TaxonHit> removed = m_removed;
    for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
        const QString sightingId = it.key();
        const TaxonHit taxon = it.value();
        bool ok = true;
        try {
            co_await api->deleteSighting(token, diveId, sightingId);
        } catch (...) {
            ok = false;
        }
        if (!self) co_return failures;
        if (ok)
            m_removed.remove(sightingId);
        else
            failures << named("errTaxonDeleteNamed", taxon);
    }

    bool anyWithoutId = false;
    for (const SightingDraft &d : std::as_const(m_drafts))
        anyWithoutId = anyWithoutId || !d.sightingId;
    // The service may already hold some of these taxa, for instance when an earlier add went
    // through but its answer was lost. Taking over their ids avoids adding them twice; if the
    // lookup fails, the adds below are tried anyway.
    if (storedBefore && anyWithoutId) {
        try {
            const QMap<QString, QString> ids = co_await storedIds(token, diveId);
            if (!self) co_return failures;
            for (SightingDraft &d : m_drafts)
                if (!d.sightingId && ids.contains(d.taxon.id)) d.sightingId = ids.value(d.taxon.id);
        } catch (...) {
        }
        if (!self) co_return failures;
    }

    QMap<QString, QString> errors;
    // Also a copy, as the list can change during the awaits. Results are written back by taxon id,
    // so a draft removed meanwhile is simply not found.
    const QList<SightingDraft> drafts = m_drafts;
    for (const SightingDraft &draft : drafts) {
        std::optional<QString> id = draft.sightingId;
        if (!id) {
            bool conflict = false;
            try {
                const DiveSighting added = co_await api->addSighting(token, diveId, draft.taxon.id);
                id = added.id;
            } catch (const ApiException &e) {
                // Status 409 is read as "already listed", so the id is looked up instead of
                // reporting a failure at once. Any other error leaves the id empty.
                conflict = e.statusCode == 409;
            } catch (...) {
            }
            if (!self) co_return failures;
            if (conflict) {
                try {
                    const QMap<QString, QString> ids = co_await storedIds(token, diveId);
                    if (ids.contains(draft.taxon.id)) id = ids.value(draft.taxon.id);
                } catch (...) {
                }
                if (!self) co_return failures;
            }
            if (!id) {
                const QString text = named("errTaxonAddNamed", draft.taxon);
                failures << text;
                errors.insert(draft.taxon.id, text);
                // The upload needs a sighting id, so the photo is skipped too and stays on the
                // draft for the next sync.
                continue;
            }
            // Stored before the upload, so that if the photo fails the next sync retries only the
            // photo and does not add the sighting again.
            for (SightingDraft &d : m_drafts)
                if (d.taxon.id == draft.taxon.id) d.sightingId = id;
        }
        if (draft.photo && draft.photo->isImage()) {
            bool ok = true;
            try {
                co_await api->uploadSightingMedia(token, draft.photo->bytes, draft.photo->contentType,
                                                  draft.photo->name, *id);
            } catch (...) {
                ok = false;
            }
            if (!self) co_return failures;
            if (ok) {
                // Clears only the photo that was sent. If number 1 was uploaded while a dialog
                // already open delivered number 2, the numbers differ and the new photo stays
                // pending.
                for (SightingDraft &d : m_drafts)
                    if (d.taxon.id == draft.taxon.id && d.photo && d.photo->serial == draft.photo->serial)
                        d.photo.reset();
            } else {
                const QString text = named("errSightingPhotoNamed", draft.taxon);
                failures << text;
                errors.insert(draft.taxon.id, text);
            }
        }
    }
    // Replaces the whole map, so errors from an earlier sync vanish for drafts that now went
    // through. Failed deletions appear only in the returned texts, since no chip is left to show
    // them.
    m_errors = errors;
    touch();
    co_return failures;
}
