#include "features/logbook/logbookrowmodel.h"

#include "l10n/uicopy.h"

#include <algorithm>

LogbookRowModel::LogbookRowModel(QList<QByteArray> roles, DataFn data, QObject *parent)
    : KeyedListModel(parent)
    , m_roles(std::move(roles))
    , m_data(std::move(data))
    , m_languageListener(UiCopy::boundLanguageChanged().add([this] { refresh(); })) {
    // A new list far from the old one keeps the rows in view built.
    rewriteInsteadOfReset();
}

LogbookRowModel::~LogbookRowModel() {
    UiCopy::boundLanguageChanged().remove(m_languageListener);
}

void LogbookRowModel::setEntries(QList<Entry> entries, bool sameTexts) {
    const auto keyOf = [](const Entry &e) { return e.key; };
    // A header's count follows the rows under it, which a search changes.
    const auto changed = [sameTexts](const Entry &, const Entry &after) { return !sameTexts || after.kind == headerRow; };
    // A search that changes the rows writes them over those in view, which stay built, and
    // shows its hits from the top; one that keeps them tells the headers alone.
    const bool sameRows = entries.size() == m_entries.size() &&
                          std::equal(entries.begin(), entries.end(), m_entries.begin(),
                                     [](const Entry &a, const Entry &b) { return a.key == b.key; });
    if (sameTexts && !sameRows)
        rewrite(m_entries, std::move(entries), keyOf, changed);
    else
        applyKeyed(m_entries, std::move(entries), keyOf, changed);
}

void LogbookRowModel::refresh() {
    if (!m_entries.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1));
}

int LogbookRowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LogbookRowModel::data(const QModelIndex &index, int role) const {
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= m_entries.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_data(m_entries[index.row()], m_roles[column]);
}

QHash<int, QByteArray> LogbookRowModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles[i]);
    return names;
}
