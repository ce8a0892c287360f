#pragma once

#include "root/keyedlistmodel.h"

#include "api/records/divemedia.h"
#include "api/records/medialibrary.h"
#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/sections/media/editormediaquestion.h"
#include "media/mediapick.h"
#include "media/videoplayerstate.h"
#include "media/uploadtilestate.h"
#include "offline/mediauploadboard.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class HttpTransport;
struct SiteDetail;

// One photo or video held by the editor until the dive is saved. An item with a media id
// refers to a stored media object and is attached by that id instead of uploaded.
struct PendingMedia {
    QString name;
    QByteArray bytes;
    QString contentType;
    std::optional<QString> mediaId;
    QString origin = QStringLiteral("pick"); // "pick", "library" or "site"
    quint64 serial = 0;                      // identity within the editor

    bool isImage() const { return contentType.startsWith(QLatin1String("image/")); }
};

// "data:<type>;base64,<bytes>" with the type cut before its first ";" (JPEG when empty).
QString mediaDataUri(const QByteArray &bytes, const QString &contentType);
QString attachedMediaViewerUrl(const DiveMediaItem &item);
QString pendingMediaViewerUrl(const PendingMedia &item);

class DiveMediaSection;

// The tiles of the section: attached items first, then pending ones, in one index. The
// tiles are known by their item (a stored id, a pick's serial), so an upload that lands
// or a removed photo leaves the other tiles and their delegates in place.
class DiveMediaTilesModel final : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the media section")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ViewerUrlRole,
        IsVideoRole,
        BytesRole,
        MediaIdRole,
        PendingRole,
        SelectedRole,
        ContentTypeRole,
        TitleRole,
    };
    explicit DiveMediaTilesModel(DiveMediaSection &section);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Takes the section's items again.
    void refresh();

private:
    struct Tile {
        QString identity;
        QString key;
        QString reference;
        bool video = false;
        QByteArray bytes;
        QString library;
        bool pending = false;
        bool selected = false;
        QString mime;
        QString title;
        bool operator==(const Tile &) const = default;
    };
    QList<Tile> tilesNow() const;

    DiveMediaSection &m_section;
    QList<Tile> m_rows;
};

// The library items offered for adding; the view ticks them and closes the sheet.
class DiveLibraryMediaSheet : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the media section")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY chosenChanged)
    Q_PROPERTY(int count READ count NOTIFY openChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, ContentTypeRole, BytesRole, ChosenRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isOpen() const { return m_open; }
    bool canAdd() const { return !m_chosen.isEmpty(); }
    int count() const { return int(m_items.size()); }

    // Shows the items; completes with the chosen ones in the list's order, or none when
    // the sheet was dismissed.
    [[nodiscard]] QCoro::Task<std::optional<QList<LogbookMedia>>> choose(QList<LogbookMedia> items);
    Q_INVOKABLE void toggle(const QString &mediaId);
    Q_INVOKABLE void add();
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void openChanged();
    void chosenChanged();
    void closed(bool added);

private:
    bool m_open = false;
    QList<LogbookMedia> m_items;
    QSet<QString> m_chosen;
};

