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

const QString storyGlobeShot = QStringLiteral("__globe__");
constexpr int storyReelLimit = 3;

struct StoryLoadInputs {
    HttpPelarvindeApi *api = nullptr;
    QString token;
    QString diveId;
    QString language;
    QString diverName;
    std::chrono::milliseconds diveLimit{};
    std::chrono::milliseconds partLimit{};
};

struct StoryLoaded {
    StoryCardView view;
    QList<DiveMediaItem> photos;
    std::optional<QByteArray> wordmark;
    std::optional<QByteArray> brand;
};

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
        std::stable_sort(profiles.begin(), profiles.end(),
                         [](const DiveProfile &a, const DiveProfile &b) { return a.position < b.position; });
        if (!profiles.isEmpty())
            for (const DiveProfilePoint &point : profiles.first().points) samples << StoryDepthPoint{point.t, point.depthM};
    } catch (...) {
        // Without a profile the card has no chart.
    }
    StoryLoaded out;
    for (const DiveMediaItem &item : media)
        if (item.isImage() && item.scanStatus != QLatin1String("rejected")) out.photos << item;
    StoryCardView &view = out.view;
    view.diveId = dive.id;
    view.number = dive.number;
    view.startedAt = dive.startedAt;
    const QString site = dive.siteName.value_or(QString()).trimmed();
    view.title = site.isEmpty() ? UiCopy::translate(in.language, QStringLiteral("dive")) : site;
    view.maxDepthM = dive.maxDepthM;
    view.durationS = dive.durationS;
    if (!sightings.isEmpty()) {
        const TaxonHit &taxon = sightings.first().taxon;
        // A name that is there but blank still counts as the one chosen.
        const QString name = taxon.vernacularNl ? *taxon.vernacularNl
                             : taxon.vernacularEn ? *taxon.vernacularEn
                                                  : taxon.scientificName;
        if (!name.trimmed().isEmpty()) view.taxonName = name.trimmed();
    }
    view.siteLatitude = dive.siteLatitude;
    view.siteLongitude = dive.siteLongitude;
    view.confirmed = std::any_of(dive.party.cbegin(), dive.party.cend(), [](const PartyMember &m) { return m.isConfirmed(); });
    view.diverName = in.diverName;
    view.buddyNames = storyBuddyNames(dive);
    view.locale = in.language;
    view.depthSamples = samples;
    out.wordmark = loadPrintWordmark();
    out.brand = loadPrintRaster(QStringLiteral("assets/print/reef_folio/cover-hero.jpg"));
    co_return out;
}

