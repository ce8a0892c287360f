#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace testing {

// The service program on an ephemeral port of 127.0.0.1 with a data folder of its own
// (a temporary one unless given), started and stopped by the test.
class LocalService {
public:
    explicit LocalService(QString dataDir = QString()) {
        if (dataDir.isEmpty()) {
            m_temp = std::make_unique<QTemporaryDir>();
            dataDir = m_temp->path();
        }
        m_dataDir = dataDir;
    }
    ~LocalService() { kill(); }

    // Waits until it prints its port; false when it does not within the time.
    bool start(quint16 port = 0, const QStringList &extra = {}) {
        kill();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        if (!m_timeZone.isEmpty() || m_productionHashing) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            if (!m_timeZone.isEmpty()) environment.insert(QStringLiteral("TZ"), m_timeZone);
            if (m_productionHashing) environment.remove(QStringLiteral("PELARVINDE_TEST_PASSWORD_ROUNDS"));
            m_process->setProcessEnvironment(environment);
        }
        m_output.clear();
        QStringList args{QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"),
                         m_dataDir};
        // Another build of the program may be named, such as an optimised one for timing.
        m_process->start(
            qEnvironmentVariable("PELARVINDE_LOCALSERVICE", QStringLiteral(LOCALSERVICE_PROGRAM)),
            args + extra);
        if (!m_process->waitForStarted(10'000)) return false;
        static const QRegularExpression listening(
            QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer timer;
        timer.start();
        // Seeding the demo accounts hashes their passwords first, which takes long under the
        // sanitizers on a loaded machine; the wait ends as soon as the service listens.
        while (timer.elapsed() < 60'000) {
            m_process->waitForReadyRead(100);
            m_output += QString::fromUtf8(m_process->readAllStandardOutput());
            const auto m = listening.match(m_output);
            if (m.hasMatch()) {
                m_port = quint16(m.captured(1).toUInt());
                return true;
            }
            if (m_process->state() == QProcess::NotRunning) return false;
        }
        return false;
    }
    void stop() {
        if (!m_process) return;
        m_process->terminate();
        if (!m_process->waitForFinished(5'000)) m_process->kill();
        m_process->waitForFinished(5'000);
        m_process.reset();
    }
    void kill() {
        if (!m_process) return;
        m_process->kill();
        m_process->waitForFinished(5'000);
        m_process.reset();
    }
    // The zone the program runs in from its next start (an IANA name), as the machine's would be.
    void setTimeZone(const QString &zone) { m_timeZone = zone; }
    // The suite hashes passwords with few rounds; from its next start the program hashes with
    // the rounds it ships with (or again with few), for the tests of that cost and that count.
    void setProductionHashing(bool production) { m_productionHashing = production; }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

    quint16 port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    const QString &dataDir() const { return m_dataDir; }
    QString output() {
        if (m_process) m_output += QString::fromUtf8(m_process->readAllStandardOutput());
        return m_output;
    }

    // The code of the newest mail of that kind to that address, from the mailbox file.
    QString mailCode(const QString &email, const QString &kind) const {
        QFile file(m_dataDir + QStringLiteral("/mailbox.txt"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QString code;
        const QRegularExpression line(QStringLiteral("to=(\\S+) kind=(\\S+) code=(\\S+) link=(\\S+)"));
        for (const QString &l : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const auto m = line.match(l);
            if (m.hasMatch() && m.captured(1) == email && m.captured(2) == kind) code = m.captured(3);
        }
        return code;
    }

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_dataDir;
    std::unique_ptr<QProcess> m_process;
    QString m_output;
    QString m_timeZone;
    bool m_productionHashing = false;
    quint16 m_port = 0;
};

struct RawAnswer {
    int status = 0; // 0: no answer
    QByteArray body;
    QByteArray contentType;
};

// One plain request, waited for on the event loop.
inline RawAnswer rawRequest(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                            const QList<QPair<QByteArray, QByteArray>> &headers = {},
                            int timeoutMs = 10'000) {
    static QNetworkAccessManager *network = new QNetworkAccessManager;
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/json");
    QNetworkReply *reply = body.isEmpty() && method != "POST" && method != "PUT" && method != "PATCH"
                               ? network->sendCustomRequest(request, method)
                               : network->sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    RawAnswer answer;
    if (reply->isFinished()) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return answer;
}

inline QList<QPair<QByteArray, QByteArray>> bearer(const QString &token) {
    return {{"Authorization", "Bearer " + token.toUtf8()}};
}

// Registers and confirms an account with plain requests and signs it in; its access
// token, or an empty text when a step failed.
inline QString signUp(LocalService &svc, const QString &email,
                      const QString &password = QStringLiteral("coral-reef-2024!")) {
    const auto json = [](const QString &text) { return text.toUtf8(); };
    const QString base = svc.baseUrl();
    const QByteArray account =
        json(QStringLiteral(R"({"email":"%1","password":"%2","terms_version":1})").arg(email, password));
    // Registering and signing in hash the password, which takes long under the sanitizers
    // on a busy machine.
    constexpr int hashingMs = 60'000;
    if (rawRequest("POST", QUrl(base + QStringLiteral("/auth/register")), account, {}, hashingMs).status != 201)
        return {};
    const QString code = svc.mailCode(email, QStringLiteral("verify"));
    if (rawRequest("POST", QUrl(base + QStringLiteral("/auth/verify-email")),
                   json(QStringLiteral(R"({"token":"%1"})").arg(code)))
            .status != 200)
        return {};
    const RawAnswer login =
        rawRequest("POST", QUrl(base + QStringLiteral("/auth/login")),
                   json(QStringLiteral(R"({"email":"%1","password":"%2"})").arg(email, password)), {}, hashingMs);
    if (login.status != 200) return {};
    const QRegularExpression token(QStringLiteral("\"access_token\":\"([^\"]+)\""));
    return token.match(QString::fromUtf8(login.body)).captured(1);
}

} // namespace testing
