#pragma once

#include "api/records/divemedia.h"
#include "api/records/session.h"
#include "features/story/storycardface.h"
#include "features/story/storycardpng.h"
#include "features/story/storycardview.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;
class QQmlEngine;
struct PickedImageFile;

// The story card page of one dive: it loads the dive, its photos, species and depth
// profile, shows the card of the chosen format, kind and backdrop, keeps the caption with
// its hashtags and the public link, and shares or saves the card as a PNG drawn off screen.
class StoryCardPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showStoryCardPage")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY cardChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(StoryCardFace *face READ face CONSTANT)
    Q_PROPERTY(int aspect READ aspect NOTIFY cardChanged)
    Q_PROPERTY(double previewRatio READ previewRatio NOTIFY cardChanged)
    Q_PROPERTY(int kind READ kind NOTIFY cardChanged)
    Q_PROPERTY(int backdrop READ backdrop NOTIFY cardChanged)
    Q_PROPERTY(bool hasDivePhoto READ hasDivePhoto NOTIFY cardChanged)
    Q_PROPERTY(bool hasPhotoStrip READ hasPhotoStrip NOTIFY cardChanged)
    Q_PROPERTY(bool hasCoordinates READ hasCoordinates NOTIFY cardChanged)
    Q_PROPERTY(bool hasDepthProfile READ hasDepthProfile NOTIFY cardChanged)
    Q_PROPERTY(bool hasNumber READ hasNumber NOTIFY cardChanged)
    Q_PROPERTY(bool satellitePending READ satellitePending NOTIFY cardChanged)
    Q_PROPERTY(bool showName READ showName NOTIFY cardChanged)
    Q_PROPERTY(bool showBuddies READ showBuddies NOTIFY cardChanged)
    Q_PROPERTY(bool showNumber READ showNumber NOTIFY cardChanged)
    Q_PROPERTY(bool showProfile READ showProfile NOTIFY cardChanged)
    Q_PROPERTY(bool linkAvailable READ linkAvailable NOTIFY linkChanged)
    Q_PROPERTY(bool linkActive READ linkActive NOTIFY linkChanged)
    Q_PROPERTY(bool linkBusy READ linkBusy NOTIFY linkChanged)
    Q_PROPERTY(QString linkUrl READ linkUrl NOTIFY linkChanged)
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    Q_PROPERTY(QStringList hashtags READ hashtags NOTIFY captionChanged)
    Q_PROPERTY(QStringList reelShots READ reelShots NOTIFY reelChanged)
    Q_PROPERTY(bool globeInReel READ globeInReel NOTIFY reelChanged)
    Q_PROPERTY(QString satelliteThumb READ satelliteThumb NOTIFY reelChanged)
    Q_PROPERTY(bool shareTip READ shareTip NOTIFY shareTipChanged)
    Q_PROPERTY(KeyedListModel *photos READ photos CONSTANT)
    Q_PROPERTY(QVariant measures READ measuresValue CONSTANT)
