/*
 * Keeps the state of the page on which one dive is created, edited or viewed: the core texts, the
 * start time, the visibility, the log level and the entry units, with the rest of the form held by
 * named sections. The constructor starts the load, builds the helpers, installs the sections,
 * fills in the values passed with the options and then takes the edit baseline, in that order.
 * Sections are reached by name, receive a fresh context when the level or units change, and report
 * their own changes back through one slot. Views follow two signals, one for form content and one
 * for the chrome around it. Numbers shown as rounded or converted text keep their stored value
 * beside them, so that an untouched field can be saved unchanged.
 */
#include "features/dive_edit/editor/newdivepagestate.h"

#include "data/inputlimits.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dive_edit/aftersave/aftersavesection.h"
#include "features/dive_edit/editor/newdivepagehelpers.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/catalog/catalogsection.h"
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "features/dive_edit/sections/gear/kitsection.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "features/dive_edit/signing/signingsection.h"
#include "l10n/uicopy.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "root/logbookprefsscope.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/editing/normedittext.h"
#include "widgets/feedback/snackbars.h"

#include <chrono>
#include <nlohmann/json.hpp>


using namespace newdivepage;

NewDivePageState::NewDivePageState(DiveEditorServices services, NewDivePageOptions options, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_options(std::move(options)) {
    m_startedAt = QDateTime::fromMSecsSinceEpoch(editorClock(m_services).nowMs()).toLocalTime();
    // Seconds and milliseconds are dropped because the form works in whole minutes: 14:37:52
    // becomes 14:37:00.
    m_startedAt.setTime(QTime(m_startedAt.time().hour(), m_startedAt.time().minute()));
    m_load = beginLoad();
    EditorHearts::Setup hearts;
    hearts.api = m_services.api;
    // The token is fetched when it is needed rather than copied here, so a session renewed while
    // the page is open is picked up. The hero's token below works the same way.
    hearts.token = [this] { return accessToken(); };
    hearts.diveId = m_options.existingDiveId;
    hearts.readOnly = m_options.readOnly;
    hearts.snackBars = m_services.snackBars;
    hearts.onHeart = m_options.onHeart;
    m_hearts = new EditorHearts(std::move(hearts), this);
    EditorHero::Setup hero;
    hero.api = m_services.api;
    hero.clock = m_services.clock;
    hero.token = [this] { return accessToken(); };
    hero.live = [this] { return !isClosed() && newestStepped(); };
    // A stepped editor shows the form at once: the diver moves through dives.
    hero.holdsForm = !m_options.stepHost;
    m_hero = new EditorHero(std::move(hero), this);
    m_saveCheck = new EditorQuestion(this);
    m_fileDialogs = new EditorFileDialogGuard(this);
    m_fileDialogs->setSaving([this] { return saving(); });
    // Closing drops busy too; the closed editor's chrome no longer follows.
    connect(this, &ScreenState::busyChanged, this, [this] {
        if (!isClosed()) Q_EMIT chromeChanged();
    });
    // The sections have to be installed before the lines below, because media(), place() and the
    // lookup of "place" search the list that this call fills.
    installSections();
    m_hero->follow(media());
    m_hero->followPlace(place());
    if (auto *place = qobject_cast<DivePlaceSection *>(sectionNamed(QStringLiteral("place")))) {
        connect(place, &DivePlaceSection::catalogNotesFound, this, [this, place](const QString &notes) {
            // The stored dive's own site is part of its load; another site is the diver's choice.
            bool loadedSite = false;
            if (m_loadedDive && m_loadedDive->is_object() && place->siteId()) {
                const auto it = m_loadedDive->find("site_id");
                loadedSite = it != m_loadedDive->end() && it->is_string() &&
                             it->get<std::string>() == place->siteId()->toStdString();
            }
            // Both branches store the same notes. Those of the loaded site go through hydrate, the
            // wrapper that sections also get as their load scope, while those of a newly picked
            // site count as a change by the diver. A stored dive whose site_id is missing or null
            // never matches, so its first site takes the second branch.
            if (loadedSite)
                hydrate([&] { rememberCatalogNotes(notes); });
            else
                rememberCatalogNotes(notes);
        });
        connect(place, &DivePlaceSection::message, this, &NewDivePageState::setMessage);
    }
    // The baseline on the next line is taken after the options have been applied, so the values
    // from the list row are already in the form by then.
    initFromOptions();
    captureEditBaseline();
    // For an existing dive that can be edited, this keeps the draft as it stands with nothing but
    // the row's values in it. listCopyShown() offers it when the full dive cannot be loaded, and
    // ListCopyFold keeps it up to date.
    if (isEditing() && m_options.seed && !m_options.readOnly)
        m_listCopy = std::make_shared<nlohmann::ordered_json>(buildDraft().toPatchJson());
    if (m_options.stepHost) {
        StepActions actions;
        // The step host may still hold these callbacks after the page is gone. The pointer then
        // reads null, and the three status questions below answer false instead of touching a
        // destroyed object.
        QPointer<NewDivePageState> self(this);
        actions.editorShown = [self] { return self && !self->isClosed(); };
        actions.saving = [self] { return self && self->saving(); };
        actions.hasUnsavedEdits = [self] { return self && self->hasUnsavedEdits(); };
        actions.askUnsaved = [] {
            return showEditorStepUnsavedDialog(QStringLiteral("diveStepUnsavedBody"), QStringLiteral("dive"));
        };
        actions.save = [self]() -> QCoro::Task<bool> { return self->stepSave(); };
        m_stepper = new EditorStepper(m_options.stepHost, std::move(actions), this);
    }
}

NewDivePageState::~NewDivePageState() {
    // Closing happens here, while the members and the child sections still exist. The QObject base
    // deletes the children only after this body has run.
    close();
}

void NewDivePageState::addSection(const QString &name, DiveEditorSection *section) {
    if (!section) return;
    // Owned as a child, so that the editor's close reaches it.
    if (section->parent() != this) section->setParent(this);
    // The guarded pointer turns null if a section is destroyed early, which is why loops over this
    // list test the pointer before use. The order of insertion is also the order in which sections
    // are told about level and unit changes.
    m_sections.append({name, QPointer<DiveEditorSection>(section)});
    section->setLoadScope([this](const std::function<void()> &body) { hydrate(body); });
    section->setFileDialogs(m_fileDialogs);
    connect(section, &DiveEditorSection::changed, this, &NewDivePageState::sectionChanged);
}

QObject *NewDivePageState::section(const QString &name) const {
    return sectionNamed(name);
}

// The first entry with the name wins. The result is null for an unknown name and also for a
// section that has been destroyed, so callers must check it.
DiveEditorSection *NewDivePageState::sectionNamed(const QString &name) const {
    for (const auto &entry : m_sections)
        if (entry.first == name) return entry.second.data();
    return nullptr;
}

// The names used in these lookups have to match those given to addSection(). A section may be
// absent, so test the result before dereferencing it, as chooseLogLevel() does with kit().
DivePlaceSection *NewDivePageState::place() const { return sectionAs<DivePlaceSection>("place"); }
DiveCatalogSection *NewDivePageState::catalog() const { return sectionAs<DiveCatalogSection>("catalog"); }
DiveConditionsSection *NewDivePageState::conditions() const { return sectionAs<DiveConditionsSection>("conditions"); }
DiveTanksSection *NewDivePageState::tanks() const { return sectionAs<DiveTanksSection>("tanks"); }
DiveKitSection *NewDivePageState::kit() const { return sectionAs<DiveKitSection>("kit"); }
DiveBuddySection *NewDivePageState::buddy() const { return sectionAs<DiveBuddySection>("buddy"); }
DivePartySection *NewDivePageState::party() const { return sectionAs<DivePartySection>("party"); }
DiveSigningSection *NewDivePageState::signing() const { return sectionAs<DiveSigningSection>("signing"); }
DiveAfterSaveSection *NewDivePageState::afterSave() const { return sectionAs<DiveAfterSaveSection>("aftersave"); }
DiveMediaSection *NewDivePageState::media() const { return sectionAs<DiveMediaSection>("media"); }
DiveSightingsSection *NewDivePageState::sightings() const { return sectionAs<DiveSightingsSection>("sightings"); }
DiveProfileSection *NewDivePageState::profile() const { return sectionAs<DiveProfileSection>("profile"); }

QStringList NewDivePageState::sectionNames() const {
    QStringList names;
    for (const auto &entry : m_sections)
        names << entry.first;
    return names;
}

// Builds a snapshot by value, so a caller can hold the context from before a change and compare it
// with the one after. A dive created from this page counts as stored as soon as m_createdDiveId is
// set.
DiveEditorContext NewDivePageState::context() const {
    DiveEditorContext c;
    c.imperial = imperial();
    c.fahrenheit = fahrenheit();
    c.logLevel = m_logLevel;
    c.isNew = !isEditing();
    c.diveId = editorDiveId();
    c.stored = c.diveId.has_value();
    c.readOnly = m_options.readOnly;
    c.offline = offlineNow();
    return c;
}

void NewDivePageState::showSnack(const QString &text) {
    // Without this check an empty text would reach setMessage() when there is no snack bar, and
    // would wipe the message already on the page.
    if (text.isEmpty()) return;
    if (m_services.snackBars)
        m_services.snackBars->show(text);
    else
        setMessage(text);
}

void NewDivePageState::sectionChanged() {
    Q_EMIT formChanged();
}

void NewDivePageState::retranslate() {
    Q_EMIT formChanged();
}

// ---- Opening -------------------------------------------------------------------------

void NewDivePageState::initFromOptions() {
    const auto &seed = m_options.seed;
    if (auto *place = qobject_cast<DivePlaceSection *>(sectionNamed(QStringLiteral("place")))) {
        place->setMarkers(singleSiteEntities(m_options.sites));
        // A site given in the options takes precedence over the one in the list row. The label is
        // chosen separately by the same rule.
        const std::optional<QString> siteId = m_options.siteId ? m_options.siteId : seed ? seed->siteId : std::nullopt;
        const QString label = m_options.siteLabel ? *m_options.siteLabel
                                                  : (seed ? seed->siteName.value_or(QString()) : QString());
        std::optional<QString> layer;
        std::optional<double> lat, lon;
        // The marker only adds the layer and position. If the site is not among the markers, these
        // stay empty and the site is still preset by its id and label.
        for (const GlobeMarker &marker : m_options.sites) {
            if (!siteId || marker.siteId != *siteId) continue;
            layer = marker.layer;
            lat = marker.position.latitude;
            lon = marker.position.longitude;
            break;
        }
        if (siteId || !label.isEmpty()) place->presetSite(siteId, label, layer, lat, lon);
    }
    if (!seed) return;
    m_startedAt = seed->startedAt.toLocal().toDateTime();
    // A second copy of the start is kept as the loaded value, since m_startedAt itself changes
    // with the form.
    m_loadedStartedAt = m_startedAt;
    m_storedNumber = seed->number;
    m_visibility = seed->visibility;
    m_hearts->show(seed->heartCount, seed->hearted);
    // Kept as listed, so that a text the diver leaves alone saves the row's value exactly.
    if (seed->maxDepthM) {
        m_depth = formatInputDecimal(imperial() ? *seed->maxDepthM * kFeetPerMetre : *seed->maxDepthM);
        m_loadedDepth = LoadedNumber{m_depth, *seed->maxDepthM};
    }
    if (seed->durationS) {
        // Whole minutes cannot hold the seconds, so the exact duration is kept with the text. If
        // 2,710 s is shown as 45, reading the text back through durationSeconds() would give 2,700
        // s.
        m_minutes = QString::number(roundedMinutes(*seed->durationS));
        m_loadedMinutes = LoadedNumber{m_minutes, double(*seed->durationS)};
    }
    if (seed->notes) m_notes = *seed->notes;
}

QString NewDivePageState::pageKey() const {
    // Read-only is tested first, because a viewed dive can also have an existing id and would
    // otherwise be announced as an edit. titleKey() uses the same order.
    if (m_options.readOnly) return QStringLiteral("view-dive-page");
    return isEditing() ? QStringLiteral("edit-dive-page") : QStringLiteral("new-dive-page");
}

QString NewDivePageState::titleKey() const {
    if (m_options.readOnly) return QStringLiteral("viewDive");
    return isEditing() ? QStringLiteral("editDive") : QStringLiteral("newDive");
}

bool NewDivePageState::stepUpEnabled() const {
    // Stepping is held back while a save runs, so the page does not move to another dive in the
    // middle of it. Without a step host there is nothing to step to.
    return m_options.stepHost && m_options.stepHost->hasPrevious() && !saving();
}

bool NewDivePageState::stepDownEnabled() const {
    return m_options.stepHost && m_options.stepHost->hasNext() && !saving();
}

// ---- Chrome --------------------------------------------------------------------------

QString NewDivePageState::loadChromeKey() const {
    // The order sets the priority: a running save hides a running load. The last key is returned
    // without looking at m_listsLoading, so the answer means something only while one of the three
    // is going on.
    if (saving()) return QStringLiteral("dive-saving");
    if (m_loading) return QStringLiteral("dive-hydrating");
    return QStringLiteral("dive-lists-loading");
}

// True once an edit has finished loading without a stored copy and no list copy can stand in. With
// a list copy at hand, status 404 gives true, while 503 gives false because listCopyShown() takes
// over. Without a list copy, 503 gives true as well.
bool NewDivePageState::loadFailed() const {
    return isEditing() && !m_storedCopyApplied && !m_loading && !(m_options.seed && m_options.seed->pending) &&
           !listCopyShown();
}

bool NewDivePageState::listCopyShown() const {
    // Only a service out of reach (or failing) leaves the row to edit: a refused session
    // or a dive gone is the load-failed panel's to tell.
    // A dive only this device holds is its row: nothing else to load.
    if (m_options.seed && m_options.seed->pending) return false;
    return m_listCopy && !m_storedCopyApplied && !m_loading && m_loadErrorStatus &&
           (*m_loadErrorStatus == 0 || *m_loadErrorStatus >= 500);
}

// A scope guard around changes to the form. The constructor records the draft, and the destructor
// builds it again and carries over to the list copy only the keys that differ. If notes go from
// "a" to "b" inside the scope, notes are updated in the copy and its other keys keep their values.
NewDivePageState::ListCopyFold::ListCopyFold(NewDivePageState &state)
    : m_state(state) {
    if (state.tracksListCopy())
        m_before = std::make_shared<nlohmann::ordered_json>(state.buildDraft().toPatchJson());
}

NewDivePageState::ListCopyFold::~ListCopyFold() {
    // Tracking is asked about again because it may have ended inside the scope. A null m_before
    // means that it was already off at the start.
    if (!m_before || !m_state.tracksListCopy()) return;
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
        const nlohmann::ordered_json after = m_state.buildDraft().toPatchJson();
        nlohmann::ordered_json &copy = *m_state.m_listCopy;
        for (auto it = after.begin(); it != after.end(); ++it) {
            const auto was = m_before->find(it.key());
            if (was == m_before->end() || *was != it.value()) copy[it.key()] = it.value();
        }
        // A key that was in the draft before and is gone now must also leave the copy, or the copy
        // would keep a value that the form no longer has.
        for (auto it = m_before->begin(); it != m_before->end(); ++it)
            if (!after.contains(it.key())) copy.erase(it.key());
    } catch (...) {
        // A draft that cannot be built now folds nothing; the next load's does.
    }
}

