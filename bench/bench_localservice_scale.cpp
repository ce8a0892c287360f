// The local service as a logbook grows and as clients crowd it. First, in an account of 0,
// 10,000 and 50,000 dives: a dive created after the last one (target: at 50,000 within 1.5
// times the empty account's), one created back-dated into the middle of the logbook and one
// deleted there (targets: each within 3 times the appended create at the same size). Then
// 16 clients at once, each creating a dive, reading a list page and the dive back, against
// the same statements run bare on SQLite in this process, on a database the service made
// (target: the service's processor time per operation within 2 times the bare loop's),
// with the clients' p99 latency.
// Usage: bench_localservice_scale [--creates N] [--rounds N]
#include "servicerunner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace testing;

namespace {

constexpr int kClients = 16;
// Start times count from here in slots of kStepMs, three hours. The longest dive written below
// lasts 3,299 s, under an hour, so dives in neighbouring slots of one account never overlap.
constexpr qint64 kBaseMs = 1'600'000'000'000;
constexpr qint64 kStepMs = 3 * 3600 * 1000;

// Picks the nearest rank without interpolating. For 200 values and p = 0.99, 0.99 * 199 + 0.5 =
// 197.51, cut to index 197, the 198th smallest. The vector is taken by value because it is sorted
// here, and an empty one gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

// Processor time of a process, in milliseconds, threads that have ended included: summing
// the live threads' own counters would lose what a finished worker thread used.
double cpuMs(qint64 pid) {
    // A process that has gone has no such file and counts as 0, so a caller must read the figure
    // while the process still runs.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // Searching for the last parenthesis copes with a command name that contains one itself.
    // Skipping it and the blank makes the process state field 0, which puts user time at index 11
    // and system time at 12.
    const QByteArray stat = file.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble(); // utime, stime
    // The kernel counts in ticks. At 100 ticks a second one tick is 10 ms, far more than one
    // operation costs, so callers take the difference over a long run and divide it.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Durations run from 2,400 to 3,299 s and depths from 12.5 to 37.4 m, cycling with i. The bare
// SQLite loop stores the same text as its document, so both sides write bodies of the same shape.
QByteArray diveBody(qint64 startedAtMs, int i) {
    return QStringLiteral(R"({"started_at":"%1","duration_s":%2,"max_depth_m":%3,"notes":"Drift along the wall."})")
        .arg(QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC).toString(Qt::ISODateWithMs))
        .arg(2400 + i % 900)
        .arg(12.5 + (i % 250) / 10.0)
        .toUtf8();
}

// Reads the service's own database file over a connection of its own. An address without an
// account gives an empty string.
QString userIdOf(const QString &dataDir, const QString &email) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("who"));
    db.setDatabaseName(dataDir + QStringLiteral("/localservice.sqlite"));
    db.open();
    QString id;
    {
        // The query lives in an inner block so that it is destroyed before the connection is
        // removed. Qt wants no query or handle left on a connection at that point, which is also
        // why db is reset below.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT id FROM users WHERE email = ?"));
        q.addBindValue(email);
        if (q.exec() && q.next()) id = q.value(0).toString();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("who"));
    return id;
}

