/*
 * Holds the state of a page that either retitles a library item or uploads a newly picked file;
 * `m_existing` decides which. The preview is worked out from the picked bytes and type, the video
 * address and the shown item, and `rebuildPlayer` has to run after any of these change. `start`
 * fetches the original in the background, `pick` replaces the preview with a local file, and
 * `save` writes and then asks for the page to close. With a step host, `stepSave` writes the title
 * without closing. The flags `m_saving`, `m_picking` and `m_sharing` keep a second run of the same
 * action from starting.
 */
#include "features/media_library/mediaeditorpagestate.h"

#include "api/describefailure.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "media/mediaexif.h"
#include "media/mediashare.h"
#include "media/mediaview.h"
#include "media/uploadtilestate.h"
#include "media/videoplayerstate.h"
#include "platform/detached.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/media/mediaviews.h"

#include <QTimer>

namespace {

// An already finished "not saved", for the step action that finds the page gone.
QCoro::Task<bool> mediaEditorNoSave() { co_return false; }

bool mediaEditorWebAddress(const QString &address) {
    return address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"));
}

} // namespace

MediaEditorPageState::MediaEditorPageState(MediaEditorServices services, std::optional<LogbookMedia> existing,
                                           EditorStepHost *stepHost, std::function<void(LogbookMedia)> onStepSaved,
                                           QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_existing(std::move(existing))
    , m_stepHost(stepHost)
    , m_onStepSaved(std::move(onStepSaved))
    , m_upload(new UploadTileState(nullptr, this)) {
    // Set once, since a page never changes between editing and uploading.
    setFailureKey(m_existing ? "errMediaEdit" : "errPhotoUpload");
    if (m_existing) {
        m_title = m_existing->title.value_or(QString());
        // Only a photo takes over the list's bytes; a video starts from its address.
        if (!m_existing->isVideo()) m_previewBytes = m_existing->bytes;
        m_videoUrl = m_existing->url.value_or(QString());
        m_current = m_existing;
        m_exifText = exifOf(*m_existing);
    } else {
        m_exifText = UiCopy::t(QStringLiteral("pickFileForExif"));
    }
    // Stepping needs an item to step from, so a new upload gets no stepper even when a host is
    // given.
    if (m_stepHost && m_existing) {
        // The actions are handed to the stepper and may be called late, so each checks this
        // pointer before it touches the page.
        QPointer<MediaEditorPageState> self(this);
        StepActions actions;
        actions.editorShown = [self] { return self && !self->isClosed(); };
        actions.saving = [self] { return self && self->m_saving; };
        actions.hasUnsavedEdits = [self] { return self && self->titleChanged(); };
        actions.askUnsaved = [] {
            return showEditorStepUnsavedDialog(QStringLiteral("mediaStepUnsavedBody"), QStringLiteral("media"));
        };
        // The lambda is no coroutine itself but returns the task of one. A coroutine lambda would
        // read `self` from the closure, which may be gone once it resumes.
        actions.save = [self]() -> QCoro::Task<bool> {
            if (!self) return mediaEditorNoSave();
            return self->stepSave();
        };
        m_stepper = new EditorStepper(m_stepHost, std::move(actions), this);
        // Whether a previous or next item exists depends on the host's index, so a move there has
        // to refresh the page's properties.
        connect(m_stepHost, &EditorStepHost::indexChanged, this, &MediaEditorPageState::changed);
    }
    // Comes last, because it reads the preview bytes, the address and the current item set above.
    rebuildPlayer();
}

MediaEditorPageState::~MediaEditorPageState() = default;

void MediaEditorPageState::start() {
    // After the editor's first turn on screen, and only while it is still open.
    QPointer<MediaEditorPageState> self(this);
    // With `this` as context the timer's call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->isClosed()) runDetached(self->loadOriginal(), "media editor original");
    });
}

QString MediaEditorPageState::token() const {
    return m_services.session ? m_services.session().accessToken.value_or(QString()) : QString();
}

