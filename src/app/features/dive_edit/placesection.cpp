/*
 * Keeps the site of one dive in the editor: a stored site picked from a search, or a new one
 * described by name, country, region, water and position. Typing starts delayed searches and
 * look-ups whose answers arrive later, so the coroutines check after waiting that the section
 * still exists, and the competing look-ups also compare a generation counter or the site id. On a
 * save, prepareWrite creates a site that exists only as text, writeDraft then hands its id to the
 * dive, and afterWrite sends a pending pin once the dive is stored. Positions from a look-up hit,
 * a paste, typing or the device all pass through applyCoords, which also fills in the country and
 * reloads the nearby schools.
 */
#include "placesection.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "api/records/siterecords.h"
#include "api/sitewrites.h"
#include "choicelists.h"
#include "data/coordinates.h"
#include "data/countries.h"
#include "l10n/uicopy.h"
#include "location/geolocatorlocationsource.h"
#include "offline/detailmemorycache.h"
#include "platform/detached.h"

#include <QPointer>
#include <QVariantMap>

namespace {

std::optional<QString> placeTrimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Positions enter the snapshot as formatted text, so a difference that formatCoord drops at this
// precision does not count as an edit. A missing coordinate gives an empty text.
QString placeCoordKey(const std::optional<double> &value) {
    return value ? formatCoord(*value, 5) : QString();
}

} // namespace

// The timer callbacks read the pending text and the generations when they fire, so a delayed run
// works with the newest input and not with the values from when the timer was started.
DivePlaceSection::DivePlaceSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_siteSearchTimer(
          this,
          [this] { runDetached(runSiteSearch(m_pendingSearchText, m_siteSearchGeneration), "site search"); })
    , m_geocodeTimer(this, [this] { runDetached(runGeocode(m_geocodeGeneration), "place look-up"); })
    , m_nearbyTimer(this, [this] { runDetached(loadDirectoryNearby(), "nearby schools"); }) {}

// Asks the session again at each call, so a request carries the token of that moment. Without a
// session callback there is none, and the callers then skip their request.
std::optional<QString> DivePlaceSection::token() const {
    if (!m_services.session) return std::nullopt;
    return m_services.session().accessToken;
}

// The accepted values of setAltitude, which ignores other texts. The chosen string goes unchanged
// into the new site's altitudeClass, so the spelling here is also what is sent.
QStringList DivePlaceSection::altitudeClasses() {
    return {QStringLiteral("0..850"), QStringLiteral("850..1650"), QStringLiteral("1650..2650"),
            QStringLiteral("2650..4000"), QStringLiteral(">4000")};
}

// ---- the editor's contract ----

void DivePlaceSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    Q_UNUSED(context);
    const DiveDetail detail = DiveDetail::fromJson(dive);
    m_siteId = detail.siteId;
    // The site of a stored dive counts as the diver's own, which is the source afterWrite asks for
    // before it sends a pin.
    m_siteSource = QStringLiteral("own");
    m_chosenSiteName = detail.siteName;
    m_creatingSite = false;
    clearSiteExtras();
    m_siteLat = detail.siteLatitude;
    m_siteLon = detail.siteLongitude;
    m_ownBuddyPin = false;
    // A site created for the form's former content must not be linked to the dive that was just
    // loaded.
    m_createdSiteId.reset();
    setSiteQueryText(detail.siteName.value_or(QString()));
    // The dive carries only part of the site, so the place line, catalogue notes and owner follow
    // from a request. The form already shows the stored name and position meanwhile.
    if (m_siteId) runDetached(ensureSiteCoordsAndNearby(*m_siteId), "stored dive's site");
    touch();
}

void DivePlaceSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    snapshot.insert(QStringLiteral("text.siteQuery"), m_siteQuery.trimmed());
    snapshot.insert(QStringLiteral("text.siteName"), m_siteName.trimmed());
    snapshot.insert(QStringLiteral("text.siteCountry"), m_siteCountry.trimmed());
    snapshot.insert(QStringLiteral("text.siteRegion"), m_siteRegion.trimmed());
    snapshot.insert(QStringLiteral("text.siteWater"), m_siteWater.trimmed());
    snapshot.insert(QStringLiteral("text.siteLatText"), m_latText.trimmed());
    snapshot.insert(QStringLiteral("text.siteLonText"), m_lonText.trimmed());
    snapshot.insert(QStringLiteral("siteId"), m_siteId.value_or(QString()));
    // An unset altitude or country code is written as "null", while an unset site id or coordinate
    // is an empty text. Keep each form stable: a changed spelling would make an untouched field
    // look edited.
    snapshot.insert(QStringLiteral("altitude"), m_altitude.value_or(QStringLiteral("null")));
    snapshot.insert(QStringLiteral("siteLat"), placeCoordKey(m_siteLat));
    snapshot.insert(QStringLiteral("siteLon"), placeCoordKey(m_siteLon));
    snapshot.insert(QStringLiteral("siteCountryCode"), m_siteCountryCode.value_or(QStringLiteral("null")));
}

void DivePlaceSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    Q_UNUSED(context);
    // A chosen site wins over one that prepareWrite created, so a created id left from an earlier
    // attempt has no effect once the diver picks a stored site.
    draft.siteId = m_siteId ? m_siteId : m_createdSiteId;
}

void DivePlaceSection::addMissingFields(QStringList &missing, const DiveEditorContext &context) const {
    Q_UNUSED(context);
    // A typed name without a stored site is enough, because prepareWrite turns it into a site
    // before the dive is written.
    if (!m_siteId && m_siteQuery.trimmed().isEmpty()) missing << QStringLiteral("reqSite");
}

// Runs before the draft is built into a write, as the dive needs the id of its site. A failed
// createSite is not caught here: the exception goes to the caller, and no created id is recorded.
QCoro::Task<> DivePlaceSection::prepareWrite(DiveEditorContext context) {
    Q_UNUSED(context);
    const QString name = m_siteQuery.trimmed();
    if (m_siteId || name.isEmpty()) co_return;
    // A save repeated after a later step failed finds the site it already created for the same
    // name and does not create a duplicate. A changed name creates another site.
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
    QPointer<DivePlaceSection> self(this);
    const NamedEntity created = co_await m_services.api->createSite(*accessToken, site);
    if (!self) co_return;
    // The id goes into m_createdSiteId and not m_siteId, so the form still holds typed text and
    // not a chosen site. The name is kept beside it for the comparison at the next save.
    m_createdSiteId = created.id;
    m_createdSiteFor = name;
    Q_EMIT siteCreated(created.id);
}

// Sends a pin set by setBuddyPin. The dive itself is already stored by now, so a failure here must
// not fail the save; each path completes with no value.
QCoro::Task<std::optional<QString>> DivePlaceSection::afterWrite(DiveEditorContext context) {
    Q_UNUSED(context);
    // The pin goes to the diver's own copy of a buddy's site only.
    if (!m_ownBuddyPin || !m_siteId || m_siteSource != QLatin1String("own") || !m_siteLat || !m_siteLon)
        co_return std::nullopt;
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return std::nullopt;
    QPointer<DivePlaceSection> self(this);
    SiteChanges changes;
    changes.latitude = m_siteLat;
    changes.longitude = m_siteLon;
    try {
        co_await m_services.api->patchSite(*accessToken, *m_siteId, changes);
        if (self) {
            m_ownBuddyPin = false;
            // The cached site still holds the old position, so it is dropped once the server has
            // taken the new one.
            detailCacheFor(*m_services.api).invalidateSite(*m_siteId);
            touch();
        }
    } catch (...) {
        // The pin stays pending for the next save.
    }
    co_return std::nullopt;
}

// ---- site prefill ----

