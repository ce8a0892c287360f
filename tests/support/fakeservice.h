#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testing {

// Holds back the answers that carry it until the test opens it.
class ReplyGate : public QObject {
    Q_OBJECT
public:
    void open() {
        m_open = true;
        Q_EMIT opened();
    }
    bool isOpen() const { return m_open; }
Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

struct FakeRequest {
    QByteArray method;
    QByteArray rawPath;  // as sent, percent-encoding kept
    QString path;        // decoded
    QByteArray rawQuery; // without "?"
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent
    QByteArray body;
    QHash<QString, QString> params; // decoded values of the pattern's {name} segments

    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const;
    // Header names in lower case, sorted; for exact header-set checks.
    QList<QByteArray> headerNames() const;
};

struct FakeReply {
    enum class Mode { Respond, Drop, Silent };
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    Mode mode = Mode::Respond;
    std::shared_ptr<ReplyGate> gate;

    static FakeReply json(int status, QByteArray body);
    static FakeReply text(int status, QByteArray body, QByteArray contentType = "text/plain");
    static FakeReply empty(int status);
    static FakeReply drop();   // closes the connection without an answer
    static FakeReply silent(); // never answers
    FakeReply &withHeader(QByteArray name, QByteArray value);
    FakeReply &after(int ms);
};

// An HTTP/1.1 server on 127.0.0.1 that answers by script and logs every request.
class FakeService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    bool start(quint16 port = 0);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const; // "http://127.0.0.1:<port>"

    // A pattern is a path where "{name}" matches one segment and a trailing "*" the
    // rest. The newest matching route wins. An unmatched request gets 404.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    void route(const QByteArray &method, const QString &pattern, FakeReply reply);
    // Answers in order, repeating the last one.
    void routeSequence(const QByteArray &method, const QString &pattern, QList<FakeReply> replies);
    void clearRoutes();

    // Unreachable: refuses connections and drops the open ones.
    void setReachable(bool reachable);
    bool isReachable() const { return m_reachable; }

    const QList<FakeRequest> &requests() const { return m_log; }
    QList<FakeRequest> requests(const QByteArray &method, const QString &path) const;
    int count(const QByteArray &method, const QString &path) const;
    void clearLog() { m_log.clear(); }
    // Runs the event loop until the log holds n requests or the time is up.
    bool waitForRequests(int n, int timeoutMs = 5000) const;

Q_SIGNALS:
    void requestReceived(const testing::FakeRequest &request);

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        bool tail = false;
        Handler handler;
    };
    struct Connection;

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool parseOne(Connection &connection, FakeRequest &out);
    void answer(QTcpSocket *socket, const FakeRequest &request);
    void send(QPointer<QTcpSocket> socket, const FakeReply &reply);
    static bool matches(const Route &route, const FakeRequest &request, QHash<QString, QString> &params);

    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    bool m_reachable = true;
    QList<Route> m_routes;
    QList<FakeRequest> m_log;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
};

} // namespace testing
