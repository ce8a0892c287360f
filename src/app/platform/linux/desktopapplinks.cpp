#include "desktopapplinks.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// One request a connection: "link <address>\n" or "activate\n"; the answer is "ok\n".
constexpr qsizetype maxRequestBytes = 16 * 1024;
constexpr int connectMs = 1000;
// Generous: the running instance may still be starting and not yet serving its channel.
constexpr int answerMs = 20000;
constexpr int peerIdleMs = 5000;

bool peerIsThisUser(const QLocalSocket *socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

DesktopAppLinks::DesktopAppLinks(std::optional<QUrl> launchLink, QString socketPath)
    : m_launchLink(std::move(launchLink))
    , m_socketPath(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {}

DesktopAppLinks::~DesktopAppLinks() {
    if (m_server) m_server->close();
}

QString DesktopAppLinks::defaultSocketPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    return QDir(runtime).filePath(QStringLiteral("pelarvinde-links"));
}

bool DesktopAppLinks::isAcceptedLink(const QUrl &url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("pelarvinde")) return true;
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

std::optional<QUrl> DesktopAppLinks::linkFromArguments(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (isAcceptedLink(url)) return url;
    }
    return std::nullopt;
}

DesktopAppLinks::Claim DesktopAppLinks::claim() {
    if (m_socketPath.isEmpty()) {
        qDebug() << "no runtime folder: links from later starts cannot reach this one";
        return Claim::First;
    }
    // Two starts at once must not both decide to listen.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(connectMs + answerMs)) qDebug() << "link channel lock not taken:" << lock.error();
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(connectMs)) return handOver(socket);
    if (!openChannel()) qDebug() << "links from later starts cannot reach this one";
    return Claim::First;
}

DesktopAppLinks::Claim DesktopAppLinks::handOver(QLocalSocket &socket) {
    const QByteArray request =
        m_launchLink ? "link " + m_launchLink->toEncoded() + '\n' : QByteArray("activate\n");
    socket.write(request);
    if (!socket.waitForBytesWritten(answerMs)) return Claim::Failed;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(answerMs))
        answer += socket.readAll();
    return answer.startsWith("ok\n") ? Claim::Forwarded : Claim::Failed;
}

bool DesktopAppLinks::openChannel() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an instance that ended without closing it.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qDebug().noquote() << "link channel not opened:" << m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &DesktopAppLinks::accept);
    return true;
}

void DesktopAppLinks::accept() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        // A peer that never finishes its request is dropped.
        QTimer::singleShot(peerIdleMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0) serve(socket);
    }
}

void DesktopAppLinks::serve(QLocalSocket *socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxRequestBytes) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maxRequestBytes).trimmed();
    bool understood = false;
    if (line == "activate") {
        understood = true;
    } else if (line.startsWith("link ")) {
        const QUrl url = QUrl::fromEncoded(line.mid(5), QUrl::StrictMode);
        if (isAcceptedLink(url)) {
            understood = true;
            deliver(url);
        }
    }
    socket->write(understood ? "ok\n" : "refused\n");
    socket->flush();
    socket->disconnectFromServer();
    if (understood) Q_EMIT activationRequested();
}

} // namespace platform
