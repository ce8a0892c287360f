/*
 * Keeps a dive's photos and videos in the editor as two lists: m_attached for what the dive
 * already has, m_pending for what waits for the save. Positions on the stage, in the tiles and in
 * the viewer run through both, attached first. Changes to the lists or the stage end in touch(),
 * which refreshes the tiles and the stage player before changed() goes out. Picked files, library
 * items and a site's photos come in as pending items, and afterWrite() attaches or uploads them
 * once the dive has an id.
 */
#include "features/dive_edit/sections/media/mediasection.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/httptransport.h"
#include "api/json/jsonfull.h"
#include "api/media/mediaurls.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "media/contentsniff.h"
#include "media/mediashare.h"
#include "media/mediaview.h"
#include "offline/detailmemorycache.h"
#include "offline/mediauploadboard.h"
#include "offline/revisioncounters.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/media/mediaviews.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

// Captures exactly 36 hex digits or hyphens between "/media/" and "/content". Where the hyphens
// stand is not checked. The static keeps the compiled pattern for later calls.
const QRegularExpression &mediaContentIdPattern() {
    static const QRegularExpression pattern(QStringLiteral("/media/([0-9a-fA-F-]{36})/content"));
    return pattern;
}

// An address without such an id gives none, and fetchSitePicture() then requests the address
// itself instead of asking the API for the media.
std::optional<QString> mediaIdInUrl(const QString &url) {
    const auto match = mediaContentIdPattern().match(url);
    if (!match.hasMatch() || match.captured(1).isEmpty()) return std::nullopt;
    return match.captured(1);
}

// Only real pictures (and videos) taken over from a site: a page or error body that a
// picture address answered with is never stored as a photo of the dive.
std::optional<QString> sitePictureType(const QByteArray &bytes) {
    const auto sniffed = sniffMedia(bytes);
    if (!sniffed) return std::nullopt;
    static const QSet<QString> pictures{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                        QStringLiteral("image/webp"), QStringLiteral("image/heic"),
                                        QStringLiteral("image/heif")};
    // An image must be one of the five types above, and any other image type is turned down. What
    // is sniffed as something other than an image passes with its sniffed type, and
    // fetchSitePicture() then also looks at the declared type.
    if (sniffed->kind == SniffedMedia::Kind::image)
        return pictures.contains(sniffed->contentType) ? std::optional(sniffed->contentType) : std::nullopt;
    return sniffed->contentType;
}

} // namespace

