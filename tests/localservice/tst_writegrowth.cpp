// How a write's cost grows with the logbook: a dive created after the last one, one created
// in the middle of the logbook and one deleted there, each timed at n and at 10·n dives in
// one process, through the service's own handling of the requests. A test of shape, not of
// time: it fails when an operation costs more than about n·log n would let it grow (a
// ratio above 25, where a cost that grows with the logbook gives 10), so a path that
// rewrites the logbook once per dive fails on any machine.
#include "accounts.h"
#include "service.h"
#include "testregistry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

constexpr qint64 baseMs = 1'500'000'000'000;
constexpr qint64 stepMs = 3 * 3600'000LL;
constexpr int timedWrites = 25;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class Logbook {
public:
    Logbook() {
        localservice::ServiceConfig config;
        config.dataDir = m_dir.path();
        config.passwordRounds = 1;
        m_service = std::make_unique<localservice::Service>(config);
        m_ok = m_service->open(nullptr);
        if (!m_ok) return;
        m_user = localservice::createUser(*m_service, QStringLiteral("growth@example.org"),
                                          QStringLiteral("x"), true);
        m_bearer = "Bearer " + localservice::openSession(*m_service, m_user).access.toLatin1();
    }
    bool ok() const { return m_ok; }

    // Dives as an import leaves them, written at once, every few hours from the start.
    void growTo(int count) {
        localservice::Store &db = m_service->store();
        db.write([&] {
            for (; m_filled < count; ++m_filled)
                db.exec(
                    QStringLiteral("INSERT INTO dives (id, user_id, started_at, duration_s, doc, created_at,"
                                   " updated_at) VALUES (?, ?, ?, 2400, ?, 0, 0)"),
                    {QUuid::createUuid().toString(QUuid::WithoutBraces), m_user, baseMs + m_filled * stepMs,
                     QStringLiteral(R"({"log_level":"basic","visibility":"private","max_depth_m":18})")});
        });
    }

    // Milliseconds of one request; its status in `status`.
    double timed(const QByteArray &method, const QString &path, const QByteArray &body, int *status,
                 QByteArray *answer = nullptr) {
        localservice::Request r;
        r.method = method;
        const QUrl url(path);
        r.path = url.path();
        r.query = QUrlQuery(url);
        r.body = body;
        r.host = QStringLiteral("127.0.0.1:8787");
        r.headers = {{"authorization", m_bearer}, {"content-type", "application/json"}};
        QElapsedTimer t;
        t.start();
        const localservice::Reply reply = m_service->handle(r);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        *status = reply.status;
        if (answer) *answer = reply.body;
        return ms;
    }

    QByteArray diveAt(qint64 ms) const {
        return QStringLiteral(R"({"started_at":"%1","duration_s":1800,"max_depth_m":12})")
            .arg(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODateWithMs))
            .toUtf8();
    }

    struct Costs {
        double appended = 0, backDated = 0, deleted = 0;
    };
    // Median milliseconds of each kind of write at the logbook's size now; what it adds it
    // takes away again, so the size stays.
    Costs measure() {
        std::vector<double> appended, backDated, deleted;
        QStringList made;
        for (int i = 0; i < timedWrites; ++i) {
            int status = 0;
            QByteArray answer;
            // Between two dives of the latest hours, and between two in the middle of the logbook.
            appended.push_back(timed("POST", QStringLiteral("/dives"),
                                     diveAt(baseMs + (m_filled + i) * stepMs + stepMs / 2), &status,
                                     &answer));
            if (status != 201) return {};
            made << idOf(answer);
            backDated.push_back(timed("POST", QStringLiteral("/dives"),
                                      diveAt(baseMs + (m_filled / 2 + i) * stepMs + stepMs / 2), &status,
                                      &answer));
            if (status != 201) return {};
            made << idOf(answer);
        }
        // The middle ones go first: each deletion in the middle of the logbook.
        for (int i = int(made.size()) - 1; i >= 0; i -= 2) {
            int status = 0;
            deleted.push_back(timed("DELETE", QStringLiteral("/dives/") + made[i], {}, &status));
            if (status != 204) return {};
        }
        for (int i = int(made.size()) - 2; i >= 0; i -= 2) {
            int status = 0;
            timed("DELETE", QStringLiteral("/dives/") + made[i], {}, &status);
            if (status != 204) return {};
        }
        return {median(appended), median(backDated), median(deleted)};
    }

    // The numbers the list shows stay a run from the first, whatever was added and removed.
    bool numbersRun() {
        int status = 0;
        QByteArray answer;
        timed("GET", QStringLiteral("/dives?limit=500&offset=%1").arg(m_filled / 2), {}, &status, &answer);
        const auto page = nlohmann::json::parse(answer.toStdString(), nullptr, false);
        if (status != 200 || !page.is_object()) return false;
        qint64 expected = m_filled - m_filled / 2;
        for (const auto &row : page["items"])
            if (row.value("number", qint64(-1)) != expected--) return false;
        return !page["items"].empty();
    }

private:
    static QString idOf(const QByteArray &answer) {
        const auto j = nlohmann::json::parse(answer.toStdString(), nullptr, false);
        return j.is_object() && j.contains("id") ? QString::fromStdString(j["id"].get<std::string>())
                                                 : QString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<localservice::Service> m_service;
    bool m_ok = false;
    QString m_user;
    QByteArray m_bearer;
    qint64 m_filled = 0;
};

} // namespace

class WriteGrowthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWriteCostsAboutTheSameInALargerLogbook() {
        Logbook logbook;
        QVERIFY(logbook.ok());
        constexpr int n = 2'000;
        logbook.growTo(n);
        (void)logbook.measure(); // warms the statements
        const Logbook::Costs small = logbook.measure();
        logbook.growTo(10 * n);
        const Logbook::Costs large = logbook.measure();
        QVERIFY(small.appended > 0 && large.appended > 0);
        QVERIFY(logbook.numbersRun());
        const struct {
            const char *what;
            double at, atTen;
        } writes[] = {{"a dive after the last", small.appended, large.appended},
                      {"a dive in the middle", small.backDated, large.backDated},
                      {"a deletion in the middle", small.deleted, large.deleted}};
        for (const auto &w : writes) {
            const double ratio = w.atTen / w.at;
            qInfo("%s: %.3f ms at %d dives, %.3f ms at %d: ratio %.2f", w.what, w.at, n, w.atTen, 10 * n,
                  ratio);
            QVERIFY2(ratio <= 25, w.what);
        }
    }
};

PELARVINDE_TEST(WriteGrowthTest)
#include "tst_writegrowth.moc"
