/*
 * Keeps an hour and a minute that can be typed or stepped, and opens the dialog that edits them.
 * The texts stand beside the last valid numbers: unreadable typing sets an error and leaves the
 * numbers alone, while a step rewrites both texts from them and clears the error. The dialog's
 * result is read back as "HH:mm", the form `chosenText` gives.
 */
#include "widgets/pickers/timepickerstate.h"

#include "l10n/uicopy.h"
#include "widgets/navigator/routeresult.h"
#include "widgets/pickers/pickerdialogroute.h"

namespace {

// Digits only, within 0..`most`; anything else reads as nothing.
std::optional<int> timePickerPart(const QString &text, int most) {
    const QString s = text.trimmed();
    if (s.isEmpty() || s.size() > 2) return std::nullopt;
    // `toInt` would accept a sign, so "+5" has to be refused here; the limit of 127 refuses digits
    // of other scripts, which `isDigit` accepts.
    for (const QChar c : s)
        if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
    const int value = s.toInt();
    if (value > most) return std::nullopt;
    return value;
}

QString timePickerTwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

TimePickerState::TimePickerState(TimePickRequest request, QObject *parent)
    : ScreenState(parent)
    , m_request(std::move(request)) {
    // An invalid QTime reports -1 for its parts, so midnight takes its place.
    const QTime initial = m_request.initial.isValid() ? m_request.initial : QTime(0, 0);
    m_hour = initial.hour();
    m_minute = initial.minute();
    show();
}

void TimePickerState::show() {
    m_hourText = timePickerTwoDigits(m_hour);
    m_minuteText = timePickerTwoDigits(m_minute);
    m_timeError.clear();
    Q_EMIT changed();
}

void TimePickerState::retranslate() {
    // The error is stored as translated text and doubles as the flag for `canChoose`, so only a
    // standing error is fetched again.
    if (!m_timeError.isEmpty()) m_timeError = l10n::t("timeUnreadable");
    Q_EMIT changed();
}

void TimePickerState::stepHour(int count) {
    // In C++ the remainder keeps its sign: one step back from 0 gives -1, and adding 24 turns that
    // into 23.
    m_hour = ((m_hour + count) % 24 + 24) % 24;
    show();
}

void TimePickerState::stepMinute(int count) {
    m_minute = ((m_minute + count) % 60 + 60) % 60;
    show();
}

void TimePickerState::typeTime(const QString &hour, const QString &minute) {
    m_hourText = hour;
    m_minuteText = minute;
    const auto h = timePickerPart(hour, 23);
    const auto m = timePickerPart(minute, 59);
    // Both parts must be readable before either is taken: 12 with 75 keeps the old hour too.
    if (h && m) {
        m_hour = *h;
        m_minute = *m;
        m_timeError.clear();
    } else {
        m_timeError = l10n::t("timeUnreadable");
    }
    Q_EMIT changed();
}

QString TimePickerState::chosenText() const {
    return canChoose() ? time().toString(QStringLiteral("HH:mm")) : QString();
}

QCoro::Task<std::optional<QTime>> showTimePicker(TimePickRequest request) {
    // Read before `request` is moved into the state.
    const QString routeKey = request.keyPrefix + QStringLiteral("-time-route");
    auto *state = new TimePickerState(std::move(request));
    RouteSpec routeSpec = pickerDialogRoute(QStringLiteral("TimePickerDialog"), routeKey, state);
    const QTime time =
        QTime::fromString(plainRouteResult(co_await showRoute(std::move(routeSpec))).toString(), QStringLiteral("HH:mm"));
    if (!time.isValid()) co_return std::nullopt;
    co_return time;
}