QString mediaDataUri(const QByteArray &bytes, const QString &contentType) {
    // Parameters after the first semicolon are cut off, so "image/png; q=1" becomes "image/png".
    // An empty type counts as JPEG, because the URI needs some type in front of the data.
    QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (type.isEmpty()) type = QStringLiteral("image/jpeg");
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

// The result is never empty for a video: the original address wins over the plain one, and a bare
// clip name is the last resort. An image can also be shown from its preview bytes or, with neither
// address nor bytes, as a placeholder carrying its id.
QString attachedMediaViewerUrl(const DiveMediaItem &item) {
    const QString full = item.originalUrl.value_or(QString());
    const QString plain = item.url.value_or(QString());
    if (item.contentType.startsWith(QLatin1String("video/"))) {
        if (!full.isEmpty()) return full;
        if (!plain.isEmpty()) return plain;
        return QStringLiteral("clip.mp4");
    }
    const QString u = !full.isEmpty() ? full : plain;
    const bool remote = u.startsWith(QLatin1String("http://")) || u.startsWith(QLatin1String("https://")) ||
                        u.startsWith(QLatin1String("placeholder:"));
    // A remote address is used as it is unless it contains "/content". Such an address gives way
    // to the preview bytes when there are some, and is returned further down only when there are
    // none.
    if (remote && !u.contains(QLatin1String("/content"))) return u;
    if (item.previewBytes && !item.previewBytes->isEmpty())
        return mediaDataUri(*item.previewBytes, item.contentType);
    if (!u.isEmpty()) return u;
    return QStringLiteral("placeholder:") + item.id;
}

QString pendingMediaViewerUrl(const PendingMedia &item) {
    // A pending video has no address yet, so this is just a name whose ending tells the format;
    // "Dive.MOV" gives "clip.mov". The bytes travel beside it, see followStage() and openViewer().
    if (!item.isImage())
        return item.name.toLower().endsWith(QLatin1String(".mov")) ? QStringLiteral("clip.mov")
                                                                   : QStringLiteral("clip.mp4");
    if (!item.bytes.isEmpty()) return mediaDataUri(item.bytes, item.contentType);
    return QStringLiteral("placeholder:") + item.mediaId.value_or(item.name);
}

// ---------------------------------------------------------------------------------------

DiveMediaTilesModel::DiveMediaTilesModel(DiveMediaSection &section)
    : m_section(section) {}

// Builds the whole row list afresh, attached items first. While a tile is being built,
// tiles.size() is its own position, which is how it is compared with the hero: with two attached
// items and hero 3, the second pending tile is the selected one.
QList<DiveMediaTilesModel::Tile> DiveMediaTilesModel::tilesNow() const {
    QList<Tile> tiles;
    const int hero = m_section.heroIndex();
    for (const DiveMediaItem &item : m_section.attachedMedia())
        tiles << Tile{.identity = QStringLiteral("a:") + item.id,
                      .key = QStringLiteral("dive-media-") + item.id,
                      .reference = attachedMediaViewerUrl(item),
                      .video = item.contentType.startsWith(QLatin1String("video/")),
                      .bytes = item.previewBytes.value_or(QByteArray()),
                      .library = QString(),
                      .pending = false,
                      .selected = tiles.size() == hero,
                      .mime = item.contentType,
                      .title = QString()};
    // The key counts positions in the pending list, while the identity uses the serial. After the
    // first pending item is removed, the next one takes over key 0 but keeps its identity.
    int j = 0;
    for (const PendingMedia &item : m_section.pendingMedia())
        tiles << Tile{.identity = QStringLiteral("p:") + QString::number(item.serial),
                      .key = QStringLiteral("dive-media-pending-") + QString::number(j++),
                      .reference = pendingMediaViewerUrl(item),
                      .video = !item.isImage(),
                      .bytes = item.bytes,
                      .library = item.mediaId.value_or(QString()),
                      .pending = true,
                      .selected = tiles.size() == hero,
                      .mime = item.contentType,
                      .title = item.name};
    return tiles;
}

// Rows are matched by identity and count as changed when the two tiles compare unequal. The
// prefixes "a:" and "p:" keep an attached id from ever matching a pending serial.
void DiveMediaTilesModel::refresh() {
    applyKeyed(
        m_rows, tilesNow(), [](const Tile &tile) { return tile.identity; },
        [](const Tile &before, const Tile &after) { return !(before == after); });
}

int DiveMediaTilesModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DiveMediaTilesModel::data(const QModelIndex &index, int role) const {
    // An invalid index has row -1, so this check covers it as well as a row that has just gone.
    const int i = index.row();
    if (i < 0 || i >= m_rows.size()) return {};
    const Tile &tile = m_rows[i];
    switch (role) {
    case KeyRole:
        return tile.key;
    case ViewerUrlRole:
        return tile.reference;
    case IsVideoRole:
        return tile.video;
    case BytesRole:
        return tile.bytes;
    case MediaIdRole:
        return tile.library;
    case PendingRole:
        return tile.pending;
    case SelectedRole:
        return tile.selected;
    case ContentTypeRole:
        return tile.mime;
    case TitleRole:
        return tile.title;
    default:
        return {};
    }
}

QHash<int, QByteArray> DiveMediaTilesModel::roleNames() const {
    // The view's delegates bind to these names, and several differ from their role: ViewerUrlRole
    // is "reference", MediaIdRole is "library" and ContentTypeRole is "mime". Renaming one here
    // breaks its bindings without a compile error.
    return {{KeyRole, "key"},           {ViewerUrlRole, "reference"}, {IsVideoRole, "video"},
            {BytesRole, "bytes"},       {MediaIdRole, "library"},     {PendingRole, "pending"},
            {SelectedRole, "selected"}, {ContentTypeRole, "mime"},    {TitleRole, "title"}};
}

// ---------------------------------------------------------------------------------------

int DiveLibraryMediaSheet::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant DiveLibraryMediaSheet::data(const QModelIndex &index, int role) const {
    if (index.row() < 0 || index.row() >= m_items.size()) return {};
    const LogbookMedia &item = m_items[index.row()];
    switch (role) {
    case IdRole:
        return item.id;
    case TitleRole:
        return item.displayTitle();
    case ContentTypeRole:
        return item.contentType;
    case BytesRole:
        return item.bytes.value_or(QByteArray());
    case ChosenRole:
        // Worked out from the set on each read and not stored in the item, so toggle() has to
        // announce the role itself.
        return m_chosen.contains(item.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> DiveLibraryMediaSheet::roleNames() const {
    return {{IdRole, "entry"},
            {TitleRole, "title"},
            {ContentTypeRole, "mime"},
            {BytesRole, "bytes"},
            {ChosenRole, "chosen"}};
}

// Fills the sheet, opens it and waits until add() or dismiss() closes it. Gives none when
// dismissed, and also at once when the sheet is already open, so the running choice keeps its
// items and marks.
QCoro::Task<std::optional<QList<LogbookMedia>>> DiveLibraryMediaSheet::choose(QList<LogbookMedia> items) {
    if (m_open) co_return std::nullopt;
    beginResetModel();
    m_items = std::move(items);
    m_chosen.clear();
    endResetModel();
    m_open = true;
    Q_EMIT openChanged();
    Q_EMIT chosenChanged();
    const bool added = co_await qCoro(this, &DiveLibraryMediaSheet::closed);
    if (!added) co_return std::nullopt;
    QList<LogbookMedia> chosen;
    // The answer follows the order of the list, not the order in which the items were ticked.
    for (const LogbookMedia &item : std::as_const(m_items))
        if (m_chosen.contains(item.id)) chosen << item;
    co_return chosen;
}

void DiveLibraryMediaSheet::toggle(const QString &mediaId) {
    if (!m_open) return;
    // remove() tells whether the id was in the set, so one lookup both unticks a chosen item and
    // reveals that an unchosen one has to be ticked.
    if (!m_chosen.remove(mediaId)) m_chosen.insert(mediaId);
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == mediaId) Q_EMIT dataChanged(index(i), index(i), {ChosenRole});
    Q_EMIT chosenChanged();
}

void DiveLibraryMediaSheet::add() {
    // With nothing chosen the sheet stays open, so a closed(true) always comes with at least one
    // chosen id.
    if (!m_open || m_chosen.isEmpty()) return;
    // The flag falls before closed() is emitted, so the waiting choose() resumes with the sheet
    // already free for another call.
    m_open = false;
    Q_EMIT openChanged();
    Q_EMIT closed(true);
}

void DiveLibraryMediaSheet::dismiss() {
    if (!m_open) return;
    m_open = false;
    Q_EMIT openChanged();
    Q_EMIT closed(false);
}

// ---------------------------------------------------------------------------------------

DiveMediaSection::DiveMediaSection(DiveEditorServices services, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_transport(std::make_unique<HttpTransport>())
    , m_uploadTile(new UploadTileState(nullptr, this)) {
    // The default picker. pickMediaTask() calls it through this member, so another function can
    // take its place. The QPointer turns null when the section is destroyed while the dialog is
    // still open.
    picker = [this](PickImagesOptions options) {
        return pickImages(QPointer<QObject>(this), std::move(options));
    };
}

// A null board is allowed: afterWrite() then runs the uploads directly instead of as a batch of
// the board.
void DiveMediaSection::setUploadBoard(MediaUploadBoard *board) {
    m_board = board;
    // The tile follows the board the uploads report to; the old one goes once the view let go.
    UploadTileState *old = std::exchange(m_uploadTile, new UploadTileState(board, this));
    Q_EMIT uploadChanged();
    old->deleteLater();
}

DiveMediaSection::~DiveMediaSection() = default;

// Takes only the dive's id from the stored record, and the media themselves come through
// loadStoredMedia(). Without a string id the field stays empty, and a later delete then has no
// dive to invalidate in the cache.
void DiveMediaSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    m_storedDiveId = std::nullopt;
    if (dive.is_object() && dive.contains("id") && dive["id"].is_string())
        m_storedDiveId = QString::fromStdString(dive["id"].get<std::string>());
    setReadOnly(context.readOnly);
}

// Describes both lists as text, in order. A pending item is named by its library id or else by its
// file name: a picked "reef.jpg" followed by library item "b7" gives "reef.jpg|b7". Bytes are left
// out, so a thumbnail that arrives later does not alter the snapshot.
void DiveMediaSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    QStringList media;
    for (const PendingMedia &item : m_pending)
        media << item.mediaId.value_or(item.name);
    snapshot.insert(QStringLiteral("media"), media.join(QLatin1Char('|')));
    QStringList attached;
    for (const DiveMediaItem &item : m_attached)
        attached << item.id;
    snapshot.insert(QStringLiteral("attached"), attached.join(QLatin1Char('|')));
}

// The draft carries no media. They need the id of the written dive and follow in afterWrite().
void DiveMediaSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    Q_UNUSED(draft);
    Q_UNUSED(context);
}

void DiveMediaSection::setAttachedMedia(QList<DiveMediaItem> media) {
    m_attached = std::move(media);
    touch();
}

// Does nothing without an API or a token. Otherwise the listing replaces m_attached as a whole
// once it arrives.
QCoro::Task<> DiveMediaSection::loadStoredMedia(QString diveId) {
    const QString tok = token();
    if (!m_services.api || tok.isEmpty()) co_return;
    QCoro::Task<QList<DiveMediaItem>> listing = m_services.api->listDiveMedia(tok, diveId);
    std::function<void(QList<DiveMediaItem>)> take = [this](QList<DiveMediaItem> items) {
        asLoad([&] { setAttachedMedia(std::move(items)); });
    };
    (void)co_await load(m_storedLane, std::move(listing), std::move(take));
}

// An unchanged value returns early, which spares the tiles and the view a refresh. While the flag
// is set, pickMediaTask() does not start.
void DiveMediaSection::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    touch();
}

