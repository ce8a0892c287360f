#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <functional>

// What every list model of the screens shares: its roles, its size and sorting. The
// texts of the rows are worked out when the view reads them, so a change of the
// language shows at once: the model tells its views that every row changed.
class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    ~RecordListModelBase() override;

    int count() const { return rowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    // Orders the rows by a role's raw sort value (its text when it has none); rows
    // that compare equal keep their order.
    Q_INVOKABLE virtual void sortBy(const QByteArray &role, bool ascending = true) = 0;
    // Tells the views that every row's texts changed (units or the language did).
    void refreshTexts();

Q_SIGNALS:
    void countChanged();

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
// sorts by. Records never reach the view themselves.
template <typename Record> class RecordListModel final : public RecordListModelBase {
public:
    struct Column {
        QByteArray role;
        std::function<QString(const Record &)> text;
        std::function<QVariant(const Record &)> sortValue; // the text when unset
    };

    explicit RecordListModel(QList<Column> columns, QObject *parent = nullptr)
        : RecordListModelBase(roleNamesOf(columns), parent)
        , m_columns(std::move(columns)) {}

    const QList<Record> &records() const { return m_records; }
    const Record &at(int row) const { return m_records.at(row); }

    void setRecords(QList<Record> records) {
        const bool resized = records.size() != m_records.size();
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
        if (resized) Q_EMIT countChanged();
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

    QList<Column> m_columns;
    QList<Record> m_records;
};
