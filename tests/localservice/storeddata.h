/*
 * Reads and changes the service's SQLite file directly, over a connection that lives as long as
 * the object.
 */
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>
#include <QVariantList>

namespace testing {

// Statements on the data folder's database while the service is stopped.
class StoredData {
public:
    // The random connection name keeps several of these objects apart, as Qt registers connections
    // by name.
    explicit StoredData(const QString &dataDir)
        : m_name(QUuid::createUuid().toString()) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(dataDir + QStringLiteral("/localservice.sqlite"));
        m_db.open();
    }
    ~StoredData() {
        m_db.close();
        // Qt wants no handle left on a connection when it is removed, so the member is emptied
        // first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QVariantList column(const QString &sql, const QVariantList &binds = {}) {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        QVariantList out;
        // A failed statement gives one telling row, so it can't pass for an empty result.
        if (!q.exec()) return {QStringLiteral("failed: ") + sql};
        while (q.next())
            out << q.value(0);
        return out;
    }
    bool exec(const QString &sql, const QVariantList &binds) {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        return q.exec();
    }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace testing
