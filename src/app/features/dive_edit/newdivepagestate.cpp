#include "features/dive_edit/newdivepagestate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "api/media/withtimeout.h"
#include "api/records/apiexception.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "data/dateformat.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dive_edit/surfaceinterval.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "root/logbookprefsscope.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/editing/normedittext.h"

#include <QLocale>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

using namespace std::chrono_literals;
using l10n::t;

namespace {

// Only the newest editor of a step host loads; every stepped editor takes a ticket.
quint64 s_latestStepHydration = 0;

const platform::Clock &editorClock(const DiveEditorServices &services) {
    return services.clock ? *services.clock : platform::clock();
}

// Resumes after `ms` on the clock, or at once when `context` goes.
[[maybe_unused]] QCoro::Task<> editorSleep(const platform::Clock *clock, qint64 ms, QObject *context) {
    QPointer<QObject> token = new QObject(context);
    QObject *raw = token.data();
    clock->callAfter(ms, raw, [raw] { delete raw; });
    if (token) co_await qCoro(raw, &QObject::destroyed);
}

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
    m_startedAt = QDateTime::fromMSecsSinceEpoch(editorClock(m_services).nowMs()).toLocalTime();
    m_startedAt.setTime(QTime(m_startedAt.time().hour(), m_startedAt.time().minute()));
    installSections();
    initFromOptions();
    captureEditBaseline();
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
    ++m_loadGeneration;
    close();
}

void NewDivePageState::addSection(const QString &name, DiveEditorSection *section) {
    if (!section) return;
    if (!section->parent()) section->setParent(this);
    m_sections.append({name, QPointer<DiveEditorSection>(section)});
    connect(section, &DiveEditorSection::changed, this, &NewDivePageState::sectionChanged);
}

QObject *NewDivePageState::section(const QString &name) const {
    return sectionNamed(name);
}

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

void NewDivePageState::sectionChanged() {
    Q_EMIT formChanged();
}

// ---- Opening -------------------------------------------------------------------------

