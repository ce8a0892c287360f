/*
 * Loads and saves the wizard answers as four separate preferences, each under a base key joined
 * with the user id. Both directions also remove the bare base keys, load even when there is no
 * user id.
 */
#include "offline/intentstore.h"

#include "platform/platformservices.h"
#include "platform/preferences.h"

namespace {

// Every base key used in load and save is listed here, because the cleanup goes by this list.
constexpr const char *intentBaseKeys[] = {"intent_wizard_done", "intent_wizard_uses", "intent_wizard_level",
                                          "intent_wizard_next"};

void discardLegacyIntentKeys(platform::Preferences &prefs) {
    for (const char *base : intentBaseKeys) {
        const QString bare = QString::fromLatin1(base);
        if (prefs.contains(bare)) prefs.remove(bare);
    }
}

} // namespace

IntentStore::IntentStore(QString userId)
    : m_userId(std::move(userId).trimmed()) {}

// User id "42" turns "intent_wizard_done" into "intent_wizard_done_42".
QString IntentStore::key(const char *base) const {
    return QString::fromLatin1(base) + QLatin1Char('_') + m_userId;
}

IntentPrefs IntentStore::load() const {
    platform::Preferences &prefs = platform::preferences();
    discardLegacyIntentKeys(prefs);
    IntentPrefs out;
    if (m_userId.isEmpty()) return out;
    out.done = prefs.value(key("intent_wizard_done"), false).toBool();
    out.uses = prefs.value(key("intent_wizard_uses"), QStringList()).toStringList();
    // The struct's own defaults serve as fallbacks, so a missing level reads as "basic" and a
    // missing next as "globe".
    out.level = prefs.value(key("intent_wizard_level"), out.level).toString();
    out.next = prefs.value(key("intent_wizard_next"), out.next).toString();
    return out;
}

void IntentStore::save(const IntentPrefs &value) const {
    if (m_userId.isEmpty()) return;
    platform::Preferences &prefs = platform::preferences();
    prefs.setValue(key("intent_wizard_done"), value.done);
    prefs.setValue(key("intent_wizard_uses"), value.uses);
    prefs.setValue(key("intent_wizard_level"), value.level);
    prefs.setValue(key("intent_wizard_next"), value.next);
    discardLegacyIntentKeys(prefs);
}
