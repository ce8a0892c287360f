/*
 * Gives QML and C++ callers the logbook settings of the current account, and follows the root
 * state when it swaps its settings object. A swap moves the change connection to the new object
 * and emits `changed`; without settings, readers get a default-built LogbookSettings.
 */
#include "root/logbookprefsscope.h"

#include "offline/logbookprefs.h"
#include "root/pelarvindeappstate.h"

LogbookPrefsScope::LogbookPrefsScope(PelarvindeAppState *state, QObject *parent)
    : QObject(parent)
    , m_state(state) {
    if (!state) return;
    connect(state, &PelarvindeAppState::logbookPrefsChanged, this, &LogbookPrefsScope::follow);
    follow();
}

LogbookPrefsScope *LogbookPrefsScope::create(QQmlEngine *, QJSEngine *) {
    return new LogbookPrefsScope(PelarvindeAppState::current());
}

LogbookPrefs *LogbookPrefsScope::maybeOf() {
    auto *state = PelarvindeAppState::current();
    return state ? state->logbookPrefs() : nullptr;
}

LogbookSettings LogbookPrefsScope::settingsOf() {
    const auto *prefs = maybeOf();
    return prefs ? prefs->settings() : LogbookSettings();
}

LogbookPrefs *LogbookPrefsScope::prefs() const {
    return m_state ? m_state->logbookPrefs() : nullptr;
}

LogbookSettings LogbookPrefsScope::settingsIn() const {
    const auto *p = prefs();
    return p ? p->settings() : LogbookSettings();
}

void LogbookPrefsScope::follow() {
    // On the first run the handle is still empty and this does nothing.
    disconnect(m_prefsConnection);
    if (auto *p = prefs())
        m_prefsConnection = connect(p, &LogbookPrefs::changed, this, &LogbookPrefsScope::changed);
    // Emitted without settings too, so that bindings fall back to the defaults.
    Q_EMIT changed();
}