void DiveMediaSection::setReadOnly(bool readOnly) {
    if (m_readOnly == readOnly) return;
    m_readOnly = readOnly;
    touch();
}

// Counts both lists, so two attached items and one pending give "3/6".
QString DiveMediaSection::countLabel() const {
    return QString::number(total()) + QStringLiteral("/6");
}

// Without a session or an access token this is an empty string, which the callers take as the sign
// to send no request.
QString DiveMediaSection::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

// Has to follow a change to the lists, the stage, the notice or the flags. The tiles and the
// player are brought up to date first, so whoever reads them on changed() sees the new state.
void DiveMediaSection::touch() {
    m_tiles.refresh();
    followStage();
    Q_EMIT changed();
}

QString DiveMediaSection::stageKind() const {
    if (total() == 0) return QStringLiteral("none");
    // With at least one item heroIndex() lies within the combined list, so an index past the
    // attached items is valid in m_pending once their count is subtracted.
    const int i = heroIndex();
    if (i < m_attached.size()) return m_attached[i].contentType.startsWith(QLatin1String("video/"))
                                          ? QStringLiteral("video") : QStringLiteral("still");
    return m_pending[i - m_attached.size()].isImage() ? QStringLiteral("still") : QStringLiteral("video");
}

QString DiveMediaSection::stageReference() const {
    if (total() == 0) return QString();
    const int i = heroIndex();
    if (i < m_attached.size()) return attachedMediaViewerUrl(m_attached[i]);
    return pendingMediaViewerUrl(m_pending[i - m_attached.size()]);
}

// Gives an id only for a pending item that has no bytes of its own, whose picture has to be found
// through the library. As soon as hydrateOne() fills the bytes this becomes empty, and
// stageReference() carries the picture.
QString DiveMediaSection::stageLibraryId() const {
    if (total() == 0) return QString();
    const int i = heroIndex();
    if (i < m_attached.size()) return QString();
    const PendingMedia &item = m_pending[i - m_attached.size()];
    return item.bytes.isEmpty() ? item.mediaId.value_or(QString()) : QString();
}

QString DiveMediaSection::stageVideoKey() const {
    if (stageKind() != QLatin1String("video")) return QString();
    const int i = heroIndex();
    if (i < m_attached.size()) return QStringLiteral("dive-stage-video-") + m_attached[i].id;
    return QStringLiteral("dive-stage-video-pending-") + QString::number(i - m_attached.size());
}

// Keeps the player in step with the stage. It is replaced only when the key changes, so a touch()
// for some other reason does not restart a playing video. A still picture or an empty stage has an
// empty key and leaves no player.
void DiveMediaSection::followStage() {
    QString key = stageVideoKey();
    std::optional<VideoSource> source;
    if (!key.isEmpty()) {
        const int i = heroIndex();
        if (i < m_attached.size()) {
            const DiveMediaItem &item = m_attached[i];
            const QString url = attachedMediaViewerUrl(item);
            source = VideoSource{url, item.id, item.contentType, item.previewBytes, mediaAuthHeaders(url, token())};
        } else {
            const PendingMedia &item = m_pending[i - m_attached.size()];
            // Told apart by the pick, not the position: removing another keeps this player.
            key += QLatin1Char('#') + QString::number(item.serial);
            // Nothing of a pending video is fetched by id or with headers here; it plays from the
            // bytes it brings along.
            source = VideoSource{pendingMediaViewerUrl(item), std::nullopt, item.contentType, item.bytes, std::nullopt};
        }
    }
    if (key == m_stagePlayerKey) return;
    m_stagePlayerKey = key;
    // The view still refers to the old player until touch() emits changed(), so the player is
    // deleted later and not on the spot.
    if (m_stagePlayer) m_stagePlayer->deleteLater();
    m_stagePlayer = source ? new VideoPlayerState(std::move(*source), VideoPlayerState::Options{}, this) : nullptr;
}

// Gives the item a number that no other item of this section gets. Everything that enters
// m_pending needs one, because the tiles' identity and removeBySerial() rely on it.
PendingMedia DiveMediaSection::withSerial(PendingMedia item) {
    item.serial = m_nextSerial++;
    return item;
}

// Works by serial because positions shift while uploads are running. An item that has already gone
// changes nothing and causes no refresh.
void DiveMediaSection::removeBySerial(quint64 serial) {
    const auto before = m_pending.size();
    m_pending.removeIf([serial](const PendingMedia &item) { return item.serial == serial; });
    if (m_pending.size() != before) touch();
}

