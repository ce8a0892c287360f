/*
 * Keeps the place of the dive, which is either a chosen site with an id or typed details from
 * which a site is created. Typing, choosing and look-ups change the members and end in touch,
 * which rebuilds the list models and tells the view. Answers of the service arrive through load
 * lanes, where a newer start drops an older answer. On a save, prepareWrite has to run before
 * writeDraft so that a new site has an id to write, and afterWrite then sends a pending pin.
 */
#include "features/dive_edit/sections/place/placesection.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "api/records/divepreview.h"
#include "api/records/siterecords.h"
#include "api/sitewrites.h"
#include "data/coordinates.h"
#include "data/countries.h"
#include "features/dive_edit/sections/people/choicelists.h"
#include "l10n/uicopy.h"
#include "location/geolocatorlocationsource.h"
#include "offline/detailmemorycache.h"
#include "platform/detached.h"
#include "widgets/map/siteregioncenter.h"
#include "widgets/map/sitepinpicker.h"

#include <QPointer>
#include <QVariantMap>

namespace {

std::optional<QString> placeTrimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Coordinates are compared as text at the precision applyCoords writes into the fields, and a
// missing one becomes empty text.
QString placeCoordKey(const std::optional<double> &value) {
    return value ? formatCoord(*value, 5) : QString();
}

} // namespace

// The search timer reads m_pendingSearchText when it fires, and the look-up timer reads the name,
// region and country then, so both work with the latest input.
DivePlaceSection::DivePlaceSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_siteHitRows(new KeyedListModel("id", {"id", "name", "subtitle"}, this))
    , m_countryChoiceRows(new KeyedListModel("id", {"id", "name"}, this))
    , m_geoHitRows(new KeyedListModel("id", {"id", "label", "coords", "current"}, this))
    , m_siteSearchTimer(this, [this] { runDetached(searchSites(m_pendingSearchText), "site search"); })
    , m_geocodeTimer(this, [this] { runDetached(runGeocode(), "place look-up"); }) {}

// None without a session source; the requests below are skipped in that case.
std::optional<QString> DivePlaceSection::token() const {
    if (!m_services.session) return std::nullopt;
    return m_services.session().accessToken;
}

// Also the list of values setAltitude accepts, so a class missing here cannot be chosen.
QStringList DivePlaceSection::altitudeClasses() {
    return {QStringLiteral("0..850"), QStringLiteral("850..1650"), QStringLiteral("1650..2650"),
            QStringLiteral("2650..4000"), QStringLiteral(">4000")};
}

// ---- the editor's contract ----

void DivePlaceSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    // A place the diver changed on an earlier copy stays as the diver left it.
    for (const QString &key : context.editedKeys)
        if (key.startsWith(QLatin1String("text.site")) || key.startsWith(QLatin1String("site")) ||
            key == QLatin1String("altitude"))
            return;
    const DiveDetail detail = DiveDetail::fromJson(dive);
    m_siteId = detail.siteId;
    m_siteSource = QStringLiteral("own");
    m_chosenSiteName = detail.siteName;
    m_creatingSite = false;
    // Has to come before the stored name and details are loaded, since it empties the fields of a
    // new site and stops its place look-up.
    clearSiteExtras();
    m_siteLat = detail.siteLatitude;
    m_siteLon = detail.siteLongitude;
    m_ownBuddyPin = false;
    // Forgets a site created by an earlier save; otherwise writeDraft would fall back on it for a
    // dive that names no site.
    m_createdSiteId.reset();
    setSiteQueryText(detail.siteName.value_or(QString()));
    if (m_siteId) runDetached(loadSiteDetail(*m_siteId), "stored dive's site");
    touch();
}

// The keys here and the prefixes tested in applyStored belong together: a place key that starts
// with neither "text.site" nor "site", and is not "altitude", would not protect the diver's change
// from a fresh copy of the dive.
void DivePlaceSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    snapshot.insert(QStringLiteral("text.siteQuery"), m_siteQuery.trimmed());
    snapshot.insert(QStringLiteral("text.siteName"), m_siteName.trimmed());
    snapshot.insert(QStringLiteral("text.siteCountry"), m_siteCountry.trimmed());
    snapshot.insert(QStringLiteral("text.siteRegion"), m_siteRegion.trimmed());
    snapshot.insert(QStringLiteral("text.siteWater"), m_siteWater.trimmed());
    snapshot.insert(QStringLiteral("text.siteLatText"), m_latText.trimmed());
    snapshot.insert(QStringLiteral("text.siteLonText"), m_lonText.trimmed());
    snapshot.insert(QStringLiteral("siteId"), m_siteId.value_or(QString()));
    snapshot.insert(QStringLiteral("altitude"), m_altitude.value_or(QStringLiteral("null")));
    snapshot.insert(QStringLiteral("siteLat"), placeCoordKey(m_siteLat));
    snapshot.insert(QStringLiteral("siteLon"), placeCoordKey(m_siteLon));
    snapshot.insert(QStringLiteral("siteCountryCode"), m_siteCountryCode.value_or(QStringLiteral("null")));
}

void DivePlaceSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    Q_UNUSED(context);
    // A chosen site wins; the site created by prepareWrite counts only while none is chosen.
    draft.siteId = m_siteId ? m_siteId : m_createdSiteId;
}

