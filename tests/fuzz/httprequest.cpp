// The local service's HTTP side as a client on the loopback address meets it: the input
// is sent as it stands on a new connection ("{host}" becomes the address the service
// listens on), the connection is closed for writing, and the answer is read to its end.
#include "fuzzsupport.h"
#include "httpfront.h"
#include "service.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sys/socket.h>

namespace {

struct Front {
    QTemporaryDir dir{QStringLiteral("/dev/shm/pelarvinde-fuzz-XXXXXX")};
    localservice::Service service{localservice::ServiceConfig{dir.path()}};
    localservice::HttpFront front{service};
    quint16 port = 0;

    Front() {
        QString error;
        if (!service.open(&error)) qFatal("the service does not open: %s", qPrintable(error));
        port = front.start(0);
        if (!port) qFatal("the service cannot listen");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    // Never destroyed: the service must not close after the application object is gone.
    static Front &front = *new Front;
    QByteArray input = fuzzing::bytes(data, size);
    input.replace("{host}", "127.0.0.1:" + QByteArray::number(front.port));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, front.port);
    if (!socket.waitForConnected(1000)) return 0;
    socket.write(input);
    socket.flush();
    ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    // The exchange ends when the server closes, or once an answer has come and nothing
    // follows it for a moment; a request the server still waits on ends it a little later.
    QElapsedTimer clock;
    clock.start();
    qint64 lastData = -1;
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 40) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (socket.bytesAvailable() > 0) {
            socket.readAll();
            lastData = clock.elapsed();
        } else if (lastData >= 0 && clock.elapsed() - lastData > 2) {
            break;
        }
    }
    socket.abort();
    return 0;
}
