/*
 * Builds the QML singleton around the current root state's language controller, looked up once at
 * creation and left null when no root state exists.
 */
#include "root/languagescope.h"

#include "root/languagecontroller.h"
#include "root/pelarvindeappstate.h"

LanguageScope::LanguageScope(LanguageController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller) {}

LanguageScope *LanguageScope::create(QQmlEngine *, QJSEngine *) {
    return new LanguageScope(maybeOf());
}

LanguageController *LanguageScope::maybeOf() {
    auto *state = PelarvindeAppState::current();
    return state ? state->language() : nullptr;
}
