// Killing the service at random moments while a client writes loses no write it had
// acknowledged: 55 times the program is killed in the middle of a stream of creates and
// changes, then started again on the same data, and every acknowledged write is there.
#include "servicerunner.h"
#include "testregistry.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <QUuid>
#include <nlohmann/json.hpp>

using namespace testing;
using nlohmann::json;

class KillSafetyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acknowledgedWritesSurviveKills() {
        QTemporaryDir data;
        LocalService svc(data.path());
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("sturdy@example.org"));
        QVERIFY(!token.isEmpty());

        QRandomGenerator rng(7);
        QHash<QString, QString> acknowledged; // dive id -> notes last acknowledged
        QHash<QString, QStringList> maybe;    // notes sent after that, answer lost
        QStringList created;
        int kills = 0;
        qint64 slot = 0;
        // At least 55 rounds, and more while too few dives have been acknowledged to check
        // (a slow service, on a loaded machine, is killed before it acknowledges many).
        for (int round = 0; round < 55 || (acknowledged.size() <= 55 && round < 150); ++round) {
            QVERIFY2(svc.start(), qPrintable(svc.output()));
            const QString base = svc.baseUrl();
            bool killed = false;
            // The kill lands somewhere inside one of the requests after the round's first
            // acknowledged write: a slow service (a loaded machine, a sanitized build) would
            // otherwise be killed before it acknowledges anything.
            bool armed = false;
            int unacknowledged = 0;
            const auto arm = [&] {
                if (armed) return;
                armed = true;
                QTimer::singleShot(int(5 + rng.bounded(60)), [&] {
                    svc.kill();
                    killed = true;
                });
            };
            while (!killed) {
                if (unacknowledged > 50) arm();
                const bool change = !created.isEmpty() && rng.bounded(3) == 0;
                if (change) {
                    const QString id = created[int(rng.bounded(int(created.size())))];
                    const QString notes = QStringLiteral("change %1").arg(QUuid::createUuid().toString());
                    maybe[id] << notes;
                    const QByteArray body =
                        QByteArray::fromStdString(json{{"notes", notes.toStdString()}}.dump());
                    const RawAnswer a = rawRequest("PATCH", QUrl(base + QStringLiteral("/dives/") + id), body,
                                                   bearer(token), 3000);
                    if (a.status == 200) {
                        acknowledged[id] = notes;
                        maybe[id].clear();
                        arm();
                    } else {
                        ++unacknowledged;
                    }
                } else {
                    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    const QString notes = QStringLiteral("new %1").arg(id);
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
        QVERIFY(acknowledged.size() > 55);

        QVERIFY(svc.start());
        QHash<QString, QString> stored;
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
        for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it) {
            QVERIFY2(stored.contains(it.key()), qPrintable(QStringLiteral("lost dive ") + it.key()));
            const QString now = stored[it.key()];
            // A change whose answer was lost may or may not have been kept; nothing older.
            QVERIFY2(now == it.value() || maybe.value(it.key()).contains(now),
                     qPrintable(it.key() + QLatin1Char(' ') + now));
        }
        svc.stop();

        // The file itself is sound.
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killcheck"));
            db.setDatabaseName(data.path() + QStringLiteral("/localservice.sqlite"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("killcheck"));
    }
};

PELARVINDE_TEST(KillSafetyTest)
#include "tst_killsafety.moc"
