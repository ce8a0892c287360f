/*
 * Keeps a dive's start, its number, its place within the day and its surface interval in step with
 * each other. A new start comes in through setStartedAt or the picker; both drop the known
 * overlap, emit formChanged and refresh the preview, and the picker waits for that preview before
 * working out the interval. New dives read their number, position and tip from m_preview, so the
 * interval and tip code holds back until m_previewLoaded. A stored dive can keep its stored number
 * and position while its start stays in the minute it was loaded with.
 */
#include "features/dive_edit/editor/newdivepagestate.h"

#include "api/httppelarvindeapi.h"
#include "api/media/withtimeout.h"
#include "api/sharedtask.h"
#include "data/dateformat.h"
#include "features/dive_edit/editor/newdivepagehelpers.h"
#include "features/dive_edit/editor/surfaceinterval.h"
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "l10n/uicopy.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "widgets/pickers/datetimepick.h"

#include <QLocale>
#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using l10n::t;


// ---- Time and number -----------------------------------------------------------------

void NewDivePageState::setStartedAt(const QDateTime &startedAt) {
    // Seconds are dropped, so 14:05:42 is kept as 14:05:00. A second call within the same minute
    // then equals m_startedAt and returns without another preview request.
    QDateTime minute = startedAt.toLocalTime();
    minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
    if (minute == m_startedAt) return;
    m_startedAt = minute;
    startOrDurationChanged();
    Q_EMIT formChanged();
    runDetached(refreshPreview(true), "refreshing the dive preview");
}

void NewDivePageState::pickWhen() {
    if (m_options.readOnly || m_pickingWhen) return;
    runDetached(runPickWhen(), "picking the dive's start");
}

QCoro::Task<> NewDivePageState::runPickWhen() {
    const Ticket ticket = beginAction();
    m_pickingWhen = true;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(newdivepage::editorClock(m_services).nowMs()).toLocalTime();
    DateTimePickRequest request;
    request.current = m_startedAt;
    request.first = QDate(1990, 1, 1);
    // The last day offered is the local date 24 hours from now: at 20:00 on 3 May the picker
    // reaches to 4 May.
    request.last = now.addSecs(24 * 3600).date();
    request.title = t("diveDateTime");
    request.keyPrefix = QStringLiteral("dive-when");
    std::function<bool()> shown = [ticket] { return ticket.alive(); };
    QCoro::Task<std::optional<QDateTime>> picking =
        pickDateThenTime(std::move(request), DateTimePickers(), std::move(shown));
    // Two optionals are nested here. The outer one is empty when the editor closed during the
    // wait, and then no member may be touched, not even the picking flag; the inner one is empty
    // when the diver picked nothing.
    const std::optional<std::optional<QDateTime>> picked = co_await whileOpen(std::move(picking));
    if (!picked) co_return;
    m_pickingWhen = false;
    if (!*picked) co_return;
    // Not through setStartedAt, whose preview is not awaited: the interval and the air
    // temperature come after the preview, in that order.
    m_startedAt = **picked;
    startOrDurationChanged();
    Q_EMIT formChanged();
    QCoro::Task<> previewing = refreshPreview(true);
    if (!co_await whileOpen(std::move(previewing))) co_return;
    // Has to follow the awaited preview, because the interval is counted from
    // m_preview.previousEndedAt, which still belongs to the old start until then.
    recalcSurfaceInterval();
    if (DiveConditionsSection *temperatures = conditions())
        runDetached(temperatures->refreshAirTemp(), "suggesting the air temperature");
}

void NewDivePageState::startOrDurationChanged() {
    // An overlap found for the old times no longer holds; a preview that cannot be asked
    // (offline) must not keep stopping the save.
    m_preview.overlapDiveId.reset();
    // The three overlap fields are cleared together: writeDive decides on the id, while
    // overlapBody prints the number and the start.
    m_preview.overlapNumber.reset();
    m_preview.overlapStartedAt.reset();
}

QString NewDivePageState::dateLine() const {
    return QLocale().toString(m_startedAt, QStringLiteral("d MMM yyyy · HH:mm"));
}

namespace {

// An empty first time never matches. The order of the two does not matter: 59 seconds apart either
// way counts as the same minute, 60 does not.
bool withinMinute(const std::optional<QDateTime> &a, const QDateTime &b) {
    return a && std::llabs(a->secsTo(b)) < 60;
}

} // namespace

// An unknown owner or a missing user id counts as the diver's own dive; false needs two known ids
// that differ.
bool NewDivePageState::ownDive() const {
    const auto &seed = m_options.seed;
    const Session session = m_services.session ? m_services.session() : Session();
    return !seed || !seed->ownerId || !session.userId || *seed->ownerId == *session.userId;
}

qint64 NewDivePageState::displayNumber() const {
    if (isEditing() && m_storedNumber) {
        // A stored number stands while the start has not moved by a minute or more. For another
        // diver's dive it stands even after a move, since the preview is not used to renumber it.
        if (withinMinute(m_loadedStartedAt, m_startedAt) || !ownDive()) return *m_storedNumber;
    }
    return std::max<qint64>(m_preview.number, 1);
}

