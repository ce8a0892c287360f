/*
 * Keeps the chosen mode and works out from it, or from the desktop, whether dark is in effect.
 * Mode changes and desktop notifications both end in followBrightness, which compares the result
 * with the cached m_dark and signals only a real difference.
 */
#include "themecontroller.h"

#include "platform/appearance.h"
#include "platform/platformservices.h"
#include "platform/preferences.h"

ThemeController::ThemeController(Mode initial, QObject *parent)
    : QObject(parent)
    , m_mode(initial)
    , m_appearance(&platform::appearance()) {
    // The reported value is ignored: under a fixed mode it must not count, and isDark decides
    // that.
    m_appearanceListener = m_appearance->changed.add([this](bool) { followBrightness(); });
    m_dark = isDark();
}

ThemeController::~ThemeController() {
    // The listener captured this, so it must not outlive the controller.
    m_appearance->changed.remove(m_appearanceListener);
}

bool ThemeController::isDark() const {
    switch (m_mode) {
    case Mode::Light:
        return false;
    case Mode::Dark:
        return true;
    case Mode::System:
        break;
    }
    return m_appearance->prefersDark();
}

QString ThemeController::nameOf(Mode mode) {
    switch (mode) {
    case Mode::Light:
        return QStringLiteral("light");
    case Mode::Dark:
        return QStringLiteral("dark");
    case Mode::System:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeController::Mode> ThemeController::fromName(const QString &name) {
    for (const Mode mode : {Mode::Light, Mode::Dark, Mode::System})
        if (name == nameOf(mode)) return mode;
    return std::nullopt;
}

void ThemeController::load() {
    const QVariant stored = platform::preferences().value(QString::fromLatin1(preferenceKey));
    // A missing, non-text or unknown value leaves the current mode standing.
    if (stored.typeId() == QMetaType::QString)
        if (const auto mode = fromName(stored.toString())) m_mode = *mode;
    // Also when nothing changed, so that what follows the theme settles once after start.
    Q_EMIT changed();
    followBrightness();
}

void ThemeController::setMode(Mode mode) {
    if (mode == m_mode) return;
    // Stored before the signals, so listeners already read the new mode.
    m_mode = mode;
    Q_EMIT changed();
    followBrightness();
    platform::preferences().setValue(QString::fromLatin1(preferenceKey), nameOf(mode));
}

void ThemeController::toggle() {
    // Leaves System for good: on a dark desktop it picks Light.
    setMode(isDark() ? Mode::Light : Mode::Dark);
}

void ThemeController::followBrightness() {
    const bool dark = isDark();
    if (dark == m_dark) return;
    m_dark = dark;
    Q_EMIT brightnessChanged();
}
