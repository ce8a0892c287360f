/*
 * Keeps a dive's computer profiles in the editor: it loads, shows, edits, deletes and imports
 * them, and sends the changes once the dive is written. An import leaves a pending dump with the
 * index of its dive, while a table edit without a dump marks its profile as dirty; afterWrite
 * sends the dump if there is one, otherwise the dirty profiles. Import values reach the form
 * through applyFill and importFilled. The tasks wait through act, load or whileOpen, and an answer
 * that does not come ends the task before it goes on to change the form.
 */
#include "features/dive_edit/profile/profilesection.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "data/fingerprintstore.h"
#include "data/libdcdump.h"
#include "features/dive_edit/import/computerimportsheet.h"
#include "features/dive_edit/import/importoverwritedialog.h"
#include "features/dive_edit/import/importpicksheet.h"
#include "features/dive_edit/import/readers/dumpprofile.h"
#include "features/dive_edit/import/readers/htmprofile.h"
#include "features/dive_edit/profile/profiletablestate.h"
#include "features/dive_edit/profile/viewer/profileviewerstate.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"

#include <algorithm>

namespace {

// A file with several dives: the diver picks the one that belongs to this dive.
QCoro::Task<std::optional<qint64>> pickOneImportCandidate(QList<ImportCandidate> candidates) {
    // The result is the candidate's own index and not its place in the list, so the caller has to
    // search for it by that index.
    const std::optional<QList<ImportPick>> picks = co_await showImportPickSheet(std::move(candidates), 1);
    if (!picks || picks->isEmpty()) co_return std::nullopt;
    co_return picks->first().index;
}

// Without a set the import is given up by the callers of groupsToTake; a set, even one with no
// groups in it, lets the import go on.
QCoro::Task<std::optional<QSet<QString>>> askProfileImportOverwrite(QList<DiveImportDiff> diffs) {
    QList<ImportFieldDiff> rows;
    for (const DiveImportDiff &d : diffs)
        rows << ImportFieldDiff{d.group, d.label, d.current, d.imported};
    co_return co_await showImportOverwriteDialog(std::move(rows));
}

} // namespace

namespace {

Session sessionOf(const DiveEditorServices &services) {
    return services.session ? services.session() : Session();
}

// The computer import sheet for one dive: its chosen dive with the dump, or a bare profile.
QCoro::Task<std::optional<DiveComputerImport>> showComputerImportIntoDive(DiveEditorServices services) {
    const std::optional<ComputerImportResult> result =
        co_await showComputerImportSheet(services.api, sessionOf(services), 1);
    if (!result) co_return std::nullopt;
    DiveComputerImport chosen;
    chosen.direct = result->direct;
    chosen.dump = result->dump;
    chosen.candidate = result->candidate;
    co_return chosen;
}

// The pending dump attached to the written dive, and its fingerprint kept so that a later
// import knows the dive: one step, so the second follows the first whatever became of the
// editor. The client outlives it.
QCoro::Task<> attachAndRemember(HttpPelarvindeApi *api, QString token, QString diveId, QByteArray dump,
                                qint64 index, QString kind) {
    // The attach is awaited first, so if it throws, the fingerprint is not kept for a dump that
    // was not attached. The arguments are copies in the coroutine's own frame, apart from the
    // client pointer.
    co_await api->attachDiveImport(token, diveId, dump, index, kind);
    co_await rememberImportedDive(dump, int(index));
}

// A profile sheet in a keyboard sheet over a dimmed window, owning its state.
RouteSpec profileSheet(const QString &typeName, const QString &stateProperty, QObject *state,
                       const QString &key, double heightFactor) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.properties.insert(stateProperty, QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = key;
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = heightFactor;
    return routeSpec;
}

QCoro::Task<> showProfileViewer(DiveEditorServices services, DiveProfileViewerState::Options options) {
    auto *state = new DiveProfileViewerState(services.api, sessionOf(services), std::move(options));
    // The load runs detached, so the sheet opens without waiting for the profile data. The state
    // is handed to the route as its owned state and is not deleted here.
    runDetached(state->load(), "profile viewer load");
    co_await showRoute(profileSheet(QStringLiteral("DiveProfileViewerRoute"), QStringLiteral("viewerState"),
                                    state, QStringLiteral("dive-profile-viewer-route"), 0.82));
}

// The table sheet; the edited profile once applied, nothing when closed otherwise.
QCoro::Task<std::optional<DiveProfile>> showProfileTable(DiveProfile profile, bool imperial, bool fahrenheit,
                                                         bool readOnly) {
    auto *state = new DiveProfileTableState(std::move(profile), imperial, fahrenheit, readOnly);
    // The result is shared with the handler instead of being read from the state, because the
    // state belongs to the route and may be gone when showRoute returns. It stays empty unless the
    // table emits applied.
    auto outcome = std::make_shared<std::optional<DiveProfile>>();
    QObject::connect(state, &DiveProfileTableState::applied, state,
                     [outcome](const DiveProfile &edited) { *outcome = edited; });
    co_await showRoute(profileSheet(QStringLiteral("DiveProfileTableRoute"), QStringLiteral("tableState"),
                                    state, QStringLiteral("dive-profile-table-route"), 0.92));
    co_return *outcome;
}

} // namespace

