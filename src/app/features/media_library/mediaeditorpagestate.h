#pragma once

#include "api/records/medialibrary.h"
#include "api/records/session.h"
#include "media/mediapick.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class EditorStepHost;
class EditorStepper;
class HttpPelarvindeApi;
class UploadTileState;
class VideoPlayerState;

struct MediaEditorServices {
    HttpPelarvindeApi *api = nullptr;
    std::function<Session()> session;
    // The file dialog; tests answer it themselves. Unset: the platform's picker.
    std::function<QCoro::Task<QList<PickedImageFile>>(MediaNoticeHandler onNotice)> pickFiles;
    // The system share sheet; unset: the platform's.
    std::function<QCoro::Task<>(QByteArray bytes, QString contentType, QString fileName,
                                std::optional<QString> subject)>
        share;
};

// The media editor: a new photo or video for the media library, or an item of it whose
// title changes; it shows the item, its facts, and shares it. In a list it steps to the
// neighbouring items, asking before a changed title is left behind.
class MediaEditorPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showMediaEditorPage")
    Q_MOC_INCLUDE("media/uploadtilestate.h")
    Q_MOC_INCLUDE("media/videoplayerstate.h")
    // "new-media-page" or "edit-media-page"; in a list also "media-editor-<id>".
    Q_PROPERTY(QString frameKey READ frameKey CONSTANT)
    Q_PROPERTY(QString viewKey READ viewKey CONSTANT)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString exifText READ exifText NOTIFY changed)
    // What the preview frame shows: "video", "videoIcon", "picture" or "photoIcon".
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY changed)
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY changed)
    Q_PROPERTY(VideoPlayerState *videoPlayer READ videoPlayer NOTIFY changed)
    Q_PROPERTY(bool canOpenViewer READ canOpenViewer NOTIFY changed)
    Q_PROPERTY(bool showsShare READ showsShare NOTIFY changed)
    Q_PROPERTY(bool canShare READ canShare NOTIFY changed)
    Q_PROPERTY(QString pickLabel READ pickLabel NOTIFY changed)
    Q_PROPERTY(bool canPick READ canPick NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
    Q_PROPERTY(bool sharing READ sharing NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString uploadError READ uploadError NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY changed)
    Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY changed)
    Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY changed)
    Q_PROPERTY(bool steps READ steps CONSTANT)
    Q_PROPERTY(bool canStepUp READ canStepUp NOTIFY changed)
    Q_PROPERTY(bool canStepDown READ canStepDown NOTIFY changed)
    // A click beside the sheet keeps it while the title differs or a save runs.
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(UploadTileState *upload READ upload CONSTANT)

public:
    // `onStepSaved` receives the item a stepped save wrote, for the stepping list.
    MediaEditorPageState(MediaEditorServices services, std::optional<LogbookMedia> existing,
                         EditorStepHost *stepHost = nullptr,
                         std::function<void(LogbookMedia)> onStepSaved = {}, QObject *parent = nullptr);
    ~MediaEditorPageState() override;

    // After the first frame: the full-size file of an existing item.
    void start();

    QString frameKey() const;
    QString viewKey() const;
    bool isNew() const { return !m_existing.has_value(); }
    QString headerTitle() const;
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString exifText() const { return m_exifText; }
    QString previewKind() const;
    QString previewSource() const;
    VideoPlayerState *videoPlayer() const { return m_player; }
    bool canOpenViewer() const;
    bool showsShare() const { return m_existing.has_value() || m_previewBytes.has_value(); }
    bool canShare() const { return !m_saving && !m_sharing; }
    QString pickLabel() const;
    bool canPick() const { return !m_saving && !m_picking; }
    bool saving() const { return m_saving; }
    bool picking() const { return m_picking; }
    bool sharing() const { return m_sharing; }
    QString message() const { return m_message; }
    QString uploadError() const { return m_uploadError; }
    bool canRetry() const { return m_retryAllowed && !m_saving; }
    bool hasNotice() const { return m_notice.has_value(); }
    QString noticeKey() const { return m_notice ? m_notice->key : QString(); }
    QString noticeMessage() const { return m_notice ? m_notice->message : QString(); }
    bool noticeIsError() const { return m_notice && m_notice->isError; }
    bool steps() const { return m_stepper != nullptr && m_existing.has_value(); }
    bool canStepUp() const;
    bool canStepDown() const;
    bool dirty() const { return m_saving || titleChanged(); }
    UploadTileState *upload() const { return m_upload; }
    // The picked file, as the save will send it.
    const std::optional<QByteArray> &previewBytes() const { return m_previewBytes; }

    Q_INVOKABLE void pick();
    Q_INVOKABLE void save();
    Q_INVOKABLE void share();
    Q_INVOKABLE void openViewer();
    Q_INVOKABLE void stepBy(int delta);
    Q_INVOKABLE void clearNotice();
    Q_INVOKABLE void clearUploadError();

    [[nodiscard]] QCoro::Task<> pickRun();
    [[nodiscard]] QCoro::Task<bool> saveRun();
    [[nodiscard]] QCoro::Task<> shareRun();
    [[nodiscard]] QCoro::Task<bool> stepSave();
    [[nodiscard]] QCoro::Task<> stepRun(int delta);
    [[nodiscard]] QCoro::Task<> loadOriginal();

