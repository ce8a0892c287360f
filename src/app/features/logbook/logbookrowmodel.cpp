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
    const auto keyOf = [](const Entry &e) -> const QString & { return e.key; };
    // A header's count follows the rows under it, which a search changes.
    const auto changed = [sameTexts](const Entry &, const Entry &after) {
        return !sameTexts || after.kind == headerRow;
    };
    // A row of another kind is drawn by another delegate: it goes and comes, never changes.
    const auto sameKind = [](const Entry &a, const Entry &b) { return a.kind == b.kind; };
    const bool sameRows =
        entries.size() == m_entries.size() &&
        std::equal(entries.begin(), entries.end(), m_entries.begin(), [](const Entry &a, const Entry &b) {
            return (a.key.constData() == b.key.constData() && a.key.size() == b.key.size()) || a.key == b.key;
        });
    // A search that changes the rows writes them over those in view, which stay built, and
    // shows its hits from the top; any other new list keeps the view's place by key.
    if (!sameRows && sameTexts) {
        rewrite(m_entries, std::move(entries), keyOf, changed, sameKind);
        return;
    }
    if (!sameRows) {
        applyKeyed(m_entries, std::move(entries), keyOf, changed, sameKind);
        return;
    }
    // The same rows: only those that show something else now are told, without a lookup.
    qsizetype firstChanged = -1;
    for (qsizetype i = 0; i <= entries.size(); ++i) {
        const bool differs = i < entries.size() && changed(m_entries[i], entries[i]);
        if (i < entries.size()) m_entries[i] = std::move(entries[i]);
        if (differs && firstChanged < 0) firstChanged = i;
        if (!differs && firstChanged >= 0) {
            Q_EMIT dataChanged(index(int(firstChanged)), index(int(i - 1)));
            firstChanged = -1;
        }
    }
}

void LogbookRowModel::refresh() {
    if (!m_entries.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1));
}

int LogbookRowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : shownRows(m_entries.size());
}

QVariant LogbookRowModel::data(const QModelIndex &index, int role) const {
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rowCount() || column < 0 || column >= m_roles.size()) return {};
    return m_data(m_entries[storedAt(index.row())], m_roles[column]);
}

QHash<int, QByteArray> LogbookRowModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles[i]);
    return names;
}