void DivePlaceSection::addMissingFields(QStringList &missing, const DiveEditorContext &context) const {
    Q_UNUSED(context);
    // A typed name is enough here, because prepareWrite creates a site from it.
    if (!m_siteId && m_siteQuery.trimmed().isEmpty()) missing << QStringLiteral("reqSite");
}

QCoro::Task<> DivePlaceSection::prepareWrite(DiveEditorContext context) {
    Q_UNUSED(context);
    const QString name = m_siteQuery.trimmed();
    if (m_siteId || name.isEmpty()) co_return;
    // A repeated save reuses the site it already made. If "Blue Hole" was created and the dive
    // itself then failed, the next save creates nothing, while a name changed to "Blue Hole North"
    // gets a site of its own.
    if (m_createdSiteId && m_createdSiteFor == name) co_return;
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    NewSite site;
    site.name = name;
    site.countryCode = resolvedCountryCode(m_siteCountryCode.value_or(QString()), m_siteCountry);
    site.region = placeTrimmedOrNone(m_siteRegion);
    site.waterType = placeTrimmedOrNone(m_siteWater);
    site.altitudeClass = m_altitude;
    site.latitude = m_siteLat;
    site.longitude = m_siteLon;
    // A failure goes to the editor's save, which stops.
    const Ticket open = beginAction();
    const NamedEntity created = co_await m_services.api->createSite(*accessToken, site);
    // Checked before any member is touched after the wait.
    if (!open) co_return;
    // Kept apart from m_siteId, which stands for a site the diver chose. The name is stored with
    // it for the comparison at the next save.
    m_createdSiteId = created.id;
    m_createdSiteFor = name;
    Q_EMIT siteCreated(created.id);
}

QCoro::Task<std::optional<QString>> DivePlaceSection::afterWrite(DiveEditorContext context) {
    // A site the diver does not own is filed under the diver's own copy of it: the editor
    // goes on with that copy, so the next save names it and the pin goes to it.
    if (context.savedSiteId && !context.savedSiteId->isEmpty() && m_siteId && *m_siteId != *context.savedSiteId) {
        const QString copy = *context.savedSiteId;
        asLoad([&] {
            m_siteId = copy;
            m_siteSource = QStringLiteral("own");
        });
        // Drops the cached detail of the copy, so a later read does not show its state from before
        // the save.
        if (m_services.api) detailCacheFor(*m_services.api).invalidateSite(copy);
        touch();
    }
    // The pin goes to the diver's own copy of a buddy's site only.
    if (!m_ownBuddyPin || !m_siteId || m_siteSource != QLatin1String("own") || !m_siteLat || !m_siteLon)
        co_return std::nullopt;
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return std::nullopt;
    SiteChanges changes;
    changes.latitude = m_siteLat;
    changes.longitude = m_siteLon;
    auto write = m_services.api->patchSite(*accessToken, *m_siteId, changes);
    // Runs on success only, and this is the one step of the save that takes the pending mark off
    // the pin.
    std::function<void(NamedEntity)> written = [this](const NamedEntity &) {
        m_ownBuddyPin = false;
        if (m_siteId) detailCacheFor(*m_services.api).invalidateSite(*m_siteId);
        touch();
    };
    // A failed pin stays pending for the next save and fails nothing else.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    co_await act(std::move(write), std::move(written), std::move(quiet));
    co_return std::nullopt;
}

// ---- site prefill ----

void DivePlaceSection::applySitePrefill(const SiteDetail &site) {
    // A site without a name leaves the typed text as it is.
    if (!site.name.isEmpty()) setSiteQueryText(site.name);
    m_siteId = site.id;
    m_siteSource = site.source;
    m_chosenSiteName = site.name;
    // Each coordinate is replaced only when the site has one, so a position known from elsewhere
    // survives a record without it.
    if (site.latitude) m_siteLat = site.latitude;
    if (site.longitude) m_siteLon = site.longitude;
    m_placeSite = site;
    m_placeLine = placeLineFromSite(site);
    rememberCatalogNotes(site.catalog ? site.catalog->notes : std::nullopt);
    touch();
}

