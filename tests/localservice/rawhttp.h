#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace testing {

// One answer read off a socket: its status, headers as they stand and body.
struct WireAnswer {
    int status = 0; // 0: none came
    QByteArray head;
    QByteArray body;
    bool closed = false; // the service ended the connection after it
};

// Reads one whole answer (by its Content-Length); skips a "100 Continue" unless asked.
inline WireAnswer readAnswer(QTcpSocket &socket, int timeoutMs = 10'000, bool stopAtContinue = false) {
    WireAnswer a;
    QByteArray buffer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForReadyRead(50);
        buffer += socket.readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray head = buffer.left(end);
            if (head.startsWith("HTTP/1.1 100") && !stopAtContinue) {
                buffer.remove(0, end + 4);
                continue;
            }
            a.head = head;
            a.status = head.mid(9, 3).toInt();
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() - end - 4 >= length) {
                a.body = buffer.mid(end + 4, length);
                break;
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) break;
    }
    QTest::qWait(20);
    a.closed = socket.state() != QAbstractSocket::ConnectedState || !socket.isReadable();
    return a;
}

// A connection to the service, from another loopback address when one is given.
inline bool connectTo(QTcpSocket &socket, quint16 port, const QHostAddress &from = {}) {
    if (!from.isNull() && !socket.bind(from, 0)) return false;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5'000);
}

inline QByteArray hostHeader(quint16 port) {
    return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
}

} // namespace testing