// Dives written straight into the stopped service's database, as many imports would leave them.
void fill(const QString &dataDir, const QString &email, int count) {
    // The account must already exist, because the rows are inserted under its id. This look-up
    // closes its connection before the next one opens.
    const QString user = userIdOf(dataDir, email);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(dataDir + QStringLiteral("/localservice.sqlite"));
    db.open();
    {
        QSqlQuery q(db);
        // One transaction around all the inserts. Without it SQLite would commit each row by
        // itself, which would make filling 50,000 dives very slow.
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral("INSERT INTO dives (id, user_id, started_at, duration_s, doc, created_at, updated_at)"
                                 " VALUES (?, ?, ?, 2400, ?, 0, 0)"));
        // The statement is prepared once, and each pass binds its four values in the order of the
        // question marks. Dive i starts i slots after kBaseMs, so a count of 10,000 fills slots 0
        // to 9,999. The 2,400 s duration is fixed in the statement.
        for (int i = 0; i < count; ++i) {
            q.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
            q.addBindValue(user);
            q.addBindValue(kBaseMs + qint64(i) * kStepMs);
            q.addBindValue(QStringLiteral(R"({"log_level":"basic","visibility":"private"})"));
            q.exec();
        }
        q.exec(QStringLiteral("COMMIT"));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

// Milliseconds of each of `n` creates at the given starts; the ids made go to `made`.
std::vector<double> timedCreates(LocalService &svc, const QString &token, int n,
                                 const std::function<qint64(int)> &startOf, QStringList *made) {
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        // The creates go one after another, so each time is that of a single request with no other
        // from this loop in flight. Building the body falls inside the timed span.
        QElapsedTimer t;
        t.start();
        const RawAnswer a = rawRequest("POST", QUrl(svc.baseUrl() + QStringLiteral("/dives")),
                                       diveBody(startOf(i), i), bearer(token));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        // An unexpected status is reported, but its time stays in the list and the loop goes on,
        // so read the error output before relying on the medians.
        if (a.status != 201) std::fprintf(stderr, "create answered %d\n", a.status);
        // Cuts the id out of the text without parsing JSON: from {"id":"ab12","number":7} the
        // first cut leaves what follows "id":" and the second stops at the next quote, giving
        // ab12. This needs JSON without blanks after the colon. A key such as "user_id" doesn't
        // match, because the quote must stand right before id. An answer without an id appends an
        // empty string.
        made->append(QString::fromUtf8(a.body)
                         .section(QStringLiteral("\"id\":\""), 1)
                         .section(QLatin1Char('"'), 0, 0));
    }
    return ms;
}

// Milliseconds of deleting each of the dives.
std::vector<double> timedDeletes(LocalService &svc, const QString &token, const QStringList &ids) {
    std::vector<double> ms;
    for (const QString &id : ids) {
        QElapsedTimer t;
        t.start();
        // Deletes run in the order the ids were made, one at a time, timed like the creates.
        const RawAnswer a =
            rawRequest("DELETE", QUrl(svc.baseUrl() + QStringLiteral("/dives/") + id), {}, bearer(token));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (a.status != 204) std::fprintf(stderr, "delete answered %d\n", a.status);
    }
    return ms;
}

// One client of the crowd: create, a list page, the created dive, over and over.
class Client : public QObject {
public:
    // The latency list isn't owned and is shared by the whole crowd. No lock is needed, since the
    // clients run in the one thread that runs the event loop. The list must outlive the client.
    Client(QString base, QString token, int rounds, qint64 startMs, std::vector<double> *latencies,
           std::function<void()> done)
        : m_base(std::move(base)), m_token(std::move(token)), m_rounds(rounds), m_startMs(startMs),
          m_latencies(latencies), m_done(std::move(done)) {}
    // Sends the first request and returns. The rest is driven by replies, so nothing more happens
    // until the event loop runs.
    void start() { next(); }

private:
    // Sends one request and hands the answer's body to `then`. The status isn't looked at. Qt
    // emits finished for failed requests too, so a failure is timed like a success and the chain
    // still moves on.
    void send(const QByteArray &method, const QString &path, const QByteArray &body,
              std::function<void(const QByteArray &)> then) {
        QNetworkRequest request(QUrl(m_base + path));
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // On the heap because send() returns long before the reply arrives. The handler reads the
        // timer first and then deletes it, so the latency leaves out the handling of the answer,
        // but includes any wait for this thread's event loop.
        auto *timer = new QElapsedTimer;
        timer->start();
        QNetworkReply *reply = body.isEmpty() ? m_network.sendCustomRequest(request, method)
                                              : m_network.sendCustomRequest(request, method, body);
        connect(reply, &QNetworkReply::finished, this, [this, reply, timer, then] {
            m_latencies->push_back(double(timer->nsecsElapsed()) / 1e6);
            delete timer;
            const QByteArray answer = reply->readAll();
            // The reply is still emitting its signal here, so it may not be deleted outright;
            // deleteLater() leaves that to the event loop. The body has been read by then.
            reply->deleteLater();
            then(answer);
        });
    }
    // One round is a chain of three requests, each sent from the handler of the one before, and
    // the last handler calls next() again. A client therefore has one request in flight at a time,
    // and the crowd at most 16. Once m_rounds rounds are through, m_done is called and nothing
    // more is sent.
    void next() {
        if (m_step >= m_rounds) {
            m_done();
            return;
        }
        // The round number picks the slot, so a client's dives are three hours apart. Clients use
        // the same slots, which works because each has an account of its own.
        const int i = m_step++;
        send("POST", QStringLiteral("/dives"), diveBody(m_startMs + qint64(i) * kStepMs, i), [this](const QByteArray &a) {
            const QString id = QString::fromUtf8(a).section(QStringLiteral("\"id\":\""), 1).section(QLatin1Char('"'), 0, 0);
            // The id is captured by value, since the strings of the outer handler are gone when
            // the page arrives.
            send("GET", QStringLiteral("/dives?limit=50&offset=0"), {}, [this, id](const QByteArray &) {
                send("GET", QStringLiteral("/dives/") + id, {}, [this](const QByteArray &) { next(); });
            });
        });
    }