std::optional<QString> DivePlaceSection::placeLineFromSite(const SiteDetail &site) {
    const QString region = site.region.value_or(QString()).trimmed();
    QString country = site.country ? site.country->name.trimmed() : QString();
    // The name in the record goes first, and the country table is asked only when that is blank.
    // Region "Gozo" with just the code "MT" gives "Gozo, " and the table's name for Malta.
    if (country.isEmpty() && site.countryCode)
        if (const WorldCountry *known = countryByCode(*site.countryCode)) country = known->name();
    QStringList parts;
    if (!region.isEmpty()) parts << region;
    if (!country.isEmpty()) parts << country;
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

void DivePlaceSection::rememberCatalogNotes(const std::optional<QString> &notes) {
    const QString trimmed = notes.value_or(QString()).trimmed();
    // Blank notes clear the remembered ones without a signal; catalogNotesFound is sent only with
    // text in it.
    if (trimmed.isEmpty()) {
        m_catalogNotes.reset();
        return;
    }
    // At most the first 800 characters are kept and passed on.
    m_catalogNotes = trimmed.left(800);
    Q_EMIT catalogNotesFound(*m_catalogNotes);
}

void DivePlaceSection::presetSite(const std::optional<QString> &siteId, const QString &label,
                                  const std::optional<QString> &layer, std::optional<double> latitude,
                                  std::optional<double> longitude) {
    const QString id = siteId.value_or(QString()).trimmed();
    // Without an id only the query text is filled in below. With one, a missing or empty layer
    // counts as the diver's own site.
    if (!id.isEmpty()) {
        m_siteId = id;
        m_siteSource = layer && !layer->isEmpty() ? *layer : QStringLiteral("own");
        m_chosenSiteName = label;
        m_creatingSite = false;
        // Taken as a pair only, so one given half cannot be mixed with the other half of an older
        // position.
        if (latitude && longitude) {
            m_siteLat = latitude;
            m_siteLon = longitude;
        }
    }
    setSiteQueryText(label);
}

void DivePlaceSection::copyFromPrevious(const DivePreview &preview, const DiveEditorContext &context) {
    Q_UNUSED(context);
    const QString name = preview.lastSiteName.value_or(QString()).trimmed();
    if (name.isEmpty()) return;
    const QString id = preview.lastSiteId.value_or(QString()).trimmed();
    // A previous site known by name alone becomes plain typed text. The old choice is cleared
    // first, so its id and position do not stay behind the new name.
    if (id.isEmpty()) {
        clearChoice();
        setSiteQueryText(name);
        return;
    }
    NamedEntity site;
    site.id = id;
    site.name = name;
    site.source = QStringLiteral("own");
    site.latitude = preview.lastSiteLat;
    site.longitude = preview.lastSiteLon;
    // Goes the same way as a picked hit, so the detail is loaded and the other sections hear of
    // the site and its position.
    chooseSite(site);
}

// ---- typing and choosing ----

void DivePlaceSection::setSiteQueryText(const QString &text) {
    // Text written by the program must not count as typing. Once m_siteQuery holds it, an echo
    // from the view equals it and onSiteText returns early, so the choice stays and no search
    // starts.
    m_siteTextByProgram = true;
    m_siteQuery = text;
    m_siteTextByProgram = false;
    touch();
}

void DivePlaceSection::onSiteText(const QString &text) {
    if (m_siteTextByProgram || text == m_siteQuery) return;
    m_siteQuery = text;
    const QString typed = text.trimmed();
    const QString chosen = m_chosenSiteName.value_or(QString()).trimmed();
    // Case and outer blanks do not matter. With "Blue Hole" chosen, "blue hole " keeps the site,
    // while "Blue Hol" drops it. Typing the last letter again does not bring it back, since the
    // chosen name is gone too.
    const bool keeps = m_siteId && !chosen.isEmpty() && typed.compare(chosen, Qt::CaseInsensitive) == 0;
    // While a new site is being filled in there is no id, so a change of the query text also
    // leaves that mode and clears its details.
    if (!keeps && (m_siteId || m_creatingSite)) {
        clearChoice();
        Q_EMIT siteCleared();
        Q_EMIT positionChanged();
    }
    scheduleSiteSearch(text);
    touch();
}

// Leaves the query text, the altitude class and the id of a site created by a save; callers that
// want other text set it afterwards.
void DivePlaceSection::clearChoice() {
    m_siteId.reset();
    m_siteSource.reset();
    m_chosenSiteName.reset();
    m_placeLine.reset();
    m_placeSite.reset();
    m_creatingSite = false;
    m_siteLat.reset();
    m_siteLon.reset();
    m_siteOwnerName.reset();
    m_ownBuddyPin = false;
    clearSiteExtras();
}

// Does not touch m_siteLat and m_siteLon, which belong to a chosen site as well; callers set or
// clear those themselves.
void DivePlaceSection::clearSiteExtras() {
    m_siteName.clear();
    m_siteCountryCode.reset();
    m_siteCountry.clear();
    m_countryTyped = false;
    m_siteRegion.clear();
    m_siteWater.clear();
    m_countryChoices.clear();
    m_geoHits.clear();
    m_geocodeDone = false;
    m_geocoding = false;
    // Starting the lane anew drops a look-up still under way, so its hits cannot appear in the
    // list just emptied.
    beginLoad(m_geocodeLane);
    m_coordSource.reset();
    m_coordLabel.reset();
    m_latText.clear();
    m_lonText.clear();
}

void DivePlaceSection::chooseSiteHit(int index) {
    // The list can have been replaced since the view drew it, so an index outside it is ignored.
    if (index < 0 || index >= m_siteHits.size()) return;
    chooseSite(m_siteHits.at(index));
}

void DivePlaceSection::chooseSite(const NamedEntity &hit) {
    m_siteId = hit.id;
    m_siteSource = hit.source.isEmpty() ? QStringLiteral("own") : hit.source;
    m_chosenSiteName = hit.name;
    m_placeLine.reset();
    m_placeSite.reset();
    setSiteQueryText(hit.name);
    m_creatingSite = false;
    clearSiteExtras();
    // Assigned even when the hit has no position, so the coordinates of the site chosen before do
    // not pass to this one.
    m_siteLat = hit.latitude;
    m_siteLon = hit.longitude;
    m_siteOwnerName = hit.ownerName;
    m_ownBuddyPin = false;
    // Has to follow clearSiteExtras, which resets the country code. The code later helps to centre
    // the map when a pin is picked.
    if (hit.countryCode && !hit.countryCode->isEmpty()) m_siteCountryCode = hit.countryCode;
    touch();
    Q_EMIT positionChanged();
    // The second argument lets takeSiteDetail open the pin picker for a buddy's site that turns
    // out to have no position.
    runDetached(loadSiteDetail(hit.id, true), "chosen site");
    Q_EMIT storedSiteChosen(hit.id);
}

QCoro::Task<> DivePlaceSection::loadSiteDetail(QString siteId, bool askPin) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    auto detail = m_services.api->getSite(*accessToken, siteId);
    // The callback carries the id it asked for, so the answer can be checked against the site
    // chosen by the time it arrives.
    std::function<void(SiteDetail)> take = [this, siteId, askPin](const SiteDetail &site) {
        takeSiteDetail(siteId, site, askPin);
    };
    co_await load(m_siteDetailLane, std::move(detail), std::move(take));
}