void NewDivePageState::initFromOptions() {
    const auto &seed = m_options.seed;
    if (!seed) return;
    m_startedAt = seed->startedAt.toLocal().toDateTime();
    m_loadedStartedAt = m_startedAt;
    m_storedNumber = seed->number;
    m_visibility = seed->visibility;
    m_heartCount = seed->heartCount;
    m_hearted = seed->hearted;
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

bool NewDivePageState::stepUpEnabled() const {
    return m_options.stepHost && m_options.stepHost->hasPrevious() && !m_saving;
}

bool NewDivePageState::stepDownEnabled() const {
    return m_options.stepHost && m_options.stepHost->hasNext() && !m_saving;
}

// ---- Chrome --------------------------------------------------------------------------

QString NewDivePageState::loadChromeKey() const {
    if (m_saving) return QStringLiteral("dive-saving");
    if (m_loading) return QStringLiteral("dive-hydrating");
    return QStringLiteral("dive-lists-loading");
}

bool NewDivePageState::loadFailed() const {
    return isEditing() && !m_storedCopyApplied && !m_loading && !(m_options.seed && m_options.seed->pending);
}

QString NewDivePageState::loadFailedBodyKey() const {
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
    if (m_storedCopyApplied && m_shownFromCache) markOfflineCopy(true);
}

bool NewDivePageState::canCopyPrevious() const {
    if (m_options.readOnly) return false;
    const DivePreview &p = m_preview;
    return p.lastSiteName || p.lastCategoryName || p.lastTripName || p.lastOperatorName || p.lastMaxDepthM ||
           p.lastMeanDepthM || p.lastDurationS || p.lastStopTimeS || !p.lastEquipmentIds.isEmpty() ||
           p.lastCylinder1 || (p.lastSuit && !p.lastSuit->isEmpty());
}

QString NewDivePageState::accessToken() const {
    if (!m_services.session) return QString();
    return m_services.session().accessToken.value_or(QString());
}

bool NewDivePageState::offlineNow() const {
    return m_services.engine && m_services.engine->link() != OfflineLink::online;
}

std::optional<QString> NewDivePageState::editorDiveId() const {
    if (m_options.existingDiveId) return m_options.existingDiveId;
    return m_createdDiveId;
}

// ---- Level and privacy ---------------------------------------------------------------

void NewDivePageState::chooseLogLevel(const QString &level) {
    if (m_options.readOnly || level == m_logLevel) return;
    if (level != QLatin1String("basic") && level != QLatin1String("advanced") &&
        level != QLatin1String("professional"))
        return;
    m_logLevel = level;
    Q_EMIT formChanged();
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
    if (m_visibility == QLatin1String("buddies")) return QStringLiteral("noLinkHidden");
    return QStringLiteral("onlyYouSeeDive");
}

// ---- Time and number -----------------------------------------------------------------

void NewDivePageState::setStartedAt(const QDateTime &startedAt) {
    QDateTime minute = startedAt.toLocalTime();
    minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
    if (minute == m_startedAt) return;
    m_startedAt = minute;
    startOrDurationChanged();
    Q_EMIT formChanged();
    runDetached(refreshPreview(true), "refreshing the dive preview");
}

void NewDivePageState::setStartDate(const QString &text) {
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || m_options.readOnly) {
        Q_EMIT formChanged();
        return;
    }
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

qint64 NewDivePageState::displayNumber() const {
    if (isEditing() && m_storedNumber) {
        const bool sameMinute = m_loadedStartedAt && std::llabs(m_loadedStartedAt->secsTo(m_startedAt)) < 60;
        const auto &seed = m_options.seed;
        const Session session = m_services.session ? m_services.session() : Session();
        const bool own = !seed || !seed->ownerId || !session.userId || *seed->ownerId == *session.userId;
        if (sameMinute || !own) return *m_storedNumber;
    }
    return std::max<qint64>(m_preview.number, 1);
}

QString NewDivePageState::numberLine() const {
    const QString number = QString::number(displayNumber());
    const QString date = formatMonthDay(m_startedAt);
    if (m_previewLoaded && m_preview.dayTotal > 0)
        return t("diveNumberDay", {{QStringLiteral("number"), number},
                                   {QStringLiteral("dayIndex"), QString::number(m_preview.dayIndex)},
                                   {QStringLiteral("dayTotal"), QString::number(m_preview.dayTotal)},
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

void NewDivePageState::recalcSurfaceInterval() {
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

void NewDivePageState::rememberCatalogNotes(const QString &notes) {
    const QString trimmed = notes.trimmed();
    m_catalogNotes = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed.left(800));
    if (m_catalogNotes && m_notes.trimmed().isEmpty()) m_notes = *m_catalogNotes;
    Q_EMIT formChanged();
}

void NewDivePageState::appendCatalogNotes() {
    if (!m_catalogNotes || m_notes.contains(*m_catalogNotes)) return;
    m_notes = m_notes.isEmpty() ? *m_catalogNotes : m_notes + QStringLiteral("\n\n") + *m_catalogNotes;
    Q_EMIT formChanged();
}

std::optional<double> NewDivePageState::durationSeconds() const {
    bool ok = false;
    const qint64 minutes = m_minutes.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return double(minutes * 60);
}

// ---- Entry units ---------------------------------------------------------------------

bool NewDivePageState::imperial() const {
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

std::optional<double> NewDivePageState::parsedDepthM(const QString &text) const {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return imperial() ? *value / kFeetPerMetre : *value;
}

void NewDivePageState::setEntryImperial(bool value) {
    if (value == imperial()) return;
    const DiveEditorContext from = context();
    const auto convert = [&](QString &text) {
        const auto parsed = parseLocaleNumber(text);
        if (!parsed) return;
        const double metres = from.imperial ? *parsed / kFeetPerMetre : *parsed;
        text = formatInputDecimal(value ? metres * kFeetPerMetre : metres);
    };
    convert(m_depth);
    convert(m_meanDepth);
    m_entryImperial = value;
    const DiveEditorContext to = context();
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

void NewDivePageState::toggleHeart() {}

// ---- Snapshot ------------------------------------------------------------------------

HydrationEditTracking::Snapshot NewDivePageState::editSnapshot() const {
    Snapshot s;
    s.insert(QStringLiteral("text.depth"), normEditText(m_depth));
    s.insert(QStringLiteral("text.meanDepth"), normEditText(m_meanDepth));
    s.insert(QStringLiteral("text.minutes"), normEditText(m_minutes));
    s.insert(QStringLiteral("text.notes"), normEditText(m_notes));
    s.insert(QStringLiteral("text.si"), normEditText(m_si));
    s.insert(QStringLiteral("text.stop"), normEditText(m_stop));
    s.insert(QStringLiteral("started"), QString::number(m_startedAt.toSecsSinceEpoch() / 60));
    s.insert(QStringLiteral("visibility"), m_visibility);
    s.insert(QStringLiteral("repetitive"), m_repetitive ? QStringLiteral("true") : QStringLiteral("false"));
    s.insert(QStringLiteral("level"), m_logLevel);
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->addSnapshot(s);
    return s;
}

// ---- Loading -------------------------------------------------------------------------

bool NewDivePageState::isLiveLoad(quint64 generation) const {
    if (isClosed() || generation != m_loadGeneration) return false;
    return !m_options.stepHost || m_hydrationTicket == s_latestStepHydration;
}

void NewDivePageState::scheduleHydration() {}

QCoro::Task<> NewDivePageState::bootstrap() {
    co_return;
}

QCoro::Task<> NewDivePageState::hydrateCore(QString token, quint64 generation) {
    Q_UNUSED(token);
    Q_UNUSED(generation);
    co_return;
}

void NewDivePageState::applyStoredDive(const nlohmann::ordered_json &dive, bool isCache) {
    Q_UNUSED(isCache);
    applyCoreStored(dive);
    const DiveEditorContext c = context();
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->applyStored(dive, c);
}

void NewDivePageState::applyCoreStored(const nlohmann::ordered_json &dive) {
    Q_UNUSED(dive);
}

void NewDivePageState::retryLoad() {}

QCoro::Task<> NewDivePageState::refreshPreview(bool derive) {
    Q_UNUSED(derive);
    co_return;
}

QCoro::Task<> NewDivePageState::chooseDefaultLogLevel(quint64 generation) {
    Q_UNUSED(generation);
    co_return;
}

QCoro::Task<> NewDivePageState::rememberLevel(QString level) {
    Q_UNUSED(level);
    co_return;
}

// ---- Saving --------------------------------------------------------------------------

QStringList NewDivePageState::missingRequiredFields() const {
    return {};
}

DiveDraft NewDivePageState::buildDraft() const {
    DiveDraft draft;
    return draft;
}

QCoro::Task<std::optional<QString>> NewDivePageState::save(bool keepOpen) {
    Q_UNUSED(keepOpen);
    co_return std::nullopt;
}

QCoro::Task<> NewDivePageState::runSave(bool keepOpen) {
    (void)co_await save(keepOpen);
}

void NewDivePageState::saveFromView() {
    runDetached(runSave(false), "saving a dive");
}

QCoro::Task<std::optional<bool>> NewDivePageState::askDialog(QString key, QString body) {
    Q_UNUSED(key);
    Q_UNUSED(body);
    co_return std::nullopt;
}

void NewDivePageState::answerDialog(const QString &answer) {
    if (!m_dialogAnswer) return;
    auto reply = std::move(m_dialogAnswer);
    m_dialogAnswer = nullptr;
    m_dialogKey.clear();
    m_dialogBody.clear();
    Q_EMIT dialogChanged();
    reply(answer.isEmpty() ? std::nullopt : std::optional<QString>(answer));
}

QCoro::Task<bool> NewDivePageState::stepSave() {
    const auto id = co_await save(true);
    co_return id.has_value();
}

QCoro::Task<> NewDivePageState::stepBy(int delta) {
    if (!m_stepper) co_return;
    (void)co_await m_stepper->stepBy(delta);
}

void NewDivePageState::stepFromView(int delta) {
    runDetached(stepBy(delta), "stepping the dive editor");
}

void NewDivePageState::copyFromPrevious() {}

void NewDivePageState::requestDismiss() {
    if (m_saving) return;
    Q_EMIT closeRequested(false);
}

QCoro::Task<bool> showNewDivePage(DiveEditorServices services, ShowNewDivePageOptions options) {
    Q_UNUSED(services);
    Q_UNUSED(options);
    co_return false;
}
