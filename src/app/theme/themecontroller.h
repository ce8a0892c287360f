#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>
#include <optional>

namespace platform {
class SystemAppearance;
}

// The user's choice of appearance: light, dark or the desktop's, kept in the preferences.
class ThemeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root state owns the theme controller")
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(bool dark READ isDark NOTIFY brightnessChanged)

public:
    enum class Mode { Light, Dark, System };
    Q_ENUM(Mode)

    static constexpr const char *preferenceKey = "theme_mode";

    explicit ThemeController(Mode initial = Mode::System, QObject *parent = nullptr);
    ~ThemeController() override;

    Mode mode() const { return m_mode; }
    // The appearance in effect: the mode's, or the desktop's while the mode is system.
    bool isDark() const;

    // Reads the stored mode; notifies even when it did not change.
    void load();
    // Sets and stores the mode; an unchanged mode neither notifies nor writes.
    void setMode(Mode mode);
    // Flips between light and dark, from the appearance in effect.
    Q_INVOKABLE void toggle();

    static QString nameOf(Mode mode);
    static std::optional<Mode> fromName(const QString &name);

Q_SIGNALS:
    // The listeners' notification: after every load and every change of the mode.
    void changed();
    // The appearance in effect changed (by the mode or by the desktop).
    void brightnessChanged();

private:
    void followBrightness();

    Mode m_mode;
    bool m_dark = false;
    platform::SystemAppearance *m_appearance = nullptr;
    int m_appearanceListener = 0;
};
