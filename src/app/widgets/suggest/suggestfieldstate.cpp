/*
 * Turns the owner's suggestions and the typed text into rows, and reports a choice as either a
 * picked entry or a request to create one. Suggestions are shown in the order given and are not
 * filtered here; the owner replaces them as the text changes. The create row is not part of the
 * row lists but takes the index right after the last suggestion, a convention that counting and
 * choosing share.
 */
#include "widgets/suggest/suggestfieldstate.h"

#include "widgets/suggest/suggestsource.h"

#include <QVariantMap>

SuggestFieldState::SuggestFieldState(QObject *parent)
    : SuggestOpening(parent) {
    connect(this, &SuggestOpening::rowsChanged, this, &SuggestFieldState::rowsUpdated);
}

void SuggestFieldState::setSuggestions(QList<NamedEntity> suggestions) {
    m_suggestions = std::move(suggestions);
    resetHighlight();
    emit rowsChanged();
}

// A missing id, name or source becomes an empty string. Subtitle and owner name are set only when
// their key is present, so an empty value stays distinct from none.
void SuggestFieldState::setSuggestionMaps(const QVariantList &maps) {
    QList<NamedEntity> entries;
    for (const QVariant &value : maps) {
        const QVariantMap map = value.toMap();
        NamedEntity entry;
        entry.id = map.value(QStringLiteral("id")).toString();
        entry.name = map.value(QStringLiteral("name")).toString();
        entry.source = map.value(QStringLiteral("source")).toString();
        if (map.contains(QStringLiteral("subtitle")))
            entry.subtitle = map.value(QStringLiteral("subtitle")).toString();
        if (map.contains(QStringLiteral("ownerName")))
            entry.ownerName = map.value(QStringLiteral("ownerName")).toString();
        entries.append(entry);
    }
    setSuggestions(std::move(entries));
}

void SuggestFieldState::setCreateLabel(const QString &label) {
    // Setting the same label again must not announce new rows, or views would refresh for nothing.
    if (label == m_createLabel) return;
    m_createLabel = label;
    emit rowsChanged();
}

void SuggestFieldState::setSelectedId(const QString &id) {
    if (id == m_selectedId) return;
    m_selectedId = id;
    emit rowsChanged();
}

// Without a create label nothing can be created, whatever is typed; this is how an owner switches
// the create row off.
bool SuggestFieldState::createOffered() const {
    return !text().trimmed().isEmpty() && !m_createLabel.isEmpty();
}

// The label "New site" with the text " Reef " gives "New site: Reef".
QString SuggestFieldState::createText() const {
    return createOffered() ? m_createLabel + QStringLiteral(": ") + text().trimmed() : QString();
}

QVariantList SuggestFieldState::rows() const {
    QVariantList out;
    for (const NamedEntity &entry : m_suggestions) {
        // A country's subtitle is held back from the row even when the entry has one.
        const bool country = entry.source == QLatin1String("country");
        const QString subtitle = country ? QString() : entry.subtitle.value_or(QString());
        // The origin label is dropped when the subtitle already shows the origin, so it does not
        // appear twice.
        const QString trailing = suggestSubtitleHasOrigin(entry) ? QString() : suggestSourceLabel(entry);
        out.append(
            QVariantMap{{QStringLiteral("id"), entry.id},
                        {QStringLiteral("name"), entry.name},
                        {QStringLiteral("subtitle"), subtitle},
                        {QStringLiteral("trailing"), trailing},
                        {QStringLiteral("selected"), !m_selectedId.isEmpty() && entry.id == m_selectedId}});
    }
    return out;
}

// The index handed to rowMap is the position in m_suggestions, which pick() relies on.
QList<QVariantMap> SuggestFieldState::rowMaps() const {
    QList<QVariantMap> out;
    const QVariantList plain = rows();
    for (int i = 0; i < plain.size(); ++i) {
        const QVariantMap row = plain.at(i).toMap();
        const QString id = row.value(QStringLiteral("id")).toString();
        QVariantMap map = rowMap(QStringLiteral("suggest-") + id, QStringLiteral("entry"), i);
        map.insert(QStringLiteral("entryId"), id);
        for (const char *role : {"name", "subtitle", "trailing", "selected"})
            map.insert(QString::fromLatin1(role), row.value(QString::fromLatin1(role)));
        out.append(map);
    }
    return out;
}

bool SuggestFieldState::listShown() const {
    return isOpen() && (!m_suggestions.isEmpty() || createOffered());
}

// Three suggestions with creating offered make four: 0 to 2 are entries and 3 is the create row.
int SuggestFieldState::choosableCount() const {
    return int(m_suggestions.size()) + (createOffered() ? 1 : 0);
}

void SuggestFieldState::pick(int index) {
    if (index < 0 || index >= m_suggestions.size()) return;
    // Copied because closing or a listener may replace m_suggestions, which would leave a
    // reference dangling.
    const NamedEntity entry = m_suggestions.at(index);
    closeByChoice();
    emit picked(entry);
}

// Checked again here because QML can call this directly, when the text may be blank.
void SuggestFieldState::create() {
    if (!createOffered()) return;
    closeByChoice();
    emit createRequested();
}

// An index past the suggestions goes to create(), which does nothing unless creating is offered; a
// negative one goes to pick(), which ignores it.
void SuggestFieldState::chooseRow(int index) {
    if (index < m_suggestions.size())
        pick(index);
    else
        create();
}
