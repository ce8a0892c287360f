/*
 * Holds the form state of the dive editor for new, stored and read-only dives, and opens the page
 * that shows it. An opening page takes its seed, shows a cached copy if there is one, then loads
 * the dive and its preview and finally the lists of its sections. A load carries a generation
 * number that isLiveLoad compares after waits, so a superseded load stops writing. Loaded values
 * go in through hydrate(), which keeps them from counting as the diver's edits. Saving checks the
 * form, refreshes the preview, lets sections create their records, then sends a create or a patch
 * of what changed.
 */
#include "features/dive_edit/newdivepagestate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "api/httptransport.h"
#include "api/media/mediaurls.h"
#include "api/media/withtimeout.h"
#include "api/records/apiexception.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "api/sharedtask.h"
#include "data/dateformat.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dive_edit/editormediasection.h"
#include "features/dive_edit/surfaceinterval.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/signalwait.h"
#include "root/logbookprefsscope.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/editing/normedittext.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QImage>
#include <QLocale>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

using namespace std::chrono_literals;
using l10n::t;

namespace {

// Only the newest editor of a step host loads; every stepped editor takes a ticket.
quint64 s_latestStepHydration = 0;

// The injected clock wins over the platform's. The opening minute and the delays of 200, 500 and
// 700 ms all go through here, so a caller that passes a clock controls them.
const platform::Clock &editorClock(const DiveEditorServices &services) {
    return services.clock ? *services.clock : platform::clock();
}

// Resumes after `ms` on the clock, or at once when `context` goes.
QCoro::Task<> editorSleep(const platform::Clock *clock, qint64 ms, QObject *context) {
    // The token is a child of the context, so it is destroyed either by the timer or together with
    // the context. One signal, destroyed, therefore covers both ways to wake up.
    QPointer<QObject> token = new QObject(context);
    QObject *raw = token.data();
    clock->callAfter(ms, raw, [raw] { delete raw; });
    // A clock that runs its callback at once has already deleted the token here. Waiting for its
    // destroyed signal would then never end, hence the check.
    if (token) co_await platform::nextSignal(raw, &QObject::destroyed);
}

// Rounds halves away from zero: 89 s gives 1, 90 s gives 2 and 2730 s (45.5 min) gives 46. The
// text shown can thus differ from the stored seconds, which is why applyCoreStored keeps the exact
// value beside it.
qint64 roundedMinutes(qint64 seconds) {
    return qint64(std::llround(double(seconds) / 60.0));
}

QString optionalText(const std::optional<QString> &value) {
    return value.value_or(QString());
}

} // namespace

NewDivePageState::NewDivePageState(DiveEditorServices services, NewDivePageOptions options, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_options(std::move(options)) {
    // Seconds and milliseconds are cut off on the next line, because the form works in whole
    // minutes and setStartedAt compares at that precision.
    m_startedAt = QDateTime::fromMSecsSinceEpoch(editorClock(m_services).nowMs()).toLocalTime();
    m_startedAt.setTime(QTime(m_startedAt.time().hour(), m_startedAt.time().minute()));
    // Sections must exist before the lookup of "media" and before the baseline is taken, since
    // editSnapshot asks every installed section for its part.
    installSections();
    if (auto *media = sectionNamed(QStringLiteral("media")))
        connect(media, &DiveEditorSection::changed, this, &NewDivePageState::updateHero);
    initFromOptions();
    // Taken after the seed has been applied, so that values the page opened with do not read as
    // unsaved edits.
    captureEditBaseline();
    // Only a page opened among several dives gets a stepper. Its callbacks hold a guarded pointer,
    // as the host can outlive this state: stepping replaces the state and keeps the host.
    if (m_options.stepHost) {
        StepActions actions;
        QPointer<NewDivePageState> self(this);
        actions.editorShown = [self] { return self && !self->isClosed(); };
        actions.saving = [self] { return self && self->m_saving; };
        actions.hasUnsavedEdits = [self] { return self && self->hasUnsavedEdits(); };
        actions.askUnsaved = [] {
            return showEditorStepUnsavedDialog(QStringLiteral("diveStepUnsavedBody"), QStringLiteral("dive"));
        };
        actions.save = [self]() -> QCoro::Task<bool> { return self->stepSave(); };
        m_stepper = new EditorStepper(m_options.stepHost, std::move(actions), this);
    }
}

NewDivePageState::~NewDivePageState() {
    // Raising the generation makes isLiveLoad false for any load still waiting. The coroutines
    // also test their guarded pointer before touching members, because by then the object may be
    // gone.
    ++m_loadGeneration;
    close();
}

// Registers a section under a name that sectionNamed looks up later. The order of the calls
// matters: loading lists, applying a stored dive, writing the draft and the follow-ups of a save
// walk the sections in this order.
void NewDivePageState::addSection(const QString &name, DiveEditorSection *section) {
    if (!section) return;
    // A section that already has a parent keeps it, so ownership is taken only of those that have
    // none.
    if (!section->parent()) section->setParent(this);
    // A guarded pointer is stored, so a section deleted elsewhere reads as null. That is why the
    // loops over m_sections test entry.second before using it.
    m_sections.append({name, QPointer<DiveEditorSection>(section)});
    connect(section, &DiveEditorSection::changed, this, &NewDivePageState::sectionChanged);
}

QObject *NewDivePageState::section(const QString &name) const {
    return sectionNamed(name);
}

// Returns the first entry with that name, so a second section under the same name would be reached
// by the loops but not by lookup. The result is null for an unknown name or a deleted section.
DiveEditorSection *NewDivePageState::sectionNamed(const QString &name) const {
    for (const auto &entry : m_sections)
        if (entry.first == name) return entry.second.data();
    return nullptr;
}

QStringList NewDivePageState::sectionNames() const {
    QStringList names;
    for (const auto &entry : m_sections)
        names << entry.first;
    return names;
}

// Built afresh on each call from the current level, units and link state. Take it after changing
// one of those, or the sections are handed the old values.
DiveEditorContext NewDivePageState::context() const {
    DiveEditorContext c;
    c.imperial = imperial();
    c.fahrenheit = fahrenheit();
    c.logLevel = m_logLevel;
    c.isNew = !isEditing();
    c.diveId = editorDiveId();
    // Follows editorDiveId, so it turns true once a new page has created its dive, even though the
    // page was not opened on a stored one.
    c.stored = c.diveId.has_value();
    c.readOnly = m_options.readOnly;
    c.offline = offlineNow();
    return c;
}

void NewDivePageState::sectionChanged() {
    Q_EMIT formChanged();
}

// ---- Opening -------------------------------------------------------------------------

void NewDivePageState::initFromOptions() {
    const auto &seed = m_options.seed;
    // Without a seed the current minute set by the constructor stays as the start.
    if (!seed) return;
    m_startedAt = seed->startedAt.toLocal().toDateTime();
    // Remembered as the start that belongs to the stored number. displayNumber shows that number
    // while the start stays within a minute of it.
    m_loadedStartedAt = m_startedAt;
    m_storedNumber = seed->number;
    m_visibility = seed->visibility;
    m_heartCount = seed->heartCount;
    m_hearted = seed->hearted;
    // The seed carries metres and the field holds text in the entry unit, so the depth is
    // converted before it is formatted. An absent depth or duration leaves its field as it was.
    if (seed->maxDepthM)
        m_depth = formatInputDecimal(imperial() ? *seed->maxDepthM * kFeetPerMetre : *seed->maxDepthM);
    if (seed->durationS) m_minutes = QString::number(roundedMinutes(*seed->durationS));
    if (seed->notes) m_notes = *seed->notes;
}

QString NewDivePageState::pageKey() const {
    if (m_options.readOnly) return QStringLiteral("view-dive-page");
    return isEditing() ? QStringLiteral("edit-dive-page") : QStringLiteral("new-dive-page");
}

QString NewDivePageState::titleKey() const {
    if (m_options.readOnly) return QStringLiteral("viewDive");
    return isEditing() ? QStringLiteral("editDive") : QStringLiteral("newDive");
}

// Stepping is blocked during a save, because a step replaces this state by another one while the
// save still works on it.
bool NewDivePageState::stepUpEnabled() const {
    return m_options.stepHost && m_options.stepHost->hasPrevious() && !m_saving;
}

bool NewDivePageState::stepDownEnabled() const {
    return m_options.stepHost && m_options.stepHost->hasNext() && !m_saving;
}

// ---- Chrome --------------------------------------------------------------------------

QString NewDivePageState::loadChromeKey() const {
    // The first match wins: a save hides the loading of the dive, and that hides the loading of
    // the lists.
    if (m_saving) return QStringLiteral("dive-saving");
    if (m_loading) return QStringLiteral("dive-hydrating");
    return QStringLiteral("dive-lists-loading");
}

bool NewDivePageState::loadFailed() const {
    // A failed load counts only while no stored copy has been shown, cached or fresh. A seed
    // marked pending is exempt, and save() makes the same exception, so such a dive can be edited
    // without a loaded copy.
    return isEditing() && !m_storedCopyApplied && !m_loading && !(m_options.seed && m_options.seed->pending);
}

QString NewDivePageState::loadFailedBodyKey() const {
    // 401 is the HTTP status for a missing or expired sign-in, so the text speaks of the session.
    // Any other status, including the 0 used when there is none, gets the general text.
    return m_loadErrorStatus == 401 ? QStringLiteral("diveLoadFailedSession")
                                    : QStringLiteral("diveLoadFailedBody");
}

QString NewDivePageState::offlineCopyBodyKey() const {
    return hasUnsavedEdits() ? QStringLiteral("diveOfflineCopyEdited")
                             : QStringLiteral("diveOfflineCopyBody");
}

void NewDivePageState::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT chromeChanged();
}

void NewDivePageState::setListsLoading(bool loading) {
    if (m_listsLoading == loading) return;
    m_listsLoading = loading;
    Q_EMIT chromeChanged();
}