public:
    struct Deps {
        HttpPelarvindeApi *api = nullptr;
        Session session;
        QString diveId;
        // The engine the card is drawn off screen with; the page's own.
        std::function<QQmlEngine *()> engine;
        // The satellite still (latitude, longitude, width, height); unset: the imagery export.
        std::function<QCoro::Task<std::optional<QByteArray>>(double, double, int, int)> fetchSatellite;
        // The own-photo dialog; unset: the file dialog of photos.
        std::function<QCoro::Task<QList<PickedImageFile>>()> pickPhoto;
        // The card's language ("nl", "en"…); unset: the bound UI language.
        std::function<QString()> language;
        std::chrono::milliseconds diveTimeLimit = std::chrono::seconds(20);
        std::chrono::milliseconds partTimeLimit = std::chrono::seconds(12);
        std::chrono::milliseconds assetTimeLimit = std::chrono::seconds(4);
    };
    explicit StoryCardPageState(Deps deps, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool loaded() const { return m_view.has_value(); }
    bool working() const { return m_working; }
    StoryCardFace *face() const { return m_face; }
    int aspect() const { return int(m_aspect); }
    double previewRatio() const;
    int kind() const { return int(m_kind); }
    int backdrop() const { return int(m_backdrop); }
    bool hasDivePhoto() const { return !m_media.isEmpty(); }
    bool hasPhotoStrip() const { return m_media.size() > 1; }
    bool hasCoordinates() const { return m_view && m_view->hasCoordinates(); }
    bool hasDepthProfile() const { return m_view && m_view->hasDepthProfile(); }
    bool hasNumber() const { return m_view && m_view->number.has_value(); }
    bool satellitePending() const;
    bool showName() const { return m_showName; }
    bool showBuddies() const { return m_showBuddies; }
    bool showNumber() const { return m_showNumber; }
    bool showProfile() const { return m_showProfile; }
    bool linkAvailable() const { return m_linkAvailable; }
    bool linkActive() const { return m_linkActive; }
    bool linkBusy() const { return m_linkBusy; }
    QString linkUrl() const { return m_linkUrl.value_or(QString()); }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QStringList hashtags() const { return m_hashtags; }
    QStringList reelShots() const { return m_reelShots; }
    bool globeInReel() const { return m_reelShots.contains(QStringLiteral("__globe__")); }
    QString satelliteThumb() const;
    bool shareTip() const { return m_shareTip; }
    KeyedListModel *photos() const { return m_photos; }
    // The page's own measures: thumbnails, the strip, the preview's bounds.
    QVariantMap measures() const;
    QVariant measuresValue() const { return measures(); }

    const std::optional<StoryCardView> &view() const { return m_view; }
    StoryCardBackdrop backdropChoice() const { return m_backdrop; }
    // What the link carries.
    QString linkKind() const;
    bool linkProfile() const;
    QList<StoryDepthPoint> linkDepth() const;
    // The card of the current choices, as the PNG takes it.
    StoryCardPngInputs pngInputs() const;
    // The PNG's file name: "blue-hole-profile-9x16.png".
    QString pngFileName() const;

    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> switchLink(bool on);
    [[nodiscard]] QCoro::Task<> ensureSatellite(std::optional<QSize> size = std::nullopt);
    [[nodiscard]] QCoro::Task<> runShare();
    [[nodiscard]] QCoro::Task<> runSave();

    Q_INVOKABLE void setAspect(int aspect);
    Q_INVOKABLE void setKind(int kind);
    Q_INVOKABLE void setBackdrop(int backdrop);
    Q_INVOKABLE void selectDivePhoto(const QString &mediaId);
    Q_INVOKABLE void toggleReelShot(const QString &id);
    Q_INVOKABLE void toggleHashtag(const QString &tag, bool on);
    // Given the chosen tags, so that a binding follows them.
    Q_INVOKABLE bool hasHashtag(const QStringList &chosen, const QString &tag) const { return chosen.contains(tag); }
    Q_INVOKABLE void setShowName(bool on);
    Q_INVOKABLE void setShowBuddies(bool on);
    Q_INVOKABLE void setShowNumber(bool on);
    Q_INVOKABLE void setShowProfile(bool on);
    Q_INVOKABLE void setMakeLink(bool on);
    Q_INVOKABLE void copyCaption();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void share();
    Q_INVOKABLE void exportReel();
    Q_INVOKABLE void save();
    Q_INVOKABLE void dismissShareTip();
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void loadingChanged();
    void workingChanged();
    void cardChanged();
    void linkChanged();
    void captionChanged();
    // The caption was rewritten by a chip or the link: the field puts its cursor at the end.
    void captionRewritten();
    void reelChanged();
    void shareTipChanged();

private:
    void setWorking(bool on);
    void refreshFace();
    void rebuildPhotos();
    void rewriteCaption(const QString &caption);
    void syncLinkFlags();
    [[nodiscard]] QCoro::Task<> loadLink();
    [[nodiscard]] QCoro::Task<> ensureDivePhoto();
    [[nodiscard]] QCoro::Task<> ensureCustomPhoto();
    [[nodiscard]] QCoro::Task<> sendLinkFlags();
    [[nodiscard]] QCoro::Task<> fetchThumbs();
    [[nodiscard]] QCoro::Task<> decodeBackdrop();
    RunStyle renderInSnack();
    std::optional<QByteArray> chosenBackdropBytes() const;
    QString token() const { return m_deps.session.accessToken.value_or(QString()); }

    Deps m_deps;
    StoryCardFace *m_face;
    KeyedListModel *m_photos;
    bool m_loading = true;
    bool m_working = false;
    std::optional<StoryCardView> m_view;
    QList<DiveMediaItem> m_media;
    std::optional<QString> m_selectedPhotoId;
    std::optional<QByteArray> m_wordmarkBytes;
    std::optional<QByteArray> m_brandBytes;
    StoryCardAspect m_aspect = StoryCardAspect::feed45;
    StoryCardKind m_kind = StoryCardKind::story;
    StoryCardBackdrop m_backdrop = StoryCardBackdrop::brand;
    std::optional<QByteArray> m_divePhotoBytes;
    std::optional<QByteArray> m_customPhotoBytes;
    std::optional<QByteArray> m_satelliteBytes;
    QHash<QString, QByteArray> m_photoBytes;
    QHash<QString, QByteArray> m_thumbBytes;
    // The decoded pictures of the preview, each kept beside the bytes it came from.
    QImage m_wordmarkImage;
    QImage m_backdropImage;
    QByteArray m_backdropImageOf;
    bool m_showName = true;
    bool m_showBuddies = false;
    bool m_showNumber = true;
    bool m_showProfile = false;
    bool m_linkAvailable = true;
    bool m_linkActive = false;
    bool m_linkBusy = false;
    std::optional<QString> m_linkUrl;
    QString m_caption;
    QStringList m_hashtags;
    QStringList m_reelShots;
    bool m_shareTip = false;
};

// Pushes the story card page of the dive and completes when it is closed. The client
// must outlive it.
[[nodiscard]] QCoro::Task<> showStoryCardPage(HttpPelarvindeApi *api, QString diveId, Session session);