void DivePlaceSection::takeSiteDetail(const QString &siteId, const SiteDetail &detail, bool askPin) {
    // The diver has moved on to another site, so this answer no longer applies.
    if (m_siteId != siteId) return;
    // Has to be worked out before the members are overwritten. A latitude of 57.70 here and 57.71
    // in the detail counts as moved; a coordinate the detail lacks does not count and keeps its
    // known value.
    const bool moved = (detail.latitude && detail.latitude != m_siteLat) ||
                       (detail.longitude && detail.longitude != m_siteLon);
    asLoad([&] {
        if (detail.latitude) m_siteLat = detail.latitude;
        if (detail.longitude) m_siteLon = detail.longitude;
        m_placeSite = detail;
        m_placeLine = placeLineFromSite(detail);
        if (const auto owner = placeTrimmedOrNone(detail.ownerName.value_or(QString())))
            m_siteOwnerName = owner;
        touch();
    });
    rememberCatalogNotes(detail.catalog ? detail.catalog->notes : std::nullopt);
    // The schools near the site and the temperature follow the position the site names.
    if (moved) Q_EMIT positionChanged();
    // Comes after the coordinates are taken over, so the picker opens only if the detail did not
    // complete the position either.
    if (askPin && siteIsBuddy() && !(m_siteLat && m_siteLon)) pickBuddyPin();
}

void DivePlaceSection::confirmNewSite() {
    // A new site needs a name, so a blank query changes nothing.
    if (m_siteQuery.trimmed().isEmpty()) return;
    m_siteId.reset();
    m_siteSource.reset();
    m_chosenSiteName.reset();
    m_placeLine.reset();
    m_placeSite.reset();
    m_creatingSite = true;
    m_siteName = m_siteQuery;
    // Built with an empty filter, so the country field has choices before anything is typed in it.
    m_countryChoices = countryChoicesFor(QString());
    touch();
    scheduleGeocode();
}

void DivePlaceSection::onExtraSiteName(const QString &name) {
    m_siteName = name;
    // The query has to follow the name field, because prepareWrite creates the site from
    // m_siteQuery and not from m_siteName.
    setSiteQueryText(name);
    scheduleGeocode();
}

void DivePlaceSection::setSiteCountryText(const QString &text) {
    if (text == m_siteCountry) return;
    m_siteCountry = text;
    // The code belonged to the earlier text. From here the country is resolved from what is typed,
    // until a choice or a position sets a code again.
    m_siteCountryCode.reset();
    // Emptying the field hands the country back to automatic filling. Typing starts no place
    // look-up; choosing a country does.
    m_countryTyped = !text.trimmed().isEmpty();
    m_countryChoices = countryChoicesFor(text);
    touch();
}

void DivePlaceSection::chooseCountry(int index) {
    if (index < 0 || index >= m_countryChoices.size()) return;
    const NamedEntity choice = m_countryChoices.at(index);
    m_siteCountryCode = choice.id;
    m_siteCountry = choice.name;
    // Marks the country as the diver's, so fillCountryFromCode leaves it alone when a position
    // names another.
    m_countryTyped = true;
    touch();
    scheduleGeocode();
}

void DivePlaceSection::setSiteRegion(const QString &text) {
    // Unchanged text returns early, which also keeps a running look-up from being dropped and
    // started again.
    if (text == m_siteRegion) return;
    m_siteRegion = text;
    touch();
    scheduleGeocode();
}

void DivePlaceSection::setSiteWater(const QString &text) {
    if (text == m_siteWater) return;
    m_siteWater = text;
    touch();
}

void DivePlaceSection::setAltitude(const QString &altitudeClass) {
    // Empty text clears the class, a listed one replaces it, and any other text leaves the old
    // class in place.
    if (altitudeClass.isEmpty())
        m_altitude.reset();
    else if (altitudeClasses().contains(altitudeClass))
        m_altitude = altitudeClass;
    touch();
}

void DivePlaceSection::scheduleSiteSearch(const QString &text) {
    // A newer keystroke drops the answer of a search still under way.
    beginLoad(m_siteSearchLane);
    m_pendingSearchText = text;
    m_siteSearchTimer.start(siteSearchDelayMs);
}