QString NewDivePageState::loadFailedBodyKey() const {
    // The status is optional. When it is unset the comparison is false, and the general text is
    // used.
    return m_loadErrorStatus == 401 ? QStringLiteral("diveLoadFailedSession")
                                    : QStringLiteral("diveLoadFailedBody");
}

QString NewDivePageState::offlineCopyBodyKey() const {
    if (listCopyShown())
        return hasUnsavedEdits() ? QStringLiteral("diveListCopyEdited") : QStringLiteral("diveListCopyBody");
    return hasUnsavedEdits() ? QStringLiteral("diveOfflineCopyEdited")
                             : QStringLiteral("diveOfflineCopyBody");
}

void NewDivePageState::setLoading(bool loading) {
    // Setting the same value again emits nothing, so callers can report their state freely without
    // making the chrome redraw. The three setters below follow the same rule.
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT chromeChanged();
}

void NewDivePageState::setListsLoading(bool loading) {
    if (m_listsLoading == loading) return;
    m_listsLoading = loading;
    Q_EMIT chromeChanged();
}

void NewDivePageState::setMessage(const QString &message) {
    if (m_message == message) return;
    m_message = message;
    Q_EMIT chromeChanged();
}

void NewDivePageState::markOfflineCopy(bool offline) {
    if (m_offlineCopy == offline) return;
    m_offlineCopy = offline;
    Q_EMIT chromeChanged();
}

