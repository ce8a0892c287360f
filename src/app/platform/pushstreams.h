#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace platform {

// The streams through which push messages reach the application, one set for the
// process. This desktop has no push service: nothing ever arrives on them, so notices
// and chats learn of news by polling; tests raise events here to stand in for one.
class PushStreams : public QObject {
    Q_OBJECT
public:
    static PushStreams &instance();

    void deliver(const QMap<QString, QString> &data) {
        Q_EMIT message(data);
        Q_EMIT arrived();
    }
    void tap(const QMap<QString, QString> &data) { Q_EMIT tapped(data); }

Q_SIGNALS:
    // The data of a push message received while the application runs.
    void message(const QMap<QString, QString> &data);
    // The data of a push message the user tapped.
    void tapped(const QMap<QString, QString> &data);
    // One per arrived push message.
    void arrived();
};

// Registers the device for push messages under the session; here it completes at once
// and sends nothing.
[[nodiscard]] QCoro::Task<> registerPushToken(QString accessToken);

} // namespace platform