void NewDivePageState::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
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
    // Marks the form as an offline copy only if what it shows came from the cache. A dive that
    // arrived from the service during this load stays unmarked when a later request fails.
    if (m_storedCopyApplied && m_shownFromCache) markOfflineCopy(true);
}

// One filled value of the previous dive is enough. copyFromPrevious asks this again before it
// copies, so a call from elsewhere meets the same rule.
bool NewDivePageState::canCopyPrevious() const {
    if (m_options.readOnly) return false;
    const DivePreview &p = m_preview;
    return p.lastSiteName || p.lastCategoryName || p.lastTripName || p.lastOperatorName || p.lastMaxDepthM ||
           p.lastMeanDepthM || p.lastDurationS || p.lastStopTimeS || !p.lastEquipmentIds.isEmpty() ||
           p.lastCylinder1 || (p.lastSuit && !p.lastSuit->isEmpty());
}

QString NewDivePageState::accessToken() const {
    // An empty string stands for "not signed in", both without a session function and without a
    // token. Callers test for empty before any request, and a non-empty token also proves that
    // m_services.session can be called.
    if (!m_services.session) return QString();
    return m_services.session().accessToken.value_or(QString());
}

bool NewDivePageState::offlineNow() const {
    // Without an engine the page counts as online, so nothing is held back for lack of one.
    return m_services.engine && m_services.engine->link() != OfflineLink::online;
}

std::optional<QString> NewDivePageState::editorDiveId() const {
    // The dive the page was opened on comes first, then the one created by an earlier save of this
    // page. save() uses the answer to choose between a patch and a create, and previews use it to
    // leave the dive itself out.
    if (m_options.existingDiveId) return m_options.existingDiveId;
    return m_createdDiveId;
}

// ---- Level and privacy ---------------------------------------------------------------

void NewDivePageState::chooseLogLevel(const QString &level) {
    // Choosing the current level again does nothing, so no profile change is sent for it.
    if (m_options.readOnly || level == m_logLevel) return;
    // Only the three known level names get through, as the value is written to the profile and
    // into the draft.
    if (level != QLatin1String("basic") && level != QLatin1String("advanced") &&
        level != QLatin1String("professional"))
        return;
    m_logLevel = level;
    // Taken after m_logLevel has changed, so that the sections see the new level in the context.
    const DiveEditorContext c = context();
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->levelChanged(c);
    Q_EMIT formChanged();
    // Saves the level as the default for later dives without holding up the form. rememberLevel
    // itself returns early for an edited dive.
    runDetached(rememberLevel(level), "remembering the log level");
    if (!isEditing()) recalcSurfaceInterval();
}

void NewDivePageState::setVisibility(const QString &visibility) {
    if (m_options.readOnly || visibility == m_visibility) return;
    m_visibility = visibility;
    Q_EMIT formChanged();
}

QString NewDivePageState::visibilityHintKey() const {
    if (m_visibility == QLatin1String("community")) return QStringLiteral("visibleAllUsers");
    // Sharing with buddies reaches someone only if a linked buddy is named, so without one the
    // hint says that the dive stays hidden.
    if (m_visibility == QLatin1String("buddies"))
        return hasLinkedBuddies() ? QStringLiteral("visibleLinkedBuddies") : QStringLiteral("noLinkHidden");
    return QStringLiteral("onlyYouSeeDive");
}

// ---- Time and number -----------------------------------------------------------------

void NewDivePageState::setStartedAt(const QDateTime &startedAt) {
    QDateTime minute = startedAt.toLocalTime();
    // Cut to the minute before the comparison below. A picker that returns 10:15:42 for a form
    // already at 10:15 is then no change, and no new preview is requested.
    minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
    if (minute == m_startedAt) return;
    m_startedAt = minute;
    startOrDurationChanged();
    Q_EMIT formChanged();
    // Number, day position, previous dive and overlap all depend on the start, so the preview is
    // asked for again. Passing true also derives the surface interval from the new answer.
    runDetached(refreshPreview(true), "refreshing the dive preview");
}

void NewDivePageState::setStartDate(const QString &text) {
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || m_options.readOnly) {
        // Nothing changed, but the signal lets the view read the stored date again and drop the
        // unreadable text.
        Q_EMIT formChanged();
        return;
    }
    // Only the date is replaced and the time of day stays. setStartTime does the reverse.
    setStartedAt(QDateTime(date, m_startedAt.time()));
}

void NewDivePageState::setStartTime(const QString &text) {
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    if (!time.isValid() || m_options.readOnly) {
        Q_EMIT formChanged();
        return;
    }
    setStartedAt(QDateTime(m_startedAt.date(), time));
}

void NewDivePageState::startOrDurationChanged() {
    m_overlapDiveId.reset();
}

QString NewDivePageState::dateLine() const {
    return QLocale().toString(m_startedAt, QStringLiteral("d MMM yyyy · HH:mm"));
}

namespace {

// An absent first time never matches. The limit is exclusive: 59 seconds apart counts as the same,
// 60 does not.
bool withinMinute(const std::optional<QDateTime> &a, const QDateTime &b) {
    return a && std::llabs(a->secsTo(b)) < 60;
}

} // namespace

bool NewDivePageState::ownDive() const {
    const auto &seed = m_options.seed;
    const Session session = m_services.session ? m_services.session() : Session();
    // With any of seed, owner or signed-in user unknown, the dive counts as the diver's own. Only
    // two known and different ids make it someone else's.
    return !seed || !seed->ownerId || !session.userId || *seed->ownerId == *session.userId;
}

// Gives the number that the form shows and that buildDraft writes.
qint64 NewDivePageState::displayNumber() const {
    if (isEditing() && m_storedNumber) {
        // The stored number holds while the start is where it was loaded. After a move the
        // preview's number takes over, except for another diver's dive, whose number this
        // account's preview cannot tell.
        if (withinMinute(m_loadedStartedAt, m_startedAt) || !ownDive()) return *m_storedNumber;
    }
    // Before a preview has arrived, or if it gives 0 or less, the form shows 1.
    return std::max<qint64>(m_preview.number, 1);
}

// Gives place and total within the day. A new dive reads both from the preview. A stored one
// counts the peers passed in the options or, without peers, uses what loadDayPosition found, as
// long as the start has not moved by a minute or more.
std::optional<QPair<qint64, qint64>> NewDivePageState::dayPosition() const {
    if (!isEditing()) {
        if (m_previewLoaded && m_preview.dayTotal > 0)
            return QPair<qint64, qint64>(m_preview.dayIndex, m_preview.dayTotal);
        return std::nullopt;
    }
    if (m_options.dayPeers && !m_options.dayPeers->isEmpty()) {
        const QString id = *m_options.existingDiveId;
        const QDate day = m_startedAt.toLocalTime().date();
        const qint64 startMs = m_startedAt.toMSecsSinceEpoch();
        const auto seedOwner = m_options.seed ? m_options.seed->ownerId : std::nullopt;
        // Both counts start at 1 for this dive, which the loop skips. With it at 11:00 and peers
        // at 09:00 and 14:00 that day, the total becomes 3 and the index 2.
        qint64 index = 1;
        qint64 total = 1;
        for (const DiveListItem &peer : *m_options.dayPeers) {
            if (peer.id == id) continue;
            const QDateTime peerStart = peer.startedAt.toLocal().toDateTime();
            if (peerStart.date() != day) continue;
            // Peers of a known different owner are not counted. If either owner is unknown, the
            // peer counts.
            if (seedOwner && peer.ownerId && *seedOwner != *peer.ownerId) continue;
            ++total;
            const qint64 peerMs = peer.startedAt.msecs();
            // Dives with the same start are ordered by id, so each gets its own place instead of
            // sharing one.
            if (peerMs < startMs || (peerMs == startMs && peer.id < id)) ++index;
        }
        return QPair<qint64, qint64>(index, total);
    }
    if (m_loadedDayPosition && withinMinute(m_loadedDayPositionAt, m_startedAt)) return m_loadedDayPosition;
    return std::nullopt;
}

// Finds the place of a stored dive within its day when the options hold no peers. It asks the
// preview for the number a dive would get at the start of the day, at this start and at the end of
// the day, and subtracts.
QCoro::Task<> NewDivePageState::loadDayPosition(quint64 generation) {
    if (!isEditing() || (m_options.dayPeers && !m_options.dayPeers->isEmpty()) || !ownDive()) co_return;
    // A position already found for this start is reused, which saves three requests each time the
    // preview is refreshed.
    if (m_loadedDayPosition && withinMinute(m_loadedDayPositionAt, m_startedAt)) co_return;
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    QPointer<NewDivePageState> self(this);
    const QDateTime start = m_startedAt;
    const QDateTime dayStart(start.toLocalTime().date(), QTime(0, 0));
    // The last millisecond before the next midnight, so a dive that begins at 00:00 the next day
    // is left out. Going through addDays keeps this right on days that are not 24 hours long.
    const QDateTime dayEnd = QDateTime(dayStart.date().addDays(1), QTime(0, 0)).addMSecs(-1);
    const std::optional<QString> exclude = m_options.existingDiveId;
    HttpPelarvindeApi *api = m_services.api;
    const auto ask = [&](const QDateTime &at) {
        return SharedTask<DivePreview>::start(
            withTimeout(api->divePreview(token, exclude, Instant::fromDateTime(at), std::nullopt), 15s));
    };
    // All three requests are started before the first is awaited, so they run side by side, each
    // with its own 15 s limit.
    auto first = ask(dayStart);
    auto here = ask(start);
    auto last = ask(dayEnd);
    qint64 nFirst = 0, nHere = 0, nLast = 0;
    try {
        nFirst = (co_await first.wait()).number;
        nHere = (co_await here.wait()).number;
        nLast = (co_await last.wait()).number;
    } catch (...) {
        co_return; // the position stays as it was
    }
    // The start may have been edited during the wait, and the answers belong to the old one, so
    // they are dropped in that case.
    if (!self || !isLiveLoad(generation) || m_startedAt != start) co_return;
    // The dive itself is excluded from the numbering. Numbers 41, 42 and 43 give index 42 - 41 + 1
    // = 2 and total 43 - 41 + 1 = 3.
    const qint64 index = std::clamp<qint64>(nHere - nFirst + 1, 1, 9999);
    // The index is the lower bound, so the line can never show a place beyond its total.
    const qint64 total = std::clamp<qint64>(nLast - nFirst + 1, index, 9999);
    m_loadedDayPosition = QPair<qint64, qint64>(index, total);
    m_loadedDayPositionAt = start;
    Q_EMIT formChanged();
}

