/*
 * Brings files in from native dialogs and from drops, and tells the user when some were refused.
 * pickImages and readDroppedMedia read on the media workers, then pass through
 * applyClientCompress, which compresses the batch, reports at most one notice and returns what was
 * kept. pickPlatformFiles uses the same dialog path but returns its file uncompressed and without
 * a notice. MediaDropReader wraps the drop path in signals and counts overlapping reads. A single
 * process-wide flag, held through NativePickerGate::Turn, records that a dialog is open.
 */
#include "media/mediapick.h"

#include "api/errortexts.h"
#include "data/numberformat.h"
#include "l10n/uicopy.h"
#include "media/contentsniff.h"
#include "media/mediaworkers.h"
#include "platform/detached.h"
#include "platform/filedialogs.h"
#include "platform/platformservices.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace {

// Changed only by the constructor and destructor of Turn. It is a plain bool without a lock, so
// turns have to be created and destroyed on one thread.
bool dialogOpen = false;

// Name filters can be case-sensitive, so "jpg" yields both "*.jpg" and "*.JPG"; a mixed "*.Jpg" is
// not listed.
QStringList patterns(const QStringList &extensions) {
    QStringList out;
    for (const QString &e : extensions)
        out << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return out;
}

platform::FileDialogs::OpenOptions imageDialog(bool allowVideo, bool multiple) {
    platform::FileDialogs::OpenOptions options;
    options.multiple = multiple;
    if (allowVideo) {
        options.title = UiCopy::t(QStringLiteral("pickPhotoOrVideo"));
        const QStringList kinds{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("mp4"),
                                QStringLiteral("mov")};
        options.nameFilters << UiCopy::t(QStringLiteral("media")) + QStringLiteral(" (") +
                                   patterns(kinds).join(QLatin1Char(' ')) + QLatin1Char(')');
    } else {
        const QStringList kinds{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"),
                                QStringLiteral("gif"),  QStringLiteral("bmp"),  QStringLiteral("tif"),
                                QStringLiteral("tiff")};
        options.nameFilters << patterns(kinds).join(QLatin1Char(' '));
    }
    return options;
}

QCoro::Task<QStringList> openDialog(platform::FileDialogs::OpenOptions options) {
    co_return co_await platform::fileDialogs().openFiles(std::move(options));
}

std::optional<QByteArray> readWhole(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll gives back whatever it got before an error, so without this check a truncated file
    // would pass as whole. An empty file is a success here and returns empty bytes, not nullopt.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// Unreadable and empty files are left out.
QList<PickedImageFile> readPicked(const QStringList &paths) {
    QList<PickedImageFile> out;
    for (const QString &path : paths) {
        const auto bytes = readWhole(path);
        if (!bytes || bytes->isEmpty()) continue;
        const QString name = QFileInfo(path).fileName();
        out << PickedImageFile{*bytes, name, pickedContentType(name, *bytes)};
    }
    return out;
}

PlatformFile readPlatformFile(const QString &path, bool withData) {
    PlatformFile out{QFileInfo(path).fileName(), path, std::nullopt};
    // A failed read leaves bytes unset but still returns name and path, so a caller that asked for
    // data has to check bytes itself.
    if (withData) out.bytes = readWhole(path);
    return out;
}

// The compress result keeps just the names of refused files, so sizes are looked up by name among
// the originals. If two files share a name the larger one counts; no match gives 0.
qint64 largestNamed(const QList<PickedImageFile> &picked, const QStringList &names) {
    qint64 largest = 0;
    for (const PickedImageFile &file : picked)
        if (names.contains(file.name)) largest = qMax(largest, qint64(file.bytes.size()));
    return largest;
}

void deliver(const MediaPickNotice &notice, const MediaNoticeHandler &onNotice) {
    if (onNotice)
        onNotice(notice);
    else
        Q_EMIT MediaPickNotices::instance().noticeShown(notice);
}

// Only regular, readable files that hold a photo or a video; anything else is counted.
DroppedMedia readDropped(const QList<QUrl> &urls) {
    DroppedMedia out;
    for (const QUrl &url : urls) {
        const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : QString());
        QFile file(info.filePath());
        // A URL that is not local has an empty path here and is skipped; isFile turns folders away
        // before an open is tried.
        if (!url.isLocalFile() || !info.isFile() || !file.open(QIODevice::ReadOnly)) {
            ++out.skipped;
            continue;
        }
        const QByteArray bytes = file.readAll();
        const auto sniffed = sniffMedia(bytes);
        // Stricter than readPicked, which keeps unrecognised bytes and types them by name: a drop
        // can hold any file, with no dialog filter before it.
        if (bytes.isEmpty() || file.error() != QFileDevice::NoError || !sniffed) {
            ++out.skipped;
            continue;
        }
        out.files << PickedImageFile{bytes, info.fileName(), pickedContentType(info.fileName(), bytes)};
    }
    return out;
}

} // namespace

