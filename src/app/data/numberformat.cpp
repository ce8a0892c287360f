#include "data/numberformat.h"

#include "data/systemlocale.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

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

bool looksLikeGrouping(const QString &text, const QString &group) {
    if (group.isEmpty()) return false;
    const QStringList pieces = text.split(group);
    if (pieces.size() < 2) return false;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const auto digits = std::count_if(pieces[i].cbegin(), pieces[i].cend(),
                                          [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (digits != 3) return false;
    }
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

std::optional<CurrencyInfo> findCurrencyInfo(const QString &code, const QLocale &numberLocale) {
    if (numberLocale.currencySymbol(QLocale::CurrencyIsoCode) == code)
        return CurrencyInfo{numberLocale.currencySymbol(), currencyDigits(numberLocale)};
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
    return CurrencyInfo{pick->currencySymbol(), currencyDigits(*pick)};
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

} // namespace

QString formatDecimal(double value, int maxFractionDigits, bool grouping, int minFractionDigits) {
    const int maxDigits = std::max(0, maxFractionDigits);
    const int minDigits = std::clamp(minFractionDigits, 0, maxDigits);
    QLocale locale = numberLocale();
    locale.setNumberOptions(grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return trimFraction(locale.toString(value, 'f', maxDigits), locale, minDigits);
}

QString formatInputDecimal(double value, int fractionDigits) {
    return formatDecimal(value, fractionDigits, false, fractionDigits);
}

QString formatInputNumber(double value, int maxFractionDigits) {
    return formatDecimal(value, maxFractionDigits, false);
}

std::optional<double> parseLocaleNumber(const QString &typed) {
    QString text = typed.trimmed();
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
        if (hasDecimal && !hasGroup) {
            text.replace(decimal, QStringLiteral("."));
        } else if (hasGroup && !hasDecimal) {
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
    if (const auto info = currencyInfo(code.toUpper(), locale))
        return locale.toCurrencyString(amount, info->symbol, info->digits);
    return formatDecimal(amount, 2, true, 2) + QLatin1Char(' ') + code;
}

void clearCurrencyCache() {
    currencyCache().clear();
}
