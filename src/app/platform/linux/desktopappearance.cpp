#include "desktopappearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace platform {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal wraps the value once or twice in variants, depending on its version.
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

uint unwrap(QVariant value) {
    return unwrapped(std::move(value)).toUInt();
}

} // namespace

DesktopAppearance::DesktopAppearance(QObject *parent)
    : QObject(parent)
    , m_dark(guessFromEnvironment()) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting: the window must not wait for the desktop at start.
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                               QStringLiteral("Read"));
    call << appearanceGroup << schemeKey;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError())
            if (const auto dark = fromPortalValue(unwrap(reply.value()))) apply(*dark);
        w->deleteLater();
    });
    auto animations = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                     QStringLiteral("Read"));
    animations << interfaceGroup << animationsKey;
    auto *asked = new QDBusPendingCallWatcher(bus.asyncCall(animations, 2000), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError()) {
            const QVariant value = unwrapped(reply.value());
            if (value.userType() == QMetaType::Bool) applyAnimations(value.toBool());
        }
        w->deleteLater();
    });
}

std::optional<bool> DesktopAppearance::fromPortalValue(uint value) {
    if (value == 1) return true;
    if (value == 2) return false;
    return std::nullopt;
}

void DesktopAppearance::settingChanged(const QString &group, const QString &key, const QDBusVariant &value) {
    if (group == interfaceGroup && key == animationsKey) {
        const QVariant enabled = unwrapped(value.variant());
        if (enabled.userType() == QMetaType::Bool) applyAnimations(enabled.toBool());
        return;
    }
    if (group != appearanceGroup || key != schemeKey) return;
    apply(fromPortalValue(unwrap(value.variant())).value_or(guessFromEnvironment()));
}

void DesktopAppearance::apply(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    changed.notify(dark);
}

void DesktopAppearance::applyAnimations(bool enabled) {
    if (!enabled == m_reduceMotion) return;
    m_reduceMotion = !enabled;
    reducedMotionChanged.notify(m_reduceMotion);
}

bool DesktopAppearance::guessFromEnvironment() {
    const QString gtkTheme = qEnvironmentVariable("GTK_THEME");
    if (gtkTheme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive)) return true;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace platform