void NewDivePageState::noteServerFailure() {
    // Only a page whose stored copy came from the cache is marked. If the dive on show was not
    // read from there, a later server failure does not make it an offline copy.
    if (m_storedCopyApplied && m_shownFromCache) markOfflineCopy(true);
}

bool NewDivePageState::canCopyPrevious() const {
    if (m_options.readOnly) return false;
    const DivePreview &p = m_preview;
    // One remembered value is enough to offer the copy. A suit that is present but empty does not
    // count.
    return p.lastSiteName || p.lastCategoryName || p.lastTripName || p.lastOperatorName || p.lastMaxDepthM ||
           p.lastMeanDepthM || p.lastDurationS || p.lastStopTimeS || !p.lastEquipmentIds.isEmpty() ||
           p.lastCylinder1 || (p.lastSuit && !p.lastSuit->isEmpty());
}

QString NewDivePageState::accessToken() const {
    // The session is read anew on each call. No session source and a session without a token both
    // give an empty string.
    if (!m_services.session) return QString();
    return m_services.session().accessToken.value_or(QString());
}

bool NewDivePageState::offlineNow() const {
    // Link states other than online all count as offline. Without an engine the page behaves as if
    // it were online.
    return m_services.engine && m_services.engine->link() != OfflineLink::online;
}

