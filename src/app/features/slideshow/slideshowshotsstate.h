#pragma once

#include "api/records/publiclinks.h"
#include "api/records/session.h"
#include "features/slideshow/slideshowplan.h"
#include "features/slideshow/slideshowwizardstate.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The shot picker: the clean photos of each dive to pick and order within the cap, globe
// slides, the aspect of the satellite stills, and the public link that follows every change.
// Play assembles the plan, fetches what is missing and opens the player.
class SlideshowShotsState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the slideshow wizard")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool atCap READ atCap NOTIFY changed)
    Q_PROPERTY(QString capText READ capText NOTIFY changed)
    Q_PROPERTY(bool globes READ globes NOTIFY changed)
    Q_PROPERTY(bool portrait READ portrait NOTIFY changed)
    Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
    Q_PROPERTY(bool linkOn READ linkOn NOTIFY linkChanged)
    Q_PROPERTY(bool linkBusy READ linkBusy NOTIFY linkChanged)
    Q_PROPERTY(QString linkUrl READ linkUrl NOTIFY linkChanged)
    Q_PROPERTY(KeyedListModel *blocks READ blocks CONSTANT)
public:
    struct Deps {
        HttpPelarvindeApi *api = nullptr;
        Session session;
        SlideshowShotsInput input;
        // Shows the player with the language code and the plan; completes once it is closed.
        std::function<QCoro::Task<>(QString, SlideshowPlan)> openPlayer;
        // A satellite still of (latitude, longitude) at (width, height); unset: no stills.
        SlideshowFetchStill fetchSatelliteStill;
        std::function<void(QString)> copyText;
        // The UI language the link is made in and the player shows.
        std::function<QString()> language;
    };
    explicit SlideshowShotsState(Deps deps, QObject *parent = nullptr);

    int count() const;
    bool atCap() const { return count() >= slideshowSlideCap; }
    QString capText() const;
    bool globes() const { return m_globes; }
    bool portrait() const { return m_aspect == SlideshowExportAspect::portrait916; }
    bool preparing() const { return m_preparing; }
    bool linkOn() const { return m_linkOn; }
    bool linkBusy() const { return m_linkBusy; }
    QString linkUrl() const { return m_linkUrl.value_or(QString()); }
    std::optional<QString> linkId() const { return m_linkId; }
    KeyedListModel *blocks() const { return m_blocks; }

    SlideshowPicks picks() const { return m_selected; }
    SlideshowPlan assemble() const;
    QList<SlideshowLinkSlideIn> slidesIn(const SlideshowPlan &plan) const;
    // The dives handed over, as the link remembers its selection by.
    QStringList selection() const;

    // The link the service already holds for this selection (or its newest), so it can be
    // seen and withdrawn.
    [[nodiscard]] QCoro::Task<> loadLink();
    // The thumbnails of the photos handed over without bytes, one after another.
    [[nodiscard]] QCoro::Task<> loadThumbs();
    void holdLink(const QList<SlideshowLink> &links);
    [[nodiscard]] static QCoro::Task<std::optional<SlideshowLink>>
    sendLinkSwitch(HttpPelarvindeApi *api, QString token, bool on, std::optional<QString> linkId,
                   QList<SlideshowLinkSlideIn> slides, QString title, QStringList selection);
    [[nodiscard]] QCoro::Task<> switchLink(bool on);
    void endLinkSwitch();
    [[nodiscard]] QCoro::Task<> play();

    Q_INVOKABLE void toggleShot(const QString &diveId, const QString &mediaId);
    Q_INVOKABLE void moveShot(const QString &diveId, const QString &mediaId, int step);
    Q_INVOKABLE void setGlobes(bool on);
    Q_INVOKABLE void setPortrait(bool on);
    Q_INVOKABLE void setMakeLink(bool on);
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void startPlay();
    Q_INVOKABLE void exportVideo();
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void changed();
    void linkChanged();

private:
    void retranslate() override;
    void rebuild();
    void setPreparing(bool on);
    void syncLink();
    [[nodiscard]] QCoro::Task<> runSyncs();
    [[nodiscard]] QCoro::Task<> ensurePhotos(SlideshowPlan plan);
    [[nodiscard]] QCoro::Task<> ensureGlobes();

    Deps m_deps;
    KeyedListModel *m_blocks;
    SlideshowPicks m_selected;
    SlideshowBytes m_photos;
    // Small pictures of the photos that no bytes came with, for the chips only.
    SlideshowBytes m_thumbs;
    SlideshowBytes m_globeStills;
    bool m_globes = false;
    SlideshowExportAspect m_aspect = SlideshowExportAspect::landscape169;
    bool m_preparing = false;
    bool m_linkOn = false;
    bool m_linkBusy = false;
    std::optional<QString> m_linkId;
    std::optional<QString> m_linkUrl;
    // One background update at a time; a change made meanwhile is sent after it.
    bool m_syncRunning = false;
    bool m_syncAgain = false;
};

// Pushes the shot picker as a page and completes when it is closed.
[[nodiscard]] QCoro::Task<> showSlideshowShotsPage(HttpPelarvindeApi *api, Session session, SlideshowShotsInput input,
                                                   SlideshowHooks hooks = SlideshowHooks());
