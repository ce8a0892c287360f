/*
 * Turns the matches of the course, agency and country tables into suggestion rows for typed text,
 * and reads the country of a contact card with the same country search. The suggestion functions
 * build NamedEntity values through one helper, and the row functions turn those into maps for a
 * choice list. Nothing is kept between calls, so a caller asks again after its text or the
 * interface language changes.
 */
#include "features/dive_edit/sections/people/choicelists.h"

#include "data/countries.h"
#include "data/diveagencies.h"

#include <QVariantMap>

namespace {

NamedEntity entry(const QString &id, const QString &name, const char *kind, const QString &subtitle) {
    NamedEntity e;
    e.id = id;
    e.name = name;
    e.source = QString::fromLatin1(kind);
    e.subtitle = subtitle;
    return e;
}

constexpr qsizetype kMaxCountryChoices = 12;

} // namespace

QList<NamedEntity> brevetChoicesFor(const QString &query) {
    QList<NamedEntity> out;
    for (const QString &course : padiRecreationalMatching(query))
        out << entry(course, course, "padi", QStringLiteral("PADI · Recreational"));
    return out;
}

QList<NamedEntity> agencyChoicesFor(const QString &query) {
    QList<NamedEntity> out;
    for (const DiveAgency &agency : agenciesMatching(query))
        out << entry(agency.code, agency.code, "agency", agency.fullName);
    return out;
}

QList<NamedEntity> countryChoicesFor(const QString &query) {
    QList<NamedEntity> out;
    for (const WorldCountry *country : countriesMatching(query)) {
        // The cap is tested before adding, so the matches past the twelfth are dropped and the
        // table's own order decides which ones stay.
        if (out.size() == kMaxCountryChoices) break;
        out << entry(country->code, country->name(), "country", country->code);
    }
    return out;
}

std::optional<CardCountry> countryFromCard(const QString &text) {
    const QString country = text.trimmed();
    if (country.isEmpty()) return std::nullopt;
    const QList<NamedEntity> choices = countryChoicesFor(country);
    // Two letters are taken as a code whatever the search finds: "eg" becomes "EG", named by the
    // choice with that id, or by "EG" itself when no choice has it.
    if (country.size() == 2) {
        const QString code = country.toUpper();
        for (const NamedEntity &choice : choices)
            if (choice.id.toUpper() == code) return CardCountry{code, choice.name};
        return CardCountry{code, code};
    }
    // A single match gives both code and name. With none or several the text stays as the name and
    // the code stays empty, so no country is picked by chance.
    if (choices.size() == 1) return CardCountry{choices.first().id, choices.first().name};
    return CardCountry{std::nullopt, country};
}

QList<QVariantMap> choiceRowMaps(const QList<NamedEntity> &entities) {
    QList<QVariantMap> rows;
    rows.reserve(entities.size());
    for (const NamedEntity &entity : entities)
        rows << QVariantMap{{QStringLiteral("id"), entity.id},
                            {QStringLiteral("name"), entity.name},
                            {QStringLiteral("subtitle"), entity.subtitle.value_or(QString())}};
    return rows;
}

QVariantList choiceRows(const QList<NamedEntity> &entities) {
    QVariantList rows;
    for (const QVariantMap &row : choiceRowMaps(entities))
        rows << row;
    return rows;
}