std::optional<QString> NewDivePageState::editorDiveId() const {
    if (m_options.existingDiveId) return m_options.existingDiveId;
    return m_createdDiveId;
}

// ---- Level and privacy ---------------------------------------------------------------

void NewDivePageState::chooseLogLevel(const QString &level) {
    if (m_options.readOnly) return;
    // Unknown levels are ignored before anything is changed, so they neither mark the level as
    // chosen nor reach the sections.
    if (level != QLatin1String("basic") && level != QLatin1String("advanced") &&
        level != QLatin1String("professional"))
        return;
    // The diver's pick stands: the account's default answering later no longer applies.
    m_levelChosen = true;
    if (level == m_logLevel) return;
    m_logLevel = level;
    // The context is taken after m_logLevel has been set, so that the sections receive the new
    // level and not the old one.
    const DiveEditorContext c = context();
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->levelChanged(c);
    Q_EMIT formChanged();
    // Storing the choice runs detached: the form has already switched and does not wait for the
    // result.
    runDetached(rememberLevel(level), "remembering the log level");
    if (level != QLatin1String("basic"))
        if (DiveKitSection *gear = kit()) gear->applyComputerSuggestion(m_preview);
    if (!isEditing()) recalcSurfaceInterval();
}

void NewDivePageState::setVisibility(const QString &visibility) {
    if (m_options.readOnly || visibility == m_visibility) return;
    // Sharing with buddies needs at least one who is linked. Otherwise the question is started and
    // m_visibility is left alone on this path, with no change signalled.
    if (visibility == QLatin1String("buddies") && !hasLinkedBuddies()) {
        runDetached(askBuddiesVisibility(), "asking about the buddies' visibility");
        return;
    }
    m_visibility = visibility;
    Q_EMIT formChanged();
}