MediaPickNotices &MediaPickNotices::instance() {
    static MediaPickNotices notices;
    return notices;
}

bool NativePickerGate::isOpen() {
    return dialogOpen;
}

// Only the turn that found the flag clear sets it, and m_acquired remembers that. A second turn
// made meanwhile therefore leaves the flag alone when it ends, and the open dialog stays marked.
NativePickerGate::Turn::Turn()
    : m_acquired(!dialogOpen) {
    if (m_acquired) dialogOpen = true;
}

NativePickerGate::Turn::~Turn() {
    if (m_acquired) dialogOpen = false;
}

QString contentTypeForPickedName(const QString &name) {
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot is treated as the extension itself, so "png" gives image/png. Whatever
    // is not listed below counts as image/jpeg.
    const QString ext = (dot < 0 ? name : name.mid(dot + 1)).toLower();
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (ext == QLatin1String("heic")) return QStringLiteral("image/heic");
    if (ext == QLatin1String("mp4")) return QStringLiteral("video/mp4");
    if (ext == QLatin1String("mov")) return QStringLiteral("video/quicktime");
    return QStringLiteral("image/jpeg");
}

QString pickedContentType(const QString &name, const QByteArray &bytes) {
    // The bytes win over the name: a PNG saved as "x.jpg" becomes image/png.
    if (const auto sniffed = sniffMedia(bytes)) return sniffed->contentType;
    return contentTypeForPickedName(name);
}

QString formatVideoMegabytes(qint64 sizeBytes) {
    // Decimal megabytes, the same unit as videoLimitBytes, so the limit of 100,000,000 bytes is
    // exactly 100 here.
    const double megabytes = double(sizeBytes) / 1'000'000.0;
    // 100.4 MB must not read as the limit itself.
    const int digits = (megabytes < 10 || (megabytes >= 99.5 && megabytes < 100.5)) ? 1 : 0;
    return formatDecimal(megabytes, digits, true, digits) + QStringLiteral(" MB");
}

namespace {
QPair<QString, CopyArgs> largeVideoCopy(qint64 sizeBytes, const std::optional<StorageQuota> &quota) {
    // The wording with used and total storage needs a positive limit; a quota without one falls
    // back to the video's size alone.
    if (quota && quota->limitBytes && *quota->limitBytes > 0)
        return {QStringLiteral("warnMediaLargeQuota"),
                {{QStringLiteral("size"), formatStorageBytes(sizeBytes)},
                 {QStringLiteral("used"), formatStorageBytes(quota->usedBytes)},
                 {QStringLiteral("limit"), formatStorageBytes(*quota->limitBytes)}}};
    return {QStringLiteral("warnMediaLarge"), {{QStringLiteral("size"), formatStorageBytes(sizeBytes)}}};
}

MediaPickNotice mediaPickNoticeOf(const QObject *context, const QString &key, const QString &copyKey,
                                  const CopyArgs &args, bool isError) {
    // The notice carries its copy key and arguments beside the finished text, so the text can be
    // built again from them.
    return MediaPickNotice{key, UiCopy::of(context, copyKey, args), isError, copyKey, args};
}
} // namespace