QString storyDataUrl(const QByteArray &bytes) {
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

bool storyWritePng(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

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

QVariantMap StoryCardPageState::measures() const {
    return {{QStringLiteral("thumb"), 64},         {QStringLiteral("thumb_radius"), 8},
            {QStringLiteral("strip"), 72},         {QStringLiteral("preview_max"), 420},
            {QStringLiteral("preview_radius"), 16}, {QStringLiteral("block_radius"), 16},
            {QStringLiteral("block_pad"), 12},      {QStringLiteral("bar_width"), 3},
            {QStringLiteral("bar_height"), 16},     {QStringLiteral("hint_size"), 12},
            {QStringLiteral("picked"), 2.4},       {QStringLiteral("unpicked"), 1},
            {QStringLiteral("wide_from"), 1100},    {QStringLiteral("side_width"), 460}};
}

double StoryCardPageState::previewRatio() const {
    const StoryAspectInfo info = storyAspectInfo(m_aspect);
    return double(info.width) / double(info.height);
}

bool StoryCardPageState::satellitePending() const {
    return m_backdrop == StoryCardBackdrop::satellite && !m_satelliteBytes && hasCoordinates();
}

QString StoryCardPageState::satelliteThumb() const {
    return m_satelliteBytes ? storyDataUrl(*m_satelliteBytes) : QString();
}

void StoryCardPageState::setWorking(bool on) {
    if (on == m_working) return;
    m_working = on;
    emit workingChanged();
}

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
    if (wanted != m_backdropImageOf) runDetached(decodeBackdrop(), "story card backdrop");
}

QCoro::Task<> StoryCardPageState::decodeBackdrop() {
    const QByteArray wanted = chosenBackdropBytes().value_or(m_brandBytes.value_or(QByteArray()));
    m_backdropImageOf = wanted;
    const Ticket ticket = beginAction();
    const QImage image = co_await decodeStoryStill(wanted);
    if (!ticket || m_backdropImageOf != wanted) co_return;
    m_backdropImage = image;
    refreshFace();
}

void StoryCardPageState::rebuildPhotos() {
    QList<QVariantMap> rows;
    for (const DiveMediaItem &item : m_media) {
        QByteArray bytes = m_photoBytes.value(item.id);
        if (bytes.isEmpty() && item.previewBytes) bytes = *item.previewBytes;
        if (bytes.isEmpty()) bytes = m_thumbBytes.value(item.id);
        rows << QVariantMap{{QStringLiteral("rowId"), item.id},
                            {QStringLiteral("thumb"), bytes.isEmpty() ? QString() : storyDataUrl(bytes)},
                            {QStringLiteral("selected"), m_backdrop == StoryCardBackdrop::divePhoto &&
                                                             m_selectedPhotoId == item.id},
                            {QStringLiteral("picked"), m_reelShots.contains(item.id)}};
    }
    m_photos->setRows(rows);
}

void StoryCardPageState::rewriteCaption(const QString &caption) {
    if (caption != m_caption) {
        m_caption = caption;
        emit captionChanged();
    }
    emit captionRewritten();
}

void StoryCardPageState::setCaption(const QString &caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    emit captionChanged();
}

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
    const Ticket ticket = beginAction();
    const bool ok = co_await ScreenState::load<StoryLoaded>(storyLoadCard(in), [&loaded](StoryLoaded value) { loaded = std::move(value); });
    if (!ticket) co_return;
    if (!ok || !loaded) {
        m_loading = false;
        emit loadingChanged();
        co_return;
    }
    m_view = loaded->view;
    m_kind = StoryCardKind::story;
    m_showProfile = false;
    m_media = loaded->photos;
    m_selectedPhotoId = m_media.isEmpty() ? std::nullopt : std::optional<QString>(m_media.first().id);
    m_wordmarkBytes = loaded->wordmark;
    m_brandBytes = loaded->brand;
    m_backdrop = StoryCardBackdrop::brand;
    m_divePhotoBytes.reset();
    m_customPhotoBytes.reset();
    m_satelliteBytes.reset();
    m_photoBytes.clear();
    m_hashtags.clear();
    m_caption = buildStoryCaption(*m_view);
    m_linkActive = false;
    m_linkUrl.reset();
    m_linkAvailable = true;
    m_reelShots.clear();
    for (qsizetype i = 0; i < std::min<qsizetype>(2, m_media.size()); ++i) m_reelShots << m_media.at(i).id;
    m_wordmarkImage = decodeStoryStillNow(m_wordmarkBytes);
    m_loading = false;
    emit loadingChanged();
    emit captionChanged();
    emit linkChanged();
    emit reelChanged();
    rebuildPhotos();
    refreshFace();
    runDetached(fetchThumbs(), "story card thumbnails");
    co_await loadLink();
}

// Photos the service sent without bytes get their small picture, one after another.
QCoro::Task<> StoryCardPageState::fetchThumbs() {
    const QList<DiveMediaItem> media = m_media;
    const QString accessToken = token();
    for (const DiveMediaItem &item : media) {
        if ((item.previewBytes && !item.previewBytes->isEmpty()) || accessToken.isEmpty()) continue;
        const Ticket ticket = beginAction();
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await m_deps.api->getMediaBytes(accessToken, item.id, QStringLiteral("thumb"));
        } catch (...) {
            // The tile keeps its placeholder.
        }
        if (!ticket) co_return;
        if (bytes && !bytes->isEmpty()) {
            m_thumbBytes.insert(item.id, *bytes);
            rebuildPhotos();
        }
    }
}

