#include "features/trips/tripmomentpagestate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "features/trips/tripdays.h"
#include "l10n/uicopy.h"
#include "media/mediaview.h"
#include "platform/detached.h"
#include "root/keyedlistmodel.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/navigatorroute.h"

TripMomentPageState::TripMomentPageState(TripServices services, TripMoment moment, CatalogGroup trip, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_moment(std::move(moment))
    , m_trip(std::move(trip))
    , m_viewerReaction(m_moment.viewerReaction)
    , m_hearts(m_moment.heartCount)
    , m_thumbs(m_moment.thumbCount)
    , m_mediaModel(new KeyedListModel("key", {"key", "index", "mediaId", "contentType", "isVideo", "bytes"}, this))
    , m_commentModel(new KeyedListModel("commentId", {"commentId", "author", "body", "canDelete"}, this)) {
    setFailureKey("errTripMomentSocial");
}

TripMomentPageState::~TripMomentPageState() = default;

void TripMomentPageState::setRoute(NavigatorRoute *route) {
    m_route = route;
}

void TripMomentPageState::start() {
    rebuild();
    runDetached(loadMedia(), "trip moment media");
    runDetached(loadPeek(), "trip moment peek");
    runDetached(loadSocial(), "trip moment social");
}

std::optional<QString> TripMomentPageState::token() const {
    if (!m_services.session) return std::nullopt;
    const auto t = m_services.session().accessToken;
    if (!t || t->isEmpty()) return std::nullopt;
    return t;
}

void TripMomentPageState::snack(const QString &text) const {
    if (m_services.snack) m_services.snack(text);
}

QString TripMomentPageState::title() const {
    const QString label = m_moment.label();
    if (!label.isEmpty()) return label;
    return isDive() ? l10n::t("tripMomentDive") : l10n::t("tripMomentSurface");
}

QString TripMomentPageState::infoLine() const {
    QStringList parts;
    const QString place = m_moment.place.value_or(QString()).trimmed();
    if (!place.isEmpty()) parts << place;
    parts << formatDateTime(QDateTime::fromMSecsSinceEpoch(m_moment.occurredAt.msecs()));
    return parts.join(QStringLiteral(" · "));
}

void TripMomentPageState::setDraft(const QString &text) {
    if (text == m_draft) return;
    m_draft = text.left(2000);
    Q_EMIT draftChanged();
}

void TripMomentPageState::rebuild() {
    QList<QVariantMap> media;
    for (int i = 0; i < m_media.size(); ++i) {
        const DiveMediaItem &m = m_media[i];
        media << QVariantMap{{QStringLiteral("key"), m.id + QLatin1Char(':') + QString::number(i)},
                             {QStringLiteral("index"), i},
                             {QStringLiteral("mediaId"), m.id},
                             {QStringLiteral("contentType"), m.contentType},
                             {QStringLiteral("isVideo"), m.contentType.startsWith(QLatin1String("video/"))},
                             {QStringLiteral("bytes"), m.previewBytes ? QVariant(*m.previewBytes) : QVariant()}};
    }
    m_mediaModel->setRows(media);
    QList<QVariantMap> comments;
    for (const TripMomentComment &c : m_comments)
        comments << QVariantMap{{QStringLiteral("commentId"), c.id},
                                {QStringLiteral("author"), c.authorName.isEmpty() ? QStringLiteral("—") : c.authorName},
                                {QStringLiteral("body"), c.body},
                                {QStringLiteral("canDelete"), c.mine || !m_trip.shared}};
    m_commentModel->setRows(comments);
    Q_EMIT changed();
}

QCoro::Task<> TripMomentPageState::loadMedia() {
    const auto t = token();
    if (!t) {
        m_mediaLoading = false;
        rebuild();
        co_return;
    }
    m_mediaError.clear();
    rebuild();
    const Ticket ticket = beginAction();
    const QString entity = isDive() ? diveId() : m_moment.id;
    const QString type = isDive() ? QStringLiteral("dive") : QStringLiteral("trip_moment");
    try {
        QList<DiveMediaItem> media = co_await m_services.api->listEntityMedia(*t, entity, type);
        if (!ticket) co_return;
        m_media = std::move(media);
        m_mediaLoading = false;
    } catch (...) {
        if (!ticket) co_return;
        m_mediaLoading = false;
        m_mediaError = describeFailure(std::current_exception(), "errMediaLoad");
    }
    rebuild();
    if (m_media.isEmpty()) co_await fallbackCover();
}

QCoro::Task<> TripMomentPageState::fallbackCover() {
    if (!m_media.isEmpty()) co_return;
    const QString cover = m_moment.coverUrl.value_or(QString()).trimmed();
    if (cover.isEmpty() && m_moment.photoCount <= 0) co_return;
    const auto mediaId = tripCoverMediaId(cover);
    const Ticket ticket = beginAction();
    std::optional<QByteArray> bytes;
    if (const auto t = token(); t && mediaId) {
        try {
            bytes = co_await m_services.api->getMediaBytes(*t, *mediaId, QStringLiteral("thumb"));
        } catch (...) {
        }
    }
    if (!ticket) co_return;
    DiveMediaItem item;
    item.id = mediaId.value_or(QStringLiteral("cover"));
    item.contentType = QStringLiteral("image/jpeg");
    item.scanStatus = QStringLiteral("clean");
    if (!cover.isEmpty()) item.url = cover;
    item.previewBytes = bytes;
    m_media.clear();
    m_media << item;
    rebuild();
}

void TripMomentPageState::retryMedia() {
    runDetached(loadMedia(), "trip moment media");
}

QCoro::Task<> TripMomentPageState::loadPeek() {
    const auto t = token();
    if (!isDive() || !t) co_return;
    // Taken before the waits: the page may close, and go, while they run.
    HttpPelarvindeApi *api = m_services.api;
    const QString dive = diveId();
    const Ticket ticket = beginAction();
    QList<DiveProfile> profiles;
    try {
        profiles = co_await api->listDiveProfiles(*t, dive);
    } catch (...) {
        co_return;
    }
    if (!ticket) co_return;
    std::optional<qint64> rating = m_rating;
    try {
        const DiveDetail record = co_await api->getDive(*t, dive);
        rating = record.rating;
    } catch (...) {
    }
    if (!ticket) co_return;
    m_profiles = std::move(profiles);
    m_rating = rating;
    rebuild();
}

QCoro::Task<> TripMomentPageState::loadSocial() {
    const auto t = token();
    if (!t) {
        m_socialLoading = false;
        rebuild();
        co_return;
    }
    const Ticket ticket = beginLoad(m_socialLane);
    m_socialLoading = true;
    m_socialError.clear();
    rebuild();
    try {
        const TripMomentSocial social =
            co_await m_services.api->getTripMomentSocial(*t, m_trip.id, m_moment.kind, m_moment.id);
        if (!ticket) co_return;
        m_socialLoading = false;
        takeSocial(social, false);
    } catch (...) {
        if (!ticket) co_return;
        m_socialLoading = false;
        m_socialError = describeFailure(std::current_exception(), "errTripMomentSocial");
    }
    rebuild();
}

QCoro::Task<> TripMomentPageState::refreshOf(QPointer<TripMomentPageState> page) {
    if (!page || page->isClosed()) co_return;
    co_await page->loadSocial();
}

void TripMomentPageState::takeSocial(const TripMomentSocial &social, bool keepCommentsWhenEmpty) {
    m_viewerReaction = social.viewerReaction;
    m_hearts = social.heartCount();
    m_thumbs = social.thumbCount();
    if (!keepCommentsWhenEmpty || !social.comments.isEmpty()) m_comments = social.comments;
}

void TripMomentPageState::toggleReaction(const QString &kind) {
    if (m_reacting || !token()) return;
    runDetached(runReaction(kind), "trip moment reaction");
}

QCoro::Task<> TripMomentPageState::runReaction(QString kind) {
    m_reacting = true;
    rebuild();
    const std::optional<QString> next = m_viewerReaction == kind ? std::nullopt : std::optional<QString>(kind);
    const Ticket ticket = beginAction();
    try {
        const QString signedIn = token().value_or(QString());
        const TripMomentSocial social =
            co_await m_services.api->putTripMomentReaction(signedIn, m_trip.id, m_moment.kind, m_moment.id, next);
        if (!ticket) co_return;
        takeSocial(social, true);
    } catch (...) {
        if (!ticket) co_return;
        snack(describeFailure(std::current_exception(), "errTripMomentSocial"));
    }
    m_reacting = false;
    rebuild();
}

void TripMomentPageState::sendComment() {
    const QString text = m_draft.trimmed();
    if (text.isEmpty() || m_sending || !token()) return;
    runDetached(runSend(text), "trip moment comment");
}

QCoro::Task<> TripMomentPageState::runSend(QString text) {
    m_sending = true;
    rebuild();
    const Ticket ticket = beginAction();
    try {
        const QString signedIn = token().value_or(QString());
        const TripMomentComment comment =
            co_await m_services.api->createTripMomentComment(signedIn, m_trip.id, m_moment.kind, m_moment.id, text);
        if (!ticket) co_return;
        m_comments << comment;
        m_draft.clear();
        Q_EMIT draftChanged();
    } catch (...) {
        if (!ticket) co_return;
        snack(describeFailure(std::current_exception(), "errTripMomentSocial"));
    }
    m_sending = false;
    rebuild();
}

void TripMomentPageState::deleteComment(const QString &commentId) {
    if (!token()) return;
    runDetached(runDeleteComment(commentId), "trip moment comment delete");
}

QCoro::Task<> TripMomentPageState::runDeleteComment(QString commentId) {
    const Ticket ticket = beginAction();
    try {
        const QString signedIn = token().value_or(QString());
        co_await m_services.api->deleteTripMomentComment(signedIn, m_trip.id, m_moment.kind, m_moment.id, commentId);
        if (!ticket) co_return;
        m_comments.removeIf([&](const TripMomentComment &c) { return c.id == commentId; });
        rebuild();
    } catch (...) {
        if (ticket) snack(describeFailure(std::current_exception(), "errTripMomentSocial"));
    }
}

void TripMomentPageState::openViewer(int index) {
    QList<MediaViewItem> items;
    for (const DiveMediaItem &m : m_media) {
        MediaViewItem item;
        item.url = m.url.value_or(m.previewBytes ? QString() : QStringLiteral("placeholder:") + m.id);
        item.bytes = m.previewBytes;
        item.isVideo = m.contentType.startsWith(QLatin1String("video/"));
        item.mediaId = m.id;
        item.contentType = m.contentType;
        items << item;
    }
    openMediaViewer(items, index);
}

void TripMomentPageState::closeWithTrue() {
    if (m_route && m_route->isActive()) m_route->close(true);
}

void TripMomentPageState::openDive() {
    if (!isDive() || !m_services.openDive) return;
    runDetached(runOpenDive(), "trip moment dive");
}

QCoro::Task<> TripMomentPageState::runOpenDive() {
    const Ticket ticket = beginAction();
    co_await m_services.openDive(diveId(), m_trip.shared);
    if (ticket) closeWithTrue();
}

void TripMomentPageState::editSurface() {
    if (!canEditSurface() || !m_services.openSurfaceEditor) return;
    runDetached(runEdit(), "trip moment edit");
}

QCoro::Task<> TripMomentPageState::runEdit() {
    TripSurfaceOpening opening;
    opening.trip = m_trip;
    opening.existing = m_moment;
    const Ticket ticket = beginAction();
    const auto saved = co_await m_services.openSurfaceEditor(opening);
    if (!ticket || !saved) co_return;
    m_moment = *saved;
    co_await loadMedia();
    if (ticket) closeWithTrue();
}

void TripMomentPageState::deleteSurface() {
    if (!canEditSurface() || !token()) return;
    runDetached(runDelete(), "trip moment delete");
}

QCoro::Task<> TripMomentPageState::runDelete() {
    const Ticket ticket = beginAction();
    bool yes = false;
    if (m_services.confirmDeleteSurface) yes = co_await m_services.confirmDeleteSurface();
    if (!ticket || !yes) co_return;
    try {
        const QString signedIn = token().value_or(QString());
        co_await m_services.api->deleteSurfaceMoment(signedIn, m_trip.id, m_moment.id);
    } catch (...) {
        // The moment stays, and so does the page; the user hears why.
        if (ticket) snack(describeFailure(std::current_exception(), "errTripMomentSave"));
        co_return;
    }
    if (ticket) closeWithTrue();
}
