#include "data/systemlocale.h"

#include "platform/localeprovider.h"
#include "platform/platformservices.h"

#include <QRegularExpression>

namespace {

QString &defaultName() {
    static QString name;
    return name;
}

// The locale the desktop reports for its interface, best choice first.
std::optional<QString> toolkitLocaleName() {
    for (const QString &name : platform::locale().preferredLocales()) {
        if (!name.trimmed().isEmpty()) return name.trimmed();
    }
    return std::nullopt;
}

bool isTwoLetterRegion(const QString &part) {
    return part.size() == 2 && part.at(0) >= u'A' && part.at(0) <= u'Z' && part.at(1) >= u'A' &&
           part.at(1) <= u'Z';
}

QString successorRegion(const QString &code) {
    // Regions that were retired keep showing up in old locale settings.
    static const QHash<QString, QString> retired{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return retired.value(code, code);
}

// Whether `text`, of ASCII letters and digits in parts joined by '_', is written as
// canonicalLocaleName writes it: the language in lower case, parts of up to three in upper
// case, of four with only their first letter in upper case, longer ones as they come.
bool isCanonicalAscii(QStringView text) {
    const auto isUpper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    const auto isLower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    qsizetype index = 0;
    for (QStringView part : text.tokenize(u'_')) {
        if (part.isEmpty()) return false;
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QChar c = part[i];
            if (!isUpper(c) && !isLower(c) && !(c >= u'0' && c <= u'9')) return false;
            const bool upper = index > 0 && (part.size() <= 3 || (part.size() == 4 && i == 0));
            const bool lower = index == 0 || (part.size() == 4 && i > 0);
            if ((upper && isLower(c)) || (lower && isUpper(c))) return false;
        }
        ++index;
    }
    return index > 0;
}

} // namespace

QString canonicalLocaleName(const QString &name) {
    QString text = name.trimmed();
    if (text == QLatin1String("C") || text == QLatin1String("POSIX")) return QStringLiteral("C");
    // Nearly every name asked for is written so already: no pattern, no parts.
    if (isCanonicalAscii(text)) return text;
    // Encoding and modifier of a POSIX name say nothing about formatting.
    // Compiled once: every formatted number asks for the locale's name.
    static const QRegularExpression tail(QStringLiteral("[.@]"));
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    const auto cut = text.indexOf(tail);
    if (cut >= 0) text.truncate(cut);
    QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    if (parts.isEmpty()) return text;
    parts[0] = parts[0].toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString &part = parts[i];
        if (part.size() <= 3)
            part = part.toUpper();
        else if (part.size() == 4)
            part = part.left(1).toUpper() + part.mid(1).toLower();
    }
    return parts.join(QLatin1Char('_'));
}

QString syncSystemLocale(const std::optional<QString> &locale) {
    std::optional<QString> name = locale;
    if (!name || name->trimmed().isEmpty()) name = platformLocaleName();
    if (!name) name = toolkitLocaleName();
    const QString canonical = canonicalLocaleName(name.value_or(QLocale::system().name()));
    defaultName() = canonical;
    QLocale::setDefault(QLocale(canonical));
    return canonical;
}

QCoro::Task<> initSystemLocale() {
    const QString name = syncSystemLocale();
    co_await ensureDateFormatting(name);
}

QCoro::Task<> ensureDateFormatting(QString localeName) {
    // Qt's locale data is compiled into the library, so there is nothing to load.
    Q_UNUSED(localeName);
    co_return;
}

QString formattingLocaleName() {
    return defaultName();
}

std::optional<QString> platformLocaleName() {
    const QString name = platform::locale().platformLocaleName().trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<QString> systemCountryCode() {
    if (const auto name = platformLocaleName()) {
        const QStringList parts = canonicalLocaleName(*name).split(QLatin1Char('_'));
        if (parts.size() >= 2 && isTwoLetterRegion(parts.last().toUpper())) return parts.last().toUpper();
    }
    const QString region = successorRegion(platform::locale().systemCountryCode().trimmed().toUpper());
    if (!region.isEmpty()) return region;
    return std::nullopt;
}

QString numberLocaleName() {
    if (const auto name = platformLocaleName()) return canonicalLocaleName(*name);
    if (const auto name = toolkitLocaleName()) return canonicalLocaleName(*name);
    if (defaultName().isEmpty()) return syncSystemLocale();
    return defaultName();
}

QLocale numberLocale() {
    return QLocale(numberLocaleName());
}

LogbookUnits inferLogbookUnitsFromSystem() {
    static const QStringList fahrenheit{"US", "BS", "BZ", "KY", "PW", "FM", "MH",
                                        "VG", "VI", "AS", "GU", "MP", "PR"};
    static const QStringList imperial{"US", "LR", "MM"};
    const QString code = systemCountryCode().value_or(QString());
    return {fahrenheit.contains(code) ? QStringLiteral("f") : QStringLiteral("c"),
            imperial.contains(code) ? QStringLiteral("imperial") : QStringLiteral("metric")};
}