QCoro::Task<> StoryCardPageState::loadLink() {
    const Ticket ticket = beginAction();
    try {
        const StoryCardLink link = co_await m_deps.api->getStoryCardLink(token(), m_deps.diveId);
        if (!ticket) co_return;
        m_linkAvailable = true;
        m_linkActive = link.active;
        m_linkUrl = link.url;
        emit linkChanged();
        if (link.active && link.url && !link.url->isEmpty()) rewriteCaption(storyCaptionWithLink(m_caption, *link.url));
    } catch (const ApiException &error) {
        if (!ticket) co_return;
        if (error.statusCode == 404) {
            m_linkAvailable = false;
            emit linkChanged();
        }
    } catch (...) {
        // The switch stays as it was.
    }
}

QString StoryCardPageState::linkKind() const {
    return hasDepthProfile() && m_kind == StoryCardKind::profile ? QStringLiteral("profile") : QStringLiteral("story");
}

bool StoryCardPageState::linkProfile() const {
    return hasDepthProfile() && m_showProfile && m_kind == StoryCardKind::story;
}

QList<StoryDepthPoint> StoryCardPageState::linkDepth() const {
    if (!m_view || (!linkProfile() && linkKind() != QLatin1String("profile"))) return {};
    QList<StoryDepthPoint> out = storyDepthSparkPoints(m_view->depthSamples);
    for (StoryDepthPoint &p : out) p.depthM = std::round(p.depthM * 10.0) / 10.0;
    return out;
}

namespace {

Json storyDepthJson(const QList<StoryDepthPoint> &points) {
    Json out = Json::array();
    for (const StoryDepthPoint &p : points) out.push_back({{"t", p.t}, {"d", p.depthM}});
    return out;
}

} // namespace

void StoryCardPageState::setMakeLink(bool on) {
    runDetached(switchLink(on), "story card link");
}

QCoro::Task<> StoryCardPageState::switchLink(bool on) {
    if (token().isEmpty() || !m_view || m_linkBusy) co_return;
    m_linkBusy = true;
    emit linkChanged();
    const Ticket ticket = beginAction();
    try {
        if (on) {
            const Json depth = storyDepthJson(linkDepth());
            const StoryCardLink link = co_await m_deps.api->putStoryCardLink(
                token(), linkKind(), depth, m_deps.diveId, m_showBuddies, m_showName, m_showNumber, linkProfile());
            if (!ticket) co_return;
            m_linkActive = link.active;
            m_linkUrl = link.url;
            if (link.url && !link.url->isEmpty()) rewriteCaption(storyCaptionWithLink(m_caption, *link.url));
        } else {
            const std::optional<QString> known = m_linkUrl;
            co_await m_deps.api->deleteStoryCardLink(token(), m_deps.diveId);
            if (!ticket) co_return;
            if (known && !known->isEmpty()) rewriteCaption(storyCaptionWithoutLink(m_caption, *known));
            m_linkActive = false;
            m_linkUrl.reset();
            showSnackBar(t("storyLinkOff"));
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!ticket) co_return;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            if (error.statusCode == 404) m_linkAvailable = false;
            else showSnackBar(describeFailure(failure, on ? "errShareFail" : "errShareStop"));
        } catch (...) {
            showSnackBar(describeFailure(failure, on ? "errShareFail" : "errShareStop"));
        }
    }
    m_linkBusy = false;
    emit linkChanged();
}

void StoryCardPageState::syncLinkFlags() {
    if (!m_linkActive || m_linkBusy || token().isEmpty() || !m_view) return;
    runDetached(sendLinkFlags(), "story card link flags");
}

QCoro::Task<> StoryCardPageState::sendLinkFlags() {
    const Ticket ticket = beginAction();
    try {
        const Json depth = storyDepthJson(linkDepth());
        const StoryCardLink link = co_await m_deps.api->putStoryCardLink(
            token(), linkKind(), depth, m_deps.diveId, m_showBuddies, m_showName, m_showNumber, linkProfile());
        if (!ticket) co_return;
        if (link.url && !link.url->isEmpty()) {
            m_linkUrl = link.url;
            emit linkChanged();
        }
    } catch (...) {
        // The link keeps the flags it had; the card itself changed already.
    }
}