DiveProfileSection::DiveProfileSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services)) {
    // The defaults open the real pickers, sheets and dialogs. Each of these six hooks is checked
    // before it is called, so an empty one ends or skips its step instead of throwing.
    pickDumpFile = [] {
        return pickPlatformFiles({QStringLiteral("json"), QStringLiteral("htm"), QStringLiteral("html")},
                                 true);
    };
    pickCandidate = [](QList<ImportCandidate> candidates) {
        return pickOneImportCandidate(std::move(candidates));
    };
    askImportOverwrite = [](QList<DiveImportDiff> diffs) {
        return askProfileImportOverwrite(std::move(diffs));
    };
    openComputerImport = [this] { return showComputerImportIntoDive(m_services); };
    showViewer = [this](DiveProfileViewerState::Options options) {
        runDetached(showProfileViewer(m_services, std::move(options)), "profile viewer");
    };
    showTable = [this](DiveProfile profile, bool readOnly) {
        return showProfileTable(std::move(profile), m_context.imperial, m_context.fahrenheit, readOnly);
    };
}

// An empty string stands for both no session and no access token. Loading, deleting and previewing
// test for it before they call the service.
QString DiveProfileSection::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

// A new dive gives no id here even when the context carries one. Code that must reach a dive first
// saved in this editor reads m_context.diveId itself, as confirmDeleteProfile does.
std::optional<QString> DiveProfileSection::existingDiveId() const {
    if (m_context.isNew) return std::nullopt;
    return m_context.diveId;
}

void DiveProfileSection::setContext(const DiveEditorContext &context) {
    // This is a reference to the member, so the comparison has to come before the assignment
    // below; after it, both sides would be equal and no change would be reported.
    const DiveEditorContext &c = m_context;
    // The editor calls this on every change of its form; only a real change is news.
    const bool same = c.imperial == context.imperial && c.fahrenheit == context.fahrenheit &&
                      c.logLevel == context.logLevel && c.isNew == context.isNew &&
                      c.stored == context.stored && c.readOnly == context.readOnly &&
                      c.offline == context.offline && c.diveId == context.diveId;
    m_context = context;
    if (!same) Q_EMIT changed();
}

void DiveProfileSection::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    Q_EMIT changed();
}

void DiveProfileSection::touch() {
    Q_EMIT changed();
}

// The stored flag counts only while no profiles are held, since setProfilesNow derives the same
// flag from the profiles themselves. A missing flag, or one that is not a boolean, leaves the
// present value alone.
void DiveProfileSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    m_context = context;
    if (dive.is_object() && dive.contains("has_profile") && dive["has_profile"].is_boolean() &&
        m_profiles.isEmpty())
        m_hasProfile = dive["has_profile"].get<bool>();
    touch();
}

// The pending dump is represented by its byte count, such as "2048", and by "null" when there is
// none, so that taking or dropping a dump changes the entry.
void DiveProfileSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    snapshot.insert(QStringLiteral("import"),
                    m_pendingDump ? QString::number(m_pendingDump->size()) : QStringLiteral("null"));
}