QCoro::Task<> DivePlaceSection::searchSites(QString query) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    auto search = m_services.api->searchSites(*accessToken, query);
    std::function<void(QList<NamedEntity>)> take = [this, query](const QList<NamedEntity> &found) {
        takeSiteHits(query, found);
    };
    // A failed search leaves the suggestions shown before it.
    co_await load(m_siteSearchLane, std::move(search), std::move(take));
}

void DivePlaceSection::takeSiteHits(const QString &query, const QList<NamedEntity> &found) {
    // The name test for the markers ignores case, so both sides are lowered. An empty query lets
    // every marker through.
    const QString needle = query.trimmed().toLower();
    QList<NamedEntity> joined = found;
    for (const NamedEntity &marker : m_markers)
        if (marker.name.toLower().contains(needle)) joined << marker;
    QList<NamedEntity> hits;
    QSet<QString> seen;
    // Hits of the service stand before the markers, so for an id in both the service's row is
    // kept. With 18 distinct hits and 5 markers, one of them a repeat, two markers are added
    // before the list is full at 20.
    for (const NamedEntity &hit : joined) {
        if (seen.contains(hit.id)) continue;
        seen.insert(hit.id);
        hits << hit;
        if (hits.size() == 20) break;
    }
    m_siteHits = hits;
    touch();
}

// ---- place look-up of a new site ----

void DivePlaceSection::scheduleGeocode() {
    const QString name = (m_creatingSite ? m_siteName : m_siteQuery).trimmed();
    // Nothing is marked as running when no look-up could follow, for want of a token or a name.
    if (!token() || name.isEmpty()) return;
    beginLoad(m_geocodeLane);
    // Set before the delay starts, so the view shows a look-up under way while the timer still
    // waits. takeGeoHits lowers it after an answer and after a failure alike.
    m_geocoding = true;
    touch();
    m_geocodeTimer.start(geocodeDelayMs);
}

QCoro::Task<> DivePlaceSection::runGeocode() {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    // Name and region go into one text and the country goes separately as a code: "Blue Hole" with
    // region "Gozo" asks for "Blue Hole, Gozo".
    QString query = (m_creatingSite ? m_siteName : m_siteQuery).trimmed();
    if (const auto region = placeTrimmedOrNone(m_siteRegion)) query += QStringLiteral(", ") + *region;
    const auto code = resolvedCountryCode(m_siteCountryCode.value_or(QString()), m_siteCountry);
    auto lookUp = m_services.api->geocodePlaces(*accessToken, query, code);
    std::function<void(QList<GeoHit>)> take = [this](const QList<GeoHit> &hits) { takeGeoHits(hits); };
    // A failed look-up ends like one that found nothing.
    RunStyle nothingFound{false, nullptr, [this](const QString &) { takeGeoHits({}); }};
    co_await load(m_geocodeLane, std::move(lookUp), std::move(take), std::move(nothingFound));
}

void DivePlaceSection::takeGeoHits(const QList<GeoHit> &hits) {
    m_geocoding = false;
    m_geocodeDone = true;
    // Shows the first three at most; a shorter list is taken whole.
    m_geoHits = hits.mid(0, 3);
    touch();
}

void DivePlaceSection::chooseGeoHit(int index) {
    if (index < 0 || index >= m_geoHits.size()) return;
    const GeoHit hit = m_geoHits.at(index);
    // A hit that has a country code spares applyCoords the reverse look-up.
    applyCoords(hit.latitude, hit.longitude, QStringLiteral("geocode"), hit.countryCode, hit.label,
                hit.region);
}

// ---- coordinates ----

void DivePlaceSection::setCoordText(bool latitude, const QString &text) {
    QString &field = latitude ? m_latText : m_lonText;
    if (field == text) return;
    field = text;
    touch();
    onManualCoords(latitude);
}

void DivePlaceSection::onManualCoords(bool editedLat) {
    if (m_coordFormatting) return;
    // Gets the edited text and both fields, since one field can hold a pasted pair and a single
    // number needs its other half. With no readable position the last one stays.
    const auto read = readCoordInput(editedLat ? m_latText : m_lonText, m_latText, m_lonText);
    if (!read) return;
    // A pair rewrites both fields in the standard form. A single typed value passes false for
    // rewriteFields, so the text is not reformatted under the diver's cursor.
    if (read->fromPair)
        applyCoords(read->latitude, read->longitude, QStringLiteral("paste"));
    else
        applyCoords(read->latitude, read->longitude, QStringLiteral("manual"), std::nullopt, std::nullopt,
                    std::nullopt, false);
}

void DivePlaceSection::formatCoordOnBlur(bool latitude) {
    QString &field = latitude ? m_latText : m_lonText;
    const QString formatted = formatCoordField(field, latitude);
    // Only the text changes on leaving the field; the position was already taken while typing and
    // is not applied again.
    if (formatted == field) return;
    m_coordFormatting = true;
    field = formatted;
    m_coordFormatting = false;
    touch();
}

