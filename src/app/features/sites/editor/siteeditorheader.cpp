/*
 * Runs the photo header of the site editor: which images it can show, which is current, and an
 * early fetch of the site's own photo. startHeroPhoto() puts a hold on the form and starts a timer
 * next to the download; the hold ends through releaseHeroFormHold() when the time is up, the fetch
 * fails or the photo has arrived. While the fetched photo is the one due, bannerPhoto() answers
 * empty and heroBytes() supplies the picture.
 */
#include "features/sites/editor/siteeditorpagestate.h"

#include "api/httppelarvindeapi.h"
#include "api/httptransport.h"
#include "api/media/mediaurls.h"
#include "platform/detached.h"
#include "widgets/media/mediaviews.h"

#include <QImage>
#include <QPointer>
#include <algorithm>

namespace {

// The longest the form is held back. A photo arriving after 900 ms finds the form already released
// at 700 ms and is still put in the header.
constexpr int siteHeroHoldMs = 700;

bool siteHeaderIsImage(const QString &contentType) {
    return contentType.startsWith(QLatin1String("image/"));
}

} // namespace

// The order attached, library, pending is what m_bannerIndex counts through. The source lists run
// parallel to their item lists, which is why one index serves for both the type check and the
// address.
QStringList SiteEditorPageState::bannerPhotos() const {
    QStringList out;
    const QStringList attached = attachedSources();
    for (qsizetype i = 0; i < m_attached.size() && i < attached.size(); ++i)
        if (siteHeaderIsImage(m_attached[i].contentType)) out << attached[i];
    const QStringList library = librarySources();
    for (qsizetype i = 0; i < m_library.size() && i < library.size(); ++i)
        if (siteHeaderIsImage(m_library[i].contentType)) out << library[i];
    out << pendingSources();
    return out;
}

// The stored index is fitted on reading because photos can disappear after it was set: a stored 4
// with three photos left gives 2.
int SiteEditorPageState::bannerIndex() const {
    const int count = int(bannerPhotos().size());
    return count == 0 ? 0 : std::clamp(m_bannerIndex, 0, count - 1);
}

QString SiteEditorPageState::bannerPhoto() const {
    const QStringList photos = bannerPhotos();
    if (photos.isEmpty()) return {};
    const int index = bannerIndex();
    if (m_heroBytes && !m_heroBytes->isEmpty()) {
        // The early photo stays while it is the photo the header would show anyway.
        QList<DiveMediaItem> images;
        for (const DiveMediaItem &item : m_attached)
            if (siteHeaderIsImage(item.contentType)) images << item;
        // With a known media id, the early photo counts only while that very item is current;
        // attached images lead bannerPhotos(), so the same index fits here. Without an id it
        // stands for the first photo, until the first attached image brings preview bytes of its
        // own.
        if (m_heroMediaId) {
            if (index < images.size() && images[index].id == *m_heroMediaId) return {};
        } else if (index == 0 &&
                   !(!images.isEmpty() && images.first().previewBytes && !images.first().previewBytes->isEmpty())) {
            return {};
        }
    }
    return photos.value(index);
}

QVariant SiteEditorPageState::heroBytes() const {
    return m_heroBytes && !m_heroBytes->isEmpty() ? QVariant(*m_heroBytes) : QVariant();
}

void SiteEditorPageState::stepBanner(int step) {
    const int count = int(bannerPhotos().size());
    if (count < 2) return;
    // The remainder of a negative number is negative in C++, hence the second round: from 0 with
    // step -1 and three photos, -1 becomes 2, the last photo.
    m_bannerIndex = ((bannerIndex() + step) % count + count) % count;
    Q_EMIT changed();
}

void SiteEditorPageState::startHeroPhoto() {
    if (!m_existing || !m_existing->photoUrl || !m_services.api) return;
    const std::optional<QString> url = resolveRemoteUrl(m_existing->photoUrl, m_services.api->baseUrl());
    if (!url || url->isEmpty()) return;
    const QString id = photoFrameMediaId(*url);
    // An address without a recognisable id leaves m_heroMediaId unset, and loadEarlyHero() then
    // goes straight to the address.
    if (!id.isEmpty()) m_heroMediaId = id;
    m_formHold = true;
    m_heroTimer.setSingleShot(true);
    connect(&m_heroTimer, &QTimer::timeout, this, &SiteEditorPageState::releaseHeroFormHold, Qt::UniqueConnection);
    m_heroTimer.start(siteHeroHoldMs);
    runDetached(loadEarlyHero(*url, token()), "site editor header photo");
}

void SiteEditorPageState::releaseHeroFormHold() {
    m_heroTimer.stop();
    // Several paths end here, so a hold that is already down must not cause another signal.
    if (isClosed() || !m_formHold) return;
    m_formHold = false;
    Q_EMIT changed();
}

// The arguments are taken by value because the coroutine outlives the call. The editor may be
// deleted during a wait, so `self` is tested before members are touched again.
QCoro::Task<> SiteEditorPageState::loadEarlyHero(QString url, QString accessToken) {
    const QPointer<SiteEditorPageState> self(this);
    HttpPelarvindeApi *api = m_services.api;
    const std::optional<QString> mediaId = m_heroMediaId;
    QByteArray bytes;
    if (mediaId && !accessToken.isEmpty()) {
        try {
            const std::optional<QByteArray> got =
                co_await api->getMediaBytes(accessToken, *mediaId, QStringLiteral("hero"));
            if (got) bytes = *got;
        } catch (...) {
            // The address itself may still answer.
        }
        if (!self) co_return;
    }
    if (bytes.isEmpty()) {
        HttpTransport transport;
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(url);
        request.transferTimeoutMs = 8'000;
        // The token goes along only where mediaUrlNeedsAuth() asks for it, so other addresses are
        // requested without it.
        if (!accessToken.isEmpty() && mediaUrlNeedsAuth(url, api->baseUrl()))
            request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8()});
        try {
            const HttpResponse answer = co_await transport.send(request);
            if (answer.status == 200) bytes = answer.body;
        } catch (...) {
            // No early photo: the header shows the site's photos or nothing.
        }
        if (!self) co_return;
    }
    if (isClosed()) co_return;
    // A 200 answer need not hold a picture, so the bytes must decode before they may replace the
    // header.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        releaseHeroFormHold();
        co_return;
    }
    m_heroTimer.stop();
    m_heroBytes = bytes;
    Q_EMIT changed();
    // The form comes back once the photo has had a frame to show in.
    QTimer::singleShot(0, this, &SiteEditorPageState::releaseHeroFormHold);
}
