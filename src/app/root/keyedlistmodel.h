#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <type_traits>

// A list model whose rows carry a key (a record's id): a new list is applied as the rows
// that went, came, moved and changed, so that a view keeps its scroll position, current
// row and delegates. A new list that would take many steps (runs of rows that went or
// came, rows that moved) resets instead: each step costs the view more than the last and
// moves the rows behind it, so told one by one they would cost more than starting over.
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

    // Steps (a run of rows that went, a run of rows that came, a moved row) above which a
    // new list resets.
    static constexpr qsizetype stepsBeforeReset = 32;

Q_SIGNALS:
    void countChanged();
    // A new list too far from the old one was written over it row by row instead of
    // resetting: a view that resets to its top goes there on this.
    void rewritten();

protected:
    explicit KeyedListModel(QObject *parent = nullptr);

    // Past `steps` steps (at most `stepsBeforeReset`), write the new rows over the old ones
    // in place (told as changed rows and one run that went or came at the end) instead of
    // resetting: a view keeps the delegates it has, where a reset would make every one in
    // view anew.
    void rewriteInsteadOfReset(qsizetype steps = stepsBeforeReset) { m_rewriteAbove = steps; }
    // Writes `next` over `rows` by place, a row that differs in key or by `changed` told as
    // changed, then tells `rewritten`. Where `sameShape(before, after)` is false (a row
    // another delegate draws) the rows are told as gone and come again, so that a view makes
    // them anew; past `stepsBeforeReset` such runs the rest goes and comes in one run.
    template <typename Row, typename KeyOf, typename Changed, typename SameShape>
    void rewrite(QList<Row> &rows, QList<Row> next, KeyOf keyOf, Changed changed, SameShape sameShape);

    // Replaces `rows` by `next`. `keyOf(row)` names a row; `changed(before, after)` says
    // whether a row that stays shows something else now; `sameShape` as for `rewrite`. A
    // key that comes twice names its rows in their order. Completes with whether the model
    // was reset or written over.
    template <typename Row, typename KeyOf, typename Changed, typename SameShape>
    bool applyKeyed(QList<Row> &rows, QList<Row> next, KeyOf keyOf, Changed changed, SameShape sameShape);
    template <typename Row, typename KeyOf, typename Changed>
    bool applyKeyed(QList<Row> &rows, QList<Row> next, KeyOf keyOf, Changed changed) {
        return applyKeyed(rows, std::move(next), keyOf, changed, [](const Row &, const Row &) { return true; });
    }

    // While a run is told as gone and come again its stored rows are out of the count: the
    // rows a view may ask for of `stored`, and where the view's row `row` is stored.
    int shownRows(qsizetype stored) const { return int(stored - m_hiddenCount); }
    qsizetype storedAt(int row) const { return row < m_hiddenAt ? row : row + m_hiddenCount; }

    // Adds `more` after the last of `rows`, in one insertion.
    template <typename Row> void appendKeyed(QList<Row> &rows, QList<Row> more);

private:
    // The keys of `rows`, a repeated one told apart by how often it came before.
    template <typename Row, typename KeyOf>
    static QList<QString> keysOf(const QList<Row> &rows, qsizetype from, qsizetype to, KeyOf keyOf);
    // Keys held by one string (a list made from the same keys) compare without reading them.
    static bool sameKey(const QString &a, const QString &b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }
    // Which of `order` (distinct ranks) stay put: a longest rising run, as flags.
    static QList<bool> staying(const QList<qsizetype> &order);

    QString m_keyRole;
    QList<QByteArray> m_roles;
    QList<QVariantMap> m_rows;
    qsizetype m_rewriteAbove = -1; // none: reset
    qsizetype m_hiddenAt = 0, m_hiddenCount = 0;
};

