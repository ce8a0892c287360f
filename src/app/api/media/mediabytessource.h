#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What the client reads media bytes through: the media bytes cache, which sits in front
// of the fetch once it is installed. Without one every read is fetched.
class MediaBytesSource {
public:
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>()>;
    virtual ~MediaBytesSource() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> get(QString mediaId, QString variant,
                                                                     Fetch fetch) = 0;
    // The signed-in account, whose entries alone are served; an empty key changes nothing.
    virtual void setAccountKey(const QString &accountKey) = 0;
    // Drops what is kept of a deleted medium.
    virtual void evict(const QString &mediaId) = 0;
    // Drops everything (sign-out).
    virtual void clear() = 0;
};
