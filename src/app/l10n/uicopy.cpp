#include "l10n/uicopy.h"

#include "l10n/uicopytable.h"

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QVariant>

namespace {

QString &bound() {
    static QString language = QStringLiteral("en");
    return language;
}

int languageIndex(const QString &language) {
    const auto &all = UiCopy::languages();
    const auto i = all.indexOf(language);
    return i < 0 ? -1 : int(i);
}

const QHash<QString, int> &index() {
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        m.reserve(uicopytable::count);
        for (int i = 0; i < uicopytable::count; ++i)
            m.insert(QString::fromUtf8(uicopytable::entries[i].key), i);
        return m;
    }();
    return map;
}

const char *lookup(int language, const QString &key) {
    const auto it = index().constFind(key);
    if (it == index().constEnd()) return nullptr;
    return uicopytable::entries[*it].text[language];
}

QString languageSubtag(const QString &localeTag) {
    return localeTag.trimmed().toLower().section(QRegularExpression(QStringLiteral("[-_]")), 0, 0);
}

constexpr int kNl = 0;
constexpr int kEn = 1;

// Count texts worded word for word elsewhere, whose form for one is a text of its own.
const QHash<QString, QString> &singularKeys() {
    static const QHash<QString, QString> keys{{QStringLiteral("nDivesPlain"), QStringLiteral("logbookOneDive")},
                                              {QStringLiteral("nSites"), QStringLiteral("oneSite")},
                                              {QStringLiteral("nCountries"), QStringLiteral("oneCountry")}};
    return keys;
}

// "{name:one|other}": the first form when the value given for name is exactly 1, else the
// second; one without a value takes the second.
QString pickForms(QString text, const CopyArgs &args) {
    static const QRegularExpression form(QStringLiteral(R"(\{([A-Za-z0-9_]+):([^{}|]*)\|([^{}]*)\})"));
    if (!text.contains(QLatin1Char(':'))) return text;
    QString out;
    qsizetype at = 0;
    for (auto it = form.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool one = false;
        for (const auto &[name, value] : args)
            if (name == m.captured(1)) {
                one = value.trimmed() == QLatin1String("1");
                break;
            }
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += one ? m.captured(2) : m.captured(3);
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

QString countLabel(qint64 count, const char *one, const char *many, const std::optional<QString> &shown) {
    if (count == 1) return UiCopy::t(QString::fromLatin1(one));
    return UiCopy::t(QString::fromLatin1(many),
                     {{QStringLiteral("count"), shown ? *shown : QString::number(count)}});
}

} // namespace

const QStringList &UiCopy::languages() {
    static const QStringList all{QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"),
                                 QStringLiteral("fr"), QStringLiteral("es")};
    return all;
}

QString UiCopy::translate(const QString &language, const QString &key, const CopyArgs &args) {
    int lang = languageIndex(language);
    if (lang < 0) lang = kEn;
    // A count of one takes the form for one: a text of its own, or the one chosen in the text.
    if (const auto singular = singularKeys().constFind(key); singular != singularKeys().constEnd())
        for (const auto &[name, value] : args)
            if (name == QLatin1String("count") && value.trimmed() == QLatin1String("1"))
                return translate(language, *singular, args);
    const char *text = lookup(lang, key);
    if (!text) text = lookup(kEn, key);
    if (!text) text = lookup(kNl, key);
    QString result = text ? pickForms(QString::fromUtf8(text), args) : key;
    for (const auto &[name, value] : args)
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return result;
}

QString UiCopy::of(const QObject *context, const QString &key, const CopyArgs &args) {
    for (const QObject *o = context; o; o = o->parent()) {
        const QVariant language = o->property(scopeLanguageProperty);
        // A scope holds a locale ("de_CH"); the table is picked by its language alone.
        if (language.isValid()) return translate(languageSubtag(language.toString()), key, args);
    }
    return t(key, args);
}

QString UiCopy::t(const QString &key, const CopyArgs &args) {
    return translate(bound(), key, args);
}

std::optional<QString> UiCopy::languageOf(const QString &localeTag) {
    const QString code = languageSubtag(localeTag);
    if (languageIndex(code) < 0) return std::nullopt;
    return code;
}

void UiCopy::bind(const QString &localeTag) {
    const QString language = languageOf(localeTag).value_or(QStringLiteral("en"));
    if (language == bound()) return;
    bound() = language;
    boundLanguageChanged().notify();
}

platform::Listeners<> &UiCopy::boundLanguageChanged() {
    static platform::Listeners<> listeners;
    return listeners;
}

QString UiCopy::boundLanguage() {
    return bound();
}

QString UiCopy::siteCountLabel(qint64 count, const std::optional<QString> &shown) {
    return countLabel(count, "oneSite", "nSites", shown);
}

QString UiCopy::diveCountLabel(qint64 count, const std::optional<QString> &shown) {
    return countLabel(count, "logbookOneDive", "nDivesPlain", shown);
}

QString UiCopy::countryCountLabel(qint64 count, const QString &shown) {
    return countLabel(count, "oneCountry", "nCountries", shown);
}

QStringList UiCopy::keys() {
    QStringList out;
    out.reserve(uicopytable::count);
    for (int i = 0; i < uicopytable::count; ++i)
        out << QString::fromUtf8(uicopytable::entries[i].key);
    return out;
}

std::optional<QString> UiCopy::raw(const QString &language, const QString &key) {
    const int lang = languageIndex(language);
    if (lang < 0) return std::nullopt;
    const char *text = lookup(lang, key);
    if (!text) return std::nullopt;
    return QString::fromUtf8(text);
}

std::optional<QString> UiCopy::keyOfText(const QString &language, const QString &text) {
    const int lang = languageIndex(language);
    if (lang < 0 || text.isEmpty()) return std::nullopt;
    const QByteArray wanted = text.toUtf8();
    for (int i = 0; i < uicopytable::count; ++i) {
        const char *worded = uicopytable::entries[i].text[lang];
        if (worded && wanted == worded) return QString::fromUtf8(uicopytable::entries[i].key);
    }
    return std::nullopt;
}

QString l10n::t(const char *key, const CopyArgs &args) {
    return UiCopy::t(QString::fromUtf8(key), args);
}
