#pragma once

#include "api/records/namedentity.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Suggestions for the certification, agency and country fields of the dive party, the
// buddy editor, the dossier and the operator editor. A blank query gives the head of the
// full list.

// PADI recreational courses; kind "padi".
QList<NamedEntity> brevetChoicesFor(const QString &query);
// Agencies by code or full name, the full name beneath; kind "agency".
QList<NamedEntity> agencyChoicesFor(const QString &query);
// At most 12 countries, the favourite diving countries first, named in the interface
// language with the code beneath; kind "country".
QList<NamedEntity> countryChoicesFor(const QString &query);
// The country a contact card names: two letters are a code (named by that country when
// known); a text that matches exactly one country is that country; any other text stays
// as it is, without a code. None for a blank text.
struct CardCountry {
    std::optional<QString> code;
    QString name;
};
std::optional<CardCountry> countryFromCard(const QString &text);
// Suggestions as the rows a choice list shows: id, name and subtitle (empty when none).
QVariantList choiceRows(const QList<NamedEntity> &entities);
QList<QVariantMap> choiceRowMaps(const QList<NamedEntity> &entities);
