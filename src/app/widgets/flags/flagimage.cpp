/*
 * Finds a country's flag as an image address or emoji, and its name for screen readers, from a
 * code that is first trimmed and put in one case.
 */
#include "widgets/flags/flagimage.h"

#include "data/countries.h"

QString flagImageBase() {
    return QStringLiteral(PELARVINDE_FLAG_IMAGE_BASE);
}

QUrl countryFlagUrl(const QString &code, const QString &url) {
    if (!url.trimmed().isEmpty()) return QUrl(url.trimmed());
    const QString lower = code.trimmed().toLower();
    if (lower.size() != 2) return {};
    // Trailing slashes are cut so the joined path has just one.
    QString base = flagImageBase();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/w40/") + lower + QStringLiteral(".png"));
}

QString countryFlagEmoji(const QString &code) {
    const QString upper = code.trimmed().toUpper();
    if (upper.size() != 2) return {};
    QString out;
    for (const QChar letter : upper) {
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z')) return {};
        // Regional indicators run in alphabet order from 0x1F1E6: for "nl", N is 13 places after A
        // and gives 0x1F1F3, L is 11 and gives 0x1F1F1.
        const char32_t indicator = 0x1F1E6 + char32_t(letter.unicode() - u'A');
        out += QString::fromUcs4(&indicator, 1);
    }
    return out;
}

QString FlagImages::countryName(const QString &code, const QString &language) const {
    if (const WorldCountry *country = countryByCode(code.trimmed().toUpper())) return country->nameFor(language);
    return code.trimmed().toUpper();
}