// Profiles are not part of the draft: they go to the service by calls of their own in afterWrite,
// which need the id of the written dive.
void DiveProfileSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    Q_UNUSED(draft);
    Q_UNUSED(context);
}

// The stored index may outlive a longer list, so it is clamped on reading: a stored 5 with two
// profiles gives 1. An empty list gives 0, which must not be used to index it.
int DiveProfileSection::profileIndex() const {
    if (m_profiles.isEmpty()) return 0;
    return std::clamp(m_profileIndex, 0, int(m_profiles.size()) - 1);
}

void DiveProfileSection::setProfileIndex(int index) {
    if (index == m_profileIndex) return;
    m_profileIndex = index;
    touch();
}

QVariant DiveProfileSection::profilesValue() const {
    return QVariant::fromValue(m_profiles);
}

QString DiveProfileSection::title() const {
    if (m_profiles.isEmpty()) return UiCopy::t(QStringLiteral("computerProfile"));
    const auto &label = m_profiles[profileIndex()].label;
    return label && !label->isEmpty() ? *label : UiCopy::t(QStringLiteral("computerProfile"));
}

QString DiveProfileSection::subtitle() const {
    if (m_samples < 1) return UiCopy::t(QStringLiteral("hasDepthCurve"));
    return UiCopy::t(QStringLiteral("profileSamples"),
                     {{QStringLiteral("count"), QString::number(m_samples)}});
}

// Replaces the profiles with the sample total and the flag derived from them. It neither signals
// nor changes m_dirty or the chosen index, so the caller calls touch() and must see that the dirty
// marks still fit the new list.
void DiveProfileSection::setProfilesNow(QList<DiveProfile> profiles) {
    m_profiles = std::move(profiles);
    m_samples = 0;
    for (const DiveProfile &p : std::as_const(m_profiles))
        m_samples += p.sampleCount;
    m_hasProfile = !m_profiles.isEmpty();
}

// The pending dump and the dirty marks go too; otherwise the next afterWrite would send the
// removed profile again.
void DiveProfileSection::clearProfiles() {
    m_hasProfile = false;
    m_samples = 0;
    m_profiles.clear();
    m_dirty.clear();
    m_pendingDump.reset();
}

// Shows cached profiles at once and asks the service only when they are missing or no longer
// fresh. Without a token the cached ones are what remains on the form.
QCoro::Task<> DiveProfileSection::loadProfiles(QString diveId) {
    if (!m_services.api) co_return;
    auto &bucket = detailCacheFor(*m_services.api).diveProfiles;
    if (const auto cached = bucket.get(diveId); cached && existingDiveId() == diveId) {
        setProfilesNow(*cached);
        touch();
        if (bucket.isFresh(diveId)) co_return;
    }
    const QString tok = token();
    if (tok.isEmpty()) co_return;
    QCoro::Task<QList<DiveProfile>> listing = m_services.api->listDiveProfiles(tok, diveId);
    std::function<void(QList<DiveProfile>)> take = [this, diveId](QList<DiveProfile> answer) {
        // The editor may have moved to another dive while the listing was under way; such a late
        // answer is neither cached nor shown.
        if (existingDiveId() != diveId) return;
        // The cache takes the answer before the test for edits, so it is renewed even when the
        // form keeps the diver's own version.
        detailCacheFor(*m_services.api).diveProfiles.put(diveId, answer);
        // The diver's edits stay on the form.
        if (!m_dirty.isEmpty()) return;
        setProfilesNow(std::move(answer));
        touch();
    };
    // Unreached, the profiles shown stay.
    (void)co_await load(m_profilesLane, std::move(listing), std::move(take));
}

void DiveProfileSection::openProfileViewer() {
    // A stored dive may be opened before its profiles are here, since the options carry its id.
    // With neither profiles nor a stored id there is nothing to show.
    if (m_profiles.isEmpty() && !existingDiveId()) return;
    if (showViewer) showViewer(viewerOptions());
}

