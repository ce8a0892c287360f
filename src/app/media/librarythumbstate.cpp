#include "media/librarythumbstate.h"
#include "platform/detached.h"

#include "api/httppelarvindeapi.h"
#include "api/media/withtimeout.h"

#include <QPointer>
#include <qcoro/qcorotimer.h>

namespace {

QCoro::Task<std::optional<QByteArray>> fetchThroughClient(HttpPelarvindeApi &api, QString accessToken,
                                                          QString mediaId, QString variant) {
    co_return co_await api.getMediaBytes(std::move(accessToken), std::move(mediaId), std::move(variant));
}

} // namespace

LibraryThumbState::LibraryThumbState(Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch)) {}

LibraryThumbState::Fetch LibraryThumbState::clientFetch(HttpPelarvindeApi &api,
                                                        std::function<QString()> accessToken) {
    return [&api, accessToken](QString mediaId, QString variant) {
        return fetchThroughClient(api, accessToken(), std::move(mediaId), std::move(variant));
    };
}

bool LibraryThumbState::needsBytes() const {
    return m_bytes.isEmpty() && m_item.contentType.startsWith(QLatin1String("image/"));
}

void LibraryThumbState::setItem(Item item, QString variant) {
    const bool same = item.mediaId == m_item.mediaId && variant == m_variant &&
                      item.bytes.constData() == m_item.bytes.constData() &&
                      item.bytes.size() == m_item.bytes.size();
    if (same) return;
    m_item = std::move(item);
    m_variant = std::move(variant);
    m_bytes = m_item.bytes;
    m_ended = false;
    ++m_fetchGeneration; // a running fetch no longer speaks for this thumbnail
    setLoading(false);
    Q_EMIT itemChanged();
    Q_EMIT bytesChanged();
}

void LibraryThumbState::setHasAccessToken(bool has) {
    m_hasToken = has;
}

bool LibraryThumbState::isNearViewport(bool laidOut, bool inList, double lead, double extent,
                                       double viewport) {
    if (!laidOut || !inList) return true;
    return lead + extent >= -nearDistance && lead <= viewport + nearDistance;
}

void LibraryThumbState::updatePosition(bool laidOut, bool inList, double lead, double extent,
                                       double viewport) {
    if (!needsBytes() || !m_hasToken || m_loading || m_ended) return;
    if (!isNearViewport(laidOut, inList, lead, extent, viewport)) return;
    setLoading(true);
    runDetached(load(m_fetchGeneration), "loading a library thumbnail");
}

void LibraryThumbState::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

QCoro::Task<> LibraryThumbState::load(quint64 fetchGeneration) {
    const QPointer<LibraryThumbState> self(this);
    const QString mediaId = m_item.mediaId;
    const QString variant = m_variant;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        bool failed = false;
        std::optional<QByteArray> answer;
        try {
            answer = co_await withTimeout(m_fetch(mediaId, variant), attemptTimeout);
        } catch (...) {
            failed = true;
        }
        if (!self || m_fetchGeneration != fetchGeneration) co_return;
        if (!failed) {
            if (answer && !answer->isEmpty()) {
                m_bytes = *answer;
                Q_EMIT bytesChanged();
            }
            break;
        }
        if (attempt == 2) break;
        co_await QCoro::sleepFor(retryDelay);
        if (!self || m_fetchGeneration != fetchGeneration) co_return;
    }
    m_ended = true;
    setLoading(false);
}