QString NewDivePageState::numberLine() const {
    const QString number = QString::number(displayNumber());
    const QString date = formatMonthDay(m_startedAt);
    if (const auto position = dayPosition())
        return t("diveNumberDay", {{QStringLiteral("number"), number},
                                   {QStringLiteral("dayIndex"), QString::number(position->first)},
                                   {QStringLiteral("dayTotal"), QString::number(position->second)},
                                   {QStringLiteral("date"), date}});
    return t("diveNumberOnDate", {{QStringLiteral("number"), number}, {QStringLiteral("date"), date}});
}

void NewDivePageState::setRepetitive(bool repetitive) {
    if (m_options.readOnly || repetitive == m_repetitive) return;
    m_repetitive = repetitive;
    if (!repetitive) m_si.clear();
    recalcSurfaceInterval();
    Q_EMIT formChanged();
}

// Brings the repetitive switch and the interval text in line with the preview. If no interval can
// be found, both are reset and m_noPreviousDive is set. Otherwise the minutes are filled in only
// while the switch is on.
void NewDivePageState::recalcSurfaceInterval() {
    // Without a preview the previous dive is unknown, which is not the same as having none, so the
    // fields are left alone.
    if (!m_previewLoaded) {
        Q_EMIT formChanged();
        return;
    }
    const auto minutes =
        surfaceIntervalMinutes(m_preview.previousEndedAt, Instant::fromDateTime(m_startedAt));
    if (!minutes) {
        m_si.clear();
        m_repetitive = false;
        m_noPreviousDive = true;
    } else {
        m_noPreviousDive = false;
        if (m_repetitive)
            m_si = QString::number(*minutes);
        else
            m_si.clear();
    }
    Q_EMIT formChanged();
}

// Has a value only while the tip is worth showing: the form can be edited, the switch is off, the
// tip was not dismissed and the preview has arrived.
std::optional<qint64> NewDivePageState::repetitiveTipMinutes() const {
    if (m_options.readOnly || m_repetitive || m_tipDismissed || !m_previewLoaded) return std::nullopt;
    return surfaceIntervalMinutes(m_preview.previousEndedAt, Instant::fromDateTime(m_startedAt));
}

QString NewDivePageState::repetitiveTip() const {
    const auto minutes = repetitiveTipMinutes();
    if (!minutes) return QString();
    return t("repetitiveSuggest", {{QStringLiteral("minutes"), QString::number(*minutes)}});
}

void NewDivePageState::applyRepetitiveTip() {
    m_repetitive = true;
    // Fills in the interval now that the switch is on. It also turns the switch off again if the
    // preview yields no interval.
    recalcSurfaceInterval();
}

void NewDivePageState::dismissRepetitiveTip() {
    m_tipDismissed = true;
    Q_EMIT formChanged();
}

// ---- Core texts ----------------------------------------------------------------------

void NewDivePageState::setDepth(const QString &text) {
    if (text == m_depth) return;
    m_depth = text;
    Q_EMIT formChanged();
}

void NewDivePageState::setMeanDepth(const QString &text) {
    if (text == m_meanDepth) return;
    m_meanDepth = text;
    Q_EMIT formChanged();
}

void NewDivePageState::setMinutes(const QString &text) {
    if (text == m_minutes) return;
    m_minutes = text;
    startOrDurationChanged();
    Q_EMIT formChanged();
}

void NewDivePageState::setStop(const QString &text) {
    if (text == m_stop) return;
    m_stop = text;
    Q_EMIT formChanged();
}

void NewDivePageState::setSi(const QString &text) {
    if (text == m_si) return;
    m_si = text;
    Q_EMIT formChanged();
}

void NewDivePageState::setNotes(const QString &text) {
    if (text == m_notes) return;
    m_notes = text;
    Q_EMIT formChanged();
}

// Keeps at most 800 characters of the catalogue's text for appendCatalogNotes. Empty notes are
// filled with it at once; notes that hold text are left for the diver to extend.
void NewDivePageState::rememberCatalogNotes(const QString &notes) {
    const QString trimmed = notes.trimmed();
    m_catalogNotes = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed.left(800));
    if (m_catalogNotes && m_notes.trimmed().isEmpty()) m_notes = *m_catalogNotes;
    Q_EMIT formChanged();
}

void NewDivePageState::appendCatalogNotes() {
    // Text already contained in the notes is not added again, so repeated taps do not pile it up.
    if (!m_catalogNotes || m_notes.contains(*m_catalogNotes)) return;
    m_notes = m_notes.isEmpty() ? *m_catalogNotes : m_notes + QStringLiteral("\n\n") + *m_catalogNotes;
    Q_EMIT formChanged();
}

// Reads whole minutes only: "45" gives 2700 s, while an empty field or "45.5" gives nothing. The
// preview is then asked without a duration.
std::optional<double> NewDivePageState::durationSeconds() const {
    bool ok = false;
    const qint64 minutes = m_minutes.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return double(minutes * 60);
}

// ---- Entry units ---------------------------------------------------------------------

