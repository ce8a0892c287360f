#pragma once

#include "../applinkshub.h"
#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace platform {

// Deep links on the desktop: the link the program was started with, and the links that
// later starts hand over. The first instance of a user's session listens on a private
// socket in the runtime folder; a later start gives it its link and ends.
class DesktopAppLinks final : public QObject, public AppLinksHub {
    Q_OBJECT
public:
    enum class Claim {
        First,     // this process runs the application and receives links
        Forwarded, // the running instance took this start's link; this process ends
        Failed,    // an instance runs but did not take the link
    };

    // `socketPath` empty: the user's runtime folder.
    explicit DesktopAppLinks(std::optional<QUrl> launchLink, QString socketPath = {});
    ~DesktopAppLinks() override;

    // Decides whether this process runs the application or hands its link to the one
    // that already does. Without a runtime folder it runs alone, without a channel.
    Claim claim();

    std::optional<QUrl> initialLink() override { return m_launchLink; }

    // The first argument that is a link the application answers: its own scheme, or a
    // web address.
    static std::optional<QUrl> linkFromArguments(const QStringList &arguments);
    static bool isAcceptedLink(const QUrl &url);
    static QString defaultSocketPath();

Q_SIGNALS:
    // Another start asked for the window (with or without a link).
    void activationRequested();

private:
    Claim handOver(QLocalSocket &socket);
    bool openChannel();
    void accept();
    void serve(QLocalSocket *socket);

    std::optional<QUrl> m_launchLink;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};

} // namespace platform
