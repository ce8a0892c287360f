#pragma once

#include "../appearance.h"
#include <QObject>

class QDBusVariant;

namespace platform {

// The desktop's colour-scheme preference, from the desktop portal's settings where a portal
// answers, else from the GTK theme's name and the system palette.
class DesktopAppearance final : public QObject, public SystemAppearance {
    Q_OBJECT
public:
    explicit DesktopAppearance(QObject *parent = nullptr);
    bool prefersDark() const override { return m_dark; }
    bool prefersReducedMotion() const override { return m_reduceMotion; }

    // The portal's "color-scheme" value: 1 asks for dark, 2 for light, 0 has no preference.
    static std::optional<bool> fromPortalValue(uint value);

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void apply(bool dark);
    void applyAnimations(bool enabled);
    static bool guessFromEnvironment();

    bool m_dark = false;
    bool m_reduceMotion = false;
};

} // namespace platform
