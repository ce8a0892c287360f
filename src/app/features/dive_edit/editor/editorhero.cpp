/*
 * Chooses the picture in the editor's banner and moves between the dive's images. start() fetches
 * an early photo while the form may be held back, and update() combines that photo with the media
 * section's images into one reference. The followed media section drives update() through its
 * changed signal, whereas the place section only causes bindings to be read again. step() does not
 * touch the reference itself: it selects another image in the media section, whose signal leads
 * back to update().
 */
#include "features/dive_edit/editor/editorhero.h"

#include "api/httppelarvindeapi.h"
#include "api/httptransport.h"
#include "api/media/mediaurls.h"
#include "api/media/withtimeout.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "l10n/uicopy.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "widgets/map/recordsitemap.h"

#include <QImage>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Takes the id out of a media content address; 36 is the length of a UUID written with its
// hyphens. An address of another form gives none, and the photo is then fetched from the address
// alone.
std::optional<QString> heroContentId(const QString &url) {
    static const QRegularExpression pattern(QStringLiteral("/media/([0-9a-fA-F-]{36})/content"));
    const auto match = pattern.match(url);
    if (!match.hasMatch() || match.captured(1).isEmpty()) return std::nullopt;
    return match.captured(1);
}

// The service's hero variant of a media item, else the address itself; the account's
// token goes only to the service's own media content.
[[nodiscard]] QCoro::Task<QByteArray> fetchHeroBytes(HttpPelarvindeApi *api, HttpTransport *transport, QString url,
                                                     QString token, std::optional<QString> mediaId) {
    // The hero variant needs both an id and a token. A timeout, an error or an empty answer falls
    // through to the plain request below, so the fetch can take up to 15 s here before the second
    // attempt starts.
    if (mediaId && !token.isEmpty()) {
        try {
            std::optional<QByteArray> bytes = co_await withTimeout(
                api->getMediaBytes(token, *mediaId, QStringLiteral("hero")), std::chrono::milliseconds(15s));
            if (bytes && !bytes->isEmpty()) co_return *bytes;
        } catch (const std::exception &) {
            // The address itself may still answer.
        }
    }
    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(url);
    request.transferTimeoutMs = 8'000;
    if (!token.isEmpty() && mediaUrlNeedsAuth(url, api->baseUrl()))
        request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
    const HttpResponse answer = co_await transport->send(request);
    // Another status gives empty bytes rather than an exception; start() treats these as no photo.
    co_return answer.status == 200 ? answer.body : QByteArray();
}

} // namespace

EditorHero::EditorHero(Setup setup, QObject *parent)
    : ScreenState(parent)
    , m_setup(std::move(setup)) {}

EditorHero::~EditorHero() = default;

// Only connects: the banner takes up the section's images at its next changed signal, not during
// this call. The QPointer turns null if the section is destroyed, which the other methods check
// for.
void EditorHero::follow(DiveMediaSection *media) {
    m_media = media;
    if (media) connect(media, &DiveEditorSection::changed, this, &EditorHero::update);
}

void EditorHero::followPlace(DivePlaceSection *place) {
    m_place = place;
    if (place) connect(place, &DiveEditorSection::changed, this, &EditorHero::changed);
}

bool EditorHero::mapPinShown() const { return m_place && m_place->hasKnownSitePin(); }

QString EditorHero::placeLabel() const {
    if (!m_place) return QString();
    const QString typed = m_place->siteQuery().trimmed();
    return typed.isEmpty() ? m_place->siteName().trimmed() : typed;
}

QString EditorHero::mapPinTip() const {
    const QString label = placeLabel();
    return label.isEmpty() ? l10n::t("diveLocation") : label;
}

void EditorHero::openMap() {
    // This check also guards the dereferenced coordinates and m_place in the last statement, so it
    // must stay ahead of them.
    if (!mapPinShown()) return;
    QStringList photos;
    if (m_media) {
        const QList<DiveMediaItem> &attached = m_media->attachedMedia();
        // Image indexes count through the attached media first and then the pending media. With 2
        // attached items, index 3 is pending item 1. Bytes at hand are embedded as a data URI;
        // otherwise the viewer address is used.
        for (const int index : m_media->imageIndexes()) {
            QString reference;
            if (index < attached.size()) {
                const DiveMediaItem &item = attached[index];
                const QByteArray bytes = item.previewBytes.value_or(QByteArray());
                reference = bytes.isEmpty() ? attachedMediaViewerUrl(item) : mediaDataUri(bytes, item.contentType);
            } else {
                const PendingMedia &item = m_media->pendingMedia()[index - attached.size()];
                reference = item.bytes.isEmpty() ? pendingMediaViewerUrl(item) : mediaDataUri(item.bytes, item.contentType);
            }
            if (!reference.startsWith(QStringLiteral("placeholder:"))) photos << reference;
        }
    }
    runDetached(showRecordSiteMap(photos, m_place->placeLine(), placeLabel(), *m_place->siteLat(), *m_place->siteLon()),
                "the dive's site map");
}