DiveProfileViewerState::Options DiveProfileSection::viewerOptions() const {
    DiveProfileViewerState::Options options;
    options.diveId = existingDiveId();
    options.profiles = m_profiles;
    const QString site = fields().siteQuery.trimmed();
    options.title = site.isEmpty() ? l10n::t("diveProfile") : site;
    options.fahrenheit = m_context.fahrenheit;
    options.professional = professional();
    // Without the hook the tissue model and the oxygen fraction keep the defaults of Options.
    if (viewerGas) {
        const ViewerGas gas = viewerGas();
        options.tissueModel = gas.tissueModel;
        options.o2Fraction = gas.o2Fraction;
    }
    return options;
}

void DiveProfileSection::openProfileTable() {
    runDetached(openProfileTableTask(), "profile table");
}

void DiveProfileSection::deleteProfile() {
    runDetached(confirmDeleteProfile(), "profile delete");
}

void DiveProfileSection::importComputerDump() {
    runDetached(importComputerDumpTask(), "computer import");
}

void DiveProfileSection::importProfileFile() {
    runDetached(importProfileFileTask(), "profile file");
}

QCoro::Task<> DiveProfileSection::openProfileTableTask() {
    if (m_profiles.isEmpty() || !showTable) co_return;
    // Index and profile are copied before the first wait, because a listing that arrives meanwhile
    // may replace m_profiles. The index is checked against the list again before the edit is
    // stored.
    const int index = profileIndex();
    DiveProfile profile = m_profiles[index];
    bool readOnly = m_context.readOnly;
    // The full profile is fetched just for an editable, thinned one that is still as the service
    // gave it. With a pending dump or a dirty mark the form holds newer data, which a fetch would
    // hide from the table.
    if (!readOnly && profile.downsampled && !m_pendingDump && !m_dirty.contains(index)) {
        std::optional<DiveProfile> full;
        const QString tok = token();
        const auto dive = existingDiveId();
        if (!tok.isEmpty() && dive && m_services.api) {
            bool answered = false;
            QCoro::Task<std::optional<DiveProfile>> fetching =
                m_services.api->getDiveProfile(tok, profile.computerId, *dive);
            std::function<void(std::optional<DiveProfile>)> keep =
                [&full, &answered](std::optional<DiveProfile> p) {
                    answered = true;
                    full = std::move(p);
                };
            // Unreached, the thinned profile opens to be read only.
            RunStyle quiet{false, nullptr, [&answered](const QString &) { answered = true; }};
            (void)co_await act(std::move(fetching), std::move(keep), std::move(quiet));
            // Both success and failure set the flag. If it is still false, the call ended without
            // reporting to either handler, and no table is opened.
            if (!answered) co_return;
        }
        // A thinned profile is never edited and written back in place of the full one.
        if (full && !full->points.isEmpty())
            profile = *full;
        else
            readOnly = true;
    }
    QCoro::Task<std::optional<DiveProfile>> showing = showTable(profile, readOnly);
    const std::optional<std::optional<DiveProfile>> edited = co_await whileOpen(std::move(showing));
    // The outer value is missing when whileOpen brought no answer, the inner one when the table
    // was closed without applying. A result from a read-only table is dropped as well.
    if (!edited || !*edited || readOnly) co_return;
    QList<DiveProfile> copy = m_profiles;
    if (index >= copy.size()) co_return;
    copy[index] = **edited;
    // With a pending dump the edit is written into the dump below and travels with it; a dirty
    // mark is for a profile that afterWrite must put on its own.
    if (!m_pendingDump) m_dirty.insert(index);
    setProfilesNow(copy);
    m_hasProfile = true;
    // The empty fill says that no imported values come first, so the form gets just what
    // profileGapFill finds for the edited curve.
    fillGapsFromProfile(**edited, DiveImportFill{});
    if (m_pendingDump) m_pendingDump = rewriteDumpSamples(*m_pendingDump, m_dumpIndex, **edited);
    touch();
}