QString NewDivePageState::visibilityHintKey() const {
    if (m_visibility == QLatin1String("community")) return QStringLiteral("visibleAllUsers");
    // The buddies setting can outlast the last linked buddy, so the link is checked again here and
    // the hint says when nobody would see the dive.
    if (m_visibility == QLatin1String("buddies"))
        return hasLinkedBuddies() ? QStringLiteral("visibleLinkedBuddies") : QStringLiteral("noLinkHidden");
    return QStringLiteral("onlyYouSeeDive");
}

// ---- Core texts ----------------------------------------------------------------------

bool NewDivePageState::setCoreText(QString &field, const QString &text) {
    // The result tells the caller whether the text really changed, so a view writing back the same
    // text causes no signal. setMinutes() relies on this to run its follow-up work only for a real
    // change.
    if (text == field) return false;
    field = text;
    Q_EMIT formChanged();
    return true;
}

void NewDivePageState::setDepth(const QString &text) { setCoreText(m_depth, text); }
void NewDivePageState::setMeanDepth(const QString &text) { setCoreText(m_meanDepth, text); }
void NewDivePageState::setStop(const QString &text) { setCoreText(m_stop, text); }
void NewDivePageState::setSi(const QString &text) { setCoreText(m_si, text); }
void NewDivePageState::setNotes(const QString &text) { setCoreText(m_notes, text); }

