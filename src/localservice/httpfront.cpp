#include "httpfront.h"

#include "http.h"
#include "service.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Above the largest route limit: a connection that sends more for one request is
// dropped before its bytes pile up in memory.
constexpr qint64 requestByteCap = 110LL * 1024 * 1024;

class GuardedTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Without it, an answer written while the previous one is still unacknowledged
        // waits for the client's delayed acknowledgement on a kept-alive connection.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Connected before the HTTP server's own reader, so it sees every chunk first.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            const qint64 seen = socket->property("pelarvindeBytes").toLongLong() + socket->bytesAvailable();
            socket->setProperty("pelarvindeBytes", seen);
            if (seen > requestByteCap) socket->abort();
        });
        addPendingConnection(socket);
    }
};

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

bool asksToClose(const QByteArray &connection) {
    for (const QByteArray &option : connection.split(','))
        if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

HttpFront::HttpFront(Service &service, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_service(service) {}

quint16 HttpFront::start(quint16 port) {
    auto *tcp = new GuardedTcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    m_port = tcp->serverPort();
    return m_port;
}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    socket->setProperty("pelarvindeBytes", 0);
    Request r;
    r.method = methodName(request.method());
    r.path = request.url().path(QUrl::FullyDecoded);
    r.query = request.query();
    r.body = request.body();
    for (const auto &[name, value] : request.headers())
        r.headers.append({name.toLower(), value});
    const QString host = QString::fromLatin1(r.header("host")).trimmed().toLower();
    const QString port = QString::number(m_port);
    Reply reply;
    // Pages of other sites must not reach this service through a name that points here.
    if (host == QLatin1String("127.0.0.1:") + port || host == QLatin1String("localhost:") + port) {
        r.host = host;
        reply = m_service.handle(r);
    } else {
        reply = Reply::detail(421, QStringLiteral("Address this service as 127.0.0.1 or localhost"));
    }
    // One buffer, sent at once: written piecemeal, the answer leaves in several segments
    // and the client wakes for each of them.
    QByteArray out;
    out.reserve(reply.body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // A client that asked to close reads to the end of the connection, so the end must come.
    const bool closing = asksToClose(r.header("connection"));
    if (closing) out += "Connection: close\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    socket->write(out);
    if (closing)
        socket->disconnectFromHost();
    else
        socket->flush();
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QByteArrayLiteral("{\"detail\":\"Not found\"}"), "application/json",
                    QHttpServerResponder::StatusCode::NotFound);
}

} // namespace localservice