Q_SIGNALS:
    void changed();
    void closeRequested(bool saved);

protected:
    void retranslate() override;

private:
    struct MediaUpload {
        QByteArray bytes;
        QString contentType;
        QString name;
    };
    [[nodiscard]] static QCoro::Task<QList<PickedImageFile>>
    pickMediaFiles(std::function<QCoro::Task<QList<PickedImageFile>>(MediaNoticeHandler)> pickFiles,
                   MediaNoticeHandler onNotice, QPointer<QObject> context);
    void takePicked(const std::optional<MediaPickNotice> &notice, const QList<PickedImageFile> &files);
    [[nodiscard]] static QCoro::Task<std::optional<LogbookMedia>>
    writeMedia(HttpPelarvindeApi *api, QString token, std::optional<QString> existingId, MediaUpload upload,
               QString title);
    [[nodiscard]] static QCoro::Task<>
    shareFile(std::function<QCoro::Task<>(QByteArray, QString, QString, std::optional<QString>)> share,
              QByteArray bytes, QString type, QString fileName, std::optional<QString> subject);
    QString token() const;
    bool titleChanged() const;
    const LogbookMedia *shownItem() const;
    QString previewType() const;
    bool previewIsVideo() const;
    void rebuildPlayer();
    QString exifOf(const LogbookMedia &media) const;

    MediaEditorServices m_services;
    std::optional<LogbookMedia> m_existing;
    QPointer<EditorStepHost> m_stepHost;
    std::function<void(LogbookMedia)> m_onStepSaved;
    EditorStepper *m_stepper = nullptr;
    UploadTileState *m_upload = nullptr;
    VideoPlayerState *m_player = nullptr;
    QString m_playerFor; // what the player plays, so that a rebuild keeps it

    QString m_title;
    QString m_exifText;
    std::optional<QByteArray> m_previewBytes;
    std::optional<QString> m_pickedName;
    std::optional<QString> m_pickedType;
    std::optional<LogbookMedia> m_pickedFacts;
    std::optional<LogbookMedia> m_current;
    QString m_videoUrl;
    QString m_message;
    QString m_uploadError;
    std::optional<MediaPickNotice> m_notice;
    bool m_retryAllowed = true;
    bool m_saving = false;
    bool m_sharing = false;
    bool m_picking = false;
};

// Opens the media editor in the editor sheet (at most 640 px wide): for `existing`, or for
// a new item when none. With `stepItems` holding `existing` and another item it steps
// through them. True when anything was saved, also by a step.
[[nodiscard]] QCoro::Task<bool> showMediaEditorPage(MediaEditorServices services,
                                                    std::optional<LogbookMedia> existing = std::nullopt,
                                                    QList<LogbookMedia> stepItems = {});
