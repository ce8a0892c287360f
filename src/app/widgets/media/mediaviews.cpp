/*
 * Gives the media views their picture sources, their state objects and the viewer routes, and
 * works out the sizes of a collapsing hero. The client and the access token come from one context
 * slot, by default backed by the current app state, which a MediaViewsContextScope replaces while
 * it lives. The avatar and photo states follow one path: a new id or address clears the old
 * picture, outdates the load before it, and then takes bytes from the cache or a fetch, or falls
 * back to the plain address.
 */
#include "widgets/media/mediaviews.h"

#include "api/httppelarvindeapi.h"
#include "api/media/mediaurls.h"
#include "media/avatarcache.h"
#include "media/contentsniff.h"
#include "platform/detached.h"
#include "root/pelarvindeappstate.h"
#include "widgets/navigator/appnavigator.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Both functions look up the current app state at each call rather than once, so a later sign-in
// is seen. With no app they give a null client and an empty token.
MediaViewsContext appContext() {
    MediaViewsContext context;
    context.api = []() -> HttpPelarvindeApi * {
        PelarvindeAppState *app = PelarvindeAppState::current();
        return app ? &app->api() : nullptr;
    };
    context.accessToken = []() -> QString {
        PelarvindeAppState *app = PelarvindeAppState::current();
        return app ? app->session().accessToken.value_or(QString()) : QString();
    };
    return context;
}

// Built on first use and returned by mutable reference, so that a scope can swap its content in
// place.
MediaViewsContext &contextSlot() {
    static MediaViewsContext context = appContext();
    return context;
}

constexpr double heroBar = 56;
constexpr double heroUnbounded = 168;

} // namespace

const MediaViewsContext &mediaViewsContext() {
    return contextSlot();
}

// The old context is saved in the initialiser, before the body overwrites the slot.
MediaViewsContextScope::MediaViewsContextScope(MediaViewsContext context)
    : m_previous(contextSlot()) {
    contextSlot() = std::move(context);
}

// Scopes must end in the reverse order of their making: if the outer one ended first, the inner
// one would put the outer's context back.
MediaViewsContextScope::~MediaViewsContextScope() {
    contextSlot() = std::move(*m_previous);
}

void openMediaViewer(QList<MediaViewItem> items, int initialIndex) {
    AppNavigator *navigator = AppNavigator::current();
    // Checked before the state is made, since only the pushed route takes ownership of it.
    if (items.isEmpty() || !navigator) return;
    auto *state = new MediaViewerState(std::move(items), initialIndex);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("MediaViewer");
    routeSpec.properties.insert(QStringLiteral("viewer"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = QStringLiteral("site-photo-viewer");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.86f);
    routeSpec.ownedState = state;
    navigator->push(std::move(routeSpec));
}

void openPhotoViewer(const QStringList &references, int initialIndex) {
    QList<MediaViewItem> items;
    for (const QString &reference : references)
        items.append(MediaViewItem{reference});
    openMediaViewer(std::move(items), initialIndex);
}

// The text and bytes are taken by value because the coroutine can be suspended after the caller's
// own arguments are gone. Without a client the bytes already shown are opened; with no bytes at
// all no viewer opens and the result is false.
QCoro::Task<bool> openAvatarViewer(QString accessToken, HttpPelarvindeApi *api, QByteArray shown,
                                   QString mediaId) {
    std::optional<QByteArray> bytes = shown;
    if (api) bytes = co_await loadAvatarViewerBytes(*api, accessToken, mediaId, shown);
    if (!bytes || bytes->isEmpty()) co_return false;
    openMediaViewer(
        {MediaViewItem{mediaViewerUrl(QStringLiteral("image/jpeg"), bytes, std::nullopt, std::nullopt)}}, 0);
    co_return true;
}

// A share of the available height, but never less than the bar: 800 at 0.4 gives 320, while 100 at
// 0.4 gives 40 and is raised to 56. An infinite or NaN height has no share to take and gets the
// fixed one.
double heroOpenHeight(double available, double fraction) {
    if (!std::isfinite(available)) return heroUnbounded;
    return std::max(heroBar, available * fraction);
}

double heroOpenness(double collapsed, double openHeight) {
    // Keeps the divisor below positive. With an open height of 256 the hero can collapse by 200,
    // so 50 collapsed leaves an openness of 0.75.
    if (openHeight <= heroBar) return 0;
    return std::clamp(1.0 - collapsed / (openHeight - heroBar), 0.0, 1.0);
}

// The curve starts flat and steepens, so the fade lags behind the openness: half open gives less
// than half the fade. It is built once and shared by later calls.
double heroFade(double openness) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(openness, 0.0, 1.0));
}

