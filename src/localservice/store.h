#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace localservice {

using Row = QVariantList;

// The one SQLite file of the service. Every statement is prepared with bound values;
// writes run inside `write`, one transaction each, so a write is whole or absent.
class Store {
public:
    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens (creating when needed) and brings the schema up to date.
    bool open(const QString &file, QString *error);
    int schemaVersion() const;

    QList<Row> rows(const QString &sql, const QVariantList &binds = {});
    std::optional<Row> row(const QString &sql, const QVariantList &binds = {});
    QVariant value(const QString &sql, const QVariantList &binds = {});
    // Rows changed.
    int exec(const QString &sql, const QVariantList &binds = {});

    // Runs `work` in one transaction: committed when it returns, rolled back when it
    // throws (and the failure passed on). Nested calls join the outer transaction.
    void write(const std::function<void()> &work);

    // Grows with every statement that is not a plain read, so answers built from the
    // stored rows can be kept until anything changes.
    quint64 revision() const { return m_revision; }

private:
    QSqlQuery &prepared(const QString &sql, const QVariantList &binds);
    void migrate();

    QString m_connection;
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    int m_depth = 0;
    quint64 m_revision = 0;
};

} // namespace localservice