QString MediaEditorPageState::frameKey() const {
    return m_existing ? QStringLiteral("edit-media-page") : QStringLiteral("new-media-page");
}

// While stepping, the key carries the item's id, so each item has a form of its own; otherwise one
// fixed key per mode is enough.
QString MediaEditorPageState::viewKey() const {
    if (m_stepHost && m_existing) return QStringLiteral("media-editor-") + m_existing->id;
    return frameKey() + QStringLiteral("-form");
}

QString MediaEditorPageState::headerTitle() const {
    return UiCopy::t(m_existing ? QStringLiteral("editMedia") : QStringLiteral("moreNewMedia"));
}

void MediaEditorPageState::setTitle(const QString &title) {
    if (title == m_title) return;
    // Cuts to 200 UTF-16 units. With 200 stored and a 201st typed, the stored title stays the
    // same, yet the signal is still sent, so a bound field can read the cut text back.
    m_title = title.left(200);
    Q_EMIT changed();
}

// Blanks at the ends do not count: "Reef " against "Reef" is no change, and neither is an empty
// title against none. For a new upload the answer is false.
bool MediaEditorPageState::titleChanged() const {
    return m_existing && m_title.trimmed() != m_existing->title.value_or(QString()).trimmed();
}

QString MediaEditorPageState::exifOf(const LogbookMedia &media) const {
    const QString text = formatMediaExif(media);
    return text.isEmpty() ? UiCopy::t(QStringLiteral("noExif")) : text;
}

void MediaEditorPageState::retranslate() {
    // The facts of an existing item go before those of a picked file, the same precedence that
    // `takePicked` keeps.
    if (m_existing) m_exifText = exifOf(*m_existing);
    else if (m_pickedFacts) m_exifText = exifOf(*m_pickedFacts);
    else m_exifText = UiCopy::t(QStringLiteral("pickFileForExif"));
    Q_EMIT changed();
}

// An uploaded or opened item in `m_current` goes first. A pick clears `m_current`, after which an
// edited item still falls back to `m_existing` and a new upload has no item.
const LogbookMedia *MediaEditorPageState::shownItem() const {
    if (m_current) return &*m_current;
    if (m_existing) return &*m_existing;
    return nullptr;
}

QString MediaEditorPageState::previewType() const {
    // The picked file's type goes before the item's, because the preview bytes are then those of
    // the file.
    if (m_pickedType) return *m_pickedType;
    if (const LogbookMedia *item = shownItem()) return item->contentType;
    return {};
}

// Here the item goes first, the reverse of `previewType`; the picked type decides only when there
// is no item, as in a new upload.
bool MediaEditorPageState::previewIsVideo() const {
    if (const LogbookMedia *item = shownItem()) return item->isVideo();
    return m_pickedType && m_pickedType->startsWith(QLatin1String("video/"));
}

// A video can play from bytes or from an address, but a picture needs bytes. A photo known only by
// its address therefore shows the icon until `loadOriginal` has brought its bytes.
QString MediaEditorPageState::previewKind() const {
    const bool bytes = m_previewBytes && !m_previewBytes->isEmpty();
    if (previewIsVideo()) {
        const LogbookMedia *item = shownItem();
        const QString address = !m_videoUrl.isEmpty() ? m_videoUrl : item ? item->url.value_or(QString()) : QString();
        return bytes || !address.isEmpty() ? QStringLiteral("video") : QStringLiteral("videoIcon");
    }
    return bytes && previewType().startsWith(QLatin1String("image/")) ? QStringLiteral("picture")
                                                                       : QStringLiteral("photoIcon");
}

// Gives a source only for a picture; for a video or an icon it is empty.
QString MediaEditorPageState::previewSource() const {
    if (previewKind() != u"picture") return {};
    const LogbookMedia *item = shownItem();
    return mediaViewerUrl(previewType(), m_previewBytes, item ? std::optional<QString>(item->id) : std::nullopt,
                          std::nullopt);
}