QString photoFrameMediaId(const QString &url) {
    // The first run of the segments "media", an id and "content…" before any query.
    const QStringList parts = url.section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'));
    // Starting at 1 means something must stand before "media", if only the empty part of a leading
    // slash: "/media/42/content?x=1" gives "42", while "media/42/content" gives nothing.
    for (qsizetype i = 1; i + 2 < parts.size(); ++i)
        if (parts.at(i) == QLatin1String("media") && !parts.at(i + 1).isEmpty() &&
            parts.at(i + 2).startsWith(QLatin1String("content")))
            return parts.at(i + 1);
    return QString();
}

void HeroCollapse::setAvailable(double available) {
    if (available == m_available) return;
    m_available = available;
    Q_EMIT changed();
}

void HeroCollapse::setFraction(double fraction) {
    if (fraction == m_fraction) return;
    m_fraction = fraction;
    Q_EMIT changed();
}

void HeroCollapse::setCollapsed(double collapsed) {
    if (collapsed == m_collapsed) return;
    m_collapsed = collapsed;
    Q_EMIT changed();
}

double HeroCollapse::openHeight() const {
    // A height of 0 or less counts as not known yet and is passed on as infinite, which selects
    // the fixed height.
    return ::heroOpenHeight(m_available > 0 ? m_available : std::numeric_limits<double>::infinity(), m_fraction);
}

void MediaAvatarState::setMediaId(const QString &mediaId) {
    // m_set lets the first call through even when its id is empty and so equals the initial one.
    if (m_set && mediaId == m_mediaId) return;
    m_set = true;
    m_mediaId = mediaId;
    Q_EMIT mediaIdChanged();
    // The picture of the id before goes with it; a look-up still running for it counts no more.
    if (!m_bytes.isEmpty()) {
        m_bytes.clear();
        Q_EMIT bytesChanged();
    }
    // Done before the cache is asked: a hit returns without a fetch, and a slower earlier answer
    // must not replace it.
    const Ticket superseded = beginLoad();
    Q_UNUSED(superseded);
    if (const auto cached = avatarCache().get(mediaId)) {
        m_bytes = *cached;
        Q_EMIT bytesChanged();
        return;
    }
    if (mediaId.isEmpty()) return;
    const MediaViewsContext &context = mediaViewsContext();
    HttpPelarvindeApi *api = context.api ? context.api() : nullptr;
    const QString token = context.accessToken ? context.accessToken() : QString();
    if (!api || token.isEmpty()) return;
    runDetached(fetch(*api, token, mediaId), "an avatar's photo");
}

QCoro::Task<bool> MediaAvatarState::fetch(HttpPelarvindeApi &api, QString token, QString mediaId) {
    return ScreenState::load<std::optional<QByteArray>>(
        loadAvatarBytes(api, std::move(token), std::move(mediaId)), [this](std::optional<QByteArray> bytes) {
            // The bytes were cleared when the id was set, so an empty answer changes nothing and
            // needs no signal.
            if (!bytes || bytes->isEmpty()) return;
            m_bytes = std::move(*bytes);
            Q_EMIT bytesChanged();
        });
}

PhotoFrameState::PhotoFrameState(QObject *parent)
    : ScreenState(parent) {
    // A failed fetch shows in errorText, so that change is passed on under the signal the views
    // follow.
    connect(this, &ScreenState::errorTextChanged, this, &PhotoFrameState::changed);
}

void PhotoFrameState::setPhotoUrl(const QString &url, const QString &variant) {
    const QString trimmed = url.trimmed();
    // Compared after trimming, so an address that differs only in outer spaces does not load
    // again.
    if (m_set && trimmed == m_url && variant == m_variant) return;
    m_set = true;
    m_url = trimmed;
    m_variant = variant;
    m_bytes.clear();
    m_useUrl = false;
    const QString mediaId = photoFrameMediaId(trimmed);
    const MediaViewsContext &context = mediaViewsContext();
    HttpPelarvindeApi *api = context.api ? context.api() : nullptr;
    const QString token = context.accessToken ? context.accessToken() : QString();
    // Only an address with a media id in it is fetched, and only with a client and a token;
    // otherwise the view loads the address itself. An empty address leaves neither bytes nor an
    // address to use.
    if (!trimmed.isEmpty() && !mediaId.isEmpty() && api && !token.isEmpty()) {
        runDetached(fetch(*api, token, mediaId), "a service photo");
    } else {
        // The answer for an earlier address is dropped.
        (void)beginLoad();
        m_useUrl = !trimmed.isEmpty();
    }
    Q_EMIT changed();
}

