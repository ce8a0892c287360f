#include "fakeservice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace testing {

bool FakeRequest::hasHeader(const QByteArray &name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray FakeRequest::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QList<QByteArray> FakeRequest::headerNames() const {
    QList<QByteArray> names;
    for (const auto &h : headers)
        names << h.first.toLower();
    std::sort(names.begin(), names.end());
    return names;
}

FakeReply FakeReply::json(int status, QByteArray body) {
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"));
    return r;
}

FakeReply FakeReply::text(int status, QByteArray body, QByteArray contentType) {
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers << qMakePair(QByteArray("Content-Type"), contentType);
    return r;
}

FakeReply FakeReply::empty(int status) {
    FakeReply r;
    r.status = status;
    return r;
}

FakeReply FakeReply::drop() {
    FakeReply r;
    r.mode = Mode::Drop;
    return r;
}

FakeReply FakeReply::silent() {
    FakeReply r;
    r.mode = Mode::Silent;
    return r;
}

FakeReply &FakeReply::withHeader(QByteArray name, QByteArray value) {
    headers << qMakePair(std::move(name), std::move(value));
    return *this;
}

FakeReply &FakeReply::after(int ms) {
    delayMs = ms;
    return *this;
}

struct FakeService::Connection {
    QByteArray buffer;
};

FakeService::FakeService(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &FakeService::onNewConnection);
}

FakeService::~FakeService() {
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
        it.key()->abort();
}

bool FakeService::start(quint16 port) {
    if (!m_server->listen(QHostAddress::LocalHost, port)) return false;
    m_port = m_server->serverPort();
    m_reachable = true;
    return true;
}

QUrl FakeService::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void FakeService::route(const QByteArray &method, const QString &pattern, Handler handler) {
    Route r;
    r.method = method.toUpper();
    QString p = pattern;
    if (p.endsWith(QLatin1Char('*'))) {
        r.tail = true;
        p.chop(1);
    }
    r.segments = p.split(QLatin1Char('/'));
    if (r.tail && !r.segments.isEmpty() && r.segments.last().isEmpty()) r.segments.removeLast();
    r.handler = std::move(handler);
    m_routes.prepend(std::move(r));
}

void FakeService::route(const QByteArray &method, const QString &pattern, FakeReply reply) {
    route(method, pattern, [reply](const FakeRequest &) { return reply; });
}

void FakeService::routeSequence(const QByteArray &method, const QString &pattern, QList<FakeReply> replies) {
    auto queue = std::make_shared<QList<FakeReply>>(std::move(replies));
    route(method, pattern, [queue](const FakeRequest &) {
        if (queue->size() > 1) return queue->takeFirst();
        return queue->isEmpty() ? FakeReply::empty(500) : queue->first();
    });
}

void FakeService::clearRoutes() {
    m_routes.clear();
}

void FakeService::setReachable(bool reachable) {
    if (reachable == m_reachable) return;
    m_reachable = reachable;
    // The port stays ours while unreachable: closed, it could be taken meanwhile by
    // another test's socket, and listening again would then fail and leave the service
    // gone for good. A connection is turned away as it comes instead.
    if (!reachable) {
        const auto sockets = m_connections.keys();
        for (auto *socket : sockets)
            socket->abort();
    }
}

QList<FakeRequest> FakeService::requests(const QByteArray &method, const QString &path) const {
    QList<FakeRequest> out;
    for (const auto &r : m_log)
        if (r.method == method && r.path == path) out << r;
    return out;
}

int FakeService::count(const QByteArray &method, const QString &path) const {
    return int(requests(method, path).size());
}

