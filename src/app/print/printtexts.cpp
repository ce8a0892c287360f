/*
 * Makes the texts that the page designs print: fixed sentences in five languages, and numbers,
 * depths, hours, coordinates and moments as strings. A locale is first cut to its language code,
 * then narrowed to a supported language, and pickOf takes that column of a sentence. The dive
 * number and depth routines give an empty text for an absent value, which lets a layout leave the
 * item out.
 */
#include "print/printtexts.h"

#include "data/dateformat.h"
#include "data/numberformat.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

struct FiveTexts {
    const char *nl;
    const char *en;
    const char *de;
    const char *fr;
    const char *es;
};

QString pickOf(const FiveTexts &texts, const QString &locale) {
    const QString code = printTextLanguage(locale);
    const char *text = code == QLatin1String("nl")   ? texts.nl
                       : code == QLatin1String("de") ? texts.de
                       : code == QLatin1String("fr") ? texts.fr
                       : code == QLatin1String("es") ? texts.es
                                                     : texts.en;
    // The literals hold letters outside ASCII, so they must be stored as UTF-8.
    return QString::fromUtf8(text);
}

} // namespace

QString printLanguageCode(const QString &locale) {
    QString code = locale.toLower();
    // Cuts at the first separator of either kind: "pt_BR" gives "pt", which printTextLanguage then
    // turns into "en".
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    if (cut >= 0) code.truncate(cut);
    return code;
}

QString printTextLanguage(const QString &locale) {
    const QString code = printLanguageCode(locale);
    static const QStringList known{QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"),
                                   QStringLiteral("fr"), QStringLiteral("es")};
    return known.contains(code) ? code : QStringLiteral("en");
}

QString printLegalFooter(const QString &locale) {
    static const FiveTexts texts{
        "Persoonlijk overzicht uit Pelarvinde; acceptatie is aan je duikcentrum of instructeur",
        "Personal overview from Pelarvinde; acceptance is up to your dive centre or instructor",
        "Persönliche Übersicht aus Pelarvinde; über die Anerkennung entscheidet dein Tauchcenter oder Tauchlehrer",
        "Récapitulatif personnel issu de Pelarvinde ; son acceptation dépend de ton centre de plongée ou de ton "
        "moniteur",
        "Resumen personal de Pelarvinde; su aceptación depende de tu centro de buceo o instructor"};
    return pickOf(texts, locale);
}

QString printSignedBy(const QString &name, const QString &locale) {
    static const FiveTexts texts{"afgetekend door {name} in Pelarvinde", "signed by {name} in Pelarvinde",
                                 "abgezeichnet von {name} in Pelarvinde", "signé par {name} dans Pelarvinde",
                                 "firmado por {name} en Pelarvinde"};
    // The name goes in after the language is picked, because each sentence has it in its own
    // place.
    return pickOf(texts, locale).replace(QStringLiteral("{name}"), name);
}

QString printDiveNo(std::optional<qint64> number) {
    if (!number) return {};
    // The sign is set apart so that the zeros pad the digits alone: -7 gives "#-007".
    const QString digits = QString::number(std::llabs(*number)).rightJustified(3, QLatin1Char('0'));
    return QStringLiteral("#") + (*number < 0 ? QStringLiteral("-") : QString()) + digits;
}

QString printMetres(std::optional<double> metres) {
    // An infinite or NaN depth is treated like an absent one, before the cast below could meet it.
    if (!metres || !std::isfinite(*metres)) return {};
    if (*metres == std::floor(*metres)) return QString::number(qint64(*metres));
    return formatInputDecimal(*metres, 1);
}

QString printHours(qint64 seconds) {
    const double hours = double(seconds) / 3600.0;
    // 37800 seconds are 10.5 hours and print as "11 h"; 5400 seconds print with one decimal.
    if (hours >= 10.0) return QString::number(printRound(hours)) + QStringLiteral(" h");
    return formatInputDecimal(hours, 1) + QStringLiteral(" h");
}

qint64 printRound(double value) {
    return qint64(std::round(value));
}

QString printCoord(double degrees) {
    return QString::number(degrees, 'f', 4);
}

QString printPlainDecimal(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Very large or small values come back with an exponent; they are written again with six fixed
    // decimals so that no "e" is printed.
    if (text.contains(QLatin1Char('e'))) text = QString::number(value, 'f', 6);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString printShortDate(const QDateTime &at) {
    // The day is that of the local zone: 23:30 UTC prints as the next day at UTC+2.
    return formatDate(at.toLocalTime());
}

QString printTime(const QDateTime &at) {
    return at.toLocalTime().time().toString(QStringLiteral("HH:mm"));
}
