/*
 * Works out how a media record is referenced and whether it plays as a video, and keeps the state
 * of a paged viewer and of a zoomable photo. MediaViewerState owns the items, the current page and
 * the video players; PhotoZoomState turns contacts, taps and wheel steps into a scale and an
 * offset. Neither class refers to the other: a photo's zoomedChanged has to be relayed to
 * zoomReported by whatever shows the pages, and that is what switches swiping off.
 */
#include "media/mediaview.h"

#include "api/media/mediaurls.h"
#include "media/videoplayerstate.h"

#include <QLineF>

// An explicit isVideo wins, even when false; only without one is the reference searched for video
// marks. The item's contentType is not consulted.
bool MediaViewItem::playsAsVideo() const {
    return isVideo.value_or(isMediaVideo(url));
}

QString mediaViewerUrl(const QString &contentType, const std::optional<QByteArray> &bytes,
                       const std::optional<QString> &id, const std::optional<QString> &url) {
    if (contentType.startsWith(QLatin1String("video/"))) {
        const QString address = url.value_or(QString()).trimmed();
        if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
            return address;
        return contentType.contains(QLatin1String("quicktime")) ? QStringLiteral("clip.mov")
                                                                : QStringLiteral("clip.mp4");
    }
    if (bytes && !bytes->isEmpty()) {
        // Parameters after a semicolon are cut off, so "image/png;q=1" gives "image/png". A type
        // outside "image/" is labelled as JPEG.
        const QString type = contentType.startsWith(QLatin1String("image/"))
                                 ? contentType.section(QLatin1Char(';'), 0, 0)
                                 : QStringLiteral("image/jpeg");
        return QStringLiteral("data:") + type + QStringLiteral(";base64,") +
               QString::fromLatin1(bytes->toBase64());
    }
    return QStringLiteral("placeholder:") + id.value_or(QStringLiteral("media"));
}

bool isMediaVideo(const QString &reference) {
    const QString lower = reference.toLower();
    // The marks are looked for anywhere in the text, not just at its end, so "a.MP4?x=1" and a
    // bare "video/mp4" both count.
    for (const char *mark : {".mp4", ".mov", ".webm", ".m4v", "video/"})
        if (lower.contains(QLatin1String(mark))) return true;
    return false;
}

std::optional<QMap<QString, QString>> mediaAuthHeaders(const std::optional<QString> &url,
                                                       const std::optional<QString> &accessToken) {
    if (!url || !accessToken || accessToken->isEmpty()) return std::nullopt;
    const QString address = resolveRemoteUrl(url).value_or(*url);
    // The check runs on the resolved address, or on the reference as given when it does not
    // resolve, so the token is attached only where mediaUrlNeedsAuth asks for it.
    if (!mediaUrlNeedsAuth(address)) return std::nullopt;
    return QMap<QString, QString>{
        {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *accessToken}};
}

// m_index is computed from m_items, which must therefore stay declared before it. With five items
// an initial index of 9 becomes 4 and -1 becomes 0; an empty list is handled apart because its
// upper bound would be -1.
MediaViewerState::MediaViewerState(QList<MediaViewItem> items, int initialIndex, QObject *parent)
    : QObject(parent)
    , m_items(std::move(items))
    , m_index(m_items.isEmpty() ? 0 : qBound(0, initialIndex, int(m_items.size()) - 1)) {}

QVariantList MediaViewerState::pages() const {
    QVariantList pages;
    // The players are made here, once, so that the view's bindings only read.
    auto *self = const_cast<MediaViewerState *>(this);
    // Creates the player of each video page, not just the current one; later reads find the same
    // players in m_players.
    for (int page = 0; page < m_items.size(); ++page)
        pages << QVariantMap{{QStringLiteral("url"), m_items.at(page).url},
                             {QStringLiteral("video"), m_items.at(page).playsAsVideo()},
                             {QStringLiteral("player"), QVariant::fromValue(self->videoPlayer(page))}};
    return pages;
}

VideoPlayerState *MediaViewerState::videoPlayer(int page) {
    if (page < 0 || page >= count() || !m_items.at(page).playsAsVideo()) return nullptr;
    if (VideoPlayerState *player = m_players.value(page)) return player;
    const MediaViewItem &item = m_items.at(page);
    // The viewer is the parent, so the players are destroyed with it and the plain pointers in
    // m_players stay valid until then.
    auto *player = new VideoPlayerState(
        VideoSource{item.url, item.mediaId, item.contentType, item.bytes, item.headers, item.posterUrl.value_or(QString())},
        {}, this);
    m_players.insert(page, player);
    return player;
}

QString MediaViewerState::counterText() const {
    return QString::number(m_index + 1) + QStringLiteral(" / ") + QString::number(m_items.size());
}

void MediaViewerState::go(int step) {
    const int n = count();
    if (n <= 1) return;
    // The remainder of a negative number is negative in C++, hence the added n: from page 0 of 5,
    // step -1 gives -1, then 4, which is the last page.
    pageChanged(((m_index + step) % n + n) % n);
}

