#include "store.h"

#include "http.h"
#include "schema.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace localservice {

namespace {

[[noreturn]] void storeFailure(const QSqlError &error, const QString &sql) {
    qWarning().noquote() << "store:" << error.text() << "in" << sql.left(120);
    throw HttpError(500, QStringLiteral("Internal Server Error"));
}

} // namespace

Store::Store()
    : m_connection(QStringLiteral("localservice-") + QUuid::createUuid().toString(QUuid::Id128)) {}

Store::~Store() {
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool Store::open(const QString &file, QString *error) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        if (error) *error = m_db.lastError().text();
        return false;
    }
    try {
        // Only this process opens the file while it runs: held once, the lock spares every
        // transaction its lock calls, and the journal's index lives in memory, not a shared file.
        rows(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        // A committed transaction is in the journal before the client hears of it, and the
        // journal outlives a killed process (the system holds its pages), so nothing
        // acknowledged is lost to a kill and the file never breaks. The journal is synced at
        // checkpoints only, not at each commit: a power loss may take the last commits back,
        // which a local logbook's service trades for a write that does not wait on the disk.
        rows(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Every account's pages stay in this process once read (the default keeps 2 MB):
        // many clients at once otherwise read their pages from the file again and again.
        exec(QStringLiteral("PRAGMA cache_size=-65536"));
        // A statement inside a transaction keeps the pages it changes until it ends, to undo
        // it alone; kept in a file, every write of a dive with its derived rows paid a
        // system call per page twice over.
        exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
        migrate();
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

int Store::schemaVersion() const {
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : 0;
}

void Store::migrate() {
    const QList<QStringList> &steps = schemaSteps();
    for (int version = schemaVersion(); version < int(steps.size()); ++version) {
        write([&] {
            for (const QString &statement : steps[version])
                exec(statement);
            exec(QStringLiteral("PRAGMA user_version=%1").arg(version + 1));
        });
    }
}

QSqlQuery &Store::prepared(const QString &sql, const QVariantList &binds) {
    if (!sql.startsWith(QLatin1String("SELECT "))) ++m_revision;
    auto &slot = m_statements[sql];
    if (!slot) {
        slot = std::make_shared<QSqlQuery>(m_db);
        slot->setForwardOnly(true);
        if (!slot->prepare(sql)) {
            const QSqlError error = slot->lastError();
            m_statements.remove(sql);
            storeFailure(error, sql);
        }
    }
    QSqlQuery &q = *slot;
    for (int i = 0; i < int(binds.size()); ++i) {
        // An empty text is a text; only a value made as null binds as NULL.
        const QVariant &v = binds[i];
        if (v.typeId() == QMetaType::QString && !v.isNull() && v.toString().isNull())
            q.bindValue(i, QStringLiteral(""));
        else
            q.bindValue(i, v);
    }
    if (!q.exec()) storeFailure(q.lastError(), sql);
    return q;
}

QList<Row> Store::rows(const QString &sql, const QVariantList &binds) {
    QSqlQuery &q = prepared(sql, binds);
    QList<Row> out;
    const int columns = q.record().count();
    while (q.next()) {
        Row r;
        r.reserve(columns);
        for (int c = 0; c < columns; ++c)
            r << q.value(c);
        out << std::move(r);
    }
    q.finish();
    return out;
}

std::optional<Row> Store::row(const QString &sql, const QVariantList &binds) {
    QList<Row> all = rows(sql, binds);
    if (all.isEmpty()) return std::nullopt;
    return all.first();
}

QVariant Store::value(const QString &sql, const QVariantList &binds) {
    const auto r = row(sql, binds);
    return r && !r->isEmpty() ? r->first() : QVariant();
}

int Store::exec(const QString &sql, const QVariantList &binds) {
    QSqlQuery &q = prepared(sql, binds);
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
}

void Store::write(const std::function<void()> &work) {
    if (m_depth > 0) {
        work();
        return;
    }
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    ++m_depth;
    try {
        work();
    } catch (...) {
        --m_depth;
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
    --m_depth;
    exec(QStringLiteral("COMMIT"));
}

} // namespace localservice