QCoro::Task<bool> PhotoFrameState::fetch(HttpPelarvindeApi &api, QString token, QString mediaId) {
    return load<std::optional<QByteArray>>(
        api.getMediaBytes(std::move(token), std::move(mediaId), m_variant),
        [this](std::optional<QByteArray> bytes) {
            // No bytes from the service means the view tries the address itself.
            if (bytes && !bytes->isEmpty())
                m_bytes = std::move(*bytes);
            else
                m_useUrl = true;
            Q_EMIT changed();
        });
}

// Sorts a reference by its prefix into a kind and a source for the view. "asset:img/a.png" and
// "asset::/img/a.png" both become "qrc:/img/a.png"; a reference with none of the prefixes is
// treated as an address.
QVariantMap MediaViews::photo(const QString &reference) const {
    const auto result = [](const char *kind, const QString &source = QString()) {
        return QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                           {QStringLiteral("source"), source}};
    };
    if (reference.startsWith(QLatin1String("placeholder:"))) return result("placeholder");
    if (reference.startsWith(QLatin1String("asset:"))) {
        const QString path = reference.mid(6);
        return result("image", path.startsWith(QLatin1Char(':')) ? QStringLiteral("qrc") + path
                                                                 : QStringLiteral("qrc:/") + path);
    }
    if (reference.startsWith(QLatin1String("data:"))) {
        const qsizetype comma = reference.indexOf(QLatin1Char(','));
        if (comma <= 0) return result("broken");
        // Decoded only to find out whether the payload is whole; the view is given the reference
        // itself.
        const auto decoded = QByteArray::fromBase64Encoding(reference.mid(comma + 1).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty()) return result("broken");
        return result("image", reference);
    }
    return result("image", resolvedUrl(reference));
}

QString MediaViews::bytesSource(const QByteArray &bytes) const {
    if (bytes.isEmpty()) return QString();
    const auto sniffed = sniffMedia(bytes);
    // Bytes that are not recognised, or not as an image, are labelled JPEG, so the source still
    // names an image type.
    const QString type = sniffed && sniffed->contentType.startsWith(QLatin1String("image/"))
                             ? sniffed->contentType
                             : QStringLiteral("image/jpeg");
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

QStringList MediaViews::remoteCandidates(const QString &url) const {
    return remoteImageFallbacks(url);
}

// Falls back to the given text when it cannot be resolved, where remoteAddress gives an empty
// string instead.
QString MediaViews::resolvedUrl(const QString &url) const {
    return resolveRemoteUrl(url).value_or(url);
}

QString MediaViews::remoteAddress(const QString &url) const {
    return resolveRemoteUrl(url).value_or(QString());
}

QString MediaViews::initial(const QString &name) const {
    return avatarInitial(name);
}

QString MediaViews::avatarKey(const QByteArray &bytes, const QString &name) const {
    // Returns early also because front and back need at least one byte.
    if (bytes.isEmpty()) return QStringLiteral("initial-") + avatarInitial(name);
    // Takes in the length and the two end bytes, so the cost does not grow with the picture; equal
    // keys do not prove equal pictures. The fixed seed keeps the key of the same bytes the same.
    const size_t hash = qHashMulti(0, bytes.size(), int(uchar(bytes.front())), int(uchar(bytes.back())));
    return QStringLiteral("photo-") + QString::number(hash, 16);
}

LibraryThumbState *MediaViews::newLibraryThumb(QObject *owner) const {
    const MediaViewsContext &context = mediaViewsContext();
    HttpPelarvindeApi *api = context.api ? context.api() : nullptr;
    // The function is copied, not its answer, because the context is a reference to a slot whose
    // content can be swapped.
    auto token = context.accessToken;
    LibraryThumbState::Fetch fetch;
    if (api)
        fetch = LibraryThumbState::clientFetch(*api, token);
    else
        fetch = [](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    auto *state = new LibraryThumbState(std::move(fetch), owner);
    // The token function is called only when there is a client and the function is set.
    state->setHasAccessToken(api && token && !token().isEmpty());
    return state;
}

MediaAvatarState *MediaViews::newAvatar(QObject *owner) const {
    return new MediaAvatarState(owner);
}

PhotoFrameState *MediaViews::newPhotoFrame(QObject *owner) const {
    return new PhotoFrameState(owner);
}

bool MediaViews::hasAccessToken() const {
    const MediaViewsContext &context = mediaViewsContext();
    return context.accessToken && !context.accessToken().isEmpty();
}

// Runs detached, so whether a viewer opened is not reported to the view.
void MediaViews::openAvatar(const QByteArray &shown, const QString &mediaId) const {
    const MediaViewsContext &context = mediaViewsContext();
    HttpPelarvindeApi *api = context.api ? context.api() : nullptr;
    runDetached(
        openAvatarViewer(context.accessToken ? context.accessToken() : QString(), api, shown, mediaId),
        "the avatar viewer");
}
