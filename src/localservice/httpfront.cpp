#include "httpfront.h"

#include "http.h"
#include "service.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

namespace localservice {

namespace {

// Far above any real request's headers; more is no request of a client of this service.
constexpr qint64 headLimit = 64 * 1024;
// A body whose length the headers do not state (chunked) may still not exceed this.
constexpr qint64 requestByteCap = 110LL * 1024 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 413:
        return "Request Entity Too Large";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Requested Range Not Satisfiable";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return status < 400 ? "OK" : "Error";
    }
}

bool hasOption(const QByteArray &header, const char *option) {
    for (const QByteArray &part : header.split(','))
        if (part.trimmed().compare(option, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

// Work off the thread that answers everyone, in two pools: password hashing has its own,
// so a sign-in never waits behind a map being drawn or an export being packed.
QThreadPool *makePool(int threads) {
    auto *p = new QThreadPool;
    p->setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount() - 1));
    return p;
}

// Watches one connection from before the HTTP server's own reader: reads each request's
// headers as they arrive, refuses what the service would refuse before the body is taken
// in, answers "Expect: 100-continue", and ends the connection when it idles.
class ConnectionGuard : public QObject {
    static constexpr const char *guardName = "pelarvinde-connection-guard";

public:
    ConnectionGuard(QTcpSocket *socket, HttpFront &front, int idleTimeoutMs)
        : QObject(socket)
        , m_socket(socket)
        , m_front(front) {
        setObjectName(QLatin1String(guardName));
        m_idle.setSingleShot(true);
        // The timer is set once and, when it fires early, again for what is left: set anew
        // on every chunk read and written, it cost each request two timer changes.
        connect(&m_idle, &QTimer::timeout, this, [this, idleTimeoutMs] {
            const qint64 left = idleTimeoutMs - m_lastActive.elapsed();
            if (m_busy || left > 0) {
                m_idle.start(int(std::max<qint64>(left, m_busy ? idleTimeoutMs : 1)));
                return;
            }
            m_socket->disconnectFromHost();
            // A peer that never acknowledges the end is not waited for.
            QTimer::singleShot(5'000, m_socket, [s = m_socket] { s->abort(); });
        });
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { touch(); });
        touch();
        m_idle.start(idleTimeoutMs);
    }

    static ConnectionGuard *of(QTcpSocket *socket) {
        return static_cast<ConnectionGuard *>(
            socket->findChild<QObject *>(QLatin1String(guardName), Qt::FindDirectChildrenOnly));
    }

    // A request is being answered: an idle time-out does not end it.
    void setBusy(bool busy) {
        m_busy = busy;
        touch();
    }
    bool busy() const { return m_busy; }
    qint64 idleMs() const { return m_lastActive.elapsed(); }
    void requestDone() {
        // A chunked body's end is known only to the HTTP server's reader.
        if (m_state == State::Unmeasured) m_state = State::Head;
        m_unmeasuredBytes = 0;
    }

private:
    enum class State { Head, Body, Unmeasured, Refused };

    void touch() { m_lastActive.start(); }

    void onReadyRead() {
        touch();
        if (m_state == State::Refused) return;
        const qint64 available = m_socket->bytesAvailable();
        qint64 offset = 0;
        QByteArray chunk;
        while (offset < available) {
            if (m_state == State::Body) {
                const qint64 take = std::min(m_bodyLeft, available - offset);
                m_bodyLeft -= take;
                offset += take;
                if (m_bodyLeft == 0) m_state = State::Head;
                continue;
            }
            if (m_state == State::Unmeasured) {
                m_unmeasuredBytes += available - offset;
                if (m_unmeasuredBytes > requestByteCap)
                    refuse(Reply::detail(413, QStringLiteral("The body is too large")));
                return;
            }
            if (chunk.isNull()) chunk = m_socket->peek(available);
            const QByteArray piece = chunk.mid(offset);
            const qsizetype before = m_head.size();
            m_head += piece;
            const qsizetype end = m_head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
            if (end < 0) {
                if (m_head.size() > headLimit)
                    refuse(Reply::detail(431, QStringLiteral("The request's headers are too large")));
                return;
            }
            offset += end + 4 - before;
            const QByteArray head = m_head.left(end);
            m_head.clear();
            if (!onHead(head)) return;
        }
    }

    // False when the request was refused.
    bool onHead(const QByteArray &head) {
        QList<QByteArray> lines = head.split('\n');
        while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
            lines.removeFirst();
        if (lines.isEmpty()) return true;
        const QList<QByteArray> start = lines.takeFirst().trimmed().split(' ');
        Request r;
        r.method = start.value(0).toUpper();
        const QUrl target(QString::fromLatin1(start.value(1)));
        r.path = target.path(QUrl::FullyDecoded);
        qint64 length = 0;
        bool chunked = false;
        bool expectsContinue = false;
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            r.headers.append({name, value});
            if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0) {
                    refuse(Reply::detail(400, QStringLiteral("Bad Content-Length")));
                    return false;
                }
            } else if (name == "transfer-encoding") {
                chunked = hasOption(value, "chunked");
            } else if (name == "expect") {
                expectsContinue = hasOption(value, "100-continue");
            }
        }
        const QString host = QString::fromLatin1(r.header("host")).trimmed().toLower();
        if (!m_front.ownHost(host)) {
            refuse(Reply::detail(421, QStringLiteral("Address this service as 127.0.0.1 or localhost")));
            return false;
        }
        r.host = host;
        r.peer = m_socket->peerAddress().toString();
        if (const auto refusal = m_front.service().screen(r, chunked ? requestByteCap : length)) {
            refuse(*refusal);
            return false;
        }
        if (expectsContinue) m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (chunked) {
            m_state = State::Unmeasured;
            m_unmeasuredBytes = 0;
        } else if (length > 0) {
            m_state = State::Body;
            m_bodyLeft = length;
        }
        return true;
    }

    // The answer goes out and the sending side is shut, but what the client still sends is
    // read and dropped for a while: closed at once, the connection would be reset, and a
    // client still sending its body could lose the answer with it.
    // The answer goes out and the sending side is shut; nothing more of the request is read,
    // so what the client still sends waits on its side. The connection ends a moment after
    // the answer left (at once, a client still sending could lose the answer with it), or
    // after a while when the client never takes the answer in.
    void refuse(const Reply &reply) {
        m_state = State::Refused;
        // Neither this guard nor the HTTP server's reader takes in another byte.
        disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        m_socket->setReadBufferSize(1);
        m_socket->skip(m_socket->bytesAvailable());
        m_socket->write(wireAnswer(reply, true, m_front.service().instanceToken()));
        m_socket->flush();
        if (m_socket->bytesToWrite() == 0)
            shutSending();
        else
            connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
                if (m_socket->bytesToWrite() == 0) shutSending();
            });
        QTimer::singleShot(10'000, m_socket, [s = m_socket] { s->abort(); });
    }

    void shutSending() {
        if (m_shut) return;
        m_shut = true;
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        if (m_state == State::Refused) QTimer::singleShot(1'000, m_socket, [s = m_socket] { s->abort(); });
    }

    QTcpSocket *m_socket;
    HttpFront &m_front;
    QTimer m_idle;
    QElapsedTimer m_lastActive;
    State m_state = State::Head;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    qint64 m_unmeasuredBytes = 0;
    bool m_busy = false;
    bool m_shut = false;
};