void EditorHero::start(const QString &url) {
    if (m_started || !m_setup.api) return;
    // Set before the address is looked at, so a call with an empty or unresolvable address also
    // uses up the one start.
    m_started = true;
    if (url.isEmpty()) return;
    const auto address = resolveRemoteUrl(url, m_setup.api->baseUrl());
    if (!address) return;
    // Kept even if the fetch fails; update() needs it to tell which item the early photo belongs
    // to.
    m_earlyMediaId = heroContentId(*address);
    if (m_setup.holdsForm) {
        m_formHeld = true;
        // The timer releases the hold only if its ticket is still current. releaseFormHold()
        // raises the number, so a timer that fires after the photo has arrived does nothing.
        const quint64 ticket = ++m_holdTicket;
        const platform::Clock &clock = m_setup.clock ? *m_setup.clock : platform::clock();
        clock.callAfter(700, this, [this, ticket] {
            if (m_holdTicket == ticket) releaseFormHold();
        });
        Q_EMIT changed();
    }
    if (!m_transport) m_transport = std::make_unique<HttpTransport>();
    QCoro::Task<QByteArray> task = fetchHeroBytes(m_setup.api, m_transport.get(), *address,
                                                  m_setup.token ? m_setup.token() : QString(), m_earlyMediaId);
    std::function<void(QByteArray)> apply = [this](QByteArray bytes) {
        // A load that no longer counts leaves the banner alone; if the form is still held, the 700
        // ms timer frees it.
        if (m_setup.live && !m_setup.live()) return;
        // Decoding is tried first, so bytes that are no image, such as an error page sent with
        // status 200, never reach the banner.
        if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
            releaseFormHold();
            return;
        }
        m_earlyBytes = bytes;
        update();
        // The form follows once the photo has been drawn.
        QTimer::singleShot(0, this, [this] { releaseFormHold(); });
    };
    RunStyle style{false, nullptr, [this](const QString &) { releaseFormHold(); }};
    runDetached(load(std::move(task), std::move(apply), std::move(style)), "loading the dive's photo");
}

// Can be called repeatedly: the photo, a failure and the timer all end here, and only the first
// call while the form is held emits changed.
void EditorHero::releaseFormHold() {
    ++m_holdTicket;
    if (isClosed() || !m_formHeld) return;
    m_formHeld = false;
    Q_EMIT changed();
}

void EditorHero::update() {
    QString reference;
    bool steps = false;
    const QList<int> images = m_media ? m_media->imageIndexes() : QList<int>();
    if (images.isEmpty()) {
        if (!m_earlyBytes.isEmpty()) reference = mediaDataUri(m_earlyBytes, QStringLiteral("image/jpeg"));
    } else {
        const int hero = m_media->heroIndex();
        // The hero index may point at something that is no image, or at nothing; the first image
        // is shown then. step() starts from the same fallback.
        const int shown = images.contains(hero) ? hero : images.first();
        const bool first = shown == images.first();
        // The early photo stands in for the item it came from until that item has bytes.
        const auto heroBytes = [&](const std::optional<QString> &id, const QByteArray &own) {
            if (!own.isEmpty() || m_earlyBytes.isEmpty()) return own;
            // With a known id only the item with that id borrows the early photo. Without one, as
            // for an address outside the media content path, the first image is assumed to be its
            // source.
            const bool same = m_earlyMediaId ? id == m_earlyMediaId : first;
            return same ? m_earlyBytes : own;
        };
        const QList<DiveMediaItem> &attached = m_media->attachedMedia();
        if (shown < attached.size()) {
            const DiveMediaItem &item = attached[shown];
            const QByteArray bytes = heroBytes(item.id, item.previewBytes.value_or(QByteArray()));
            reference = bytes.isEmpty() ? attachedMediaViewerUrl(item) : mediaDataUri(bytes, item.contentType);
        } else {
            const PendingMedia &item = m_media->pendingMedia()[shown - attached.size()];
            const QByteArray bytes = heroBytes(item.mediaId, item.bytes);
            reference = bytes.isEmpty() ? pendingMediaViewerUrl(item) : mediaDataUri(bytes, item.contentType);
        }
        steps = images.size() >= 2;
    }
    // The media section reports many changes that do not affect the picture; stopping here keeps
    // bindings from being evaluated again for each of them.
    if (reference == m_reference && steps == m_steps) return;
    m_reference = reference;
    m_steps = steps;
    Q_EMIT changed();
}

void EditorHero::step(int delta) {
    if (!m_media) return;
    const QList<int> images = m_media->imageIndexes();
    if (images.size() < 2) return;
    // indexOf gives -1 when the hero is not among the images; clamping to 0 matches the first
    // image that update() shows then.
    const int at = std::max<int>(0, int(images.indexOf(m_media->heroIndex())));
    // The remainder of a negative delta is negative in C++, so the size is added before the last
    // remainder. With 3 images at position 0, a delta of -1 gives (0 - 1 + 3) % 3 = 2, the last
    // image, and -4 gives the same.
    const int next = int((at + delta % images.size() + images.size()) % images.size());
    m_media->selectStage(images[next]);
}