template <typename Row, typename KeyOf>
QList<QString> KeyedListModel::keysOf(const QList<Row> &rows, qsizetype from, qsizetype to, KeyOf keyOf) {
    QList<QString> keys;
    keys.reserve(to - from);
    QHash<QString, int> seen;
    seen.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        QString key = keyOf(rows[i]);
        int &times = seen[key];
        keys << (times == 0 ? key : key + QChar(0x1f) + QString::number(times));
        ++times;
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

template <typename Row, typename KeyOf, typename Changed, typename SameShape>
void KeyedListModel::rewrite(QList<Row> &rows, QList<Row> next, KeyOf keyOf, Changed changed, SameShape sameShape) {
    const qsizetype before = rows.size();
    const qsizetype after = next.size();
    const qsizetype common = std::min(before, after);
    // A run of rows that differ is told in one signal.
    qsizetype firstChanged = -1;
    const auto tellChanged = [&](qsizetype end) {
        if (firstChanged >= 0) Q_EMIT dataChanged(index(int(firstChanged)), index(int(end - 1)));
        firstChanged = -1;
    };
    qsizetype reshaped = 0; // runs told as gone and come again
    qsizetype at = 0;
    while (at < common) {
        if (!sameShape(rows[at], next[at])) {
            tellChanged(at);
            if (reshaped == stepsBeforeReset) break;
            qsizetype end = at + 1;
            while (end < common && !sameShape(rows[end], next[end]))
                ++end;
            // The old rows leave the count while the new ones are written over them.
            beginRemoveRows(QModelIndex(), int(at), int(end - 1));
            m_hiddenAt = at;
            m_hiddenCount = end - at;
            endRemoveRows();
            for (qsizetype i = at; i < end; ++i)
                rows[i] = std::move(next[i]);
            beginInsertRows(QModelIndex(), int(at), int(end - 1));
            m_hiddenCount = 0;
            endInsertRows();
            ++reshaped;
            at = end;
            continue;
        }
        const bool differs = !sameKey(keyOf(rows[at]), keyOf(next[at])) || changed(rows[at], next[at]);
        rows[at] = std::move(next[at]);
        if (differs && firstChanged < 0) firstChanged = at;
        if (!differs) tellChanged(at);
        ++at;
    }
    tellChanged(at);
    // Past the rows written over, the old ones go and the new ones come in one run each.
    if (before > at) {
        beginRemoveRows(QModelIndex(), int(at), int(before - 1));
        rows.remove(at, before - at);
        endRemoveRows();
    }
    if (after > at) {
        beginInsertRows(QModelIndex(), int(at), int(after - 1));
        rows.reserve(after);
        for (qsizetype i = at; i < after; ++i)
            rows.append(std::move(next[i]));
        endInsertRows();
    }
    if (after != before) Q_EMIT countChanged();
    Q_EMIT rewritten();
}

// Every step below works on index lists worked out in one pass, so that apart from the
// steps themselves (at most `stepsBeforeReset` of them, each a move of the rows behind
// it) the cost is that of reading both lists once; the rows read right after each step.
template <typename Row, typename KeyOf, typename Changed, typename SameShape>
bool KeyedListModel::applyKeyed(QList<Row> &rows, QList<Row> next, KeyOf keyOf, Changed changed, SameShape sameShape) {
    const qsizetype before = rows.size();
    const qsizetype after = next.size();
    QList<qsizetype> target(before, -1); // each old row's place in the new list, -1 when it went
    QList<qsizetype> source(after, -1);  // each new row's place in the old list, -1 when it came
    {
        // The rows both lists begin and end with stay where they are; only those between
        // are looked up by key.
        qsizetype head = 0;
        while (head < before && head < after && sameKey(keyOf(rows[head]), keyOf(next[head]))) {
            target[head] = source[head] = head;
            ++head;
        }
        qsizetype tail = 0;
        while (tail < before - head && tail < after - head &&
               sameKey(keyOf(rows[before - 1 - tail]), keyOf(next[after - 1 - tail]))) {
            target[before - 1 - tail] = after - 1 - tail;
            source[after - 1 - tail] = before - 1 - tail;
            ++tail;
        }
        const QList<QString> newKeys = keysOf(next, head, after - tail, keyOf);
        QHash<QString, qsizetype> newAt;
        newAt.reserve(newKeys.size());
        for (qsizetype j = 0; j < newKeys.size(); ++j)
            newAt.insert(newKeys[j], head + j);
        const QList<QString> oldKeys = keysOf(rows, head, before - tail, keyOf);
        for (qsizetype i = 0; i < oldKeys.size(); ++i)
            if (const auto it = newAt.constFind(oldKeys[i]); it != newAt.constEnd()) {
                target[head + i] = *it;
                source[*it] = head + i;
            }
    }
    // The rows that stay ranked in the new order, and those ranks in the old order.
    QList<qsizetype> rankOf(after, -1);
    qsizetype kept = 0;
    for (qsizetype j = 0; j < after; ++j)
        if (source[j] >= 0) rankOf[j] = kept++;
    QList<qsizetype> order;
    order.reserve(kept);
    qsizetype removalRuns = 0, insertionRuns = 0;
    for (qsizetype i = 0; i < before; ++i) {
        if (target[i] >= 0)
            order << rankOf[target[i]];
        else if (i == 0 || target[i - 1] >= 0)
            ++removalRuns;
    }
    for (qsizetype j = 0; j < after; ++j)
        if (source[j] < 0 && (j == 0 || source[j - 1] >= 0)) ++insertionRuns;
    const QList<bool> stays = staying(order); // by rank
    const qsizetype moves = std::count(stays.begin(), stays.end(), false);
    const qsizetype steps = removalRuns + insertionRuns + moves;
    if (m_rewriteAbove >= 0 && steps > m_rewriteAbove) {
        rewrite(rows, std::move(next), keyOf, changed, sameShape);
        return true;
    }
    if (steps > stepsBeforeReset) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
        if (rows.size() != before) Q_EMIT countChanged();
        return true;
    }
    // The rows that went, in runs from the end so that the rows before keep their places.
    for (qsizetype end = before; end > 0;) {
        if (target[end - 1] >= 0) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && target[begin - 1] < 0)
            --begin;
        beginRemoveRows(QModelIndex(), int(begin), int(end - 1));
        rows.remove(begin, end - begin);
        endRemoveRows();
        end = begin;
    }
    // The rows that stay move into the new order: each that is not on the longest run goes
    // right behind the row before it. `ranks` and `placeOf` follow the rows as they move.
    if (moves > 0) {
        QList<qsizetype> ranks = order;
        QList<qsizetype> placeOf(kept);
        for (qsizetype p = 0; p < kept; ++p)
            placeOf[ranks[p]] = p;
        for (qsizetype t = 0; t < kept; ++t) {
            if (stays[t]) continue;
            const qsizetype from = placeOf[t];
            const qsizetype behind = t == 0 ? -1 : placeOf[t - 1];
            if (from == behind + 1) continue;
            beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(behind + 1));
            const qsizetype to = from < behind + 1 ? behind : behind + 1;
            rows.move(from, to);
            ranks.move(from, to);
            for (qsizetype p = std::min(from, to); p <= std::max(from, to); ++p)
                placeOf[ranks[p]] = p;
            endMoveRows();
        }
    }
    // Now `rows` holds the kept rows in the new order: the new rows go in between, a run at
    // a time, and the kept ones take their new values.
    for (qsizetype at = 0; at < after;) {
        if (source[at] >= 0) {
            // A run of changed rows is told in one signal.
            qsizetype firstChanged = -1;
            qsizetype end = at;
            for (; end < after && source[end] >= 0; ++end) {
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
        while (end < after && source[end] < 0)
            ++end;
        beginInsertRows(QModelIndex(), int(at), int(end - 1));
        if constexpr (std::is_default_constructible_v<Row>) {
            rows.insert(at, end - at, Row());
            for (qsizetype i = at; i < end; ++i)
                rows[i] = std::move(next[i]);
        } else {
            const qsizetype tail = rows.size();
            for (qsizetype i = at; i < end; ++i)
                rows.append(std::move(next[i]));
            std::rotate(rows.begin() + at, rows.begin() + tail, rows.end());
        }
        endInsertRows();
        at = end;
    }
    if (rows.size() != before) Q_EMIT countChanged();
    return false;
}
