/*
 * Loads one dive into a shareable card, keeps the choices made on it and turns them into a live
 * preview, a PNG and a public link. Loading fills the view, photos and caption first, then asks
 * for thumbnails and the link. A choice updates its member and goes through refreshFace, which
 * feeds the preview and decodes a new backdrop when the bytes differ; pngInputs reads the same
 * members for sharing and saving. The working flag keeps picking, satellite fetching, sharing and
 * saving from overlapping. After each wait the page may be gone, so results pass whileOpen, a
 * ticket or act before they touch it.
 */
#include "features/story/storycardpagestate.h"

#include "api/httppelarvindeapi.h"
#include "api/media/withtimeout.h"
#include "api/records/apiexception.h"
#include "api/printjobs.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "media/mediashare.h"
#include "platform/clipboard.h"
#include "platform/detached.h"
#include "platform/filedialogs.h"
#include "platform/platformservices.h"
#include "print/printassets.h"
#include "print/printmaps.h"
#include "features/story/storysatellite.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

using l10n::t;

namespace {

// Stands among the media ids in m_reelShots as the satellite shot. globeInReel in the header
// spells the same literal, so the two must change together.
const QString storyGlobeShot = QStringLiteral("__globe__");
// load preselects at most two photos, which leaves one place free for a third photo or the globe.
constexpr int storyReelLimit = 3;

// Everything the load needs, copied out of the page beforehand, so the coroutine never reads page
// members while it is suspended. Only the api pointer is borrowed and has to outlive the load.
struct StoryLoadInputs {
    HttpPelarvindeApi *api = nullptr;
    QString token;
    QString diveId;
    QString language;
    QString diverName;
    std::chrono::milliseconds diveLimit{};
    std::chrono::milliseconds partLimit{};
};

// The whole result in one piece: the page takes it over only after the load succeeded, so a
// failure cannot leave half a card behind.
struct StoryLoaded {
    StoryCardView view;
    QList<DiveMediaItem> photos;
    std::optional<QByteArray> wordmark;
    std::optional<QByteArray> brand;
};

// Only the dive itself can make this fail. Media, sightings and profiles are each caught on their
// own and then stay empty. The requests run one after another, so with the default limits of 20
// and 12 seconds the limits add up to 20 + 3 × 12 = 56 seconds.
QCoro::Task<StoryLoaded> storyLoadCard(StoryLoadInputs in) {
    const DiveDetail dive = co_await withTimeout(in.api->getDive(in.token, in.diveId), in.diveLimit);
    QList<DiveMediaItem> media;
    try {
        media = co_await withTimeout(in.api->listDiveMedia(in.token, in.diveId), in.partLimit);
    } catch (...) {
        // A card without photos is still a card.
    }
    QList<DiveSighting> sightings;
    try {
        sightings = co_await withTimeout(in.api->listSightings(in.token, in.diveId), in.partLimit);
    } catch (...) {
        // Nor is a missing species a reason to fail.
    }
    QList<StoryDepthPoint> samples;
    try {
        QList<DiveProfile> profiles = co_await withTimeout(in.api->listDiveProfiles(in.token, in.diveId), in.partLimit);
        // Positions 2, 0, 1 become 0, 1, 2 and only the points of position 0 are charted. The
        // stable sort lets the service's order decide between equal positions.
        std::stable_sort(profiles.begin(), profiles.end(),
                         [](const DiveProfile &a, const DiveProfile &b) { return a.position < b.position; });
        if (!profiles.isEmpty())
            for (const DiveProfilePoint &point : profiles.first().points) samples << StoryDepthPoint{point.t, point.depthM};
    } catch (...) {
        // Without a profile the card has no chart.
    }
    StoryLoaded out;
    // Only the status "rejected" keeps an image out; one with any other scan status stays
    // available.
    for (const DiveMediaItem &item : media)
        if (item.isImage() && item.scanStatus != QLatin1String("rejected")) out.photos << item;
    StoryCardView &view = out.view;
    view.diveId = dive.id;
    view.number = dive.number;
    view.startedAt = dive.startedAt;
    // A site name of nothing but spaces counts as missing, and the title becomes the word for a
    // dive in the card's language.
    const QString site = dive.siteName.value_or(QString()).trimmed();
    view.title = site.isEmpty() ? UiCopy::translate(in.language, QStringLiteral("dive")) : site;
    view.maxDepthM = dive.maxDepthM;
    view.durationS = dive.durationS;
    // Only the first sighting names a species. The Dutch name goes before the English and the
    // scientific one, whatever the card's language is.
    if (!sightings.isEmpty()) {
        const TaxonHit &taxon = sightings.first().taxon;
        // A name that is there but blank still counts as the one chosen.
        const QString name = taxon.vernacularNl ? *taxon.vernacularNl
                             : taxon.vernacularEn ? *taxon.vernacularEn
                                                  : taxon.scientificName;
        // With a Dutch name of " " the card gets no species at all, even when a scientific name is
        // there, because the choice was made before this check.
        if (!name.trimmed().isEmpty()) view.taxonName = name.trimmed();
    }
    view.siteLatitude = dive.siteLatitude;
    view.siteLongitude = dive.siteLongitude;
    // One confirmed party member is enough; an empty party gives false.
    view.confirmed = std::any_of(dive.party.cbegin(), dive.party.cend(), [](const PartyMember &m) { return m.isConfirmed(); });
    view.diverName = in.diverName;
    view.buddyNames = storyBuddyNames(dive);
    view.locale = in.language;
    view.depthSamples = samples;
    out.wordmark = loadPrintWordmark();
    // This picture is the brand backdrop and also fills in while a chosen photo or satellite still
    // has no bytes.
    out.brand = loadPrintRaster(QStringLiteral("assets/print/reef_folio/cover-hero.jpg"));
    co_return out;
}

// Carries the picture inside the address itself, so no file or image provider is needed. Base64
// makes four characters of three bytes: 3000 bytes give 4000 characters after the prefix.
QString storyDataUrl(const QByteArray &bytes) {
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failure halfway leaves
// a file already at that path as it was.
bool storyWritePng(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write counts as a failure too, or a truncated picture would be committed.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

Json storyDepthJson(const QList<StoryDepthPoint> &points) {
    // Starting from an array makes an empty list go out as [] instead of null. A point at 60 and
    // 18.3 becomes {"t":60,"d":18.3}.
    Json out = Json::array();
    for (const StoryDepthPoint &p : points) out.push_back({{"t", p.t}, {"d", p.depthM}});
    return out;
}

// A picker that fails picked nothing.
QCoro::Task<QList<PickedImageFile>> storyPickedOrNone(std::function<QCoro::Task<QList<PickedImageFile>>()> pick,
                                                      QPointer<QObject> context) {
    // The picker is awaited inside the try, so an exception raised while its dialog is open ends
    // up in the catch as well.
    try {
        if (pick) co_return co_await pick();
        PickImagesOptions options;
        co_return co_await pickImages(context, options);
    } catch (...) {
        co_return QList<PickedImageFile>();
    }
}

// Draws the card and offers it to the share sheet, unless the page went meanwhile; whether
// it was shared.
QCoro::Task<bool> storyShare(QQmlEngine *engine, StoryCardPngInputs inputs, QString name, QString subject,
                             std::function<bool()> shown) {
    const QByteArray png = co_await buildStoryCardPng(engine, std::move(inputs));
    // Drawing takes a while and the page can close during it; without this check the share sheet
    // would open over another page.
    if (!shown()) co_return false;
    // An absent outcome compares unequal to Shared, so it counts as not shared.
    const std::optional<platform::ShareSheet::Outcome> outcome =
        co_await shareMediaBytes(png, QStringLiteral("image/png"), name, subject);
    co_return outcome == platform::ShareSheet::Outcome::Shared;
}

// Draws the card and writes it where the diver picks: whether the file was written, or none
// when nothing was picked.
QCoro::Task<std::optional<bool>> storySave(QQmlEngine *engine, StoryCardPngInputs inputs, QString name,
                                           std::function<bool()> shown) {
    const QByteArray png = co_await buildStoryCardPng(engine, std::move(inputs));
    // Checked before the dialog opens: a closed page, an empty drawing or a platform without file
    // dialogs all end as none, for which runSave shows no message.
    if (!shown() || png.isEmpty() || !platform::services().fileDialogs) co_return std::nullopt;
    platform::FileDialogs::SaveOptions options;
    options.title = t("storySaveAs");
    options.suggestedName = name;
    options.nameFilters = {QStringLiteral("PNG (*.png)")};
    options.directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QString path = co_await platform::fileDialogs().saveFile(options);
    // The page is asked again because it can close while the dialog is open; an empty path means
    // nothing was chosen.
    if (!shown() || path.isEmpty()) co_return std::nullopt;
    // "card" becomes "card.png" and "card.jpg" becomes "card.jpg.png", while "card.PNG" stays as
    // it is.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
    co_return storyWritePng(path, png);
}

} // namespace

// The face and the photo model are children of the page and go with it. fetchSatellite and
// language are called later without a check, so both get their default here; engine and pickPhoto
// may stay unset and are tested where they are used.
StoryCardPageState::StoryCardPageState(Deps deps, QObject *parent)
    : ScreenState(parent)
    , m_deps(std::move(deps))
    , m_face(new StoryCardFace(this))
    , m_photos(new KeyedListModel("rowId", {"rowId", "thumb", "selected", "picked"}, this)) {
    setFailureKey("errDiveLoad");
    if (!m_deps.fetchSatellite)
        m_deps.fetchSatellite = [](double lat, double lon, int w, int h) { return fetchStorySatellite(lat, lon, w, h); };
    if (!m_deps.language) m_deps.language = [] { return printLocaleTag(UiCopy::boundLanguage()); };
}

// Bound as a CONSTANT property, so QML is not told of changes: a value that depended on the page's
// state would go stale.
QVariantMap StoryCardPageState::measures() const {
    return {{QStringLiteral("thumb"), 64},         {QStringLiteral("thumb_radius"), 8},
            {QStringLiteral("strip"), 72},         {QStringLiteral("preview_max"), 420},
            {QStringLiteral("preview_radius"), 16}, {QStringLiteral("block_radius"), 16},
            {QStringLiteral("block_pad"), 12},      {QStringLiteral("bar_width"), 3},
            {QStringLiteral("bar_height"), 16},     {QStringLiteral("hint_size"), 12},
            {QStringLiteral("picked"), 2.4},       {QStringLiteral("unpicked"), 1},
            {QStringLiteral("wide_from"), 1100},    {QStringLiteral("side_width"), 460}};
}

// The casts matter: a format of 4 by 5 gives 0.8, where whole-number division would give 0.
double StoryCardPageState::previewRatio() const {
    const StoryAspectInfo info = storyAspectInfo(m_aspect);
    return double(info.width) / double(info.height);
}

// Without coordinates no still can ever arrive, so that case does not count as waiting.
bool StoryCardPageState::satellitePending() const {
    return m_backdrop == StoryCardBackdrop::satellite && !m_satelliteBytes && hasCoordinates();
}

QString StoryCardPageState::satelliteThumb() const {
    return m_satelliteBytes ? storyDataUrl(*m_satelliteBytes) : QString();
}

// While this is on, setBackdrop, selectDivePhoto, toggleReelShot, runShare and runSave return at
// once. Every path that turns it on must turn it off again, unless the page closed.
void StoryCardPageState::setWorking(bool on) {
    if (on == m_working) return;
    m_working = on;
    emit workingChanged();
}

// None means either that the brand backdrop is chosen or that the chosen picture has not arrived
// yet. Callers treat both alike and fall back to the brand picture.
std::optional<QByteArray> StoryCardPageState::chosenBackdropBytes() const {
    switch (m_backdrop) {
    case StoryCardBackdrop::divePhoto:
        return m_divePhotoBytes;
    case StoryCardBackdrop::custom:
        return m_customPhotoBytes;
    case StoryCardBackdrop::satellite:
        return m_satelliteBytes;
    case StoryCardBackdrop::brand:
        break;
    }
    return std::nullopt;
}

// The preview shows the same inputs as the PNG; the pictures are decoded once per change.
void StoryCardPageState::refreshFace() {
    StoryCardInputs in;
    in.view = m_view;
    in.aspect = m_aspect;
    in.kind = m_kind;
    // This is the last picture decoded. After a change the face keeps it until decodeBackdrop
    // finishes and calls back here.
    in.backdrop = m_backdropImage;
    in.wordmark = m_wordmarkImage;
    in.showPin = m_backdrop == StoryCardBackdrop::satellite;
    in.showName = m_showName;
    in.showBuddies = m_showBuddies;
    in.showProfile = m_showProfile;
    in.showNumber = m_showNumber;
    m_face->setInputs(std::move(in));
    emit cardChanged();
    const QByteArray wanted = chosenBackdropBytes().value_or(m_brandBytes.value_or(QByteArray()));
    // refreshFace and decodeBackdrop call each other. The round ends because decodeBackdrop
    // records the bytes it works on, so the second pass finds them equal and starts nothing.
    if (wanted != m_backdropImageOf) runDetached(decodeBackdrop(), "story card backdrop");
}

QCoro::Task<> StoryCardPageState::decodeBackdrop() {
    const QByteArray wanted = chosenBackdropBytes().value_or(m_brandBytes.value_or(QByteArray()));
    // Recorded before the wait, so that further refreshes with the same bytes do not start a
    // second decode.
    m_backdropImageOf = wanted;
    QCoro::Task<QImage> decoding = decodeStoryStill(wanted);
    const std::optional<QImage> image = co_await whileOpen(std::move(decoding));
    // A backdrop chosen meanwhile has its own decode under way.
    if (!image || m_backdropImageOf != wanted) co_return;
    m_backdropImage = *image;
    refreshFace();
}

// Makes the rows anew from the page's members. It has to run after a change to the selection, the
// backdrop, the reel or the thumbnails, as the rows do not follow those by themselves.
void StoryCardPageState::rebuildPhotos() {
    QList<QVariantMap> rows;
    for (const DiveMediaItem &item : m_media) {
        // The fetched photo goes first, then the preview that came with the media list, then the
        // thumbnail. With none of them the tile gets an empty address.
        QByteArray bytes = m_photoBytes.value(item.id);
        if (bytes.isEmpty() && item.previewBytes) bytes = *item.previewBytes;
        if (bytes.isEmpty()) bytes = m_thumbBytes.value(item.id);
        // A photo is marked as selected only while photos are the backdrop. Switching to satellite
        // removes the mark but keeps the id for a later return.
        rows << QVariantMap{{QStringLiteral("rowId"), item.id},
                            {QStringLiteral("thumb"), bytes.isEmpty() ? QString() : storyDataUrl(bytes)},
                            {QStringLiteral("selected"), m_backdrop == StoryCardBackdrop::divePhoto &&
                                                             m_selectedPhotoId == item.id},
                            {QStringLiteral("picked"), m_reelShots.contains(item.id)}};
    }
    m_photos->setRows(rows);
}

// For changes made by the page itself. captionRewritten goes out even when the text stayed the
// same, while setCaption, used for typing, never sends it and so leaves the cursor alone.
void StoryCardPageState::rewriteCaption(const QString &caption) {
    if (caption != m_caption) {
        m_caption = caption;
        emit captionChanged();
    }
    emit captionRewritten();
}

void StoryCardPageState::setCaption(const QString &caption) {
    // Stops the round between the text field and the property: the field writes back what it was
    // just given, and that ends here.
    if (caption == m_caption) return;
    m_caption = caption;
    emit captionChanged();
}

// Checks the login and the dive first, since neither can be mended by a request. Both early exits
// clear the loading flag themselves because they never reach the failure hook below.
QCoro::Task<> StoryCardPageState::load() {
    if (token().isEmpty()) {
        m_loading = false;
        emit loadingChanged();
        setErrorText(t("notLoggedIn"));
        co_return;
    }
    if (m_deps.diveId.isEmpty() || !m_deps.api) {
        m_loading = false;
        emit loadingChanged();
        setErrorText(t("errDiveLoad"));
        co_return;
    }
    StoryLoadInputs in;
    in.api = m_deps.api;
    in.token = token();
    in.diveId = m_deps.diveId;
    in.language = m_deps.language();
    in.diverName = m_deps.session.identityName();
    in.diveLimit = m_deps.diveTimeLimit;
    in.partLimit = m_deps.partTimeLimit;
    std::optional<StoryLoaded> loaded;
    QCoro::Task<StoryLoaded> loading = storyLoadCard(in);
    // Captures a local by reference, which holds because this coroutine awaits the load and its
    // frame lives until the result has been taken.
    std::function<void(StoryLoaded)> took = [&loaded](StoryLoaded value) { loaded = std::move(value); };
    RunStyle style{true, nullptr, {}};
    style.afterFailure = [this] {
        m_loading = false;
        emit loadingChanged();
    };
    // On failure nothing below runs, so a card loaded earlier keeps its state.
    if (!co_await ScreenState::load(std::move(loading), std::move(took), std::move(style))) co_return;
    m_view = loaded->view;
    // Loading again resets the kind, backdrop, profile switch, pictures, tags and reel. The format
    // and the switches for name, buddies and number keep what the diver chose.
    m_kind = StoryCardKind::story;
    m_showProfile = false;
    m_media = loaded->photos;
    // Selected although the brand backdrop is shown, so that switching to photos has one to show
    // straight away.
    m_selectedPhotoId = m_media.isEmpty() ? std::nullopt : std::optional<QString>(m_media.first().id);
    m_wordmarkBytes = loaded->wordmark;
    m_brandBytes = loaded->brand;
    m_backdrop = StoryCardBackdrop::brand;
    m_divePhotoBytes.reset();
    m_customPhotoBytes.reset();
    m_satelliteBytes.reset();
    m_photoBytes.clear();
    m_hashtags.clear();
    // The caption is built anew without tags, which is why the chosen hashtags are cleared along
    // with it.
    m_caption = buildStoryCaption(*m_view);
    m_linkActive = false;
    m_linkUrl.reset();
    m_linkAvailable = true;
    m_reelShots.clear();
    // Five photos give two shots, one photo gives one and none gives an empty reel.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, m_media.size()); ++i) m_reelShots << m_media.at(i).id;
    m_wordmarkImage = decodeStoryStillNow(m_wordmarkBytes);
    m_loading = false;
    emit loadingChanged();
    emit captionChanged();
    emit linkChanged();
    emit reelChanged();
    // Comes after the selection and the reel are set, because the rows copy both.
    rebuildPhotos();
    refreshFace();
    // Runs on its own, so slow thumbnails do not hold up the link.
    runDetached(fetchThumbs(), "story card thumbnails");
    // Has to follow the caption, since an active link is written into it.
    co_await loadLink();
}

// Photos the service sent without bytes get their small picture, one after another.
QCoro::Task<> StoryCardPageState::fetchThumbs() {
    // Copied because a reload can replace m_media during a wait, which would pull the list from
    // under the loop.
    const QList<DiveMediaItem> media = m_media;
    const QString accessToken = token();
    for (const DiveMediaItem &item : media) {
        if ((item.previewBytes && !item.previewBytes->isEmpty()) || accessToken.isEmpty()) continue;
        // A thumbnail that does not come leaves the tile with its placeholder.
        QCoro::Task<std::optional<QByteArray>> fetching =
            m_deps.api->getMediaBytesOrNone(accessToken, item.id, QStringLiteral("thumb"));
        // Two layers: the outer one is empty when the page is gone and ends the loop, the inner
        // one when this photo has no thumbnail and the next gets its turn.
        const std::optional<std::optional<QByteArray>> bytes = co_await whileOpen(std::move(fetching));
        if (!bytes) co_return;
        if (*bytes && !(*bytes)->isEmpty()) {
            m_thumbBytes.insert(item.id, **bytes);
            // Rebuilt after each picture, so the tiles fill one by one.
            rebuildPhotos();
        }
    }
}

QCoro::Task<> StoryCardPageState::loadLink() {
    // Taken before the request; an answer or error that comes when the ticket no longer holds is
    // dropped.
    const Ticket ticket = beginAction();
    try {
        const StoryCardLink link = co_await m_deps.api->getStoryCardLink(token(), m_deps.diveId);
        if (!ticket) co_return;
        m_linkAvailable = true;
        m_linkActive = link.active;
        m_linkUrl = link.url;
        emit linkChanged();
        // An inactive link stays out of the caption, even when the service sends its address.
        if (link.active && link.url && !link.url->isEmpty()) rewriteCaption(storyCaptionWithLink(m_caption, *link.url));
    } catch (const ApiException &error) {
        if (!ticket) co_return;
        // Only 404 says that this dive can have no link and hides the switch. After any other
        // status it stays.
        if (error.statusCode == 404) {
            m_linkAvailable = false;
            emit linkChanged();
        }
    } catch (...) {
        // The switch stays as it was.
    }
}

// A profile card without depth data is announced as a story, so the link never promises a chart it
// has no points for.
QString StoryCardPageState::linkKind() const {
    return hasDepthProfile() && m_kind == StoryCardKind::profile ? QStringLiteral("profile") : QStringLiteral("story");
}

// Tells of the chart added to a story card. For a profile card it is false, because linkKind
// already says it.
bool StoryCardPageState::linkProfile() const {
    return hasDepthProfile() && m_showProfile && m_kind == StoryCardKind::story;
}

// Depth points go along only when the linked card draws them, and an empty list says there is no
// chart.
QList<StoryDepthPoint> StoryCardPageState::linkDepth() const {
    if (!m_view || (!linkProfile() && linkKind() != QLatin1String("profile"))) return {};
    QList<StoryDepthPoint> out = storyDepthSparkPoints(m_view->depthSamples);
    // Rounds to one decimal: 18.27 becomes 182.7, then 183, then 18.3.
    for (StoryDepthPoint &p : out) p.depthM = std::round(p.depthM * 10.0) / 10.0;
    return out;
}

void StoryCardPageState::setMakeLink(bool on) {
    runDetached(switchLink(on), "story card link");
}

// Creates or deletes the link, one request at a time: the busy flag turns away a second switch and
// also holds back syncLinkFlags until the first is done.
QCoro::Task<> StoryCardPageState::switchLink(bool on) {
    if (token().isEmpty() || !m_view || m_linkBusy) co_return;
    m_linkBusy = true;
    emit linkChanged();
    // Has to run on success and failure alike, or the busy flag would stay set and block the
    // switch for good. It is therefore both the failure hook and the last step of each success
    // handler.
    const std::function<void()> settled = [this] {
        m_linkBusy = false;
        emit linkChanged();
    };
    // A link the service does not offer for this dive hides the switch instead.
    RunStyle style{false, on ? "errShareFail" : "errShareStop", [](const QString &text) { showSnackBar(text); }};
    // Returning true marks the failure as dealt with. Every status but 404 returns false and is
    // left to the error text of the style.
    style.takesFailure = [this](const std::exception_ptr &failure) {
        if (failureStatus(failure) != 404) return false;
        m_linkAvailable = false;
        return true;
    };
    style.afterFailure = settled;
    if (on) {
        const Json depth = storyDepthJson(linkDepth());
        QCoro::Task<StoryCardLink> putting = m_deps.api->putStoryCardLink(
            token(), linkKind(), depth, m_deps.diveId, m_showBuddies, m_showName, m_showNumber, linkProfile());
        std::function<void(StoryCardLink)> made = [this, settled](StoryCardLink link) {
            m_linkActive = link.active;
            m_linkUrl = link.url;
            // An answer without an address leaves the caption as it was.
            if (link.url && !link.url->isEmpty()) rewriteCaption(storyCaptionWithLink(m_caption, *link.url));
            settled();
        };
        (void)co_await act(std::move(putting), std::move(made), std::move(style));
    } else {
        // Kept from before the request, so the caption loses exactly the address that was switched
        // off.
        const std::optional<QString> known = m_linkUrl;
        QCoro::Task<> deleting = m_deps.api->deleteStoryCardLink(token(), m_deps.diveId);
        std::function<void()> stopped = [this, known, settled] {
            if (known && !known->isEmpty()) rewriteCaption(storyCaptionWithoutLink(m_caption, *known));
            m_linkActive = false;
            m_linkUrl.reset();
            showSnackBar(t("storyLinkOff"));
            settled();
        };
        (void)co_await act(std::move(deleting), std::move(stopped), std::move(style));
    }
}

// Called after a change that the public link shows as well. Without an active link there is
// nothing to update: switchLink sends the current choices when it makes one.
void StoryCardPageState::syncLinkFlags() {
    if (!m_linkActive || m_linkBusy || token().isEmpty() || !m_view) return;
    runDetached(sendLinkFlags(), "story card link flags");
}

// Sends the same request as switchLink, but without the busy flag or a message, since the diver
// only changed the card.
QCoro::Task<> StoryCardPageState::sendLinkFlags() {
    const Ticket ticket = beginAction();
    try {
        const Json depth = storyDepthJson(linkDepth());
        const StoryCardLink link = co_await m_deps.api->putStoryCardLink(
            token(), linkKind(), depth, m_deps.diveId, m_showBuddies, m_showName, m_showNumber, linkProfile());
        if (!ticket) co_return;
        // An answer without an address keeps the known one, so copyLink goes on working.
        if (link.url && !link.url->isEmpty()) {
            m_linkUrl = link.url;
            emit linkChanged();
        }
    } catch (...) {
        // The link keeps the flags it had; the card itself changed already.
    }
}

void StoryCardPageState::setAspect(int aspect) {
    // Out of range goes to the nearest end: 7 becomes 2 and -1 becomes 0.
    const auto chosen = StoryCardAspect(std::clamp(aspect, 0, 2));
    if (chosen == m_aspect) return;
    m_aspect = chosen;
    refreshFace();
}

void StoryCardPageState::setKind(int kind) {
    // Any number that is not the profile's counts as story, so no invalid kind can be stored.
    const auto chosen = kind == int(StoryCardKind::profile) ? StoryCardKind::profile : StoryCardKind::story;
    if (chosen != m_kind) {
        m_kind = chosen;
        refreshFace();
    }
    syncLinkFlags();
}

// This and the other three switches redraw first and then update the link, so the preview does not
// wait for the network. None compares with the old value: each call with an active link sends a
// request.
void StoryCardPageState::setShowName(bool on) {
    m_showName = on;
    refreshFace();
    syncLinkFlags();
}

void StoryCardPageState::setShowBuddies(bool on) {
    m_showBuddies = on;
    refreshFace();
    syncLinkFlags();
}

void StoryCardPageState::setShowNumber(bool on) {
    m_showNumber = on;
    refreshFace();
    syncLinkFlags();
}

// Reaches the link only on a story card with depth data, as linkProfile and linkDepth ignore it
// otherwise.
void StoryCardPageState::setShowProfile(bool on) {
    m_showProfile = on;
    refreshFace();
    syncLinkFlags();
}

void StoryCardPageState::setBackdrop(int backdrop) {
    // Numbers outside 0 to 3 are ignored instead of clamped, so a wrong one never picks another
    // backdrop.
    if (m_working || backdrop < 0 || backdrop > 3) return;
    m_backdrop = StoryCardBackdrop(backdrop);
    rebuildPhotos();
    // Shows the choice before its picture is there: until the task below delivers bytes, the brand
    // picture stands in.
    refreshFace();
    switch (m_backdrop) {
    case StoryCardBackdrop::divePhoto:
        runDetached(ensureDivePhoto(), "story card dive photo");
        break;
    case StoryCardBackdrop::custom:
        runDetached(ensureCustomPhoto(), "story card own photo");
        break;
    case StoryCardBackdrop::satellite:
        runDetached(ensureSatellite(), "story card satellite");
        break;
    case StoryCardBackdrop::brand:
        break;
    }
}

void StoryCardPageState::selectDivePhoto(const QString &mediaId) {
    if (m_working) return;
    m_selectedPhotoId = mediaId;
    m_backdrop = StoryCardBackdrop::divePhoto;
    // Replaced or emptied together with the id; otherwise the previous photo would stay on the
    // card under the new selection.
    m_divePhotoBytes = m_photoBytes.contains(mediaId) ? std::optional<QByteArray>(m_photoBytes.value(mediaId)) : std::nullopt;
    rebuildPhotos();
    refreshFace();
    runDetached(ensureDivePhoto(), "story card dive photo");
}

// Looks for the photo in three places, cheapest first: those fetched before, the preview in the
// media list, and last the service.
QCoro::Task<> StoryCardPageState::ensureDivePhoto() {
    if (token().isEmpty() || !m_selectedPhotoId || m_selectedPhotoId->isEmpty()) co_return;
    // A copy, because the selection can change while the photo is being fetched.
    const QString id = *m_selectedPhotoId;
    if (m_photoBytes.contains(id)) {
        // No bytes yet also counts as different. When they are equal the redraw is skipped.
        if (m_divePhotoBytes != m_photoBytes.value(id)) {
            m_divePhotoBytes = m_photoBytes.value(id);
            refreshFace();
        }
        co_return;
    }
    const auto carried = std::find_if(m_media.cbegin(), m_media.cend(), [&id](const DiveMediaItem &m) { return m.id == id; });
    if (carried != m_media.cend() && carried->previewBytes && !carried->previewBytes->isEmpty()) {
        m_photoBytes.insert(id, *carried->previewBytes);
        m_divePhotoBytes = *carried->previewBytes;
        refreshFace();
        co_return;
    }
    const QStringList ids{id};
    QCoro::Task<PrintImageMap> fetching = fetchPrintCardPhotos(token(), m_deps.api, ids);
    const std::optional<PrintImageMap> fetched = co_await whileOpen(std::move(fetching));
    if (!fetched) co_return;
    if (fetched->contains(id)) m_photoBytes.insert(id, fetched->value(id));
    // A photo that did not come leaves this empty and the brand picture stays; as it is not stored
    // either, choosing it again tries once more.
    m_divePhotoBytes = fetched->contains(id) ? std::optional<QByteArray>(fetched->value(id)) : std::nullopt;
    refreshFace();
}

QCoro::Task<> StoryCardPageState::ensureCustomPhoto() {
    // A photo picked earlier is used again without reopening the dialog, until the card is loaded
    // anew.
    if (m_customPhotoBytes || m_working) {
        refreshFace();
        co_return;
    }
    // Held while the dialog is open, so the backdrop cannot change underneath it.
    setWorking(true);
    QCoro::Task<QList<PickedImageFile>> picking = storyPickedOrNone(m_deps.pickPhoto, QPointer<QObject>(this));
    const std::optional<QList<PickedImageFile>> files = co_await whileOpen(std::move(picking));
    if (!files) co_return;
    // Only the first file counts. Cancelling goes back to the brand backdrop, so the page does not
    // stay on an own photo that does not exist.
    if (!files->isEmpty()) m_customPhotoBytes = files->first().bytes;
    else m_backdrop = StoryCardBackdrop::brand;
    setWorking(false);
    refreshFace();
}

// Called without a size it keeps a still it already has. A given size always fetches, which the
// reel uses for its own measures.
QCoro::Task<> StoryCardPageState::ensureSatellite(std::optional<QSize> size) {
    if (m_satelliteBytes && !size) co_return;
    if (!hasCoordinates()) {
        m_backdrop = StoryCardBackdrop::brand;
        refreshFace();
        co_return;
    }
    // Remembered so that this fetch ends only a busy state it started itself.
    const bool wasWorking = m_working;
    setWorking(true);
    emit cardChanged();
    const StoryAspectInfo info = storyAspectInfo(m_aspect);
    const QSize wanted = size.value_or(QSize(info.backdropStillWidth, info.backdropStillHeight));
    QCoro::Task<std::optional<QByteArray>> fetching =
        m_deps.fetchSatellite(*m_view->siteLatitude, *m_view->siteLongitude, wanted.width(), wanted.height());
    const std::optional<std::optional<QByteArray>> bytes = co_await whileOpen(std::move(fetching));
    if (!bytes) co_return;
    if (!wasWorking) setWorking(false);
    if (*bytes && !(*bytes)->isEmpty()) {
        m_satelliteBytes = *bytes;
        // Clears the message of an earlier failed attempt.
        setErrorText(QString());
        // satelliteThumb has reelChanged as its signal, so the globe tile would not show the new
        // still without it.
        emit reelChanged();
    } else {
        m_backdrop = StoryCardBackdrop::brand;
        setErrorText(t("storySatelliteError"));
    }
    // The backdrop may have fallen back to brand, which changes the selected mark in the rows.
    rebuildPhotos();
    refreshFace();
}

// With three shots chosen a fourth is ignored without a signal, and removing one makes room again.
void StoryCardPageState::toggleReelShot(const QString &id) {
    if (m_working || id.isEmpty()) return;
    if (m_reelShots.contains(id)) m_reelShots.removeAll(id);
    else if (m_reelShots.size() < storyReelLimit) m_reelShots << id;
    else return;
    emit reelChanged();
    rebuildPhotos();
    // Only adding the globe needs a still, and one fetched for the backdrop serves here too.
    if (id == storyGlobeShot && m_reelShots.contains(id) && !m_satelliteBytes) {
        const StoryAspectInfo info = storyAspectInfo(m_aspect);
        runDetached(ensureSatellite(QSize(info.reelStillWidth, info.reelStillHeight)), "story card globe shot");
    }
}

// Keeps the list of chosen tags and the caption's text in step; the list takes each tag once.
void StoryCardPageState::toggleHashtag(const QString &tag, bool on) {
    if (on) {
        if (!m_hashtags.contains(tag)) m_hashtags << tag;
        rewriteCaption(storyCaptionWithTag(m_caption, tag));
    } else {
        m_hashtags.removeAll(tag);
        rewriteCaption(storyCaptionWithoutTag(m_caption, tag));
    }
    // hashtags shares this signal. rewriteCaption stays silent about it when the text did not
    // change, for instance because the tag had been typed by hand, and the chip would then not
    // follow.
    emit captionChanged();
}

void StoryCardPageState::copyCaption() {
    if (!m_view) return;
    // A caption of only spaces is not copied, so it cannot replace what the clipboard holds.
    const QString text = m_caption.trimmed();
    if (text.isEmpty() || !platform::services().clipboard) return;
    platform::services().clipboard->setText(text);
    showSnackBar(t("copied"));
}

void StoryCardPageState::copyLink() {
    if (!m_linkUrl || m_linkUrl->isEmpty() || !platform::services().clipboard) return;
    platform::services().clipboard->setText(*m_linkUrl);
    showSnackBar(t("copied"));
}

void StoryCardPageState::dismissShareTip() {
    if (!m_shareTip) return;
    m_shareTip = false;
    emit shareTipChanged();
}

void StoryCardPageState::exportReel() {
    if (!m_view || m_working) return;
    showSnackBar(t("storyReelWeb"));
}

// Must stay in step with refreshFace, or the PNG would differ from the preview. It passes encoded
// bytes instead of decoded images, and the brand picture separately for when the backdrop is
// empty.
StoryCardPngInputs StoryCardPageState::pngInputs() const {
    StoryCardPngInputs in;
    if (m_view) in.view = *m_view;
    in.aspect = m_aspect;
    in.brandBackdrop = m_brandBytes;
    in.kind = m_kind;
    in.backdrop = chosenBackdropBytes();
    in.showBuddies = m_showBuddies;
    in.showProfile = m_showProfile;
    in.showNumber = m_showNumber;
    in.showName = m_showName;
    in.satellite = m_backdrop == StoryCardBackdrop::satellite;
    in.wordmark = m_wordmarkBytes;
    return in;
}

QString StoryCardPageState::pngFileName() const {
    if (!m_view) return {};
    return shareMediaFilename(QStringLiteral("image/png"), storyCardFilename(*m_view, m_aspect, m_kind));
}

void StoryCardPageState::share() {
    runDetached(runShare(), "story card share");
}

void StoryCardPageState::save() {
    runDetached(runSave(), "story card save");
}

// Drawing or handing over the card failed: the snack bar says so and the page offers it again.
ScreenState::RunStyle StoryCardPageState::renderInSnack() {
    RunStyle style{false, "storyCardRenderFailed", [](const QString &text) { showSnackBar(text); }};
    // runShare and runSave return straight away on failure and rely on this to free the page.
    style.afterFailure = [this] { setWorking(false); };
    return style;
}

QCoro::Task<> StoryCardPageState::runShare() {
    if (!m_view || m_working) co_return;
    setWorking(true);
    QString subject = m_caption.trimmed();
    // A blank caption would leave the share without a subject, so the title takes its place.
    if (subject.isEmpty()) subject = m_view->title;
    QQmlEngine *engine = m_deps.engine ? m_deps.engine() : nullptr;
    // The ticket lives inside the function, so storyShare can ask after each wait whether the page
    // is still open.
    const std::function<bool()> shown = [open = beginAction()] { return open.alive(); };
    // The choices are copied here, so a switch flipped while the card is drawn does not alter this
    // picture.
    QCoro::Task<bool> sharing = storyShare(engine, pngInputs(), pngFileName(), subject, shown);
    bool shared = false;
    std::function<void(bool)> took = [&shared](bool value) { shared = value; };
    if (!co_await act(std::move(sharing), std::move(took), renderInSnack())) co_return;
    // Closing the share sheet without sharing ends quietly: the dive is not marked and no tip
    // appears.
    if (shared) {
        const QString accessToken = token();
        // Detached, so the page is free again without waiting for the service.
        if (!accessToken.isEmpty()) runDetached(m_deps.api->markStoryCardShared(accessToken, m_deps.diveId), "story card shared");
        m_shareTip = true;
        emit shareTipChanged();
    }
    setWorking(false);
}

// Follows the same steps as runShare, with a result of three values: none when there was nothing
// to write, true when written, false when writing failed.
QCoro::Task<> StoryCardPageState::runSave() {
    if (!m_view || m_working) co_return;
    setWorking(true);
    QQmlEngine *engine = m_deps.engine ? m_deps.engine() : nullptr;
    const std::function<bool()> shown = [open = beginAction()] { return open.alive(); };
    QCoro::Task<std::optional<bool>> saving = storySave(engine, pngInputs(), pngFileName(), shown);
    std::optional<bool> written;
    std::function<void(std::optional<bool>)> took = [&written](std::optional<bool> value) { written = value; };
    if (!co_await act(std::move(saving), std::move(took), renderInSnack())) co_return;
    if (written && *written) {
        showSnackBar(t("storySaved"));
        const QString accessToken = token();
        if (!accessToken.isEmpty()) runDetached(m_deps.api->markStoryCardShared(accessToken, m_deps.diveId), "story card saved");
    } else if (written) {
        showSnackBar(t("errMediaFileWrite"));
    }
    setWorking(false);
}

QCoro::Task<> showStoryCardPage(HttpPelarvindeApi *api, QString diveId, Session session) {
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) co_return;
    StoryCardPageState::Deps deps;
    deps.api = api;
    deps.session = std::move(session);
    deps.diveId = std::move(diveId);
    const QPointer<AppNavigator> host(navigator);
    // The engine is looked up when a card is drawn, not now. The guarded pointer turns a navigator
    // that has gone by then into null.
    deps.engine = [host]() -> QQmlEngine * { return host && host->layer() ? qmlEngine(host->layer()) : nullptr; };
    auto *state = new StoryCardPageState(std::move(deps));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("StoryCardPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = QStringLiteral("story-card-route");
    // Started before the route is shown, so the page opens in its loading state instead of after
    // the requests.
    runDetached(state->load(), "story card");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}
