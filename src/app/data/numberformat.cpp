#include "data/numberformat.h"

#include "data/systemlocale.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Cuts trailing zero digits of the fraction down to `keep` digits.
QString trimFraction(QString text, const QLocale &locale, int keep) {
    const QString point = locale.decimalPoint();
    const auto at = text.lastIndexOf(point);
    if (at < 0) return text;
    const QString zero = locale.zeroDigit();
    const qsizetype fractionStart = at + point.size();
    qsizetype end = text.size();
    while (end - fractionStart > keep * zero.size() &&
           QStringView(text).sliced(end - zero.size(), zero.size()) == zero)
        end -= zero.size();
    if (end == fractionStart) end = at;
    text.truncate(end);
    return text;
}

// Qt 6.4 applies a locale's minimum grouping (two digits in Spanish or Polish) to the
// leading group alone, which keeps four digits together ("1234.567,25"). Once a number is
// grouped at all, these locales group every three digits ("1.234.567,25").
QString regroupLeadingDigits(const QString &text, const QString &group) {
    if (group.isEmpty()) return text;
    const qsizetype first = text.indexOf(group);
    if (first < 0) return text;
    const QList<uint> lead = QStringView(text).left(first).toUcs4();
    const auto digits = std::count_if(lead.cbegin(), lead.cend(), [](char32_t c) { return QChar::isDigit(c); });
    if (digits <= 3) return text;
    QString out;
    qsizetype left = digits;
    for (const char32_t c : lead) {
        const bool digit = QChar::isDigit(c);
        if (digit && left < digits && left % 3 == 0) out += group;
        out += QString::fromUcs4(&c, 1);
        if (digit) --left;
    }
    return out.append(QStringView(text).sliced(first));
}

// Groups of three after the first; with more than two pieces also the groups of two
// that Indian grouping puts before the last three (12,34,567), which read as nothing else.
bool looksLikeGrouping(const QString &text, const QString &group) {
    if (group.isEmpty()) return false;
    const QStringList pieces = text.split(group);
    if (pieces.size() < 2) return false;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const auto digits = std::count_if(pieces[i].cbegin(), pieces[i].cend(),
                                          [](QChar c) { return c >= u'0' && c <= u'9'; });
        const bool middle = i < pieces.size() - 1;
        if (digits != 3 && !(middle && digits == 2)) return false;
    }
    return true;
}

bool isDirectionMark(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Digits of any script become ASCII digits, and the direction marks that right-to-left
// locales put around a sign go: "؜-١٬٢٣٤٫٥" reads as "-1٬234٫5".
QString normalizeToAsciiNumber(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isDirectionMark(c)) continue;
        if (c > 0x7F && QChar::isDigit(c))
            out += QChar(u'0' + QChar::digitValue(c));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// Whether a formatted number shows no digit but zeros, in any script.
bool showsZero(const QString &text) {
    for (const char32_t c : text.toUcs4())
        if (QChar::isDigit(c) && QChar::digitValue(c) != 0) return false;
    return true;
}

// Symbol and fraction digits of each currency, taken from the locales that use it.
struct CurrencyInfo {
    QString symbol;
    int digits = 2;
};

int currencyDigits(const QLocale &locale) {
    // Qt keeps a locale's currency digits to itself; format one unit and count them.
    const QString one = locale.toCurrencyString(1.0, QStringLiteral("\u00A4"));
    const auto at = one.indexOf(locale.decimalPoint());
    if (at < 0) return 0;
    int digits = 0;
    for (qsizetype i = at + locale.decimalPoint().size(); i < one.size() && one.at(i).isDigit(); ++i)
        ++digits;
    return digits;
}

// The script of the locale's own words, which a symbol's letters must be written in
// to be read there (ج.س. means nothing in a German text).
QChar::Script letterScript(const QLocale &locale) {
    for (const QChar c : locale.nativeLanguageName())
        if (c.isLetter()) return c.script();
    return QChar::Script_Latin;
}

bool readableIn(const QString &symbol, const QLocale &locale) {
    if (symbol.isEmpty()) return false;
    const QChar::Script own = letterScript(locale);
    return std::all_of(symbol.cbegin(), symbol.cend(), [own](QChar c) {
        return !c.isLetter() || c.script() == QChar::Script_Latin || c.script() == own;
    });
}

// The full-width forms of East Asian type (￥) belong to their own locale's texts; elsewhere
// the currency is written with the ordinary sign (¥).
QString withoutWideForms(QString symbol) {
    for (QChar &c : symbol)
        if (c.decompositionTag() == QChar::Wide && c.decomposition().size() == 1) c = c.decomposition().front();
    return symbol;
}

std::optional<CurrencyInfo> findCurrencyInfo(const QString &code, const QLocale &numberLocale) {
    // Where no fitting symbol is known the ISO code stands in, as it does in print.
    const auto info = [&](const QLocale &from) {
        const QString symbol = from == numberLocale ? from.currencySymbol() : withoutWideForms(from.currencySymbol());
        return CurrencyInfo{readableIn(symbol, numberLocale) ? symbol : code, currencyDigits(from)};
    };
    if (numberLocale.currencySymbol(QLocale::CurrencyIsoCode) == code) return info(numberLocale);
    static const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // The currency's home country names it best ("$" for USD in en_US); then a locale
    // of the same language (€ in nl for EUR); then any locale that uses it.
    const QLocale *home = nullptr;
    const QLocale *sameLanguage = nullptr;
    const QLocale *any = nullptr;
    for (const QLocale &l : all) {
        if (l.currencySymbol(QLocale::CurrencyIsoCode) != code) continue;
        if (!any) any = &l;
        if (!sameLanguage && l.language() == numberLocale.language()) sameLanguage = &l;
        const bool atHome = QLocale::territoryToCode(l.territory()) == code.left(2);
        if (atHome && (!home || l.language() == numberLocale.language())) home = &l;
    }
    const QLocale *pick = home ? home : sameLanguage ? sameLanguage : any;
    if (!pick) return std::nullopt;
    return info(*pick);
}

QHash<QString, std::optional<CurrencyInfo>> &currencyCache() {
    static QHash<QString, std::optional<CurrencyInfo>> known;
    return known;
}

std::optional<CurrencyInfo> currencyInfo(const QString &code, const QLocale &numberLocale) {
    auto &known = currencyCache();
    const QString key = code + QLatin1Char('|') + numberLocale.name();
    const auto it = known.constFind(key);
    if (it != known.constEnd()) return *it;
    return *known.insert(key, findCurrencyInfo(code, numberLocale));
}

// A symbol that ends in a letter or a mark other than a currency sign is kept apart
// from the digits by a no-break space ("CHF 12.50", but "$12.50").
QString spacedFromDigits(QString text, const QString &symbol) {
    const auto at = text.indexOf(symbol);
    if (at < 0 || symbol.isEmpty()) return text;
    const auto apart = [](QChar c) { return c.category() != QChar::Symbol_Currency && !c.isSpace(); };
    const qsizetype after = at + symbol.size();
    if (after < text.size() && text.at(after).isDigit() && apart(symbol.back()))
        text.insert(after, QChar(u'\u00A0'));
    else if (at > 0 && text.at(at - 1).isDigit() && apart(symbol.front()))
        text.insert(at, QChar(u'\u00A0'));
    return text;
}

// German and Italian in Switzerland write the currency before the amount ("CHF 12.50",
// "CHF-12.50"); Qt 6.4's data puts it after.
bool symbolLeadsInSwitzerland(const QLocale &locale) {
    return locale.territory() == QLocale::Switzerland &&
           (locale.language() == QLocale::German || locale.language() == QLocale::Italian);
}

} // namespace