void MediaEditorPageState::rebuildPlayer() {
    const bool video = previewKind() == u"video";
    const LogbookMedia *item = shownItem();
    const QString address = !m_videoUrl.isEmpty() ? m_videoUrl : item ? item->url.value_or(QString()) : QString();
    // A signature of what the player plays: the address, "#" and the byte count, or -1 without
    // bytes. A picked clip of 5000 bytes without an address gives "#5000"; no video gives an empty
    // text.
    const QString wanted = video ? address + QLatin1Char('#') + QString::number(m_previewBytes ? m_previewBytes->size() : -1)
                                 : QString();
    // An unchanged signature keeps the present player, so a call that changes nothing does not
    // interrupt the playback.
    if (wanted == m_playerFor) return;
    m_playerFor = wanted;
    // Deleted later and not at once, because the call may come from an event in which the old
    // player is still in use.
    if (m_player) m_player->deleteLater();
    m_player = nullptr;
    if (!video) return;
    VideoSource source;
    // Reached without an address only when there are bytes, as `previewKind` demands one of the
    // two; the name then merely fills the field.
    source.url = address.isEmpty() ? QStringLiteral("clip.mp4") : address;
    source.bytes = m_previewBytes && !m_previewBytes->isEmpty() ? m_previewBytes : std::nullopt;
    source.headers = mediaAuthHeaders(address, token());
    // The id goes along only when the player has no bytes to play from.
    if (!source.bytes && item) source.mediaId = item->id;
    if (item) source.contentType = item->contentType;
    else source.contentType = m_pickedType;
    m_player = new VideoPlayerState(std::move(source), VideoPlayerState::Options{}, this);
}

// An address is enough here, though `openViewer` may still decline it; videos have the player
// instead.
bool MediaEditorPageState::canOpenViewer() const {
    if (previewIsVideo()) return false;
    if (m_previewBytes && !m_previewBytes->isEmpty()) return true;
    const LogbookMedia *item = shownItem();
    return item && !item->url.value_or(QString()).trimmed().isEmpty();
}

QString MediaEditorPageState::pickLabel() const {
    return UiCopy::t(m_previewBytes ? QStringLiteral("pickOther") : QStringLiteral("pickPhotoOrVideo"));
}

bool MediaEditorPageState::canStepUp() const {
    return m_stepHost && m_stepHost->hasPrevious() && !m_saving;
}

bool MediaEditorPageState::canStepDown() const {
    return m_stepHost && m_stepHost->hasNext() && !m_saving;
}

void MediaEditorPageState::clearNotice() {
    if (!m_notice) return;
    m_notice.reset();
    Q_EMIT changed();
}

void MediaEditorPageState::clearUploadError() {
    if (m_uploadError.isEmpty()) return;
    m_uploadError.clear();
    Q_EMIT changed();
}

// Runs only for an existing item. A failure stays silent, since the page can be used with what it
// already shows.
QCoro::Task<> MediaEditorPageState::loadOriginal() {
    const QString accessToken = token();
    if (!m_existing || accessToken.isEmpty() || !m_services.api) co_return;
    const QString id = m_existing->id;
    const QString variant = QStringLiteral("original");
    // Without the original the editor shows what the list gave.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    if (m_existing->isVideo()) {
        // The address that came with the item is enough; asking for another would replace it for
        // no gain.
        if (!m_videoUrl.isEmpty()) co_return;
        // A video without an address plays its original file from the service.
        QCoro::Task<std::optional<QString>> asking = m_services.api->getMediaUrl(accessToken, id, variant);
        std::function<void(std::optional<QString>)> take = [this](std::optional<QString> address) {
            if (!address || address->isEmpty()) return;
            m_videoUrl = *address;
            // The signature contains the address, so this call creates the player that the missing
            // address had prevented.
            rebuildPlayer();
            Q_EMIT changed();
        };
        (void)co_await act(std::move(asking), std::move(take), std::move(quiet));
        co_return;
    }
    QCoro::Task<std::optional<QByteArray>> fetching = m_services.api->getMediaBytes(accessToken, id, variant);
    std::function<void(std::optional<QByteArray>)> take = [this](std::optional<QByteArray> bytes) {
        // A file picked meanwhile stays.
        if (!bytes || bytes->isEmpty() || m_pickedType) return;
        m_previewBytes = std::move(bytes);
        rebuildPlayer();
        Q_EMIT changed();
    };
    (void)co_await act(std::move(fetching), std::move(take), std::move(quiet));
}

