/*
 * Keeps the state of a page about one trip moment, a dive or a surface moment: its media, dive
 * profiles, rating, reactions and comments. Loads and user actions run as detached coroutines that
 * write their results into members; rebuild() then copies media and comments into the two keyed
 * models and emits changed(). Because the page can close during a wait, service calls are wrapped
 * in act(), load(), whileOpen() or a ticket. start() sets off the first loads, and closeWithTrue()
 * can close the page only once setRoute() has supplied its route.
 */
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

namespace {

// The dive's rating, or the one already shown when the dive cannot be read.
QCoro::Task<std::optional<qint64>> tripDiveRating(HttpPelarvindeApi *api, QString token, QString diveId,
                                                  std::optional<qint64> shown) {
    // Works only on its own copies of the arguments, so nothing of the page is touched during the
    // wait. A dive that is read but has no rating gives an empty result, not `shown`.
    try {
        const DiveDetail record = co_await api->getDive(token, diveId);
        co_return record.rating;
    } catch (...) {
        co_return shown;
    }
}

} // namespace

// The reaction and both counts are seeded from m_moment, not from the parameter, which has been
// moved from by then; m_moment must stay declared before them. They stand until loadSocial()
// brings newer ones. The role names given to the models must match the map keys that rebuild()
// writes.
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

// The first rebuild() fills the models from what is already held, before any reply. The three
// loads are independent: a failure in one does not stop the others.
void TripMomentPageState::start() {
    rebuild();
    runDetached(loadMedia(), "trip moment media");
    runDetached(loadPeek(), "trip moment peek");
    runDetached(loadSocial(), "trip moment social");
}

// An unset session, a missing token and an empty one all come out as nullopt, so callers need a
// single test for "not signed in".
std::optional<QString> TripMomentPageState::token() const {
    if (!m_services.session) return std::nullopt;
    const auto t = m_services.session().accessToken;
    if (!t || t->isEmpty()) return std::nullopt;
    return t;
}

void TripMomentPageState::snack(const QString &text) const {
    if (m_services.snack) m_services.snack(text);
}

// For actions whose failure leaves the page as it was: the message passes by as a snack instead of
// staying in the page. Callers that raised a busy flag add `afterFailure` to lower it.
ScreenState::RunStyle TripMomentPageState::snackStyle(const char *failureKey) {
    // Called only while the page is open.
    return RunStyle{false, failureKey, [this](const QString &text) { snack(text); }};
}

QString TripMomentPageState::title() const {
    const QString label = m_moment.label();
    if (!label.isEmpty()) return label;
    return isDive() ? l10n::t("tripMomentDive") : l10n::t("tripMomentSurface");
}

// The place is left out when missing or blank, and joining the parts then leaves no stray
// separator: with a place the line reads "place · time", without one just the time.
QString TripMomentPageState::infoLine() const {
    QStringList parts;
    const QString place = m_moment.place.value_or(QString()).trimmed();
    if (!place.isEmpty()) parts << place;
    parts << formatDateTime(QDateTime::fromMSecsSinceEpoch(m_moment.occurredAt.msecs()));
    return parts.join(QStringLiteral(" · "));
}

void TripMomentPageState::setDraft(const QString &text) {
    if (text == m_draft) return;
    // Cut to 2000 UTF-16 units. The test above compares the uncut text, so typing a 2001st
    // character onto a full draft leaves the draft unchanged but still emits draftChanged().
    m_draft = text.left(2000);
    Q_EMIT draftChanged();
}

// Must follow each change to m_media or m_comments, since the models hold copies; it also emits
// changed() for the state kept outside them, such as the busy flags and counts.
void TripMomentPageState::rebuild() {
    QList<QVariantMap> media;
    for (int i = 0; i < m_media.size(); ++i) {
        const DiveMediaItem &m = m_media[i];
        // The position is part of the key, so a media id that occurs twice still gives two
        // distinct rows, such as "a:0" and "a:1". An item that moves in the list therefore gets a
        // new key.
        media << QVariantMap{{QStringLiteral("key"), m.id + QLatin1Char(':') + QString::number(i)},
                             {QStringLiteral("index"), i},
                             {QStringLiteral("mediaId"), m.id},
                             {QStringLiteral("contentType"), m.contentType},
                             {QStringLiteral("isVideo"), m.contentType.startsWith(QLatin1String("video/"))},
                             {QStringLiteral("bytes"), m.previewBytes ? QVariant(*m.previewBytes) : QVariant()}};
    }
    m_mediaModel->setRows(media);
    QList<QVariantMap> comments;
    // A comment can be deleted by its writer, and in a trip that is not shared every comment can
    // be.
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
    // A dive's media are listed under the dive's own id, not the moment's; a surface moment's are
    // listed under the moment id.
    const QString entity = isDive() ? diveId() : m_moment.id;
    const QString type = isDive() ? QStringLiteral("dive") : QStringLiteral("trip_moment");
    QCoro::Task<QList<DiveMediaItem>> listing = m_services.api->listEntityMedia(*t, entity, type);
    std::function<void(QList<DiveMediaItem>)> take = [this](QList<DiveMediaItem> media) { m_media = std::move(media); };
    // The photos' own line says why they are missing; the cover may still stand in.
    RunStyle inPlace{false, "errMediaLoad", [this](const QString &text) { m_mediaError = text; }};
    QCoro::Task<bool> listed = act(std::move(listing), std::move(take), std::move(inPlace));
    // An empty result means the page closed. A failed listing still has a value, false, and goes
    // on, so that the loading flag drops and the cover gets its chance.
    if (!(co_await whileOpen(std::move(listed))).has_value()) co_return;
    m_mediaLoading = false;
    rebuild();
    if (m_media.isEmpty()) co_await fallbackCover();
}

