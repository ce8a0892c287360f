#pragma once

#include "l10n/uicopy.h"

#include "api/records/session.h"
#include "media/mediacompress.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// One picked file, held whole in memory.
struct PickedImageFile {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString contentType MEMBER contentType CONSTANT)
public:
    QByteArray bytes;
    QString name; // with its extension, without its folder
    QString contentType;
    bool operator==(const PickedImageFile &) const = default;
};

// The one message about a pick. `key` is also the control key of what shows it.
struct MediaPickNotice {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(bool isError MEMBER isError CONSTANT)
public:
    QString key;
    QString message;
    bool isError = false;
    // Where the message came from, so that a notice on screen can follow a language switch.
    QString copyKey;
    CopyArgs copyArgs;
    bool operator==(const MediaPickNotice &) const = default;
};
Q_DECLARE_METATYPE(MediaPickNotice)

using MediaNoticeHandler = std::function<void(const MediaPickNotice &)>;

// Where a notice goes when its caller gave no handler: the application's snack bar host
// listens here.
class MediaPickNotices : public QObject {
    Q_OBJECT
public:
    static MediaPickNotices &instance();
Q_SIGNALS:
    void noticeShown(const MediaPickNotice &notice);
};

// One file dialog at a time in the whole application.
class NativePickerGate {
public:
    static bool isOpen();

    // Marks the dialog open for its lifetime; `acquired` tells whether it got the turn.
    class Turn {
    public:
        Turn();
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        bool acquired() const { return m_acquired; }

    private:
        bool m_acquired;
    };
};

// Runs the action (which opens a dialog) unless another one is open, and then gives
// nothing at once. A failure of the action reaches the caller; the gate is free again.
template <typename T>
[[nodiscard]] QCoro::Task<std::optional<T>> runNativePicker(std::function<QCoro::Task<T>()> action) {
    NativePickerGate::Turn turn;
    if (!turn.acquired()) co_return std::nullopt;
    co_return co_await action();
}

struct PickImagesOptions {
    bool allowVideo = false; // photos and videos, else photos only
    bool multiple = false;
    MediaNoticeHandler onNotice; // receives the notice instead of the snack bar host
};

// Opens the file dialog, reads the chosen files, and keeps what may be uploaded (photos
// possibly re-encoded), in the dialog's order. The notice goes out only while `context`
// (the calling screen) still exists; a null context gets none.
[[nodiscard]] QCoro::Task<QList<PickedImageFile>> pickImages(QPointer<QObject> context,
                                                             PickImagesOptions options);

// The step after the dialog: compresses the files off the event loop and delivers the
// notice.
[[nodiscard]] QCoro::Task<QList<PickedImageFile>>
applyClientCompress(QPointer<QObject> context, QList<PickedImageFile> files, MediaNoticeHandler onNotice);

struct PlatformFile {
    QString name;
    QString path;
    std::optional<QByteArray> bytes; // when asked for
};
// One file whose extension (lower case, without dot) is one of `extensions`; none when
// cancelled, unreadable, or another dialog is open.
[[nodiscard]] QCoro::Task<std::optional<PlatformFile>> pickPlatformFiles(QStringList extensions,
                                                                         bool withData);

// The content type a picked file is taken for: what its bytes say, else its extension.
QString pickedContentType(const QString &name, const QByteArray &bytes);
// The type by extension alone: png, webp, heic, mp4, mov, else JPEG.
QString contentTypeForPickedName(const QString &name);

std::optional<MediaPickNotice> mediaPickNotice(const QObject *context, const QList<PickedImageFile> &picked,
                                               const MediaCompressResult &result);
QString largeVideoWarning(const QObject *context, qint64 sizeBytes, const std::optional<StorageQuota> &quota);
// "4.5 MB", "35 MB", "100.4 MB": decimal megabytes in the system's number locale.
QString formatVideoMegabytes(qint64 sizeBytes);

// What a drop of files onto a media stage keeps: the photos and videos that may be
// uploaded (photos possibly re-encoded), in the order they were dropped.
struct DroppedMedia {
    QList<PickedImageFile> files;
    int skipped = 0; // not a local readable file, empty, or not a photo or video
};

// Reads the dropped files off the event loop, keeps what a pick would keep, and gives
// the one notice: the pick's own, else "media-drop-skipped-note" when files were left
// out. The notice goes out only while `context` exists.
[[nodiscard]] QCoro::Task<DroppedMedia> readDroppedMedia(QPointer<QObject> context, QList<QUrl> urls,
                                                         MediaNoticeHandler onNotice);

// The media stage's reader: files dropped on the stage come back as `filesRead` (a list
// of PickedImageFile values), the notice as `noticeShown`.
class MediaDropReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit MediaDropReader(QObject *parent = nullptr);
    bool busy() const { return m_running > 0; }
    // Whether the files can be photos or videos worth reading (local files).
    Q_INVOKABLE bool acceptsUrls(const QList<QUrl> &urls) const;
    Q_INVOKABLE void read(const QList<QUrl> &urls);

    static QList<PickedImageFile> filesOf(const QVariantList &values);

Q_SIGNALS:
    void filesRead(const QVariantList &files);
    void noticeShown(const MediaPickNotice &notice);
    void busyChanged();

private:
    [[nodiscard]] QCoro::Task<> readInto(QList<QUrl> urls);
    int m_running = 0;
};