// The positions count through both lists: attached image and video followed by pending video and
// image give 0 and 3.
QList<int> DiveMediaSection::imageIndexes() const {
    QList<int> out;
    for (int i = 0; i < m_attached.size(); ++i)
        if (m_attached[i].isImage()) out << i;
    const int a = int(m_attached.size());
    for (int j = 0; j < m_pending.size(); ++j)
        if (m_pending[j].isImage()) out << a + j;
    return out;
}

// Chooses the stage item as long as the diver has not: the first attached image whose scan status
// is "clean", then any attached image, then the first pending image. For an attached video, an
// unscanned image and a "clean" image that is 2. With videos alone it is position 0.
int DiveMediaSection::preferredHeroIndex() const {
    for (int i = 0; i < m_attached.size(); ++i)
        if (m_attached[i].isImage() && m_attached[i].scanStatus == QLatin1String("clean")) return i;
    for (int i = 0; i < m_attached.size(); ++i)
        if (m_attached[i].isImage()) return i;
    for (int j = 0; j < m_pending.size(); ++j)
        if (m_pending[j].isImage()) return int(m_attached.size()) + j;
    return 0;
}

int DiveMediaSection::heroIndex() const {
    if (total() == 0) return 0;
    if (!m_stagePicked) return preferredHeroIndex();
    // The remembered index is clamped on reading and not corrected. With index 3 and a list that
    // shrinks to two items, position 1 is shown.
    return std::clamp(m_stageIndex, 0, total() - 1);
}

void DiveMediaSection::stepStage(int delta) {
    if (total() <= 1) return;
    // Stops at both ends instead of wrapping round. At an end the target equals the current
    // position, so selectStage() is not called and an automatic choice stays automatic.
    const int target = std::clamp(heroIndex() + delta, 0, total() - 1);
    if (target != heroIndex()) selectStage(target);
}

// From here on the diver's choice replaces preferredHeroIndex(). The index may lie outside the
// list, since heroIndex() clamps it.
void DiveMediaSection::selectStage(int index) {
    m_stagePicked = true;
    m_stageIndex = index;
    touch();
}

// The index counts through both lists, so the items have to be added in that same order, attached
// first. Bytes are handed over for videos only; an image's address may already hold its picture as
// a data URI.
void DiveMediaSection::openViewer(int index) {
    QList<MediaViewItem> items;
    for (const DiveMediaItem &item : std::as_const(m_attached)) {
        MediaViewItem view;
        view.url = attachedMediaViewerUrl(item);
        const bool video = item.contentType.startsWith(QLatin1String("video/"));
        if (video) view.bytes = item.previewBytes;
        view.headers = mediaAuthHeaders(view.url, token());
        view.isVideo = video;
        view.mediaId = item.id;
        view.contentType = item.contentType;
        items << view;
    }
    for (const PendingMedia &item : std::as_const(m_pending)) {
        MediaViewItem view;
        view.url = pendingMediaViewerUrl(item);
        if (!item.isImage()) view.bytes = item.bytes;
        view.isVideo = !item.isImage();
        items << view;
    }
    if (items.isEmpty()) return;
    // Without a navigator nothing opens. The list is not empty at this point, so the upper bound
    // of the clamp is at least 0.
    if (m_services.navigator) openMediaViewer(items, std::clamp(index, 0, int(items.size()) - 1));
}

void DiveMediaSection::dismissNotice() {
    setNotice(std::nullopt);
}

void DiveMediaSection::setNotice(std::optional<MediaPickNotice> notice) {
    m_notice = std::move(notice);
    touch();
}

// The index counts within the pending list alone, unlike the stage positions. It is turned into
// the serial at once.
void DiveMediaSection::removePending(int pendingIndex) {
    if (!editable() || pendingIndex < 0 || pendingIndex >= m_pending.size()) return;
    removeBySerial(m_pending[pendingIndex].serial);
}

void DiveMediaSection::dropSitePhotos() {
    QList<PendingMedia> kept;
    for (const PendingMedia &item : std::as_const(m_pending))
        if (item.origin != QLatin1String("site")) kept << item;
    // The site's photos still on their way are not this dive's any more.
    beginLoad(m_sitePhotosLane);
    // Checked only after the load lane has been restarted: a list without site photos does not
    // mean that none are on the way.
    if (kept.size() == m_pending.size()) return;
    m_pending = kept;
    touch();
}

// Adds files in their order until attached and pending items together reach the cap, and leaves
// out the rest without a word. With room for two, five files give the first two. Working on a copy
// means one refresh for the whole batch.
void DiveMediaSection::appendPickedMedia(const QList<PickedImageFile> &files) {
    QList<PendingMedia> copy = m_pending;
    for (const PickedImageFile &file : files) {
        if (m_attached.size() + copy.size() >= cap) break;
        PendingMedia item;
        item.name = file.name;
        item.bytes = file.bytes;
        item.contentType = file.contentType;
        item.origin = QStringLiteral("pick");
        copy << withSerial(item);
    }
    if (copy.size() == m_pending.size()) return;
    m_pending = copy;
    touch();
}

void DiveMediaSection::addDroppedMedia(const QVariantList &files) {
    if (!editable()) return;
    const QList<PickedImageFile> dropped = MediaDropReader::filesOf(files);
    // Measured before the files are added, because adding them uses up the room and the comparison
    // below would then report files that did fit.
    const qsizetype room = std::max<qsizetype>(0, cap - total());
    appendPickedMedia(dropped);
    if (dropped.size() > room)
        setNotice(MediaPickNotice{QStringLiteral("media-drop-skipped-note"),
                                  UiCopy::t(QStringLiteral("mediaDropSkipped")), true,
                                  QStringLiteral("mediaDropSkipped"), {}});
}

// The value comes from the view as a variant; one that holds no notice is ignored, and the current
// notice stays.
void DiveMediaSection::showDropNotice(const QVariant &notice) {
    if (notice.canConvert<MediaPickNotice>()) setNotice(notice.value<MediaPickNotice>());
}

