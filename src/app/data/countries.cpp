#include "data/countries.h"

#include "data/countrytable.h"
#include "l10n/uicopy.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QHash<QString, QStringList> &aliases() {
    static const QHash<QString, QStringList> map{
        {"NL", {"Holland", "The Netherlands"}},
        {"GB", {"UK", "Great Britain", "Britain"}},
        {"US", {"USA", "America", "United States of America"}},
        {"AE", {"UAE"}},
        {"CI", {"Cote d'Ivoire", "Côte d’Ivoire"}},
        {"CZ", {"Czech Republic"}},
        {"MK", {"Macedonia"}},
        {"SZ", {"Swaziland"}},
        {"TL", {"Timor-Leste", "Timor Leste"}},
        {"CD", {"DRC", "DR Congo", "Democratic Republic of the Congo"}},
        {"CG", {"Republic of the Congo"}},
        {"MM", {"Burma"}},
        {"CV", {"Cabo Verde"}},
        {"VA", {"Vatican", "Holy See"}},
        {"KR", {"Korea"}},
        {"BQ", {"BES"}},
        {"FM", {"Federated States of Micronesia"}},
    };
    return map;
}

// Where divers go most: listed first in the pickers.
const QStringList &preferredCodes() {
    static const QStringList codes{"NL", "BE", "DE", "FR", "ES", "IT", "EG", "ID", "MV", "TH",
                                   "AU", "MX", "HR", "GR", "MT", "CY", "CW", "AW", "BQ", "SX"};
    return codes;
}

QString folded(QChar c) {
    switch (c.unicode()) {
    case u'à':
    case u'á':
    case u'â':
    case u'ä':
    case u'ã':
    case u'å':
    case u'ā':
        return QStringLiteral("a");
    case u'è':
    case u'é':
    case u'ê':
    case u'ë':
        return QStringLiteral("e");
    case u'ì':
    case u'í':
    case u'î':
    case u'ï':
        return QStringLiteral("i");
    case u'ò':
    case u'ó':
    case u'ô':
    case u'ö':
    case u'õ':
    case u'ø':
        return QStringLiteral("o");
    case u'ù':
    case u'ú':
    case u'û':
    case u'ü':
        return QStringLiteral("u");
    case u'ý':
    case u'ÿ':
        return QStringLiteral("y");
    case u'ç':
        return QStringLiteral("c");
    case u'ñ':
        return QStringLiteral("n");
    case u'ß':
        return QStringLiteral("ss");
    case u'æ':
        return QStringLiteral("ae");
    case u'œ':
        return QStringLiteral("oe");
    case u'\u2019':
    case u'\u2018':
    case u'\u00B4':
    case u'`':
        return QStringLiteral("'");
    default:
        return QString(c);
    }
}

// The folded search names of each row, in table order: folding is the costly part of a
// look-up, and the names never change.
const QList<QStringList> &foldedSearchNames() {
    static const QList<QStringList> all = [] {
        QList<QStringList> out;
        out.reserve(kCountryRowCount);
        for (const auto &row : worldCountries()) {
            QStringList names;
            for (const QString &name : row.searchNames())
                names << foldCountryText(name);
            out << names;
        }
        return out;
    }();
    return all;
}

const QStringList &foldedNamesOf(const WorldCountry &row) {
    return foldedSearchNames()[&row - worldCountries().constData()];
}

bool anySearchNameContains(const WorldCountry &row, const QString &foldedQuery) {
    for (const QString &name : foldedNamesOf(row)) {
        if (name.contains(foldedQuery)) return true;
    }
    return false;
}

} // namespace

QString WorldCountry::nameFor(const QString &language) const {
    if (language == u"en") return nameEn;
    if (language == u"de") return nameDe;
    if (language == u"fr") return nameFr;
    if (language == u"es") return nameEs;
    return nameNl;
}

QString WorldCountry::name() const {
    return nameFor(UiCopy::boundLanguage());
}

QStringList WorldCountry::searchNames() const {
    return QStringList{nameNl, nameEn, nameDe, nameFr, nameEs} + aliases().value(code);
}

const QList<WorldCountry> &worldCountries() {
    static const QList<WorldCountry> rows = [] {
        QList<WorldCountry> out;
        out.reserve(kCountryRowCount);
        for (const CountryRow &r : countryRows) {
            out.push_back({QString::fromLatin1(r.code), QString::fromUtf8(r.names[0]),
                           QString::fromUtf8(r.names[1]), QString::fromUtf8(r.names[2]),
                           QString::fromUtf8(r.names[3]), QString::fromUtf8(r.names[4])});
        }
        return out;
    }();
    return rows;
}

QString foldCountryText(const QString &text) {
    const QString lower = text.toLower().trimmed();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower)
        out += folded(c);
    return out;
}

const WorldCountry *countryByCode(const QString &code) {
    if (code.size() != 2) return nullptr;
    const QString upper = code.toUpper();
    for (const auto &row : worldCountries()) {
        if (row.code == upper) return &row;
    }
    return nullptr;
}

const WorldCountry *countryFromStored(const QString &stored) {
    const QString text = stored.trimmed();
    if (text.isEmpty()) return nullptr;
    if (const auto *row = countryByCode(text)) return row;
    const QString wanted = foldCountryText(text);
    for (const auto &row : worldCountries()) {
        if (foldedNamesOf(row).contains(wanted)) return &row;
    }
    return nullptr;
}

std::optional<QString> countryCodeFromText(const QString &stored, const QString &place) {
    if (const auto *row = countryFromStored(stored)) return row->code;
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    const QStringList parts = place.split(separators);
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (it->trimmed().isEmpty()) continue;
        if (const auto *row = countryFromStored(*it)) return row->code;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> resolvedCountryCode(const QString &code, const QString &name) {
    if (code.size() == 2) return code.toUpper();
    if (const auto *row = countryFromStored(name)) return row->code;
    return std::nullopt;
}

bool countryCodeMatchesQuery(const QString &code, const QString &query) {
    const auto *row = countryByCode(code);
    if (!row) return false;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QString q = foldCountryText(query).replace(whitespace, QStringLiteral(" "));
    if (q.isEmpty()) return false;
    if (row->code.toLower() == q) return true;
    if (q.size() <= 2) return false;
    return anySearchNameContains(*row, q);
}

QList<const WorldCountry *> countriesMatching(const QString &query) {
    const QString q = foldCountryText(query);
    QList<const WorldCountry *> hits;
    for (const auto &row : worldCountries()) {
        if (q.isEmpty() || row.code.toLower() == q || anySearchNameContains(row, q)) hits << &row;
    }
    const QString language = UiCopy::boundLanguage();
    std::stable_sort(hits.begin(), hits.end(), [&](const WorldCountry *a, const WorldCountry *b) {
        const bool aFirst = preferredCodes().contains(a->code);
        const bool bFirst = preferredCodes().contains(b->code);
        if (aFirst != bFirst) return aFirst;
        return a->nameFor(language).toLower() < b->nameFor(language).toLower();
    });
    return hits;
}

QString localizedPlaceLabel(const QString &code, const QString &label, const QString &kind) {
    if (kind == u"country") {
        if (const auto *row = countryByCode(code); row && !row->name().isEmpty()) return row->name();
    }
    return label;
}
