// Killing the service at random moments while clients write loses no write it had
// acknowledged: the program is killed in the middle of streams of writes, then started
// again on the same data, and every acknowledged write is there.
#include "servicerunner.h"
#include "storeddata.h"
#include "testregistry.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <QUuid>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

using namespace testing;
using nlohmann::json;

// Each test has its own data directory, service and accounts, so they do not depend on each other.
// Both count a write as acknowledged when the success status has reached the client, and keep
// their own record of those writes to compare with the store. The first sends one request at a
// time and reads back through the service; the second keeps four streams going and reads the
// database file.
class KillSafetyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every round starts the service, writes until a timer kills it, and carries the record over
    // to the next round. The timer can fire in the middle of a write because rawRequest lets the
    // event loop run while it waits.
    void acknowledgedWritesSurviveKills() {
        // Declared before the service, so the directory outlives it and is removed last. Each
        // start uses this same path, which is how the data carries over from one kill to the next.
        QTemporaryDir data;
        LocalService svc(data.path());
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("sturdy@example.org"));
        QVERIFY(!token.isEmpty());

        // The fixed seed repeats the sequence of draws, but not the moments of the kills, which
        // also depend on how fast the service answers.
        QRandomGenerator rng(7);
        QHash<QString, QString> acknowledged; // dive id -> notes last acknowledged
        // Example: A is acknowledged, then B is sent and its answer is lost. The store may hold A
        // or B, so B is kept here while A stays in the other table.
        QHash<QString, QStringList> maybe;    // notes sent after that, answer lost
        // Holds the ids of dives whose creation was acknowledged, in a list so that one can be
        // drawn by index.
        QStringList created;
        int kills = 0;
        qint64 slot = 0;
        // At least 55 rounds, and more while too few dives have been acknowledged to check
        // (a slow service, on a loaded machine, is killed before it acknowledges many).
        for (int round = 0; round < 55 || (acknowledged.size() <= 55 && round < 150); ++round) {
            // In the first round the service is still running from the sign-up; in later rounds
            // this brings it back after a kill. The address is read anew after each start.
            QVERIFY2(svc.start(), qPrintable(svc.output()));
            const QString base = svc.baseUrl();
            bool killed = false;
            // The kill lands somewhere inside one of the requests after the round's first
            // acknowledged write: a slow service (a loaded machine, a sanitized build) would
            // otherwise be killed before it acknowledges anything.
            bool armed = false;
            int unacknowledged = 0;
            // Sets the timer once per round; later calls return at once. The delay is 5 to 64 ms.
            // The timer's lambda refers to locals of this round, which is sound because the loop
            // below does not end until that lambda has run.
            const auto arm = [&] {
                if (armed) return;
                armed = true;
                QTimer::singleShot(int(5 + rng.bounded(60)), [&] {
                    svc.kill();
                    killed = true;
                });
            };
            while (!killed) {
                // A way out for a round in which nothing is acknowledged: after 51 failed writes
                // the kill is armed anyway, or the loop would have no end.
                if (unacknowledged > 50) arm();
                // About one write in three changes an existing dive. The first must create one,
                // since there is nothing to change yet.
                const bool change = !created.isEmpty() && rng.bounded(3) == 0;
                if (change) {
                    const QString id = created[int(rng.bounded(int(created.size())))];
                    const QString notes = QStringLiteral("change %1").arg(QUuid::createUuid().toString());
                    // Noted before the request goes out, because the kill may come after the
                    // service has stored the change and before its answer arrives.
                    maybe[id] << notes;
                    const QByteArray body =
                        QByteArray::fromStdString(json{{"notes", notes.toStdString()}}.dump());
                    const RawAnswer a = rawRequest("PATCH", QUrl(base + QStringLiteral("/dives/") + id), body,
                                                   bearer(token), 3000);
                    if (a.status == 200) {
                        acknowledged[id] = notes;
                        // An acknowledged change replaces everything sent before it, so the
                        // earlier doubtful notes are no longer accepted in the final check. This
                        // also drops the entry made for this very change.
                        maybe[id].clear();
                        arm();
                    } else {
                        ++unacknowledged;
                    }
                } else {
                    // The client chooses the id, so the dive can be looked up later by the same
                    // key. A creation without an answer is not recorded at all: that dive may be
                    // stored or not, and neither counts as an error.
                    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    const QString notes = QStringLiteral("new %1").arg(id);
                    // Advances with each attempt, acknowledged or not, so no start time or number
                    // is sent twice. Starts are 7'200'000 ms, two hours, apart and a dive lasts
                    // 2400 s, 40 minutes, so the dives do not overlap.
                    ++slot;
                    const json body = {
                        {"id", id.toStdString()},
                        {"started_at", QDateTime::fromMSecsSinceEpoch(1'600'000'000'000 + slot * 7'200'000,
                                                                      QTimeZone::utc())
                                           .toString(Qt::ISODateWithMs)
                                           .toStdString()},
                        {"duration_s", 2400},
                        {"number", slot},
                        {"notes", notes.toStdString()}};
                    const RawAnswer a =
                        rawRequest("POST", QUrl(base + QStringLiteral("/dives")),
                                   QByteArray::fromStdString(body.dump()), bearer(token), 3000);
                    // A creation answers 201, while the change above answers 200.
                    if (a.status == 201) {
                        acknowledged[id] = notes;
                        created << id;
                        arm();
                    } else {
                        ++unacknowledged;
                    }
                }
            }
            ++kills;
        }
        QVERIFY(kills >= 50);
        // The rounds stop at 150 even if too few dives were acknowledged; this check then fails
        // rather than letting a nearly empty record pass.
        QVERIFY(acknowledged.size() > 55);

        QVERIFY(svc.start());
        QHash<QString, QString> stored;
        // Reads pages of 500 until one comes back short. With 1100 dives the offsets are 0, 500
        // and 1000, the last giving 100 rows; with exactly 500 a second, empty page ends the loop.
        for (int offset = 0;; offset += 500) {
            const RawAnswer page = rawRequest(
                "GET", QUrl(svc.baseUrl() + QStringLiteral("/dives?limit=500&offset=%1").arg(offset)), {},
                bearer(token));
            QCOMPARE(page.status, 200);
            const json j = json::parse(page.body.constBegin(), page.body.constEnd());
            for (const json &row : j["items"])
                stored.insert(QString::fromStdString(row["id"].get<std::string>()),
                              QString::fromStdString(row.value("notes", "")));
            if (j["items"].size() < 500) break;
        }
        // Goes through the acknowledged dives, not the stored ones, so extra dives whose answer
        // was lost are accepted.
        for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it) {
            QVERIFY2(stored.contains(it.key()), qPrintable(QStringLiteral("lost dive ") + it.key()));
            const QString now = stored[it.key()];
            // A change whose answer was lost may or may not have been kept; nothing older.
            QVERIFY2(now == it.value() || maybe.value(it.key()).contains(now),
                     qPrintable(it.key() + QLatin1Char(' ') + now));
        }
        // The service is stopped before the test opens its database file directly.
        svc.stop();

        // The file itself is sound.
        {
            // The inner block destroys the query and the connection object before removeDatabase
            // is called; Qt warns about a connection still in use otherwise.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killcheck"));
            db.setDatabaseName(data.path() + QStringLiteral("/localservice.sqlite"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // SQLite answers a single row with ok when it finds no damage, so reading the first
            // row is enough.
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("killcheck"));
    }

    // Four clients at once, writing dives, chat messages, equipment items and group posts,
    // killed 20 times at random moments: nothing acknowledged is lost, the file is sound and
    // what the database keeps beside the dives (their numbers' counts, their figures)
    // agrees with the dives.
    void everyKindOfWriteSurvivesKills() {
        // Here the requests overlap, so a kill can hit several kinds of write at once. The results
        // are read from the file after a final stop.
        QTemporaryDir data;
        LocalService svc(data.path());
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("writer@example.org"));
        const QString peer = signUp(svc, QStringLiteral("reader@example.org"));
        QVERIFY(!token.isEmpty() && !peer.isEmpty());
        // Gives an empty string when the body is not an object with an id, so a failed setup
        // request shows up in the checks below instead of throwing.
        const auto idIn = [](const RawAnswer &a) {
            const json j = json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
            return j.is_object() && j.contains("id") ? QString::fromStdString(j["id"].get<std::string>())
                                                     : QString();
        };
        const QString link = idIn(rawRequest("POST", QUrl(svc.baseUrl() + QStringLiteral("/buddy-links")),
                                             R"({"email":"reader@example.org"})", bearer(token)));
        // The chat messages are posted under this link, so the second account accepts it before
        // the writing starts. That account writes nothing else.
        QCOMPARE(rawRequest("POST", QUrl(svc.baseUrl() + QStringLiteral("/buddy-links/%1/accept").arg(link)),
                            "{}", bearer(peer))
                     .status,
                 200);
        const QString group =
            idIn(rawRequest("POST", QUrl(svc.baseUrl() + QStringLiteral("/groups")),
                            R"({"name":"Kill club","visibility":"private"})", bearer(token)));
        QVERIFY(!link.isEmpty() && !group.isEmpty());

        // One stream of writes. The mark for number n must be exactly the text that the statement
        // finds in the store for that write, so body, mark and statement have to be changed
        // together.
        struct Writer {
            QString path;                     // where it posts
            std::function<json(int)> body;    // the n-th write's body
            std::function<QString(int)> mark; // what stays of it in the store
            QString table;                    // the statement that lists the marks
            QStringList acknowledged;
            // Not reset between rounds, so a number is used once and each mark stands for one
            // write. Numbers lost to a kill leave gaps, which do no harm.
            int next = 0;
        };
        QRandomGenerator rng(11);
        qint64 slot = 0;
        // Must be complete before the first send: the replies keep pointers to the elements, and
        // growing the vector could move them.
        std::vector<Writer> writers;
        writers.push_back({QStringLiteral("/dives"),
                           [&](int n) {
                               // Gives each dive its own start, two hours after the one before. No
                               // number is sent, unlike in the first test, so the service has to
                               // assign it.
                               ++slot;
                               return json{
                                   {"id", QStringLiteral("dive-%1").arg(n).toStdString()},
                                   {"started_at", QDateTime::fromMSecsSinceEpoch(
                                                      1'600'000'000'000 + slot * 7'200'000, QTimeZone::utc())
                                                      .toString(Qt::ISODateWithMs)
                                                      .toStdString()},
                                   {"duration_s", 2400}};
                           },
                           [](int n) { return QStringLiteral("dive-%1").arg(n); },
                           QStringLiteral("SELECT id FROM dives"),
                           {}});
        writers.push_back({QStringLiteral("/me/chats/%1/messages").arg(link),
                           [](int n) {
                               return json{{"body", QStringLiteral("message %1").arg(n).toStdString()}};
                           },
                           [](int n) { return QStringLiteral("message %1").arg(n); },
                           QStringLiteral("SELECT body FROM chat_messages"),
                           {}});
        writers.push_back({QStringLiteral("/me/equipment"),
                           [](int n) {
                               return json{{"name", QStringLiteral("item %1").arg(n).toStdString()}};
                           },
                           [](int n) { return QStringLiteral("item %1").arg(n); },
                           QStringLiteral("SELECT json_extract(doc, '$.name') FROM equipment"),
                           {}});
        writers.push_back(
            {QStringLiteral("/groups/%1/posts").arg(group),
             [](int n) {
                 return json{{"title", QStringLiteral("post %1").arg(n).toStdString()}, {"body", "news"}};
             },
             [](int n) { return QStringLiteral("post %1").arg(n); },
             QStringLiteral("SELECT title FROM group_posts"),
             {}});

        for (int round = 0; round < 20; ++round) {
            QVERIFY2(svc.start(), qPrintable(svc.output()));
            QNetworkAccessManager network;
            bool killed = false, armed = false;
            int outstanding = 0;
            // Sends one write and, from its reply, the next, so each writer has at most one
            // request under way and four run side by side. It is a std::function so that the
            // lambda can call itself by name.
            std::function<void(Writer &)> send = [&](Writer &w) {
                // Ends the chain: once the service is killed, the last replies come back and start
                // nothing new.
                if (killed) return;
                const int n = w.next++;
                ++outstanding;
                QNetworkRequest request(QUrl(svc.baseUrl() + w.path));
                request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
                request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
                request.setTransferTimeout(5'000);
                QNetworkReply *reply = network.post(request, QByteArray::fromStdString(w.body(n).dump()));
                // The reply, the number and the writer's address are copied because send has
                // returned by the time the reply finishes. The rest is captured by reference and
                // belongs to the round.
                connect(reply, &QNetworkReply::finished, this, [&, reply, n, writer = &w] {
                    // Without an HTTP answer the attribute is empty and the status becomes 0, so a
                    // broken connection does not count as acknowledged.
                    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    reply->deleteLater();
                    --outstanding;
                    if (status == 200 || status == 201) {
                        writer->acknowledged << writer->mark(n);
                        if (!armed) {
                            armed = true;
                            // The first acknowledged write of the round sets the kill 20 to 219 ms
                            // ahead; armed keeps the other writers from setting another.
                            QTimer::singleShot(int(20 + rng.bounded(200)), this, [&] {
                                svc.kill();
                                killed = true;
                            });
                        }
                    }
                    send(*writer);
                });
            };
            for (Writer &w : writers)
                send(w);
            // Waiting here runs the event loop, and the replies and the timer are handled inside
            // it. A round without any acknowledged write sets no timer and fails after 60 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(killed, 60'000);
            // The pending replies refer to locals of this round, so it must not end until all of
            // them have finished.
            QTRY_VERIFY_WITH_TIMEOUT(outstanding == 0, 30'000);
        }

        QVERIFY(svc.start());
        // The numbers run from the first dive to the last.
        const RawAnswer list =
            rawRequest("GET", QUrl(svc.baseUrl() + QStringLiteral("/dives?limit=500")), {}, bearer(token));
        const json page = json::parse(list.body.constBegin(), list.body.constEnd());
        // The list is newest first, so the numbers count down from the total: with 900 dives the
        // page of 500 holds 900 down to 401. A gap or a repeated number breaks the comparison. The
        // total may exceed the acknowledged dives, since a write can be stored and its answer
        // lost.
        qint64 expected = page["total"].get<qint64>();
        QVERIFY(expected >= writers[0].acknowledged.size());
        for (const json &row : page["items"])
            QCOMPARE(row["number"].get<qint64>(), expected--);
        svc.stop();

        StoredData stored(data.path());
        for (const Writer &w : writers) {
            // A writer with nothing acknowledged would pass the loop below without testing
            // anything.
            QVERIFY2(!w.acknowledged.isEmpty(), qPrintable(w.path));
            QSet<QString> kept;
            for (const QVariant &v : stored.column(w.table))
                kept.insert(v.toString());
            for (const QString &mark : w.acknowledged)
                QVERIFY2(kept.contains(mark), qPrintable(QStringLiteral("lost ") + mark));
        }
        QCOMPARE(stored.column(QStringLiteral("PRAGMA integrity_check")), QVariantList{QStringLiteral("ok")});
        const QVariant dives = stored.column(QStringLiteral("SELECT COUNT(*) FROM dives")).value(0);
        // Each statement must give the number of stored dives. A kill between storing a dive and
        // updating one of these would leave them apart. The account's own count can be compared
        // with the whole table because the other account has no dives.
        for (const char *kept :
             {"SELECT SUM(dives) FROM dive_spans WHERE level = 0",
              "SELECT SUM(dives) FROM dive_spans WHERE level = 1", "SELECT COUNT(*) FROM dive_figures",
              "SELECT dive_count FROM users WHERE email = 'writer@example.org'"})
            QVERIFY2(stored.column(QString::fromLatin1(kept)).value(0).toLongLong() == dives.toLongLong(),
                     kept);
    }
};

PELARVINDE_TEST(KillSafetyTest)
#include "tst_killsafety.moc"