QString formatDecimal(double value, int maxFractionDigits, bool grouping, int minFractionDigits) {
    const int maxDigits = std::max(0, maxFractionDigits);
    const int minDigits = std::clamp(minFractionDigits, 0, maxDigits);
    QLocale locale = numberLocale();
    locale.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString text = trimFraction(locale.toString(value, 'f', maxDigits), locale, minDigits);
    if (grouping) text = regroupLeadingDigits(text, locale.groupSeparator());
    // A negative value that rounds to zero is shown as zero, not as "-0.0".
    if (value < 0 && showsZero(text))
        return trimFraction(locale.toString(0.0, 'f', maxDigits), locale, minDigits);
    return text;
}

QString formatInputDecimal(double value, int fractionDigits) {
    return formatDecimal(value, fractionDigits, false, fractionDigits);
}

QString formatInputNumber(double value, int maxFractionDigits) {
    return formatDecimal(value, maxFractionDigits, false);
}

std::optional<double> parseLocaleNumber(const QString &typed) {
    QString text = normalizeToAsciiNumber(typed).trimmed();
    if (text.isEmpty()) return std::nullopt;
    text.remove(QChar(u' ')).remove(QChar(u'\u00A0')).remove(QChar(u'\u202F'));
    if (text.startsWith(QChar(u'\u2212'))) text.replace(0, 1, QLatin1Char('-'));

    const QChar comma(u','), dot(u'.');
    if (text.contains(comma) && text.contains(dot)) {
        // Whichever mark comes last is the decimal one.
        if (text.lastIndexOf(dot) < text.lastIndexOf(comma)) {
            text.remove(dot);
            text.replace(comma, dot);
        } else {
            text.remove(comma);
        }
    } else {
        const QLocale locale = numberLocale();
        const QString decimal = locale.decimalPoint();
        const QString group = locale.groupSeparator();
        const bool hasDecimal = !decimal.isEmpty() && text.contains(decimal);
        const bool hasGroup = !group.isEmpty() && text.contains(group);
        if (hasDecimal && hasGroup) {
            // Both of the locale's own marks, as it writes a grouped number (1’234.5).
            text.remove(group);
            text.replace(decimal, QStringLiteral("."));
        } else if (hasDecimal) {
            text.replace(decimal, QStringLiteral("."));
        } else if (hasGroup) {
            if (looksLikeGrouping(text, group))
                text.remove(group);
            else
                text.replace(group, QStringLiteral("."));
        } else {
            text.replace(comma, dot);
        }
    }

    static const QRegularExpression literal(QStringLiteral(R"(^[-+]?\d+(\.\d+)?([eE][-+]?\d+)?$)"));
    if (!literal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QString formatCurrencyAmount(const std::optional<QString> &currencyCode, double amount) {
    const QString code = currencyCode.value_or(QString()).trimmed();
    if (code.isEmpty()) return formatDecimal(amount, 2);
    const QLocale locale = numberLocale();
    if (const auto info = currencyInfo(code.toUpper(), locale)) {
        if (symbolLeadsInSwitzerland(locale)) {
            const QString digits = formatDecimal(std::abs(amount), info->digits, true, info->digits);
            const bool minus = amount < 0 && !showsZero(digits);
            return info->symbol + (minus ? locale.negativeSign() : QStringLiteral("\u00A0")) + digits;
        }
        return spacedFromDigits(locale.toCurrencyString(amount, info->symbol, info->digits), info->symbol);
    }
    return formatDecimal(amount, 2, true, 2) + QLatin1Char(' ') + code;
}

void clearCurrencyCache() {
    currencyCache().clear();
}
