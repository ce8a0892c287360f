#pragma once

#include "root/keyedlistmodel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <concepts>
#include <functional>

// What every list model of the screens shares: its roles, its size and sorting. The
// texts of the rows are worked out when the view reads them, so a change of the
// language shows at once: the model tells its views that every row changed.
class RecordListModelBase : public KeyedListModel {
    Q_OBJECT
public:
    ~RecordListModelBase() override;

    QHash<int, QByteArray> roleNames() const override;
    // Orders the rows by a role's raw sort value (its text when it has none); rows
    // that compare equal keep their order.
    Q_INVOKABLE virtual void sortBy(const QByteArray &role, bool ascending = true) = 0;
    // Tells the views that every row's texts changed (units or the language did).
    void refreshTexts();

protected:
    // Each name gives two roles: the text ("depth") and its sort value ("depthSort").
    explicit RecordListModelBase(QList<QByteArray> roles, QObject *parent = nullptr);
    // The column of a role and whether the role asks for the sort value; -1 for none.
    int columnOf(int role, bool *sortValue) const;
    int columnOf(const QByteArray &roleName) const;

private:
    QList<QByteArray> m_roles;
    int m_listener;
};

// A list of records for a view: each column turns a record into the text the view shows
// (formatted by the domain rules and the copy table) and, beside it, the raw value it
// sorts by. Records never reach the view themselves. A record is known by its key (its
// id), the first column's text unless a key is given.
template <typename Record> class RecordListModel final : public RecordListModelBase {
public:
    struct Column {
        QByteArray role;
        std::function<QString(const Record &)> text;
        std::function<QVariant(const Record &)> sortValue; // the text when unset
    };
    using KeyFn = std::function<QString(const Record &)>;

    explicit RecordListModel(QList<Column> columns, QObject *parent = nullptr)
        : RecordListModel(KeyFn(), std::move(columns), parent) {}
    RecordListModel(KeyFn key, QList<Column> columns, QObject *parent = nullptr)
        : RecordListModelBase(roleNamesOf(columns), parent)
        , m_key(std::move(key))
        , m_columns(std::move(columns)) {}

    const QList<Record> &records() const { return m_records; }
    const Record &at(int row) const { return m_records.at(row); }

    // Applies the new list by its keys: the records that went and came are removed and
    // inserted, those that moved moved, those that changed are told; the view keeps its place.
    void setRecords(QList<Record> records) {
        applyKeyed(
            m_records, std::move(records), [this](const Record &r) { return keyOf(r); },
            [this](const Record &a, const Record &b) { return !same(a, b); });
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_records.size());
    }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size()) return {};
        bool sortValue = false;
        const int column = columnOf(role, &sortValue);
        if (column < 0) return {};
        return valueOf(m_columns[column], m_records[index.row()], sortValue);
    }

    void sortBy(const QByteArray &role, bool ascending = true) override {
        const int column = columnOf(role);
        if (column < 0) return;
        const Column &by = m_columns[column];
        beginResetModel();
        std::stable_sort(m_records.begin(), m_records.end(), [&](const Record &a, const Record &b) {
            const auto order = QVariant::compare(valueOf(by, a, true), valueOf(by, b, true));
            return ascending ? order == QPartialOrdering::Less : order == QPartialOrdering::Greater;
        });
        endResetModel();
    }

private:
    static QList<QByteArray> roleNamesOf(const QList<Column> &columns) {
        QList<QByteArray> names;
        for (const Column &column : columns)
            names << column.role;
        return names;
    }

    static QVariant valueOf(const Column &column, const Record &record, bool sortValue) {
        if (sortValue && column.sortValue) return column.sortValue(record);
        return column.text ? QVariant(column.text(record)) : QVariant();
    }

    QString keyOf(const Record &record) const {
        if (m_key) return m_key(record);
        return m_columns.isEmpty() || !m_columns.first().text ? QString() : m_columns.first().text(record);
    }

    // Whether a view would show the two the same.
    bool same(const Record &a, const Record &b) const {
        if constexpr (std::equality_comparable<Record>) {
            return a == b;
        } else {
            for (const Column &column : m_columns)
                if (valueOf(column, a, false) != valueOf(column, b, false) ||
                    valueOf(column, a, true) != valueOf(column, b, true))
                    return false;
            return true;
        }
    }

    KeyFn m_key;
    QList<Column> m_columns;
    QList<Record> m_records;
};
