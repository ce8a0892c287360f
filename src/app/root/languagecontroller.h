#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The interface language the user chose: the system's, or one of the five.
enum class UiLanguage { system, nl, en, de, fr, es };

namespace uiLanguage {
// Trimmed and lower-cased; anything but the five codes is `system`.
UiLanguage parse(const QString &text);
QString code(UiLanguage language);
} // namespace uiLanguage

// The device's choice of interface language, kept in the preferences under
// "app_ui_language". Without a stored choice it follows the account's profile.
class LanguageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root state owns the language controller")
    Q_PROPERTY(QString preference READ preferenceCode NOTIFY changed)
    Q_PROPERTY(bool hasStoredChoice READ hasStoredChoice NOTIFY changed)
    Q_PROPERTY(QString resolved READ resolvedCode NOTIFY changed)
public:
    static constexpr const char *preferenceKey = "app_ui_language";

    explicit LanguageController(QObject *parent = nullptr);

    UiLanguage preference() const { return m_preference; }
    QString preferenceCode() const { return uiLanguage::code(m_preference); }
    bool hasStoredChoice() const { return m_hasStoredChoice; }

    // Reads the stored choice; an absent one changes nothing.
    void load();
    // Tells at once, then stores; a failed write keeps the choice for this run.
    void setPreference(UiLanguage language);
    Q_INVOKABLE void choose(const QString &code) { setPreference(uiLanguage::parse(code)); }
    // The profile's language, neither stored nor counted as a choice.
    void applyFromProfile(const QString &profileLocale);
    // The system's locale changed: a "system" choice may resolve to another language.
    void systemLocaleChanged();
    // One of "nl", "en", "de", "fr", "es": the choice, else the system's locale name,
    // else `fallback` (else the toolkit's system locale), else English.
    QString resolve(const std::optional<QString> &fallback = std::nullopt) const;
    QString resolvedCode() const { return resolve(); }

Q_SIGNALS:
    void changed();

private:
    UiLanguage m_preference = UiLanguage::system;
    bool m_hasStoredChoice = false;
};

// Whether the profile's language is none of the five.
bool accountLocaleUnset(const QString &profileLocale);
// The language to write to a profile without one: the UI locale's, when it is one of the five.
std::optional<QString> accountLocaleSeed(const QString &profileLocale, const QString &uiLocale);