void DiveMediaSection::retranslate() {
    // Only a notice that carries its copy key can be written again in the new language. Others
    // keep the message they came with.
    if (m_notice && !m_notice->copyKey.isEmpty()) {
        m_notice->message = UiCopy::t(m_notice->copyKey, m_notice->copyArgs);
        touch();
    }
}

// This and the next two are what the view calls. They return at once, and the task behind each
// makes its own checks before it does anything.
void DiveMediaSection::pickMedia() {
    runDetached(pickMediaTask(), "media pick");
}

void DiveMediaSection::pickLibraryMedia() {
    runDetached(pickLibraryMediaTask(), "library pick");
}

void DiveMediaSection::deleteAttached(const QString &mediaId) {
    runDetached(confirmDeleteMedia(mediaId), "media delete");
}

QCoro::Task<> DiveMediaSection::pickMediaTask() {
    if (m_saving || !editable()) co_return;
    // The hold lasts as long as this coroutine unless the apply step releases it earlier. Without
    // a hold no dialog is opened.
    EditorFileDialogGuard::Hold dialog = fileDialogs().hold();
    if (!dialog) co_return;
    // Shared between this coroutine and the picker's callback, which can report a notice before
    // the files are there. The last one reported wins.
    auto last = std::make_shared<std::optional<MediaPickNotice>>();
    PickImagesOptions options;
    options.allowVideo = true;
    options.multiple = true;
    options.onNotice = [last](const MediaPickNotice &notice) { *last = notice; };
    QCoro::Task<QList<PickedImageFile>> pick = picker(options);
    // Captures the hold by reference, which works because the hold lives in this coroutine's frame
    // until act() has finished. Setting the notice even when none was reported clears the one from
    // an earlier pick.
    std::function<void(QList<PickedImageFile>)> apply = [&dialog, this, last](QList<PickedImageFile> files) {
        dialog.release();
        setNotice(*last);
        if (!files.isEmpty()) appendPickedMedia(files);
    };
    // A dialog that failed to open ends the pick without files (and drops the hold).
    RunStyle style{false, nullptr, [](const QString &) {}};
    co_await act(std::move(pick), std::move(apply), std::move(style));
}

namespace {

// The chosen library items as pending media, an image without bytes of its own with its
// card picture; ids already held are skipped and no more than `room` are taken.
QCoro::Task<QList<PendingMedia>> libraryPending(HttpPelarvindeApi *api, QString token, QList<LogbookMedia> chosen,
                                                QSet<QString> seen, qsizetype room) {
    // Works on copies and touches no member of the section. The serials are therefore still
    // missing here and are given when the caller adds the items.
    QList<PendingMedia> picked;
    for (const LogbookMedia &item : chosen) {
        if (picked.size() >= room) break;
        if (seen.contains(item.id)) continue;
        // Also guards against the same id occurring twice within the chosen list.
        seen.insert(item.id);
        QByteArray bytes = item.bytes.value_or(QByteArray());
        if (bytes.isEmpty() && item.contentType.startsWith(QLatin1String("image/"))) {
            // When no card picture comes back, the item is still taken, with empty bytes: its id
            // is enough to attach it on save.
            const auto card = co_await api->getMediaBytes(token, item.id, QStringLiteral("card"));
            bytes = card.value_or(QByteArray());
        }
        PendingMedia pending;
        pending.name = item.displayTitle();
        pending.bytes = bytes;
        pending.contentType = item.contentType;
        pending.mediaId = item.id;
        pending.origin = QStringLiteral("library");
        picked << pending;
    }
    co_return picked;
}

// Deletes a stored media object and forgets what the caches hold of it and of its dive.
QCoro::Task<> deleteStoredMedia(HttpPelarvindeApi *api, QString token, QString mediaId,
                                std::optional<QString> diveId) {
    // The server goes first: if it fails, the exception leaves here before the caches are touched,
    // and they still match what is stored.
    co_await api->deleteMedia(token, mediaId);
    DetailMemoryCache &cache = detailCacheFor(*api);
    cache.forgetMedia(mediaId);
    if (diveId) cache.invalidateDive(*diveId);
    noteDiveListChanged();
}

} // namespace

// Frees the way for the next library pick, which would otherwise be refused for as long as the
// flag is set. The touch() also publishes items that were just added.
void DiveMediaSection::endLibraryPick() {
    m_libraryPicking = false;
    touch();
}

// Lists the library, lets the diver choose and then fetches the missing pictures. The flag is set
// before the first wait, so a second tap meanwhile does not start another pick.
QCoro::Task<> DiveMediaSection::pickLibraryMediaTask() {
    if (m_libraryPicking || nativePicking() || !editable() || token().isEmpty() || !m_services.api) co_return;
    m_libraryPicking = true;
    touch();
    // The three steps apply into these; each ends the pick itself when it fails.
    QList<LogbookMedia> listed;
    std::optional<QList<LogbookMedia>> chosen;

    QCoro::Task<LogbookMediaList> listing = m_services.api->listLibraryMedia(token(), 80);
    std::function<void(LogbookMediaList)> keepListed = [&listed](LogbookMediaList list) {
        listed = std::move(list.items);
    };
    RunStyle listStyle{false, nullptr, [this](const QString &text) {
                           endLibraryPick();
                           Q_EMIT message(text);
                           if (m_services.snackBars) m_services.snackBars->show(text);
                       }};
    if (!co_await load(m_libraryLane, std::move(listing), std::move(keepListed), std::move(listStyle)))
        co_return;

    QCoro::Task<std::optional<QList<LogbookMedia>>> choosing = m_library.choose(listed);
    std::function<void(std::optional<QList<LogbookMedia>>)> keepChosen =
        [&chosen](std::optional<QList<LogbookMedia>> picked) { chosen = std::move(picked); };
    RunStyle chooseStyle{false, nullptr, [this](const QString &) { endLibraryPick(); }};
    if (!co_await act(std::move(choosing), std::move(keepChosen), std::move(chooseStyle))) co_return;
    // A dismissed sheet and an empty choice end the same way, with the lists unchanged.
    if (!chosen || chosen->isEmpty()) {
        endLibraryPick();
        co_return;
    }

    // Collects the ids of both lists, so a library item the dive already holds is not added again.
    // Files picked from the device have no library id and play no part.
    QSet<QString> seen;
    for (const DiveMediaItem &item : std::as_const(m_attached))
        seen.insert(item.id);
    for (const PendingMedia &item : std::as_const(m_pending))
        if (item.mediaId) seen.insert(*item.mediaId);
    const qsizetype room = std::max<qsizetype>(0, cap - total());
    QCoro::Task<QList<PendingMedia>> fetching = libraryPending(m_services.api, token(), *chosen, seen, room);
    // The room was measured before the pictures were fetched, and the lists may have grown since,
    // so the cap is checked again for each item. One refresh at the end covers them all.
    std::function<void(QList<PendingMedia>)> add = [this](QList<PendingMedia> picked) {
        for (const PendingMedia &item : picked)
            if (total() < cap) m_pending << withSerial(item);
        endLibraryPick();
    };
    RunStyle addStyle{false, nullptr, [this](const QString &) { endLibraryPick(); }};
    co_await act(std::move(fetching), std::move(add), std::move(addStyle));
}