QCoro::Task<std::optional<SiteDetail>> DivePlaceSection::prefillFromSite(QString siteId) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return std::nullopt;
    QPointer<DivePlaceSection> self(this);
    try {
        const SiteDetail site = co_await m_services.api->getSite(*accessToken, siteId);
        if (!self) co_return std::nullopt;
        applySitePrefill(site);
        co_return site;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Fills only what the site provides: an empty name leaves the typed text, and a missing coordinate
// leaves the former one. Unlike chooseSite, it does not clear the new-site fields or emit
// storedSiteChosen.
void DivePlaceSection::applySitePrefill(const SiteDetail &site) {
    if (!site.name.isEmpty()) setSiteQueryText(site.name);
    m_siteId = site.id;
    m_siteSource = site.source;
    m_chosenSiteName = site.name;
    if (site.latitude) m_siteLat = site.latitude;
    if (site.longitude) m_siteLon = site.longitude;
    m_placeLine = placeLineFromSite(site);
    rememberCatalogNotes(site.catalog ? site.catalog->notes : std::nullopt);
    touch();
}

// Joins region and country, so "Gozo" and "Malta" give "Gozo, Malta", and either one alone stands
// without a comma. The country code is looked up only when the site has no country name; with
// neither part there is no line.
std::optional<QString> DivePlaceSection::placeLineFromSite(const SiteDetail &site) {
    const QString region = site.region.value_or(QString()).trimmed();
    QString country = site.country ? site.country->name.trimmed() : QString();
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
    // Blank notes reset the stored ones, so the notes of a previously chosen site are not offered
    // for this one.
    if (trimmed.isEmpty()) {
        m_catalogNotes.reset();
        return;
    }
    m_catalogNotes = trimmed.left(800);
}

// ---- typing and choosing ----

void DivePlaceSection::setSiteQueryText(const QString &text) {
    m_siteTextByProgram = true;
    m_siteQuery = text;
    m_siteTextByProgram = false;
    touch();
}

// Handles typing by the diver. A text equal to the current one is ignored, so a view that reports
// back what setSiteQueryText wrote changes nothing.
void DivePlaceSection::onSiteText(const QString &text) {
    if (m_siteTextByProgram || text == m_siteQuery) return;
    m_siteQuery = text;
    const QString typed = text.trimmed();
    const QString chosen = m_chosenSiteName.value_or(QString()).trimmed();
    // Differences in case and outer spaces keep the choice: with "Blue Hole" chosen, "blue hole "
    // still means that site, while "Blue Hol" drops it.
    const bool keeps = m_siteId && !chosen.isEmpty() && typed.compare(chosen, Qt::CaseInsensitive) == 0;
    // The choice is cleared once, at the first differing text. Later keystrokes find neither a
    // site nor a creation in progress, so siteCleared is not emitted for each of them.
    if (!keeps && (m_siteId || m_creatingSite)) {
        clearChoice();
        Q_EMIT siteCleared();
        scheduleDirectoryNearby();
    }
    scheduleSiteSearch(text);
    touch();
}

// Leaves m_siteQuery alone, since the diver is typing in it, and keeps m_createdSiteId, so that
// prepareWrite can still reuse that site if the same name is saved.
void DivePlaceSection::clearChoice() {
    m_siteId.reset();
    m_siteSource.reset();
    m_chosenSiteName.reset();
    m_placeLine.reset();
    m_creatingSite = false;
    m_siteLat.reset();
    m_siteLon.reset();
    m_siteOwnerName.reset();
    m_ownBuddyPin = false;
    clearSiteExtras();
}

// Empties the fields that describe a new site. The position is not part of this: callers set or
// reset m_siteLat and m_siteLon themselves.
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
    // Must be reset here, because the generation step below makes a running look-up return before
    // it clears the flag itself.
    m_geocoding = false;
    ++m_geocodeGeneration;
    m_coordSource.reset();
    m_coordLabel.reset();
    m_latText.clear();
    m_lonText.clear();
}

void DivePlaceSection::chooseSiteHit(int index) {
    // The index comes from a list that a newer search may have replaced or shortened, so one out
    // of range is ignored.
    if (index < 0 || index >= m_siteHits.size()) return;
    chooseSite(m_siteHits.at(index));
}

void DivePlaceSection::chooseSite(const NamedEntity &hit) {
    m_siteId = hit.id;
    // A hit without a source counts as the diver's own site.
    m_siteSource = hit.source.isEmpty() ? QStringLiteral("own") : hit.source;
    m_chosenSiteName = hit.name;
    m_placeLine.reset();
    setSiteQueryText(hit.name);
    m_creatingSite = false;
    clearSiteExtras();
    m_siteLat = hit.latitude;
    m_siteLon = hit.longitude;
    m_siteOwnerName = hit.ownerName;
    m_ownBuddyPin = false;
    // Has to come after clearSiteExtras, which would otherwise wipe the country code again.
    if (hit.countryCode && !hit.countryCode->isEmpty()) m_siteCountryCode = hit.countryCode;
    touch();
    Q_EMIT positionChanged();
    // A hit may lack coordinates or the owner's name. The full site is fetched to complete them,
    // and only then are the nearby schools loaded for the resulting position.
    runDetached(ensureSiteCoordsAndNearby(hit.id), "chosen site");
    Q_EMIT storedSiteChosen(hit.id);
}