QCoro::Task<> DiveProfileSection::confirmDeleteProfile() {
    EditorQuestion::Ask ask;
    ask.key = QStringLiteral("dive-profile-delete-confirm");
    ask.retext = [](EditorQuestion::Ask &a) {
        a.title = UiCopy::t(QStringLiteral("deleteProfileQ"));
        a.text = UiCopy::t(QStringLiteral("deleteProfileBody"));
        a.confirmText = UiCopy::t(QStringLiteral("delete"));
        a.cancelText = UiCopy::t(QStringLiteral("cancel"));
    };
    QCoro::Task<std::optional<bool>> asking = m_question.ask(ask);
    const std::optional<std::optional<bool>> yes = co_await whileOpen(std::move(asking));
    // A dialog closed without a choice counts as a no, just as an outer value that is missing.
    if (!yes || !yes->value_or(false)) co_return;
    // A dive first saved in this editor has no stored id of the page, but its profile is
    // on the service all the same: it is deleted there too.
    const std::optional<QString> dive = m_context.diveId;
    const QString tok = token();
    // Without an id, a token or a client no request can be made, so the profile is removed from
    // the form alone.
    if (!dive || tok.isEmpty() || !m_services.api) {
        clearProfiles();
        touch();
        co_return;
    }
    // The section counts as saving for the length of the request. Both handlers below must reset
    // this, or it would stay in that state after the answer.
    m_saving = true;
    withdrawMessage();
    touch();
    QCoro::Task<> removing = m_services.api->deleteDiveProfile(tok, *dive);
    const QString removedDive = *dive;
    std::function<void()> removed = [this, removedDive] {
        // The cached listing must go as well, or the next loadProfiles would put the deleted
        // profiles back on the form.
        detailCacheFor(*m_services.api).diveProfiles.invalidate(removedDive);
        clearProfiles();
        m_saving = false;
        touch();
    };
    // On failure the profiles stay on the form, since they are cleared in the success handler and
    // not before the request.
    RunStyle inMessage{false, nullptr, [this](const QString &text) {
                           m_saving = false;
                           touch();
                           say(text);
                       }};
    const bool done = co_await act(std::move(removing), std::move(removed), std::move(inMessage));
    Q_UNUSED(done);
}

DiveImportFields DiveProfileSection::fields() const {
    DiveImportFields f = currentFields ? currentFields() : DiveImportFields{};
    return f;
}

// Merges the values of an import with those read off the profile, then hands them to the form in
// one go. If the form has no minutes and the import brings "45", the copy f already says "45" when
// profileGapFill judges it, so the import's value is what counts as present.
void DiveProfileSection::fillGapsFromProfile(const DiveProfile &profile, DiveImportFill fill) {
    DiveImportFields f = fields();
    // The gaps are judged after the import's own values were written.
    const auto after = [](QString &field, const std::optional<QString> &value) {
        if (value) field = *value;
    };
    after(f.minutes, fill.minutes);
    after(f.depth, fill.depth);
    after(f.meanDepth, fill.meanDepth);
    after(f.stop, fill.stop);
    // The form may have fewer tanks than the import. A tank beyond them is left out of this copy
    // but stays in the fill that is passed on.
    for (const DiveImportTankFill &t : std::as_const(fill.tanks))
        if (t.index >= 0 && t.index < f.tanks.size()) f.tanks[t.index] = t.texts;
    mergeImportFill(fill, profileGapFill(profile, f));
    // With nothing to write, neither the form nor the listeners of importFilled are disturbed.
    if (fill.isEmpty()) return;
    if (applyFill) applyFill(fill);
    Q_EMIT importFilled(fill);
}

// The caller sets m_pendingDump and m_dumpIndex first, because the profile is read from them here.
// The groups say which of the candidate's values may be taken.
void DiveProfileSection::applyImportDraft(const ImportCandidate &candidate, const QSet<QString> &groups) {
    const DiveImportFill fill = importDraftFill(candidate, groups, fields());
    // Cylinders alone count as imported data, but a profile needs samples. These values come from
    // the candidate and are replaced below when the dump itself yields a profile.
    if (candidate.sampleCount > 0 || !candidate.cylinders.isEmpty()) {
        m_importedData = true;
        m_hasProfile = candidate.sampleCount > 0;
        m_samples = candidate.sampleCount;
    }
    std::optional<DiveProfile> profile;
    if (m_pendingDump) profile = profileFromLibdcDump(*m_pendingDump, m_dumpIndex, candidate.computerModel);
    if (profile) {
        m_profiles = {*profile};
        m_dirty.clear();
        m_profileIndex = 0;
        m_hasProfile = true;
        m_samples = profile->sampleCount;
        // The fill is applied once on either path: here together with the gaps filled from the
        // profile, in the other branch as it stands.
        fillGapsFromProfile(*profile, fill);
    } else {
        if (applyFill) applyFill(fill);
        Q_EMIT importFilled(fill);
    }
    touch();
}