void NewDivePageState::setMinutes(const QString &text) {
    if (setCoreText(m_minutes, text)) startOrDurationChanged();
}

void NewDivePageState::rememberCatalogNotes(const QString &notes) {
    const QString trimmed = notes.trimmed();
    // Blank notes are stored as none, and longer ones are cut to their first 800 characters after
    // trimming.
    m_catalogNotes = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed.left(800));
    // The catalog's text is filled in only where the diver has written nothing. Otherwise it waits
    // in m_catalogNotes until appendCatalogNotes() is called.
    if (m_catalogNotes && m_notes.trimmed().isEmpty()) m_notes = *m_catalogNotes;
    Q_EMIT formChanged();
}

void NewDivePageState::appendCatalogNotes() {
    // Notes that already contain the catalog's text are left alone, so calling this twice does not
    // add it twice.
    if (!m_catalogNotes || m_notes.contains(*m_catalogNotes)) return;
    const QString own = m_notes.trimmed();
    m_notes = own.isEmpty() ? *m_catalogNotes : own + QStringLiteral("\n\n") + *m_catalogNotes;
    Q_EMIT formChanged();
}

std::optional<double> NewDivePageState::durationSeconds() const {
    const auto minutes = typedMinutes(m_minutes, kLongestDiveS);
    // Text that is not accepted as minutes gives no duration rather than zero. An accepted 45
    // gives 2,700 seconds.
    if (!minutes) return std::nullopt;
    return double(*minutes * 60);
}

// ---- Entry units ---------------------------------------------------------------------

bool NewDivePageState::imperial() const {
    // A unit picked on this page comes first, then the preferences in scope, then the logbook
    // settings held here. With none of them the page is metric. fahrenheit() resolves in the same
    // order.
    if (m_entryImperial) return *m_entryImperial;
    if (auto *prefs = LogbookPrefsScope::maybeOf()) return prefs->imperial();
    return m_logbookSettings && m_logbookSettings->imperial();
}

bool NewDivePageState::fahrenheit() const {
    if (m_entryFahrenheit) return *m_entryFahrenheit;
    if (auto *prefs = LogbookPrefsScope::maybeOf()) return prefs->fahrenheit();
    return m_logbookSettings && m_logbookSettings->tempScale == QLatin1String("f");
}

QString NewDivePageState::depthUnit() const {
    // The leading colons are needed: the member of the same name would otherwise hide the free
    // function.
    return ::depthUnit(imperial());
}

QString NewDivePageState::unitsSummary() const {
    return ::depthUnit(imperial()) + QStringLiteral(" · ") + tempUnit(fahrenheit());
}

