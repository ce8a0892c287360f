/*
 * Holds the untemplated half of the list model: rows as maps, the role numbers views read them by,
 * and the choice of rows that need not move. setRows hands the maps to applyKeyed, which uses
 * staying to keep moves few. Reads go through shownRows and storedAt, so they stay right while
 * rewrite has a run hidden.
 */
#include "root/keyedlistmodel.h"

KeyedListModel::KeyedListModel(QObject *parent)
    : QAbstractListModel(parent) {}

KeyedListModel::KeyedListModel(QByteArray keyRole, QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_keyRole(QString::fromLatin1(keyRole))
    , m_roles(std::move(roles)) {
    // A key role that was left out goes first, so it takes Qt::UserRole and the given roles shift
    // up by one.
    if (!m_roles.contains(keyRole)) m_roles.prepend(keyRole);
}

// For order [2, 0, 1] the tails end as positions 1 and 2; walking back from 2 flags ranks 1 and 0,
// so only rank 2 has to move.
QList<bool> KeyedListModel::staying(const QList<qsizetype> &order) {
    // Patience sorting: tails[l] ends the best rising run of length l + 1 seen so far.
    QList<qsizetype> tails, before(order.size(), -1);
    for (qsizetype i = 0; i < order.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), i,
                                         [&order](qsizetype a, qsizetype b) { return order[a] < order[b]; });
        // Links to the row ending the next shorter run; tails alone does not hold one run, as
        // later rows overwrite its entries.
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end())
            tails << i;
        else
            *at = i;
    }
    QList<bool> stays(order.size(), false);
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before[i])
        stays[order[i]] = true;
    return stays;
}

void KeyedListModel::setRows(QList<QVariantMap> rows) {
    applyKeyed(
        m_rows, std::move(rows), [this](const QVariantMap &row) { return row.value(m_keyRole).toString(); },
        [](const QVariantMap &a, const QVariantMap &b) { return a != b; });
}

void KeyedListModel::appendRows(QList<QVariantMap> rows) {
    appendKeyed(m_rows, std::move(rows));
}

int KeyedListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : shownRows(m_rows.size());
}

QVariant KeyedListModel::data(const QModelIndex &index, int role) const {
    const int column = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || column < 0 ||
        column >= m_roles.size())
        return {};
    // With two rows hidden from row 3 on, the view's row 3 is stored at 5.
    return m_rows.at(storedAt(index.row())).value(QString::fromLatin1(m_roles.at(column)));
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles.at(i));
    return names;
}