class GuardedTcpServer : public QTcpServer {
public:
    GuardedTcpServer(HttpFront &front, FrontLimits limits)
        : QTcpServer(&front)
        , m_front(front)
        , m_limits(limits) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        m_open.removeAll(nullptr);
        if (m_open.size() >= m_limits.maxConnections && !makeRoom()) {
            // Every connection is busy answering: this one waits for none of them.
            socket->abort();
            socket->deleteLater();
            return;
        }
        // Without it, an answer written while the previous one is still unacknowledged
        // waits for the client's delayed acknowledgement on a kept-alive connection.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Made before the HTTP server's own reader connects, so it sees every chunk first.
        new ConnectionGuard(socket, m_front, m_limits.idleTimeoutMs);
        m_open.append(socket);
        addPendingConnection(socket);
    }

private:
    // Ends the connection idle longest; false when every one is busy.
    bool makeRoom() {
        QTcpSocket *quietest = nullptr;
        qint64 longest = -1;
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_open)) {
            const ConnectionGuard *guard = socket ? ConnectionGuard::of(socket) : nullptr;
            if (!guard || guard->busy()) continue;
            if (guard->idleMs() > longest) {
                longest = guard->idleMs();
                quietest = socket;
            }
        }
        if (!quietest) return false;
        m_open.removeAll(quietest);
        quietest->abort();
        quietest->deleteLater();
        return true;
    }

    HttpFront &m_front;
    FrontLimits m_limits;
    QList<QPointer<QTcpSocket>> m_open;
};

} // namespace