bool NewDivePageState::imperial() const {
    // A unit picked on this page wins over the app's preferences, and those win over the settings
    // loaded with the dive. fahrenheit() follows the same order.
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

// Turns a field into metres, whatever the entry unit. Gives nothing if the text is not a number in
// the diver's locale.
std::optional<double> NewDivePageState::parsedDepthM(const QString &text) const {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return imperial() ? *value / kFeetPerMetre : *value;
}

// Switches the entry unit and rewrites the depth texts so that they still mean the same depth.
// Choosing the unit already in use does nothing.
void NewDivePageState::setEntryImperial(bool value) {
    if (value == imperial()) return;
    // Taken before m_entryImperial changes. The conversion needs the unit in which the text was
    // typed, and imperial() will answer with the new one later on.
    const DiveEditorContext from = context();
    const auto convert = [&](QString &text) {
        const auto parsed = parseLocaleNumber(text);
        // Empty or unreadable text stays as it is, so switching units does not erase a half-typed
        // value.
        if (!parsed) return;
        const double metres = from.imperial ? *parsed / kFeetPerMetre : *parsed;
        text = formatInputDecimal(value ? metres * kFeetPerMetre : metres);
    };
    convert(m_depth);
    convert(m_meanDepth);
    m_entryImperial = value;
    const DiveEditorContext to = context();
    // Sections hold their own measures and convert them themselves, which is why they get both the
    // old and the new context.
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->unitsChanged(from, to);
    Q_EMIT formChanged();
}

void NewDivePageState::setEntryFahrenheit(bool value) {
    if (value == fahrenheit()) return;
    const DiveEditorContext from = context();
    m_entryFahrenheit = value;
    const DiveEditorContext to = context();
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->unitsChanged(from, to);
    Q_EMIT formChanged();
}

// ---- Hearts and owner ----------------------------------------------------------------

QString NewDivePageState::heartNamesLine() const {
    if (m_options.readOnly || m_heartNames.isEmpty()) return QString();
    return t("heartsFrom", {{QStringLiteral("names"), m_heartNames.join(QStringLiteral(", "))}});
}

QString NewDivePageState::ownerName() const {
    const QString name = m_options.seed ? optionalText(m_options.seed->ownerName).trimmed() : QString();
    return name.isEmpty() ? t("diver") : name;
}

void NewDivePageState::toggleHeart() {
    runDetached(toggleHeartTask(), "changing a dive's heart");
}

// Shows the new heart at once, then replaces it by the service's answer or puts the old state back
// on failure. m_heartBusy refuses a second tap until the first one is settled.
QCoro::Task<> NewDivePageState::toggleHeartTask() {
    const QString token = accessToken();
    if (token.isEmpty() || !m_options.existingDiveId || m_heartBusy) co_return;
    const bool oldHearted = m_hearted;
    const qint64 oldCount = m_heartCount;
    m_hearted = !oldHearted;
    // Bounded at zero, so taking a heart away from a count that is already 0 does not show -1.
    m_heartCount = m_hearted ? oldCount + 1 : std::max<qint64>(0, oldCount - 1);
    m_heartBusy = true;
    Q_EMIT formChanged();
    QPointer<NewDivePageState> self(this);
    const QString diveId = *m_options.existingDiveId;
    try {
        HeartState answer;
        if (m_hearted) answer = co_await m_services.api->setDiveHeart(token, diveId);
        else answer = co_await m_services.api->clearDiveHeart(token, diveId);
        if (!self || self->isClosed()) co_return;
        // The answer overrides the guess above, since others may have given or taken hearts
        // meanwhile.
        m_heartCount = answer.heartCount;
        m_hearted = answer.hearted;
        m_heartBusy = false;
        Q_EMIT formChanged();
        if (m_options.onHeart) m_options.onHeart(m_heartCount, m_hearted);
    } catch (...) {
        if (!self || self->isClosed()) co_return;
        m_hearted = oldHearted;
        m_heartCount = oldCount;
        m_heartBusy = false;
        Q_EMIT formChanged();
        if (m_services.snackBars) m_services.snackBars->show(describeFailure(std::current_exception()));
    }
}

// ---- Hero ----------------------------------------------------------------------------

namespace {

// Takes the 36-character id out of a "/media/<id>/content" address. Other addresses give nothing
// and are later fetched as plain downloads.
std::optional<QString> heroContentId(const QString &url) {
    static const QRegularExpression pattern(QStringLiteral("/media/([0-9a-fA-F-]{36})/content"));
    const auto match = pattern.match(url);
    if (!match.hasMatch() || match.captured(1).isEmpty()) return std::nullopt;
    return match.captured(1);
}

QString trimmedOr(const std::optional<QString> &value) {
    return value ? value->trimmed() : QString();
}

} // namespace

// Finds the photo known before the dive has loaded: the seed's own or, when prefilling from a
// site, the photo of that site's marker. It runs once per page, also when the load is retried.
void NewDivePageState::startHeroPhoto() {
    if (m_heroStarted || !m_services.api) return;
    m_heroStarted = true;
    QString url = m_options.seed ? trimmedOr(m_options.seed->photoUrl) : QString();
    if (url.isEmpty() && m_options.prefillFromSite && m_options.siteId) {
        for (const GlobeMarker &marker : m_options.sites) {
            if (marker.siteId != *m_options.siteId) continue;
            url = trimmedOr(marker.photoUrl);
            break;
        }
    }
    if (url.isEmpty()) return;
    const auto address = resolveRemoteUrl(url, m_services.api->baseUrl());
    if (!address) return;
    m_earlyHeroMediaId = heroContentId(*address);
    // The form waits for the photo for at most 700 ms. A stepped page does not wait, since its
    // sheet is already on screen.
    if (!m_options.stepHost) {
        m_formHeld = true;
        const quint64 ticket = ++m_formHoldTicket;
        QPointer<NewDivePageState> self(this);
        // releaseFormHold raises the ticket, so a timer from a hold that has already ended finds a
        // different number and does nothing.
        editorClock(m_services).callAfter(700, this, [self, ticket] {
            if (self && self->m_formHoldTicket == ticket) self->releaseFormHold();
        });
        Q_EMIT heroChanged();
    }
    runDetached(loadEarlyHero(*address, accessToken(), m_loadGeneration), "loading the dive's photo");
}

void NewDivePageState::releaseFormHold() {
    // Raised even when nothing is held, so that any pending hold timer becomes stale.
    ++m_formHoldTicket;
    if (isClosed() || !m_formHeld) return;
    m_formHeld = false;
    Q_EMIT heroChanged();
}

// Tries the service's media request first if the address held a media id, then a plain download.
// Bytes that do not decode as an image are dropped and the form is released without a photo.
QCoro::Task<> NewDivePageState::loadEarlyHero(QString url, QString token, quint64 generation) {
    QPointer<NewDivePageState> self(this);
    HttpPelarvindeApi *api = m_services.api;
    std::optional<QByteArray> bytes;
    if (m_earlyHeroMediaId && !token.isEmpty()) {
        try {
            bytes =
                co_await withTimeout(api->getMediaBytes(token, *m_earlyHeroMediaId, QStringLiteral("hero")),
                                     std::chrono::milliseconds(15s));
        } catch (...) {
            // A failure here is not final: the download below gets its turn.
            bytes.reset();
        }
        if (!self) co_return;
    }
    if (!bytes || bytes->isEmpty()) {
        bytes.reset();
        // Created on first use and kept as a member, so the transport lives on while the request
        // is awaited.
        if (!m_transport) m_transport = std::make_unique<HttpTransport>();
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(url);
        request.transferTimeoutMs = 8'000;
        // The account's token goes only to the service's own media content.
        if (!token.isEmpty() && mediaUrlNeedsAuth(url, api->baseUrl()))
            request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
        try {
            const HttpResponse answer = co_await m_transport->send(request);
            if (answer.status == 200 && !answer.body.isEmpty()) bytes = answer.body;
        } catch (...) {
        }
        if (!self) co_return;
    }
    // Here the form is not released by hand; the 700 ms timer from startHeroPhoto still does that.
    if (!isLiveLoad(generation)) co_return;
    if (!bytes || QImage::fromData(*bytes).isNull()) {
        releaseFormHold();
        co_return;
    }
    m_earlyHeroBytes = *bytes;
    updateHero();
    // The form follows once the photo has been drawn.
    QTimer::singleShot(0, this, [self] {
        if (self) self->releaseFormHold();
    });
}

// Works out which picture stands at the top and whether there are others to step to. It signals
// only on a real change, since it runs on each change of the media section.
void NewDivePageState::updateHero() {
    QString reference;
    bool steps = false;
    auto *media = qobject_cast<DiveMediaSection *>(sectionNamed(QStringLiteral("media")));
    const QList<int> images = media ? media->imageIndexes() : QList<int>();
    // Without attached or pending images the early photo, if it has arrived, is shown alone and
    // without stepping.
    if (images.isEmpty()) {
        if (!m_earlyHeroBytes.isEmpty())
            reference = mediaDataUri(m_earlyHeroBytes, QStringLiteral("image/jpeg"));
    } else {
        const int hero = media->heroIndex();
        // The chosen item may be something other than an image, or may have been removed. The
        // first image then takes its place.
        const int shown = images.contains(hero) ? hero : images.first();
        const bool first = shown == images.first();
        // The early photo stands in for the item it came from until that item has bytes.
        const auto heroBytes = [&](const std::optional<QString> &id, const QByteArray &own) {
            if (!own.isEmpty() || m_earlyHeroBytes.isEmpty()) return own;
            // With a known media id only the item with that id may borrow the early bytes. Without
            // one, the first image is taken to be the source.
            const bool same = m_earlyHeroMediaId ? id == m_earlyHeroMediaId : first;
            return same ? m_earlyHeroBytes : own;
        };
        const QList<DiveMediaItem> &attached = media->attachedMedia();
        // Image indexes run through the attached items first and then the pending ones. With 3
        // attached, index 4 is pending item 4 - 3 = 1.
        if (shown < attached.size()) {
            const DiveMediaItem &item = attached[shown];
            const QByteArray bytes = heroBytes(item.id, item.previewBytes.value_or(QByteArray()));
            reference =
                bytes.isEmpty() ? attachedMediaViewerUrl(item) : mediaDataUri(bytes, item.contentType);
        } else {
            const PendingMedia &item = media->pendingMedia()[shown - attached.size()];
            const QByteArray bytes = heroBytes(item.mediaId, item.bytes);
            reference = bytes.isEmpty() ? pendingMediaViewerUrl(item) : mediaDataUri(bytes, item.contentType);
        }
        steps = images.size() >= 2;
    }
    if (reference == m_heroReference && steps == m_heroSteps) return;
    m_heroReference = reference;
    m_heroSteps = steps;
    Q_EMIT heroChanged();
}

void NewDivePageState::stepHero(int delta) {
    auto *media = qobject_cast<DiveMediaSection *>(sectionNamed(QStringLiteral("media")));
    if (!media) return;
    const QList<int> images = media->imageIndexes();
    if (images.size() < 2) return;
    // If the selected item is not an image, indexOf gives -1 and stepping begins at the first
    // image.
    const int at = std::max<int>(0, int(images.indexOf(media->heroIndex())));
    // Adding the size before the last remainder keeps the result from going negative. With 3
    // images, at 0 and a delta of -1, it is (0 - 1 + 3) % 3 = 2, the last image.
    const int next = int((at + delta % images.size() + images.size()) % images.size());
    media->selectStage(images[next]);
}

// ---- Snapshot ------------------------------------------------------------------------

HydrationEditTracking::Snapshot NewDivePageState::editSnapshot() const {
    Snapshot s;
    s.insert(QStringLiteral("text.depth"), normEditText(m_depth));
    s.insert(QStringLiteral("text.meanDepth"), normEditText(m_meanDepth));
    s.insert(QStringLiteral("text.minutes"), normEditText(m_minutes));
    s.insert(QStringLiteral("text.notes"), normEditText(m_notes));
    s.insert(QStringLiteral("text.si"), normEditText(m_si));
    s.insert(QStringLiteral("text.stop"), normEditText(m_stop));
    // Counted in whole minutes, so a difference in seconds does not read as an edit.
    s.insert(QStringLiteral("started"), QString::number(m_startedAt.toSecsSinceEpoch() / 60));
    s.insert(QStringLiteral("visibility"), m_visibility);
    s.insert(QStringLiteral("repetitive"), m_repetitive ? QStringLiteral("true") : QStringLiteral("false"));
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->addSnapshot(s);
    return s;
}

// ---- Loading -------------------------------------------------------------------------

namespace {

// Gives the HTTP status of a failure, or 0 if it carries none, as with a timeout. The 0 still
// marks that a load has failed, which an empty m_loadErrorStatus would not.
std::optional<int> failureStatus(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.statusCode.value_or(0);
    } catch (...) {
        return 0;
    }
}

} // namespace

// Tells whether a load may still write to the form. It fails once the page is closed or a retry
// has raised the generation. On a stepped page it also fails once a newer editor has taken a
// ticket.
bool NewDivePageState::isLiveLoad(quint64 generation) const {
    if (isClosed() || generation != m_loadGeneration) return false;
    return !m_options.stepHost || m_hydrationTicket == s_latestStepHydration;
}

// Shows the copy in memory before any request, so that a stored dive opens filled. A copy that is
// no longer fresh is marked as offline until the service has answered.
void NewDivePageState::showCachedCopy() {
    if (!isEditing() || !m_services.api) return;
    auto &cache = detailCacheFor(*m_services.api).dives;
    const QString id = *m_options.existingDiveId;
    const auto cached = cache.get(id);
    if (!cached) return;
    const bool fresh = cache.isFresh(id);
    // Written inside hydrate() so that the copy becomes part of the baseline instead of an unsaved
    // edit.
    hydrate([&] {
        applyStoredDive(*cached);
        m_shownFromCache = true;
        markOfflineCopy(!fresh);
    });
}

// Call once, after the page has been pushed or swapped in. Photo and cached copy come at once,
// while the requests wait for the event loop or, on a stepped page, for 200 ms.
void NewDivePageState::scheduleHydration() {
    startHeroPhoto();
    showCachedCopy();
    QPointer<NewDivePageState> self(this);
    if (m_options.stepHost) {
        m_hydrationTicket = ++s_latestStepHydration;
        // Quick stepping creates several editors in a row. Each newer one takes the ticket, so
        // those passed within 200 ms find themselves outdated and send no requests for the dive.
        editorClock(m_services).callAfter(200, this, [self] {
            if (!self || !self->isLiveLoad(self->m_loadGeneration)) return;
            runDetached(self->runBootstrap(), "loading a dive");
        });
        return;
    }
    QTimer::singleShot(0, this, [self] {
        if (self && !self->isClosed()) runDetached(self->runBootstrap(), "loading a dive");
    });
}