QString largeVideoWarning(const QObject *context, qint64 sizeBytes,
                          const std::optional<StorageQuota> &quota) {
    const auto [key, args] = largeVideoCopy(sizeBytes, quota);
    return UiCopy::of(context, key, args);
}

// Returns one notice for the whole batch, the first that applies: videos too large, other files
// too large, unsupported files, then the warning about large videos that were kept. Later groups
// go unmentioned when an earlier one exists. A batch with none of these gives nullopt.
std::optional<MediaPickNotice> mediaPickNotice(const QObject *context, const QList<PickedImageFile> &picked,
                                               const MediaCompressResult &result) {
    if (!result.tooLargeVideos.isEmpty()) {
        const qint64 size = largestNamed(picked, result.tooLargeVideos);
        // Zero means that no picked file matched by name, so the text without a size is used.
        if (size > 0)
            return mediaPickNoticeOf(context, QStringLiteral("video-too-large-note"),
                                     QStringLiteral("errVideoTooLargeSize"),
                                     {{QStringLiteral("size"), formatVideoMegabytes(size)}}, true);
        return mediaPickNoticeOf(context, QStringLiteral("video-too-large-note"), QStringLiteral("errVideoTooLarge"),
                                 {}, true);
    }
    if (!result.tooLarge.isEmpty())
        return mediaPickNoticeOf(context, QStringLiteral("media-too-large-note"), QStringLiteral("errMediaTooLarge"),
                                 {}, true);
    if (!result.unsupported.isEmpty())
        return mediaPickNoticeOf(context, QStringLiteral("media-unsupported-note"),
                                 QStringLiteral("errMediaUnsupported"),
                                 {{QStringLiteral("name"), result.unsupported.constFirst()}}, true);
    if (!result.largeVideos.isEmpty()) {
        const auto [copyKey, args] = largeVideoCopy(largestNamed(picked, result.largeVideos), lastStorageQuota());
        return mediaPickNoticeOf(context, QStringLiteral("media-large-warning"), copyKey, args, false);
    }
    return std::nullopt;
}

QCoro::Task<QList<PickedImageFile>>
applyClientCompress(QPointer<QObject> context, QList<PickedImageFile> files, MediaNoticeHandler onNotice) {
    const bool hadContext = !context.isNull();
    QList<MediaInput> inputs;
    inputs.reserve(files.size());
    // The originals stay in files, because mediaPickNotice needs their names and sizes after the
    // await.
    for (const PickedImageFile &file : std::as_const(files))
        inputs << MediaInput{file.bytes, file.contentType, file.name};
    const MediaCompressResult result = co_await compressMediaItemsOffThread(std::move(inputs));
    // The context can be destroyed while the workers run, and the QPointer is then null. In that
    // case the notice is dropped, but the kept files are still returned.
    if (hadContext && context) {
        if (const auto notice = mediaPickNotice(context.data(), files, result)) deliver(*notice, onNotice);
    }
    QList<PickedImageFile> kept;
    kept.reserve(result.items.size());
    for (const CompressedMedia &item : result.items)
        kept << PickedImageFile{item.bytes, item.filename, item.contentType};
    co_return kept;
}

QCoro::Task<QList<PickedImageFile>> pickImages(QPointer<QObject> context, PickImagesOptions options) {
    const platform::FileDialogs::OpenOptions dialog = imageDialog(options.allowVideo, options.multiple);
    // The options are captured by value, and open stays in this coroutine's frame until the picker
    // has finished.
    const std::function<QCoro::Task<QStringList>()> open = [dialog] { return openDialog(dialog); };
    const std::optional<QStringList> paths = co_await runNativePicker<QStringList>(open);
    if (!paths || paths->isEmpty()) co_return QList<PickedImageFile>{};
    QList<PickedImageFile> files = co_await QtConcurrent::run(&mediaWorkers(), &readPicked, *paths);
    // A selection in which no file could be read returns the same empty list as no selection,
    // without a notice.
    if (files.isEmpty()) co_return QList<PickedImageFile>{};
    co_return co_await applyClientCompress(std::move(context), std::move(files), std::move(options.onNotice));
}