// Puts a single image item in place of an empty media list. It does nothing when the moment has
// neither a cover address nor a photo count above zero.
QCoro::Task<> TripMomentPageState::fallbackCover() {
    if (!m_media.isEmpty()) co_return;
    const QString cover = m_moment.coverUrl.value_or(QString()).trimmed();
    if (cover.isEmpty() && m_moment.photoCount <= 0) co_return;
    const auto mediaId = tripCoverMediaId(cover);
    // Taken before the wait and tested after it, before any member is written.
    const Ticket ticket = beginAction();
    std::optional<QByteArray> bytes;
    // Bytes are fetched only when signed in and when the cover address yields a media id. A failed
    // fetch is swallowed: the item is still made, without preview bytes but with the cover address
    // if there is one.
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
    // Held locally until the rating is in too, so that profiles and rating reach the page together
    // in one rebuild. `take` writes here by reference, so this must outlive the act() call awaited
    // below.
    QList<DiveProfile> profiles;
    QCoro::Task<QList<DiveProfile>> listing = api->listDiveProfiles(*t, dive);
    // Without its profiles the dive shows no preview, and says nothing.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    std::function<void(QList<DiveProfile>)> take = [&profiles](QList<DiveProfile> found) { profiles = std::move(found); };
    if (!co_await act(std::move(listing), std::move(take), std::move(quiet))) co_return;
    QCoro::Task<std::optional<qint64>> rating = tripDiveRating(api, *t, dive, m_rating);
    // Two layers: the outer optional is empty when the page closed, the inner one when the dive
    // has no rating. Only the outer one stops the update.
    const std::optional<std::optional<qint64>> rated = co_await whileOpen(std::move(rating));
    if (!rated) co_return;
    m_profiles = std::move(profiles);
    m_rating = *rated;
    rebuild();
}

QCoro::Task<> TripMomentPageState::loadSocial() {
    const auto t = token();
    if (!t) {
        m_socialLoading = false;
        rebuild();
        co_return;
    }
    m_socialLoading = true;
    m_socialError.clear();
    rebuild();
    QCoro::Task<TripMomentSocial> fetching =
        m_services.api->getTripMomentSocial(*t, m_trip.id, m_moment.kind, m_moment.id);
    std::function<void(TripMomentSocial)> take = [this](TripMomentSocial social) {
        m_socialLoading = false;
        // A full load is the authority on comments, so an empty list clears those shown.
        takeSocial(social, false);
        rebuild();
    };
    // The newest load wins; its failure shows where the comments would.
    RunStyle inPlace{false, "errTripMomentSocial", [this](const QString &text) {
                         m_socialLoading = false;
                         m_socialError = text;
                         rebuild();
                     }};
    (void)co_await load(m_socialLane, std::move(fetching), std::move(take), std::move(inPlace));
}

// Holds the page only weakly, so it may be started for a page that is already destroyed or closed
// and then does nothing.
QCoro::Task<> TripMomentPageState::refreshOf(QPointer<TripMomentPageState> page) {
    if (!page || page->isClosed()) co_return;
    co_await page->loadSocial();
}

// With `keepCommentsWhenEmpty`, a reply without comments leaves the shown ones alone: three shown
// and none in the reply stay three, while two in the reply replace them. The reaction and counts
// are taken either way.
void TripMomentPageState::takeSocial(const TripMomentSocial &social, bool keepCommentsWhenEmpty) {
    m_viewerReaction = social.viewerReaction;
    m_hearts = social.heartCount();
    m_thumbs = social.thumbCount();
    if (!keepCommentsWhenEmpty || !social.comments.isEmpty()) m_comments = social.comments;
}

void TripMomentPageState::toggleReaction(const QString &kind) {
    // m_reacting lets one reaction through at a time; taps made before the reply are dropped, not
    // queued.
    if (m_reacting || !token()) return;
    runDetached(runReaction(kind), "trip moment reaction");
}

QCoro::Task<> TripMomentPageState::runReaction(QString kind) {
    m_reacting = true;
    rebuild();
    // Choosing the reaction already set sends nullopt, which takes it back; a different kind
    // replaces it.
    const std::optional<QString> next = m_viewerReaction == kind ? std::nullopt : std::optional<QString>(kind);
    const QString signedIn = token().value_or(QString());
    QCoro::Task<TripMomentSocial> putting =
        m_services.api->putTripMomentReaction(signedIn, m_trip.id, m_moment.kind, m_moment.id, next);
    // Shared by success and failure, since either must lower the flag or toggleReaction() would
    // refuse every later tap.
    const auto ended = [this] {
        m_reacting = false;
        rebuild();
    };
    std::function<void(TripMomentSocial)> take = [this, ended](TripMomentSocial social) {
        takeSocial(social, true);
        ended();
    };
    RunStyle style = snackStyle("errTripMomentSocial");
    style.afterFailure = ended;
    (void)co_await act(std::move(putting), std::move(take), std::move(style));
}