void DivePlaceSection::applyCoords(double latitude, double longitude, const QString &source,
                                   std::optional<QString> countryCode, std::optional<QString> label,
                                   std::optional<QString> region, bool rewriteFields) {
    // While this is set onManualCoords returns at once, so rewriting the fields is not read back
    // as typing.
    m_coordFormatting = true;
    m_siteLat = latitude;
    m_siteLon = longitude;
    m_coordSource = source;
    // Replaced even by none, so the label of an earlier hit does not stay beside a position typed
    // later.
    m_coordLabel = label;
    if (rewriteFields) {
        m_latText = formatCoord(latitude, 5);
        m_lonText = formatCoord(longitude, 5);
    }
    // Drops the country look-up of the previous position, which could otherwise answer late and
    // fill in the wrong country.
    beginLoad(m_reverseLane);
    if (countryCode) fillCountryFromCode(countryCode, region);
    m_coordFormatting = false;
    touch();
    Q_EMIT positionChanged();
    // Typed and pasted coordinates and the device position bring no country code, so it is looked
    // up from the position.
    if (!countryCode) runDetached(fillCountryFromCoords(latitude, longitude), "country of a position");
}

QCoro::Task<> DivePlaceSection::fillCountryFromCoords(double latitude, double longitude) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    auto lookUp = m_services.api->reverseGeocode(*accessToken, latitude, longitude);
    std::function<void(std::optional<GeoHit>)> take = [this](const std::optional<GeoHit> &hit) {
        if (!hit) return;
        fillCountryFromCode(hit->countryCode, hit->region);
        touch();
    };
    // A failed look-up leaves the country fields as they are.
    co_await load(m_reverseLane, std::move(lookUp), std::move(take));
}

void DivePlaceSection::fillCountryFromCode(const std::optional<QString> &code,
                                           const std::optional<QString> &region) {
    if (!code) return;
    const WorldCountry *country = countryByCode(*code);
    // An unknown code changes nothing, not even the region.
    if (!country) return;
    // A country the diver typed or chose stays; only an empty or automatic one follows.
    if (!m_countryTyped) {
        m_siteCountryCode = country->code;
        m_siteCountry = country->name();
    }
    const QString trimmedRegion = region.value_or(QString()).trimmed();
    // Fills an empty region only, and does so even when the country is the diver's own: with a
    // typed country and a blank region, the hit's "Gozo" still becomes the region.
    if (!trimmedRegion.isEmpty() && m_siteRegion.trimmed().isEmpty()) m_siteRegion = trimmedRegion;
}

QCoro::Task<> DivePlaceSection::probeGps() {
    // Lives in the coroutine's frame, so it stays alive until the awaited probe has ended.
    GeolocatorLocationSource source;
    auto probe = source.isAvailable();
    std::function<void(bool)> take = [this](bool available) {
        m_gpsAvailable = available;
        touch();
    };
    co_await load(m_gpsLane, std::move(probe), std::move(take));
}

void DivePlaceSection::useGps() {
    runDetached(useGpsNow(), "device position");
}

QCoro::Task<> DivePlaceSection::useGpsNow() {
    // A second request while the first still runs is ignored; the flag is lowered both when an
    // answer comes and on failure.
    if (m_gpsBusy) co_return;
    m_gpsBusy = true;
    touch();
    GeolocatorLocationSource source;
    auto locate = source.current();
    using Position = std::optional<DeviceLocation>;
    std::function<void(Position)> take = [this](const Position &position) {
        m_gpsBusy = false;
        touch();
        // No position and a failed request give the diver the same message, and the coordinates
        // stay as they were.
        if (!position) {
            Q_EMIT message(UiCopy::t(QStringLiteral("gpsDenied")));
            return;
        }
        applyCoords(position->latitude, position->longitude, QStringLiteral("gps"), std::nullopt,
                    UiCopy::t(QStringLiteral("diveGps")));
    };
    RunStyle style{false, nullptr, [this](const QString &) {
                       m_gpsBusy = false;
                       touch();
                       Q_EMIT message(UiCopy::t(QStringLiteral("gpsDenied")));
                   }};
    co_await act(std::move(locate), std::move(take), std::move(style));
}

void DivePlaceSection::takeSuggestedPosition(double latitude, double longitude) {
    // A suggestion gives way to any known coordinate, even a single one. It also sends no
    // positionChanged, unlike the diver's own ways to set a position.
    if (m_siteLat || m_siteLon) return;
    m_siteLat = latitude;
    m_siteLon = longitude;
    touch();
}

void DivePlaceSection::setBuddyPin(double latitude, double longitude) {
    if (!m_siteId) return;
    m_siteLat = latitude;
    m_siteLon = longitude;
    // Marks the pin as waiting for afterWrite, which sends it once the site is the diver's own
    // copy.
    m_ownBuddyPin = true;
    touch();
    Q_EMIT positionChanged();
}

bool DivePlaceSection::offersBuddyPin() const {
    // Stays on offer after the diver has set a pin, so that it can be moved before the save. A
    // position that came with the site ends the offer.
    return m_siteId && siteIsBuddy() && (!(m_siteLat && m_siteLon) || m_ownBuddyPin);
}

void DivePlaceSection::pickBuddyPin() {
    // One picker at a time; m_pickingPin stays set from the search for a map centre until the
    // picker closes.
    if (!m_siteId || m_pickingPin) return;
    QString title = m_chosenSiteName.value_or(QString()).trimmed();
    if (title.isEmpty()) title = m_siteQuery.trimmed();
    runDetached(runPickBuddyPin(*m_siteId, title), "buddy site pin");
}