void MediaViewerState::pageChanged(int page) {
    // After go() the pager may settle on the page that is already current; that report ends here
    // without a second signal.
    if (page < 0 || page >= count() || page == m_index) return;
    m_index = page;
    // The zoom belonged to the page being left. It is cleared before indexChanged, so listeners to
    // that signal find swipeEnabled up to date.
    setZoomed(false);
    Q_EMIT indexChanged();
}

void MediaViewerState::zoomReported(int page, bool zoomed) {
    if (page == m_index) setZoomed(zoomed);
}

bool MediaViewerState::handleKey(int key, int modifiers) {
    if (key == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return true;
    }
    // Escape was handled above and so works with any modifier. The keypad flag is masked out so
    // that arrow keys on the number pad still step.
    if (modifiers & ~Qt::KeypadModifier) return false;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        if (!many()) return false;
        go(key == Qt::Key_Left ? -1 : 1);
        return true;
    }
    return false;
}

void MediaViewerState::setZoomed(bool zoomed) {
    if (m_zoomed == zoomed) return;
    m_zoomed = zoomed;
    Q_EMIT zoomedChanged();
}

PhotoZoomState::PhotoZoomState(QObject *parent)
    : QObject(parent) {
    m_wheelEnd.setSingleShot(true);
    connect(&m_wheelEnd, &QTimer::timeout, this, [this] {
        // Snapping comes first so that report() judges the final scale.
        snapIfNearOne();
        report();
    });
}

bool PhotoZoomState::zoomed() const {
    // A second contact counts as zoomed even at scale 1.0, so the pager can be held still before
    // the pinch has changed anything.
    return m_scale > zoomedAbove || m_contacts.size() > 1;
}

double PhotoZoomState::pinchDistance() const {
    if (m_contacts.size() < 2) return 0;
    return QLineF(m_contacts[0].second, m_contacts[1].second).length();
}

void PhotoZoomState::contactDown(int id, QPointF position) {
    for (auto &contact : m_contacts)
        if (contact.first == id) {
            contact.second = position;
            return;
        }
    m_contacts.append({id, position});
    if (m_contacts.size() > 1) {
        // Each further contact takes a new baseline from the current scale, so a pinch on an
        // already enlarged photo continues from there. The distance is between the two contacts
        // that came down first.
        m_pinchStartDistance = pinchDistance();
        m_pinchStartScale = m_scale;
    }
    report();
}

void PhotoZoomState::contactMoved(int id, QPointF position) {
    bool known = false;
    for (auto &contact : m_contacts)
        if (contact.first == id) {
            contact.second = position;
            known = true;
        }
    if (!known) return;
    if (m_contacts.size() >= 2 && m_pinchStartDistance && *m_pinchStartDistance > 0) {
        // With a start scale of 1.0, spreading from 100 to 250 gives 2.5, and spreading to 500 is
        // limited to 4.0. The test above keeps a zero start distance out of the division.
        m_scale = qBound(minScale, m_pinchStartScale * pinchDistance() / *m_pinchStartDistance, maxScale);
        Q_EMIT changed();
        report();
    }
}

void PhotoZoomState::contactUp(int id) {
    const auto before = m_contacts.size();
    m_contacts.removeIf([id](const QPair<int, QPointF> &c) { return c.first == id; });
    if (m_contacts.size() == before) return;
    if (m_contacts.size() >= 2) return;
    // With fewer than two contacts the pinch is over: the remaining finger no longer scales, and a
    // scale such as 1.01 returns to 1.0.
    m_pinchStartDistance.reset();
    snapIfNearOne();
    report();
}

void PhotoZoomState::doubleTap() {
    if (m_scale > zoomedAbove) {
        m_scale = 1.0;
        m_offset = {};
    } else {
        m_scale = doubleTapScale;
    }
    Q_EMIT changed();
    report();
}

void PhotoZoomState::pan(QPointF delta) {
    // Tests the scale rather than zoomed(), so two fingers on an unenlarged photo do not shift it.
    if (m_scale <= zoomedAbove) return;
    m_offset += delta;
    Q_EMIT changed();
}

void PhotoZoomState::wheelZoom(double factor) {
    if (factor <= 0) return;
    m_scale = qBound(minScale, m_scale * factor, maxScale);
    Q_EMIT changed();
    // Each step restarts the countdown. Snapping at once would undo steps too small to pass 1.02
    // by themselves.
    m_wheelEnd.start(wheelSettleMs);
    report();
}

void PhotoZoomState::snapIfNearOne() {
    if (m_scale >= zoomedAbove) return;
    // Skips the signal when nothing would change.
    if (m_scale == 1.0 && m_offset.isNull()) return;
    m_scale = 1.0;
    m_offset = {};
    Q_EMIT changed();
}

void PhotoZoomState::report() {
    const bool now = zoomed();
    if (now == m_lastZoomed) return;
    // Stored before the signal, so a handler that leads back here does not report the same value
    // twice.
    m_lastZoomed = now;
    Q_EMIT zoomedChanged(now);
}
