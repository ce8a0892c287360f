/*
 * Decides for a list of rows whether it is open, whether it has a search field and which rows pass
 * the search. Setters store their value and emit `changed`, and the handler connected in the
 * constructor answers that signal by refilling the keyed model. A setting fixed by the owner wins
 * over the rules that go by the row count. Once the first rows are in, a toggle holds until the
 * number of rows changes.
 */
#include "widgets/pickers/panelpickerstate.h"

#include <QVariantMap>

PanelPickerState::PanelPickerState(QObject *parent)
    : QObject(parent)
    , m_shownRows(new KeyedListModel("rowId", {"rowId", "label", "subtitle", "rowIndex"}, this)) {
    // `id` and `index` get other names in the model, because `id` is reserved in QML and `index`
    // is the delegate's own position in the view.
    connect(this, &PanelPickerState::changed, this, [this] {
        QList<QVariantMap> rows;
        for (const QVariant &value : visibleRows()) {
            const QVariantMap row = value.toMap();
            rows.append(QVariantMap{{QStringLiteral("rowId"), row.value(QStringLiteral("id"))},
                                    {QStringLiteral("label"), row.value(QStringLiteral("label"))},
                                    {QStringLiteral("subtitle"), row.value(QStringLiteral("subtitle"))},
                                    {QStringLiteral("rowIndex"), row.value(QStringLiteral("index"))}});
        }
        m_shownRows->setRows(std::move(rows));
    });
}

bool PanelPickerState::openingFor(int count) const {
    // With no fixed setting and the default limit of 4, three rows open and four start closed.
    return m_initiallyOpen.value_or(count < m_collapseAt);
}

void PanelPickerState::setInitiallyOpen(std::optional<bool> open) {
    m_initiallyOpen = open;
    // Once rows have arrived, a new setting leaves the present open state alone, so it does not
    // undo a toggle; it still stops later length changes from moving it.
    if (!m_started && open) m_open = *open;
    emit changed();
}

void PanelPickerState::setShowSearch(std::optional<bool> show) {
    m_showSearch = show;
    emit changed();
}

void PanelPickerState::setFixed(int initiallyOpen, int showSearch) {
    setInitiallyOpen(initiallyOpen < 0 ? std::nullopt : std::optional<bool>(initiallyOpen > 0));
    setShowSearch(showSearch < 0 ? std::nullopt : std::optional<bool>(showSearch > 0));
}

void PanelPickerState::setCollapseAt(int count) {
    if (count == m_collapseAt) return;
    m_collapseAt = count;
    // No rows have come yet, so the count is 0 here; the first `setRows` works the state out again
    // with the real count.
    if (!m_started) m_open = openingFor(rowCount());
    emit changed();
}

void PanelPickerState::setRows(QList<PanelPickerRow> rows) {
    // Must be compared before the move below replaces the old rows.
    const bool lengthChanged = rows.size() != m_rows.size();
    m_rows = std::move(rows);
    if (!m_started) {
        m_open = openingFor(rowCount());
        m_started = true;
    } else if (lengthChanged && !m_initiallyOpen) {
        // Only a change in length overrides the diver's toggle.
        m_open = openingFor(rowCount());
    }
    emit changed();
}

void PanelPickerState::setRowMaps(const QVariantList &maps) {
    QList<PanelPickerRow> rows;
    for (const QVariant &value : maps) {
        const QVariantMap map = value.toMap();
        rows.append(PanelPickerRow{map.value(QStringLiteral("id")).toString(),
                                   map.value(QStringLiteral("label")).toString(),
                                   map.value(QStringLiteral("subtitle")).toString()});
    }
    setRows(std::move(rows));
}

bool PanelPickerState::searchShown() const {
    // Closing the list hides the field but keeps its text, which goes on filtering the model.
    // Without a fixed setting the field appears from four rows on.
    return rowsShown() && m_showSearch.value_or(rowCount() > 3);
}

void PanelPickerState::setSearch(const QString &text) {
    if (text == m_search) return;
    m_search = text;
    emit changed();
}

// Matches label or subtitle regardless of case. `visibleRows` repeats the same test because it
// also needs each row's position, so the two must change together.
QList<PanelPickerRow> PanelPickerState::filtered() const {
    const QString q = m_search.trimmed().toLower();
    if (q.isEmpty()) return m_rows;
    QList<PanelPickerRow> out;
    for (const PanelPickerRow &row : m_rows)
        if (row.label.toLower().contains(q) || row.subtitle.toLower().contains(q)) out.append(row);
    return out;
}

QVariantList PanelPickerState::visibleRows() const {
    QVariantList out;
    const QString q = m_search.trimmed().toLower();
    for (int i = 0; i < m_rows.size(); ++i) {
        const PanelPickerRow &row = m_rows.at(i);
        if (!q.isEmpty() && !row.label.toLower().contains(q) && !row.subtitle.toLower().contains(q)) continue;
        // `index` counts in the unfiltered list: if only the third row matches, it is 2.
        out.append(QVariantMap{{QStringLiteral("id"), row.id},
                               {QStringLiteral("label"), row.label},
                               {QStringLiteral("subtitle"), row.subtitle},
                               {QStringLiteral("index"), i}});
    }
    return out;
}

void PanelPickerState::toggle() {
    m_open = !m_open;
    emit changed();
}
