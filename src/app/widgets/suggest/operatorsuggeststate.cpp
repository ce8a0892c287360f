/*
 * Merges the diver's own schools, nearby schools and search results with the typed text into one
 * list of rows, and turns a chosen row back into a signal. The lists are stored unfiltered and
 * filtered again whenever rows are read, so display, counting and choosing all follow the current
 * text. A choice by index is first resolved to a row key, which is then looked up in the same
 * filtered lists.
 */
#include "widgets/suggest/operatorsuggeststate.h"

#include "l10n/uicopy.h"

#include <QSet>
#include <QVariantMap>

QString operatorAdoptChoiceText(OperatorAdoptChoice choice) {
    return choice == OperatorAdoptChoice::full ? QStringLiteral("OperatorAdoptChoice.full")
                                               : QStringLiteral("OperatorAdoptChoice.nameOnly");
}

OperatorSuggestState::OperatorSuggestState(QObject *parent)
    : SuggestOpening(parent) {
    connect(this, &SuggestOpening::rowsChanged, this, &OperatorSuggestState::rowsUpdated);
}

void OperatorSuggestState::setLists(QList<NamedEntity> own, QList<DirectoryHit> nearby,
                                    QList<DirectoryHit> searchResults) {
    m_own = std::move(own);
    m_nearby = std::move(nearby);
    m_searchResults = std::move(searchResults);
    // The highlight is reset before the signal goes out, so listeners do not meet a position that
    // belonged to the old rows.
    resetHighlight();
    emit rowsChanged();
}

void OperatorSuggestState::setCreateLabel(const QString &label) {
    if (label == m_createLabel) return;
    m_createLabel = label;
    emit rowsChanged();
}

// Finds the trimmed text anywhere in either string, ignoring case, so "div" matches "Blue Divers".
// Blank text matches everything.
bool OperatorSuggestState::matches(const QString &name, const QString &second) const {
    const QString q = trimmedText().toLower();
    if (q.isEmpty()) return true;
    return name.toLower().contains(q) || second.toLower().contains(q);
}

QList<NamedEntity> OperatorSuggestState::filteredOwn() const {
    QList<NamedEntity> out;
    for (const NamedEntity &entry : m_own)
        if (matches(entry.name, entry.subtitle.value_or(QString()))) out.append(entry);
    return out;
}

// Surrounding spaces do not count: " a " trims to one character and still returns the whole list.
QList<DirectoryHit> OperatorSuggestState::filteredNearby() const {
    // One letter says too little to hide schools that are close by.
    if (trimmedText().size() < 2) return m_nearby;
    QList<DirectoryHit> out;
    for (const DirectoryHit &hit : m_nearby)
        if (matches(hit.name, hit.subtitle())) out.append(hit);
    return out;
}

// Leaves out schools already listed as nearby, compared by id. The text is matched again because
// the stored results stay as they are while the diver types on, so a hit that no longer fits drops
// out without waiting for new results.
QList<DirectoryHit> OperatorSuggestState::searchOnly() const {
    QSet<QString> nearbyIds;
    for (const DirectoryHit &hit : filteredNearby())
        nearbyIds.insert(hit.id);
    QList<DirectoryHit> out;
    for (const DirectoryHit &hit : m_searchResults) {
        // Only accepted hits count towards the cap; skipped ones do not use up any of the five
        // places.
        if (out.size() >= searchOnlyCap) break;
        if (nearbyIds.contains(hit.id) || !matches(hit.name, hit.subtitle())) continue;
        out.append(hit);
    }
    return out;
}