void StoryCardPageState::setAspect(int aspect) {
    const auto chosen = StoryCardAspect(std::clamp(aspect, 0, 2));
    if (chosen == m_aspect) return;
    m_aspect = chosen;
    refreshFace();
}

void StoryCardPageState::setKind(int kind) {
    const auto chosen = kind == int(StoryCardKind::profile) ? StoryCardKind::profile : StoryCardKind::story;
    if (chosen != m_kind) {
        m_kind = chosen;
        refreshFace();
    }
    syncLinkFlags();
}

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

void StoryCardPageState::setShowProfile(bool on) {
    m_showProfile = on;
    refreshFace();
    syncLinkFlags();
}

void StoryCardPageState::setBackdrop(int backdrop) {
    if (m_working || backdrop < 0 || backdrop > 3) return;
    m_backdrop = StoryCardBackdrop(backdrop);
    rebuildPhotos();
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
    m_divePhotoBytes = m_photoBytes.contains(mediaId) ? std::optional<QByteArray>(m_photoBytes.value(mediaId)) : std::nullopt;
    rebuildPhotos();
    refreshFace();
    runDetached(ensureDivePhoto(), "story card dive photo");
}

QCoro::Task<> StoryCardPageState::ensureDivePhoto() {
    if (token().isEmpty() || !m_selectedPhotoId || m_selectedPhotoId->isEmpty()) co_return;
    const QString id = *m_selectedPhotoId;
    if (m_photoBytes.contains(id)) {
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
    const Ticket ticket = beginAction();
    const QStringList ids{id};
    const PrintImageMap fetched = co_await fetchPrintCardPhotos(token(), m_deps.api, ids);
    if (!ticket) co_return;
    if (fetched.contains(id)) m_photoBytes.insert(id, fetched.value(id));
    m_divePhotoBytes = fetched.contains(id) ? std::optional<QByteArray>(fetched.value(id)) : std::nullopt;
    refreshFace();
}

QCoro::Task<> StoryCardPageState::ensureCustomPhoto() {
    if (m_customPhotoBytes || m_working) {
        refreshFace();
        co_return;
    }
    setWorking(true);
    const Ticket ticket = beginAction();
    QList<PickedImageFile> files;
    try {
        if (m_deps.pickPhoto) {
            files = co_await m_deps.pickPhoto();
        } else {
            PickImagesOptions options;
            files = co_await pickImages(QPointer<QObject>(this), options);
        }
    } catch (...) {
        if (!ticket) co_return;
        setWorking(false);
        co_return;
    }
    if (!ticket) co_return;
    if (!files.isEmpty()) m_customPhotoBytes = files.first().bytes;
    else m_backdrop = StoryCardBackdrop::brand;
    setWorking(false);
    refreshFace();
}

QCoro::Task<> StoryCardPageState::ensureSatellite(std::optional<QSize> size) {
    if (m_satelliteBytes && !size) co_return;
    if (!hasCoordinates()) {
        m_backdrop = StoryCardBackdrop::brand;
        refreshFace();
        co_return;
    }
    const bool wasWorking = m_working;
    setWorking(true);
    emit cardChanged();
    const StoryAspectInfo info = storyAspectInfo(m_aspect);
    const QSize wanted = size.value_or(QSize(info.backdropStillWidth, info.backdropStillHeight));
    const Ticket ticket = beginAction();
    const std::optional<QByteArray> bytes =
        co_await m_deps.fetchSatellite(*m_view->siteLatitude, *m_view->siteLongitude, wanted.width(), wanted.height());
    if (!ticket) co_return;
    if (!wasWorking) setWorking(false);
    if (bytes && !bytes->isEmpty()) {
        m_satelliteBytes = bytes;
        setErrorText(QString());
        emit reelChanged();
    } else {
        m_backdrop = StoryCardBackdrop::brand;
        setErrorText(t("storySatelliteError"));
    }
    rebuildPhotos();
    refreshFace();
}

void StoryCardPageState::toggleReelShot(const QString &id) {
    if (m_working || id.isEmpty()) return;
    if (m_reelShots.contains(id)) m_reelShots.removeAll(id);
    else if (m_reelShots.size() < storyReelLimit) m_reelShots << id;
    else return;
    emit reelChanged();
    rebuildPhotos();
    if (id == storyGlobeShot && m_reelShots.contains(id) && !m_satelliteBytes) {
        const StoryAspectInfo info = storyAspectInfo(m_aspect);
        runDetached(ensureSatellite(QSize(info.reelStillWidth, info.reelStillHeight)), "story card globe shot");
    }
}

void StoryCardPageState::toggleHashtag(const QString &tag, bool on) {
    if (on) {
        if (!m_hashtags.contains(tag)) m_hashtags << tag;
        rewriteCaption(storyCaptionWithTag(m_caption, tag));
    } else {
        m_hashtags.removeAll(tag);
        rewriteCaption(storyCaptionWithoutTag(m_caption, tag));
    }
    emit captionChanged();
}

void StoryCardPageState::copyCaption() {
    if (!m_view) return;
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

QCoro::Task<> StoryCardPageState::runShare() {
    if (!m_view || m_working) co_return;
    setWorking(true);
    const Ticket ticket = beginAction();
    const QString name = pngFileName();
    QString subject = m_caption.trimmed();
    if (subject.isEmpty()) subject = m_view->title;
    QQmlEngine *engine = m_deps.engine ? m_deps.engine() : nullptr;
    try {
        const QByteArray png = co_await buildStoryCardPng(engine, pngInputs());
        if (!ticket) co_return;
        const std::optional<platform::ShareSheet::Outcome> outcome =
            co_await shareMediaBytes(png, QStringLiteral("image/png"), name, subject);
        if (!ticket) co_return;
        if (outcome == platform::ShareSheet::Outcome::Shared) {
            const QString accessToken = token();
            if (!accessToken.isEmpty()) runDetached(m_deps.api->markStoryCardShared(accessToken, m_deps.diveId), "story card shared");
            m_shareTip = true;
            emit shareTipChanged();
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!ticket) co_return;
        showSnackBar(describeFailure(failure, "storyCardRenderFailed"));
    }
    setWorking(false);
}

QCoro::Task<> StoryCardPageState::runSave() {
    if (!m_view || m_working) co_return;
    setWorking(true);
    const Ticket ticket = beginAction();
    const QString name = pngFileName();
    QQmlEngine *engine = m_deps.engine ? m_deps.engine() : nullptr;
    try {
        const QByteArray png = co_await buildStoryCardPng(engine, pngInputs());
        if (!ticket) co_return;
        if (png.isEmpty() || !platform::services().fileDialogs) {
            setWorking(false);
            co_return;
        }
        platform::FileDialogs::SaveOptions options;
        options.title = t("storySaveAs");
        options.suggestedName = name;
        options.nameFilters = {QStringLiteral("PNG (*.png)")};
        options.directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QString path = co_await platform::fileDialogs().saveFile(options);
        if (!ticket) co_return;
        if (!path.isEmpty()) {
            if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
            if (storyWritePng(path, png)) {
                showSnackBar(t("storySaved"));
                const QString accessToken = token();
                if (!accessToken.isEmpty())
                    runDetached(m_deps.api->markStoryCardShared(accessToken, m_deps.diveId), "story card saved");
            } else {
                showSnackBar(t("errMediaFileWrite"));
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!ticket) co_return;
        showSnackBar(describeFailure(failure, "storyCardRenderFailed"));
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
    deps.engine = [host]() -> QQmlEngine * { return host && host->layer() ? qmlEngine(host->layer()) : nullptr; };
    auto *state = new StoryCardPageState(std::move(deps));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("StoryCardPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = QStringLiteral("story-card-route");
    runDetached(state->load(), "story card");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}