// The dive's photos and videos in the editor: those attached to the stored dive and those
// picked here, at most six together; after the dive is written the pending ones are
// attached by reference or uploaded (through the outbox when the service is out of reach).
class DiveMediaSection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dive editor")
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool canAddFiles READ canAddFiles NOTIFY changed)
    Q_PROPERTY(bool canAddLibrary READ canAddLibrary NOTIFY changed)
    Q_PROPERTY(bool nativePicking READ nativePicking NOTIFY changed)
    Q_PROPERTY(bool libraryPicking READ libraryPicking NOTIFY changed)
    Q_PROPERTY(int stagedIndex READ heroIndex NOTIFY changed)
    Q_PROPERTY(bool showArrows READ showArrows NOTIFY changed)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY changed)
    Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY changed)
    Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY changed)
    Q_PROPERTY(DiveMediaTilesModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(DiveLibraryMediaSheet *library READ library CONSTANT)
    Q_PROPERTY(EditorQuestion *question READ question CONSTANT)
    // The progress of the uploads, shown beside the tiles while they run.
    Q_PROPERTY(UploadTileState *upload READ upload NOTIFY uploadChanged)
    // The wide editor's stage: the staged item as a playing video ("video"), a picture
    // ("still"), or nothing yet ("none"); the still's reference (a library item's id when
    // it has no bytes here) and the video's key and player.
    Q_PROPERTY(QString stageKind READ stageKind NOTIFY changed)
    Q_PROPERTY(QString stageReference READ stageReference NOTIFY changed)
    Q_PROPERTY(QString stageLibraryId READ stageLibraryId NOTIFY changed)
    Q_PROPERTY(QString stageVideoKey READ stageVideoKey NOTIFY changed)
    Q_PROPERTY(VideoPlayerState *stagePlayer READ stagePlayer NOTIFY changed)
public:
    static constexpr int cap = 6;

    explicit DiveMediaSection(DiveEditorServices services, QObject *parent = nullptr);
    ~DiveMediaSection() override;

    // DiveEditorSection
    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> afterWrite(DiveEditorContext context) override;

    // Set by the editor: the stored dive's media list (inside its load scope), whether a
    // save runs, whether the dive is only shown.
    void setAttachedMedia(QList<DiveMediaItem> media);
    // The stored dive's media list, once its detail is on the form; unreached, the strip
    // stays empty (the photos are still on the service).
    [[nodiscard]] QCoro::Task<> loadStoredMedia(QString diveId);
    void setSaving(bool saving);
    void setReadOnly(bool readOnly);
    // The subject of the upload titles ("Reef 3"): read when the uploads start.
    void setUploadSubject(std::function<QString()> subject) { m_subject = std::move(subject); }
    // The site the running save created from a typed name: the photos are offered to it.
    void setCreatedSiteId(std::optional<QString> siteId) { m_createdSiteId = std::move(siteId); }
    void setUploadBoard(MediaUploadBoard *board);

    const QList<DiveMediaItem> &attachedMedia() const { return m_attached; }
    const QList<PendingMedia> &pendingMedia() const { return m_pending; }

    int total() const { return int(m_attached.size() + m_pending.size()); }
    QString countLabel() const;
    bool editable() const { return !m_readOnly && !m_saving; }
    bool canAddFiles() const { return editable() && !nativePicking() && total() < cap; }
    bool canAddLibrary() const {
        return editable() && !nativePicking() && !m_libraryPicking && total() < cap;
    }
    // Any file dialog of the editor, not only this section's.
    bool nativePicking() const { return fileDialogOpen(); }
    bool libraryPicking() const { return m_libraryPicking; }
    bool showArrows() const { return total() >= 2; }
    bool hasNotice() const { return m_notice.has_value(); }
    QString noticeKey() const { return m_notice ? m_notice->key : QString(); }
    QString noticeMessage() const { return m_notice ? m_notice->message : QString(); }
    bool noticeIsError() const { return m_notice && m_notice->isError; }
    DiveMediaTilesModel *tiles() { return &m_tiles; }
    DiveLibraryMediaSheet *library() { return &m_library; }
    EditorQuestion *question() { return &m_question; }
    UploadTileState *upload() const { return m_uploadTile; }
    QString stageKind() const;
    QString stageReference() const;
    QString stageLibraryId() const;
    QString stageVideoKey() const;
    VideoPlayerState *stagePlayer() const { return m_stagePlayer; }

    // Combined indexes of the images, ascending; the item a banner or stage shows.
    QList<int> imageIndexes() const;
    int preferredHeroIndex() const;
    int heroIndex() const;

    Q_INVOKABLE void pickMedia();
    Q_INVOKABLE void pickLibraryMedia();
    Q_INVOKABLE void removePending(int pendingIndex);
    // The site they came from is no longer the dive's: its photos leave the pending list.
    void dropSitePhotos();
    Q_INVOKABLE void deleteAttached(const QString &mediaId);
    Q_INVOKABLE void stepStage(int delta);
    Q_INVOKABLE void selectStage(int index);
    Q_INVOKABLE void openViewer(int index);
    Q_INVOKABLE void dismissNotice();
    // Files handed over by a pick or by the drop area; beyond the cap they are dropped.
    void appendPickedMedia(const QList<PickedImageFile> &files);
    void setNotice(std::optional<MediaPickNotice> notice);
    // Files dropped on the media stage (PickedImageFile values), kept as picked ones are;
    // what no longer fits under the cap is skipped with the drop's notice.
    Q_INVOKABLE void addDroppedMedia(const QVariantList &files);
    // The notice the drop reader gave (a pick's own, or skipped files).
    Q_INVOKABLE void showDropNotice(const QVariant &notice);

    [[nodiscard]] QCoro::Task<> pickMediaTask();
    [[nodiscard]] QCoro::Task<> pickLibraryMediaTask();
    [[nodiscard]] QCoro::Task<> confirmDeleteMedia(QString mediaId);
    // A new dive takes over its site's stored media, then its hero and gallery pictures.
    [[nodiscard]] QCoro::Task<> inheritEntityPhotos(QString siteId);
    [[nodiscard]] QCoro::Task<> copySitePhotos(QString siteId, std::optional<QString> heroUrl,
                                               QStringList gallery);
    [[nodiscard]] QCoro::Task<> hydratePendingThumbs();

    // The file dialog the section opens; tests and the sightings section share it.
    std::function<QCoro::Task<QList<PickedImageFile>>(PickImagesOptions)> picker;

Q_SIGNALS:
    void uploadChanged();
    // For the editor's footer: a failed library load or deletion.
    void message(const QString &text);

protected:
    void retranslate() override;
    void fileDialogChanged() override { touch(); }

private:
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    savePendingMedia(QString diveId, QString subject, PendingMedia item, int number, QString token);
    [[nodiscard]] QCoro::Task<> maybeAdoptDivePhotosToSite(QList<QString> uploaded, QString siteId,
                                                           QString token);
    [[nodiscard]] QCoro::Task<> uploadAll(QString diveId, QString token,
                                          std::shared_ptr<QList<QString>> results);
    [[nodiscard]] QCoro::Task<std::optional<PendingMedia>> fetchSitePicture(QString url, QString token,
                                                                            int number);
    [[nodiscard]] QCoro::Task<> hydrateOne(QString mediaId, QString token);
    // The diver's answer; none when the section went while the question was open.
    [[nodiscard]] QCoro::Task<std::optional<bool>> askDiver(EditorQuestion::Ask ask);
    void takeSiteMedia(const QList<DiveMediaItem> &media);
    void endLibraryPick();
    QString token() const;
    void removeBySerial(quint64 serial);
    PendingMedia withSerial(PendingMedia item);
    void touch();
    // A staged video gets a player of its own; another staged item lets it go.
    void followStage();

    DiveEditorServices m_services;
    QList<DiveMediaItem> m_attached;
    QList<PendingMedia> m_pending;
    quint64 m_nextSerial = 1;
    LoadLane m_sitePhotosLane; // a dropped site stops its photos still loading
    LoadLane m_libraryLane;
    LoadLane m_storedLane;
    int m_stageIndex = 0;
    bool m_stagePicked = false;
    std::optional<MediaPickNotice> m_notice;
    bool m_libraryPicking = false;
    bool m_saving = false;
    bool m_readOnly = false;
    std::optional<QString> m_createdSiteId;
    std::optional<QString> m_storedDiveId;
    std::function<QString()> m_subject;
    QPointer<MediaUploadBoard> m_board;
    std::unique_ptr<HttpTransport> m_transport;
    DiveMediaTilesModel m_tiles{*this};
    DiveLibraryMediaSheet m_library;
    EditorQuestion m_question;
    UploadTileState *m_uploadTile = nullptr;
    VideoPlayerState *m_stagePlayer = nullptr;
    QString m_stagePlayerKey;
};
