/*
 * Moves one thumbnail between idle, loading and ended. setItem puts it back to idle,
 * updatePosition starts the first fetchBytes once its conditions hold, and a failure arms m_retry,
 * whose timeout runs fetchBytes(true). An answer, or a second failure, goes through fetchEnded,
 * whose m_ended flag holds updatePosition back until setItem brings new fields.
 */
#include "media/librarythumbstate.h"
#include "platform/detached.h"

#include "api/httppelarvindeapi.h"
#include "api/media/withtimeout.h"

#include <QTimer>

namespace {

// A named coroutine with by-value parameters: they live in its own frame, whereas the captures of
// a coroutine lambda would die with the lambda.
QCoro::Task<std::optional<QByteArray>> fetchThroughClient(HttpPelarvindeApi &api, QString accessToken,
                                                          QString mediaId, QString variant) {
    co_return co_await api.getMediaBytes(std::move(accessToken), std::move(mediaId), std::move(variant));
}

QCoro::Task<std::optional<QByteArray>> fetchOnce(LibraryThumbState::Fetch fetch, QString mediaId, QString variant,
                                                 std::chrono::milliseconds limit) {
    co_return co_await withTimeout(fetch(std::move(mediaId), std::move(variant)), limit);
}

} // namespace

LibraryThumbState::LibraryThumbState(Fetch fetch, QObject *parent)
    : ScreenState(parent)
    , m_fetch(std::move(fetch))
    , m_retry(new QTimer(this)) {
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] { runDetached(fetchBytes(true), "loading a library thumbnail"); });
}

LibraryThumbState::Fetch LibraryThumbState::clientFetch(HttpPelarvindeApi &api,
                                                        std::function<QString()> accessToken) {
    // The token is asked for on each call, so a retry uses the one current at that moment.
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
    // A running fetch, or one waiting to try again, no longer speaks for this thumbnail.
    (void)beginLoad();
    m_retry->stop();
    setLoading(false);
    // Signals go out last, so a slot that calls wantsPosition or updatePosition meets the reset
    // state.
    Q_EMIT itemChanged();
    Q_EMIT bytesChanged();
}

void LibraryThumbState::setHasAccessToken(bool has) {
    m_hasToken = has;
}

bool LibraryThumbState::isNearViewport(bool laidOut, bool inList, double lead, double extent,
                                       double viewport) {
    if (!laidOut || !inList) return true;
    // With a viewport of 600 and an extent of 100, a lead from -400 to 900 counts as near, both
    // ends included.
    return lead + extent >= -nearDistance && lead <= viewport + nearDistance;
}

void LibraryThumbState::updatePosition(bool laidOut, bool inList, double lead, double extent,
                                       double viewport) {
    // m_loading stays true through the pause before a retry, so scrolling meanwhile starts no
    // second fetch.
    if (!needsBytes() || !m_hasToken || m_loading || m_ended) return;
    if (!isNearViewport(laidOut, inList, lead, extent, viewport)) return;
    setLoading(true);
    runDetached(fetchBytes(false), "loading a library thumbnail");
}

void LibraryThumbState::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

QCoro::Task<> LibraryThumbState::fetchBytes(bool retry) {
    QCoro::Task<std::optional<QByteArray>> fetching = fetchOnce(m_fetch, m_item.mediaId, m_variant, attemptTimeout);
    // An empty answer ends the fetch just as bytes do; the retry is reserved for failures.
    std::function<void(std::optional<QByteArray>)> take = [this](std::optional<QByteArray> answer) {
        if (answer && !answer->isEmpty()) {
            m_bytes = std::move(*answer);
            Q_EMIT bytesChanged();
        }
        fetchEnded();
    };
    // One more attempt after a pause; a thumbnail that still cannot be fetched keeps its
    // placeholder.
    std::function<void(const QString &)> failed = [this, retry](const QString &) {
        if (retry)
            fetchEnded();
        else
            m_retry->start(retryDelay);
    };
    RunStyle quiet{false, nullptr, std::move(failed)};
    (void)co_await load(std::move(fetching), std::move(take), std::move(quiet));
}

void LibraryThumbState::fetchEnded() {
    // Set before loadingChanged goes out, so a slot that then asks wantsPosition gets false and
    // does not fetch again.
    m_ended = true;
    setLoading(false);
}
