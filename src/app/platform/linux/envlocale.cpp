#include "envlocale.h"

#include <QLocale>

namespace platform {
namespace {

QString cleaned(QByteArray raw) {
    // "nl_NL.UTF-8@euro" → "nl_NL"
    QString value = QString::fromLocal8Bit(raw).trimmed();
    // Asked for every formatted number: a plain scan, no pattern compiled per call.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('.') || value.at(i) == QLatin1Char('@')) {
            value.truncate(i);
            break;
        }
    }
    return value;
}

bool isNeutral(const QString &value) {
    return value == QLatin1String("C") || value == QLatin1String("POSIX");
}

} // namespace

QString EnvLocale::fromEnvironment(const char *category) {
    bool neutral = false;
    for (const char *name : {"LC_ALL", category, "LANG"}) {
        if (!name) continue;
        const QString value = cleaned(qgetenv(name));
        if (isNeutral(value)) {
            neutral = true;
            continue;
        }
        if (!value.isEmpty()) return value;
    }
    // The C locale (as in containers' C.UTF-8) is no country's, least of all one that
    // measures in feet.
    return neutral ? QStringLiteral("C") : QStringLiteral("en_US");
}

QString EnvLocale::platformLocaleName() const {
    return fromEnvironment("LC_NUMERIC");
}

QString EnvLocale::messagesLocaleName() const {
    return fromEnvironment("LC_MESSAGES");
}

QString EnvLocale::systemCountryCode() const {
    const QString name = platformLocaleName();
    const auto cut = name.indexOf(QLatin1Char('_'));
    return cut < 0 ? QString() : name.mid(cut + 1, 2).toUpper();
}

bool EnvLocale::uses24HourClock() const {
    const QLocale locale(fromEnvironment("LC_TIME"));
    return !locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

QStringList EnvLocale::preferredLocales() const {
    QStringList result;
    // LANGUAGE lists the user's languages in order ("nl:en").
    for (const auto &part :
         QString::fromLocal8Bit(qgetenv("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        result << part;
    const QString messages = fromEnvironment("LC_MESSAGES");
    if (!result.contains(messages)) result << messages;
    return result;
}

} // namespace platform