// Asks through the section's run handling. A dismissed question comes back as false, and none
// means that the answer was never applied. Both callers go on only with a true.
QCoro::Task<std::optional<bool>> DiveMediaSection::askDiver(EditorQuestion::Ask ask) {
    std::optional<bool> answer;
    QCoro::Task<std::optional<bool>> asking = m_question.ask(ask);
    std::function<void(std::optional<bool>)> answered = [&answer](std::optional<bool> yes) {
        answer = yes.value_or(false);
    };
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    co_await act(std::move(asking), std::move(answered), std::move(quiet));
    co_return answer;
}

QCoro::Task<> DiveMediaSection::confirmDeleteMedia(QString mediaId) {
    if (!editable()) co_return;
    // A copy, because the list may change while the question is open.
    std::optional<DiveMediaItem> found;
    for (const DiveMediaItem &item : std::as_const(m_attached))
        if (item.id == mediaId) found = item;
    if (!found) co_return;
    EditorQuestion::Ask ask;
    ask.key = QStringLiteral("dive-media-delete-confirm");
    // Remembers only whether it is a photo, so the text can be written again after a language
    // switch without the item.
    ask.retext = [photo = found->isImage()](EditorQuestion::Ask &a) {
        a.title = UiCopy::t(QStringLiteral("deleteMediaQ"));
        a.text = UiCopy::t(photo ? QStringLiteral("deletePhotoFromDive") : QStringLiteral("deleteMediaFromDive"));
        a.confirmText = UiCopy::t(QStringLiteral("delete"));
        a.cancelText = UiCopy::t(QStringLiteral("cancel"));
    };
    const std::optional<bool> confirmed = co_await askDiver(ask);
    // The token is checked after the answer, since the session may have ended while the dialog was
    // open.
    if (!confirmed || !*confirmed || token().isEmpty() || !m_services.api) co_return;
    // Set for the time of the request and cleared by the success step as well as by the failure
    // step.
    m_saving = true;
    touch();
    QCoro::Task<> deletion = deleteStoredMedia(m_services.api, token(), mediaId, m_storedDiveId);
    // The item leaves the list only after the server has deleted it; on a failure it stays and the
    // message is passed on.
    std::function<void()> removed = [this, mediaId] {
        m_attached.removeIf([&mediaId](const DiveMediaItem &item) { return item.id == mediaId; });
        m_saving = false;
        touch();
    };
    RunStyle deleteStyle{false, nullptr, [this](const QString &text) {
                             m_saving = false;
                             touch();
                             Q_EMIT message(text);
                         }};
    co_await act(std::move(deletion), std::move(removed), std::move(deleteStyle));
}

// Runs once the dive is written, as uploads need its id. The order is uploads, cache, then the
// question about the site's photos. It returns none on each path; a failed upload leaves as an
// exception and so skips the steps after it.
QCoro::Task<std::optional<QString>> DiveMediaSection::afterWrite(DiveEditorContext context) {
    if (!context.diveId || !m_services.api) co_return std::nullopt;
    const QString diveId = *context.diveId;
    const QString tok = token();
    HttpPelarvindeApi *api = m_services.api;
    // The uploads' failures pass on to the save, so they are awaited as they are, under
    // one ticket for the run.
    const Ticket run = beginAction();
    auto results = std::make_shared<QList<QString>>();
    if (!m_pending.isEmpty()) {
        // Counts only items that go up as files. Library items are expected to be attached by id,
        // so one picked photo and one library item count as 1.
        int uploads = 0;
        for (const PendingMedia &item : std::as_const(m_pending))
            if (!item.mediaId && !item.bytes.isEmpty()) ++uploads;
        if (m_board) {
            const std::function<QCoro::Task<>()> body = [this, diveId, tok, results] {
                return uploadAll(diveId, tok, results);
            };
            co_await m_board->runBatch(uploads, body);
        } else {
            co_await uploadAll(diveId, tok, results);
        }
    }
    // Uses local copies only, so it can come before the check whether this run still counts: the
    // uploads have changed the dive either way.
    detailCacheFor(*api).invalidateDive(diveId);
    if (!run.alive()) co_return std::nullopt;
    // Taken out and cleared in one step, so a later save does not ask about the same site again.
    const std::optional<QString> site = std::exchange(m_createdSiteId, std::nullopt);
    if (site) co_await maybeAdoptDivePhotosToSite(*results, *site, tok);
    co_return std::nullopt;
}

QCoro::Task<> DiveMediaSection::uploadAll(QString diveId, QString token,
                                          std::shared_ptr<QList<QString>> results) {
    const Ticket run = beginAction();
    // A copy, because savePendingMedia() removes finished items from m_pending while this loop
    // runs. If one throws, the loop ends; the finished items are gone from the list and a new save
    // sends only the rest.
    const QList<PendingMedia> copy = m_pending;
    const int attached = int(m_attached.size());
    const QString subject = m_subject ? m_subject() : QString();
    for (int p = 0; p < copy.size(); ++p) {
        // The number continues after the attached items: with two attached, three pending items
        // get 3, 4 and 5. An item without anything to send still uses up its number.
        const auto id = co_await savePendingMedia(diveId, subject, copy[p], attached + p + 1, token);
        if (!run.alive()) co_return;
        if (id) results->append(*id);
    }
}