// Takes a dump as a bare profile, without a candidate's values. The profile is read before a
// member is changed, so an unreadable dump leaves the form and an earlier pending dump as they
// were.
void DiveProfileSection::applyProfileOnly(const QByteArray &dumpIn, const std::optional<QString> &label) {
    const QByteArray dump = ensureDumpStarted(dumpIn, fields().started);
    const std::optional<DiveProfile> profile = profileFromLibdcDump(dump, 0, label);
    if (!profile) {
        say(UiCopy::t(QStringLiteral("errProfileFile")));
        return;
    }
    m_pendingDump = dump;
    m_dumpIndex = 0;
    m_importSource = QStringLiteral("libdivecomputer");
    // The one profile replaces the whole list, so the dirty marks and the chosen index, which
    // refer to places in the old list, are reset with it.
    m_profiles = {*profile};
    m_dirty.clear();
    m_profileIndex = 0;
    m_hasProfile = true;
    m_samples = profile->sampleCount;
    m_importedData = true;
    DiveImportFill fill;
    fill.importedData = true;
    fillGapsFromProfile(*profile, fill);
    touch();
}

QCoro::Task<> DiveProfileSection::importComputerDumpTask() {
    if (!openComputerImport || !importEnabled()) co_return;
    // This stays set while the sheet is open and is reset by either handler: keep when the sheet
    // returns, with or without a choice, and inMessage when it fails.
    m_importing = true;
    // A new import: what stopped the last one is no longer news.
    withdrawMessage();
    touch();
    std::optional<DiveComputerImport> result;
    QCoro::Task<std::optional<DiveComputerImport>> importing = openComputerImport();
    std::function<void(std::optional<DiveComputerImport>)> keep =
        [this, &result](std::optional<DiveComputerImport> r) {
            m_importing = false;
            result = std::move(r);
            touch();
        };
    RunStyle failing = inMessage();
    const bool returned = co_await act(std::move(importing), std::move(keep), std::move(failing));
    if (!returned || !result) co_return;
    // A direct result with a dump is taken as a bare profile. Any other result needs a candidate,
    // and without one the import ends with the form unchanged.
    if (result->direct && result->dump) {
        applyProfileOnly(*result->dump, std::nullopt);
        co_return;
    }
    if (!result->candidate) co_return;
    const ImportCandidate candidate = *result->candidate;
    const std::optional<QSet<QString>> groups = co_await groupsToTake(candidate);
    if (!groups) co_return;
    // The members are set after the last question, so an import given up there keeps an earlier
    // pending dump. They must be in place before applyImportDraft reads them.
    m_pendingDump = result->dump;
    m_dumpIndex = candidate.index;
    m_importSource = QStringLiteral("libdivecomputer");
    applyImportDraft(candidate, *groups);
}

// Asks which groups of values may overwrite the form. If nothing differs, all groups are taken
// without a question. No set means that the import is to be given up: the dialog was cancelled, no
// answer came or there is no hook to ask with.
QCoro::Task<std::optional<QSet<QString>>> DiveProfileSection::groupsToTake(ImportCandidate candidate) {
    const QList<DiveImportDiff> diffs = importDiffs(candidate, fields());
    const QSet<QString> all(diveImportGroups().cbegin(), diveImportGroups().cend());
    if (diffs.isEmpty()) co_return all;
    if (!askImportOverwrite) co_return std::nullopt;
    QCoro::Task<std::optional<QSet<QString>>> asking = askImportOverwrite(diffs);
    const std::optional<std::optional<QSet<QString>>> chosen = co_await whileOpen(std::move(asking));
    if (!chosen) co_return std::nullopt;
    co_return *chosen;
}

// Failure handling shared by both imports: the importing state ends before the text is shown, so a
// failed import can be started again.
ScreenState::RunStyle DiveProfileSection::inMessage() {
    return RunStyle{false, nullptr, [this](const QString &text) {
                        m_importing = false;
                        touch();
                        say(text);
                    }};
}

