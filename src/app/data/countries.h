#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One country or territory. Records keep the code; screens show a name from here.
struct WorldCountry {
    QString code; // ISO 3166-1 alpha-2, upper case
    QString nameNl;
    QString nameEn;
    QString nameDe;
    QString nameFr;
    QString nameEs;

    // "en", "de", "fr", "es"; any other code gives the Dutch name.
    QString nameFor(const QString &language) const;
    // In the interface language the copy table is bound to.
    QString name() const;
    // The five names, then the extra names people search for ("Holland", "UK").
    QStringList searchNames() const;
};

// Every row, in the order of the Dutch names.
const QList<WorldCountry> &worldCountries();

// Lower case, trimmed, accents and curly apostrophes folded: "Côte d’Ivoire" → "cote d'ivoire".
QString foldCountryText(const QString &text);

// Lookups give nullptr when nothing matches. An empty text counts as none.
const WorldCountry *countryByCode(const QString &code);
// A code, else any of the row's search names, folded.
const WorldCountry *countryFromStored(const QString &stored);
// The stored value, else the last non-blank part of the place text ("Ksamil, Albanië").
std::optional<QString> countryCodeFromText(const QString &stored, const QString &place);
// A two-letter code is taken as it is, known or not; else the name is looked up.
std::optional<QString> resolvedCountryCode(const QString &code, const QString &name);
bool countryCodeMatchesQuery(const QString &code, const QString &query);
// The favourite diving countries first, each group by name in the interface language.
QList<const WorldCountry *> countriesMatching(const QString &query);
// A country's label in the interface language; anything else unchanged.
QString localizedPlaceLabel(const QString &code, const QString &label, const QString &kind);