// Tries to attach a library item by its id and uploads bytes when there is no id or the API
// refuses. Gives an id only for an image attached by reference; this is what uploadAll() collects
// for the site.
QCoro::Task<std::optional<QString>> DiveMediaSection::savePendingMedia(QString diveId, QString subject,
                                                                       PendingMedia item, int number,
                                                                       QString token) {
    const Ticket run = beginAction();
    HttpPelarvindeApi *api = m_services.api;
    if (item.mediaId) {
        // The refusal is noted in a flag because C++ allows no co_await inside a catch block, and
        // the fallback below has to wait for the card picture. Failures other than an ApiException
        // pass through to the save.
        bool refused = false;
        try {
            co_await api->attachMedia(token, diveId, QStringLiteral("dive"), *item.mediaId);
        } catch (const ApiException &) {
            refused = true;
        }
        if (!refused) {
            // Attached by reference: it leaves the list, so a later save never attaches it twice.
            if (run.alive()) removeBySerial(item.serial);
            co_return item.isImage() ? item.mediaId : std::nullopt;
        }
    }
    QByteArray bytes = item.bytes;
    if (bytes.isEmpty() && item.mediaId) {
        const auto card = co_await api->getMediaBytes(token, *item.mediaId, QStringLiteral("card"));
        bytes = card.value_or(QByteArray());
    }
    // Nothing to send: the item stays pending and the save goes on without it.
    if (bytes.isEmpty()) co_return std::nullopt;
    co_await api->uploadDiveMedia(token, bytes, item.contentType, diveId, item.name,
                                  mediaSubjectTitle(subject, number));
    // Removed only after the upload call has succeeded, so a failed item is still there for the
    // next save.
    if (run.alive()) removeBySerial(item.serial);
    // The outbox gives no id for a queued upload, so nothing is offered to the site for it.
    co_return std::nullopt;
}

// Gathers the dive's images, asks once whether the new site should get them too and attaches them
// one after the other. Without candidates no question is asked.
QCoro::Task<> DiveMediaSection::maybeAdoptDivePhotosToSite(QList<QString> uploaded, QString siteId,
                                                           QString token) {
    QStringList candidates;
    // Drops empty and repeated ids; an id can occur both in a list and among the uploaded ones.
    // The first occurrence decides the place.
    auto add = [&candidates](const QString &id) {
        if (!id.isEmpty() && !candidates.contains(id)) candidates << id;
    };
    for (const DiveMediaItem &item : std::as_const(m_attached))
        if (item.isImage() && item.scanStatus == QLatin1String("clean")) add(item.id);
    // Finished uploads have left the pending list by now, so this finds only images with a library
    // id that are still waiting.
    for (const PendingMedia &item : std::as_const(m_pending))
        if (item.isImage() && item.mediaId) add(*item.mediaId);
    for (const QString &id : uploaded)
        add(id);
    if (candidates.isEmpty()) co_return;
    EditorQuestion::Ask ask;
    ask.key = QStringLiteral("adopt-site-photos");
    ask.retext = [](EditorQuestion::Ask &a) {
        a.title = UiCopy::t(QStringLiteral("adoptSitePhotosTitle"));
        a.text = UiCopy::t(QStringLiteral("adoptSitePhotosBody"));
        a.confirmText = UiCopy::t(QStringLiteral("yes"));
        a.cancelText = UiCopy::t(QStringLiteral("no"));
    };
    const std::optional<bool> confirmed = co_await askDiver(ask);
    if (!confirmed || !*confirmed) co_return;
    // Fetched before the loop so that the attaching needs only locals and the parameters.
    HttpPelarvindeApi *api = m_services.api;
    // Nothing of the section is touched from here; a photo the site refuses is only logged.
    for (int i = 0; i < candidates.size(); ++i) {
        QCoro::Task<> attach =
            api->attachMedia(token, siteId, QStringLiteral("site"), candidates[i], QStringLiteral("gallery"), i);
        co_await detail::logFailureOf(std::move(attach), "site photo");
    }
}

// Uses the same lane that dropSitePhotos() restarts, so a site given up in the meantime does not
// bring its photos in.
QCoro::Task<> DiveMediaSection::inheritEntityPhotos(QString siteId) {
    const QString tok = token();
    if (tok.isEmpty() || !m_services.api) co_return;
    QCoro::Task<QList<DiveMediaItem>> listing = m_services.api->listEntityMedia(tok, siteId, QStringLiteral("site"));
    std::function<void(QList<DiveMediaItem>)> apply = [this](QList<DiveMediaItem> media) { takeSiteMedia(media); };
    // Unlisted, the dive simply takes nothing over.
    RunStyle quiet{false, nullptr, {}};
    // The thumbnails are fetched only when the list was applied, because they are looked up
    // through the pending items it added.
    if (!co_await load(m_sitePhotosLane, std::move(listing), std::move(apply), std::move(quiet))) co_return;
    co_await hydratePendingThumbs();
}

// Replaces the photos of an earlier site and keeps the picks and library items. Ids the dive
// already holds are skipped, and so are repeats within the listing.
void DiveMediaSection::takeSiteMedia(const QList<DiveMediaItem> &media) {
    QList<PendingMedia> kept;
    for (const PendingMedia &item : std::as_const(m_pending))
        if (item.origin != QLatin1String("site")) kept << item;
    QSet<QString> known;
    for (const DiveMediaItem &item : std::as_const(m_attached))
        known.insert(item.id);
    for (const PendingMedia &item : std::as_const(kept))
        if (item.mediaId) known.insert(*item.mediaId);
    for (const DiveMediaItem &item : media) {
        if (kept.size() >= cap) break;
        if (known.contains(item.id)) continue;
        known.insert(item.id);
        PendingMedia pending;
        pending.name = item.id;
        pending.bytes = item.previewBytes.value_or(QByteArray());
        pending.contentType = item.contentType;
        // With the id set, the save attaches the stored media by reference first instead of
        // uploading a second copy.
        pending.mediaId = item.id;
        pending.origin = QStringLiteral("site");
        kept << withSerial(pending);
    }
    asLoad([&] {
        m_pending = kept.mid(0, cap);
        touch();
    });
}