QCoro::Task<> NewDivePageState::runBootstrap() {
    co_await bootstrap();
}

// Runs one load from start to end: the core with the dive and preview first, then the section
// lists in a task of their own. Whatever the outcome of a live load, the loading flag is cleared.
QCoro::Task<> NewDivePageState::bootstrap() {
    const quint64 generation = m_loadGeneration;
    QPointer<NewDivePageState> self(this);
    if (!isEditing()) runDetached(chooseDefaultLogLevel(generation), "choosing the default log level");
    const QString token = accessToken();
    if (token.isEmpty()) {
        // Without a token nothing can be fetched, so both loading flags are cleared here; the
        // usual places further down are not reached.
        if (isLiveLoad(generation)) {
            setLoading(false);
            setListsLoading(false);
        }
        co_return;
    }
    bool failed = false;
    if (m_options.stepHost) {
        // The largest int leaves the stepped load practically without a limit of its own. Its
        // requests are bounded at 15 s each and the dive is tried twice, which a shorter limit
        // here could cut off.
        failed = !(co_await finishesWithin(hydrateCore(token, generation), std::numeric_limits<int>::max()));
    } else {
        // A stored dive gets 20 s, more than the 15 s of a single request. A new form is usable
        // without an answer, so it stops waiting after 8 s.
        const int limit = isEditing() ? 20'000 : 8'000;
        failed = !(co_await finishesWithin(hydrateCore(token, generation), limit));
    }
    if (!self || !isLiveLoad(generation)) co_return;
    if (failed) {
        hydrate([&] {
            // Settled means that no answer is awaited any more; m_previewLoaded stays the flag
            // that says one has arrived.
            m_previewSettled = true;
            if (m_storedCopyApplied)
                noteServerFailure();
            else if (!isEditing()) {
                m_noPreviousDive = true;
                m_repetitive = false;
            } else if (!m_loadErrorStatus) {
                // Set only if no status was noted before, so that a 401 recorded by hydrateCore
                // keeps its own text.
                m_loadErrorStatus = 0;
            }
        });
    }
    setLoading(false);
    Q_EMIT formChanged();
    runDetached(hydrateLists(generation), "loading the dive editor's lists");
}

QCoro::Task<> NewDivePageState::hydrateLists(quint64 generation) {
    QPointer<NewDivePageState> self(this);
    // A copy, because the loop is suspended while a section loads and m_sections might change in
    // the meantime.
    const QList<QPair<QString, QPointer<DiveEditorSection>>> sections = m_sections;
    for (const auto &entry : sections) {
        if (!self || !isLiveLoad(generation)) co_return;
        if (!entry.second) continue;
        try {
            // One section after the other, each with a context built at that moment, so units or a
            // level changed during the wait are seen by the next.
            co_await entry.second->loadLists(context());
        } catch (...) {
            // Lists only help the diver choose; a failed one leaves its suggestions empty.
        }
    }
    if (self && isLiveLoad(generation)) setListsLoading(false);
}

// Loads the dive, the settings, the buddy links and the preview, in one of two ways. A stepped
// page needs the dive before anything else and tries it twice; otherwise settings and links are
// requested first and the dive travels beside them.
QCoro::Task<> NewDivePageState::hydrateCore(QString token, quint64 generation) {
    QPointer<NewDivePageState> self(this);
    HttpPelarvindeApi *api = m_services.api;
    if (!api) co_return;
    const bool stored = isEditing();
    const QString id = m_options.existingDiveId.value_or(QString());
    auto &cache = detailCacheFor(*api).dives;
    const bool stepped = stored && m_options.stepHost;

    if (stepped) {
        std::exception_ptr lastFailure;
        bool done = false;
        // Two attempts, 500 ms apart. A copy that is still fresh in the cache ends the loop
        // without a request.
        for (int attempt = 0; attempt < 2 && !done; ++attempt) {
            if (!self || !isLiveLoad(generation)) co_return;
            try {
                std::optional<DiveDetail> detail;
                bool fromCache = false;
                if (cache.isFresh(id)) {
                    detail = cache.get(id);
                    fromCache = detail.has_value();
                }
                if (!detail) {
                    DiveDetail loaded =
                        co_await withTimeout(api->getDive(token, id), std::chrono::milliseconds(15s));
                    // Stored before the check below, so that a dive the diver has already stepped
                    // past still opens at once next time.
                    cache.put(id, loaded);
                    detail = std::move(loaded);
                }
                if (!self || !isLiveLoad(generation) || detail->id != id) co_return;
                hydrate([&] {
                    applyStoredDive(*detail);
                    m_shownFromCache = fromCache;
                    markOfflineCopy(false);
                });
                done = true;
            } catch (...) {
                lastFailure = std::current_exception();
            }
            if (done) break;
            if (!self || !isLiveLoad(generation)) co_return;
            if (attempt == 0) co_await editorSleep(&editorClock(m_services), 500, this);
        }
        if (!self || !isLiveLoad(generation)) co_return;
        if (!done) {
            if (m_storedCopyApplied)
                markOfflineCopy(true);
            else {
                m_loadErrorStatus = failureStatus(lastFailure);
                setMessage(describeFailure(lastFailure, "errDiveLoad"));
            }
            Q_EMIT chromeChanged();
            // Without the dive itself, settings, links and preview are not requested on a stepped
            // page.
            co_return;
        }
    }

    // Settings and links travel beside the dive.
    auto settings = SharedTask<LogbookSettings>::start(withTimeout(api->logbookSettings(token), 15s));
    auto links = SharedTask<QList<BuddyLinkItem>>::start(
        withTimeout(api->listBuddyLinks(token, QStringLiteral("accepted")), 15s));
    std::optional<SharedTask<DiveDetail>> diveRequest;
    if (stored && !stepped) {
        if (cache.isFresh(id)) {
            if (const auto cached = cache.get(id)) {
                hydrate([&] {
                    applyStoredDive(*cached);
                    m_shownFromCache = true;
                    markOfflineCopy(false);
                });
            }
        } else {
            // Started but not awaited yet, so it runs beside the settings and the links. It is
            // awaited further down, once the units are known.
            diveRequest = SharedTask<DiveDetail>::start(withTimeout(api->getDive(token, id), 15s));
        }
    }
    std::optional<LogbookSettings> loadedSettings;
    try {
        // Failed settings or links are ignored: the units then come from the preferences, and the
        // buddies simply count as not linked.
        loadedSettings = co_await settings.wait();
    } catch (...) {
    }
    QList<BuddyLinkItem> loadedLinks;
    try {
        loadedLinks = co_await links.wait();
    } catch (...) {
    }
    if (!self || !isLiveLoad(generation)) co_return;
    // Applied before the dive, because the stored depths are turned into text in the unit that
    // imperial() answers at that moment.
    hydrate([&] {
        if (loadedSettings) m_logbookSettings = loadedSettings;
        m_buddyLinks.clear();
        // Links without a peer's user id are dropped, so the list holds only buddies that lead to
        // an account.
        for (const auto &link : loadedLinks)
            if (!link.peerUserId.isEmpty()) m_buddyLinks << link;
    });
    Q_EMIT formChanged();

    if (diveRequest) {
        if (const auto older = cache.get(id); older && older->id == id) {
            hydrate([&] {
                // Shown since the opening: what the diver typed meanwhile stays.
                applyStoredDive(*older, unsavedKeys());
                m_shownFromCache = true;
                markOfflineCopy(true);
            });
        }
        try {
            DiveDetail detail = co_await diveRequest->wait();
            cache.put(id, detail);
            // An answer for another id is not applied, since it would fill this form with a
            // different dive.
            if (!self || !isLiveLoad(generation) || detail.id != id) co_return;
            hydrate([&] {
                // The service's copy goes under what the diver already changed.
                const QStringList edited = m_offlineCopy ? unsavedKeys() : QStringList();
                applyStoredDive(detail, edited);
                m_shownFromCache = false;
                markOfflineCopy(false);
            });
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (!self || !isLiveLoad(generation)) co_return;
            // With a cached copy on screen the failure only marks it. With nothing shown yet,
            // status and message are set and loadFailed turns true.
            if (m_storedCopyApplied) {
                markOfflineCopy(true);
            } else {
                m_loadErrorStatus = failureStatus(failure);
                setMessage(describeFailure(failure, "errDiveLoad"));
            }
            Q_EMIT chromeChanged();
        }
    }
    if (!self || !isLiveLoad(generation)) co_return;

    // The preview: number, day position, previous dive, overlap.
    try {
        // The dive must not be compared with itself, or it would be reported as its own overlap
        // and previous dive.
        const std::optional<QString> exclude = editorDiveId();
        const auto duration = durationSeconds();
        const std::optional<qint64> durationS =
            duration ? std::optional<qint64>(qint64(*duration)) : std::optional<qint64>();
        DivePreview preview = co_await withTimeout(
            api->divePreview(token, exclude, Instant::fromDateTime(m_startedAt), durationS), 15s);
        if (!self || !isLiveLoad(generation)) co_return;
        hydrate([&] {
            m_preview = std::move(preview);
            m_previewSettled = true;
            m_previewLoaded = true;
            // Only a new dive derives its interval here. A stored dive has its own, which a fresh
            // guess must not replace.
            if (!stored) recalcSurfaceInterval();
        });
        Q_EMIT chromeChanged();
        Q_EMIT formChanged();
        if (stored) runDetached(loadDayPosition(generation), "finding the dive's place in its day");
    } catch (...) {
        if (!self || !isLiveLoad(generation)) co_return;
        // For a new dive the preview is the core of the load, so its failure leaves this method
        // and bootstrap decides what to show. A stored dive stays usable without it and is settled
        // below.
        if (!stored) throw;
        hydrate([&] {
            m_previewSettled = true;
            noteServerFailure();
        });
        Q_EMIT chromeChanged();
    }
}