QByteArray wireAnswer(const Reply &reply, bool closing, const QString &instance) {
    // One buffer, sent at once: written piecemeal, the answer leaves in several segments
    // and the client wakes for each of them.
    QByteArray out;
    out.reserve(reply.body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    if (!instance.isEmpty()) out += "X-Local-Service-Instance: " + instance.toLatin1() + "\r\n";
    if (closing) out += "Connection: close\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    return out;
}

HttpFront::HttpFront(Service &service, FrontLimits limits, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_service(service)
    , m_limits(limits)
    , m_hashing(makePool(limits.hashingWorkers))
    , m_heavy(makePool(limits.heavyWorkers)) {}

HttpFront::~HttpFront() {
    // The work still running finishes before the pools go; its answers are not written.
    m_hashing->waitForDone();
    m_heavy->waitForDone();
}

quint16 HttpFront::start(quint16 port) {
    auto *tcp = new GuardedTcpServer(*this, m_limits);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    m_port = tcp->serverPort();
    return m_port;
}

bool HttpFront::ownHost(const QString &host) const {
    const QString port = QString::number(m_port);
    return host == QLatin1String("127.0.0.1:") + port || host == QLatin1String("localhost:") + port;
}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    ConnectionGuard *guard = ConnectionGuard::of(socket);
    if (guard) guard->requestDone();
    Request r;
    r.method = methodName(request.method());
    r.path = request.url().path(QUrl::FullyDecoded);
    r.query = request.query();
    r.body = request.body();
    r.peer = request.remoteAddress().toString();
    for (const auto &[name, value] : request.headers())
        r.headers.append({name.toLower(), value});
    const QString host = QString::fromLatin1(r.header("host")).trimmed().toLower();
    // Pages of other sites must not reach this service through a name that points here.
    if (!ownHost(host)) {
        answer(socket, r, Reply::detail(421, QStringLiteral("Address this service as 127.0.0.1 or localhost")));
        return true;
    }
    r.host = host;
    Reply reply = m_service.handle(r);
    if (!reply.deferred) {
        answer(socket, r, reply);
        return true;
    }
    if (guard) guard->setBusy(true);
    const std::shared_ptr<Deferred> deferred = reply.deferred;
    auto failure = std::make_shared<std::exception_ptr>();
    auto *watcher = new QFutureWatcher<void>(socket);
    const QPointer<QTcpSocket> alive(socket);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, alive, watcher, deferred, failure, r] {
        watcher->deleteLater();
        Reply done = *failure ? Reply::detail(500, QStringLiteral("Internal Server Error"))
                              : m_service.finish(r, *deferred);
        if (!alive) return;
        if (ConnectionGuard *g = ConnectionGuard::of(alive)) g->setBusy(false);
        answer(alive, r, done);
    });
    QThreadPool *pool = deferred->lane == WorkLane::hashing ? m_hashing.get() : m_heavy.get();
    watcher->setFuture(QtConcurrent::run(pool, [deferred, failure] {
        try {
            deferred->work();
        } catch (...) {
            *failure = std::current_exception();
        }
    }));
    return true;
}

void HttpFront::answer(QTcpSocket *socket, const Request &request, const Reply &reply) {
    // A client that asked to close reads to the end of the connection, so the end must come.
    const bool closing = hasOption(request.header("connection"), "close");
    socket->write(wireAnswer(reply, closing, m_service.instanceToken()));
    if (closing)
        socket->disconnectFromHost();
    else
        socket->flush();
}

void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QByteArrayLiteral("{\"detail\":\"Not found\"}"), "application/json",
                    QHttpServerResponder::StatusCode::NotFound);
}

} // namespace localservice