void MediaEditorPageState::pick() {
    // `pickRun` sets `m_picking` before it first waits, so a second press finds it set.
    if (m_saving || m_picking) return;
    runDetached(pickRun(), "media editor pick");
}

// Works from its parameters alone, without reading the page's members, so it can finish even when
// the page is gone.
QCoro::Task<QList<PickedImageFile>> MediaEditorPageState::pickMediaFiles(
    std::function<QCoro::Task<QList<PickedImageFile>>(MediaNoticeHandler)> pickFiles,
    MediaNoticeHandler onNotice, QPointer<QObject> context) {
    if (pickFiles) co_return co_await pickFiles(onNotice);
    PickImagesOptions options;
    options.allowVideo = true;
    options.onNotice = onNotice;
    co_return co_await pickImages(context, options);
}

QCoro::Task<> MediaEditorPageState::pickRun() {
    m_picking = true;
    m_notice.reset();
    Q_EMIT changed();
    // Shared between the notice handler and `take`: the picker may report a notice before it
    // returns the files, and both are then shown together. The shared pointer keeps the slot alive
    // for whichever of them lasts longer.
    auto kept = std::make_shared<std::optional<MediaPickNotice>>();
    MediaNoticeHandler onNotice = [kept](const MediaPickNotice &notice) { *kept = notice; };
    QCoro::Task<QList<PickedImageFile>> picking =
        pickMediaFiles(m_services.pickFiles, std::move(onNotice), QPointer<QObject>(this));
    // A picker that fails picked nothing.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    // Success clears the flag in `takePicked`; a failure never gets there, and without this line
    // `pick` would refuse from then on.
    quiet.afterFailure = [this] {
        m_picking = false;
        Q_EMIT changed();
    };
    std::function<void(QList<PickedImageFile>)> take = [this, kept](QList<PickedImageFile> files) {
        takePicked(*kept, files);
    };
    (void)co_await act(std::move(picking), std::move(take), std::move(quiet));
}

void MediaEditorPageState::takePicked(const std::optional<MediaPickNotice> &notice,
                                      const QList<PickedImageFile> &files) {
    // Taken over even without files, so that a notice explaining an empty pick still shows. An
    // empty list leaves the preview as it was.
    m_notice = notice;
    if (!files.isEmpty()) {
        // The page holds a single item, so further files are ignored.
        const PickedImageFile &file = files.first();
        m_previewBytes = file.bytes;
        m_pickedName = file.name;
        m_pickedType = file.contentType;
        m_pickedFacts = pickedMediaFacts(file);
        // The facts of the file shown before it is uploaded.
        if (!m_existing) m_exifText = exifOf(*m_pickedFacts);
        // The old address and item have to go before `rebuildPlayer` reads them; otherwise the
        // address of an earlier video would win over the new file.
        m_videoUrl.clear();
        m_current.reset();
        m_message.clear();
        m_uploadError.clear();
        rebuildPlayer();
    }
    m_picking = false;
    Q_EMIT changed();
}

void MediaEditorPageState::save() {
    runDetached(saveRun(), "media editor save");
}

// The new item as uploaded; none for a title changed on an item already in the library.
QCoro::Task<std::optional<LogbookMedia>> MediaEditorPageState::writeMedia(HttpPelarvindeApi *api,
                                                                          QString token,
                                                                          std::optional<QString> existingId,
                                                                          MediaUpload upload, QString title) {
    // An existing item has only its title changed, and `upload` is ignored. An empty title is sent
    // as it is, while a new upload passes none for it.
    if (existingId) {
        (void)co_await api->patchLibraryMedia(token, *existingId, title);
        co_return std::nullopt;
    }
    const std::optional<QString> named = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
    co_return co_await api->uploadLibraryMedia(token, upload.bytes, upload.contentType, upload.name, named);
}

