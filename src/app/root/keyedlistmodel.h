#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <algorithm>

// A list model whose rows carry a key (a record's id): a new list is applied as the rows
// that went, came, moved and changed, so that a view keeps its scroll position, current
// row and delegates. Only a new order that moves most rows of a long list resets: moving
// them one by one would cost the view more than starting over.
// On its own it holds rows as maps of their roles (suggestions, a searched list); a model
// with rows of its own applies them through `applyKeyed`.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state that fills it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // Rows as maps of `roles`, `keyRole` among them.
    KeyedListModel(QByteArray keyRole, QList<QByteArray> roles, QObject *parent = nullptr);

    int count() const { return rowCount(); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    void setRows(QList<QVariantMap> rows);
    // Adds rows after the last one, none of whose keys is shown yet: the rows before are
    // not compared, so a list that only grows at its end (a conversation) costs the new rows.
    void appendRows(QList<QVariantMap> rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Moved rows above which a new order that moves most rows resets.
    static constexpr qsizetype movesBeforeReset = 32;

Q_SIGNALS:
    void countChanged();

protected:
    explicit KeyedListModel(QObject *parent = nullptr);

    // Replaces `rows` by `next`. `keyOf(row)` names a row; `changed(before, after)` says
    // whether a row that stays shows something else now. A key that comes twice names
    // its rows in their order. Completes with whether the model was reset.
    template <typename Row, typename KeyOf, typename Changed>
    bool applyKeyed(QList<Row> &rows, QList<Row> next, KeyOf keyOf, Changed changed);

    // Adds `more` after the last of `rows`, in one insertion.
    template <typename Row> void appendKeyed(QList<Row> &rows, QList<Row> more);

private:
    // The keys of `rows`, a repeated one told apart by how often it came before.
    template <typename Row, typename KeyOf> static QList<QString> keysOf(const QList<Row> &rows, KeyOf keyOf);
    // Which of `order` (distinct ranks) stay put: a longest rising run, as flags.
    static QList<bool> staying(const QList<qsizetype> &order);

    QString m_keyRole;
    QList<QByteArray> m_roles;
    QList<QVariantMap> m_rows;
};

template <typename Row, typename KeyOf>
QList<QString> KeyedListModel::keysOf(const QList<Row> &rows, KeyOf keyOf) {
    QList<QString> keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    for (const Row &row : rows) {
        const QString key = keyOf(row);
        const int times = seen.value(key, 0);
        seen.insert(key, times + 1);
        keys << (times == 0 ? key : key + QChar(0x1f) + QString::number(times));
    }
    return keys;
}

template <typename Row> void KeyedListModel::appendKeyed(QList<Row> &rows, QList<Row> more) {
    if (more.isEmpty()) return;
    beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size() + more.size() - 1));
    rows.reserve(rows.size() + more.size());
    for (Row &row : more)
        rows.append(std::move(row));
    endInsertRows();
    Q_EMIT countChanged();
}

template <typename Row, typename KeyOf, typename Changed>
bool KeyedListModel::applyKeyed(QList<Row> &rows, QList<Row> next, KeyOf keyOf, Changed changed) {
    const qsizetype before = rows.size();
    QList<QString> oldKeys = keysOf(rows, keyOf);
    const QList<QString> newKeys = keysOf(next, keyOf);
    QHash<QString, qsizetype> newAt;
    newAt.reserve(newKeys.size());
    for (qsizetype i = 0; i < newKeys.size(); ++i)
        newAt.insert(newKeys[i], i);
    QHash<QString, qsizetype> oldAt;
    oldAt.reserve(oldKeys.size());
    for (qsizetype i = 0; i < oldKeys.size(); ++i)
        oldAt.insert(oldKeys[i], i);
    // The rows that stay, in their old order as ranks of the new, and in the new order.
    QList<qsizetype> keptRanks;
    QList<QString> keptAfter;
    for (const QString &key : oldKeys)
        if (const auto it = newAt.constFind(key); it != newAt.constEnd()) keptRanks << *it;
    for (const QString &key : newKeys)
        if (oldAt.contains(key)) keptAfter << key;
    std::sort(keptRanks.begin(), keptRanks.end());
    QList<qsizetype> order;
    order.reserve(keptAfter.size());
    for (const QString &key : oldKeys)
        if (const auto it = newAt.constFind(key); it != newAt.constEnd())
            order << qsizetype(std::lower_bound(keptRanks.begin(), keptRanks.end(), *it) - keptRanks.begin());
    const QList<bool> stays = staying(order); // by rank, i.e. in the new order
    const qsizetype moves = std::count(stays.begin(), stays.end(), false);
    if (moves > movesBeforeReset && 2 * moves > keptAfter.size()) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
        if (rows.size() != before) Q_EMIT countChanged();
        return true;
    }
    // The rows that went, in runs from the end so that the rows before keep their places.
    for (qsizetype end = rows.size(); end > 0;) {
        if (newAt.contains(oldKeys[end - 1])) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && !newAt.contains(oldKeys[begin - 1]))
            --begin;
        beginRemoveRows(QModelIndex(), int(begin), int(end - 1));
        rows.remove(begin, end - begin);
        oldKeys.remove(begin, end - begin);
        endRemoveRows();
        end = begin;
    }
    // The rows that stay move into the new order: each that is not on the longest run
    // goes right behind the row before it.
    for (qsizetype t = 0; t < keptAfter.size(); ++t) {
        if (stays[t]) continue;
        const qsizetype from = oldKeys.indexOf(keptAfter[t]);
        const qsizetype behind = t == 0 ? -1 : oldKeys.indexOf(keptAfter[t - 1]);
        if (from == behind + 1) continue;
        beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(behind + 1));
        const qsizetype to = from < behind + 1 ? behind : behind + 1;
        rows.move(from, to);
        oldKeys.move(from, to);
        endMoveRows();
    }
    // Now `rows` holds the kept rows in the new order: the new rows go in between, the
    // kept ones take their new values.
    for (qsizetype at = 0; at < next.size();) {
        if (oldAt.contains(newKeys[at])) {
            // A run of changed rows is told in one signal.
            qsizetype firstChanged = -1;
            qsizetype end = at;
            for (; end < next.size() && oldAt.contains(newKeys[end]); ++end) {
                const bool differs = changed(rows[end], next[end]);
                rows[end] = std::move(next[end]);
                if (differs && firstChanged < 0) firstChanged = end;
                if (!differs && firstChanged >= 0) {
                    Q_EMIT dataChanged(index(int(firstChanged)), index(int(end - 1)));
                    firstChanged = -1;
                }
            }
            if (firstChanged >= 0) Q_EMIT dataChanged(index(int(firstChanged)), index(int(end - 1)));
            at = end;
            continue;
        }
        qsizetype end = at + 1;
        while (end < next.size() && !oldAt.contains(newKeys[end]))
            ++end;
        beginInsertRows(QModelIndex(), int(at), int(end - 1));
        for (qsizetype i = at; i < end; ++i)
            rows.insert(i, std::move(next[i]));
        endInsertRows();
        at = end;
    }
    if (rows.size() != before) Q_EMIT countChanged();
    return false;
}