QCoro::Task<std::optional<PlatformFile>> pickPlatformFiles(QStringList extensions, bool withData) {
    platform::FileDialogs::OpenOptions dialog;
    dialog.nameFilters << patterns(extensions).join(QLatin1Char(' '));
    const std::function<QCoro::Task<QStringList>()> open = [dialog] { return openDialog(dialog); };
    const std::optional<QStringList> paths = co_await runNativePicker<QStringList>(open);
    if (!paths || paths->isEmpty()) co_return std::nullopt;
    // Just the first path is used, and it is read on a worker so that a big file does not block
    // the event loop.
    co_return co_await QtConcurrent::run(&mediaWorkers(), &readPlatformFile, paths->constFirst(), withData);
}

QCoro::Task<DroppedMedia> readDroppedMedia(QPointer<QObject> context, QList<QUrl> urls,
                                           MediaNoticeHandler onNotice) {
    DroppedMedia read = co_await QtConcurrent::run(&mediaWorkers(), &readDropped, urls);
    // Shared because the handler is copied on its way into applyClientCompress; each copy has to
    // set the same flag.
    auto noticed = std::make_shared<bool>(false);
    const MediaNoticeHandler tell = [noticed, onNotice](const MediaPickNotice &notice) {
        *noticed = true;
        if (onNotice)
            onNotice(notice);
        else
            Q_EMIT MediaPickNotices::instance().noticeShown(notice);
    };
    DroppedMedia out;
    // Counts what readDropped turned away; files refused later by compression are not added.
    out.skipped = read.skipped;
    if (!read.files.isEmpty()) out.files = co_await applyClientCompress(context, std::move(read.files), tell);
    // The skipped note gives way to a notice from compression. Dropping a folder with a 120 MB
    // video reports the video alone, though skipped is still 1.
    if (context && !*noticed && out.skipped > 0)
        tell(mediaPickNoticeOf(context, QStringLiteral("media-drop-skipped-note"), QStringLiteral("mediaDropSkipped"),
                               {}, true));
    co_return out;
}

MediaDropReader::MediaDropReader(QObject *parent)
    : QObject(parent) {}

bool MediaDropReader::acceptsUrls(const QList<QUrl> &urls) const {
    // One local file is enough to accept the drop; the other URLs are counted as skipped when it
    // is read.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

void MediaDropReader::read(const QList<QUrl> &urls) {
    if (urls.isEmpty()) return;
    runDetached(readInto(urls), "media drop");
}

QCoro::Task<> MediaDropReader::readInto(QList<QUrl> urls) {
    QPointer<MediaDropReader> self(this);
    // Drops may overlap, so the signal is tied to the count going from 0 to 1 and back to 0: two
    // overlapping reads emit busyChanged twice, not four times.
    if (++m_running == 1) Q_EMIT busyChanged();
    const MediaNoticeHandler notice = [self](const MediaPickNotice &n) {
        if (self) Q_EMIT self->noticeShown(n);
    };
    QPointer<QObject> context(this);
    const DroppedMedia dropped = co_await readDroppedMedia(context, std::move(urls), notice);
    // The reader may have been destroyed during the await; no member may be touched before this
    // check.
    if (!self) co_return;
    // The count goes down before the empty check, so a drop that yields no files still ends the
    // busy state.
    if (--m_running == 0) Q_EMIT busyChanged();
    if (dropped.files.isEmpty()) co_return;
    QVariantList files;
    for (const PickedImageFile &file : dropped.files)
        files << QVariant::fromValue(file);
    Q_EMIT filesRead(files);
}

// Reverses the wrapping done in readInto. Values that do not hold a picked file are left out, so
// the result can be shorter than the input.
QList<PickedImageFile> MediaDropReader::filesOf(const QVariantList &values) {
    QList<PickedImageFile> out;
    for (const QVariant &value : values)
        if (value.canConvert<PickedImageFile>()) out << value.value<PickedImageFile>();
    return out;
}