// True only when the write succeeded. A missing token or service, or a save already running,
// returns false before any state changes.
QCoro::Task<bool> MediaEditorPageState::saveRun() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_services.api || m_saving) co_return false;
    m_saving = true;
    m_message.clear();
    m_uploadError.clear();
    Q_EMIT changed();
    const QString title = m_title.trimmed();
    // A new item needs bytes, name and type together, since all three are dereferenced below. The
    // flag is released again so that the diver can pick a file and save.
    if (!m_existing && (!m_previewBytes || !m_pickedName || !m_pickedType)) {
        m_saving = false;
        m_message = UiCopy::t(QStringLiteral("pickFileFirst"));
        Q_EMIT changed();
        co_return false;
    }
    const bool uploads = !m_existing;
    MediaUpload upload;
    if (uploads) upload = MediaUpload{*m_previewBytes, *m_pickedType, *m_pickedName};
    const std::optional<QString> existingId =
        m_existing ? std::optional<QString>(m_existing->id) : std::nullopt;
    QCoro::Task<std::optional<LogbookMedia>> writing =
        writeMedia(m_services.api, accessToken, existingId, std::move(upload), title);
    // An upload's failure shows on the picture, with a retry unless the storage is full.
    RunStyle style{false, uploads ? "errPhotoUpload" : "errMediaEdit", [this, uploads](const QString &text) {
                       m_saving = false;
                       (uploads ? m_uploadError : m_message) = text;
                       Q_EMIT changed();
                   }};
    // Looks at the exception itself, because the handler above gets only its text. Returning false
    // leaves the failure to that handler; edits of a title do not touch `m_retryAllowed`.
    style.takesFailure = [this, uploads](const std::exception_ptr &failure) {
        if (uploads) m_retryAllowed = !isStorageQuotaError(failure);
        return false;
    };
    std::function<void(std::optional<LogbookMedia>)> take = [this](std::optional<LogbookMedia> uploaded) {
        // A changed title returns no item, so `m_current` stays. `m_saving` is left set on
        // success, which blocks picking, stepping and a second save while the page closes.
        if (uploaded) m_current = std::move(uploaded);
        Q_EMIT closeRequested(true);
    };
    co_return co_await act(std::move(writing), std::move(take), std::move(style));
}

void MediaEditorPageState::share() {
    if (m_sharing) return;
    runDetached(shareRun(), "media editor share");
}

QCoro::Task<> MediaEditorPageState::shareFile(
    std::function<QCoro::Task<>(QByteArray, QString, QString, std::optional<QString>)> share,
    QByteArray bytes, QString type, QString fileName, std::optional<QString> subject) {
    if (share) {
        co_await share(bytes, type, fileName, subject);
        co_return;
    }
    (void)co_await shareMediaBytes(bytes, type, fileName, subject);
}

QCoro::Task<> MediaEditorPageState::shareRun() {
    // A file picked but not yet uploaded has no item; its preview bytes are then shared without
    // asking the service.
    const std::optional<LogbookMedia> item = m_existing ? m_existing : m_current;
    std::optional<QByteArray> bytes = m_previewBytes;
    const QString accessToken = token();
    // Held from the start, so that a second press while the file loads does nothing.
    m_sharing = true;
    m_message.clear();
    Q_EMIT changed();
    if (item && !accessToken.isEmpty() && m_services.api) {
        QCoro::Task<std::optional<QByteArray>> loading =
            loadMediaShareBytes(accessToken, *m_services.api, *item, bytes);
        const std::optional<std::optional<QByteArray>> loaded = co_await whileOpen(std::move(loading));
        // An empty outer optional means that the page closed during the wait, so there is nobody
        // left to show a result to.
        if (!loaded) co_return;
        // Loaded bytes replace the preview's only when there are some; otherwise the preview's
        // copy is what gets shared.
        if (*loaded && !(*loaded)->isEmpty()) bytes = *loaded;
    }
    if (!bytes || bytes->isEmpty()) {
        m_sharing = false;
        m_message = UiCopy::t(QStringLiteral("noFileToShare"));
        Q_EMIT changed();
        co_return;
    }
    // The picked type goes first, then the item's, and JPEG only when neither is known. The file
    // name is built from this type and the title.
    const QString type = m_pickedType ? *m_pickedType : item ? item->contentType : QStringLiteral("image/jpeg");
    const QString title = m_title.trimmed();
    const QString fileName = shareMediaFilename(type, title);
    const std::optional<QString> subject = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
    QCoro::Task<> sharing = shareFile(m_services.share, *bytes, type, fileName, subject);
    // Used for both endings: copied into `afterFailure` first and moved into the success argument
    // afterwards. The error handler sets only the text, as the signal is sent from here.
    const auto ended = [this] {
        m_sharing = false;
        Q_EMIT changed();
    };
    RunStyle style{false, "shareFileFail", [this](const QString &text) { m_message = text; }};
    style.afterFailure = ended;
    (void)co_await act(std::move(sharing), std::move(ended), std::move(style));
}

