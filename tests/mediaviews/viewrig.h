#pragma once

#include "testpictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing {

// A picture host other than the service: it answers every request with one PNG and keeps
// the requests' heads. It listens on 127.0.0.2, an address of this computer that is not
// mistaken for the service's own.
class PictureHost {
public:
    PictureHost() {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.2")));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    if (!m_pending[socket].contains("\r\n\r\n")) return;
                    heads << m_pending.take(socket);
                    const QByteArray png = pngBytes(12, 12);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                  QByteArray::number(png.size()) + "\r\nConnection: close\r\n\r\n" + png);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    QString address(const QString &path) const {
        return QStringLiteral("http://127.0.0.2:%1").arg(m_server.serverPort()) + path;
    }
    QList<QByteArray> heads;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace testing