QCoro::Task<> DivePlaceSection::runPickBuddyPin(QString siteId, QString title) {
    m_pickingPin = true;
    touch();
    // Chooses where the map opens: close in at zoom 15 on the diver's own pin, at zoom 10 on the
    // centre found for the country, or the wide view at 20, 0 with zoom 2 when neither is there.
    const bool rePin = m_ownBuddyPin && m_siteLat && m_siteLon;
    double lat = 20;
    double lon = 0;
    int zoom = 2;
    if (rePin) {
        lat = *m_siteLat;
        lon = *m_siteLon;
        zoom = 15;
    } else if (const auto accessToken = token(); accessToken && m_services.api) {
        const std::optional<QString> code = m_siteCountryCode;
        QCoro::Task<std::optional<GeoHit>> centre = findSiteRegionCenter(m_services.api, code, QString(), *accessToken);
        const std::optional<std::optional<GeoHit>> found = co_await whileOpen(std::move(centre));
        // The outer optional is empty when the wait was cut short, and then no member is touched.
        // The inner one is empty when no centre was found, which just keeps the wide view.
        if (!found) co_return;
        if (*found) {
            lat = (*found)->latitude;
            lon = (*found)->longitude;
            zoom = 10;
        }
    }
    std::optional<PinPick> pick;
    // The diver may have chosen another site during the look-up, and the picker would then ask
    // about the wrong one.
    if (!isClosed() && m_siteId == siteId) {
        QCoro::Task<std::optional<PinPick>> picker = showSitePinPicker(rePin, title, zoom, lat, lon);
        const std::optional<std::optional<PinPick>> picked = co_await whileOpen(std::move(picker));
        if (!picked) co_return;
        pick = *picked;
    }
    m_pickingPin = false;
    touch();
    // Checked again after the picker, so a pin is not given to a site chosen in the meantime.
    if (pick && !isClosed() && m_siteId == siteId) setBuddyPin(pick->latitude, pick->longitude);
}

bool DivePlaceSection::hasKnownSitePin() const {
    // True for an existing site with a full position only; a new site has no pin in this sense,
    // even with coordinates typed.
    return !m_creatingSite && m_siteLat && m_siteLon && m_siteId && !m_siteId->isEmpty();
}

bool DivePlaceSection::siteIsBuddy() const {
    return m_siteSource == QLatin1String("shared") || m_siteSource == QLatin1String("other");
}

// ---- what the view shows ----

void DivePlaceSection::touch() {
    // Every change of the section ends here. The three models get their new rows before changed is
    // sent, so whoever reacts to the signal finds them up to date.
    QList<QVariantMap> sites;
    for (const NamedEntity &hit : m_siteHits)
        sites << QVariantMap{
            {QStringLiteral("id"), hit.id},
            {QStringLiteral("name"), hit.name},
            {QStringLiteral("subtitle"), hit.subtitle.value_or(hit.ownerName.value_or(QString()))}};
    m_siteHitRows->setRows(sites);
    QList<QVariantMap> countries;
    for (const NamedEntity &choice : m_countryChoices)
        countries << QVariantMap{{QStringLiteral("id"), choice.id}, {QStringLiteral("name"), choice.name}};
    m_countryChoiceRows->setRows(countries);
    QList<QVariantMap> places;
    for (const GeoHit &hit : m_geoHits) {
        // Rounded for display only; the hit itself keeps its full values for chooseGeoHit.
        const QString coords = formatCoord(hit.latitude, 4) + QStringLiteral("° , ") + formatCoord(hit.longitude, 4) +
                               QStringLiteral("°");
        // The coordinates are part of the id, so two hits with the same label at different places
        // stay separate rows. The exact comparison for "current" works because applyCoords stores
        // the hit's values unrounded.
        places << QVariantMap{{QStringLiteral("id"), hit.label + QLatin1Char('|') + coords},
                              {QStringLiteral("label"), hit.label},
                              {QStringLiteral("coords"), coords},
                              {QStringLiteral("current"), m_siteLat == hit.latitude && m_siteLon == hit.longitude}};
    }
    m_geoHitRows->setRows(places);
    Q_EMIT changed();
}

QString DivePlaceSection::chosenCoordsText() const {
    if (!m_siteLat || !m_siteLon) return {};
    QString text =
        UiCopy::t(QStringLiteral("chosenCoords"), {{QStringLiteral("lat"), formatCoord(*m_siteLat, 4)},
                                                   {QStringLiteral("lon"), formatCoord(*m_siteLon, 4)}});
    // Stays empty for a pasted position and for one that came with the site, and the line then
    // shows the coordinates alone.
    QString source;
    if (m_coordSource == QLatin1String("geocode"))
        source = UiCopy::t(QStringLiteral("coordSourceGeocode"));
    else if (m_coordSource == QLatin1String("gps"))
        source = UiCopy::t(QStringLiteral("gps"));
    else if (m_coordSource == QLatin1String("manual"))
        source = UiCopy::t(QStringLiteral("coordSourceManual"));
    if (!source.isEmpty()) text += QStringLiteral(" · ") + source;
    if (m_coordLabel) text += QLatin1Char('\n') + *m_coordLabel;
    return text;
}