// Fills core and sections from one stored dive, except for the keys in keep, which the diver has
// already changed. Call it inside hydrate(), or the values would count as edits.
void NewDivePageState::applyStoredDive(const DiveDetail &dive, const QStringList &keep) {
    applyCoreStored(dive, keep);
    // Kept whole, as saving needs it twice: leaveOutUnchanged compares the patch against it, and
    // buildDraft takes over its extras.
    m_loadedDive = std::make_shared<nlohmann::ordered_json>(dive.source.get());
    // Built after applyCoreStored, so that it carries the stored log level to the sections.
    DiveEditorContext c = context();
    c.editedKeys = keep;
    const nlohmann::ordered_json &json = *m_loadedDive;
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->applyStored(json, c);
    Q_EMIT formChanged();
    Q_EMIT chromeChanged();
}

void NewDivePageState::applyCoreStored(const DiveDetail &d, const QStringList &keep) {
    const auto kept = [&](const char *key) { return keep.contains(QLatin1String(key)); };
    // A preview belongs to one dive. Applying the same dive again, as when the service's copy
    // follows the cached one, keeps the preview already loaded.
    if (!m_appliedDiveId || *m_appliedDiveId != d.id) {
        m_previewLoaded = false;
        m_noPreviousDive = false;
    }
    m_appliedDiveId = d.id;
    m_storedCopyApplied = true;
    m_loadErrorStatus.reset();
    if (!kept("started")) m_startedAt = d.startedAt.toLocal().toDateTime();
    if (!kept("visibility")) m_visibility = d.visibility;
    m_logLevel = d.logLevel;
    m_storedLogLevel = d.logLevel;
    if (d.number) m_storedNumber = d.number;
    m_loadedStartedAt = m_startedAt;
    if (!kept("repetitive")) m_repetitive = d.repetitive;
    if (!kept("text.notes")) m_notes = d.notes.value_or(QString());
    const bool feet = imperial();
    const auto number = [&](const char *key, QString &text, std::optional<LoadedNumber> &loaded,
                            std::optional<double> value, bool length) {
        // An absent value leaves the field untouched. A kept field keeps both the diver's text and
        // whatever exact value was remembered before.
        if (!value || kept(key)) return;
        text = length ? formatInputDecimal(feet ? *value * kFeetPerMetre : *value)
                      : QString::number(roundedMinutes(qint64(*value)));
        // Text and exact value are kept as a pair. 2730 s is shown as "46", and if that text is
        // still there on saving, buildDraft sends 2730 and not 46 * 60 = 2760.
        loaded = LoadedNumber{text, *value};
    };
    const auto seconds = [](const std::optional<qint64> &v) {
        return v ? std::optional<double>(double(*v)) : std::optional<double>();
    };
    number("text.depth", m_depth, m_loadedDepth, d.maxDepthM, true);
    number("text.meanDepth", m_meanDepth, m_loadedMeanDepth, d.meanDepthM, true);
    number("text.minutes", m_minutes, m_loadedMinutes, seconds(d.durationS), false);
    number("text.si", m_si, m_loadedSi, seconds(d.surfaceIntervalS), false);
    number("text.stop", m_stop, m_loadedStop, seconds(d.stopTimeS), false);
    m_heartCount = d.heartCount;
    m_hearted = d.hearted;
    m_heartNames = d.heartNames;
}

// Starts the load again from scratch. The raised generation silences the earlier one, and the
// flags are set directly so that the view gets a single signal. Refused during a save.
void NewDivePageState::retryLoad() {
    if (m_saving) return;
    m_offlineCopy = false;
    m_loadErrorStatus.reset();
    m_message.clear();
    ++m_loadGeneration;
    m_loading = true;
    m_listsLoading = true;
    Q_EMIT chromeChanged();
    QPointer<NewDivePageState> self(this);
    // A retried load is a load: what it writes never counts as the diver's edit.
    runDetached(runBootstrap(), "reloading a dive");
}

// Asks for number, day position, previous dive and overlap as the form stands now. With derive
// set, the surface interval is recalculated too. It handles its own failures, so save() can await
// it without leaving the saving flag stuck.
QCoro::Task<> NewDivePageState::refreshPreview(bool derive) {
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    QPointer<NewDivePageState> self(this);
    try {
        const auto duration = durationSeconds();
        const std::optional<qint64> durationS =
            duration ? std::optional<qint64>(qint64(*duration)) : std::optional<qint64>();
        DivePreview preview = co_await m_services.api->divePreview(
            token, editorDiveId(), Instant::fromDateTime(m_startedAt), durationS);
        if (!self || isClosed()) co_return;
        m_preview = std::move(preview);
        m_previewLoaded = true;
        m_previewSettled = true;
        if (derive) recalcSurfaceInterval();
        Q_EMIT chromeChanged();
        Q_EMIT formChanged();
        runDetached(loadDayPosition(m_loadGeneration), "finding the dive's place in its day");
    } catch (...) {
        // The old preview stays.
    }
}

// Applies the level from the diver's profile to a new dive. It runs beside the rest of the load,
// and its failure leaves the level as it was.
QCoro::Task<> NewDivePageState::chooseDefaultLogLevel(quint64 generation) {
    if (isEditing()) co_return;
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    QPointer<NewDivePageState> self(this);
    QString candidate = QStringLiteral("basic");
    try {
        const ProfileMe profile = co_await m_services.api->getProfile(token);
        candidate = profile.defaultLogLevel;
    } catch (...) {
        co_return;
    }
    if (!self || isClosed() || generation != m_loadGeneration) co_return;
    // A level this form does not know is ignored, so the current one stays.
    if (candidate != QLatin1String("basic") && candidate != QLatin1String("advanced") &&
        candidate != QLatin1String("professional"))
        co_return;
    if (candidate == m_logLevel) co_return;
    // Inside hydrate(), so a default taken from the profile does not count as the diver's own
    // choice.
    hydrate([&] { m_logLevel = candidate; });
    const DiveEditorContext c = context();
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->levelChanged(c);
    Q_EMIT formChanged();
}

// Writes the level to the profile as the default for later dives. Only a page for a new dive does
// so: editing an old dive at another level says nothing about the next one.
QCoro::Task<> NewDivePageState::rememberLevel(QString level) {
    if (isEditing() || m_options.readOnly || !m_services.api) co_return;
    if (level != QLatin1String("basic") && level != QLatin1String("advanced") &&
        level != QLatin1String("professional"))
        co_return;
    const QString token = accessToken();
    if (token.isEmpty()) co_return;
    ProfileChanges changes;
    changes.defaultLogLevel = level;
    try {
        (void)co_await m_services.api->patchProfile(token, changes);
    } catch (...) {
        // Only a default for the next dive.
    }
}

// ---- Saving --------------------------------------------------------------------------

namespace {

// Joins translated names into a list for a sentence: none gives empty text, one stands alone, and
// three come out as "a, b and c", with the last word taken from "listAnd".
QString joinCopyItems(const QStringList &keys) {
    QStringList texts;
    for (const auto &key : keys)
        texts << UiCopy::translate(UiCopy::boundLanguage(), key);
    if (texts.size() < 2) return texts.join(QString());
    const QString last = texts.takeLast();
    return texts.join(QStringLiteral(", ")) + QLatin1Char(' ') + t("listAnd") + QLatin1Char(' ') + last;
}

QString itemsText(const char *key, const QString &items) {
    return t(key, {{QStringLiteral("items"), items}});
}

// Names the sections whose records must exist before the dive refers to them. save() walks this
// order, not the one in which the sections were installed.
QStringList creatingSections() {
    return {QStringLiteral("place"), QStringLiteral("catalog"), QStringLiteral("buddy"),
            QStringLiteral("party")};
}

QString overlapBody(const DivePreview &preview) {
    // A number that the preview does not know is shown as a dash, and an unknown start leaves its
    // place empty.
    const QString number =
        preview.overlapNumber ? QString::number(*preview.overlapNumber) : QStringLiteral("\u2014");
    const QString when =
        preview.overlapStartedAt
            ? preview.overlapStartedAt->toLocal().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
            : QString();
    return t("diveOverlapBody", {{QStringLiteral("number"), number}, {QStringLiteral("when"), when}});
}

// Compares a stored value with the one about to be sent, by meaning instead of spelling.
bool sameJsonValue(const std::string &key, const nlohmann::ordered_json &a, const nlohmann::ordered_json &b) {
    if (a == b) return true;
    // The same moment can be written in several ways, such as 10:00Z and 12:00+02:00. Both are
    // parsed and compared in microseconds; text that cannot be parsed counts as different.
    if (key == "started_at" && a.is_string() && b.is_string()) {
        const auto x = Instant::parseIso(a.get<std::string>());
        const auto y = Instant::parseIso(b.get<std::string>());
        return x && y && x->micros() == y->micros();
    }
    // The tolerance absorbs the rounding of unit conversions, far below any depth a diver could
    // enter.
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) < 1e-9;
    return false;
}

} // namespace

// Returns copy keys in the order in which the message lists them. An empty list means the form may
// be saved. Depth must be above zero and the duration at least one whole minute.
QStringList NewDivePageState::missingRequiredFields() const {
    QStringList missing;
    const DiveEditorContext c = context();
    // The place comes first, then the core's own fields, then every other section's.
    if (auto *place = sectionNamed(QStringLiteral("place"))) place->addMissingFields(missing, c);
    const auto depthM = parsedDepthM(m_depth);
    if (!depthM || *depthM <= 0) missing << QStringLiteral("reqMaxDepth");
    bool ok = false;
    const qint64 minutes = m_minutes.trimmed().toLongLong(&ok);
    if (!ok || minutes < 1) missing << QStringLiteral("reqDuration");
    for (const auto &entry : m_sections)
        if (entry.second && entry.first != QLatin1String("place")) entry.second->addMissingFields(missing, c);
    return missing;
}

