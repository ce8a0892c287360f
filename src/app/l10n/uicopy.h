#pragma once

#include "platform/listeners.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class QObject;

// Placeholder values, applied in the order given.
using CopyArgs = QList<QPair<QString, QString>>;

// The copy table: every user-facing text by key, in Dutch, English, German, French and
// Spanish. The table is compiled into the program and never changes at run time.
class UiCopy {
public:
    static const QStringList &languages(); // "nl", "en", "de", "fr", "es"

    // The text of `key` in `language`, else in English, else in Dutch, else the key
    // itself; then every "{name}" of each argument, in order, replaced by its value. A count
    // text holds its forms for one and for more as "{name:one|other}": the form for one is
    // taken when the argument's value is 1.
    static QString translate(const QString &language, const QString &key, const CopyArgs &args = {});
    // In the language of the nearest language scope above `context`, else the bound one.
    static QString of(const QObject *context, const QString &key, const CopyArgs &args = {});
    // In the bound language.
    static QString t(const QString &key, const CopyArgs &args = {});

    // Binds the language of a locale tag ("nl-NL", "DE_de", " fr "); anything outside
    // the five languages binds English.
    static void bind(const QString &localeTag);
    static QString boundLanguage();
    // Told after `bind` changed the bound language to another one.
    static platform::Listeners<> &boundLanguageChanged();
    // The bare language code a tag names, when it is one of the five; else none.
    static std::optional<QString> languageOf(const QString &localeTag);

    static QString siteCountLabel(qint64 count, const std::optional<QString> &shown = std::nullopt);
    static QString diveCountLabel(qint64 count, const std::optional<QString> &shown = std::nullopt);
    static QString countryCountLabel(qint64 count, const QString &shown);

    // The table itself, for checks over all of it.
    static QStringList keys();
    static std::optional<QString> raw(const QString &language, const QString &key);
    // The key whose text in `language` is exactly `text`, for a text worded without values.
    static std::optional<QString> keyOfText(const QString &language, const QString &text);

    // The dynamic property a language scope sets on its item to give `of` its language.
    static constexpr const char *scopeLanguageProperty = "pelarvindeUiLanguage";
};

namespace l10n {
// The text of a literal key in the bound language: the one shorthand of C++ callers,
// which the check of used keys finds.
QString t(const char *key, const CopyArgs &args = {});
// Marks a literal key kept for a later lookup (in a table, a fallback), so that the
// check of used keys finds it too.
constexpr const char *copyKey(const char *key) {
    return key;
}
} // namespace l10n
