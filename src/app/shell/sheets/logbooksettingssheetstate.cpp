/*
 * Keeps what a settings sheet shows, a number and two switches, and writes it through a
 * LogbookPrefs. The fields are filled when the state is built. A switch saves as soon as it is
 * set, while the number waits for submitFirst or saveAndClose. All of these end in save, which
 * sends only the values it was given and refuses while another save runs. After a failure the
 * switches are read back from the settings, but the typed number stays.
 */
#include "shell/sheets/logbooksettingssheetstate.h"

#include "l10n/uicopy.h"
#include "offline/logbookprefs.h"
#include "platform/detached.h"
#include "root/logbookprefsscope.h"
#include "shell/sheets/sheetroute.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QRegularExpression>

// Blanks are trimmed before matching, so " 42 " passes while "0", "007" and the eight digits of
// "12345678" do not. Empty text passes as well, or the field could not be cleared for typing a new
// number; parsedFirst turns it down later.
bool FirstDiveNumberValidator::accepts(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[1-9]\\d{0,6}$"));
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || pattern.match(trimmed).hasMatch();
}

// Intermediate is not needed: every shorter beginning of an accepted number is accepted too, so
// typing digit by digit never meets a half-valid text.
QValidator::State FirstDiveNumberValidator::validate(QString &input, int &) const {
    return accepts(input) ? Acceptable : Invalid;
}

namespace {

// The reload follows a stored number even when the sheet went meanwhile: the logbook
// shows the new numbers either way.
QCoro::Task<> storeLogbookSettings(QPointer<LogbookPrefs> prefs, std::optional<qint64> firstDiveNumber,
                                   std::optional<QString> scale, std::optional<QString> units,
                                   std::function<void()> reload) {
    if (!prefs) co_return;
    co_await prefs->save(firstDiveNumber, scale, units);
    // Only a new first number calls for the reload, not a changed unit or scale. An exception out
    // of the wait above leaves before this line.
    if (firstDiveNumber && reload) reload();
}

} // namespace

// Without settings the fields keep their defaults, "1" and both switches off, and save answers
// false.
LogbookSettingsSheetState::LogbookSettingsSheetState(LogbookPrefs *prefs, std::function<void()> requestReload,
                                                     QObject *parent)
    : ScreenState(parent)
    , m_prefs(prefs)
    , m_requestReload(std::move(requestReload)) {
    // Filled once; later changes of the settings leave the fields as they are.
    if (m_prefs) {
        m_firstText = QString::number(m_prefs->firstDiveNumber());
        m_imperial = m_prefs->imperial();
        m_fahrenheit = m_prefs->fahrenheit();
    }
}

void LogbookSettingsSheetState::setFirstText(const QString &text) {
    if (text == m_firstText || !FirstDiveNumberValidator::accepts(text)) return;
    m_firstText = text;
    emit firstTextChanged();
}

// Empty text passes the validator but not the conversion, so clearing the field makes firstValid
// false without hindering the typing.
std::optional<qint64> LogbookSettingsSheetState::parsedFirst() const {
    bool ok = false;
    const qint64 value = m_firstText.trimmed().toLongLong(&ok);
    if (!ok || value < 1) return std::nullopt;
    return value;
}

void LogbookSettingsSheetState::setImperial(bool on) {
    // Dropped before the member changes: save would refuse the value, and the switch would show
    // something that was not sent.
    if (busy()) return;
    if (on != m_imperial) {
        m_imperial = on;
        emit switchesChanged();
    }
    // The switch already shows the new value here; a failed save turns it back through
    // showStoredSwitches.
    runDetached(save(std::nullopt, on, std::nullopt), "saving the unit system");
}

void LogbookSettingsSheetState::setFahrenheit(bool on) {
    if (busy()) return;
    if (on != m_fahrenheit) {
        m_fahrenheit = on;
        emit switchesChanged();
    }
    // Only the scale is passed, so the unit system is not part of this save.
    runDetached(save(std::nullopt, std::nullopt, on), "saving the temperature scale");
}

void LogbookSettingsSheetState::rejectInvalidFirst() {
    showSnackBar(l10n::t("logbookInvalidNumber"));
}

void LogbookSettingsSheetState::submitFirst() {
    const std::optional<qint64> first = parsedFirst();
    if (!first) {
        rejectInvalidFirst();
        return;
    }
    runDetached(save(first, std::nullopt, std::nullopt), "saving the first dive number");
}

void LogbookSettingsSheetState::saveAndClose() {
    const std::optional<qint64> first = parsedFirst();
    if (!first) {
        rejectInvalidFirst();
        return;
    }
    runDetached(saveThenClose(first), "saving the first dive number");
}

QCoro::Task<> LogbookSettingsSheetState::saveThenClose(std::optional<qint64> first) {
    // True only while the sheet is still open.
    const bool saved = co_await save(first, std::nullopt, std::nullopt);
    // A failed save answers false, which leaves the sheet open with the typed number.
    if (saved) emit closeRequested();
}

void LogbookSettingsSheetState::showStoredSwitches() {
    if (!m_prefs) return;
    const bool storedImperial = m_prefs->imperial();
    const bool storedFahrenheit = m_prefs->fahrenheit();
    // Both switches share one signal, sent only when at least one of them really differs.
    if (storedImperial == m_imperial && storedFahrenheit == m_fahrenheit) return;
    m_imperial = storedImperial;
    m_fahrenheit = storedFahrenheit;
    emit switchesChanged();
}

QCoro::Task<bool> LogbookSettingsSheetState::save(std::optional<qint64> firstDiveNumber,
                                                  std::optional<bool> imperial,
                                                  std::optional<bool> fahrenheit) {
    // A second save while one runs sends nothing: busy is set before the first wait.
    if (!m_prefs || busy()) co_return false;
    // An optional left empty means no value was given, which is not the same as off: imperial
    // false becomes "metric", no imperial at all stays unset.
    std::optional<QString> units;
    if (imperial) units = *imperial ? QStringLiteral("imperial") : QStringLiteral("metric");
    std::optional<QString> scale;
    if (fahrenheit) scale = *fahrenheit ? QStringLiteral("f") : QStringLiteral("c");
    // The task gets its own copies of the pointer and the callback and does not use this object.
    // Scale comes before units here, the reverse of this method's parameters; both have the same
    // type, so a swap would compile.
    QCoro::Task<> task = storeLogbookSettings(m_prefs, firstDiveNumber, scale, units, m_requestReload);
    std::function<void()> apply;
    RunStyle style;
    style.failed = [this](const QString &) {
        showSnackBar(l10n::t("logbookSettingsFailed"));
        showStoredSwitches();
    };
    const bool saved = co_await act(std::move(task), std::move(apply), std::move(style));
    co_return saved;
}

QCoro::Task<> showLogbookSettingsSheet(std::function<void()> requestReload, LogbookPrefs *prefs) {
    if (!prefs) prefs = LogbookPrefsScope::maybeOf();
    auto *state = new LogbookSettingsSheetState(prefs, std::move(requestReload));
    RouteSpec routeSpec = shellSheetRoute(QStringLiteral("LogbookSettingsSheet"),
                                          QStringLiteral("logbook-settings-sheet"), state);
    (void)co_await showShellSheet(std::move(routeSpec), state);
}
