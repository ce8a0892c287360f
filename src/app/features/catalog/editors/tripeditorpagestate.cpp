/*
 * Adds a first and a last day to the shared catalog group editor, which makes it the editor of a
 * trip. The days are read from an existing trip, changed through a date picker or the pick
 * methods, and written into the group as local midnights. Either day may be missing. A pick that
 * would put the start after the end moves the other day along.
 */
#include "features/catalog/editors/tripeditorpagestate.h"

#include "api/catalogwrites.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/pickers/datepickerstate.h"

#include <algorithm>

namespace {

// Goes through the instant's ISO day text; a missing instant or a text that is no valid date gives
// none.
std::optional<QDate> tripEditorDayOf(const std::optional<Instant> &instant) {
    if (!instant) return std::nullopt;
    const QDate day = QDate::fromString(instant->toIsoDay(), Qt::ISODate);
    if (!day.isValid()) return std::nullopt;
    return day;
}

// Local midnight, as the service's day texts are read.
Instant tripEditorInstantOf(const QDate &day) {
    return Instant::fromDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

// Both limits are included and match the ones pickDay gives the picker: 2100-01-01 is accepted,
// 2100-01-02 gives none.
std::optional<QDate> tripEditorPickable(const QString &isoDay) {
    const QDate day = QDate::fromString(isoDay.trimmed(), Qt::ISODate);
    if (!day.isValid() || day < QDate(1970, 1, 1) || day > QDate(2100, 1, 1)) return std::nullopt;
    return day;
}

QString tripEditorDayText(const std::optional<QDate> &day) {
    if (!day) return QStringLiteral("\u2014");
    // Noon lies well away from clock changes around midnight, so the formatted day cannot slip to
    // its neighbour.
    return formatDate(QDateTime(*day, QTime(12, 0), Qt::LocalTime));
}

} // namespace

TripEditorPageState::TripEditorPageState(HttpPelarvindeApi *api, Session session,
                                         std::optional<CatalogGroup> existing, QObject *parent)
    : CatalogGroupEditorState(api, std::move(session), QStringLiteral("trip"), std::move(existing), parent) {
    if (const auto &trip = this->existing()) {
        m_start = tripEditorDayOf(trip->startedOn);
        m_end = tripEditorDayOf(trip->endedOn);
    }
}

QString TripEditorPageState::frameKey() const {
    return isNew() ? QStringLiteral("new-trip-page") : QStringLiteral("edit-trip-page");
}

QString TripEditorPageState::startText() const { return tripEditorDayText(m_start); }
QString TripEditorPageState::endText() const { return tripEditorDayText(m_end); }

// With a trip from 10 to 12 May, picking 15 May as the start moves the end to 15 May as well. An
// invalid day changes nothing.
void TripEditorPageState::pickStart(const QString &isoDay) {
    const auto day = tripEditorPickable(isoDay);
    if (!day) return;
    m_start = day;
    if (m_end && *m_end < *day) m_end = day;
    Q_EMIT daysChanged();
}

// The mirror of pickStart: with a trip from 10 to 12 May, picking 8 May as the end pulls the start
// back to 8 May.
void TripEditorPageState::pickEnd(const QString &isoDay) {
    const auto day = tripEditorPickable(isoDay);
    if (!day) return;
    m_end = day;
    if (m_start && *m_start > *day) m_start = day;
    Q_EMIT daysChanged();
}

void TripEditorPageState::openStartPicker() { runDetached(pickDay(false), "a trip's first day"); }

void TripEditorPageState::openEndPicker() { runDetached(pickDay(true), "a trip's last day"); }

QCoro::Task<> TripEditorPageState::pickDay(bool end) {
    DatePickRequest request;
    request.first = QDate(1970, 1, 1);
    // The picker opens on the day already set, or on today when there is none.
    request.initial = (end ? m_end : m_start).value_or(QDate::currentDate());
    request.last = QDate(2100, 1, 1);
    request.title = l10n::t(end ? "tripEndedOn" : "tripStartedOn");
    request.keyPrefix = end ? QStringLiteral("trip-editor-end-picker") : QStringLiteral("trip-editor-start-picker");
    QCoro::Task<std::optional<QDate>> picking = showDatePicker(std::move(request));
    const std::optional<std::optional<QDate>> day = co_await whileOpen(std::move(picking));
    // The outer optional comes from whileOpen and the inner one from the picker; if either is
    // empty, the trip's days stay as they are.
    if (!day || !*day) co_return;
    // Going through the pick methods keeps the two days in order and sends daysChanged.
    if (end)
        pickEnd((*day)->toString(Qt::ISODate));
    else
        pickStart((*day)->toString(Qt::ISODate));
}

// Below 720 the sheet may fill the window; from there on it gets 70 percent. A width of 600 gives
// 600, 720 gives 504 and 1000 gives 700.
double TripEditorPageState::sheetMaxWidth(double windowWidth) {
    if (windowWidth < 720) return windowWidth;
    return std::min(windowWidth, std::max(280.0, 0.7 * windowWidth));
}

// A day that is not set leaves the group's own field untouched, while fillExisting clears it.
void TripEditorPageState::fillNew(NewCatalogGroup &group) const {
    if (m_start) group.startedOn = tripEditorInstantOf(*m_start);
    if (m_end) group.endedOn = tripEditorInstantOf(*m_end);
}

void TripEditorPageState::fillExisting(CatalogGroup &group) const {
    // Set outright: a copy cannot clear a date, and the patch sends both either way.
    group.startedOn = m_start ? std::optional<Instant>(tripEditorInstantOf(*m_start)) : std::nullopt;
    group.endedOn = m_end ? std::optional<Instant>(tripEditorInstantOf(*m_end)) : std::nullopt;
}
