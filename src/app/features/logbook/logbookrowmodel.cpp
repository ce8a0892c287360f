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
        rewriteInPlace(std::move(entries));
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

namespace {

// Whether the kinds of `a` from `i` and of `b` from `j` agree for the next few rows (or both
// end there): a spot to write on from.
bool kindsAgree(const QList<LogbookRowModel::Entry> &a, qsizetype i, const QList<LogbookRowModel::Entry> &b,
                qsizetype j) {
    constexpr qsizetype ahead = 8;
    if (i >= a.size() || j >= b.size()) return i >= a.size() && j >= b.size();
    for (qsizetype k = 0; k < ahead && i + k < a.size() && j + k < b.size(); ++k)
        if (a[i + k].kind != b[j + k].kind) return false;
    return true;
}

} // namespace

void LogbookRowModel::rewriteInPlace(QList<Entry> next) {
    // Rows are written over by place. Where the kinds part, the fewest rows that bring them
    // together again go or come (a group header more or less above the same dives), so that
    // the rows after it are written over rather than made anew; past a few such steps the
    // rest goes and comes in one run.
    constexpr qsizetype widest = 4;
    const qsizetype before = m_entries.size();
    const qsizetype after = next.size();
    qsizetype firstChanged = -1;
    const auto tellChanged = [&](qsizetype end) {
        if (firstChanged >= 0) Q_EMIT dataChanged(index(int(firstChanged)), index(int(end - 1)));
        firstChanged = -1;
    };
    qsizetype steps = 0;
    qsizetype at = 0; // rows before `at` hold the new list's; m_entries[at] is the next old row
    while (at < after && at < m_entries.size()) {
        Entry &row = m_entries[at];
        if (row.kind == next[at].kind) {
            const bool differs = row.key != next[at].key || row.kind == headerRow;
            row = std::move(next[at]);
            if (differs && firstChanged < 0) firstChanged = at;
            if (!differs) tellChanged(at);
            ++at;
            continue;
        }
        tellChanged(at);
        if (steps == stepsBeforeReset) break;
        ++steps;
        qsizetype gone = 0, come = 0;
        for (qsizetype k = 1; k <= widest && !gone && !come; ++k) {
            if (kindsAgree(m_entries, at + k, next, at)) gone = k;
            else if (kindsAgree(m_entries, at, next, at + k)) come = k;
        }
        if (gone) {
            beginRemoveRows(QModelIndex(), int(at), int(at + gone - 1));
            m_entries.remove(at, gone);
            endRemoveRows();
            continue;
        }
        if (!come) {
            // No near spot brings them together: the rows that part go and come again.
            qsizetype end = at + 1;
            while (end < after && end < m_entries.size() && m_entries[end].kind != next[end].kind)
                ++end;
            beginRemoveRows(QModelIndex(), int(at), int(end - 1));
            m_entries.remove(at, end - at);
            endRemoveRows();
            come = end - at;
        }
        beginInsertRows(QModelIndex(), int(at), int(at + come - 1));
        m_entries.insert(at, come, Entry());
        for (qsizetype i = at; i < at + come; ++i)
            m_entries[i] = std::move(next[i]);
        endInsertRows();
        at += come;
    }
    tellChanged(at);
    // Past the rows written over, the old ones go and the new ones come in one run each.
    if (m_entries.size() > at) {
        beginRemoveRows(QModelIndex(), int(at), int(m_entries.size() - 1));
        m_entries.remove(at, m_entries.size() - at);
        endRemoveRows();
    }
    if (after > at) {
        beginInsertRows(QModelIndex(), int(at), int(after - 1));
        m_entries.reserve(after);
        for (qsizetype i = at; i < after; ++i)
            m_entries.append(std::move(next[i]));
        endInsertRows();
    }
    if (after != before) Q_EMIT countChanged();
    Q_EMIT rewritten();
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