bool FakeService::waitForRequests(int n, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (m_log.size() < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_log.size() >= n;
}

void FakeService::onNewConnection() {
    while (auto *socket = m_server->nextPendingConnection()) {
        if (!m_reachable) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.insert(socket, std::make_shared<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeService::onReadyRead(QTcpSocket *socket) {
    auto it = m_connections.find(socket);
    if (it == m_connections.end()) return;
    auto connection = it.value();
    connection->buffer += socket->readAll();
    FakeRequest request;
    while (parseOne(*connection, request)) {
        answer(socket, request);
        request = {};
    }
}

bool FakeService::parseOne(Connection &connection, FakeRequest &out) {
    QByteArray &buf = connection.buffer;
    const auto headerEnd = buf.indexOf("\r\n\r\n");
    if (headerEnd < 0) return false;
    const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2) return false;
    FakeRequest r;
    r.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const auto q = target.indexOf('?');
    r.rawPath = q < 0 ? target : target.left(q);
    r.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    r.path = QUrl::fromPercentEncoding(r.rawPath);
    r.query = QUrlQuery(QString::fromUtf8(r.rawQuery));
    qsizetype contentLength = 0;
    bool chunked = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const auto colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        r.headers << qMakePair(name, value);
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 &&
            value.toLower().contains("chunked"))
            chunked = true;
    }
    qsizetype consumed = headerEnd + 4;
    if (chunked) {
        QByteArray body;
        qsizetype pos = consumed;
        for (;;) {
            const auto lineEnd = buf.indexOf("\r\n", pos);
            if (lineEnd < 0) return false;
            bool ok = false;
            const qsizetype size =
                buf.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok) return false;
            pos = lineEnd + 2;
            if (size == 0) {
                const auto trailerEnd = buf.indexOf("\r\n", pos);
                if (trailerEnd < 0) return false;
                pos = trailerEnd + 2;
                break;
            }
            if (buf.size() < pos + size + 2) return false;
            body += buf.mid(pos, size);
            pos += size + 2;
        }
        r.body = body;
        consumed = pos;
    } else {
        if (buf.size() < consumed + contentLength) return false;
        r.body = buf.mid(consumed, contentLength);
        consumed += contentLength;
    }
    buf.remove(0, consumed);
    out = std::move(r);
    return true;
}

bool FakeService::matches(const Route &route, const FakeRequest &request, QHash<QString, QString> &params) {
    if (route.method != "*" && route.method != request.method) return false;
    const QList<QByteArray> segments = request.rawPath.split('/');
    if (route.tail ? segments.size() < route.segments.size() : segments.size() != route.segments.size())
        return false;
    QHash<QString, QString> found;
    for (int i = 0; i < route.segments.size(); ++i) {
        const QString &want = route.segments[i];
        const QString got = QUrl::fromPercentEncoding(segments[i]);
        if (want.startsWith(QLatin1Char('{')) && want.endsWith(QLatin1Char('}'))) {
            if (got.isEmpty()) return false;
            found.insert(want.mid(1, want.size() - 2), got);
        } else if (want != got) {
            return false;
        }
    }
    params = found;
    return true;
}

void FakeService::answer(QTcpSocket *socket, const FakeRequest &incoming) {
    FakeRequest request = incoming;
    FakeReply reply = FakeReply::json(404, R"({"detail":"Not Found"})");
    for (const auto &route : m_routes) {
        QHash<QString, QString> params;
        if (matches(route, request, params)) {
            request.params = params;
            reply = route.handler(request);
            break;
        }
    }
    m_log << request;
    Q_EMIT requestReceived(request);

    QPointer<QTcpSocket> guarded(socket);
    if (reply.mode == FakeReply::Mode::Silent) return;
    auto deliver = [this, guarded, reply] {
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, [this, guarded, reply] { send(guarded, reply); });
        else
            send(guarded, reply);
    };
    if (reply.gate && !reply.gate->isOpen())
        connect(reply.gate.get(), &ReplyGate::opened, this, deliver, Qt::SingleShotConnection);
    else
        deliver();
}

void FakeService::send(QPointer<QTcpSocket> socket, const FakeReply &reply) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    if (reply.mode == FakeReply::Mode::Drop) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    bool hasLength = false;
    for (const auto &h : reply.headers) {
        out += h.first + ": " + h.second + "\r\n";
        hasLength = hasLength || h.first.compare("content-length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength) out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    // HTTP/1.1 keeps the connection without saying so; the client reads every header byte
    // with a system call of its own, so the answer says no more than it must.
    out += "\r\n";
    out += reply.body;
    socket->write(out);
}

} // namespace testing
