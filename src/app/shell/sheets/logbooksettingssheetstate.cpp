#include "shell/sheets/logbooksettingssheetstate.h"

#include "l10n/uicopy.h"
#include "offline/logbookprefs.h"
#include "platform/detached.h"
#include "root/logbookprefsscope.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QRegularExpression>

bool FirstDiveNumberValidator::accepts(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[1-9]\\d{0,6}$"));
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || pattern.match(trimmed).hasMatch();
}

QValidator::State FirstDiveNumberValidator::validate(QString &input, int &) const {
    return accepts(input) ? Acceptable : Invalid;
}

LogbookSettingsSheetState::LogbookSettingsSheetState(LogbookPrefs *prefs, std::function<void()> requestReload,
                                                     QObject *parent)
    : QObject(parent)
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

std::optional<qint64> LogbookSettingsSheetState::parsedFirst() const {
    bool ok = false;
    const qint64 value = m_firstText.trimmed().toLongLong(&ok);
    if (!ok || value < 1) return std::nullopt;
    return value;
}

void LogbookSettingsSheetState::setImperial(bool on) {
    if (m_saving) return;
    if (on != m_imperial) {
        m_imperial = on;
        emit switchesChanged();
    }
    runDetached(save(std::nullopt, on, std::nullopt), "saving the unit system");
}

void LogbookSettingsSheetState::setFahrenheit(bool on) {
    if (m_saving) return;
    if (on != m_fahrenheit) {
        m_fahrenheit = on;
        emit switchesChanged();
    }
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
    const QPointer<LogbookSettingsSheetState> self(this);
    const bool saved = co_await save(first, std::nullopt, std::nullopt);
    if (saved && self) emit self->closeRequested();
}

void LogbookSettingsSheetState::setSaving(bool saving) {
    if (saving == m_saving) return;
    m_saving = saving;
    emit savingChanged();
}

QCoro::Task<bool> LogbookSettingsSheetState::save(std::optional<qint64> firstDiveNumber,
                                                  std::optional<bool> imperial,
                                                  std::optional<bool> fahrenheit) {
    const QPointer<LogbookPrefs> prefs = m_prefs;
    if (!prefs || m_saving) co_return false;
    // Set before the first wait: a second save meanwhile sends nothing.
    setSaving(true);
    const QPointer<LogbookSettingsSheetState> self(this);
    std::optional<QString> units;
    if (imperial) units = *imperial ? QStringLiteral("imperial") : QStringLiteral("metric");
    std::optional<QString> scale;
    if (fahrenheit) scale = *fahrenheit ? QStringLiteral("f") : QStringLiteral("c");
    std::function<void()> reload = m_requestReload;
    bool saved = false;
    try {
        co_await prefs->save(firstDiveNumber, scale, units);
        saved = true;
    } catch (...) {
        saved = false;
    }
    if (saved && firstDiveNumber && reload) reload();
    if (!saved) showSnackBar(l10n::t("logbookSettingsFailed"));
    if (!self) co_return saved;
    if (!saved && prefs) {
        // The switches show what the service still keeps.
        const bool storedImperial = prefs->imperial();
        const bool storedFahrenheit = prefs->fahrenheit();
        if (storedImperial != self->m_imperial || storedFahrenheit != self->m_fahrenheit) {
            self->m_imperial = storedImperial;
            self->m_fahrenheit = storedFahrenheit;
            emit self->switchesChanged();
        }
    }
    self->setSaving(false);
    co_return saved;
}

QCoro::Task<> showLogbookSettingsSheet(std::function<void()> requestReload, LogbookPrefs *prefs) {
    if (!prefs) prefs = LogbookPrefsScope::maybeOf();
    auto *state = new LogbookSettingsSheetState(prefs, std::move(requestReload));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("LogbookSettingsSheet");
    routeSpec.properties.insert(QStringLiteral("settings"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("logbook-settings-sheet");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    co_await showRoute(std::move(routeSpec));
}