// Completes the chosen site and then loads the schools around it. A failed site request is not
// fatal: the schools are still loaded from the position already known.
QCoro::Task<> DivePlaceSection::ensureSiteCoordsAndNearby(QString siteId) {
    QPointer<DivePlaceSection> self(this);
    const auto accessToken = token();
    if (accessToken && m_services.api) {
        std::optional<SiteDetail> detail;
        try {
            detail = co_await m_services.api->getSite(*accessToken, siteId);
        } catch (...) {
        }
        // The diver may have chosen another site or cleared the choice during the wait, and this
        // answer must not overwrite the newer state.
        if (!self || m_siteId != siteId) co_return;
        if (detail) {
            if (detail->latitude) m_siteLat = detail->latitude;
            if (detail->longitude) m_siteLon = detail->longitude;
            m_placeLine = placeLineFromSite(*detail);
            rememberCatalogNotes(detail->catalog ? detail->catalog->notes : std::nullopt);
            if (const auto owner = placeTrimmedOrNone(detail->ownerName.value_or(QString())))
                m_siteOwnerName = owner;
            touch();
        }
    }
    if (!self) co_return;
    co_await loadDirectoryNearby();
}

// Turns the typed name into a new site to describe. m_creatingSite and m_siteName are set before
// scheduleGeocode, which decides by them which name to look up.
void DivePlaceSection::confirmNewSite() {
    if (m_siteQuery.trimmed().isEmpty()) return;
    m_siteId.reset();
    m_siteSource.reset();
    m_chosenSiteName.reset();
    m_placeLine.reset();
    m_creatingSite = true;
    m_siteName = m_siteQuery;
    m_countryChoices = countryChoicesFor(QString());
    touch();
    scheduleGeocode();
}

void DivePlaceSection::onExtraSiteName(const QString &name) {
    m_siteName = name;
    // prepareWrite and addMissingFields read m_siteQuery, so the name is mirrored there.
    // onSiteText would not do, as it ends the creation when the text differs.
    setSiteQueryText(name);
    scheduleGeocode();
}

void DivePlaceSection::setSiteCountryText(const QString &text) {
    if (text == m_siteCountry) return;
    m_siteCountry = text;
    // The code belonged to the former text. Until a country is chosen again, resolvedCountryCode
    // works from the typed name alone.
    m_siteCountryCode.reset();
    // Emptying the field counts as not typed, so a position may fill in the country again.
    m_countryTyped = !text.trimmed().isEmpty();
    m_countryChoices = countryChoicesFor(text);
    touch();
}

void DivePlaceSection::chooseCountry(int index) {
    if (index < 0 || index >= m_countryChoices.size()) return;
    const NamedEntity choice = m_countryChoices.at(index);
    m_siteCountryCode = choice.id;
    m_siteCountry = choice.name;
    // Protects the choice from fillCountryFromCode, which replaces only an empty or automatic
    // country.
    m_countryTyped = true;
    touch();
    scheduleGeocode();
}