// The text is remembered so that withdrawMessage can name the very message to take back.
void DiveProfileSection::say(const QString &text) {
    m_said = text;
    Q_EMIT message(text);
}

void DiveProfileSection::withdrawMessage() {
    if (m_said.isEmpty()) return;
    // The exchange empties m_said before the signal goes out, so a second call, or one made from a
    // handler, withdraws nothing twice.
    Q_EMIT messageWithdrawn(std::exchange(m_said, QString()));
}

QCoro::Task<> DiveProfileSection::importProfileFileTask() {
    if (!pickDumpFile || !importEnabled()) co_return;
    // The hold covers the file picker alone and is released as soon as the picker is done, before
    // the file is read and the later questions are asked. If it cannot be had, the import does not
    // start.
    EditorFileDialogGuard::Hold dialog = fileDialogs().hold();
    if (!dialog) co_return;
    withdrawMessage();
    touch();
    std::optional<PlatformFile> file;
    QCoro::Task<std::optional<PlatformFile>> picking = pickDumpFile();
    std::function<void(std::optional<PlatformFile>)> keep = [&file](std::optional<PlatformFile> f) {
        file = std::move(f);
    };
    RunStyle failing = inMessage();
    const bool picked = co_await act(std::move(picking), std::move(keep), std::move(failing));
    dialog.release();
    if (!picked || !file || !file->bytes) co_return;
    const QByteArray bytes = *file->bytes;
    std::optional<QByteArray> dump;
    bool full = false;
    // Two formats are told apart by content and not by file name. The HTM kind becomes a bare
    // profile at once, while a JSON dump may describe a whole dive and is offered to the service
    // first. Other content leaves dump empty and ends in the error text.
    if (looksLikePelarvindeHtmProfile(bytes)) {
        dump = pelarvindeHtmToLibdcDump(bytes);
    } else if (looksLikeLibdcJson(bytes)) {
        dump = enrichLibdcDump(bytes);
        full = true;
    }
    if (!dump) {
        say(UiCopy::t(QStringLiteral("errProfileFile")));
        co_return;
    }
    if (full) {
        QCoro::Task<bool> asDive = importProfileAsDive(*dump, file->name);
        const std::optional<bool> handled = co_await whileOpen(std::move(asDive));
        // True means that the file was dealt with or given up, and no value that no answer came.
        // Only false goes on to take the dump as a bare profile.
        if (!handled || *handled) co_return;
    }
    // The question comes up only when profiles are on the form, since applyProfileOnly replaces
    // the whole list.
    if (m_hasProfile && !m_profiles.isEmpty()) {
        EditorQuestion::Ask ask;
        ask.key = QStringLiteral("profile-replace-dialog");
        ask.retext = [](EditorQuestion::Ask &a) {
            a.title = UiCopy::t(QStringLiteral("profileReplaceTitle"));
            a.text = UiCopy::t(QStringLiteral("profileReplaceBody"));
            a.confirmText = UiCopy::t(QStringLiteral("profileReplaceOk"));
            a.cancelText = UiCopy::t(QStringLiteral("cancel"));
        };
        ask.confirmKey = QStringLiteral("profile-replace-ok");
        ask.cancelKey = QStringLiteral("profile-replace-cancel");
        QCoro::Task<std::optional<bool>> asking = m_question.ask(ask);
        const std::optional<std::optional<bool>> yes = co_await whileOpen(std::move(asking));
        if (!yes || !yes->value_or(false)) co_return;
    }
    applyProfileOnly(*dump, file->name);
}