void NewDivePageState::setUnitsExpanded(bool expanded) {
    if (expanded == m_unitsExpanded) return;
    m_unitsExpanded = expanded;
    Q_EMIT formChanged();
}

// The text is read in the current entry unit and the result is in metres. A text typed before a
// unit switch therefore has to be converted with the switch, as followEntryUnits() does.
std::optional<double> NewDivePageState::parsedDepthM(const QString &text) const {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return imperial() ? *value / kFeetPerMetre : *value;
}

void NewDivePageState::setEntryImperial(bool value) {
    // The comparison is with the unit in effect, not with the page's own choice. Picking the unit
    // already in use leaves m_entryImperial unset, so the page goes on following the preferences.
    if (value == imperial()) return;
    // This has to be taken before the assignment, or both contexts would show the new unit and
    // followEntryUnits() would convert nothing.
    const DiveEditorContext from = context();
    m_entryImperial = value;
    followEntryUnits(from);
}

void NewDivePageState::setEntryFahrenheit(bool value) {
    if (value == fahrenheit()) return;
    const DiveEditorContext from = context();
    m_entryFahrenheit = value;
    followEntryUnits(from);
}

void NewDivePageState::followEntryUnits(const DiveEditorContext &from) {
    const DiveEditorContext to = context();
    if (from.imperial == to.imperial && from.fahrenheit == to.fahrenheit) return;
    if (from.imperial != to.imperial) {
        // A text left as it was loaded keeps saving the stored number, not its conversion.
        const auto convert = [&](QString &text, std::optional<LoadedNumber> &loaded) {
            const auto parsed = parseLocaleNumber(text);
            // A text that cannot be read as a number, an unfinished entry for instance, stays as
            // typed.
            if (!parsed) return;
            const double metres = from.imperial ? *parsed / kFeetPerMetre : *parsed;
            // Conversion goes through metres in both directions, so 10 m becomes about 32.8 ft.
            const QString after = formatInputDecimal(to.imperial ? metres * kFeetPerMetre : metres);
            // The comparison must come before text is overwritten. If the two match, both move to
            // the new text and the field still counts as untouched. If the diver has changed 30 to
            // 31, the loaded text stays 30 and the stored number is not tied to the new entry.
            if (loaded && normEditText(loaded->text) == normEditText(text)) loaded->text = after;
            text = after;
        };
        convert(m_depth, m_loadedDepth);
        convert(m_meanDepth, m_loadedMeanDepth);
    }
    // The sections hold their own texts and need both contexts: the old one to read them and the
    // new one to write them.
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->unitsChanged(from, to);
    Q_EMIT formChanged();
}

// ---- Snapshot ------------------------------------------------------------------------

HydrationEditTracking::Snapshot NewDivePageState::editSnapshot() const {
    Snapshot s;
    // Texts are normalised before they are stored, so differences that normEditText() removes do
    // not count as edits.
    s.insert(QStringLiteral("text.depth"), normEditText(m_depth));
    s.insert(QStringLiteral("text.meanDepth"), normEditText(m_meanDepth));
    s.insert(QStringLiteral("text.minutes"), normEditText(m_minutes));
    s.insert(QStringLiteral("text.notes"), normEditText(m_notes));
    s.insert(QStringLiteral("text.si"), normEditText(m_si));
    s.insert(QStringLiteral("text.stop"), normEditText(m_stop));
    // The start is compared by the minute. Epoch seconds 1,700,000,045 and 1,700,000,080 both give
    // 28333334, so a difference in seconds within one minute is not an edit.
    s.insert(QStringLiteral("started"), QString::number(m_startedAt.toSecsSinceEpoch() / 60));
    s.insert(QStringLiteral("visibility"), m_visibility);
    s.insert(QStringLiteral("repetitive"), m_repetitive ? QStringLiteral("true") : QStringLiteral("false"));
    // Sections write into the same snapshot, so their keys must differ from those above and from
    // each other's.
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->addSnapshot(s);
    return s;
}