// Chooses among three sources. A new dive uses the preview; a stored one counts through the
// opener's day peers if there are any, and otherwise uses the position loadDayPosition fetched,
// provided the start is still within a minute of the one it was fetched for.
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
        qint64 index = 1;
        // Both counts start at 1 for this dive itself, which is skipped in the list. With peers at
        // 09:00 and 15:00 and this dive at 11:00, the result is index 2 of 3.
        qint64 total = 1;
        for (const DiveListItem &peer : *m_options.dayPeers) {
            if (peer.id == id) continue;
            const QDateTime peerStart = peer.startedAt.toLocal().toDateTime();
            if (peerStart.date() != day) continue;
            if (seedOwner && peer.ownerId && *seedOwner != *peer.ownerId) continue;
            ++total;
            const qint64 peerMs = peer.startedAt.msecs();
            // Dives that start in the same millisecond are ordered by id, so two of them do not
            // claim the same index.
            if (peerMs < startMs || (peerMs == startMs && peer.id < id)) ++index;
        }
        return QPair<qint64, qint64>(index, total);
    }
    if (m_loadedDayPosition && withinMinute(m_loadedDayPositionAt, m_startedAt)) return m_loadedDayPosition;
    return std::nullopt;
}

namespace {

// The dive's (index, total) within its day: the numbers the service gives the day's first
// minute, the dive's start and the day's last minute.
[[nodiscard]] QCoro::Task<QPair<qint64, qint64>> askDayPosition(HttpPelarvindeApi *api, QString token,
                                                  std::optional<QString> exclude, QDateTime start) {
    // The position is a difference of dive numbers. If the day's first minute would get 41, this
    // start 42 and the day's end 43, the index is 42 - 41 + 1 = 2 and the total 43 - 41 + 1 = 3.
    const QDateTime dayStart(start.toLocalTime().date(), QTime(0, 0));
    const QDateTime dayEnd = QDateTime(dayStart.date().addDays(1), QTime(0, 0)).addMSecs(-1);
    const auto ask = [&](const QDateTime &at) {
        return SharedTask<DivePreview>::start(
            withTimeout(api->divePreview(token, exclude, Instant::fromDateTime(at), std::nullopt), 15s));
    };
    // All three requests are started before the first wait, so they overlap in time instead of
    // adding up; each has its own 15 second limit.
    auto first = ask(dayStart);
    auto here = ask(start);
    auto last = ask(dayEnd);
    const qint64 nFirst = (co_await first.wait()).number;
    const qint64 nHere = (co_await here.wait()).number;
    const qint64 nLast = (co_await last.wait()).number;
    const qint64 index = std::clamp<qint64>(nHere - nFirst + 1, 1, 9999);
    // Using the index as the lower bound keeps the total from falling below it, even if the
    // service's answers do not fit together.
    co_return QPair<qint64, qint64>(index, std::clamp<qint64>(nLast - nFirst + 1, index, 9999));
}

} // namespace

QCoro::Task<> NewDivePageState::loadDayPosition(Ticket ticket) {
    if (!isEditing() || (m_options.dayPeers && !m_options.dayPeers->isEmpty()) || !ownDive()) co_return;
    if (m_loadedDayPosition && withinMinute(m_loadedDayPositionAt, m_startedAt)) co_return;
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    const QDateTime start = m_startedAt;
    QCoro::Task<QPair<qint64, qint64>> ask = askDayPosition(m_services.api, token, m_options.existingDiveId, start);
    std::function<void(QPair<qint64, qint64>)> apply = [this, ticket, start](QPair<qint64, qint64> position) {
        // The start may have changed while the numbers were on their way. An answer for the old
        // start is dropped, as it would describe another moment or even another day.
        if (!isLiveLoad(ticket) || m_startedAt != start) return;
        m_loadedDayPosition = position;
        m_loadedDayPositionAt = start;
        Q_EMIT formChanged();
    };
    // A failure leaves the position as it was.
    RunStyle quiet = quietly();
    (void)co_await act(std::move(ask), std::move(apply), std::move(quiet));
}

QString NewDivePageState::ownerName() const {
    const QString name = m_options.seed ? newdivepage::optionalText(m_options.seed->ownerName).trimmed() : QString();
    return name.isEmpty() ? t("diver") : name;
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

// Switching on does not promise that the flag stays: recalcSurfaceInterval turns it off again when
// the loaded preview yields no interval.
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
    // No value means there is no previous dive to count from. The flag is then cleared along with
    // the text, because a repetitive dive without an interval would contradict itself.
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
    // A stored dive keeps what its diver logged; the tip is for a dive being logged now.
    if (isEditing() || m_options.readOnly || m_repetitive || m_tipDismissed || !m_previewLoaded)
        return std::nullopt;
    return surfaceIntervalMinutes(m_preview.previousEndedAt, Instant::fromDateTime(m_startedAt));
}

QString NewDivePageState::repetitiveTip() const {
    const auto minutes = repetitiveTipMinutes();
    if (!minutes) return QString();
    return t("repetitiveSuggest", {{QStringLiteral("minutes"), QString::number(*minutes)}});
}

// Needs no formChanged of its own, since recalcSurfaceInterval emits it on both of its paths.
void NewDivePageState::applyRepetitiveTip() {
    m_repetitive = true;
    recalcSurfaceInterval();
}

void NewDivePageState::dismissRepetitiveTip() {
    m_tipDismissed = true;
    Q_EMIT formChanged();
}
