#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>

class QTcpServer;

namespace localservice {

class Service;

// The HTTP side: Qt HttpServer on the loopback address, each request handed whole to
// the service and its reply written back.
class HttpFront : public QAbstractHttpServer {
public:
    explicit HttpFront(Service &service, QObject *parent = nullptr);
    // The port listened on (the chosen one for 0), or 0 when it cannot listen.
    quint16 start(quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Service &m_service;
    quint16 m_port = 0;
};

} // namespace localservice