// Gets one site picture as a pending item, or none when it cannot be used. An address of stored
// media goes through the API with the token; any other is resolved against the base address and
// fetched with a plain GET that has no token set on it.
QCoro::Task<std::optional<PendingMedia>> DiveMediaSection::fetchSitePicture(QString url, QString token,
                                                                            int number) {
    const std::optional<QString> mediaId = mediaIdInUrl(url);
    QByteArray bytes;
    QString contentType = QStringLiteral("image/jpeg");
    if (mediaId && !token.isEmpty()) {
        const auto card = co_await m_services.api->getMediaBytes(token, *mediaId, QStringLiteral("card"));
        bytes = card.value_or(QByteArray());
    } else {
        const auto address = resolveRemoteUrl(url, m_services.api->baseUrl());
        if (!address) co_return std::nullopt;
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(*address);
        request.transferTimeoutMs = 8'000;
        const HttpResponse answer = co_await m_transport->send(request);
        // Only a 200 with a body counts; whether that body really is a picture is decided below
        // from its bytes.
        if (answer.status != 200 || answer.body.isEmpty()) co_return std::nullopt;
        bytes = answer.body;
        contentType = QString::fromLatin1(answer.header("content-type").value_or("image/jpeg"));
    }
    if (bytes.isEmpty()) co_return std::nullopt;
    const auto sniffed = sitePictureType(bytes);
    if (!sniffed) co_return std::nullopt;
    contentType = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    // A declared type that is neither image nor video is replaced by JPEG as a starting point for
    // the checks below.
    if (!contentType.startsWith(QLatin1String("image/")) && !contentType.startsWith(QLatin1String("video/")))
        contentType = QStringLiteral("image/jpeg");
    // For an image the bytes decide: a PNG declared as "text/html" ends up as "image/png".
    // Anything else needs a declared video type too, so an MP4 declared as
    // "application/octet-stream" has become "image/jpeg" above and is refused here.
    if (sniffed->startsWith(QLatin1String("image/")))
        contentType = *sniffed;
    else if (!contentType.startsWith(QLatin1String("video/")))
        co_return std::nullopt;
    PendingMedia item;
    // The ending tells only video from image. A PNG accepted as the third picture is named
    // "locatie-3.jpg", while its content type stays "image/png".
    item.name =
        QStringLiteral("locatie-") + QString::number(number) +
        (contentType.startsWith(QLatin1String("video/")) ? QStringLiteral(".mp4") : QStringLiteral(".jpg"));
    item.bytes = bytes;
    item.contentType = contentType;
    item.mediaId = mediaId;
    item.origin = QStringLiteral("site");
    co_return item;
}

QCoro::Task<> DiveMediaSection::copySitePhotos(QString siteId, std::optional<QString> heroUrl,
                                               QStringList gallery) {
    // The site's stored media first, then its pictures one by one: one ticket for the run.
    const Ticket run = beginAction();
    co_await inheritEntityPhotos(siteId);
    if (!run.alive() || !m_services.api) co_return;
    // When the site's stored media brought something, the picture addresses are not used, as they
    // could show the same photos again.
    for (const PendingMedia &item : std::as_const(m_pending))
        if (item.origin == QLatin1String("site")) co_return;
    QStringList candidates;
    if (heroUrl && !heroUrl->isEmpty()) candidates << *heroUrl;
    // The hero picture often appears in the gallery too, so it is skipped there and keeps first
    // place.
    for (const QString &url : std::as_const(gallery))
        if (url != heroUrl.value_or(QString()) && !url.isEmpty()) candidates << url;
    // At most five addresses are tried, whether or not they turn out to be usable.
    candidates = candidates.mid(0, 5);
    const QString tok = token();
    int accepted = 0;
    for (const QString &url : std::as_const(candidates)) {
        if (m_pending.size() >= cap) break;
        // Numbered by what was accepted, not by what was tried: if the second of three addresses
        // fails, the third becomes number 2.
        QCoro::Task<std::optional<PendingMedia>> fetch = fetchSitePicture(url, tok, accepted + 1);
        std::function<void(std::optional<PendingMedia>)> add = [this, &accepted](std::optional<PendingMedia> item) {
            // Checked again after the wait, because other items may have been added while the
            // picture was on its way.
            if (!item || m_pending.size() >= cap) return;
            ++accepted;
            m_pending << withSerial(*item);
            touch();
        };
        // A picture that does not come is left out.
        RunStyle quiet{false, nullptr, [](const QString &) {}};
        co_await act(std::move(fetch), std::move(add), std::move(quiet));
        if (!run.alive()) co_return;
    }
}

// Fills each pending item with this id that still has no bytes. Bytes that arrived by another way
// are not overwritten, and the view is refreshed only when something was filled.
QCoro::Task<> DiveMediaSection::hydrateOne(QString mediaId, QString token) {
    QCoro::Task<std::optional<QByteArray>> fetch = m_services.api->getMediaBytes(token, mediaId, QStringLiteral("thumb"));
    std::function<void(std::optional<QByteArray>)> apply = [this, mediaId](std::optional<QByteArray> bytes) {
        if (!bytes || bytes->isEmpty()) return;
        bool any = false;
        for (PendingMedia &item : m_pending)
            if (item.mediaId == mediaId && item.bytes.isEmpty()) {
                item.bytes = *bytes;
                any = true;
            }
        if (any) touch();
    };
    // A thumbnail that does not come keeps its placeholder.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    co_await act(std::move(fetch), std::move(apply), std::move(quiet));
}

QCoro::Task<> DiveMediaSection::hydratePendingThumbs() {
    const QString tok = token();
    if (tok.isEmpty() || !m_services.api) co_return;
    // Each id is fetched once even when several items share it. Videos are left out, because their
    // bytes are what the player gets and a thumbnail would not play.
    QStringList targets;
    for (const PendingMedia &item : std::as_const(m_pending))
        if (item.isImage() && item.bytes.isEmpty() && item.mediaId && !targets.contains(*item.mediaId))
            targets << *item.mediaId;
    std::vector<QCoro::Task<>> running;
    // A QCoro task starts running when it is called, so the requests overlap. The loop after this
    // one only waits for them to finish.
    for (const QString &id : std::as_const(targets))
        running.push_back(hydrateOne(id, tok));
    for (auto &task : running)
        co_await std::move(task);
}
