#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <list>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Avatar photos by media id, for the run: the least recently used go first once the
// bytes held pass the bound. Emptied at sign-out with the other media caches.
class AvatarMemoryCache {
public:
    static constexpr qint64 defaultMaxBytes = 33'554'432; // 32 MiB

    explicit AvatarMemoryCache(qint64 maxBytes = defaultMaxBytes)
        : m_maxBytes(maxBytes) {}

    std::optional<QByteArray> get(const QString &mediaId); // a hit counts as a use
    void put(const QString &mediaId, const QByteArray &bytes);
    void clear();
    qint64 heldBytes() const { return m_heldBytes; }
    qint64 maxBytes() const { return m_maxBytes; }
    bool contains(const QString &mediaId) const { return m_index.contains(mediaId); }

private:
    using Entry = std::pair<QString, QByteArray>;
    std::list<Entry> m_entries; // front: least recently used
    QHash<QString, std::list<Entry>::iterator> m_index;
    qint64 m_heldBytes = 0;
    qint64 m_maxBytes;
};

AvatarMemoryCache &avatarCache();

// A person's avatar by media id: from the avatar cache, else the "thumb" and then the
// "card" variant through the client's media cache; the first non-empty answer is kept.
// `api` is the run's client, which outlives the call.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> loadAvatarBytes(HttpPelarvindeApi &api,
                                                                     QString accessToken, QString mediaId);
// The enlarged avatar: "card", then "original", else the bytes the avatar already shows.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>>
loadAvatarViewerBytes(HttpPelarvindeApi &api, QString accessToken, QString mediaId, QByteArray shown);
// The initial an avatar without a photo shows: "D" for an empty name.
QString avatarInitial(const QString &name);