QString DivePlaceSection::buddyHint() const {
    // Only a buddy's site gets a hint. With a position it depends on whose pin it is; without one
    // it names the owner, or speaks of "a buddy" when the name is blank.
    if (!m_siteId || !siteIsBuddy()) return {};
    const bool hasPosition = m_siteLat && m_siteLon;
    if (hasPosition)
        return UiCopy::t(m_ownBuddyPin ? QStringLiteral("siteBuddyOwnPin")
                                       : QStringLiteral("siteBuddyPickHint"));
    const QString owner = m_siteOwnerName.value_or(QString()).trimmed();
    return UiCopy::t(
        QStringLiteral("siteBuddyNoGps"),
        {{QStringLiteral("name"), owner.isEmpty() ? UiCopy::t(QStringLiteral("aBuddy")) : owner}});
}

bool DivePlaceSection::siteOpensPage() const {
    static const QStringList notOwned = {QStringLiteral("catalog"), QStringLiteral("external"), QStringLiteral("public"),
                                         QStringLiteral("shared"), QStringLiteral("other")};
    // An unset source is not in the list and counts as the diver's own.
    return notOwned.contains(m_siteSource.value_or(QString()));
}

void DivePlaceSection::openSiteInfo() { runDetached(runSiteInfo(), "site info from the dive editor"); }

QCoro::Task<> DivePlaceSection::runSiteInfo() {
    const auto accessToken = token();
    // Also keeps a second tap from opening the page twice while the first is still loading or
    // shown.
    if (m_openingSiteInfo || !m_siteId || !accessToken || !m_services.openSiteInfo || !m_services.api) co_return;
    m_openingSiteInfo = true;
    touch();
    const Ticket alive = beginAction();
    const QString siteId = *m_siteId;
    const auto open = m_services.openSiteInfo;
    SiteInfoTarget target;
    target.siteId = siteId;
    target.title = m_siteQuery.trimmed();
    target.latitude = m_siteLat;
    target.longitude = m_siteLon;
    std::optional<bool> mayEdit;
    // Captures locals by reference, which holds because this coroutine waits for the look-up to
    // end before it goes on.
    std::function<void(SiteDetail)> take = [this, &target, &mayEdit](SiteDetail detail) {
        // Coordinates the section already has win over those of the detail, so a pin not yet saved
        // is the one shown.
        if (!target.latitude) target.latitude = detail.latitude;
        if (!target.longitude) target.longitude = detail.longitude;
        m_siteSource = detail.source;
        m_chosenSiteName = detail.name;
        if (target.title.isEmpty()) {
            target.title = detail.name;
            setSiteQueryText(detail.name);
        }
        mayEdit = detail.canEdit();
    };
    // A look-up that failed leaves it to the kept source.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    QCoro::Task<SiteDetail> lookup = m_services.api->getSite(*accessToken, siteId);
    (void)co_await act(std::move(lookup), std::move(take), std::move(quiet));
    if (!alive) co_return;
    const QString source = m_siteSource.value_or(QString());
    // The answer of the service decides when there is one. After a failed look-up the source does:
    // "catalog" opens the page for reading, "own" opens the editor.
    target.editor = mayEdit ? *mayEdit : !siteOpensPage();
    target.layer = (source == QLatin1String("shared") || source == QLatin1String("other")) ? QStringLiteral("other")
                                                                                              : QStringLiteral("external");
    if (target.title.isEmpty()) target.title = UiCopy::t(QStringLiteral("diveLocation"));
    touch();
    QCoro::Task<SiteInfoOutcome> shown = open(target);
    // Waits as long as the page is open. An empty result means the wait was cut short, and no
    // member is touched then.
    const std::optional<SiteInfoOutcome> outcome = co_await whileOpen(std::move(shown));
    if (!outcome) co_return;
    // An edited site is loaded again to bring its new position and place line here, unless another
    // site was chosen meanwhile.
    if (target.editor && outcome->saved && m_siteId == siteId) runDetached(loadSiteDetail(siteId), "edited site");
    if (outcome->copy && m_siteId == siteId) {
        const bool stored = m_contextSource && m_contextSource().diveId.has_value();
        // A dive not stored yet takes the copy at once. A stored dive takes it only when the
        // outcome says it was moved; otherwise it keeps the site it names.
        if (outcome->moved || !stored) adoptSiteCopy(*outcome->copy);
    }
    m_openingSiteInfo = false;
    touch();
}

void DivePlaceSection::adoptSiteCopy(const NamedEntity &copy) {
    m_siteId = copy.id;
    m_siteSource = QStringLiteral("own");
    // A copy without a name keeps the name shown so far, and its position below is taken only as a
    // full pair.
    if (!copy.name.trimmed().isEmpty()) {
        m_chosenSiteName = copy.name.trimmed();
        setSiteQueryText(copy.name.trimmed());
    }
    if (copy.latitude && copy.longitude) {
        m_siteLat = copy.latitude;
        m_siteLon = copy.longitude;
    }
    touch();
    // Comes before the reload, so that an older cached detail of the copy is not what it gets.
    if (m_services.api) detailCacheFor(*m_services.api).invalidateSite(copy.id);
    runDetached(loadSiteDetail(copy.id), "adopted site copy");
}