// Decides whether to ask who came along. It asks only on the first save of a new dive, and not
// again once the diver has answered that nobody did.
bool NewDivePageState::needsWhoCheck() const {
    if (isEditing() || m_options.readOnly || m_createdDiveId || m_whoChecked) return false;
    for (const auto &entry : m_sections)
        if (entry.second && entry.first != QLatin1String("party") && entry.second->namesCompanion())
            return false;
    // At the basic level the party section is not consulted, so what it names does not spare the
    // question.
    if (m_logLevel == QLatin1String("basic")) return true;
    const auto *party = sectionNamed(QStringLiteral("party"));
    return !(party && party->namesCompanion());
}

// Collects the form into a draft without sending it. The core fields come first and then the
// sections in their order, so a section can add to the draft or override it.
DiveDraft NewDivePageState::buildDraft() const {
    DiveDraft draft;
    const bool fresh = !isEditing();
    const bool basic = m_logLevel == QLatin1String("basic");
    const auto keptOr = [](const std::optional<LoadedNumber> &loaded, const QString &text, auto parse) {
        using Value = decltype(parse(text));
        // Unchanged text gives back the exact value that was loaded; edited text is parsed.
        // Without this, opening and saving a dive would round its seconds to whole minutes.
        if (loaded && normEditText(loaded->text) == normEditText(text)) return Value(loaded->value);
        return parse(text);
    };
    const auto wholeMinutesToSeconds = [](const QString &text) -> std::optional<double> {
        bool ok = false;
        const qint64 minutes = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<double>(double(minutes * 60)) : std::nullopt;
    };
    const auto toSeconds = [](std::optional<double> v) {
        return v ? std::optional<qint64>(qint64(std::llround(*v))) : std::optional<qint64>();
    };
    const auto depth = [this](const QString &text) { return parsedDepthM(text); };
    draft.startedAt = Instant::fromDateTime(m_startedAt).toUtc();
    draft.durationS = toSeconds(keptOr(m_loadedMinutes, m_minutes, wholeMinutesToSeconds));
    draft.maxDepthM = keptOr(m_loadedDepth, m_depth, depth);
    if (!basic) draft.meanDepthM = keptOr(m_loadedMeanDepth, m_meanDepth, depth);
    draft.logLevel = m_logLevel;
    draft.visibility = m_visibility;
    // A new dive at the basic level is written with empty notes, whatever m_notes holds. For a
    // stored dive the notes are sent at each level.
    draft.notes = fresh && basic ? QString() : m_notes.trimmed();
    draft.number = displayNumber();
    draft.repetitive = m_repetitive;
    draft.surfaceIntervalS = toSeconds(keptOr(m_loadedSi, m_si, wholeMinutesToSeconds));
    draft.stopTimeS = toSeconds(keptOr(m_loadedStop, m_stop, wholeMinutesToSeconds));
    if (m_loadedDive && m_loadedDive->contains("extras") && (*m_loadedDive)["extras"].is_object()) {
        // Extras of the loaded dive are carried over, so that entries this form does not show
        // survive the save. "ppo2" is taken out of the copy first.
        nlohmann::ordered_json extras = (*m_loadedDive)["extras"];
        extras.erase("ppo2");
        draft.keptExtras = JsonBox(extras);
    }
    // Keys listed as untouched stay out of the patch. A stored dive keeps what the chosen level
    // does not show, instead of having it overwritten with empty values.
    if (editorDiveId()) {
        draft.untouchedKeys << QStringLiteral("trip_id");
        if (!professional())
            draft.untouchedKeys << QStringLiteral("mean_depth_m") << QStringLiteral("tissue_model");
        if (basic)
            for (const char *key : {"current", "weather", "sea_state", "wavesize", "visibility_ver_m",
                                    "cylinders", "gear_items", "computers", "divemaster_id", "instructor_id"})
                draft.untouchedKeys << QString::fromLatin1(key);
    }
    const DiveEditorContext c = context();
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->writeDraft(draft, c);
    return draft;
}

// Compares the finished patch with the loaded dive and marks equal keys as untouched, so only real
// changes are sent. Without a loaded dive, as after creating one on this page, it does nothing and
// the patch goes out in full.
void NewDivePageState::leaveOutUnchanged(DiveDraft &draft) const {
    if (!m_loadedDive || !m_loadedDive->is_object()) return;
    const nlohmann::ordered_json patch = draft.toPatchJson();
    const nlohmann::ordered_json &loaded = *m_loadedDive;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const std::string &key = it.key();
        const bool known = loaded.contains(key);
        // An absent stored key reads as null, false, empty text or an empty list.
        const auto &value = it.value();
        const bool same = known ? sameJsonValue(key, loaded[key], value)
                                : value.is_null() || (value.is_boolean() && !value.get<bool>()) ||
                                      (value.is_array() && value.empty()) ||
                                      (value.is_string() && value.get<std::string>().empty());
        if (same) draft.untouchedKeys << QString::fromStdString(key);
    }
}

// Shows a dialog and waits for dialogAnswered. Nothing means that it was dismissed or the page
// closed, false that the diver chose "add", and true any other answer.
QCoro::Task<std::optional<bool>> NewDivePageState::askDialog(QString key, QString body) {
    QPointer<NewDivePageState> self(this);
    m_dialogKey = key;
    m_dialogBody = body;
    m_dialogAnswer = [](std::optional<QString>) {};
    Q_EMIT dialogChanged();
    const QString answer = co_await qCoro(this, &NewDivePageState::dialogAnswered);
    if (!self || isClosed()) co_return std::nullopt;
    if (answer.isEmpty()) co_return std::nullopt;
    co_return answer != QLatin1String("add");
}

void NewDivePageState::answerDialog(const QString &answer) {
    // With no dialog open the answer is ignored, so a second tap cannot signal twice.
    if (m_dialogKey.isEmpty()) return;
    m_dialogAnswer = nullptr;
    // Cleared before dialogAnswered is sent. The waiting save may go on at once and open its next
    // dialog, which a later clearing would wipe out.
    m_dialogKey.clear();
    m_dialogBody.clear();
    Q_EMIT dialogChanged();
    Q_EMIT dialogAnswered(answer);
}

