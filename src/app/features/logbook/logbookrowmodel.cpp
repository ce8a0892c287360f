#include "features/logbook/logbookrowmodel.h"

#include "l10n/uicopy.h"

LogbookRowModel::LogbookRowModel(QList<QByteArray> roles, DataFn data, QObject *parent)
    : KeyedListModel(parent)
    , m_roles(std::move(roles))
    , m_data(std::move(data))
    , m_languageListener(UiCopy::boundLanguageChanged().add([this] { refresh(); })) {}

LogbookRowModel::~LogbookRowModel() {
    UiCopy::boundLanguageChanged().remove(m_languageListener);
}

void LogbookRowModel::setEntries(QList<Entry> entries, bool sameTexts) {
    // A header's count follows the rows under it, which a search changes.
    applyKeyed(
        m_entries, std::move(entries), [](const Entry &e) { return e.key; },
        [sameTexts](const Entry &, const Entry &after) { return !sameTexts || after.kind == headerRow; });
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