void TripMomentPageState::sendComment() {
    const QString text = m_draft.trimmed();
    if (text.isEmpty() || m_sending || !token()) return;
    runDetached(runSend(text), "trip moment comment");
}

QCoro::Task<> TripMomentPageState::runSend(QString text) {
    m_sending = true;
    rebuild();
    const QString signedIn = token().value_or(QString());
    QCoro::Task<TripMomentComment> sending =
        m_services.api->createTripMomentComment(signedIn, m_trip.id, m_moment.kind, m_moment.id, text);
    const auto ended = [this] {
        m_sending = false;
        rebuild();
    };
    // The draft is cleared only once the service has returned the stored comment, so after a
    // failed send the text is still there to try again. The returned comment is appended without
    // reloading the list.
    std::function<void(TripMomentComment)> take = [this, ended](TripMomentComment comment) {
        m_comments << comment;
        m_draft.clear();
        Q_EMIT draftChanged();
        ended();
    };
    RunStyle style = snackStyle("errTripMomentSocial");
    style.afterFailure = ended;
    (void)co_await act(std::move(sending), std::move(take), std::move(style));
}

void TripMomentPageState::deleteComment(const QString &commentId) {
    if (!token()) return;
    runDetached(runDeleteComment(commentId), "trip moment comment delete");
}

QCoro::Task<> TripMomentPageState::runDeleteComment(QString commentId) {
    const QString signedIn = token().value_or(QString());
    QCoro::Task<> deleting =
        m_services.api->deleteTripMomentComment(signedIn, m_trip.id, m_moment.kind, m_moment.id, commentId);
    // Runs only after the service accepted the deletion; until then, and after a failure, the
    // comment stays in the list.
    std::function<void()> drop = [this, commentId] {
        m_comments.removeIf([&](const TripMomentComment &c) { return c.id == commentId; });
        rebuild();
    };
    (void)co_await act(std::move(deleting), std::move(drop), snackStyle("errTripMomentSocial"));
}

// Items keep the order of m_media, so a row's "index" from the media model points at the same item
// here.
void TripMomentPageState::openViewer(int index) {
    QList<MediaViewItem> items;
    for (const DiveMediaItem &m : m_media) {
        MediaViewItem item;
        // An item's own address comes first. Without one, the address stays empty if preview bytes
        // can be shown, and otherwise becomes "placeholder:" plus the media id.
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
    QCoro::Task<bool> opening = m_services.openDive(diveId(), m_trip.shared);
    // Only the page still being open is tested; the opener's own true or false is ignored, so
    // either answer closes this page with true.
    if ((co_await whileOpen(std::move(opening))).has_value()) closeWithTrue();
}

void TripMomentPageState::editSurface() {
    if (!canEditSurface() || !m_services.openSurfaceEditor) return;
    runDetached(runEdit(), "trip moment edit");
}

QCoro::Task<> TripMomentPageState::runEdit() {
    TripSurfaceOpening opening;
    opening.trip = m_trip;
    opening.existing = m_moment;
    QCoro::Task<std::optional<TripMoment>> editing = m_services.openSurfaceEditor(opening);
    const std::optional<std::optional<TripMoment>> saved = co_await whileOpen(std::move(editing));
    // The first test is for a page that closed meanwhile, the second for an editor that returned
    // no moment; in both cases nothing changes.
    if (!saved || !*saved) co_return;
    // Replaced before the reload, because loadMedia() and the cover fallback read the id, cover
    // and photo count from m_moment.
    m_moment = **saved;
    QCoro::Task<> reloading = loadMedia();
    if (co_await whileOpen(std::move(reloading))) closeWithTrue();
}

void TripMomentPageState::deleteSurface() {
    if (!canEditSurface() || !token()) return;
    runDetached(runDelete(), "trip moment delete");
}

QCoro::Task<> TripMomentPageState::runDelete() {
    if (!m_services.confirmDeleteSurface) co_return;
    QCoro::Task<bool> asking = m_services.confirmDeleteSurface();
    const std::optional<bool> yes = co_await whileOpen(std::move(asking));
    if (!yes || !*yes) co_return;
    // Read after the question, which may stay open for long, so that the request carries the token
    // current at the time of the answer.
    const QString signedIn = token().value_or(QString());
    QCoro::Task<> deleting = m_services.api->deleteSurfaceMoment(signedIn, m_trip.id, m_moment.id);
    std::function<void()> leave = [this] { closeWithTrue(); };
    // A refused delete leaves the moment and the page; the user hears why.
    (void)co_await act(std::move(deleting), std::move(leave), snackStyle("errTripMomentSave"));
}
