#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QThreadPool>
#include <memory>

class QTcpServer;

namespace localservice {

class Service;
struct Reply;
struct Request;

struct FrontLimits {
    int maxConnections = 256; // beyond it, the longest idle connection makes room
    int idleTimeoutMs = 60'000;
    // Threads for password hashing, and for drawing, packing and reading large files;
    // 0: one less than the cores.
    int hashingWorkers = 0;
    int heavyWorkers = 0;
};

// The HTTP side: Qt HttpServer on the loopback address, each request handed whole to
// the service and its reply written back. The headers of a request are looked at before
// its body is read, so a body that would be refused is never taken in.
class HttpFront : public QAbstractHttpServer {
public:
    explicit HttpFront(Service &service, FrontLimits limits = {}, QObject *parent = nullptr);
    ~HttpFront() override;
    // The port listened on (the chosen one for 0), or 0 when it cannot listen.
    quint16 start(quint16 port);

    // Whether the host a request names is this service's own.
    bool ownHost(const QString &host) const;
    Service &service() { return m_service; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answer(QTcpSocket *socket, const Request &request, const Reply &reply);

    Service &m_service;
    FrontLimits m_limits;
    std::unique_ptr<QThreadPool> m_hashing;
    std::unique_ptr<QThreadPool> m_heavy;
    quint16 m_port = 0;
};

// One answer on the wire.
QByteArray wireAnswer(const Reply &reply, bool closing, const QString &instance);

} // namespace localservice