void MediaEditorPageState::openViewer() {
    // Passing this check does not guarantee a viewer: an item without bytes also needs a web
    // address that passes the test below.
    if (!canOpenViewer()) return;
    const LogbookMedia *item = shownItem();
    const QString type = !previewType().isEmpty() ? previewType() : QStringLiteral("image/jpeg");
    const QString address =
        (m_current && m_current->url ? *m_current->url : item ? item->url.value_or(QString()) : QString()).trimmed();
    const std::optional<QString> id = item ? std::optional<QString>(item->id) : std::nullopt;
    MediaViewItem view;
    if (m_previewBytes && !m_previewBytes->isEmpty()) {
        // Bytes of a type outside "image/" are offered to the viewer as JPEG, for example
        // "application/octet-stream"; `view.contentType` keeps the real type.
        const QString imageType = type.startsWith(QLatin1String("image/")) ? type : QStringLiteral("image/jpeg");
        view.url = mediaViewerUrl(imageType, m_previewBytes, id, address);
    } else {
        // The service's own content needs the token, which the viewer does not send.
        if (!mediaEditorWebAddress(address) || address.contains(QLatin1String("/content"))) return;
        view.url = address;
    }
    view.mediaId = id;
    view.contentType = type;
    openMediaViewer({view}, 0);
}

void MediaEditorPageState::stepBy(int delta) {
    // The stepper exists only with both a host and an item, and a step during a save would leave
    // the item that is being written.
    if (!m_stepper || !m_existing || m_saving) return;
    runDetached(stepRun(delta), "media editor step");
}

QCoro::Task<> MediaEditorPageState::stepRun(int delta) {
    (void)co_await m_stepper->stepBy(delta);
}

// Unlike `saveRun` it asks for no closing and releases `m_saving` on success too, because the page
// stays open for the step. The result tells the stepper whether the title was written.
QCoro::Task<bool> MediaEditorPageState::stepSave() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || !m_existing || !m_services.api || m_saving) co_return false;
    m_saving = true;
    m_message.clear();
    Q_EMIT changed();
    const QString id = m_existing->id;
    const QString title = m_title.trimmed();
    QCoro::Task<LogbookMedia> patching = m_services.api->patchLibraryMedia(accessToken, id, title);
    RunStyle style{false, "errMediaEdit", [this](const QString &text) {
                       m_saving = false;
                       m_message = text;
                       Q_EMIT changed();
                   }};
    std::function<void(LogbookMedia)> take = [this](LogbookMedia answer) {
        m_saving = false;
        // A copy of the opened item with only its title replaced, taken from the service's answer;
        // a missing title becomes an empty text.
        LogbookMedia saved = *m_existing;
        saved.title = answer.title.value_or(QString());
        // Hands the saved item to whoever opened the editor, if it asked for that.
        if (m_onStepSaved) m_onStepSaved(saved);
        Q_EMIT changed();
    };
    co_return co_await act(std::move(patching), std::move(take), std::move(style));
}