// Saves the form in fixed steps: checks, questions, a fresh preview, refusals, records the
// sections create, the dive, then follow-ups. It returns the dive's id, or nothing if it was
// stopped. With keepOpen the page stays and the "who" question is skipped.
QCoro::Task<std::optional<QString>> NewDivePageState::save(bool keepOpen) {
    QPointer<NewDivePageState> self(this);
    if (m_options.readOnly || m_saving) co_return std::nullopt;
    // A stored dive that never loaded would be overwritten with a nearly empty form, so it cannot
    // be saved. A seed marked pending is the exception, as in loadFailed.
    if (isEditing() && !m_storedCopyApplied && !(m_options.seed && m_options.seed->pending)) {
        setMessage(t("diveLoadFailedTitle"));
        co_return std::nullopt;
    }
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return std::nullopt;
    const Session session = m_services.session();
    // Sharing needs a confirmed e-mail address; a private dive can be saved without one.
    if (m_visibility != QLatin1String("private") && !session.emailVerified) {
        setMessage(t("confirmEmailToShareDives"));
        co_return std::nullopt;
    }
    const QStringList missing = missingRequiredFields();
    if (!missing.isEmpty()) {
        const QString items = joinCopyItems(missing);
        setMessage(itemsText("fillMin", items));
        (void)co_await askDialog(QStringLiteral("dive-missing-fields"),
                                 itemsText("fillMinBeforeSave", items));
        co_return std::nullopt;
    }
    if (!keepOpen && needsWhoCheck()) {
        const auto solo = co_await askDialog(QStringLiteral("dive-who-check"), t("whoDoveBody"));
        if (!self || isClosed() || !solo) co_return std::nullopt;
        // False means that the diver wants to name someone. The save ends here and the view is
        // asked to move to the buddy field.
        if (!*solo) {
            Q_EMIT focusBuddyRequested();
            co_return std::nullopt;
        }
        m_whoChecked = true;
    }
    setSaving(true);
    setMessage(QString());
    // Asked again right before writing, since other dives may have been added since the page
    // opened. Only a new dive derives its interval from the answer.
    co_await refreshPreview(!isEditing());
    if (!self || isClosed()) co_return std::nullopt;
    const auto showOverlap = [this]() {
        return askDialog(QStringLiteral("dive-overlap"), overlapBody(m_preview));
    };
    if (m_preview.overlapDiveId) {
        setMessage(t("diveOverlapTitle"));
        // Cleared before the dialog, so the form is usable again while the diver reads it.
        setSaving(false);
        (void)co_await showOverlap();
        co_return std::nullopt;
    }
    // Describes the form before the write. It is built again after the write, when the id exists.
    DiveEditorContext c = context();
    c.keepOpen = keepOpen;
    c.storedBeforeSave = editorDiveId().has_value();
    c.displayNumber = displayNumber();
    for (const auto &entry : m_sections) {
        if (!entry.second) continue;
        // Each section may stop the save with a message. This comes before anything is created, so
        // a refusal leaves no records behind.
        if (const auto refusal = entry.second->refusal(c)) {
            setMessage(*refusal);
            setSaving(false);
            co_return std::nullopt;
        }
    }

    std::optional<QString> diveId;
    std::exception_ptr failure;
    try {
        // Records the diver only typed, in the order a dive names them.
        const QStringList creators = creatingSections();
        for (const QString &name : creators) {
            // One at a time, because a later record may need an earlier one. The draft is built
            // after the loop, so that sections can put in the ids they have just received.
            if (auto *section = sectionNamed(name)) co_await section->prepareWrite(c);
            if (!self || isClosed()) co_return std::nullopt;
        }
        DiveDraft draft = buildDraft();
        std::optional<QString> siteId;
        // True also for a dive created by an earlier save of this page, so saving again patches
        // that dive instead of creating a second.
        if (const auto stored = editorDiveId()) {
            leaveOutUnchanged(draft);
            DivePatch patch;
            patch.draft = draft;
            const DiveDetail answer = co_await m_services.api->patchDive(token, *stored, patch);
            diveId = *stored;
            siteId = answer.siteId;
        } else {
            const DiveListItem answer = co_await m_services.api->createDive(token, draft);
            diveId = answer.id;
            siteId = answer.siteId;
        }
        if (!self || isClosed()) co_return diveId;
        // Remembered before the follow-ups run. If one of them throws, the next attempt finds the
        // dive already created and patches it.
        m_createdDiveId = m_options.existingDiveId ? m_createdDiveId : diveId;
        // The cached copy is now outdated. It is dropped here and again after the follow-ups,
        // which may change the dive as well.
        detailCacheFor(*m_services.api).invalidateDive(*diveId);
        c = context();
        c.keepOpen = keepOpen;
        // Carries over whether the dive existed before this save, because by now editorDiveId has
        // a value for a dive just created too.
        c.storedBeforeSave = m_options.existingDiveId.has_value() || c.storedBeforeSave;
        c.savedSiteId = siteId;
        c.buddyIds = draft.buddyIds;
        c.displayNumber = displayNumber();
        const auto runAfter = [&](DiveEditorSection *section) -> QCoro::Task<std::optional<QString>> {
            return section->afterWrite(c);
        };
        // The buddy pin of the place, the default level, then the dive's own follow-ups.
        QStringList order{QStringLiteral("place")};
        std::optional<QString> partial;
        for (const auto &entry : m_sections)
            if (entry.first != QLatin1String("place") && entry.first != QLatin1String("aftersave"))
                order << entry.first;
        for (int i = 0; i < order.size(); ++i) {
            // Sent once, after the first entry. The check below the loop covers the case in which
            // "place" is the only entry.
            if (i == 1) runDetached(rememberLevel(m_logLevel), "remembering the log level");
            auto *section = sectionNamed(order[i]);
            if (!section) continue;
            const auto text = co_await runAfter(section);
            if (!self || isClosed()) co_return diveId;
            // A follow-up that returns text has something to tell the diver. The dive is saved
            // already; if several report, the last text is shown.
            if (text) partial = text;
        }
        if (order.size() < 2) runDetached(rememberLevel(m_logLevel), "remembering the log level");
        detailCacheFor(*m_services.api).invalidateDive(*diveId);
        if (partial) {
            setMessage(*partial);
            setSaving(false);
            // A page that was to close stays open instead, so that the message can be read.
            co_return keepOpen ? diveId : std::nullopt;
        }
        if (!keepOpen && !m_stepSaving) {
            if (auto *after = sectionNamed(QStringLiteral("aftersave"))) {
                (void)co_await runAfter(after);
                if (!self || isClosed()) co_return diveId;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self || isClosed()) co_return std::nullopt;
        setSaving(false);
        // 409 is the HTTP status for a conflict. The service found an overlap that the preview had
        // not shown, so the same dialog is used as for one found beforehand.
        if (failureStatus(failure) == 409) {
            setMessage(t("diveOverlapTitle"));
            (void)co_await showOverlap();
        } else {
            setMessage(describeFailure(failure, "errorLoginFailed"));
        }
        co_return std::nullopt;
    }
    Q_EMIT saved(*diveId);
    if (keepOpen || m_stepSaving) {
        setSaving(false);
        // The saved form becomes the new baseline, or the page would go on reporting the same
        // edits as unsaved.
        captureEditBaseline();
        co_return diveId;
    }
    Q_EMIT closeRequested(true);
    co_return diveId;
}

QCoro::Task<> NewDivePageState::runSave(bool keepOpen) {
    (void)co_await save(keepOpen);
}

void NewDivePageState::saveFromView() {
    if (!canSave()) return;
    runDetached(runSave(false), "saving a dive");
}

// Saves on behalf of the stepper. keepOpen leaves the page in place, and m_stepSaving keeps the
// flow for a closing page from running. True lets the stepper move on.
QCoro::Task<bool> NewDivePageState::stepSave() {
    m_stepSaving = true;
    QPointer<NewDivePageState> self(this);
    const auto id = co_await save(true);
    // The state may have been destroyed during the save, so the flag is reset only if it still
    // exists.
    if (self) m_stepSaving = false;
    co_return id.has_value();
}

QCoro::Task<> NewDivePageState::stepBy(int delta) {
    if (!m_stepper || m_saving) co_return;
    (void)co_await m_stepper->stepBy(delta);
}

void NewDivePageState::stepFromView(int delta) {
    runDetached(stepBy(delta), "stepping the dive editor");
}

// Fills depths and times from the previous dive. Fields for which that dive has no value keep what
// the diver typed, and the sections then copy their own parts.
void NewDivePageState::copyFromPrevious() {
    if (!canCopyPrevious() || m_saving) return;
    const DivePreview &p = m_preview;
    const bool feet = imperial();
    if (p.lastMaxDepthM)
        m_depth = formatInputDecimal(feet ? *p.lastMaxDepthM * kFeetPerMetre : *p.lastMaxDepthM);
    if (p.lastMeanDepthM)
        m_meanDepth = formatInputDecimal(feet ? *p.lastMeanDepthM * kFeetPerMetre : *p.lastMeanDepthM);
    if (p.lastDurationS) m_minutes = QString::number(roundedMinutes(*p.lastDurationS));
    if (p.lastStopTimeS) m_stop = QString::number(roundedMinutes(*p.lastStopTimeS));
    const DiveEditorContext c = context();
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->copyFromPrevious(p, c);
    startOrDurationChanged();
    Q_EMIT formChanged();
}

void NewDivePageState::requestDismiss() {
    if (m_saving) return;
    Q_EMIT closeRequested(false);
}

// ---- Opening the page ----------------------------------------------------------------

namespace {

// Builds the options for one dive of a stepped page. Sites, host, order and day peers are shared
// by all of them; id, seed and site come from the item.
NewDivePageOptions stepPageOptions(const ShowNewDivePageOptions &options, const DiveListItem &item) {
    NewDivePageOptions page;
    page.sites = options.page.sites;
    page.siteId = item.siteId;
    page.siteLabel = item.siteName;
    page.existingDiveId = item.id;
    page.seed = item;
    page.readOnly = options.stepReadOnly ? options.stepReadOnly(item) : options.page.readOnly;
    // The heart callback was given for the dive first opened, so the other dives do not get it. It
    // would report their hearts under the wrong dive.
    if (options.page.existingDiveId && *options.page.existingDiveId == item.id)
        page.onHeart = options.page.onHeart;
    page.stepHost = options.page.stepHost;
    page.stepNewestFirst = options.page.stepNewestFirst;
    page.dayPeers = options.page.dayPeers;
    return page;
}

} // namespace

// Opens the editor as a sheet and finishes when it closes. True means that something was saved,
// either by the closing page or on the way while stepping.
QCoro::Task<bool> showNewDivePage(DiveEditorServices services, ShowNewDivePageOptions options) {
    // Stepping is set up only if the opened dive is found in the list. Otherwise -1 stays and the
    // page opens alone, with its options unchanged.
    int start = -1;
    if (options.stepDives && options.page.existingDiveId) {
        for (int i = 0; i < options.stepDives->size(); ++i)
            if ((*options.stepDives)[i].id == *options.page.existingDiveId) {
                start = i;
                break;
            }
    }
    if (!services.navigator) services.navigator = AppNavigator::current();
    if (!services.snackBars && services.navigator) services.snackBars = services.navigator->snackBars();
    auto stepSaved = std::make_shared<bool>(false);
    EditorStepHost *host = nullptr;
    NewDivePageOptions first = options.page;
    if (start >= 0) {
        QVariantList ids;
        for (const auto &item : *options.stepDives)
            ids << item.id;
        host = new EditorStepHost(ids, start, options.page.stepNewestFirst);
        options.page.stepHost = host;
        first = stepPageOptions(options, (*options.stepDives)[start]);
    }
    auto *state = new NewDivePageState(services, first);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("NewDivePage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    if (host) routeSpec.properties.insert(QStringLiteral("stepHost"), QVariant::fromValue(host));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("dive-editor-sheet");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.ownedState = state;
    NavigatorRoute *route = services.navigator ? services.navigator->push(std::move(routeSpec)) : nullptr;
    if (!route) {
        // The host gets its parent only once there is a route, so without one it has to be deleted
        // by hand.
        delete host;
        co_return false;
    }
    QPointer<NavigatorRoute> routeGuard(route);
    if (host) {
        host->setParent(route);
        QObject::connect(host, &EditorStepHost::saved, route, [stepSaved] { *stepSaved = true; });
        auto current = std::make_shared<QPointer<NewDivePageState>>(state);
        // Each step builds a new state for the next dive instead of refilling the old one, so no
        // value of one dive can leak into another.
        QObject::connect(host, &EditorStepHost::indexChanged, route, [=] {
            const DiveListItem item = options.stepDives->value(host->index());
            auto *next = new NewDivePageState(services, stepPageOptions(options, item), route);
            // The view is given the new state before the old one is released, so it is not left
            // holding a deleted object.
            if (QQuickItem *view = route->item()) view->setProperty("state", QVariant::fromValue(next));
            // Deleted later, not at once, because the step may have been started by a coroutine of
            // the old state that is still running.
            if (*current) (*current)->deleteLater();
            *current = next;
            next->scheduleHydration();
            if (options.onStepTo) options.onStepTo(item);
        });
    }
    // Called after the push, so that the sheet can appear while the dive is still loading.
    state->scheduleHydration();
    const auto emitted = co_await platform::nextSignal(route, &NavigatorRoute::finished);
    const QVariant result = emitted ? std::get<0>(*emitted) : QVariant();
    // The route may already be deleted when the wait ends, and the host, as its child, with it.
    // The guard keeps close() from being called on a dead host.
    if (host && routeGuard) host->close();
    co_return result.toBool() || *stepSaved;
}
