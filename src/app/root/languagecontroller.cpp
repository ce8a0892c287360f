/*
 * Keeps the user's language choice and works out which of five languages the interface uses. The
 * choice comes from the stored preference, from setPreference or from the account's profile, and
 * changed is emitted so that listeners call resolve again. While the choice is system, resolve
 * derives the language from the platform on each call. The free functions at the end decide
 * whether an account still needs a locale and which one to give it.
 */
#include "root/languagecontroller.h"

#include "data/systemlocale.h"
#include "platform/localeprovider.h"
#include "platform/platformservices.h"
#include "platform/preferences.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Matches the whole code apart from case and outer spaces: " DE " is German, but "de_CH" matches
// nothing, so callers with a full locale name cut it down first.
std::optional<UiLanguage> fiveLanguage(const QString &code) {
    const QString c = code.trimmed().toLower();
    for (const UiLanguage l :
         {UiLanguage::nl, UiLanguage::en, UiLanguage::de, UiLanguage::fr, UiLanguage::es})
        if (c == uiLanguage::code(l)) return l;
    return std::nullopt;
}

// The language subtag of a locale name in canonical form ("de_CH" → "de").
QString languagePart(const QString &name) {
    return canonicalLocaleName(name.trimmed()).split(QLatin1Char('_')).value(0).toLower();
}

} // namespace

UiLanguage uiLanguage::parse(const QString &text) {
    // Text that names none of the five, including an empty one, means following the system.
    return fiveLanguage(text).value_or(UiLanguage::system);
}

QString uiLanguage::code(UiLanguage language) {
    switch (language) {
    case UiLanguage::nl:
        return QStringLiteral("nl");
    case UiLanguage::en:
        return QStringLiteral("en");
    case UiLanguage::de:
        return QStringLiteral("de");
    case UiLanguage::fr:
        return QStringLiteral("fr");
    case UiLanguage::es:
        return QStringLiteral("es");
    case UiLanguage::system:
        break;
    }
    return QStringLiteral("system");
}

LanguageController::LanguageController(QObject *parent)
    : QObject(parent) {}

void LanguageController::load() {
    const auto &preferences = platform::preferences();
    const QString key = QString::fromLatin1(preferenceKey);
    // Without a stored choice the defaults stand and nothing is emitted.
    if (!preferences.contains(key)) return;
    const QVariant stored = preferences.value(key);
    if (!stored.canConvert<QString>()) return;
    m_hasStoredChoice = true;
    m_preference = uiLanguage::parse(stored.toString());
    Q_EMIT changed();
}

void LanguageController::setPreference(UiLanguage language) {
    // Choosing the current language still goes through when nothing is stored yet, so that an
    // explicit choice of it is saved.
    if (language == m_preference && m_hasStoredChoice) return;
    m_preference = language;
    m_hasStoredChoice = true;
    // Listeners run before the preference is written, so they must read the choice from this
    // object, not from the preferences.
    Q_EMIT changed();
    platform::preferences().setValue(QString::fromLatin1(preferenceKey), uiLanguage::code(language));
}

void LanguageController::applyFromProfile(const QString &profileLocale) {
    const UiLanguage language = uiLanguage::parse(profileLocale);
    if (language == m_preference) return;
    // Neither written to the preferences nor marked as a stored choice, so a later setPreference
    // with this same language can still save it.
    m_preference = language;
    Q_EMIT changed();
}

void LanguageController::systemLocaleChanged() {
    // An explicit choice does not depend on the system's locale, so resolve would give the same
    // answer.
    if (m_preference == UiLanguage::system) Q_EMIT changed();
}

QString LanguageController::resolve(const std::optional<QString> &fallback) const {
    if (m_preference != UiLanguage::system) return uiLanguage::code(m_preference);
    // The language of the system's texts, which may differ from its formatting locale.
    const QString name = platform::locale().messagesLocaleName().trimmed();
    if (!name.isEmpty()) {
        // Splits on either separator, so "nl-BE" and "nl_BE" both give "nl"; a language outside
        // the five falls through to the next source.
        const QString first = name.split(QRegularExpression(QStringLiteral("[-_]"))).value(0).toLower();
        if (fiveLanguage(first)) return first;
    }
    // A given fallback replaces the system's formatting locale instead of being tried before it:
    // with "pt_BR" the result is English, whatever QLocale says.
    const QString other = languagePart(fallback.value_or(QLocale::system().name()));
    if (fiveLanguage(other)) return other;
    return QStringLiteral("en");
}

bool accountLocaleUnset(const QString &profileLocale) {
    return !fiveLanguage(profileLocale);
}

std::optional<QString> accountLocaleSeed(const QString &profileLocale, const QString &uiLocale) {
    // An account that already has one of the five is never given another.
    if (!accountLocaleUnset(profileLocale)) return std::nullopt;
    const QString code = languagePart(uiLocale);
    if (fiveLanguage(code)) return code;
    // An interface language outside the five gives no seed, rather than a default the user did not
    // choose.
    return std::nullopt;
}