void DivePlaceSection::setSiteRegion(const QString &text) {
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

// An empty text clears the class, while an unknown one leaves the previous class in place.
void DivePlaceSection::setAltitude(const QString &altitudeClass) {
    if (altitudeClass.isEmpty())
        m_altitude.reset();
    else if (altitudeClasses().contains(altitudeClass))
        m_altitude = altitudeClass;
    touch();
}

void DivePlaceSection::scheduleSiteSearch(const QString &text) {
    // The counter moves at once and not after the delay, so the answer to an older text is already
    // refused while the diver is still typing.
    ++m_siteSearchGeneration;
    m_pendingSearchText = text;
    m_siteSearchTimer.start(siteSearchDelayMs);
}

QCoro::Task<> DivePlaceSection::runSiteSearch(QString text, quint64 generation) {
    if (generation != m_siteSearchGeneration) co_return;
    co_await searchSites(text);
}

// Merges the server's hits with the known markers whose name contains the text. An empty text
// matches every marker, since each string contains the empty one.
QCoro::Task<> DivePlaceSection::searchSites(QString query) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    const quint64 generation = m_siteSearchGeneration;
    QPointer<DivePlaceSection> self(this);
    const QList<NamedEntity> found = co_await m_services.api->searchSites(*accessToken, query);
    // Only the newest search may set the hits.
    if (!self || generation != m_siteSearchGeneration) co_return;
    const QString needle = query.trimmed().toLower();
    QList<NamedEntity> joined = found;
    for (const NamedEntity &marker : m_markers)
        if (marker.name.toLower().contains(needle)) joined << marker;
    QList<NamedEntity> hits;
    QSet<QString> seen;
    for (const NamedEntity &hit : joined) {
        // Server hits come first, so for a duplicate id the server's entry stays and the marker is
        // skipped. The list ends at 20 distinct sites.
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
    if (!token() || name.isEmpty()) return;
    ++m_geocodeGeneration;
    m_geocoding = true;
    touch();
    m_geocodeTimer.start(geocodeDelayMs);
}

QCoro::Task<> DivePlaceSection::runGeocode(quint64 generation) {
    if (generation != m_geocodeGeneration || !m_services.api) co_return;
    const auto accessToken = token();
    if (!accessToken) co_return;
    QString query = (m_creatingSite ? m_siteName : m_siteQuery).trimmed();
    // The region becomes part of the query, so "Blue Hole" with region "Gozo" asks for "Blue Hole,
    // Gozo". The country is passed separately as a code.
    if (const auto region = placeTrimmedOrNone(m_siteRegion)) query += QStringLiteral(", ") + *region;
    const auto code = resolvedCountryCode(m_siteCountryCode.value_or(QString()), m_siteCountry);
    QPointer<DivePlaceSection> self(this);
    QList<GeoHit> hits;
    try {
        hits = co_await m_services.api->geocodePlaces(*accessToken, query, code);
    } catch (...) {
        // A failed look-up ends like one without results: done, with an empty list.
        hits.clear();
    }
    if (!self || generation != m_geocodeGeneration) co_return;
    m_geocoding = false;
    m_geocodeDone = true;
    m_geoHits = hits.mid(0, 3);
    touch();
}

void DivePlaceSection::chooseGeoHit(int index) {
    if (index < 0 || index >= m_geoHits.size()) return;
    // Takes a copy, since applyCoords notifies others while the values are still in use.
    const GeoHit hit = m_geoHits.at(index);
    applyCoords(hit.latitude, hit.longitude, QStringLiteral("geocode"), hit.countryCode, hit.label,
                hit.region);
}

// ---- coordinates ----

void DivePlaceSection::setCoordText(bool latitude, const QString &text) {
    QString &field = latitude ? m_latText : m_lonText;
    if (field == text) return;
    field = text;
    touch();
    // Reads m_latText and m_lonText, so the field has to be stored first.
    onManualCoords(latitude);
}

void DivePlaceSection::onManualCoords(bool editedLat) {
    if (m_coordFormatting) return;
    const auto read = readCoordInput(editedLat ? m_latText : m_lonText, m_latText, m_lonText);
    // A text that gives no position, such as a half-typed number, leaves the last position in
    // place.
    if (!read) return;
    // A pair found in one field is spread over both, so the fields are rewritten. A single typed
    // value must not be reformatted while the diver is still typing it, hence the false at the
    // end; formatCoordOnBlur tidies it later.
    if (read->fromPair)
        applyCoords(read->latitude, read->longitude, QStringLiteral("paste"));
    else
        applyCoords(read->latitude, read->longitude, QStringLiteral("manual"), std::nullopt, std::nullopt,
                    std::nullopt, false);
}

// Changes only the text. The position was already taken from the typed value and is not read again
// from the formatted one.
void DivePlaceSection::formatCoordOnBlur(bool latitude) {
    QString &field = latitude ? m_latText : m_lonText;
    const QString formatted = formatCoordField(field, latitude);
    if (formatted == field) return;
    m_coordFormatting = true;
    field = formatted;
    m_coordFormatting = false;
    touch();
}

// Sets position, source and label together, so a label from an earlier look-up does not stay with
// a new position. The country comes from the given code, or from a reverse look-up when there is
// none.
void DivePlaceSection::applyCoords(double latitude, double longitude, const QString &source,
                                   std::optional<QString> countryCode, std::optional<QString> label,
                                   std::optional<QString> region, bool rewriteFields) {
    m_coordFormatting = true;
    m_siteLat = latitude;
    m_siteLon = longitude;
    m_coordSource = source;
    m_coordLabel = label;
    if (rewriteFields) {
        m_latText = formatCoord(latitude, 5);
        m_lonText = formatCoord(longitude, 5);
    }
    // A newer position owns the country: an older reverse look-up must not set it.
    ++m_reverseGeneration;
    if (countryCode) fillCountryFromCode(countryCode, region);
    m_coordFormatting = false;
    touch();
    Q_EMIT positionChanged();
    scheduleDirectoryNearby();
    // Starts after the generation step above, because fillCountryFromCoords takes the current
    // number as its own.
    if (!countryCode) runDetached(fillCountryFromCoords(latitude, longitude), "country of a position");
}

QCoro::Task<> DivePlaceSection::fillCountryFromCoords(double latitude, double longitude) {
    const auto accessToken = token();
    if (!accessToken || !m_services.api) co_return;
    const quint64 generation = m_reverseGeneration;
    QPointer<DivePlaceSection> self(this);
    std::optional<GeoHit> hit;
    try {
        hit = co_await m_services.api->reverseGeocode(*accessToken, latitude, longitude);
    } catch (...) {
        // The position stays valid without a country, so a failed look-up changes nothing and
        // reports nothing.
        co_return;
    }
    if (!self || generation != m_reverseGeneration || !hit) co_return;
    fillCountryFromCode(hit->countryCode, hit->region);
    touch();
}

void DivePlaceSection::fillCountryFromCode(const std::optional<QString> &code,
                                           const std::optional<QString> &region) {
    if (!code) return;
    const WorldCountry *country = countryByCode(*code);
    // An unknown code leaves the region untouched as well.
    if (!country) return;
    // A country the diver typed or chose stays; only an empty or automatic one follows.
    if (!m_countryTyped) {
        m_siteCountryCode = country->code;
        m_siteCountry = country->name();
    }
    const QString trimmedRegion = region.value_or(QString()).trimmed();
    // Only a blank region is filled, so what the diver wrote there is kept.
    if (!trimmedRegion.isEmpty() && m_siteRegion.trimmed().isEmpty()) m_siteRegion = trimmedRegion;
}

QCoro::Task<> DivePlaceSection::probeGps() {
    QPointer<DivePlaceSection> self(this);
    const bool available = co_await GeolocatorLocationSource().isAvailable();
    if (!self) co_return;
    m_gpsAvailable = available;
    touch();
}

void DivePlaceSection::useGps() {
    runDetached(useGpsNow(), "device position");
}

QCoro::Task<> DivePlaceSection::useGpsNow() {
    // One request at a time: a second tap during the wait is ignored.
    if (m_gpsBusy) co_return;
    m_gpsBusy = true;
    touch();
    QPointer<DivePlaceSection> self(this);
    const auto position = co_await GeolocatorLocationSource().current();
    if (!self) co_return;
    // Cleared before the result is examined, so the diver can try again after a refusal.
    m_gpsBusy = false;
    touch();
    if (!position) {
        Q_EMIT message(UiCopy::t(QStringLiteral("gpsDenied")));
        co_return;
    }
    applyCoords(position->latitude, position->longitude, QStringLiteral("gps"), std::nullopt,
                UiCopy::t(QStringLiteral("diveGps")));
}

// Moves the pin in the form only. It stays pending until afterWrite, which sends it if the site's
// source is "own" by then; for a "shared" or "other" site nothing is sent.
void DivePlaceSection::setBuddyPin(double latitude, double longitude) {
    if (!m_siteId) return;
    m_siteLat = latitude;
    m_siteLon = longitude;
    m_ownBuddyPin = true;
    touch();
    Q_EMIT positionChanged();
}

bool DivePlaceSection::hasKnownSitePin() const {
    return !m_creatingSite && m_siteLat && m_siteLon && m_siteId && !m_siteId->isEmpty();
}

// An unset source compares unequal to both texts, so a new or cleared site is not a buddy's.
bool DivePlaceSection::siteIsBuddy() const {
    return m_siteSource == QLatin1String("shared") || m_siteSource == QLatin1String("other");
}

// ---- nearby schools ----

void DivePlaceSection::scheduleDirectoryNearby() {
    if (!m_services.session || !m_services.session().operatorsDirectory) return;
    m_nearbyTimer.start(nearbyDelayMs);
}

QCoro::Task<> DivePlaceSection::loadDirectoryNearby() {
    const auto accessToken = token();
    // Without a position there is nothing near to show, so the list of the former position is
    // emptied at once.
    if (!accessToken || !m_siteLat || !m_siteLon || !m_services.api) {
        m_nearbySchools.clear();
        m_nearbyLoading = false;
        m_nearbyBlocked.reset();
        Q_EMIT nearbySchoolsChanged();
        co_return;
    }
    // Numbers this request, so that after two quick position changes only the later answer fills
    // the list, whichever arrives first.
    const quint64 generation = ++m_nearbyGeneration;
    m_nearbyLoading = true;
    m_nearbyBlocked.reset();
    Q_EMIT nearbySchoolsChanged();
    QPointer<DivePlaceSection> self(this);
    std::optional<DirectoryListResult> answer;
    try {
        answer =
            co_await m_services.api->directoryNearby(*accessToken, *m_siteLat, *m_siteLon, 40000, m_siteId);
    } catch (...) {
    }
    if (!self || generation != m_nearbyGeneration) co_return;
    m_nearbyLoading = false;
    // The reason for a blocked answer is kept apart from the list. Blocked, disabled and failed
    // requests all leave the list empty, but only the first sets m_nearbyBlocked.
    m_nearbyBlocked = answer ? answer->blocked : std::nullopt;
    m_nearbySchools =
        (answer && !answer->blocked && !answer->disabled) ? answer->items : QList<DirectoryHit>();
    Q_EMIT nearbySchoolsChanged();
}

// ---- what the view shows ----

QVariantList DivePlaceSection::siteHitRows() const {
    QVariantList rows;
    for (const NamedEntity &hit : m_siteHits)
        rows << QVariantMap{
            {QStringLiteral("id"), hit.id},
            {QStringLiteral("name"), hit.name},
            {QStringLiteral("subtitle"), hit.subtitle.value_or(hit.ownerName.value_or(QString()))}};
    return rows;
}

QVariantList DivePlaceSection::countryChoiceRows() const {
    QVariantList rows;
    for (const NamedEntity &choice : m_countryChoices)
        rows << QVariantMap{{QStringLiteral("id"), choice.id}, {QStringLiteral("name"), choice.name}};
    return rows;
}

QVariantList DivePlaceSection::geoHitRows() const {
    QVariantList rows;
    for (const GeoHit &hit : m_geoHits) {
        // Exact comparison works here because applyCoords stores the hit's numbers unchanged. Any
        // other position, or none, leaves the row unmarked.
        const bool current = m_siteLat == hit.latitude && m_siteLon == hit.longitude;
        rows << QVariantMap{{QStringLiteral("label"), hit.label},
                            {QStringLiteral("coords"), formatCoord(hit.latitude, 4) + QStringLiteral("° , ") +
                                                           formatCoord(hit.longitude, 4) +
                                                           QStringLiteral("°")},
                            {QStringLiteral("current"), current}};
    }
    return rows;
}

// Builds the coordinates, then the source after a dot, then the label on its own line. A pasted
// position has no source text, so it shows the coordinates alone.
QString DivePlaceSection::chosenCoordsText() const {
    if (!m_siteLat || !m_siteLon) return {};
    QString text =
        UiCopy::t(QStringLiteral("chosenCoords"), {{QStringLiteral("lat"), formatCoord(*m_siteLat, 4)},
                                                   {QStringLiteral("lon"), formatCoord(*m_siteLon, 4)}});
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

// Speaks only for a buddy's site: with a position it depends on whether the diver set an own pin,
// without one it names the owner, or "aBuddy" when the name is blank.
QString DivePlaceSection::buddyHint() const {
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
