/*
 * Loads avatar photos and keeps them in a size-bound cache shared by the process. A list holds the
 * photos in order of use and a hash points into it, so lookup, reordering and eviction need no
 * search through the list. The small avatar goes through this cache, while the enlarged one asks
 * the client directly and leaves the cache untouched.
 */
#include "media/avatarcache.h"

#include "api/httppelarvindeapi.h"

namespace {

QCoro::Task<std::optional<QByteArray>> firstVariant(HttpPelarvindeApi &api, QString accessToken,
                                                    QString mediaId, QStringList variants) {
    for (const QString &variant : std::as_const(variants)) {
        // An exception counts like an empty answer, so one failing variant does not end the
        // search.
        try {
            const auto bytes = co_await api.getMediaBytes(accessToken, mediaId, variant);
            if (bytes && !bytes->isEmpty()) co_return bytes;
        } catch (...) {
            // The next variant may still answer.
        }
    }
    co_return std::nullopt;
}

} // namespace

std::optional<QByteArray> AvatarMemoryCache::get(const QString &mediaId) {
    const auto it = m_index.find(mediaId);
    if (it == m_index.end()) return std::nullopt;
    // Splicing moves the node to the most recently used end without copying; the iterator stored
    // in the index stays valid.
    m_entries.splice(m_entries.end(), m_entries, *it);
    return (*it)->second;
}

void AvatarMemoryCache::put(const QString &mediaId, const QByteArray &bytes) {
    // A photo larger than the whole bound is refused, as it would push out the others and then
    // itself.
    if (mediaId.isEmpty() || bytes.isEmpty() || bytes.size() > m_maxBytes) return;
    // An earlier photo under this id goes first, so its bytes are not counted twice.
    if (const auto it = m_index.find(mediaId); it != m_index.end()) {
        m_heldBytes -= (*it)->second.size();
        m_entries.erase(*it);
        m_index.erase(it);
    }
    m_entries.emplace_back(mediaId, bytes);
    m_index.insert(mediaId, std::prev(m_entries.end()));
    m_heldBytes += bytes.size();
    // With a bound of 100 and 90 held, adding 30 gives 120, and entries leave from the front until
    // the sum is 100 or less.
    while (m_heldBytes > m_maxBytes && !m_entries.empty()) {
        m_heldBytes -= m_entries.front().second.size();
        // The index entry goes before the node, whose key it needs.
        m_index.remove(m_entries.front().first);
        m_entries.pop_front();
    }
}

void AvatarMemoryCache::clear() {
    m_entries.clear();
    m_index.clear();
    m_heldBytes = 0;
}

AvatarMemoryCache &avatarCache() {
    static AvatarMemoryCache cache;
    return cache;
}

QCoro::Task<std::optional<QByteArray>> loadAvatarBytes(HttpPelarvindeApi &api, QString accessToken,
                                                       QString mediaId) {
    if (mediaId.isEmpty()) co_return std::nullopt;
    // Asked before the token check, so a held photo is given even without a token.
    if (auto held = avatarCache().get(mediaId)) co_return held;
    if (accessToken.isEmpty()) co_return std::nullopt;
    const QStringList variants{QStringLiteral("thumb"), QStringLiteral("card")};
    auto bytes = co_await firstVariant(api, accessToken, mediaId, variants);
    if (bytes) avatarCache().put(mediaId, *bytes);
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> loadAvatarViewerBytes(HttpPelarvindeApi &api, QString accessToken,
                                                             QString mediaId, QByteArray shown) {
    if (!accessToken.isEmpty() && !mediaId.isEmpty()) {
        const QStringList variants{QStringLiteral("card"), QStringLiteral("original")};
        if (auto bytes = co_await firstVariant(api, accessToken, mediaId, variants)) co_return bytes;
    }
    if (shown.isEmpty()) co_return std::nullopt;
    co_return shown;
}

QString avatarInitial(const QString &name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("D") : trimmed.left(1).toUpper();
}