// Tries the dump as a complete dive through the service's preview. False asks the caller to take
// it as a bare profile; true ends the import, whether values were applied or the diver gave up.
QCoro::Task<bool> DiveProfileSection::importProfileAsDive(QByteArray dumpIn, QString fileName) {
    const QString tok = token();
    if (tok.isEmpty() || !m_services.api) co_return false;
    const QByteArray dump = ensureDumpStarted(dumpIn, fields().started);
    QList<ImportCandidate> candidates;
    // Two flags separate three outcomes. A preview sets both, a failure sets just answered and
    // leads to the bare profile, and a call that reports neither way leaves both false and ends
    // the import.
    bool answered = false;
    bool previewed = false;
    QCoro::Task<QList<ImportCandidate>> previewing = m_services.api->previewImport(
        tok, dump, libdcPreviewName(fileName), QStringLiteral("libdivecomputer"));
    std::function<void(QList<ImportCandidate>)> keep = [&](QList<ImportCandidate> listed) {
        answered = previewed = true;
        candidates = std::move(listed);
    };
    // A dump the service does not read as a dive is taken as a bare profile.
    RunStyle quiet{false, nullptr, [&answered](const QString &) { answered = true; }};
    (void)co_await act(std::move(previewing), std::move(keep), std::move(quiet));
    if (!answered) co_return true;
    if (!previewed || candidates.isEmpty()) co_return false;
    // A single candidate needs no question. With several, the picked index is looked up among
    // their own indexes: for candidates numbered 3 and 7, a pick of 7 selects the second.
    ImportCandidate candidate = candidates.first();
    if (candidates.size() > 1) {
        if (!pickCandidate) co_return true;
        QCoro::Task<std::optional<qint64>> picking = pickCandidate(candidates);
        const std::optional<std::optional<qint64>> picked = co_await whileOpen(std::move(picking));
        if (!picked || !*picked) co_return true;
        for (const ImportCandidate &c : std::as_const(candidates))
            if (c.index == **picked) {
                candidate = c;
                break;
            }
    }
    const std::optional<QSet<QString>> groups = co_await groupsToTake(candidate);
    if (!groups) co_return true;
    // As in the computer import, these are set after the last question and before
    // applyImportDraft, which reads the profile at m_dumpIndex from this dump.
    m_pendingDump = dump;
    m_dumpIndex = candidate.index;
    m_importSource = QStringLiteral("libdivecomputer");
    applyImportDraft(candidate, *groups);
    co_return true;
}

// Sends what the editor could not send before the dive had an id: the pending dump or, without
// one, the edited profiles. The result is empty on every path.
QCoro::Task<std::optional<QString>> DiveProfileSection::afterWrite(DiveEditorContext context) {
    if (!context.diveId || !m_services.api) co_return std::nullopt;
    // The client outlives the section, which may go while a write waits.
    HttpPelarvindeApi *api = m_services.api;
    const QString diveId = *context.diveId;
    const QString tok = token();
    if (m_pendingDump && !m_pendingDump->isEmpty()) {
        QCoro::Task<> attaching =
            attachAndRemember(api, tok, diveId, *m_pendingDump, m_dumpIndex, m_importSource);
        // If the wait was cut short the section may be gone, so no member is touched after it. The
        // attach has its own copies of what it needs.
        if (!co_await whileOpen(std::move(attaching))) co_return std::nullopt;
        m_pendingDump.reset();
        // Table edits made since the import are already in the dump, so the dirty marks need no
        // writes of their own.
        m_dirty.clear();
        touch();
        co_return std::nullopt;
    }
    // A sorted copy is walked because the loop removes marks from m_dirty, and a QSet has no fixed
    // order: marks on 2 and 0 are written as 0, then 2.
    QList<int> dirty(m_dirty.cbegin(), m_dirty.cend());
    std::sort(dirty.begin(), dirty.end());
    for (const int index : std::as_const(dirty)) {
        // A mark may point past the end of a list that has become shorter; there is no profile to
        // send for it.
        if (index >= m_profiles.size()) continue;
        const DiveProfile profile = m_profiles[index];
        QCoro::Task<DiveProfile> putting =
            api->putDiveProfile(tok, profile.computerId, diveId, profile.points);
        // Stopping here leaves this mark and the later ones in place, and the code after the loop
        // uses locals alone, as the section may no longer exist.
        if (!co_await whileOpen(std::move(putting))) break;
        m_dirty.remove(index);
    }
    // The cached listing is dropped even if the loop stopped early, because some profiles may have
    // been written by then.
    if (!dirty.isEmpty()) detailCacheFor(*api).diveProfiles.invalidate(diveId);
    co_return std::nullopt;
}