// The order is own, nearby, search, create, and a heading appears only above a section that has
// rows. The keys are built from fixed prefixes and ids, and chooseKey builds the same strings to
// find the entry again, so both places must change together.
QVariantList OperatorSuggestState::rows() const {
    QVariantList out;
    auto section = [&out](const QString &key, const char *title) {
        out.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("section")},
                               {QStringLiteral("key"), key},
                               {QStringLiteral("name"), UiCopy::t(QString::fromLatin1(title))}});
    };
    // A school already in the logbook differs only in its trailing label; choosing it still
    // reports a directory hit.
    auto directory = [&out](const DirectoryHit &hit) {
        out.append(QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("directory")},
            {QStringLiteral("key"), QStringLiteral("suggest-dir-") + hit.id},
            {QStringLiteral("name"), hit.name},
            {QStringLiteral("subtitle"), hit.subtitle()},
            {QStringLiteral("trailing"),
             UiCopy::t(hit.alreadyInLogbook ? QStringLiteral("own") : QStringLiteral("adoptIntoLogbook"))},
            {QStringLiteral("suggested"), hit.suggested}});
    };
    const auto own = filteredOwn();
    if (!own.isEmpty()) {
        section(QStringLiteral("operator-section-eigen"), "own");
        for (const NamedEntity &entry : own)
            out.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("own")},
                                   {QStringLiteral("key"), QStringLiteral("suggest-") + entry.id},
                                   {QStringLiteral("name"), entry.name},
                                   {QStringLiteral("subtitle"), entry.subtitle.value_or(QString())},
                                   {QStringLiteral("trailing"), UiCopy::t(QStringLiteral("own"))}});
    }
    const auto nearby = filteredNearby();
    if (!nearby.isEmpty()) {
        section(QStringLiteral("operator-section-nearby"), "nearby");
        for (const DirectoryHit &hit : nearby)
            directory(hit);
    }
    const auto found = searchOnly();
    if (!found.isEmpty()) {
        section(QStringLiteral("operator-section-search"), "searchByName");
        for (const DirectoryHit &hit : found)
            directory(hit);
    }
    // Creating is offered for any text that is not blank, even when a listed school has exactly
    // that name.
    if (!trimmedText().isEmpty())
        out.append(
            QVariantMap{{QStringLiteral("kind"), QStringLiteral("create")},
                        {QStringLiteral("key"), QStringLiteral("suggest-create-operator")},
                        {QStringLiteral("name"), m_createLabel + QStringLiteral(": ") + trimmedText()}});
    return out;
}

QList<QVariantMap> OperatorSuggestState::rowMaps() const {
    QList<QVariantMap> out;
    int choosable = 0;
    for (const QVariant &value : rows()) {
        const QVariantMap row = value.toMap();
        const QString kind = row.value(QStringLiteral("kind")).toString();
        const bool section = kind == QLatin1String("section");
        // Headings get -1 and the other rows count up from 0. An own heading with two schools, a
        // nearby heading with one and the create row give -1, 0, 1, -1, 2, 3. chooseRow and
        // choosableCount must skip headings in the same way.
        QVariantMap map = rowMap(row.value(QStringLiteral("key")).toString(), kind, section ? -1 : choosable++);
        // Roles a row does not carry are not inserted, so they stay as rowMap left them.
        for (const char *role : {"name", "subtitle", "trailing", "suggested"})
            if (row.contains(QString::fromLatin1(role)))
                map.insert(QString::fromLatin1(role), row.value(QString::fromLatin1(role)));
        out.append(map);
    }
    return out;
}

// Text alone is enough, since rows() then has at least the create row; with blank text one of the
// lists must have something to show.
bool OperatorSuggestState::listShown() const {
    if (!isOpen()) return false;
    return !trimmedText().isEmpty() || !filteredOwn().isEmpty() || !filteredNearby().isEmpty() ||
           !searchOnly().isEmpty();
}

int OperatorSuggestState::choosableCount() const {
    int count = 0;
    for (const QVariant &row : rows())
        if (row.toMap().value(QStringLiteral("kind")) != QLatin1String("section")) ++count;
    return count;
}

// Emits none of the picked or create signals, so the owner learns of no choice, only that lookups
// can stop.
void OperatorSuggestState::commitTyped() {
    closeReported();
    closeByChoice();
    emit stopLookups();
}

// Returns true in both cases, because committing the text is also an answer to Enter.
bool OperatorSuggestState::activateHighlighted() {
    if (SuggestOpening::activateHighlighted()) return true;
    commitTyped();
    return true;
}

// The index counts choosable rows only, as handed out in rowMaps. One beyond the last such row
// chooses nothing.
void OperatorSuggestState::chooseRow(int index) {
    int at = 0;
    for (const QVariant &row : rows()) {
        const QVariantMap map = row.toMap();
        if (map.value(QStringLiteral("kind")) == QLatin1String("section")) continue;
        if (at++ == index) {
            chooseKey(map.value(QStringLiteral("key")).toString());
            return;
        }
    }
}

// A key that no longer fits the current text, or the create key with blank text, is ignored and
// the list is not closed.
void OperatorSuggestState::chooseKey(const QString &key) {
    if (key == QLatin1String("suggest-create-operator")) {
        if (trimmedText().isEmpty()) return;
        closeByChoice();
        emit createRequested();
        return;
    }
    for (const NamedEntity &entry : filteredOwn())
        if (QStringLiteral("suggest-") + entry.id == key) {
            // The loop runs over its own filtered list, so the entry stays valid even if closing
            // or a listener replaces the stored lists.
            closeByChoice();
            emit pickedOwn(entry);
            return;
        }
    for (const auto &list : {filteredNearby(), searchOnly()})
        for (const DirectoryHit &hit : list)
            if (QStringLiteral("suggest-dir-") + hit.id == key) {
                closeByChoice();
                emit pickedDirectory(hit);
                return;
            }
}