    // Each client has its own manager. Qt limits the parallel HTTP/1.1 connections to one host per
    // manager, so a shared one would queue the crowd's requests in this process and count that
    // wait as latency.
    QNetworkAccessManager m_network;
    QString m_base, m_token;
    int m_rounds;
    qint64 m_startMs;
    int m_step = 0;
    std::vector<double> *m_latencies;
    std::function<void()> m_done;
};

// The statements the service runs for the same three operations (the session's look-up
// before each; the overlap check, the numbering and the insert in one transaction for the
// create; the count and the page for the list; the row for the read), bare, on a database
// the service made and then left: the same schema, with the indexes and triggers an insert
// of a dive keeps up, the same settings, and an account signed up through it.
double bareCpuMsPerOperation(const QString &dataDir, const QString &email, int rounds) {
    // The service that made the database must have stopped before this opens it, because the
    // connection asks for an exclusive lock and keeps it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(dataDir + QStringLiteral("/localservice.sqlite"));
    db.open();
    double ms = 0;
    {
        QSqlQuery q(db);
        for (const char *statement :
             {"PRAGMA locking_mode=EXCLUSIVE", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
              "PRAGMA foreign_keys=ON", "PRAGMA temp_store=MEMORY"}) {
            q.exec(QString::fromLatin1(statement));
            q.finish();
        }
        // The look-up in the loop goes by the token's hash, so the stored hash is taken from the
        // database and the token itself isn't needed here.
        q.prepare(QStringLiteral("SELECT u.id, a.token_hash FROM users u JOIN sessions s ON s.user_id = u.id"
                                 " JOIN access_tokens a ON a.session_id = s.id WHERE u.email = ?"));
        q.addBindValue(email);
        if (!q.exec() || !q.next()) {
            std::fprintf(stderr, "the bare account is missing: %s\n", qPrintable(q.lastError().text()));
            return 0;
        }
        const QString user = q.value(0).toString();
        const QVariant tokenHash = q.value(1);
        q.finish();
        // Prepared once, before the processor time is first read, so the loop is charged for
        // running the statements and not for parsing them.
        QSqlQuery auth(db), overlap(db), first(db), before(db), insert(db), count(db), page(db), one(db), tx(db);
        // Forward-only queries don't keep the rows they have passed, which spares the loop Qt's
        // own caching.
        for (QSqlQuery *statement : {&auth, &overlap, &first, &before, &insert, &count, &page, &one})
            statement->setForwardOnly(true);
        auth.prepare(QStringLiteral("SELECT s.user_id, s.id, a.expires_at FROM access_tokens a JOIN sessions s"
                                    " ON s.id = a.session_id JOIN users u ON u.id = s.user_id WHERE a.token_hash = ?"
                                    " AND a.expires_at > ? AND s.revoked_at IS NULL AND u.disabled = 0"));
        // Looks for another dive that starts before this one ends and ends after this one starts.
        // A missing or very short duration counts as 60 s. The lower bound on started_at, bound to
        // one day earlier, keeps the search to a short range of starts instead of the whole
        // logbook.
        overlap.prepare(QStringLiteral("SELECT id FROM dives WHERE user_id = ? AND id <> ? AND started_at < ? AND"
                                       " started_at > ? AND started_at + MAX(COALESCE(duration_s, 60), 60) * 1000 > ?"
                                       " ORDER BY started_at LIMIT 1"));
        first.prepare(QStringLiteral("SELECT first_dive_number FROM users WHERE id = ?"));
        // Counts the dives ahead of a new one without visiting them all, as a sum of three parts:
        // whole level 1 spans before its own, level 0 spans before its own inside that level 1
        // span, and the single rows in its own level 0 span. Equal starts are ordered by id.
        before.prepare(QStringLiteral(
            "SELECT (SELECT COALESCE(SUM(dives), 0) FROM dive_spans WHERE user_id = ? AND level = 1 AND span < ?)"
            " + (SELECT COALESCE(SUM(dives), 0) FROM dive_spans WHERE user_id = ? AND level = 0"
            " AND span >= ? AND span < ?)"
            " + (SELECT COUNT(*) FROM dives WHERE user_id = ? AND started_at >= ? AND started_at <= ?"
            " AND (started_at < ? OR id < ?))"));
        insert.prepare(QStringLiteral("INSERT INTO dives (id, user_id, started_at, duration_s, site_id, doc,"
                                      " created_at, updated_at) VALUES (?, ?, ?, ?, NULL, ?, ?, ?)"));
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM dives WHERE user_id = ?"));
        // The inner select cuts the page to 50 rows before the join, so marks are looked up for
        // those rows and not for the whole logbook.
        page.prepare(QStringLiteral("SELECT d.id, d.started_at, m.mark FROM (SELECT id, started_at FROM dives"
                                    " WHERE user_id = ? ORDER BY started_at DESC, id LIMIT 50 OFFSET 0) d"
                                    " LEFT JOIN dive_row_marks m ON m.dive_id = d.id ORDER BY d.started_at DESC, d.id"));
        one.prepare(QStringLiteral("SELECT id, started_at, doc, created_at FROM dives WHERE id = ? AND user_id = ?"));
        // Run three times a round, once ahead of each operation, because every request to the
        // service carries its token anew.
        const auto signedIn = [&] {
            auth.addBindValue(tokenHash);
            auth.addBindValue(QDateTime::currentMSecsSinceEpoch());
            auth.exec();
            auth.next();
            auth.finish();
        };
        const double cpuBefore = cpuMs(QCoreApplication::applicationPid());
        for (int i = 0; i < rounds; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const qint64 at = kBaseMs + qint64(i) * kStepMs;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            signedIn();
            // Takes the write lock at the start, so the check, the count and the insert see one
            // state of the database and no upgrade from a read lock is needed halfway.
            tx.exec(QStringLiteral("BEGIN IMMEDIATE"));
            // Bound in the order of the question marks: the new dive's end, 2,400 s after its
            // start, then the one-day lower bound, then its start. The dive in the slot before has
            // ended over two hours earlier, so no row is found.
            for (const QVariant &v : QVariantList{user, id, at + 2'400'000, at - 86'400'000, at})
                overlap.addBindValue(v);
            overlap.exec();
            overlap.finish();
            first.addBindValue(user);
            first.exec();
            first.next();
            first.finish();
            // A level 0 span covers 2^28 ms, about 3.1 days, and a level 1 span 128 of those. For
            // a start of 1,600,000,000,000 the level 1 span is 46, its first level 0 span is 46 *
            // 128 = 5888 and the dive's own is 5960. So spans below 46 are summed, then 5888 to
            // 5959, and then rows are counted from 1,599,875,317,760 on. With three-hour slots
            // that last part is about 25 rows at most.
            for (const QVariant &v : QVariantList{user, at >> 35, user, (at >> 35) << 7, at >> 28, user,
                                                  (at >> 28) << 28, at, at, id})
                before.addBindValue(v);
            before.exec();
            before.next();
            before.finish();
            for (const QVariant &v : QVariantList{id, user, at, 2400 + i % 900, QString::fromUtf8(diveBody(at, i)), now, now})
                insert.addBindValue(v);
            insert.exec();
            tx.exec(QStringLiteral("COMMIT"));
            signedIn();
            count.addBindValue(user);
            count.exec();
            count.next();
            count.finish();
            page.addBindValue(user);
            page.exec();
            // Steps through the whole page and reads a column of each row; SQLite produces rows on
            // demand, so stopping earlier would leave work undone.
            while (page.next())
                (void)page.value(2);
            page.finish();
            signedIn();
            one.addBindValue(id);
            one.addBindValue(user);
            one.exec();
            one.next();
            (void)one.value(2);
            one.finish();
        }
        // Three operations a round: create, list and read. The division matches the one main()
        // makes for the service, so the two figures compare directly.
        ms = (cpuMs(QCoreApplication::applicationPid()) - cpuBefore) / (rounds * 3.0);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return ms;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    int creates = 200;
    int rounds = 30;
    const QStringList args = app.arguments();
    // A value that isn't a number reads as 0 and is raised to the minimum, here 10 creates. An
    // option given last, without a value, is ignored.
    if (const auto at = args.indexOf(QStringLiteral("--creates")); at >= 0 && at + 1 < args.size())
        creates = std::max(10, args[at + 1].toInt());
    if (const auto at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());

    LocalService svc;
    if (!svc.start()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    std::printf("creates after the last dive, back-dated creates and deletes at 0, 10,000 and 50,000 dives:"
                " %d each\n",
                creates);
    std::vector<double> medians;
    double backDatedRatio = 0, deleteRatio = 0;
    // Each size has an account of its own in the same database, so the file also holds the dives
    // of the sizes before. The order matters: the ratios below take the first entry as the empty
    // account and the last as the 50,000 one.
    for (const int size : {0, 10'000, 50'000}) {
        const QString email = QStringLiteral("scale-%1@example.org").arg(size);
        if (signUp(svc, email).isEmpty()) return 1;
        // The service signs the account up, stops while fill() writes to its file, and starts
        // again. The address is read afresh for each request after that.
        svc.stop();
        fill(svc.dataDir(), email, size);
        if (!svc.start()) return 1;
        const RawAnswer login = rawRequest(
            "POST", QUrl(svc.baseUrl() + QStringLiteral("/auth/login")),
            QStringLiteral(R"({"email":"%1","password":"coral-reef-2024!"})").arg(email).toUtf8());
        const QString access = QString::fromUtf8(login.body).section(QStringLiteral("\"access_token\":\""), 1).section(QLatin1Char('"'), 0, 0);
        QStringList appendedIds, backDatedIds;
        // The first slot after the filled ones. The creates start one further on: with 10,000
        // dives the last filled slot is 9,999 and the new dives take 10,001 onwards.
        const qint64 after = kBaseMs + qint64(size) * kStepMs;
        const std::vector<double> ms = timedCreates(
            svc, access, creates, [&](int i) { return after + qint64(i + 1) * kStepMs; }, &appendedIds);
        medians.push_back(percentile(ms, 0.5));
        std::printf("  %6d dives: create after the last: median %.2f ms, p99 %.2f ms\n", size, medians.back(),
                    percentile(ms, 0.99));
        // Between two dives of the middle of the logbook (the empty one: before its new dives).
        const qint64 middle =
            size > 0 ? kBaseMs + qint64(size / 2) * kStepMs : kBaseMs - qint64(creates + 2) * kStepMs;
        // Half a slot, 90 minutes, puts each new dive between two others: the one before ended
        // after 40 minutes, and the new one is over well before the next. In the empty account 200
        // creates start 202 slots before kBaseMs, so the last still lies ahead of it.
        const std::vector<double> back = timedCreates(
            svc, access, creates, [&](int i) { return middle + qint64(i) * kStepMs + kStepMs / 2; },
            &backDatedIds);
        // The back-dated dives go first, while the appended ones are still there, so these deletes
        // happen inside the logbook. Removing the appended dives afterwards brings the account
        // back to its filled size.
        const std::vector<double> gone = timedDeletes(svc, access, backDatedIds);
        (void)timedDeletes(svc, access, appendedIds);
        std::printf(
            "              back-dated create: median %.2f ms, p99 %.2f ms; delete there: median %.2f ms,"
            " p99 %.2f ms\n",
            percentile(back, 0.5), percentile(back, 0.99), percentile(gone, 0.5), percentile(gone, 0.99));
        // Overwritten for each size, so after the loop both ratios are those of the 50,000-dive
        // account.
        backDatedRatio = percentile(back, 0.5) / medians.back();
        deleteRatio = percentile(gone, 0.5) / medians.back();
        std::fflush(stdout);
    }
    const double growth = medians.back() / medians.front();
    std::printf("creates at 50,000 / at 0 = %.2f (target at most 1.50: %s)\n", growth, growth <= 1.5 ? "met" : "NOT met");
    std::printf("back-dated create / create after the last, at 50,000 = %.2f (target at most 3.00: %s)\n",
                backDatedRatio, backDatedRatio <= 3.0 ? "met" : "NOT met");
    std::printf("delete in the middle / create after the last, at 50,000 = %.2f (target at most 3.00: %s)\n",
                deleteRatio, deleteRatio <= 3.0 ? "met" : "NOT met");

    std::printf("%d clients at once, %d rounds of create, list page and read each\n", kClients, rounds);
    std::vector<QString> tokens;
    for (int c = 0; c < kClients; ++c) {
        const QString token = signUp(svc, QStringLiteral("crowd-%1@example.org").arg(c));
        if (token.isEmpty()) return 1;
        tokens.push_back(token);
    }
    // Declared before the clients, as is the counter, so that both outlive the objects that point
    // to them.
    std::vector<double> latencies;
    int finished = 0;
    std::vector<std::unique_ptr<Client>> clients;
    for (int c = 0; c < kClients; ++c)
        clients.push_back(std::make_unique<Client>(svc.baseUrl(), tokens[size_t(c)], rounds, kBaseMs, &latencies,
                                                   [&] {
                                                       // The last client to finish ends the event loop.
                                                       // Callbacks run in this one thread, so a plain int
                                                       // is enough for the count.
                                                       if (++finished == kClients) app.quit();
                                                   }));
    // Read after the sign-ups and before the first request, so the accounts' creation isn't
    // charged to the operations.
    const double serviceBefore = cpuMs(svc.processId());
    QElapsedTimer wall;
    wall.start();
    for (auto &c : clients)
        c->start();
    app.exec();
    const double wallMs = double(wall.elapsed());
    // Three operations a round: with the default 30 rounds, 16 * 30 * 3 = 1,440.
    const double operations = double(kClients) * rounds * 3;
    // Must be read before the service stops, since its entry under /proc goes away with the
    // process.
    const double servicePerOp = (cpuMs(svc.processId()) - serviceBefore) / operations;
    svc.stop();
    // The bare statements' database: the service's own, made and signed up into by a
    // service of its own, left before the loop opens it.
    LocalService bareService;
    const QString bareEmail = QStringLiteral("bare@example.org");
    if (!bareService.start() || signUp(bareService, bareEmail).isEmpty()) return 1;
    bareService.stop();
    // One loop does as many rounds as the whole crowd, 16 * 30 = 480 by default, so both sides
    // spread their processor time over the same number of operations.
    const double barePerOp = bareCpuMsPerOperation(bareService.dataDir(), bareEmail, kClients * rounds);
    std::printf("  service: %.0f operations in %.0f ms, cpu %.3f ms per operation, latency median %.2f ms, p99 %.2f ms\n",
                operations, wallMs, servicePerOp, percentile(latencies, 0.5), percentile(latencies, 0.99));
    std::printf("  bare SQLite, same statements: cpu %.3f ms per operation\n", barePerOp);
    const double ratio = servicePerOp / barePerOp;
    std::printf("service cpu / bare cpu per operation = %.2f (target at most 2.00: %s)\n", ratio,
                ratio <= 2.0 ? "met" : "NOT met");
    // The targets are printed and don't affect the exit code; 1 is returned when a service doesn't
    // start or an account can't be signed up.
    return 0;
}
